#include "analysis/SubspaceIteration.h"

#include "tests/analysis/EigenOracle.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

using analysis::LeadingSymmetricEigenpairs;
using analysis::SubspaceFeedback;
using analysis::SubspaceResult;

namespace {

using eigentest::flat;
using eigentest::vec;

// Q diag(roots) Q' with a random orthogonal Q: a symmetric matrix whose
// spectrum is known exactly. Roots not given are small noise in (-0.1, 0.1).
Eigen::MatrixXd withRoots(int n, const std::vector<double>& leading, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd g(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) g(i, j) = u(gen);
    const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(g).householderQ();
    Eigen::VectorXd d(n);
    for (int i = 0; i < n; ++i)
        d(i) = i < static_cast<int>(leading.size()) ? leading[static_cast<std::size_t>(i)] : 0.1 * u(gen);
    return q * d.asDiagonal() * q.transpose();
}

// The double-centred matrix of -d^2/2 of random points with the given spreads per axis.
Eigen::MatrixXd centred(int n, const std::vector<double>& spreads, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd p(n, static_cast<Eigen::Index>(spreads.size()));
    for (int i = 0; i < n; ++i)
        for (std::size_t k = 0; k < spreads.size(); ++k) p(i, static_cast<Eigen::Index>(k)) = u(gen) * spreads[k];
    Eigen::MatrixXd a(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = -0.5 * (p.row(i) - p.row(j)).squaredNorm();
    const Eigen::MatrixXd j = Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / n);
    return j * a * j;
}

// The k largest roots from the oracle, largest first.
std::vector<std::pair<double, Eigen::VectorXd>> oracle(const Eigen::MatrixXd& a, int k)
{
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(a);
    std::vector<std::pair<double, Eigen::VectorXd>> top;
    for (Eigen::Index i = a.rows() - 1; i >= a.rows() - k; --i)
        top.emplace_back(es.eigenvalues()(i), es.eigenvectors().col(i));
    return top;
}

} // namespace

// Close, equal and negative leading roots, against Eigen's dense solver: the
// roots, the residual ||A v - lambda v||, orthogonality, the scaling to a
// largest component of +1, and the vectors themselves where the gap to the
// next root makes them well defined.
TEST(SubspaceIteration, LeadingPairsAgainstEigen)
{
    struct Case {
        const char* name;
        Eigen::MatrixXd a;
        int k;
        bool uniqueVectors; // the k-th root is apart from the (k+1)-th, and so are the first k among themselves
    };
    const Case cases[] = {
        {"separated", withRoots(120, {9, 5, 2}, 1), 3, true},
        {"close leading pair", withRoots(200, {10, 9.99, 4}, 2), 2, true},
        {"three close leading roots", withRoots(200, {10, 9.995, 9.99, 1}, 3), 3, true},
        {"equal leading pair", withRoots(150, {7, 7, 3}, 4), 2, false},
        {"large negative root", withRoots(100, {6, -5, 2}, 5), 2, true},
        {"negative roots crowding the block", withRoots(120, {8, -7, -6.5, -6, 5, 1}, 9), 2, true},
        {"negative roots crowding, three wanted", withRoots(120, {-9, 8, -7, -6.5, -6, 5, 4}, 10), 3, true},
        {"centred, equal spreads", centred(300, {1, 1, 0.3}, 6), 2, false},
        {"centred, close spreads", centred(250, {1, 0.98, 0.97, 0.2}, 7), 3, true},
        {"random symmetric", withRoots(80, {}, 8), 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.a.rows());
        const SubspaceResult r = LeadingSymmetricEigenpairs(flat(c.a), n, c.k, 1e-11, 5000);
        EXPECT_TRUE(r.converged);
        ASSERT_EQ(r.values.size(), static_cast<std::size_t>(c.k));
        ASSERT_EQ(r.vectors.size(), static_cast<std::size_t>(c.k));
        const auto expected = oracle(c.a, c.k);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> all(c.a, Eigen::EigenvaluesOnly);
        const double scale = all.eigenvalues().cwiseAbs().maxCoeff();
        for (int i = 0; i < c.k; ++i) {
            SCOPED_TRACE(i);
            const auto I = static_cast<std::size_t>(i);
            EXPECT_NEAR(r.values[I], expected[I].first, 1e-9 * scale);
            const Eigen::VectorXd v = vec(r.vectors[I]);
            EXPECT_DOUBLE_EQ(v.maxCoeff(), 1.0);
            EXPECT_LE(v.minCoeff(), 1.0);
            const Eigen::VectorXd u = v.normalized();
            EXPECT_LT((c.a * u - r.values[I] * u).norm(), 1e-9 * scale);
            for (int j = 0; j < i; ++j)
                EXPECT_NEAR(u.dot(vec(r.vectors[static_cast<std::size_t>(j)]).normalized()), 0.0, 1e-8);
            if (c.uniqueVectors) {
                EXPECT_NEAR(std::abs(u.dot(expected[I].second)), 1.0, 1e-8);
            }
        }
    }
}

// Tiny, rank-deficient and zero matrices; numEigen clamped to the order.
TEST(SubspaceIteration, SmallAndDegenerateMatrices)
{
    {
        const SubspaceResult r = LeadingSymmetricEigenpairs({4.0}, 1, 2, 1e-12, 10);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_DOUBLE_EQ(r.values[0], 4.0);
        EXPECT_DOUBLE_EQ(r.vectors[0][0], 1.0);
    }
    {
        // n = 3, k = 2: the block is the whole space (found in one step).
        const Eigen::MatrixXd a = withRoots(3, {3, -2, 1}, 11);
        const SubspaceResult r = LeadingSymmetricEigenpairs(flat(a), 3, 2, 1e-12, 10);
        EXPECT_TRUE(r.converged);
        EXPECT_EQ(r.iterations, 1);
        EXPECT_NEAR(r.values[0], 3, 1e-12);
        EXPECT_NEAR(r.values[1], 1, 1e-12);
    }
    {
        // Rank 2 (points on a plane) with three pairs asked for: the third root is 0.
        const Eigen::MatrixXd a = centred(40, {1, 0.5}, 12);
        const SubspaceResult r = LeadingSymmetricEigenpairs(flat(a), 40, 3, 1e-10, 100);
        EXPECT_TRUE(r.converged);
        const auto expected = oracle(a, 2);
        EXPECT_NEAR(r.values[0], expected[0].first, 1e-9 * expected[0].first);
        EXPECT_NEAR(r.values[1], expected[1].first, 1e-9 * expected[0].first);
        EXPECT_NEAR(r.values[2], 0.0, 1e-9 * expected[0].first);
    }
    {
        const SubspaceResult r = LeadingSymmetricEigenpairs(std::vector<double>(25, 0.0), 5, 2, 1e-8, 100);
        EXPECT_TRUE(r.converged);
        EXPECT_EQ(r.iterations, 1);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r.values[static_cast<std::size_t>(i)], 0.0);
            EXPECT_EQ(vec(r.vectors[static_cast<std::size_t>(i)]).norm(), 0.0); // a zero root: no vector
        }
    }
    EXPECT_TRUE(LeadingSymmetricEigenpairs({}, 0, 2, 1e-8, 10).values.empty());
    EXPECT_TRUE(LeadingSymmetricEigenpairs({1, 2, 3}, 2, 1, 1e-8, 10).values.empty()); // too few cells
}

// A value that is not a finite number is refused, not "converged" with NaN
// roots; a matrix of huge or tiny values gives its roots at its own scale.
TEST(SubspaceIteration, NonFiniteRefusedAndExtremeScalesKept)
{
    for (double bad : {std::nan(""), HUGE_VAL}) {
        Eigen::MatrixXd a = withRoots(3, {3, 2, 1}, 13);
        a(1, 2) = a(2, 1) = bad;
        const SubspaceResult r = LeadingSymmetricEigenpairs(flat(a), 3, 2, 1e-10, 100);
        EXPECT_FALSE(r.converged);
        EXPECT_TRUE(r.values.empty());
        EXPECT_NE(r.error.find("row 2, column 3"), std::string::npos) << r.error;
    }
    {
        // Roots 2 x DBL_MAX and 0: the first is beyond the doubles.
        const SubspaceResult r = LeadingSymmetricEigenpairs(std::vector<double>(4, DBL_MAX), 2, 1, 1e-10, 100);
        EXPECT_FALSE(r.converged);
        EXPECT_NE(r.error.find("too large"), std::string::npos) << r.error;
    }
    for (double scale : {1e250, 1e-250}) {
        const Eigen::MatrixXd a = withRoots(30, {5, 3, 2}, 14) * scale;
        const SubspaceResult r = LeadingSymmetricEigenpairs(flat(a), 30, 2, 1e-10, 500);
        EXPECT_TRUE(r.converged) << scale;
        ASSERT_EQ(r.values.size(), 2u);
        EXPECT_NEAR(r.values[0] / scale, 5, 1e-8);
        EXPECT_NEAR(r.values[1] / scale, 3, 1e-8);
    }
}

// The same matrix gives the same bits; the cap and Stop end the run with the
// estimates so far; progress names the first pair still open.
TEST(SubspaceIteration, DeterministicCappedAndStoppable)
{
    const Eigen::MatrixXd a = withRoots(150, {10, 9.9999, 9.9998, 9.9997, 9.9996}, 21);
    const std::vector<double> cells = flat(a);
    const SubspaceResult first = LeadingSymmetricEigenpairs(cells, 150, 2, 1e-10, 40);
    const SubspaceResult second = LeadingSymmetricEigenpairs(cells, 150, 2, 1e-10, 40);
    EXPECT_EQ(first.values, second.values);
    EXPECT_EQ(first.vectors, second.vectors);

    // Five roots within 1e-5 and a block of four: slow on purpose.
    EXPECT_FALSE(first.converged);
    EXPECT_EQ(first.iterations, 40);
    EXPECT_NEAR(first.values[0], 10, 1e-3); // still estimates of the leading roots
    std::vector<std::pair<int, int>> progress;
    int polls = 0;
    SubspaceFeedback feedback;
    feedback.stopRequested = [&] { return ++polls == 12; };
    feedback.progress = [&](int pair, int iteration) { progress.emplace_back(pair, iteration); };
    const SubspaceResult stopped = LeadingSymmetricEigenpairs(cells, 150, 2, 1e-10, 1000, feedback);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.iterations, 12);
    ASSERT_EQ(stopped.values.size(), 2u);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 5}, {1, 10}}));
}
