#pragma once
// "Add Words / Categories": adds words or new categories to the
// categorisation dictionary at a place chosen in a tree of its categories,
// and edits one entry when a dictionary entry is changed. One instance (the
// form "ChangeToDlg") lives for the whole run and remembers the category and
// the weight chosen last.
//
// Callers ask() with the words to propose and, after an OK, add the words of
// the result under its category themselves (MainWindow::AddAllInclusionWOrds).

#include "app/common/DialogResult.h"
#include "foundation/WordList.h"
#include "session/DictionaryModel.h"

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace widgets {
class OutlineControl;
}

namespace widgets {
class TypedTextFilter;
}
namespace app {

// The dictionary the dialog works on: the main window's Dictionaries page.
class DictionaryEditor {
public:
    virtual ~DictionaryEditor() = default;
    // nullptr when there is no dictionary to edit.
    virtual session::DictionaryModel* dictionaryModel() = 0;
    // Words are folded to upper case (the analysis is not case sensitive).
    virtual bool foldToUpper() const = 0;
    // Adds the blank-separated `words` under the category at `category`.
    virtual void addWords(std::string_view words, std::string_view category, double weight) = 0;
};

// The editor the dialog uses (nullptr: none). Not owned.
DictionaryEditor* dictionaryEditor();
void setDictionaryEditor(DictionaryEditor* editor);

// How the dialog is shown.
enum class AddWordsMode {
    Add,     // words or categories, added by the dialog itself ("&Add"); left with Close
    Confirm, // the words proposed, added by the caller after "Add" (OK)
    Change,  // one dictionary entry changed ("Change word")
};

// What the dialog starts with. The word kind "Words" is always chosen.
struct AddWordsRequest {
    AddWordsRequest(AddWordsMode mode = AddWordsMode::Add, std::string words = {},
                    std::optional<std::string> category = {}, std::optional<double> weight = {})
        : mode(mode), words(std::move(words)), category(std::move(category)), weight(weight)
    {
    }
    AddWordsMode mode;
    std::string words;                   // the word field
    std::optional<std::string> category; // the category selected; unset: the one chosen last
    std::optional<double> weight;        // the weight; unset: the one used last
};

// How the dialog was closed (OK and Close give Ok) and what it held then.
struct AddWordsResult {
    DialogResult outcome = DialogResult::Closed;
    std::string words;    // the word field as it was left
    std::string category; // the category selected ("" the top level)
    double weight = 1;
    bool ok() const { return outcome == DialogResult::Ok; }
};

class AddWordsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddWordsDialog(QWidget* parent = nullptr);
    ~AddWordsDialog() override;

    // Fills the dialog from `request`, sets its buttons and texts for the
    // mode, shows it modally and returns how it was left.
    AddWordsResult ask(const AddWordsRequest& request);

    // Rebuilds the category tree and ExistingWords from the dictionary and
    // selects LastCategory (the top when it is gone).
    void FormActivate();
    // Run by OK, Close and Cancel alike: LastCategory := the selected category.
    void CloseBtnClick();
    // "&Add": the words, or the new categories, of FromStr.
    void AddWords();
    void AddCloseClick();
    void ResetButtons();
    void MainCategoryClick();
    void FromStrChange();

    double weight() const;
    void setWeight(double weight);
    // The path of the category selected in the tree ("" for the top).
    std::string selectedCategory() const;
    // Selects the category at `path` in the tree; false (the top selected)
    // when there is none.
    bool selectCategory(const std::string& path);

    // The category path chosen at the last close ("" for the top level).
    const std::string& lastCategory() const { return LastCategory; }

    // The words written in the dictionary (entry texts before " ("), sorted;
    // rebuilt at every activation.
    TN_StringList ExistingWords;

    void done(int result) override;

private:
    // Sets the buttons and texts for the mode, then shows the dialog modally.
    DialogResult ShowForm(AddWordsMode mode);

    std::string LastCategory;
    bool ConfirmMode = false;

    QLabel* addKindLabel = nullptr;
    QRadioButton* Words = nullptr;
    QRadioButton* MainCategory = nullptr;
    QRadioButton* Categories = nullptr;
    QLineEdit* FromStr = nullptr;
    QPushButton* AddBtn = nullptr;
    QLabel* Weight = nullptr;
    QDoubleSpinBox* ToWeight = nullptr;
    QLabel* locationLabel = nullptr;
    widgets::OutlineControl* ToStr = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    widgets::TypedTextFilter* fromFilter_ = nullptr;
};

} // namespace app
