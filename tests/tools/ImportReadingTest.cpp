// How the import reads a data file: where a line ends, which encoding the
// bytes are in, and what it says about either.
#include "common/TestFiles.h"
#include "platform/DbfTable.h"
#include "tools/lexitrak-host/Csv.h"
#include "tools/lexitrak-host/HostImport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each line is followed by "\n", so {"a", "b"} gives "a\nb\n" and an empty list gives an empty
// string; a phrase can then be looked for across all the notes at once.
std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(CsvLines, CrLfAndCrLfEndALineInsideQuotesAsOutside)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::vector<std::size_t>> lines; // of each field
    } cases[] = {
        {"CR", "ID,T\r1,\"a\rb\"\r2,c\r", {{1, 1}, {2, 2}, {4, 4}}},
        {"LF", "ID,T\n1,\"a\nb\"\n2,c\n", {{1, 1}, {2, 2}, {4, 4}}},
        {"CR LF", "ID,T\r\n1,\"a\r\nb\"\r\n2,c\r\n", {{1, 1}, {2, 2}, {4, 4}}},
        {"all three in one field", "ID,T\n1,\"a\rb\nc\r\nd\"\n2,c\n", {{1, 1}, {2, 2}, {6, 6}}},
        {"a field after the break", "\"a\rb\",c\rd,e\r", {{1, 2}, {3, 3}}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<std::size_t>> lines;
        // The line of each field goes to the out-parameter; the parsed fields that are returned
        // are not needed here.
        host::parseCsv(c.text, ',', &lines);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// What the import said: its refusal, or its notes; and the answers stored.
struct Outcome {
    // True only when importTable threw; then said holds its message instead of the notes.
    bool refused = false;
    std::string said;
    std::vector<std::string> answers;
    // Every column is followed by a space, the last one too, so the expected strings end in a
    // space.
    std::string fields; // "ID:N ANSWER:M "
};

// A refused import returns before the table is opened, so answers stays empty. Otherwise the
// ANSWER field of every record is read back in table order.
Outcome import(const host::ImportOptions& options)
{
    Outcome o;
    try {
        const host::ImportResult r = host::importTable(options);
        o.said = joined(r.notes);
        for (const auto& f : r.fields) o.fields += f.column + ":" + f.type + " ";
    } catch (const std::exception& e) {
        o.refused = true;
        o.said = e.what();
        return o;
    }
    platform::DbfTable t;
    t.open(options.table, platform::DbfOpenMode::ReadOnly);
    for (t.first(); !t.eof(); t.next()) o.answers.push_back(t.text("ANSWER"));
    return o;
}

// Each case writes its bytes to a fresh folder and imports them with ANSWER as the text column.
// The lengths 2, 20 and 12 are passed explicitly because the UTF-16 bytes hold zero bytes, and a
// string built from a plain char pointer would end at the first of them.
TEST(ImportReading, TheEncodingIsWeighedAndNamedAndPlacesCountLinesAsTheyAre)
{
    // A lone surrogate in UTF-16 LE: one unit of two bytes.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("I\0D\0,\0A\0N\0S\0W\0E\0R\0\n\0", 20) +
                              std::string("1\0,\0x\0\x00\xD8y\0\n\0", 12);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> answers; // read back; empty: refused
        std::vector<const char*> said;    // in the refusal or the notes
    } cases[] = {
        {"a character after a lone CR in quotes",
         "ID,NOTE,ANSWER\r1,\"na\",\"line one\rline two\"\r2,\"nb\",\"ok \xCE\xA9 here\"\r",
         {},
         {"line 4 (ANSWER, character 4)"}},
        {"cp1252 whose only high bytes pair as UTF-8",
         "ID,ANSWER\n1,Gru\xDF\x93\n",
         {"Gru\u00DF\u201C"},
         {"read as cp1252", "would be rare ones"}},
        {"cp1252 letters and a pair that would be a rare letter",
         "ID,ANSWER\n1,caf\xE9 cr\xE8me \xE0 la Gru\xDF\x93\n",
         {"caf\u00E9 cr\u00E8me \u00E0 la Gru\u00DF\u201C"},
         {"read as cp1252"}},
        {"UTF-8 on evidence with characters cp1252 lacks",
         "ID,ANSWER\n1,\xC5\x81\xC3\xB3"
         "d\xC5\xBA\n",
         {},
         {"read as UTF-8", "--encoding cp1252", "line 2 (ANSWER, character 1)"}},
        {"a stray unit of UTF-16", utf16, {}, {"1 unit of two bytes that is not"}},
        {"a second byte-order mark",
         "\xEF\xBB\xBF\xEF\xBB\xBFID,ANSWER\n1,x\n",
         {"x"},
         {"second byte-order mark (U+FEFF)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testfiles::freshFolder();
        testfiles::writeBytes(dir / "m.csv", c.bytes);
        // The output table is M.DBF in the same folder, and ANSWER is the only text column.
        const Outcome o = import({dir / "m.csv", dir / "M.DBF", {"ANSWER"}, {}, false});
        // An import must be refused exactly when the case expects no answers.
        EXPECT_EQ(o.refused, c.answers.empty()) << o.said;
        EXPECT_EQ(o.answers, c.answers);
        if (o.refused) {
            EXPECT_FALSE(fs::exists(dir / "M.DBF")) << "a refused import wrote its table";
        }
        // Each phrase only has to occur somewhere in the notes or the refusal; their order is not
        // checked.
        for (const char* part : c.said)
            EXPECT_NE(o.said.find(part), std::string::npos) << part << " not in: " << o.said;
    }
}

// A delimiter of 0 leaves the import to find one in the header row. In "commas, a semicolon
// quoted" the quoted "I;D" is one column name. In "named as it is", naming ';' splits
// "ID,X;ANSWER" into the columns "ID,X" and "ANSWER", so the record gives "b". The two other named
// cases are refused because the named delimiter leaves no column called exactly ANSWER.
TEST(ImportReading, TheDelimiterIsFoundInTheHeaderRowOrNamedAndSaid)
{
    const struct {
        const char* name;
        std::string bytes;
        char named; // 0: found
        std::vector<std::string> answers;
        const char* fields;
        const char* said;
    } cases[] = {
        {"semicolons, decimal commas",
         "ID;ANSWER;SCORE;CODE\n1;gut, sehr;3,5;1,2,3\n2;schlecht;-2;4\n",
         0,
         {"gut, sehr", "schlecht"},
         "ID:N ANSWER:M SCORE:N CODE:C ",
         "separated by semicolons"},
        {"pipes", "ID|ANSWER\n1|a, b; c\n", 0, {"a, b; c"}, "ID:N ANSWER:M ", "separated by pipes"},
        {"tabs in a .csv", "ID\tANSWER\n1\tx,y\n", 0, {"x,y"}, "ID:N ANSWER:M ", "separated by tabs"},
        {"commas, a semicolon quoted", "\"I;D\",ANSWER\n1,x;y\n", 0, {"x;y"}, "I;D:N ANSWER:M ", "separated by commas"},
        {"a decimal comma in a comma file is no number",
         "ID,ANSWER,SCORE\n1,x,\"3,5\"\n",
         0,
         {"x"},
         "ID:N ANSWER:M SCORE:C ",
         "separated by commas"},
        {"named", "ID;ANSWER,X\n1;a,b\n", ',', {}, "", "no column ANSWER"},
        {"named against the first row", "ID,ANSWER;X\n1,a;b\n", ';', {}, "", "no column ANSWER"},
        {"named as it is",
         "ID,X;ANSWER\n1,a;b\n",
         ';',
         {"b"},
         "ID,X:C ANSWER:M ",
         "separated by semicolons (as named)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testfiles::freshFolder();
        testfiles::writeBytes(dir / "d.csv", c.bytes);
        host::ImportOptions options{dir / "d.csv", dir / "D.DBF", {"ANSWER"}, {}, false};
        options.delimiter = c.named;
        const Outcome o = import(options);
        // Refused cases expect no answers and an empty field list, because import() returns before
        // it fills either of them.
        EXPECT_EQ(o.answers, c.answers) << o.said;
        EXPECT_EQ(o.fields, c.fields);
        EXPECT_NE(o.said.find(c.said), std::string::npos) << o.said;
    }
    // A decimal comma is read as the number it is.
    const fs::path dir = testfiles::freshFolder("decimal comma");
    testfiles::writeBytes(dir / "d.csv", "ID;ANSWER;SCORE\n1;a;3,5\n2;b;-12,25\n");
    // The second record's "-12,25" checks a negative decimal comma as well as "3,5".
    ASSERT_NO_THROW(host::importTable({dir / "d.csv", dir / "D.DBF", {"ANSWER"}, {}, false}));
    platform::DbfTable t;
    t.open(dir / "D.DBF", platform::DbfOpenMode::ReadOnly);
    std::vector<double> scores;
    // std::stod reads the decimal point of the C locale, so this only passes if the table stores
    // the numbers as 3.5 and -12.25.
    for (t.first(); !t.eof(); t.next()) scores.push_back(std::stod(t.text("SCORE")));
    EXPECT_EQ(scores, (std::vector<double>{3.5, -12.25}));
}

} // namespace
