// Damaged memo files: a dBase III memo without its end mark, and a header
// whose next free block lies far past the file's end.
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file's contents with exactly these bytes.
void writeAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Each test gets its own temporary folder, which is removed with the fixture.
class DamagedMemo : public ::testing::Test {
protected:
    // NOTES.DBF (dBase III) with `records` records, each with a memo.
    void makeTable(int records)
    {
        // Creates an empty dBase III table with one character field and one memo field.
        platform::DbfTable::create(table, {{"NAME", 'C', 10, 0}, {"NOTE", 'M', 10, 0}}, platform::DbfFormat::DBase3);
        platform::DbfTable t;
        t.open(table);
        for (int i = 1; i <= records; ++i) {
            t.append();
            t.setText("NAME", "N" + std::to_string(i));
            t.setText("NOTE", "memo number " + std::to_string(i));
            t.post();
        }
        t.close();
    }

    // dir must stay declared before table and memo, because those two are initialized from its
    // path in declaration order.
    QTemporaryDir dir;
    fs::path table = fs::path(dir.path().toStdString()) / "NOTES.DBF";
    fs::path memo = fs::path(dir.path().toStdString()) / "NOTES.DBT";
};

TEST_F(DamagedMemo, AMemoWithoutEndMarkIsReportedWithItsRecordAndField)
{
    makeTable(40);
    std::string bytes = readAll(memo);
    // Starts past the first 512 bytes, the memo file's header block, so only the memo blocks lose
    // their 0x1A end marks.
    for (std::size_t i = 512; i < bytes.size(); ++i)
        if (bytes[i] == '\x1A') bytes[i] = ' '; // every end mark lost
    // Appends 2 MiB (2 << 20 bytes) with no end mark, so a reader that looks for the mark finds
    // none before the file ends.
    bytes.append(2u << 20, 'x');                // and a long tail without one
    writeAll(memo, bytes);

    platform::DbfTable t;
    t.open(table, platform::DbfOpenMode::ReadOnly);
    int refused = 0;
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_EQ(t.text("NAME"), "N" + std::to_string(t.recNo())); // the rest of the record reads
        try {
            const std::string text = t.text("NOTE");
            ADD_FAILURE() << "record " << t.recNo() << " read " << text.size() << " bytes";
        } catch (const platform::DbfError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("no end mark"), std::string::npos) << message;
            EXPECT_NE(message.find("record " + std::to_string(t.recNo()) + ", field NOTE"), std::string::npos)
                << message;
            ++refused;
        }
    }
    // All 40 memo reads must be refused, while every NAME field still reads.
    EXPECT_EQ(refused, 40);
}

TEST_F(DamagedMemo, AMemoWithItsEndMarkStillReadsBesideADamagedOne)
{
    makeTable(2);
    std::string bytes = readAll(memo);
    const std::size_t second = bytes.find("memo number 2");
    ASSERT_NE(second, std::string::npos);
    // "memo number 2" is 13 bytes, so the file now ends just after that text, with its end mark
    // and padding cut off.
    bytes.resize(second + 13); // the last memo loses its end mark
    writeAll(memo, bytes);
    platform::DbfTable t;
    t.open(table, platform::DbfOpenMode::ReadOnly);
    t.first();
    EXPECT_EQ(t.text("NOTE"), "memo number 1");
    t.next();
    // Reading the first memo again after the failure shows that one damaged memo leaves the table
    // usable.
    EXPECT_THROW(t.text("NOTE"), platform::DbfError);
    t.first();
    EXPECT_EQ(t.text("NOTE"), "memo number 1");
}

TEST_F(DamagedMemo, AnAbsurdNextFreeBlockIsRefusedBeforeAnyWrite)
{
    makeTable(1);
    std::string bytes = readAll(memo);
    // Overwrites the first four bytes, the header's next free block, with a value that lies far
    // past the file's end.
    bytes[0] = '\xFF', bytes[1] = '\xFF', bytes[2] = '\xFF', bytes[3] = '\x7F';
    writeAll(memo, bytes);
    const std::string tableBefore = readAll(table);

    platform::DbfTable t;
    t.open(table);
    t.first();
    // A memo that fits where it already is reads normally, because only a write needing new blocks
    // uses the next free block.
    EXPECT_EQ(t.text("NOTE"), "memo number 1"); // reading is not affected
    try {
        t.setText("NOTE", std::string(2000, 'y')); // needs new blocks
        t.post();
        ADD_FAILURE() << "the write was not refused";
    } catch (const platform::DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
    }
    t.close();
    // Both the size and the bytes of the memo, and the table's bytes, must be unchanged after
    // close, so nothing was written before the refusal.
    EXPECT_EQ(fs::file_size(memo), bytes.size());
    EXPECT_EQ(readAll(memo), bytes);
    EXPECT_EQ(readAll(table), tableBefore);
}

} // namespace
