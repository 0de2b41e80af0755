/*
 * Checks the multidimensional scaling routines against independent computations written out here:
 * pair storage in Dissimilarities, Smacof with and without isotonic fit, pool-adjacent-violators,
 * the Pearson map correlation, random and classical starts, the R² hill climb, and ComputeMap's
 * refusal of values it cannot map. The helpers in the anonymous namespace make dissimilarities
 * from seeded random points and seeded random starts. They also give reference versions of stress
 * and of pooling for the library results to be compared with. Every test draws its data from fixed
 * seeds, so each run repeats exactly.
 */
#include "analysis/MultidimensionalScaling.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace analysis;

namespace {

// Dissimilarities of random points in `dims` dimensions, with some noise.
Dissimilarities fromPoints(int n, int dims, unsigned seed, double noise = 0)
{
    // Axis k is scaled by k + 1, so with dims 3 the axes spread over (-1, 1), (-2, 2) and (-3, 3)
    // and the leading directions are distinct.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd p(n, dims);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < dims; ++k) p(i, k) = u(gen) * (k + 1);
    Dissimilarities d(n);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) d.set(i, j, (p.row(i) - p.row(j)).norm() * (1 + noise * u(gen)));
    return d;
}

Configuration randomConfig(int n, int dims, std::int32_t seed)
{
    Configuration x(n, dims);
    // The same seed always gives the same start, so tests that rerun Smacof from randomConfig with
    // one seed restart from identical coordinates.
    MapRandom random(seed);
    RandomStart(x, random);
    return x;
}

// Stress written out from its definition, over the full matrices.
double stressByDefinition(const Dissimilarities& delta, const Configuration& x)
{
    // Stress here is sqrt(sum (d - delta)^2 / sum d^2), normalised by the map's own distances, not
    // by the dissimilarities.
    double num = 0, den = 0;
    for (int i = 0; i < x.items; ++i)
        for (int j = 0; j < i; ++j) {
            double d = 0;
            for (int k = 0; k < x.dims; ++k) d += (x.at(i, k) - x.at(j, k)) * (x.at(i, k) - x.at(j, k));
            d = std::sqrt(d);
            num += (d - delta.get(i, j)) * (d - delta.get(i, j));
            den += d * d;
        }
    // When all points coincide every d is 0, so den is 0 and the stress is taken as 0; the
    // coincident-points test relies on this.
    return den > 0 ? std::sqrt(num / den) : 0;
}

// Pool-adjacent-violators as a backward pooling loop, the plain way.
std::vector<double> poolBackwards(std::vector<double> y)
{
    for (std::size_t p = 1; p < y.size(); ++p) {
        // Everything before p is already nondecreasing, so only a drop at p needs pooling.
        if (!(y[p - 1] > y[p])) continue;
        double sum = y[p];
        int count = 1;
        std::size_t q = p;
        double mean = sum;
        // The block grows to the left until the value before it is no larger than the block mean.
        // Earlier pooled values already equal their block means, so adding them one by one keeps
        // the sums right. For {1, 3, 2, 4}, p = 2 gives sum 5 over two values, mean 2.5 >= 1, and
        // y becomes {1, 2.5, 2.5, 4}.
        while (q > 0) {
            --q;
            sum += y[q];
            ++count;
            mean = sum / count;
            if (q == 0 || y[q - 1] <= mean) break;
        }
        for (std::size_t r = q; r <= p; ++r) y[r] = mean;
    }
    return y;
}

} // namespace

TEST(Dissimilarities, UpperRowsOfTheMapFileBecomeAbsolutePairs)
{
    // pairs (1,2) (1,3) (2,3) as stored, 0-based (0,1) (0,2) (1,2)
    const auto d = Dissimilarities::fromUpperRows(3, {0.5, -0.25, 0.75});
    EXPECT_EQ(d.pairCount(), 3u);
    EXPECT_EQ(d.get(0, 1), 0.5);
    EXPECT_EQ(d.get(2, 0), 0.25);
    EXPECT_EQ(d.get(1, 2), 0.75);
    EXPECT_EQ(d.get(1, 1), 0);
    // pairs() lists the lower triangle row by row, which is a different order from the upper rows
    // it was built from.
    EXPECT_EQ(d.pairs(), (std::vector<double>{0.5, 0.25, 0.75})); // (1,0) (2,0) (2,1)
}

TEST(Smacof, StressNeverIncreasesInEitherFit)
{
    const Dissimilarities delta = fromPoints(15, 3, 5, 0.3);
    for (const FitMode fit : {FitMode::None, FitMode::Isotonic}) {
        double last = 1e300;
        // Each k restarts from the same start, and the 1e-300 tolerance keeps Smacof from stopping
        // early, so r.stress for k is the stress after exactly k iterations and the sequence must
        // not rise.
        for (int k = 1; k <= 40; ++k) {
            Configuration x = randomConfig(15, 2, 77);
            const SmacofResult r = Smacof(delta, x, k, 1e-300, 6, fit, false);
            ASSERT_TRUE(r.error.empty());
            EXPECT_EQ(r.iterations, k);
            EXPECT_LE(r.stress, last + 1e-12) << "iteration " << k << " fit " << static_cast<int>(fit);
            // Only the unfitted run is compared with the definition; with isotonic fit the
            // reported stress is taken against fitted values, not raw dissimilarities.
            if (fit == FitMode::None) { // (the pass's square root is good to about 1e-11)
                EXPECT_NEAR(r.stress, stressByDefinition(delta, x), 1e-9);
            }
            last = r.stress;
        }
    }
}

TEST(Smacof, MaxIterZeroKeepsTheStartAndOneRunsOneGuttmanTransform)
{
    const Dissimilarities delta = fromPoints(8, 2, 9, 0.2);
    const Configuration start = randomConfig(8, 2, 4711);
    Configuration x = start;
    // With zero iterations x must come back untouched and the stress must be that of the start.
    SmacofResult r = Smacof(delta, x, 0, 1e-6, 6, FitMode::None, false);
    EXPECT_EQ(x.x, start.x);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_NEAR(r.stress, stressByDefinition(delta, start), 1e-9);

    // X1 = (1/n) B X0 with b_ij = -delta/d, b_ii = -(sum of the row), by matrices.
    const int n = 8;
    Eigen::MatrixXd X0(n, 2), B = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) X0(i, k) = start.at(i, k);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j) B(i, j) = -delta.get(i, j) / (X0.row(i) - X0.row(j)).norm();
    // B(i, i) is still 0 when the row is summed, so the diagonal becomes the negated sum of the
    // off-diagonal entries, as the Guttman transform needs.
    for (int i = 0; i < n; ++i) B(i, i) = -B.row(i).sum();
    const Eigen::MatrixXd X1 = B * X0 / n;
    std::vector<std::string> lines;
    ScalingFeedback feedback;
    feedback.status = [&](const std::string& text, bool) { lines.push_back(text); };
    // x still equals start here, because the zero-iteration run did not move it.
    r = Smacof(delta, x, 1, 1e-6, 6, FitMode::None, false, feedback);
    EXPECT_EQ(r.iterations, 1);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_NEAR(x.at(i, k), X1(i, k), 1e-9);
    // One iteration gives exactly one status line, of the form "Stress = ...     Iteration = 1".
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Stress = ", 0), 0u);
    EXPECT_NE(lines[0].find("     Iteration = 1"), std::string::npos);
}

TEST(Smacof, RecoversAPlanarConfiguration)
{
    // Exact planar distances (noise 0) can be reproduced in two dimensions, so a long run must
    // bring stress near zero and the correlation near 1.
    const Dissimilarities delta = fromPoints(30, 2, 3);
    Configuration x = randomConfig(30, 2, 12);
    const SmacofResult r = Smacof(delta, x, 3000, 1e-12, 9, FitMode::None, false);
    EXPECT_LT(r.stress, 1e-3);
    const auto R = MapCorrelation(delta, x);
    ASSERT_TRUE(R);
    EXPECT_GT(*R, 0.999);
}

TEST(Smacof, StopEndsTheIterations)
{
    const Dissimilarities delta = fromPoints(20, 3, 1, 0.5);
    Configuration x = randomConfig(20, 3, 1);
    int polls = 0;
    ScalingFeedback feedback;
    // The callback answers true on its fourth call. The run must report it stopped, and it may
    // complete at most four iterations.
    feedback.stopRequested = [&] { return ++polls >= 4; };
    const SmacofResult r = Smacof(delta, x, 500, 1e-300, 6, FitMode::None, false, feedback);
    EXPECT_TRUE(r.stopped);
    EXPECT_LE(r.iterations, 4);
}

TEST(Smacof, AnimationRedrawsEveryIterationOtherwiseEveryTwentyFifth)
{
    const Dissimilarities delta = fromPoints(10, 2, 2, 0.4);
    for (const bool animation : {true, false}) {
        Configuration x = randomConfig(10, 2, 3);
        int displays = 0;
        ScalingFeedback feedback;
        feedback.display = [&] { ++displays; };
        Smacof(delta, x, 50, 1e-300, 6, FitMode::None, animation, feedback);
        // Animation redraws after each of the 50 iterations; without it the display is called
        // twice, after iterations 25 and 50.
        EXPECT_EQ(displays, animation ? 50 : 2);
    }
}

TEST(PoolAdjacentViolators, AgainstBackwardPooling)
{
    // The empty and one-element cases check that nothing is read out of range.
    const std::vector<std::vector<double>> cases = {
        {},
        {1},
        {1, 2, 2, 3, 7},             // ordered: unchanged
        {3, 1},                      // one pool
        {1, 3, 2, 4},                // middle pool
        {5, 4, 3, 2, 1},             // everything pooled
        {1, 4, 4, 0, 6, 5, 5, 2, 9}, // pools that grow across earlier pools
    };
    for (auto y : cases) {
        const auto expected = poolBackwards(y);
        PoolAdjacentViolators(y);
        ASSERT_EQ(y.size(), expected.size());
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_DOUBLE_EQ(y[i], expected[i]);
        for (std::size_t i = 1; i < y.size(); ++i) EXPECT_LE(y[i - 1], y[i]);
    }
    std::mt19937 gen(8);
    std::uniform_real_distribution<double> u(0, 10);
    std::vector<double> y(500);
    for (double& v : y) v = u(gen);
    const auto expected = poolBackwards(y);
    PoolAdjacentViolators(y);
    // The random case uses a tolerance rather than DOUBLE_EQ, because the two methods sum the
    // pooled values in different orders.
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], expected[i], 1e-9);
}

TEST(MapCorrelation, CoincidentPointsGiveStressZeroAndNoCorrelation)
{
    const Dissimilarities delta = fromPoints(6, 2, 4);
    Configuration x(6, 2); // every point at the origin
    Configuration before = x;
    // All distances are 0 here, so the weights delta / d have no finite value. The test requires
    // stress 0 and an unmoved map instead of NaN coordinates.
    const SmacofResult r = Smacof(delta, x, 10, 1e-6, 6, FitMode::None, false);
    EXPECT_EQ(r.stress, 0);
    EXPECT_EQ(x.x, before.x); // the Guttman weights are 0
    // With zero variance in the map distances the correlation is absent, and RSquaredText shows it
    // as "n/a".
    EXPECT_FALSE(MapCorrelation(delta, x));
    EXPECT_EQ(RSquaredText(MapCorrelation(delta, x), 4), "n/a");
}

// Pearson's r does not change when the dissimilarities and the map are scaled
// alike. Near the smallest doubles the product of the two variances falls to
// zero (the map's R² once showed "inf"), near the largest it overflows.
TEST(MapCorrelation, TheSameAtEveryScale)
{
    const int n = 8;
    const Dissimilarities delta = fromPoints(n, 2, 5, 0.3);
    const Configuration x = randomConfig(n, 2, 3);
    const auto r = MapCorrelation(delta, x);
    ASSERT_TRUE(r);
    // At 1e-150 each variance is about 1e-300 and their product underflows to 0. At 1e90 the
    // product is about 1e360 and would overflow, so the result must not come from that product
    // taken directly.
    for (const double scale : {1e-150, 1e90}) {
        SCOPED_TRACE(scale);
        Dissimilarities scaledDelta(n);
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) scaledDelta.set(i, j, delta.get(i, j) * scale);
        Configuration scaledX = x;
        for (double& v : scaledX.x) v *= scale;
        const auto scaled = MapCorrelation(scaledDelta, scaledX);
        ASSERT_TRUE(scaled);
        EXPECT_NEAR(*scaled, *r, 1e-9);
    }
}

TEST(MapCorrelation, PearsonOverTheRealPairsOnly)
{
    const Dissimilarities delta = fromPoints(12, 3, 6, 0.5);
    const Configuration x = randomConfig(12, 2, 99);
    // 12 items give 12 * 11 / 2 = 66 pairs; the diagonal is excluded.
    Eigen::VectorXd a(66), d(66);
    int p = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j, ++p) {
            a(p) = delta.get(i, j);
            d(p) = x.distance(i, j);
        }
    const Eigen::VectorXd ca = a.array() - a.mean();
    const Eigen::VectorXd cd = d.array() - d.mean();
    // The reference is Pearson's r of the centred vectors. The dissimilarities come from three
    // dimensions and the map has two, so r is below 1.
    const double expected = ca.dot(cd) / (ca.norm() * cd.norm());
    const auto r = MapCorrelation(delta, x);
    ASSERT_TRUE(r);
    EXPECT_NEAR(*r, expected, 1e-12);
}

TEST(RandomStart, SameSeedSameMapOnAnyMachine)
{
    // The start is std::mt19937's raw output mapped by x / 2^32.
    Configuration x = randomConfig(3, 2, 4711);
    std::mt19937 reference(4711u);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k) EXPECT_DOUBLE_EQ(x.at(i, k), 10 * (reference() / 4294967296.0) - 5);
    // Two whole maps with one typed seed: the same coordinates and history.
    const Dissimilarities delta = fromPoints(10, 2, 8, 0.2);
    MapOptions options;
    options.seed = 4711;
    options.maxIterations = 50;
    MapRandom random;
    Configuration a, b;
    // Both maps share one MapRandom object. Matching results show that the typed seed, not the
    // object's earlier state, decides the start.
    const MapResult first = ComputeMap(delta, options, random, a);
    const MapResult second = ComputeMap(delta, options, random, b);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(first.historyLine, second.historyLine);
    EXPECT_EQ(first.seedUsed, 4711);
    EXPECT_NE(first.historyLine.find("2D - Stress: "), std::string::npos);
    EXPECT_NE(first.historyLine.find("  Seed: 4711"), std::string::npos);
    EXPECT_NE(first.statusLine.find("    R² = "), std::string::npos);
}

TEST(ClassicalStart, ColumnsAreTheLeadingEigenvectors)
{
    const int n = 9;
    const Dissimilarities delta = fromPoints(n, 3, 21, 0.1);
    Configuration x(n, 3);
    MapRandom random(1);
    // Each column must match the eigenvector of the k-th largest root of the double-centred
    // -delta^2 / 2. The solver sorts roots ascending, hence column n - 1 - k, and the sign is
    // free, hence the absolute dot product.
    ASSERT_TRUE(ClassicalStart(delta, x, 500, 1e-10, random));
    Eigen::MatrixXd b(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b(i, j) = -0.5 * delta.get(i, j) * delta.get(i, j);
    const Eigen::MatrixXd c = Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / n);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(c * b * c);
    for (int k = 0; k < 3; ++k) {
        Eigen::VectorXd v(n);
        for (int i = 0; i < n; ++i) v(i) = x.at(i, k);
        const Eigen::VectorXd e = oracle.eigenvectors().col(n - 1 - k);
        EXPECT_NEAR(std::abs(v.normalized().dot(e)), 1.0, 1e-6) << k;
        // Each column is scaled so that its largest absolute component is exactly 1.
        EXPECT_NEAR(v.cwiseAbs().maxCoeff(), 1.0, 1e-12);
    }
}

// Points spread alike on two axes give two nearly equal leading roots: both
// columns are still eigenvectors (none falls back to random numbers).
TEST(ClassicalStart, CloseLeadingRootsGiveBothEigenvectors)
{
    const int n = 300;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd p(n, 3);
    // The first two axes have equal spread and the third is a fifth as wide, which makes the two
    // leading roots nearly equal.
    for (int i = 0; i < n; ++i) p.row(i) << u(gen), u(gen), 0.2 * u(gen);
    Dissimilarities delta(n);
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) delta.set(i, j, (p.row(i) - p.row(j)).norm());
    Eigen::MatrixXd b(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b(i, j) = -0.5 * delta.get(i, j) * delta.get(i, j);
    const Eigen::MatrixXd c = Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / n);
    const Eigen::MatrixXd centred = c * b * c;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(centred);
    const Eigen::VectorXd roots = oracle.eigenvalues();
    ASSERT_LT((roots(n - 1) - roots(n - 2)) / roots(n - 1), 0.1); // close, as meant

    Configuration x(n, 2);
    MapRandom random(1);
    ASSERT_TRUE(ClassicalStart(delta, x, 1000, 1e-8, random));
    const Eigen::MatrixXd top = oracle.eigenvectors().rightCols(2);
    for (int k = 0; k < 2; ++k) {
        Eigen::VectorXd v(n);
        for (int i = 0; i < n; ++i) v(i) = x.at(i, k);
        v.normalize();
        // Close roots leave the vectors only loosely fixed, so the check uses the residual
        // relative to the largest root and membership in the leading plane, not a match with a
        // particular eigenvector.
        EXPECT_LT((centred * v - roots(n - 1 - k) * v).norm(), 1e-6 * roots(n - 1)) << k;
        EXPECT_NEAR((top.transpose() * v).norm(), 1.0, 1e-9) << k; // inside the leading plane
    }
}

TEST(RsqClimb, RaisesRKeepsItsSumsRightAndCentres)
{
    const Dissimilarities delta = fromPoints(25, 3, 31, 0.3);
    Configuration x = randomConfig(25, 2, 5);
    RsqClimb climb(delta, x);
    const double before = climb.r();
    // The climb's initial r must be the same Pearson correlation that MapCorrelation computes.
    EXPECT_NEAR(before, *MapCorrelation(delta, x), 1e-12);
    std::int32_t moves = 0;
    int improvements = 0;
    for (const RsqPass& p : RsqPasses2D(5.0, 25)) climb.pass(p.step, p.gain, moves, {}, [&] { ++improvements; });
    EXPECT_GT(climb.r(), before + 0.1);
    // The climb updates its sums move by move; recomputing from scratch must agree, or drift would
    // go unnoticed.
    EXPECT_NEAR(climb.r(), *MapCorrelation(delta, x), 1e-9); // incremental sums agree
    EXPECT_GE(moves, 5 * 25);
    EXPECT_GT(improvements, 0);
    for (int k = 0; k < 2; ++k) {
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < 25; ++i) {
            lo = std::min(lo, x.at(i, k));
            hi = std::max(hi, x.at(i, k));
        }
        // After the climb each axis is centred on its range: the minimum and maximum are symmetric
        // about 0.
        EXPECT_NEAR(lo + hi, 0, 1e-12);
    }
}

TEST(RsqClimb, PassScheduleByTheNumberOfItems)
{
    const auto small = RsqPasses2D(3, 30);
    ASSERT_EQ(small.size(), 5u);
    EXPECT_DOUBLE_EQ(small[0].step, 1);
    EXPECT_DOUBLE_EQ(small[4].step, 3.0 / 50);
    EXPECT_DOUBLE_EQ(small[2].gain, 0.0001);
    EXPECT_DOUBLE_EQ(small[3].gain, 0.00001);
    // The number of items changes the gains: at 30 items the fourth gain is 1e-5, at 31 it is
    // 1e-4.
    EXPECT_DOUBLE_EQ(RsqPasses2D(3, 31)[3].gain, 0.0001);
    const auto three = RsqPasses3D(1000, 10);
    ASSERT_EQ(three.size(), 4u);
    EXPECT_DOUBLE_EQ(three[0].step, 1);
    EXPECT_DOUBLE_EQ(three[3].step, 0.1);
    EXPECT_DOUBLE_EQ(three[2].gain, 0.00001);
}

// A dissimilarity that is not a finite number, or one too large for the sums
// of squares, gives a message naming the pair and no map, from a random and
// from a classical start, and from the iterations alone.
TEST(ComputeMap, RefusesDissimilaritiesItCannotMap)
{
    const struct {
        double value;
        const char* says;
    } bad[] = {{HUGE_VAL, "(inf) is not a finite number"},
               {std::nan(""), "(nan) is not a finite number"},
               {1e160, "(1e+160) is too large"}};
    for (const auto& b : bad)
        for (bool classic : {false, true}) {
            SCOPED_TRACE(std::string(b.says) + (classic ? " classic" : " random"));
            Dissimilarities d = fromPoints(6, 2, 40);
            // The pair is set 0-based as (4, 2) and must be reported 1-based, smaller item first,
            // as items 3 and 5.
            d.set(4, 2, b.value);
            MapOptions options;
            options.classic = classic;
            options.seed = 3;
            MapRandom random;
            Configuration config;
            const MapResult r = ComputeMap(d, options, random, config);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error.find("The dissimilarity of items 3 and 5 "), 0u) << r.error;
            EXPECT_NE(r.error.find(b.says), std::string::npos) << r.error;
            EXPECT_TRUE(r.statusLine.empty());

            Configuration x = randomConfig(6, 2, 5);
            // Smacof must refuse the value by itself, in both fit modes, and leave the start
            // coordinates finite.
            const SmacofResult s = Smacof(d, x, 50, 1e-6, 6, classic ? FitMode::Isotonic : FitMode::None, false);
            EXPECT_NE(s.error.find(b.says), std::string::npos) << s.error;
            for (double v : x.x) EXPECT_TRUE(std::isfinite(v));
        }
    // Just below the limit the map is made, and finite.
    Dissimilarities d = fromPoints(6, 2, 41);
    d.set(4, 2, 0.5e100);
    MapOptions options;
    options.seed = 3;
    MapRandom random;
    Configuration config;
    const MapResult r = ComputeMap(d, options, random, config);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(std::isfinite(r.stress));
}
