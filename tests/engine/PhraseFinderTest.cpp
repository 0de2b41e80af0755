/*
 * Checks phrase finding from start to end: records from an in-memory list or a filtered DBF table
 * are split into words, counted as runs of MinWords to MaxWords words, and filtered by frequency,
 * by excluded first and last words, by dictionary and by containment in longer phrases. The
 * fixture holds one set of settings, an exclusion set and a run control that each test changes
 * before calling `find`. A brute-force count of random texts checks the whole filter against a
 * direct reading of the rules. Stop requests from a text hook or a status view check that a
 * stopped run keeps what it had counted.
 */
#include "CountTestSupport.h"

#include "engine/Lemmatizer.h"
#include "engine/PhraseFinder.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

using namespace engine;
using counttest::ListSource;
using counttest::Record;

namespace {

// What a test compares for one phrase; the defaulted `==` lets whole maps of results be compared
// at once.
struct Found {
    std::int64_t frequency;
    std::int64_t cases;
    int length;
    bool operator==(const Found&) const = default;
};

// Keys the results by phrase text so that order plays no part in the checks; a text found twice
// would keep only its last entry.
std::map<std::string, Found> asMap(const PhraseResult& r)
{
    std::map<std::string, Found> m;
    for (const Phrase& p : r.Phrases) m[p.Text] = {p.Frequency, p.Cases, p.Length};
    return m;
}

// Builds one record per text, numbered from 1 in the order given, each with that text as its only
// field value.
std::vector<Record> cases(std::initializer_list<const char*> texts)
{
    std::vector<Record> records;
    std::int64_t n = 0;
    for (const char* t : texts) records.push_back({++n, {t}, {}});
    return records;
}

// The exclusion lambda captures `this` and reads `exclusion` on each call, so a test can assign
// the set after construction and the finder sees it.
struct PhraseFinderTest : ::testing::Test {
    RunControl control;
    PhraseSettings settings;
    std::set<std::string> exclusion;
    ExclusionTest excluded = [this](std::string_view w) { return exclusion.count(std::string(w)) > 0; };

    // Runs the finder on the list with no lemmatizer; an empty dictionary test is passed unless
    // the caller gives one.
    PhraseResult find(std::vector<Record> records, const DictionaryPhraseTest& inDictionary = {})
    {
        ListSource source(std::move(records));
        return FindPhrases(source, settings, excluded, nullptr, inDictionary, control);
    }
};

TEST_F(PhraseFinderTest, SixWordsGiveFiveTwoWordAndFourThreeWordOccurrences)
{
    settings.MinWords = 2;
    settings.MaxWords = 3;
    settings.MinFreq = 2;
    const PhraseResult r = find(cases({"one two three four five six", "one two three four five six"}));
    // Six words give 5 two-word and 4 three-word runs, so two cases give 2 × 9 = 18 occurrences.
    EXPECT_EQ(r.Occurrences, 2u * (5 + 4));
    EXPECT_EQ(r.CasesRead, 2);
    // Every two-word phrase lies inside a three-word phrase as frequent: only those stay.
    EXPECT_EQ(asMap(r), (std::map<std::string, Found>{{"ONE TWO THREE", {2, 2, 3}},
                                                      {"TWO THREE FOUR", {2, 2, 3}},
                                                      {"THREE FOUR FIVE", {2, 2, 3}},
                                                      {"FOUR FIVE SIX", {2, 2, 3}}}));
}

TEST_F(PhraseFinderTest, CountsFrequencyAndCasesAndCutsSegments)
{
    settings.MinWords = 2;
    settings.MaxWords = 2;
    // Three times in one case, once in another; punctuation ends a segment,
    // a line break does not; digits end a segment unless numbers are accepted.
    const PhraseResult r = find(cases({"Red fox. red\r\nfox, RED FOX!", "a red fox", "fox 1999 jumps", "x"}));
    const auto m = asMap(r);
    EXPECT_EQ(m.at("RED FOX"), (Found{4, 2, 2}));
    EXPECT_EQ(m.count("FOX JUMPS"), 0u);
    EXPECT_EQ(r.CasesRead, 4);

    // Settings persist across `find` calls, so only ProcessNumeric changes for the second run.
    settings.ProcessNumeric = true;
    const auto withDigits = asMap(find(cases({"fox 1999 jumps", "fox 1999 jumps"})));
    EXPECT_EQ(withDigits.at("FOX 1999"), (Found{2, 2, 2}));
}

TEST_F(PhraseFinderTest, ShorterPhrasesGoOnlyWhenAWordAlignedLongerOneIsAsFrequent)
{
    settings.MinWords = 2;
    settings.MaxWords = 3;
    // "HE CAT" lies inside "THE CATS" as characters, not as words: it stays.
    // "BIG DOG" occurs only inside "BIG DOG BARKS": it goes. "OLD MAN" occurs
    // more often than "OLD MAN SLEEPS": it stays.
    const PhraseResult r = find(cases({"the cats", "the cats", "he cat", "he cat", "big dog barks", "big dog barks",
                                       "old man sleeps", "old man sleeps", "old man"}));
    const auto m = asMap(r);
    EXPECT_EQ(m.count("THE CATS"), 1u);
    EXPECT_EQ(m.count("HE CAT"), 1u);
    EXPECT_EQ(m.count("BIG DOG BARKS"), 1u);
    EXPECT_EQ(m.count("BIG DOG"), 0u);
    EXPECT_EQ(m.count("DOG BARKS"), 0u);
    // OLD MAN occurs 3 times against 2 for OLD MAN SLEEPS, so it stays; MAN SLEEPS occurs exactly
    // 2 times, as often as its container, so it goes.
    EXPECT_EQ(m.at("OLD MAN"), (Found{3, 3, 2}));
    EXPECT_EQ(m.count("MAN SLEEPS"), 0u);
}

// The words of a phrase are the counting run's: an extra character at a word's
// end or doubled parts words, and "ß" is kept when folding.
TEST_F(PhraseFinderTest, WordsAreTheCountsWords)
{
    settings.MinWords = 2;
    settings.MaxWords = 3;
    settings.MinFreq = 2;
    // With exclusion off, THE counts as an ordinary word and THE SISTERS HOUSE can form.
    settings.ExclusionActive = false;
    const auto m = asMap(find(cases({"the sisters' house", "The SISTERS house", "Stra\u00DFe frei", "STRASSE frei",
                                     "IT--BUT also", "it but also"})));
    // "STRAßE FREI" and "STRASSE FREI" each occur once, below MinFreq 2, so neither appears; the
    // two-word parts of the kept phrases go because each is exactly as frequent as its container.
    EXPECT_EQ(m, (std::map<std::string, Found>{{"THE SISTERS HOUSE", {2, 2, 3}}, {"IT BUT ALSO", {2, 2, 3}}}));
}

// With a lemmatizer a phrase is made of base forms: the forms of a word, each
// looked up once as read, count as one.
TEST_F(PhraseFinderTest, WithALemmatizerTheFormsOfAWordAreOne)
{
    settings.MinWords = 2;
    settings.MaxWords = 2;
    settings.MinFreq = 2;
    settings.ExclusionActive = false;
    // The lemma file comes from the test data folder; the ASSERT ends the test if it cannot be
    // loaded.
    const TLemmatizer lemmatizer((std::filesystem::path(LEXITRAK_TEST_DATA) / "lemma" / "Small.lem").string());
    ASSERT_TRUE(lemmatizer.Usable);
    ListSource source(cases({"cats running", "cat running", "cats running", "cats studies"}));
    const auto m = asMap(FindPhrases(source, settings, excluded, &lemmatizer, {}, control));
    // "cats running" twice and "cat running" once give CAT RUN 3 times in 3 cases; the phrase from
    // "cats studies" occurs once, below MinFreq.
    EXPECT_EQ(m, (std::map<std::string, Found>{{"CAT RUN", {3, 3, 2}}}));
}

TEST_F(PhraseFinderTest, ExcludedFirstAndLastWords)
{
    settings.MinWords = 2;
    settings.MaxWords = 2;
    exclusion = {"THE", "OF"};
    // Each text appears twice, so every two-word run is frequent enough and only the exclusion
    // rules decide what stays.
    const auto texts = {"the king of spain", "the king of spain", "- king rules", "- king rules"};

    struct Row {
        bool active, endWithStop;
        std::set<std::string> expected;
    } rows[] = {
        {true, true, {"KING RULES"}},
        {true, false, {"KING OF", "KING RULES"}},
        // A lone "-" is no word: "- king rules" holds the words KING and RULES.
        {false, true, {"THE KING", "KING OF", "OF SPAIN", "KING RULES"}},
    };
    for (const Row& row : rows) {
        settings.ExclusionActive = row.active;
        settings.RemoveEndWithStop = row.endWithStop;
        std::set<std::string> got;
        for (const Phrase& p : find(cases(texts)).Phrases) got.insert(p.Text);
        EXPECT_EQ(got, row.expected) << row.active << row.endWithStop;
    }
}

TEST_F(PhraseFinderTest, AFailingExclusionTestExcludesNothing)
{
    settings.MaxWords = 2;
    // Replaces the fixture's lambda; a call that throws for a word counts that word as not
    // excluded.
    excluded = [](std::string_view w) -> bool {
        if (w == "BAD") throw std::runtime_error("broken pattern");
        return w == "THE";
    };
    std::set<std::string> got;
    for (const Phrase& p : find(cases({"the bad word", "the bad word"})).Phrases) got.insert(p.Text);
    // THE BAD is dropped because THE is excluded; BAD WORD stays although the test threw on BAD.
    EXPECT_EQ(got, (std::set<std::string>{"BAD WORD"}));
}

TEST(RemoveBracedText, Spans)
{
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"red {a note} fox", "red  fox"}, {"red {one}{two} fox", "red  fox"}, {"red {open fox", "red {open fox"},
        {"a {x} b {y", "a  b {y"},        {"no braces", "no braces"},         {"}{x}", "}"},
    };
    for (const auto& row : rows) {
        std::string s = row.in;
        RemoveBracedText(s);
        EXPECT_EQ(s, row.out) << row.in;
    }
    // Dictionary lookups receive phrases in this form, which is why the dictionary test below
    // matches "RED_FOX".
    EXPECT_EQ(BlanksToUnderscores("RED FOX JUMPS"), "RED_FOX_JUMPS");
}

TEST_F(PhraseFinderTest, BracedNotesAndDictionaryPhrases)
{
    settings.MaxWords = 2;
    settings.InBraces = true;
    // With the braced notes removed, "red" and "fox" become adjacent, so RED FOX counts in both
    // cases.
    auto m = asMap(find(cases({"red {a note}{another} fox", "red fox", "blue {unclosed bird", "blue {unclosed bird"})));
    EXPECT_EQ(m.at("RED FOX"), (Found{2, 2, 2}));
    EXPECT_EQ(m.count("UNCLOSED BIRD"), 1u); // the brace ends a segment but the text stays

    // InBraces is still on; the dictionary test answers true for RED_FOX only, so that phrase is
    // removed and GREY OWL is kept.
    m = asMap(
        find(cases({"red fox", "red fox", "grey owl", "grey owl"}), [](std::string_view p) { return p == "RED_FOX"; }));
    EXPECT_EQ(m.count("RED FOX"), 0u);
    EXPECT_EQ(m.count("GREY OWL"), 1u);
}

TEST_F(PhraseFinderTest, StopKeepsWhatWasReadAndProgressStaysWithinHundred)
{
    settings.MaxWords = 2;
    // Records each meter position the run shows, so the bound of 100 can be checked afterwards.
    struct Meter : RunView {
        std::vector<int> percents;
        void showMeter(bool, int percent) override { percents.push_back(percent); }
    } meter;
    control.setView(&meter);
    ListSource source(cases({"red fox", "red fox", "grey owl", "grey owl"}));
    // A source whose position runs past its count (as a filtered order may).
    int texts = 0;
    // The hook fires once per text read; stopping at the third leaves both RED FOX cases counted
    // and only one GREY OWL, which is too rare to appear.
    source.onText = [&] {
        if (++texts == 3) control.requestStop();
    };
    const PhraseResult r = FindPhrases(source, settings, excluded, nullptr, {}, control);
    // Detaches the view before `meter` goes out of scope.
    control.setView(nullptr);
    EXPECT_TRUE(r.Stopped);
    EXPECT_EQ(asMap(r).count("RED FOX"), 1u);
    EXPECT_EQ(asMap(r).count("GREY OWL"), 0u);
    for (const int p : meter.percents) EXPECT_LE(p, 100);
}

TEST(PhraseFinderTable, ReadsOnlyTheRecordsOfTheCaseFilter)
{
    const auto dir = counttest::freshFolder("phrasefilter");
    const auto file = dir / "CASES.DBF";
    // KEEP is a one-digit numeric field and TEXT a memo; the inner block closes the writing handle
    // before the table is opened again for reading.
    platform::DbfTable::create(file, {{"KEEP", 'N', 1, 0}, {"TEXT", 'M', 10, 0}});
    {
        platform::DbfTable t;
        t.open(file);
        for (const auto& [keep, text] : std::vector<std::pair<const char*, const char*>>{
                 {"1", "kept phrase"}, {"0", "filtered out"}, {"1", "kept phrase"}, {"0", "filtered out"}}) {
            t.append();
            t.setText("KEEP", keep);
            t.setText("TEXT", text);
            t.post();
        }
    }
    platform::DbfTable table;
    table.open(file);
    // The index's filter expression leaves only the records with KEEP = 1 in view, so the source
    // must walk the index rather than the raw records.
    table.createIndex(dir / "CASES.IDX", {"MAIN", "RECNO()", "KEEP = 1"});
    DbfRecordSource source(table, {"TEXT"}, {});
    RunControl control;
    PhraseSettings settings;
    // Default settings and an empty exclusion test; KEPT PHRASE appears twice because only the two
    // kept records are read.
    const PhraseResult r = FindPhrases(source, settings, {}, nullptr, {}, control);
    const auto m = asMap(r);
    EXPECT_EQ(r.CasesRead, 2);
    EXPECT_EQ(m.at("KEPT PHRASE"), (Found{2, 2, 2}));
    EXPECT_EQ(m.count("FILTERED OUT"), 0u);
}

} // namespace

namespace {

// The phrases of `texts` found by brute force: every run of MinWords to
// MaxWords words in every case, counted, the rare and the excluded-ended
// dropped, then every one contained in a longer one at least as frequent.
std::map<std::string, Found> bruteForce(const std::vector<std::vector<std::string>>& texts, const PhraseSettings& s,
                                        const std::set<std::string>& exclusion)
{
    // Excluded means excluded only while exclusion is active, matching the finder's switch.
    auto out = [&](const std::string& w) { return s.ExclusionActive && exclusion.count(w) > 0; };
    // Maps each word run to its occurrence count and the set of case indexes it occurs in; the
    // set's size gives the case count.
    std::map<std::vector<std::string>, std::pair<std::int64_t, std::set<std::size_t>>> runs;
    for (std::size_t c = 0; c < texts.size(); ++c) {
        const auto& w = texts[c];
        for (std::size_t i = 0; i < w.size(); ++i) {
            // A run may not start with an excluded word.
            if (out(w[i])) continue;
            for (std::size_t n = static_cast<std::size_t>(s.MinWords);
                 n <= static_cast<std::size_t>(s.MaxWords) && i + n <= w.size(); ++n) {
                // With RemoveEndWithStop, a run may not end with an excluded word either; shorter
                // runs from the same start are kept.
                if (s.RemoveEndWithStop && out(w[i + n - 1])) continue;
                auto& r = runs[std::vector<std::string>(w.begin() + static_cast<std::ptrdiff_t>(i),
                                                        w.begin() + static_cast<std::ptrdiff_t>(i + n))];
                ++r.first;
                r.second.insert(c);
            }
        }
    }
    std::map<std::string, Found> found;
    for (const auto& [words, r] : runs) {
        // Rare runs are dropped first and also cannot remove others, because a container must
        // reach MinFreq too.
        if (r.first < s.MinFreq) continue;
        bool inside = false;
        for (const auto& [longer, l] : runs)
            if (longer.size() > words.size() && l.first >= s.MinFreq && l.first >= r.first &&
                std::search(longer.begin(), longer.end(), words.begin(), words.end()) != longer.end())
                inside = true;
        if (inside) continue;
        std::string text;
        // Joins with single blanks to match the finder's phrase text.
        for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
        found[text] = {r.first, static_cast<std::int64_t>(r.second.size()), static_cast<int>(words.size())};
    }
    return found;
}

} // namespace

// Compares the finder with `bruteForce` on random texts, under several combinations of word range,
// frequency and exclusion settings.
TEST_F(PhraseFinderTest, RandomTextsGiveThePhrasesOfABruteForceCount)
{
    // A small vocabulary so that runs recur; "the" and "of" are excluded, and a
    // lone dash in the text is no word at all.
    const std::vector<std::string> vocabulary = {"THE", "OF", "RED", "FOX", "OWL", "RUNS", "-"};
    exclusion = {"THE", "OF"};
    // A fixed seed makes every trial repeat the same texts on each run.
    std::mt19937 random(11);
    struct Row {
        int minWords, maxWords, minFreq;
        bool active, endWithStop;
    } rows[] = {{2, 2, 2, true, true},  {2, 4, 2, true, true}, {3, 5, 3, true, false},
                {2, 6, 1, false, true}, {4, 6, 2, true, true}, {2, 3, 4, true, true}};
    for (const Row& row : rows) {
        settings.MinWords = row.minWords;
        settings.MaxWords = row.maxWords;
        settings.MinFreq = row.minFreq;
        settings.ExclusionActive = row.active;
        settings.RemoveEndWithStop = row.endWithStop;
        for (int trial = 0; trial < 5; ++trial) {
            // Between 1 and 30 cases per trial, each with 0 to 11 words, so empty texts occur too.
            std::vector<std::vector<std::string>> texts(1 + random() % 30);
            std::vector<Record> records;
            for (auto& words : texts) {
                std::string text;
                for (std::size_t n = random() % 12; n > 0; --n) {
                    const std::string& word = vocabulary[random() % vocabulary.size()];
                    text += word + " ";
                    // Keeps the brute-force word list in step with the finder, which does not
                    // treat the dash as a word.
                    if (word != "-") words.push_back(word); // a lone dash is no word
                }
                // Record numbers run from 1; each text ends with a blank, which must not change
                // the words.
                records.push_back({static_cast<std::int64_t>(records.size()) + 1, {text}, {}});
            }
            SCOPED_TRACE(testing::Message() << "words " << row.minWords << "-" << row.maxWords << " freq "
                                            << row.minFreq << " trial " << trial);
            const PhraseResult r = find(std::move(records));
            EXPECT_FALSE(r.Stopped);
            EXPECT_EQ(asMap(r), bruteForce(texts, settings, exclusion));
        }
    }
}

TEST_F(PhraseFinderTest, StopWhileComputingOrRemovingKeepsWhatWasFoundAndStillRemovesShorterPhrases)
{
    settings.MinWords = 2;
    settings.MaxWords = 3;
    // "BIG DOG" lies only inside "BIG DOG BARKS"; "OLD MAN" occurs alone too.
    const auto texts = {"big dog barks", "big dog barks", "old man", "old man", "old man sleeps"};
    // Requests a stop when the run shows the chosen status text, so the stop lands in a chosen
    // phase.
    struct StopAt : RunView {
        RunControl* control = nullptr;
        std::string at;
        void showStatus(const std::string& text) override
        {
            if (text == at) control->requestStop();
        }
    };
    struct Row {
        const char* at;
        std::map<std::string, Found> expected;
    } rows[] = {
        // Stopped while counting: the two-word phrases, counted in full.
        {"Computing", {{"BIG DOG", {2, 2, 2}}, {"DOG BARKS", {2, 2, 2}}, {"OLD MAN", {3, 3, 2}}}},
        // Stopped while removing: every phrase, the shorter ones removed.
        {"Removing shorter phrases", {{"BIG DOG BARKS", {2, 2, 3}}, {"OLD MAN", {3, 3, 2}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at);
        StopAt view;
        view.control = &control;
        view.at = row.at;
        control.setView(&view);
        const PhraseResult r = find(cases(texts));
        control.setView(nullptr);
        EXPECT_TRUE(r.Stopped);
        EXPECT_EQ(asMap(r), row.expected);
        // The stop request does not outlive the run, so the next row starts without a stop
        // pending.
        EXPECT_FALSE(control.stopRequested());
    }
}
