#pragma once
// Small word dialogs: "Add new words" (NewWord), "Replace Word"
// (ReplaceWithDlg) and "Select category" (SelectCategoryDlg).

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
namespace widgets {
class OutlineControl;
}

namespace widgets {
class TypedTextFilter;
}
namespace app {

// "Add new words": one or more words.
class NewWordDialog : public QDialog {
    Q_OBJECT

public:
    explicit NewWordDialog(QWidget* parent = nullptr);
    // Whether typed letters become capitals (the analysis folds words);
    // asked each time the dialog is shown.
    std::function<bool()> foldToUpper;

    // Shows the dialog modally with `proposed` in its field: the words as
    // left there after OK, nullopt otherwise.
    std::optional<std::string> ask(const std::string& proposed);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* promptLabel = nullptr;
    QLineEdit* wordsEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    widgets::TypedTextFilter* filter_ = nullptr;
};

// "Replace Word": the replacement for a word, typed or chosen among the
// speller's suggestions.
class ReplaceWithDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReplaceWithDialog(QWidget* parent = nullptr);
    // Fills the dialog for one word.
    void prepare(const std::string& word, const std::vector<std::string>& suggestions);
    // Fills the dialog and shows it modally: the replacement after OK,
    // nullopt otherwise.
    std::optional<std::string> ask(const std::string& word, const std::vector<std::string>& suggestions);
    void useSuggestionClick();
    void ToStrChange();

private:
    QLineEdit* FromStr = nullptr;
    QLineEdit* ToStr = nullptr;
    QListWidget* Suggested = nullptr;
    QToolButton* useSuggestionButton = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* cancelButton = nullptr;
};

// "Select category": the categories of the dictionary, with "<ROOT>" for the
// top level. The tree is built in memory from the dictionary editor's tree.
class SelectCategoryDialog : public QDialog {
    Q_OBJECT

public:
    explicit SelectCategoryDialog(QWidget* parent = nullptr);
    // Loads the category tree (done when the dialog is shown).
    void FormActivate();
    void CheckButtons();
    void OkBtnClick();
    // Shows the dialog modally: the full path of the category chosen
    // (SelectedCategory()) after OK, nullopt otherwise.
    std::optional<std::string> ask();

protected:
    void showEvent(QShowEvent* event) override;

private:
    widgets::OutlineControl* ToStr = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The full path of the category last chosen in "Select category" ("<ROOT>"
// for the top level).
std::string& SelectedCategory();
} // namespace app
