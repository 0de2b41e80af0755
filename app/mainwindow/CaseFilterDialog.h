#pragma once
// "Case Filter": a point-and-click builder of the condition that limits the
// analysis to some cases of the data table (buttons for operators, digits and
// brackets, the table's variables by type, the xBase functions, a history of
// the last conditions kept in the table's options file), and the code filter:
// the cases whose text contains (or does not contain) one or two keywords.
// The dialog only edits and checks (ask()); the main window's Filter command
// rebuilds the record index afterwards. One instance ("OpFilter") lives for
// the whole run.

#include "engine/KeywordFilter.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace platform {
class DbfTable;
}

namespace app {

class CaseFilterDialog : public QDialog {
    Q_OBJECT

public:
    // How the dialog was left: Apply (the condition checked), Ignore (the
    // filter switched off), Close, or the window closed.
    enum class Result : int { Closed = QDialog::Rejected, Apply = QDialog::Accepted, Close = 2, Ignore = 5 };

    // What the Filter command gets back.
    struct Answer {
        Result result = Result::Closed;
        std::string caseFilterText;
        bool caseFilterActive = false;
        engine::KeywordFilterChoice keywords;
        // Apply or Ignore: the record index is rebuilt with the answer.
        bool changesFilter() const { return result == Result::Apply || result == Result::Ignore; }
    };

    static constexpr int kHistoryMax = 20;      // entries kept
    static constexpr int kHistoryKeysRead = 21; // "Filter1" .. "Filter21" are read
    static constexpr const char* kHistorySection = "Lexitrak Filter";

    explicit CaseFilterDialog(QWidget* parent = nullptr);
    ~CaseFilterDialog() override;

    // The data table whose fields are listed and which checks the condition
    // (not owned; nullptr: no fields, and every condition is refused).
    void setTable(const platform::DbfTable* table) { table_ = table; }
    // The options file of the table, where the history lives; the history is
    // read from it at once (FormCreate's LoadFilterHistory).
    void setOptionsFile(std::filesystem::path file);
    const std::filesystem::path& optionsFile() const { return optionsFile_; }

    // What the caller does before showing the dialog: the condition in force
    // in the edit, an empty first item and then `keywords` in both code
    // lists, each preselected at FilterCode1 and FilterCode2 (no selection
    // when absent).
    void prepare(const std::string& caseFilterText, const std::vector<std::string>& keywords);

    // The code filter in force: keyword 1 only while firstCodeCombo holds one
    // (its index above 0), keyword 2 only while secondCodeCombo does too.
    engine::KeywordFilterChoice keywordChoice() const;

    // Runs the dialog modally (through the prompter) on the condition in
    // force, offering `keywords` for the code filter (prepare()).
    Answer ask(const std::string& caseFilterText, bool caseFilterActive, const std::vector<std::string>& keywords);

    // --- Operations ---------------------------------------------------------
    void FormActivate();
    // Inserts Token at the caret of the edit (see the source for the rules
    // on blanks, brackets, quotes and what ends up selected).
    void InsertFilterText(const QString& Token);
    // The digit rule: a digit (or the decimal separator) joins a number that
    // stands before the caret, else it begins one after a blank.
    void InsertFilterDigit(const QString& Digit);
    void ResetVarList();
    // Text goes to the top of Combo's list (an equal entry moves there), the
    // list keeps at most Max entries, and the combo shows Text.
    static void AddToFilterHistory(QComboBox* Combo, const QString& Text, int Max);
    void SaveFilterHistory();
    void LoadFilterHistory();

    // --- Handlers -------------------------------------------------------------
    void applyClick();  // Apply
    void ignoreClick(); // Ignore
    void fieldListClick(QListWidgetItem* item);
    void functionListClick(QListWidgetItem* item);
    void historyChange(int index);
    void fieldTypeChange();
    void sortedClick();
    void firstCodeChange(int index);
    void secondCodeChange(int index);

    // --- State kept between runs of the dialog ---------------------------------
    std::string CaseFilterText;
    bool CaseFilterActive = false;
    std::string FilterCode1;
    std::string FilterCode2;
    // Caret and selection of the edit, kept while it does not have the focus.
    int FilterSelStart = 0;
    int FilterSelLength = 0;

    // The 33 entries of functionList.
    static const std::vector<const char*>& xbaseFunctions();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void updateCodeControls();
    // The operator, bracket and digit buttons by number (named "SpeedButton1" ..).
    QToolButton* speedButton(int number) const;

    QGroupBox* caseFilterGroup = nullptr; // "Case &Filter:"
    QComboBox* historyCombo = nullptr;    // the history
    QLineEdit* conditionEdit = nullptr;   // the condition being edited (the history box's edit)
    QComboBox* fieldTypeCombo = nullptr;  // "<all>", "Numeric", "String", "Date", "Boolean"
    QListWidget* fieldList = nullptr;     // "Variables"
    QCheckBox* sortedCheck = nullptr;
    QListWidget* functionList = nullptr;
    QGroupBox* codesGroup = nullptr; // "Codes:"
    QRadioButton* containsRadio = nullptr;
    QRadioButton* doesNotContainRadio = nullptr;
    QComboBox* firstCodeCombo = nullptr;
    QComboBox* secondCodeCombo = nullptr;
    QComboBox* codeOperatorCombo = nullptr; // "OR", "AND", "NOT"
    QPushButton* applyButton = nullptr;     // "&Apply"
    QPushButton* ignoreButton = nullptr;    // "&Ignore"
    QPushButton* closeButton = nullptr;     // "Close"
    QPushButton* helpButton = nullptr;
    QToolButton* decimalSeparatorButton = nullptr; // the decimal separator

    const platform::DbfTable* table_ = nullptr;
    std::filesystem::path optionsFile_;
    std::vector<QToolButton*> speedButtons_; // index = number
    bool selectionKept_ = false;             // the edit lost the focus: FilterSelStart/Length hold its selection
};

// The options file the option readers use for `table`: its ".XPJ" when that
// exists, else its ".OPT" (empty without a table).
std::filesystem::path currentOptionsFile(const std::filesystem::path& table);
// The keyword filter of the record index, as the status line tells it, kept
// in the options file of `table` (key "KeywordFilter" of the history's
// section) so that a restart can tell it too; empty removes it.
std::string savedKeywordFilter(const std::filesystem::path& table);
void saveKeywordFilter(const std::filesystem::path& table, const std::string& text);
} // namespace app
