// A table whose texts are UTF-8 is counted as its texts read: words of every
// script, in memory and with the work table on disk, with a crosstab variable
// whose values cp1252 cannot hold.
#include "CountTestSupport.h"

#include "engine/CountWords.h"
#include "engine/RecordSource.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;

namespace {

// One expected entry of the word list: the upper-cased word, its occurrence count and the number
// of records holding it.
struct Expected {
    const char* word;
    double occurrences;
    double cases;
};

// Counted independently (Python: the runs of letters, str.upper(), per case).
const Expected kWords[] = {
    {"I", 1, 1},   {"KRAKÓW", 2, 1},  {"ŁÓDŹ", 2, 1},   {"ΕΛΛΆΔΑ", 2, 1}, {"ΙΤΑΛΊΑ", 1, 1},  {"ΚΎΠΡΟΣ", 1, 1},
    {"ΚΑΙ", 2, 1}, {"БОЛЬШАЯ", 1, 1}, {"МОСКВА", 2, 1}, {"РОССИИ", 1, 1}, {"СТОЛИЦА", 1, 1},
};

// Parameterised on whether the work data is kept on disk (true) or in memory (false).
class Utf8TableCount : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(Utf8TableCount, CountsTheWordsOfEveryScript)
{
    namespace fs = std::filesystem;
    const bool onDisk = GetParam();
    // Separate folder names keep the two parameter runs from sharing files.
    const fs::path dir = counttest::freshFolder(onDisk ? "utf8_count_disk" : "utf8_count_memory");
    const fs::path file = dir / "T.DBF";
    platform::DbfTable::create(file, {{"TEXT", 'M', 10, 0}, {"CITY", 'C', 20, 0}}, platform::DbfFormat::FoxPro,
                               platform::dbf::kUtf8);
    {
        platform::DbfTable t;
        t.open(file);
        for (const auto& [text, city] :
             std::vector<std::pair<std::string, std::string>>{{"Москва — столица России. Москва большая.", "Москва"},
                                                              {"Ελλάδα και Κύπρος, Ελλάδα και Ιταλία.", "Αθήνα"},
                                                              {"Łódź i Kraków; łódź 😀 Kraków", "Łódź"}}) {
            t.append();
            t.setText("TEXT", text);
            t.setText("CITY", city);
            t.post();
        }
    }

    // The counter reports through the control's view; the last of its statuses becomes the failure
    // message if counting does not complete.
    RunControl control;
    counttest::WatchingView view;
    control.setView(&view);
    WordCounter counter{control};
    fs::create_directories(dir / "work");
    // The work folder is created first and handed to the counter, for the run that sets
    // WorkOnDisk.
    counter.setWorkFolder(dir / "work");
    Options options;
    options.MinStat = 1;
    options.WorkOnDisk = onDisk;
    CountRequest request;
    request.sampleSeed = 7;
    // The dictionary step only clears the entries, keywords and exclusion words and returns true,
    // so counting meets an empty dictionary.
    request.buildDictionary = [&](Options&) {
        counter.DictionaryEntries.Clear();
        counter.KeywordList.Clear();
        counter.ExclusionWords.Clear();
        return true;
    };
    platform::DbfTable table;
    table.open(file, platform::DbfOpenMode::ReadOnly);
    // TEXT is the field whose words are counted and CITY is the crosstab variable.
    DbfRecordSource source(table, {"TEXT"}, {"CITY"});
    EXPECT_EQ(source.codePage(), "utf-8");
    ASSERT_EQ(counter.CountWords(options, source, request), CountResult::Completed)
        << (view.statuses.empty() ? std::string() : view.statuses.back());

    // 16 runs of letters: 5 in the Russian text, 6 in the Greek and 5 in the Polish; the dash, the
    // punctuation and the emoji are not letters.
    EXPECT_EQ(counter.state.WordsProcessed, 16);
    // 11 distinct words once upper-cased, because "Łódź" and "łódź" both become ŁÓDŹ.
    EXPECT_EQ(counter.WordList.Count(), static_cast<int>(std::size(kWords)));
    for (const Expected& e : kWords) {
        const int i = counter.WordList.IndexOf(e.word);
        ASSERT_GE(i, 0) << e.word;
        // Field 1 holds the occurrences and field 2 the number of cases; each word here stays
        // within one record, so every case count is 1.
        EXPECT_EQ(counter.WordList.GetField(i, 1), e.occurrences) << e.word;
        EXPECT_EQ(counter.WordList.GetField(i, 2), e.cases) << e.word;
    }
    // The crosstab values come back whole from the work data.
    std::map<std::string, int> cities;
    const CaseData& data = counter.CaseRecords();
    // Each case's header text is its CITY value; returning true goes on through all cases.
    data.forEachCase([&](const CaseView& c) {
        ++cities[data.headerText(c)];
        return true;
    });
    std::string headers;
    for (const auto& [h, n] : cities) headers += h + ";";
    // Αθήνα is the value cp1252 cannot hold, so finding it shows that the crosstab value kept its
    // UTF-8 text.
    for (const char* city : {"Москва", "Αθήνα", "Łódź"})
        EXPECT_NE(headers.find(city), std::string::npos) << city << " not in " << headers;
}

// The name generator labels the two runs InMemory and OnDisk.
INSTANTIATE_TEST_SUITE_P(WorkData, Utf8TableCount, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("OnDisk") : std::string("InMemory"); });
