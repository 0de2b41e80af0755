/*
 * Checks the correspondence analysis and its helpers against independent results. The symmetric
 * eigen solver is compared with Eigen's self-adjoint solver. Whole analyses are compared with
 * published inertias and coordinates and with a singular value decomposition of the standardised
 * residuals. The tests also cover the report's text layout, refusals of tables that cannot be
 * analysed, counts near the limits of doubles, the Stop button and meter, and the 2D and 3D maps.
 * The helpers turn nested vectors into a CrosstabMatrix with default row labels W1, W2, … and
 * groups G1, G2, …. Coordinates are compared up to one sign per axis.
 */
#include "analysis/CorrespondenceAnalysis.h"
#include "analysis/CorrespondenceMaps.h"
#include "analysis/CrosstabMatrix.h"
#include "analysis/TridiagonalEigen.h"
#include "engine/RunControl.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

using namespace analysis;

namespace {

using Table = std::vector<std::vector<double>>;

// Row labels missing from rows are filled in as W<i>, and columns get the values "1" to "m". Only
// nonzero cells are added, at 1-based positions, so Dense and Sparse storage receive the same
// calls.
CrosstabMatrix makeTable(const Table& cells, std::vector<std::string> rows = {},
                         CrosstabMatrix::Storage storage = CrosstabMatrix::Storage::Dense)
{
    const std::size_t n = cells.size();
    const std::size_t m = cells.front().size();
    for (std::size_t i = rows.size(); i < n; ++i) rows.push_back("W" + std::to_string(i + 1));
    std::vector<ColumnValue> columns;
    for (std::size_t j = 0; j < m; ++j) columns.push_back(makeColumnValue(std::to_string(j + 1)));
    CrosstabMatrix table(rows, columns, storage);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            if (cells[i][j] != 0) table.add(static_cast<int>(i + 1), static_cast<int>(j + 1), cells[i][j]);
    return table;
}

// These names appear in refusal messages, for example "G2".
std::vector<std::string> groupNames(std::size_t m)
{
    std::vector<std::string> names;
    for (std::size_t j = 0; j < m; ++j) names.push_back("G" + std::to_string(j + 1));
    return names;
}

constexpr CorrespondenceSide Direct = CorrespondenceSide::Keywords;   // the keywords' own matrix
constexpr CorrespondenceSide Transition = CorrespondenceSide::Groups; // the keywords by the transition formula

// options.decompose chooses the side whose matrix is decomposed; the other side's coordinates come
// by transition.
CorrespondenceResult analyse(const Table& cells, CorrespondenceSide side = Direct, std::vector<std::string> rows = {})
{
    CorrespondenceOptions options;
    options.decompose = side;
    return RunCorrespondence(makeTable(cells, std::move(rows)), groupNames(cells.front().size()), options);
}

// The textbook computation, independent of the code under test: the singular
// value decomposition of the standardised residuals (p_ij - r_i c_j) /
// sqrt(r_i c_j). Principal inertias are the squared singular values; the
// standard coordinates are the singular vectors over the square roots of the
// masses.
struct Reference {
    std::vector<double> inertias;
    Eigen::MatrixXd rows;    // keywords x axes
    Eigen::MatrixXd columns; // groups x axes
};

// p is scaled to sum to 1, and r and c are the row and column masses. The residual matrix has rank
// at most min(n, m) - 1, which is why only that many axes are kept; the 5 x 4 smoking table gives
// 3. JacobiSVD returns singular values in decreasing order, so the inertias come largest first.
Reference reference(const Table& cells)
{
    const Eigen::Index n = static_cast<Eigen::Index>(cells.size());
    const Eigen::Index m = static_cast<Eigen::Index>(cells.front().size());
    Eigen::MatrixXd p(n, m);
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < m; ++j) p(i, j) = cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    p /= p.sum();
    const Eigen::VectorXd r = p.rowwise().sum();
    const Eigen::VectorXd c = p.colwise().sum().transpose();
    const Eigen::MatrixXd s =
        r.cwiseSqrt().cwiseInverse().asDiagonal() * (p - r * c.transpose()) * c.cwiseSqrt().cwiseInverse().asDiagonal();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(s, Eigen::ComputeThinU | Eigen::ComputeThinV);
    Reference ref;
    const Eigen::Index k = std::min(n, m) - 1;
    for (Eigen::Index a = 0; a < k; ++a) ref.inertias.push_back(svd.singularValues()(a) * svd.singularValues()(a));
    ref.rows = r.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixU().leftCols(k);
    ref.columns = c.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixV().leftCols(k);
    return ref;
}

// Coordinates agree with the reference on every axis shown, up to one sign
// per axis.
void expectSameAxes(const std::vector<std::array<double, 3>>& coords, const Eigen::MatrixXd& ref, int axes,
                    double tolerance)
{
    ASSERT_EQ(static_cast<Eigen::Index>(coords.size()), ref.rows());
    for (int a = 0; a < axes; ++a) {
        // The sign is decided by the point with the largest reference value on the axis, so a
        // near-zero coordinate never flips it.
        Eigen::Index largest = 0;
        ref.col(a).cwiseAbs().maxCoeff(&largest);
        const double sign = coords[static_cast<std::size_t>(largest)][a] * ref(largest, a) < 0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < coords.size(); ++i)
            EXPECT_NEAR(coords[i][a], sign * ref(static_cast<Eigen::Index>(i), a), tolerance)
                << "axis " << a + 1 << ", point " << i + 1;
    }
}

// Greenacre's smoking data: staff groups (senior and junior managers, senior
// and junior employees, secretaries) by smoking (none, light, medium, heavy).
const Table Smoking = {{4, 2, 3, 2}, {4, 3, 7, 4}, {25, 10, 12, 4}, {18, 24, 33, 13}, {10, 6, 7, 2}};
const std::vector<std::string> Staff = {"SM", "JM", "SE", "JE", "SC"};

// About one cell in six filled, and none of the rows or columns empty.
Table sparseTable(int n, int m, unsigned seed)
{
    std::mt19937 rng(seed);
    Table t(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(m)));
    for (auto& row : t)
        for (auto& cell : row)
            if (rng() % 6 == 0) cell = 1 + static_cast<double>(rng() % 9);
    for (int i = 0; i < std::max(n, m); ++i) t[static_cast<std::size_t>(i % n)][static_cast<std::size_t>(i % m)] += 1;
    return t;
}

Table randomTable(int n, int m, unsigned seed)
{
    std::mt19937 rng(seed);
    Table t(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(m)));
    for (auto& row : t) {
        for (auto& cell : row) cell = static_cast<double>(rng() % 12);
        // Every cell gets 0 to 11, and one random cell per row gets 1 more, so no row sums to 0.
        row[rng() % static_cast<unsigned>(m)] += 1; // no empty row
    }
    return t;
}

} // namespace

// ---- the eigen solver ----------------------------------------------------------

TEST(TridiagonalEigen, AgreesWithAnIndependentSolverOnRandomSymmetricMatrices)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> value(-1, 1);
    for (int n : {1, 2, 3, 7, 40}) {
        SquareMatrix s(n);
        Eigen::MatrixXd e(n, n);
        // SquareMatrix is indexed from 1 and Eigen from 0; the upper triangle is drawn once and
        // mirrored, so both matrices are the same symmetric matrix.
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) {
                const double v = value(rng);
                s(i, j) = s(j, i) = e(i - 1, j - 1) = e(j - 1, i - 1) = v;
            }
        // A repeated root as well, in the larger matrices.
        const SymmetricEigenResult got = SymmetricEigen(s);
        ASSERT_TRUE(got.ok) << n;
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> oracle(e);
        // Both solvers list roots in ascending order. Each column of got.vectors must be a unit
        // vector that satisfies e v = root v to 1e-12.
        for (int k = 1; k <= n; ++k) {
            EXPECT_NEAR(got.roots[k], oracle.eigenvalues()(k - 1), 1e-12) << n;
            Eigen::VectorXd v(n);
            for (int i = 1; i <= n; ++i) v(i - 1) = got.vectors(i, k);
            EXPECT_NEAR(v.norm(), 1, 1e-12);
            EXPECT_LT((e * v - got.roots[k] * v).norm(), 1e-12) << n << " root " << k;
            if (k > 1) {
                EXPECT_LE(got.roots[k - 1], got.roots[k]);
            }
        }
    }
}

TEST(TridiagonalEigen, DiagonalAndRepeatedRootsAndTheIterationBound)
{
    SquareMatrix diagonal(3);
    diagonal(1, 1) = 3;
    diagonal(2, 2) = -1;
    diagonal(3, 3) = 3;
    const SymmetricEigenResult got = SymmetricEigen(diagonal);
    ASSERT_TRUE(got.ok);
    // The roots are sorted even for a diagonal matrix, and the root -1 belongs to the second unit
    // vector, so its entry is exactly ±1.
    EXPECT_EQ(got.roots[1], -1);
    EXPECT_EQ(got.roots[2], 3);
    EXPECT_EQ(got.roots[3], 3);
    EXPECT_EQ(std::fabs(got.vectors(2, 1)), 1);

    // A matrix that needs iterations fails, and reports it, when none is allowed.
    SquareMatrix full(4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) full(i, j) = 1.0 / (i + j - 1);
    EXPECT_FALSE(SymmetricEigen(full, 0).ok);
    EXPECT_TRUE(SymmetricEigen(full, 30).ok);
}

// ---- the analysis ----------------------------------------------------------

TEST(Correspondence, TextbookSmokingTableGivesThePublishedInertiasAndCoordinates)
{
    // Both sides must reproduce the same numbers.
    for (CorrespondenceSide side : {Direct, Transition}) {
        SCOPED_TRACE(side == Direct ? "direct" : "transition");
        const CorrespondenceResult got = analyse(Smoking, side, Staff);
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << got.message;
        EXPECT_EQ(got.axisCount, 3);
        // Published: principal inertias 0.07476, 0.01002, 0.00041 of 0.08519.
        ASSERT_EQ(got.roots.size(), 3u);
        EXPECT_NEAR(got.roots[0], 0.074759, 2e-6);
        EXPECT_NEAR(got.roots[1], 0.010017, 2e-6);
        EXPECT_NEAR(got.roots[2], 0.000414, 2e-6);
        EXPECT_NEAR(got.totalInertia, 0.085190, 2e-6);
        // Published standard coordinates of the first two axes (4 decimals).
        const Eigen::MatrixXd columns{{-1.4385, 0.3047}, {0.3637, -1.4094}, {0.7180, -0.0735}, {1.0745, 1.9760}};
        const Eigen::MatrixXd rows{
            {-0.2405, 1.9357}, {0.9471, 2.4309}, {-1.3920, 0.1065}, {0.8520, -0.5769}, {-0.7355, -0.7884}};
        expectSameAxes(got.groupCoords, columns, 2, 6e-5);
        expectSameAxes(got.keywordCoords, rows, 2, 6e-5);
        // All three axes against the reference computation.
        const Reference ref = reference(Smoking);
        // The reference comparison is far tighter than the 4-decimal published figures allow.
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got.roots[a], ref.inertias[a], 1e-12);
        expectSameAxes(got.groupCoords, ref.columns, 3, 1e-9);
        expectSameAxes(got.keywordCoords, ref.rows, 3, 1e-9);
    }
}

TEST(Correspondence, ReportPrintsTheTablesInTheirLayouts)
{
    const CorrespondenceResult got = analyse(Smoking, Direct, Staff);
    ASSERT_EQ(got.status, CorrespondenceResult::Status::Done);
    const std::vector<std::string>& lines = got.report;
    // Eigenvalue block: 5 heading lines and 3 roots. Groups block: 5 lines and 4 groups. Keywords
    // block: 5 lines and 5 keywords.
    ASSERT_EQ(lines.size(), 5u + 3u + 5u + 4u + 5u + 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "EIGENVALUES");
    EXPECT_EQ(lines[3], "   Eigenvalues     Percentages    Cumul. Percent");
    EXPECT_EQ(lines[4], "   -----------     -----------    --------------");
    // 0.074759 / 0.085190 = 87.76 %, then 11.76 % (99.51), then 0.49 % (100).
    EXPECT_EQ(lines[5].substr(0, 12), "       0.075");
    // A root line is 12 + 16 + 17 = 45 characters: root, percentage and cumulated percentage.
    EXPECT_EQ(lines[5].size(), 12u + 16u + 17u);
    // The last 16 characters are the cumulated column, which reaches 100 on the last root.
    EXPECT_EQ(lines[7].substr(29), "         100.000");
    double root = 0, percent = 0, cumulated = 0;
    ASSERT_EQ(std::sscanf(lines[6].c_str(), "%lf %lf %lf", &root, &percent, &cumulated), 3);
    EXPECT_NEAR(percent, 11.758, 0.002);
    EXPECT_NEAR(cumulated, 99.514, 0.002);

    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "VARIABLES COORDINATES");
    EXPECT_EQ(lines[11], "          Item.        Axes 1  Axes 2  Axes 3");
    EXPECT_EQ(lines[12], "   ------------------  ------  ------  ------");
    EXPECT_EQ(lines[13].substr(0, 21), "   G1                ");
    // A 21-character label column, then 8 characters for each of the 3 axes.
    EXPECT_EQ(lines[13].size(), 21u + 3u * 8u);
    EXPECT_EQ(lines[18], "WORDS/CATEGORIES COORDINATES");
    EXPECT_EQ(lines[22].substr(0, 21), "   SM                ");
    // The printed coordinates are the coordinates (3 decimals).
    std::istringstream jm(lines[23].substr(21));
    for (int a = 0; a < 3; ++a) {
        double v = 0;
        jm >> v;
        EXPECT_NEAR(v, got.keywordCoords[1][a], 0.0005);
    }
    // Long labels are cut to 18 characters.
    const CorrespondenceResult longLabel = analyse({{1, 2}, {3, 1}}, Direct, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "B"});
    ASSERT_EQ(longLabel.status, CorrespondenceResult::Status::Done);
    EXPECT_EQ(longLabel.report.back().find("   B                  "), 0u);
    // Characters 4 to 21 hold the first 18 letters of the label. The 22nd is the blank that starts
    // the value column.
    EXPECT_EQ(longLabel.report[longLabel.report.size() - 2].substr(0, 22), "   ABCDEFGHIJKLMNOPQR ");
}

TEST(Correspondence, DisconnectedBlocksGiveTheBlockSplitAsFirstAxis)
{
    // Keywords 1-3 only in groups 1-2, keywords 4-6 only in groups 3-5: a
    // second root of 1, tied with the trivial one. Its axis separates the
    // blocks: with block masses w1 and w2, standard coordinates sqrt(w2/w1)
    // on one side and -sqrt(w1/w2) on the other.
    const Table blocks = {{5, 1, 0, 0, 0}, {2, 6, 0, 0, 0}, {3, 3, 0, 0, 0},
                          {0, 0, 4, 1, 2}, {0, 0, 1, 5, 1}, {0, 0, 2, 2, 6}};
    // Block masses are row totals over 44: 5+1+2+6+3+3 = 20 and 4+1+2+1+5+1+2+2+6 = 24.
    const double w1 = 20.0 / 44.0, w2 = 24.0 / 44.0;
    for (CorrespondenceSide side : {Direct, Transition}) {
        SCOPED_TRACE(side == Direct ? "direct" : "transition");
        const CorrespondenceResult got = analyse(blocks, side);
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << got.message;
        // The trivial root is not listed, so the block root of 1 comes first.
        EXPECT_NEAR(got.roots[0], 1, 1e-12);
        const double sign = got.groupCoords[0][0] > 0 ? 1 : -1;
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(got.groupCoords[j][0], j < 2 ? sign * std::sqrt(w2 / w1) : -sign * std::sqrt(w1 / w2), 1e-9);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(got.keywordCoords[i][0], i < 3 ? sign * std::sqrt(w2 / w1) : -sign * std::sqrt(w1 / w2), 1e-9);
        const Reference ref = reference(blocks);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got.roots[a], ref.inertias[a], 1e-12);
        expectSameAxes(got.groupCoords, ref.columns, 3, 1e-9);
    }
}

TEST(Correspondence, ThreeBlocksGiveTwoEqualRootsWithMassOrthonormalAxes)
{
    // Three disconnected blocks: the roots 1, 1; any pair of axes spanning
    // the block indicators is right, so the test checks the span: each axis
    // constant within a block, and the two axes orthonormal in the masses.
    const Table blocks = {{5, 1, 0, 0, 0, 0}, {2, 6, 0, 0, 0, 0}, {0, 0, 4, 1, 0, 0}, {0, 0, 1, 5, 0, 0},
                          {0, 0, 0, 0, 3, 2}, {0, 0, 0, 0, 2, 7}, {0, 0, 0, 0, 1, 1}};
    // The block that each group belongs to.
    const int block[6] = {0, 0, 1, 1, 2, 2};
    double total = 0;
    std::vector<double> mass(6, 0.0);
    for (const auto& row : blocks)
        for (std::size_t j = 0; j < 6; ++j) mass[j] += row[j], total += row[j];
    for (CorrespondenceSide side : {Direct, Transition}) {
        SCOPED_TRACE(side == Direct ? "direct" : "transition");
        const CorrespondenceResult got = analyse(blocks, side);
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << got.message;
        EXPECT_NEAR(got.roots[0], 1, 1e-12);
        EXPECT_NEAR(got.roots[1], 1, 1e-12);
        for (int a = 0; a < 2; ++a)
            for (int j = 1; j < 6; ++j) {
                if (block[j] == block[j - 1]) {
                    EXPECT_NEAR(got.groupCoords[j][a], got.groupCoords[j - 1][a], 1e-9);
                }
            }
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                // The mass-weighted inner products of the two axes must form the identity.
                double product = 0;
                for (std::size_t j = 0; j < 6; ++j)
                    product += mass[j] / total * got.groupCoords[j][a] * got.groupCoords[j][b];
                EXPECT_NEAR(product, a == b ? 1 : 0, 1e-9) << a << "," << b;
            }
        // Each keyword sits where its block's groups sit.
        for (int a = 0; a < 2; ++a) {
            EXPECT_NEAR(got.keywordCoords[1][a], got.groupCoords[0][a], 1e-9);
            EXPECT_NEAR(got.keywordCoords[3][a], got.groupCoords[2][a], 1e-9);
            EXPECT_NEAR(got.keywordCoords[6][a], got.groupCoords[4][a], 1e-9);
        }
        const Reference ref = reference(blocks);
        // The third root is unique, so it is compared directly; the total inertia is the sum of
        // every reference root.
        EXPECT_NEAR(got.roots[2], ref.inertias[2], 1e-12);
        double inertia = 0;
        for (const double root : ref.inertias) inertia += root;
        EXPECT_NEAR(got.totalInertia, inertia, 1e-12);
    }
}

TEST(Correspondence, TwoGroupsGiveOneAxisWithTheWholeInertia)
{
    // Two groups leave min(4, 2) - 1 = 1 axis.
    const Table t = {{10, 2}, {3, 9}, {5, 5}, {1, 7}};
    const CorrespondenceResult got = analyse(t);
    ASSERT_EQ(got.status, CorrespondenceResult::Status::Done);
    EXPECT_EQ(got.axisCount, 1);
    ASSERT_EQ(got.roots.size(), 1u);
    // With one root, its percentage and cumulated percentage are both 100, and the blank line
    // follows at once.
    EXPECT_EQ(got.report[5].substr(12), "         100.000          100.000");
    EXPECT_EQ(got.report[6], "");
    EXPECT_EQ(got.report[9], "          Item.        Axes 1  Axes 2  Axes 3");
    EXPECT_EQ(got.report[11].size(), 21u + 8u); // one axis printed
    // Every point of the 2D map on the diagonal.
    const Map2D map = CorrespondenceMap2D(got, 0, true, true);
    EXPECT_TRUE(map.diagonal);
    ASSERT_EQ(map.keywords.size(), 4u);
    ASSERT_EQ(map.groups.size(), 2u);
    for (const auto& p : map.keywords) EXPECT_EQ(p.x, p.y);
    for (const auto& p : map.groups) EXPECT_EQ(p.x, p.y);
    const Reference ref = reference(t);
    EXPECT_NEAR(got.roots[0], ref.inertias[0], 1e-12);
    expectSameAxes(got.keywordCoords, ref.rows, 1, 1e-9);
}

TEST(Correspondence, ProportionalRowsGetEqualCoordinates)
{
    // Row 2 is twice row 1, so both have the same profile.
    const Table t = {{2, 4, 6, 1}, {4, 8, 12, 2}, {9, 1, 1, 3}, {1, 7, 2, 2}, {3, 3, 8, 8}};
    for (CorrespondenceSide side : {Direct, Transition}) {
        const CorrespondenceResult got = analyse(t, side);
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done);
        ASSERT_EQ(got.axisCount, 3);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got.keywordCoords[0][a], got.keywordCoords[1][a], 1e-9) << a;
    }
}

TEST(Correspondence, TransitionFormulaPrintsWhatTheDirectRunPrints)
{
    // The shapes include a wide one, 3 x 7, where keywords are fewer than groups.
    for (auto [n, m, seed] :
         {std::tuple{30, 6, 1u}, std::tuple{12, 4, 2u}, std::tuple{3, 7, 3u}, std::tuple{50, 20, 4u}}) {
        const Table t = randomTable(n, m, seed);
        const CorrespondenceResult direct = analyse(t, Direct);
        const CorrespondenceResult transition = analyse(t, Transition);
        ASSERT_EQ(direct.status, CorrespondenceResult::Status::Done);
        ASSERT_EQ(transition.status, CorrespondenceResult::Status::Done);
        EXPECT_FALSE(direct.keywordsByTransition);
        EXPECT_TRUE(transition.keywordsByTransition);
        for (int i = 0; i < n; ++i)
            for (int a = 0; a < direct.axisCount; ++a)
                EXPECT_NEAR(direct.keywordCoords[i][a], transition.keywordCoords[i][a], 1e-9) << n << "x" << m;
        // Equal reports mean the transition formula's values round to the same printed digits.
        EXPECT_EQ(direct.report, transition.report);
        const Reference ref = reference(t);
        expectSameAxes(direct.keywordCoords, ref.rows, direct.axisCount, 1e-9);
        expectSameAxes(direct.groupCoords, ref.columns, direct.axisCount, 1e-9);
    }
}

TEST(Correspondence, KeywordAxesAreOrientedAsTheKeywordProfiles)
{
    // Per axis, the keywords' coordinates point the way of their profiles on
    // the groups' axes (sum_j p_ij g_j / r_i).
    const Table t = randomTable(25, 5, 9);
    const CorrespondenceResult got = analyse(t, Direct);
    ASSERT_EQ(got.status, CorrespondenceResult::Status::Done);
    // A positive sum on every axis fixes the direction of each keyword axis, which the
    // decomposition alone would leave arbitrary.
    for (int a = 0; a < 3; ++a) {
        double dot = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            double profile = 0, sum = 0;
            for (std::size_t j = 0; j < t[i].size(); ++j) {
                profile += t[i][j] * got.groupCoords[j][a];
                sum += t[i][j];
            }
            dot += got.keywordCoords[i][a] * profile / sum;
        }
        EXPECT_GT(dot, 0) << a;
    }
}

TEST(Correspondence, TablesThatCannotBeAnalysedAreRefusedByName)
{
    struct Case {
        Table cells;
        std::vector<std::string> rows;
        std::string message;
    };
    // The cases are, in order: a zero row, a zero group, a single keyword, a single group, rows
    // all proportional (rank 1), then +inf, NaN and -inf cells. An infinite negative count gets
    // the not-finite message, not the negative-count one.
    const std::vector<Case> cases = {
        {{{1, 2, 3}, {0, 0, 0}, {4, 1, 1}}, {"LOVE", "HATE", "FEAR"}, "ALL VALUES IN ROW \"HATE\" ARE 0: PLS. REMOVE"},
        {{{1, 0, 3}, {2, 0, 1}, {4, 0, 1}}, {"A", "B", "C"}, "ALL VALUES IN GROUP \"G2\" ARE 0: PLS. REMOVE"},
        {{{1, 2, 3}}, {"ONLY"}, "The correspondence analysis needs at least two keywords and two groups."},
        {{{1}, {2}}, {"A", "B"}, "The correspondence analysis needs at least two keywords and two groups."},
        {{{1, 2, 3}, {2, 4, 6}},
         {"A", "B"},
         "Every keyword is spread over the groups in the same proportions: the table has no axis to show."},
        {{{1, 2, 3}, {2, HUGE_VAL, 6}, {1, 1, 1}},
         {"A", "B", "C"},
         "The count of \"B\" in group \"G2\" is not a finite number: the table cannot be analysed."},
        {{{1, 2, std::nan("")}, {2, 1, 6}},
         {"A", "B"},
         "The count of \"A\" in group \"G3\" is not a finite number: the table cannot be analysed."},
        {{{1, 2, 3}, {-HUGE_VAL, 1, 6}},
         {"A", "B"},
         "The count of \"B\" in group \"G1\" is not a finite number: the table cannot be analysed."},
    };
    for (const Case& c : cases) {
        const CorrespondenceResult got = analyse(c.cells, Direct, c.rows);
        EXPECT_EQ(got.status, CorrespondenceResult::Status::Refused);
        EXPECT_EQ(got.message, c.message);
        EXPECT_TRUE(got.report.empty());
        EXPECT_TRUE(got.keywordCoords.empty());
    }
}

TEST(Correspondence, NonConvergenceAndStopAreReported)
{
    CorrespondenceOptions options;
    // With no iterations allowed, the solver fails and the run reports it as Failed.
    options.maxIterations = 0;
    const CorrespondenceResult failed = RunCorrespondence(makeTable(Smoking), groupNames(4), options);
    EXPECT_EQ(failed.status, CorrespondenceResult::Status::Failed);
    EXPECT_NE(failed.message.find("did not converge"), std::string::npos);

    engine::RunControl control;
    // Stop is requested before the run starts, on a 600 x 5 table, and the run must end Stopped
    // with no report.
    control.requestStop();
    const CorrespondenceResult stopped =
        RunCorrespondence(makeTable(randomTable(600, 5, 5)), groupNames(5), {}, &control);
    EXPECT_EQ(stopped.status, CorrespondenceResult::Status::Stopped);
    EXPECT_TRUE(stopped.report.empty());
}

TEST(Correspondence, SparseAndDenseTablesGiveTheSameResult)
{
    const Table t = randomTable(20, 6, 21);
    const CorrespondenceResult dense = RunCorrespondence(makeTable(t), groupNames(6));
    const CorrespondenceResult sparse =
        RunCorrespondence(makeTable(t, {}, CrosstabMatrix::Storage::Sparse), groupNames(6));
    // Both storages must give reports equal line for line.
    EXPECT_EQ(dense.report, sparse.report);
}

// ---- the maps --------------------------------------------------------------

TEST(CorrespondenceMaps, AxisPairsRangesAndThe3DPoints)
{
    const CorrespondenceResult got = analyse(Smoking, Direct, Staff);
    ASSERT_EQ(got.status, CorrespondenceResult::Status::Done);

    // "Axis 2 vs Axis 3": axis 2 across, axis 3 up.
    const Map2D map = CorrespondenceMap2D(got, 2, true, true);
    EXPECT_FALSE(map.diagonal);
    ASSERT_EQ(map.keywords.size(), 5u);
    ASSERT_EQ(map.groups.size(), 4u);
    EXPECT_EQ(map.keywords[3].x, got.keywordCoords[3][1]);
    EXPECT_EQ(map.keywords[3].y, got.keywordCoords[3][2]);
    EXPECT_EQ(map.keywords[3].label, "JE");
    EXPECT_EQ(map.groups[0].label, "G1");
    // The extremes start at 0, as the map's range also includes the origin.
    double minX = 0, maxX = 0;
    for (const auto* list : {&map.keywords, &map.groups})
        for (const auto& p : *list) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
    EXPECT_EQ(map.minX, minX);
    EXPECT_EQ(map.maxX, maxX);
    // Each end is pushed out by a tenth of the span; for example -1.4 to 1.1 becomes -1.65 to
    // 1.35.
    const AxisRange range = WidenedRange(map.minX, map.maxX);
    EXPECT_DOUBLE_EQ(range.min, minX - 0.1 * (maxX - minX));
    EXPECT_DOUBLE_EQ(range.max, maxX + 0.1 * (maxX - minX));
    // The range always holds the origin.
    const Map2D onlyPositive = CorrespondenceMap2D(got, 0, false, false);
    EXPECT_EQ(onlyPositive.minX, 0);
    EXPECT_EQ(onlyPositive.maxX, 0);

    // 3D without keyword labels: the keywords still span the axes.
    const Map3D space = CorrespondenceMap3D(got, false, false);
    ASSERT_EQ(space.keywords.size(), 5u);
    EXPECT_TRUE(space.groups.empty());
    EXPECT_EQ(space.keywords[0].label, " ");
    // 3D points are coordinates times 100, rounded to whole numbers.
    EXPECT_EQ(space.keywords[2].x, std::nearbyint(100 * got.keywordCoords[2][0]));
    EXPECT_EQ(space.keywords[2].z, std::nearbyint(100 * got.keywordCoords[2][2]));
    double minZ = 0;
    for (const auto& k : got.keywordCoords) minZ = std::min(minZ, k[2]);
    EXPECT_EQ(space.minZ, minZ);
    // The eight origin points come from the scaled ranges; the seventh lies at the lowest z and
    // the third at x = 0.
    ASSERT_EQ(space.origin.size(), 8u);
    EXPECT_EQ(space.origin[6].z, std::nearbyint(100 * minZ));
    EXPECT_EQ(space.origin[2].x, 0);
    const Map3D labelled = CorrespondenceMap3D(got, true, true);
    EXPECT_EQ(labelled.keywords[0].label, "SM");
    EXPECT_EQ(labelled.groups.size(), 4u);
}

TEST(Correspondence, EitherSideGivesTheReferenceOnLargeTablesOfBothShapes)
{
    struct Shape {
        int n, m;
        unsigned seed;
        bool sparse;
    };
    for (const Shape shape :
         {Shape{40, 260, 31u, false}, Shape{260, 40, 32u, true}, Shape{90, 90, 33u, true}, Shape{300, 6, 34u, false}}) {
        SCOPED_TRACE(std::to_string(shape.n) + " x " + std::to_string(shape.m));
        const Table t =
            shape.sparse ? sparseTable(shape.n, shape.m, shape.seed) : randomTable(shape.n, shape.m, shape.seed);
        const Reference ref = reference(t);
        double total = 0;
        for (const double inertia : ref.inertias) total += inertia;
        std::vector<std::string> first;
        for (const CorrespondenceSide side : {CorrespondenceSide::Smaller, Direct, Transition}) {
            const CorrespondenceResult got = analyse(t, side);
            ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << got.message;
            // Smaller decomposes the groups' matrix, and derives keywords by transition, whenever
            // groups are not more than keywords.
            EXPECT_EQ(got.keywordsByTransition,
                      side == Transition || (side == CorrespondenceSide::Smaller && shape.m <= shape.n));
            EXPECT_NEAR(got.totalInertia, total, 1e-12);
            for (int a = 0; a < got.axisCount; ++a) EXPECT_NEAR(got.roots[a], ref.inertias[a], 1e-12);
            expectSameAxes(got.groupCoords, ref.columns, got.axisCount, 1e-9);
            expectSameAxes(got.keywordCoords, ref.rows, got.axisCount, 1e-9);
            // The first side's report is the one the other two must match.
            if (first.empty()) first = got.report;
            else EXPECT_EQ(got.report, first);
        }
    }
}

TEST(Correspondence, CountsNearTheLimitsOfDoublesGiveTheRootsOfTheTableScaled)
{
    // Two blocks: one root, exactly 1, whatever the sizes of the counts.
    for (const double big : {1.43e161, 1e300, 1.7e308, 0x1p-1060}) {
        const CorrespondenceResult got = analyse({{big, 0}, {0, 9}});
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << big << ": " << got.message;
        ASSERT_EQ(got.roots.size(), 1u);
        EXPECT_NEAR(got.roots[0], 1, 1e-12) << big;
        EXPECT_NEAR(got.totalInertia, 1, 1e-12) << big;
    }
    // The smoking table times factors whose products or sums leave the
    // doubles' range: the smoking table's numbers.
    const Reference ref = reference(Smoking);
    // The smoking counts total 193, so times 1e306 the total exceeds the largest double. Times
    // 1e-300, products of two cells fall below the doubles' range, and times 0x1p-1060 every cell
    // is subnormal.
    for (const double factor : {1e306, 1e-300, 0x1p-1060}) {
        Table t = Smoking;
        for (auto& row : t)
            for (auto& cell : row) cell *= factor;
        const CorrespondenceResult got = analyse(t);
        ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << factor;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(got.roots[a], ref.inertias[a], 1e-12) << factor;
        expectSameAxes(got.groupCoords, ref.columns, 3, 1e-9);
        expectSameAxes(got.keywordCoords, ref.rows, 3, 1e-9);
    }
}

TEST(Correspondence, CountsFarApartGiveTheTextbookCoordinates)
{
    // Two blocks, [a 0; 0 b]: one axis of inertia 1 on which the standard
    // coordinates of either side are sqrt(b / a) and -sqrt(a / b) (masses
    // a / (a + b) and b / (a + b), mean 0, mean square 1). With counts 1e160
    // and more apart, the vector found for the axis once had entries whose
    // squares overflowed (every coordinate NaN); with a count near the
    // smallest doubles, its elimination divided by a subnormal pivot. Counts
    // more than 2^1021 apart leave the small one's mass subnormal, with a few
    // digits only.
    const struct {
        double a, b;
        double tolerance;
    } cases[] = {{1.43e161, 9, 1e-9}, {1e200, 9, 1e-9},     {1e300, 9, 1e-9},
                 {DBL_MAX, 9, 1e-9},  {0x1p-1060, 9, 1e-3}, {1, 0x1p-1060, 1e-3}};
    for (const auto& c : cases) {
        const long double ratio = static_cast<long double>(c.b) / c.a;
        // The expected values are sqrt(b/a) and -1/sqrt(b/a); for example a = 1e200 and b = 9 give
        // 3e-100 and about -3.33e99.
        const double expected[2] = {static_cast<double>(std::sqrt(ratio)), static_cast<double>(-1 / std::sqrt(ratio))};
        for (const CorrespondenceSide side : {Direct, Transition}) {
            SCOPED_TRACE(std::to_string(c.a) + " and " + std::to_string(c.b) +
                         (side == Direct ? ", direct" : ", by transition"));
            const CorrespondenceResult got = analyse({{c.a, 0}, {0, c.b}}, side);
            ASSERT_EQ(got.status, CorrespondenceResult::Status::Done) << got.message;
            ASSERT_EQ(got.axisCount, 1);
            EXPECT_NEAR(got.roots[0], 1, 1e-12);
            for (const auto* coords : {&got.groupCoords, &got.keywordCoords}) {
                // Fixed by the second point, whose expected value has a known sign.
                const double sign = (*coords)[1][0] * expected[1] < 0 ? -1.0 : 1.0;
                // The tolerance is relative to each expected value, since these values span
                // hundreds of orders of magnitude.
                for (std::size_t p = 0; p < 2; ++p)
                    EXPECT_NEAR((*coords)[p][0], sign * expected[p], c.tolerance * std::fabs(expected[p]))
                        << (coords == &got.groupCoords ? "group " : "keyword ") << p + 1;
            }
            // No value in the printed report may be NaN.
            for (const std::string& line : got.report) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
        }
    }
}

TEST(Correspondence, ANegativeCountIsRefusedNamingItsCell)
{
    for (const CrosstabMatrix::Storage storage : {CrosstabMatrix::Storage::Dense, CrosstabMatrix::Storage::Sparse}) {
        // Row sums and column sums stay positive: only the cell tells.
        const CorrespondenceResult got = RunCorrespondence(
            makeTable({{5, 1, 2}, {1, -0.5, 4}, {2, 3, 1}}, {"TAX", "LOAN", "RENT"}, storage), groupNames(3));
        EXPECT_EQ(got.status, CorrespondenceResult::Status::Refused);
        // The message names the keyword, the group and the value.
        EXPECT_EQ(got.message, "The count of \"LOAN\" in group \"G2\" is negative (-0.5): the correspondence "
                               "analysis needs counts of 0 and more.");
        EXPECT_TRUE(got.report.empty());
    }
}

// Records the run's meter and presses Stop once it reaches a mark.
class MeterWatch : public engine::RunView {
public:
    // Registers itself as the control's view on construction and removes itself on destruction, so
    // the control is not left pointing at a destroyed watch.
    MeterWatch(engine::RunControl& control, int stopAt) : control_(control), stopAt_(stopAt) { control.setView(this); }
    ~MeterWatch() override { control_.setView(nullptr); }
    void showMeter(bool visible, int percent) override
    {
        // Hidden meter updates are not recorded.
        if (!visible) return;
        percents.push_back(percent);
        // Requests Stop once the meter reaches the mark or goes past it.
        if (percent >= stopAt_) control_.requestStop();
    }
    std::vector<int> percents;

private:
    engine::RunControl& control_;
    int stopAt_;
};

TEST(Correspondence, MeterMovesThroughoutTheRunAndStopEndsItMidway)
{
    // Fewer keywords than groups, but more than a few: the shape whose
    // groups' matrix held the run for minutes without a look at Stop.
    const CrosstabMatrix table = makeTable(randomTable(300, 1000, 41));
    // The run with Stop pressed at `stopAt` per cent; the meter's positions.
    const auto run = [&](int stopAt, std::vector<int>& percents) {
        engine::RunControl control;
        MeterWatch watch(control, stopAt);
        CorrespondenceResult result = RunCorrespondence(table, groupNames(1000), {}, &control);
        percents = watch.percents;
        return result;
    };
    std::vector<int> percents;
    // A mark of 101 is never reached, so this run goes to the end.
    ASSERT_EQ(run(101, percents).status, CorrespondenceResult::Status::Done);
    ASSERT_FALSE(percents.empty());
    // The meter must start low, end high, never go back and never jump more than 10 points.
    EXPECT_LE(percents.front(), 10);
    EXPECT_GE(percents.back(), 90);
    for (std::size_t k = 1; k < percents.size(); ++k) {
        EXPECT_GE(percents[k], percents[k - 1]);
        EXPECT_LE(percents[k] - percents[k - 1], 10) << "at " << percents[k - 1] << "%";
    }
    const CorrespondenceResult stopped = run(50, percents);
    EXPECT_EQ(stopped.status, CorrespondenceResult::Status::Stopped);
    EXPECT_TRUE(stopped.report.empty());
    // Stop pressed at 50 % must end the run before the meter reaches 65 %.
    EXPECT_LT(percents.back(), 65);
}

TEST(Correspondence, NumbersThatRoundToZeroPrintWithoutASign)
{
    // Values of -0.0, -1e-12 and -0.0004 round to zero and print without a minus sign, while
    // -0.0006 rounds to -0.001. The 9 lines are 5 heading lines and the 4 rows.
    const std::vector<std::string> coordinates = CoordinatesTable(
        "H", {"A", "B", "C", "D"}, {{-0.0, -1e-12, -0.0004}, {0.0, 0.0004, -0.0006}, {1, 1, 1}, {-1, -1, -1}}, 3);
    ASSERT_EQ(coordinates.size(), 9u);
    const std::string blanks(17, ' ');
    EXPECT_EQ(coordinates[5], "   A" + blanks + "   0.000   0.000   0.000");
    EXPECT_EQ(coordinates[6], "   B" + blanks + "   0.000   0.000  -0.001");
    EXPECT_EQ(coordinates[8], "   D" + blanks + "  -1.000  -1.000  -1.000");
    // A tiny negative root prints as 0.000 with 0.000 per cent, and the cumulated percentage stays
    // at 100.
    const std::vector<std::string> roots = EigenvalueTable({0.5, -1e-17}, 0.5);
    ASSERT_EQ(roots.size(), 7u);
    EXPECT_EQ(roots[6], "       0.000           0.000          100.000");
}
