#pragma once
// What one run of the program works on: the data table named by the host with
// its record index and filters, the variable descriptions, the counting run
// with its shared lists, the dictionary and the exclusion list, the options
// (through the settings) and the state of the run. The main window owns one;
// the pages and dialogs take it (or a small host interface) instead of the
// window. It holds no widgets: it does the work (opening and reopening the
// table, the filters, the count) and tells its listeners what happened; the
// window tells the user the errors it returns.

#include "engine/CountWords.h"
#include "engine/Dictionary.h"
#include "engine/KeywordFilter.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "session/OptionsModel.h"
#include "session/Startup.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace session {
struct HostIndex;
}

namespace session {

class Session : public QObject {
    Q_OBJECT

public:
    Session(CommandLine commandLine, engine::Settings& settings, engine::RunControl& run, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const CommandLine& commandLine() const { return commandLine_; }
    engine::Settings& settings() { return settings_; }
    const engine::Settings& settings() const { return settings_; }
    engine::Options& options() { return settings_.options(); }
    // The options as a model: the controls write the user's choices into it
    // and show its values; the runs read it.
    OptionsModel& optionsModel() { return optionsModel_; }
    // The options read (the program's settings file when `fromGlobal` or
    // when the table has none, else the table's options file), then told.
    void loadOptions(bool fromGlobal);
    engine::RunControl& runControl() { return run_; }

    // --- The data table and its files ---------------------------------------
    // The data table (nullptr before it is opened and after the end).
    platform::DbfTable* table() const { return table_.get(); }
    bool tableOpen() const { return table_ && table_->isOpen(); }
    // What opening the table did: why it could not be opened ("" opened), and
    // what the user should hear besides (a damaged index set aside).
    struct TableOpening {
        std::string problem;
        std::string warning;
    };
    // Opens the data table alone with the host's index, and takes the case
    // filter (and an earlier keyword filter) of that index.
    TableOpening openTable();
    // Closes the table and its indexes (another part of the program writes it meanwhile).
    void closeTable();
    // Opens the table closed by closeTable again with its index, which gives
    // the filter back; tells tableReopened. Returns the error ("" opened).
    std::string reopenTable();
    // Where the keyword filter's description is kept for the next run (the
    // table's options file): read when an index is opened, written when the
    // filter is rebuilt.
    using KeywordFilterLoad = std::function<std::string(const std::filesystem::path& table)>;
    using KeywordFilterSave = std::function<void(const std::filesystem::path& table, const std::string& text)>;
    void setKeywordFilterStore(KeywordFilterLoad load, KeywordFilterSave save);
    // The end of the run: the lists freed, the descriptions dropped and the
    // table closed, each step whatever happened to the one before.
    void release();
    // The data table as the host names it (its case may differ from the file's).
    const std::filesystem::path& dataFile() const { return dataFile_; }
    void setDataFile(std::filesystem::path file) { dataFile_ = std::move(file); }
    // The report for the host ("LEXITRAK.OUT" in the program folder).
    const std::filesystem::path& outputFile() const { return outputFile_; }
    void setOutputFile(std::filesystem::path file) { outputFile_ = std::move(file); }
    // The record index of the table (the host's, or the filter's rebuild of it).
    const std::filesystem::path& indexFile() const { return indexFile_; }
    // The program's ".CFG" store, where the drag-and-drop editor keeps its placement.
    const std::filesystem::path& configFile() const { return configFile_; }
    void setConfigFile(std::filesystem::path file) { configFile_ = std::move(file); }
    // The text fields and the crosstab variables named by the host.
    int textFieldCount() const { return textFieldCount_; }
    int crosstabVariableCount() const { return crosstabVariableCount_; }
    // The field number of the first text field, -1 when the table lacks it.
    int firstTextField() const;
    // The descriptions of the variables (nullptr before the first activation and after the end).
    engine::VariableInfos* variableInfos() const { return variableInfos_.get(); }
    // The first activation: no descriptions yet, the text fields counted.
    void prepareVariables();
    // The descriptions of the table's fields read, the crosstab variables counted.
    void readVariableDescriptions();
    // The cases every run walks (count, KWIC, crosstab data, export, phrase
    // finder): the table in the order of its record index, so that the case
    // filter and the keyword filter hold for all of them.
    std::unique_ptr<engine::DbfRecordSource> caseSource() const;

    // --- The filters in force --------------------------------------------------
    const std::string& caseFilterText() const { return caseFilterText_; }
    bool caseFilterActive() const { return caseFilterActive_; }
    void setCaseFilter(std::string text, bool active)
    {
        caseFilterText_ = std::move(text);
        caseFilterActive_ = active;
    }
    // What the keyword filter in force keeps, as told in the record status ("" none).
    const std::string& keywordFilterText() const { return keywordFilterText_; }
    // The code filter of the last Apply or Ignore.
    const engine::KeywordFilterChoice& keywordFilterCodes() const { return keywordFilterCodes_; }
    // "n/m records (filter texts)" and its hint (the table must be open).
    engine::RecordStatus recordStatus() const;
    // The keywords the filter may choose from: those of the dictionary as it
    // now stands (built again when the results are stale).
    std::vector<std::string> filterKeywords();
    // The filters chosen: the record index rebuilt from them, the results
    // stale; tells filterChanged. Returns the errors met. While busy() (or
    // without an open table) the filter in force is kept, and the error says why.
    std::vector<std::string> applyFilter(std::string caseFilterText, bool caseFilterActive,
                                         engine::KeywordFilterChoice keywordCodes);
    // Rebuilds the table's record index from the case filter and the keyword
    // filter in force. On a failure the index file as it stands is opened
    // again. Returns the errors met (none while another run goes on).
    std::vector<std::string> applyKeywordFilter();

    // --- The counting run and the word lists -------------------------------------
    // The counting run with the shared lists (made at the first activation,
    // freed when the window ends; nullptr meanwhile).
    engine::WordCounter* counter() const { return counter_.get(); }
    void setCounter(std::unique_ptr<engine::WordCounter> counter) { counter_ = std::move(counter); }
    // The dictionary and the exclusion list with their trees (the window's
    // outline models) and the counter's lists.
    engine::Dictionaries* dictionaries() const { return dictionaries_.get(); }
    // The counting run and the dictionaries made (the first activation).
    void makeCounter(foundation::OutlineModel& dictionaryTree, foundation::OutlineModel& exclusionTree);

    // What a count did: whether it ran, its error ("" none), and whether the
    // answer to the overlap question allowed overlaps (they go with the dictionary).
    struct CountOutcome {
        bool ran = false;
        std::string error;
        bool overlapsAllowed = false;
    };
    // The counting run over the table from text field `firstField` (-1 when
    // the field does not exist); nothing while another run goes on. The
    // progress and the Stop go through the run control (its view is the
    // window). Tells countStarted, then the window's settle, then counted.
    CountOutcome count(int firstField);
    // The window's part of every count: tells its error and takes the options
    // it changed back into the controls, before counted is told.
    void setCountSettle(std::function<void(const CountOutcome&)> settle) { settle_ = std::move(settle); }
    // An option, the dictionary or the exclusion list changed: tells
    // resultsStale, and the results are stale.
    void markResultsStale();

    // --- The state of the run ------------------------------------------------------
    // The count (or the rebuild of the record index) is going on.
    bool counting() const { return counting_; }
    // The one busy state: some run is going on (the count, the filter's
    // rebuild, or another run holding the run control). No other run starts meanwhile.
    bool busy() const { return counting_ || run_.busy(); }

signals:
    // A count starts (the pages grey their old results) and is done (the
    // results are the new ones; the count still holds the run while its
    // listeners hear it).
    void countStarted();
    void counted();
    // The filters in force changed (the record index was rebuilt).
    void filterChanged();
    // The table was opened again after another part of the program wrote it.
    void tableReopened();
    // An option, the dictionary or the exclusion list changed (the results are stale).
    void resultsStale();

private:
    // The index file, the case filter and the keyword filter text of an index just opened.
    void takeFilterOf(const HostIndex& index);

    CommandLine commandLine_;
    engine::Settings& settings_;
    engine::RunControl& run_;
    OptionsModel optionsModel_;

    std::unique_ptr<platform::DbfTable> table_;
    std::filesystem::path dataFile_;
    std::filesystem::path outputFile_;
    std::filesystem::path indexFile_;
    std::filesystem::path configFile_;
    int textFieldCount_ = 0;
    int crosstabVariableCount_ = 0;
    std::unique_ptr<engine::VariableInfos> variableInfos_;

    std::string caseFilterText_;
    bool caseFilterActive_ = false;
    std::string keywordFilterText_;
    engine::KeywordFilterChoice keywordFilterCodes_;
    KeywordFilterLoad loadKeywordFilter_;
    KeywordFilterSave saveKeywordFilter_;

    std::unique_ptr<engine::WordCounter> counter_;
    std::unique_ptr<engine::Dictionaries> dictionaries_;
    bool counting_ = false;
    std::function<void(const CountOutcome&)> settle_;
};

} // namespace session
