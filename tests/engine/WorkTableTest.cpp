// The per-case work table of the disk mode: each counter has its own, and a
// table changed behind a run's back is reported, never read out of bounds.
#include "CountTestSupport.h"
#include "common/ScopedDecisionLog.h"

#include "engine/CaseData.h"
#include "engine/CountWords.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <map>

namespace {

namespace fs = std::filesystem;
using counttest::ListSource;
using engine::CountResult;

// word -> frequency over all cases, read back from the run's case data.
std::map<std::string, double> frequencies(const engine::WordCounter& counter)
{
    std::map<std::string, double> out;
    const engine::CaseData& data = counter.CaseRecords();
    data.forEachCase([&](const engine::CaseView& c) {
        for (const engine::CaseEntry& e : c.entries)
            out[std::string(data.entryText(c, e).substr(0, data.entryText(c, e).find('\t')))] += e.weight;
        return true;
    });
    return out;
}

TEST(WorkTable, TwoInstancesOnOneProgramFolderKeepTheirOwnCases)
{
    // Two counters stand for two instances of the program started on one
    // program folder: the second count must not touch the first one's cases.
    engine::RunControl control;
    engine::WordCounter first{control}, second{control};
    engine::Options options;
    options.WorkOnDisk = true;
    options.MinStat = 1; // every word is a keyword
    ListSource a({{1, {"apple apple pear"}}, {2, {"pear"}}});
    ListSource b({{1, {"zebra yak xenon walrus lion"}}, {2, {"zebra"}}, {3, {"lion tiger"}}});
    ASSERT_EQ(first.CountWords(options, a, {}), CountResult::Completed);
    ASSERT_EQ(second.CountWords(options, b, {}), CountResult::Completed);

    EXPECT_NE(first.workFolder(), second.workFolder());
    for (const auto* c : {&first, &second}) {
        const fs::path folder = c->workFolder();
        EXPECT_EQ(folder.parent_path(), platform::folders::tempFolder()); // the run's private folder
        EXPECT_TRUE(fs::exists(folder / "WORDREC.DBF"));
    }
    EXPECT_FALSE(fs::exists(platform::folders::programFolder() / "WORDREC.DBF"));

    EXPECT_EQ(frequencies(first), (std::map<std::string, double>{{"APPLE", 2}, {"PEAR", 2}}));
    EXPECT_EQ(first.KeywordFrequency("APPLE", 0), 2);
    EXPECT_EQ(first.KeywordFrequency("PEAR", 1), 2);
    EXPECT_EQ(first.KeywordFrequency("ZEBRA", 0), 0);
    EXPECT_EQ(second.KeywordFrequency("ZEBRA", 0), 2);
    EXPECT_EQ(second.KeywordFrequency("LION", 1), 2);
}

TEST(WorkTable, AWordNumberThatIsNoWordOfTheRunIsReported)
{
    engine::RunControl control;
    engine::WordCounter counter{control};
    engine::Options options;
    options.WorkOnDisk = true;
    options.MinStat = 1; // every word is a keyword
    ListSource source({{1, {"apple pear"}}, {2, {"pear plum"}}});
    ASSERT_EQ(counter.CountWords(options, source, {}), CountResult::Completed);
    {
        // Another writer changes the table: a word number far past the run's words.
        platform::DbfTable t;
        t.open(counter.workFolder() / "WORDREC.DBF");
        t.last();
        t.setNumber("KEYNO", 1e6);
        t.post();
        t.close();
    }
    ScopedDecisionLog prompter;
    const auto words = frequencies(counter);
    EXPECT_EQ(words, (std::map<std::string, double>{{"APPLE", 1}, {"PEAR", 2}})); // the bad entry left out
    EXPECT_EQ(prompter->count("error"), 1);
    EXPECT_NE(prompter->lastText().find("damaged"), std::string::npos);
    EXPECT_EQ(counter.KeywordFrequency("PLUM", 0), 0);
}

} // namespace
