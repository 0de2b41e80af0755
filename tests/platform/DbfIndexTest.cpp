/*
 * Tests index orders on a DbfTable. Each test builds a fresh six-record table and attaches an
 * index file with createIndex or openIndex. It then selects the index with setOrder and checks the
 * names that a first()/next() walk yields. The fixture's table, folder and file are shared across
 * the steps of one test, and walk() reads through whichever order is active. Ordinary indexes must
 * follow their key and condition through edits, appends, deletes and reopening. Custom indexes
 * hold only the keys given to addKey, and bad definitions or damaged index files must raise
 * DbfError.
 */
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::DbfError;
using platform::DbfIndexSpec;
using platform::DbfTable;

namespace {

class DbfIndexTest : public ::testing::Test {
protected:
    // Each test gets its own folder named after the test, emptied first, so files from earlier
    // runs cannot leak in. Records 1 to 6 hold Carol 40, Bob 25, Eve 35, Alice 50, Dan 31 and Fay
    // 18.
    void SetUp() override
    {
        dir = platform::folders::tempFolder() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "PEOPLE.DBF";
        DbfTable::create(file, {{"NAME", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}});
        table.open(file);
        const std::pair<const char*, int> people[] = {{"Carol", 40}, {"Bob", 25}, {"Eve", 35},
                                                      {"Alice", 50}, {"Dan", 31}, {"Fay", 18}};
        for (const auto& [name, age] : people) {
            table.append();
            table.setText("NAME", name);
            table.setNumber("AGE", age);
            table.setText("NOTE", std::string("about ") + name);
        }
        table.post();
    }

    // Collects NAME along the active order and leaves the table at eof, so callers must reposition
    // before moving on.
    std::vector<std::string> walk()
    {
        std::vector<std::string> names;
        for (table.first(); !table.eof(); table.next()) names.push_back(table.text("NAME"));
        return names;
    }

    fs::path dir;
    fs::path file;
    DbfTable table;
};

using Names = std::vector<std::string>;

TEST_F(DbfIndexTest, ConditionFiltersRecordsInKeyOrder)
{
    // Only Carol, Eve, Alice and Dan are over 30, so the index holds 4 keys sorted by NAME while
    // the table still has 6 records.
    table.createIndex(dir / "PEOPLE.IDX", {"OLDER", "NAME", "AGE > 30 .AND. !DELETED()", false});
    EXPECT_EQ(walk(), (Names{"Alice", "Carol", "Dan", "Eve"}));
    EXPECT_EQ(table.keyCount(), 4);
    EXPECT_EQ(table.recordCount(), 6);
    table.first();
    table.next();
    // first() lands on Alice, record 4; one step on is Carol, record 1, the second key.
    EXPECT_EQ(table.recNo(), 1); // Carol
    EXPECT_EQ(table.keyPosition(), 2);

    // An edit that fails the condition leaves the order; the walk goes on after it.
    table.setNumber("AGE", 20);
    // At 20 Carol fails the condition, so she has no key position, yet next() resumes at Dan, the
    // key after her old place.
    table.post();
    EXPECT_EQ(table.keyPosition(), 0);
    table.next();
    EXPECT_EQ(table.text("NAME"), "Dan");

    // An appended record that passes takes its place by key.
    table.append();
    table.setText("NAME", "Abe");
    table.setNumber("AGE", 60);
    table.post();
    EXPECT_EQ(table.keyPosition(), 1);
    EXPECT_EQ(walk(), (Names{"Abe", "Alice", "Dan", "Eve"}));

    // A deleted record drops out; the next one becomes current.
    table.first();
    table.next();
    // Alice is current after first() and next(); once deleted she fails !DELETED(), and Dan
    // becomes current in her place.
    table.deleteRecord();
    EXPECT_EQ(table.text("NAME"), "Dan");
    EXPECT_EQ(walk(), (Names{"Abe", "Dan", "Eve"}));

    // In physical order keyCount counts all 7 records, the deleted and the excluded alike.
    table.setOrder(0);
    EXPECT_EQ(table.keyCount(), 7);
    EXPECT_EQ(walk().front(), "Carol");
}

TEST(DbfIndexOrder, CharacterKeysSortByTheCodePageBytes)
{
    // cp1252: B 42, a 61, b 62, Š 8A, é E9 (by UTF-8 bytes é, C3 A9, came before Š, C5 A0).
    const fs::path dir = platform::folders::tempFolder() / "DbfIndexOrder";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "WORDS.DBF";
    DbfTable::create(file, {{"WORD", 'C', 10, 0}});
    DbfTable table;
    table.open(file);
    for (const char* w : {"\u00E9", "b", "\u0160", "B", "a"}) {
        table.append();
        table.setText("WORD", w);
    }
    table.post();
    const auto walk = [&table] {
        Names words;
        for (table.first(); !table.eof(); table.next()) words.push_back(table.text("WORD"));
        return words;
    };
    const Names expected = {"B", "a", "b", "\u0160", "\u00E9"};
    table.createIndex(dir / "WORDS.IDX", {"BYWORD", "WORD", "", false});
    EXPECT_EQ(walk(), expected);
    // Reopening checks that the order rebuilt from the index file matches the one built at
    // creation.
    table.close();
    table.open(file);
    table.openIndex(dir / "WORDS.IDX"); // rebuilt when opened: the same order
    table.setOrder(1);
    EXPECT_EQ(walk(), expected);
    table.close();
}

TEST_F(DbfIndexTest, OrdinaryIndexIsRebuiltWhenOpened)
{
    table.createIndex(dir / "PEOPLE.IDX", {"MAIN", "RECNO()", "!DELETED()", false});
    table.close();

    // Changes made while the index was closed show when it is opened again.
    table.open(file);
    // Bob, record 2, is deleted while no index is open; the rebuild in openIndex must still drop
    // him.
    table.go(2);
    table.deleteRecord();
    table.openIndex(dir / "PEOPLE.IDX");
    EXPECT_EQ(table.order(), 0); // opening does not change the order
    table.setOrder(1);
    ASSERT_NE(table.activeIndex(), nullptr);
    EXPECT_EQ(table.activeIndex()->tag, "MAIN");
    EXPECT_EQ(table.activeIndex()->condition, "!DELETED()");
    EXPECT_EQ(walk(), (Names{"Carol", "Eve", "Alice", "Dan", "Fay"}));
    // Tags match without regard to case, and an unknown tag returns false rather than throwing.
    EXPECT_TRUE(table.setOrder("main"));
    EXPECT_FALSE(table.setOrder("OTHER"));
    table.closeIndexes();
    EXPECT_EQ(table.keyCount(), 6);
}

TEST_F(DbfIndexTest, CustomIndexHoldsTheKeysAdded)
{
    // The last flag makes the index custom: it starts empty even though every record passes its
    // condition.
    table.createIndex(dir / "PICK.IDX", {"PICK", "NAME", "!DELETED()", true});
    EXPECT_EQ(table.keyCount(), 0);
    // Filled while walking in physical order, and by the active order.
    table.setOrder(0);
    // Naming the tag lets addKey fill the index while order 0 is active; records 4 and 1 are Alice
    // and Carol.
    for (table.first(); !table.eof(); table.next())
        if (table.recNo() == 4 || table.recNo() == 1) table.addKey("PICK");
    table.setOrder(1);
    table.go(3);
    // With no tag, addKey uses the active custom index; record 3 is Eve.
    table.addKey();
    EXPECT_EQ(walk(), (Names{"Alice", "Carol", "Eve"}));

    // Appended records are not added; an edit keeps a key in place by its new value.
    table.append();
    table.setText("NAME", "Zed");
    table.post();
    // Alice, record 4, is renamed Zara and moves to the end of the order, while the appended Zed
    // never gets a key.
    table.go(4);
    table.setText("NAME", "Zara");
    table.post();
    EXPECT_EQ(walk(), (Names{"Carol", "Eve", "Zara"}));
    table.close();

    // Reopened, the custom index comes back with its three stored keys rather than every record
    // that passes the condition.
    table.open(file);
    table.openIndex(dir / "PICK.IDX");
    table.setOrder(1);
    EXPECT_EQ(walk(), (Names{"Carol", "Eve", "Zara"}));
    table.go(3);
    table.deleteRecord(); // fails the condition: leaves the custom index too
    // After reindex the deleted Eve no longer shows, and reopening below keeps that.
    table.reindex();
    EXPECT_EQ(walk(), (Names{"Carol", "Zara"}));
    table.close();
    table.open(file);
    table.openIndex(dir / "PICK.IDX");
    table.setOrder("PICK");
    EXPECT_EQ(walk(), (Names{"Carol", "Zara"}));
}

TEST_F(DbfIndexTest, BadExpressionsAndFilesAreReported)
{
    struct Case {
        DbfIndexSpec definition;
        const char* message;
    } cases[] = {
        {{"BAD", "NOSUCHFIELD", "", false}, "Invalid index key"},
        {{"BAD", "NAME", "AGE", false}, "not a logical expression"},
        {{"BAD", "NAME", "NOSUCH > 1", false}, "Invalid index condition"},
        {{"", "NAME", "", false}, "tag name"},
    };
    for (const Case& c : cases) {
        try {
            table.createIndex(dir / "BAD.IDX", c.definition);
            ADD_FAILURE() << c.message;
        } catch (const DbfError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Failed creations leave no index file and no active order.
    EXPECT_FALSE(fs::exists(dir / "BAD.IDX"));
    EXPECT_EQ(table.order(), 0);

    const std::pair<const char*, const char*> files[] = {
        {"something else\n", "not an index file"},
        {"LEXITRAK INDEX 1\nTAG A\n", "expected KEY"},
        {"LEXITRAK INDEX 1\nTAG A\nKEY NAME\nCUSTOM 3\n1 2\nEND\n", "a bad record number"},
        {"LEXITRAK INDEX 1\n", "no tag"},
    };
    for (const auto& [content, message] : files) {
        std::ofstream(dir / "DAMAGED.IDX", std::ios::trunc) << content;
        try {
            table.openIndex(dir / "DAMAGED.IDX");
            ADD_FAILURE() << message;
        } catch (const DbfError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // Order 0 is still active, so addKey has no custom index to use.
    try {
        table.addKey();
        ADD_FAILURE() << "addKey without a custom index";
    } catch (const DbfError& e) {
        EXPECT_NE(std::string(e.what()).find("not a custom index"), std::string::npos);
    }
}

} // namespace
