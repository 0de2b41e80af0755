#include "CountTestSupport.h"

#include "engine/CaseData.h"
#include "engine/CountWords.h"
#include "platform/DbfIndex.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Four cases of two text fields and one crosstab variable (named like a field
// of the work table), a record the case filter leaves out, and one whose
// variable is missing.
fs::path makeSurvey(const fs::path& dir)
{
    const fs::path file = dir / "SURVEY.DBF";
    platform::DbfTable::create(file, {{"TITLE", 'C', 60, 0}, {"BODY", 'M', 10, 0}, {"FREQ", 'N', 5, 1}});
    platform::DbfTable t;
    t.open(file);
    const struct {
        const char* title;
        const char* body;
        const char* freq;
    } rows[] = {
        {"The cat sat.", "A dog. A cat!\r\nNew paragraph, new cat", "1.5"},
        {"Pneumonoultramicroscopicsilicovolcanoconiosis is long", "", "2"},
        {"skipped words", "never counted", "9"},
        {"no value", "for the variable", ""},
        {"cat cat", "dog", "3"},
        {"Éclair éclair", "Ça va", "12.5"},
    };
    for (const auto& r : rows) {
        t.append();
        t.setText("TITLE", r.title);
        t.setText("BODY", r.body);
        t.setText("FREQ", r.freq);
        t.post();
    }
    t.go(3);
    t.deleteRecord();
    t.close();
    return file;
}

struct Storage : ::testing::Test {
    RunControl control;
    WordCounter counter{control};
    Options options;
    fs::path dir = counttest::freshFolder("casedata");
    platform::DbfTable table;

    Storage()
    {
        counter.setWorkFolder(dir);
        table.open(makeSurvey(dir));
        table.createIndex(dir / "SURVEY.IDX", {"MAIN", "RECNO()", "!DELETED()"});
        options.OccIndicator = 1; // same paragraph
    }

    std::vector<std::string> countItems(bool onDisk, int minStat)
    {
        options.WorkOnDisk = onDisk;
        options.MinStat = minStat;
        DbfRecordSource source(table, {"TITLE", "BODY"}, {"FREQ"});
        EXPECT_EQ(counter.CountWords(options, source, {}), CountResult::Completed);
        std::vector<std::string> out;
        const CaseData& data = counter.CaseRecords();
        data.forEachCase([&](const CaseView& c) {
            out.push_back(data.headerText(c) + " = " + std::to_string(c.wordCount));
            for (const CaseEntry& e : c.entries) out.push_back(data.entryText(c, e) + " = " + std::to_string(e.weight));
            return true;
        });
        return out;
    }
};

} // namespace

TEST_F(Storage, MemoryAndDiskHoldTheSameEntries)
{
    for (const int minStat : {1, 2}) {
        SCOPED_TRACE(minStat);
        const std::vector<std::string> memory = countItems(false, minStat);
        const double catFrequency = counter.KeywordFrequency("CAT", 0);
        const double catEntries = counter.KeywordFrequency("CAT", 1);
        const std::vector<std::string> disk = countItems(true, minStat);
        EXPECT_EQ(memory, disk);
        EXPECT_EQ(counter.KeywordFrequency("CAT", 0), catFrequency);
        EXPECT_EQ(counter.KeywordFrequency("CAT", 1), catEntries);
        EXPECT_EQ(catFrequency, 5);
        EXPECT_EQ(catEntries, 4); // record 1: title, paragraph 1 and 2 of the body; record 5
        EXPECT_EQ(counter.KeywordFrequency("NOSUCHWORD", 0), 0);
        EXPECT_EQ(counter.state.CaseCount, 4);
    }
    const std::vector<std::string> all = countItems(true, 1);
    const std::vector<std::string> head = {
        "!!!!!!\t1\t1.5\t1 = 11", "A\t1\t1.5\t2\t1 = 2.000000", "CAT\t1\t1.5\t1\t1 = 1.000000",
        "CAT\t1\t1.5\t2\t1 = 1.000000", "CAT\t1\t1.5\t2\t2 = 1.000000"};
    ASSERT_GE(all.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5), head);
    // The long word is kept whole, though WORDS holds 30 characters.
    EXPECT_NE(std::find(all.begin(), all.end(), "PNEUMONOULTRAMICROSCOPICSILICOVOLCANOCONIOSIS\t2\t2.0\t1\t1 = 1.000000"),
              all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "ÉCLAIR\t6\t12.5\t1\t1 = 2.000000"), all.end());
}

TEST_F(Storage, TheWorkTableHasItsFieldsAndIndex)
{
    countItems(true, 1);
    platform::DbfTable work;
    work.open(dir / "WORDREC.DBF", platform::DbfOpenMode::ReadOnly);
    std::vector<std::string> names;
    for (int i = 0; i < work.fieldCount(); ++i) names.push_back(work.fieldDef(i).name);
    const std::vector<std::string> expected = {"CASENO", "WORDS", "FREQ", "VAR1", "WORDNO", "UNITNO", "KEYNO"};
    EXPECT_EQ(names, expected);
    work.first();
    EXPECT_EQ(work.text("WORDS"), "!!!!!!");
    EXPECT_EQ(work.text("VAR1"), "1.5");
    EXPECT_EQ(work.number("FREQ"), 11);
    const auto tags = platform::dbf::readIndexFile(dir / "WORDREC.CDX");
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].definition.tag, "ONWORDS");
    EXPECT_EQ(tags[0].definition.key, "WORDS");
}

TEST(WorkTableFieldNames, NamesThatClashOrDoNotFitAreMapped)
{
    const std::vector<CrosstabField> fields = {{"SEX"}, {"WORDS"}, {"freq"}, {"VAR2"}, {"A_LONG_NAME_"}, {"1ST"},
                                               {"sex"}};
    const std::vector<std::string> expected = {"SEX", "VAR1", "VAR3", "VAR2", "VAR4", "VAR5", "VAR6"};
    EXPECT_EQ(workTableFieldNames(fields), expected);
}
