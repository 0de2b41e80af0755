#include "app/dictionary/WordDialogs.h"
#include "app/common/DialogResult.h"

#include "app/dictionary/AddWordsDialog.h"
#include "session/DictionaryModel.h"
#include "app/common/Help.h"
#include "platform/Folders.h"
#include "widgets/TypedText.h"
#include "widgets/OutlineControl.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

std::string& SelectedCategory()
{
    static std::string category;
    return category;
}

// ---------------------------------------------------------------- Add new words

NewWordDialog::NewWordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("NewWord");
    setWindowTitle("Add new words");
    auto* v = new QVBoxLayout(this);
    promptLabel = new QLabel("New words:", this);
    wordsEdit = new QLineEdit(this);
    wordsEdit->setObjectName("Edit1");
    promptLabel->setBuddy(wordsEdit);
    filter_ = new TypedTextFilter(wordsEdit, {}, true);
    v->addWidget(promptLabel);
    v->addWidget(wordsEdit);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("&Help", this);
    HelpBtn->setObjectName("HelpBtn");
    buttons->addStretch();
    for (QPushButton* b : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    v->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { showHelp(help::AddWords); });
    resize(360, sizeHint().height());
}

void NewWordDialog::showEvent(QShowEvent* event)
{
    const bool upper = foldToUpper ? foldToUpper() : (dictionaryEditor() ? dictionaryEditor()->foldToUpper() : true);
    filter_->setUpperCase(upper);
    wordsEdit->setFocus();
    wordsEdit->selectAll();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- Dictionary not found

DictionaryNotFoundDialog::DictionaryNotFoundDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DictNotFound");
    setWindowTitle("Dictionary not found!");
    auto* v = new QVBoxLayout(this);
    missingLabel = new QLabel("dictionary file not found!", this);
    missingLabel->setObjectName("Panel1");
    missingLabel->setStyleSheet("color: red; font-weight: bold;");
    missingLabel->setFrameShape(QFrame::Panel);
    missingLabel->setFrameShadow(QFrame::Sunken);
    missingLabel->setAlignment(Qt::AlignCenter);
    folderLabel = new QLabel("The program's spelling dictionaries (.dic and .aff files) are kept in this folder "
                             "(add the missing one there):",
                             this);
    folderLabel->setWordWrap(true);
    WebLink = new QLabel(this);
    WebLink->setObjectName("WebLink");
    WebLink->setStyleSheet("color: blue;");
    WebLink->setCursor(Qt::PointingHandCursor);
    WebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("BitBtn1");
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    v->addWidget(missingLabel);
    v->addWidget(folderLabel);
    v->addWidget(WebLink);
    v->addWidget(okButton, 0, Qt::AlignCenter);
    setProgramFolder(platform::folders::programFolder());
}

void DictionaryNotFoundDialog::setProgramFolder(const std::filesystem::path& programFolder)
{
    std::error_code ec;
    const std::filesystem::path folder =
        platform::folders::findNoCase(programFolder, "Proof").value_or(programFolder / "Proof");
    proofFolder_ = std::filesystem::weakly_canonical(folder, ec);
    if (ec) proofFolder_ = std::filesystem::absolute(folder, ec);
    const QString path = QString::fromStdString(proofFolder_.string());
    WebLink->setText(QString("<a href=\"%1\">%2</a>").arg(QUrl::fromLocalFile(path).toString(), path.toHtmlEscaped()));
}

void DictionaryNotFoundDialog::setFileName(const std::string& name)
{
    missingLabel->setText(QString::fromStdString(name) + " dictionary file not found!");
}

void DictionaryNotFoundDialog::WebLinkClick()
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(proofFolder_.string())).toString();
    if (openUrl) openUrl(url);
    else QDesktopServices::openUrl(QUrl(url));
}

// ---------------------------------------------------------------- Replace Word

ReplaceWithDialog::ReplaceWithDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ReplaceWithDlg");
    setWindowTitle("Replace Word");
    auto* v = new QVBoxLayout(this);
    FromStr = new QLineEdit(this);
    FromStr->setObjectName("FromStr");
    FromStr->setReadOnly(true);
    ToStr = new QLineEdit(this);
    ToStr->setObjectName("ToStr");
    Suggested = new QListWidget(this);
    Suggested->setObjectName("Suggested");
    useSuggestionButton = new QToolButton(this);
    useSuggestionButton->setObjectName("SpeedButton1");
    useSuggestionButton->setText(">");
    useSuggestionButton->setToolTip("Use the selected suggestion");
    auto* replace = new QLabel("Replace", this);
    replace->setBuddy(FromStr);
    auto* with = new QLabel("With:", this);
    with->setBuddy(ToStr);
    auto* suggestions = new QLabel("Suggestions:", this);
    suggestions->setBuddy(Suggested);
    v->addWidget(replace);
    v->addWidget(FromStr);
    v->addWidget(with);
    auto* row = new QHBoxLayout;
    row->addWidget(ToStr, 1);
    row->addWidget(useSuggestionButton);
    v->addLayout(row);
    v->addWidget(suggestions);
    v->addWidget(Suggested, 1);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("BitBtn2");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(cancelButton);
    v->addLayout(buttons);
    connect(useSuggestionButton, &QToolButton::clicked, this, [this] { useSuggestionClick(); });
    connect(Suggested, &QListWidget::itemDoubleClicked, this, [this] { useSuggestionClick(); });
    connect(ToStr, &QLineEdit::textChanged, this, [this] { ToStrChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    ToStrChange();
    resize(320, 360);
}

void ReplaceWithDialog::prepare(const std::string& word, const std::vector<std::string>& suggestions)
{
    FromStr->setText(QString::fromStdString(word));
    ToStr->clear();
    Suggested->clear();
    for (const std::string& s : suggestions) Suggested->addItem(QString::fromStdString(s));
    if (Suggested->count() > 0) Suggested->setCurrentRow(0);
    ToStrChange();
}

void ReplaceWithDialog::useSuggestionClick()
{
    if (QListWidgetItem* item = Suggested->currentItem()) ToStr->setText(item->text());
}

void ReplaceWithDialog::ToStrChange()
{
    OkBtn->setEnabled(!ToStr->text().trimmed().isEmpty());
}

// ---------------------------------------------------------------- Select category

SelectCategoryDialog::SelectCategoryDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("SelectCategoryDlg");
    setWindowTitle("Select category");
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel("Move words to the following category:", this));
    ToStr = new OutlineControl(this);
    ToStr->setObjectName("ToStr");
    ToStr->SetItemSeparator("\\");
    v->addWidget(ToStr, 1);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("Ok", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    v->addLayout(buttons);
    connect(ToStr, &OutlineControl::clicked, this, [this] { CheckButtons(); });
    connect(ToStr, &OutlineControl::doubleClicked, this, [this] {
        if (OkBtn->isEnabled()) OkBtnClick();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    resize(320, 400);
}

void SelectCategoryDialog::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void SelectCategoryDialog::FormActivate()
{
    ToStr->BeginUpdate();
    ToStr->Clear();
    ToStr->AddChild(0, "<ROOT>");
    if (DictionaryEditor* editor = dictionaryEditor()) {
        if (DictionaryModel* model = editor->dictionaryModel()) {
            const auto walk = [&](auto& self, const TOutlineNodePlus& node, int item) -> void {
                for (int i = 0; i < node.ChildCount(); ++i) {
                    const TOutlineNodePlus& child = *node.Child(i);
                    if (DictionaryModel::isCategory(child)) self(self, child, ToStr->AddChild(item, child.Text()));
                }
            };
            walk(walk, model->tree().RootNode(), 0);
        }
    }
    ToStr->FullExpand();
    ToStr->EndUpdate();
    ToStr->SetSelectedItem(0);
    CheckButtons();
}

void SelectCategoryDialog::CheckButtons()
{
    OkBtn->setEnabled(ToStr->SelectedItem() > 0);
}

void SelectCategoryDialog::OkBtnClick()
{
    const int item = ToStr->SelectedItem();
    if (item < 1) return;
    SelectedCategory() = ToStr->Items(item).FullPath();
    finish(*this, DialogResult::Ok);
}

} // namespace app
