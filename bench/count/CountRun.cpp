/*
 * Loads a counting job once and runs it as often as asked. The constructor opens the table
 * read-only, loads the dictionary and exclusion list through the Dictionaries object, and sets the
 * counter's work folder and threads. Each run then walks the table anew, sums the bytes of text
 * read, and counts on a copy of the options.
 */
#include "CountRun.h"

#include "engine/RecordSource.h"
#include "engine/RecordText.h"

#include <stdexcept>

namespace countbench {

CountSession::CountSession(const CountJob& job)
    : job_(job), dictionaries_(options_, tree_, exclusionTree_, counter_.DictionaryEntries, counter_.KeywordList,
                               counter_.ExclusionWords, control_)
{
    // What the run reports goes where the program's run control sends it.
    control_.setDecisions(&engine::runControl().decisions());
    table_.open(job.table, platform::DbfOpenMode::ReadOnly);
    options_.WorkOnDisk = job.onDisk;
    options_.ChangeL = job.dictionary.string();
    options_.ExclusionL = job.exclusion.string();
    // A dictionary that loads zero entries counts as not loaded, so it also throws below.
    options_.SubstitutionActive = !job.dictionary.empty() && dictionaries_.LoadDictionary(false) > 0;
    if (!job.dictionary.empty() && !options_.SubstitutionActive)
        throw std::runtime_error("the dictionary " + job.dictionary.string() + " could not be loaded");
    options_.ExclusionActive = !job.exclusion.empty() && dictionaries_.LoadExclusionList(false);
    if (!job.exclusion.empty() && !options_.ExclusionActive)
        throw std::runtime_error("the exclusion list " + job.exclusion.string() + " could not be loaded");
    if (!job.workFolder.empty()) counter_.setWorkFolder(job.workFolder);
    counter_.setThreads(job.threads, job.chunkBytes);
}

engine::CountResult CountSession::run()
{
    // Reset so that textBytes() reports only the last run.
    textBytes_ = 0;
    engine::DbfRecordSource source(
        table_, job_.fields, job_.crosstab, nullptr, [this](platform::DbfTable& t, int field, std::string& scratch) {
            const std::string_view text = engine::GetRecordTextView(t, field, options_, scratch);
            textBytes_ += text.size();
            return text;
        });
    engine::CountRequest request;
    request.sampleSeed = job_.sampleSeed;
    // The run builds the dictionary when it needs it, then copies the Overlap that the build set
    // into the run's options.
    request.buildDictionary = [this](engine::Options& runOptions) {
        const bool ok = dictionaries_.BuildDictionary();
        runOptions.Overlap = options_.Overlap;
        return ok;
    };
    // A copy, so that what one run changes in its options does not carry into the next.
    engine::Options options = options_;
    return counter_.CountWords(options, source, request);
}

} // namespace countbench
