// The discriminant analysis on two- and three-group fixtures against an
// independent computation (Eigen for the matrices, Boost.Math for the
// probabilities): roots, Wilks' lambda, coefficients up to sign, posteriors
// and the classification table; group codes, missing codes, priors, ties,
// the report's layout and leading zeros, and the cases read from the count.
#include "analysis/DiscriminantAnalysis.h"

#include <Eigen/Dense>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using analysis::DiscriminantCases;
using analysis::DiscriminantOptions;
using analysis::DiscriminantResult;

// Holds the data in one place for both sides of a check: ComputeDF reads it through cases(), and
// the Eigen oracle reads x and codes directly.
struct Fixture {
    std::vector<double> codes; // per case; NaN: missing
    Eigen::MatrixXd x;         // cases x keywords
    std::vector<std::string> keywords;

    // Only non-zero entries become values, as keywords absent from a case have none; row r becomes
    // case r in order, and a NaN code goes in as no code.
    DiscriminantCases cases() const
    {
        DiscriminantCases c(keywords);
        for (int r = 0; r < x.rows(); ++r) {
            std::vector<DiscriminantCases::Value> values;
            for (int k = 0; k < x.cols(); ++k)
                if (x(r, k) != 0) values.push_back({k, x(r, k)});
            c.addCase(std::isnan(codes[r]) ? std::nullopt : std::optional<double>(codes[r]), std::move(values));
        }
        return c;
    }
};

// `sizes[j]` cases of code `codes[j]`, keyword values shifted by group, some
// of them 0 as keywords absent from a case are.
Fixture makeFixture(const std::vector<double>& codes, const std::vector<int>& sizes, int keywords, unsigned seed)
{
    // Noise with a standard deviation of 0.01 blurs each group's shift, and absent gives each
    // entry a 1-in-7 chance of being 0.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.01);
    std::uniform_int_distribution<int> absent(0, 6);
    Fixture f;
    int n = 0;
    for (int s : sizes) n += s;
    f.x = Eigen::MatrixXd::Zero(n, keywords);
    // Keywords are named "WA", "WB" and so on by index; the report tests look for these names.
    for (int k = 0; k < keywords; ++k) f.keywords.push_back("W" + std::string(1, static_cast<char>('A' + k)));
    int r = 0;
    for (std::size_t j = 0; j < codes.size(); ++j)
        for (int i = 0; i < sizes[j]; ++i, ++r) {
            f.codes.push_back(codes[j]);
            for (int k = 0; k < keywords; ++k) {
                // For group j and keyword k, e.g. j = 1, k = 1: (1 x 2) % 3 = 2 gives 0.02 + 0.005
                // = 0.025, so the values lie near 0.055; group 0 always has shift 0, near 0.03.
                const double shift = 0.01 * static_cast<double>((j * (k + 1)) % 3) + 0.005 * static_cast<double>(j);
                const double v = 0.03 + shift + noise(rng);
                // Negative draws are clamped to 0, so an entry can be 0 through clamping as well
                // as through absent.
                f.x(r, k) = absent(rng) == 0 ? 0.0 : std::max(0.0, v);
            }
        }
    return f;
}

// The analysis written out with Eigen from its definitions.
struct Oracle {
    int g = 0, p = 0, n = 0, q = 0;
    Eigen::VectorXd roots;
    Eigen::MatrixXd raw;        // p x q, v' C_W v = 1
    Eigen::VectorXd constants;  // q
    Eigen::MatrixXd posteriors; // n x g
    Eigen::MatrixXd scores;     // n x q
    std::vector<int> predicted;
    std::vector<std::vector<int>> table;
    double wilks = 0, chi2 = 0, sig = 0;
    std::vector<double> chiSquares, probs;
    Eigen::MatrixXd classification; // p x g
    Eigen::VectorXd classificationConstants;
};

// Excludes cases without a code, builds the within-group (W) and total (T) cross-product matrices,
// and from them derives roots, tests, coefficients, posteriors and the classification table.
Oracle oracle(const Fixture& f, const std::vector<int>& predictors, bool priorsAsData)
{
    Oracle o;
    std::vector<double> distinct;
    std::vector<int> rows;
    for (int r = 0; r < f.x.rows(); ++r)
        if (!std::isnan(f.codes[r])) {
            // nearbyint rounds in the default mode, halves to even, so a code of 4.4 joins group
            // 4; cases with a NaN code take no part.
            distinct.push_back(std::nearbyint(f.codes[r]));
            rows.push_back(r);
        }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    o.g = static_cast<int>(distinct.size());
    o.p = static_cast<int>(predictors.size());
    o.n = static_cast<int>(rows.size());
    Eigen::MatrixXd x(o.n, o.p);
    std::vector<int> group(o.n);
    for (int i = 0; i < o.n; ++i) {
        for (int k = 0; k < o.p; ++k) x(i, k) = f.x(rows[i], predictors[k]);
        // A case's group index is the 0-based place of its rounded code among the sorted distinct
        // codes.
        group[i] = static_cast<int>(std::find(distinct.begin(), distinct.end(), std::nearbyint(f.codes[rows[i]])) -
                                    distinct.begin());
    }
    std::vector<Eigen::VectorXd> means(o.g, Eigen::VectorXd::Zero(o.p));
    std::vector<int> sizes(o.g, 0);
    for (int i = 0; i < o.n; ++i) {
        means[group[i]] += x.row(i).transpose();
        ++sizes[group[i]];
    }
    // Every group has at least one case, since each distinct code came from a case, so this never
    // divides by 0.
    for (int j = 0; j < o.g; ++j) means[j] /= sizes[j];
    const Eigen::VectorXd grand = x.colwise().mean().transpose();
    Eigen::MatrixXd w = Eigen::MatrixXd::Zero(o.p, o.p), t = w;
    for (int i = 0; i < o.n; ++i) {
        const Eigen::VectorXd dw = x.row(i).transpose() - means[group[i]];
        const Eigen::VectorXd dt = x.row(i).transpose() - grand;
        w += dw * dw.transpose();
        t += dt * dt.transpose();
    }
    // The between-group matrix is T - W.
    const Eigen::MatrixXd b = t - w;
    // There are min(p, g - 1) discriminant functions; for example p = 3 and g = 2 give one.
    o.q = std::min(o.p, o.g - 1);
    // Solves B v = lambda W v; Eigen returns the eigenvalues in ascending order, so index p - 1 -
    // k takes the k-th largest.
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(b, w);
    o.roots.resize(o.q);
    o.raw.resize(o.p, o.q);
    const Eigen::MatrixXd cw = w / (o.n - o.g);
    for (int k = 0; k < o.q; ++k) {
        o.roots(k) = es.eigenvalues()(o.p - 1 - k);
        const Eigen::VectorXd v = es.eigenvectors().col(o.p - 1 - k);
        // Each eigenvector is scaled so that v' Cw v = 1, with Cw = W / (n - g) the pooled
        // within-group covariance.
        o.raw.col(k) = v / std::sqrt(v.dot(cw * v));
    }
    // The constant sets each function's score at the grand mean to 0.
    o.constants = -(o.raw.transpose() * grand);
    // Bartlett's factor m = n - 1 - (p + g) / 2; for two groups of 30 and 10 with three
    // predictors, m = 39 - 2.5 = 36.5.
    const double m = o.n - 1 - (o.p + o.g) / 2.0;
    o.wilks = 1;
    for (int k = 0; k < o.q; ++k) o.wilks /= 1 + o.roots(k);
    // The k-th chi-square tests the roots from k onward, with (p - k)(g - k - 1) degrees of
    // freedom.
    for (int k = 0; k < o.q; ++k) {
        double s = 0;
        for (int j = k; j < o.q; ++j) s += std::log(1 + o.roots(j));
        o.chiSquares.push_back(m * s);
        o.probs.push_back(boost::math::cdf(
            boost::math::complement(boost::math::chi_squared(double((o.p - k) * (o.g - k - 1))), m * s)));
    }
    o.chi2 = -m * std::log(o.wilks);
    // Rao's F approximation; when p^2 + (g - 1)^2 - 5 is not positive, s is 1.
    const double df1 = o.p * (o.g - 1.0);
    const double den = o.p * o.p + (o.g - 1.0) * (o.g - 1.0) - 5;
    const double s = den > 0 ? std::sqrt((o.p * o.p * (o.g - 1.0) * (o.g - 1.0) - 4) / den) : 1;
    // Example with p = 1, g = 3, n = 27: the denominator is 0, so s = 1, df1 = 2 and df2 = (54 - 1
    // - 3 - 2) / 2 - 0 = 24, the one-way ANOVA's degrees of freedom.
    const double df2 = (2.0 * o.n - o.p - o.g - 2) / 2 * s - (df1 - 2) / 2;
    const double y = std::pow(o.wilks, 1 / s);
    o.sig = boost::math::cdf(boost::math::complement(boost::math::fisher_f(df1, df2), (1 - y) / y * df2 / df1));

    // A plain inverse, so the oracle only serves non-singular W; the singular tests compare
    // against the oracle run on fewer predictors.
    const Eigen::MatrixXd cwInv = cw.inverse();
    o.classification.resize(o.p, o.g);
    o.classificationConstants.resize(o.g);
    for (int j = 0; j < o.g; ++j) {
        // Fisher classification coefficients Cw^-1 m_j and constants -1/2 m_j' Cw^-1 m_j, with no
        // prior term.
        o.classification.col(j) = cwInv * means[j];
        o.classificationConstants(j) = -0.5 * means[j].dot(cwInv * means[j]);
    }
    o.posteriors.resize(o.n, o.g);
    o.scores.resize(o.n, o.q);
    o.table.assign(o.g, std::vector<int>(o.g, 0));
    for (int i = 0; i < o.n; ++i) {
        double sum = 0;
        for (int j = 0; j < o.g; ++j) {
            const double prior = priorsAsData ? double(sizes[j]) / o.n : 1.0 / o.g;
            const Eigen::VectorXd d = x.row(i).transpose() - means[j];
            // The posterior is proportional to exp(-(D^2 - 2 ln prior) / 2), taken directly
            // without subtracting the smallest D^2, so it fits only cases near the groups.
            o.posteriors(i, j) = std::exp(-(d.dot(cwInv * d) - 2 * std::log(prior)) / 2);
            sum += o.posteriors(i, j);
        }
        o.posteriors.row(i) /= sum;
        int best = 0;
        // The strict > keeps the lower group on a tie.
        for (int j = 1; j < o.g; ++j)
            if (o.posteriors(i, j) > o.posteriors(i, best)) best = j;
        o.predicted.push_back(best + 1);
        // predicted holds 1-based groups, while the table is indexed [actual][predicted] from 0.
        ++o.table[group[i]][best];
        o.scores.row(i) = (o.raw.transpose() * x.row(i).transpose() + o.constants).transpose();
    }
    return o;
}

// Result matrices (raw, classification) are read with 1-based (row, column) indexes, while result
// vectors are 0-based; scores and posteriors are flat per case, at c * q + k and c * g + j.
void expectMatches(const DiscriminantResult& r, const Oracle& o)
{
    // ASSERT stops at the first refusal or mismatched count, so no later line indexes arrays of
    // the wrong size.
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.groups, o.g);
    ASSERT_EQ(r.cases, o.n);
    ASSERT_EQ(r.functions, o.q);
    for (int k = 0; k < o.q; ++k) {
        EXPECT_NEAR(r.roots[k], o.roots(k), 1e-9 * (1 + o.roots(k)));
        EXPECT_NEAR(r.chiSquares[k], o.chiSquares[k], 1e-8 * (1 + o.chiSquares[k]));
        EXPECT_NEAR(r.probabilities[k], o.probs[k], 1e-7);
        // Coefficients up to sign; the constant and the scores follow the sign.
        const double sign = r.raw(1, k + 1) * o.raw(0, k) < 0 ? -1 : 1;
        // Eigenvectors are fixed only up to sign, so the sign is taken from the first predictor's
        // coefficient, and the constants and scores are flipped with it.
        for (int i = 0; i < o.p; ++i) EXPECT_NEAR(r.raw(i + 1, k + 1), sign * o.raw(i, k), 1e-7 * o.raw.col(k).norm());
        EXPECT_NEAR(r.constants[k], sign * o.constants(k), 1e-7 * (1 + std::abs(o.constants(k))));
        for (int c = 0; c < o.n; ++c) EXPECT_NEAR(r.scores[c * o.q + k], sign * o.scores(c, k), 1e-7);
    }
    EXPECT_NEAR(r.wilksLambda, o.wilks, 1e-10);
    EXPECT_NEAR(r.chiSquare, o.chi2, 1e-8 * o.chi2);
    EXPECT_NEAR(r.significance, o.sig, 1e-7);
    for (int c = 0; c < o.n; ++c) {
        for (int j = 0; j < o.g; ++j) EXPECT_NEAR(r.posteriors[c * o.g + j], o.posteriors(c, j), 1e-9);
        EXPECT_EQ(r.caseResults[c].predicted, o.predicted[c]) << c;
    }
    for (int a = 0; a < o.g; ++a)
        for (int b = 0; b < o.g; ++b) EXPECT_EQ(r.table[a][b], o.table[a][b]) << a << "," << b;
    for (int j = 0; j < o.g; ++j) {
        EXPECT_NEAR(r.classificationConstants[j], o.classificationConstants(j),
                    1e-7 * std::abs(o.classificationConstants(j)));
        for (int i = 0; i < o.p; ++i)
            EXPECT_NEAR(r.classification(i + 1, j + 1), o.classification(i, j), 1e-7 * o.classification.col(j).norm());
    }
}

// Returns every line that contains text anywhere, in report order.
std::vector<std::string> find(const std::vector<std::string>& lines, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) found.push_back(l);
    return found;
}

TEST(DiscriminantAnalysis, TwoGroupsMatchTheIndependentComputation)
{
    const Fixture f = makeFixture({1, 2}, {30, 10}, 3, 21);
    const std::vector<int> predictors{0, 1, 2};
    // Group sizes of 30 and 10 make priors from the data (.75 and .25) differ from equal priors,
    // so both paths are exercised.
    for (bool asData : {false, true}) {
        DiscriminantOptions options;
        options.priorsAsData = asData;
        const DiscriminantResult r = analysis::ComputeDF(f.cases(), predictors, options);
        expectMatches(r, oracle(f, predictors, asData));
        // Priors: equal, or as the group sizes 30 and 10.
        EXPECT_EQ(r.priors, asData ? std::vector<double>({0.75, 0.25}) : std::vector<double>({0.5, 0.5}));
        // One function: one eigenvalue line; table rows of 3 counts.
        const auto eig = std::find(r.lines.begin(), r.lines.end(), "EIGENVALUES");
        ASSERT_NE(eig, r.lines.end());
        // Four lines after the heading comes the first function's row, with its number
        // right-aligned in 7 places; the blank line after it shows that only one function is
        // listed.
        EXPECT_EQ((eig + 4)->substr(0, 7), "      1");
        EXPECT_EQ(*(eig + 5), "");
        const auto table = std::find(r.lines.begin(), r.lines.end(), "CLASSIFICATION TABLE");
        ASSERT_NE(table, r.lines.end());
        // A 22-character label part, then 12-character columns for groups 1 and 2 and the total,
        // so each row is 22 + 36 characters.
        EXPECT_EQ(*(table + 4), std::string(22, ' ') + "           1           2       TOTAL");
        EXPECT_EQ((table + 6)->substr(0, 10), "         1");
        EXPECT_EQ((table + 6)->size(), 22u + 36u);
        EXPECT_EQ((table + 7)->substr(0, 10), "         2");
        EXPECT_EQ(*(table + 8), "");
        EXPECT_EQ((table + 9)->substr(0, 12), "     TOTAL  ");
        EXPECT_EQ((table + 9)->size(), 22u + 36u);
        // The last 12 characters hold the total of all 40 cases.
        EXPECT_EQ((table + 9)->substr(46), "          40");
    }
}

TEST(DiscriminantAnalysis, ThreeGroupsCodedThreeToFiveWithAMissingCode)
{
    Fixture f = makeFixture({3, 4, 5}, {15, 12, 13}, 4, 22);
    // A case without a code and one whose code is not whole (rounded to 4).
    f.codes[5] = std::nan("");
    // The case at index 5 lies in the first group (indexes 0 to 14) and leaves it with 14 cases;
    // index 20 lies in the second group, and 4.4 rounds back into it, which is why the sizes are
    // 14, 12 and 13.
    f.codes[20] = 4.4;
    const std::vector<int> predictors{3, 0, 2}; // any order, mapped by index
    DiscriminantOptions options;
    options.classificationOfCases = true;
    // The predictors are keyword indexes, so {3, 0, 2} yields the rows WD, WA and WC in that
    // order.
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), predictors, options);
    expectMatches(r, oracle(f, predictors, false));
    EXPECT_EQ(r.groupCodes, (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(r.excluded, 1);
    EXPECT_EQ(r.functions, 2);
    EXPECT_EQ(r.groupSizes, (std::vector<int>{14, 12, 13}));
    // Groups reported as 1 to 3; the case listing skips the case without a
    // code and numbers the others by their place among all cases.
    EXPECT_EQ(find(r.lines, "Groups:").front(),
              "Groups: 1 = code 3 (14 cases), 2 = code 4 (12 cases), 3 = code 5 (13 cases)");
    EXPECT_EQ(find(r.lines, "left out").front(), "Cases without a group code left out: 1");
    const auto listing = std::find(r.lines.begin(), r.lines.end(), "CLASSIFICATION OF CASES");
    ASSERT_NE(listing, r.lines.end());
    // Five lines after the heading comes the first case; with two lines per case, 2 x 5 further
    // lines reach the sixth listed case.
    const std::string sixth = *(listing + 5 + 2 * 5); // two lines per case (two functions)
    EXPECT_EQ(sixth.substr(0, 7), "      7");
    // caseResults counts only coded cases, so entry 5 is the case at index 6 among all cases,
    // numbered 7 from 1.
    EXPECT_EQ(r.caseResults[5].number, 7);
    // The second function's score stands under the first one's.
    EXPECT_EQ((listing + 5)->size(), 68u);
    EXPECT_EQ((listing + 6)->size(), 68u);
    // Predictors in the order given.
    const auto coefficients = std::find(r.lines.begin(), r.lines.end(), "CLASSIFICATION FUNCTION COEFFICIENTS");
    ASSERT_NE(coefficients, r.lines.end());
    // The constants are four lines after the heading, and keyword rows follow with names
    // right-aligned in 20 characters.
    EXPECT_EQ((coefficients + 5)->substr(0, 20), std::string(18, ' ') + "WD");
    EXPECT_EQ((coefficients + 6)->substr(0, 20), std::string(18, ' ') + "WA");
}

TEST(DiscriminantAnalysis, OnePredictorThreeGroupsIsTheExactAnova)
{
    // p = 1, g = 3: Rao's F with s = 1 is the one-way ANOVA's F.
    const Fixture f = makeFixture({1, 2, 3}, {9, 8, 10}, 1, 29);
    // Three groups of 9, 8 and 10 give n = 27; within and total are read at (1, 1), the single
    // keyword.
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0}, {});
    ASSERT_TRUE(r.error.empty());
    expectMatches(r, oracle(f, {0}, false));
    // F = (B / (g - 1)) / (W / (n - g)) with B = T - W.
    const double w = r.within(1, 1), t = r.total(1, 1);
    const double F = ((t - w) / 2) / (w / (27 - 3));
    EXPECT_NEAR(r.wilksLambda, w / t, 1e-12);
    // For these sizes s = 1, so Rao's df2 is n - g = 24.
    EXPECT_DOUBLE_EQ(r.raoDf2, 24);
    EXPECT_NEAR(r.raoF, F, 1e-9 * F);
    EXPECT_NEAR(r.significance, boost::math::cdf(boost::math::complement(boost::math::fisher_f(2, 24), F)), 1e-9);
}

TEST(DiscriminantAnalysis, TiesPickTheLowerGroup)
{
    // One predictor; group 1 has mean 2, group 2 mean 6; a case at 4 in each
    // group lies halfway.
    DiscriminantCases cases({"X"});
    // Group 1 has mean (0 + 1 + 3 + 4) / 4 = 2 and group 2 has mean (4 + 5 + 7 + 8) / 4 = 6, so a
    // value of 4 is equally far from both.
    for (double v : {0.0, 1.0, 3.0, 4.0}) cases.addCase(1, {{0, v}});
    for (double v : {4.0, 5.0, 7.0, 8.0}) cases.addCase(2, {{0, v}});
    const DiscriminantResult r = analysis::ComputeDF(cases, {0}, {});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // Case 3 is group 1's value 4 and case 4 is group 2's value 4; with equal priors both
    // posteriors are .5, and the lower group wins.
    for (int c : {3, 4}) {
        EXPECT_NEAR(r.posteriors[c * 2], 0.5, 1e-12);
        EXPECT_EQ(r.caseResults[c].predicted, 1);
        EXPECT_EQ(r.caseResults[c].second, 2);
    }
    // Group 1 is right all four times, and group 2 loses one case to group 1, so 7 of 8 cases,
    // 87.5%, are right.
    EXPECT_EQ(r.table[0][0], 4);
    EXPECT_EQ(r.table[1][0], 1);
    EXPECT_EQ(r.status, " 87.5%");
}

TEST(DiscriminantAnalysis, FarCasesStillGetPosteriors)
{
    // A case far from both tight groups: exp(-D^2 / 2) underflows for every
    // group unless the smallest D^2 is taken off first.
    DiscriminantCases cases({"X"});
    // Both groups repeat 0, 0.001, 0.002 and 0.003, 0.004, 0.005, so the pooled variance is tiny
    // and a case at 50 has an enormous D^2 from each group.
    for (int i = 0; i < 2000; ++i) cases.addCase(1, {{0, 0.001 * (i % 3)}});
    for (int i = 0; i < 2000; ++i) cases.addCase(2, {{0, 0.003 + 0.001 * (i % 3)}});
    cases.addCase(2, {{0, 50.0}});
    const DiscriminantResult r = analysis::ComputeDF(cases, {0}, {});
    ASSERT_TRUE(r.error.empty());
    // The far case is the last added, index 4000, and its two posteriors start at 4000 x 2.
    const double* far = &r.posteriors[4000 * 2];
    EXPECT_FALSE(std::isnan(far[0]) || std::isnan(far[1]));
    EXPECT_NEAR(far[0] + far[1], 1.0, 1e-12);
    EXPECT_EQ(r.caseResults[4000].predicted, 2);
    // D1^2 - D2^2 = 2 x (m2 - m1) / s^2 - (m2^2 - m1^2) / s^2 with the pooled variance s^2.
    const double m1 = r.groupMeans(1, 1), m2 = r.groupMeans(2, 1), s2 = r.within(1, 1) / (4001 - 2);
    const double diff = (2 * 50.0 * (m2 - m1) - (m2 * m2 - m1 * m1)) / s2;
    // With equal priors the posterior of group 2 is 1 / (1 + exp(-(D1^2 - D2^2) / 2)), which is
    // finite even when each exponential alone underflows.
    EXPECT_NEAR(far[1], 1 / (1 + std::exp(-diff / 2)), 1e-9);
}

TEST(DiscriminantAnalysis, RefusalsAndStop)
{
    const Fixture f = makeFixture({1, 2}, {5, 5}, 2, 23);
    // An empty predictor list is refused with a message that names predictors.
    EXPECT_NE(analysis::ComputeDF(f.cases(), {}, {}).error.find("predictor"), std::string::npos);

    // After one code is set to NaN, only code 7 remains, and the message is expected to name that
    // single group.
    Fixture one = makeFixture({7}, {6}, 2, 24);
    one.codes[0] = std::nan("");
    const DiscriminantResult r1 = analysis::ComputeDF(one.cases(), {0, 1}, {});
    EXPECT_NE(r1.error.find("one group (code 7)"), std::string::npos) << r1.error;
    EXPECT_TRUE(r1.lines.empty());

    // One case in each of two groups is refused as too few cases.
    DiscriminantCases few({"X"});
    few.addCase(1, {{0, 1}});
    few.addCase(2, {{0, 2}});
    EXPECT_NE(analysis::ComputeDF(few, {0}, {}).error.find("Too few cases"), std::string::npos);

    // Predictor index 5 lies beyond the two keywords and is refused with a message that contains
    // "sizes".
    EXPECT_NE(analysis::ComputeDF(f.cases(), {5}, {}).error.find("sizes"), std::string::npos);

    const Fixture big = makeFixture({1, 2}, {150, 150}, 2, 25);
    // The callback gets a done count and a second count, and returning true asks the analysis to
    // stop; a stopped result carries the flag and no report lines.
    const DiscriminantResult stopped =
        analysis::ComputeDF(big.cases(), {0, 1}, {}, [](std::size_t done, std::size_t) { return done >= 200; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.lines.empty());
}

TEST(DiscriminantAnalysis, CollinearKeywordsGoOnAndSaySo)
{
    Fixture f = makeFixture({1, 2, 3}, {10, 10, 10}, 3, 26);
    // Keyword 2 is exactly twice keyword 0, so W is singular, yet the analysis is expected to go
    // on and report the pseudo-inverse.
    f.x.col(2) = f.x.col(0) * 2; // one keyword always twice another
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1, 2}, {});
    ASSERT_TRUE(r.error.empty());
    EXPECT_TRUE(r.singularWithin);
    EXPECT_FALSE(find(r.lines, "pseudo-inverse").empty());
    // The same as the analysis without the redundant keyword.
    const DiscriminantResult two = analysis::ComputeDF(f.cases(), {0, 1}, {});
    // The roots and posteriors must agree, to 1e-6, with the analysis that leaves the doubled
    // keyword out.
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(r.roots[k], two.roots[k], 1e-6 * (1 + two.roots[k]));
    for (std::size_t i = 0; i < two.posteriors.size(); ++i) EXPECT_NEAR(r.posteriors[i], two.posteriors[i], 1e-6);

    // More keywords than cases, one of them absent from every case: a report
    // without a NaN anywhere.
    const Fixture small = makeFixture({1, 2}, {3, 3}, 8, 28);
    // Six cases for eight keywords, with keyword 7 zero in every case, so W has rank well below 8.
    Fixture withAbsent = small;
    withAbsent.x.col(7).setZero();
    DiscriminantOptions all;
    // Chained assignment switches on all seven report parts.
    all.anova = all.pooledCovariance = all.totalCovariance = all.classificationOfCases = all.rawCoefficients =
        all.standardizedCoefficients = all.correlations = true;
    const DiscriminantResult wide = analysis::ComputeDF(withAbsent.cases(), {0, 1, 2, 3, 4, 5, 6, 7}, all);
    ASSERT_TRUE(wide.error.empty()) << wide.error;
    EXPECT_TRUE(wide.singularWithin);
    for (const auto& line : wide.lines) {
        EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        EXPECT_EQ(line.find("inf"), std::string::npos) << line;
    }
    double sum = 0;
    for (double post : wide.posteriors) sum += post;
    // Each of the 6 cases' posteriors adds to 1, so all of them together add to 6.
    EXPECT_NEAR(sum, 6.0, 1e-9);
}

// Two keywords on scales a million apart: one near 0.001 that separates the
// groups, one near 1000 that does not. Rescaling a keyword must not change
// what is kept, so the small one is used in full (Eigen's inverse of the
// whole within-group matrix in the oracle).
Fixture scaledFixture(int groups, unsigned seed)
{
    // Column 2 ("NEVER") is never written, so it stays 0 in every case; LARGE moves by 10 only in
    // the third group, so with two groups it does not separate them.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 1);
    Fixture f;
    f.keywords = {"SMALL", "LARGE", "NEVER"};
    const int perGroup = 15;
    f.x = Eigen::MatrixXd::Zero(groups * perGroup, 3);
    for (int j = 0; j < groups; ++j)
        for (int i = 0; i < perGroup; ++i) {
            const int r = j * perGroup + i;
            f.codes.push_back(j + 1);
            // SMALL moves by 0.0002 per group against noise of 0.00002, so it alone separates the
            // groups, with a within-group variance near 4e-10.
            f.x(r, 0) = 0.001 + 0.0002 * j + 0.00002 * noise(rng);
            f.x(r, 1) = 1000 + 50 * noise(rng) + 10 * (j == 2);
        }
    return f;
}

TEST(DiscriminantAnalysis, PredictorScalesDoNotDecideWhatIsLeftOut)
{
    const Fixture f = scaledFixture(2, 31);
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1}, {});
    EXPECT_FALSE(r.singularWithin);
    expectMatches(r, oracle(f, {0, 1}, false));
    EXPECT_EQ(r.status, " 100.0%");
    // The coefficient at (keyword 1, group 2) is large because it scales with the inverse of
    // SMALL's tiny variance.
    EXPECT_GT(r.classification(1, 2), 1e5); // the small keyword's Fisher coefficient

    // A third keyword met in no case: W is singular. It alone is left out,
    // and said so; the rest is the analysis of the other two.
    const Fixture three = scaledFixture(3, 32);
    // This switches on the classification coefficients, the part checked by the expected line
    // "Left out, constant within every group".
    DiscriminantOptions options;
    options.classificationCoefficients = true;
    const DiscriminantResult s = analysis::ComputeDF(three.cases(), {0, 1, 2}, options);
    ASSERT_TRUE(s.error.empty()) << s.error;
    EXPECT_TRUE(s.singularWithin);
    // The constant keyword is named by its 1-based place in the predictor list; with it gone, no
    // direction is nearly collinear.
    EXPECT_EQ(s.constantPredictors, std::vector<int>{3});
    EXPECT_TRUE(s.droppedDirections.empty());
    EXPECT_EQ(find(s.lines, "Left out, constant within every group: NEVER").size(), 1u);
    // The oracle is run on the other two keywords; the left-out keyword is expected to get a
    // coefficient of 0 in every group.
    const Oracle o = oracle(three, {0, 1}, false);
    ASSERT_EQ(s.functions, 2);
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(s.roots[k], o.roots(k), 1e-8 * (1 + o.roots(k)));
    for (int c = 0; c < o.n; ++c)
        for (int j = 0; j < o.g; ++j) EXPECT_NEAR(s.posteriors[c * o.g + j], o.posteriors(c, j), 1e-8);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(s.classification(1, j), o.classification(0, j - 1), 1e-7 * o.classification.col(j - 1).norm());
        EXPECT_EQ(s.classification(3, j), 0);
    }
}

TEST(DiscriminantAnalysis, NearlyCollinearKeywordsAreNamedInTheReport)
{
    // WC is 2 WA - WB up to rounding: one direction left out, naming all three.
    Fixture f = makeFixture({1, 2, 3}, {10, 10, 10}, 3, 33);
    // A linear relation among three keywords makes W nearly singular without any keyword being
    // constant, so one direction is dropped instead.
    f.x.col(2) = 2 * f.x.col(0) - f.x.col(1);
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1, 2}, {});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // ASSERT guards line[0] below: exactly one dropped direction and one report line naming it.
    ASSERT_EQ(r.droppedDirections.size(), 1u);
    const auto line = find(r.lines, "Left out, nearly collinear keywords");
    ASSERT_EQ(line.size(), 1u);
    for (const char* name : {" WA", " WB", " WC"}) EXPECT_NE(line[0].find(name), std::string::npos) << line[0];
}

TEST(DiscriminantAnalysis, ValuesThatAreNotFiniteAreRefused)
{
    // HUGE_VAL is positive infinity; each bad value is put at row 4, keyword 1, which the message
    // calls WB in case 5.
    for (double bad : {HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        Fixture f = makeFixture({1, 2}, {6, 6}, 2, 34);
        f.x(4, 1) = bad;
        const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1}, {});
        EXPECT_NE(r.error.find("keyword WB in case 5 is not a finite number"), std::string::npos) << r.error;
        EXPECT_TRUE(r.lines.empty());
    }
    // Finite values whose squares overflow, or whose squares fit but whose
    // distances and constants would not (a fuzz finding: -6.7e153).
    for (double large : {1e300, -6.677614145460238e153, 1e100}) {
        // Each large value goes into row 3, keyword 0, on a fresh fixture, so only one value is
        // bad in each run.
        Fixture f = makeFixture({1, 2}, {6, 6}, 2, 35);
        f.x(3, 0) = large;
        const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1}, {});
        EXPECT_NE(r.error.find("too large"), std::string::npos) << large << ": " << r.error;
    }
}

TEST(DiscriminantAnalysis, ASpreadWithinTheGroupsAtTheSmallestNumbersIsRefused)
{
    // A fuzz finding: keyword 1 spreads by about 1e-154 within group 2 and not
    // at all within group 1, but by 12.5 between them; its roots would be infinite.
    analysis::DiscriminantCases cases({"K1", "K2", "K3"});
    // Two cases of group 2 and three of group 1; group 1's keyword 1 is constant at -12.5.
    cases.addCase(2, {{0, 1.8156323432104552e-304}, {1, -12.5}, {2, -12.5}});
    cases.addCase(2, {{0, 7.037352357896428e-154}, {1, -12.5}, {2, 1.1e-321}});
    for (int c = 0; c < 3; ++c) cases.addCase(1, {{0, -12.5}, {1, c == 0 ? -12.0 : -12.5}, {2, -12.5}});
    const DiscriminantResult r = analysis::ComputeDF(cases, {0, 1, 2}, {});
    // Either outcome passes: finite roots and posteriors, or a refusal that mentions the range of
    // numbers.
    if (r.error.empty()) {
        for (double root : r.roots) EXPECT_TRUE(std::isfinite(root));
        for (double x : r.posteriors) EXPECT_TRUE(std::isfinite(x));
    } else {
        EXPECT_NE(r.error.find("range of numbers"), std::string::npos) << r.error;
    }
}

TEST(DiscriminantAnalysis, ColumnsKeepTheirPlaceWhateverTheMagnitude)
{
    // Fisher coefficients near 1e6 and beyond, and scores of three functions.
    Fixture f = makeFixture({1, 2, 3, 4}, {8, 8, 8, 8}, 3, 36);
    // Scaling by 0.001 shrinks the within-group variances by 1e-6, which makes the Fisher
    // coefficients large; four groups and three keywords give three functions.
    f.x *= 0.001;
    DiscriminantOptions options;
    options.classificationOfCases = true;
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1, 2}, options);
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.functions, 3);
    double biggest = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) biggest = std::max(biggest, std::abs(r.classification(i, j)));
    // ASSERT makes sure the layout below is really checked with values beyond 1e5.
    ASSERT_GT(biggest, 1e5);
    const auto coefficients = std::find(r.lines.begin(), r.lines.end(), "CLASSIFICATION FUNCTION COEFFICIENTS");
    ASSERT_NE(coefficients, r.lines.end());
    // The constants (21 + 4 x 12 characters), then one row per keyword
    // (20 + 4 x 12): every value keeps its 12 places with a blank before it.
    const std::string& constants = *(coefficients + 4);
    // The constants row is 21 characters and then 12 per group, and each value must start with a
    // blank so that it never runs into its neighbour.
    ASSERT_EQ(constants.size(), 21u + 4 * 12) << constants;
    for (int j = 0; j < 4; ++j) {
        const std::string cellText = constants.substr(21 + 12 * j, 12);
        EXPECT_EQ(cellText.front(), ' ') << constants;
        // Tolerances of 1e-3 relative plus 0.001 allow the printing to three decimals.
        EXPECT_NEAR(std::stod(cellText), r.classificationConstants[j],
                    1e-3 * std::abs(r.classificationConstants[j]) + 0.001);
    }
    for (int i = 1; i <= 3; ++i) {
        const std::string& line = *(coefficients + 4 + i);
        ASSERT_EQ(line.size(), 20u + 4 * 12) << line;
        for (int j = 1; j <= 4; ++j) {
            const std::string cellText = line.substr(20 + 12 * (j - 1), 12);
            EXPECT_EQ(cellText.front(), ' ') << line;
            EXPECT_NEAR(std::stod(cellText), r.classification(i, j), 1e-3 * std::abs(r.classification(i, j)) + 0.001);
        }
    }
    const auto listing = std::find(r.lines.begin(), r.lines.end(), "CLASSIFICATION OF CASES");
    ASSERT_NE(listing, r.lines.end());
    for (int k = 0; k < 3; ++k) {
        // The first case's three lines, one per function; the score is read from character 57 to
        // the end of the 68.
        const std::string& line = *(listing + 5 + k);
        ASSERT_EQ(line.size(), 68u) << line;
        // r.scores[k] is case 0's score on function k.
        EXPECT_NEAR(std::stod(line.substr(57)), r.scores[k], 0.0005 + 1e-9);
    }
}

TEST(DiscriminantAnalysis, ReportLayoutAndLeadingZeros)
{
    const Fixture f = makeFixture({1, 2, 3}, {12, 11, 10}, 2, 27);
    DiscriminantOptions all;
    all.anova = all.pooledCovariance = all.totalCovariance = all.rawCoefficients = all.standardizedCoefficients =
        all.correlations = true;
    const DiscriminantResult r = analysis::ComputeDF(f.cases(), {0, 1}, all);
    ASSERT_TRUE(r.error.empty());
    ASSERT_GE(r.lines.size(), 6u);
    EXPECT_EQ(r.lines[0], "DISCRIMINANT FUNCTION ANALYSIS");
    EXPECT_EQ(r.lines[1], "");
    EXPECT_EQ(r.lines[2], "   Wilks's Lambda    Chi-Square    df        Sig.");
    // The figures row is 13 + 16 + 8 + 12 = 49 characters, and its df field reads 4 for p = 2 and
    // g = 3.
    EXPECT_EQ(r.lines[4].size(), 13u + 16 + 8 + 12);
    EXPECT_EQ(r.lines[4].substr(13 + 16, 8), "       4"); // p (g - 1)
    for (const char* heading :
         {"EIGENVALUES", "UNIVARIATE TEST OF EQUALITY OF GROUP MEANS", "POOLED WITHIN GROUP COVARIANCE MATRIX",
          "TOTAL COVARIANCE MATRIX", "CLASSIFICATION TABLE", "CLASSIFICATION FUNCTION COEFFICIENTS",
          "UNSTANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENT",
          "STANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENTS", "CORRELATIONS BETWEEN VARIABLES AND FUNCTIONS"})
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), heading), 1) << heading;
    EXPECT_TRUE(find(r.lines, "COVANCIANCE").empty());
    EXPECT_TRUE(find(r.lines, "DISCIMINANT").empty());

    // Univariate F of each keyword against Boost.
    const auto anova = std::find(r.lines.begin(), r.lines.end(), "UNIVARIATE TEST OF EQUALITY OF GROUP MEANS");
    // Four lines after the heading comes the first keyword, WA.
    const std::string wa = *(anova + 4);
    EXPECT_EQ(wa.substr(0, 20), std::string(18, ' ') + "WA");
    {
        const double w = r.within(1, 1), t = r.total(1, 1), b = t - w;
        // For keyword 1, df1 = g - 1 = 2 and df2 = n - g = 33 - 3 = 30.
        const double F = (b / 2) / (w / 30);
        const double sig = boost::math::cdf(boost::math::complement(boost::math::fisher_f(2, 30), F));
        char buf[64];
        // F must appear exactly as "%11.3f" prints it, at characters 31 to 41.
        std::snprintf(buf, sizeof buf, "%11.3f", F);
        EXPECT_EQ(wa.substr(31, 11), buf);
        EXPECT_NEAR(std::stod(wa.substr(56)), sig, 0.0005 + 1e-9);
    }
    // Canonical R is below 1: ".xyz" with the option on, "0.xyz" without.
    const auto eig = std::find(r.lines.begin(), r.lines.end(), "EIGENVALUES");
    const std::string row = *(eig + 4);
    // Canonical R stands at character 7 + 11 + 12 = 30 and is 12 wide; the options here leave
    // dropLeadingZero as it is, and it shows as " .xyz".
    const std::string R = row.substr(7 + 11 + 12, 12);
    EXPECT_EQ(R.find("0."), std::string::npos) << R;
    EXPECT_NE(R.find(" ."), std::string::npos) << R;
    // With only dropLeadingZero turned off, the same field must show "0.".
    DiscriminantOptions keep = all;
    keep.dropLeadingZero = false;
    const DiscriminantResult k = analysis::ComputeDF(f.cases(), {0, 1}, keep);
    const std::string keptRow = *(std::find(k.lines.begin(), k.lines.end(), "EIGENVALUES") + 4);
    EXPECT_NE(keptRow.substr(7 + 11 + 12, 12).find("0."), std::string::npos);

    // Structure correlations: the total correlation of each keyword with the
    // function scores.
    for (int i = 0; i < 2; ++i)
        for (int fn = 0; fn < 2; ++fn) {
            // Thirty-three cases and two functions, so case c's score on function fn sits at c * 2
            // + fn.
            Eigen::VectorXd xs(33), sc(33);
            for (int c = 0; c < 33; ++c) {
                xs(c) = f.x(c, i);
                sc(c) = r.scores[c * 2 + fn];
            }
            const Eigen::VectorXd a = xs.array() - xs.mean(), b = sc.array() - sc.mean();
            // The Pearson correlation of the keyword with the scores over all cases, centred on
            // the overall means.
            EXPECT_NEAR(r.structure(i + 1, fn + 1), a.dot(b) / std::sqrt(a.squaredNorm() * b.squaredNorm()), 1e-9);
        }
}

TEST(DiscriminantAnalysis, CasesFromTheCountsPerCaseData)
{
    // Items in any order; two text fields; codes with a gap, a blank and a
    // declared missing value (9).
    analysis::PerCaseItems items;
    // Items arrive out of case order; case 2's code is blank and case 4's code is 9, which the
    // predicate below declares missing.
    items.add({false, "BETA", 3, {"5"}, 2, 1});
    items.add({true, "", 3, {"5"}, 1, 10});
    items.add({false, "ALPHA", 1, {"2"}, 1, 2});
    items.add({true, "", 1, {"2"}, 1, 4});
    items.add({false, "BETA", 3, {"5"}, 1, 2});
    items.add({true, "", 2, {""}, 1, 5});
    items.add({false, "ALPHA", 2, {""}, 1, 1});
    items.add({true, "", 4, {"9"}, 1, 8});
    items.add({false, "BETA", 4, {"9"}, 1, 8});
    // Only ALPHA and BETA become keywords, in that order, as indexes 0 and 1.
    const analysis::PerCaseData data(items, {"ALPHA", "BETA"}, 1, 2);
    // Case 1's ALPHA count of 2 against its 4 words gives 0.5; case 3's BETA counts 1 and 2 add to
    // 3 against 10 words, which gives 0.3.
    const DiscriminantCases cases = analysis::BuildDiscriminantCases(data, 0, [](double x) { return x == 9; });
    ASSERT_EQ(cases.caseCount(), 4);
    EXPECT_EQ(cases.code(0), 2.0);
    // Case 2's blank code and case 4's 9 (declared missing) both come out as no code.
    EXPECT_FALSE(cases.code(1).has_value());
    EXPECT_EQ(cases.code(2), 5.0);
    EXPECT_FALSE(cases.code(3).has_value());
    ASSERT_EQ(cases.values(0).size(), 1u);
    EXPECT_EQ(cases.values(0)[0].keyword, 0);
    EXPECT_DOUBLE_EQ(cases.values(0)[0].value, 0.5);
    ASSERT_EQ(cases.values(2).size(), 1u);
    EXPECT_EQ(cases.values(2)[0].keyword, 1);
    EXPECT_DOUBLE_EQ(cases.values(2)[0].value, 0.3); // both text fields: 3 of 10 words

    // The text fields as groups: one group.
    const DiscriminantCases fields = analysis::BuildDiscriminantCases(data, -1);
    // With -1 the groups come from the text fields, and the blank-coded case 2 gets code 1.
    EXPECT_EQ(fields.code(1), 1.0);

    // GroupCode trims blanks and rounds halves to the even whole number: 2.5 becomes 2 and 3.5
    // becomes 4.
    EXPECT_EQ(analysis::GroupCode(" 3 "), 3.0);
    EXPECT_EQ(analysis::GroupCode("2.5"), 2.0); // halves to the even one
    EXPECT_EQ(analysis::GroupCode("3.5"), 4.0);
    EXPECT_FALSE(analysis::GroupCode("abc").has_value());
    // Non-numeric text is refused, and so is "-1.66E+308", although it is a finite double.
    EXPECT_FALSE(analysis::GroupCode("-1.66E+308").has_value());
}

} // namespace

// The whole report of a small hand-written table with every part switched
// on, line by line: the figures are checked against independent computations
// above; this holds the layout of every part and their order.
TEST(DiscriminantAnalysis, WholeReportOfASmallTable)
{
    // The predictor order {2, 0, 1} below lists BLUE, RED and GREEN in that order throughout the
    // report.
    const std::vector<std::string> keywords{"RED", "GREEN", "BLUE"};
    // The first six cases are code 1, then five are code 2, six are code 7, and one has no code;
    // zero values are not passed as values.
    struct Row {
        double code; // NaN: no group code
        double red, green, blue;
    };
    const Row rows[] = {
        {1, 10, 2, 5}, {1, 12, 1, 4}, {1, 9, 3, 6}, {1, 11, 0, 5}, {1, 13, 2, 3}, {1, 6, 6, 6},
        {2, 4, 8, 5},  {2, 5, 10, 7}, {2, 3, 9, 4}, {2, 6, 7, 6},  {2, 4, 4, 10}, {7, 2, 3, 12},
        {7, 3, 2, 10}, {7, 1, 4, 11}, {7, 4, 3, 9}, {7, 5, 5, 13}, {7, 6, 8, 8},  {std::nan(""), 7, 7, 7},
    };
    DiscriminantCases cases(keywords);
    for (const Row& row : rows) {
        std::vector<DiscriminantCases::Value> values;
        for (int k = 0; k < 3; ++k)
            if (const double v = k == 0 ? row.red : k == 1 ? row.green : row.blue; v != 0) values.push_back({k, v});
        // Case numbers follow this order, so the uncoded last case (18) is not listed and the 17
        // others are.
        cases.addCase(std::isnan(row.code) ? std::nullopt : std::optional<double>(row.code), std::move(values));
    }
    // Every part is on and the priors come from the group sizes 6, 5 and 6.
    DiscriminantOptions all;
    all.priorsAsData = all.anova = all.pooledCovariance = all.totalCovariance = all.classificationOfCases =
        all.rawCoefficients = all.standardizedCoefficients = all.correlations = true;
    const DiscriminantResult r = analysis::ComputeDF(cases, {2, 0, 1}, all);
    ASSERT_TRUE(r.error.empty()) << r.error;
    // Rows marked "**" are the three misclassified cases (6, 11 and 17), matching the table's 14
    // of 17 correct, 82.4%.
    const std::vector<std::string> expected = {
        "DISCRIMINANT FUNCTION ANALYSIS",
        "",
        "   Wilks's Lambda    Chi-Square    df        Sig.",
        "",
        "         .096          30.509       6        .000",
        "",
        "Groups: 1 = code 1 (6 cases), 2 = code 2 (5 cases), 3 = code 7 (6 cases)",
        "Cases without a group code left out: 1",
        "",
        "EIGENVALUES",
        "",
        "   Function   Root   % Variance   Canonical R   Chi-Squared  D.F.    Prob.",
        "",
        "      1      3.997       78.5%        .894         30.509      6     .000",
        "      2      1.092       21.5%        .722          9.594      2     .008",
        "",
        "UNIVARIATE TEST OF EQUALITY OF GROUP MEANS",
        "",
        "            Variable  Wilks' Lambda   F       df1    df2       Sig.",
        "",
        "                BLUE       .309     15.680      2     14       .000",
        "                 RED       .258     20.167      2     14       .000",
        "               GREEN       .460      8.232      2     14       .004",
        "",
        "POOLED WITHIN GROUP COVARIANCE MATRIX",
        "",
        "          Variables",
        "                           BLUE         RED       GREEN",
        "               BLUE       3.252      -1.224      -1.098",
        "                RED      -1.224       3.824       -.574",
        "              GREEN      -1.098       -.574       4.669",
        "",
        "",
        "TOTAL COVARIANCE MATRIX",
        "",
        "          Variables",
        "                           BLUE         RED       GREEN",
        "               BLUE       9.221      -7.474       -.228",
        "                RED      -7.474      12.985      -5.129",
        "              GREEN       -.228      -5.129       8.890",
        "",
        "",
        "",
        "CLASSIFICATION TABLE",
        "",
        "     Group   % Correct       Predicted Group Membership",
        "",
        "                                 1           2           3       TOTAL",
        "",
        "         1       83.3%           5           1           0           6",
        "         2       80.0%           0           4           1           5",
        "         3       83.3%           0           1           5           6",
        "",
        "     TOTAL       82.4%           5           6           6          17",
        "",
        "",
        "CLASSIFICATION OF CASES",
        "",
        "     Case    Actual  Predicted   Prob.      Second  Prob.     Discrim",
        "    Number   Group     Group     P(G/D)     Group   P(G/D)    Scores",
        "",
        "      1         1        1        .999        2      .001      2.372",
        "                                                                .376",
        "      2         1        1       1.000        2      .000      3.481",
        "                                                                .554",
        "      3         1        1        .980        2      .014      1.570",
        "                                                                .336",
        "      4         1        1       1.000        2      .000      3.060",
        "                                                               1.057",
        "      5         1        1       1.000        2      .000      3.902",
        "                                                                .052",
        "      6         1        2**      .868        3      .070       .078",
        "                                                               -.894",
        "      7         2        2        .990        3      .009      -.613",
        "                                                              -2.084",
        "      8         2        2        .964        3      .036     -1.296",
        "                                                              -1.748",
        "      9         2        2        .998        3      .002      -.806",
        "                                                              -2.864",
        "     10         2        2        .930        3      .047      -.113",
        "                                                              -1.165",
        "     11         2        3**      .942        2      .057     -1.373",
        "                                                                .851",
        "     12         3        3        .996        2      .004     -2.406",
        "                                                               1.585",
        "     13         3        3        .975        2      .025     -1.299",
        "                                                               1.255",
        "     14         3        3        .977        2      .023     -2.599",
        "                                                                .805",
        "     15         3        3        .890        2      .105      -.878",
        "                                                                .752",
        "     16         3        3        .997        2      .003     -2.171",
        "                                                               1.828",
        "     17         3        2**      .765        3      .232      -.913",
        "                                                               -.697",
        "",
        "",
        "CLASSIFICATION FUNCTION COEFFICIENTS",
        "",
        "           Variables           1           2           3 ",
        "",
        "           <constant>    -31.927     -30.428     -37.417 ",
        "                BLUE       3.663       4.043       5.168",
        "                 RED       4.111       2.885       2.940",
        "               GREEN       1.866       2.933       2.468",
        "",
        "UNSTANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENT",
        "",
        "          Variables",
        "                              1           2",
        "               BLUE       -.305        .370",
        "                RED        .307        .139",
        "              GREEN       -.191       -.271",
        "",
        "",
        "STANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENTS",
        "",
        "          Variables",
        "                              1           2",
        "               BLUE       -.549        .667",
        "                RED        .600        .271",
        "              GREEN       -.412       -.586",
        "",
        "",
        "CORRELATIONS BETWEEN VARIABLES AND FUNCTIONS",
        "",
        "          Variables",
        "                              1           2",
        "               BLUE       -.797        .593",
        "                RED        .961        .088",
        "              GREEN       -.513       -.795",
        "",
    };
    // ASSERT on the count first, so the loop below never reads past either list.
    ASSERT_EQ(r.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.lines[i], expected[i]) << "line " << i + 1;
}
