#include "CountTestSupport.h"

#include "engine/CaseSample.h"
#include "engine/CountWords.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace engine;
using counttest::ListSource;
using counttest::Record;
using counttest::WatchingView;

namespace {

struct Entry {
    const char* word;
    const char* category;
    double weight;
};

// A counter with its own run control and a dictionary and exclusion list
// given as lists (the dictionary build is another part's).
struct Counting : ::testing::Test {
    RunControl control;
    WatchingView view;
    WordCounter counter{control};
    Options options;
    std::vector<Entry> dictionary;
    std::vector<std::string> exclusions;

    Counting()
    {
        control.setView(&view);
        counter.setWorkFolder(counttest::freshFolder("count_work"));
        options.MinStat = 1; // keep every word in all-words mode
    }

    CountResult count(engine::RecordSource& source, int firstField = 0)
    {
        // A run unticks the switch of a missing file; ticked again here.
        options.ChangeL = dictionary.empty() ? std::string() : counttest::existingFile("count.cat");
        options.SubstitutionActive = true;
        options.ExclusionL = exclusions.empty() ? std::string() : counttest::existingFile("count.exc");
        options.ExclusionActive = true;
        CountRequest request;
        request.FirstField = firstField;
        request.sampleSeed = 7;
        request.buildDictionary = [this](Options&) {
            counter.DictionaryEntries.Clear();
            counter.DictionaryEntries.SetSorted(false);
            counter.KeywordList.Clear();
            counter.ExclusionWords.Clear();
            for (const Entry& e : dictionary) {
                counter.DictionaryEntries.AddObject(e.word, ItemTypeS{{e.weight, 0, 0, 0}, e.category});
                if (counter.KeywordList.IndexOf(e.category) < 0) {
                    ItemValues v;
                    v.Field[4] = counter.KeywordList.Count();
                    counter.KeywordList.AddObject(e.category, v);
                }
            }
            counter.DictionaryEntries.SetSorted(true);
            for (const std::string& x : exclusions) counter.ExclusionWords.Add(x);
            return true;
        };
        return counter.CountWords(options, source, request);
    }

    CountResult count(std::vector<std::string> texts)
    {
        std::vector<Record> records;
        for (std::size_t i = 0; i < texts.size(); ++i) records.push_back({static_cast<std::int64_t>(i + 1), {texts[i]}, {}});
        ListSource source(std::move(records));
        return count(source);
    }

    // Columns 1 and 2 of a word of a list; {-1, -1} when absent.
    static std::pair<double, double> counts(const TN_StringList& list, const std::string& word)
    {
        const int i = list.IndexOf(word);
        if (i < 0) return {-1, -1};
        return {list.GetField(i, 1), list.GetField(i, 2)};
    }

    // The item texts of the per-case data, headers included.
    std::vector<std::string> items() const
    {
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

using P = std::pair<double, double>;

} // namespace

TEST_F(Counting, CountsEveryWordWithoutADictionary)
{
    ASSERT_EQ(count({"The cat. The dog"}), CountResult::Completed);
    for (const TN_StringList* list : {&counter.WordList, &counter.KeywordList}) {
        EXPECT_EQ(counts(*list, "THE"), P(2, 1));
        EXPECT_EQ(counts(*list, "CAT"), P(1, 1));
        EXPECT_EQ(counts(*list, "DOG"), P(1, 1));
        EXPECT_EQ(list->Count(), 3);
    }
    EXPECT_EQ(counter.state.WordsProcessed, 4);
    EXPECT_EQ(counter.state.CaseCount, 1);
    EXPECT_FALSE(control.recountNeeded());

    options.CaseSensitive = true;
    options.FoldToUpper = false;
    count({"The cat. The dog"});
    EXPECT_EQ(counts(counter.WordList, "The"), P(2, 1));
    EXPECT_EQ(counts(counter.WordList, "THE"), P(-1, -1));
}

TEST_F(Counting, CountsCategoriesWithTheirWeights)
{
    dictionary = {{"CAT", "ANIMAL", 2}};
    count({"cat cat dog"});
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(4, 1));
    EXPECT_EQ(counts(counter.WordList, "ANIMAL"), P(4, 1));
    EXPECT_EQ(counter.state.ChangedCount, 2);
    EXPECT_EQ(counts(counter.WordList, "DOG"), P(1, 1));
    EXPECT_EQ(counts(counter.KeywordList, "DOG"), P(-1, -1));
    EXPECT_EQ(counts(counter.WordList, "CAT"), P(-1, -1));
}

TEST_F(Counting, ExcludedWordsAndCategories)
{
    // An excluded word counts only as a word read.
    exclusions = {"THE"};
    count({"the cat the"});
    EXPECT_EQ(counts(counter.WordList, "THE"), P(-1, -1));
    EXPECT_EQ(counter.state.WordsProcessed, 3);
    EXPECT_EQ(counter.state.ExcludedCount, 0);
    EXPECT_EQ(items()[0], "!!!!!!\t1 = 3");

    // A category in the exclusion list is counted nowhere, and its keyword goes.
    dictionary = {{"CAT", "ANIMAL", 1}, {"DOG", "PET", 1}};
    exclusions = {"ANIMAL"};
    count({"cat dog cat"});
    EXPECT_EQ(counter.state.ExcludedCount, 2);
    EXPECT_EQ(counts(counter.WordList, "ANIMAL"), P(-1, -1));
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(-1, -1));
    EXPECT_EQ(counts(counter.KeywordList, "PET"), P(1, 1));
}

TEST_F(Counting, OverlapsAreTestedForExclusionOneByOne)
{
    dictionary = {{"WAR", "CONFLICT", 1}, {"WAR", "HISTORY", 2}};
    options.Overlap = true;
    count({"war and war"});
    EXPECT_EQ(counts(counter.KeywordList, "CONFLICT"), P(2, 1));
    EXPECT_EQ(counts(counter.KeywordList, "HISTORY"), P(4, 1));

    exclusions = {"CONFLICT"};
    count({"war and war"});
    EXPECT_EQ(counter.state.ExcludedCount, 2);
    EXPECT_EQ(counts(counter.KeywordList, "HISTORY"), P(4, 1));
    EXPECT_EQ(counts(counter.KeywordList, "CONFLICT"), P(-1, -1));
}

TEST_F(Counting, PhrasesConsumeTheirWords)
{
    dictionary = {{"NEW", "A", 1}, {"NEW_YORK", "B", 1}};
    count({"new york is new"});
    EXPECT_EQ(counts(counter.KeywordList, "B"), P(1, 1));
    EXPECT_EQ(counts(counter.KeywordList, "A"), P(1, 1));
    EXPECT_EQ(counts(counter.WordList, "YORK"), P(-1, -1));
    EXPECT_EQ(counter.state.WordsProcessed, 3);
}

TEST_F(Counting, TextWordsSpelledLikeACategoryAreCountedApart)
{
    dictionary = {{"CAT", "ANIMAL", 1}};
    count({"animal cat"});
    EXPECT_EQ(counts(counter.WordList, "_ANIMAL"), P(1, 1));
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(1, 1));
    // Whatever the collation makes of "_" and "!", the header leads its case.
    const std::vector<std::string> expected = {"!!!!!!\t1 = 2", "ANIMAL\t1\t1 = 1.000000"};
    EXPECT_EQ(items(), expected);

    options.ExcludeCName = false;
    count({"animal cat"});
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(2, 1));
}

TEST_F(Counting, UncodedWordsCanBeDropped)
{
    dictionary = {{"CAT", "ANIMAL", 1}};
    options.UncodedInfo = true;
    count({"cat dog"});
    EXPECT_EQ(counts(counter.WordList, "DOG"), P(-1, -1));
    EXPECT_EQ(counter.WordList.Count(), 1);
}

TEST_F(Counting, CaseKeysCarryRecordNumberValuesFieldAndUnit)
{
    const std::vector<CrosstabField> sex = {{"SEX", 'C', 1, 0}};
    ListSource one({{17, {"one. two"}, {"M"}}}, 1, sex);
    options.OccIndicator = 2; // same sentence
    count(one);
    std::vector<std::string> expected = {"!!!!!!\t17\tM = 2", "ONE\t17\tM\t1 = 1.000000", "TWO\t17\tM\t2 = 1.000000"};
    EXPECT_EQ(items(), expected);

    // With two text fields the field number comes before the unit, and the
    // sentence counter goes on into the second field.
    ListSource two({{17, {"one. two", "one"}, {"M"}}}, 2, sex);
    count(two);
    expected = {"!!!!!!\t17\tM\t1 = 3", "ONE\t17\tM\t1\t1 = 1.000000", "ONE\t17\tM\t2\t2 = 1.000000",
                "TWO\t17\tM\t1\t2 = 1.000000"};
    EXPECT_EQ(items(), expected);
    EXPECT_EQ(CaseKeyText("!!!!!!", 17, {"M"}, 1, 1), "!!!!!!\t17\tM");
    EXPECT_EQ(CaseKeyText("X", 5, {}, 2, 2), "X\t5\t2");
}

TEST_F(Counting, EntriesStandInTheOrderOfTheirItemTexts)
{
    // Words that weigh the same at the collation's first level (letter case,
    // accents) are ordered by their field and unit numbers first.
    options.CaseSensitive = true;
    options.FoldToUpper = false;
    options.OccIndicator = 4; // window of words: every occurrence its own unit
    ListSource source({{3, {"b B é e E b a A"}, {}}, {4, {"zz Zz zZ ZZ z10"}, {}}});
    count(source);
    const CaseData& data = counter.CaseRecords();
    int cases = 0;
    data.forEachCase([&](const CaseView& c) {
        std::vector<std::string> texts;
        for (const CaseEntry& e : c.entries) texts.push_back(data.entryText(c, e));
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end(), foundation::WordLess());
        EXPECT_EQ(texts, sorted);
        ++cases;
        return true;
    });
    EXPECT_EQ(cases, 2);
}

TEST_F(Counting, StopsAfterTheWordThatSawTheStop)
{
    std::string text;
    for (int i = 0; i < 50; ++i) text += "alpha beta gamma delta ";
    view.onEvents = [this] {
        if (counter.state.WordsProcessed >= 100) control.requestStop();
    };
    control.markRecountNeeded();
    EXPECT_EQ(count({text, text}), CountResult::Stopped);
    EXPECT_EQ(counter.state.WordsProcessed, 100);
    EXPECT_EQ(counter.state.CaseCount, 1);
    EXPECT_EQ(counts(counter.WordList, "ALPHA"), P(25, 1));
    EXPECT_TRUE(control.recountNeeded());
    EXPECT_EQ(counter.frequencyGrid().status.rfind("Shown: 4  Unique: 4/100  Time: ", 0), 0u);
    ASSERT_FALSE(view.stopButton.empty());
    EXPECT_TRUE(view.stopButton.front());
    EXPECT_FALSE(view.stopButton.back());
}

TEST_F(Counting, NoFirstFieldCountsNothing)
{
    count({"one two"});
    const std::string status = counter.frequencyGrid().status;
    std::vector<Record> records = {{1, {"three"}, {}}};
    ListSource source(records);
    EXPECT_EQ(count(source, -1), CountResult::NotRun);
    EXPECT_EQ(counter.frequencyGrid().status, status);
    EXPECT_EQ(counter.WordList.Count(), 0);
    EXPECT_FALSE(view.stopButton.back());
}

TEST_F(Counting, TrimsKeywordsByFrequencyOrCases)
{
    options.MinStat = 2;
    count({"a a b", "b c"});
    EXPECT_EQ(counter.KeywordList.Count(), 2); // A 2, B 2; C 1 goes
    EXPECT_EQ(counter.WordList.Count(), 3);
    // The per-case data keeps the final keywords; a case left without any
    // loses its header.
    options.MinStatF = false; // case occurrence
    count({"a a b", "c c", "b"});
    EXPECT_EQ(counter.KeywordList.Count(), 1);
    const std::vector<std::string> expected = {"!!!!!!\t1 = 3", "B\t1\t1 = 1.000000", "!!!!!!\t3 = 1",
                                               "B\t3\t1 = 1.000000"};
    EXPECT_EQ(items(), expected);

    options.MinStat = 1;
    options.ForceExclude = true;
    options.MinStat2 = 3;
    count({"a a a b"});
    EXPECT_EQ(counter.KeywordList.Count(), 1);
}

TEST_F(Counting, RandomSampleIsReproducible)
{
    std::vector<Record> records;
    for (int i = 1; i <= 3000; ++i) records.push_back({i, {"w"}, {}, i % 7 != 0});
    ListSource source(records);
    options.SampleOnly = true;
    options.SkipSize = 3;
    count(source);
    const std::int64_t counted = counter.state.CaseCount;
    EXPECT_EQ(counter.state.SampleSeed, 7u);
    // About one record in three is reached; a sixth of those are incomplete.
    EXPECT_NEAR(static_cast<double>(counted), 3000.0 / 3 * 6 / 7, 60);

    // The keyword-in-context search, given the seed, reaches the same cases.
    std::vector<std::int64_t> fromCount;
    counter.CaseRecords().forEachCase([&](const CaseView& c) {
        fromCount.push_back(c.recNo);
        return true;
    });
    CaseSample again(counter.state.SampleSeed, 3);
    std::vector<std::int64_t> fromSearch;
    walkCases(source, &again, [&] {
        fromSearch.push_back(source.recNo());
        return true;
    });
    EXPECT_EQ(fromCount, fromSearch);

    // One out of one is every complete record.
    options.SkipSize = 1;
    count(source);
    EXPECT_EQ(counter.state.CaseCount, 3000 - 3000 / 7);
}

TEST_F(Counting, FailuresRestoreTheButtonsAndAreRaised)
{
    ListSource source({{1, {"a b"}, {}}, {2, {"c"}, {}}});
    source.onText = [&] {
        if (source.recNo() == 2) throw std::runtime_error("read error");
    };
    EXPECT_THROW(count(source), std::runtime_error);
    EXPECT_FALSE(view.stopButton.back());
    EXPECT_FALSE(counter.running());
    EXPECT_EQ(counts(counter.WordList, "A"), P(1, 1)); // the counts so far stay

    // A work table that cannot be made stops the run with its message.
    platform::ScopedScriptedPrompter prompter;
    options.WorkOnDisk = true;
    counter.setWorkFolder("/proc/no/such/folder");
    ListSource fine({{1, {"a"}, {}}});
    EXPECT_EQ(count(fine), CountResult::NotRun);
    ASSERT_EQ(prompter->count("error"), 1);
    EXPECT_EQ(prompter->lastText().rfind("Unable to create", 0), 0u);
    EXPECT_FALSE(view.stopButton.back());
}

TEST_F(Counting, ARunDoesNotStartWithinARun)
{
    ListSource inner({{1, {"x"}, {}}});
    CountResult nested = CountResult::Completed;
    ListSource outer({{1, {"a"}, {}}});
    outer.onText = [&] { nested = counter.CountWords(options, inner, {}); };
    count(outer);
    EXPECT_EQ(nested, CountResult::NotRun);
    EXPECT_EQ(counts(counter.WordList, "A"), P(1, 1));
}

TEST_F(Counting, ShowsProgressEveryHundredWords)
{
    std::string text;
    for (int i = 0; i < 250; ++i) text += "w ";
    count({text});
    int progress = 0;
    for (const std::string& s : view.statuses) progress += s.rfind("Words processed: ", 0) == 0;
    EXPECT_EQ(progress, 2);
    EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Words processed: 200  Case #1 "), view.statuses.end());
    EXPECT_EQ(view.statuses.back().rfind("Shown: 1  Unique: 1/250  Time: 0s", 0), 0u);
}

TEST_F(Counting, StemmedWordsAreCountedByTheirStems)
{
    namespace fs = std::filesystem;
    const fs::path home = counttest::freshFolder("count_stem_home");
    fs::create_directories(home / "Proof");
    for (const char* f : {"Small.lem", "Small.lex", "Small.base", "Small.val"})
        fs::copy_file(fs::path(LEXITRAK_TEST_DATA) / "lemma" / f, home / "Proof" / f);
    const fs::path previous = platform::folders::programFolder();
    platform::folders::setProgramFolder(home);

    // More words than are taken at a time, so that stems of several batches are kept apart.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "Mice went studying; geese studies the news. ";
    options.StemmingActive = true;
    options.StemmingList = {{"Small"}, 0};
    count({text});
    platform::folders::setProgramFolder(previous);

    const TLemmatizer lemmatizer((home / "Proof" / "Small.lem").string());
    std::map<std::string, double> expected;
    Tokenizer plain;
    TextCursor cursor(text);
    TokenizerState state;
    for (std::string_view w; plain.NextToken(cursor, state, w);)
        expected[upperCase(lemmatizer.stem(upperCase(w)))] += 1;
    std::map<std::string, double> counted;
    for (int i = 0; i < counter.WordList.Count(); ++i) counted[counter.WordList[i]] = counter.WordList.GetField(i, 1);
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(counted.count("MOUSE"), 1u);
}
