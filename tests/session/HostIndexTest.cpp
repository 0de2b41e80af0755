#include "session/HostIndex.h"
#include "engine/KeywordFilter.h"
#include "platform/DbfTable.h"
#include "platform/IniFile.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using session::caseFilterFromCondition;

TEST(CaseFilterFromCondition, HostConditions)
{
    const struct {
        const char* condition;
        const char* text;
        bool active;
    } cases[] = {
        // As the host and the keyword filter write them.
        {"!DELETED()", "", false},
        {"  !DELETED()  ", "", false},
        {"", "", false},
        {"(SEX=1) .AND. !DELETED()", "(SEX=1)", true},
        {"(AGE>18)", "(AGE>18)", true},                             // short: kept as written, but a filter all the same
        {"(INCOME>30000 .OR. X=1)", "INCOME>30000 .OR. X=1", true}, // 20 characters inside one pair
        {"(SEX=1) AND !DELETED()", "SEX=1", true},                  // the record filter's index: its own pair comes off
        {"((SEX=1)) AND !DELETED()", "(SEX=1)", true},
        {"(A=1) .OR. (B=2) AND !DELETED()", "(A=1) .OR. (B=2)", true}, // not enclosed: nothing to take off
        {"(SEX=1).AND.!DELETED()", "(SEX=1)", true},
        {"(sex=1) .and. !deleted()", "(sex=1)", true},
        // Parentheses that do not enclose the whole condition stay.
        {"(AGE>18) .OR. (SEX=2)", "(AGE>18) .OR. (SEX=2)", true},
        {"(AGE>18) .OR. SEX=2 .OR. (X=1)", "(AGE>18) .OR. SEX=2 .OR. (X=1)", true},
        {"(NAME = \")\" .OR. X=1)", "NAME = \")\" .OR. X=1", true},
        // The deleted test is cut off only at the end.
        {"(A=1 .AND. !DELETED()) .OR. B=2", "(A=1 .AND. !DELETED()) .OR. B=2", true},
        {"CODE=\"AND !DELETED()\"", "CODE=\"AND !DELETED()\"", true},
        {"SEX=1", "SEX=1", true},
    };
    for (const auto& c : cases) {
        const session::CaseFilter f = caseFilterFromCondition(c.condition);
        EXPECT_EQ(f.text, c.text) << c.condition;
        EXPECT_EQ(f.active, c.active) << c.condition;
    }
}

TEST(CaseFilterFromCondition, RecordFilterConditionReadsBackExactly)
{
    // What the record filter writes into the index, the start-up reads back as it was applied.
    for (const char* text :
         {"GROUP = 1", "(GROUP = 1)", "((GROUP = 1))", "A=1 .OR. B=2", "(A=1) .OR. (B=2)", "X", "NAME = \")\" .OR. X",
          "NAME = [)] AND X", "NAME = ')' OR X", "CODE = \"AND !DELETED()\"", "X AND !DELETED()", "X .AND. !DELETED()",
          "(SEX=1) .AND. !DELETED()", "LEN(NAME) > 40 .AND. SUBSTR(NAME, 1, 1) = \"(\""}) {
        const session::CaseFilter f = caseFilterFromCondition(engine::FilterIndexCondition(true, text));
        EXPECT_EQ(f.text, text);
        EXPECT_TRUE(f.active) << text;
    }
    EXPECT_FALSE(caseFilterFromCondition(engine::FilterIndexCondition(true, "")).active);
    EXPECT_FALSE(caseFilterFromCondition(engine::FilterIndexCondition(false, "X")).active);
}

class IndexFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = fs::path(dir.path().toStdString());
        table = folder / "SURVEY.DBF";
        apptest::makeSurveyTable(table);
    }
    QTemporaryDir dir;
    fs::path folder, table;
};

TEST_F(IndexFileTest, HostNameResolvesBesideTheTable)
{
    const fs::path own = folder / "SURVEY.IDX";
    // No index of that name: the table's own index file.
    EXPECT_EQ(session::resolveIndexFile(table, "CASES"), own);
    EXPECT_EQ(session::resolveIndexFile(table, ""), own);
    EXPECT_EQ(session::resolveIndexFile(table, ".IDX"), own);

    apptest::writeFile(folder / "cases.idx", "x");
    // The name gets ".IDX", is matched without regard to case, and only its
    // file-name part counts: the host cannot send the program elsewhere.
    EXPECT_EQ(session::resolveIndexFile(table, "CASES"), folder / "cases.idx");
    EXPECT_EQ(session::resolveIndexFile(table, "CASES.NTX"), folder / "cases.idx");
    EXPECT_EQ(session::resolveIndexFile(table, "/etc/CASES.IDX"), folder / "cases.idx");
    EXPECT_EQ(session::resolveIndexFile(table, "C:\\DATA\\CASES.IDX"), folder / "cases.idx");
    EXPECT_EQ(session::resolveIndexFile(table, "../CASES"), folder / "cases.idx");
}

TEST_F(IndexFileTest, OpensTheHostIndexAndItsFilter)
{
    {
        platform::DbfTable t;
        t.open(table);
        t.createIndex(folder / "CASES.IDX", {"SURVEY", "RECNO()", "(GROUP=1) .AND. !DELETED()", false});
    }
    platform::DbfTable t;
    t.open(table);
    const session::HostIndex index = session::OpenHostIndex(t, folder / "CASES.IDX");
    EXPECT_EQ(index.file, folder / "CASES.IDX");
    EXPECT_EQ(index.filter.text, "(GROUP=1)");
    EXPECT_TRUE(index.filter.active);
    EXPECT_TRUE(index.problem.empty());
    EXPECT_EQ(t.keyCount(), 2);
}

TEST_F(IndexFileTest, MakesAnIndexOfAllRecordsWhenThereIsNone)
{
    platform::DbfTable t;
    t.open(table);
    const session::HostIndex index = session::OpenHostIndex(t, folder / "SURVEY.IDX");
    ASSERT_NE(t.activeIndex(), nullptr);
    EXPECT_EQ(t.activeIndex()->tag, "MAIN");
    EXPECT_EQ(t.activeIndex()->key, "RECNO()");
    EXPECT_FALSE(index.filter.active);
    EXPECT_TRUE(fs::exists(folder / "SURVEY.IDX"));
    EXPECT_EQ(t.keyCount(), 4);
}

TEST_F(IndexFileTest, DamagedIndexIsLeftAloneAndReported)
{
    apptest::writeFile(folder / "SURVEY.IDX", "not an index");
    platform::DbfTable t;
    t.open(table);
    const session::HostIndex index = session::OpenHostIndex(t, folder / "SURVEY.IDX");
    EXPECT_FALSE(index.problem.empty());
    EXPECT_NE(index.file, folder / "SURVEY.IDX");
    EXPECT_EQ(t.keyCount(), 4);
    std::ifstream in(folder / "SURVEY.IDX");
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "not an index");
}

} // namespace
