// The text editor's work on the table: search and replace across cases with
// whole word and match case (the table read back afterwards), a failed post
// leaving the table consistent, typed values checked per field type, and the
// values shown in the variable grid.
#include "session/FieldEditing.h"
#include "foundation/MissingValue.h"
#include "platform/DbfTable.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "tests/common/TestFiles.h"

#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <vector>

namespace {

namespace fs = std::filesystem;
using session::editing::SearchOptions;

// Each test gets a fresh folder holding a table with one field of each type the tests touch,
// filled with three cases whose TEXT memos carry the search targets; the table is left posted and
// on case 1.
class FieldEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testfiles::freshFolder();
        file = folder / "CASES.DBF";
        // Each field is given as name, type letter, width and decimals; AGE's width of 3 and
        // SCORE's two decimals are what the typed-value checks below measure against.
        platform::DbfTable::create(file, {{"TEXT", 'M', 10, 0},
                                          {"NAME", 'C', 8, 0},
                                          {"AGE", 'N', 3, 0},
                                          {"SCORE", 'N', 8, 2},
                                          {"INCOME", 'B', 8, 0},
                                          {"BORN", 'D', 8, 0},
                                          {"OK", 'L', 1, 0},
                                          {"COUNT", 'I', 4, 0},
                                          {"DOC", 'W', 4, 0}});
        t.open(file);
        // The first text mixes capitals with "category", the second has a CRLF line break and the
        // third has "Catalogue" and "cats", so each search option has a hit to take or to skip.
        for (const char* text : {"Cat and cat; category. CAT!", "the cat sat\r\non the mat", "Catalogue: cat, cats"}) {
            t.append();
            t.setText("TEXT", text);
        }
        // One post after all three appends; first() then puts every test on case 1.
        t.post();
        t.first();
    }

    // The texts as stored: the table closed and read again (then reopened on its case).
    std::vector<std::string> texts()
    {
        // The case is remembered only while the table is open; 0 marks a closed table, which is
        // reopened but not moved.
        const std::int64_t at = t.isOpen() ? t.recNo() : 0;
        // Only one handle is open on the file while it is read back.
        t.close();
        platform::DbfTable back;
        back.open(file, platform::DbfOpenMode::ReadOnly);
        std::vector<std::string> r;
        for (back.first(); !back.eof(); back.next()) r.push_back(back.text("TEXT"));
        back.close();
        t.open(file);
        if (at > 0) t.go(at);
        return r;
    }

    fs::path folder, file;
    platform::DbfTable t;
    // Passed to every find and replace call along with the options.
    engine::Tokenizer words;
};

TEST_F(FieldEditingTest, FindHonoursWholeWordMatchCaseAndDirection)
{
    const QString text = "Cat and cat; category. CAT!";
    // Each entry is the options {matchCase, wholeWord, down}, the start offset and the expected
    // start of the hit, with -1 for none. In the text, Cat is at 0, cat at 8, category at 13, CAT
    // at 23, and the length is 27. Searching down from 1 skips "Cat" at 0 and finds 8. Searching
    // back from 27 finds CAT at 23, while from 22 it passes over category, which is not a whole
    // word, and lands on 8.
    const struct {
        SearchOptions o;
        qsizetype from;
        qsizetype hit;
    } cases[] = {
        {{false, false, true}, 0, 0},   {{false, false, true}, 1, 8},  {{true, false, true}, 0, 8},
        {{true, false, true}, 9, 13},   {{false, true, true}, 9, 23},  {{true, true, true}, 9, -1},
        {{false, true, false}, 27, 23}, {{false, true, false}, 22, 8}, {{true, true, false}, 27, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(session::editing::findText(text, "cat", c.from, c.o, words), c.hit)
            << c.o.matchCase << c.o.wholeWord << c.o.down << " from " << c.from;
}

TEST_F(FieldEditingTest, ReplaceAllFromTheMiddleChangesThisAndTheFollowingCasesOnly)
{
    t.next(); // the second case, caret after "the "
    const int field = t.fieldIndex("TEXT");
    // The current case's text and caret 4 go in with the table, so the search begins at that
    // case's "cat" at offset 4 and carries on through case 3. Case 1, before the caret's case, is
    // never reached. The options are any case, whole word, down.
    const auto result = session::editing::replaceAcrossCases(t, field, session::editing::fieldText(t, field), 4, "cat",
                                                             "dog", {false, true, true}, words);
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(t.recNo(), 3); // on the last case changed
    EXPECT_EQ(t.state(), platform::DbfState::Browse);
    // Whole word: "cats", "Catalogue" and "category" stay; the first case is untouched.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Cat and cat; category. CAT!", "the dog sat\r\non the mat",
                                                 "Catalogue: dog, cats"}));
}

// With match case and no whole word, the "Cat" at the start of case 1 and the one inside
// "Catalogue" are replaced, which gives "Dogalogue". "cat", "CAT" and all of case 2 stay, so the
// count is 2.
TEST_F(FieldEditingTest, ReplaceAllWithMatchCaseAcrossEveryCase)
{
    const int field = t.fieldIndex("TEXT");
    const auto result = session::editing::replaceAcrossCases(t, field, session::editing::fieldText(t, field), 0, "Cat",
                                                             "Dog", {true, false, true}, words);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Dog and cat; category. CAT!", "the cat sat\r\non the mat",
                                                 "Dogalogue: cat, cats"}));
}

TEST_F(FieldEditingTest, FindMovesOnToTheNextCaseWithAHitOrComesBack)
{
    const int field = t.fieldIndex("TEXT");
    // Starting on case 1, which has no whole-word "mat", the search moves to case 2 and returns
    // the offset there: 20, because "\r\n" counts as two characters.
    const auto hit = session::editing::findInLaterCases(t, field, "mat", {true, true, true}, words);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, 20);
    EXPECT_EQ(t.recNo(), 2);
    // Whole word and any case, in every case moved to.
    const auto cats = session::editing::findInLaterCases(t, field, "CATS", {false, true, true}, words);
    ASSERT_TRUE(cats.has_value());
    EXPECT_EQ(*cats, 16);
    EXPECT_EQ(t.recNo(), 3);
    t.go(2);
    // "Catalogue" holds "catalog" but not as a whole word, so no later case has a hit and the
    // table is put back on case 2.
    EXPECT_FALSE(session::editing::findInLaterCases(t, field, "catalog", {false, true, true}, words).has_value());
    EXPECT_EQ(t.recNo(), 2); // back where it started
}

TEST_F(FieldEditingTest, ARefusedPostKeepsTheTableConsistent)
{
    // The fixture's handle is closed, so the file is open only read-only for the replace; texts()
    // later finds t closed and reopens it without moving.
    t.close();
    platform::DbfTable readOnly;
    readOnly.open(file, platform::DbfOpenMode::ReadOnly);
    readOnly.first();
    const int field = readOnly.fieldIndex("TEXT");
    const auto result = session::editing::replaceAcrossCases(
        readOnly, field, session::editing::fieldText(readOnly, field), 0, "cat", "dog", {false, false, true}, words);
    // On a read-only table the replace reports an error, counts nothing and leaves the table in
    // Browse.
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(readOnly.state(), platform::DbfState::Browse);
    readOnly.close();
    // Reading the file back shows case 1 unchanged.
    EXPECT_EQ(texts()[0], "Cat and cat; category. CAT!");
}

TEST_F(FieldEditingTest, ReplaceInARichTextFieldKeepsItsFormatting)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("A cat ");
    c.insertText("and a bold cat", bold);
    const int field = t.fieldIndex("DOC");
    // The RTF bytes go into case 1's DOC field and are posted, so the replace reads them from the
    // table, and fieldText yields only the plain text.
    t.setBytes(field, platform::rtf::writeRtf(doc));
    t.post();
    EXPECT_EQ(session::editing::fieldText(t, field), "A cat and a bold cat");
    const auto result = session::editing::replaceAcrossCases(t, field, session::editing::fieldText(t, field), 0, "cat",
                                                             "dog", {false, true, true}, words);
    EXPECT_EQ(result.count, 2);
    // Go to case 1 again before reading the replaced bytes.
    t.go(1);
    QTextDocument back;
    platform::rtf::readRtfInto(t.bytes(field), back);
    EXPECT_EQ(back.toPlainText(), "A dog and a bold dog");
    QTextCursor at(&back);
    // A cursor's charFormat is that of the character before it, so at the end it gives the last
    // "dog", which must still be bold.
    at.setPosition(static_cast<int>(back.toPlainText().size()));
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(FieldEditingTest, TypedValuesAreCheckedPerFieldTypeBeforeTheyReachTheTable)
{
    // Each entry is the field, the typed text, whether it is accepted and, when accepted, what
    // text() gives after the post. "yes" comes back as "T", and 29 February passes only in a leap
    // year.
    const struct {
        const char* field;
        const char* typed;
        bool accepted;
        const char* stored; // text() afterwards when accepted
    } cases[] = {
        {"AGE", "42", true, "42"},
        {"AGE", "4x", false, ""},
        {"AGE", "4.5", false, ""},   // an integer field
        {"AGE", "12345", false, ""}, // too wide for N 3
        {"SCORE", "3.25", true, "3.25"},
        {"SCORE", "abc", false, ""},
        {"BORN", "2024-02-29", true, "2024-02-29"},
        {"BORN", "2023-02-29", false, ""},
        {"BORN", "yesterday", false, ""},
        {"OK", "yes", true, "T"},
        {"OK", "maybe", false, ""},
        {"NAME", "Anna", true, "Anna"},
        {"NAME", "Much too long", false, ""},
        {"COUNT", "-7", true, "-7"},
    };
    for (const auto& c : cases) {
        // Every entry starts from case 1, so a value accepted earlier in the list is the "before"
        // of a later rejected one, such as "42" for "4x".
        t.go(1);
        const int f = t.fieldIndex(c.field);
        const std::string before = t.text(f);
        const std::string error = session::editing::setFieldValue(t, f, c.typed);
        EXPECT_EQ(error.empty(), c.accepted) << c.field << " " << c.typed << ": " << error;
        if (c.accepted) {
            EXPECT_EQ(session::editing::postRecord(t), "");
            EXPECT_EQ(t.text(f), c.stored) << c.field;
        } else {
            // A rejection's message starts with "Invalid", or mentions "too long" for a value
            // wider than its field.
            EXPECT_TRUE(error.rfind("Invalid", 0) == 0 || error.find("too long") != std::string::npos) << error;
            EXPECT_EQ(t.text(f), before) << c.field;
            // Cancel drops whatever the rejected set left pending before the next entry.
            t.cancel();
        }
    }
}

TEST_F(FieldEditingTest, EmptiedNumbersGetTheMissingValuesWhichTheGridShowsBlank)
{
    // INCOME (type B) and COUNT (type I) hold missing-value sentinels; AGE is N 3.
    const int income = t.fieldIndex("INCOME"), count = t.fieldIndex("COUNT"), age = t.fieldIndex("AGE");
    EXPECT_EQ(session::editing::setFieldValue(t, income, ""), "");
    // A lone blank counts as empty.
    EXPECT_EQ(session::editing::setFieldValue(t, count, " "), "");
    EXPECT_EQ(session::editing::setFieldValue(t, age, ""), ""); // N 3 cannot hold the sentinel: left blank
    EXPECT_EQ(session::editing::postRecord(t), "");
    EXPECT_EQ(t.number(income), MissingValue);
    EXPECT_EQ(t.number(count), double(MissingInteger));
    // N 3 keeps no number at all.
    EXPECT_FALSE(t.number(age).has_value());
    // Whether sentinel or blank, all three show as empty in the grid, while TEXT shows its memo.
    for (int f : {income, count, age}) EXPECT_EQ(session::editing::gridValue(t, f, nullptr), "") << f;
    EXPECT_EQ(session::editing::gridValue(t, t.fieldIndex("TEXT"), nullptr), "Cat and cat; category. CAT!");
}

} // namespace
