#pragma once
// "Add Words / Categories": adds words or new categories to the
// categorisation dictionary at a place chosen in a tree of its categories,
// and edits one entry when a dictionary entry is changed. One instance,
// ChangeToDlg, lives for the whole run and remembers the category chosen last.
//
// Callers preset `Words` and `FromStr`, call ShowForm, and after an OK read
// `FromStr` and `LastCategory` and add the words themselves
// (MainWindow::AddAllInclusionWOrds).

#include "session/DictionaryModel.h"
#include "foundation/WordList.h"

#include <QDialog>

#include <string>
#include <string_view>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class OutlineControl;

namespace app {

class TypedTextFilter;

// The dictionary the dialog works on: the main window's Dictionaries page.
class DictionaryEditor {
public:
    virtual ~DictionaryEditor() = default;
    // nullptr when there is no dictionary to edit.
    virtual DictionaryModel* dictionaryModel() = 0;
    // Words are folded to upper case (the analysis is not case sensitive).
    virtual bool foldToUpper() const = 0;
    // Adds the blank-separated `words` under the category at `category`.
    virtual void addWords(std::string_view words, std::string_view category, double weight) = 0;
};

// The editor the dialog uses (nullptr: none). Not owned.
DictionaryEditor* dictionaryEditor();
void setDictionaryEditor(DictionaryEditor* editor);

class AddWordsDialog : public QDialog {
    Q_OBJECT

public:
    explicit AddWordsDialog(QWidget* parent = nullptr);
    ~AddWordsDialog() override;

    // Sets the buttons and texts for adding (AddMode) or changing one entry,
    // then shows the dialog modally; returns its modal result (1 OK or Close,
    // 2 Cancel). With ConfirmMode the words are added by the caller after OK
    // ("Add"); without it the dialog adds them itself and is closed with Close.
    int ShowForm(bool AddMode, bool ConfirmMode);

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

    // The words written in the dictionary (entry texts before " ("), sorted;
    // rebuilt at every activation.
    TN_StringList ExistingWords;
    // The category path chosen at the last close ("" for the top level).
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
    OutlineControl* ToStr = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int result) override;

private:
    TypedTextFilter* fromFilter_ = nullptr;
};

} // namespace app

// The dialog of the run (the last one made), nullptr when there is none.
extern app::AddWordsDialog* ChangeToDlg;
