// The record filter: the keyword test of a record, the filter index in its
// conditional and scanned forms, the Stop of the scan, the record status, and
// the count and the KWIC search walking only the records that pass.
#include "CountTestSupport.h"

#include "common/KillTrials.h"
#include "common/TestFiles.h"
#include "engine/CountWords.h"
#include "engine/KeywordFilter.h"
#include "engine/KwicSearch.h"
#include "platform/DbfIndex.h"
#include "platform/DbfTable.h"
#include "platform/FileSet.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Entry {
    const char* word;
    const char* category;
};

// POSITIVE holds a word, a pattern, a phrase and a word that the exclusion
// list also holds; NEGATIVE two words.
const Entry kDictionary[] = {
    {"GOOD", "POSITIVE"}, {"HAPP*", "POSITIVE"}, {"FINE_WINE", "POSITIVE"},
    {"NICE", "POSITIVE"}, {"COLD", "NEGATIVE"},  {"SLOW", "NEGATIVE"},
};
const char* const kExcluded[] = {"GOOD_GRIEF", "NICE"};

void fillLists(TN_StringList& entries, TN_StringList& excluded)
{
    entries.Clear();
    entries.SetSorted(false);
    for (const Entry& e : kDictionary) entries.AddObject(e.word, ItemTypeS{{1, 0, 0, 0}, e.category});
    entries.SetSorted(true);
    excluded.Clear();
    for (const char* x : kExcluded) excluded.Add(x);
}

TEST(RecordMatchesFilter, KeywordTestOfOneRecord)
{
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList excluded{true};
    fillLists(entries, excluded);
    using C = CodeBoolean;
    const struct {
        const char* code1;
        const char* code2;
        C combine;
        bool doNotContain;
        bool categorization;
        std::vector<std::string> texts;
        bool expected;
        const char* text; // KeywordFilterDescription
    } cases[] = {
        {"", "", C::Or, false, true, {"anything"}, true, ""},
        {"POSITIVE", "", C::Or, false, true, {"the food was good"}, true, "POSITIVE"},
        {"POSITIVE", "", C::Or, false, true, {"so HAPPY today"}, true, "POSITIVE"},      // pattern
        {"POSITIVE", "", C::Or, false, true, {"a fine wine tonight"}, true, "POSITIVE"}, // phrase
        {"POSITIVE", "", C::Or, false, true, {"a fine meal"}, false, "POSITIVE"},        // half a phrase
        {"POSITIVE", "", C::Or, false, true, {"good grief"}, false, "POSITIVE"},         // inside an excluded phrase
        {"POSITIVE", "", C::Or, false, true, {"nice people"}, false, "POSITIVE"},        // an excluded word
        {"POSITIVE", "", C::Or, false, true, {"nothing", "", "good"}, true, "POSITIVE"}, // a later text field
        {"POSITIVE", "", C::Or, false, true, {"Positive thinking"}, true, "POSITIVE"},   // the category's own name
        {"POSITIVE", "NEGATIVE", C::Or, false, true, {"cold soup"}, true, "POSITIVE OR NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::Or, false, true, {"warm soup"}, false, "POSITIVE OR NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::And, false, true, {"cold soup"}, false, "POSITIVE AND NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::And, false, true, {"good", "but slow"}, true, "POSITIVE AND NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::Not, false, true, {"good but cold"}, false, "POSITIVE NOT NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::Not, false, true, {"good and warm"}, true, "POSITIVE NOT NEGATIVE"},
        {"POSITIVE", "NEGATIVE", C::Not, false, true, {"cold"}, false, "POSITIVE NOT NEGATIVE"},
        {"POSITIVE", "", C::Or, true, true, {"good"}, false, "NOT(POSITIVE)"},
        {"POSITIVE", "", C::Or, true, true, {"cold"}, true, "NOT(POSITIVE)"},
        // "Does not contain" with AND keeps the records that do not hold both.
        {"POSITIVE", "NEGATIVE", C::And, true, true, {"good but cold"}, false, "NOT(POSITIVE AND NEGATIVE)"},
        {"POSITIVE", "NEGATIVE", C::And, true, true, {"good"}, true, "NOT(POSITIVE AND NEGATIVE)"},
        // Without categorisation the keywords are words.
        {"COLD", "", C::Or, false, false, {"a cold day"}, true, "COLD"},
        {"GOOD", "", C::Or, false, false, {"so happy"}, false, "GOOD"},
        // Keywords typed in any form find the words of the text however written.
        {"stra\u00DFe", "", C::Or, false, false, {"Die STRA\u00DFE"}, true, "stra\u00DFe"},
        {"stra\u00DFe", "", C::Or, false, false, {"Die STRASSE"}, false, "stra\u00DFe"},
        {"caf\u00E9", "", C::Or, false, false, {"un cafe\u0301"}, true, "caf\u00E9"},
        {"don\u2019t", "", C::Or, false, false, {"I don't"}, true, "don\u2019t"},
        {"positive", "", C::Or, false, true, {"so happy"}, true, "positive"},
    };
    for (const auto& c : cases) {
        const KeywordFilterChoice choice{c.code1, c.code2, c.combine, c.doNotContain};
        KeywordSearchSets sets(choice, c.categorization, entries, &excluded, TokenizerOptions{});
        std::string where = std::string(c.code1) + "/" + c.code2 + ": " + c.texts.front();
        EXPECT_EQ(sets.RecordMatchesFilter(c.texts), c.expected) << where;
        EXPECT_EQ(KeywordFilterDescription(choice), c.text) << where;
    }
}

TEST(RecordMatchesFilter, SetsAndTheirSwitches)
{
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList excluded{true};
    fillLists(entries, excluded);
    KeywordSearchSets sets({"POSITIVE", "NEGATIVE", CodeBoolean::Or, false}, true, entries, nullptr,
                           TokenizerOptions{});
    std::vector<std::string> k1;
    for (int i = 0; i < sets.K1().Count(); ++i) k1.push_back(sets.K1()[i]);
    EXPECT_EQ(k1, (std::vector<std::string>{"FINE_WINE", "GOOD", "HAPP*", "NICE", "POSITIVE"}));
    EXPECT_TRUE(sets.K1HasWildcards());
    EXPECT_TRUE(sets.K1HasPhrases());
    EXPECT_FALSE(sets.K2HasWildcards());
    EXPECT_FALSE(sets.K2HasPhrases());
    // Without the exclusion list a listed word counts.
    EXPECT_TRUE(sets.RecordMatchesFilter({"nice"}));
}

TEST(RecordMatchesFilter, StopsReadingOnceSettled)
{
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList excluded{true};
    fillLists(entries, excluded);
    std::string longText = "good";
    for (int i = 0; i < 1000; ++i) longText += " filler";
    {
        KeywordSearchSets sets({"POSITIVE", "", CodeBoolean::Or, false}, true, entries, &excluded, TokenizerOptions{});
        EXPECT_TRUE(sets.RecordMatchesFilter({longText, longText}));
        EXPECT_EQ(sets.wordsRead(), 1);
    }
    {
        // AND needs both: the whole text is read when the second never comes.
        KeywordSearchSets sets({"POSITIVE", "NEGATIVE", CodeBoolean::And, false}, true, entries, &excluded,
                               TokenizerOptions{});
        EXPECT_FALSE(sets.RecordMatchesFilter({longText}));
        EXPECT_EQ(sets.wordsRead(), 1001);
    }
    {
        // NOT is settled (against the record) as soon as keyword 2 shows.
        KeywordSearchSets sets({"POSITIVE", "NEGATIVE", CodeBoolean::Not, false}, true, entries, &excluded,
                               TokenizerOptions{});
        EXPECT_FALSE(sets.RecordMatchesFilter({"cold " + longText}));
        EXPECT_EQ(sets.wordsRead(), 1);
    }
}

TEST(RecordStatusText, CaptionAndHint)
{
    const struct {
        bool active;
        const char* caseText;
        const char* keywordText;
        const char* caption;
        const char* hint;
    } cases[] = {
        {false, "", "", "500/500 records", " 500/500 records "},
        {false, "AGE > 12", "GOOD", "120/500 records", " 120/500 records "},
        {true, "AGE > 12", "", "120/500 records (AGE > 12)", " 120/500 records (AGE > 12) "},
        {true, "", "GOOD OR BAD", "120/500 records (GOOD OR BAD)", " 120/500 records (GOOD OR BAD) "},
        {true, "AGE > 12", "NOT(GOOD)", "120/500 records (AGE > 12 && NOT(GOOD))",
         " 120/500 records (AGE > 12 & NOT(GOOD)) "},
    };
    for (const auto& c : cases) {
        const std::int64_t keys = std::string_view(c.caption).substr(0, 3) == "500" ? 500 : 120;
        const RecordStatus s = RecordStatusText(keys, 500, c.active, c.caseText, c.keywordText);
        EXPECT_EQ(s.caption, c.caption);
        EXPECT_EQ(s.hint, c.hint);
    }
}

TEST(FilterIndexCondition, FormsWritten)
{
    EXPECT_EQ(FilterIndexCondition(false, "AGE > 1"), "!DELETED()");
    EXPECT_EQ(FilterIndexCondition(true, ""), "!DELETED()");
    EXPECT_EQ(FilterIndexCondition(true, "A=1 .OR. B=2"), "(A=1 .OR. B=2) AND !DELETED()");
    EXPECT_EQ(FilterIndexTag("/data/SURVEY.DBF", false), "MAIN");
    EXPECT_EQ(FilterIndexTag("/data/SURVEY.DBF", true), "SURVEY");
}

// ---------------------------------------------------------------- the index

class FilterIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = counttest::freshFolder("keyword_filter_index");
        table = folder / "CASES.DBF";
        index = folder / "CASES.IDX";
        fillLists(entries, excluded);
        options.SubstitutionActive = true;
        options.ExclusionActive = true;
        makeTable({
            {"The service was slow", "", 1},
            {"Slow and cold food", "good value", 3},
            {"A happy birthday party", "", 3},
            {"good food and good wine", "", 3}, // deleted below
            {"nothing of note", "a happy day", 2},
            {"cold but fine", "", 3},
        });
        t.open(table);
        t.go(4);
        t.deleteRecord();
        t.first();
    }

    struct Row {
        const char* text;
        const char* note;
        int category;
    };
    void makeTable(const std::vector<Row>& rows)
    {
        platform::DbfTable::create(table, {{"TEXT", 'C', 60, 0}, {"NOTE", 'M', 10, 0}, {"CATEGORY", 'N', 2, 0}});
        platform::DbfTable w;
        w.open(table);
        for (const Row& r : rows) {
            w.append();
            w.setText("TEXT", r.text);
            w.setText("NOTE", r.note);
            w.setNumber("CATEGORY", r.category);
        }
        w.post();
        w.close();
    }

    FilterResult apply(const RecordFilter& filter)
    {
        return ApplyKeywordFilter(t, index, filter, options, {"TEXT", "NOTE"}, {entries, excluded, &highlight},
                                  control);
    }

    // The records of the table's order, walked as every run walks them.
    std::vector<std::int64_t> walked()
    {
        std::vector<std::int64_t> r;
        for (t.first(); !t.eof(); t.next()) r.push_back(t.recNo());
        return r;
    }

    fs::path folder, table, index;
    platform::DbfTable t;
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList excluded{true};
    TN_StringList highlight{true};
    Options options;
    RunControl control;
};

TEST_F(FilterIndex, ConditionalAndScannedIndexes)
{
    using R = std::vector<std::int64_t>;
    using C = CodeBoolean;
    const struct {
        bool active;
        const char* condition;
        KeywordFilterChoice codes;
        R records;
        bool custom;
    } cases[] = {
        {false, "", {}, {1, 2, 3, 5, 6}, false},
        {false, "CATEGORY = 3", {}, {1, 2, 3, 5, 6}, false}, // a filter not in force
        {true, "", {}, {1, 2, 3, 5, 6}, false},
        {true, "CATEGORY = 3", {}, {2, 3, 6}, false},
        {true, "CATEGORY = 3 OR CATEGORY = 2", {}, {2, 3, 5, 6}, false}, // the AND must not bind to a part of the OR
        {false, "", {"POSITIVE", "", C::Or, false}, {2, 3, 5}, true},
        {true, "CATEGORY = 3", {"POSITIVE", "", C::Or, false}, {2, 3}, true},
        {false, "", {"POSITIVE", "NEGATIVE", C::And, false}, {2}, true},
        {false, "", {"POSITIVE", "NEGATIVE", C::Not, false}, {3, 5}, true},
        {false, "", {"POSITIVE", "", C::Or, true}, {1, 6}, true},
        {false, "", {"SLOW", "", C::Or, false}, {1, 2}, true}, // a word: the category's name is no entry
    };
    for (const auto& c : cases) {
        const FilterResult r = apply({c.active, c.condition, c.codes});
        EXPECT_EQ(r.outcome, FilterOutcome::Applied);
        EXPECT_EQ(r.KeywordFilterText, KeywordFilterDescription(c.codes));
        EXPECT_EQ(walked(), c.records) << c.condition << " " << c.codes.FilterCode1;
        EXPECT_EQ(t.keyCount(), static_cast<std::int64_t>(c.records.size()));
        ASSERT_NE(t.activeIndex(), nullptr);
        EXPECT_EQ(t.activeIndex()->custom, c.custom);
        EXPECT_EQ(t.activeIndex()->tag, c.active ? "CASES" : "MAIN");
        // The file holds the one tag, which gives the same records when opened again.
        const auto tags = platform::dbf::readIndexFile(index);
        ASSERT_EQ(tags.size(), 1u);
        EXPECT_EQ(tags[0].definition.condition, FilterIndexCondition(c.active, c.condition));
        t.closeIndexes();
        t.openIndex(index);
        t.reindex();
        t.setOrder(1);
        EXPECT_EQ(walked(), c.records) << "reopened: " << c.condition << " " << c.codes.FilterCode1;
    }
}

TEST_F(FilterIndex, HighlightFormsOfTheScan)
{
    apply({false, "", {"POSITIVE", "", CodeBoolean::Or, false}});
    // The text's forms of the patterns (exact entries are known already).
    EXPECT_GE(highlight.IndexOf("HAPPY"), 0);
}

TEST_F(FilterIndex, InvalidConditionIsRaised)
{
    EXPECT_THROW(apply({true, "CATEGORY + 1", {}}), std::exception);
    EXPECT_THROW(apply({true, "NOSUCHFIELD = 1", {"POSITIVE", "", CodeBoolean::Or, false}}), std::exception);
}

TEST_F(FilterIndex, StopLeavesTheCaseFilterAlone)
{
    t.close();
    std::vector<Row> rows;
    for (int i = 0; i < 40; ++i) rows.push_back({i % 2 ? "good" : "cold", "", i < 20 ? 3 : 1});
    makeTable(rows);
    t.open(table);
    struct StopAt : RunView {
        RunControl* control = nullptr;
        int events = 0;
        void processEvents() override
        {
            if (++events == 2) control->requestStop();
        }
    } view;
    view.control = &control;
    control.setView(&view);
    const FilterResult r = apply({true, "CATEGORY = 3", {"POSITIVE", "", CodeBoolean::Or, false}});
    control.setView(nullptr);
    EXPECT_EQ(r.outcome, FilterOutcome::Stopped);
    EXPECT_EQ(r.KeywordFilterText, "");
    EXPECT_EQ(t.keyCount(), 20); // every record of the case filter, not a part of the scan
    EXPECT_FALSE(t.activeIndex()->custom);
}

// Rebuilding the index keeps the previous filter on disk until the new index
// is complete: a run ended before any step of the replacement leaves, once
// the next start has recovered the folder, the old index or the new one,
// each of which opens with its records.
class FilterIndexReplacement : public FilterIndex {
protected:
    using R = std::vector<std::int64_t>;
    const RecordFilter before{false, "", {"NEGATIVE", "", CodeBoolean::Or, false}};
    const RecordFilter after{false, "", {"POSITIVE", "", CodeBoolean::Or, false}};

    // Every file of the folder, by name, with its bytes.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename().string()] = testfiles::readBytes(e.path());
        return files;
    }
    // The records the index file gives when the table is opened again.
    R reopened()
    {
        t.open(table);
        t.openIndex(index);
        t.setOrder(1);
        R records = walked();
        t.close();
        return records;
    }
};

TEST_F(FilterIndexReplacement, StoppedBeforeAnyStepTheOldIndexStaysOrTheNewIsWhole)
{
    apply(after);
    t.close();
    const auto newSet = snapshot();
    t.open(table);
    apply(before);
    t.close();
    const auto oldSet = snapshot();
    ASSERT_NE(oldSet, newSet);

    int steps = 0;
    for (int stop = 0;; ++stop) {
        SCOPED_TRACE("stopped before step " + std::to_string(stop));
        t.open(table);
        int reached = -1;
        ApplyKeywordFilter(t, index, after, options, {"TEXT", "NOTE"}, {entries, excluded}, control, [&](int step) {
            reached = step;
            return step < stop;
        });
        t.close();
        if (reached < stop) { // every step ran
            steps = stop;
            EXPECT_EQ(snapshot(), newSet);
            EXPECT_EQ(reopened(), (R{2, 3, 5}));
            break;
        }
        platform::files::recoverFolder(folder); // the next start
        EXPECT_EQ(snapshot(), oldSet) << "the old index is replaced only by a complete one";
        EXPECT_EQ(reopened(), (R{1, 2, 6}));
    }
    EXPECT_EQ(steps, 3); // the new file, its keys, the move over the old one
}

TEST_F(FilterIndexReplacement, KilledAtRandomMomentsTheOldIndexOrTheNewOpens)
{
    t.close();
    // Record i + 1: a positive word when i % 4 is 0 or 2, a negative one when
    // it is 1 or 2, neither when it is 3.
    const char* const texts[] = {"the food was good", "slow service", "a cold evening with happy people",
                                 "nothing at all"};
    std::vector<Row> rows;
    R positive, negative;
    for (int i = 0; i < 4000; ++i) {
        rows.push_back({texts[i % 4], "", 1});
        if (i % 4 == 0 || i % 4 == 2) positive.push_back(i + 1);
        if (i % 4 == 1 || i % 4 == 2) negative.push_back(i + 1);
    }
    makeTable(rows);
    const auto applyIn = [&](const RecordFilter& filter) {
        platform::DbfTable w;
        w.open(table);
        RunControl quiet;
        ApplyKeywordFilter(w, index, filter, options, {"TEXT", "NOTE"}, {entries, excluded}, quiet);
        w.close();
    };
    applyIn(after);
    const std::string newIndex = testfiles::readBytes(index);
    const auto took = testfiles::timeOf([&] { applyIn(before); });
    const std::string oldIndex = testfiles::readBytes(index);
    ASSERT_EQ(reopened(), negative);

    int finished = 0;
    const int killed = testfiles::killAtRandomMoments(
        12, took + took / 2, [&] { applyIn(after); },
        [&](int, bool done) {
            finished += done;
            platform::files::recoverFolder(folder); // the next start
            const std::string now = testfiles::readBytes(index);
            ASSERT_TRUE(now == oldIndex || now == newIndex) << "neither the old index nor the new:\n"
                                                            << now.substr(0, 200);
            EXPECT_EQ(reopened(), now == oldIndex ? negative : positive);
            EXPECT_TRUE(!done || now == newIndex) << "a writer that ran to its end left the old index";
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_NE(e.path().filename().string()[0], '.') << "left over: " << e.path().filename();
            testfiles::writeBytes(index, oldIndex); // the old filter again for the next trial
        });
    EXPECT_GT(killed, 0);
    EXPECT_EQ(killed + finished, 12);
}

TEST_F(FilterIndex, CountAndKwicWalkOnlyTheFilteredCases)
{
    apply({true, "CATEGORY = 3", {"POSITIVE", "", CodeBoolean::Or, false}}); // records 2 and 3
    DbfRecordSource source(t, {"TEXT", "NOTE"}, {});

    WordCounter counter(control);
    counter.setWorkFolder(folder);
    Options o;
    o.SubstitutionActive = false;
    o.ExclusionActive = false;
    o.MinStat = 1;
    CountRequest request;
    request.FirstField = t.fieldIndex("TEXT");
    request.sampleSeed = 1;
    ASSERT_EQ(counter.CountWords(o, source, request), CountResult::Completed);
    EXPECT_EQ(counter.state.CaseCount, 2);
    EXPECT_GE(counter.WordList.IndexOf("BIRTHDAY"), 0);
    EXPECT_LT(counter.WordList.IndexOf("SERVICE"), 0); // record 1: not in the filter
    EXPECT_LT(counter.WordList.IndexOf("FINE"), 0);    // record 6: no positive word

    KwicSearch search(control);
    KwicRequest kwic;
    kwic.List = KwicChoice::UserDefined;
    kwic.Word = "cold";
    kwic.TextFields = {"TEXT", "NOTE"};
    kwic.ShowProgress = false;
    ASSERT_EQ(search.BuildKwicList(o, source, counter, kwic), KwicOutcome::Completed);
    std::set<std::int64_t> found;
    for (int i = 0; i < search.List().RowCount(); ++i) found.insert(std::stoll(search.List().Cell(0, i)));
    EXPECT_EQ(found, (std::set<std::int64_t>{2})); // record 6 says "cold" too, but fails the keyword filter
}

} // namespace
