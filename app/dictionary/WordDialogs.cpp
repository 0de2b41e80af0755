#include "app/dictionary/WordDialogs.h"
#include "app/common/DialogResult.h"

#include "app/dictionary/AddWordsDialog.h"
#include "session/DictionaryModel.h"
#include "app/common/Help.h"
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
} // namespace app

// ---------------------------------------------------------------- Add new words

NewWordDialog::NewWordDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("NewWord");
    setWindowTitle("Add new words");
    auto* v = new QVBoxLayout(this);
    Label1 = new QLabel("New words:", this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Label1->setBuddy(Edit1);
    filter_ = new app::TypedTextFilter(Edit1, {}, true);
    v->addWidget(Label1);
    v->addWidget(Edit1);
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
    connect(OKBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { app::showHelp(app::help::AddWords); });
    resize(360, sizeHint().height());
}

void NewWordDialog::showEvent(QShowEvent* event)
{
    const bool upper = foldToUpper ? foldToUpper() : (app::dictionaryEditor() ? app::dictionaryEditor()->foldToUpper() : true);
    filter_->setUpperCase(upper);
    Edit1->setFocus();
    Edit1->selectAll();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- Dictionary not found

DictionaryNotFoundDialog::DictionaryNotFoundDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DictNotFound");
    setWindowTitle("Dictionary not found!");
    auto* v = new QVBoxLayout(this);
    Panel1 = new QLabel("dictionary file not found!", this);
    Panel1->setObjectName("Panel1");
    Panel1->setStyleSheet("color: red; font-weight: bold;");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel("Spelling dictionaries are installed in this folder (add the missing one there):", this);
    WebLink = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kDownloadPage), this);
    WebLink->setObjectName("WebLink");
    WebLink->setStyleSheet("color: blue;");
    WebLink->setCursor(Qt::PointingHandCursor);
    WebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    v->addWidget(Panel1);
    v->addWidget(Label2);
    v->addWidget(WebLink);
    v->addWidget(BitBtn1, 0, Qt::AlignCenter);
}

void DictionaryNotFoundDialog::setFileName(const std::string& name)
{
    Panel1->setText(QString::fromStdString(name) + " dictionary file not found!");
}

void DictionaryNotFoundDialog::WebLinkClick()
{
    if (openUrl)
        openUrl(kDownloadPage);
    else
        QDesktopServices::openUrl(QUrl(kDownloadPage));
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
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText(">");
    SpeedButton1->setToolTip("Use the selected suggestion");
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
    row->addWidget(SpeedButton1);
    v->addLayout(row);
    v->addWidget(suggestions);
    v->addWidget(Suggested, 1);
    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(BitBtn2);
    v->addLayout(buttons);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(Suggested, &QListWidget::itemDoubleClicked, this, [this] { SpeedButton1Click(); });
    connect(ToStr, &QLineEdit::textChanged, this, [this] { ToStrChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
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

void ReplaceWithDialog::SpeedButton1Click()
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
    connect(CancelBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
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
    if (app::DictionaryEditor* editor = app::dictionaryEditor()) {
        if (app::DictionaryModel* model = editor->dictionaryModel()) {
            const auto walk = [&](auto& self, const TOutlineNodePlus& node, int item) -> void {
                for (int i = 0; i < node.ChildCount(); ++i) {
                    const TOutlineNodePlus& child = *node.Child(i);
                    if (app::DictionaryModel::isCategory(child)) self(self, child, ToStr->AddChild(item, child.Text()));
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
    app::SelectedCategory() = ToStr->Items(item).FullPath();
    app::finish(*this, app::DialogResult::Ok);
}
