/*
 * Checks the probability helpers against Boost.Math: upper tails of the chi-square, Student t, F
 * and normal distributions, the incomplete gamma and beta functions, and the correlation and
 * Kendall significance tests. A separate table requires every impossible argument to yield
 * MissingValue.
 */
#include "foundation/Probability.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <limits>

namespace bm = boost::math;

namespace {

// Close in absolute terms for ordinary values, relatively for small tails.
void expectNear(double actual, double expected, double relative, const std::string& what)
{
    // The floor of 1e-12 keeps the bound from collapsing when the reference value is near zero.
    EXPECT_NEAR(actual, expected, std::max(1e-12, relative * std::fabs(expected))) << what;
}

} // namespace

TEST(Probability, ChiSquareAgainstReference)
{
    const double cases[][2] = {{1, 3.84},    {2, 0.5},       {5, 11.07},     {10, 2}, {30, 45},  {100, 80},
                               {1000, 1100}, {20000, 20000}, {20000, 20500}, {3, 60}, {0.5, 0.1}};
    for (const auto& c : cases) {
        // Boost's complement form gives the upper tail directly, which is what ChiSquareProb must
        // return.
        const double expected = bm::cdf(bm::complement(bm::chi_squared(c[0]), c[1]));
        expectNear(ChiSquareProb(c[0], c[1]), expected, 1e-6,
                   "df " + std::to_string(c[0]) + " chi2 " + std::to_string(c[1]));
    }
    EXPECT_NEAR(ChiSquareProb(20000, 20000), 0.4987, 0.001); // 100 fixed rounds gave 0.656
    EXPECT_EQ(ChiSquareProb(1, 0), 1);
    // With 2 degrees of freedom the upper tail has the closed form exp(-x/2); for example, x = 2
    // gives about 0.3679.
    for (double x : {0.3, 2.0, 9.0}) EXPECT_NEAR(ChiSquareProb(2, x), std::exp(-x / 2), 1e-9);
}

TEST(Probability, IncompleteGammaAndBetaAgainstReference)
{
    const double gammas[][2] = {{0.5, 0.2}, {3, 2}, {3, 7}, {50, 45}, {10000, 10050}, {10000, 9000}};
    for (const auto& g : gammas) {
        double lnGamma = 0;
        const std::string what = "a " + std::to_string(g[0]) + " x " + std::to_string(g[1]);
        // The series computes the lower regularised P(a, x) and is used when x < a + 1. Otherwise
        // the continued fraction computes the upper Q(a, x). Both return ln Γ(a) through the last
        // argument, and this value is checked separately below.
        if (g[1] < g[0] + 1) expectNear(GammaSeries(g[0], g[1], lnGamma), bm::gamma_p(g[0], g[1]), 1e-7, what);
        else expectNear(GammaContinuedFraction(g[0], g[1], lnGamma), bm::gamma_q(g[0], g[1]), 1e-7, what);
        EXPECT_NEAR(lnGamma, std::lgamma(g[0]), 1e-8 * std::max(1.0, std::fabs(lnGamma))) << what;
    }
    const double betas[][3] = {{0.5, 0.5, 0.3}, {2, 3, 0.4}, {10, 0.5, 0.9}, {200, 300, 0.41}, {5000, 8000, 0.385}};
    for (const auto& b : betas)
        expectNear(IncompleteBeta(b[0], b[1], b[2]), bm::ibeta(b[0], b[1], b[2]), 1e-7,
                   "beta " + std::to_string(b[0]) + " " + std::to_string(b[1]));
    EXPECT_EQ(IncompleteBeta(2, 3, 0), 0);
    EXPECT_EQ(IncompleteBeta(2, 3, 1), 1);
    EXPECT_NEAR(LogGamma(1), 0, 1e-9);
    // The test expects LogGamma to return 0 at 0, while a negative argument gives MissingValue.
    EXPECT_EQ(LogGamma(0), 0);
}

TEST(Probability, StudentFCorrelationAndNormal)
{
    const double ts[][2] = {{2.0, 5}, {0.7, 30}, {4.5, 2}, {1.96, 10000}};
    for (const auto& t : ts)
        expectNear(StudentTProb(t[0], t[1]), bm::cdf(bm::complement(bm::students_t(t[1]), t[0])), 1e-7, "t");
    // A t of 0 puts the upper one-sided tail at exactly 0.5.
    EXPECT_EQ(StudentTProb(0, 7), 0.5);

    const double fs[][3] = {{3.2, 3, 10}, {0.8, 5, 20}, {12, 1, 400}, {1.1, 200, 300}};
    for (const auto& f : fs)
        expectNear(FProb(f[0], f[1], f[2]), bm::cdf(bm::complement(bm::fisher_f(f[1], f[2]), f[0])), 1e-7, "F");
    EXPECT_EQ(FProb(0, 3, 10), 1);
    // Small upper tails keep their digits (1 - lower lost everything below 1e-16).
    const double smallTails[][3] = {{60, 3, 200}, {25, 2, 50}, {40, 4, 1000}, {300, 1, 30}, {9, 6, 100}};
    for (const auto& f : smallTails)
        expectNear(FProb(f[0], f[1], f[2]), bm::cdf(bm::complement(bm::fisher_f(f[1], f[2]), f[0])), 1e-7,
                   "small F " + std::to_string(f[0]));
    // The expected tail here is about 1e-27, which only a direct upper-tail computation can
    // represent.
    EXPECT_NEAR(FProb(60, 3, 200), 1.044e-27, 0.001e-27);

    const double r = 0.5;
    // The correlation test uses t = r * sqrt((n - 2) / (1 - r^2)) with n - 2 degrees of freedom.
    // For n = 20 and r = 0.5 that is 0.5 * sqrt(24), about 2.449, with 18 degrees of freedom.
    const double t = r * std::sqrt(18 / (1 - r * r));
    expectNear(CorrelationProb(20, r), bm::cdf(bm::complement(bm::students_t(18), t)), 1e-7, "r");
    // Only |r| enters the statistic, so opposite signs give identical results.
    EXPECT_EQ(CorrelationProb(20, -0.5), CorrelationProb(20, 0.5));
    // Near 1 the t tail still holds; only |r| = 1 itself is certain.
    for (const auto& [n, rr] : {std::pair{3, 0.99995}, {20, 0.99995}, {10, -0.99999}, {500, 0.3}}) {
        const double tt = std::fabs(rr) * std::sqrt((n - 2) / (1 - rr * rr));
        expectNear(CorrelationProb(n, rr), bm::cdf(bm::complement(bm::students_t(n - 2), tt)), 1e-7,
                   "r " + std::to_string(rr) + " n " + std::to_string(n));
    }
    EXPECT_NEAR(CorrelationProb(3, 0.99995), 0.0032, 0.0001);
    EXPECT_EQ(CorrelationProb(5, 1), 0);
    EXPECT_EQ(CorrelationProb(5, -1), 0);

    EXPECT_NEAR(NormalTailProb(0), 0.5, 1e-7);
    EXPECT_NEAR(NormalTailProb(-1.96), 0.025, 1e-4);
    // NormalTailProb uses |z|, so both -1.96 and 1.96 give the upper tail of about 0.025.
    EXPECT_EQ(NormalTailProb(-1.96), NormalTailProb(1.96));
    EXPECT_EQ(NormalTailProb(100.5), 0);
    for (double z : {0.3, 1.0, 2.5, 4.0})
        EXPECT_NEAR(NormalTailProb(z), bm::cdf(bm::complement(bm::normal(), z)), 1e-7);
}

TEST(Probability, ImpossibleArgumentsGiveTheMissingValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double lg = 0;
    const double results[] = {
        ChiSquareProb(0, 5),       ChiSquareProb(-2, 5),
        ChiSquareProb(nan, 1),     StudentTProb(1, 0),
        StudentTProb(nan, 3),      FProb(2, 0, 5),
        FProb(2, 3, -1),           IncompleteBeta(0, 1, 0.5),
        IncompleteBeta(1, 1, 1.5), IncompleteBeta(1, 1, -0.1),
        CorrelationProb(2, 0.5),   CorrelationProb(10, 1.5),
        CorrelationProb(2, 1),     CorrelationProb(2, -1),
        CorrelationProb(1, 0.5),   LogGamma(-1),
        GammaSeries(-1, 1, lg),    GammaContinuedFraction(2, 0, lg),
        PowerOf(-2, 0.5),          PowerOf(0, -1),
        NormalTailProb(nan),       KendallZProb({}, 2),
    };
    // The index in the message points to the table entry that returned something other than
    // MissingValue.
    for (std::size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], MissingValue) << "case " << i;
    EXPECT_EQ(PowerOf(0, 2), 0);
    EXPECT_NEAR(PowerOf(2, 10), 1024, 1e-9);
}

TEST(Probability, KendallWorksInRealArithmetic)
{
    // 100000 cases: N (N - 1) (N - 2) and the pair counts overflow 32 bits.
    const std::int64_t n = 100000;
    TPairCounters c;
    c.TiedPairsX = 3'000'000'000;
    c.TiedPairsY = 2'500'000'000;
    c.TieSumX = 1e14L;
    c.TieSumY = 2e14L;
    c.ConcordantPairs = 1'200'000'000;
    c.DiscordantPairs = 1'100'000'000;
    // u = N(N - 1) and w = N(N - 1)(N - 2), about 1e15. h = w / 3 and l = u / 2, the number of
    // pairs. The variance v combines (h - TieSum) terms over w with (l - TiedPairs) terms over l.
    const long double u = 1e5L * 99999, w = u * 99998, h = w / 3, l = u / 2;
    const long double v = (h - c.TieSumX) * (h - c.TieSumY) / w + (l - 3e9L) * (l - 2.5e9L) / l;
    // The concordant minus discordant count is 1.2e9 - 1.1e9 = 1e8, which is divided by the
    // standard deviation to give z.
    const double z = static_cast<double>(1e8L / std::sqrt(v));
    // EXPECT_DOUBLE_EQ allows only a few ulps, so the function must reach the same z as this long
    // double computation.
    EXPECT_DOUBLE_EQ(KendallZProb(c, n), NormalTailProb(z));
    EXPECT_GT(KendallZProb(c, n), 0);
}
