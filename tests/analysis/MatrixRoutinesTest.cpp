// The matrix routines of the discriminant analysis against Eigen: sizes that
// do not fit, the printed table's blocks, the SVD inverse and pseudo-inverse,
// and the symmetric and general symmetric eigen problems (close roots, a
// leading vector orthogonal to the all-ones start, a singular W).
#include "analysis/MatrixRoutines.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace {

using analysis::Matrix;

Matrix fromEigen(const Eigen::MatrixXd& e)
{
    Matrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    for (int r = 1; r <= m.rows(); ++r)
        for (int c = 1; c <= m.cols(); ++c) m(r, c) = e(r - 1, c - 1);
    return m;
}

void expectNear(const Matrix& m, const Eigen::MatrixXd& e, double tolerance)
{
    ASSERT_EQ(m.rows(), e.rows());
    ASSERT_EQ(m.cols(), e.cols());
    for (int r = 1; r <= m.rows(); ++r)
        for (int c = 1; c <= m.cols(); ++c) EXPECT_NEAR(m(r, c), e(r - 1, c - 1), tolerance) << r << "," << c;
}

Eigen::MatrixXd randomMatrix(int rows, int cols, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd m(rows, cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) m(r, c) = u(rng);
    return m;
}

// A symmetric positive definite matrix.
Eigen::MatrixXd randomSpd(int n, unsigned seed)
{
    const Eigen::MatrixXd a = randomMatrix(n + 3, n, seed);
    return a.transpose() * a + 0.1 * Eigen::MatrixXd::Identity(n, n);
}

TEST(MatrixRoutines, SizesAreCheckedAndArithmeticMatches)
{
    const Eigen::MatrixXd a = randomMatrix(3, 4, 1), b = randomMatrix(4, 2, 2), c = randomMatrix(3, 4, 3);
    expectNear(analysis::MatMultiply(fromEigen(a), fromEigen(b)), a * b, 1e-14);
    expectNear(analysis::MatSubtract(fromEigen(a), fromEigen(c)), a - c, 1e-15);
    expectNear(analysis::MatTranspose(fromEigen(a)), a.transpose(), 0);

    EXPECT_THROW(analysis::MatMultiply(fromEigen(a), fromEigen(c)), analysis::MatrixSizeError);
    EXPECT_THROW(analysis::MatSubtract(fromEigen(a), fromEigen(b)), analysis::MatrixSizeError);
    Matrix m(2, 3);
    EXPECT_THROW(m(3, 1), analysis::MatrixSizeError);
    EXPECT_THROW(m(1, 0), analysis::MatrixSizeError);
    EXPECT_THROW(analysis::Vector(2)(3), analysis::MatrixSizeError);
    // No limit of 200.
    Matrix big(250, 250);
    big(250, 250) = 1;
    EXPECT_EQ(analysis::MatTranspose(big)(250, 250), 1);

    Matrix one(1, 1);
    one(1, 1) = 7;
    EXPECT_EQ(analysis::MatTranspose(one)(1, 1), 7);
    EXPECT_EQ(analysis::Sign(-2, 3), -3);
    EXPECT_EQ(analysis::Sign(0, -3), 3);
    EXPECT_EQ(analysis::Max(1, 2), 2);
}

TEST(MatrixRoutines, MatPrintWritesBlocksOfSixColumns)
{
    Matrix m(2, 13);
    std::vector<std::string> cols, rows{"first", "second"};
    for (int c = 1; c <= 13; ++c) {
        cols.push_back("C" + std::to_string(c));
        m(1, c) = c;
        m(2, c) = c / 1000.0;
    }
    std::vector<std::string> lines{"before"};
    analysis::MatPrint(m, lines, cols, rows, "TITLE", true);
    // before, "", TITLE, then 3 blocks of ("", Variables, header, 2 rows, "").
    ASSERT_EQ(lines.size(), 3u + 3 * 6);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "TITLE");
    const auto block = [&](int b) {
        return std::vector<std::string>(lines.begin() + 3 + 6 * b, lines.begin() + 9 + 6 * b);
    };
    EXPECT_EQ(block(0)[1], "          Variables");
    EXPECT_EQ(block(0)[2],
              std::string(19, ' ') + "          C1          C2          C3          C4          C5          C6");
    EXPECT_EQ(block(1)[2],
              std::string(19, ' ') + "          C7          C8          C9         C10         C11         C12");
    EXPECT_EQ(block(2)[2], std::string(19, ' ') + "         C13");
    EXPECT_EQ(block(2)[3], "              first      13.000");
    EXPECT_EQ(block(2)[4], "             second        .013"); // no zero before the separator
    EXPECT_EQ(block(2)[5], "");

    std::vector<std::string> kept;
    analysis::MatPrint(m, kept, cols, rows, "T", false);
    EXPECT_EQ(kept.back(), "");
    EXPECT_EQ(kept[kept.size() - 2], "             second       0.013");
    EXPECT_THROW(analysis::MatPrint(m, kept, rows, rows, "T", false), analysis::MatrixSizeError);
}

TEST(MatrixRoutines, SvdDecomposesAndInverts)
{
    const Eigen::MatrixXd a = randomMatrix(7, 7, 4);
    const analysis::SvdResult svd = analysis::SingularValueDecomposition(fromEigen(a));
    ASSERT_TRUE(svd.converged);
    Eigen::MatrixXd u(7, 7), v(7, 7), w = Eigen::MatrixXd::Zero(7, 7);
    for (int i = 0; i < 7; ++i) {
        w(i, i) = svd.W(i + 1);
        EXPECT_GE(svd.W(i + 1), 0);
        for (int j = 0; j < 7; ++j) {
            u(i, j) = svd.U(i + 1, j + 1);
            v(i, j) = svd.V(i + 1, j + 1);
        }
    }
    EXPECT_LT((u * w * v.transpose() - a).norm(), 1e-13);
    EXPECT_LT((v.transpose() * v - Eigen::MatrixXd::Identity(7, 7)).norm(), 1e-13);
    Eigen::VectorXd ours(7);
    for (int i = 0; i < 7; ++i) ours(i) = svd.W(i + 1);
    std::sort(ours.data(), ours.data() + 7, std::greater<>());
    EXPECT_LT((ours - Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues()).norm(), 1e-13);

    const analysis::InverseResult inv = analysis::MatInverseSVD(fromEigen(a));
    EXPECT_EQ(inv.dropped, 0);
    expectNear(inv.inverse, a.inverse(), 1e-10);

    expectNear(analysis::MatInverseSVD(Matrix::identity(4)).inverse, Eigen::MatrixXd::Identity(4, 4), 1e-15);
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(3, 3);
    d(0, 0) = 2;
    d(2, 2) = 4;
    Eigen::MatrixXd dInv = Eigen::MatrixXd::Zero(3, 3);
    dInv(0, 0) = 0.5;
    dInv(2, 2) = 0.25;
    const analysis::InverseResult dr = analysis::MatInverseSVD(fromEigen(d));
    EXPECT_EQ(dr.dropped, 1);
    expectNear(dr.inverse, dInv, 1e-15);
    EXPECT_THROW(analysis::MatInverseSVD(Matrix(2, 3)), analysis::MatrixSizeError);
}

TEST(MatrixRoutines, CollinearColumnsGiveThePseudoInverse)
{
    // The third column is the sum of the first two, up to rounding.
    Eigen::MatrixXd x = randomMatrix(20, 3, 5);
    x.col(2) = x.col(0) + x.col(1);
    const Eigen::MatrixXd s = x.transpose() * x;
    const analysis::InverseResult r = analysis::MatInverseSVD(fromEigen(s));
    EXPECT_EQ(r.dropped, 1);
    const Eigen::MatrixXd pinv = s.completeOrthogonalDecomposition().pseudoInverse();
    expectNear(r.inverse, pinv, 1e-8 * pinv.norm());
}

TEST(MatrixRoutines, NonConvergenceIsReportedNotWaitedOn)
{
    const analysis::SvdResult svd = analysis::SingularValueDecomposition(fromEigen(randomMatrix(8, 8, 6)), 1);
    EXPECT_FALSE(svd.converged);
    EXPECT_FALSE(analysis::MatInverseSVD(fromEigen(randomMatrix(8, 8, 6)), 1).converged);
}

// The singular values of [a a] and of [a a; a a] are a sqrt(2) and 2a
// (textbook values): near the largest double they are worked out on the
// matrix scaled, given when they fit in a double and refused when not; the
// pseudo-inverse of [a a; a a], 1 / 4a in every cell, holds whichever.
TEST(MatrixRoutines, SingularValuesNearTheLargestDoubleAreScaledOrRefused)
{
    struct Case {
        double a;
        int rows;
        double value; // 0: beyond a double
    };
    const double half = DBL_MAX / 2;
    const Case cases[] = {
        {DBL_MAX, 1, 0},        {half, 1, half * std::sqrt(2.0)},     {DBL_MAX, 2, 0},
        {DBL_MAX / 4, 2, half}, {3e-320, 1, 3e-320 * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " in " + std::to_string(c.rows) + " rows");
        const analysis::SvdResult svd = analysis::SingularValueDecomposition(Matrix(c.rows, 2, c.a));
        for (int k = 1; k <= 2; ++k) EXPECT_TRUE(std::isfinite(svd.W(k)));
        if (c.value == 0) {
            EXPECT_NE(svd.error.find("too large to hold in a double"), std::string::npos) << svd.error;
            continue;
        }
        EXPECT_TRUE(svd.error.empty()) << svd.error;
        EXPECT_TRUE(svd.converged);
        EXPECT_NEAR(std::max(svd.W(1), svd.W(2)), c.value, 1e-14 * c.value + 0x1p-1074);
        EXPECT_LE(std::min(svd.W(1), svd.W(2)), 1e-14 * c.value + 0x1p-1074);
    }
    const analysis::InverseResult inv = analysis::MatInverseSVD(Matrix(2, 2, DBL_MAX));
    EXPECT_TRUE(inv.error.empty()) << inv.error;
    EXPECT_EQ(inv.dropped, 1);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) EXPECT_NEAR(inv.inverse(i, j), 0.25 / DBL_MAX, 4 * 0x1p-1074);

    Matrix withNan(2, 2, 1);
    withNan(2, 1) = std::nan("");
    EXPECT_NE(analysis::SingularValueDecomposition(withNan).error.find("row 2, column 1"), std::string::npos);
}

// Input that is not a finite number, or whose inverse is beyond the doubles,
// is refused with a message instead of coming back as a "converged" inverse.
TEST(MatrixRoutines, InverseRefusesWhatItCannotHold)
{
    struct Case {
        const char* name;
        Eigen::MatrixXd a;
        const char* message;
    };
    Eigen::MatrixXd withNan = randomSpd(3, 40), withInf = withNan;
    withNan(0, 1) = std::nan("");
    withInf(2, 2) = HUGE_VAL;
    const Case cases[] = {
        {"subnormal", Eigen::MatrixXd::Constant(1, 1, 5e-324), "too large"}, // 1 / 5e-324 is about 2e323
        {"nan", withNan, "row 1, column 2"},
        {"inf", withInf, "row 3, column 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const analysis::InverseResult& r :
             {analysis::MatInverseSVD(fromEigen(c.a)), analysis::SymmetricPseudoInverse(fromEigen(c.a))}) {
            EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
            for (int i = 1; i <= r.inverse.rows(); ++i)
                for (int j = 1; j <= r.inverse.cols(); ++j) EXPECT_TRUE(std::isfinite(r.inverse(i, j)));
        }
    }
    // Small but invertible: the exact inverse.
    const analysis::InverseResult small = analysis::MatInverseSVD(fromEigen(Eigen::MatrixXd::Constant(1, 1, 1e-300)));
    EXPECT_TRUE(small.error.empty());
    EXPECT_NEAR(small.inverse(1, 1), 1e300, 1e286);
}

// What the generalised inverse leaves out does not depend on the units:
// predictors a million times apart keep the full inverse; a constant one and
// a collinear combination are left out whatever their scale.
TEST(MatrixRoutines, ScaledInverseLeavesOutTheSameAtAnyScale)
{
    const Eigen::MatrixXd base = randomSpd(3, 41);
    for (double factor : {1.0, 1e-6, 1e6, 1e-150}) {
        SCOPED_TRACE(factor);
        Eigen::VectorXd scale(3);
        scale << factor, 1, 1 / factor;
        const Eigen::MatrixXd w = scale.asDiagonal() * base * scale.asDiagonal();
        const analysis::InverseResult r = analysis::SymmetricPseudoInverse(fromEigen(w));
        ASSERT_TRUE(r.error.empty()) << r.error;
        EXPECT_EQ(r.dropped, 0);
        const Eigen::MatrixXd expected = w.inverse();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(r.inverse(i + 1, j + 1), expected(i, j), 1e-9 * std::abs(expected(i, j)) + 1e-300);
        // The old rule (a part of the largest singular value) drops two.
        if (factor == 1e6) {
            EXPECT_EQ(analysis::MatInverseSVD(fromEigen(w)).dropped, 2);
        }
    }

    // A constant predictor (row and column 0) and one twice another, on
    // scales far apart.
    Eigen::MatrixXd x = randomMatrix(30, 4, 42);
    x.col(0) *= 1e-5;
    x.col(3) = 2 * x.col(0);
    x.col(1).setZero();
    x.col(2) *= 1e5;
    const Eigen::MatrixXd w = x.transpose() * x;
    const analysis::ScaledInverseRoot root = analysis::ScaledInverseSquareRoot(fromEigen(w));
    EXPECT_EQ(root.constant, std::vector<int>{2});
    ASSERT_EQ(root.directions.size(), 1u);
    // The direction (in units of each predictor's deviation) is (1, 0, 0, -1) / sqrt 2.
    EXPECT_NEAR(std::abs(root.directions[0][0]), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(root.directions[0][0], -root.directions[0][3], 1e-6);
    EXPECT_EQ(root.directions[0][1], 0);
    EXPECT_NEAR(root.directions[0][2], 0, 1e-6);
    // S' W S = I on the two directions kept.
    ASSERT_EQ(root.S.cols(), 2);
    Eigen::MatrixXd s(4, 2);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k) s(i, k) = root.S(i + 1, k + 1);
    EXPECT_LT((s.transpose() * w * s - Eigen::MatrixXd::Identity(2, 2)).norm(), 1e-8);
}

TEST(MatrixRoutines, JacobiMatchesASymmetricSolver)
{
    for (unsigned seed : {7u, 8u}) {
        const Eigen::MatrixXd a = randomSpd(9, seed) - 2 * Eigen::MatrixXd::Identity(9, 9);
        const analysis::JacobiEigenResult e = analysis::JacobiEigen(fromEigen(a));
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(a);
        for (int k = 1; k <= 9; ++k) {
            EXPECT_NEAR(e.values(k), oracle.eigenvalues()(9 - k), 1e-12);
            Eigen::VectorXd v(9);
            for (int i = 0; i < 9; ++i) v(i) = e.vectors(i + 1, k);
            EXPECT_NEAR(std::abs(v.dot(oracle.eigenvectors().col(9 - k))), 1.0, 1e-10);
        }
    }
    // A double root: the vectors still span its space and stay orthogonal.
    const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(randomMatrix(3, 3, 9)).householderQ();
    const Eigen::MatrixXd a = q * Eigen::Vector3d(2, 2, 1).asDiagonal() * q.transpose();
    const analysis::JacobiEigenResult e = analysis::JacobiEigen(fromEigen(a));
    EXPECT_NEAR(e.values(1), 2, 1e-13);
    EXPECT_NEAR(e.values(2), 2, 1e-13);
    EXPECT_NEAR(e.values(3), 1, 1e-13);
    Eigen::MatrixXd v(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v(i, j) = e.vectors(i + 1, j + 1);
    EXPECT_LT((v.transpose() * v - Eigen::MatrixXd::Identity(3, 3)).norm(), 1e-13);
    EXPECT_LT((a * v - v * Eigen::Vector3d(2, 2, 1).asDiagonal().toDenseMatrix()).norm(), 1e-12);
}

TEST(MatrixRoutines, GeneralEigenProblemInSymmetricForm)
{
    // B v = l W v against Eigen's generalized solver.
    const Eigen::MatrixXd w = randomSpd(5, 10);
    const Eigen::MatrixXd x = randomMatrix(3, 5, 11);
    const Eigen::MatrixXd b = x.transpose() * x; // rank 3: two roots are 0
    const analysis::GeneralEigen e = analysis::GeneralSymmetricEigen(fromEigen(b), fromEigen(w));
    EXPECT_FALSE(e.singular);
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> oracle(b, w);
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(e.values(k), oracle.eigenvalues()(5 - k), 1e-11);
    EXPECT_NEAR(e.trace, (w.inverse() * b).trace(), 1e-10);
    for (int k = 1; k <= 3; ++k) {
        Eigen::VectorXd v(5);
        for (int i = 0; i < 5; ++i) v(i) = e.vectors(i + 1, k);
        EXPECT_LT((b * v - e.values(k) * w * v).norm(), 1e-10 * (1 + e.values(k)));
    }

    // diag(4, 1) with W = I: both roots; and a leading vector (1, -1)
    // orthogonal to an all-ones start.
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(2, 2);
    d(0, 0) = 4;
    d(1, 1) = 1;
    const analysis::GeneralEigen de = analysis::GeneralSymmetricEigen(fromEigen(d), Matrix::identity(2));
    EXPECT_NEAR(de.values(1), 4, 1e-14);
    EXPECT_NEAR(de.values(2), 1, 1e-14);
    Eigen::MatrixXd o(2, 2);
    o << 2.5, -1.5, -1.5, 2.5;
    const analysis::GeneralEigen oe = analysis::GeneralSymmetricEigen(fromEigen(o), Matrix::identity(2));
    EXPECT_NEAR(oe.values(1), 4, 1e-14);
    EXPECT_NEAR(oe.values(2), 1, 1e-14);
    EXPECT_NEAR(oe.vectors(1, 1), -oe.vectors(2, 1), 1e-14);
    // Close roots come out apart.
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(2, 2);
    c(0, 0) = 1.000001;
    c(1, 1) = 1;
    const analysis::GeneralEigen ce = analysis::GeneralSymmetricEigen(fromEigen(c), Matrix::identity(2));
    EXPECT_NEAR(ce.values(1), 1.000001, 1e-14);
    EXPECT_NEAR(ce.values(2), 1, 1e-14);
}

TEST(MatrixRoutines, SingularWGoesOnThroughThePseudoInverse)
{
    Eigen::MatrixXd x = randomMatrix(30, 3, 12);
    x.col(2) = 2 * x.col(0); // collinear
    const Eigen::MatrixXd w = x.transpose() * x;
    Eigen::MatrixXd y = randomMatrix(2, 3, 13);
    y.col(2) = 2 * y.col(0);
    const Eigen::MatrixXd b = y.transpose() * y;
    const analysis::GeneralEigen e = analysis::GeneralSymmetricEigen(fromEigen(b), fromEigen(w));
    EXPECT_TRUE(e.singular);
    // The roots of W+ B.
    const Eigen::MatrixXd a = w.completeOrthogonalDecomposition().pseudoInverse() * b;
    Eigen::VectorXd roots = Eigen::EigenSolver<Eigen::MatrixXd>(a).eigenvalues().real();
    std::sort(roots.data(), roots.data() + 3, std::greater<>());
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(e.values(k), roots(k - 1), 1e-8 * (1 + roots(0)));
    // The vectors solve B v = l W v with v' W v = 1. (Any generalised inverse
    // of W gives these roots when B lies in W's range; the vectors may then
    // differ by a part in W's null space, which no case's deviation has.)
    for (int k = 1; k <= 2; ++k) {
        Eigen::VectorXd v(3);
        for (int i = 0; i < 3; ++i) v(i) = e.vectors(i + 1, k);
        EXPECT_LT((b * v - e.values(k) * w * v).norm(), 1e-8 * (1 + e.values(k)) * (b.norm() + w.norm()) * v.norm());
        EXPECT_NEAR(v.dot(w * v), 1.0, 1e-9);
    }
    EXPECT_EQ(e.directions.size(), 1u);
    EXPECT_TRUE(e.constant.empty());
}

} // namespace
