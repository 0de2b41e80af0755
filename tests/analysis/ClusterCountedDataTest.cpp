// The clustering over the per-case data of a real count, kept in memory or in
// the work table.
#include "analysis/ClusterEngine.h"

#include "ClusterFixture.h"
#include "engine/CountWords.h"
#include "platform/DbfIndex.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ClusterCountedData, MemoryAndDiskClusterAlike)
{
    clusterfixture::ClusterRun files;
    const fs::path table = files.path() / "NOTES.DBF";
    // A character title of width 60 and a memo body, both read as text by the record source below.
    platform::DbfTable::create(table, {{"TITLE", 'C', 60, 0}, {"BODY", 'M', 10, 0}});
    platform::DbfTable t;
    t.open(table);
    // The rows mix punctuation, a CRLF line break, words repeated across title and body, and one
    // empty body.
    const char* rows[][2] = {
        {"The cat sat.", "A dog. A cat and a dog!\r\nNew paragraph, new cat"},
        {"dog days", "cat naps, dog walks. Cat again."},
        {"nothing here", ""},
        {"cat cat dog", "bird"},
    };
    for (const auto& r : rows) {
        t.append();
        t.setText("TITLE", r[0]);
        t.setText("BODY", r[1]);
        t.post();
    }
    t.createIndex(files.path() / "NOTES.IDX", {"MAIN", "RECNO()", "!DELETED()"});

    std::vector<std::string> crossFiles;
    // The same count runs once in memory and once with its work on disk, and the two clusterings
    // must write byte-identical cross files, which are compared after the loop.
    for (const bool onDisk : {false, true}) {
        engine::RunControl control;
        engine::WordCounter counter(control);
        counter.setWorkFolder(files.path());
        engine::Options options;
        options.WorkOnDisk = onDisk;
        options.OccIndicator = analysis::WordWindow;
        options.MinStat = 1;
        engine::DbfRecordSource source(t, {"TITLE", "BODY"}, {});
        ASSERT_EQ(counter.CountWords(options, source, {}), engine::CountResult::Completed);

        files.options.Occurrence = analysis::WordWindow;
        files.options.WindowWord = 3;
        // Reset so that the second pass starts without the first pass's merge list or cluster
        // results.
        files.state = {};
        const analysis::CountedCaseWords data(counter.CaseRecords());
        // One case for each appended row, including the row with the empty body.
        EXPECT_EQ(data.caseCount(), 4);
        const auto result = files.words(counter.KeywordList, data);
        ASSERT_EQ(result.outcome, analysis::ClusterOutcome::Done) << result.error;
        crossFiles.push_back(files.file(files.options.folders.crossFile()));
        // Each merge value is a word-window similarity, so none may exceed 1.
        for (const std::string& line : files.state.MergeList) EXPECT_LE(analysis::parseMergeLine(line)->value, 1);
    }
    EXPECT_EQ(crossFiles[0], crossFiles[1]);
}
