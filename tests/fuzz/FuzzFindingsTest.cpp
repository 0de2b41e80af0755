// Every input that once broke a parser (tests/data/fuzz-findings), and every
// seed of the fuzz targets (fuzz/corpus), through the target's check: no
// crash, no hang, and what the check says must hold.
#include "fuzz/Checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Check = void (*)(std::string_view);

const std::map<std::string, Check>& checksByTarget()
{
    static const std::map<std::string, Check> checks = {
        {"table", fuzzcheck::checkTable},           {"expression", fuzzcheck::checkExpression},
        {"ini", fuzzcheck::checkIni},               {"rtf", fuzzcheck::checkRtf},
        {"outline", fuzzcheck::checkOutline},       {"lemmatizer", fuzzcheck::checkLemmatizer},
        {"descriptions", fuzzcheck::checkDescriptions}, {"tokenizer", fuzzcheck::checkTokenizer},
        {"csv", fuzzcheck::checkCsv},
    };
    return checks;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void runCheck(Check check, const fs::path& input)
{
    const std::string data = readAll(input);
    const auto start = std::chrono::steady_clock::now();
    try {
        check(data);
    } catch (const fuzzcheck::CheckFailure& e) {
        ADD_FAILURE() << input.filename() << ": " << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << input.filename() << ": escaped with " << e.what();
    }
    // A hang shows as seconds; each of these inputs takes milliseconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << input.filename();
}

// Which check each finding feeds (its README).
TEST(FuzzFindings, EachFindingPassesItsCheck)
{
    const std::map<std::string, std::string> targetOfPrefix = {
        {"xbase", "expression"}, {"dbf", "table"}, {"lemmatizer", "lemmatizer"},
        {"tokenizer", "tokenizer"}, {"rtf", "rtf"}, {"outline", "outline"}};
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings")) {
        const std::string name = entry.path().filename().string();
        const std::string prefix = name.substr(0, name.find('-'));
        ASSERT_TRUE(targetOfPrefix.count(prefix)) << name;
        SCOPED_TRACE(name);
        runCheck(checksByTarget().at(targetOfPrefix.at(prefix)), entry.path());
        ++seen;
    }
    EXPECT_EQ(seen, 9);
}

TEST(FuzzFindings, EverySeedPassesItsTargetsCheck)
{
    int targets = 0;
    for (const auto& [target, check] : checksByTarget()) {
        const fs::path folder = fs::path(LEXITRAK_FUZZ_CORPUS) / target;
        ASSERT_TRUE(fs::is_directory(folder)) << "no seeds for " << target;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(target + "/" + entry.path().filename().string());
            runCheck(check, entry.path());
        }
        ++targets;
    }
    EXPECT_EQ(targets, 9);
}

} // namespace
