#include "analysis/CorrespondenceAnalysis.h"

#include "analysis/CrosstabMatrix.h"
#include "analysis/TridiagonalEigen.h"
#include "engine/RunControl.h"
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis {

namespace {

// Rows between two looks at the Stop button.
constexpr int StepRows = 256;

// Roots summing to no more than this leave nothing to show.
constexpr double NoInertia = 1e-12;

std::string printed(const char* format, auto... values)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// One decomposition: the roots of the non-trivial axes, descending, and the
// standard coordinates of the matrix's points on the first `axes` of them.
struct Decomposition {
    bool ok = false;
    std::vector<double> roots;                     // every non-trivial root, descending
    std::vector<std::vector<double>> coordinates;  // [axis][point]
};

// The eigenvectors of `s` (built from points of masses `mass`, summing to 1),
// with the trivial vector sqrt(mass) removed. S u = u for u = sqrt(mass);
// taking 2 u u' from S sends that root to -1 and leaves every other root and
// vector as it was, so the trivial solution can neither tie with a real
// root of 1 nor mix with its vector.
Decomposition decompose(SquareMatrix s, const std::vector<double>& mass, int axes, int maxIterations)
{
    const int m = s.order();
    std::vector<double> u(static_cast<std::size_t>(m) + 1);
    for (int j = 1; j <= m; ++j) u[j] = std::sqrt(mass[j]);
    for (int j = 1; j <= m; ++j)
        for (int k = 1; k <= m; ++k) s(j, k) -= 2 * u[j] * u[k];

    SymmetricEigenResult eigen = SymmetricEigen(s, maxIterations);
    Decomposition result;
    if (!eigen.ok) return result;

    // The trivial vector is the one closest to u.
    int trivial = 1;
    double best = -1;
    for (int k = 1; k <= m; ++k) {
        double dot = 0;
        for (int j = 1; j <= m; ++j) dot += eigen.vectors(j, k) * u[j];
        if (std::fabs(dot) > best) {
            best = std::fabs(dot);
            trivial = k;
        }
    }
    std::vector<int> order; // the other columns, by descending root
    for (int k = m; k >= 1; --k)
        if (k != trivial) order.push_back(k);

    for (int k : order) result.roots.push_back(eigen.roots[k]);
    for (int a = 0; a < axes && a < static_cast<int>(order.size()); ++a) {
        std::vector<double> axis(static_cast<std::size_t>(m) + 1, 0.0);
        for (int j = 1; j <= m; ++j) axis[j] = eigen.vectors(j, order[a]) / u[j];
        result.coordinates.push_back(std::move(axis));
    }
    result.ok = true;
    return result;
}

struct Stopped {};

} // namespace

int CorrespondenceAxisCount(int rows, int columns)
{
    if (rows < 2 || columns < 2) return 0;
    const int axes = rows < columns ? rows - 1 : columns - 1;
    return std::min(axes, 3);
}

std::vector<std::string> EigenvalueTable(const std::vector<double>& roots, double totalInertia)
{
    std::vector<std::string> lines = {"", "EIGENVALUES", "", "   Eigenvalues     Percentages    Cumul. Percent",
                                      "   -----------     -----------    --------------"};
    double cumulated = 0;
    for (double root : roots) {
        cumulated += root;
        lines.push_back(printed("%12.3f %15.3f %16.3f", root, 100 * root / totalInertia,
                                100 * cumulated / totalInertia));
    }
    return lines;
}

std::vector<std::string> CoordinatesTable(const std::string& heading, const std::vector<std::string>& labels,
                                          const std::vector<std::array<double, 3>>& coords, int axisCount)
{
    std::vector<std::string> lines = {"", heading, "", "          Item.        Axes 1  Axes 2  Axes 3",
                                      "   ------------------  ------  ------  ------"};
    const int m = static_cast<int>(coords.size());
    lines.reserve(lines.size() + coords.size());
    for (int p = 0; p < m; ++p) {
        std::string line = "   " + LeftJustify(labels[static_cast<std::size_t>(p)], 18);
        for (int k = 1; k <= std::min({m, axisCount, 3}); ++k)
            if (m - k >= 1) line += printed(" %7.3f", coords[static_cast<std::size_t>(p)][static_cast<std::size_t>(k - 1)]);
        lines.push_back(std::move(line));
    }
    return lines;
}

CorrespondenceResult RunCorrespondence(const CrosstabMatrix& table, const std::vector<std::string>& groupLabels,
                                       const CorrespondenceOptions& options, engine::RunControl* control)
{
    CorrespondenceResult result;
    const int n = table.rowCount();
    const int m = table.columnCount();
    result.rowCount = n;
    result.colCount = m;
    result.keywordLabels = table.rowNames();
    result.groupLabels = groupLabels;
    result.groupLabels.resize(static_cast<std::size_t>(m));
    result.axisCount = CorrespondenceAxisCount(n, m);

    if (result.axisCount == 0) {
        result.message = "The correspondence analysis needs at least two keywords and two groups.";
        return result;
    }

    // Which rows were looked at so far, for the meter; throws Stopped.
    const auto step = [&](double done, double total) {
        if (control && control->step(done, total)) throw Stopped{};
    };

    try {
        // Masses. A keyword or a group without counts has no profile.
        std::vector<double> rowSum(static_cast<std::size_t>(n) + 1, 0.0);
        std::vector<std::vector<CrosstabMatrix::Cell>> cells(static_cast<std::size_t>(n) + 1);
        double total = 0;
        for (int i = 1; i <= n; ++i) {
            cells[i] = table.rowCells(i);
            for (const auto& cell : cells[i]) rowSum[i] += cell.value;
            total += rowSum[i];
            if (rowSum[i] == 0) {
                result.message = "ALL VALUES IN ROW \"" + table.rowName(i) + "\" ARE 0: PLS. REMOVE";
                return result;
            }
        }
        std::vector<double> colSum(static_cast<std::size_t>(m) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            for (const auto& cell : cells[i]) colSum[cell.column] += cell.value;
        for (int j = 1; j <= m; ++j)
            if (colSum[j] == 0) {
                result.message = "ALL VALUES IN GROUP \"" + result.groupLabels[j - 1] + "\" ARE 0: PLS. REMOVE";
                return result;
            }
        std::vector<double> r(static_cast<std::size_t>(n) + 1), c(static_cast<std::size_t>(m) + 1);
        for (int i = 1; i <= n; ++i) r[i] = rowSum[i] / total;
        for (int j = 1; j <= m; ++j) c[j] = colSum[j] / total;

        // Work on this many steps: the groups' matrix, then the keywords.
        const bool direct = n <= options.directKeywordLimit;
        const double work = direct ? 3.0 * n : 2.0 * n;

        // First decomposition: the groups' matrix.
        SquareMatrix s(m);
        std::vector<double> p(static_cast<std::size_t>(m) + 1, 0.0);
        for (int i = 1; i <= n; ++i) {
            if (i % StepRows == 0) step(i, work);
            for (const auto& cell : cells[i]) p[cell.column] = cell.value / total;
            for (const auto& a : cells[i])
                for (const auto& b : cells[i]) s(a.column, b.column) += p[a.column] * p[b.column] / r[i];
            for (const auto& cell : cells[i]) p[cell.column] = 0;
        }
        for (int j = 1; j <= m; ++j)
            for (int k = 1; k <= m; ++k) s(j, k) /= std::sqrt(c[j] * c[k]);

        const int axes = result.axisCount;
        Decomposition groups = decompose(std::move(s), c, axes, options.maxIterations);
        if (!groups.ok) {
            result.status = CorrespondenceResult::Status::Failed;
            result.message = "The eigenvalues of the table did not converge (too many iterations).";
            return result;
        }
        result.totalInertia = 0;
        for (double root : groups.roots) result.totalInertia += root;
        if (result.totalInertia <= NoInertia) {
            result.message = "Every keyword is spread over the groups in the same proportions: "
                             "the table has no axis to show.";
            return result;
        }
        result.roots.assign(groups.roots.begin(), groups.roots.begin() + axes);

        result.groupCoords.assign(static_cast<std::size_t>(m), {0.0, 0.0, 0.0});
        for (int a = 0; a < axes; ++a)
            for (int j = 1; j <= m; ++j) result.groupCoords[j - 1][a] = groups.coordinates[a][j];

        // The keywords' profiles on the groups' axes (the transition formula):
        // their principal coordinates.
        std::vector<std::array<double, 3>> profile(static_cast<std::size_t>(n), {0.0, 0.0, 0.0});
        for (int i = 1; i <= n; ++i) {
            if (i % StepRows == 0) step(n + i, work);
            for (int a = 0; a < axes; ++a) {
                double sum = 0;
                for (const auto& cell : cells[i]) sum += cell.value / total * groups.coordinates[a][cell.column];
                profile[i - 1][a] = sum / r[i];
            }
        }

        result.keywordCoords.assign(static_cast<std::size_t>(n), {0.0, 0.0, 0.0});
        if (direct) {
            // Second decomposition: the keywords' matrix of the transposed table,
            // S(i, i') = sum_j p_ij p_i'j / (c_j sqrt(r_i r_i')).
            SquareMatrix k(n);
            std::vector<double> q(static_cast<std::size_t>(n) + 1);
            std::vector<std::vector<std::pair<int, double>>> byGroup(static_cast<std::size_t>(m) + 1);
            for (int i = 1; i <= n; ++i)
                for (const auto& cell : cells[i])
                    byGroup[cell.column].push_back({i, cell.value / total / std::sqrt(r[i])});
            for (int j = 1; j <= m; ++j) {
                step(2.0 * n + n * (j - 1.0) / m, work);
                for (const auto& [a, qa] : byGroup[j])
                    for (const auto& [b, qb] : byGroup[j]) k(a, b) += qa * qb / c[j];
            }
            Decomposition keywords = decompose(std::move(k), r, axes, options.maxIterations);
            if (!keywords.ok) {
                result.status = CorrespondenceResult::Status::Failed;
                result.message = "The eigenvalues of the table did not converge (too many iterations).";
                return result;
            }
            // One sign per axis: the one that agrees with the profiles.
            for (int a = 0; a < axes; ++a) {
                double dot = 0;
                for (int i = 1; i <= n; ++i) dot += keywords.coordinates[a][i] * profile[i - 1][a];
                const double sign = dot < 0 ? -1.0 : 1.0;
                for (int i = 1; i <= n; ++i) result.keywordCoords[i - 1][a] = sign * keywords.coordinates[a][i];
            }
        } else {
            result.keywordsByTransition = true;
            for (int a = 0; a < axes; ++a) {
                const double root = result.roots[a];
                // An axis without inertia has no direction for the keywords.
                const double scale = root > NoInertia ? 1 / std::sqrt(root) : 0.0;
                for (int i = 0; i < n; ++i) result.keywordCoords[i][a] = profile[i][a] * scale;
            }
        }

        result.report = EigenvalueTable(result.roots, result.totalInertia);
        for (auto&& line : CoordinatesTable("VARIABLES COORDINATES", result.groupLabels, result.groupCoords, axes))
            result.report.push_back(std::move(line));
        for (auto&& line :
             CoordinatesTable("WORDS/CATEGORIES COORDINATES", result.keywordLabels, result.keywordCoords, axes))
            result.report.push_back(std::move(line));
        result.status = CorrespondenceResult::Status::Done;
    } catch (const Stopped&) {
        const int axes = result.axisCount;
        result = CorrespondenceResult{};
        result.status = CorrespondenceResult::Status::Stopped;
        result.rowCount = n;
        result.colCount = m;
        result.axisCount = axes;
    }
    return result;
}

} // namespace analysis
