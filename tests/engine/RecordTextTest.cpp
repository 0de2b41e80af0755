/*
 * Checks how record text is extracted: rich text is decoded and, when a code list is set, reduced
 * to the coded segments or stripped of them; plain bytes are read in the table's code page.
 * Fixtures are read from the test data folder, and `coded` builds the options for a code
 * restriction. Highlight ranges are checked for sorting and merging, and record fields are read by
 * name from a DBF table without changing the record.
 */
#include "engine/RecordText.h"

#include "platform/DbfTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Reads a fixture as raw bytes; a missing file gives an empty string.
std::string fixture(const char* name)
{
    std::ifstream in(std::filesystem::path(LEXITRAK_TEST_DATA) / "rtf" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Code lists are written with a comma before and after each code, as the cases below use them.
Options coded(bool keep, const char* codes)
{
    Options o;
    o.CodedOnly = true;
    o.KeepCodedSegments = keep;
    o.CodeList = codes;
    return o;
}

} // namespace

TEST(RecordText, CodedSegmentsKeptOrDropped)
{
    const std::string rtf = fixture("Coded.rtf");
    const std::string all = "Interview 12.\r\nI love my new job, but the commute is awful.\r\n"
                            "My colleagues are great and well paid. The caf\u00E9 is fine.\r\n";
    const struct {
        const char* name;
        Options options;
        std::string text;
    } cases[] = {
        {"not restricted", Options{}, all},
        {"keep one code", coded(true, ",STRESS,"), "\r\nthe commute is awful"},
        {"keep, in text order", coded(true, ",STRESS,JOY,"),
         "\r\nlove my new job\r\nthe commute is awful\r\nMy colleagues are great"},
        {"keep overlapping codes merged", coded(true, ",JOY,MONEY,"),
         "\r\nlove my new job\r\nMy colleagues are great and well paid"},
        {"drop", coded(false, ",JOY,"),
         "Interview 12.\r\nI , but the commute is awful.\r\n and well paid. The caf\u00E9 is fine.\r\n"},
        {"keep, code not used", coded(true, ",ANGER,"), ""},
        {"drop, code not used: the text stays", coded(false, ",ANGER,"), all},
        {"a code is not matched by a part of it", coded(true, ",JO,"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(richTextOfBlob(rtf, c.options), c.text);
    }
    EXPECT_EQ(richTextOfBlob(fixture("Uncoded.rtf"), coded(false, ",JOY,")), "Nothing was coded in this answer.\r\n");
    // Keeping codes from a text with none gives nothing, while dropping leaves it whole.
    EXPECT_EQ(richTextOfBlob(fixture("Uncoded.rtf"), coded(true, ",JOY,")), "");
    EXPECT_EQ(richTextOfBlob("", Options{}), "");
    EXPECT_EQ(richTextOfBlob("plain caf\xE9", Options{}), "plain caf\u00E9"); // not rich text: cp1252 read
}

TEST(RecordText, MergeHighlightRanges)
{
    std::vector<TextRange> r{{30, 5}, {0, 10}, {5, 3}, {10, 4}, {40, 1}, {33, 10}};
    MergeHighlightRanges(r);
    // Ranges are {start, length}: {0,10}, {5,3} and {10,4} merge into {0,14}, since a range
    // starting where another ends joins it; {30,5}, {33,10} and {40,1} become {30,13}.
    EXPECT_EQ(r, (std::vector<TextRange>{{0, 14}, {30, 13}}));
}

TEST(RecordText, FieldsOfTheCurrentRecord)
{
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "CODED.DBF";
    // A character, a memo and a general field, so each reading path is used.
    platform::DbfTable::create(file, {{"NAME", 'C', 20, 0}, {"NOTES", 'M', 0, 0}, {"DOC", 'G', 0, 0}});
    platform::DbfTable table;
    table.open(file);
    const std::string rtf = fixture("Coded.rtf");
    table.append();
    table.setText("NAME", "Ann  ");
    table.setText("NOTES", "plain notes");
    table.setBytes(table.fieldIndex("DOC"), rtf);
    table.post();
    table.append();
    table.setText("NOTES", rtf); // rich text kept in a memo
    table.setBytes(table.fieldIndex("DOC"), "caf\xE9 au lait");
    table.post();

    table.first();
    const Options keep = coded(true, ",STRESS,");
    // Trailing blanks of a character field are dropped.
    EXPECT_EQ(GetRecordText(table, "NAME", keep), "Ann");
    // The field name is matched without regard to case; plain text is returned as is even under a
    // code restriction.
    EXPECT_EQ(GetRecordText(table, "notes", keep), "plain notes");
    EXPECT_EQ(GetRecordText(table, "DOC", keep), "\r\nthe commute is awful");
    EXPECT_EQ(GetRecordText(table, "MISSING", keep), "");
    // Dropping all three codes removes every coded span of the fixture.
    EXPECT_EQ(GetRecordText(table, "DOC", coded(false, ",JOY,MONEY,STRESS,")),
              "Interview 12.\r\nI , but .\r\n. The caf\u00E9 is fine.\r\n");
    EXPECT_EQ(table.bytes(table.fieldIndex("DOC")), rtf); // the record keeps its segments
    EXPECT_EQ(table.state(), platform::DbfState::Browse);

    table.next();
    // Rich text stored in a memo is decoded and restricted like that in a general field.
    EXPECT_EQ(GetRecordText(table, "NOTES", keep), "\r\nthe commute is awful");
    EXPECT_EQ(GetRecordText(table, "DOC", Options{}), "caf\u00E9 au lait"); // plain bytes in the table's code page
}
