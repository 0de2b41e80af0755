/*
 * Tests the agreement measures between the text fields of each case. ratedData builds per-case
 * fixture data for one keyword, "k", rated field by field, alongside a keyword "absent" that never
 * occurs. measure passes that data to ComputeAgreement and reads the result for "k". Expected
 * values are worked by hand from pair counts and marginals. Other tests check the display text and
 * sort keys, counts well above 16 bits, intraclass correlation under large shifts, and that a pass
 * over sparse entries matches AgreementStatistic on the whole dense ratings table.
 */
#include "analysis/Agreement.h"

#include "PerCaseFixture.h"

#include <gtest/gtest.h>

#include <random>

using namespace analysis;

namespace {

// `caseCount` cases over `fields` text fields; `ratings` lists, per case
// holding the keyword, its frequency in every field (0: absent).
PerCaseData ratedData(int caseCount, int fields, const std::vector<std::vector<double>>& ratings)
{
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    // Every case has 10 words and no variable values; cases past ratings.size() get no entries, so
    // the keyword is absent from every field of them.
    for (int c = 1; c <= caseCount; ++c) cases.push_back({c, {}, 10});
    // A zero frequency adds no entry, so a field without the keyword is represented only by the
    // lack of an entry.
    for (std::size_t c = 0; c < ratings.size(); ++c)
        for (int t = 0; t < fields; ++t)
            if (ratings[c][static_cast<std::size_t>(t)] != 0)
                entries.push_back(
                    {"k", static_cast<std::int64_t>(c + 1), t + 1, ratings[c][static_cast<std::size_t>(t)]});
    // "absent" is never given an entry, so index 1 of every result is the keyword that never
    // occurs.
    return fixture::data(cases, entries, {"k", "absent"}, fields);
}

double measure(const PerCaseData& data, int code, bool caseOccurrence = true)
{
    const CrosstabStatistics stats = ComputeAgreement(data, data.keywords(), {code, caseOccurrence});
    const KeywordStatistic& k = stats.at(0);
    // Any state other than Valid becomes MissingValue, so callers can test the result with
    // IsMissing.
    return k.state == StatisticState::Valid ? k.value : MissingValue;
}

} // namespace

TEST(Agreement, NinetyPercentFixture)
{
    // Present in both fields of 3 cases, only in field 1 of 1, in neither of 6.
    const PerCaseData data = ratedData(10, 2, {{1, 1}, {1, 1}, {1, 1}, {1, 0}});
    // Pairs (1,1) x3, (1,0) x1, (0,0) x6: p_o 0.9; rows 6 4, columns 7 3.
    const double expected[] = {
        90,
        (0.9 - 0.54) / (1 - 0.54),   // kappa, p_k = (6x7 + 4x3) / 100
        (0.9 - 0.545) / (1 - 0.545), // Scott's pi, p_p = 0.65^2 + 0.35^2
        (0.9 - 0.5) / (1 - 0.5),     // free nominal, 2 categories
        1 - 1 / (7 - 49.0 / 20),     // R: Do 1, S2 7, Sc 3, Sr 4
        1 - 1 / (7 - 2 * 12.0 / 10), // r-bar
        1 - 0.5 / (25 - 225.0 / 10), // free ordinal: U1 15, U2 25
        0.4 / 0.5,                   // intraclass: MSrows 0.45, MSerr 0.05
    };
    // expected is indexed by code - 1, so this loop relies on AgreePercent being code 1 and the
    // codes up to AgreeIntraclass being consecutive.
    for (int code = AgreePercent; code <= AgreeIntraclass; ++code)
        EXPECT_NEAR(measure(data, code), expected[code - 1], 1e-12) << code;

    const CrosstabStatistics stats = ComputeAgreement(data, data.keywords(), {AgreePercent, true});
    EXPECT_EQ(stats.header(), "% Agree");
    // 90 percent is shown right-aligned as "    90.0%".
    EXPECT_EQ(stats.valueText(stats.at(0), 1), "    90.0%");
    // The percent key is the value times 10,000: 90 gives 900,000.
    EXPECT_EQ(stats.statisticKey(stats.at(0)), 900'000);
    // "absent" has no entries at all, so it gets NoOccurrence, statistic key 0 and probability key
    // 10,000,000.
    EXPECT_EQ(stats.at(1).state, StatisticState::NoOccurrence);
    EXPECT_EQ(stats.statisticKey(stats.at(1)), 0);
    EXPECT_EQ(stats.probabilityKey(stats.at(1)), 10'000'000);
    const CrosstabStatistics kappa = ComputeAgreement(data, data.keywords(), {AgreeKappa, true});
    // Kappa 0.36 / 0.46 = 0.7826 is shown rounded to three decimals.
    EXPECT_EQ(kappa.valueText(kappa.at(0)), "    0.783");
    EXPECT_TRUE(kappa.complete());
}

TEST(Agreement, ThreeFieldsGiveThreePairsPerCase)
{
    // Case 1 rated 1 1 0, case 2 0 0 0: pairs (1,1) (1,0) (1,0) (0,0) x3.
    const std::vector<double> ratings = {1, 1, 0, 0, 0, 0};
    // Each unordered pair of fields (b, e) with b < e is added once per case: three pairs per case
    // with three fields, six pairs over two cases.
    AgreementTable table;
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
            for (int e = b + 1; e < 3; ++e)
                table.addPair(ratings[static_cast<std::size_t>(c * 3 + b)],
                              ratings[static_cast<std::size_t>(c * 3 + e)]);
    EXPECT_EQ(table.pairCount(), 6);
    EXPECT_NEAR(AgreementStatistic(AgreePercent, ratings, 2, 3), 400.0 / 6, 1e-12);
    // First ratings are 1 three times and 0 three times; second ratings are 1 once and 0 five
    // times; so p_k = (3x1 + 3x5) / 36 = 0.5.
    EXPECT_NEAR(AgreementStatistic(AgreeKappa, ratings, 2, 3), (4.0 / 6 - 0.5) / 0.5, 1e-12);
    // Only case 1 is given ratings, so case 2 falls back to all zeros and the pass yields the same
    // six pairs.
    EXPECT_NEAR(measure(ratedData(2, 3, {{1, 1, 0}}), AgreePercent), 400.0 / 6, 1e-12);
}

TEST(Agreement, PerfectAgreementIsOne)
{
    // cases is the total case count; cases beyond ratings hold no keyword.
    struct Case {
        const char* name;
        std::vector<std::vector<double>> ratings;
        int cases;
    } cases[] = {
        {"all alike", {{1, 1}, {1, 1}, {1, 1}}, 3}, // one category only
        {"two categories", {{1, 1}, {1, 1}}, 3},    // plus one case with neither
        {"frequencies", {{2, 2}, {5, 5}, {1, 1}}, 4},
    };
    for (const Case& c : cases) {
        const PerCaseData data = ratedData(c.cases, 2, c.ratings);
        for (int code = AgreePercent; code <= AgreeIntraclass; ++code)
            EXPECT_EQ(measure(data, code, false), code == AgreePercent ? 100 : 1) << c.name << " " << code;
    }
}

TEST(Agreement, NoCategoryOrCountLimits)
{
    // 300 categories, one disagreement.
    std::vector<std::vector<double>> ratings;
    // Cases 1 to 300 each rate their own category i in both fields; case 301 rates 1 then 2.
    for (int i = 1; i <= 300; ++i) ratings.push_back({static_cast<double>(i), static_cast<double>(i)});
    ratings.push_back({1, 2});
    const PerCaseData many = ratedData(301, 2, ratings);
    // Category 1 occurs twice as first rating and once as second; category 2 once and twice; the
    // other 298 occur once each. That gives sum 2x1 + 1x2 + 298.
    const double n2 = 301, pk = (2 * 1 + 1 * 2 + 298) / (n2 * n2);
    EXPECT_NEAR(measure(many, AgreePercent, false), 30000 / n2, 1e-9);
    EXPECT_NEAR(measure(many, AgreeKappa, false), (300 / n2 - pk) / (1 - pk), 1e-12);

    // 70,000 cases: cell and total counts far above 65,535.
    std::vector<std::vector<double>> present(150, {1, 1});
    // Cases 101 to 150 hold the keyword in field 1 only; cases 151 to 70,000 hold it in neither
    // field.
    for (std::size_t i = 100; i < 150; ++i) present[i] = {1, 0};
    const PerCaseData large = ratedData(70'000, 2, present);
    // Agreeing pairs are 100 with both fields present plus 69,850 with both absent.
    const long double N = 70'000, po = (69'850 + 100) / N;
    // Marginals: absent 69,850 first and 69,900 second; present 150 first and 100 second. long
    // double keeps the reference free of rounding.
    const long double pkLarge = (69'850.0L * 69'900 + 150.0L * 100) / (N * N);
    EXPECT_NEAR(measure(large, AgreePercent), 100 * po, 1e-9);
    EXPECT_NEAR(measure(large, AgreeKappa), static_cast<double>((po - pkLarge) / (1 - pkLarge)), 1e-12);
}

TEST(Agreement, IntraclassCorrelation)
{
    // Five cases of three fields, stored case by case: case c, field t sits at c * 3 + t.
    const std::vector<double> ratings = {1, 2, 2, 3, 3, 4, 0, 1, 0, 2, 5, 3, 4, 4, 4};
    EXPECT_NEAR(IntraclassCorrelation(ratings, 5, 3), 0.801282051282051, 1e-12);
    // Shifting every rating leaves the sums of squares (hand-computed above) as
    // they are; one pass of raw sums cancelled at 1e6 (7.8e-8 relative).
    for (double shift : {1e6, 1e9, -3e7}) {
        std::vector<double> shifted = ratings;
        for (double& r : shifted) r += shift;
        EXPECT_NEAR(IntraclassCorrelation(shifted, 5, 3), 0.801282051282051, 1e-12) << shift;
    }
    EXPECT_TRUE(IsMissing(IntraclassCorrelation(std::vector<double>{1, 0}, 1, 2))); // N = 1
    // One field gives no pair of ratings, so the result is missing.
    EXPECT_TRUE(IsMissing(IntraclassCorrelation(std::vector<double>{1, 0}, 2, 1))); // one field
    // Twelve fields: no fixed limit of ten.
    std::vector<double> wide(24, 1.0);
    wide[0] = 0;
    EXPECT_FALSE(IsMissing(IntraclassCorrelation(wide, 2, 12)));

    const PerCaseData single = ratedData(1, 2, {{1, 0}});
    EXPECT_TRUE(IsMissing(measure(single, AgreeIntraclass)));
    // The single case rates 1 then 0, so its only pair disagrees: 0 percent.
    EXPECT_EQ(measure(single, AgreePercent), 0);
    const CrosstabStatistics stats = ComputeAgreement(single, single.keywords(), {AgreeIntraclass, true});
    EXPECT_EQ(stats.at(0).state, StatisticState::Undefined);
    // An Undefined statistic sorts with key -990,000 and shows empty text.
    EXPECT_EQ(stats.statisticKey(stats.at(0)), -990'000);
    EXPECT_EQ(stats.valueText(stats.at(0)), "");
}

TEST(Agreement, PassOverSparseDataEqualsTheWholeRatingsTable)
{
    // The fixed seed keeps the twenty rounds the same on every run.
    std::mt19937 random(99);
    for (int round = 0; round < 20; ++round) {
        const int cases = 40, fields = 3;
        std::vector<double> dense(static_cast<std::size_t>(cases * fields), 0.0);
        std::vector<std::vector<double>> rated;
        // Ratings 0 to 3; zeros produce no entry in ratedData but stay 0 in dense.
        for (int c = 0; c < 25; ++c) { // cases 26 to 40 hold no keyword
            std::vector<double> row;
            for (int t = 0; t < fields; ++t) {
                const double r = static_cast<double>(random() % 4);
                row.push_back(r);
                dense[static_cast<std::size_t>(c * fields + t)] = r;
            }
            rated.push_back(row);
        }
        // Forces a nonzero rating so the keyword occurs and the statistic is computed.
        rated[0][0] = 1; // at least one occurrence
        dense[0] = 1;
        const PerCaseData data = ratedData(cases, fields, rated);
        // Frequencies are used rather than case occurrence, so the sparse pass must reproduce the
        // dense ratings exactly.
        for (int code = AgreePercent; code <= AgreeFreeOrdinal; ++code)
            EXPECT_NEAR(measure(data, code, false), AgreementStatistic(code, dense, cases, fields), 1e-12) << code;
        EXPECT_NEAR(measure(data, AgreeIntraclass, false), IntraclassCorrelation(dense, cases, fields), 1e-12);
    }
}

TEST(Agreement, StatisticsOrderPutsMissingFirstThenAbsentThenPositive)
{
    // Built directly so that each state can be set by hand.
    CrosstabStatistics stats(CrosstabStatistics::Family::Agreement, AgreeKappa, {"pos", "missing", "absent", "neg"});
    stats.at(0) = {StatisticState::Valid, 0.4, MissingValue};
    stats.at(1) = {StatisticState::Undefined, 0, MissingValue};
    stats.at(2) = {StatisticState::NoOccurrence, 0, MissingValue};
    stats.at(3) = {StatisticState::Valid, -0.2, MissingValue};
    const std::vector<std::string> keywords = {"pos", "missing", "absent", "neg"};
    EXPECT_EQ(stats.orderedByKey(keywords, false), (std::vector<std::string>{"missing", "neg", "absent", "pos"}));
    // A statistic whose probability is MissingValue shows no probability.
    EXPECT_FALSE(stats.shownProbability(stats.at(0), true));
}
