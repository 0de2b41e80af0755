/*
 * Exercises the host tool that turns a CSV file or a folder of text files into a DBF table with
 * its description files, and that prepares the index and settings files before starting the main
 * program. The CSV tests pin quoting, line-break and delimiter rules. The import tests trace field
 * types and widths, the coding of coded columns, encoding detection, characters cp1252 cannot
 * hold, the UTF-8 table mode, and refusals that leave the folder untouched. The run tests use a
 * shell script as the program, point the settings folder at LEXITRAK_WINDIR and swap the program
 * folder around the call.
 */
#include "common/HeaderFieldName.h"
#include "common/TestFiles.h"
#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tools/lexitrak-host/Csv.h"
#include "tools/lexitrak-host/HostImport.h"
#include "tools/lexitrak-host/HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;
using host::CsvRow;

namespace {

using testfiles::freshFolder;

// Binary mode writes the bytes exactly as given, so CR LF pairs and stray bytes reach the file
// untranslated.
void writeAll(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

// Each case parses a whole text into rows: quotes allow commas, doubled quotes and line breaks
// inside a field, blanks around a bare field are kept, a quote inside a bare field is literal, a
// leading byte-order mark is dropped, and an empty line gives a row with no fields.
TEST(Csv, ReadsRfc4180)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<CsvRow> rows;
    } cases[] = {
        {"plain, CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"no final line break, LF", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"quoted comma", "\"x, y\",z\n", {{"x, y", "z"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"line breaks inside quotes",
         "\"one\r\ntwo\nthree\",4\r\nnext,5\r\n",
         {{"one\r\ntwo\nthree", "4"}, {"next", "5"}}},
        {"empty fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}},
        {"byte-order mark and UTF-8", "\xEF\xBB\xBFna\xC3\xAFve,\xE2\x82\xAC\n", {{"naïve", "€"}}},
        {"blanks kept", " a , b \n", {{" a ", " b "}}},
        {"quote inside a bare field", "5\" disk,x\n", {{"5\" disk", "x"}}},
        {"empty line", "a\n\nb\n", {{"a"}, {}, {"b"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::parseCsv(c.text), c.rows) << c.name;

    // With a tab as delimiter, the comma is ordinary text.
    EXPECT_EQ(host::parseCsv("a\tb,c\n", '\t'), (std::vector<CsvRow>{{"a", "b,c"}}));
    // A tab on the first line with a comma only on the second gives a tab; one comma and one tab
    // on the same first line give a comma.
    EXPECT_EQ(host::guessDelimiter("a\tb\n1,5\t2"), '\t');
    EXPECT_EQ(host::guessDelimiter("a,b\tc\n"), ',');
    try {
        host::parseCsv("a,b\n\"open,\nnever closed\n");
        ADD_FAILURE() << "an unclosed quote was accepted";
    } catch (const host::CsvError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

// One CSV with a quoted two-line answer, a doubled quote, an empty score and a zip with leading
// zeros is imported, then read back field by field and through the engine's description reader.
TEST(HostImport, MakesTheTableAndItsDescriptionFiles)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "survey.csv", "id,Answer text,region,score,zip,note\r\n"
                                 "1,\"I liked it, mostly.\r\nSecond line.\",North,3.5,007,plain\r\n"
                                 "2,Nothing to say,South,-2,010,\r\n"
                                 "3,\"Très \"\"bien\"\"\",North,,123,x\r\n");
    // "Answer text" becomes a text column, "region" a coded one, and false leaves an existing
    // table in place.
    host::ImportOptions options{dir / "survey.csv", dir / "SURVEY.DBF", {"Answer text"}, {"region"}, false};
    const host::ImportResult r = host::importTable(options);
    EXPECT_EQ(r.records, 3);

    // The header is uppercased, blanks become underscores and names are cut to ten characters
    // (ANSWER_TEX); the text column becomes a memo. Numbers take the width of their longest value:
    // SCORE is 4 wide with one decimal because of "3.5" and "-2.0". ZIP stays character because
    // "007" is not read as a number. REGION is coded, so one digit holds its codes.
    struct Expect {
        const char* name;
        char type;
        int length;
        int decimals;
    } expect[] = {{"ID", 'N', 1, 0},    {"ANSWER_TEX", 'M', 10, 0}, {"REGION", 'N', 1, 0},
                  {"SCORE", 'N', 4, 1}, {"ZIP", 'C', 3, 0},         {"NOTE", 'C', 5, 0}};
    platform::DbfTable t;
    t.open(dir / "SURVEY.DBF", platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(t.fieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(t.fieldDef(i).name, expect[i].name);
        EXPECT_EQ(t.fieldDef(i).type, expect[i].type) << expect[i].name;
        EXPECT_EQ(t.fieldDef(i).length, expect[i].length) << expect[i].name;
        EXPECT_EQ(t.fieldDef(i).decimals, expect[i].decimals) << expect[i].name;
    }
    t.first();
    EXPECT_EQ(t.text("ANSWER_TEX"), "I liked it, mostly.\r\nSecond line.");
    // The coded column stores North as 1 and South as 2; the texts live on as labels.
    EXPECT_EQ(t.text("REGION"), "1");
    EXPECT_EQ(t.text("SCORE"), "3.5");
    EXPECT_EQ(t.text("ZIP"), "007");
    t.next();
    EXPECT_EQ(t.text("REGION"), "2");
    // "-2" is written with the field's one decimal.
    EXPECT_EQ(t.text("SCORE"), "-2.0");
    t.next();
    EXPECT_EQ(t.text("ANSWER_TEX"), "Très \"bien\"");
    // An empty value in a numeric column is stored blank, not as zero.
    EXPECT_TRUE(t.isBlank(t.fieldIndex("SCORE")));
    t.close();

    // The program's own reader finds the labels.
    engine::VariableInfos infos;
    // The engine's reader sees the original header as ANSWER_TEX's label and maps REGION's codes
    // to their texts; SCORE, not coded, has no label line (-1) and no missing value.
    infos.readDescriptions(dir / "SURVEY.DBF");
    EXPECT_EQ(infos.LoadVariableInfo("ANSWER_TEX").VarLabel, "Answer text");
    infos.LoadVariableInfo("REGION");
    EXPECT_EQ(infos.ValueToLabel("2", "REGION"), "South");
    EXPECT_EQ(infos.ValueLabels("REGION"), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(infos.LoadVariableInfo("SCORE").LabelLine, -1);
    EXPECT_TRUE(infos.LoadVariableInfo("SCORE").Missing1.empty());
    EXPECT_EQ(testfiles::readBytes(dir / "SURVEY.STR").substr(0, 9), "1111111\r\n");

    // An existing table is only replaced when asked.
    const std::string before = testfiles::readBytes(dir / "SURVEY.DBF");
    writeAll(dir / "other.csv", "text\nhello\n");
    options = {dir / "other.csv", dir / "SURVEY.DBF", {"text"}, {}, false};
    // Without replace, an existing table makes the import throw, and the bytes kept above show the
    // old table was not touched.
    EXPECT_THROW(host::importTable(options), std::runtime_error);
    EXPECT_EQ(testfiles::readBytes(dir / "SURVEY.DBF"), before);
    options.replace = true;
    EXPECT_EQ(host::importTable(options).records, 1);
    // The replacement has no coded column, so no value-label file is left beside the new table.
    EXPECT_FALSE(fs::exists(dir / "SURVEY.VLB")); // no coded column any more

    // A text column absent from the header is refused, and no table is created.
    options = {dir / "other.csv", dir / "X.DBF", {"missing"}, {}, false};
    EXPECT_THROW(host::importTable(options), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir / "X.DBF"));
}

TEST(HostImport, NumbersOfACodedColumnAreCodedInNumericOrder)
{
    // Values as they stand in the file, and the order their codes must take:
    // numbers by value (negative, decimals, "1.0" beside "1"), then texts;
    // "007" is a text, not the number 7.
    const std::vector<std::string> values = {"10", "2", "1", "11", "-3", "2.5", "x", "007", "1.0", "0", "100", "2"};
    const std::vector<std::string> order = {"-3", "0", "1", "1.0", "2", "2.5", "10", "11", "100", "007", "x"};
    const fs::path dir = freshFolder();
    std::string csv = "grade\r\n";
    for (const std::string& v : values) csv += v + "\r\n";
    writeAll(dir / "grades.csv", csv);
    // The column is coded only; twelve values with "2" twice give eleven codes, so the field is
    // two digits wide.
    const host::ImportResult r = host::importTable({dir / "grades.csv", dir / "GRADES.DBF", {}, {"grade"}, false});
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].labels, order);

    platform::DbfTable t;
    t.open(dir / "GRADES.DBF", platform::DbfOpenMode::ReadOnly);
    EXPECT_EQ(t.fieldDef(0).length, 2);
    std::size_t row = 0;
    for (t.first(); !t.eof(); t.next(), ++row) {
        ASSERT_LT(row, values.size());
        // A row's expected code is its value's position in order plus one: "2" is fifth, so both
        // rows holding it read 5.
        const auto code = std::find(order.begin(), order.end(), values[row]) - order.begin() + 1;
        EXPECT_EQ(t.text("GRADE"), std::to_string(code)) << values[row];
    }
    EXPECT_EQ(row, values.size());
    t.close();
    engine::VariableInfos infos;
    infos.readDescriptions(dir / "GRADES.DBF");
    infos.LoadVariableInfo("GRADE");
    // Labels turn a code back into the value as it stood: code 3 is "1" and code 7 is "10".
    EXPECT_EQ(infos.ValueToLabel("3", "GRADE"), "1");
    EXPECT_EQ(infos.ValueToLabel("7", "GRADE"), "10");
}

// Only files ending in .txt, in any letter case, become cases; "skip.md" is ignored.
TEST(HostImport, AFolderOfTextFilesGivesOneCaseEach)
{
    const fs::path dir = freshFolder();
    fs::create_directories(dir / "docs");
    writeAll(dir / "docs" / "b.txt", "second\ndocument");
    writeAll(dir / "docs" / "a.TXT", "first");
    writeAll(dir / "docs" / "skip.md", "not a case");
    // "BODY" names the text field; FILE is added by the import and holds each file's name.
    const host::ImportResult r = host::importTable({dir / "docs", dir / "DOCS.DBF", {"BODY"}, {}, false});
    EXPECT_EQ(r.records, 2);
    platform::DbfTable t;
    t.open(dir / "DOCS.DBF");
    t.first();
    // a.TXT comes first although b.txt was written first, and FILE holds the name without its
    // extension.
    EXPECT_EQ(t.text("FILE"), "a");
    EXPECT_EQ(t.text("BODY"), "first");
    t.next();
    EXPECT_EQ(t.text("BODY"), "second\ndocument");
}

// The text of a field in every record, read back through the table's code page.
std::vector<std::string> columnOf(const fs::path& table, const char* field)
{
    platform::DbfTable t;
    t.open(table, platform::DbfOpenMode::ReadOnly);
    std::vector<std::string> texts;
    for (t.first(); !t.eof(); t.next()) texts.push_back(t.text(field));
    return texts;
}

// Notes are joined with line breaks so one find can search them all.
std::string joined(const std::vector<std::string>& notes)
{
    std::string all;
    for (const std::string& n : notes) all += n + "\n";
    return all;
}

// The message of the import's refusal; empty when it went through.
std::string refusal(const host::ImportOptions& options)
{
    // Any exception counts as a refusal; its message is returned so parts of it can be matched.
    try {
        host::importTable(options);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(HostImport, ReadsTheDataInTheEncodingItIsIn)
{
    // A little-endian UTF-16 file with its mark, built from bytes; the length is given because the
    // text holds zero bytes.
    const std::string utf16le = std::string("\xFF\xFE", 2) + std::string("I\0D\0,\0A\0N\0S\0W\0E\0R\0\n\0"
                                                                         "1\0,\0"
                                                                         "n\0\xEF\0v\0\xE9\0 \0\xAC\x20\n\0",
                                                                         38);
    std::string utf16be = "\xFE\xFF";
    // Swaps each byte pair after the two-byte mark, giving the big-endian form of the same text.
    for (std::size_t i = 2; i + 1 < utf16le.size(); i += 2) (utf16be += utf16le[i + 1]) += utf16le[i];
    // An empty encoding makes the import detect it, while a named one overrides detection. The
    // expected phrase is sought in the refusal, or in the notes when the import goes through. A
    // byte that is not valid UTF-8 is refused with its line, column and hex value unless UTF-8 is
    // named; then that byte is read as cp1252 and the same place is noted.
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::vector<std::string> answers; // read back from the table; empty: refused
        const char* said;                 // in the refusal or the notes
    } cases[] = {
        {"clean UTF-8",
         "ID,ANSWER\n1,The caf\xC3\xA9 was great\n2,\xE2\x80\x9C"
         "fine\xE2\x80\x9D\n",
         "",
         {"The caf\u00E9 was great", "\u201Cfine\u201D"},
         ""},
        {"UTF-8 with a stray byte",
         "ID,ANSWER\n1,The caf\xC3\xA9 was great\n2,Na\xEFve pricing\n",
         "",
         {},
         "line 3, column 5 (EF)"},
        {"the stray byte read as cp1252 when UTF-8 is named",
         "ID,ANSWER\n1,The caf\xC3\xA9 was great\n2,Na\xEFve pricing\n",
         "utf-8",
         {"The caf\u00E9 was great", "Na\u00EFve pricing"},
         "line 3, column 5 (EF)"},
        {"the whole file as cp1252 when named", "ID,ANSWER\n1,caf\xC3\xA9\n", "cp1252", {"caf\u00C3\u00A9"}, ""},
        {"cp1252 without a UTF-8 character", "ID,ANSWER\n1,caf\xE9 \x80\n", "", {"caf\u00E9 \u20AC"}, "read as cp1252"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFID,ANSWER\n1,na\xC3\xAFve\n", "", {"na\u00EFve"}, ""},
        {"UTF-16 LE byte-order mark", utf16le, "", {"n\u00EFv\u00E9 \u20AC"}, ""},
        {"UTF-16 BE byte-order mark", utf16be, "", {"n\u00EFv\u00E9 \u20AC"}, ""},
        {"UTF-16 without a byte-order mark", utf16le.substr(2), "", {}, "UTF-16 without a byte-order mark"},
        {"UTF-16 without a mark when named", utf16le.substr(2), "utf-16le", {"n\u00EFv\u00E9 \u20AC"}, ""},
        {"cp850 when named", "ID,ANSWER\n1,\x82t\x82\n", "cp850", {"\u00E9t\u00E9"}, ""},
        {"an unknown encoding", "ID,ANSWER\n1,x\n", "klingon", {}, "Unknown encoding klingon"},
    };
    for (const Case& c : cases) {
        const fs::path dir = freshFolder();
        writeAll(dir / "m.csv", c.bytes);
        host::ImportOptions options{dir / "m.csv", dir / "M.DBF", {"ANSWER"}, {}, false};
        options.encoding = c.encoding;
        // A refused case leaves the folder holding only the source file.
        if (c.answers.empty()) {
            EXPECT_NE(refusal(options).find(c.said), std::string::npos) << c.name << ": " << refusal(options);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.name;
            continue;
        }
        host::ImportResult r;
        ASSERT_NO_THROW(r = host::importTable(options)) << c.name << ": " << refusal(options);
        EXPECT_EQ(columnOf(dir / "M.DBF", "ANSWER"), c.answers) << c.name;
        // ID must have as many values as ANSWER, so no row was lost or added.
        EXPECT_EQ(columnOf(dir / "M.DBF", "ID").size(), c.answers.size()) << c.name;
        EXPECT_NE(joined(r.notes).find(c.said), std::string::npos) << c.name << ": " << joined(r.notes);
    }
}

TEST(HostImport, CharactersTheTableCannotHoldAreListedAndStoredOnlyWhenAccepted)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "l.csv", "ID,REGION,NAME,ANSWER\n"
                            "1,\xC5\x81\xC3\xB3"
                            "d\xC5\xBA,Ana,\xC5\x81ukasz liked it \xF0\x9F\x98\x80\n"
                            "2,North,Ren\xC3\xA9\xE2\x82\xAC,plain caf\xC3\xA9\n"
                            "3,North,Zolt\xC3\xA1n,\"first line\r\nsecond \xC5\x91 line\"\n"
                            "4,South,Pe\xC5\x91,fine\n");
    host::ImportOptions options{dir / "l.csv", dir / "L.DBF", {"ANSWER"}, {"REGION"}, false};
    const std::string said = refusal(options);
    for (const char* part :
         {"4 characters in 3 records", "(cp1252)", "line 2 (ANSWER, character 1): \"\u0141\" U+0141",
          "line 2 (ANSWER, character 17): \"\U0001F600\" U+1F600", "line 5 (ANSWER, character 8): \"\u0151\" U+0151",
          "line 6 (NAME, character 3): \"\u0151\" U+0151", "--utf8", "--accept-loss"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " not in: " << said;
    // The refusal comes before any table, memo or description file is written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // nothing written

    // With acceptLoss each such character is stored as "?" and the count moves into the notes.
    options.acceptLoss = true;
    const host::ImportResult r = host::importTable(options);
    EXPECT_NE(joined(r.notes).find("4 characters in 3 records"), std::string::npos) << joined(r.notes);
    EXPECT_EQ(columnOf(dir / "L.DBF", "ANSWER"), (std::vector<std::string>{"?ukasz liked it ?", "plain caf\u00E9",
                                                                           "first line\r\nsecond ? line", "fine"}));
    EXPECT_EQ(columnOf(dir / "L.DBF", "NAME"),
              (std::vector<std::string>{"Ana", "Ren\u00E9\u20AC", "Zolt\u00E1n", "Pe?"}));
    // The second field's labels keep the character the table could not hold.
    EXPECT_EQ(r.fields[1].labels,
              (std::vector<std::string>{"North", "South", "\u0141\u00F3d\u017A"})); // labels keep it

    // A folder of text files: the place is the file's line, or its name.
    fs::create_directories(dir / "docs");
    // In a folder import the place is the file and its line; a character in a file's own name is
    // reported against the name.
    writeAll(dir / "docs" / "a.txt", "ok\n\xC5\x81odz");
    writeAll(dir / "docs" / "\xC5\x81.txt", "ok");
    const std::string folderSaid = refusal({dir / "docs", dir / "D.DBF", {}, {}, false});
    for (const char* part : {"2 characters in 2 records", "a.txt line 2, character 1: \"\u0141\"",
                             "the name of \u0141.txt, character 1: \"\u0141\""})
        EXPECT_NE(folderSaid.find(part), std::string::npos) << part << " not in: " << folderSaid;
}

// The values of a field as an independent reader (python3-dbfread) reads
// them in UTF-8; empty when it is not installed.
std::vector<std::string> dbfreadColumn(const fs::path& table, const char* field)
{
    // Returns nothing when python3 or dbfread is missing, so the caller skips the comparison; a
    // failed run gives one element that cannot equal the expected values.
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) return {};
    const fs::path out = table.parent_path() / "dbfread.out";
    // Each value is followed by a '\x1e' byte, so line breaks inside memo texts survive the split
    // below.
    const std::string command =
        "/usr/bin/python3 -c \"import dbfread, sys; open(sys.argv[3], 'w', encoding='utf-8').write("
        "''.join(r[sys.argv[2]] + '\\x1e' for r in dbfread.DBF(sys.argv[1], encoding='utf-8')))\" '" +
        table.string() + "' " + field + " '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) return {"dbfread failed"};
    std::vector<std::string> values;
    std::string all = testfiles::readBytes(out), value;
    // Every value ends in a separator, so the last one is pushed too and nothing is left over.
    for (const char c : all) {
        if (c != '\x1e') value += c;
        else values.push_back(std::exchange(value, {}));
    }
    return values;
}

// What cp1252 cannot hold, a UTF-8 table holds: every character kept, the
// table marked so that other readers read it as UTF-8, and a later cp1252
// table of that name loses the mark.
TEST(HostImport, AUtf8TableKeepsEveryCharacter)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "l.csv", "ID,REGION,NAME,ANSWER\n"
                            "1,\xC5\x81\xC3\xB3"
                            "d\xC5\xBA,Ana,\xC5\x81ukasz liked it \xF0\x9F\x98\x80\n"
                            "2,North,Ren\xC3\xA9\xE2\x82\xAC,\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1\n"
                            "3,North,Zolt\xC3\xA1n,\"first line\r\nsecond \xC5\x91 line\"\n"
                            "4,South,\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0,fine\n");
    host::ImportOptions options{dir / "l.csv", dir / "L.DBF", {"ANSWER"}, {"REGION"}, false};
    // Texts are stored as UTF-8, and an L.CPG file holding "UTF-8" is written and named in the
    // notes.
    options.utf8Table = true;
    const host::ImportResult r = host::importTable(options);
    EXPECT_NE(joined(r.notes).find("L.CPG"), std::string::npos) << joined(r.notes);
    const std::vector<std::string> answers = {"\u0141ukasz liked it \U0001F600", "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1",
                                              "first line\r\nsecond \u0151 line", "fine"};
    const std::vector<std::string> names = {"Ana", "Ren\u00E9\u20AC", "Zolt\u00E1n",
                                            "\u041C\u043E\u0441\u043A\u0432\u0430"};
    EXPECT_EQ(columnOf(dir / "L.DBF", "ANSWER"), answers);
    EXPECT_EQ(columnOf(dir / "L.DBF", "NAME"), names);
    EXPECT_EQ(testfiles::readBytes(dir / "L.CPG"), "UTF-8");
    // Byte 29 of the header stays zero for the UTF-8 table; the cp1252 import below sets it to 3.
    EXPECT_EQ(testfiles::readBytes(dir / "L.DBF")[29], '\0');
    // The character field is as long as its longest value in bytes ("Москва": 12).
    EXPECT_EQ(r.fields[2].length, 12);
    // Compared with the outside reader only when it is installed.
    if (const auto read = dbfreadColumn(dir / "L.DBF", "ANSWER"); !read.empty()) {
        EXPECT_EQ(read, answers);
        EXPECT_EQ(dbfreadColumn(dir / "L.DBF", "NAME"), names);
    }

    // Imported again in cp1252, the table loses its .CPG file with its UTF-8.
    writeAll(dir / "plain.csv", "ANSWER\nplain caf\xC3\xA9\n");
    // The last option, true, lets the import replace the UTF-8 table.
    host::ImportOptions again{dir / "plain.csv", dir / "L.DBF", {"ANSWER"}, {}, true};
    host::importTable(again);
    EXPECT_FALSE(fs::exists(dir / "L.CPG"));
    EXPECT_EQ(testfiles::readBytes(dir / "L.DBF")[29], '\x03');
    EXPECT_EQ(columnOf(dir / "L.DBF", "ANSWER"), (std::vector<std::string>{"plain caf\u00E9"}));
}

// An unwritable target folder is refused with its path and a reason; a missing folder, a file in a
// folder's place and /sys are tried.
TEST(HostImport, NamesTheFolderItCannotWriteTo)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "d.csv", "TEXT\nhello\n");
    struct Case {
        fs::path folder;
        const char* reason;
    } cases[] = {
        {dir / "missing", "it does not exist"},
        {dir / "d.csv", "it is not a folder"},
        {"/sys", "permission denied"}, // no new files there, not even for the superuser
    };
    for (const Case& c : cases) {
        // /sys is skipped where it does not exist.
        if (c.folder == "/sys" && ::access("/sys", F_OK) != 0) continue;
        const std::string said = refusal({dir / "d.csv", c.folder / "T.DBF", {"TEXT"}, {}, false});
        EXPECT_EQ(said, "Cannot write to the folder " + c.folder.string() + ": " + c.reason);
    }
    // The superuser would pass the permission check, so the locked folder is tried only for other
    // users.
    if (::geteuid() != 0) { // permissions hold for others than the superuser
        fs::create_directories(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(refusal({dir / "d.csv", dir / "locked" / "T.DBF", {"TEXT"}, {}, false}),
                  "Cannot write to the folder " + (dir / "locked").string() + ": permission denied");
        // Full rights are given back so the folder is left writable after the check.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

// Imports a small table, runs a shell script as the program through runProgram, then checks its
// arguments, its output path, the settings file and the index.
TEST(HostRun, WritesTheHostFilesAndStartsTheProgram)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "d.csv", "TEXT,GROUP\nhello world,a\nbye,b\n");
    host::importTable({dir / "d.csv", dir / "DATA.DBF", {"TEXT"}, {"GROUP"}, false});

    // The settings file is written under LEXITRAK_WINDIR, where Numer32.ini is read back below.
    setenv("LEXITRAK_WINDIR", (dir / "windows").c_str(), 1);
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "lexitrak";
    // The script records its arguments in its own folder, leaves an output file and exits with 3,
    // which runProgram must pass on.
    writeAll(program, "#!/bin/sh\n"
                      "cd \"$(dirname \"$0\")\"\n"
                      "printf '%s|' \"$@\" > args.txt\n"
                      "echo report > LEXITRAK.OUT\n"
                      "exit 3\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path oldProgramFolder = platform::folders::programFolder();
    // The program folder points at bin only for the call and is restored right after it; the
    // reported output path is in bin.
    platform::folders::setProgramFolder(bin);

    const host::RunOptions options{dir / "DATA.DBF", {"TEXT"}, {"GROUP"}};
    std::ostringstream out;
    EXPECT_EQ(host::runProgram(options, program, out), 3);
    platform::folders::setProgramFolder(oldProgramFolder);

    // The arguments are the table, the text fields, "/" and the variables, the split that
    // CommandLine reads.
    EXPECT_EQ(testfiles::readBytes(bin / "args.txt"), (dir / "DATA.DBF").string() + "|TEXT|/|GROUP|");
    EXPECT_NE(out.str().find((bin / "LEXITRAK.OUT").string()), std::string::npos) << out.str();

    platform::IniFile settings(dir / "windows" / "Numer32.ini");
    // The settings name the index, which keeps record order over undeleted records, so both
    // records count.
    EXPECT_EQ(settings.readString("Lexitrak", "IndexName"), "DATA.IDX");
    platform::DbfTable t;
    t.open(dir / "DATA.DBF");
    t.openIndex(dir / "DATA.IDX");
    t.setOrder(1);
    EXPECT_EQ(t.activeIndex()->key, "RECNO()");
    EXPECT_EQ(t.activeIndex()->condition, "!DELETED()");
    EXPECT_EQ(t.keyCount(), 2);
    t.close();

    // A filter left in the index by the program is kept for the next run.
    t.open(dir / "DATA.DBF");
    // Writes a tag whose condition adds a filter on GROUP to the deleted-record test.
    t.createIndex(dir / "DATA.IDX", {"DATA", "RECNO()", "(GROUP=1) .AND. !DELETED()", false});
    t.close();
    // Preparing the files again, without running the program, must keep that condition.
    host::prepareHostFiles(options);
    t.open(dir / "DATA.DBF");
    t.openIndex(dir / "DATA.IDX");
    EXPECT_EQ(t.indexTags().at(0).condition, "(GROUP=1) .AND. !DELETED()");
    t.close();

    // An unknown field, or a numeric field named as text, throws.
    EXPECT_THROW(host::prepareHostFiles({dir / "DATA.DBF", {"NOPE"}, {}}), std::runtime_error);
    EXPECT_THROW(host::prepareHostFiles({dir / "DATA.DBF", {"GROUP"}, {}}), std::runtime_error); // not text
    // With no variables the arguments carry no "/".
    EXPECT_EQ(host::programArguments({dir / "DATA.DBF", {"TEXT"}, {}}),
              (std::vector<std::string>{(dir / "DATA.DBF").string(), "TEXT"}));
}

// The names typed on the command line are UTF-8; the table's are in its code page.
TEST(HostRun, FieldNamesWithLettersOutsideAsciiAreMatched)
{
    const fs::path dir = freshFolder();
    setenv("LEXITRAK_WINDIR", (dir / "windows").c_str(), 1);
    // Each case writes the third field's name as raw header bytes with a different driver byte, so
    // the UTF-8 name typed by the user has to be matched against each encoding.
    const struct Case {
        unsigned char driver;
        std::string bytes; // GRÖßE
    } cases[] = {{0x03, "GR\xD6\xDF"
                        "E"},
                 {0x02, "GR\x99\xE1"
                        "E"},
                 {0x01, "GR\x99\xE1"
                        "E"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.driver));
        const fs::path table = dir / "DATA.DBF";
        platform::DbfTable::create(table, {{"ID", 'N', 3, 0}, {"ANSWER", 'C', 20, 0}, {"SIZE", 'N', 2, 0}});
        // The field is created as SIZE and renamed in the header, so only the name bytes and the
        // driver byte differ between cases.
        testfiles::setHeaderFieldName(table, 2, c.bytes, c.driver);
        EXPECT_NO_THROW(host::prepareHostFiles({table, {"ANSWER"}, {"GRÖßE"}}));
        try {
            host::prepareHostFiles({table, {"TEXT"}, {}});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // The error lists the table's fields, with the renamed one shown in UTF-8.
            EXPECT_STREQ(e.what(), "The table has no field TEXT (its fields: ID, ANSWER, GRÖßE)");
        }
        // The index written by the successful call is removed so the next case starts without it.
        fs::remove(dir / "DATA.IDX");
    }
}

TEST(HostCommand, ImportsFromTheCommandLine)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "d.tsv", "text\tn\nsome words\t1\n");
    // The command-line tool runs as a separate process, so its exit status is what the checks see.
    const std::string host = std::string(LEXITRAK_PROGRAM_DIR) + "/lexitrak-host";
    const std::string command = "'" + host + "' import '" + (dir / "d.tsv").string() + "' '" +
                                (dir / "T.DBF").string() + "' --text text > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    platform::DbfTable t;
    t.open(dir / "T.DBF");
    EXPECT_EQ(t.text("TEXT"), "some words");
    EXPECT_EQ(t.text("N"), "1");
    // Without a target table the command fails.
    EXPECT_NE(std::system(("'" + host + "' import '" + (dir / "d.tsv").string() + "' 2>/dev/null").c_str()), 0);

    // What cannot be read or stored as it is stops the import unless the user chooses.
    writeAll(dir / "m.csv", "ID,ANSWER\n1,caf\xC3\xA9\n2,Na\xEFve \xC5\x81\n");
    // Each run first removes M.DBF, so a success cannot be left over from an earlier call.
    const auto import = [&](const std::string& options) {
        fs::remove(dir / "M.DBF");
        return std::system(("'" + host + "' import '" + (dir / "m.csv").string() + "' '" + (dir / "M.DBF").string() +
                            "' --text ANSWER " + options + " > /dev/null 2>&1")
                               .c_str());
    };
    // Record 2 has both a byte that is not UTF-8 and a character cp1252 cannot hold; naming utf-8
    // settles only the first, and --encoding without a value fails.
    EXPECT_NE(import(""), 0);
    EXPECT_NE(import("--encoding utf-8"), 0);
    EXPECT_FALSE(fs::exists(dir / "M.DBF"));
    EXPECT_NE(import("--accept-loss --encoding"), 0);
    // Both choices together let the import through, storing "?" for the character.
    EXPECT_EQ(import("--encoding utf-8 --accept-loss"), 0);
    platform::DbfTable m;
    m.open(dir / "M.DBF");
    m.go(2);
    EXPECT_EQ(m.text("ANSWER"), "Na\u00EFve ?");
    m.close();
    // --utf8 keeps the character instead of replacing it.
    EXPECT_EQ(import("--encoding utf-8 --utf8"), 0);
    m.open(dir / "M.DBF");
    m.go(2);
    EXPECT_EQ(m.text("ANSWER"), "Na\u00EFve \u0141");
}

} // namespace
