#include "CountTestSupport.h"

#include "engine/KwicContext.h"
#include "engine/KwicList.h"
#include "engine/KwicSearch.h"
#include "engine/TextHighlight.h"
#include "engine/VarInfo.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace engine;
using counttest::ListSource;
using counttest::Record;
using counttest::WatchingView;

namespace {

// ---- the context cutters ----------------------------------------------------

enum class Cut { Before, After, MarksOn, MarksOff, LeftWords2, RightWords2 };

struct CutCase {
    Cut cut;
    const char* text;
    const char* delims;
    const char* follow;
    const char* expected;
};

std::string applyCut(const CutCase& c)
{
    static const Tokenizer words;
    switch (c.cut) {
    case Cut::Before: return ContextBefore(c.text, c.delims, c.follow);
    case Cut::After: return ContextAfter(c.text, c.delims, c.follow);
    case Cut::MarksOn: return ShowParagraphMarks(c.text, true);
    case Cut::MarksOff: return ShowParagraphMarks(c.text, false);
    case Cut::LeftWords2: return LeftContextWords(c.text, 2, words);
    case Cut::RightWords2: return RightContextWords(c.text, 2, words);
    }
    return {};
}

TEST(KwicContext, CuttersTable)
{
    const CutCase cases[] = {
        // Sentences, backwards: the text after the last sentence end.
        {Cut::Before, "He left. Then she", ".?!", " ", "Then she"},
        {Cut::Before, "Why? Because", ".?!", " ", "Because"},
        {Cut::Before, "He left.", ".?!", " ", ""},                   // a period at the end of the text
        {Cut::Before, "Call J. Smith", ".?!", " ", "Call J. Smith"}, // an initial
        {Cut::Before, "A. Smith", ".?!", " ", "A. Smith"},           // an initial at the start of the text
        {Cut::Before, "It costs approx. ten", ".?!", " ", "It costs approx. ten"}, // "." before a lower-case letter
        {Cut::Before, "Über. Ärger", ".?!", " ", "Ärger"},
        {Cut::Before, "3.5 litres", ".?!", " ", "3.5 litres"}, // no blank after the period
        {Cut::Before, "no boundary", ".?!", " ", "no boundary"},
        // Sentences, forwards: up to and with the first sentence end.
        {Cut::After, " went home. Then more", ".?!", " ", "went home."},
        {Cut::After, " met J. Smith. Then", ".?!", " ", "met J. Smith."},
        {Cut::After, " approx. ten items. Next", ".?!", " ", "approx. ten items."},
        {Cut::After, " the end.", ".?!", " ", "the end."},             // the last character is no boundary
        {Cut::After, " the end.\r\nNext one", ".?!", " ", "the end."}, // a line break ends the sentence too
        // Paragraph marks.
        {Cut::MarksOn, "one\r\ntwo", "", "", "one \xC2\xB6 two"},
        {Cut::MarksOff, "one\r\ntwo\nthree", "", "", "one two three"}, // every line break form
        {Cut::MarksOn, "a\nb\rc\r\nd\te", "", "", "a \xC2\xB6 b \xC2\xB6 c \xC2\xB6 d e"},
        {Cut::MarksOff, "tab\there\r\rtwice", "", "", "tab here  twice"},
        {Cut::Before, "First.\r\nSecond", ".?!", " ", "Second"},
        // Paragraphs and user-defined sections: the boundary itself is dropped.
        {Cut::Before, "one\r\ntwo\r\nthree", "\n", "", "three"},
        {Cut::After, " one\r\ntwo", "\r", "", "one"},
        {Cut::Before, "a / b / c", "/", "", "c"},
        {Cut::After, " a / b", "/", "", "a"},
        // Word windows.
        {Cut::LeftWords2, "alpha (beta gamma", "", "", "(beta gamma"},
        {Cut::LeftWords2, "one", "", "", "one"},
        {Cut::LeftWords2, "x -- y z ", "", "", "y z"},
        {Cut::LeftWords2, "a b--c", "", "", "b--c"}, // "--" parts words
        {Cut::RightWords2, " one two, three", "", "", "one two,"},
        {Cut::RightWords2, " one", "", "", "one"},
    };
    for (const CutCase& c : cases) EXPECT_EQ(applyCut(c), c.expected) << "input: " << c.text;
    // Once the marks are shown, a period before a line break ends a sentence.
    EXPECT_EQ(ContextBefore(ShowParagraphMarks("First.\r\nSecond", true), ".?!", " "), "\xC2\xB6 Second");
    EXPECT_EQ(ContextBefore(ShowParagraphMarks("First.\r\nSecond", false), ".?!", " "), "Second");
}

TEST(KwicContext, WordWindowWithinSentence)
{
    const Tokenizer words;
    const std::string text = "Alpha beta. Gamma delta KEY epsilon zeta. Eta theta";
    const std::size_t at = text.find("KEY");
    KwicContextSettings s{KwicDelimiter::WordWindow, false, 3, false};
    KwicContexts c = CutContexts(text, at, at + 3, false, s, words);
    EXPECT_EQ(c.before, "beta. Gamma delta");
    EXPECT_EQ(c.after, "epsilon zeta. Eta");
    s.withinSentence = true;
    c = CutContexts(text, at, at + 3, false, s, words);
    EXPECT_EQ(c.before, "Gamma delta");
    EXPECT_EQ(c.after, "epsilon zeta.");
}

TEST(KwicContext, ParagraphsOnlyInMemoFields)
{
    const Tokenizer words;
    const std::string text = "one\r\ntwo KEY three\r\nfour";
    const std::size_t at = text.find("KEY");
    const KwicContextSettings s{KwicDelimiter::Paragraph, true, 5, false};
    KwicContexts memo = CutContexts(text, at, at + 3, true, s, words);
    EXPECT_EQ(memo.before, "two");
    EXPECT_EQ(memo.after, "three");
    KwicContexts plain = CutContexts(text, at, at + 3, false, s, words);
    EXPECT_EQ(plain.before, "one \xC2\xB6 two");
    EXPECT_EQ(plain.after, "three \xC2\xB6 four");
}

TEST(KwicContext, EveryLineBreakFormAndTabInEveryDelimiter)
{
    // Texts saved on other systems break lines with a lone LF or CR; the grid
    // and the report show a context as one line whatever the form.
    const Tokenizer words;
    struct Case {
        const char* breakForm;
        const char* name;
    } forms[] = {{"\r\n", "CR LF"}, {"\n", "LF"}, {"\r", "CR"}};
    for (const Case& form : forms) {
        const std::string br = form.breakForm;
        const std::string text = "one" + br + "two\tsix KEY seven\teight" + br + "nine";
        const std::size_t at = text.find("KEY");
        for (int d = 0; d <= 4; ++d)
            for (bool memo : {false, true})
                for (bool marks : {false, true}) {
                    const KwicContextSettings s{static_cast<KwicDelimiter>(d), marks, 5, false};
                    const KwicContexts c = CutContexts(text, at, at + 3, memo, s, words);
                    SCOPED_TRACE(std::string(form.name) + " delimiter " + std::to_string(d) + (memo ? " memo" : "") +
                                 (marks ? " marks" : ""));
                    EXPECT_EQ(c.before.find_first_of("\r\n\t"), std::string::npos) << c.before;
                    EXPECT_EQ(c.after.find_first_of("\r\n\t"), std::string::npos) << c.after;
                    const bool paragraph = d == 1 && memo;
                    if (paragraph) {
                        // The paragraph ends at the break, whatever its form.
                        EXPECT_EQ(c.before, "two six");
                        EXPECT_EQ(c.after, "seven eight");
                    } else if (d == 0 || d == 1) {
                        const std::string mark = marks ? " \xC2\xB6 " : " ";
                        EXPECT_EQ(c.before, "one" + mark + "two six");
                        EXPECT_EQ(c.after, "seven eight" + mark + "nine");
                    } else if (d == 4) {
                        EXPECT_NE(c.before.find("six"), std::string::npos);
                        EXPECT_NE(c.after.find("seven eight"), std::string::npos);
                    }
                }
    }
}

// ---- the search ---------------------------------------------------------------

struct Entry {
    const char* word;
    const char* category;
};

struct Searching : ::testing::Test {
    platform::ScopedScriptedPrompter prompter; // a missing rule file shows, never blocks
    RunControl control;
    WatchingView view;
    WordCounter counter{control};
    KwicSearch search{control};
    Options options;
    KwicRequest request;

    Searching()
    {
        control.setView(&view);
        options.ExclusionActive = true;
        request.TextFields = {"ANSWER"};
    }

    void setDictionary(std::initializer_list<Entry> entries, std::initializer_list<const char*> excluded = {})
    {
        counter.DictionaryEntries.Clear();
        for (const Entry& e : entries) counter.DictionaryEntries.AddObject(e.word, ItemTypeS{{1, 0, 0, 0}, e.category});
        counter.ExclusionWords.Clear();
        for (const char* x : excluded) counter.ExclusionWords.Add(x);
    }

    KwicOutcome run(RecordSource& source, KwicChoice list, const std::string& word)
    {
        request.List = list;
        request.Word = word;
        return search.BuildKwicList(options, source, counter, request);
    }

    // "recno|before|keyword|after" of every row in the order shown.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out;
        const KwicList& l = search.List();
        for (int i = 0; i < l.RowCount(); ++i)
            out.push_back(l.Cell(0, i) + "|" + l.Cell(1, i) + "|" + l.Cell(2, i) + "|" + l.Cell(3, i));
        return out;
    }
};

// Four records, one text field and one crosstab variable.
ListSource fourRecords()
{
    return ListSource({{1, {"I am happy today. Happy birthday to you!"}, {"1"}},
                       {2, {"Nothing here."}, {"2"}},
                       {3, {"A gladsome and GLAD heart"}, {"2"}},
                       {4, {"Good day, happy day, good   day."}, {"1"}}},
                      1, {{"GROUP", 'N', 2, 0}});
}

TEST_F(Searching, CategoryListsItsWordsAndPatterns)
{
    setDictionary({{"GLAD*", "JOY"}, {"HAPPY", "JOY"}, {"HAPPY_BIRTHDAY", "PARTY"}});
    ListSource source = fourRecords();
    EXPECT_EQ(run(source, KwicChoice::Included, "JOY"), KwicOutcome::Completed);
    EXPECT_TRUE(search.KwicReady);
    EXPECT_EQ(search.KwicKeyword, "JOY");
    // "Happy birthday" belongs to PARTY: not listed.
    // Shown by case number, then keyword.
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"1|I am|happy|today. Happy birthday to you!", "3|A gladsome and|GLAD|heart",
                                        "3|A|gladsome|and GLAD heart", "4|Good day,|happy|day, good   day."}));
    const KwicList& l = search.List();
    ASSERT_EQ(l.ColumnCount(), 5);
    EXPECT_EQ(l.Header(4), "GROUP");
    EXPECT_EQ(l.Cell(4, 0), "1");
    EXPECT_EQ(l.Cell(4, 1), "2");
    EXPECT_EQ(l.Cell(4, 3), "1");
    EXPECT_EQ(view.statuses.back(), "Number of items: 4");
}

TEST_F(Searching, AnotherCategorysPhraseWithAndWithoutOverlaps)
{
    // HAPPY stands first in GLADNESS, then in JOY; the phrase in PARTY.
    setDictionary({{"HAPPY", "GLADNESS"}, {"HAPPY", "JOY"}, {"HAPPY_BIRTHDAY", "PARTY"}});
    ListSource source = fourRecords();
    run(source, KwicChoice::Included, "JOY");
    EXPECT_EQ(search.List().RowCount(), 0); // the count gives every HAPPY to GLADNESS
    options.Overlap = true;
    run(source, KwicChoice::Included, "JOY");
    // The phrase has no entry in JOY: "Happy birthday" is still not listed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"1|I am|happy|today. Happy birthday to you!",
                                                "4|Good day,|happy|day, good   day."}));

    // A phrase that is also one of the keyword's entries is listed whole.
    setDictionary({{"HAPPY", "JOY"}, {"HAPPY_BIRTHDAY", "PARTY"}, {"HAPPY_BIRTHDAY", "JOY"}});
    run(source, KwicChoice::Included, "JOY");
    const std::vector<std::string> r = rows();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1], "1|I am happy today.|Happy birthday|to you!");
}

TEST_F(Searching, TypedPhraseJoinsItsWordsWithBlanks)
{
    ListSource source = fourRecords();
    EXPECT_EQ(run(source, KwicChoice::UserDefined, " good day "), KwicOutcome::Completed);
    EXPECT_EQ(search.KwicKeyword, "GOOD_DAY");
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"4||Good day|, happy day, good   day.", "4|Good day, happy day,|good day|."}));
    // A typed pattern.
    run(source, KwicChoice::UserDefined, "glad*");
    EXPECT_EQ(search.List().RowCount(), 2);
}

TEST_F(Searching, ExclusionListAndLeftoverWords)
{
    setDictionary({{"HAPPY", "JOY"}}, {"GOOD_DAY"});
    ListSource source = fourRecords();
    run(source, KwicChoice::Leftover, "DAY");
    // "good day" is excluded as a phrase: only the day of "happy day" is listed.
    EXPECT_EQ(rows(), (std::vector<std::string>{"4|Good day, happy|day|, good   day."}));
    // A typed word ignores the exclusion list.
    run(source, KwicChoice::UserDefined, "day");
    EXPECT_EQ(search.List().RowCount(), 3);
}

TEST_F(Searching, ContextsAreCutAtAThousandCharacters)
{
    std::string longLeft, longRight;
    for (int i = 0; i < 300; ++i) longLeft += "ab" + std::to_string(i % 10) + " ";
    for (int i = 0; i < 300; ++i) longRight += " cd" + std::to_string(i % 10);
    ListSource source({{7, {longLeft + "KEY" + longRight}}});
    options.ProcessNumeric = true;
    run(source, KwicChoice::UserDefined, "key");
    ASSERT_EQ(search.List().RowCount(), 1);
    const KwicRow& row = search.List().Row(0);
    EXPECT_EQ(row.Before.size(), KwicContextMax);
    EXPECT_EQ(row.Before, std::string(TrimContext(longLeft)).substr(longLeft.size() - 1 - KwicContextMax));
    EXPECT_EQ(row.After.size(), KwicContextMax);
    EXPECT_EQ(row.After, longRight.substr(1, KwicContextMax));
}

TEST_F(Searching, TwoTextFieldsNameTheirFieldAndCutAtTheRawPosition)
{
    // Double blanks and a line break before the word: the left context ends
    // right before the word as written.
    ListSource source({{5, {"Straße  und\r\nHaus", "ein Haus."}}}, 2);
    request.TextFields = {"TEXT1", "TEXT2"};
    run(source, KwicChoice::UserDefined, "haus");
    const KwicList& l = search.List();
    ASSERT_EQ(l.RowCount(), 2);
    EXPECT_EQ(l.ColumnCount(), 5);
    EXPECT_EQ(l.Header(4), "VARIABLE");
    EXPECT_EQ(rows(), (std::vector<std::string>{"5|Straße  und|Haus|", "5|ein|Haus|."}));
    EXPECT_EQ(l.Cell(4, 0), "TEXT1");
    EXPECT_EQ(l.Cell(4, 1), "TEXT2");
}

TEST_F(Searching, StemmingFindsInflectedForms)
{
    options.StemmingActive = true;
    options.StemmingList = {{"English"}, 0};
    ListSource source({{1, {"The houses and a house."}}});
    run(source, KwicChoice::UserDefined, "houses");
    EXPECT_EQ(search.KwicKeyword, "HOUSE");
    EXPECT_EQ(rows(), (std::vector<std::string>{"1|The houses and a|house|.", "1|The|houses|and a house."}));
}

// The count, the KWIC list and the editor's highlighting take the same words
// from a text whose extra characters stand at word ends and in pairs.
TEST_F(Searching, CountKwicAndHighlightingTakeTheSameWords)
{
    const std::string text =
        "IT--BUT the sisters' well-known 'quoted' VERY_ o'clock, said-- -x don't Stra\u00DFe STRASSE";
    const std::vector<std::string> words = {"IT",      "BUT",  "the", "sisters", "well-known",  "quoted", "VERY",
                                            "o'clock", "said", "x",   "don't",   "Stra\u00DFe", "STRASSE"};
    ListSource source({{1, {text}}});
    options.ExclusionActive = false;
    options.MinStat = 1;
    counter.setWorkFolder(counttest::freshFolder("kwic_same_words"));
    ASSERT_EQ(counter.CountWords(options, source, {}), CountResult::Completed);
    std::set<std::string> counted;
    for (int i = 0; i < counter.WordList.Count(); ++i) counted.insert(counter.WordList[i]);
    std::set<std::string> expected;
    for (const std::string& w : words) expected.insert(upperCase(w));
    EXPECT_EQ(counted, expected);

    for (const std::string& w : words) {
        SCOPED_TRACE(w);
        run(source, KwicChoice::UserDefined, w);
        ASSERT_EQ(search.List().RowCount(), 1);
        EXPECT_EQ(search.List().Cell(2, 0), w);
    }

    TN_StringList entries(false, TDuplicates::dupAccept), keywords(false);
    for (const std::string& w : counted) entries.SetItemText(entries.Add(w), "ALL");
    keywords.Add("ALL");
    HighlightPlan plan;
    plan.build(entries, keywords, HighlightChoice{});
    std::vector<HighlightMark> marks;
    plan.highlight(text, {}, marks);
    std::vector<std::string> marked;
    for (const HighlightMark& m : marks) marked.push_back(text.substr(m.start, m.length));
    EXPECT_EQ(marked, words);
}

TEST_F(Searching, RepeatedSampleVisitsTheCountsCases)
{
    std::vector<Record> records;
    for (int i = 1; i <= 60; ++i) records.push_back({i, {"word " + std::to_string(i)}, {}});
    ListSource source(records);
    options.SampleOnly = true;
    options.SkipSize = 3;
    std::set<std::int64_t> counted;
    source.onText = [&] { counted.insert(source.recNo()); };
    CountRequest count;
    count.sampleSeed = 99;
    ASSERT_EQ(counter.CountWords(options, source, count), CountResult::Completed);
    source.onText = nullptr;

    const auto listed = [&] {
        run(source, KwicChoice::UserDefined, "word");
        std::set<std::int64_t> recs;
        for (const KwicRow& r : search.List().FoundRows()) recs.insert(r.RecNo);
        return recs;
    };
    const std::set<std::int64_t> first = listed();
    EXPECT_EQ(first, counted);
    EXPECT_LT(first.size(), 40u);
    EXPECT_EQ(listed(), first);
}

TEST_F(Searching, NoSearchDuringACountOrAnotherSearch)
{
    ListSource source = fourRecords();
    KwicOutcome inner = KwicOutcome::Completed;
    bool asked = false;
    source.onText = [&] {
        if (!std::exchange(asked, true)) inner = run(source, KwicChoice::UserDefined, "happy");
    };
    CountRequest count;
    counter.CountWords(options, source, count);
    EXPECT_EQ(inner, KwicOutcome::NotRun);
    source.onText = nullptr;

    // A second search asked for while one runs; then a stopped search.
    inner = KwicOutcome::Completed;
    int calls = 0;
    view.onEvents = [&] {
        if (++calls != 1) return;
        ListSource other = fourRecords();
        inner = search.BuildKwicList(options, other, counter, request);
        control.requestStop();
    };
    EXPECT_EQ(run(source, KwicChoice::UserDefined, "happy"), KwicOutcome::Stopped);
    EXPECT_EQ(inner, KwicOutcome::NotRun);
    EXPECT_FALSE(search.KwicReady);
    EXPECT_FALSE(search.KwicBusy());
    view.onEvents = nullptr;
    EXPECT_EQ(run(source, KwicChoice::UserDefined, "nowhere"), KwicOutcome::Completed);
    EXPECT_TRUE(search.KwicReady);
    EXPECT_EQ(search.List().RowCount(), 0);
    EXPECT_EQ(view.statuses.back(), "Number of items: 0");
}

// ---- sort keys ------------------------------------------------------------------

KwicRow row(std::int64_t recNo, const char* before, const char* keyword, const char* after,
            std::vector<std::string> values = {})
{
    return {recNo, before, keyword, after, std::move(values), 0};
}

std::vector<std::int64_t> shownRecNos(const KwicList& l)
{
    std::vector<std::int64_t> out;
    for (int i = 0; i < l.RowCount(); ++i) out.push_back(l.Row(i).RecNo);
    return out;
}

TEST(KwicSort, CaseNumberThenKeyword)
{
    KwicList l({}, {"T"});
    l.Add(row(10, "", "b", ""));
    l.Add(row(9, "", "z", ""));
    l.Add(row(10, "", "A", ""));
    l.Add(row(100, "", "a", ""));
    ASSERT_TRUE(l.Sort(0));
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{9, 10, 10, 100}));
    EXPECT_EQ(l.Cell(2, 1), "A");
    // With one row nothing changes; an item that does not exist is refused.
    KwicList one({}, {"T"});
    one.Add(row(3, "x", "k", "y"));
    EXPECT_TRUE(one.Sort(2));
    EXPECT_EQ(one.Order(), std::vector<int>{0});
    EXPECT_FALSE(l.Sort(3));
}

TEST(KwicSort, KeywordAndBeforeByNearestWordFirst)
{
    KwicList l({}, {"T"});
    l.Add(row(1, "zebra apple", "KEY", ""));
    l.Add(row(2, "apple zebra", "KEY", ""));
    l.Add(row(3, "mango apple.", "key", ""));
    l.Add(row(4, "", "ALPHA", ""));
    l.Sort(1);
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{4, 3, 1, 2}));
    l.Sort(2); // "Keyword & After": equal keys keep the order found
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{4, 1, 2, 3}));
}

// A word written with a typographic apostrophe or a decomposed letter is the
// word counted with "'" or the composed letter: its rows sort as one keyword,
// the text after deciding.
TEST(KwicSort, SpellingsOfOneWordSortAsOneKeyword)
{
    KwicList l({}, {"T"});
    l.Add(row(1, "", "l'\u00E9quipe", "zz"));
    l.Add(row(2, "", "L\u2019\u00E9quipe", "aa"));
    l.Add(row(3, "", "L'\u00C9QUIPE", "mm"));
    l.Add(row(4, "", "cafe\u0301", "b"));
    l.Add(row(5, "", "CAF\u00C9", "a"));
    l.Add(row(6, "", "don\u02BCt", "b"));
    l.Add(row(7, "", "DON'T", "a"));
    l.Sort(2);
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{5, 4, 7, 6, 2, 3, 1}));
}

TEST(KwicSort, NumericValuesCompareAsNumbers)
{
    // Items: 3 "Keyword & AGE", 4 "Keyword & SEX", 5 "AGE & Keyword", 6 "SEX & Keyword".
    VariableInfos infos;
    infos.readDescriptions(std::filesystem::path(LEXITRAK_TEST_DATA) / "varinfo" / "SURVEY.DBF");
    infos.LoadVariableInfo("AGE");
    infos.LoadVariableInfo("SEX");
    KwicList l({"AGE", "SEX"}, {"T"});
    const char* ages[] = {"10", "-2", "", "1.5", "3", "10", "-0.5"};
    const char* sexes[] = {"male", "Female", "male", "female", "Male", "male", "FEMALE"};
    for (int i = 0; i < 7; ++i) l.Add(row(i + 1, "", "K", "", {ages[i], sexes[i]}));
    ASSERT_EQ(KwicSortItemCount(l), 7);
    l.Sort(5, &infos);
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{2, 7, 4, 5, 1, 6, 3}));
    l.Sort(6, &infos); // labelled: text without regard to case, equal keys in the order found
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{2, 4, 7, 1, 3, 5, 6}));

    // Many equal keys keep their order found beyond nine rows; a column with
    // a value that is not a number sorts as text.
    KwicList many({"AGE"}, {"T"});
    for (int i = 0; i < 12; ++i) many.Add(row(i + 1, "", "K", "", {"5"}));
    many.Add(row(13, "", "K", "", {"abc"}));
    many.Add(row(14, "", "K", "", {"40"}));
    many.Sort(4, &infos);
    EXPECT_EQ(shownRecNos(many), (std::vector<std::int64_t>{14, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST(KwicSort, TextFieldColumnSortsAsText)
{
    KwicList l({}, {"ZETA", "ALPHA"});
    l.Add({1, "", "K", "", {}, 0});
    l.Add({2, "", "K", "", {}, 1});
    ASSERT_EQ(KwicSortItemCount(l), 5);
    EXPECT_EQ(l.Header(4), "VARIABLE");
    l.Sort(4); // "VARIABLE & Keyword"
    EXPECT_EQ(shownRecNos(l), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(l.Cell(4, 0), "ALPHA");
}

} // namespace

// Any run of the program holding the run control busy (another page's build,
// a filter) keeps a search from starting; it starts again once that run ends.
TEST_F(Searching, NoSearchWhileAnotherRunHoldsTheRunControl)
{
    ListSource source = fourRecords();
    {
        const BusyGuard otherRun(control);
        EXPECT_TRUE(control.busy());
        EXPECT_EQ(run(source, KwicChoice::UserDefined, "happy"), KwicOutcome::NotRun);
        EXPECT_FALSE(search.KwicReady);
    }
    EXPECT_FALSE(control.busy());
    EXPECT_EQ(run(source, KwicChoice::UserDefined, "happy"), KwicOutcome::Completed);
    EXPECT_FALSE(control.busy()); // the search let go of it
}
