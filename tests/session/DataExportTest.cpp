/*
 * Checks the session's export of per-case keyword counts to dBASE tables and their tab-separated
 * description files. It covers how field names are derived, how an append plan decides which
 * fields to add or replace, how description lines are rewritten byte for byte in the file's code
 * page, and which files an export may never overwrite. Counted and CountedAbroad fill a case store
 * that feeds the walk, table-writing and append tests. makeHost and fieldsOf build a host table
 * and read back its field definitions. Appends always run PlanAppend (or PlanTableAppend) first
 * and then pass the plan to AppendKeywordFields.
 */
#include "session/DataExport.h"

#include "common/TestFiles.h"
#include "engine/CaseData.h"
#include "engine/KwicList.h"
#include "engine/WordTable.h"
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using platform::DbfFieldDef;
using platform::DbfTable;
using session::ExportData;

// ---------------------------------------------------------------- names

struct NamingCase {
    // Label streamed with each failed name so the table row can be found.
    const char* what;
    bool usePrefix;
    std::vector<std::string> keywords;
    // Names already in use, compared without regard to letter case, as the GROUP/group row shows.
    std::vector<std::string> taken;
    // One expected name per keyword, in keyword order.
    std::vector<std::string> expected;
};

class NamingRules : public ::testing::TestWithParam<NamingCase> {};

TEST_P(NamingRules, GiveUniqueValidNames)
{
    const NamingCase& c = GetParam();
    session::NamingRequest r;
    r.keywords = c.keywords;
    r.usePrefix = c.usePrefix;
    r.prefix = "WORD";
    r.taken = c.taken;
    const auto names = session::KeywordVariableNames(r);
    ASSERT_EQ(names.size(), c.expected.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i].name, c.expected[i]) << c.what << " #" << i;
}

// Builds eleven keywords that all cut to ABCDEFGHIJ. The first keeps it, the next nine get
// ABCDEFGHI1 to ABCDEFGHI9, and with no digit left the eleventh gets the prefix name WORD11 from
// its position.
std::vector<std::string> nineClashes()
{
    std::vector<std::string> k = {"ABCDEFGHIJ"};
    for (char d = '1'; d <= '9'; ++d) k.push_back(std::string("ABCDEFGHIJ") + d);
    k.push_back("ABCDEFGHIJX");
    return k;
}

// Traced expectations: blanks become underscores and names are cut to ten characters, so ABC DEF
// GHIJ gives ABC_DEF_GH, and the clashing second one replaces its last letter by 1. A taken name
// shorter than ten is padded with underscores before the digit, so CASENO gives CASENO___1. A
// leading digit falls back to the prefix name of the keyword's position, so 9LIVES gives WORD2.
INSTANTIATE_TEST_SUITE_P(
    Table, NamingRules,
    ::testing::Values(
        NamingCase{"prefix", true, {"LOVE", "MONEY", "WAR"}, {"CASENO"}, {"WORD1", "WORD2", "WORD3"}},
        NamingCase{
            "cut to ten, blanks", false, {"ABC DEF GHIJ", "ABC DEF GHXX"}, {"CASENO"}, {"ABC_DEF_GH", "ABC_DEF_G1"}},
        NamingCase{"digit first", false, {"LOVE", "9LIVES"}, {"CASENO"}, {"LOVE", "WORD2"}},
        NamingCase{"CASENO and crosstab names taken",
                   false,
                   {"CASENO", "GROUP"},
                   {"CASENO", "group"},
                   {"CASENO___1", "GROUP____1"}},
        NamingCase{"short names padded", false, {"ABC", "abc"}, {"CASENO", "ABC"}, {"ABC______1", "WORD2"}},
        NamingCase{"nine digits used: prefix name",
                   false,
                   nineClashes(),
                   {"CASENO"},
                   {"ABCDEFGHIJ", "ABCDEFGHI1", "ABCDEFGHI2", "ABCDEFGHI3", "ABCDEFGHI4", "ABCDEFGHI5", "ABCDEFGHI6",
                    "ABCDEFGHI7", "ABCDEFGHI8", "ABCDEFGHI9", "WORD11"}},
        NamingCase{"prefix name of a crosstab variable",
                   true,
                   {"LOVE", "MONEY"},
                   {"CASENO", "WORD1"},
                   {"WORD1____1", "WORD2"}}));

TEST(ExportNames, AppendingNeverTakesAFieldTheExportDidNotMake)
{
    // Host table fields; LOVE and HATE are both counts without decimals.
    const std::vector<DbfFieldDef> fields = {{"ID", 'N', 5, 0}, {"LOVE", 'N', 5, 0}, {"HATE", 'N', 5, 0}};
    // Description lines: a header line, then name and layout fields separated by tabs, with the
    // description in field 14. Only HATE's line has the trailing tabs the export writes, which
    // marks it as made by the export.
    const std::vector<std::string> str = {
        "1111111",
        "ID\t1\t0\t5\t0\t\t0\t\t0\t\t-1\t0\t0\tCase id",
        "LOVE\t1\t0\t5\t0\t\t0\t\t0\t\t-1\t0\t0\tHow much love",
        "HATE\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tFrequency of HATE\t\t\t\t",
    };
    session::KeywordExport what;
    what.keywords = {"LOVE", "HATE", "HATE!"};
    what.usePrefix = false;
    const session::AppendPlan plan = session::PlanAppend(what, fields, str);
    // LOVE is the host's own variable; HATE was made for HATE; "HATE!" cuts to HATE_.
    EXPECT_EQ(plan.keywordFields, (std::vector<std::string>{"WORD1", "HATE", "HATE_"}));
    EXPECT_EQ(plan.newFields, (std::vector<std::string>{"WORD1", "HATE_"}));
    EXPECT_EQ(plan.replaced, (std::vector<std::string>{"HATE"}));
    // The question counts new and replaced fields and lists each group by name.
    EXPECT_EQ(plan.Question(), "Add 2 and replace 1 variables?\n\nAdded: WORD1, HATE_\n\nReplaced: HATE");
    // The host's line of LOVE is untouched; HATE's description replaced, not appended to.
    EXPECT_EQ(plan.description[2], str[2]);
    // HATE's line comes back with the same text, not with a second description added.
    EXPECT_EQ(plan.description[3], "HATE\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tFrequency of HATE\t\t\t\t");

    // Percents do not go into a count field without decimals.
    what.kind = ExportData::Percent;
    what.keywords = {"HATE"};
    // HATE has no decimals, so the percent export cannot reuse it and takes the prefix name WORD1.
    EXPECT_EQ(session::PlanAppend(what, fields, str).keywordFields, (std::vector<std::string>{"WORD1"}));

    // Two keywords cut to the same name: the second takes its prefix name.
    what.kind = ExportData::Frequency;
    what.keywords = {"ABC DEF GHIJ", "ABC DEF GHXX"};
    EXPECT_EQ(session::PlanAppend(what, fields, str).keywordFields, (std::vector<std::string>{"ABC_DEF_GH", "WORD2"}));
}

// ---------------------------------------------------------------- descriptions

TEST(ExportDescriptions, AppendedLinesReplaceTheirDescription)
{
    // Starts from an empty description, so the header line is created first.
    std::vector<std::string> lines;
    session::PutAppendedDescription(lines, "WORD1", ExportData::Frequency, "Frequency of LOVE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1111111");
    EXPECT_EQ(lines[1], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tFrequency of LOVE\t\t\t\t");
    // Re-exported: field 14 replaced, four tabs after it, no growth.
    session::PutAppendedDescription(lines, "WORD1", ExportData::Percent, "Percent of LOVE");
    // Calling it twice with the same input leaves the line as it was.
    EXPECT_EQ(lines[1], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tPercent of LOVE\t\t\t\t");
    session::PutAppendedDescription(lines, "WORD1", ExportData::Percent, "Percent of LOVE");
    EXPECT_EQ(lines[1], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tPercent of LOVE\t\t\t\t");
    // A short line of the host keeps its fields and is padded.
    lines.push_back("OLD\t1\t0\t4");
    session::PutAppendedDescription(lines, "OLD", ExportData::Frequency, "Frequency of OLD");
    // OLD had four fields, so nine empty fields are added and the description lands in field 14,
    // with the four trailing tabs after it.
    EXPECT_EQ(lines[2], "OLD\t1\t0\t4\t\t\t\t\t\t\t\t\t\tFrequency of OLD\t\t\t\t");

    // An existing line for the variable is returned unchanged.
    EXPECT_EQ(session::FindVariableDescription({"1111111", "GROUP\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tGroup"}, "GROUP",
                                               ExportData::Frequency),
              "GROUP\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tGroup");
    // The header line is never a variable's line; a missing one gets the layout.
    EXPECT_EQ(session::FindVariableDescription({"GROUP\tx"}, "GROUP", ExportData::Percent),
              "GROUP\t1\t0\t5\t2\t\t1\t\t1\t\t-1\t0\t0\t");
}

// A rewrite keeps the bytes of every line it leaves alone and writes new or
// changed lines in the file's own code page and line ends.
TEST(ExportDescriptions, RewritesKeepUnchangedLinesAndTheFileCodePage)
{
    // Line prefixes up to the description field, shared by the cases below.
    const std::string town = "TOWN\t2\t0\t12\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    const std::string word = "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    struct Case {
        const char* what;
        std::string stored;
        // The lines as decoded text, which the rewrite must encode back.
        std::vector<std::string> lines; // UTF-8
        std::string expected;
    } cases[] = {
        {"cp1252: the old line as it was, the new one in cp1252",
         "1111111\r\n" + town + "Ville de r\xE9sidence\r\n",
         {"1111111", town + "Ville de résidence", word + "Frequency of ÉTÉ\t\t\t\t"},
         "1111111\r\n" + town + "Ville de r\xE9sidence\r\n" + word + "Frequency of \xC9T\xC9\t\t\t\t\r\n"},
        {"cp1252: a changed line in cp1252, in its place",
         "1111111\r\n" + word + "Frequency of \xC9T\xC9\t\t\t\t\r\n" + town + "R\xE9gion\r\n",
         {"1111111", word + "Percent of ÉTÉ\t\t\t\t", town + "Région"},
         "1111111\r\n" + word + "Percent of \xC9T\xC9\t\t\t\t\r\n" + town + "R\xE9gion\r\n"},
        {"UTF-8 stays UTF-8",
         "1111111\r\n" + town + "Région\r\n",
         {"1111111", town + "Région", word + "ÉTÉ"},
         "1111111\r\n" + town + "Région\r\n" + word + "ÉTÉ\r\n"},
        {"a byte-order mark: UTF-8, the mark kept",
         "\xEF\xBB\xBF"
         "1111111\r\n",
         {"1111111", word + "ÉTÉ"},
         "\xEF\xBB\xBF"
         "1111111\r\n" +
             word + "ÉTÉ\r\n"},
        {"line feeds and no final line end",
         "1111111\n" + town + "Town",
         {"1111111", town + "Town", word + "é"},
         "1111111\n" + town + "Town\n" + word + "\xE9\n"},
        {"empty lines at the end stay at the end",
         "1111111\r\n\r\n\r\n",
         {"1111111", word + "x"},
         "1111111\r\n" + word + "x\r\n\r\n\r\n"},
        {"nothing changed: the very bytes",
         "1111111\r" + town + "Town\r\n\n",
         {"1111111", town + "Town"},
         "1111111\r" + town + "Town\r\n\n"},
        {"a new file: cp1252 with CR LF",
         "",
         {"1111111", word + "Frequency of ÉTÉ"},
         "1111111\r\n" + word + "Frequency of \xC9T\xC9\r\n"},
    };
    const fs::path dir = testfiles::freshFolder();
    // Each case starts with no file, writes the stored bytes unless there are none (standing for a
    // new file), reads it, then rewrites it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "HOST.STR";
        fs::remove(file);
        if (!c.stored.empty()) std::ofstream(file, std::ios::binary) << c.stored;
        const session::StoredDescription stored = session::ReadStoredDescription(file);
        if (!c.stored.empty()) {
            // Writing back the very lines that were read must reproduce the stored bytes exactly,
            // including mixed line ends.
            EXPECT_EQ(session::DescriptionBytes(stored, stored.lines), c.stored);
        }
        // The cases show that when a file mixes line ends, new lines take the CR LF or LF the file
        // already uses.
        EXPECT_EQ(session::DescriptionBytes(stored, c.lines), c.expected);
    }
}

// New lines are written in the code page of the file's table, before an
// end-of-file mark; a character the code page cannot hold is refused unless
// the user accepted its loss.
TEST(ExportDescriptions, NewLinesTakeTheTablesCodePageAndGoBeforeTheEndMark)
{
    // Shared prefixes; only the description text differs between lines.
    const std::string town = "TOWN\t2\t0\t12\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    const std::string word = "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    // É exists in all three code pages, so nothing in these lines is unstorable.
    const std::vector<std::string> added = {"1111111", town + "Région", word + "Frequency of CAFÉ"};
    struct Case {
        const char* what;
        const char* codePage;
        std::string stored;
        std::string expected; // after `added`
    } cases[] = {
        {"cp437", "cp437", "1111111\r\n" + town + "R\x82gion\r\n",
         "1111111\r\n" + town + "R\x82gion\r\n" + word + "Frequency of CAF\x90\r\n"},
        {"cp850", "cp850", "1111111\r\n" + town + "R\x82gion\r\n",
         "1111111\r\n" + town + "R\x82gion\r\n" + word + "Frequency of CAF\x90\r\n"},
        {"cp1252", "cp1252", "1111111\r\n" + town + "R\xE9gion\r\n",
         "1111111\r\n" + town + "R\xE9gion\r\n" + word + "Frequency of CAF\xC9\r\n"},
        {"UTF-8 beside a cp850 table", "cp850", "1111111\r\n" + town + "Région\r\n",
         "1111111\r\n" + town + "Région\r\n" + word + "Frequency of CAFÉ\r\n"},
        {"the end mark stays last", "cp850", "1111111\r\n" + town + "R\x82gion\r\n\x1A",
         "1111111\r\n" + town + "R\x82gion\r\n" + word + "Frequency of CAF\x90\r\n\x1A"},
        {"a last line without its end before the mark", "cp1252", "1111111\r\n" + town + "R\xE9gion\x1A",
         "1111111\r\n" + town + "R\xE9gion\r\n" + word + "Frequency of CAF\xC9\r\n\x1A"},
        {"what follows the mark is kept", "cp437", "1111111\n" + town + "R\x82gion\n\x1A\x1A\x90",
         "1111111\n" + town + "R\x82gion\n" + word + "Frequency of CAF\x90\n\x1A\x1A\x90"},
    };
    const fs::path dir = testfiles::freshFolder();
    const fs::path file = dir / "HOST.STR";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfiles::writeBytes(file, c.stored);
        // The code page of the table is passed, so single-byte descriptions decode with it.
        const session::StoredDescription stored = session::ReadStoredDescription(file, c.codePage);
        // Every case decodes to the same UTF-8 lines, whether the file held cp437, cp850, cp1252
        // or already UTF-8.
        EXPECT_EQ(stored.lines, (std::vector<std::string>{"1111111", town + "Région"}));
        // An unchanged rewrite keeps the stored bytes, end mark and anything after it included.
        EXPECT_EQ(session::DescriptionBytes(stored, stored.lines), c.stored);
        EXPECT_EQ(session::UnstorableCharacters(stored, added), "");
        EXPECT_EQ(session::DescriptionBytes(stored, added), c.expected);
    }

    // Ł is in none of these code pages: refused, or written as "?" once accepted.
    testfiles::writeBytes(file, "1111111\r\n\x1A");
    const session::StoredDescription stored = session::ReadStoredDescription(file, "cp850");
    const std::vector<std::string> polish = {"1111111", word + "Frequency of ŁÓDŹ"};
    // Each lost character is listed once, in the order met; Ó is in cp850 and becomes byte E0.
    EXPECT_EQ(session::UnstorableCharacters(stored, polish), "ŁŹ");
    EXPECT_THROW(session::DescriptionBytes(stored, polish), platform::DbfError);
    // Accepting only some of the lost characters is still refused.
    EXPECT_THROW(session::DescriptionBytes(stored, polish, "Ł"), platform::DbfError);
    // Once both are accepted, each lost character is written as ?, before the end mark.
    EXPECT_EQ(session::DescriptionBytes(stored, polish, "ŁŹ"), "1111111\r\n" + word +
                                                                   "Frequency of ?\xE0"
                                                                   "D?\r\n\x1A");
    // A new description file takes cp1252, which cannot hold Ł. It is refused, and no partial file
    // is left.
    EXPECT_THROW(session::WriteDescriptionFile(dir / "NEW.STR", polish), platform::DbfError);
    EXPECT_FALSE(fs::exists(dir / "NEW.STR"));
}

// Crosstab variables named with letters outside ASCII get names a new table
// can hold, derived as keywords' names are.
TEST(ExportNames, CrosstabVariablesGetValidNames)
{
    // Makes a two-digit numeric field for each name and derives names, with CASENO and KEYWORD
    // taken.
    const auto names = [](const std::vector<std::string>& variables) {
        std::vector<DbfFieldDef> fields;
        for (const std::string& v : variables) fields.push_back({v, 'N', 2, 0});
        return session::CrosstabFieldNames(fields, {"CASENO", "KEYWORD"});
    };
    const struct Case {
        std::vector<std::string> variables;
        std::vector<std::string> expected;
    } cases[] = {
        {{"GROUP", "AGE"}, {"GROUP", "AGE"}},
        {{"GRÖßE", "RÉGION", "FJØRD", "STRAßE"}, {"GR__E", "R_GION", "FJ_RD", "STRA_E"}},
        {{"GRÖßE", "GRÜßE", "GR__E"}, {"GR__E____1", "GR__E____2", "GR__E"}},
        {{"ÉTAT", "KEYWÖRD", "ÅR"}, {"VAR1", "KEYW_RD", "VAR2"}},
        {{"größe"}, {"GR__E"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(c.variables), c.expected) << c.variables.front();
}

// ---------------------------------------------------------------- the data table's files

TEST(ExportFilesOfTheTable, NoExportNameMayReplaceAFileOfTheDataTable)
{
    // The data table's files live in dir; other is a second folder holding a same-named file that
    // must be allowed.
    const fs::path dir = testfiles::freshFolder();
    const fs::path other = testfiles::freshFolder("elsewhere");
    const fs::path table = dir / "HOST.DBF";
    const fs::path index = dir / "BYTOWN.IDX";
    struct Case {
        fs::path file;
        // Expected answer, true meaning the export would overwrite a file of the data table.
        bool refused;
    } cases[] = {
        {dir / "HOST.DBF", true},
        {dir / "host.dbf", true},
        {dir / "Host.dbf", true},
        {dir / "HOST.str", true},
        {dir / "host.VLB", true},
        {dir / "host.dbt", true},
        {dir / "HOST.FPT", true},
        {dir / "bytown.idx", true},
        {dir / "BYTOWN.str", false},
        {dir / "HOSTS.DBF", false},
        {dir / "HOST.1.DBF", false},
        {other / "HOST.DBF", false},
        {dir / "sub" / ".." / "host.dbf", true},
    };
    // The sub folder must exist for the path through sub/.. to resolve to dir.
    fs::create_directory(dir / "sub");
    // The rows expect the table matched in any letter case, its companion files by base name with
    // their extensions, the given index, and paths reached through sub/.. alike.
    for (const Case& c : cases) EXPECT_EQ(session::WritesDataTableFile(c.file, table, index), c.refused) << c.file;
    // Without an index argument, the index file is not one of the table's files.
    EXPECT_FALSE(session::WritesDataTableFile(dir / "bytown.idx", table));
}

// ---------------------------------------------------------------- per-case data

// Three cases and a record the count left out (2):
//   1: 12 words, LOVE in two units (1.5 + 1.0), MONEY 3
//   3: no words read, MONEY 3.5
//   4: 10 words, only OTHER
struct Counted {
    engine::WordTable words;
    // Either store type, chosen by the constructor, behind one pointer so tests can run both.
    std::unique_ptr<engine::CaseStore> store;

    Counted(bool onDisk, const fs::path& folder)
    {
        const auto love = words.intern("LOVE");
        const auto money = words.intern("MONEY");
        const auto other = words.intern("OTHER");
        // The disk store keeps its data in folder; the memory store needs none.
        if (onDisk) store = std::make_unique<engine::DiskCaseStore>(folder);
        else store = std::make_unique<engine::MemoryCaseStore>();
        // Four crosstab fields, one of each type, with cp1252 as the code page of the run.
        store->beginRun(words, 1, {{"GROUP", 'N', 2, 0}, {"NAME", 'C', 10, 0}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}},
                        "cp1252");
        // Case 1's entries: LOVE summed 1.5 + 1.0 = 2.5, and MONEY 3.0.
        const std::vector<engine::CaseEntry> c1 = {{1.5, love, 1, 0}, {1.0, love, 2, 0}, {3.0, money, 1, 0}};
        const std::vector<engine::CaseEntry> c3 = {{3.5, money, 1, 0}};
        const std::vector<engine::CaseEntry> c4 = {{2.0, other, 1, 0}};
        // Record number, words read, crosstab values in field order, then the entries.
        store->addCase(1, 12, {"1", "Ann", "2024-01-31", "T"}, c1);
        // A comma in the name, a blank date and zero words read, to check that these pass through
        // unchanged.
        store->addCase(3, 0, {"2", "Bob, Jr.", "", "F"}, c3);
        store->addCase(4, 10, {"1", "", "2023-12-01", ""}, c4);
        store->endRun();
    }
};

// Collects one row per walked case: its record number followed by the LOVE, MONEY and ABSENT
// values. ABSENT is never counted, so its column stays 0.
std::vector<std::vector<double>> walk(const engine::CaseData& data, ExportData kind)
{
    std::vector<std::vector<double>> rows;
    session::WalkCaseValues(data, {"LOVE", "MONEY", "ABSENT"}, kind, [&](const session::CaseValues& c) {
        std::vector<double> row = {static_cast<double>(c.recNo)};
        row.insert(row.end(), c.values->begin(), c.values->end());
        rows.push_back(row);
    });
    return rows;
}

TEST(ExportWalk, BothModesGiveTheSameValues)
{
    const fs::path dir = testfiles::freshFolder();
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "disk" : "memory");
        const Counted counted(onDisk, dir);
        // Summed entries, halves to even: 2.5 -> 2, 3.5 -> 4.
        EXPECT_EQ(walk(*counted.store, ExportData::Frequency),
                  (std::vector<std::vector<double>>{{1, 2, 3, 0}, {3, 0, 4, 0}, {4, 0, 0, 0}}));
        // An occurrence is 1 when the case has any entry for the word, else 0.
        EXPECT_EQ(walk(*counted.store, ExportData::Occurrence),
                  (std::vector<std::vector<double>>{{1, 1, 1, 0}, {3, 0, 1, 0}, {4, 0, 0, 0}}));
        // 3 of 12 words are 25 %; the unrounded 2.5 of 12; a case without words 0.
        const auto percent = walk(*counted.store, ExportData::Percent);
        ASSERT_EQ(percent.size(), 3u);
        // LOVE's 2.5 of 12 words is about 20.8333 %, kept unrounded.
        EXPECT_DOUBLE_EQ(percent[0][1], 2.5 / 12 * 100);
        EXPECT_DOUBLE_EQ(percent[0][2], 25.0);
        // Case 3 read no words, so its MONEY percent is 0 rather than a division by zero.
        EXPECT_EQ(percent[1][2], 0.0);
    }
}

// ---------------------------------------------------------------- the keyword table

struct ExportFiles : ::testing::Test {
    // A fresh folder per test, so files from one test never meet another.
    fs::path dir = testfiles::freshFolder();
    std::vector<DbfFieldDef> crosstab = {
        {"GROUP", 'N', 2, 0}, {"NAME", 'C', 10, 0}, {"WHEN", 'D', 8, 0}, {"OK", 'L', 1, 0}};
};

TEST_F(ExportFiles, NewKeywordTableReadsBackWithTypedVariables)
{
    const Counted counted(false, dir);
    session::KeywordExport what;
    what.keywords = {"LOVE", "MONEY"};
    what.crosstab = crosstab;
    const std::vector<std::string> host = {"1111111", "NAME\t2\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t0\tRespondent"};
    const fs::path file = dir / "COUNTS.DBF";
    // The names come back in field order: CASENO, the crosstab fields, then the keyword fields
    // under prefix names.
    const auto names = session::WriteKeywordTable(file, what, *counted.store, host);
    EXPECT_EQ(names, (std::vector<std::string>{"CASENO", "GROUP", "NAME", "WHEN", "OK", "WORD1", "WORD2"}));

    DbfTable t;
    t.open(file, platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.fieldDef(t.fieldIndex("NAME")).type, 'C');
    EXPECT_EQ(t.fieldDef(t.fieldIndex("WHEN")).type, 'D');
    EXPECT_EQ(t.fieldDef(t.fieldIndex("OK")).type, 'L');
    EXPECT_EQ(t.fieldDef(t.fieldIndex("GROUP")).type, 'N');
    t.first();
    EXPECT_EQ(t.number("CASENO"), 1.0);
    EXPECT_EQ(t.text("NAME"), "Ann");
    EXPECT_EQ(t.text("WHEN"), "2024-01-31");
    EXPECT_EQ(t.logical(t.fieldIndex("OK")), true);
    // LOVE's 2.5 is rounded half to even, to 2.
    EXPECT_EQ(t.number("WORD1"), 2.0);
    EXPECT_EQ(t.number("WORD2"), 3.0);
    t.next();
    EXPECT_EQ(t.number("CASENO"), 3.0);
    EXPECT_EQ(t.text("NAME"), "Bob, Jr.");
    EXPECT_TRUE(t.isBlank(t.fieldIndex("WHEN")));
    // MONEY's 3.5 is rounded half to even, to 4.
    EXPECT_EQ(t.number("WORD2"), 4.0);
    t.next();
    EXPECT_EQ(t.number("WORD1"), 0.0);
    // Case 4's empty logical value reads back as blank, not false.
    EXPECT_TRUE(t.isBlank(t.fieldIndex("OK")));
    t.close();

    const auto str = session::ReadDescriptionFile(dir / "COUNTS.STR");
    // Seven lines: the header, four crosstab lines and the two keyword lines.
    ASSERT_EQ(str.size(), 7u);
    EXPECT_EQ(str[0], "1111111");
    // GROUP has no host line, so it gets the layout with an empty description.
    EXPECT_EQ(str[1], "GROUP\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t");
    // NAME's line is copied from the host description.
    EXPECT_EQ(str[2], "NAME\t2\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t0\tRespondent");
    // A new table's keyword lines end at the description, without the four tabs appended lines
    // get.
    EXPECT_EQ(str[5], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tFrequency of LOVE");
    // The first LF comes right after the first CR, so lines end in CR LF.
    EXPECT_EQ(testfiles::readBytes(dir / "COUNTS.STR").find("\n"),
              testfiles::readBytes(dir / "COUNTS.STR").find("\r\n") + 1);
}

TEST_F(ExportFiles, PythonDbfreadReadsTheKeywordTable)
{
    // Needs python3 with dbfread; otherwise the test is skipped.
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-dbfread is not installed";
    const Counted counted(true, dir);
    session::KeywordExport what;
    what.keywords = {"LOVE", "MONEY"};
    what.kind = ExportData::Percent;
    what.usePrefix = false;
    what.crosstab = crosstab;
    const fs::path file = dir / "PERCENT.DBF";
    // Without the prefix the keyword fields are named LOVE and MONEY, which the script reads.
    session::WriteKeywordTable(file, what, *counted.store, {});
    const fs::path script = dir / "read.py";
    std::ofstream(script)
        << "import dbfread,sys\n"
           "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
           "    print(r['CASENO'], r['NAME'], r['WHEN'], r['OK'], '%.4f' % r['LOVE'], '%.4f' % r['MONEY'])\n";
    const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string();
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    ASSERT_EQ(pclose(p), 0) << out;
    // 20.8333 is 2.5/12 and 25 is 3/12. Case 3 read no words, so both its values are 0, and blank
    // dates and logicals read as None.
    EXPECT_EQ(out, "1 Ann 2024-01-31 True 20.8333 25.0000\n"
                   "3 Bob, Jr. None False 0.0000 0.0000\n"
                   "4  2023-12-01 None 0.0000 0.0000\n");
}

// ---------------------------------------------------------------- appending

// A host table of four records with a memo, and its description file.
fs::path makeHost(const fs::path& dir)
{
    // FoxPro format with a memo field, so a HOST.FPT memo file is made beside the table.
    const fs::path file = dir / "HOST.DBF";
    DbfTable::create(file, {{"TEXT", 'M', 10, 0}, {"GROUP", 'N', 2, 0}, {"LOVE", 'N', 3, 0}},
                     platform::DbfFormat::FoxPro);
    DbfTable t;
    t.open(file);
    for (int i = 1; i <= 4; ++i) {
        t.append();
        t.setText("TEXT", "record " + std::to_string(i));
        // GROUP alternates 1, 0, 1, 0 and LOVE runs 101 to 104.
        t.setNumber("GROUP", i % 2);
        t.setNumber("LOVE", 100 + i);
    }
    t.post();
    t.close();
    // The description describes TEXT and LOVE, so LOVE is the host's own variable.
    session::WriteDescriptionFile(dir / "HOST.STR", {"1111111", "TEXT\t2\t0\t10\t0\t\t1\t\t1\t\t-1\t0\t0\tText",
                                                     "LOVE\t1\t0\t3\t0\t\t1\t\t1\t\t-1\t0\t0\tLove score"});
    return file;
}

// Field definitions as stored in the table, opened read-only.
std::vector<DbfFieldDef> fieldsOf(const fs::path& file)
{
    DbfTable t;
    t.open(file, platform::DbfOpenMode::ReadOnly);
    std::vector<DbfFieldDef> out;
    for (int i = 0; i < t.fieldCount(); ++i) out.push_back(t.fieldDef(i));
    return out;
}

TEST_F(ExportFiles, AppendAddsThenReplacesItsOwnVariables)
{
    const Counted counted(false, dir);
    const fs::path host = makeHost(dir);
    session::KeywordExport what;
    what.keywords = {"LOVE", "MONEY"};
    what.usePrefix = false;
    // Record 2 is neither counted nor in the table's order: its new fields stay blank.
    std::vector<bool> initialise = {false, true, false, true, true};

    auto plan = session::PlanAppend(what, fieldsOf(host), session::ReadDescriptionFile(dir / "HOST.STR"));
    // LOVE belongs to the host, so the keyword LOVE gets WORD1, while MONEY is free to use.
    EXPECT_EQ(plan.keywordFields, (std::vector<std::string>{"WORD1", "MONEY"}));
    session::AppendKeywordFields(host, plan, what.kind, *counted.store, what.keywords, &initialise);
    {
        DbfTable t;
        t.open(host, platform::DbfOpenMode::ReadOnly);
        ASSERT_EQ(t.fieldCount(), 5);
        EXPECT_EQ(t.fieldDef(3).name, "WORD1");
        // The new count field is five wide, whatever the width its description line gives.
        EXPECT_EQ(t.fieldDef(3).length, 5);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"2", "3"}, {"", ""}, {"0", "4"}, {"0", "0"}};
        for (int r = 1; r <= 4; ++r) {
            ASSERT_TRUE(t.go(r));
            EXPECT_EQ(t.text("TEXT"), "record " + std::to_string(r)); // the memo file still fits
            EXPECT_EQ(t.number("LOVE"), 100 + r);                     // the host's own variable untouched
            EXPECT_EQ(t.text("WORD1"), expected[static_cast<std::size_t>(r - 1)].first) << r;
            EXPECT_EQ(t.text("MONEY"), expected[static_cast<std::size_t>(r - 1)].second) << r;
        }
    }
    const auto str = session::ReadDescriptionFile(dir / "HOST.STR");
    ASSERT_EQ(str.size(), 5u);
    EXPECT_EQ(str[2], "LOVE\t1\t0\t3\t0\t\t1\t\t1\t\t-1\t0\t0\tLove score");
    // The new line follows the host's lines, with the four trailing tabs.
    EXPECT_EQ(str[3], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tFrequency of LOVE\t\t\t\t");

    // Again, as case occurrence: nothing added, both replaced, lines replaced in place.
    what.kind = ExportData::Occurrence;
    // The plan is made from the description just written, so both fields are known as the export's
    // own.
    plan = session::PlanAppend(what, fieldsOf(host), str);
    EXPECT_TRUE(plan.newFields.empty());
    // The first 31 characters: the counts line and its line end.
    EXPECT_EQ(plan.Question().substr(0, 31), "Add 0 and replace 2 variables?\n");
    // Without an initialise list, uncounted record 2 gets 0 instead of staying blank.
    session::AppendKeywordFields(host, plan, what.kind, *counted.store, what.keywords, nullptr);
    EXPECT_EQ(fieldsOf(host).size(), 5u);
    const auto again = session::ReadDescriptionFile(dir / "HOST.STR");
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[3], "WORD1\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tOccurrence of LOVE\t\t\t\t");
    DbfTable t;
    t.open(host, platform::DbfOpenMode::ReadOnly);
    t.go(1);
    EXPECT_EQ(t.text("WORD1"), "1");
    t.go(3);
    EXPECT_EQ(t.text("MONEY"), "1");
    t.go(2);
    EXPECT_EQ(t.text("MONEY"), "0");
}

TEST_F(ExportFiles, AFailedAppendLeavesTableAndDescriptionByteIdentical)
{
    const Counted counted(false, dir);
    const fs::path host = makeHost(dir);
    // The bytes of all three files are kept to compare after the failure.
    const std::string before = testfiles::readBytes(host);
    const std::string strBefore = testfiles::readBytes(dir / "HOST.STR");
    const std::string memoBefore = testfiles::readBytes(dir / "HOST.FPT");
    session::KeywordExport what;
    what.keywords = {"LOVE", "MONEY"};
    const auto plan = session::PlanAppend(what, fieldsOf(host), session::ReadDescriptionFile(dir / "HOST.STR"));
    // Stopped after the counted cases were written, while the others are set to 0.
    EXPECT_THROW(session::AppendKeywordFields(host, plan, what.kind, *counted.store, what.keywords, nullptr,
                                              [&](int percent) {
                                                  // The progress callback throws once half is done, to
                                                  // stop the append midway.
                                                  if (percent >= 50) throw std::runtime_error("stopped");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(testfiles::readBytes(host), before);
    EXPECT_EQ(testfiles::readBytes(dir / "HOST.STR"), strBefore);
    EXPECT_EQ(testfiles::readBytes(dir / "HOST.FPT"), memoBefore);
    // No temporary file is left beside the table.
    int files = 0;
    // Counts regular files: HOST.DBF, HOST.STR and HOST.FPT only.
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 3);
}

// ---------------------------------------------------------------- the KWIC table

TEST_F(ExportFiles, KwicTableCutsContextsAndCopiesTypedVariables)
{
    const fs::path hostFile = dir / "SOURCE.DBF";
    DbfTable::create(hostFile, crosstab);
    DbfTable host;
    host.open(hostFile);
    host.append();
    host.setText("GROUP", "7");
    host.setText("NAME", "Ann");
    host.setText("WHEN", "2024-02-29");
    host.setLogical(host.fieldIndex("OK"), true);
    host.post();

    // The crosstab variable GROUP, and ANSWER as the variable the contexts came from.
    engine::KwicList list({"GROUP"}, {"ANSWER"});
    // 250 characters before the keyword; only the last 200 (the b's) are kept.
    const std::string longBefore = std::string(50, 'x') + std::string(200, 'b');
    // 250 after; only the first 200 (the a's) are kept.
    const std::string longAfter = std::string(200, 'a') + std::string(50, 'y');
    list.Add({1, longBefore, "love", longAfter, {"7"}, 0});
    // Contexts of exactly 200 characters are kept whole.
    list.Add({1, std::string(200, 'c'), "LOVE", std::string(200, 'd'), {"7"}, 0});

    const fs::path file = dir / "KWIC.DBF";
    {
        session::KwicTableWriter writer(file, crosstab);
        writer.AddRows(list, "AFFECTION", &host);
        EXPECT_FALSE(fs::exists(file)); // written under another name until committed
        writer.Commit();
    }
    DbfTable t;
    t.open(file, platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.number("CASENO"), 1.0);
    EXPECT_EQ(t.text("CATEGORY"), "AFFECTION");
    EXPECT_EQ(t.text("VARIABLE"), "ANSWER");
    EXPECT_EQ(t.text("BEFORE"), std::string(200, 'b'));
    EXPECT_EQ(t.text("AFTER"), std::string(200, 'a'));
    EXPECT_EQ(t.text("KEYWORD"), "love");
    // GROUP was set as text on the host and reads back as a number from the typed field.
    EXPECT_EQ(t.number("GROUP"), 7.0);
    EXPECT_EQ(t.text("NAME"), "Ann");
    EXPECT_EQ(t.text("WHEN"), "2024-02-29");
    EXPECT_EQ(t.logical(t.fieldIndex("OK")), true);
    t.next();
    EXPECT_EQ(t.text("BEFORE"), std::string(200, 'c')); // exactly 200 kept whole
    EXPECT_EQ(t.text("AFTER"), std::string(200, 'd'));
    t.close();
    // The KWIC description file holds exactly the fixed KWIC lines.
    EXPECT_EQ(session::ReadDescriptionFile(dir / "KWIC.STR"), session::KwicDescriptionLines());

    // A list without rows gives a table without records; an uncommitted writer leaves nothing.
    {
        session::KwicTableWriter writer(dir / "EMPTY.DBF", {});
        writer.AddRows(engine::KwicList({}, {"ANSWER"}), "X", nullptr);
        writer.Commit();
    }
    DbfTable empty;
    empty.open(dir / "EMPTY.DBF", platform::DbfOpenMode::ReadOnly);
    EXPECT_EQ(empty.recordCount(), 0);
    // Six fields with no crosstab: CASENO, CATEGORY, VARIABLE, BEFORE, AFTER and KEYWORD.
    EXPECT_EQ(empty.fieldCount(), 6);
    {
        // Destroyed without Commit, so nothing appears under the final name.
        session::KwicTableWriter dropped(dir / "DROPPED.DBF", {});
    }
    EXPECT_FALSE(fs::exists(dir / "DROPPED.DBF"));
}

TEST(ExportText, CharacterCutsKeepUtf8Whole)
{
    // Counts characters, not bytes: é takes two bytes but counts as one.
    EXPECT_EQ(session::LastChars("aébc", 3), "ébc");
    EXPECT_EQ(session::FirstChars("aébc", 2), "aé");
    // A count past the end returns the whole text.
    EXPECT_EQ(session::FirstChars("ab", 5), "ab");
}

} // namespace

namespace {

// The tables of the damaged-table seeds, as data tables to append to: an
// error or a clean append, never a crash, and the files as they were on error.
TEST(ExportSeeds, DamagedDataTablesAreRefusedCleanly)
{
    for (const char* seed : {"dbf-1.bin", "dbf-2.bin"}) {
        SCOPED_TRACE(seed);
        const std::string packed = testfiles::readBytes(fs::path(LEXITRAK_TEST_DATA) / "fuzz" / seed);
        ASSERT_FALSE(packed.empty());
        const std::string separator = "\n@@FILE@@\n";
        const std::size_t end = packed.find(separator);
        // The table is the bytes after the first one, up to the separator, or to the end when
        // there is none.
        const std::string table = packed.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        const fs::path dir = testfiles::freshFolder(std::string("seed-") + seed);
        const fs::path file = dir / "HOST.DBF";
        std::ofstream(file, std::ios::binary) << table;

        engine::WordTable words;
        engine::MemoryCaseStore store;
        const auto love = words.intern("LOVE");
        // No crosstab fields, one case, and LOVE counted once.
        store.beginRun(words, 1, {}, "cp1252");
        const std::vector<engine::CaseEntry> entries = {{1, love, 1, 0}};
        store.addCase(1, 5, {}, entries);
        store.endRun();
        session::KeywordExport what;
        what.keywords = {"LOVE"};
        // Planned without the table's fields or description, so the append itself meets the
        // damage.
        const session::AppendPlan plan = session::PlanAppend(what, {}, {});
        try {
            // The append may succeed or throw DbfError; any other exception fails the test.
            session::AppendKeywordFields(file, plan, what.kind, store, what.keywords);
        } catch (const platform::DbfError&) {
            // On error the table keeps its bytes and no description file is created.
            EXPECT_EQ(testfiles::readBytes(file), table);
            EXPECT_FALSE(fs::exists(dir / "HOST.STR"));
        }
    }
}

} // namespace

// ---------------------------------------------------------------- code pages of new tables

namespace {

// Cases whose crosstab value NAME and keywords hold letters outside ASCII.
struct CountedAbroad {
    engine::WordTable words;
    engine::MemoryCaseStore store;

    CountedAbroad()
    {
        const auto eleve = words.intern("ÉLÈVE");
        const auto town = words.intern("NØRD");
        // The run's code page is cp850; NAME values and keywords hold letters outside ASCII.
        store.beginRun(words, 1, {{"NAME", 'C', 10, 0}}, "cp850");
        // Case 1: three words, ÉLÈVE and NØRD once each.
        store.addCase(1, 3, {"Yıldız"}, std::vector<engine::CaseEntry>{{1.0, eleve, 1, 0}, {1.0, town, 2, 0}});
        store.addCase(2, 2, {"Nørd"}, std::vector<engine::CaseEntry>{{2.0, eleve, 1, 0}});
        // Case 3 has no entries, so its counts are 0.
        store.addCase(3, 1, {"Île"}, std::vector<engine::CaseEntry>{});
        store.endRun();
    }
};

// Reads `table` with python3-dbfread in the code page its header names and
// compares it with `expectedJson` (tests/data/dbfread_check.py); "" when it
// matches, else what differs.
std::string dbfreadMismatch(const fs::path& table, const std::string& expectedJson)
{
    // The expected JSON is written beside the table and the check script compares the two; any
    // failure returns the script's output.
    const fs::path json = table.parent_path() / "expected.json";
    testfiles::writeBytes(json, expectedJson);
    const auto r = testfiles::runCommand("/usr/bin/python3 " LEXITRAK_TEST_DATA "/dbfread_check.py " + table.string() +
                                         " " + json.string());
    return r.status == 0 ? std::string() : "dbfread: " + r.output;
}

bool haveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0; }

} // namespace

// A new keyword table is made in the data table's code page: what that code
// page holds is written whole (dbfread reads it back in the table's encoding);
// what it cannot hold is counted in the table's values and its description
// lines, refused unless accepted, then written as "?".
TEST_F(ExportFiles, NewKeywordTableTakesTheDataTablesCodePage)
{
    const CountedAbroad counted;
    struct Case {
        const char* codePage;
        std::string lost; // characters the code page cannot hold
        // Texts affected: crosstab values and description lines that each hold at least one lost
        // character.
        std::int64_t texts;
        std::vector<std::string> names; // as read back once "?" is accepted
        std::string description;        // of WORD1, as read back
    };
    const Case cases[] = {
        {"cp850", "", 0, {"Yıldız", "Nørd", "Île"}, "Frequency of ÉLÈVE"},
        // cp437 has no È, Ø, ı, ø, Î.
        {"cp437", "ÈØıøÎ", 5, {"Y?ld?z", "N?rd", "?le"}, "Frequency of ÉL?VE"},
        {"cp1252", "ı", 1, {"Y?ld?z", "Nørd", "Île"}, "Frequency of ÉLÈVE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        session::KeywordExport what;
        what.keywords = {"ÉLÈVE", "NØRD"};
        what.crosstab = {{"NAME", 'C', 10, 0}};
        what.codePage = c.codePage;
        const fs::path file = dir / "COUNTS.DBF";
        fs::remove(file);
        // The loss is counted before writing, so the question can be asked first.
        const session::UnstorableTexts lost = session::KeywordTableUnstorable(what, counted.store, {});
        EXPECT_EQ(lost.characters, c.lost);
        EXPECT_EQ(lost.texts, c.texts);
        if (!lost.empty()) {
            // Without acceptance the write is refused and no table is left.
            EXPECT_THROW(session::WriteKeywordTable(file, what, counted.store, {}), platform::DbfError);
            EXPECT_FALSE(fs::exists(file));
            // Accepting exactly the reported characters lets the write replace them with ?.
            what.acceptedLoss = lost.characters;
        }
        session::WriteKeywordTable(file, what, counted.store, {});
        DbfTable t;
        t.open(file, platform::DbfOpenMode::ReadOnly);
        // The table's header records the code page it was written in.
        EXPECT_EQ(t.codePage(), c.codePage);
        std::vector<std::string> names;
        for (t.first(); !t.eof(); t.next()) names.push_back(t.text("NAME"));
        t.close();
        EXPECT_EQ(names, c.names);
        const auto str = session::ReadStoredDescription(dir / "COUNTS.STR", c.codePage);
        // The description is stored in the single-byte code page, not UTF-8.
        EXPECT_FALSE(str.utf8);
        // Four lines: the header, NAME, WORD1 and WORD2.
        ASSERT_EQ(str.lines.size(), 4u);
        EXPECT_EQ(str.lines[2], session::KeywordLineStart("WORD1", ExportData::Frequency) + c.description);
        if (haveDbfread()) {
            // WORD1 counts ÉLÈVE: 1, 2 and 0 for the three cases; WORD2 counts NØRD.
            EXPECT_EQ(dbfreadMismatch(file, "{\"deleted\": 0, \"records\": [{\"CASENO\": 1, \"NAME\": \"" + c.names[0] +
                                                "\", \"WORD1\": 1, \"WORD2\": 1}, {\"NAME\": \"" + c.names[1] +
                                                "\", \"WORD1\": 2, \"WORD2\": 0}, {\"NAME\": \"" + c.names[2] +
                                                "\", \"WORD1\": 0}]}"),
                      "");
        }
    }
}

// The keyword-in-context table too: made in the data table's code page, with
// the characters it cannot hold gathered for the question before it is put
// in place, and written as "?".
TEST_F(ExportFiles, KwicTableTakesTheDataTablesCodePage)
{
    const std::vector<DbfFieldDef> crosstab = {{"TOWN", 'C', 12, 0}};
    const fs::path hostFile = dir / "SOURCE.DBF";
    // The host table is cp850, and its TOWN value Nørd is copied into each case.
    DbfTable::create(hostFile, crosstab, platform::DbfFormat::FoxPro, "cp850");
    DbfTable host;
    host.open(hostFile);
    host.append();
    host.setText("TOWN", "Nørd");
    host.post();
    engine::KwicList list({"TOWN"}, {"ANSWER"});
    // One context whose before, keyword and after texts hold Turkish letters.
    list.Add({1, "Yıldız bir", "öğrenci", "değil", {"Nørd"}, 0});

    struct Case {
        const char* codePage;
        std::string lost;
        std::int64_t texts;
        const char* before;
        const char* keyword;
        const char* after;
        const char* town;
    };
    const Case cases[] = {
        // cp850 holds ı and ö but not ğ.
        {"cp850", "Ğğ", 3, "Yıldız bir", "ö?renci", "de?il", "Nørd"},
        {"cp1252", "Ğığ", 4, "Y?ld?z bir", "ö?renci", "de?il", "Nørd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        const fs::path file = dir / "KWIC.DBF";
        {
            session::KwicTableWriter writer(file, crosstab, c.codePage);
            writer.AddRows(list, "ÖĞRENCI", &host);
            // The loss is known after AddRows and before Commit puts the table in place.
            EXPECT_EQ(writer.unstorable().characters, c.lost);
            EXPECT_EQ(writer.unstorable().texts, c.texts);
            writer.Commit();
        }
        DbfTable t;
        t.open(file, platform::DbfOpenMode::ReadOnly);
        EXPECT_EQ(t.codePage(), c.codePage);
        t.first();
        EXPECT_EQ(t.text("BEFORE"), c.before);
        EXPECT_EQ(t.text("KEYWORD"), c.keyword);
        EXPECT_EQ(t.text("AFTER"), c.after);
        EXPECT_EQ(t.text("TOWN"), c.town);
        t.close();
        if (haveDbfread()) {
            EXPECT_EQ(dbfreadMismatch(file, std::string("{\"deleted\": 0, \"records\": [{\"BEFORE\": \"") + c.before +
                                                "\", \"AFTER\": \"" + c.after + "\", \"TOWN\": \"" + c.town + "\"}]}"),
                      "");
        }
    }
}

// After "?" was accepted for a keyword's description, later appends know the
// field the export made for it by its description as the file stores it, and
// replace it rather than adding a copy each time.
TEST_F(ExportFiles, AppendsRecogniseTheirOwnFieldsDescribedWithQuestionMarks)
{
    const CountedAbroad counted;
    const fs::path host = dir / "HOST.DBF";
    // A cp850 host with three records, so descriptions are stored in cp850.
    DbfTable::create(host, {{"NAME", 'C', 10, 0}}, platform::DbfFormat::FoxPro, "cp850");
    {
        DbfTable t;
        t.open(host);
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setText("NAME", "x");
        }
        t.post();
        t.close();
    }
    session::KeywordExport what;
    // Ż and Ł are not in cp850, while Ó is, so WORD2's description is stored with ? for them.
    what.keywords = {"ÉLÈVE", "ŻÓŁW"};
    std::vector<std::string> fields;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Plans from the table's own description, as stored, across three rounds.
        const session::AppendPlan plan =
            session::PlanTableAppend(what, fieldsOf(host), session::ReadTableDescription(host));
        EXPECT_EQ(plan.descriptionCodePage, "cp850");
        // The loss is reported only on the first round.
        EXPECT_EQ(plan.unstorable, round == 0 ? "ŻŁ" : "");
        EXPECT_EQ(plan.keywordFields, (std::vector<std::string>{"WORD1", "WORD2"}));
        // The first round adds both fields; each later round replaces them.
        EXPECT_EQ(plan.replaced.size(), round == 0 ? 0u : 2u);
        session::AppendKeywordFields(host, plan, what.kind, counted.store, what.keywords);
        fields.clear();
        for (const DbfFieldDef& f : fieldsOf(host)) fields.push_back(f.name);
        // After every round the table has the same three fields, never a copy.
        EXPECT_EQ(fields, (std::vector<std::string>{"NAME", "WORD1", "WORD2"}));
    }
    const auto str = session::ReadTableDescription(host).lines;
    // The stored line keeps ? where the lost letters were.
    EXPECT_EQ(str.back(), session::KeywordLineStart("WORD2", ExportData::Frequency) + "Frequency of ?Ó?W\t\t\t\t");
}

// Crosstab variables typed in another letter case are found as the table
// finds its fields, letters outside ASCII included.
TEST(ExportNames, FieldsAreFoundWhateverTheLetterCase)
{
    const std::vector<DbfFieldDef> fields = {{"GROUP", 'N', 2, 0}, {"GRÖßE", 'N', 3, 0}, {"RÉGION", 'C', 10, 0}};
    const struct {
        const char* typed;
        int index;
    } cases[] = {{"group", 0},  {"größe", 1},    {"GRÖßE", 1},   {"Région", 2},
                 {"région", 2}, {"GROESSE", -1}, {"REGION", -1}, {"GROUPS", -1}};
    for (const auto& c : cases) EXPECT_EQ(session::FieldIndexIn(fields, c.typed), c.index) << c.typed;
}
