#include "analysis/EigenSolver.h"

#include "foundation/HugeArrays.h"

#include "tests/analysis/EigenOracle.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using analysis::ComputeEigenvectors;
using analysis::EigenError;

namespace {

using eigentest::flat;
using eigentest::vec;

// The double-centred matrix of squared distances of random points (as the
// classical start builds it), or a random symmetric matrix.
Eigen::MatrixXd testMatrix(int n, unsigned seed, bool centred)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd a(n, n);
    if (centred) {
        Eigen::MatrixXd p(n, 4);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k) p(i, k) = u(gen) * (4 - k); // distinct spreads: well separated eigenvalues
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a(i, j) = -0.5 * (p.row(i) - p.row(j)).squaredNorm();
        const Eigen::MatrixXd j = Eigen::MatrixXd::Identity(n, n) - Eigen::MatrixXd::Constant(n, n, 1.0 / n);
        return j * a * j;
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k <= i; ++k) a(i, k) = a(k, i) = u(gen);
    return a;
}

} // namespace

TEST(EigenSolver, RandomSymmetricMatricesAgainstEigen)
{
    struct Case {
        int n;
        int k;
        bool centred;
    };
    const Case cases[] = {{3, 2, true},  {4, 3, true},  {6, 3, true},  {12, 2, true}, {40, 3, true},
                          {5, 5, false}, {8, 3, false}, {3, 3, false}, {2, 2, false}};
    unsigned seed = 11;
    for (const Case& c : cases) {
        const Eigen::MatrixXd a = testMatrix(c.n, ++seed, c.centred);
        const auto r = ComputeEigenvectors(flat(a), c.n, 1e-12, 20000, c.k);
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " k=" << c.k << " centred=" << c.centred);
        ASSERT_EQ(r.error, EigenError::None);
        ASSERT_EQ(r.values.size(), static_cast<std::size_t>(c.k));
        // Eigen's values by magnitude, largest first.
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(a);
        std::vector<double> expected(oracle.eigenvalues().data(), oracle.eigenvalues().data() + c.n);
        std::sort(expected.begin(), expected.end(), [](double x, double y) { return std::abs(x) > std::abs(y); });
        const double norm = a.norm();
        for (int j = 0; j < c.k; ++j) {
            const Eigen::VectorXd v = vec(r.vectors[static_cast<std::size_t>(j)]);
            EXPECT_NEAR(v.cwiseAbs().maxCoeff(), 1.0, 1e-12); // largest component 1
            EXPECT_LT((a * v - r.values[static_cast<std::size_t>(j)] * v).norm(), 1e-6 * norm * v.norm()) << j;
            // Every value is one of the spectrum; for the double-centred matrices of
            // the classical start (no large negative values) the leading ones in order.
            const double value = r.values[static_cast<std::size_t>(j)];
            if (c.centred) EXPECT_NEAR(value, expected[static_cast<std::size_t>(j)], 1e-6 * norm) << j;
            else EXPECT_LT((oracle.eigenvalues().array() - value).abs().minCoeff(), 1e-6 * norm) << j;
            for (int i = 0; i < j; ++i) {
                const Eigen::VectorXd w = vec(r.vectors[static_cast<std::size_t>(i)]);
                EXPECT_LT(std::abs(v.dot(w)) / (v.norm() * w.norm()), 1e-5) << i << " " << j;
            }
        }
    }
}

TEST(EigenSolver, SmallAndSpecialMatrices)
{
    // 2 x 2: the closed form only, the larger root first.
    auto r = ComputeEigenvectors({2, 1, 1, 2}, 2, 1e-8, 100, 2);
    ASSERT_EQ(r.error, EigenError::None);
    EXPECT_DOUBLE_EQ(r.values[0], 3);
    EXPECT_DOUBLE_EQ(r.values[1], 1);
    EXPECT_EQ(r.vectors[0], (std::vector<double>{1, 1}));
    EXPECT_EQ(r.vectors[1], (std::vector<double>{1, -1}));
    EXPECT_EQ(r.iterations[0], 0);

    r = ComputeEigenvectors({5}, 1, 1e-8, 100, 1);
    EXPECT_EQ(r.values, std::vector<double>{5});
    EXPECT_EQ(r.vectors[0], std::vector<double>{1});

    // A zero matrix: eigenvalue 0 at the first iteration.
    r = ComputeEigenvectors(std::vector<double>(9, 0.0), 3, 1e-8, 100, 1);
    EXPECT_EQ(r.error, EigenError::None);
    EXPECT_EQ(r.values[0], 0);
    EXPECT_EQ(r.iterations[0], 1);

    // More pairs than the order: nothing computed.
    r = ComputeEigenvectors({1, 0, 0, 1}, 2, 1e-8, 100, 3);
    EXPECT_EQ(r.error, EigenError::PairCount);
    EXPECT_TRUE(r.values.empty());

    // A rotation: complex roots, the values stay 0.
    r = ComputeEigenvectors({0, -1, 1, 0}, 2, 1e-8, 100, 2);
    EXPECT_EQ(r.error, EigenError::Complex);
    EXPECT_EQ(r.values, (std::vector<double>{0, 0}));

    // Bad input, in the order of precedence.
    EXPECT_EQ(ComputeEigenvectors({}, 0, 0, 0, 0).error, EigenError::Dimension);
    EXPECT_EQ(ComputeEigenvectors({1}, 1, 0, 0, 0).error, EigenError::PairCount);
    EXPECT_EQ(ComputeEigenvectors({1}, 1, 0, 0, 1).error, EigenError::Iterations);
    EXPECT_EQ(ComputeEigenvectors({1}, 1, 0, 1, 1).error, EigenError::Tolerance);
}

TEST(EigenSolver, ThresholdsFollowTheMatrixScale)
{
    // The same matrix at a tiny scale gives the same vectors and scaled values.
    const Eigen::MatrixXd a = testMatrix(5, 99, true);
    const auto big = ComputeEigenvectors(flat(a), 5, 1e-10, 5000, 3);
    const auto tiny = ComputeEigenvectors(flat(a * 1e-20), 5, 1e-10, 5000, 3);
    ASSERT_EQ(tiny.error, EigenError::None);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(tiny.values[j] * 1e20, big.values[j], 1e-9 * std::abs(big.values[j]));
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(tiny.vectors[j][i], big.vectors[j][i], 1e-8);
    }
}

TEST(EigenSolver, OnlyThePairsAskedForAreWritten)
{
    // n = 3 with 2 pairs and n = 4 with 3: the closed form yields one pair more
    // than asked for; the outputs hold exactly the pairs asked for.
    for (const auto& [n, k] : {std::pair{3, 2}, std::pair{4, 3}}) {
        const Eigen::MatrixXd a = testMatrix(n, 7 + n, true);
        T2dMatrix A(n, n);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) A.Put(i, j, a(i - 1, j - 1));
        T2dMatrix vectors(n, k);
        THugeDoubleArray values(k);
        ASSERT_NO_THROW(ComputeEigenvectors(A, vectors, values, 1e-12, 5000, k));
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(a);
        EXPECT_NEAR(values.Get(1), oracle.eigenvalues()(n - 1), 1e-8);
        EXPECT_NEAR(values.Get(2), oracle.eigenvalues()(n - 2), 1e-8);
        for (int j = 1; j <= k; ++j) {
            Eigen::VectorXd v(n);
            for (int i = 1; i <= n; ++i) v(i - 1) = vectors.Get(i, j);
            EXPECT_LT((a * v - values.Get(j) * v).norm(), 1e-7 * a.norm() * v.norm()) << n << " " << j;
        }
    }
}

TEST(EigenSolver, StopEndsTheRunKeepingThePairsFound)
{
    const Eigen::MatrixXd a = testMatrix(10, 5, true);
    int calls = 0;
    analysis::EigenFeedback feedback;
    feedback.stopRequested = [&] { return ++calls > 3; };
    const auto r = ComputeEigenvectors(flat(a), 10, 1e-14, 100000, 3, feedback);
    EXPECT_EQ(r.values.size(), 3u);
    EXPECT_EQ(r.values[2], 0); // never reached
    EXPECT_LT(calls, 10);
}
