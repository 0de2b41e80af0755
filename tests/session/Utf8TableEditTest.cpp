// A table whose texts are UTF-8 edited and widened as the program does:
// typed texts checked against the field's length in bytes and stored whole,
// replace-all across cases, and new variables appended to the table.
#include "engine/Tokenizer.h"
#include "engine/XBaseHelpers.h"
#include "platform/DbfTable.h"
#include "session/FieldEditing.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Builds a FoxPro table marked UTF-8 with a memo TEXT and a four-byte character NAME: three
// records, each with "γάτα" once in TEXT and "Ωα" (four bytes, filling the field) in NAME.
fs::path makeGreekTable(const fs::path& folder)
{
    const fs::path file = folder / "CASES.DBF";
    platform::DbfTable::create(file, {{"TEXT", 'M', 10, 0}, {"NAME", 'C', 4, 0}}, platform::DbfFormat::FoxPro,
                               platform::dbf::kUtf8);
    platform::DbfTable t;
    t.open(file);
    for (const char* text : {"Η γάτα και ο σκύλος", "Москва и γάτα", "Łódź 😀 γάτα"}) {
        t.append();
        t.setText("TEXT", text);
        t.setText("NAME", "Ωα");
        t.post();
    }
    return file;
}

} // namespace

TEST(Utf8TableEdit, TypedTextsAreCheckedInBytesAndStoredWhole)
{
    const fs::path file = makeGreekTable(testfiles::freshFolder());
    platform::DbfTable t;
    t.open(file);
    const struct {
        const char* field;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"NAME", "ΩΩ", true},   // four bytes in a field of four
        {"NAME", "ΩΩΩ", false}, // six
        {"NAME", "a😀", false},  // five
        {"NAME", "😀", true},    // four
        {"TEXT", "Łódź — Ελλάδα — Москва 😀", true},
    };
    for (const auto& c : cases) {
        // Each case starts again at record 1; an accepted case has reopened the table, and a
        // refused one has cancelled its edit.
        t.go(1);
        const int f = t.fieldIndex(c.field);
        // Kept so a refused text can be shown to leave the stored value untouched.
        const std::string before = t.text(f);
        const std::string error = session::editing::setFieldValue(t, f, c.typed);
        EXPECT_EQ(error.empty(), c.accepted) << c.typed << ": " << error;
        // Reopening reads from the file, so the comparison shows the whole typed text reached disk
        // and was not only held in the record buffer.
        if (c.accepted) {
            EXPECT_EQ(session::editing::postRecord(t), "");
            t.close();
            t.open(file);
            t.go(1);
            EXPECT_EQ(t.text(f), c.typed);
        } else {
            // The refusal is worded in UTF-8 bytes, not characters, which is why "a😀" (two
            // characters, five bytes) is refused while "😀" (four bytes) fits.
            EXPECT_NE(error.find("bytes of UTF-8"), std::string::npos) << error;
            t.cancel();
            EXPECT_EQ(t.text(f), before);
        }
    }
}

TEST(Utf8TableEdit, ReplaceAllAcrossCasesKeepsEveryScript)
{
    const fs::path file = makeGreekTable(testfiles::freshFolder());
    platform::DbfTable t;
    t.open(file);
    t.first();
    const int text = t.fieldIndex("TEXT");
    session::editing::SearchOptions options;
    options.wholeWord = true;
    const engine::Tokenizer words;
    // Searches from offset 0 of the first record's text through the later records; with wholeWord
    // each record's single "γάτα" is replaced, so the count is one per record, three in all.
    const auto result = session::editing::replaceAcrossCases(t, text, QString::fromStdString(t.text(text)), 0,
                                                             QString::fromUtf8("γάτα"), "Katze", options, words);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.error, "");
    t.close();
    // Reopened read-only so the check reads what the replace wrote, record by record.
    t.open(file, platform::DbfOpenMode::ReadOnly);
    std::vector<std::string> texts;
    for (t.first(); !t.eof(); t.next()) texts.push_back(t.text(text));
    EXPECT_EQ(texts, (std::vector<std::string>{"Η Katze και ο σκύλος", "Москва и Katze", "Łódź 😀 Katze"}));
}

// Keyword variables appended to a UTF-8 table: the table is widened in
// place, keeps its mark and reads back as before.
TEST(Utf8TableEdit, AppendedVariablesKeepTheTableUtf8)
{
    const fs::path folder = testfiles::freshFolder();
    const fs::path file = makeGreekTable(folder);
    // Widens the table by two numeric fields of width 5; the checks below expect the UTF-8 mark
    // both in the file and in the reopened table, and four fields.
    engine::AddDbfFields(file, {"WORD1", "WORD2"}, 'N', 5, 0, {});
    EXPECT_EQ(platform::dbf::codePageOfTable(file), "utf-8");
    platform::DbfTable t;
    t.open(file);
    EXPECT_EQ(t.codePage(), "utf-8");
    ASSERT_EQ(t.fieldCount(), 4);
    // Records 2 and 3 hold Cyrillic, Polish and emoji text, so reading them after the widening
    // shows the existing bytes were carried over.
    t.go(2);
    EXPECT_EQ(t.text("TEXT"), "Москва и γάτα");
    EXPECT_EQ(t.text("NAME"), "Ωα");
    // The new field takes a value and posts, so the widened record layout is writable as well as
    // readable.
    t.setNumber("WORD1", 2);
    t.post();
    t.go(3);
    EXPECT_EQ(t.text("TEXT"), "Łódź 😀 γάτα");
}
