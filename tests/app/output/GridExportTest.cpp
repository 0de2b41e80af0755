/*
 * Tests the grid export code, which turns a session::StringTable into CSV, tab-separated, aligned
 * plain text, HTML or an xlsx workbook, and the dialog code that asks where to save it. The
 * GridText tests check the rendered strings directly. IsPlainNumber decides which cells count as
 * numbers, and ChooseGridFile maps a typed name and a filter index to a format and a final path.
 * The xlsx tests open the written workbook by running the external unzip tool and scanning its XML
 * parts with plain string searches, so they skip when unzip is absent. The last test drives
 * app::SaveTableToDisk through a scripted prompter that supplies the typed file names and records
 * each prompt shown.
 */
#include "session/GridExport.h"
#include "app/output/ExportDialog.h"

#include "common/TestFiles.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <map>

#include <QProcess>
#include <QStandardItemModel>

namespace {

namespace fs = std::filesystem;
using session::GridFileFormat;
using Rows = std::vector<std::vector<std::string>>;

// A header row and two rows; the second holds a cell with a quote, a comma,
// a line break and "<".
session::StringTable sample()
{
    // The "  12" cell carries leading spaces, and the output tests expect them gone (CSV
    // "LOVE,12"). The last cell is the one CSV must quote and HTML must escape.
    return session::StringTable(
        {{"Word", "Freq", "Note"}, {"LOVE", "  12", "2.5%"}, {"MONEY", "3.5", "He said \"no\", then\nleft <now>"}});
}

TEST(GridText, CsvQuotesAndHtmlEscapes)
{
    // Rows end in CRLF. Only the cell holding a quote, comma or line break is wrapped in quotes,
    // with inner quotes doubled; its bare "\n" stays inside the quoted field.
    EXPECT_EQ(session::GridText(sample(), GridFileFormat::Csv),
              "Word,Freq,Note\r\nLOVE,12,2.5%\r\nMONEY,3.5,\"He said \"\"no\"\", then\nleft <now>\"\r\n");
    // The third argument becomes the page title and is escaped just like cell text.
    const std::string html = session::GridText(sample(), GridFileFormat::Html, "Words & <counts>");
    EXPECT_NE(html.find("<title>Words &amp; &lt;counts&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<th>Word</th><th>Freq</th><th>Note</th>"), std::string::npos);
    EXPECT_NE(html.find("<td>He said &quot;no&quot;, then<br>left &lt;now&gt;</td>"), std::string::npos);
    // Cells that pass IsPlainNumber, such as "3.5", are right-aligned in the HTML table.
    EXPECT_NE(html.find("<td align=\"right\">3.5</td>"), std::string::npos);
    // No raw "<now>" may survive anywhere, so every angle bracket in the cell text was escaped.
    EXPECT_EQ(html.find("<now>"), std::string::npos);
    // Tab-separated cells cannot hold tabs or line breaks.
    EXPECT_EQ(session::GridText(session::StringTable(Rows{{"a\tb", "c\r\nd"}}), GridFileFormat::Tab), "a b\tc  d\r\n");
}

TEST(GridText, PlainTextAlignsColumns)
{
    // Columns are padded to their widest cell and separated by two spaces, with the number column
    // right-aligned. Column one is 4 wide and column two is 4 wide ("Freq"), so "ÉTÉ" gets 1 pad,
    // 2 separators and 3 spaces before "3", six spaces in all. Widths count characters, not UTF-8
    // bytes.
    const session::StringTable t({{"Word", "Freq"}, {"LOVE", "12"}, {"ÉTÉ", "3"}, {"A", "100"}});
    EXPECT_EQ(session::GridText(t, GridFileFormat::Text), "Word  Freq\r\n"
                                                          "LOVE    12\r\n"
                                                          "ÉTÉ      3\r\n"
                                                          "A      100\r\n");
}

TEST(GridText, PlainNumbers)
{
    // Accepted forms are an optional minus, digits without a leading zero (except "0" itself) and
    // an optional fraction with digits on both sides of the dot.
    for (const char* yes : {"0", "12", "-3.5", "0.25", "100000"}) EXPECT_TRUE(session::IsPlainNumber(yes)) << yes;
    // Empty text, signs without digits, "+", commas, spaces, exponents, "inf" and a bare leading
    // or trailing dot are refused. A sixteen-digit integer is refused too, while six digits pass.
    for (const char* no : {"", "007", "+3", "1,5", " 3", "1e5", "inf", "3.", ".5", "-", "1234567890123456"})
        EXPECT_FALSE(session::IsPlainNumber(no)) << no;
}

// The name as typed in the save dialog, the filter index chosen, and the format and path
// ChooseGridFile must return.
struct ChoiceCase {
    const char* chosen;
    int filter;
    GridFileFormat format;
    const char* path;
};

TEST(GridFileChoice, ExtensionOrFilterDecides)
{
    // A recognised extension wins in any letter case and is kept. ".xls" becomes xlsx with its
    // extension rewritten. No extension, or an unknown one like ".dat", leaves the choice to the
    // filter, and its extension replaces ".dat" rather than being appended.
    const ChoiceCase cases[] = {
        {"/d/t.csv", 1, GridFileFormat::Csv, "/d/t.csv"}, // a typed extension wins over the filter
        {"/d/t.CSV", 5, GridFileFormat::Csv, "/d/t.CSV"},
        {"/d/t.html", 4, GridFileFormat::Html, "/d/t.html"},
        {"/d/t.htm", 1, GridFileFormat::Html, "/d/t.htm"},
        {"/d/t.xls", 1, GridFileFormat::Xlsx, "/d/t.xlsx"}, // never an .xls that is not one
        {"/d/t", 3, GridFileFormat::Csv, "/d/t.csv"},
        {"/d/t.dat", 5, GridFileFormat::Xlsx, "/d/t.xlsx"},
        {"/d/t.dat", 2, GridFileFormat::Tab, "/d/t.tab"},
        {"/d/t", 9, GridFileFormat::Text, "/d/t.txt"},
    };
    for (const ChoiceCase& c : cases) {
        const session::GridFileChoice choice = session::ChooseGridFile(c.chosen, c.filter);
        EXPECT_EQ(choice.Format, c.format) << c.chosen;
        EXPECT_EQ(choice.Path, fs::path(c.path)) << c.chosen;
    }
    // The filter text offered to the save dialog must list both HTML spellings and the workbook
    // type.
    EXPECT_NE(session::GridSaveFilter().find("(*.htm *.html)"), std::string::npos);
    EXPECT_NE(session::GridSaveFilter().find("(*.xlsx)"), std::string::npos);
}

// Prints one archive member to standard output with "unzip -p". It returns an empty string if
// unzip does not finish within ten seconds. The member name is an unzip wildcard pattern, which is
// why callers escape square brackets.
std::string unzipped(const fs::path& file, const char* member)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", QString::fromStdString(file.string()), member});
    if (!unzip.waitForFinished(10000)) return {};
    return unzip.readAllStandardOutput().toStdString();
}

// The number format of a cell of the first sheet, read from the workbook's
// parts: its style's number format (the built-in ones by their number).
std::string numberFormat(const fs::path& file, const std::string& cell)
{
    // The lookup follows the workbook's own indirection: the cell's s attribute indexes the
    // cellXfs list, and that xf's numFmtId is either a built-in id or refers to a numFmt entry
    // with a formatCode.
    const std::string sheet = unzipped(file, "xl/worksheets/sheet1.xml");
    const std::string styles = unzipped(file, "xl/styles.xml");
    // Reads an attribute only inside the tag that starts at from, stopping at its first '>'. The
    // value begins name.size() + 3 characters after the match (space, '=' and quote), so for "s"
    // it is at at + 4.
    const auto attribute = [](const std::string& xml, std::size_t from, const std::string& name) -> std::string {
        const std::size_t end = xml.find('>', from);
        const std::size_t at = xml.find(" " + name + "=\"", from);
        if (at == std::string::npos || at > end) return {};
        const std::size_t value = at + name.size() + 3;
        return xml.substr(value, xml.find('"', value) - value);
    };
    // The distinctive return strings make a failed lookup show up as a readable mismatch instead
    // of an exception.
    const std::size_t c = sheet.find("<c r=\"" + cell + "\"");
    if (c == std::string::npos) return "no cell";
    const std::string style = attribute(sheet, c, "s");
    // A cell with no style index uses the default style, reported as General.
    if (style.empty()) return "General";
    std::size_t xf = styles.find("<cellXfs");
    // The loop runs style + 1 times, each moving to the next "<xf ", so style "2" stops on the
    // third xf after "<cellXfs".
    for (int i = 0; i <= std::stoi(style) && xf != std::string::npos; ++i) xf = styles.find("<xf ", xf + 1);
    if (xf == std::string::npos) return "no style";
    const std::string id = attribute(styles, xf, "numFmtId");
    const std::map<std::string, std::string> builtIn = {
        {"0", "General"}, {"1", "0"}, {"2", "0.00"}, {"9", "0%"}, {"10", "0.00%"}};
    // Ids 0, 1, 2, 9 and 10 have no numFmt entry in the file, so they are mapped here.
    if (builtIn.count(id)) return builtIn.at(id);
    const std::size_t custom = styles.find("<numFmt numFmtId=\"" + id + "\"");
    return custom == std::string::npos ? "no format " + id : attribute(styles, custom, "formatCode");
}

TEST(GridFile, XlsxIsARealWorkbook)
{
    // unzip is needed to read the workbook's parts; "unzip -v" exits with 0 only when it runs.
    if (QProcess::execute("unzip", {"-v"}) != 0) GTEST_SKIP() << "unzip is not installed";
    const fs::path dir = testfiles::freshFolder();
    const fs::path file = dir / "words.xlsx";
    session::WriteGridFile(sample(), file, GridFileFormat::Xlsx, "Words");
    const std::string bytes = testfiles::readBytes(file);
    ASSERT_GE(bytes.size(), 4u);
    // A zip archive begins with the bytes "PK".
    EXPECT_EQ(bytes.substr(0, 2), "PK");
    const std::string types = unzipped(file, "\\[Content_Types\\].xml");
    EXPECT_NE(types.find("spreadsheetml.sheet.main+xml"), std::string::npos);
    const std::string sheet = unzipped(file, "xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    // Numbers as numbers, texts as texts (escaped in the XML), one row per grid row.
    EXPECT_NE(sheet.find("<c r=\"B2\"><v>12</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"B3\" s=\""), std::string::npos);
    EXPECT_NE(sheet.find("<v>3.5</v></c>"), std::string::npos);
    EXPECT_EQ(numberFormat(file, "B3"), "0.0");                                       // with its one decimal
    // The percent text is stored as a fraction, 2.5% as 0.025, with a style of its own.
    EXPECT_NE(sheet.find("<c r=\"C2\" s=\"2\"><v>0.025</v></c>"), std::string::npos); // a percent
    // The text may be written inline or as a shared string, so both parts are searched together.
    EXPECT_NE((sheet + unzipped(file, "xl/sharedStrings.xml")).find("He said \"no\", then\nleft &lt;now&gt;"),
              std::string::npos)
        << sheet;
    // Three grid rows give worksheet rows 1 to 3 and no row 4.
    EXPECT_NE(sheet.find("<row r=\"3\""), std::string::npos);
    EXPECT_EQ(sheet.find("<row r=\"4\""), std::string::npos);
    // No temporary file is left.
    int files = 0;
    // Only regular files are counted, and the workbook must be the only one, so any file used
    // while writing was removed or renamed.
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Every kind of grid file keeps words and labels of any script whole (UTF-8,
// with the HTML page saying so), never "?".
TEST(GridFile, TextsBeyondCp1252AreWrittenWhole)
{
    // The empty corner cell checks padding of an empty value. In the plain-text check below,
    // column one is 6 wide ("МОСКВА"), so the header line starts with 6 pad and 2 separator spaces
    // before "Łódź".
    const session::StringTable grid({{"", "Łódź", "Ελλάδα"}, {"ŻÓŁW", "3", "1"}, {"МОСКВА", "0", "2"}});
    const std::vector<std::string> texts = {"Łódź", "Ελλάδα", "ŻÓŁW", "МОСКВА", "İstanbul"};
    const fs::path dir = testfiles::freshFolder();
    for (const auto& [format, name] :
         std::vector<std::pair<GridFileFormat, std::string>>{{GridFileFormat::Text, "g.txt"},
                                                             {GridFileFormat::Tab, "g.tab"},
                                                             {GridFileFormat::Csv, "g.csv"},
                                                             {GridFileFormat::Html, "g.html"},
                                                             {GridFileFormat::Xlsx, "g.xlsx"}}) {
        SCOPED_TRACE(name);
        // When unzip is missing the workbook is neither written nor checked, and the other formats
        // still run.
        if (format == GridFileFormat::Xlsx && QProcess::execute("unzip", {"-v"}) != 0) continue;
        session::WriteGridFile(grid, dir / name, format, "İstanbul");
        const std::string text = format == GridFileFormat::Xlsx ? unzipped(dir / name, "xl/sharedStrings.xml") +
                                                                      unzipped(dir / name, "xl/worksheets/sheet1.xml")
                                                                : testfiles::readBytes(dir / name);
        for (const std::string& t : texts) {
            // "İstanbul" is passed only as the title, which only the HTML page writes into the
            // file.
            if (t != "İstanbul" || format == GridFileFormat::Html) {
                EXPECT_NE(text.find(t), std::string::npos) << t;
            }
        }
        if (format != GridFileFormat::Xlsx) {
            // A workbook's XML declaration contains '?', so the xlsx text is not checked for it.
            EXPECT_EQ(text.find('?'), std::string::npos); // XML has "<?xml"
        }
        if (format == GridFileFormat::Html) {
            EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
        }
    }
    // Plain text lines up by characters, not bytes.
    EXPECT_EQ(session::GridText(grid, GridFileFormat::Text), "        Łódź  Ελλάδα\r\n"
                                                             "ŻÓŁW       3       1\r\n"
                                                             "МОСКВА     0       2\r\n");
}

// Numbers keep the decimals the grid shows in every reader: each number cell
// gets a format with that many decimals.
TEST(GridFile, XlsxNumbersKeepTheGridsDecimals)
{
    if (QProcess::execute("unzip", {"-v"}) != 0) GTEST_SKIP() << "unzip is not installed";
    const fs::path file = testfiles::freshFolder() / "decimals.xlsx";
    // The decimals shown in each cell's text set its number format: "0.300" gives 0.000 and
    // "-2.50" gives 0.00. Integers such as "12" and "0" stay General, and "2.5%" keeps one decimal
    // as 0.0%.
    session::WriteGridFile(session::StringTable({{"Word", "A", "B", "C", "D"},
                                                 {"LOVE", "9.0", "0.300", "12", "-2.50"},
                                                 {"WAR", "1.25", "7.0000000001", "2.5%", "0"}}),
                           file, GridFileFormat::Xlsx);
    const struct {
        const char* cell;
        const char* format;
    } cases[] = {{"B2", "0.0"},  {"C2", "0.000"},        {"D2", "General"}, {"E2", "0.00"},
                 {"B3", "0.00"}, {"C3", "0.0000000000"}, {"D3", "0.0%"},    {"E3", "General"}};
    for (const auto& c : cases) EXPECT_EQ(numberFormat(file, c.cell), c.format) << c.cell;
    const std::string sheet = unzipped(file, "xl/worksheets/sheet1.xml");
    // The stored value drops the trailing zeros ("0.300" is written as 0.3); only the format keeps
    // the three decimals.
    EXPECT_NE(sheet.find("<v>0.3</v>"), std::string::npos) << sheet; // the value itself is the number
}

TEST(GridFile, SaveTableToDiskAsksAndWritesTheChosenKind)
{
    const fs::path dir = testfiles::freshFolder();
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Word", "Freq"});
    model.setItem(0, 0, new QStandardItem("LOVE, TRUE"));
    model.setItem(0, 1, new QStandardItem("7"));
    // Each queued text answers one file prompt; with the queue empty, the prompt counts as
    // cancelled.
    platform::ScopedScriptedPrompter script;
    script->texts.push_back((dir / "words.csv").string());
    int filter = 1;
    EXPECT_TRUE(app::SaveTableToDisk(true, "Save Word count table", session::ModelTable(model), filter));
    // The comma in "LOVE, TRUE" forces quoting, and the header labels of the model become the
    // first row.
    EXPECT_EQ(testfiles::readBytes(dir / "words.csv"), "Word,Freq\r\n\"LOVE, TRUE\",7\r\n");
    ASSERT_EQ(script->count("save"), 1);
    EXPECT_EQ(script->shown.back().caption, "Save Word count table");

    // Cancelled, or not asked: nothing written.
    EXPECT_FALSE(app::SaveTableToDisk(true, "Save", session::ModelTable(model), filter));
    EXPECT_FALSE(app::SaveTableToDisk(false, "Save", session::ModelTable(model), filter));
    EXPECT_EQ(script->count("save"), 2);

    // A folder that does not exist: an error, no crash.
    script->texts.push_back((dir / "missing" / "words.txt").string());
    // Writing into a missing folder fails with one error prompt and a false result instead of
    // throwing.
    EXPECT_FALSE(app::SaveTableToDisk(true, "Save", session::ModelTable(model), filter));
    EXPECT_EQ(script->count("error"), 1);
}

} // namespace
