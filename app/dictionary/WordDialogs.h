#pragma once
// Small word dialogs: "Add new words" (NewWord), "Dictionary not found!",
// "Replace Word" (ReplaceWithDlg) and "Select category" (SelectCategoryDlg).

#include <QDialog>
#include <filesystem>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class OutlineControl;

namespace app {

class TypedTextFilter;

// "Add new words": one or more words. Callers put the proposed words into
// wordsEdit, show the dialog modally and read wordsEdit when it returns 1.
class NewWordDialog : public QDialog {
    Q_OBJECT

public:
    explicit NewWordDialog(QWidget* parent = nullptr);
    // Whether typed letters become capitals (the analysis folds words);
    // asked each time the dialog is shown.
    std::function<bool()> foldToUpper;

    QLabel* promptLabel = nullptr;
    QLineEdit* wordsEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TypedTextFilter* filter_ = nullptr;
};

// "Dictionary not found!": names a spelling dictionary that is missing.
class DictionaryNotFoundDialog : public QDialog {
    Q_OBJECT

public:
    // Names the program folder's Proof folder (of the program's own folder
    // until setProgramFolder).
    explicit DictionaryNotFoundDialog(QWidget* parent = nullptr);
    // missingLabel := name + " dictionary file not found!"
    void setFileName(const std::string& name);
    // The link names the Proof folder of `programFolder` (whatever the case of
    // its name), where the program's spelling dictionaries are kept.
    void setProgramFolder(const std::filesystem::path& programFolder);
    // The folder the link names, as a full path.
    const std::filesystem::path& proofFolder() const { return proofFolder_; }
    // Opens that folder.
    void WebLinkClick();

    QLabel* missingLabel = nullptr;
    QLabel* folderLabel = nullptr;
    QLabel* WebLink = nullptr;
    QPushButton* okButton = nullptr;
    // Opens an address (the system's file browser by default).
    std::function<void(const QString&)> openUrl;

private:
    std::filesystem::path proofFolder_;
};

// "Replace Word": the replacement for a word, typed or chosen among the
// speller's suggestions.
class ReplaceWithDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReplaceWithDialog(QWidget* parent = nullptr);
    // Fills the dialog for one word.
    void prepare(const std::string& word, const std::vector<std::string>& suggestions);
    void useSuggestionClick();
    void ToStrChange();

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

    OutlineControl* ToStr = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

// The full path of the category last chosen in "Select category" ("<ROOT>"
// for the top level).
std::string& SelectedCategory();
} // namespace app
