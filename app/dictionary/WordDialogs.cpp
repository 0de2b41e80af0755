/*
 * Implements three modal word dialogs, each run through the prompter and returning std::nullopt
 * unless closed with OK. One takes new words, one picks a replacement for a word from a suggestion
 * list, and one picks a target category from the dictionary's category tree. The last category
 * chosen is kept in the shared SelectedCategory string, which the category dialog's OK writes and
 * its ask reads back. Each dialog refreshes its state when it is shown or prepared: the new-word
 * filter's case, the replacement list and OK state, or the rebuilt category tree.
 */
#include "app/dictionary/WordDialogs.h"
#include "app/common/DialogResult.h"

#include "app/common/Help.h"
#include "app/dictionary/AddWordsDialog.h"
#include "platform/Prompter.h"
#include "session/DictionaryModel.h"
#include "widgets/OutlineControl.h"
#include "widgets/TypedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace session;
using namespace widgets;

namespace app {

std::string& SelectedCategory()
{
    // A function-local static, created on first use; it keeps the last chosen category across
    // dialogs and calls.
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
    wordsEdit->setObjectName("wordsEdit");
    promptLabel->setBuddy(wordsEdit);
    // The filter's case is set in showEvent, not here, so it follows the current setting at each
    // show.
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

std::optional<std::string> NewWordDialog::ask(const std::string& proposed)
{
    wordsEdit->setText(QString::fromStdString(proposed));
    // Any result other than OK, including closing the window, yields nullopt; otherwise the text
    // is returned as typed, without splitting.
    if (dialogResult(platform::prompter().runModal(*this)) != DialogResult::Ok) return std::nullopt;
    return wordsEdit->text().toStdString();
}

void NewWordDialog::showEvent(QShowEvent* event)
{
    // The case comes from the foldToUpper callback if bound, else from the dictionary editor if
    // there is one, else upper case.
    const bool upper = foldToUpper ? foldToUpper() : (dictionaryEditor() ? dictionaryEditor()->foldToUpper() : true);
    filter_->setUpperCase(upper);
    wordsEdit->setFocus();
    // Selecting everything lets typing replace the proposed words at once.
    wordsEdit->selectAll();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- Replace Word

ReplaceWithDialog::ReplaceWithDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ReplaceWithDlg");
    setWindowTitle("Replace Word");
    auto* v = new QVBoxLayout(this);
    FromStr = new QLineEdit(this);
    FromStr->setObjectName("FromStr");
    // The word being replaced is only shown; the reply is read from ToStr.
    FromStr->setReadOnly(true);
    ToStr = new QLineEdit(this);
    ToStr->setObjectName("ToStr");
    Suggested = new QListWidget(this);
    Suggested->setObjectName("Suggested");
    useSuggestionButton = new QToolButton(this);
    useSuggestionButton->setObjectName("useSuggestionButton");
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
    cancelButton->setObjectName("cancelButton");
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(cancelButton);
    v->addLayout(buttons);
    connect(useSuggestionButton, &QToolButton::clicked, this, [this] { useSuggestionClick(); });
    connect(Suggested, &QListWidget::itemDoubleClicked, this, [this] { useSuggestionClick(); });
    connect(ToStr, &QLineEdit::textChanged, this, [this] { ToStrChange(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    // Run once here so that OK starts disabled while the reply is empty.
    ToStrChange();
    resize(320, 360);
}

void ReplaceWithDialog::prepare(const std::string& word, const std::vector<std::string>& suggestions)
{
    FromStr->setText(QString::fromStdString(word));
    ToStr->clear();
    Suggested->clear();
    for (const std::string& s : suggestions) Suggested->addItem(QString::fromStdString(s));
    // Selecting the first suggestion lets > use it without a click first.
    if (Suggested->count() > 0) Suggested->setCurrentRow(0);
    ToStrChange();
}

std::optional<std::string> ReplaceWithDialog::ask(const std::string& word, const std::vector<std::string>& suggestions)
{
    prepare(word, suggestions);
    if (dialogResult(platform::prompter().runModal(*this)) != DialogResult::Ok) return std::nullopt;
    return ToStr->text().toStdString();
}

void ReplaceWithDialog::useSuggestionClick()
{
    if (QListWidgetItem* item = Suggested->currentItem()) ToStr->setText(item->text());
}

// Whitespace-only text counts as empty, so a blank reply cannot be confirmed.
void ReplaceWithDialog::ToStrChange() { OkBtn->setEnabled(!ToStr->text().trimmed().isEmpty()); }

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
        // A double-click confirms only when OK is enabled, that is, when a real item is selected.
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
    // Rebuilt at every show so the list follows the dictionary's current categories; BeginUpdate
    // and EndUpdate bracket the bulk changes.
    ToStr->BeginUpdate();
    ToStr->Clear();
    // The <ROOT> item stands for the top level. Because the walk below starts from item 0,
    // categories are added beside it as top-level items, not beneath it.
    ToStr->AddChild(0, "<ROOT>");
    if (DictionaryEditor* editor = dictionaryEditor()) {
        if (DictionaryModel* model = editor->dictionaryModel()) {
            // A recursive generic lambda that takes itself as self. Only category nodes are
            // copied, each under the item made for its parent, so words are left out.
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
    // Item 0 selects nothing, so OK stays disabled until a category is clicked.
    ToStr->SetSelectedItem(0);
    CheckButtons();
}

void SelectCategoryDialog::CheckButtons() { OkBtn->setEnabled(ToStr->SelectedItem() > 0); }

void SelectCategoryDialog::OkBtnClick()
{
    const int item = ToStr->SelectedItem();
    if (item < 1) return;
    // The chosen item's full path is stored where ask reads it, and it stays there for later
    // callers of SelectedCategory.
    SelectedCategory() = ToStr->Items(item).FullPath();
    finish(*this, DialogResult::Ok);
}

std::optional<std::string> SelectCategoryDialog::ask()
{
    if (dialogResult(platform::prompter().runModal(*this)) != DialogResult::Ok) return std::nullopt;
    // Returns the shared value, which OkBtnClick set just before the dialog closed with OK.
    return SelectedCategory();
}

} // namespace app
