/*
 * Checks the clustering engine from its number formatting up to whole runs. Runs go through the
 * fixture's ClusterRun, which gives each test its own temporary folders, run control and status
 * list. The tests then read back the files written there: the cross file holds the item count n on
 * its first line and, after n more lines, one count-and-similarity line for each ordered pair, row
 * by row. Other tests cover the similarity coefficients, co-occurrence counting, agglomeration
 * against a full-scan reference, leaf order and cluster numbering. Tests that change the decimal
 * separator set it back to empty at the end, as the fixture's destructor does.
 */
#include "analysis/ClusterEngine.h"

#include "ClusterFixture.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

using namespace analysis;
using clusterfixture::ClusterRun;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const fs::path& file)
{
    return platform::text::splitLines(clusterfixture::readBytes(file));
}

// The similarity of items i and j (from 1) in "CROSS.DAT".
double crossSimilarity(const fs::path& file, int i, int j)
{
    const auto l = lines(file);
    const int n = std::stoi(l.at(0));
    return *parseNumber(FieldAfter(l.at(static_cast<std::size_t>(i * n + j)), 1));
}

std::string crossCount(const fs::path& file, int i, int j)
{
    const auto l = lines(file);
    const int n = std::stoi(l.at(0));
    return FieldAfter(l.at(static_cast<std::size_t>(i * n + j)), 0);
}

} // namespace

TEST(ClusterFormats, FieldsAndNumbers)
{
    EXPECT_EQ(FieldAfter("a\tb\tc", 0), "a");
    EXPECT_EQ(FieldAfter("a\tb\tc", 1), "b");
    // An index past the last field yields the last field, and an empty line yields empty text.
    EXPECT_EQ(FieldAfter("a\tb\tc", 5), "c");
    EXPECT_EQ(FieldAfter("", 2), "");

    foundation::setDecimalSeparator(".");
    const struct {
        double value;
        const char* text;
    } general[] = {
        {0, "0"},
        {1, "1"},
        {0.25, "0.25"},
        {2.0 / 3, "0.666666666666667"},
        {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {-0.5, "-0.5"},
        {1 - static_cast<double>(0.2f), "0.799999997019768"},
    };
    // Fifteen significant digits. 0.0001 stays fixed but 0.00001 switches to E notation, and
    // 123456789012345 stays fixed while 1E15 does not. The widened float 0.2 carries digits past
    // the float's own precision, which are rounded at the fifteenth.
    for (const auto& c : general) EXPECT_EQ(formatGeneral(c.value), c.text) << c.value;
    EXPECT_EQ(formatFixed(2.0 / 3, 3), "0.667");
    // Rounding to three places drops the sign of a negative value that rounds to zero.
    EXPECT_EQ(formatFixed(-0.0001, 3), "0.000");
    foundation::setDecimalSeparator(",");
    EXPECT_EQ(formatGeneral(0.25), "0,25");
    // parseNumber reads numbers back with the same separator.
    EXPECT_EQ(parseNumber("0,25"), 0.25);
    foundation::setDecimalSeparator("");
}

// The general format against a plain one from printf's 15 significant
// digits, on random values of every size, with a separator of two bytes.
TEST(ClusterFormats, GeneralFormatMatchesPlainFormatting)
{
    // Builds the expected text independently of formatGeneral, from the printf scientific form.
    const auto plain = [](double value, const std::string& sep) -> std::string {
        // Negative zero compares equal to 0, so it prints "0" rather than the minus sign printf
        // would give it.
        if (value == 0 || value == 1) return value == 0 ? "0" : "1";
        char buf[64];
        // %.14e gives one digit before the point and 14 after, which is 15 significant digits. For
        // example, 0.0025 yields digits "25" and exponent -3, and later becomes "0" + sep + "00" +
        // "25".
        std::snprintf(buf, sizeof buf, "%.14e", value);
        std::string sci = buf, out;
        if (sci[0] == '-') {
            out = "-";
            sci.erase(0, 1);
        }
        const auto e = sci.find('e');
        std::string digits = sci.substr(0, 1) + sci.substr(2, e - 2);
        const int exponent = std::stoi(sci.substr(e + 1));
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        // The same switch as in the table above: E notation below 1E-4 or from 1E15 up, so 1.5e-7
        // gives "1.5E-7".
        if (exponent < -4 || exponent >= 15)
            return out + digits.substr(0, 1) + (digits.size() > 1 ? sep + digits.substr(1) : "") + "E" +
                   (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
        if (exponent < 0) return out + "0" + sep + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // An integer with fewer digits than places is padded with zeros: 1500 gives digits "15"
        // and whole 4, so the result is "1500".
        if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
        return out + digits.substr(0, whole) + sep + digits.substr(whole);
    };
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> power(-12, 20);
    // A two-byte separator checks that the separator is inserted as a whole string rather than as
    // one char.
    for (const std::string sep : {".", "\xC2\xB7"}) {
        foundation::setDecimalSeparator(sep);
        for (int k = 0; k < 20000; ++k) {
            double value = unit(rng) * std::pow(10.0, power(rng));
            // Every third value is a float complement like the last table entry, whose double
            // digits run past fifteen. Every seventh is made integral, so a k divisible by 21 gets
            // both treatments.
            if (k % 3 == 0) value = 1.0 - static_cast<double>(static_cast<float>(std::fabs(unit(rng))));
            if (k % 7 == 0) value = std::nearbyint(value);
            ASSERT_EQ(formatGeneral(value), plain(value, sep)) << value;
        }
    }
    foundation::setDecimalSeparator(".");
    // Where the digits are hardest to get right: next to the powers of ten
    // and to the ends of the fixed notation, halfway cases between two 15-digit
    // numbers (dyadic values with more digits), ratios of counts, and the
    // values the similarity files hold.
    std::vector<double> values;
    // Forty neighbouring doubles on each side of every power of ten from 1E-6 to 1E16, where the
    // digit count and the notation switch.
    for (int e = -6; e <= 16; ++e) {
        const double p = std::pow(10.0, e);
        double below = p, above = p;
        for (int k = 0; k < 40; ++k) {
            values.push_back(below = std::nextafter(below, 0.0));
            values.push_back(above = std::nextafter(above, 1e300));
        }
        values.push_back(p);
        values.push_back(p * 0.9999999999999995);
        values.push_back(p * 0.99999999999999995);
    }
    for (int j = 1; j <= 66; ++j)
        for (int k = 0; k < 200; ++k) {
            // An odd mantissa scaled by 2^-j has exactly j decimal places. For j above 15, the
            // rounding therefore has to look past the fifteenth digit, including exact halfway
            // points.
            const double odd = static_cast<double>(2 * (rng() % (std::uint64_t{1} << 52)) + 1);
            values.push_back(std::ldexp(odd, -j)); // exactly j binary places
            values.push_back(std::ldexp(static_cast<double>(2 * k + 1), -j));
        }
    for (int a = 0; a <= 200; ++a)
        for (int b = 1; b <= 60; ++b) {
            values.push_back(static_cast<double>(a) / b);
            values.push_back(1.0 - static_cast<double>(static_cast<float>(static_cast<double>(a) / (a + b))));
            values.push_back(a / std::sqrt(static_cast<double>(b * (a + b))));
        }
    // rng() >> 11 leaves 53 random bits, which a double holds exactly, scaled down by up to
    // 2^-119.
    for (int k = 0; k < 300000; ++k)
        values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 120)));
    for (const double value : values) {
        ASSERT_EQ(formatGeneral(value), plain(value, ".")) << value;
        // Both signs are checked, so the minus sign must prefix every notation.
        ASSERT_EQ(formatGeneral(-value), plain(-value, ".")) << value;
    }
    foundation::setDecimalSeparator("");
}

TEST(ClusterSimilarity, CoefficientsOfCounts)
{
    // a pair that always occurs together: b = c = 0
    for (int code : {Jaccard, Sorensen, Ochiai, Inclusion})
        EXPECT_DOUBLE_EQ(OccurrenceSimilarity(code, 4, 4, 4), 1) << code;
    // a = 2 of d_i = 4, d_j = 3
    EXPECT_DOUBLE_EQ(OccurrenceSimilarity(Jaccard, 2, 4, 3), 2.0 / 5);
    // Sorensen doubles the joint count over the sum of the totals, 2*2/(4+3). Jaccard above
    // divides by the union, 4+3-2 = 5. Ochiai divides by sqrt(4*3), and Inclusion by the smaller
    // total, 3.
    EXPECT_DOUBLE_EQ(OccurrenceSimilarity(Sorensen, 2, 4, 3), 4.0 / 7);
    EXPECT_DOUBLE_EQ(OccurrenceSimilarity(Ochiai, 2, 4, 3), 2 / std::sqrt(12.0));
    EXPECT_DOUBLE_EQ(OccurrenceSimilarity(Inclusion, 2, 4, 3), 2.0 / 3);
    // items never met: no value, so 0 rather than NaN
    for (int code : {Jaccard, Sorensen, Ochiai, Inclusion}) EXPECT_EQ(OccurrenceSimilarity(code, 0, 0, 0), 0) << code;
}

TEST(ClusterCounting, WindowOfTwoPairsNeighboursOnly)
{
    // word numbers: A 1, B 2, C 4: A-B one apart, A-C three, B-C two
    TSingleMatrix counts(3, 3);
    // Only A and B, one word apart, pair up, and the pair is counted in both cells; C is too far
    // from both.
    CooccurrenceCounter counter(counts, 1, false);
    counter.addCase({{1, 1, 1}, {2, 2, 1}, {3, 4, 1}});
    EXPECT_EQ(counts.Get(1, 2), 1);
    EXPECT_EQ(counts.Get(2, 1), 1);
    EXPECT_EQ(counts.Get(2, 3), 0);
    EXPECT_EQ(counts.Get(1, 3), 0);
    // The diagonal counts A's own occurrence once.
    EXPECT_EQ(counts.Get(1, 1), 1);
}

TEST(ClusterCounting, SameItemInOneUnitCountsOnce)
{
    // an item met in two text fields of a case under the same unit key
    TSingleMatrix counts(2, 2);
    CooccurrenceCounter counter(counts, 0, false);
    // Two entries for item 1 differ only in their last field, yet the diagonal stays 1 and the
    // pair with item 2 is counted once.
    counter.addCase({{1, 1, 1}, {1, 1, 2}, {2, 1, 1}});
    EXPECT_EQ(counts.Get(1, 1), 1);
    EXPECT_EQ(counts.Get(1, 2), 1);
    EXPECT_EQ(counts.Get(2, 1), 1);
}

TEST(ClusterWordsRun, WordWindowSimilarityNeverExceedsOne)
{
    // A at words 1, 2, 3 and B at word 2, in a window of 2: every
    // coefficient stays within 0..1.
    analysis::CaseWordsList data;
    data.addCase(1, 3, {{"A", 1, 1}, {"A", 2, 1}, {"A", 3, 1}, {"B", 2, 1}});
    data.addCase(2, 2, {{"B", 1, 1}, {"C", 2, 1}});
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    // Each coefficient code from Jaccard through Inclusion runs in turn, each in a fresh
    // ClusterRun.
    for (int code = Jaccard; code <= Inclusion; ++code) {
        ClusterRun run;
        run.options.Occurrence = WordWindow;
        run.options.WindowWord = 2;
        run.state.CoefficientCode = code;
        ASSERT_EQ(run.words(keywords, data).outcome, ClusterOutcome::Done) << code;
        // The items are A, B and C, and every pair is checked, including the diagonal.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const double v = crossSimilarity(run.options.folders.crossFile(), i, j);
                EXPECT_GE(v, 0) << code;
                EXPECT_LE(v, 1) << code << " " << i << " " << j;
            }
        for (const std::string& line : run.state.MergeList) EXPECT_LE(parseMergeLine(line)->value, 1) << code;
    }
}

TEST(ClusterWordsRun, PairAlwaysTogetherMergesFirstAtOne)
{
    // X and Y share both of their cases and nothing else, so every coefficient gives 1 and they
    // merge first.
    const auto data = clusterfixture::byCase({{"X", "Y"}, {"X", "Y", "Z"}, {"Z"}, {"Z", "W"}});
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    for (int code = Jaccard; code <= Inclusion; ++code) {
        ClusterRun run;
        run.state.CoefficientCode = code;
        ASSERT_EQ(run.words(keywords, data).outcome, ClusterOutcome::Done);
        // items in word order: W X Y Z
        const fs::path cross = run.options.folders.crossFile();
        EXPECT_DOUBLE_EQ(crossSimilarity(cross, 2, 3), 1) << code; // X, Y
        ASSERT_FALSE(run.state.MergeList.empty());
        // A merge line holds the two labels and the value with three decimals, separated by tabs.
        EXPECT_EQ(run.state.MergeList.front(), "X\tY\t1.000") << code;
    }
}

TEST(ClusterWordsRun, GoldenFilesOfFiveKeywords)
{
    // APPLE and CHERRY always together; BANANA mostly with ELDER; the merge
    // of BANANA and ELDER moves ELDER before DATE in the leaf order.
    const auto data = clusterfixture::byCase({{"APPLE", "CHERRY"},
                                              {"APPLE", "CHERRY", "BANANA"},
                                              {"BANANA", "ELDER"},
                                              {"BANANA", "ELDER", "DATE"},
                                              {"APPLE", "CHERRY"},
                                              {"DATE"}});
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    const ClusterRunResult result = run.words(keywords, data);
    ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
    EXPECT_TRUE(run.state.ClusterValid);
    EXPECT_EQ(result.labels, (std::vector<std::string>{"APPLE", "BANANA", "CHERRY", "DATE", "ELDER"}));
    // merge values 1, 2/3, 7/24, 1/15: threshold 0.373, two below, at most 5 / 4
    EXPECT_EQ(run.state.ClusterCount, 1);

    const fs::path golden = fs::path(LEXITRAK_TEST_DATA) / "cluster";
    const ClusterFolders& f = run.options.folders;
    // The golden files are compared byte for byte, so any change in number format, line order or
    // line ending breaks this test.
    EXPECT_EQ(run.file(f.crossFile()), clusterfixture::readBytes(golden / "CROSS.DAT"));
    EXPECT_EQ(run.file(f.mapFile()), clusterfixture::readBytes(golden / "DATA.MAP"));
    EXPECT_EQ(run.file(f.treeFile()), clusterfixture::readBytes(golden / "DATA.CLU"));
    EXPECT_EQ(run.file(f.mergeFile()), clusterfixture::readBytes(golden / "LEXITRAK.CL3"));
    // The merge list kept in state must match the lines of the merge file.
    EXPECT_EQ(run.state.MergeList, lines(golden / "LEXITRAK.CL3"));
}

// The program's own exchange folders: a clustering runs whether or not the
// program folder can be written, and leaves nothing there.
TEST(ClusterWordsRun, StandardFoldersNeedNoWritableProgramFolder)
{
    const auto data = clusterfixture::byCase({{"APPLE", "CHERRY"}, {"APPLE", "BANANA"}, {"BANANA", "CHERRY"}});
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    std::ofstream(run.path() / "afile") << "x";
    const fs::path before = platform::folders::programFolder();
    // A path below a regular file can never be created, so any write into the program folder
    // fails.
    platform::folders::setProgramFolder(run.path() / "afile" / "prog"); // under a file: nobody can write there
    run.options.folders = ClusterFolders::standard();
    const ClusterRunResult result = run.words(keywords, data);
    // Restored before the assertions, because a failed ASSERT returns at once and would leave the
    // global folder changed for later tests.
    platform::folders::setProgramFolder(before);
    ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
    // The map and tree files, read back from the standard folders, hold the three items.
    EXPECT_EQ(readDataMap(run.options.folders.mapFile(), false).labels,
              (std::vector<std::string>{"APPLE", "BANANA", "CHERRY"}));
    EXPECT_EQ(readDataClu(run.options.folders.treeFile()).leaves.size(), 3u);
}

TEST(ClusterWordsRun, CosineOfFrequencies)
{
    // by case: A (2, 1, 0) and B (0, 1, 3) over three cases
    analysis::CaseWordsList byCase;
    byCase.addCase(1, 2, {{"A", 1, 2}});
    byCase.addCase(2, 2, {{"A", 1, 1}, {"B", 1, 1}});
    byCase.addCase(3, 3, {{"B", 1, 3}});
    // a window of 2 words: A at 1, B at 2 share one of the windows {0,1}, {1,2}, {2,3}
    analysis::CaseWordsList window;
    window.addCase(1, 2, {{"A", 1, 1}, {"B", 2, 1}});
    const struct {
        const analysis::CaseWordsList* data;
        int occurrence;
        double cosine;
    } cases[] = {{&byCase, ByCase, 1 / std::sqrt(50.0)}, {&window, WordWindow, 0.5}};
    for (const auto& c : cases) {
        TN_StringList keywords(true);
        clusterfixture::fillFrom(keywords, *c.data);
        ClusterRun run;
        run.state.CoefficientCode = CosineTheta;
        run.options.Occurrence = c.occurrence;
        run.options.WindowWord = 2;
        ASSERT_EQ(run.words(keywords, *c.data).outcome, ClusterOutcome::Done);
        EXPECT_NEAR(crossSimilarity(run.options.folders.crossFile(), 1, 2), c.cosine, 1e-12);
        // The cross matrix must be exactly symmetric, not merely close.
        EXPECT_EQ(crossSimilarity(run.options.folders.crossFile(), 1, 2),
                  crossSimilarity(run.options.folders.crossFile(), 2, 1));
    }
}

TEST(ClusterWordsRun, LongCaseAndCosineStayWithinOne)
{
    // a case of 12,000 entries (word window) and the frequency cosine
    analysis::CaseWordsList data;
    std::vector<analysis::CaseWordsList::Entry> entries;
    const char* words[] = {"A", "B", "C", "D"};
    std::mt19937 random(5);
    // Weights cycle through 2, 3, 1 by word number, and each word is drawn at random from the
    // four.
    for (std::uint32_t w = 1; w <= 12000; ++w) entries.push_back({words[random() % 4], w, 1.0 + w % 3});
    data.addCase(1, 12000, entries);
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    run.options.Occurrence = WordWindow;
    run.options.WindowWord = 3;
    run.state.CoefficientCode = CosineTheta;
    ASSERT_EQ(run.words(keywords, data).outcome, ClusterOutcome::Done);
    for (int i = 1; i <= 4; ++i) {
        // Each item's similarity with itself must be exactly 1. The test also expects every pair,
        // spread over 12,000 random positions, to share some window of 3, so every value is
        // positive.
        EXPECT_EQ(crossSimilarity(run.options.folders.crossFile(), i, i), 1);
        for (int j = 1; j <= 4; ++j) {
            EXPECT_LE(crossSimilarity(run.options.folders.crossFile(), i, j), 1);
            EXPECT_GT(crossSimilarity(run.options.folders.crossFile(), i, j), 0);
        }
    }
}

TEST(ClusterWordsRun, RefusalsLeaveNoFiles)
{
    ClusterRun run;
    TN_StringList keywords(true);
    const auto data = clusterfixture::byCase({{"A"}});

    // An empty keyword list is refused first.
    EXPECT_EQ(run.words(keywords, data).outcome, ClusterOutcome::NoKeywords);
    clusterfixture::fill(keywords, {{"A", 1, 1}, {"B", 0, 0}});
    // With B's frequency and case count at 0, the run reports too few items.
    EXPECT_EQ(run.words(keywords, data).outcome, ClusterOutcome::TooFewItems);

    std::vector<clusterfixture::Keyword> many;
    // k runs from 0 to MaxClusterItems inclusive, which is one keyword more than the limit.
    for (int k = 0; k <= MaxClusterItems; ++k) many.push_back({"W" + std::to_string(k), 1, 1});
    clusterfixture::fill(keywords, many);
    EXPECT_EQ(run.words(keywords, data).outcome, ClusterOutcome::TooManyItems);

    // None of the three refusals marks the state valid or leaves a file in either folder.
    EXPECT_FALSE(run.state.ClusterValid);
    EXPECT_TRUE(fs::is_empty(run.options.folders.temp));
    EXPECT_TRUE(fs::is_empty(run.options.folders.work));
}

TEST(ClusterWordsRun, StopDuringReadingWritesNothing)
{
    std::vector<std::vector<std::string>> cases(200, {"A", "B"});
    const auto data = clusterfixture::byCase(cases);
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    run.state.ClusterValid = false;
    // A view whose processEvents requests a stop, so the run is stopped the first time it hands
    // events to the view.
    struct Stopper : engine::RunView {
        engine::RunControl* control = nullptr;
        void processEvents() override { control->requestStop(); }
    } stopper;
    stopper.control = &run.control;
    run.control.requestStop(); // left over from before: cleared at the start
    run.control.setView(&stopper);
    const ClusterRunResult result = run.words(keywords, data);
    EXPECT_EQ(result.outcome, ClusterOutcome::Stopped);
    EXPECT_EQ(result.labels, (std::vector<std::string>{"A", "B"})); // still given for the keyword choice
    EXPECT_FALSE(run.state.ClusterValid);
    EXPECT_TRUE(fs::is_empty(run.options.folders.temp));
    EXPECT_TRUE(fs::is_empty(run.options.folders.work));
    // The status line is cleared last.
    EXPECT_EQ(run.statuses.back(), "");
}

TEST(ClusterCasesRun, EmptyCaseHasSimilarityZeroAndLabelsStayApart)
{
    analysis::CaseWordsList data;
    data.addCase(4, 10, {{"A", 1, 2}, {"B", 1, 1}});
    data.addCase(7, 8, {{"A", 1, 4}, {"B", 1, 2}});
    data.addCase(9, 5, {}); // a case without keywords
    data.addCase(12, 3, {{"B", 1, 1}, {"C", 1, 1}});
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    // Record 12 is labelled M and every other record L.
    const auto label = [](std::int64_t record) { return record == 12 ? std::string("M") : std::string("L"); };
    const ClusterRunResult result = run.cases(keywords, data, label);
    ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
    // Records 4 and 7, both labelled L, are told apart by their record numbers, while record 9,
    // the empty case, keeps a plain L.
    EXPECT_EQ(result.labels, (std::vector<std::string>{"L #4", "L #7", "L", "M"}));

    const fs::path cross = run.options.folders.crossFile();
    EXPECT_EQ(crossCount(cross, 1, 1), "1");
    EXPECT_EQ(crossSimilarity(cross, 1, 2), 1); // proportional rows
    EXPECT_EQ(crossSimilarity(cross, 3, 1), 0); // the empty case
    EXPECT_EQ(crossCount(cross, 3, 1), "0");
    EXPECT_EQ(crossSimilarity(cross, 3, 3), 1);
    // Case 1 (A 2, B 1) against case 4 (B 1, C 1) gives a dot product of 1 over sqrt(5)*sqrt(2).
    EXPECT_NEAR(crossSimilarity(cross, 1, 4), 1 / std::sqrt(10.0), 1e-14);
    EXPECT_EQ(crossSimilarity(cross, 1, 4), crossSimilarity(cross, 4, 1));
    // The map holds distances, 1 minus the similarity as the many-items test checks, and the empty
    // case must not produce NaN there.
    for (const std::string& line : lines(run.options.folders.mapFile())) EXPECT_EQ(line.find("NAN"), std::string::npos);

    ClusterRun plain;
    // Without a labeler, each label is # followed by the record number.
    EXPECT_EQ(plain.cases(keywords, data).labels, (std::vector<std::string>{"#4", "#7", "#9", "#12"}));
}

// ---- agglomeration ---------------------------------------------------------

namespace {

// Only cells off the diagonal are set, each mirrored to keep the matrix symmetric. With ties, the
// values come from 0, 0.25, 0.5, 0.75 and 1, so equal values are common.
TSingleMatrix randomSymmetric(int n, std::mt19937& random, bool ties)
{
    TSingleMatrix s(n, n);
    std::uniform_int_distribution<int> level(0, 4);
    std::uniform_real_distribution<float> real(0, 1);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const float v = ties ? static_cast<float>(level(random)) / 4 : real(random);
            s.Put(i, j, v);
            s.Put(j, i, v);
        }
    return s;
}

} // namespace

TEST(ClusterAgglomeration, TieGoesToTheLastPairRowByRow)
{
    // (1,2), (1,3) and (2,3) all 0.5: the pair met last, (2,3), merges first
    TSingleMatrix s(3, 3);
    for (auto [i, j] : {std::pair{1, 2}, {1, 3}, {2, 3}}) {
        s.Put(i, j, 0.5f);
        s.Put(j, i, 0.5f);
    }
    // The full-scan reference keeps the last maximum met row by row because it compares with >=.
    // After (2,3) merges, its size-weighted average with item 1 is still 0.5, so the second step
    // joins 1 and 2.
    const MergeSteps m = Agglomerate(s, 3);
    EXPECT_EQ(m.left, (std::vector<int>{2, 1}));
    EXPECT_EQ(m.right, (std::vector<int>{3, 2}));
    EXPECT_EQ(m.value, (std::vector<double>{0.5, 0.5}));
}

TEST(ClusterAgglomeration, SameStepsAsAFullScan)
{
    std::mt19937 random(4711);
    const auto sameSteps = [&](int n, bool ties) {
        // Both receive the same matrix, and Agglomerate works on its own copy.
        const TSingleMatrix s = randomSymmetric(n, random, ties);
        TSingleMatrix work = s;
        const MergeSteps fast = Agglomerate(work, n);
        const MergeSteps reference = clusterfixture::referenceAgglomerate(s, n);
        ASSERT_EQ(fast.left, reference.left);
        ASSERT_EQ(fast.right, reference.right);
        ASSERT_EQ(fast.value, reference.value);
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Sizes run from 2 to 24, alternating between tied levels and real values.
        sameSteps(2 + round % 23, round % 2 == 0);
        // An ASSERT inside the lambda only leaves the lambda, so the fatal failure is checked here
        // to end the test.
        if (HasFatalFailure()) return;
    }
    // Larger: many clusters merged away between the rows that are rescanned.
    for (const bool ties : {true, false}) {
        SCOPED_TRACE(ties ? "ties" : "no ties");
        sameSteps(220, ties);
        if (HasFatalFailure()) return;
    }
}

TEST(ClusterAgglomeration, LeafOrderKeepsClustersTogether)
{
    std::mt19937 random(17);
    const int n = 30;
    TSingleMatrix s = randomSymmetric(n, random, false);
    const MergeSteps m = Agglomerate(s, n);
    const std::vector<int> order = OrderLeaves(m, n);
    ASSERT_EQ(static_cast<int>(order.size()), n);
    // after every step, the members of the new cluster are contiguous
    std::vector<std::vector<int>> members(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) members[static_cast<std::size_t>(k)] = {k};
    std::vector<int> position(static_cast<std::size_t>(n) + 1);
    // Inverts the order, giving each item's place in the leaf order.
    for (int p = 0; p < n; ++p) position[static_cast<std::size_t>(order[static_cast<std::size_t>(p)])] = p;
    for (std::size_t step = 0; step < m.left.size(); ++step) {
        auto& a = members[static_cast<std::size_t>(m.left[step])];
        const auto& b = members[static_cast<std::size_t>(m.right[step])];
        a.insert(a.end(), b.begin(), b.end());
        int lo = n, hi = -1;
        for (int item : a) {
            lo = std::min(lo, position[static_cast<std::size_t>(item)]);
            hi = std::max(hi, position[static_cast<std::size_t>(item)]);
        }
        // A cluster is contiguous when the span of its positions equals its member count; members
        // at positions 4, 5 and 6 give 6 - 4 + 1 = 3.
        EXPECT_EQ(hi - lo + 1, static_cast<int>(a.size())) << "step " << step;
        EXPECT_EQ(order[static_cast<std::size_t>(lo)], m.left[step]); // the representative leads
    }
}

TEST(ClusterAgglomeration, AutomaticClusterCount)
{
    const std::vector<double> nine = {0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.1};
    EXPECT_EQ(AutomaticClusterCount(nine, 9), 2); // threshold 0.32: 0.3 and 0.1
    EXPECT_EQ(AutomaticClusterCount({0.9, 0.1}, 3), 0);
    const std::vector<double> twenty(19, 0.0);
    EXPECT_EQ(AutomaticClusterCount(twenty, 20), 0); // nothing below a threshold of 0
}

TEST(ClusterNumbersForK, OneTwoAndN)
{
    // the five-keyword tree: leaves 1 3 2 5 4; merges (1 3) (2 5) (2 4) (1 2)
    const std::vector<std::pair<int, int>> merges = {{1, 3}, {2, 5}, {2, 4}, {1, 2}};
    const std::vector<int> leaves = {1, 3, 2, 5, 4};
    EXPECT_EQ(ClusterNumbers(5, merges, leaves, 1), (std::vector<int>{1, 1, 1, 1, 1}));
    // Results are indexed by item. Undoing the last merge (1 2) leaves {1 3} and {2 5 4}, numbered
    // by first appearance along the leaves 1 3 2 5 4.
    EXPECT_EQ(ClusterNumbers(5, merges, leaves, 2), (std::vector<int>{1, 2, 1, 2, 2}));
    // Undoing (2 4) as well splits off item 4, the third cluster met along the leaves.
    EXPECT_EQ(ClusterNumbers(5, merges, leaves, 3), (std::vector<int>{1, 2, 1, 3, 2}));
    // k = n: every leaf its own cluster, numbered along the dendrogram
    EXPECT_EQ(ClusterNumbers(5, merges, leaves, 5), (std::vector<int>{1, 3, 2, 5, 4}));
    // k = 0 gives the same numbering as k = n.
    EXPECT_EQ(ClusterNumbers(5, merges, leaves, 0), ClusterNumbers(5, merges, leaves, 5));
}

// Runs large enough that the files are made on several threads, a batch of
// rows at a time: every line in its place, against plain computations.
TEST(ClusterRuns, ManyItemsWriteEveryLineInItsPlace)
{
    std::mt19937 rng(21);
    std::vector<std::vector<std::string>> words;
    for (int c = 0; c < 300; ++c) {
        std::set<std::string> inCase;
        // Each case has 0 to 5 distinct words drawn from 200, kept sorted by the set, so a case
        // may be empty.
        for (int e = static_cast<int>(rng() % 6); e > 0; --e) inCase.insert("W" + std::to_string(rng() % 200));
        words.emplace_back(inCase.begin(), inCase.end());
    }
    const CaseWordsList data = clusterfixture::byCase(words);
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);

    { // Cases: cosines of the 0/1 vectors.
        ClusterRun run;
        ASSERT_EQ(run.cases(keywords, data).outcome, ClusterOutcome::Done);
        const auto cross = lines(run.options.folders.crossFile());
        const auto map = lines(run.options.folders.mapFile());
        const std::size_t n = words.size();
        // The cross file has a header line, n lines, then all n*n pairs. The map has a header, n
        // lines, then only the pairs above the diagonal.
        ASSERT_EQ(cross.size(), 1 + n + n * n);
        ASSERT_EQ(map.size(), 1 + n + n * (n - 1) / 2);
        std::size_t mapLine = 1 + n;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                const std::string& line = cross[1 + n + i * n + j];
                if (i == j) {
                    ASSERT_EQ(line, "1\t1");
                    continue;
                }
                std::vector<std::string> both;
                std::set_intersection(words[i].begin(), words[i].end(), words[j].begin(), words[j].end(),
                                      std::back_inserter(both));
                const double norms = std::sqrt(static_cast<double>(words[i].size() * words[j].size()));
                const double cosine = norms > 0 ? static_cast<double>(both.size()) / norms : 0;
                // The count field is 1 for any overlap and 0 otherwise, so empty cases read 0
                // against all other cases.
                ASSERT_EQ(FieldAfter(line, 0), cosine == 0 ? "0" : "1") << i << " " << j;
                ASSERT_NEAR(*parseNumber(FieldAfter(line, 1)), cosine, 1e-12) << i << " " << j;
                if (j > i) {
                    // Map pairs run row by row over j > i and hold the distance 1 - cosine.
                    ASSERT_NEAR(*parseNumber(map[mapLine++]), 1 - cosine, 1e-6) << i << " " << j;
                }
            }
    }
    { // Keywords: cases met together, and their Jaccard coefficient.
        ClusterRun run;
        const auto result = run.words(keywords, data);
        ASSERT_EQ(result.outcome, ClusterOutcome::Done);
        const auto cross = lines(run.options.folders.crossFile());
        const std::size_t n = result.labels.size();
        // More than 150 keywords keep this run large as well.
        ASSERT_GT(n, 150u);
        ASSERT_EQ(cross.size(), 1 + n + n * n);
        const auto casesOf = [&](const std::string& w) {
            std::set<std::size_t> in;
            for (std::size_t c = 0; c < words.size(); ++c)
                if (std::binary_search(words[c].begin(), words[c].end(), w)) in.insert(c);
            return in;
        };
        std::vector<std::set<std::size_t>> cases;
        for (const auto& label : result.labels) cases.push_back(casesOf(label));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                const std::string& line = cross[1 + n + i * n + j];
                std::vector<std::size_t> both;
                std::set_intersection(cases[i].begin(), cases[i].end(), cases[j].begin(), cases[j].end(),
                                      std::back_inserter(both));
                // Field 0 is the number of cases the two words share, and on the diagonal it is
                // the word's own case count.
                ASSERT_EQ(FieldAfter(line, 0), std::to_string(both.size())) << i << " " << j;
                // With the default state, the expected coefficient is Jaccard: shared cases over
                // the union of the two case sets.
                const double jaccard = i == j
                                           ? 1.0
                                           : static_cast<double>(both.size()) /
                                                 static_cast<double>(cases[i].size() + cases[j].size() - both.size());
                ASSERT_NEAR(*parseNumber(FieldAfter(line, 1)), jaccard, 1e-12) << i << " " << j;
            }
    }
}
