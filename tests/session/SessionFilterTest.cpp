// The session's filter: applied, it rebuilds the record index every run walks;
// while the program is busy with another run it is refused with the reason,
// and the filter in force (text, state and records) stays as it was.
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/DbfTable.h"
#include "session/Session.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// SURVEY.DBF: ANSWER (memo) with GROUP 1, 2, 1, 2.
fs::path makeSurvey(const fs::path& folder)
{
    const fs::path file = folder / "SURVEY.DBF";
    platform::DbfTable::create(file, {{"ANSWER", 'M', 10, 0}, {"GROUP", 'N', 2, 0}});
    platform::DbfTable t;
    t.open(file);
    for (int i = 0; i < 4; ++i) {
        t.append();
        t.setText("ANSWER", "some words " + std::to_string(i));
        t.setNumber("GROUP", 1 + i % 2);
    }
    t.post();
    t.close();
    return file;
}

TEST(SessionFilter, AppliedWhenIdleRefusedWhileAnotherRunHoldsTheProgram)
{
    struct Case {
        const char* name;
        bool busy;
        std::size_t errors;
        std::string text;
        bool active;
        int records;
    } cases[] = {
        {"idle", false, 0, "GROUP = 2", true, 2},
        {"busy with another run", true, 1, "", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = testfiles::freshFolder(std::string("SessionFilter") + (c.busy ? "Busy" : "Idle"));
        const fs::path table = makeSurvey(folder);
        engine::Settings settings(folder);
        engine::RunControl run;
        session::Session session(session::CommandLine{{table.string(), "ANSWER", "/", "GROUP"}}, settings, run);
        session.setDataFile(table);
        ASSERT_EQ(session.openTable().problem, "");
        int filterChanges = 0;
        QObject::connect(&session, &session::Session::filterChanged, [&] { ++filterChanges; });

        std::optional<engine::BusyGuard> otherRun;
        if (c.busy) otherRun.emplace(run); // a clustering pass in its own window, say
        const std::vector<std::string> errors = session.applyFilter("GROUP = 2", true, {});
        ASSERT_EQ(errors.size(), c.errors);
        if (c.busy) {
            EXPECT_NE(errors.front().find("another run is going on"), std::string::npos) << errors.front();
        }
        EXPECT_EQ(session.caseFilterText(), c.text);
        EXPECT_EQ(session.caseFilterActive(), c.active);
        EXPECT_EQ(session.table()->keyCount(), c.records);
        EXPECT_EQ(filterChanges, c.busy ? 0 : 1);
        EXPECT_EQ(session.recordStatus().caption, c.busy ? "4/4 records" : "2/4 records (GROUP = 2)");
        session.release();
    }
}

} // namespace
