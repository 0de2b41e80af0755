/*
 * Exercises the unknown-word tools of the engine, from counting words to writing replacements
 * back. CountTextWords adds the runs of letters found outside braces to a map the caller owns, so
 * several texts can share one tally, and UnknownWords filters that tally through a spell-check
 * predicate the caller supplies. ReplaceWholeWords and ReplaceWholeWordsInRtf rewrite text in a
 * single pass over a list of pairs and return how many replacements they made. ApplyReplacements
 * drives them over chosen fields of an opened DbfTable, calling a progress callback that may stop
 * the run, and refuses the whole job when the table's code page cannot hold a replacement.
 */
#include "engine/UnknownWords.h"

#include "common/TestFiles.h"
#include "platform/DbfTable.h"
#include "platform/RtfReader.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(UnknownWords, CountsRunsOfLettersOutsideBraces)
{
    std::map<std::string, int> counts;
    engine::CountTextWords("I've said don't {coded text here} and Teh teh cat, don't", counts);
    // A brace that never closes hides nothing: "unclosed", "brace" and "cat" after it are still
    // counted, and "cat" reaches 2 because this call adds to the same map as the first.
    engine::CountTextWords("a {unclosed brace cat", counts);
    const std::map<std::string, int> expected = {{"Teh", 1},  {"and", 1}, {"brace", 1},    {"cat", 2}, {"don", 2},
                                                 {"said", 1}, {"teh", 1}, {"unclosed", 1}, {"ve", 1}};
    EXPECT_EQ(counts, expected);
}

TEST(UnknownWords, ThreeCasesWithAFakeSpeller)
{
    // The fake speller knows these words (in lower case) and don't.
    const std::set<std::string> dictionary = {"the", "cat", "sat", "on", "mat", "don't", "said", "and"};
    const auto known = [&](std::string_view w) { return dictionary.count(std::string(w)) > 0; };
    std::map<std::string, int> counts;
    for (const char* text : {"The cat sat on teh mat", "Teh cat don't {zzz} sat", "teh teh, Qwx and I've"})
        engine::CountTextWords(text, counts);
    const auto unknown = engine::UnknownWords(counts, known);
    // "Teh" counts apart from "teh"; "The" is known through its lower-case
    // form, "don" through "don't"; "ve" and text in braces are never listed.
    const std::vector<std::pair<std::string, int>> expected = {{"teh", 3}, {"Qwx", 1}, {"Teh", 1}};
    // The list runs from the highest count down, and equal counts follow string order, so "Qwx"
    // comes before "Teh"; "teh" has 3, one from the first text and two from the third.
    EXPECT_EQ(unknown, expected);
}

TEST(UnknownWords, ReplacementsInOnePassAfterTheInsertedText)
{
    // Each case gives the starting text, the pairs in order, the text expected afterwards and the
    // count ReplaceWholeWords must return.
    struct Case {
        const char* text;
        Pairs pairs;
        const char* expected;
        int made;
    };
    // Underscores and digits join a word, so "cat_1" and "cat2" stay while "cat." changes; an
    // accented letter joins too, so "cafés" is not "café".
    const std::vector<Case> cases = {
        {"teh cat and teh dog", {{"teh", "the"}}, "the cat and the dog", 2},
        {"A B C", {{"A", "B"}, {"B", "C"}}, "B C C", 2}, // new Bs are not changed again
        {"cat catalog tomcat cat_1 cat2 cat.", {{"cat", "dog"}}, "dog catalog tomcat cat_1 cat2 dog.", 2},
        {"go go", {{"go", "go go"}}, "go go go go", 2}, // no endless loop
        {"Teh teh", {{"teh", "the"}}, "Teh the", 1},    // case kept
        {"café cafés", {{"café", "bar"}}, "bar cafés", 1},
        {"nothing here", {{"teh", "the"}}, "nothing here", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The case's text is streamed into the failure message so the looped cases can be told
        // apart.
        EXPECT_EQ(engine::ReplaceWholeWords(text, c.pairs), c.made) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(UnknownWords, RichTextKeepsItsControlWordsAndBookmarks)
{
    // "teh" appears in the font table and as a bookmark name, which must stay, and three times as
    // body text, which must change.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 teh;}}{\\*\\bkmkstart teh}\\b teh\\b0  par teh\\par caf\\'e9 teh}";
    // Four replacements: the three body "teh"s and the word "par"; the "\par" control word is not
    // text, and "caf" stays because the escaped character after it continues the word.
    const int made = engine::ReplaceWholeWordsInRtf(rtf, {{"teh", "the"}, {"par", "{x}"}, {"caf", "no"}});
    EXPECT_EQ(made, 4);
    // The braces of the "{x}" replacement are written escaped, so they do not open a group.
    EXPECT_EQ(rtf,
              "{\\rtf1\\ansi{\\fonttbl{\\f0 teh;}}{\\*\\bkmkstart teh}\\b the\\b0  \\{x\\} the\\par caf\\'e9 the}");
    // Reading the result back shows the escaped braces as a literal "{x}" in the document text.
    const auto doc = platform::rtf::readRtf(rtf);
    EXPECT_NE(doc.text.find("the {x} the"), std::string::npos);
}

TEST(UnknownWords, ApplyReplacementsChangesMemoAndBlobFieldsOnly)
{
    const auto file = testfiles::freshFolder() / "TEXTS.DBF";
    // A character field, a memo field and a general field, so one call can show which field types
    // are touched.
    platform::DbfTable::create(file, {{"NAME", 'C', 20, 0}, {"NOTES", 'M', 0, 0}, {"DOC", 'G', 0, 0}});
    {
        platform::DbfTable t;
        t.open(file);
        const struct {
            const char* name;
            const char* notes;
            const char* doc;
        } rows[] = {
            {"teh A", "teh A B", "{\\rtf1\\ansi \\b teh\\b0  A\\par}"},
            {"plain", "nothing", "{\\rtf1\\ansi nothing}"},
            {"teh", "go teh", "plain teh blob"},
        };
        for (const auto& r : rows) {
            t.append();
            t.setText("NAME", r.name);
            t.setText("NOTES", r.notes);
            // The general field is filled through setBytes; the first row holds rich text there
            // and the third row plain bytes.
            t.setBytes(t.requireField("DOC"), r.doc);
        }
        t.post();
    }
    platform::DbfTable t;
    t.open(file);
    // The pairs chain, yet one pass turns "teh A B" into "the teh B C" without rewriting the
    // inserted "teh" or the "B" that came from "A".
    const Pairs pairs = {{"teh", "the teh"}, {"A", "B"}, {"B", "C"}};
    std::vector<long> seen;
    // The callback receives records done and the total before each record; returning false lets
    // the run go on.
    const auto r = engine::ApplyReplacements(t, {"NAME", "NOTES", "DOC"}, pairs, [&](long done, long total) {
        seen.push_back(done * 100 / total);
        return false;
    });
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(r.error.empty());
    // Only the first and third records change; the second holds no listed word.
    EXPECT_EQ(r.casesChanged, 2);
    // With three records the callback sees done as 0, 1 and 2, giving 0, 33 and 66 percent; no
    // call reports 3 of 3.
    EXPECT_EQ(seen, (std::vector<long>{0, 33, 66}));
    t.close();

    platform::DbfTable check;
    check.open(file, platform::DbfOpenMode::ReadOnly);
    check.first();
    EXPECT_EQ(check.text("NAME"), "teh A"); // a character field stays
    EXPECT_EQ(check.text("NOTES"), "the teh B C");
    // Inside the rich-text blob the words are replaced while the control words around them stay.
    EXPECT_EQ(check.bytes(check.requireField("DOC")), "{\\rtf1\\ansi \\b the teh\\b0  B\\par}");
    check.next();
    EXPECT_EQ(check.text("NOTES"), "nothing");
    check.next();
    EXPECT_EQ(check.text("NAME"), "teh");
    EXPECT_EQ(check.text("NOTES"), "go the teh");
    EXPECT_EQ(check.bytes(check.requireField("DOC")), "plain the teh blob");
    check.close();

    // Stopped after the first record: that case is changed and reported.
    platform::DbfTable again;
    again.open(file);
    const auto stopped =
        engine::ApplyReplacements(again, {"NOTES"}, {{"the", "a"}}, [](long done, long) { return done >= 1; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.casesChanged, 1);
    again.first();
    EXPECT_EQ(again.text("NOTES"), "a teh B C");
    again.next();
    again.next();
    // The third record, after the stop, still reads as the first run left it.
    EXPECT_EQ(again.text("NOTES"), "go the teh");
}

// A replacement that the table's code page cannot hold is refused with a
// word, and nothing is written; one it holds is written whole.
TEST(UnknownWords, ReplacementsTheCodePageCannotHoldAreRefused)
{
    const auto file = testfiles::freshFolder() / "TOWNS.DBF";
    // The memo table is created in cp850, which, going by the expected results, holds ó and ı but
    // not Ł or ź.
    platform::DbfTable::create(file, {{"NOTES", 'M', 0, 0}}, platform::DbfFormat::FoxPro, "cp850");
    {
        platform::DbfTable t;
        t.open(file);
        t.append();
        t.setText("NOTES", "lodz and yildiz");
        t.post();
    }
    const struct {
        Pairs pairs;
        std::string error;
        const char* notes;
    } cases[] = {
        {{{"lodz", "Łódź"}, {"yildiz", "Yıldız"}},
         "The data table's code page cp850 cannot hold Łź: nothing was replaced",
         "lodz and yildiz"},
        {{{"yildiz", "Yıldız"}}, "", "lodz and Yıldız"}, // cp850 holds ı
    };
    // Each case reopens the table, and the second case runs on the text that the refused first
    // case left unchanged.
    for (const auto& c : cases) {
        platform::DbfTable t;
        t.open(file);
        const auto r = engine::ApplyReplacements(t, {"NOTES"}, c.pairs);
        EXPECT_EQ(r.error, c.error);
        // A refused job changes no case; the accepted one changes the single record.
        EXPECT_EQ(r.casesChanged, c.error.empty() ? 1 : 0);
        t.first();
        EXPECT_EQ(t.text("NOTES"), c.notes);
    }
}

} // namespace
