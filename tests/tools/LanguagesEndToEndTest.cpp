// Texts in eight languages from a CSV file (UTF-8; UTF-16 in either byte
// order; semicolons with decimal commas) to the report, without a window:
// imported by `lexitrak-host import --utf8`, counted (in upper case and
// keeping case), searched in context, crosstabulated by a coded variable
// whose labels cp1252 cannot hold, exported as a keyword table, a
// keyword-in-context table and fields appended to the data table, and
// written as LEXITRAK.OUT. Every word, label and count read back (the tables
// by dbfread) equals the count of tests/data/languages/languages.py, and no
// character is lost on the way.
#include "analysis/CaseRecordsSource.h"
#include "analysis/CrosstabBuilder.h"
#include "common/TestFiles.h"
#include "engine/CountWords.h"
#include "engine/KwicSearch.h"
#include "engine/RecordSource.h"
#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "session/DataExport.h"
#include "session/OutputReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder holds languages.csv, the languages.py script that counts it independently, and the
// prepared variants of the CSV file.
const fs::path kData = fs::path(LEXITRAK_TEST_DATA) / "languages";

// The words typed for the keyword-in-context lists: "ß", a typographic
// apostrophe, a composed letter that the text also holds decomposed, Greek
// (also polytonic), Cyrillic and the Turkish dotted capital I.
const std::vector<std::string> kTyped = {"straße",  "l\u2019équipe", "café",     "ελλάδα",
                                         "ἀλήθεια", "ёлка",          "İstanbul", "göteborg"};

// Every occurrence splits and empty parts are kept, so "a\t\tb" split at "\t" gives {"a", "",
// "b"}, and a trailing separator gives a trailing empty part. The separator must not be empty, or
// `from` never moves forward.
std::vector<std::string> split(const std::string& s, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(separator, from)) != std::string::npos; from = at + separator.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

// What the Python script writes (its output lines, split at the tabs).
std::vector<std::vector<std::string>> python(const std::string& arguments, const fs::path& folder)
{
    // Standard output is redirected to a file in the folder, and that file is then read back as
    // bytes.
    const fs::path out = folder / "python.out";
    const std::string command =
        "/usr/bin/python3 '" + (kData / "languages.py").string() + "' " + arguments + " > '" + out.string() + "'";
    // A failing script is reported but the test goes on, so the checks that follow see whatever
    // the output file holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::vector<std::string>> lines;
    // Empty lines are dropped, so the final newline adds no row.
    for (const std::string& line : split(testfiles::readBytes(out), "\n"))
        if (!line.empty()) lines.push_back(split(line, "\t"));
    return lines;
}

// Single quotes keep paths with blanks as one word on the shell command line.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

struct KwicExpect {
    // folded is the keyword as the count spells it, which the report shows; keyword is the word as
    // found in the text.
    std::string id, keyword, folded, before, after;
};

// The independent count of the CSV file.
struct Expected {
    // The keys are words as counted, the same form that WordList and KeywordList hold.
    std::map<std::string, std::pair<double, double>> words;           // frequency, cases
    std::map<std::pair<std::string, std::string>, double> byGroup;    // (word, group label)
    std::map<std::pair<std::string, std::string>, double> byLanguage; // (word, language)
    std::map<std::pair<std::string, std::string>, double> byRecord;   // (id, word)
    std::map<std::string, std::vector<std::string>> records;          // id -> group, language, score, text
    std::map<std::string, std::vector<KwicExpect>> kwic;              // typed word -> rows
    // Record ids in the order the script writes them; the stored table is compared with this order
    // record by record.
    std::vector<std::string> recordIds;

    // Runs the script's "expect" mode with the CSV file and every typed word, then sorts each
    // output line into a map by its first field. Lines of any other kind are ignored, and at()
    // throws if a line has fewer fields than its kind needs.
    explicit Expected(const fs::path& folder)
    {
        std::string arguments = "expect " + quoted(kData / "languages.csv");
        for (const std::string& t : kTyped) arguments += " '" + t + "'";
        for (const auto& f : python(arguments, folder)) {
            const std::string& kind = f.at(0);
            if (kind == "W") words[f.at(1)] = {std::stod(f.at(2)), std::stod(f.at(3))};
            else if (kind == "G") byGroup[{f.at(1), f.at(2)}] = std::stod(f.at(3));
            else if (kind == "L") byLanguage[{f.at(1), f.at(2)}] = std::stod(f.at(3));
            else if (kind == "C") byRecord[{f.at(1), f.at(2)}] = std::stod(f.at(3));
            else if (kind == "R") {
                // In order: group label, language, score, text; the test reads them by index 0 to
                // 3.
                records[f.at(1)] = {f.at(2), f.at(3), f.at(4), f.at(5)};
                recordIds.push_back(f.at(1));
            } else if (kind == "K") kwic[f.at(1)].push_back({f.at(2), f.at(3), f.at(4), f.at(5), f.at(6)});
        }
    }
};

// Tables read back by dbfread, in UTF-8: per record its fields by name.
using Records = std::vector<std::map<std::string, std::string>>;
// The script writes one name-tab-value line per field and a line "-" after each record. Each "-"
// opens a new row, so the last row is always empty and is dropped. For two records, "f f - f f -"
// gives three rows, and dropping the last leaves two.
Records dbfread(const fs::path& table)
{
    Records rows(1);
    for (const auto& f : python("dbf " + quoted(table), table.parent_path())) {
        if (f.at(0) == "-") rows.emplace_back();
        else rows.back()[f.at(1)] = f.size() > 2 ? f.at(2) : "";
    }
    // Also right when the table is empty: rows(1) then holds only the row that is dropped.
    rows.pop_back();
    return rows;
}

// Every text a table holds, so that none of them holds a lost character.
void expectNothingLost(const Records& rows, const std::string& table)
{
    for (const auto& r : rows)
        for (const auto& [name, value] : r) {
            // Any '?' counts as a lost character, so the test data itself must not contain one.
            EXPECT_EQ(value.find('?'), std::string::npos) << table << " " << name << ": " << value;
            EXPECT_EQ(value.find("\uFFFD"), std::string::npos) << table << " " << name << ": " << value;
        }
}

// Whole UTF-8 characters: the first / last `n`, and the text after the first `n`.
std::size_t byteOfCharacter(const std::string& s, std::size_t n)
{
    // Steps over n lead bytes, each with the continuation bytes (10xxxxxx) that follow it. For
    // "éa", n = 1 gives byte 2; an n beyond the text gives its size.
    std::size_t i = 0;
    for (; i < s.size() && n > 0; --n)
        for (++i; i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;) ++i;
    return i;
}
std::size_t characterCount(const std::string& s)
{
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte, that is one per character in valid UTF-8.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
std::string firstCharacters(const std::string& s, std::size_t n) { return s.substr(0, byteOfCharacter(s, n)); }
std::string lastCharacters(const std::string& s, std::size_t n)
{
    const std::size_t count = characterCount(s);
    // Keeps the last n characters. A text of 50 characters with n = 35 starts at
    // byteOfCharacter(s, 15); a shorter text is kept whole.
    return count <= n ? s : s.substr(byteOfCharacter(s, count - n));
}
std::string trimmed(const std::string& s)
{
    // Only blanks are trimmed, and a text made only of blanks gives an empty string.
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}
std::vector<std::string> blankSeparated(const std::string& s)
{
    std::vector<std::string> parts;
    std::istringstream in(s);
    // Splits at any whitespace and drops empty parts, so several blanks between cells act as one.
    for (std::string p; in >> p;) parts.push_back(p);
    return parts;
}
std::string number(double v)
{
    std::ostringstream out;
    // Uses default stream formatting: 2.0 gives "2" and 3.5 gives "3.5".
    out << v;
    return out.str();
}

// The word list of a count: word -> frequency, cases.
std::map<std::string, std::pair<double, double>> wordCounts(const engine::WordCounter& counter)
{
    std::map<std::string, std::pair<double, double>> counted;
    for (int i = 0; i < counter.WordList.Count(); ++i)
        counted[counter.WordList[i]] = {counter.WordList.GetField(i, 1), counter.WordList.GetField(i, 2)};
    return counted;
}

// The descriptions (field 14) of the lines of a description file, by variable name.
std::map<std::string, std::string> descriptionsIn(const fs::path& file)
{
    std::string bytes = testfiles::readBytes(file);
    // A leading UTF-8 byte-order mark would otherwise become part of the first variable's name.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    std::map<std::string, std::string> descriptions;
    for (const std::string& line : split(bytes, "\r\n"))
        if (const auto f = split(line, "\t"); f.size() > 13) descriptions[f[0]] = f[13];
    return descriptions;
}

// A paged grid section of the report (one page): its header cells after the
// label column and its rows, label -> cells, as written.
struct ReportSection {
    std::vector<std::string> header;
    std::map<std::string, std::vector<std::string>> rows;
};
// Only the first line equal to the title is used. The header is two lines below it and the rows
// begin four lines below, running up to the next empty line. The label column is 15 characters
// wide, not 15 bytes, so labels with multi-byte letters are cut in the right place.
ReportSection gridSection(const std::vector<std::string>& lines, const std::string& title)
{
    ReportSection section;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != title) ++i;
    // Also catches a missing title, since i then equals lines.size().
    if (i + 4 > lines.size()) {
        ADD_FAILURE() << "no section " << title;
        return section;
    }
    constexpr std::size_t kLabel = 15; // the label column
    section.header = blankSeparated(lines[i + 2].substr(byteOfCharacter(lines[i + 2], kLabel)));
    for (i += 4; i < lines.size() && !lines[i].empty(); ++i) {
        const std::size_t at = byteOfCharacter(lines[i], kLabel);
        section.rows[trimmed(lines[i].substr(0, at))] = blankSeparated(lines[i].substr(at));
    }
    return section;
}

struct CsvVariant {
    const char* name;
    const char* file; // in the Python script's variants folder, or the data folder
    const char* said; // by the import, of the encoding and the delimiter it took
};

// Lets googletest print a variant by its name instead of by its raw bytes.
void PrintTo(const CsvVariant& v, std::ostream* out) { *out << v.name; }

class LanguagesEndToEnd : public ::testing::TestWithParam<CsvVariant> {};

TEST_P(LanguagesEndToEnd, EveryWordLabelAndCountComesBackWhole)
{
    // Each variant has its own folder, so the parameterized runs share no files.
    const fs::path dir = testfiles::freshFolder(std::string("languages_") + GetParam().name);
    const Expected expected(dir);
    // Guards the comparisons below against a script that produced little or nothing.
    ASSERT_EQ(expected.records.size(), 16u);
    ASSERT_GT(expected.words.size(), 100u);

    // ---- the CSV file, imported into a UTF-8 table
    fs::path csv = kData / GetParam().file;
    // Variants that are not in the data folder are written by the script's "variants" mode into
    // the test folder.
    if (!fs::exists(csv)) {
        python("variants " + quoted(kData / "languages.csv") + " " + quoted(dir), dir);
        csv = dir / GetParam().file;
    }
    const fs::path table = dir / "LANG.DBF";
    const testfiles::CommandResult import =
        testfiles::runCommand(quoted(fs::path(LEXITRAK_PROGRAM_DIR) / "lexitrak-host") + " import " + quoted(csv) +
                              " " + quoted(table) + " --text TEXT --coded GROUP --utf8");
    ASSERT_EQ(import.status, 0) << import.output;
    EXPECT_NE(import.output.find(GetParam().said), std::string::npos) << import.output;
    // The import must write exactly "UTF-8" to the table's LANG.CPG file, with no trailing
    // newline.
    EXPECT_EQ(testfiles::readBytes(dir / "LANG.CPG"), "UTF-8");

    // The table as an independent reader reads it.
    const Records stored = dbfread(table);
    ASSERT_EQ(stored.size(), expected.recordIds.size());
    expectNothingLost(stored, "LANG.DBF");
    engine::VariableInfos infos;
    // The stored GROUP values are codes; the variable's labels are loaded so they can be compared
    // with the script's group labels.
    infos.readDescriptions(table);
    infos.LoadVariableInfo("GROUP");
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::vector<std::string>& record = expected.records.at(expected.recordIds[i]);
        EXPECT_EQ(stored[i].at("ID"), expected.recordIds[i]);
        EXPECT_EQ(infos.ValueToLabel(stored[i].at("GROUP"), "GROUP"), record[0]) << "record " << i + 1;
        EXPECT_EQ(stored[i].at("LANGUAGE"), record[1]);
        // Scores are compared as numbers, so a decimal comma in the semicolon variant and a point
        // in the script's output still match.
        EXPECT_EQ(std::stod(stored[i].at("SCORE")), std::stod(record[2]));
        EXPECT_EQ(stored[i].at("TEXT"), record[3]);
    }

    // ---- the count
    platform::DbfTable data;
    data.open(table, platform::DbfOpenMode::ReadOnly);
    // GROUP and LANGUAGE are passed in this order, which makes them variables 0 and 1 of the
    // crosstab below.
    engine::DbfRecordSource source(data, {"TEXT"}, {"GROUP", "LANGUAGE"}, &infos);
    engine::RunControl control;
    engine::WordCounter counter{control};
    fs::create_directories(dir / "work");
    counter.setWorkFolder(dir / "work");
    engine::Options options;
    options.MinStat = 1;
    // Exclusion and substitution are switched off so the count can be compared with the script's
    // plain count.
    options.ExclusionActive = false;
    options.SubstitutionActive = false;
    engine::CountRequest request;
    request.sampleSeed = 1;
    ASSERT_EQ(counter.CountWords(options, source, request), engine::CountResult::Completed);

    // Every word must have the script's frequency and number of cases, and no word may be extra or
    // missing.
    EXPECT_EQ(wordCounts(counter), expected.words);
    {
        // Counted again keeping letter case, a word is still one word however
        // its apostrophe or its accented letter was typed.
        engine::WordCounter cased{control};
        fs::create_directories(dir / "cased");
        cased.setWorkFolder(dir / "cased");
        engine::Options keepCase = options;
        // Everything else is kept the same, so only letter case separates this count from the
        // first.
        keepCase.FoldToUpper = false;
        ASSERT_EQ(cased.CountWords(keepCase, source, request), engine::CountResult::Completed);
        std::map<std::string, std::pair<double, double>> words;
        for (const auto& f : python("cased " + quoted(kData / "languages.csv"), dir))
            words[f.at(1)] = {std::stod(f.at(2)), std::stod(f.at(3))};
        // Keeping case must give more distinct words than folding does.
        ASSERT_GT(words.size(), expected.words.size());
        EXPECT_EQ(wordCounts(cased), words);
    }
    std::vector<std::string> keywords;
    for (int i = 0; i < counter.KeywordList.Count(); ++i) keywords.push_back(counter.KeywordList[i]);
    // Every counted word becomes a keyword, so the two lists must be the same length.
    ASSERT_EQ(keywords.size(), expected.words.size());

    // ---- the crosstab by the group's labels and by the language
    const engine::CaseData& caseData = counter.CaseRecords();
    const analysis::PerCaseData perCase(analysis::CaseRecordsSource(caseData), keywords, 2, 1);
    session::ReportGrid crossGrid;
    for (const int variable : {0, 1}) {
        analysis::CrossOptions cross;
        cross.kind = analysis::CrossKind::Variable;
        cross.variable = variable;
        const analysis::CrosstabMatrix matrix = analysis::buildCrosstab(perCase, keywords, cross);
        const auto& expectedCells = variable == 0 ? expected.byGroup : expected.byLanguage;
        std::map<std::pair<std::string, std::string>, double> cells;
        std::vector<std::string> header{""};
        for (int c = 1; c <= matrix.columnCount(); ++c) {
            const std::string value = matrix.column(c).text;
            // Group columns are named by their labels, to match the script's G lines; language
            // columns keep the stored value.
            header.push_back(variable == 0 ? infos.ValueToLabel(value, "GROUP") : value);
        }
        for (int r = 1; r <= matrix.rowCount(); ++r) {
            std::vector<std::string> row{keywords[static_cast<std::size_t>(r - 1)]};
            for (int c = 1; c <= matrix.columnCount(); ++c) {
                const double cell = matrix.get(r, c);
                // Zero cells are left out of the map, so the expected maps must not list zero
                // cells either.
                if (cell != 0) cells[{row[0], header[static_cast<std::size_t>(c)]}] = cell;
                row.push_back(number(cell));
            }
            // Only the crosstab by group goes into the report, and its header row is put in front
            // once all its rows are built.
            if (variable == 0) crossGrid.Rows.push_back(std::move(row));
        }
        if (variable == 0) crossGrid.Rows.insert(crossGrid.Rows.begin(), header);
        EXPECT_EQ(cells, expectedCells) << "crosstab by variable " << variable;
    }

    // ---- the keyword table
    session::KeywordExport what;
    what.keywords = keywords;
    // The crosstab fields are copied from the table, so the exported GROUP and LANGUAGE read back
    // like those in LANG.DBF.
    what.crosstab = {data.fieldDef(data.fieldIndex("GROUP")), data.fieldDef(data.fieldIndex("LANGUAGE"))};
    what.codePage = session::TableCodePage(table);
    EXPECT_EQ(what.codePage, "utf-8");
    const std::vector<std::string> hostDescription = session::ReadTableDescription(table).lines;
    EXPECT_TRUE(session::KeywordTableUnstorable(what, caseData, hostDescription).empty());
    const std::vector<std::string> names =
        session::WriteKeywordTable(dir / "KEYWORDS.DBF", what, caseData, hostDescription);
    // The keyword fields follow CASENO, GROUP and LANGUAGE in keyword order, so keyword k is in
    // names[k + 3].
    ASSERT_EQ(names.size(), 3 + keywords.size()); // CASENO, GROUP, LANGUAGE, the keywords
    const Records exported = dbfread(dir / "KEYWORDS.DBF");
    expectNothingLost(exported, "KEYWORDS.DBF");
    ASSERT_EQ(exported.size(), expected.recordIds.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const std::string& id = exported[i].at("CASENO");
        ASSERT_TRUE(expected.records.count(id)) << id;
        EXPECT_EQ(infos.ValueToLabel(exported[i].at("GROUP"), "GROUP"), expected.records.at(id)[0]);
        EXPECT_EQ(exported[i].at("LANGUAGE"), expected.records.at(id)[1]);
        for (std::size_t k = 0; k < keywords.size(); ++k) {
            const auto e = expected.byRecord.find({id, keywords[k]});
            // A keyword with no entry for the case in the script's C lines must be stored as 0.
            EXPECT_EQ(std::stod(exported[i].at(names.at(k + 3))), e == expected.byRecord.end() ? 0 : e->second)
                << "case " << id << " " << keywords[k];
        }
    }
    // Its description file names each keyword whole.
    std::map<std::string, std::string> descriptions = descriptionsIn(dir / "KEYWORDS.STR");
    for (std::size_t k = 0; k < keywords.size(); ++k)
        EXPECT_EQ(descriptions[names.at(k + 3)], "Frequency of " + keywords[k]);

    // ---- keyword-in-context lists of typed words, their table, and the report
    const auto frequencyGrid = [&] {
        session::ReportGrid grid;
        grid.Rows.push_back({"", "Frequency", "Cases"});
        for (int i = 0; i < counter.WordList.Count(); ++i)
            grid.Rows.push_back({counter.WordList[i], number(counter.WordList.GetField(i, 1)),
                                 number(counter.WordList.GetField(i, 2))});
        return grid;
    }();
    // A second read-only handle to the data table, passed to AddRows for the keyword-in-context
    // table.
    platform::DbfTable host;
    host.open(table, platform::DbfOpenMode::ReadOnly);
    // Rows of every typed word are collected here and written only by Commit after the loop.
    session::KwicTableWriter kwicTable(dir / "KWIC.DBF", what.crosstab, what.codePage);
    engine::KwicSearch search(control);
    for (const std::string& typed : kTyped) {
        SCOPED_TRACE(typed);
        engine::KwicRequest kwic;
        kwic.List = engine::KwicChoice::UserDefined;
        kwic.Word = typed;
        kwic.ShowProgress = false;
        kwic.TextFields = {"TEXT"};
        kwic.Descriptions = &infos;
        ASSERT_EQ(search.BuildKwicList(options, source, counter, kwic), engine::KwicOutcome::Completed);
        const engine::KwicList& list = search.List();
        const std::vector<KwicExpect>& rows = expected.kwic.at(typed);
        // Rows are compared in order, so the search must list matches in the order the script
        // writes its K lines.
        ASSERT_EQ(list.RowCount(), static_cast<int>(rows.size()));
        for (int i = 0; i < list.RowCount(); ++i) {
            const engine::KwicRow row = list.FoundRow(i);
            const KwicExpect& e = rows[static_cast<std::size_t>(i)];
            EXPECT_EQ(std::to_string(row.RecNo), e.id);
            EXPECT_EQ(row.Keyword, e.keyword);
            EXPECT_EQ(row.Before, e.before);
            EXPECT_EQ(row.After, e.after);
            // Because Descriptions is set, the group appears by its label, followed by the
            // language as stored.
            EXPECT_EQ(row.Values,
                      (std::vector<std::string>{expected.records.at(e.id)[0], expected.records.at(e.id)[1]}));
        }
        kwicTable.AddRows(list, typed, &host);

        // The report with the word list, the crosstab by group and this list.
        session::ReportGrid kwicGrid;
        // Row -1 is the header row; the rest are the found rows.
        for (int r = -1; r < list.RowCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < list.ColumnCount(); ++c) cells.push_back(r < 0 ? list.Header(c) : list.Cell(c, r));
            kwicGrid.Rows.push_back(std::move(cells));
        }
        session::OutputReport report;
        report.TextFields = "TEXT";
        report.Options = &options;
        report.Counts = session::ReportCountsOf(counter.state);
        report.Frequency = frequencyGrid;
        report.FrequencyTitle = session::FrequencyTitle("All", "Alphabet");
        report.Crosstab = crossGrid;
        report.CrosstabTitle = " " + session::CrosstabLabel("Keywords", "GROUP", "Alphabet", "Count");
        report.Kwic = kwicGrid;
        report.KwicTitle = session::KwicTitle(search.KwicKeyword, "Case number");
        // LEXITRAK.OUT is written again for each typed word; each version is checked before the
        // next replaces it.
        ASSERT_TRUE(session::WriteOutputReport(dir / "LEXITRAK.OUT", report).ok);
        const std::string bytes = testfiles::readBytes(dir / "LEXITRAK.OUT");
        // The report must start with a UTF-8 byte-order mark; the three bytes are cut before the
        // lines are split.
        ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << "the report holds text cp1252 cannot: UTF-8 with its mark";
        EXPECT_EQ(bytes.find('?'), std::string::npos);
        EXPECT_EQ(bytes.find("\uFFFD"), std::string::npos);
        const std::vector<std::string> lines = split(bytes.substr(3), "\r\n");

        const ReportSection words = gridSection(lines, report.FrequencyTitle);
        EXPECT_EQ(words.header, (std::vector<std::string>{"Frequency", "Cases"}));
        std::map<std::string, std::pair<double, double>> reported;
        for (const auto& [word, cells] : words.rows)
            if (cells.size() == 2) reported[word] = {std::stod(cells[0]), std::stod(cells[1])};
        EXPECT_EQ(reported, expected.words);

        const ReportSection groups = gridSection(lines, report.CrosstabTitle);
        std::map<std::pair<std::string, std::string>, double> cells;
        for (const auto& [word, values] : groups.rows) {
            ASSERT_EQ(values.size(), groups.header.size()) << word;
            for (std::size_t c = 0; c < values.size(); ++c)
                if (std::stod(values[c]) != 0) cells[{word, groups.header[c]}] = std::stod(values[c]);
        }
        EXPECT_EQ(cells, expected.byGroup);

        // Each row of the list: its case, the ends of its contexts, the
        // keyword folded as counted, and the group's label, in that order.
        std::size_t at = 0;
        while (at < lines.size() && lines[at] != report.KwicTitle) ++at;
        // Makes sure all the list's rows, which start four lines below the title, are within the
        // report.
        ASSERT_LT(at + 4 + rows.size(), lines.size() + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& line = lines[at + 4 + i];
            const KwicExpect& e = rows[i];
            std::size_t pos = 0;
            // Each part is looked for after the end of the one before it, so both their presence
            // and their order are checked. Contexts are cut to 35 characters, so a before-context
            // of 50 characters is looked for by its last 35.
            for (const std::string& part : {" " + e.id + " ", lastCharacters(e.before, 35), " " + e.folded + " ",
                                            firstCharacters(e.after, 35), expected.records.at(e.id)[0]}) {
                const std::size_t found = line.find(part, pos);
                ASSERT_NE(found, std::string::npos) << "\"" << part << "\" not in order in: " << line;
                pos = found + part.size();
            }
        }
    }
    // Characters the table cannot hold are reported before Commit writes it.
    ASSERT_TRUE(kwicTable.unstorable().empty()) << kwicTable.unstorable().characters;
    kwicTable.Commit();
    // The extra handle is closed once the rows have been taken from it.
    host.close();

    const Records kwicRows = dbfread(dir / "KWIC.DBF");
    expectNothingLost(kwicRows, "KWIC.DBF");
    std::size_t row = 0;
    // The table rows follow kTyped, and within one typed word the script's order.
    for (const std::string& typed : kTyped)
        for (const KwicExpect& e : expected.kwic.at(typed)) {
            ASSERT_LT(row, kwicRows.size());
            const auto& r = kwicRows[row++];
            EXPECT_EQ(r.at("CASENO"), e.id);
            EXPECT_EQ(r.at("CATEGORY"), typed);
            EXPECT_EQ(r.at("VARIABLE"), "TEXT");
            EXPECT_EQ(r.at("KEYWORD"), e.keyword);
            EXPECT_EQ(r.at("BEFORE"), e.before);
            EXPECT_EQ(r.at("AFTER"), e.after);
            EXPECT_EQ(infos.ValueToLabel(r.at("GROUP"), "GROUP"), expected.records.at(e.id)[0]);
            EXPECT_EQ(r.at("LANGUAGE"), expected.records.at(e.id)[1]);
        }
    // The table must hold no rows beyond the ones expected.
    EXPECT_EQ(row, kwicRows.size());

    // ---- the counts added to the data table, twice: the second time the
    // export's own fields are replaced, none added
    data.close();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<platform::DbfFieldDef> fields;
        {
            platform::DbfTable t;
            t.open(table, platform::DbfOpenMode::ReadOnly);
            // The fields are read again each round, so the second round sees the fields the first
            // one added.
            for (int i = 0; i < t.fieldCount(); ++i) fields.push_back(t.fieldDef(i));
        }
        const session::AppendPlan plan = session::PlanTableAppend(what, fields, session::ReadTableDescription(table));
        EXPECT_TRUE(plan.unstorable.empty()) << plan.unstorable;
        // The first round adds one field per keyword; the second finds them and replaces them
        // instead.
        EXPECT_EQ(plan.newFields.size(), round == 0 ? keywords.size() : 0u);
        EXPECT_EQ(plan.replaced.size(), round == 0 ? 0u : keywords.size());
        session::AppendKeywordFields(table, plan, what.kind, caseData, keywords);
        const Records widened = dbfread(table);
        expectNothingLost(widened, "LANG.DBF");
        ASSERT_EQ(widened.size(), expected.recordIds.size());
        // The description file is read again each round, so the second round checks the
        // descriptions of the replaced fields.
        descriptions = descriptionsIn(dir / "LANG.STR");
        for (std::size_t k = 0; k < keywords.size(); ++k)
            EXPECT_EQ(descriptions[plan.keywordFields.at(k)], "Frequency of " + keywords[k]);
        for (const auto& r : widened) {
            const std::string& id = r.at("ID");
            // Appending must leave the original text of every record as it was.
            EXPECT_EQ(r.at("TEXT"), expected.records.at(id)[3]);
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                const auto e = expected.byRecord.find({id, keywords[k]});
                EXPECT_EQ(std::stod(r.at(plan.keywordFields.at(k))), e == expected.byRecord.end() ? 0 : e->second)
                    << "case " << id << " " << keywords[k];
            }
        }
    }

    // Nor does any description file or the report hold a lost character.
    int files = 0;
    // Only .STR, .VLB and .OUT files are checked, in whatever order the folder lists them.
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".STR" && extension != ".VLB" && extension != ".OUT") continue;
        ++files;
        const std::string bytes = testfiles::readBytes(entry.path());
        EXPECT_EQ(bytes.find('?'), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("\uFFFD"), std::string::npos) << entry.path();
    }
    // LANG.STR, LANG.VLB, KEYWORDS.STR, KWIC.STR and LEXITRAK.OUT must all exist, and no other
    // file of these kinds.
    EXPECT_EQ(files, 5); // LANG.STR, LANG.VLB, KEYWORDS.STR, KWIC.STR, LEXITRAK.OUT
}

// Each variant's name becomes the suffix of its test name, and its `said` is the phrase the import
// must print.
INSTANTIATE_TEST_SUITE_P(Csv, LanguagesEndToEnd,
                         ::testing::Values(CsvVariant{"Utf8", "languages.csv", "read as utf-8"},
                                           CsvVariant{"Utf16LE", "utf16le.csv", "read as utf-16le"},
                                           CsvVariant{"Utf16BE", "utf16be.csv", "read as utf-16be"},
                                           CsvVariant{"Semicolons", "semicolons.csv", "separated by semicolons"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
