// Tables written here are read back by an independent reader (Debian's
// python3-dbfread under /usr/bin/python3) and compared value by value.
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <variant>

namespace fs = std::filesystem;
using platform::DbfFieldDef;
using platform::DbfFormat;
using platform::DbfTable;

namespace {

// Wraps binary bytes so the variant tells them apart from text. They are written as {"hex":
// "..."}, two lowercase hex digits per byte.
struct Hex {
    std::string bytes;
};
using Json = std::variant<std::nullptr_t, bool, double, std::string, Hex>;
using Record = std::map<std::string, Json>;

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string toJson(const Json& v)
{
    if (std::holds_alternative<std::nullptr_t>(v)) return "null";
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const double* d = std::get_if<double>(&v)) return platform::dbf::shortestNumber(*d);
    if (const std::string* s = std::get_if<std::string>(&v)) return quoted(*s);
    std::string hex;
    for (const unsigned char c : std::get<Hex>(v).bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", c);
        hex += buf;
    }
    return "{\"hex\": \"" + hex + "\"}";
}

bool haveDbfread()
{
    // Runs once per process; the exit status is 0 only when python3 can import dbfread.
    static const bool have = std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0;
    return have;
}

struct Case {
    const char* name;
    DbfFormat format;
    const char* codePage = "cp1252";
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DbfCrossCheck : public ::testing::TestWithParam<Case> {};

TEST_P(DbfCrossCheck, DbfreadReadsWhatTheTableWrote)
{
    if (!haveDbfread()) GTEST_SKIP() << "/usr/bin/python3 has no dbfread module";
    const Case c = GetParam();
    // Visual FoxPro tables also get five more fields: double, integer, general, currency and
    // datetime.
    const bool vfp = c.format == DbfFormat::VisualFoxPro;
    const fs::path dir = platform::folders::tempFolder() / (std::string("crosscheck_") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "CHECK.DBF";

    std::vector<DbfFieldDef> defs = {{"NAME", 'C', 12, 0},  {"AMOUNT", 'N', 8, 2}, {"WHOLE", 'N', 5, 0},
                                     {"RATIO", 'F', 10, 3}, {"OK", 'L', 1, 0},     {"BORN", 'D', 8, 0},
                                     {"NOTES", 'M', 10, 0}};
    if (vfp) {
        defs.push_back({"WEIGHT", 'B', 8, 0});
        defs.push_back({"COUNT", 'I', 4, 0});
        defs.push_back({"PIC", 'G', 4, 0});
        defs.push_back({"PRICE", 'Y', 8, 0});
        defs.push_back({"STAMP", 'T', 8, 0});
    }
    DbfTable::create(file, defs, c.format, c.codePage);
    // With a UTF-8 code page, the memo gains a line of scripts beyond cp1252, and a record is
    // added to test how a name is cut.
    const bool utf8 = platform::dbf::isUtf8(c.codePage);

    std::string memo;
    for (int i = 0; i < 100; ++i) memo += "Zeile " + std::to_string(i) + ": Grüße für 5 €\r\n";
    if (utf8) memo += "Łódź, Ελλάδα, Москва, İstanbul, 日本語, 😀\r\n";
    // The length is given explicitly so the embedded zero bytes become part of the blob.
    const std::string blob("\x01\x00\xFE binary\x00", 12);

    std::vector<Record> expected;
    int deleted = 0;
    {
        DbfTable t;
        t.open(file);
        t.append();
        t.setText("NAME", "Zoë Müller");
        t.setNumber("AMOUNT", -1234.5);
        t.setNumber("WHOLE", 42);
        t.setNumber("RATIO", 0.125);
        t.setLogical(t.fieldIndex("OK"), true);
        t.setText("BORN", "1999-12-31");
        t.setText("NOTES", memo);
        Record r = {
            {"NAME", std::string("Zoë Müller")}, {"AMOUNT", -1234.5}, {"WHOLE", 42.0}, {"RATIO", 0.125}, {"OK", true},
            {"BORN", std::string("1999-12-31")}, {"NOTES", memo}};
        if (vfp) {
            t.setNumber("WEIGHT", 1.0 / 3.0);
            t.setNumber("COUNT", -7);
            t.setBytes(t.fieldIndex("PIC"), blob);
            t.setNumber("PRICE", 12.3456);
            t.setText("STAMP", "2024-02-29 13:45:10");
            r.insert({{"WEIGHT", 1.0 / 3.0},
                      {"COUNT", -7.0},
                      {"PIC", Hex{blob}},
                      {"PRICE", 12.3456},
                      {"STAMP", std::string("2024-02-29 13:45:10")}});
        }
        expected.push_back(r);

        t.append(); // blank
        t.post();
        // A blank record should read back as an empty NAME and null for the numeric, logical, date
        // and memo fields. The Visual FoxPro double, integer and currency fields read back as 0.
        Record blank = {{"NAME", std::string()}, {"AMOUNT", nullptr}, {"WHOLE", nullptr}, {"RATIO", nullptr},
                        {"OK", nullptr},         {"BORN", nullptr},   {"NOTES", nullptr}};
        if (vfp) blank.insert({{"WEIGHT", 0.0}, {"COUNT", 0.0}, {"PIC", nullptr}, {"PRICE", 0.0}, {"STAMP", nullptr}});
        expected.push_back(blank);

        t.append();
        t.setText("NAME", "gone");
        t.setText("NOTES", "deleted memo");
        t.post();
        // The deleted record is not added to expected; it is only counted for the checker.
        t.deleteRecord();
        ++deleted;

        t.append();
        t.setText("NAME", "kept");
        t.setText("NOTES", "first\nsecond line");
        t.post();
        expected.push_back({{"NAME", std::string("kept")}, {"NOTES", std::string("first\nsecond line")}});

        if (utf8) { // a name cut before the character that does not fit whole
            t.append();
            // Each Greek letter takes two bytes, so only the first six letters, 12 bytes, fit
            // whole in the field.
            t.setText("NAME", "Ελληνικά"); // 16 bytes for 12
            t.setText("NOTES", "Ελλάδα");
            t.post();
            expected.push_back({{"NAME", std::string("Ελληνι")}, {"NOTES", std::string("Ελλάδα")}});
        }

        // An edit that moves a memo to new blocks.
        t.first();
        t.setText("NOTES", memo + memo);
        t.post();
        // expected[0] is the first record, the one just changed.
        expected[0]["NOTES"] = memo + memo;
    }

    // Builds {"deleted": n, "records": [...]}, with each record's fields in the std::map key
    // order.
    std::string json = "{\"deleted\": " + std::to_string(deleted) + ", \"records\": [";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        json += i ? ", {" : "{";
        bool firstField = true;
        for (const auto& [name, value] : expected[i]) {
            json += (firstField ? "" : ", ") + quoted(name) + ": " + toJson(value);
            firstField = false;
        }
        json += "}";
    }
    json += "]}";
    std::ofstream(dir / "expected.json") << json;

    // The script gets the table and the expected JSON, plus "utf-8" only for a UTF-8 code page.
    // All its output is sent to report.txt.
    const std::string command = "/usr/bin/python3 '" + std::string(LEXITRAK_TEST_DATA) + "/dbfread_check.py' '" +
                                file.string() + "' '" + (dir / "expected.json").string() + "' " +
                                (utf8 ? "utf-8 " : "") + "> '" + (dir / "report.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream report(dir / "report.txt");
    const std::string text{std::istreambuf_iterator<char>(report), {}};
    // A zero exit status means dbfread read the same values. Otherwise the report is printed with
    // the failure.
    EXPECT_EQ(status, 0) << text;
}

// Six cases: four formats in cp1252, and FoxPro and Visual FoxPro again in UTF-8. Each test takes
// its name from the case.
INSTANTIATE_TEST_SUITE_P(Formats, DbfCrossCheck,
                         ::testing::Values(Case{"dBase3", DbfFormat::DBase3}, Case{"dBase4", DbfFormat::DBase4},
                                           Case{"FoxPro", DbfFormat::FoxPro},
                                           Case{"VisualFoxPro", DbfFormat::VisualFoxPro},
                                           Case{"FoxProUtf8", DbfFormat::FoxPro, "utf-8"},
                                           Case{"VisualFoxProUtf8", DbfFormat::VisualFoxPro, "utf-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
