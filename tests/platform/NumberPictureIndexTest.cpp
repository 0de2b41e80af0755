// A number picture in an index key or condition, with values that overflow
// when scaled: the index builds, and the keys are the overflow form.
#include "platform/DbfTable.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(NumberPictureIndex, KeysThatOverflowBuildAndSort)
{
    QTemporaryDir dir;
    const fs::path table = fs::path(dir.path().toStdString()) / "SCORES.DBF";
    platform::DbfTable::create(table, {{"NAME", 'C', 10, 0}, {"SCORE", 'N', 8, 2}});
    platform::DbfTable t;
    t.open(table);
    for (const double score : {1.5, 17.25, -3.0, 99999.99}) {
        t.append();
        t.setText("NAME", "n");
        t.setNumber("SCORE", score);
        t.post();
    }
    t.createIndex(
        fs::path(dir.path().toStdString()) / "SCORES.IDX",
        {"BIG", "TRANSFORM(SCORE*10^306, '9999.9')", "LEN(TRANSFORM(SCORE, '9.' + REPLICATE('9', 40))) > 0", false});
    int seen = 0;
    for (t.first(); !t.eof(); t.next()) {
        const auto key = t.compile("TRANSFORM(SCORE*10^306, '9999.9')")->evaluate(t);
        EXPECT_EQ(key.text, "****.*");
        EXPECT_EQ(t.compile("STR(SCORE*10^306, 20, 9)")->evaluate(t).text, std::string(20, '*'));
        ++seen;
    }
    EXPECT_EQ(seen, 4);
}

} // namespace
