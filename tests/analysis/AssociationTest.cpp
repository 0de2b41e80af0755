/*
 * Tests ordinal pair counts, ordinal association measures, midranks, Pearson r, the ANOVA F,
 * chi-square and the likelihood ratio, and then ComputeAssociation over a crosstab. naivePairs is
 * the quadratic reference that CountOrdinalPairs must match on random data. TiedX and TiedY are
 * one small tied set; tiedData turns them into per-case data, so that buildCrosstab and
 * ComputeAssociation can be checked against reference values and boost::math tail probabilities.
 * Later tests cover display text, sort keys, tails, stopping through the progress callback,
 * relative frequency and a constant keyword column.
 */
#include "analysis/Association.h"
#include "analysis/CrosstabBuilder.h"

#include "PerCaseFixture.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using namespace analysis;
using boost::math::cdf;
using boost::math::complement;

namespace {

// The pair counts by their definitions, over every pair.
OrdinalPairs naivePairs(const std::vector<double>& x, const std::vector<double>& y)
{
    OrdinalPairs p;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        // tx and ty count ties of element i with the elements after it; each i then adds t(t - 1)
        // to the tie sums.
        std::int64_t tx = 0, ty = 0;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (x[i] == x[j]) {
                ++p.counters.TiedPairsX;
                ++tx;
            }
            if (y[i] == y[j]) {
                ++p.counters.TiedPairsY;
                ++ty;
                // A pair tied in Y is counted as a Y tie and as neither concordant nor discordant.
                continue;
            }
            if ((y[i] < y[j] && x[i] < x[j]) || (y[i] > y[j] && x[i] > x[j])) ++p.counters.ConcordantPairs;
            else if (x[i] != x[j]) ++p.counters.DiscordantPairs;
        }
        p.counters.TieSumX += static_cast<long double>(tx) * (tx - 1);
        p.counters.TieSumY += static_cast<long double>(ty) * (ty - 1);
    }
    // A value is distinct when no earlier element equals it.
    for (std::size_t k = 0; k < n; ++k) {
        bool newX = true, newY = true;
        for (std::size_t j = 0; j < k; ++j) {
            newX = newX && x[j] != x[k];
            newY = newY && y[j] != y[k];
        }
        p.distinctX += newX;
        p.distinctY += newY;
    }
    return p;
}

// A small set with ties on both sides; reference values from the textbook
// definitions of each measure, computed separately.
const std::vector<double> TiedX = {1, 1, 2, 2, 3, 3, 3, 4};
const std::vector<double> TiedY = {0, 1, 0, 2, 1, 1, 2, 2};

// The same set as per-case data: X the crosstab variable, Y the keyword's
// frequency (split over two entries in case 4, which must be summed).
PerCaseData tiedData()
{
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    for (std::size_t i = 0; i < TiedX.size(); ++i) {
        const auto record = static_cast<std::int64_t>(i + 1);
        // The crosstab variable is TiedX as text; each case has 10 words, so relative frequency
        // keeps the order of Y.
        cases.push_back({record, {std::to_string(static_cast<int>(TiedX[i]))}, 10});
        // Case 4 (Y = 2) is split into two entries of 1 to check that entries of one case are
        // summed.
        if (i == 3) {
            entries.push_back({"k", record, 1, 1});
            entries.push_back({"k", record, 1, 1});
        } else if (TiedY[i] > 0) {
            entries.push_back({"k", record, 1, TiedY[i]});
        }
    }
    // "other" makes a second keyword; "absent" has no entries and must come out as NoOccurrence.
    entries.push_back({"other", 1, 1, 1});
    return fixture::data(cases, entries, {"k", "other", "absent"});
}

// Upper tail of Student's t with df degrees of freedom.
double upperT(double t, double df) { return cdf(complement(boost::math::students_t(df), t)); }

} // namespace

TEST(OrdinalPairs, FastCountEqualsEveryPairCount)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        // n runs from 0 to 59, so the empty input is included.
        const int n = static_cast<int>(random() % 60);
        // Spreads of 1 to 6 distinct values force many ties on both sides, including all-tied
        // columns.
        const int spreadX = static_cast<int>(random() % 6) + 1, spreadY = static_cast<int>(random() % 6) + 1;
        std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            x[static_cast<std::size_t>(i)] = static_cast<double>(random() % spreadX) - 2.5;
            // X takes negative half-integers and Y takes tenths, so comparisons are made on
            // non-integer values.
            y[static_cast<std::size_t>(i)] = static_cast<double>(random() % spreadY) * 0.1;
        }
        const OrdinalPairs fast = CountOrdinalPairs(x, y), slow = naivePairs(x, y);
        SCOPED_TRACE(round);
        EXPECT_EQ(fast.counters.ConcordantPairs, slow.counters.ConcordantPairs);
        EXPECT_EQ(fast.counters.DiscordantPairs, slow.counters.DiscordantPairs);
        EXPECT_EQ(fast.counters.TiedPairsX, slow.counters.TiedPairsX);
        EXPECT_EQ(fast.counters.TiedPairsY, slow.counters.TiedPairsY);
        // The tie sums are long double and are compared exactly.
        EXPECT_EQ(fast.counters.TieSumX, slow.counters.TieSumX);
        EXPECT_EQ(fast.counters.TieSumY, slow.counters.TieSumY);
        EXPECT_EQ(fast.distinctX, slow.distinctX);
        EXPECT_EQ(fast.distinctY, slow.distinctY);
    }
}

TEST(OrdinalPairs, CountsBeyondThirtyTwoBits)
{
    // n (n - 1) / 2 = 70,000 x 69,999 / 2, which is more than 2^31 - 1.
    const std::size_t n = 70'000; // 2,449,965,000 pairs
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i);
        // Y falls as X rises, so every pair is discordant.
        y[i] = static_cast<double>(n - i); // every pair discordant
    }
    const OrdinalPairs pairs = CountOrdinalPairs(x, y);
    EXPECT_EQ(pairs.counters.DiscordantPairs, 2'449'965'000);
    EXPECT_EQ(pairs.counters.ConcordantPairs, 0);
    // Code 1 is (C - D) over all n (n - 1) / 2 pairs, so all discordant gives -1.
    EXPECT_DOUBLE_EQ(OrdinalAssociation(1, pairs, static_cast<std::int64_t>(n)), -1);
}

TEST(OrdinalAssociation, MeasuresWithTies)
{
    const OrdinalPairs pairs = CountOrdinalPairs(TiedX, TiedY);
    EXPECT_EQ(pairs.counters.ConcordantPairs, 14);
    EXPECT_EQ(pairs.counters.DiscordantPairs, 3);
    // Code 1 is 11 / 28 = (14 - 3) / 28 over the 28 pairs; code 7 is 11 / 17 = (C - D) / (C + D).
    const double expected[] = {0.392857142857143, 0.500517330712619, 0.515625,         0.5,
                               0.523809523809524, 0.478260869565217, 0.647058823529412};
    for (int code = 1; code <= 7; ++code)
        EXPECT_NEAR(OrdinalAssociation(code, pairs, 8), expected[code - 1], 1e-12) << code;
}

TEST(OrdinalAssociation, NoDifferenceIsZeroAndAllTiedIsMissing)
{
    const std::vector<double> x = {1, 2, 1, 2}, y = {1, 2, 2, 1}; // C = D = 1
    // Equal concordant and discordant counts give exactly 0, not a missing value.
    EXPECT_EQ(OrdinalAssociation(2, CountOrdinalPairs(x, y), 4), 0.0);
    const std::vector<double> flat = {3, 3, 3, 3};
    // With Y constant, code 2 has no untied Y pairs and is missing.
    EXPECT_TRUE(IsMissing(OrdinalAssociation(2, CountOrdinalPairs(x, flat), 4)));
    EXPECT_TRUE(IsMissing(OrdinalAssociation(7, CountOrdinalPairs({}, {}), 0)));
}

TEST(Correlations, MidranksPearsonAndSpearman)
{
    // Tied values share the mean of their ranks: the two 5s hold ranks 1 and 2, giving 1.5.
    EXPECT_EQ(Midranks(std::vector<double>{5, 5, 7}), (std::vector<double>{1.5, 1.5, 3}));
    // The three 9s hold ranks 3, 4 and 5, so each gets 4.
    EXPECT_EQ(Midranks(std::vector<double>{9, 1, 9, 9, 0}), (std::vector<double>{4, 2, 4, 4, 1}));
    // Deviations give Sxy 6, Sxx 10 and Syy 6, so r = 6 / sqrt(60).
    EXPECT_NEAR(PearsonR(std::vector<double>{1, 2, 3, 4, 5}, std::vector<double>{2, 4, 5, 4, 5}), 6 / std::sqrt(60.0),
                1e-12);
    EXPECT_NEAR(PearsonR(TiedX, TiedY), 0.585053281579842, 1e-12);
    EXPECT_NEAR(PearsonR(Midranks(TiedX), Midranks(TiedY)), 0.57527399640534, 1e-12);
    EXPECT_TRUE(IsMissing(PearsonR(std::vector<double>{1, 2, 3}, std::vector<double>{4, 4, 4})));

    // A constant column has no variance, whatever its length: a running mean
    // drifted off the constant and gave Pearson 0.937, Spearman -0.726.
    std::vector<double> ramp(100), ones(100, 1.0), tenths(100, 0.1);
    std::iota(ramp.begin(), ramp.end(), 1.0);
    EXPECT_TRUE(IsMissing(PearsonR(ramp, ones)));
    EXPECT_TRUE(IsMissing(PearsonR(ones, ramp)));
    EXPECT_TRUE(IsMissing(PearsonR(Midranks(ramp), Midranks(ones))));
    // A column of 0.1 is constant too, even though 0.1 is not exact in binary.
    EXPECT_TRUE(IsMissing(PearsonR(ramp, tenths)));
    // Large values far from 0: r of (1..5, 2 4 5 4 5) is 6 / sqrt(60) by hand.
    std::vector<double> bigX = {1, 2, 3, 4, 5}, bigY = {2, 4, 5, 4, 5};
    for (double& v : bigX) v += 1e9;
    for (double& v : bigY) v += 3e8;
    EXPECT_NEAR(PearsonR(bigX, bigY), 6 / std::sqrt(60.0), 1e-12);
}

TEST(AnovaF, GroupsAndLimits)
{
    const AnovaResult twoGroups = AnovaF(std::vector<double>{1, 1, 1, 2, 2, 2}, std::vector<double>{1, 2, 3, 4, 5, 6});
    // Group means 2 and 5 around 3.5 give SSB = 6 x 1.5^2 = 13.5; SSW = 2 + 2 = 4 over 4 df, so F
    // = 13.5 / 1.
    EXPECT_NEAR(twoGroups.f, 13.5, 1e-12);
    EXPECT_EQ(twoGroups.groups, 2);
    EXPECT_NEAR(AnovaF(TiedX, TiedY).f, 0.719298245614035, 1e-12);

    EXPECT_TRUE(IsMissing(AnovaF(std::vector<double>{1, 1}, std::vector<double>{1, 2}).f));             // one group
    // Two groups of one case each leave no degrees of freedom within groups.
    EXPECT_TRUE(IsMissing(AnovaF(std::vector<double>{1, 2}, std::vector<double>{1, 2}).f));             // no df within
    // Every group is constant, so the within-group sum of squares is 0 and F is undefined.
    EXPECT_TRUE(IsMissing(AnovaF(std::vector<double>{1, 1, 2, 2}, std::vector<double>{3, 3, 5, 5}).f)); // SSW 0

    // Pairs of cases per group with differing Y; F stays a value at 256 groups and is expected to
    // be missing at 257.
    for (int groups : {256, 257}) {
        std::vector<double> x, y;
        for (int g = 0; g < groups; ++g)
            for (int i = 0; i < 2; ++i) {
                x.push_back(g);
                y.push_back(g % 3 + i);
            }
        EXPECT_EQ(IsMissing(AnovaF(x, y).f), groups == 257) << groups;
    }
}

TEST(ChiSquare, StatisticsOfOneRow)
{
    const std::vector<double> observed = {10, 20, 30, 0}, expected = {20, 20, 20, 0};
    // (100 + 0 + 100) / 20 = 10; the cell with expected 0 adds nothing.
    EXPECT_NEAR(ChiSquareStatistic(observed, expected), 10, 1e-12);
    // 2 (10 ln 0.5 + 30 ln 1.5) = 10.465; the observed 20 against 20 and the zero cell add
    // nothing.
    EXPECT_NEAR(LikelihoodRatioStatistic(observed, expected), 10.464962875291, 1e-12);
}

TEST(AssociationPass, EveryStatisticAgainstReferenceValues)
{
    const PerCaseData data = tiedData();
    // Crosstab by the first variable, using frequencies rather than case occurrence.
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    // The four distinct X values 1 to 4 become the columns.
    ASSERT_EQ(table.columnCount(), 4);
    const double n = 8;

    struct Case {
        int statType;
        double value;
        double probability; // one-tailed
    } cases[] = {
        {StatChiSquare, 1.51851851851852, cdf(complement(boost::math::chi_squared(3), 1.51851851851852))},
        {StatLikelihoodRatio, 1.56765629891924, cdf(complement(boost::math::chi_squared(3), 1.56765629891924))},
        {StatF, 0.719298245614035, cdf(complement(boost::math::fisher_f(3, 4), 0.719298245614035))},
        {StatTauB, 0.500517330712619, -1},
        {StatGamma, 0.647058823529412, -1},
        {StatSpearman, 0.57527399640534,
         upperT(0.57527399640534 * std::sqrt((n - 2) / (1 - 0.57527399640534 * 0.57527399640534)), n - 2)},
        {StatPearson, 0.585053281579842,
         upperT(0.585053281579842 * std::sqrt((n - 2) / (1 - 0.585053281579842 * 0.585053281579842)), n - 2)},
    };
    for (const Case& c : cases) {
        // The third option is case occurrence and the fourth is relative frequency, both off here.
        const CrosstabStatistics stats = ComputeAssociation(table, data, {c.statType, 0, false, false});
        SCOPED_TRACE(c.statType);
        EXPECT_TRUE(stats.complete());
        const KeywordStatistic& k = *stats.find("k");
        ASSERT_EQ(k.state, StatisticState::Valid);
        EXPECT_NEAR(k.value, c.value, 1e-9);
        if (c.probability >= 0) {
            EXPECT_NEAR(k.probability, c.probability, 1e-6);
        }
        EXPECT_EQ(stats.find("absent")->state, StatisticState::NoOccurrence);
        EXPECT_EQ(stats.statisticKey(*stats.find("absent")), 0);
        EXPECT_EQ(stats.probabilityKey(*stats.find("absent")), 10'000'000);
        // The statistic key is the value times 10,000, rounded to the nearest integer.
        EXPECT_EQ(stats.statisticKey(k), std::nearbyint(c.value * 10'000));
    }
}

TEST(AssociationPass, KendallProbabilityWithoutTiesIsTheNormalTail)
{
    // No ties: the variance of S is N (N - 1) (2N + 5) / 18.
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    // Twelve distinct Y values against X 0 to 11 as text, so neither side has ties.
    const double y[] = {3, 1, 4, 15, 9, 2, 6, 5, 35, 8, 97, 93};
    for (int i = 0; i < 12; ++i) {
        cases.push_back({i + 1, {std::to_string(i)}, 1});
        entries.push_back({"k", i + 1, 1, y[i]});
    }
    const PerCaseData data = fixture::data(cases, entries, {"k"});
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    const CrosstabStatistics stats = ComputeAssociation(table, data, {StatTauA, 0, false, false});
    const KeywordStatistic& k = stats.at(0);
    const OrdinalPairs pairs = CountOrdinalPairs(data.variableScores(0), data.caseMeasures(0, false, false));
    const double s = static_cast<double>(pairs.counters.ConcordantPairs - pairs.counters.DiscordantPairs);
    // Tau-a is S over 12 x 11 / 2 = 66 pairs.
    EXPECT_NEAR(k.value, s / 66, 1e-12);
    // 2N + 5 = 29 for N = 12.
    const double z = std::fabs(s) / std::sqrt(12.0 * 11 * 29 / 18);
    EXPECT_NEAR(k.probability, cdf(complement(boost::math::normal(), z)), 1e-7);
    // Two tails double the one-tailed probability.
    EXPECT_NEAR(*stats.shownProbability(k, true), 2 * k.probability, 1e-15);
}

TEST(AssociationPass, ZeroStatisticStaysAndTwoTailsStayBelowOne)
{
    // C = D: tau-b is 0, a value (shown), with p = 0.5 one-tailed.
    const PerCaseData data = fixture::data({{1, {"1"}, 1}, {2, {"2"}, 1}, {3, {"1"}, 1}, {4, {"2"}, 1}},
                                           {{"k", 1, 1, 1}, {"k", 2, 1, 2}, {"k", 3, 1, 2}, {"k", 4, 1, 1}}, {"k"});
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    const CrosstabStatistics stats = ComputeAssociation(table, data, {StatTauB, 0, false, false});
    const KeywordStatistic& k = stats.at(0);
    ASSERT_EQ(k.state, StatisticState::Valid);
    EXPECT_EQ(k.value, 0);
    EXPECT_EQ(stats.valueText(k), "0.000");
    EXPECT_EQ(stats.statisticKey(k), 0);
    // One-tailed p is 0.5, so the doubled value reaches 1.0 and must not go past it.
    EXPECT_LE(*stats.shownProbability(k, true), 1.0);
    EXPECT_EQ(stats.probabilityText(k, true), "1.000");
    EXPECT_EQ(stats.probabilityHeader(true), "P (2-tails)");
    EXPECT_EQ(stats.probabilityHeader(false), "P (1-tail)");
    EXPECT_EQ(stats.header(), "Tau-b");
}

TEST(AssociationPass, ChiSquareDegreesFollowTheColumnsAndTailsNeverDouble)
{
    const PerCaseData data = tiedData();
    // The crosstab counts case occurrence here, matching the statistic below.
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, true, {}});
    const CrosstabStatistics stats = ComputeAssociation(table, data, {StatChiSquare, 0, true, false});
    const KeywordStatistic& k = *stats.find("k");
    // Case occurrence: cases with k per column 1 1 3 1 of 2 2 3 1; 6 cases of 8.
    const double observed[] = {1, 1, 3, 1}, share[] = {2, 2, 3, 1};
    double chi = 0;
    for (int j = 0; j < 4; ++j) {
        // Expected count: the column's share of all 8 cases times the 6 cases holding k.
        const double e = share[j] / 8 * 6;
        chi += (observed[j] - e) * (observed[j] - e) / e;
    }
    EXPECT_NEAR(k.value, chi, 1e-12);
    EXPECT_NEAR(k.probability, cdf(complement(boost::math::chi_squared(3), chi)), 1e-7);
    // Chi-square is taken as two-tailed already, so the shown probability is the same either way
    // and the header reads "P (2-tails)" even for false.
    EXPECT_EQ(stats.shownProbability(k, true), stats.shownProbability(k, false));
    EXPECT_EQ(stats.probabilityHeader(false), "P (2-tails)");
}

TEST(AssociationPass, StopLeavesTheRestNotComputed)
{
    const PerCaseData data = tiedData();
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    const CrosstabStatistics stats =
        ComputeAssociation(table, data, {StatGamma, 0, false, false}, [](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 3u);
            return done == 2;
        });
    EXPECT_FALSE(stats.complete());
    EXPECT_EQ(stats.at(0).state, StatisticState::Valid);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(stats.at(i).state, StatisticState::NotComputed);
        EXPECT_EQ(stats.valueText(stats.at(i)), "");
        EXPECT_EQ(stats.probabilityText(stats.at(i), false), "");
        // Keywords left NotComputed show empty text and sort with probability key 10,000,000.
        EXPECT_EQ(stats.probabilityKey(stats.at(i)), 10'000'000);
    }
}

TEST(AssociationPass, RelativeFrequencyDividesByTheCaseWords)
{
    // Y = frequency / words: 1/10, 2/5, 3/60 against X 1, 2, 3 is not monotone.
    const PerCaseData data = fixture::data({{1, {"1"}, 10}, {2, {"2"}, 5}, {3, {"3"}, 60}},
                                           {{"k", 1, 1, 1}, {"k", 2, 1, 2}, {"k", 3, 1, 3}}, {"k"});
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    // Frequencies 1, 2, 3 rise with X, so gamma is 1.
    EXPECT_DOUBLE_EQ(ComputeAssociation(table, data, {StatGamma, 0, false, false}).at(0).value, 1);
    // Relative values 0.1, 0.4, 0.05 give one concordant and two discordant pairs: (1 - 2) / 3.
    EXPECT_NEAR(ComputeAssociation(table, data, {StatGamma, 0, false, true}).at(0).value, -1.0 / 3, 1e-12);
}

TEST(StatisticKeys, OrderKeywordsByKey)
{
    CrosstabStatistics stats(CrosstabStatistics::Family::Association, StatPearson, {"a", "b", "c", "d"});
    stats.at(0) = {StatisticState::Valid, 0.5, 0.01};
    stats.at(1) = {StatisticState::Valid, -0.25, 0.2};
    stats.at(2) = {StatisticState::Undefined, 0, MissingValue};
    stats.at(3) = {StatisticState::Valid, 0.00001, MissingValue}; // key rounds to 0, still a value
    // 0.5 x 10,000 = 5,000.
    EXPECT_EQ(stats.statisticKey(stats.at(0)), 5000);
    // The probability key is the probability times 10,000,000: 0.2 gives 2,000,000.
    EXPECT_EQ(stats.probabilityKey(stats.at(1)), 2'000'000);
    EXPECT_EQ(stats.valueText(stats.at(3)), "0.000");
    // Keyword "e" has no statistic entry of its own, yet it appears in both orderings.
    const std::vector<std::string> keywords = {"a", "b", "c", "d", "e"};
    EXPECT_EQ(stats.orderedByKey(keywords, false), (std::vector<std::string>{"b", "c", "d", "e", "a"}));
    EXPECT_EQ(stats.orderedByKey(keywords, true), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(AssociationPass, KeywordInEveryCaseHasNoCorrelation)
{
    // Present in each of 100 cases: "Case occurrence" makes Y all 1, so no
    // correlation exists (a running mean once showed Pearson 0.988).
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    for (int i = 1; i <= 100; ++i) {
        cases.push_back({i, {std::to_string(i)}, 10});
        // Frequencies vary from 1 to 7, but the keyword is in every case.
        entries.push_back({"k", i, 1, static_cast<double>(i % 7 + 1)});
    }
    const PerCaseData data = fixture::data(cases, entries, {"k"});
    const CrosstabMatrix table = buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}});
    for (int code : {StatPearson, StatSpearman}) {
        // With case occurrence on, Y is 1 in every case, so it has no variance and both
        // correlations are Undefined.
        const CrosstabStatistics stats = ComputeAssociation(table, data, {code, 0, true, false});
        EXPECT_EQ(stats.at(0).state, StatisticState::Undefined) << code;
        EXPECT_EQ(stats.valueText(stats.at(0)), "") << code;
    }
}
