/*
 * Tests how DbfTable reads and writes table files and their memo files in four formats. A
 * parameterised suite round-trips every field type the format holds through close and reopen. It
 * also reads memos of many sizes through a read-only table in forward, backward and jumbled order.
 * Single tests cover code pages for text and field names, numeric fitting, locking between opens,
 * cursor navigation, field list checks at creation, damaged files and extra header bytes.
 * expectDbfError turns a thrown DbfError into its message, so each case can look for a fragment of
 * it.
 */
#include "platform/DbfTable.h"
#include "common/HeaderFieldName.h"
#include "common/TestFiles.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;
using platform::DbfError;
using platform::DbfFieldDef;
using platform::DbfFormat;
using platform::DbfOpenMode;
using platform::DbfState;
using platform::DbfTable;

namespace {

using testfiles::freshFolder;

// Binary mode writes the bytes verbatim, zero bytes and line ends included.
void writeAll(const fs::path& f, const std::string& bytes)
{
    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns the message of the DbfError the action throws. If nothing is thrown, it records a
// failure and returns an empty string, on which the caller's find also fails; other exception
// types are not caught.
std::string expectDbfError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbfError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no DbfError";
    return {};
}

// Built once from 300 CRLF-ended lines containing é and €, so the memo is long, keeps its line
// ends and must pass through the code page both ways.
const std::string kLongMemo = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "Line " + std::to_string(i) + " of a long memo, with café and 20 €.\r\n";
    return s;
}();

// Holds the suite name, the version byte the created header must carry, and the memo file
// extension create must produce.
struct FormatCase {
    const char* name;
    DbfFormat format;
    std::uint8_t version;
    const char* memoExtension;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class DbfRoundTrip : public ::testing::TestWithParam<FormatCase> {};

// Every field type the format holds is written, read back after reopening,
// and survives edits that shrink and grow its memos.
TEST_P(DbfRoundTrip, EveryFieldTypeSurvivesReopening)
{
    const FormatCase fc = GetParam();
    const fs::path dir = freshFolder(std::string("roundtrip_") + fc.name);
    const fs::path file = dir / "DATA.DBF";
    // Only the VisualFoxPro case adds the B, I, G, Y and T fields.
    const bool vfp = fc.format == DbfFormat::VisualFoxPro;

    std::vector<DbfFieldDef> defs = {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 8, 2}, {"RATIO", 'F', 10, 3},
                                     {"OK", 'L', 1, 0},    {"BORN", 'D', 8, 0},   {"NOTES", 'M', 10, 0}};
    if (vfp) {
        defs.push_back({"WEIGHT", 'B', 8, 0});
        defs.push_back({"COUNT", 'I', 4, 0});
        defs.push_back({"PICTURE", 'G', 4, 0});
        defs.push_back({"PRICE", 'Y', 8, 0});
        defs.push_back({"STAMP", 'T', 8, 0});
    }
    DbfTable::create(file, defs, fc.format);
    ASSERT_TRUE(fs::exists(dir / (std::string("DATA") + fc.memoExtension)));

    // The length 12 is given explicitly so that the leading and trailing zero bytes stay in the
    // blob.
    const std::string blob("\x00\x01\xFF{\\rtf1 x}\x00", 12);
    {
        DbfTable t;
        t.open(file);
        EXPECT_EQ(t.version(), fc.version);
        EXPECT_EQ(t.recordCount(), 0);
        EXPECT_TRUE(t.eof() && t.bof());

        t.append();
        t.setText("NAME", "Zoë Müller");
        t.setNumber("AMOUNT", -1234.5);
        // RATIO is an F field given as text; it must read back as the number 0.125.
        t.setText("RATIO", "0.125");
        t.setLogical(t.fieldIndex("OK"), true);
        t.setDate(t.fieldIndex("BORN"), {1999, 12, 31});
        t.setText("NOTES", kLongMemo);
        if (vfp) {
            t.setNumber("WEIGHT", 1.0 / 3.0);
            t.setNumber("COUNT", -7);
            t.setBytes(t.fieldIndex("PICTURE"), blob);
            t.setNumber("PRICE", 12.3456);
            t.setText("STAMP", "2024-02-29 13:45:10");
        }
        t.post();

        // The second record is posted with no values, so the checks below can see how each type
        // reads when blank.
        t.append(); // a record left blank
        t.post();

        t.append();
        t.setText("NAME", "short");
        t.setText("NOTES", "first\nsecond line");
        t.post();
        EXPECT_EQ(t.recordCount(), 3);
    }

    DbfTable t;
    t.open(file);
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_EQ(t.text("NAME"), "Zoë Müller");
    // AMOUNT is N 8,2, so its text keeps both decimals.
    EXPECT_EQ(t.text("AMOUNT"), "-1234.50");
    EXPECT_DOUBLE_EQ(*t.number("AMOUNT"), -1234.5);
    EXPECT_DOUBLE_EQ(*t.number("RATIO"), 0.125);
    EXPECT_EQ(t.logical(t.fieldIndex("OK")), true);
    EXPECT_EQ(t.text("BORN"), "1999-12-31");
    EXPECT_EQ(t.text("NOTES"), kLongMemo);
    EXPECT_TRUE(t.isMemoField(t.fieldIndex("NOTES")));
    // Each field's text into one buffer, as a walk over the records reads
    // them, and as a view (of the memo file, or of the buffer).
    std::string buffer = kLongMemo + kLongMemo;
    std::string scratch = kLongMemo + kLongMemo;
    for (int i = 0; i < t.fieldCount(); ++i) {
        if (t.isBlobField(i)) continue;
        t.textInto(i, buffer);
        EXPECT_EQ(buffer, t.text(i)) << t.fieldDef(i).name;
        EXPECT_EQ(t.textView(i, scratch), t.text(i)) << t.fieldDef(i).name;
    }
    if (vfp) {
        EXPECT_DOUBLE_EQ(*t.number("WEIGHT"), 1.0 / 3.0);
        EXPECT_EQ(t.text("COUNT"), "-7");
        EXPECT_EQ(t.bytes(t.fieldIndex("PICTURE")), blob);
        EXPECT_TRUE(t.isBlobField(t.fieldIndex("PICTURE")));
        EXPECT_DOUBLE_EQ(*t.number("PRICE"), 12.3456);
        EXPECT_EQ(t.text("STAMP"), "2024-02-29 13:45:10");
    }

    t.next();
    for (int i = 0; i < t.fieldCount(); ++i) {
        const char type = t.fieldDef(i).type;
        if (type == 'B' || type == 'I' || type == 'Y') {
            EXPECT_EQ(t.number(i), 0.0) << t.fieldDef(i).name; // binary fields are zero, not blanks
        } else {
            EXPECT_TRUE(t.isBlank(i)) << t.fieldDef(i).name;
            EXPECT_EQ(t.text(i), "") << t.fieldDef(i).name;
        }
    }
    // A blank N field has no number, unlike the binary types above, which read as 0.
    EXPECT_EQ(t.number("AMOUNT"), std::nullopt);

    // The blank memo must also clear the long text the buffer still holds from the first record.
    t.textInto(t.fieldIndex("NOTES"), buffer);
    EXPECT_EQ(buffer, "");
    EXPECT_EQ(t.textView(t.fieldIndex("NOTES"), scratch), "");

    // Shrinking a memo reuses its blocks; growing it moves it; neighbours stay.
    t.first();
    t.setText("NOTES", "now short");
    t.textInto(t.fieldIndex("NOTES"), buffer); // before it is written
    EXPECT_EQ(buffer, "now short");
    EXPECT_EQ(t.textView(t.fieldIndex("NOTES"), scratch), "now short");
    t.post();
    t.last();
    t.setText("NOTES", kLongMemo + kLongMemo);
    t.post();
    t.close();
    t.open(file);
    t.first();
    EXPECT_EQ(t.text("NOTES"), "now short");
    t.last();
    EXPECT_EQ(t.text("NOTES"), kLongMemo + kLongMemo);
    EXPECT_EQ(t.text("NAME"), "short");
    t.setBlank(t.fieldIndex("NOTES"));
    t.post();
    EXPECT_TRUE(t.isBlank(t.fieldIndex("NOTES")));
}

// A read-only table reads its memos through a window of the memo file; memos
// of every size, met forwards, backwards and in a jumbled order, come back
// whole, also those larger than the window and those across its edges, and
// those that are decoded from the table's code page.
TEST_P(DbfRoundTrip, ReadOnlyMemosComeBackInAnyOrder)
{
    const FormatCase fc = GetParam();
    const fs::path dir = freshFolder(std::string("memowindow_") + fc.name);
    const fs::path file = dir / "DATA.DBF";
    DbfTable::create(file, {{"NOTES", 'M', 10, 0}}, fc.format);
    std::vector<std::string> memos;
    for (int i = 0; i < 120; ++i) {
        // Most memos have 1 to 6000 characters; for example, i = 2 gives 1 + 1994 % 6000 = 1995. i
        // = 7, 47 and 87 get 150000 characters instead.
        const std::size_t size = i % 40 == 7 ? 150000 : static_cast<std::size_t>(1 + (i * 997) % 6000);
        // Each memo is prefixed by its index, and its fill letters vary with i. For i = 0 the
        // target size is 1, below the prefix "0:", so that memo stays "0:".
        std::string m = std::to_string(i) + ":";
        while (m.size() < size) m += static_cast<char>('a' + (m.size() * 7 + static_cast<std::size_t>(i)) % 26);
        // i = 4, 13, 22 and so on also carry non-ASCII letters.
        if (i % 9 == 4) m += " café, Müller";
        memos.push_back(m);
    }
    {
        DbfTable t;
        t.open(file);
        for (const std::string& m : memos) {
            t.append();
            t.setText("NOTES", m);
        }
        t.post();
    }
    DbfTable t;
    t.open(file, DbfOpenMode::ReadOnly);
    std::vector<int> order;
    for (int i = 0; i < 120; ++i) order.push_back(i);
    for (int i = 119; i >= 0; --i) order.push_back(i);
    // 53 shares no factor with 120, so (i * 53) % 120 visits each record exactly once in a jumbled
    // order: 0, 53, 106, 39 and so on.
    for (int i = 0; i < 120; ++i) order.push_back((i * 53) % 120);
    std::string buffer; // reused, as a walk over the records reads them
    std::string scratch;
    for (const int i : order) {
        ASSERT_TRUE(t.go(i + 1));
        ASSERT_EQ(t.text("NOTES"), memos[static_cast<std::size_t>(i)]) << "record " << i + 1;
        t.textInto(0, buffer);
        ASSERT_EQ(buffer, memos[static_cast<std::size_t>(i)]) << "record " << i + 1;
        // All three read paths must agree while their strings are reused from record to record.
        ASSERT_EQ(t.textView(0, scratch), memos[static_cast<std::size_t>(i)]) << "record " << i + 1;
    }
}

// The lambda names each instance after its format, so failures show which format broke.
INSTANTIATE_TEST_SUITE_P(Formats, DbfRoundTrip,
                         ::testing::Values(FormatCase{"dBase3", DbfFormat::DBase3, 0x83, ".DBT"},
                                           FormatCase{"dBase4", DbfFormat::DBase4, 0x8B, ".DBT"},
                                           FormatCase{"FoxPro", DbfFormat::FoxPro, 0xF5, ".FPT"},
                                           FormatCase{"VisualFoxPro", DbfFormat::VisualFoxPro, 0x30, ".FPT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DbfTable, TextIsStoredInTheHeadersCodePage)
{
    const fs::path dir = freshFolder("codepage");
    DbfTable::create(dir / "CYR.DBF", {{"WORD", 'C', 10, 0}}, DbfFormat::DBase3, "windows-1251");
    {
        DbfTable t;
        t.open(dir / "CYR.DBF");
        EXPECT_EQ(t.codePage(), "windows-1251");
        t.append();
        t.setText(0, "Привет");
        t.post();
    }
    const std::string bytes = testfiles::readBytes(dir / "CYR.DBF");
    // The code page given to create is recorded at header offset 29; the test pins the value
    // written for windows-1251.
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC9);
    EXPECT_NE(bytes.find("\xCF\xF0\xE8\xE2\xE5\xF2"), std::string::npos); // cp1251, one byte a letter
    DbfTable t;
    t.open(dir / "CYR.DBF", DbfOpenMode::ReadOnly);
    EXPECT_EQ(t.text(0), "Привет");
}

// A field named with letters outside ASCII is read through the header's code
// page: shown as its letters and found by them, in either case.
TEST(DbfTable, FieldNamesAreReadInTheHeadersCodePage)
{
    // driver is the header's code page byte and bytes is the raw stored name. name is the expected
    // decoding, and typed is a spelling a caller may use, in any case.
    const struct Case {
        unsigned char driver;
        std::string bytes;
        const char* name;
        const char* typed;
    } cases[] = {
        {0x01,
         "GR\x99\xE1"
         "E",
         "GRÖßE", "größe"}, // cp437
        {0x01, "R\x90GION", "RÉGION", "Région"},
        {0x02, "FJ\x9DRD", "FJØRD", "fjørd"}, // cp850
        {0x02,
         "GR\x99\xE1"
         "E",
         "GRÖßE", "GRÖßE"},
        {0x03, "R\xC9GION", "RÉGION", "région"}, // cp1252
        {0x03, "FJ\xD8RD", "FJØRD", "FJØRD"},
    };
    const fs::path dir = freshFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "HOST.DBF";
        // The file is recreated for each case. Its field 1 name is then rewritten by
        // setHeaderFieldName with the case's bytes and driver byte.
        DbfTable::create(file, {{"ID", 'N', 3, 0}, {"PLACEHOLD", 'C', 8, 0}}, DbfFormat::DBase3);
        {
            DbfTable t;
            t.open(file);
            t.append();
            t.setText(1, "north");
            t.post();
        }
        testfiles::setHeaderFieldName(file, 1, c.bytes, c.driver);
        DbfTable t;
        t.open(file, DbfOpenMode::ReadOnly);
        EXPECT_EQ(t.fieldDef(1).name, c.name);
        EXPECT_EQ(t.fieldIndex(c.name), 1);
        EXPECT_EQ(t.fieldIndex(c.typed), 1);
        EXPECT_EQ(t.fieldIndex("GRAND"), -1);
        t.first();
        EXPECT_EQ(t.text(c.name), "north");
    }
}

TEST(DbfTable, NumbersThatDoNotFitAreRefused)
{
    const fs::path dir = freshFolder("numbers");
    DbfTable::create(dir / "N.DBF", {{"SMALL", 'N', 5, 2}, {"WHOLE", 'N', 3, 0}});
    DbfTable t;
    t.open(dir / "N.DBF");
    t.append();
    t.setNumber("SMALL", 12.345); // two decimals do not fit: fewer are kept
    EXPECT_EQ(t.text("SMALL"), "12.35");
    // With two decimals, 123.4 would need 6 characters in a field of 5, so one decimal is kept.
    t.setNumber("SMALL", 123.4);
    EXPECT_EQ(t.text("SMALL"), "123.4");
    // WHOLE is N 3,0, so 1000 needs four digits and is refused rather than cut.
    EXPECT_NE(expectDbfError([&] { t.setNumber("WHOLE", 1000); }).find("does not fit"), std::string::npos);
    EXPECT_NE(expectDbfError([&] { t.setText("WHOLE", "abc"); }).find("not a valid value"), std::string::npos);
    // -0.2 rounds to zero and is stored as "0", with no minus sign.
    t.setNumber("WHOLE", -0.2);
    EXPECT_EQ(t.text("WHOLE"), "0");
    t.post();
}

TEST(DbfTable, ExclusiveOpenIsRefusedWhileInUse)
{
    const fs::path dir = freshFolder("lock");
    DbfTable::create(dir / "L.DBF", {{"A", 'C', 1, 0}});
    DbfTable first;
    // While this default-mode open holds the file, a second open for writing or reading is
    // refused, and so is a create over the same file.
    first.open(dir / "L.DBF");
    DbfTable second;
    EXPECT_NE(expectDbfError([&] { second.open(dir / "L.DBF"); }).find("in use"), std::string::npos);
    EXPECT_NE(expectDbfError([&] { second.open(dir / "L.DBF", DbfOpenMode::ReadOnly); }).find("in use"),
              std::string::npos);
    EXPECT_NE(expectDbfError([&] {
                  DbfTable::create(dir / "L.DBF", {{"B", 'C', 1, 0}});
              }).find("in use"),
              std::string::npos);
    first.close();
    // Once the writer has closed, read-only opens share the file but cannot append.
    second.open(dir / "L.DBF", DbfOpenMode::ReadOnly);
    DbfTable third;
    third.open(dir / "L.DBF", DbfOpenMode::ReadOnly); // readers share
    EXPECT_NE(expectDbfError([&] { third.append(); }).find("reading only"), std::string::npos);
}

TEST(DbfTable, NavigationFollowsTheDataSetRules)
{
    const fs::path dir = freshFolder("navigation");
    DbfTable::create(dir / "NAV.DBF", {{"V", 'N', 3, 0}});
    DbfTable t;
    t.open(dir / "NAV.DBF");
    // next() on an empty table leaves it at both ends, with record number 0.
    t.next();
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.recNo(), 0);
    for (int i = 1; i <= 5; ++i) {
        t.append();
        t.setNumber(0, i * 10);
        EXPECT_EQ(t.recNo(), i);
    }
    t.post();

    std::vector<int> seen;
    for (t.first(); !t.eof(); t.next()) seen.push_back(static_cast<int>(*t.number(0)));
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50}));
    EXPECT_EQ(t.recNo(), 5); // the last record stays current at the end

    t.last();
    // last() sets eof on the last record; prior() then steps back to record 4.
    EXPECT_TRUE(t.eof());
    t.prior();
    EXPECT_EQ(t.recNo(), 4);
    // A move past the start stops at record 1 with bof set. moveBy(3) from there reaches record 4,
    // which in physical order is also key position 4.
    t.moveBy(-10);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    t.moveBy(3);
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(t.keyPosition(), 4);
    EXPECT_TRUE(t.go(2));
    // go() returns false for a record beyond the 5 that exist and leaves record 2 current.
    EXPECT_FALSE(t.go(6));
    EXPECT_EQ(t.recNo(), 2);

    // A move posts the pending edit; cancel() drops it.
    t.setNumber(0, 99);
    t.next();
    t.go(2);
    EXPECT_EQ(*t.number(0), 99);
    t.setNumber(0, 1);
    t.cancel();
    EXPECT_EQ(*t.number(0), 99);

    // The deleted mark persists through reopening until recallRecord clears it.
    t.deleteRecord();
    EXPECT_TRUE(t.deleted());
    t.close();
    t.open(dir / "NAV.DBF");
    t.go(2);
    EXPECT_TRUE(t.deleted());
    t.recallRecord();
    EXPECT_FALSE(t.deleted());
}

TEST(DbfTable, CreationChecksTheFieldList)
{
    const fs::path dir = freshFolder("create");
    struct Case {
        std::vector<DbfFieldDef> fields;
        const char* message;
    } cases[] = {
        {{}, "at least one field"},
        {{{"1ST", 'C', 5, 0}}, "not a valid field name"},
        {{{"TOOLONGNAME", 'C', 5, 0}}, "not a valid field name"},
        {{{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}, "defined twice"},
        {{{"A", 'C', 300, 0}}, "length from 1 to 254"},
        {{{"A", 'N', 5, 4}}, "invalid numeric length"},
        {{{"A", 'X', 5, 0}}, "unknown type"},
    };
    // Each field list must be refused with a message containing its fragment. "A" and "a" count as
    // the same name, and no case may leave a file behind.
    for (const Case& c : cases)
        EXPECT_NE(expectDbfError([&] { DbfTable::create(dir / "BAD.DBF", c.fields); }).find(c.message),
                  std::string::npos)
            << c.message;
    EXPECT_FALSE(fs::exists(dir / "BAD.DBF"));

    std::vector<DbfFieldDef> many;
    // 2000 N fields are accepted, and the last of them is written and read back after reopening.
    for (int i = 0; i < 2000; ++i) many.push_back({"F" + std::to_string(i), 'N', 5, 0});
    DbfTable::create(dir / "WIDE.DBF", many);
    DbfTable t;
    t.open(dir / "WIDE.DBF");
    EXPECT_EQ(t.fieldCount(), 2000);
    t.append();
    t.setNumber("F1999", 42);
    t.post();
    t.close();
    t.open(dir / "WIDE.DBF");
    EXPECT_EQ(t.text("F1999"), "42");
    // resize pads the list with copies named X. Renaming them keeps all 2047 names distinct, so
    // the refusal is for the field count and not for a duplicate.
    many.resize(2047, {"X", 'N', 1, 0});
    for (int i = 2000; i < 2047; ++i) many[static_cast<size_t>(i)].name = "G" + std::to_string(i);
    EXPECT_NE(expectDbfError([&] { DbfTable::create(dir / "WIDER.DBF", many); }).find("Too many fields"),
              std::string::npos);
}

// Damaged files give a clear error when opened or read, never a crash.
TEST(DbfTable, DamagedFilesAreReported)
{
    const fs::path dir = freshFolder("damaged");
    const fs::path good = dir / "GOOD.DBF";
    DbfTable::create(good, {{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}}, DbfFormat::FoxPro);
    {
        DbfTable t;
        t.open(good);
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.setText("NAME", "n" + std::to_string(i));
            t.setText("NOTES", "memo " + std::to_string(i));
        }
        t.post();
    }
    const std::string table = testfiles::readBytes(good);
    const std::string memo = testfiles::readBytes(dir / "GOOD.FPT");
    // The header length is stored little-endian in bytes 8 and 9; several damage offsets below are
    // built on it.
    const std::uint16_t headerLength = static_cast<std::uint8_t>(table[8]) | (static_cast<std::uint8_t>(table[9]) << 8);

    // Field descriptors are 32 bytes each and follow the 32-byte header, so with two fields the
    // end mark sits at 32 + 64. A record is 1 + 8 + 10 = 19 bytes, so the header length + 19 + 5
    // keeps one record and part of the next. Setting byte 5 to 1 adds 256 to the count of 3,
    // giving 259. Byte 10 is the low byte of the record length.
    struct Case {
        const char* name;
        std::function<void(std::string& dbf, std::string& fpt)> damage;
        const char* message;
        bool onRead; // the error comes when the damaged record is read
    } cases[] = {
        {"truncated header", [](std::string& t, std::string&) { t.resize(20); }, "header is incomplete", false},
        {"header cut short", [&](std::string& t, std::string&) { t.resize(headerLength - 10); }, "header is truncated",
         false},
        {"no field end mark", [&](std::string& t, std::string&) { t[32 + 64] = 'X'; }, "no end mark", false},
        {"record length mismatch", [](std::string& t, std::string&) { t[10] = static_cast<char>(t[10] + 3); },
         "does not match its fields", false},
        {"records missing", [&](std::string& t, std::string&) { t.resize(headerLength + 19 + 5); }, "truncated", false},
        {"record count too large", [](std::string& t, std::string&) { t[5] = 1; }, "counts 259 records", false},
        {"unsupported version", [](std::string& t, std::string&) { t[0] = 0x04; }, "dBase 7", false},
        {"unknown version", [](std::string& t, std::string&) { t[0] = 0x7F; }, "unsupported version", false},
        {"memo file missing", [&](std::string&, std::string&) {}, "memo file", false},
        {"memo pointer past the end",
         [&](std::string& t, std::string&) {
             // The first record starts at the header length. Skipping its deletion flag and the
             // 8-byte NAME reaches the 10-character NOTES memo pointer.
             const std::size_t p = headerLength + 1 + 8;
             t.replace(p, 10, "    999999");
         },
         "points past its end", true},
        {"memo length past the end", [&](std::string&, std::string& m) { m[512 + 6] = '\x7F'; }, "runs past its end",
         true},
        {"memo pointer not a number",
         [&](std::string& t, std::string&) { t.replace(headerLength + 1 + 8, 10, "    12ab34"); },
         "no memo block number", true},
    };
    // Each case damages fresh copies of both files. The memo length case raises a high byte of the
    // first memo's stored length, at offset 512 of the memo file, so that the length runs past the
    // file's end.
    for (const Case& c : cases) {
        std::string t = table, m = memo;
        c.damage(t, m);
        const fs::path f = dir / "BAD.DBF";
        writeAll(f, t);
        // The old memo file is removed first so that the missing-memo case really has none.
        fs::remove(dir / "BAD.FPT");
        if (std::string(c.name) != "memo file missing") writeAll(dir / "BAD.FPT", m);
        const std::string error = expectDbfError([&] {
            DbfTable bad;
            bad.open(f);
            // For the onRead cases the open must succeed, and the error must come only when the
            // first record's memo is read.
            if (c.onRead) {
                bad.first();
                (void)bad.text("NOTES");
            }
        });
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        // Only the read-time cases go on to check the read-only view path as well.
        if (!c.onRead) continue;
        // The same when a read-only table gives the memo as a view of its window.
        const std::string viewError = expectDbfError([&] {
            DbfTable bad;
            bad.open(f, DbfOpenMode::ReadOnly);
            bad.first();
            std::string scratch;
            (void)bad.textView(bad.fieldIndex("NOTES"), scratch);
        });
        EXPECT_NE(viewError.find(c.message), std::string::npos) << c.name << " (view): " << viewError;
    }
}

TEST(DbfTable, HeaderExtrasOfOtherWritersAreAccepted)
{
    const fs::path dir = freshFolder("extras");
    DbfTable::create(dir / "W.DBF", {{"NAME", 'C', 4, 0}}, DbfFormat::DBase3);
    {
        DbfTable t;
        t.open(dir / "W.DBF");
        t.append();
        t.setText(0, "abcd");
        t.post();
    }
    // One further byte after the end mark, counted by the header length.
    std::string bytes = testfiles::readBytes(dir / "W.DBF");
    // The 32-byte header plus one 32-byte descriptor puts the end mark at 64, so the zero goes at
    // 65. bytes[8], the header length's low byte, grows from 65 to 66 to count it.
    bytes.insert(65, 1, '\0');
    bytes[8] = static_cast<char>(bytes[8] + 1);
    writeAll(dir / "W.DBF", bytes);
    DbfTable t;
    t.open(dir / "W.DBF");
    // Record data must be read from the stated header length, not from the byte right after the
    // end mark.
    EXPECT_EQ(t.text(0), "abcd");
}

} // namespace
