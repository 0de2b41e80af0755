/*
 * Tests VariableInfos, which reads the .STR variable descriptions and .VLB value-label blocks kept
 * beside a DBF table, together with its helper functions. readDescriptions comes first; each
 * LoadVariableInfo then appends one entry, so at, FindVariable and IsMissingValue index variables
 * in load order, and a name the files lack still gets an entry filled with defaults. The tests
 * check how labels and missing values are parsed, value and label lookups in both directions,
 * which cases count as complete, how command parameters are split, the exported .STR line format,
 * number formatting, and reading the files in the table's code page.
 */
#include "engine/VarInfo.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The fixture table under the test-data folder, whose description files are read from beside it.
const fs::path kTable = fs::path(LEXITRAK_TEST_DATA) / "varinfo" / "SURVEY.DBF";

// Reads the descriptions once and then loads the names in order, so each name's index is its
// position in names.
VariableInfos loaded(const std::vector<std::string>& names)
{
    VariableInfos infos;
    infos.readDescriptions(kTable);
    for (const auto& n : names) infos.LoadVariableInfo(n);
    return infos;
}

// A record whose fields come from a map; a key left out makes fieldText return nothing, which the
// tests use for an unreadable field, and std::less<> lets find take the string_view directly.
struct FakeRecord : RecordFields {
    std::map<std::string, std::string, std::less<>> fields;
    std::optional<std::string> fieldText(std::string_view name) const override
    {
        const auto it = fields.find(name);
        if (it == fields.end()) return std::nullopt;
        return it->second;
    }
};

} // namespace

TEST(VariableInfos, ReadsTheStrLine)
{
    VariableInfos infos = loaded({"AGE", "SEX", "REGION", "SHORT", "NOTHERE"});
    // Entry 0 is AGE because AGE was loaded first.
    const VariableInfo& age = *infos.at(0);
    EXPECT_EQ(age.Missing1, "99");
    EXPECT_TRUE(age.LowRange);
    // Missing2 goes with LowRange and Missing3 with HighRange, as the IsMissingValue test shows.
    EXPECT_EQ(age.Missing2, "0");
    EXPECT_FALSE(age.HighRange);
    EXPECT_EQ(age.Missing3, "120");
    EXPECT_EQ(age.VarLabel, "Age of respondent"); // the first AGE line only
    const VariableInfo& sex = *infos.at(1);
    EXPECT_EQ(sex.VarLabel, "Sex\t");           // trailing TABs belong to the label
    EXPECT_TRUE(sex.LowRange && sex.HighRange); // empty flags default to true
    const VariableInfo& region = *infos.at(2);
    // LabelLine 2 is why REGION gets SEX's Male and Female labels in the next test.
    EXPECT_EQ(region.LabelLine, 2);
    EXPECT_EQ(region.Field5, 7);
    EXPECT_EQ(region.Field12, 3);
    for (int i : {3, 4}) { // a line without fields, and a name the file lacks: defaults
        const VariableInfo& v = *infos.at(i);
        EXPECT_TRUE(v.Missing1.empty() && v.VarLabel.empty() && v.ValueLabelLines.empty()) << v.Name;
        EXPECT_EQ(v.LabelLine, -1);
    }
    EXPECT_EQ(infos.FindVariable("REGION"), 2);
    EXPECT_EQ(infos.FindVariable("region"), -1); // names compare exactly
    EXPECT_EQ(infos.at(5), nullptr);
    // Indices outside the five loaded entries give nullptr rather than an error.
    EXPECT_EQ(infos.at(-1), nullptr);
}

TEST(VariableInfos, ValueLabelBlocks)
{
    VariableInfos infos = loaded({"SEX", "REGION", "VOTE", "CODE", "GROUP", "DUP", "NOQ", "LONGNAME12345", "TEXT1"});
    struct Case {
        const char* var;
        std::vector<std::string> labels;
    };
    for (const Case& c : {Case{"SEX", {"Male", "Female"}},
                          {"REGION", {"Male", "Female"}},        // shares the labels of line position 2
                          {"VOTE", {"Left", "Centre", "Right"}}, // position 5: line 7 of the file
                          {"CODE", {}},                          // count 0
                          {"GROUP", {}},                         // count not a number
                          {"DUP", {"One", "Uno"}},
                          {"NOQ", {"plain label"}}, // stored without quotes
                          {"LONGNAME12", {"Long"}}, // not in .STR: its own full name
                          {"TEXT1", {}},
                          {"UNKNOWN", {}}})
        EXPECT_EQ(infos.ValueLabels(c.var), c.labels) << c.var;

    // The value is compared as a number, so "2.0" finds label 2, while a number with no label or
    // text that is not a number comes back unchanged.
    EXPECT_EQ(infos.ValueToLabel("2", "SEX"), "Female");
    EXPECT_EQ(infos.ValueToLabel("2.0", "SEX"), "Female");
    EXPECT_EQ(infos.ValueToLabel("7", "SEX"), "7");
    EXPECT_EQ(infos.ValueToLabel("two", "SEX"), "two");
    EXPECT_EQ(infos.ValueToLabel("1", "DUP"), "Uno"); // the later line wins
    EXPECT_EQ(infos.ValueToLabel("1", "UNKNOWN"), "1");
    // LabelToValue is the reverse lookup and also returns its input when no label matches or the
    // variable is unknown.
    EXPECT_EQ(infos.LabelToValue("Female", "SEX"), "2");
    EXPECT_EQ(infos.LabelToValue("Right", "VOTE"), "3");
    EXPECT_EQ(infos.LabelToValue("Nobody", "SEX"), "Nobody");
    EXPECT_EQ(infos.LabelToValue("Male", "UNKNOWN"), "Male");
}

TEST(VariableInfos, MissingFilesDescribeNothing)
{
    VariableInfos infos;
    // A table path in a folder that does not exist, so no description file can be read.
    infos.readDescriptions(platform::folders::tempFolder() / "nowhere" / "T.DBF");
    const VariableInfo& v = infos.LoadVariableInfo("AGE");
    EXPECT_TRUE(v.Missing1.empty() && v.ValueLabelLines.empty());
    // CurrentVariableInfo points at the entry LoadVariableInfo has just returned.
    EXPECT_EQ(infos.CurrentVariableInfo(), &v);
}

TEST(VariableInfos, IsMissingValue)
{
    VariableInfos infos = loaded({"AGE", "SEX", "CODE"});
    struct Case {
        int index;
        double x;
        bool missing;
    };
    // AGE: 99 is missing, LowRange with Missing2 of 0 makes every value at or below 0 missing (-5
    // and 0, but not 0.5), and Missing3 of 120 without HighRange matches 120 alone. SEX: 9 is
    // missing, and its empty Missing2 makes only values close to the lowest double missing. CODE's
    // text missing value does not apply to numbers. Index 7 and index -1 are outside the three
    // loaded entries.
    for (const Case& c : {Case{0, 99, true},
                          {0, -5, true},
                          {0, 0, true},
                          {0, 0.5, false},
                          {0, 50, false},
                          {0, 120, true},
                          {0, 150, false}, // no open range above 120
                          {0, MissingReal, true},
                          {0, MissingInteger, true},
                          {1, 9, true},
                          {1, 1, false},
                          {1, -1e300, false}, // empty missing value 2: only far below
                          {1, -1.6e307, true},
                          {1, -1e308, true},
                          {2, 0, false},
                          {2, MissingReal, true}, // "N/A" is ignored
                          {7, 5, false},
                          {-1, MissingInteger, true}}) // outside the list: only the system-wide values
        EXPECT_EQ(infos.IsMissingValue(c.index, c.x), c.missing) << c.index << " " << c.x;
}

TEST(VariableInfos, CaseIsCompleteFindsVariablesByName)
{
    // Text fields first, but the descriptions list AGE right after TEXT1, so a
    // lookup by position would test AGE's value against SEX's missing values.
    VariableInfos infos = loaded({"TEXT1", "AGE", "SEX", "CODE"});
    const std::vector<std::string> crossWith{"<cases>", "<other keywords>", "AGE", "SEX", "CODE", "<variables>"};
    // Both calls return only the plain variable names and leave out the bracketed entries.
    const auto vars = crosstabVariables(crossWith, 2);
    ASSERT_EQ(vars, (std::vector<std::string>{"AGE", "SEX", "CODE"}));
    EXPECT_EQ(crosstabVariables({"<cases>", "<other keywords>", "AGE"}, 1), std::vector<std::string>{"AGE"});

    struct Case {
        const char* age;
        const char* sex;
        const char* code;
        bool complete;
    };
    for (const Case& c : {Case{"50", "1", "abc", true},
                          {"  99 ", "1", "abc", false},
                          {"   ", "1", "abc", false},
                          {"50", "9", "abc", false},
                          {"50", "1", "N/A", false},
                          {"50", "1", " N/A ", false},
                          {"-1.66E+308", "1", "x", false},
                          {nullptr, "1", "x", false},
                          {"a text of thirty characters or more", "1", "x", true}}) {
        // A fresh record for each case; AGE is left out when age is null, so fieldText returns
        // nothing for it.
        FakeRecord r;
        if (c.age) r.fields["AGE"] = c.age;
        r.fields["SEX"] = c.sex;
        r.fields["CODE"] = c.code;
        // Spaces around a value are ignored ("  99 ", " N/A "), a blank or absent field makes the
        // case incomplete, and text in AGE that is not a number does not.
        EXPECT_EQ(infos.CaseIsComplete(r, vars), c.complete) << (c.age ? c.age : "unreadable") << "/" << c.code;
    }
}

TEST(VariableInfos, TextFieldParamEnd)
{
    struct Case {
        std::vector<std::string> params;
        int end;
    };
    for (const Case& c : {Case{{"T.DBF", "T1", "T2", "/", "V1"}, 5},
                          {{"T.DBF", "T1", "T2"}, 5},
                          {{"T.DBF", "T1"}, 4},
                          {{"T.DBF", "T1", "/", "V1", "V2"}, 4},
                          {{"T.DBF", "/", "V1"}, 5}, // a "/" in place of the first text field is a field
                          {{"T.DBF", "T1", "/", "X", "/", "V1"}, 6},
                          {{"T.DBF"}, 3}}) {
        // The end is three past the number of text fields: 5 with T1 and T2, 4 with T1 alone and 3
        // with none; TextFieldCount is checked against that relation in every case.
        EXPECT_EQ(TextFieldParamEnd(c.params), c.end) << c.params.size();
        EXPECT_EQ(TextFieldCount(c.params), c.end - 3);
    }
}

TEST(VariableInfos, ExportLinesReadBack)
{
    const fs::path dir = platform::folders::tempFolder() / "varinfo_export";
    fs::create_directories(dir);
    // The first line is a header, and each strVariableLine follows with CR LF, in the form
    // readDescriptions parses.
    std::ofstream(dir / "OUT.STR", std::ios::binary) << "header\r\n"
                                                     << strVariableLine("WORD1", "Frequency of PEACE", false) << "\r\n"
                                                     << strVariableLine("WORD2", "Percent of WAR", true) << "\r\n";
    VariableInfos infos;
    // Only OUT.STR exists, and readDescriptions finds it through the table path OUT.DBF.
    infos.readDescriptions(dir / "OUT.DBF");
    const VariableInfo& counts = infos.LoadVariableInfo("WORD1");
    EXPECT_EQ(counts.Field5, 0);
    EXPECT_EQ(counts.VarLabel, "Frequency of PEACE");
    EXPECT_EQ(counts.LabelLine, -1);
    const VariableInfo& pct = infos.LoadVariableInfo("WORD2");
    // The percent flag sets Field5 to 2 instead of 0, while the ranges and missing values keep
    // their defaults.
    EXPECT_EQ(pct.Field5, 2);
    EXPECT_TRUE(pct.LowRange && pct.HighRange && pct.Missing1.empty());
}

TEST(VariableInfos, RealToText)
{
    struct Case {
        double v;
        const char* text;
    };
    // Whole numbers lose the decimal point, and very large or very small values use E with no plus
    // sign or zero padding, as 1E20 and 1E-7 show.
    for (const Case& c : {Case{1, "1"},
                          {0.5, "0.5"},
                          {-3, "-3"},
                          {0.1, "0.1"},
                          {123.456, "123.456"},
                          {1e20, "1E20"},
                          {1e-7, "1E-7"},
                          {0, "0"}})
        EXPECT_EQ(realToText(c.v), c.text) << c.v;
}

// The description files of a cp437 or cp850 table are in the table's code
// page: its variable and value labels, and the names of its variables, are
// read in it (bytes from Python's codecs). A file in UTF-8 stays UTF-8.
TEST(VariableInfos, DescriptionsAreReadInTheTablesCodePage)
{
    struct Case {
        const char* name;
        unsigned char driver; // the table header's language-driver byte
        const char* codePage; // passed to readDescriptions ("" : the header's)
        std::string variable; // as the table gives it (UTF-8)
        std::string strBytes; // the variable's .STR line
        std::string vlbBytes; // its .VLB block
        std::string varLabel; // expected, UTF-8
        std::vector<std::string> labels;
    };
    // The tab-separated fields of a .STR line after the variable name; each case's strBytes adds
    // the label as the last field.
    const std::string layout = "\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";
    const Case cases[] = {
        {"cp850 from the header",
         0x02,
         "",
         "REGION",
         "REGION" + layout + "R\x82gion \xd7le",
         "REGION\t3\r\n1 = 'S\x81"
         "d'\r\n2 = 'N\x9brd'\r\n3 = 'Y\xd5ld\xd5z'\r\n",
         "Région Île",
         {"Süd", "Nørd", "Yıldız"}},
        {"cp850 named by the caller",
         0x03,
         "cp850",
         "GRÖßE",
         "GR\x99\xe1"
         "E" +
             layout +
             "Gr\x94\xe1"
             "e",
         "GR\x99\xe1"
         "E\t1\r\n1 = 'S\x81"
         "d'\r\n",
         "Größe",
         {"Süd"}},
        {"cp437 from the header",
         0x01,
         "",
         "GRÖßE",
         "GR\x99\xe1"
         "E" +
             layout + "Univ\x82rsit\x82",
         "GR\x99\xe1"
         "E\t2\r\n1 = 'S\x81"
         "d'\r\n2 = '\x9an'\r\n",
         "Univérsité",
         {"Süd", "Ün"}},
        {"UTF-8 beside a cp850 table",
         0x02,
         "",
         "GRÖßE",
         "GRÖßE" + layout + "Größe",
         "GRÖßE\t1\r\n1 = 'Nørd'\r\n",
         "Größe",
         {"Nørd"}},
        {"cp1252 as before",
         0x03,
         "",
         "REGION",
         "REGION" + layout + "R\xe9gion",
         "REGION\t1\r\n1 = '\xce"
         "le'\r\n",
         "Région",
         {"Île"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = platform::folders::tempFolder() / "varinfo_codepage";
        // Every case uses the same folder, so it is cleared first to keep the files of the
        // previous case from being read.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // A 32-byte header with only byte 0 and the language-driver byte at offset 29 set;
        // readDescriptions takes the code page from it when none is passed.
        std::string header(32, '\0');
        header[0] = '\x03';
        header[29] = static_cast<char>(c.driver);
        std::ofstream(dir / "T.DBF", std::ios::binary) << header;
        // The .STR file starts with a header line before the variable's line.
        std::ofstream(dir / "T.STR", std::ios::binary) << "1111111\r\n" << c.strBytes << "\r\n";
        std::ofstream(dir / "T.VLB", std::ios::binary) << c.vlbBytes;
        VariableInfos infos;
        // An empty codePage means the header's; the second case names cp850 and so overrides its
        // header byte.
        infos.readDescriptions(dir / "T.DBF", c.codePage);
        const VariableInfo& v = infos.LoadVariableInfo(c.variable);
        EXPECT_EQ(v.VarLabel, c.varLabel);
        EXPECT_EQ(infos.ValueLabels(c.variable), c.labels);
        // Value 1 maps to the first label in every case.
        EXPECT_EQ(infos.ValueToLabel("1", c.variable), c.labels.front());
    }
}
