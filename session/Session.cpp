/*
 * Implements the session's work on the data table, the filters and the count. openTable or
 * reopenTable opens the table with the host's record index, and takeFilterOf takes the index file
 * and filters from it. applyFilter and count set the counting_ flag through CountingScope and hold
 * the run control, so busy() refuses other runs meanwhile. makeCounter must come before count and
 * before the keyword filter can use the counter's lists. prepareVariables must come before
 * readVariableDescriptions.
 */
#include "session/Session.h"

#include "engine/XBaseHelpers.h"
#include "platform/Folders.h"
#include "session/HostIndex.h"

#include <exception>

namespace session {

namespace fs = std::filesystem;

namespace {

// Runs one release step; a failure ends only that step.
template <class Step>
void releaseStep(Step step)
{
    // Every exception is swallowed, so release() always goes on to its next step.
    try {
        step();
    } catch (...) {
    }
}

// Holds the session's count (or filter rebuild) for the lifetime of this object.
class CountingScope {
public:
    // The flag is set to false on leaving rather than restored, so scopes must not nest; the
    // destructor also clears it when the count or rebuild throws.
    explicit CountingScope(bool& counting) : counting_(counting) { counting_ = true; }
    ~CountingScope() { counting_ = false; }
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;

private:
    bool& counting_;
};

} // namespace

// settings and run are kept as references and must outlive the session; the options model works
// over the settings' options object.
Session::Session(CommandLine commandLine, engine::Settings& settings, engine::RunControl& run, QObject* parent)
    : QObject(parent), commandLine_(std::move(commandLine)), settings_(settings), run_(run),
      optionsModel_(settings.options())
{
}

void Session::loadOptions(bool fromGlobal)
{
    settings_.loadOptions(fromGlobal);
    // Told after loading, so the controls show the values just read.
    optionsModel_.changedElsewhere();
}

Session::~Session() = default;

// ---------------------------------------------------------------- the table

Session::TableOpening Session::openTable()
{
    TableOpening opening;
    // A failed open leaves table_ set but closed: tableOpen() is false while closeTable and
    // release still find the object.
    table_ = std::make_unique<platform::DbfTable>();
    try {
        table_->open(platform::folders::resolveNoCase(dataFile_), platform::DbfOpenMode::Exclusive);
        const HostIndex index = OpenHostIndex(*table_, hostIndexFile(table_->path()));
        takeFilterOf(index);
        // A warning does not stop the opening; only an exception gives a problem.
        opening.warning = index.problem;
    } catch (const std::exception& e) {
        opening.problem = "The data table " + dataFile_.string() + " cannot be opened.\r\n\r\n" + e.what();
        // Closing runs inside releaseStep so that a second failure cannot replace the problem
        // already written.
        releaseStep([&] { table_->close(); });
    }
    return opening;
}

void Session::closeTable()
{
    if (!table_) return;
    // A failure closing the indexes is ignored so that the table itself is still closed.
    try {
        table_->closeIndexes();
    } catch (...) {
    }
    table_->close();
}

std::string Session::reopenTable()
{
    // Without a table made by openTable there is nothing to reopen, and no error is returned.
    if (!table_) return {};
    try {
        table_->open(platform::folders::resolveNoCase(dataFile_), platform::DbfOpenMode::Exclusive);
        // The record index as written (a keyword filter's records included) gives the filter back.
        takeFilterOf(OpenHostIndex(*table_, hostIndexFile(table_->path())));
    } catch (const std::exception& e) {
        return "The data table " + dataFile_.string() + " cannot be opened again.\n\n" + e.what();
    }
    // Listeners hear this only when the reopen succeeded.
    emit tableReopened();
    return {};
}

void Session::takeFilterOf(const HostIndex& index)
{
    indexFile_ = index.file;
    caseFilterText_ = index.filter.text;
    caseFilterActive_ = index.filter.active;
    // Cleared first, so an index without a keyword filter leaves no keyword filter text from
    // before.
    keywordFilterText_.clear();
    // A custom active index is a keyword filter's rebuild. Its records are already a filtered
    // subset, so the case filter counts as active. Without a load callback the keyword text stays
    // empty.
    if (const platform::DbfIndexSpec* active = table_->activeIndex(); active && active->custom) {
        // A keyword filter's index from an earlier run: its records are kept,
        // and its keywords are told in the options file.
        caseFilterActive_ = true;
        keywordFilterText_ = loadKeywordFilter_ ? loadKeywordFilter_(dataFile_) : std::string();
    }
}

void Session::setKeywordFilterStore(KeywordFilterLoad load, KeywordFilterSave save)
{
    loadKeywordFilter_ = std::move(load);
    saveKeywordFilter_ = std::move(save);
}

void Session::release()
{
    releaseStep([&] {
        dictionaries_.reset();
        counter_.reset();
    });
    releaseStep([&] { variableInfos_.reset(); });
    // The table is closed whatever happened above.
    if (table_) {
        releaseStep([&] { engine::CloseIndexes(*table_); });
        releaseStep([&] { table_->close(); });
    }
}

// ---------------------------------------------------------------- fields and cases

int Session::firstTextField() const
{
    // Gives -1 when the table is closed or no text field is named; otherwise it gives whatever
    // fieldIndex returns.
    const std::vector<std::string> fields = commandLine_.textFields();
    if (!tableOpen() || fields.empty()) return -1;
    return table_->fieldIndex(fields.front());
}

void Session::prepareVariables()
{
    // Replaces any earlier descriptions with empty ones and resets the crosstab count to 0 until
    // readVariableDescriptions runs.
    variableInfos_ = std::make_unique<engine::VariableInfos>();
    crosstabVariableCount_ = 0;
    textFieldCount_ = commandLine_.textFieldCount();
}

void Session::readVariableDescriptions()
{
    // Needs prepareVariables first and an open table, since both pointers are used without a
    // check.
    variableInfos_->readDescriptions(table_->path(), table_->codePage());
    for (int i = 0; i < table_->fieldCount(); ++i) variableInfos_->LoadVariableInfo(table_->fieldDef(i).name);
    crosstabVariableCount_ = static_cast<int>(commandLine_.crosstabVariables().size());
}

std::unique_ptr<engine::DbfRecordSource> Session::caseSource() const
{
    // The descriptions pointer is null before prepareVariables, and the source receives it as is.
    return std::make_unique<engine::DbfRecordSource>(*table_, commandLine_.textFields(),
                                                     commandLine_.crosstabVariables(), variableInfos_.get());
}

// ---------------------------------------------------------------- filters

engine::RecordStatus Session::recordStatus() const
{
    return engine::RecordStatusText(table_->keyCount(), table_->recordCount(), caseFilterActive_, caseFilterText_,
                                    keywordFilterText_);
}

std::vector<std::string> Session::filterKeywords()
{
    std::vector<std::string> keywords;
    // The keyword lists follow the dictionary as it now stands.
    if (run_.recountNeeded() && dictionaries_) dictionaries_->BuildDictionary();
    if (counter_)
        for (int i = 0; i < counter_->KeywordList.Count(); ++i) keywords.push_back(counter_->KeywordList[i]);
    return keywords;
}

std::vector<std::string> Session::applyFilter(std::string caseFilterText, bool caseFilterActive,
                                              engine::KeywordFilterChoice keywordCodes)
{
    // The filter in force stays until the record index can be rebuilt: a
    // filter stored without its rebuild would be told in the status while
    // every run still walked the records of the old one.
    if (!tableOpen()) return {"The filter cannot be applied: the data table is not open."};
    if (busy())
        return {"The filter cannot be applied while another run is going on. The filter in force is kept; apply the "
                "new one when the run has ended."};
    caseFilterText_ = std::move(caseFilterText);
    caseFilterActive_ = caseFilterActive;
    keywordFilterCodes_ = std::move(keywordCodes);
    // The stored filter is used by the rebuild. The results are marked stale and filterChanged is
    // told even when errors come back.
    std::vector<std::string> errors = applyKeywordFilter();
    run_.markRecountNeeded();
    emit filterChanged();
    return errors;
}

std::vector<std::string> Session::applyKeywordFilter()
{
    std::vector<std::string> errors;
    if (!tableOpen() || busy()) return errors;
    // Both the run control's guard and the counting flag are held, so busy() is true from either
    // side during the rebuild.
    const engine::BusyGuard busy(run_);
    const CountingScope counting(counting_);

    settings_.collect();
    // With no counter yet, the filter gets this one static empty list in place of the dictionary
    // and exclusion lists.
    static const TN_StringList none{true};
    const engine::KeywordFilterLists lists{counter_ ? counter_->DictionaryEntries : none,
                                           counter_ ? counter_->ExclusionWords : none,
                                           counter_ ? &counter_->HighlightForms : nullptr};
    const engine::RecordFilter filter{caseFilterActive_, caseFilterText_, keywordFilterCodes_};
    // Cleared before the rebuild, so a failed rebuild leaves no keyword text unless reopening the
    // index restores it.
    keywordFilterText_.clear();
    try {
        const engine::FilterResult result = engine::ApplyKeywordFilter(*table_, indexFile_, filter, settings_.options(),
                                                                       commandLine_.textFields(), lists, run_);
        keywordFilterText_ = result.KeywordFilterText;
        // The text is stored even when the rebuild was stopped and only the case filter holds.
        if (saveKeywordFilter_) saveKeywordFilter_(dataFile_, keywordFilterText_);
        if (result.outcome == engine::FilterOutcome::Stopped)
            run_.showInfo("Keyword filter stopped: only the case filter is applied");
    } catch (const std::exception& e) {
        errors.push_back(e.what());
        // The index file as it stands (the rebuild replaces it only when done)
        // gives the records and the case filter back.
        try {
            // Reopening the index as it stands brings back the records and the case filter in
            // force before the attempt.
            takeFilterOf(OpenHostIndex(*table_, indexFile_));
        } catch (const std::exception& again) {
            errors.push_back(again.what());
        }
    }
    return errors;
}

// ---------------------------------------------------------------- the count

void Session::makeCounter(foundation::OutlineModel& dictionaryTree, foundation::OutlineModel& exclusionTree)
{
    // The dictionaries take the counter's lists, so the counter is made first.
    counter_ = std::make_unique<engine::WordCounter>(run_);
    dictionaries_ = std::make_unique<engine::Dictionaries>(settings_.options(), dictionaryTree, exclusionTree,
                                                           counter_->DictionaryEntries, counter_->KeywordList,
                                                           counter_->ExclusionWords, run_);
}

void Session::markResultsStale()
{
    emit resultsStale();
    run_.markRecountNeeded();
}

Session::CountOutcome Session::count(int firstField)
{
    CountOutcome outcome;
    // Returns with ran false and no error when busy, before makeCounter, or with the table closed.
    if (busy() || !counter_ || !tableOpen()) return outcome;
    outcome.ran = true;
    // This scope lasts to the end of the method, but the busy guard ends with the try block. So
    // busy() stays true through settle and counted while the run control is already free.
    const CountingScope counting(counting_);
    emit countStarted();

    settings_.collect();
    engine::Options& options = settings_.options();
    // Tells whether the overlap question switched overlaps on. For example, false before and true
    // after gives overlapsAllowed true; true before always gives false.
    const bool overlapBefore = options.Overlap;
    try {
        const engine::BusyGuard busy(run_); // the count itself: the pages refuse to start their runs meanwhile
        const std::unique_ptr<engine::DbfRecordSource> source = caseSource();
        engine::CountRequest request;
        request.FirstField = firstField;
        request.buildDictionary = [this](engine::Options& run) {
            const bool go = dictionaries_->BuildDictionary();
            // The overlap answer is written into the settings' options and copied into the options
            // the run passes in.
            run.Overlap = settings_.options().Overlap; // the overlap question may have ticked it
            return go;
        };
        counter_->CountWords(options, *source, request);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    // Worked out even after an error, since the dictionary step may have run before the failure.
    outcome.overlapsAllowed = options.Overlap && !overlapBefore;
    optionsModel_.changedElsewhere(); // switches unticked for missing files, overlaps allowed
    if (settle_) settle_(outcome);
    emit counted();
    return outcome;
}

} // namespace session
