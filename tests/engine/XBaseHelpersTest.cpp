/*
 * Checks the xBase helpers on real table files: field-name cleaning, field-definition text, and
 * above all AddDbfFields, which rewrites a table with new fields appended to every record. Most
 * tests build a table with makeTable or DbfTable::create, take its raw bytes with
 * testfiles::readBytes, run a helper, and compare header words, record bytes and the memo file
 * before and after. The header words are read with u16 at offsets 8 and 10, which in the dBase
 * layout hold the header size and the record size. Failures go through expectDbfError, so a case
 * can look for a fragment of the DbfError message.
 */
#include "engine/XBaseHelpers.h"
#include "common/TestFiles.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::DbfError;
using platform::DbfFormat;
using platform::DbfTable;

namespace {

using testfiles::freshFolder;

// Reads a little-endian 16-bit word from the raw bytes; the casts to unsigned char keep a byte of
// 80h or more from sign-extending into the high byte.
std::uint16_t u16(const std::string& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A dBase III table of 40-byte records holding `records` names.
fs::path makeTable(const fs::path& dir, int records, DbfFormat format = DbfFormat::DBase3)
{
    const fs::path file = dir / "DATA.DBF";
    // NAME is 39 characters so that, with the one-byte deletion flag, each record is 40 bytes,
    // which the widening test checks through u16(before, 10).
    std::vector<platform::DbfFieldDef> fields = {{"NAME", 'C', 39, 0}};
    // Other formats get a memo field as well; 29 + 10 + 1 keeps the record at 40 bytes, and each
    // memo is filled with "memo i" so a test can see the memo file survive.
    if (format != DbfFormat::DBase3) fields = {{"NAME", 'C', 29, 0}, {"NOTES", 'M', 10, 0}};
    DbfTable::create(file, fields, format);
    DbfTable t;
    t.open(file);
    for (int i = 1; i <= records; ++i) {
        t.append();
        t.setText("NAME", "name " + std::to_string(i));
        if (format != DbfFormat::DBase3) t.setText("NOTES", "memo " + std::to_string(i));
        t.post();
    }
    return file;
}

// Returns the message of the DbfError the action throws. An action that throws nothing is recorded
// as a failure and yields an empty string, in which no case's message fragment can be found.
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

TEST(XBaseHelpers, ValidDbfFieldName)
{
    // Each case gives a name before and after ValidDbfFieldName, which cleans it in place and
    // reports whether the result is usable: it is cut to ten characters and unfit characters after
    // the first become '_', while a lower-case letter, a leading digit or an empty name make it
    // unusable.
    struct Case {
        const char* in;
        const char* out;
        bool valid;
    } cases[] = {
        {"hello world", "h_________", false}, // lower case counts as invalid, the first character stays
        {"9ABC", "9ABC", false},
        {"ABCDEFGHIJKL", "ABCDEFGHIJ", true},
        {"AGE-GROUP", "AGE_GROUP", true},
        {"Ü1", "Ü1", false},
        {"AÜB", "A_B", true}, // one "_" for a letter of several bytes
        {"", "", false},
    };
    for (const Case& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(engine::ValidDbfFieldName(name), c.valid) << c.in;
        EXPECT_EQ(name, c.out) << c.in;
    }
}

TEST(XBaseHelpers, FieldDefsCreateTheTable)
{
    engine::FieldDefs defs;
    engine::AddFieldDef(defs, "CASENO", "I", 10, 0);
    engine::AddFieldDef(defs, "WORDS", "C", 30, 0);
    engine::AddFieldDef(defs, "FREQ", "B", 8, 3);
    engine::AddFieldDef(defs, "WHEN", "D", 10, 0);
    // AddFieldDef appends "name,type,length,decimals;" to defs.text and maps type letters as it
    // goes: "I" becomes N,6,0 whatever length was asked, "B" becomes DOUBLE with its 3 decimals
    // dropped, while C and D pass through as given.
    EXPECT_EQ(defs.text, "CASENO,N,6,0;WORDS,C,30,0;FREQ,DOUBLE,8,0;WHEN,D,10,0;");

    const fs::path dir = freshFolder();
    // ApplyFieldDefs creates the table from the collected text and empties defs.text afterwards.
    engine::ApplyFieldDefs(defs, dir / "WORDREC.DBF");
    EXPECT_TRUE(defs.text.empty());
    DbfTable t;
    t.open(dir / "WORDREC.DBF");
    ASSERT_EQ(t.fieldCount(), 4);
    // The created fields need not match the text: DOUBLE is stored as type 'B', and the date asked
    // for with length 10 gets length 8.
    EXPECT_EQ(t.fieldDef(0).type, 'N');
    EXPECT_EQ(t.fieldDef(0).length, 6);
    EXPECT_EQ(t.fieldDef(2).type, 'B');
    EXPECT_EQ(t.fieldDef(3).length, 8);

    // The work table's index on its words, and a group of fields set at once.
    t.append();
    t.setText("WORDS", "ZEBRA");
    t.post();
    t.append();
    t.setText("WORDS", "APPLE");
    t.post();
    // Index tag ONWORDS on WORDS; after createIndex, first() moves in index order, so APPLE,
    // appended second, comes first.
    t.createIndex(dir / "WORDREC.IDX", {"ONWORDS", "WORDS", "", false});
    t.first();
    EXPECT_EQ(t.text("WORDS"), "APPLE");
    // SetRecordFields writes one value into each named field of the current record: 7 reads back
    // as the text "7" from the N field and as 7.0 from the B field.
    engine::SetRecordFields(t, {"CASENO", "FREQ"}, 7);
    EXPECT_EQ(t.text("CASENO"), "7");
    EXPECT_EQ(*t.number("FREQ"), 7.0);
    // An unknown field name throws, and the table is left in Browse state, not part way through an
    // edit.
    EXPECT_THROW(engine::SetRecordFields(t, {"CASENO", "NOPE"}, 1), DbfError);
    EXPECT_EQ(t.state(), platform::DbfState::Browse);
    engine::CloseIndexes(t);
    EXPECT_EQ(t.order(), 0);
    EXPECT_TRUE(t.indexTags().empty());

    // ParseFieldDefs rejects a definition without its decimals, an unknown type name, and text
    // whose last definition lacks the closing ';'.
    EXPECT_THROW(engine::ParseFieldDefs("A,C,5;"), DbfError);
    EXPECT_THROW(engine::ParseFieldDefs("A,QUUX,5,0;"), DbfError);
    EXPECT_THROW(engine::ParseFieldDefs("A,C,5,0"), DbfError);
}

TEST(XBaseHelpers, AddDbfFieldsWidensEveryRecord)
{
    const fs::path dir = freshFolder();
    const fs::path file = makeTable(dir, 25);
    const std::string before = testfiles::readBytes(file);
    std::vector<int> progress;
    // Adds two numeric fields of width 5 to a 25-record table and keeps every progress value
    // passed to the callback.
    engine::AddDbfFields(file, {"COUNT1", "COUNT2"}, 'N', 5, 0, [&](int p) { progress.push_back(p); });
    const std::string after = testfiles::readBytes(file);

    // Each new field adds a 32-byte descriptor to the header, hence +64, and 5 bytes to every
    // record, hence 40 to 50.
    EXPECT_EQ(u16(after, 8), u16(before, 8) + 64);
    EXPECT_EQ(u16(before, 10), 40);
    EXPECT_EQ(u16(after, 10), 50);
    EXPECT_EQ(after.substr(0, 8), before.substr(0, 8)); // version, date and record count
    const std::size_t h0 = u16(before, 8), h1 = u16(after, 8);
    // Record r keeps its 40 bytes and gains 10 blanks for the two new fields; h0 and h1 are the
    // header sizes, where the records begin.
    for (int r = 0; r < 25; ++r) {
        EXPECT_EQ(after.substr(h1 + 50 * r, 40), before.substr(h0 + 40 * r, 40));
        EXPECT_EQ(after.substr(h1 + 50 * r + 40, 10), std::string(10, ' '));
    }
    // The file ends right after the 25 records, with the single 1Ah end mark.
    EXPECT_EQ(after.size(), h1 + 50 * 25 + 1);
    EXPECT_EQ(after.back(), '\x1A');
    EXPECT_EQ(progress, (std::vector<int>{40, 80, 0}));

    DbfTable t;
    t.open(file);
    t.last();
    EXPECT_EQ(t.text("NAME"), "name 25");
    EXPECT_TRUE(t.isBlank(t.fieldIndex("COUNT2")));
    // Writing five digits into the new field checks that the widened record takes a value of its
    // full width.
    t.setNumber("COUNT2", 12345);
    t.post();
}

TEST(XBaseHelpers, AddDbfFieldsZeroFillsBinaryFieldsAndKeepsMemos)
{
    const fs::path dir = freshFolder();
    // FoxPro table of 3 records with NAME and the memo field NOTES; the memo file is read first to
    // be compared after both widenings.
    const fs::path file = makeTable(dir, 3, DbfFormat::FoxPro);
    const std::string memo = testfiles::readBytes(dir / "DATA.FPT");
    engine::AddDbfFields(file, {"PERCENT"}, 'B', 0, 2);
    engine::AddDbfFields(file, {"HITS"}, 'I', 0, 0);
    EXPECT_EQ(testfiles::readBytes(dir / "DATA.FPT"), memo);

    DbfTable t;
    t.open(file);
    EXPECT_EQ(t.fieldDef(2).length, 8);
    EXPECT_EQ(t.fieldDef(3).length, 4);
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_EQ(t.number("PERCENT"), 0.0);
        EXPECT_EQ(t.number("HITS"), 0.0);
    }
    // go() takes a 1-based record number; record 2's memo still reads through the widened table.
    t.go(2);
    EXPECT_EQ(t.text("NOTES"), "memo 2");
}

TEST(XBaseHelpers, AddDbfFieldsDropsTheByteAfterTheEndMark)
{
    const fs::path dir = freshFolder();
    const fs::path file = makeTable(dir, 2);
    std::string bytes = testfiles::readBytes(file);
    // Slips a zero byte in at offset 65, just after the 0Dh that ends a one-field header (32 + 32
    // + 1 bytes), and raises the header size by one to count it.
    bytes.insert(65, 1, '\0');
    bytes[8] = static_cast<char>(bytes[8] + 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    engine::AddDbfFields(file, {"X"}, 'C', 3, 0);
    const std::string after = testfiles::readBytes(file);
    // The rewritten header is exactly 32 bytes, two field descriptors and the 0Dh mark: the extra
    // byte is gone, and NAME still reads from where the records start.
    EXPECT_EQ(u16(after, 8), 32 + 64 + 1);
    EXPECT_EQ(after[32 + 64], '\x0D');
    DbfTable t;
    t.open(file);
    EXPECT_EQ(t.text("NAME"), "name 1");
}

// Whatever fails, the table stays byte for byte as it was and no file is left behind.
TEST(XBaseHelpers, AddDbfFieldsLeavesTheTableIntactOnFailure)
{
    const fs::path dir = freshFolder();
    const fs::path file = makeTable(dir, 30);
    const std::string original = testfiles::readBytes(file);
    // Lists the folder's file names sorted, so a temporary file left behind by a case changes the
    // list.
    const auto filesIn = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = filesIn();

    // Each case fails in its own way and names a fragment of the message it must produce.
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* message;
    } cases[] = {
        {"failure half way",
         [&] {
             // The progress callback throws once half the work is reported done, so the failure
             // comes partway through the rewrite.
             engine::AddDbfFields(file, {"A"}, 'N', 5, 0, [](int p) {
                 if (p >= 50) throw DbfError("Disk full (injected)");
             });
         },
         "injected"},
        {"name already there", [&] { engine::AddDbfFields(file, {"NAME"}, 'N', 5, 0); }, "already has a field NAME"},
        {"invalid name", [&] { engine::AddDbfFields(file, {"bad name"}, 'N', 5, 0); }, "not a valid field name"},
        {"too many fields",
         [&] {
             std::vector<std::string> many;
             // 2100 new fields, more than the table can take.
             for (int i = 0; i < 2100; ++i) many.push_back("F" + std::to_string(i));
             engine::AddDbfFields(file, many, 'N', 5, 0);
         },
         "Too many fields"},
        {"in use",
         [&] {
             // The table is held open in this scope while AddDbfFields works on the same file.
             DbfTable t;
             t.open(file);
             engine::AddDbfFields(file, {"A"}, 'N', 5, 0);
         },
         "in use"},
    };
    // After every case the file must equal the bytes saved at the start and the folder its
    // starting listing.
    for (const Case& c : cases) {
        EXPECT_NE(expectDbfError(c.action).find(c.message), std::string::npos) << c.name;
        EXPECT_EQ(testfiles::readBytes(file), original) << c.name;
        EXPECT_EQ(filesIn(), before) << c.name;
    }

    // A version that cannot be widened is reported, not passed over.
    std::string v30 = original;
    // Version byte 30h is written over the first header byte; AddDbfFields must refuse it, name it
    // as "30h" in the message and leave the file as it was.
    v30[0] = static_cast<char>(0x30);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << v30;
    const std::string refused = expectDbfError([&] { engine::AddDbfFields(file, {"A"}, 'N', 5, 0); });
    EXPECT_NE(refused.find("30h"), std::string::npos) << refused;
    EXPECT_EQ(testfiles::readBytes(file), v30);
}

// dBase III tables whose text is in memos (version byte 83h) are widened like
// any other: the memos still read back through the widened table, and the
// memo file is not touched.
TEST(XBaseHelpers, AddDbfFieldsWidensDBaseIIITablesWithMemos)
{
    const fs::path dir = freshFolder();
    const fs::path file = dir / "MEMOS.DBF";
    DbfTable::create(file, {{"ID", 'N', 4, 0}, {"TEXT", 'M', 10, 0}}, DbfFormat::DBase3);
    // A short memo, one of 717 characters, and an empty one, read back later through the widened
    // table.
    const std::vector<std::string> texts = {"first answer", std::string(700, 'x') + " spans two blocks", ""};
    {
        DbfTable t;
        t.open(file);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            t.append();
            t.setNumber("ID", static_cast<double>(i + 1));
            t.setText("TEXT", texts[i]);
            t.post();
        }
    }
    // Creating a dBase III table with a memo field gives version byte 83h; the rest of the test
    // relies on it.
    ASSERT_EQ(static_cast<unsigned char>(testfiles::readBytes(file)[0]), 0x83);
    const std::string memo = testfiles::readBytes(dir / "MEMOS.DBT");

    engine::AddDbfFields(file, {"WORD1", "WORD2"}, 'N', 5, 0);
    const std::string after = testfiles::readBytes(file);
    EXPECT_EQ(static_cast<unsigned char>(after[0]), 0x83);
    // 1 + 4 + 10 + 5 + 5 = 25: deletion flag, ID, memo pointer and the two new fields.
    EXPECT_EQ(u16(after, 10), 1 + 4 + 10 + 5 + 5);
    EXPECT_EQ(testfiles::readBytes(dir / "MEMOS.DBT"), memo);
    {
        DbfTable t;
        t.open(file, platform::DbfOpenMode::ReadOnly);
        ASSERT_EQ(t.fieldCount(), 4);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ASSERT_TRUE(t.go(static_cast<std::int64_t>(i + 1)));
            EXPECT_EQ(t.number("ID"), static_cast<double>(i + 1));
            EXPECT_EQ(t.text("TEXT"), texts[i]) << i;
            EXPECT_TRUE(t.isBlank(t.fieldIndex("WORD2")));
        }
    }

    // A reader of its own agrees, when there is one.
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) return;
    // The script prints ID, memo length and WORD1 for each record; WORD1 comes back as None
    // because the new numeric field is blank.
    const auto read =
        testfiles::runCommand("/usr/bin/python3 -c \"import dbfread,sys\n"
                              "for r in dbfread.DBF(sys.argv[1]): print(r['ID'], len(r['TEXT'] or ''), r['WORD1'])\" " +
                              file.string());
    ASSERT_EQ(read.status, 0) << read.output;
    EXPECT_EQ(read.output, "1 12 None\n2 717 None\n3 0 None\n");
}

} // namespace
