// The checks kept in headers of their own (fuzz/UpdateControlCheck.h,
// fuzz/KeywordFilterCheck.h) on the inputs that once broke their parser
// (tests/data/fuzz-findings) and on their fuzz targets' seeds.
#include "fuzz/KeywordFilterCheck.h"
#include "fuzz/UpdateControlCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Runs `check` on every file of `folder` whose name starts with `prefix`.
void checkFolder(const fs::path& folder, const std::string& prefix, void (*check)(std::string_view), int expected)
{
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || name == "README.md") continue;
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string data(std::istreambuf_iterator<char>(in), {});
        try {
            check(data);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        ++seen;
    }
    EXPECT_EQ(seen, expected);
}

TEST(UpdateControlCheck, FindingsAndSeedsGiveSafeNames)
{
    checkFolder(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings", "updatecontrol-", fuzzcheck::checkUpdateControl, 2);
    checkFolder(fs::path(LEXITRAK_FUZZ_CORPUS) / "updatecontrol", "", fuzzcheck::checkUpdateControl, 5);
}

TEST(UpdateControlCheck, TheCheckRefusesAnUnsafeName)
{
    for (const char* name : {".hidden", "a/b", "x\u202Egnp.exe", "tab\there", " padded", ""})
        EXPECT_THROW(fuzzcheck::requireSafeName(QString::fromUtf8(name)), fuzzcheck::CheckFailure) << name;
    EXPECT_NO_THROW(fuzzcheck::requireSafeName("lexitrak-1.2.0.tar.gz"));
}

TEST(KeywordFilterCheck, SeedsHoldTheJoinsOfTheKeywords)
{
    checkFolder(fs::path(LEXITRAK_FUZZ_CORPUS) / "keywordfilter", "", fuzzcheck::checkKeywordFilter, 3);
}

} // namespace
