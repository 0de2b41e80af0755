// The update control files that once gave an unsafe download name
// (tests/data/fuzz-findings/updatecontrol-*.txt) and the seeds of the
// "updatecontrol" fuzz target, through its check.
#include "fuzz/UpdateControlCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Runs the update control check on every .txt file in folder whose name starts with prefix; an
// empty prefix takes every .txt file.
void checkFolder(const fs::path& folder, const std::string& prefix, int expected)
{
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Files with any other extension, such as the README, are skipped and not counted.
        if (!name.starts_with(prefix) || entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data(std::istreambuf_iterator<char>(in), {});
        try {
            // Only exceptions derived from std::exception become test failures with their message;
            // any other type is left to gtest.
            fuzzcheck::checkUpdateControl(data);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ++seen;
    }
    EXPECT_EQ(seen, expected);
}

TEST(UpdateControlFuzz, FindingsAndSeedsGiveSafeNames)
{
    // Two findings and five seeds; adding a file means changing the count.
    checkFolder(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings", "updatecontrol-", 2);
    checkFolder(fs::path(LEXITRAK_FUZZ_CORPUS) / "updatecontrol", "", 5);
}

TEST(UpdateControlFuzz, TheCheckRefusesAnUnsafeName)
{
    // Each of these names must be refused, including one with the right-to-left override character
    // U+202E and the empty name.
    for (const char* name : {".hidden", "a/b", "x\u202Egnp.exe", "tab\there", " padded", ""})
        EXPECT_THROW(fuzzcheck::requireSafeName(QString::fromUtf8(name)), fuzzcheck::CheckFailure) << name;
    EXPECT_NO_THROW(fuzzcheck::requireSafeName("lexitrak-1.2.0.tar.gz"));
}

} // namespace
