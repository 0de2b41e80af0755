#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "tools/lexitrak-host/Csv.h"
#include "tools/lexitrak-host/HostImport.h"
#include "tools/lexitrak-host/HostRun.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using host::CsvRow;

namespace {

using testfiles::freshFolder;

void writeAll(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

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
        {"line breaks inside quotes", "\"one\r\ntwo\nthree\",4\r\nnext,5\r\n", {{"one\r\ntwo\nthree", "4"}, {"next", "5"}}},
        {"empty fields", ",,\n\"\",x,\n", {{"", "", ""}, {"", "x", ""}}},
        {"byte-order mark and UTF-8", "\xEF\xBB\xBFna\xC3\xAFve,\xE2\x82\xAC\n", {{"naïve", "€"}}},
        {"blanks kept", " a , b \n", {{" a ", " b "}}},
        {"quote inside a bare field", "5\" disk,x\n", {{"5\" disk", "x"}}},
        {"empty line", "a\n\nb\n", {{"a"}, {}, {"b"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::parseCsv(c.text), c.rows) << c.name;

    EXPECT_EQ(host::parseCsv("a\tb,c\n", '\t'), (std::vector<CsvRow>{{"a", "b,c"}}));
    EXPECT_EQ(host::guessDelimiter("a\tb\n1,5\t2"), '\t');
    EXPECT_EQ(host::guessDelimiter("a,b\tc\n"), ',');
    try {
        host::parseCsv("a,b\n\"open,\nnever closed\n");
        ADD_FAILURE() << "an unclosed quote was accepted";
    } catch (const host::CsvError& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(HostImport, MakesTheTableAndItsDescriptionFiles)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "survey.csv",
             "id,Answer text,region,score,zip,note\r\n"
             "1,\"I liked it, mostly.\r\nSecond line.\",North,3.5,007,plain\r\n"
             "2,Nothing to say,South,-2,010,\r\n"
             "3,\"Très \"\"bien\"\"\",North,,123,x\r\n");
    host::ImportOptions options{dir / "survey.csv", dir / "SURVEY.DBF", {"Answer text"}, {"region"}, false};
    const host::ImportResult r = host::importTable(options);
    EXPECT_EQ(r.records, 3);

    struct Expect {
        const char* name;
        char type;
        int length;
        int decimals;
    } expect[] = {{"ID", 'N', 1, 0}, {"ANSWER_TEX", 'M', 10, 0}, {"REGION", 'N', 1, 0},
                  {"SCORE", 'N', 4, 1}, {"ZIP", 'C', 3, 0}, {"NOTE", 'C', 5, 0}};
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
    EXPECT_EQ(t.text("REGION"), "1");
    EXPECT_EQ(t.text("SCORE"), "3.5");
    EXPECT_EQ(t.text("ZIP"), "007");
    t.next();
    EXPECT_EQ(t.text("REGION"), "2");
    EXPECT_EQ(t.text("SCORE"), "-2.0");
    t.next();
    EXPECT_EQ(t.text("ANSWER_TEX"), "Très \"bien\"");
    EXPECT_TRUE(t.isBlank(t.fieldIndex("SCORE")));
    t.close();

    // The program's own reader finds the labels.
    engine::VariableInfos infos;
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
    EXPECT_THROW(host::importTable(options), std::runtime_error);
    EXPECT_EQ(testfiles::readBytes(dir / "SURVEY.DBF"), before);
    options.replace = true;
    EXPECT_EQ(host::importTable(options).records, 1);
    EXPECT_FALSE(fs::exists(dir / "SURVEY.VLB")); // no coded column any more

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
    const host::ImportResult r = host::importTable({dir / "grades.csv", dir / "GRADES.DBF", {}, {"grade"}, false});
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].labels, order);

    platform::DbfTable t;
    t.open(dir / "GRADES.DBF", platform::DbfOpenMode::ReadOnly);
    EXPECT_EQ(t.fieldDef(0).length, 2);
    std::size_t row = 0;
    for (t.first(); !t.eof(); t.next(), ++row) {
        ASSERT_LT(row, values.size());
        const auto code = std::find(order.begin(), order.end(), values[row]) - order.begin() + 1;
        EXPECT_EQ(t.text("GRADE"), std::to_string(code)) << values[row];
    }
    EXPECT_EQ(row, values.size());
    t.close();
    engine::VariableInfos infos;
    infos.readDescriptions(dir / "GRADES.DBF");
    infos.LoadVariableInfo("GRADE");
    EXPECT_EQ(infos.ValueToLabel("3", "GRADE"), "1");
    EXPECT_EQ(infos.ValueToLabel("7", "GRADE"), "10");
}

TEST(HostImport, AFolderOfTextFilesGivesOneCaseEach)
{
    const fs::path dir = freshFolder();
    fs::create_directories(dir / "docs");
    writeAll(dir / "docs" / "b.txt", "second\ndocument");
    writeAll(dir / "docs" / "a.TXT", "first");
    writeAll(dir / "docs" / "skip.md", "not a case");
    const host::ImportResult r = host::importTable({dir / "docs", dir / "DOCS.DBF", {"BODY"}, {}, false});
    EXPECT_EQ(r.records, 2);
    platform::DbfTable t;
    t.open(dir / "DOCS.DBF");
    t.first();
    EXPECT_EQ(t.text("FILE"), "a");
    EXPECT_EQ(t.text("BODY"), "first");
    t.next();
    EXPECT_EQ(t.text("BODY"), "second\ndocument");
}

TEST(HostRun, WritesTheHostFilesAndStartsTheProgram)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "d.csv", "TEXT,GROUP\nhello world,a\nbye,b\n");
    host::importTable({dir / "d.csv", dir / "DATA.DBF", {"TEXT"}, {"GROUP"}, false});

    setenv("LEXITRAK_WINDIR", (dir / "windows").c_str(), 1);
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path program = bin / "lexitrak";
    writeAll(program, "#!/bin/sh\n"
                      "cd \"$(dirname \"$0\")\"\n"
                      "printf '%s|' \"$@\" > args.txt\n"
                      "echo report > LEXITRAK.OUT\n"
                      "exit 3\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path oldProgramFolder = platform::folders::programFolder();
    platform::folders::setProgramFolder(bin);

    const host::RunOptions options{dir / "DATA.DBF", {"TEXT"}, {"GROUP"}};
    std::ostringstream out;
    EXPECT_EQ(host::runProgram(options, program, out), 3);
    platform::folders::setProgramFolder(oldProgramFolder);

    EXPECT_EQ(testfiles::readBytes(bin / "args.txt"), (dir / "DATA.DBF").string() + "|TEXT|/|GROUP|");
    EXPECT_NE(out.str().find((bin / "LEXITRAK.OUT").string()), std::string::npos) << out.str();

    platform::IniFile settings(dir / "windows" / "Numer32.ini");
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
    t.createIndex(dir / "DATA.IDX", {"DATA", "RECNO()", "(GROUP=1) .AND. !DELETED()", false});
    t.close();
    host::prepareHostFiles(options);
    t.open(dir / "DATA.DBF");
    t.openIndex(dir / "DATA.IDX");
    EXPECT_EQ(t.indexTags().at(0).condition, "(GROUP=1) .AND. !DELETED()");
    t.close();

    EXPECT_THROW(host::prepareHostFiles({dir / "DATA.DBF", {"NOPE"}, {}}), std::runtime_error);
    EXPECT_THROW(host::prepareHostFiles({dir / "DATA.DBF", {"GROUP"}, {}}), std::runtime_error); // not text
    EXPECT_EQ(host::programArguments({dir / "DATA.DBF", {"TEXT"}, {}}),
              (std::vector<std::string>{(dir / "DATA.DBF").string(), "TEXT"}));
}

TEST(HostCommand, ImportsFromTheCommandLine)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "d.tsv", "text\tn\nsome words\t1\n");
    const std::string host = std::string(LEXITRAK_PROGRAM_DIR) + "/lexitrak-host";
    const std::string command = "'" + host + "' import '" + (dir / "d.tsv").string() + "' '" +
                                (dir / "T.DBF").string() + "' --text text > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    platform::DbfTable t;
    t.open(dir / "T.DBF");
    EXPECT_EQ(t.text("TEXT"), "some words");
    EXPECT_EQ(t.text("N"), "1");
    EXPECT_NE(std::system(("'" + host + "' import '" + (dir / "d.tsv").string() + "' 2>/dev/null").c_str()), 0);
}

} // namespace
