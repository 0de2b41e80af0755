/*
 * Tests of the word counter's run: plain counts, categories and weights, exclusions, overlaps and
 * phrases, case keys, trimming, sampling, stops, failures, and that counting on worker threads
 * leaves exactly what one thread leaves. The Counting fixture ties a RunControl to a WatchingView,
 * gives its WordCounter a fresh work folder, and feeds each run its own dictionary and exclusion
 * lists through the request's buildDictionary callback. Results are read back as text: counts
 * takes columns 1 and 2 of a list, items renders the per-case data, and runOutcome renders
 * everything a run leaves. The thread tests run the same source once on one thread and again on
 * several, and compare the runOutcome lines. Tests that need a lemmatizer point the program folder
 * at a copy of the small one and set it back after.
 */
#include "CountTestSupport.h"
#include "common/ScopedDecisionLog.h"
#ifdef LEXITRAK_COUNT_GEN
#include "Corpus.h"
#include "CountRun.h"
#endif

#include "engine/CaseSample.h"
#include "engine/CountWords.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <set>

using namespace engine;
using counttest::ListSource;
using counttest::Record;
using counttest::WatchingView;

namespace {

// One dictionary line for the fixture: a word (phrases join their words with "_"), its category
// and the weight each occurrence adds to that category. The strings are not owned, so they must
// live until the count that reads them is over.
struct Entry {
    const char* word;
    const char* category;
    double weight;
};

// A counter with its own run control and a dictionary and exclusion list
// given as lists (the dictionary build is another part's).
struct Counting : ::testing::Test {
    // Must come before counter: members are built in declaration order and the counter is built
    // from this control.
    RunControl control;
    // Collects every status, stop-button change and event call of a run, so tests can check them
    // or act from inside the run through onEvents.
    WatchingView view;
    WordCounter counter{control};
    // Shared by every count of a test; a test that changes options for one case of a loop copies
    // and restores them itself.
    Options options;
    std::vector<Entry> dictionary;
    std::vector<std::string> exclusions;

    // Every test starts with the view wired to the control and a work folder emptied of an earlier
    // test's tables.
    Counting()
    {
        control.setView(&view);
        counter.setWorkFolder(counttest::freshFolder("count_work"));
        options.MinStat = 1; // keep every word in all-words mode
    }

    // Runs one count of source with the fixture's current dictionary and exclusions. firstField
    // goes to the request unchanged; NoFirstFieldCountsNothing passes -1 and gets NotRun.
    CountResult count(engine::RecordSource& source, int firstField = 0)
    {
        // A run unticks the switch of a missing file; ticked again here.
        options.ChangeL = dictionary.empty() ? std::string() : counttest::existingFile("count.cat");
        // The file's content does not matter: the entries themselves come from buildDictionary
        // below.
        options.SubstitutionActive = true;
        options.ExclusionL = exclusions.empty() ? std::string() : counttest::existingFile("count.exc");
        options.ExclusionActive = true;
        CountRequest request;
        request.FirstField = firstField;
        // A fixed seed makes sampled runs repeatable; RandomSampleIsReproducible reads it back
        // from state.SampleSeed.
        request.sampleSeed = 7;
        // Rebuilds all four lists from scratch on each call, so entries of an earlier count never
        // linger. Each new category gets Field[4] set to its place in KeywordList: for {CAT,
        // ANIMAL} and {DOG, PET}, ANIMAL gets 0 and PET 1.
        request.buildDictionary = [this](Options&) {
            counter.DictionaryEntries.Clear();
            // Sorting is off while entries are added and turned on after the loop, so the list is
            // sorted once rather than on every add.
            counter.DictionaryEntries.SetSorted(false);
            counter.KeywordList.Clear();
            counter.ExclusionWords.Clear();
            for (const Entry& e : dictionary) {
                counter.DictionaryEntries.AddObject(e.word, ItemTypeS{{e.weight, 0, 0, 0}, e.category});
                // A category named by several words, or a word with two categories, still makes
                // one keyword; WAR under CONFLICT and HISTORY makes two keywords, three ANIMAL
                // words make one.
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

    // Each text becomes a one-field record numbered from 1 in list order, with no crosstab values,
    // and is always complete.
    CountResult count(std::vector<std::string> texts)
    {
        std::vector<Record> records;
        for (std::size_t i = 0; i < texts.size(); ++i)
            records.push_back({static_cast<std::int64_t>(i + 1), {texts[i]}, {}});
        ListSource source(std::move(records));
        return count(source);
    }

    // Columns 1 and 2 of a word of a list; {-1, -1} when absent.
    static std::pair<double, double> counts(const TN_StringList& list, const std::string& word)
    {
        // A missing word gives {-1, -1}, which no real frequency or case count can be, so tests
        // can assert absence with the same comparison.
        const int i = list.IndexOf(word);
        if (i < 0) return {-1, -1};
        return {list.GetField(i, 1), list.GetField(i, 2)};
    }

    // A program folder whose Proof folder holds the small lemmatizer "Small".
    static std::filesystem::path smallLemmatizerHome()
    {
        namespace fs = std::filesystem;
        // Made fresh on each call, so files of an earlier test never clash with copy_file, which
        // fails on an existing target.
        const fs::path home = counttest::freshFolder("count_stem_home");
        fs::create_directories(home / "Proof");
        for (const char* f : {"Small.lem", "Small.lex", "Small.base", "Small.val"})
            fs::copy_file(fs::path(LEXITRAK_TEST_DATA) / "lemma" / f, home / "Proof" / f);
        return home;
    }

    // The item texts of the per-case data, headers included.
    std::vector<std::string> items() const
    {
        // Each case gives its header line first, as "header = word count", then one line per entry
        // as "entry text = weight"; std::to_string prints weights with six decimals, hence
        // "1.000000".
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

// Four words read, THE twice in its one case gives P(2, 1). With no dictionary the keyword list
// holds the same three words as the word list.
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

    // With case kept and no folding to upper case the word stays "The", and "THE" is never made.
    options.CaseSensitive = true;
    options.FoldToUpper = false;
    count({"The cat. The dog"});
    EXPECT_EQ(counts(counter.WordList, "The"), P(2, 1));
    EXPECT_EQ(counts(counter.WordList, "THE"), P(-1, -1));
}

TEST_F(Counting, CountsCategoriesWithTheirWeights)
{
    // Two CATs at weight 2 give ANIMAL a frequency of 4 in one case; ChangedCount counts the two
    // words replaced. CAT itself never enters the word list, and uncoded DOG enters the word list
    // but not the keywords.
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
    // Three words are read and the header's word count is 3, yet ExcludedCount stays 0 for a word
    // excluded by itself.
    count({"the cat the"});
    EXPECT_EQ(counts(counter.WordList, "THE"), P(-1, -1));
    EXPECT_EQ(counter.state.WordsProcessed, 3);
    EXPECT_EQ(counter.state.ExcludedCount, 0);
    EXPECT_EQ(items()[0], "!!!!!!\t1 = 3");

    // A category in the exclusion list is counted nowhere, and its keyword goes.
    dictionary = {{"CAT", "ANIMAL", 1}, {"DOG", "PET", 1}};
    exclusions = {"ANIMAL"};
    // Each of the two CATs falls to the excluded category ANIMAL, giving ExcludedCount 2, while
    // PET from DOG is kept.
    count({"cat dog cat"});
    EXPECT_EQ(counter.state.ExcludedCount, 2);
    EXPECT_EQ(counts(counter.WordList, "ANIMAL"), P(-1, -1));
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(-1, -1));
    EXPECT_EQ(counts(counter.KeywordList, "PET"), P(1, 1));
}

TEST_F(Counting, OverlapsAreTestedForExclusionOneByOne)
{
    // With overlaps on, each WAR counts under both its categories at their own weights: two WARs
    // give CONFLICT 2 and HISTORY 4.
    dictionary = {{"WAR", "CONFLICT", 1}, {"WAR", "HISTORY", 2}};
    options.Overlap = true;
    count({"war and war"});
    EXPECT_EQ(counts(counter.KeywordList, "CONFLICT"), P(2, 1));
    EXPECT_EQ(counts(counter.KeywordList, "HISTORY"), P(4, 1));

    // Excluding one category of an overlap removes only that one: both WARs still give HISTORY its
    // 4.
    exclusions = {"CONFLICT"};
    count({"war and war"});
    EXPECT_EQ(counter.state.ExcludedCount, 2);
    EXPECT_EQ(counts(counter.KeywordList, "HISTORY"), P(4, 1));
    EXPECT_EQ(counts(counter.KeywordList, "CONFLICT"), P(-1, -1));
}

TEST_F(Counting, PhrasesConsumeTheirWords)
{
    dictionary = {{"NEW", "A", 1}, {"NEW_YORK", "B", 1}};
    // NEW YORK is taken as the phrase B, so YORK never shows as a word; the later lone NEW is A.
    // The phrase counts as one word read, so four words give 3.
    count({"new york is new"});
    EXPECT_EQ(counts(counter.KeywordList, "B"), P(1, 1));
    EXPECT_EQ(counts(counter.KeywordList, "A"), P(1, 1));
    EXPECT_EQ(counts(counter.WordList, "YORK"), P(-1, -1));
    EXPECT_EQ(counter.state.WordsProcessed, 3);
}

TEST_F(Counting, PhrasesAreFoundWhereverTheWordsTakenAtATimeEnd)
{
    // Words are taken from the text a batch at a time: a phrase may begin
    // near the end of one batch and run into the next.
    dictionary = {{"NEW", "A", 1}, {"NEW_YORK", "B", 1}, {"BIG_APPLE_CITY", "C", 1}};
    // Shifting the sentence by 120 to 136 filler words moves every phrase across the point where
    // one batch of words ends and the next starts. Each pass: C, B, B, YORK, BIG, APPLE, NEW adds
    // 7 words read to the filler's count; "big apple" without "city" stays two words.
    for (int before = 120; before <= 136; ++before) {
        SCOPED_TRACE(before);
        std::string text;
        for (int i = 0; i < before; ++i) text += "x ";
        count({text + "big apple city new york new york. york big apple new"});
        EXPECT_EQ(counts(counter.KeywordList, "C"), P(1, 1));
        EXPECT_EQ(counts(counter.KeywordList, "B"), P(2, 1));
        EXPECT_EQ(counts(counter.KeywordList, "A"), P(1, 1));
        EXPECT_EQ(counts(counter.WordList, "YORK"), P(1, 1));
        EXPECT_EQ(counts(counter.WordList, "APPLE"), P(1, 1));
        EXPECT_EQ(counter.state.WordsProcessed, before + 7);
    }
}

TEST_F(Counting, TextWordsSpelledLikeACategoryAreCountedApart)
{
    dictionary = {{"CAT", "ANIMAL", 1}};
    // The text word "animal" is kept apart as "_ANIMAL" in the word list, while CAT gives the
    // category. The per-case data holds only the category entry, under a header counting both
    // words.
    count({"animal cat"});
    EXPECT_EQ(counts(counter.WordList, "_ANIMAL"), P(1, 1));
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(1, 1));
    // Whatever the collation makes of "_" and "!", the header leads its case.
    const std::vector<std::string> expected = {"!!!!!!\t1 = 2", "ANIMAL\t1\t1 = 1.000000"};
    EXPECT_EQ(items(), expected);

    // With category names not excluded, the text word "animal" counts as the category too, giving
    // ANIMAL 2.
    options.ExcludeCName = false;
    count({"animal cat"});
    EXPECT_EQ(counts(counter.KeywordList, "ANIMAL"), P(2, 1));
}

// Entries typed in any form (folded as every word that enters is) find the
// words of the text however they are written: "ß" kept, letters composed,
// typographic apostrophes, letters of other scripts.
TEST_F(Counting, TypedEntriesFindTheWordsHoweverWritten)
{
    const struct Case {
        const char* name;
        std::vector<const char*> typed; // the entries of one category
        std::vector<std::string> texts;
        P counted; // the category's frequency and cases
    } cases[] = {
        {"sharp s",
         {"stra\u00DFe", "gesperrt"},
         {"Die Stra\u00DFe ist gesperrt", "Eine gro\u00DFartige Stra\u00DFe"},
         P(3, 2)},
        {"composed or not", {"caf\u00E9"}, {"Cafe\u0301 au lait", "CAF\u00C9 CAFE"}, P(2, 2)},
        {"typographic apostrophes", {"don\u2019t"}, {"Don't stop", "DON\u2019T, don\u02BCt"}, P(3, 2)},
        {"other scripts",
         {"\u041C\u043E\u0441\u043A\u0432\u0430", "\u0141\u00F3d\u017A", "\u03B5\u03BB\u03BB\u03AC\u03B4\u03B1"},
         {"\u041C\u041E\u0421\u041A\u0412\u0410 i \u0141\u00D3D\u0179", "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1"},
         P(3, 2)},
        {"dotless i", {"\u0131l\u0131k"}, {"ILIK \u0131l\u0131k ilik \u0130L\u0130K"}, P(3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words; // kept: entries hold pointers to them
        // Entries go through the same fold as the words of the text, so the lookup compares like
        // with like.
        for (const char* t : c.typed) words.push_back(FoldCase(t, true));
        dictionary.clear();
        // The pointers point into words, which outlives the count below in this loop pass.
        for (const std::string& w : words) dictionary.push_back({w.c_str(), "CATEGORY", 1});
        ASSERT_EQ(count(c.texts), CountResult::Completed);
        EXPECT_EQ(counts(counter.KeywordList, "CATEGORY"), c.counted);
    }
}

TEST_F(Counting, UncodedWordsCanBeDropped)
{
    dictionary = {{"CAT", "ANIMAL", 1}};
    // With uncoded words dropped only the category stays: DOG is gone and the word list holds
    // ANIMAL alone.
    options.UncodedInfo = true;
    count({"cat dog"});
    EXPECT_EQ(counts(counter.WordList, "DOG"), P(-1, -1));
    EXPECT_EQ(counter.WordList.Count(), 1);
}

TEST_F(Counting, CaseKeysCarryRecordNumberValuesFieldAndUnit)
{
    // One crosstab variable; each record below gives one value for it, "M".
    const std::vector<CrosstabField> sex = {{"SEX", 'C', 1, 0}};
    ListSource one({{17, {"one. two"}, {"M"}}}, 1, sex);
    // Unit is the sentence: in "one. two" ONE is in unit 1 and TWO in unit 2. A key reads word,
    // record number, crosstab values, then the unit.
    options.OccIndicator = 2; // same sentence
    count(one);
    std::vector<std::string> expected = {"!!!!!!\t17\tM = 2", "ONE\t17\tM\t1 = 1.000000", "TWO\t17\tM\t2 = 1.000000"};
    EXPECT_EQ(items(), expected);

    // With two text fields the field number comes before the unit, and the
    // sentence counter goes on into the second field.
    ListSource two({{17, {"one. two", "one"}, {"M"}}}, 2, sex);
    // ONE of the second field shares unit 2 with TWO of the first, since the sentence count does
    // not restart per field; the header counts all three words.
    count(two);
    expected = {"!!!!!!\t17\tM\t1 = 3", "ONE\t17\tM\t1\t1 = 1.000000", "ONE\t17\tM\t2\t2 = 1.000000",
                "TWO\t17\tM\t1\t2 = 1.000000"};
    EXPECT_EQ(items(), expected);
    // With arguments 1 and 1 no number follows the values; with 2 and 2 one "2" is added.
    EXPECT_EQ(CaseKeyText("!!!!!!", 17, {"M"}, 1, 1), "!!!!!!\t17\tM");
    EXPECT_EQ(CaseKeyText("X", 5, {}, 2, 2), "X\t5\t2");
}

TEST_F(Counting, EntriesStandInTheOrderOfTheirItemTexts)
{
    // Words that weigh the same at the collation's first level (letter case,
    // accents) are ordered by their field and unit numbers first.
    options.CaseSensitive = true;
    options.FoldToUpper = false;
    // Every occurrence its own unit, so equal words of a case are kept apart only by their unit
    // numbers, which is what the ordering is checked against.
    options.OccIndicator = 4; // window of words: every occurrence its own unit
    ListSource source({{3, {"b B é e E b a A"}, {}}, {4, {"zz Zz zZ ZZ z10"}, {}}});
    count(source);
    const CaseData& data = counter.CaseRecords();
    int cases = 0;
    // Within each case the entries must already stand in WordLess order of their item texts;
    // records 3 and 4 give two cases.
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
    // The stop is asked for during the event call made once 100 words have been read, so the run
    // ends right after that word: 25 each of four words, and the second record is never reached.
    view.onEvents = [this] {
        if (counter.state.WordsProcessed >= 100) control.requestStop();
    };
    // Set before a run that is then stopped, the flag stays set; the first test shows a completed
    // run leaves it clear.
    control.markRecountNeeded();
    EXPECT_EQ(count({text, text}), CountResult::Stopped);
    EXPECT_EQ(counter.state.WordsProcessed, 100);
    EXPECT_EQ(counter.state.CaseCount, 1);
    EXPECT_EQ(counts(counter.WordList, "ALPHA"), P(25, 1));
    EXPECT_TRUE(control.recountNeeded());
    EXPECT_EQ(counter.frequencyGrid().status.rfind("Shown: 4  Unique: 4/100  Time: ", 0), 0u);
    ASSERT_FALSE(view.stopButton.empty());
    // The stop button is shown as the run starts and hidden again as it ends.
    EXPECT_TRUE(view.stopButton.front());
    EXPECT_FALSE(view.stopButton.back());
}

// Words are looked up many at a time: a report that falls due at an
// excluded word, after phrases that took words, still comes at the hundredth
// word read, and a stop there keeps exactly the words before it.
TEST_F(Counting, StopsAtAnExcludedWordWhereProgressFellDue)
{
    exclusions = {"THE"};
    dictionary = {{"GREEN_TEA", "DRINK", 1}};
    std::string text = "alpha ";
    // Words read so far: ALPHA is 1, then each of 49 repeats adds THE and the phrase, 98 more,
    // reaching 99. The next THE is the 100th word, excluded, and the stop there keeps BETA out
    // while DRINK has all 49 phrases.
    for (int i = 0; i < 49; ++i) text += "the green tea "; // two words read each: TEA is taken by the phrase
    text += "the beta ";                                   // THE is the hundredth word read
    for (int i = 0; i < 60; ++i) text += "delta ";
    view.onEvents = [this] {
        if (counter.state.WordsProcessed >= 100) control.requestStop();
    };
    EXPECT_EQ(count({text}), CountResult::Stopped);
    EXPECT_EQ(counter.state.WordsProcessed, 100);
    EXPECT_EQ(counts(counter.KeywordList, "DRINK"), P(49, 1));
    EXPECT_EQ(counts(counter.WordList, "ALPHA"), P(1, 1));
    EXPECT_EQ(counts(counter.WordList, "BETA"), P(-1, -1));
    EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Words processed: 100  Case #1 "),
              view.statuses.end());
}

TEST_F(Counting, NoFirstFieldCountsNothing)
{
    // A first run leaves a status line and words, to show what a run that does not start leaves
    // alone.
    count({"one two"});
    const std::string status = counter.frequencyGrid().status;
    std::vector<Record> records = {{1, {"three"}, {}}};
    ListSource source(records);
    // The earlier status stays as it was, but the word list is found empty afterwards, and the
    // stop button ends hidden.
    EXPECT_EQ(count(source, -1), CountResult::NotRun);
    EXPECT_EQ(counter.frequencyGrid().status, status);
    EXPECT_EQ(counter.WordList.Count(), 0);
    EXPECT_FALSE(view.stopButton.back());
}

TEST_F(Counting, TrimsKeywordsByFrequencyOrCases)
{
    // Keywords need a frequency of at least 2: A and B stay, C goes, while the word list keeps all
    // three.
    options.MinStat = 2;
    count({"a a b", "b c"});
    EXPECT_EQ(counter.KeywordList.Count(), 2); // A 2, B 2; C 1 goes
    EXPECT_EQ(counter.WordList.Count(), 3);
    // The per-case data keeps the final keywords; a case left without any
    // keeps its header (it was counted: the statistics take it with 0).
    options.MinStatF = false; // case occurrence
    count({"a a b", "c c", "b"});
    EXPECT_EQ(counter.KeywordList.Count(), 1);
    const std::vector<std::string> expected = {"!!!!!!\t1 = 3", "B\t1\t1 = 1.000000", "!!!!!!\t2 = 2", "!!!!!!\t3 = 1",
                                               "B\t3\t1 = 1.000000"};
    EXPECT_EQ(items(), expected);

    options.MinStat = 1;
    options.ForceExclude = true;
    options.MinStat2 = 3;
    // With forced exclusion at a second threshold of 3, one of the two keywords of "a a a b" is
    // left.
    count({"a a a b"});
    EXPECT_EQ(counter.KeywordList.Count(), 1);
}

TEST_F(Counting, RandomSampleIsReproducible)
{
    std::vector<Record> records;
    // Every seventh record (i % 7 == 0) is incomplete: 428 of the 3000.
    for (int i = 1; i <= 3000; ++i) records.push_back({i, {"w"}, {}, i % 7 != 0});
    ListSource source(records);
    options.SampleOnly = true;
    options.SkipSize = 3;
    // One record in three is reached, and six in seven of those are complete: 3000 / 3 * 6 / 7 is
    // about 857, checked within 60.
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
    // A fresh sample with the run's seed and the same skip size, walked over the same source, must
    // reach the very records the count's per-case data holds, in the same order.
    CaseSample again(counter.state.SampleSeed, 3);
    std::vector<std::int64_t> fromSearch;
    walkCases(source, &again, [&] {
        fromSearch.push_back(source.recNo());
        return true;
    });
    EXPECT_EQ(fromCount, fromSearch);

    // One out of one is every complete record.
    options.SkipSize = 1;
    // A skip size of 1 reaches every record, so all 3000 - 428 = 2572 complete ones are counted.
    count(source);
    EXPECT_EQ(counter.state.CaseCount, 3000 - 3000 / 7);
}

TEST_F(Counting, FailuresRestoreTheButtonsAndAreRaised)
{
    ListSource source({{1, {"a b"}, {}}, {2, {"c"}, {}}});
    // Reading the text of the second record throws; the exception leaves count as it is, after
    // record 1 was counted.
    source.onText = [&] {
        if (source.recNo() == 2) throw std::runtime_error("read error");
    };
    EXPECT_THROW(count(source), std::runtime_error);
    EXPECT_FALSE(view.stopButton.back());
    EXPECT_FALSE(counter.running());
    EXPECT_EQ(counts(counter.WordList, "A"), P(1, 1)); // the counts so far stay

    // A work table that cannot be made stops the run with its message.
    DecisionLog told;
    // Messages of the run go to this log, so the test can read the error the failing work table
    // gives.
    control.setDecisions(&told);
    options.WorkOnDisk = true;
    // A folder under /proc cannot be made, so the work table on disk cannot be created and the run
    // ends NotRun with one error.
    counter.setWorkFolder("/proc/no/such/folder");
    ListSource fine({{1, {"a"}, {}}});
    EXPECT_EQ(count(fine), CountResult::NotRun);
    ASSERT_EQ(told.texts("error").size(), 1u);
    EXPECT_EQ(told.texts("error")[0].rfind("Unable to create", 0), 0u);
    EXPECT_FALSE(view.stopButton.back());
}

TEST_F(Counting, ARunDoesNotStartWithinARun)
{
    ListSource inner({{1, {"x"}, {}}});
    CountResult nested = CountResult::Completed;
    ListSource outer({{1, {"a"}, {}}});
    // The inner call comes while the outer run is reading text; it must return NotRun and leave
    // the outer run to complete with its word.
    outer.onText = [&] { nested = counter.CountWords(options, inner, {}); };
    count(outer);
    EXPECT_EQ(nested, CountResult::NotRun);
    EXPECT_EQ(counts(counter.WordList, "A"), P(1, 1));
}

TEST_F(Counting, ShowsProgressEveryHundredWords)
{
    std::string text;
    // 250 words give progress reports at 100 and 200 only; the last status is the summary, one
    // distinct word out of 250.
    for (int i = 0; i < 250; ++i) text += "w ";
    count({text});
    int progress = 0;
    for (const std::string& s : view.statuses) progress += s.rfind("Words processed: ", 0) == 0;
    EXPECT_EQ(progress, 2);
    EXPECT_NE(std::find(view.statuses.begin(), view.statuses.end(), "Words processed: 200  Case #1 "),
              view.statuses.end());
    EXPECT_EQ(view.statuses.back().rfind("Shown: 1  Unique: 1/250  Time: 0s", 0), 0u);
}

TEST_F(Counting, StemmedWordsAreCountedByTheirStems)
{
    namespace fs = std::filesystem;
    const fs::path home = smallLemmatizerHome();
    const fs::path previous = platform::folders::programFolder();
    // The run finds the lemmatizer "Small" under the program folder's Proof folder; the previous
    // folder is put back right after the count.
    platform::folders::setProgramFolder(home);

    // More words than are taken at a time, so that stems of several batches are kept apart.
    std::string text;
    // Thirty repeats of one sentence give more words than one batch takes, so stems found in
    // different batches must land on the same list entries.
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
    // The expected counts come from the plain tokenizer and the same lemmatizer: each token
    // upper-cased, stemmed, and upper-cased again, then counted once per occurrence.
    for (std::string_view w; plain.NextToken(cursor, state, w);)
        expected[upperCase(lemmatizer.stem(upperCase(w)))] += 1;
    std::map<std::string, double> counted;
    for (int i = 0; i < counter.WordList.Count(); ++i) counted[counter.WordList[i]] = counter.WordList.GetField(i, 1);
    EXPECT_EQ(counted, expected);
    // The lemmatizer must have turned MICE into MOUSE.
    EXPECT_EQ(counted.count("MOUSE"), 1u);
}

// ---- counting on worker threads ------------------------------------------------

namespace {

// Random records of English-like text with what changes the walk: letter
// case, accents, sentences, paragraphs, brackets, braces, numbers, phrases,
// words spelled like categories, and records the case filter leaves out.
const std::vector<std::string> kMixedPieces = {
    "the",     "The",  "a",     "of",       "and",    "cat",    "Cats",   "dog",   "DOG", "house",  "houses",
    "housing", "new",  "york",  "New York", "city",   "éclair", "Éclair", "zebra", "war", "peace",  "ran",
    "running", "mice", "geese", "studies",  "animal", "Animal", "place",  "x7",    "42",  ".",      "!",
    "?",       ",",    "\r\n",  "\r\n\r\n", "\n",     "[",      "]",      "{",     "}",   "Straße", "news"};

// The same seed always gives the same records, since the braced initializer draws its numbers left
// to right. Record numbers run 1, 4, 7 and on; each record has one crosstab value from 0 to 3, is
// left incomplete when a draw is divisible by 9, and each field has 0 to 59 pieces, each followed
// by a space.
std::vector<Record> randomRecords(unsigned seed, int count, int fields,
                                  const std::vector<std::string>& pieces = kMixedPieces)
{
    std::mt19937 random(seed);
    std::vector<Record> records;
    for (int r = 0; r < count; ++r) {
        Record rec{r * 3 + 1, {}, {std::to_string(random() % 4)}, random() % 9 != 0};
        for (int f = 0; f < fields; ++f) {
            std::string text;
            const unsigned words = random() % 60;
            for (unsigned w = 0; w < words; ++w) (text += pieces[random() % pieces.size()]) += ' ';
            rec.texts.push_back(text);
        }
        records.push_back(std::move(rec));
    }
    return records;
}

// Everything a run leaves for the rest of the program, as lines of text.
std::vector<std::string> runOutcome(const WordCounter& c)
{
    // Lines in a fixed order: word list with 4 columns, keyword list with 5, the state counters,
    // each case with its entries, then each row of the frequency grid. Two runs that leave the
    // same program state give equal vectors.
    std::vector<std::string> out;
    const auto list = [&](const char* name, const TN_StringList& l, int columns) {
        for (int i = 0; i < l.Count(); ++i) {
            std::string line = std::string(name) + " " + l[i];
            for (int k = 1; k <= columns; ++k) line += " " + std::to_string(l.GetField(i, k));
            out.push_back(line);
        }
    };
    list("word", c.WordList, 4);
    list("keyword", c.KeywordList, 5);
    const CountState& s = c.state;
    out.push_back("state " + std::to_string(s.WordsProcessed) + " " + std::to_string(s.CaseWordCount) + " " +
                  std::to_string(s.NonExcludedTotal) + " " + std::to_string(s.IncludedTotal) + " " +
                  std::to_string(s.ExcludedCount) + " " + std::to_string(s.ChangedCount) + " " +
                  std::to_string(s.DistinctWordCount) + " " + std::to_string(s.CaseCount));
    const CaseData& data = c.CaseRecords();
    data.forEachCase([&](const CaseView& v) {
        out.push_back("case " + data.headerText(v) + " = " + std::to_string(v.wordCount));
        for (const CaseEntry& e : v.entries) out.push_back(data.entryText(v, e) + " = " + std::to_string(e.weight));
        return true;
    });
    const FrequencyGrid& grid = c.frequencyGrid();
    for (std::size_t r = 0; r < grid.size(); ++r) {
        std::string line = "row";
        for (const std::string& cell : grid.row(r)) line += " " + cell;
        out.push_back(line);
    }
    return out;
}

// One row of the thread test: name for the trace, whether the fixed dictionary and exclusions
// apply, the number of text fields, and the change to the options.
struct WalkOptions {
    const char* name;
    bool dictionary;
    int fields;
    std::function<void(Options&)> set;
};

} // namespace

TEST_F(Counting, WorkerThreadsGiveTheResultsOfOneThread)
{
    const std::filesystem::path home = smallLemmatizerHome();
    const std::vector<WalkOptions> table = {
        {"all words", false, 1, [](Options&) {}},
        {"dictionary, exclusion list, overlaps", true, 1, [](Options& o) { o.Overlap = true; }},
        {"random sample", true, 1, [](Options& o) { o.SampleOnly = true, o.SkipSize = 3; }},
        {"stemming", true, 1,
         [](Options& o) {
             // The comma operator makes both assignments in one statement.
             o.StemmingActive = true, o.StemmingList = {{"Small"}, 0};
         }},
        {"only brackets", false, 1, [](Options& o) { o.InBracket = true; }},
        {"no brackets, no braces", true, 1, [](Options& o) { o.IgnoreBracket = true, o.InBraces = true; }},
        {"two text fields by paragraph", true, 2, [](Options& o) { o.OccIndicator = 1; }},
        {"by sentence", true, 1, [](Options& o) { o.OccIndicator = 2; }},
        {"by section, three fields", false, 3, [](Options& o) { o.OccIndicator = 3; }},
        {"window of words", true, 1, [](Options& o) { o.OccIndicator = 4; }},
        {"added words, uncoded dropped", true, 1, [](Options& o) { o.ForceInclude = true, o.UncodedInfo = true; }},
        {"category names kept", true, 1, [](Options& o) { o.ExcludeCName = false; }},
        {"case sensitive", true, 1, [](Options& o) { o.FoldToUpper = false, o.CaseSensitive = true; }},
        {"work table on disk", true, 2, [](Options& o) { o.WorkOnDisk = true; }},
        {"crosstab and clustering off", true, 1, [](Options& o) { o.CrossInfo = true; }},
    };
    const std::vector<engine::CrosstabField> crosstab = {{"VAR1", 'C', 4, 0}};
    const std::filesystem::path previous = platform::folders::programFolder();
    platform::folders::setProgramFolder(home);
    for (const WalkOptions& w : table) {
        SCOPED_TRACE(w.name);
        // Copied so each row starts from the fixture's options and restored at the end of the row.
        const Options base = options;
        w.set(options);
        dictionary.clear();
        exclusions.clear();
        if (w.dictionary) {
            dictionary = {{"CAT", "ANIMAL", 1},     {"CATS", "ANIMAL", 1},    {"DOG", "ANIMAL", 2},
                          {"HOUS*", "BUILDING", 1}, {"NEW_YORK", "PLACE", 1}, {"CITY", "PLACE", 0.5},
                          {"WAR", "CONFLICT", 1},   {"WAR", "HISTORY", 1},    {"MOUSE", "ANIMAL", 1}};
            // The exclusions hold plain words, a starred word, a phrase and a category, HISTORY,
            // which WAR also names.
            exclusions = {"THE", "A", "OF", "ZEB*", "PEACE_AND", "HISTORY"};
        }
        // Seed 11 for every row, so each row walks the same 240 records, sized to its number of
        // fields.
        ListSource source(randomRecords(11, 240, w.fields), w.fields, crosstab);
        counter.setThreads(1);
        ASSERT_EQ(count(source), CountResult::Completed);
        const std::vector<std::string> one = runOutcome(counter);
        // Guards against a comparison of two near-empty outcomes passing by chance.
        ASSERT_GT(one.size(), 20u);
        // Chunks of about 200 bytes, and a chunk per case.
        for (const auto& [threads, chunk] : {std::pair{2, std::size_t{200}}, std::pair{5, std::size_t{1}}}) {
            SCOPED_TRACE(threads);
            // The second argument sets the chunk size; 1 gives a chunk per case.
            counter.setThreads(threads, chunk);
            ASSERT_EQ(count(source), CountResult::Completed);
            EXPECT_EQ(runOutcome(counter), one);
        }
        options = base;
    }
    platform::folders::setProgramFolder(previous);
}

TEST_F(Counting, LongListsMadeOnSeveralThreadsAreTheListsOfOneThread)
{
    // Over twenty thousand different words (made of letters whose order the
    // collation decides: accents, letter case), so that the word lists and
    // the frequency table are made on several threads.
    const std::vector<std::string> letters = {"a", "b", "e", "é", "E", "o", "ö", "s", "ß", "t"};
    std::vector<std::string> words;
    // Each i below 40000 has its own five decimal digits, and turning digit k into letter (digit +
    // 7k) mod 10 keeps them apart, so all 40000 words differ.
    for (int i = 0; i < 40000; ++i) {
        std::string w;
        for (int k = 0, n = i; k < 5; ++k, n /= 10) w += letters[static_cast<std::size_t>((n + k * 7) % 10)];
        words.push_back(w);
    }
    // WAR is added twice, so it is drawn twice as often as the other pieces.
    words.insert(words.end(), {"cat", "dog", "war", "war"});
    const std::vector<Record> records = randomRecords(5, 2500, 1, words);
    for (const bool withDictionary : {false, true}) {
        SCOPED_TRACE(withDictionary ? "dictionary with added words" : "all words");
        dictionary.clear();
        exclusions = {"EBOST"};
        const Options base = options;
        if (withDictionary) {
            // UNSEEN never occurs in the texts, so GHOST is a keyword the walk never meets.
            dictionary = {{"CAT", "ANIMAL", 1}, {"DOG", "ANIMAL", 2}, {"WAR", "CONFLICT", 1}, {"UNSEEN", "GHOST", 1}};
            options.ForceInclude = true; // the words the run meets join the keywords
        }
        ListSource source(records);
        counter.setThreads(1);
        ASSERT_EQ(count(source), CountResult::Completed);
        // Checks the run really made a list long enough for the several-thread path.
        ASSERT_GT(counter.WordList.Count(), 20000);
        const std::vector<std::string> one = runOutcome(counter);
        for (const int threads : {2, 3}) {
            SCOPED_TRACE(threads);
            counter.setThreads(threads, 4000);
            ASSERT_EQ(count(source), CountResult::Completed);
            EXPECT_EQ(runOutcome(counter), one);
        }
        options = base;
    }
}

TEST_F(Counting, WeightsThatDoNotAddUpExactlyAreCountedOnOneThread)
{
    // 0.1 + 0.2 + 0.3 is not 0.3 + 0.2 + 0.1 in binary: the totals must be
    // added in the order of the walk, whatever the threads.
    dictionary = {{"ONE", "SMALL", 0.1}, {"TWO", "SMALL", 0.2}, {"THREE", "SMALL", 0.3}};
    std::vector<std::string> texts;
    std::mt19937 random(3);
    static const char* words[] = {"one", "two", "three"};
    // 400 one-field records of two words each from one, two and three, drawn with seed 3.
    for (int i = 0; i < 400; ++i) texts.push_back(std::string(words[random() % 3]) + " " + words[random() % 3]);
    counter.setThreads(1);
    count(texts);
    const std::vector<std::string> one = runOutcome(counter);
    // Four threads with a chunk per case: the SMALL total must still come out bit for bit as on
    // one thread.
    counter.setThreads(4, 1);
    count(texts);
    EXPECT_EQ(runOutcome(counter), one);
}

TEST_F(Counting, AStopOnWorkerThreadsKeepsWholeCasesInOrder)
{
    std::vector<Record> records = randomRecords(5, 400, 1);
    ListSource source(records);
    int events = 0;
    view.onEvents = [&] {
        // The stop is asked for at the third event call, while chunks are being counted on three
        // threads.
        if (++events == 3) control.requestStop();
    };
    counter.setThreads(3, 100);
    EXPECT_EQ(count(source), CountResult::Stopped);
    view.onEvents = {};
    // The cases counted are the first ones of the walk, each whole.
    const std::int64_t counted = counter.state.CaseCount;
    // 356 is 400 less a ninth: roughly the number of complete records, so the stop must have come
    // before the walk's end.
    EXPECT_LT(counted, 400 - 400 / 9);
    std::vector<Record> first;
    // The first complete records, as many as the stopped run counted, make the prefix that a whole
    // one-thread run must reproduce case by case.
    for (const Record& r : records) {
        if (static_cast<std::int64_t>(first.size()) == counted) break;
        if (r.complete) first.push_back(r);
    }
    std::vector<std::int64_t> recNos;
    counter.CaseRecords().forEachCase([&](const CaseView& c) {
        recNos.push_back(c.recNo);
        return true;
    });
    const std::vector<std::string> stopped = runOutcome(counter);
    ListSource prefix(first);
    counter.setThreads(1);
    ASSERT_EQ(count(prefix), CountResult::Completed);
    std::vector<std::string> whole = runOutcome(counter);
    // The lists of a stopped run are not trimmed nor sorted as a completed
    // run's: compare the per-case data and the counters.
    const auto casesAndState = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind("word ", 0) != 0 && l.rfind("keyword ", 0) != 0 && l.rfind("row", 0) != 0) out.push_back(l);
        return out;
    };
    EXPECT_EQ(casesAndState(stopped), casesAndState(whole));
}

TEST_F(Counting, AgreesWithAPlainCountOfRandomTexts)
{
    // A plain count: runs of ASCII letters, upper-cased, excluded words
    // dropped, dictionary words replaced by their category with its weight.
    const std::map<std::string, std::pair<std::string, double>> categories = {
        {"CAT", {"ANIMAL", 1}}, {"CATS", {"ANIMAL", 1}}, {"DOG", {"ANIMAL", 2}}, {"WAR", {"CONFLICT", 3}}};
    // The plain count drops these words; the same set becomes the run's exclusion list, in sorted
    // order.
    const std::set<std::string> excluded = {"THE", "A", "OF", "AND"};
    for (const bool withDictionary : {false, true}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(withDictionary) + " " + std::to_string(threads));
            dictionary.clear();
            if (withDictionary)
                for (const auto& [word, c] : categories)
                    dictionary.push_back({word.c_str(), c.first.c_str(), c.second});
            exclusions.assign(excluded.begin(), excluded.end());
            const std::vector<std::string> ascii = {"the", "The",   "a",   "of",    "and", "cat", "Cats", "dog",
                                                    "DOG", "house", "war", "peace", "x7",  "42",  ".",    "!",
                                                    ",",   "\r\n",  "[",   "]",     "{",   "}"};
            // Only ASCII pieces, so runs of std::isalpha letters are the words, and "x7" reads as
            // X while "42" gives none.
            std::vector<Record> records = randomRecords(17, 300, 1, ascii);
            ListSource source(records);
            counter.setThreads(threads, 300);
            ASSERT_EQ(count(source), CountResult::Completed);

            std::map<std::string, std::pair<double, double>> expected; // frequency, cases
            std::vector<std::string> expectedCases;
            for (const Record& r : records) {
                // Records the case filter leaves out add nothing, as in the run.
                if (!r.complete) continue;
                std::map<std::string, double> inCase;
                const std::string& t = r.texts[0];
                for (std::size_t i = 0; i < t.size();) {
                    if (!std::isalpha(static_cast<unsigned char>(t[i]))) {
                        ++i;
                        continue;
                    }
                    std::size_t j = i;
                    while (j < t.size() && std::isalpha(static_cast<unsigned char>(t[j]))) ++j;
                    std::string w = t.substr(i, j - i);
                    i = j;
                    for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    if (excluded.count(w)) continue;
                    double weight = 1;
                    if (withDictionary && categories.count(w)) {
                        weight = categories.at(w).second;
                        w = categories.at(w).first;
                    }
                    inCase[w] += weight;
                }
                // A word's case count rises by one for each case it appears in, whatever its
                // frequency there.
                for (const auto& [w, f] : inCase) {
                    expected[w].first += f;
                    expected[w].second += 1;
                }
                std::string line = std::to_string(r.recNo);
                for (const auto& [w, f] : inCase)
                    if (!withDictionary || w == "ANIMAL" || w == "CONFLICT") line += " " + w + "=" + std::to_string(f);
                expectedCases.push_back(line);
            }
            std::map<std::string, std::pair<double, double>> got;
            for (int i = 0; i < counter.WordList.Count(); ++i)
                got[counter.WordList[i]] = {counter.WordList.GetField(i, 1), counter.WordList.GetField(i, 2)};
            EXPECT_EQ(got, expected);
            // In all-words mode the list is cleaned at the end; a case left
            // without an entry stays, as it does with a dictionary.
            std::vector<std::string> gotCases;
            const CaseData& data = counter.CaseRecords();
            data.forEachCase([&](const CaseView& c) {
                std::map<std::string, double> entries;
                // Entries of one word in several units are summed, to compare with the plain
                // count's per-case totals.
                for (const CaseEntry& e : c.entries) entries[std::string(data.word(e))] += e.weight;
                std::string line = std::to_string(c.recNo);
                for (const auto& [w, f] : entries) line += " " + w + "=" + std::to_string(f);
                gotCases.push_back(line);
                return true;
            });
            EXPECT_EQ(gotCases, expectedCases);
        }
    }
}

TEST(CountGenTable, WorkerThreadsGiveTheResultsOfOneThread)
{
#ifndef LEXITRAK_COUNT_GEN
    // The count-gen sources are only present in builds with the benchmarks.
    GTEST_SKIP() << "count-gen is built with the benchmarks";
#else
    // count-gen's table (text from the word model of the fortune files), with
    // its own dictionary and with the sample dictionary of the fortunes.
    namespace fs = std::filesystem;
    // Any question a run asks gets its safe answer here and is recorded; every recorded prompt
    // fails the job at the end of its loop.
    ScopedDecisionLog prompter; // questions take their safe answer
    const countbench::WordModel model;
    const fs::path folder = counttest::freshFolder("count_gen_threads");
    const fs::path dict = fs::path(LEXITRAK_SOURCE_DIR) / "data" / "Dict";
    const countbench::Corpus corpus = countbench::makeCorpus(model, folder, 1500, 700, 99, dict / "Default.exc");
    struct Job {
        const char* name;
        fs::path dictionary;
        bool onDisk;
        std::function<void(Options&)> set;
    };
    const std::vector<Job> jobs = {
        {"all words", "", false, [](Options&) {}},
        {"count-gen's dictionary", corpus.dictionary, false, [](Options&) {}},
        {"the sample dictionary, on disk", dict / "Fortunes.cat", true, [](Options&) {}},
        {"random sample by sentence", corpus.dictionary, false,
         [](Options& o) { o.SampleOnly = true, o.SkipSize = 4, o.OccIndicator = 2; }},
        {"all words stemmed, by paragraph", "", false,
         [](Options& o) {
             o.StemmingActive = true, o.StemmingList = {{"English"}, 0}, o.OccIndicator = 1;
         }},
    };
    // Each job runs once on one thread and once on four; outcomes[0] is the one-thread outcome,
    // outcomes[1] the four-thread one.
    for (const Job& j : jobs) {
        SCOPED_TRACE(j.name);
        std::vector<std::string> outcomes[2];
        for (const int threads : {1, 4}) {
            // The exclusion list goes with a dictionary only; each thread count gets its own work
            // folder, made before the session opens.
            countbench::CountJob job{corpus.table, {"TEXT"},
                                     j.dictionary, j.dictionary.empty() ? "" : corpus.exclusion,
                                     j.onDisk,     folder / ("work" + std::to_string(threads)),
                                     threads,      16384,
                                     {"GROUP"},    5};
            fs::create_directories(job.workFolder);
            countbench::CountSession session(job);
            session.options().MinStat = 1;
            // Overlaps are on for every job, because the sample dictionary has overlaps.
            session.options().Overlap = true; // the sample dictionary has overlaps
            j.set(session.options());
            ASSERT_EQ(session.run(), CountResult::Completed);
            outcomes[threads > 1] = runOutcome(session.counter());
        }
        // Guards against two near-empty outcomes agreeing by chance.
        EXPECT_GT(outcomes[0].size(), 1000u);
        EXPECT_EQ(outcomes[1], outcomes[0]);
        for (const auto& shown : prompter->shown) ADD_FAILURE() << shown.kind << ": " << shown.text;
        // Cleared so the next job reports only its own prompts.
        prompter->shown.clear();
    }
#endif
}
