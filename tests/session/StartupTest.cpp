/*
 * Checks how a command line's parameters split into text fields and cross-tab variables. After the
 * table name, names before the last "/" are text fields and names after it are variables; with no
 * "/" all are text fields, and a "/" right after the table name is itself a field. Every listed
 * line counts as started from the host.
 */
#include "session/Startup.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(CommandLine, SplitsTextFieldsAndVariables)
{
    const struct {
        Names params;
        Names textFields;
        Names variables;
    } cases[] = {
        {{"T.DBF", "T1", "T2", "/", "V1"}, {"T1", "T2"}, {"V1"}},
        {{"T.DBF", "T1", "T2"}, {"T1", "T2"}, {}},
        {{"T.DBF", "T1", "/", "V1", "V2"}, {"T1"}, {"V1", "V2"}},
        {{"T.DBF", "T1", "/"}, {"T1"}, {}},
        {{"T.DBF", "/", "T1"}, {"/", "T1"}, {}},                            // a "/" in second place names a field
        {{"T.DBF", "T1", "/", "V1", "/", "V2"}, {"T1", "/", "V1"}, {"V2"}}, // the last "/" counts
    };
    for (const auto& c : cases) {
        const session::CommandLine line{c.params};
        EXPECT_EQ(line.textFields(), c.textFields) << c.params.size();
        EXPECT_EQ(line.crosstabVariables(), c.variables) << c.params.size();
        EXPECT_EQ(line.textFieldCount(), static_cast<int>(c.textFields.size()));
        EXPECT_TRUE(line.startedFromHost());
    }
    // A table name alone is not a start from the host, and an empty parameter list gives no text
    // fields.
    EXPECT_FALSE(session::CommandLine{{"T.DBF"}}.startedFromHost());
    EXPECT_EQ(session::CommandLine{{}}.textFieldCount(), 0);
}

} // namespace
