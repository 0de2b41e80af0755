#pragma once
// The export dialog "Export to data file": what of the last count to write
// (keyword counts per case, as new variables of the data table or as a new
// table; the keyword-in-context list of the current keyword or of every
// included keyword, as a new table) and how to name the variables. SaveFile
// runs the whole export; SaveTableToDisk saves any result grid as a file.
//
// The dialog reaches the main window through ExportHost, so a test can drive
// it without one.

#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/DbfTable.h"
#include "session/GridExport.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace engine {
class CaseData;
class KwicList;
} // namespace engine

namespace session {
struct UnstorableTexts;
} // namespace session

namespace app {

class FormSet;

// What the export needs of the main window.
class ExportHost {
public:
    virtual ~ExportHost() = default;
    // The included keywords (KeywordList order) and the per-case data of the
    // last count; nullptr when there was no count.
    virtual std::vector<std::string> keywords() const = 0;
    virtual const engine::CaseData* caseData() const = 0;
    // The data table: its file, fields and crosstab variables (command-line order).
    virtual std::filesystem::path dataFile() const = 0;
    virtual std::vector<platform::DbfFieldDef> tableFields() const = 0;
    // The index file in use on the data table; empty when there is none.
    virtual std::filesystem::path indexFile() const { return {}; }
    virtual std::vector<std::string> crosstabVariables() const = 0;
    // The records the data table visits in its order (index and case filter),
    // marked by record number.
    virtual std::vector<bool> recordsInOrder() = 0;
    // Closes the data table before it is rewritten, and opens it again with
    // its index and filter afterwards.
    virtual void closeTable() = 0;
    virtual void reopenTable() = 0;
    // The open data table (for the crosstab values of KWIC rows); may be nullptr.
    virtual platform::DbfTable* table() = 0;

    // The KWIC list the grid shows (nullptr when none) and its keyword.
    virtual const engine::KwicList* kwicList() const = 0;
    virtual std::string kwicKeyword() const = 0;
    // Sets the KWIC page to the included keywords; returns its word choices.
    virtual std::vector<std::string> kwicKeywords() = 0;
    // Searches the contexts of word choice `item`; false when the search did
    // not complete.
    virtual bool searchKwic(int item) = 0;
    // Hides the KWIC grid while every keyword is searched.
    virtual void showKwicGrid(bool /*shown*/) {}
};

class ExportDialog : public QDialog, public engine::OptionsBinding {
    Q_OBJECT

public:
    ExportDialog(ExportHost& host, engine::RunControl& run = engine::runControl(), QWidget* parent = nullptr,
                 engine::Settings* settings = nullptr);
    ~ExportDialog() override;

    // The whole export: the dialog, then the keyword counts and the KWIC list.
    void SaveFile();
    // Saves a grid as TXT, TAB, CSV, HTML or .xlsx; nothing when Ask is false.
    // False when cancelled or failed.
    bool SaveTableToDisk(bool Ask, const std::string& Title, const session::GridSource& Grid);
    bool SaveTableToDisk(bool Ask, const std::string& Title, const QAbstractItemModel& Grid);

    // Handlers
    void FormCreate();
    void ResetElements();
    // True when the key is let through to `VarPrefix`: every key that types
    // no character (moves, Delete, Backspace, shortcuts such as Ctrl+A) and
    // the characters "A" to "Z", "a" to "z" and "_".
    static bool VarPrefixKeyPress(const QKeyEvent& key);

    // engine::OptionsBinding
    void controlsToOptions(engine::Options& o) const override;
    void optionsToControls(const engine::Options& o) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keyword-count part; false ends the export.
    bool saveKeywords();
    bool newTable();
    bool appendToTable();
    void saveKwicList();
    std::vector<platform::DbfFieldDef> crosstabFields() const;
    // The data table's code page: new tables are made in it.
    std::string hostCodePage() const;
    // True when nothing is lost, or when the user takes "?" for the
    // characters of `lost` in a table `made` in `codePage`.
    bool acceptsLoss(const std::string& made, const std::string& codePage, const session::UnstorableTexts& lost) const;
    // False, after saying so, when an export written as `file` would replace
    // a file of the data table.
    bool leavesDataTableAlone(const std::filesystem::path& file) const;
    std::string prefix() const;
    // Puts the prefix characters of `text` in the place of the prefix's
    // selection or at its cursor (pasted or typed text).
    void insertIntoPrefix(const QString& text);

    QCheckBox* SaveWord = nullptr;
    QLabel* destinationLabel = nullptr;
    QRadioButton* AppendTo = nullptr;
    QRadioButton* CreateNew = nullptr;
    QLabel* dataLabel = nullptr;
    QComboBox* TypeOfData = nullptr;
    QLabel* variableNamesLabel = nullptr;
    QRadioButton* UsePrefix = nullptr;
    QRadioButton* UseWord = nullptr;
    QLineEdit* VarPrefix = nullptr;
    QCheckBox* SaveKwic = nullptr;
    QRadioButton* AllWords = nullptr;
    QRadioButton* CurrentWord = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    ExportHost& host_;
    engine::RunControl& run_;
    engine::Settings* settings_;
    int gridFilter_ = 1;
};

// Asks for the file name of a grid (the prompter's save dialog with the
// grid filter, `Title` as its caption, `FilterIndex` the entry offered and
// then chosen) and writes the grid (ChooseGridFile, WriteGridFile); a failure
// is reported through the prompter. Nothing happens when Ask is false.
// False when cancelled or failed. Usable without any window.
bool SaveTableToDisk(bool Ask, const std::string& Title, const session::GridSource& Grid, int& FilterIndex);

// A page's Save button: the grid saved through the program's export dialog
// (which keeps the file type last chosen), asked for in `forms`. Nothing
// happens when there is none; false then, and when cancelled or failed.
bool SaveGridToDisk(const FormSet* forms, const std::string& Title, const QAbstractItemModel& Grid);

} // namespace app
