#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
