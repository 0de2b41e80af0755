#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;
using namespace platform;

// Appended records are gathered and written together; until then they read,
// change and index like any other, and closing writes them.
TEST(DbfAppend, GatheredRecordsBehaveAsWritten)
{
    const fs::path dir = folders::tempFolder() / "dbf_append";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"N", 'I', 4, 0}, {"S", 'C', 12, 0}});
    const int rows = 70000; // more than one gathering (about 1 MB)
    {
        DbfTable t;
        t.open(file);
        for (int i = 1; i <= rows; ++i) {
            t.append();
            t.setNumber("N", i);
            t.setText("S", "row " + std::to_string(i));
            t.post();
        }
        EXPECT_EQ(t.recordCount(), rows);
        ASSERT_TRUE(t.go(rows - 1)); // still gathered
        EXPECT_EQ(t.text("S"), "row " + std::to_string(rows - 1));
        t.setText("S", "changed");
        t.post();
        t.createIndex(dir / "T.IDX", {"BYS", "S", "", false});
        t.first();
        EXPECT_EQ(t.text("S"), "changed");
    }
    DbfTable again;
    again.open(file, DbfOpenMode::ReadOnly);
    EXPECT_EQ(again.recordCount(), rows);
    ASSERT_TRUE(again.go(rows - 1));
    EXPECT_EQ(again.text("S"), "changed");
    ASSERT_TRUE(again.go(rows));
    EXPECT_EQ(again.number("N"), rows);
    // One end mark after the last record; every record starts with its
    // deletion flag (no end mark of an earlier write left between them).
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t headerLength = bytes.size() - 17u * rows - 1;
    EXPECT_EQ(bytes.back(), '\x1A');
    int flags = 0;
    for (int r = 0; r < rows; ++r) flags += bytes[headerLength + 17u * r] == ' ';
    EXPECT_EQ(flags, rows);
}

namespace {

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

// The record writer lays records out in place; the file must come out byte
// for byte as the field setters and post() write it: texts in the code page,
// cut or padded, integers and doubles, the count and the end mark, over more
// than one gathering.
TEST(DbfAppend, RecordWriterWritesTheSameFileAsTheSetters)
{
    const fs::path dir = folders::tempFolder() / "dbf_record_writer";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<DbfFieldDef> defs = {
        {"CASENO", 'I', 4, 0}, {"WORDS", 'C', 30, 0}, {"FREQ", 'B', 8, 0}, {"SEX", 'C', 3, 0}, {"KEYNO", 'I', 4, 0}};
    struct Row {
        std::int64_t caseNo;
        std::string word;
        double freq;
        std::string value;
        std::int64_t key;
    };
    std::vector<Row> rows = {{1, "!!!!!!", 12, "Fem", 0},
                             {1, "café", 0.25, "Fem", 3},
                             {2, "a word far longer than thirty characters", -1.5e10, "Männlich", -2147483648},
                             {2, "", 0, "", 2147483647}};
    for (int i = 0; i < 20000; ++i) // over a megabyte
        rows.push_back({3 + i / 7, "w" + std::to_string(i % 1000), i * 0.5, i % 2 ? "é" : "x", i + 1});

    const fs::path generic = dir / "GENERIC.DBF";
    const fs::path raw = dir / "RAW.DBF";
    const fs::path blocks = dir / "BLOCKS.DBF";
    for (const auto& file : {generic, raw, blocks}) DbfTable::create(file, defs, DbfFormat::VisualFoxPro, "cp1252");
    {
        DbfTable t;
        t.open(generic);
        for (const Row& r : rows) {
            t.append();
            t.setNumber(0, static_cast<double>(r.caseNo));
            t.setText(1, r.word);
            t.setNumber(2, r.freq);
            t.setText(3, r.value);
            t.setNumber(4, static_cast<double>(r.key));
            t.post();
        }
    }
    {
        DbfTable t;
        t.open(raw);
        DbfRecordWriter w(t);
        for (const Row& r : rows) {
            w.setInteger(0, r.caseNo);
            w.setEncoded(1, w.encode(r.word));
            w.setDouble(2, r.freq);
            w.setText(3, r.value);
            w.setInteger(4, r.key);
            w.add();
        }
        w.finish();
        EXPECT_EQ(t.recordCount(), static_cast<std::int64_t>(rows.size()));
        EXPECT_EQ(t.recNo(), static_cast<std::int64_t>(rows.size()));
        ASSERT_TRUE(t.go(2));
        EXPECT_EQ(t.text(1), "café");
    }
    {
        // Records laid out elsewhere and appended in blocks of any size
        // (small ones gathered, large ones written as they are), between
        // records added one at a time.
        DbfTable t;
        t.open(blocks);
        DbfRecordWriter w(t);
        const DbfRecordLayout layout = w.layout();
        std::size_t next = 0;
        for (const std::size_t block : {1u, 0u, 3u, 2500u, 1u, 40u, 9000u, 2u, 100000u}) {
            if (next == rows.size()) break;
            if (block == 1) { // one at a time
                const Row& r = rows[next++];
                w.setInteger(0, r.caseNo);
                w.setText(1, r.word);
                w.setDouble(2, r.freq);
                w.setText(3, r.value);
                w.setInteger(4, r.key);
                w.add();
                continue;
            }
            std::string records;
            for (std::size_t i = 0; i < block && next < rows.size(); ++i) {
                const Row& r = rows[next++];
                std::string record = layout.blankRecord();
                layout.setInteger(record.data(), 0, r.caseNo);
                layout.setEncoded(record.data(), 1, w.encode(r.word));
                layout.setDouble(record.data(), 2, r.freq);
                layout.setEncoded(record.data(), 3, w.encode(r.value));
                layout.setInteger(record.data(), 4, r.key);
                records += record;
            }
            w.addRecords(records);
        }
        ASSERT_EQ(next, rows.size());
        EXPECT_THROW(w.addRecords(layout.blankRecord().substr(1)), DbfError); // not a whole record
        w.finish();
        EXPECT_EQ(t.recordCount(), static_cast<std::int64_t>(rows.size()));
        EXPECT_EQ(t.recNo(), static_cast<std::int64_t>(rows.size()));
        EXPECT_EQ(t.text(1), rows.back().word);
    }
    const std::string a = fileBytes(generic);
    for (const auto& file : {raw, blocks}) {
        SCOPED_TRACE(file.filename().string());
        const std::string b = fileBytes(file);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "the files differ from byte "
                            << std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin();
    }

    // What the fields cannot hold is refused, as the setters refuse it.
    DbfTable t;
    t.open(raw);
    DbfRecordWriter w(t);
    EXPECT_THROW(w.setInteger(0, 2147483648LL), DbfError);
    EXPECT_THROW(w.setInteger(1, 1), DbfError);
    EXPECT_THROW(w.setEncoded(0, "x"), DbfError);
    EXPECT_THROW(w.setDouble(2, std::numeric_limits<double>::infinity()), DbfError);
    EXPECT_THROW(w.setDouble(9, 1), DbfError);
    std::string record = w.layout().blankRecord();
    EXPECT_THROW(w.layout().setInteger(record.data(), 1, 1), DbfError);
    EXPECT_THROW(w.layout().setDouble(record.data(), 2, std::nan("")), DbfError);
    EXPECT_THROW(w.layout().setEncoded(record.data(), -1, "x"), DbfError);
}
