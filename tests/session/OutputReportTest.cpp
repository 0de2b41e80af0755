// The report to the host, section by section, byte for byte.
#include "session/OutputReport.h"

#include "common/TestFiles.h"
#include "engine/Options.h"
#include "foundation/NumberFormat.h"
#include "platform/TextCodec.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using namespace session;
using Lines = std::vector<std::string>;

namespace {

// A grid of `dataColumns` columns headed C1, C2, ... with one row "WORD" whose cells are 1, 2, ...
ReportGrid numberedGrid(int dataColumns)
{
    // Row 0 is the header row and row 1 the data row. Each begins with its label cell, which is
    // empty for the header, so 15 data columns make rows of 16 cells.
    ReportGrid g;
    g.Rows = {{""}, {"WORD"}};
    for (int c = 1; c <= dataColumns; ++c) {
        g.Rows[0].push_back("C" + std::to_string(c));
        g.Rows[1].push_back(std::to_string(c));
    }
    return g;
}

TEST(OutputReportGrid, ThreeColumnsMakeOnePageWithoutPageLine)
{
    ReportGrid g;
    // The report is the title, a blank, the header line, a blank and the data lines. Labels are
    // right-aligned in 15 places. Each data column is 10 wide, with values right-aligned to end
    // three blanks before the column's end, so "  2" and "7" print alike. Headers are centred,
    // with an odd blank going to the right, as "FREQUENCY " shows.
    g.Rows = {{"", "FREQUENCY", "% SHOWED", "NB CASES"}, {"GOOD", "7", " 38.9%", "3"}, {"WAIT", "  2", "11.1%", "2"}};
    const Lines expected = {
        " Frequency table of Included words sorted by Word", "",
        "               FREQUENCY  % SHOWED  NB CASES ",     "",
        "           GOOD      7     38.9%         3   ",     "           WAIT      2     11.1%         2   ",
    };
    EXPECT_EQ(GridToReport(g, FrequencyTitle("Included", "Word")), expected);
}

TEST(OutputReportGrid, FifteenColumnsFitOnePageSixteenMakeTwo)
{
    // Fifteen data columns give 15 + 15 × 10 = 165 characters a line and no page line; the last
    // 10, from 155, hold "15" right-aligned with three trailing blanks.
    const Lines fifteen = GridToReport(numberedGrid(15), "T");
    ASSERT_EQ(fifteen.size(), 5u);
    // A two-character header centres as four blanks, the header and four blanks; three-character
    // ones such as C10 put the odd blank on the right.
    EXPECT_EQ(fifteen[2], std::string(15, ' ') + "    C1        C2        C3        C4        C5        C6    "
                                                 "    C7        C8        C9       C10       C11       C12    "
                                                 "   C13       C14       C15    ");
    EXPECT_EQ(fifteen[4].size(), 15u + 15 * 10);
    EXPECT_EQ(fifteen[4].substr(155), "     15   ");

    // Sixteen columns split into pages of 15, giving 13 lines. Each page gets its "Page n of 2"
    // line and its own header. The label column repeats on page 2, and the title appears only
    // once.
    const Lines sixteen = GridToReport(numberedGrid(16), "T");
    const Lines expectedTail = {
        "", "    Page 2 of 2", "", std::string(15, ' ') + "   C16    ", "", "           WORD     16   ",
    };
    ASSERT_EQ(sixteen.size(), 2u + 5u + expectedTail.size());
    EXPECT_EQ(Lines(sixteen.begin(), sixteen.begin() + 4), (Lines{"T", "", "    Page 1 of 2", ""}));
    // Page 1's data line is the same as the fifteen-column one.
    EXPECT_EQ(sixteen[6], fifteen[4]);
    EXPECT_EQ(Lines(sixteen.begin() + 7, sixteen.end()), expectedTail);
}

TEST(OutputReportGrid, HeadersAreCentredAndLongValuesWidenTheirColumn)
{
    ReportGrid g;
    g.Rows = {{"", "ABCDEFGHIJKL", "SHORT"}, {"AVERYLONGKEYWORDINDEED", "1", "123456789"}, {"B", "5", "22"}};
    const Lines expected = {
        "T",
        "",
        // A 12-character header keeps its first 9 and a blank; the label its first 15.
        "               ABCDEFGHI     SHORT    ",
        "",
        // A 9-character value is written whole after a blank: its column is
        // three wider on the page.
        "AVERYLONGKEYWOR      1    123456789   ",
        "              B      5           22   ",
    };
    // The widened column is 13 wide: 9 for the value, one blank before and three after. Its header
    // SHORT centres in those 13, and row B's 22 ends at the same right edge.
    EXPECT_EQ(GridToReport(g, "T"), expected);
}

// The crosstab's long headers and a value as wide as its column: the headers
// keep their first characters, and a blank stands between every two fields.
TEST(OutputReportGrid, CrosstabFieldsKeepABlankBetweenThem)
{
    // "22032.0" fills all seven value places, so its column takes a leading blank and is 11 wide.
    // "Transfield Path" is cut to its first 10 characters and a blank, and "Changer Abcdef", in a
    // 10-wide column, to 9 and a blank. The header row's label cell stands right-aligned in 14
    // with a blank after it.
    ReportGrid g;
    g.Rows = {{"KEYWORD", "Transfield Path", "Changer Abcdef"}, {"NEGATIVE", "22032.0", "1.0"}};
    const Lines expected = {
        "T", "", "       KEYWORD Transfield Changer A ", "", "       NEGATIVE 22032.0       1.0   ",
    };
    EXPECT_EQ(GridToReport(g, "T"), expected);
}

TEST(OutputReportGrid, SubtitleFollowsEveryPageHeading)
{
    const Lines lines = GridToReport(numberedGrid(16), "T", "Sub");
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6), (Lines{"T", "", "    Page 1 of 2", "", " Sub", ""}));
    EXPECT_EQ(Lines(lines.begin() + 9, lines.begin() + 13), (Lines{"", "    Page 2 of 2", "", " Sub"}));
}

TEST(OutputReportKwic, LinesOfTheListing)
{
    const std::string last35 = "exactly thirty-five characters!!!!!";
    const std::string before50 = "fifteen chars, " + last35;
    // The left context is 50 characters long so that only its last 35 fit its column.
    ASSERT_EQ(before50.size(), 50u);
    ReportGrid g;
    g.Rows = {
        {"RECNO", "", "KEYWORD", "", "GROUP", "VARIABLE"},
        {"12", before50, "good", "food and a long wait", "1", "ANSWER"},
        {"  3", "short", "wine", "", "22", " REMARK "},
    };
    // Case numbers right-align in five places followed by two blanks, so leading blanks make no
    // difference. The left context right-aligns and the right context left-aligns in 35. The
    // keyword stands left-aligned in seven after two blanks. GROUP and VARIABLE take their
    // header's width, and " REMARK " lays out just like "ANSWER", so surrounding blanks are
    // dropped.
    const Lines expected = {
        "Key-Word-in-context for GOOD sorted by Case number",
        "",
        // Column widths: KEYWORD 7 (+2), GROUP 5, VARIABLE 8.
        " RECNO " + std::string(35, ' ') + " KEYWORD " + std::string(35, ' ') + " GROUP" + " VARIABLE",
        "",
        "   12  " + last35 + "  GOOD   " + "food and a long wait" + std::string(15, ' ') + "   1  " + "  ANSWER ",
        "    3  " + std::string(30, ' ') + "short" + "  WINE   " + std::string(35, ' ') + "  22  " + "  REMARK ",
    };
    const Lines lines = WriteKwicToOutput(g, KwicTitle("GOOD", "Case number"), true);
    EXPECT_EQ(lines, expected);
    // Case-sensitive analysis: the keyword as it stands.
    EXPECT_NE(WriteKwicToOutput(g, "T", false)[4].find("  good  "), std::string::npos);
}

TEST(OutputReportKwic, WideCaseNumbersAndManyColumnsAreWrittenWhole)
{
    ReportGrid g;
    // Case number 1234567 has seven digits, more than the five places RECNO gives.
    g.Rows = {{"RECNO", "", "KEYWORD", ""}, {"1234567", "left", "W", "right"}, {"8", "l", "W", "r"}};
    for (int v = 1; v <= 22; ++v) { // more crosstab variables than the listing once measured
        g.Rows[0].push_back("V" + std::to_string(v));
        g.Rows[1].push_back(std::to_string(100 * v));
        g.Rows[2].push_back("x");
    }
    const Lines lines = WriteKwicToOutput(g, "T", true);
    ASSERT_EQ(lines.size(), 6u);
    // The seven digits are written whole after one blank, and every row's case-number column grows
    // with them.
    EXPECT_EQ(lines[4].substr(0, 8), " 1234567");
    EXPECT_EQ(lines[5].substr(0, 8), "    8   ");
    // Every line the same length; the last variable's values whole.
    EXPECT_EQ(lines[2].size(), lines[4].size());
    // All 22 variable columns are laid out: the last holds 2200 whole, and the other row's "x"
    // ends at the same line length.
    EXPECT_EQ(lines[4].substr(lines[4].size() - 5), " 2200");
    EXPECT_EQ(lines[5].substr(lines[5].size() - 5), "  x  ");
}

TEST(OutputReportHeader, OptionLines)
{
    engine::Options o;
    // With substitution and exclusion off, both lists print as None whatever file names are set,
    // and an empty ValidChar2 adds no line.
    o.ChangeL = "/data/FOOD.CAT";
    o.ExclusionL = "/data/Default.exc";
    o.SubstitutionActive = o.ExclusionActive = false;
    o.ValidChar2.clear();
    EXPECT_EQ(ReportHeader("TEXTNOTES", o), (Lines{"KEYWORD FREQUENCY ANALYSIS: TEXTNOTES", "", " Options", "",
                                                   "   Categorization list: None", "    Exclusion list: None", ""}));

    o.SubstitutionActive = o.ExclusionActive = true;
    // Set together, these options add the six lines below the two lists, with ValidChar2 and
    // SkipSize feeding the valid-characters and "1/7" lines.
    o.InBraces = o.IgnoreBracket = o.InBracket = o.ProcessNumeric = o.SampleOnly = true;
    o.ValidChar2 = "_'-";
    o.SkipSize = 7;
    EXPECT_EQ(ReportHeader("ANSWER", o), (Lines{
                                             "KEYWORD FREQUENCY ANALYSIS: ANSWER",
                                             "",
                                             " Options",
                                             "",
                                             "   Categorization list: /data/FOOD.CAT",
                                             "    Exclusion list: /data/Default.exc",
                                             "    Words within braces have been excluded",
                                             "    Words within bracket have been excluded",
                                             "    Only words within square brackets have been included",
                                             "    Process numeric characters",
                                             "    Valid characters: _'-",
                                             "    Random sample of cases: 1/7",
                                             "",
                                         }));
}

TEST(OutputReportStatistics, FiveLinesOfCounts)
{
    // DropLeadingZero is shared state, so its value is saved here and restored at the end for the
    // tests that follow.
    const bool dropBefore = DropLeadingZero;
    DropLeadingZero = true; // as the discriminant analysis leaves it: the report keeps its zeros anyway
    ReportCounts c;
    c.WordsProcessed = 1000;
    c.CaseCount = 40;
    c.ExcludedCount = 120;
    c.ChangedCount = 3;
    c.IncludedTotal = 412.5; // rounds to the even 412
    c.NonExcludedTotal = 20;
    c.DistinctWordCount = 77;
    c.ElapsedTime = 2.5;
    // 1000 words over 40 cases give 25.0 a case; 20 non-excluded words over 40 cases give 0.5
    // included a record; and 1000 words in 2.5 seconds give 400 a second.
    EXPECT_EQ(WordCountStatistics(c), (Lines{
                                          " Word Count Statistics",
                                          "",
                                          "          Total words processed: 1000                 Number of cases: 40",
                                          "           Total words excluded: 120                   Words per case: 25.0",
                                          "            Total words changed: 3          Included words per record: 0.5",
                                          "           Total words included: 412                  Processing time: 2.5",
                                          "      Number of different words: 77                  Words per second: 400",
                                      }));

    // A run too short to time, and counts wider than their 10 characters.
    c.ElapsedTime = 0;
    c.WordsProcessed = 12345678901;
    const Lines lines = WordCountStatistics(c);
    // An 11-digit count is written whole and pushes the right-hand label one place along, and with
    // ElapsedTime 0 the rate shows 0.
    EXPECT_EQ(lines[2], "          Total words processed: 12345678901           Number of cases: 40");
    EXPECT_EQ(lines[6], "      Number of different words: 77                  Words per second: 0");
    DropLeadingZero = dropBefore;
}

// report.Options points at this object's own options, so a copy of the fixture would leave its
// report reading the original's options. Frequency is in the report from the start, while the
// crosstab and list grids wait for a test to put them in.
struct ReportFixture {
    engine::Options options;
    OutputReport report;
    ReportGrid frequency, crosstab, kwic;

    ReportFixture()
    {
        // É is in cp1252, so this name and the CAFÉ labels keep the report in that code page.
        options.ChangeL = "C:/Dict/Café.cat";
        options.ExclusionActive = false;
        options.ValidChar2.clear();
        report.TextFields = "TEXTNOTES";
        report.Options = &options;
        report.Counts.WordsProcessed = 10;
        report.Counts.CaseCount = 2;
        report.Counts.ElapsedTime = 1;
        frequency.Rows = {{"", "FREQUENCY"}, {"CAFÉ", "4"}};
        crosstab.Rows = {{"", "1"}, {"CAFÉ", "3"}};
        kwic.Rows = {{"RECNO", "", "KEYWORD", ""}, {"1", "a", "café", "b"}};
        report.Frequency = frequency;
        report.FrequencyTitle = "F";
        report.CrosstabTitle = "X";
        report.KwicTitle = "K";
    }
};

TEST(OutputReportFile, SectionsInOrderInTheWindowsCodePageWithCrLf)
{
    ReportFixture f;
    // With the dendrogram on, its lines follow the frequency table under a " Dendrogram" heading.
    f.report.Choices.OutputDendrogram = true;
    f.report.Dendrogram = {"tree"};
    // Crosstab and list ticked but never made: left out.
    const std::string bytes = OutputReportBytes(f.report);
    // 10 words over 2 cases give 5.0 a case, and 10 words in 1 second give 10 a second. É becomes
    // 0xE9 in the file name and 0xC9 in the uppercased label, and every line ends in CRLF.
    const std::string expected = "KEYWORD FREQUENCY ANALYSIS: TEXTNOTES\r\n\r\n Options\r\n\r\n"
                                 "   Categorization list: C:/Dict/Caf\xE9.cat\r\n"
                                 "    Exclusion list: None\r\n"
                                 "\r\n"
                                 " Word Count Statistics\r\n\r\n"
                                 "          Total words processed: 10                   Number of cases: 2\r\n"
                                 "           Total words excluded: 0                     Words per case: 5.0\r\n"
                                 "            Total words changed: 0          Included words per record: 0.0\r\n"
                                 "           Total words included: 0                    Processing time: 1.0\r\n"
                                 "      Number of different words: 0                   Words per second: 10\r\n"
                                 "\r\nF\r\n\r\n               FREQUENCY \r\n\r\n           CAF\xC9      4   \r\n"
                                 "\r\n Dendrogram\r\ntree\r\n";
    EXPECT_EQ(bytes, expected);

    // With the dendrogram, the frequency table and SaveLexitrak off, the report ends with the
    // crosstab and then the list, and the word count statistics are gone.
    f.report.Crosstab = f.crosstab;
    f.report.Kwic = f.kwic;
    f.report.Choices.OutputDendrogram = false;
    f.report.Choices.SaveLexitrak = false;
    f.report.Choices.SaveFrequencyMatrix = false;
    const std::string sections = OutputReportBytes(f.report);
    // The crosstab header "1" centres as four blanks before it and five after; in the list the
    // keyword café comes out uppercased, and "a" right-aligns in its 35 places.
    const std::string tail = "\r\nX\r\n\r\n                   1     \r\n\r\n           CAF\xC9      3   \r\n"
                             "\r\nK\r\n\r\n RECNO " +
                             std::string(35, ' ') + " KEYWORD " + std::string(35, ' ') + "\r\n\r\n   1   " +
                             std::string(34, ' ') + "a  CAF\xC9   b" + std::string(34, ' ') + "\r\n";
    ASSERT_GE(sections.size(), tail.size());
    EXPECT_EQ(sections.substr(sections.size() - tail.size()), tail);
    EXPECT_EQ(sections.find("Word Count"), std::string::npos);
}

// A report with a character cp1252 cannot hold, wherever it stands, is
// written whole in UTF-8 after its byte-order mark; the parts that hold such
// characters are named, so that the output dialog can say so for the
// sections ticked.
TEST(OutputReportFile, TextBeyondCp1252IsWrittenInUtf8WithItsByteOrderMark)
{
    // Each entry names where a character beyond cp1252 is put, the edit that puts it there, the
    // text to find in the report, and which of the four parts should be reported as holding it.
    struct Case {
        const char* where;
        std::function<void(ReportFixture&)> put;
        std::string expected; // in the report's text
        bool header, frequency, crosstab, kwic;
    };
    // The list's keyword is uppercased beyond ASCII too, so "łódź" is looked for as "ŁÓDŹ".
    const Case cases[] = {
        {"a frequency label", [](ReportFixture& f) { f.report.Frequency->Rows[1][0] = "ŁÓDŹ"; }, "ŁÓDŹ", false, true,
         false, false},
        {"a crosstab value label", [](ReportFixture& f) { f.report.Crosstab->Rows[0][1] = "Łódź"; }, "Łódź", false,
         false, true, false},
        {"a keyword in context", [](ReportFixture& f) { f.report.Kwic->Rows[1][2] = "łódź"; }, "ŁÓDŹ", false, false,
         false, true},
        {"the dictionary's file name", [](ReportFixture& f) { f.options.ChangeL = "C:/Dict/Ελλάδα.cat"; }, "Ελλάδα.cat",
         true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ReportFixture f;
        // The crosstab and list are put in so that every section the entries edit is in the
        // report.
        f.report.Crosstab = f.crosstab;
        f.report.Kwic = f.kwic;
        c.put(f);
        const std::string bytes = OutputReportBytes(f.report);
        ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
        const std::string text = bytes.substr(3);
        // After the byte-order mark come the report's lines joined with CRLF, unchanged.
        EXPECT_EQ(text, platform::text::joinLinesCrLf(OutputReportLines(f.report)));
        EXPECT_NE(text.find(c.expected), std::string::npos);
        EXPECT_NE(text.find("CAFÉ"), std::string::npos); // the rest in UTF-8 too
        EXPECT_EQ(text.find('?'), std::string::npos);

        const ReportBeyondCp1252 parts = PartsBeyondCp1252(f.report);
        EXPECT_EQ(parts.header, c.header);
        EXPECT_EQ(parts.frequency, c.frequency);
        EXPECT_EQ(parts.crosstab, c.crosstab);
        EXPECT_EQ(parts.kwic, c.kwic);
        // With default choices every part counts, so any one part holding such a character calls
        // for UTF-8.
        EXPECT_TRUE(parts.NeedsUtf8(OutputChoices{}));
        // Left out of the report, a section does not make it UTF-8.
        OutputChoices without;
        // Only the section holding the character is dropped; the header has no such switch here,
        // so the file name alone still calls for UTF-8.
        without.SaveFrequencyMatrix = !c.frequency;
        without.SaveCrossMatrix = !c.crosstab;
        without.SaveKwic = !c.kwic;
        EXPECT_EQ(parts.NeedsUtf8(without), c.header);
        // The same choices, given to the report, decide whether its bytes start with the
        // byte-order mark.
        f.report.Choices = without;
        EXPECT_EQ(OutputReportBytes(f.report).starts_with("\xEF\xBB\xBF"), c.header);
    }

    // A text cp1252 holds stays in cp1252, byte for byte.
    ReportFixture f;
    f.report.Crosstab = f.crosstab;
    f.report.Kwic = f.kwic;
    EXPECT_FALSE(PartsBeyondCp1252(f.report).NeedsUtf8(OutputChoices{}));
    // Without such a character, the bytes are the joined lines converted to cp1252, with no mark
    // in front.
    EXPECT_EQ(OutputReportBytes(f.report),
              platform::text::utf8ToCp1252(platform::text::joinLinesCrLf(OutputReportLines(f.report))));
    // The line of a list left out names the keyword.
    f.report.Kwic.reset();
    // With the list removed, its left-out line naming a keyword beyond cp1252 is enough to switch
    // the whole report to UTF-8.
    f.report.KwicLeftOut = KwicLeftOutLine("ŻÓŁW");
    EXPECT_TRUE(PartsBeyondCp1252(f.report).NeedsUtf8(OutputChoices{}));
    EXPECT_TRUE(OutputReportBytes(f.report).starts_with("\xEF\xBB\xBF"));
}

TEST(OutputReportFile, WrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    ReportFixture f;
    const fs::path file = folder / "LEXITRAK.OUT";
    // First comes a plain write into an existing folder, whose file must hold exactly
    // OutputReportBytes.
    ASSERT_TRUE(WriteOutputReport(file, f.report).ok);
    EXPECT_EQ(testfiles::readBytes(file), OutputReportBytes(f.report));

    // A report that cannot be put in place leaves neither it nor a temporary file.
    const fs::path blocked = folder / "sub" / "LEXITRAK.OUT";
    // Making "LEXITRAK.OUT/inside" turns the target name into a folder, so the report cannot be
    // put in its place.
    fs::create_directories(blocked / "inside");
    const platform::files::WriteResult r = WriteOutputReport(blocked, f.report);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    int entries = 0;
    // The target folder itself is not counted; anything else left in "sub", such as a temporary
    // file, would be.
    for (const auto& e : fs::directory_iterator(folder / "sub")) entries += e.path().filename() != "LEXITRAK.OUT";
    EXPECT_EQ(entries, 0);
    // The folder standing in the target's place, and its contents, are left as they were.
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

TEST(OutputReportGrid, FromATableModel)
{
    // A two-row model whose item (1,1) is never set.
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"", "FREQUENCY"});
    model.setItem(0, 0, new QStandardItem("GOOD"));
    model.setItem(0, 1, new QStandardItem("7"));
    model.setItem(1, 0, new QStandardItem("WAIT"));
    const ReportGrid g = GridFromModel(model);
    // The header labels become row 0, and the unset item reads as an empty cell.
    EXPECT_EQ(g.Rows, (std::vector<Lines>{{"", "FREQUENCY"}, {"GOOD", "7"}, {"WAIT", ""}}));
    // Asking for a row beyond the grid gives an empty string.
    EXPECT_EQ(g.Cell(5, 1), "");
}

} // namespace
