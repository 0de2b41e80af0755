/*
 * Adds words or categories to the dictionary of the current dictionary editor, or, in change mode,
 * edits a single word. ask fills the dialog from a request and ShowForm sets the buttons for the
 * mode and runs it modally; afterwards the entered text, the last category and the weight are read
 * back. FormActivate rebuilds the category outline from the editor's model tree under one root
 * item and collects the existing word texts. The selected category is remembered in LastCategory
 * whenever words are added or the dialog closes (done). The editor is module-wide state set
 * through setDictionaryEditor; without one, nothing is added and the outline holds only the root.
 */
#include "app/dictionary/AddWordsDialog.h"
#include "app/common/DialogResult.h"

#include "app/common/Help.h"
#include "platform/Prompter.h"
#include "widgets/OutlineControl.h"
#include "widgets/TypedText.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

using namespace session;
using namespace widgets;

namespace app {
namespace {
// Shared by every dialog of this file; null until setDictionaryEditor is called.
DictionaryEditor* currentEditor = nullptr;
// Text of the top outline item; category paths are full outline paths with this first segment cut
// off.
constexpr const char* kRoot = "<ROOT>";

// The weight as a plain number ("1", "2.5"), not with a fixed count of decimals.
class WeightBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    // 'g' with 10 significant digits drops trailing zeros, so 2.5 shows as "2.5" and 1 as "1" even
    // with 3 decimals set.
    QString textFromValue(double value) const override { return locale().toString(value, 'g', 10); }
};
} // namespace

DictionaryEditor* dictionaryEditor() { return currentEditor; }

void setDictionaryEditor(DictionaryEditor* editor) { currentEditor = editor; }

AddWordsDialog::AddWordsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ChangeToDlg");
    setWindowTitle("Add Words / Categories");
    setMinimumSize(335, 300);
    ExistingWords.SetDuplicates(TDuplicates::dupAccept);

    addKindLabel = new QLabel("Add:", this);
    Words = new QRadioButton("&Words", this);
    Words->setObjectName("Words");
    Words->setChecked(true);
    MainCategory = new QRadioButton("&Main category", this);
    MainCategory->setObjectName("MainCategory");
    Categories = new QRadioButton("&Sub-category", this);
    Categories->setObjectName("Categories");
    FromStr = new QLineEdit(this);
    FromStr->setObjectName("FromStr");
    fromFilter_ = new TypedTextFilter(FromStr, "()", true); // weights are written in brackets
    AddBtn = new QPushButton("&Add", this);
    AddBtn->setObjectName("AddBtn");
    Weight = new QLabel("W&eight:", this);
    ToWeight = new WeightBox(this);
    ToWeight->setObjectName("ToWeight");
    ToWeight->setRange(0, 1000);
    ToWeight->setDecimals(3);
    ToWeight->setValue(1);
    Weight->setBuddy(ToWeight);
    locationLabel = new QLabel("&Location:", this);
    ToStr = new OutlineControl(this);
    ToStr->setObjectName("ToStr");
    ToStr->SetItemSeparator("\\");
    ToStr->OnGetBitmap = [this](TOutlineNodePlus&, TOutlineBitmap kind, QPixmap& bitmap) {
        if (kind == TOutlineBitmap::obLeaf)
            bitmap = ToStr->Picture(TOutlineBitmap::obClosed); // every item is a category
    };
    locationLabel->setBuddy(ToStr);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CloseBtn = new QPushButton("&Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setObjectName("HelpBtn");

    auto* grid = new QGridLayout(this);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(addKindLabel);
    kinds->addWidget(Words);
    kinds->addWidget(MainCategory);
    kinds->addWidget(Categories);
    kinds->addStretch(1);
    grid->addLayout(kinds, 0, 0, 1, 2);
    grid->addWidget(FromStr, 1, 0);
    grid->addWidget(AddBtn, 1, 1);
    auto* weightRow = new QHBoxLayout;
    weightRow->addWidget(Weight);
    weightRow->addWidget(ToWeight);
    weightRow->addStretch(1);
    grid->addLayout(weightRow, 2, 0, 1, 2);
    grid->addWidget(locationLabel, 3, 0, 1, 2);
    grid->addWidget(ToStr, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {OKBtn, CloseBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(Words, &QRadioButton::toggled, this, &AddWordsDialog::ResetButtons);
    connect(Categories, &QRadioButton::toggled, this, &AddWordsDialog::ResetButtons);
    connect(MainCategory, &QRadioButton::clicked, this, &AddWordsDialog::MainCategoryClick);
    connect(FromStr, &QLineEdit::textChanged, this, &AddWordsDialog::FromStrChange);
    connect(AddBtn, &QPushButton::clicked, this, &AddWordsDialog::AddWords);
    // OK and Close both end with Ok; the selected category is then recorded by done.
    connect(OKBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { showHelp(help::AddWords); });
    // Alt+X adds and closes.
    auto* addClose = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_X), this);
    connect(addClose, &QShortcut::activated, this, &AddWordsDialog::AddCloseClick);
    // Never so small that a caption is cut.
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
}

AddWordsDialog::~AddWordsDialog() = default;

// Words is checked again on every call, while the category and weight stay from the last call
// unless the request gives them. The result is read after the dialog has closed, so LastCategory
// holds the selection at closing.
AddWordsResult AddWordsDialog::ask(const AddWordsRequest& request)
{
    Words->setChecked(true);
    FromStr->setText(QString::fromStdString(request.words));
    if (request.category) LastCategory = *request.category;
    if (request.weight) setWeight(*request.weight);
    AddWordsResult result;
    result.outcome = ShowForm(request.mode);
    result.words = FromStr->text().toStdString();
    result.category = LastCategory;
    result.weight = weight();
    return result;
}

DialogResult AddWordsDialog::ShowForm(AddWordsMode mode)
{
    // Add and Confirm are both add modes; only Change hides the add button and the kind buttons.
    // In Confirm mode the visible buttons are then set again by FromStrChange from the text.
    const bool AddMode = mode != AddWordsMode::Change;
    ConfirmMode = mode == AddWordsMode::Confirm;
    for (QWidget* w : std::initializer_list<QWidget*>{AddBtn, Words, Categories, MainCategory}) w->setVisible(AddMode);
    if (AddMode) {
        addKindLabel->setText("Add:");
        setWindowTitle("Add Words / Categories");
        OKBtn->setText("Add");
        OKBtn->setVisible(ConfirmMode);
        CancelBtn->setVisible(ConfirmMode);
        CloseBtn->setVisible(!ConfirmMode);
    } else {
        Words->setChecked(true);
        addKindLabel->setText("Word:");
        setWindowTitle("Change word");
        OKBtn->setText("OK");
        OKBtn->show();
        CancelBtn->show();
        CloseBtn->hide();
    }
    // The outline is rebuilt and LastCategory selected before the buttons are set from the text
    // and the chosen kind.
    FormActivate();
    FromStrChange();
    ResetButtons();
    return dialogResult(platform::prompter().runModal(*this));
}

void AddWordsDialog::FormActivate()
{
    DictionaryEditor* editor = dictionaryEditor();
    // Typed text is folded to upper case when there is no editor or the editor folds to upper.
    fromFilter_->setUpperCase(!editor || editor->foldToUpper());
    ExistingWords.SetSorted(false);
    ExistingWords.Clear();
    ToStr->Clear();
    const int root = ToStr->AddChild(0, kRoot);
    if (DictionaryModel* model = editor ? editor->dictionaryModel() : nullptr) {
        // The lambda recurses by taking itself as its first argument. Category nodes become
        // outline children of `item`; other nodes are words, stored up to " (": "HOUSE (2)" gives
        // "HOUSE", and a text without " (" is kept whole.
        const auto walk = [&](auto& self, const TOutlineNodePlus& node, int item) -> void {
            for (int i = 0; i < node.ChildCount(); ++i) {
                const TOutlineNodePlus& child = *node.Child(i);
                if (DictionaryModel::isCategory(child)) {
                    self(self, child, ToStr->AddChild(item, child.Text()));
                } else {
                    const std::string& text = child.Text();
                    ExistingWords.Add(std::string_view(text).substr(0, text.find(" (")));
                }
            }
        };
        walk(walk, model->tree().RootNode(), root);
    }
    ExistingWords.SetSorted(true);
    ToStr->FullExpand();
    selectCategory(LastCategory);
    FromStr->setFocus();
}

// A selection below 1 means none. A full path "<ROOT>\A\B" gives "A\B"; the root itself has no
// backslash and gives an empty path.
std::string AddWordsDialog::selectedCategory() const
{
    const int item = ToStr->SelectedItem();
    if (item < 1) return {};
    const std::string path = ToStr->Items(item).FullPath();
    const std::size_t cut = path.find('\\');
    return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

// Items are numbered from 1 with the root as item 1, so the search starts at 2. An empty or
// unknown path selects the root; true only when the path was found or is empty, false on an empty
// outline.
bool AddWordsDialog::selectCategory(const std::string& path)
{
    if (ToStr->ItemCount() == 0) return false;
    const std::string wanted = std::string(kRoot) + "\\" + path;
    for (int i = 2; !path.empty() && i <= ToStr->ItemCount(); ++i)
        if (ToStr->Items(i).FullPath() == wanted) {
            ToStr->SetSelectedItem(i);
            return true;
        }
    ToStr->SetSelectedItem(1);
    return path.empty();
}

void AddWordsDialog::CloseBtnClick() { LastCategory = selectedCategory(); }

// Every way of closing, Cancel and Alt+X included, passes through here and records the selected
// category.
void AddWordsDialog::done(int result)
{
    CloseBtnClick();
    QDialog::done(result);
}

double AddWordsDialog::weight() const { return ToWeight->value(); }

void AddWordsDialog::setWeight(double weight) { ToWeight->setValue(weight); }

// Without an editor or model nothing happens and the text is kept. Words go to the selected
// category with the weight; categories are added under the selected item, and the last new item is
// selected. The text is cleared afterwards.
void AddWordsDialog::AddWords()
{
    DictionaryEditor* editor = dictionaryEditor();
    DictionaryModel* model = editor ? editor->dictionaryModel() : nullptr;
    if (!model) return;
    if (Words->isChecked()) {
        LastCategory = selectedCategory();
        editor->addWords(FromStr->text().toStdString(), LastCategory, weight());
    } else {
        // A main category goes under the root, so the parent is item 1 and the category path
        // passed on is empty.
        if (MainCategory->isChecked()) ToStr->SetSelectedItem(1);
        const int parent = ToStr->SelectedItem();
        int last = 0;
        // selectedCategory is read once, before any new item is added; each name the model returns
        // becomes a child of the same parent.
        for (const std::string& name : model->AddCategories(selectedCategory(), FromStr->text().toStdString()))
            last = ToStr->AddChild(parent, name);
        if (last > 0) {
            try {
                // An expand that throws EOutlineError is ignored so the new item is still
                // selected.
                ToStr->Items(parent).Expand();
            } catch (const EOutlineError&) {
            }
            ToStr->SetSelectedItem(last);
        }
    }
    FromStr->clear();
}

void AddWordsDialog::AddCloseClick()
{
    AddWords();
    finish(*this, DialogResult::Ok);
}

// The weight belongs only to words, so it is hidden while a category kind is chosen.
void AddWordsDialog::ResetButtons()
{
    const bool words = Words->isChecked();
    Weight->setVisible(words);
    ToWeight->setVisible(words);
}

void AddWordsDialog::MainCategoryClick()
{
    // Selecting the root shows where a main category will be added; an empty outline has no item
    // to select.
    if (ToStr->ItemCount() > 0) ToStr->SetSelectedItem(1);
    ResetButtons();
}

void AddWordsDialog::FromStrChange()
{
    // Only Confirm mode changes buttons by the text: with text, OK (shown as "Add") and Cancel;
    // empty, only Close.
    if (!ConfirmMode) return;
    const bool filled = !FromStr->text().isEmpty();
    OKBtn->setVisible(filled);
    CloseBtn->setVisible(!filled);
    CancelBtn->setVisible(filled);
}

} // namespace app
