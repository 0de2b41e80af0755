#include "analysis/CorrespondenceAnalysis.h"

#include "analysis/CrosstabMatrix.h"
#include "engine/RunControl.h"
#include "foundation/NumberFormat.h"

#include <Eigen/Dense>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string_view>

namespace analysis {

namespace {

// Roots summing to no more than this leave nothing to show.
constexpr double NoInertia = 1e-12;

// Multiply-adds between two looks at the Stop button.
constexpr double StepWork = 2e6;

// Items gathered into one block of the dense product.
constexpr Eigen::Index BlockItems = 64;

// Appends `value` with three decimals, right-aligned in `width` characters
// (as "%*.3f" does); a number that rounds to zero is printed without a sign.
void appendFixed(std::string& line, double value, std::size_t width)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    std::string_view text(buffer, error == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    if (text.starts_with('-') && text.find_first_of("123456789") == std::string_view::npos) text.remove_prefix(1);
    if (text.size() < width) line.append(width - text.size(), ' ');
    line.append(text);
}

struct Stopped {};

// The run's meter, moved by the work done, and the Stop button, looked at
// every StepWork multiply-adds; throws Stopped.
class Meter {
public:
    Meter(engine::RunControl* control, double total) : control_(control), total_(std::max(total, 1.0)) {}

    void advance(double work)
    {
        done_ += work;
        pending_ += work;
        if (pending_ >= StepWork) look();
    }
    void look()
    {
        pending_ = 0;
        if (control_ && control_->step(std::min(done_, total_), total_)) throw Stopped{};
    }

private:
    engine::RunControl* control_;
    double total_;
    double done_ = 0;
    double pending_ = 0;
};

// The table's cells other than 0, row after row: row i's (from 0) are
// column[c] (from 0) and value[c] for c from rowStart[i] to rowStart[i + 1].
struct TableCells {
    std::vector<std::size_t> rowStart;
    std::vector<int> column;
    std::vector<double> value;
};

TableCells readCells(const CrosstabMatrix& table)
{
    TableCells cells;
    const int n = table.rowCount();
    const int m = table.columnCount();
    cells.rowStart.reserve(static_cast<std::size_t>(n) + 1);
    cells.rowStart.push_back(0);
    cells.column.reserve(table.storedCells());
    cells.value.reserve(cells.column.capacity());
    for (int i = 1; i <= n; ++i) {
        const auto put = [&](int column, double value) {
            if (value == 0) return;
            cells.column.push_back(column - 1);
            cells.value.push_back(value);
        };
        if (table.storage() == CrosstabMatrix::Storage::Dense)
            for (int j = 1; j <= m; ++j) put(j, table.get(i, j));
        else
            for (const CrosstabMatrix::Cell& cell : table.rowCells(i)) put(cell.column, cell.value);
        cells.rowStart.push_back(cells.value.size());
    }
    return cells;
}

// A cell of the standardised table x_ij = p_ij / sqrt(r_i c_j), seen from a
// point of the side that is not decomposed (an item): the point of the
// decomposed side it lies on, and its value.
struct Entry {
    int point;
    double x;
};

// Every item's cells, item after item: item t's are entries[start[t]] up to
// entries[start[t + 1]].
struct Items {
    std::vector<std::size_t> start;
    std::vector<Entry> entries;

    std::size_t count() const { return start.size() - 1; }
    std::span<const Entry> of(std::size_t t) const
    {
        return {entries.data() + start[t], entries.data() + start[t + 1]};
    }
};

// The decomposed side's symmetric matrix sum over items of x x' (lower
// triangle): dense products of blocks of items when the items fill a good
// part of their vectors, else the pairs of each item's cells.
Eigen::MatrixXd crossProducts(const Items& items, Eigen::Index points, Meter& meter)
{
    Eigen::MatrixXd s = Eigen::MatrixXd::Zero(points, points);
    const auto count = static_cast<Eigen::Index>(items.count());
    if (static_cast<double>(items.entries.size()) * 8 > static_cast<double>(count) * static_cast<double>(points)) {
        Eigen::MatrixXd block(points, BlockItems);
        for (Eigen::Index first = 0; first < count; first += BlockItems) {
            const Eigen::Index width = std::min(BlockItems, count - first);
            block.setZero();
            for (Eigen::Index t = 0; t < width; ++t)
                for (const Entry& e : items.of(static_cast<std::size_t>(first + t))) block(e.point, t) = e.x;
            s.selfadjointView<Eigen::Lower>().rankUpdate(block.leftCols(width));
            meter.advance(0.5 * static_cast<double>(width) * static_cast<double>(points) * static_cast<double>(points));
        }
    } else {
        for (std::size_t t = 0; t < items.count(); ++t) {
            const std::span<const Entry> item = items.of(t);
            for (std::size_t a = 0; a < item.size(); ++a)
                for (std::size_t b = 0; b <= a; ++b) {
                    const Entry& p = item[a];
                    const Entry& q = item[b];
                    s(std::max(p.point, q.point), std::min(p.point, q.point)) += p.x * q.x;
                }
            meter.advance(0.5 * static_cast<double>(item.size() * item.size()));
        }
    }
    return s;
}

// Householder reduction of the symmetric matrix held in the lower triangle
// of `a` to tridiagonal form, one column at a time: on return the diagonal
// and the subdiagonal of `a` are the tridiagonal matrix, the reflections'
// vectors lie below the subdiagonal and their coefficients in `tau`.
void tridiagonalize(Eigen::MatrixXd& a, Eigen::VectorXd& tau, Meter& meter)
{
    const Eigen::Index n = a.rows();
    tau.setZero(std::max<Eigen::Index>(n - 1, 1));
    Eigen::VectorXd w(n);
    for (Eigen::Index i = 0; i + 1 < n; ++i) {
        const Eigen::Index rest = n - i - 1;
        double coefficient = 0;
        double beta = 0;
        a.col(i).tail(rest).makeHouseholderInPlace(coefficient, beta);
        a(i + 1, i) = 1;
        const auto v = a.col(i).tail(rest);
        auto trailing = a.bottomRightCorner(rest, rest);
        // A := H A H with H = I - coefficient v v': a rank-2 update.
        w.head(rest).noalias() = coefficient * (trailing.selfadjointView<Eigen::Lower>() * v);
        w.head(rest) -= (0.5 * coefficient * w.head(rest).dot(v)) * v;
        trailing.selfadjointView<Eigen::Lower>().rankUpdate(v, w.head(rest), -1);
        a(i + 1, i) = beta;
        tau(i) = coefficient;
        meter.advance(2.0 * static_cast<double>(rest) * static_cast<double>(rest));
    }
}

// Every root of the tridiagonal matrix (diagonal d, subdiagonal e) by the QL
// algorithm with implicit shifts, without vectors; false when one root needed
// more than `maxIterations` iterations.
bool tridiagonalRoots(std::vector<double>& d, std::vector<double> e, int maxIterations)
{
    const int n = static_cast<int>(d.size());
    e.resize(static_cast<std::size_t>(n), 0.0);
    e[static_cast<std::size_t>(n - 1)] = 0;
    for (int l = 0; l < n; ++l) {
        for (int iterations = 0;; ++iterations) {
            int m = l;
            for (; m < n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd) break;
            }
            if (m == l) break;
            if (iterations >= maxIterations) return false;
            double g = (d[l + 1] - d[l]) / (2 * e[l]);
            double r = std::hypot(g, 1.0);
            g = d[m] - d[l] + e[l] / (g >= 0 ? g + r : g - r);
            double s = 1, c = 1, p = 0;
            bool underflow = false;
            for (int i = m - 1; i >= l; --i) {
                const double f = s * e[i];
                const double b = c * e[i];
                r = std::hypot(f, g);
                e[i + 1] = r;
                if (r == 0) { // the rotation underflowed: split here and go again
                    d[i + 1] -= p;
                    e[m] = 0;
                    underflow = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
            }
            if (underflow) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0;
        }
    }
    return true;
}

// x over its length. The length is taken of x over its largest entry: the
// elimination of inverse iteration can leave entries beyond 1e154, whose
// squares would overflow (and 0 / 0 make the vector NaN).
void normalize(Eigen::VectorXd& x)
{
    const double largest = x.cwiseAbs().maxCoeff();
    if (largest > 0 && std::isfinite(largest)) x /= largest;
    x /= x.norm();
}

// The unit eigenvector of the tridiagonal matrix (d, e) for the root near
// `shift`, by inverse iteration: solves (T - shift I) y = x by elimination
// with partial pivoting, a few times, keeping y orthogonal to the vectors
// of `cluster` (those of roots too close to tell apart).
Eigen::VectorXd inverseIteration(const Eigen::VectorXd& d, const Eigen::VectorXd& e, double shift,
                                 const std::vector<Eigen::VectorXd>& cluster, double tiny)
{
    const Eigen::Index n = d.size();
    // T - shift I = P L U; U has the diagonal u0 and two superdiagonals.
    Eigen::VectorXd u0(n), u1 = Eigen::VectorXd::Zero(n), u2 = Eigen::VectorXd::Zero(n), multiplier(n);
    std::vector<char> swapped(static_cast<std::size_t>(n), 0);
    double diagonal = d(0) - shift;
    double above = n > 1 ? e(0) : 0.0;
    for (Eigen::Index i = 0; i + 1 < n; ++i) {
        const double below = e(i);
        const double next = d(i + 1) - shift;
        const double nextAbove = i + 2 < n ? e(i + 1) : 0.0;
        if (std::fabs(below) > std::fabs(diagonal)) {
            swapped[static_cast<std::size_t>(i)] = 1;
            multiplier(i) = diagonal / below;
            u0(i) = below;
            u1(i) = next;
            u2(i) = nextAbove;
            diagonal = above - multiplier(i) * next;
            above = -multiplier(i) * nextAbove;
        } else {
            if (diagonal == 0) diagonal = tiny;
            multiplier(i) = below / diagonal;
            u0(i) = diagonal;
            u1(i) = above;
            diagonal = next - multiplier(i) * above;
            above = nextAbove;
        }
    }
    u0(n - 1) = diagonal == 0 ? tiny : diagonal;

    // A start that no eigenvector is orthogonal to in practice.
    Eigen::VectorXd x(n);
    std::uint32_t seed = 2463534242u;
    for (Eigen::Index i = 0; i < n; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        x(i) = 0.5 + static_cast<double>(seed) / 4294967296.0;
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (const Eigen::VectorXd& q : cluster) x -= q.dot(x) * q;
        normalize(x);
        for (Eigen::Index i = 0; i + 1 < n; ++i) {
            if (swapped[static_cast<std::size_t>(i)]) std::swap(x(i), x(i + 1));
            x(i + 1) -= multiplier(i) * x(i);
        }
        // A pivot near 0 (a point of almost no mass gives one of its order)
        // makes the solution grow past the doubles: before an entry would
        // pass 2^500 the whole vector is scaled down, which keeps its
        // direction.
        constexpr double Ceiling = 0x1p500;
        for (Eigen::Index i = n - 1; i >= 0; --i) {
            double sum = x(i);
            if (i + 1 < n) sum -= u1(i) * x(i + 1);
            if (i + 2 < n) sum -= u2(i) * x(i + 2);
            const double pivot = std::fabs(u0(i));
            if (std::fabs(sum) > pivot * Ceiling) {
                const double scale = pivot * Ceiling / std::fabs(sum);
                x *= scale;
                sum *= scale;
            }
            x(i) = sum / u0(i);
        }
    }
    normalize(x);
    for (const Eigen::VectorXd& q : cluster) x -= q.dot(x) * q;
    normalize(x);
    return x;
}

// One decomposition of the symmetric matrix `s` of the points of masses
// `mass` (summing to 1): every non-trivial root, descending, and the unit
// eigenvectors of the first `axes`.
struct Decomposition {
    bool ok = false;
    std::vector<double> roots;         // every non-trivial root, descending
    std::vector<Eigen::VectorXd> axes; // unit eigenvectors of the first axes
};

// S u = u for u = sqrt(mass); taking 2 u u' from S sends that root to -1 and
// leaves every other root and vector as it was, so the trivial solution can
// neither tie with a real root of 1 nor mix with its vector.
Decomposition decompose(Eigen::MatrixXd s, const Eigen::VectorXd& mass, int axes, int maxIterations, Meter& meter)
{
    const Eigen::Index k = s.rows();
    const Eigen::VectorXd u = mass.cwiseSqrt();
    s.selfadjointView<Eigen::Lower>().rankUpdate(u, -2.0);
    Eigen::VectorXd tau;
    tridiagonalize(s, tau, meter);
    const Eigen::VectorXd d = s.diagonal();
    const Eigen::VectorXd e = s.diagonal(-1);

    Decomposition result;
    // The reduction leaves the large entries at the top; QL converges fast
    // when they are at the bottom, so it works on the matrix reversed.
    std::vector<double> roots(d.data(), d.data() + k);
    std::vector<double> off(e.data(), e.data() + e.size());
    std::reverse(roots.begin(), roots.end());
    std::reverse(off.begin(), off.end());
    if (!tridiagonalRoots(roots, std::move(off), maxIterations)) return result;
    std::sort(roots.begin(), roots.end(), std::greater<>());
    roots.pop_back(); // the trivial root, moved to -1
    result.roots = roots;

    double norm = 0;
    for (Eigen::Index i = 0; i < k; ++i)
        norm =
            std::max(norm, std::fabs(d(i)) + (i > 0 ? std::fabs(e(i - 1)) : 0.0) + (i + 1 < k ? std::fabs(e(i)) : 0.0));
    const double eps = std::numeric_limits<double>::epsilon();
    const double tiny = std::max(eps * norm, std::numeric_limits<double>::min());
    Eigen::HouseholderSequence<Eigen::MatrixXd, Eigen::VectorXd> q(s, tau);
    q.setLength(k - 1).setShift(1);
    std::vector<Eigen::VectorXd> found; // in the tridiagonal matrix's basis
    double shift = 0;
    for (int a = 0; a < axes && a < static_cast<int>(roots.size()); ++a) {
        const double root = roots[static_cast<std::size_t>(a)];
        // Equal roots get shifts apart, so that the elimination differs.
        shift = a > 0 && shift - root < 10 * tiny ? shift - 10 * tiny : root;
        std::vector<Eigen::VectorXd> cluster;
        for (int b = 0; b < a; ++b)
            if (roots[static_cast<std::size_t>(b)] - root <= 1e-3 * norm)
                cluster.push_back(found[static_cast<std::size_t>(b)]);
        found.push_back(inverseIteration(d, e, shift, cluster, tiny));
        result.axes.push_back(q * found.back());
    }
    result.ok = true;
    return result;
}

// A result without coordinates or report, with the table's sizes.
CorrespondenceResult emptied(const CorrespondenceResult& run, CorrespondenceResult::Status status, std::string message)
{
    CorrespondenceResult result;
    result.status = status;
    result.message = std::move(message);
    result.rowCount = run.rowCount;
    result.colCount = run.colCount;
    result.axisCount = run.axisCount;
    return result;
}

// The counts, refused (with the message in `result`) when one is not a number
// or is negative, then scaled by a power of two that brings the largest to
// [0.5, 1).
std::optional<std::vector<double>> scaledCounts(const CrosstabMatrix& table, const TableCells& cells,
                                                CorrespondenceResult& result)
{
    const int n = result.rowCount;
    double largest = 0;
    for (int i = 0; i < n; ++i)
        for (std::size_t c = cells.rowStart[static_cast<std::size_t>(i)];
             c < cells.rowStart[static_cast<std::size_t>(i) + 1]; ++c) {
            const double count = cells.value[c];
            if (!std::isfinite(count) || count < 0) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", count);
                result.message = "The count of \"" + table.rowName(i + 1) + "\" in group \"" +
                                 result.groupLabels[static_cast<std::size_t>(cells.column[c])] + "\" " +
                                 (std::isfinite(count) ? std::string("is negative (") + value +
                                                             "): the correspondence analysis needs counts of 0 "
                                                             "and more."
                                                       : std::string("is not a finite number: the table cannot "
                                                                     "be analysed."));
                return std::nullopt;
            }
            largest = std::max(largest, count);
        }
    int exponent = 0;
    std::frexp(largest, &exponent);
    std::vector<double> value(cells.value);
    if (exponent > std::numeric_limits<double>::min_exponent) {
        const double scale = std::ldexp(1.0, -exponent); // a power of two: exact products
        for (double& v : value) v *= scale;
    } else {
        for (double& v : value) v = std::ldexp(v, -exponent);
    }
    return value;
}

// The table's margins.
struct Masses {
    std::vector<double> rowSum;
    std::vector<double> colSum;
    double total = 0;
};

// Masses. A keyword or a group without counts has no profile: refused with
// the message in `result`.
std::optional<Masses> massesOf(const CrosstabMatrix& table, const TableCells& cells, const std::vector<double>& value,
                               CorrespondenceResult& result)
{
    const int n = result.rowCount;
    const int m = result.colCount;
    Masses s;
    s.rowSum.assign(static_cast<std::size_t>(n), 0.0);
    s.colSum.assign(static_cast<std::size_t>(m), 0.0);
    for (int i = 0; i < n; ++i) {
        for (std::size_t c = cells.rowStart[static_cast<std::size_t>(i)];
             c < cells.rowStart[static_cast<std::size_t>(i) + 1]; ++c) {
            s.rowSum[static_cast<std::size_t>(i)] += value[c];
            s.colSum[static_cast<std::size_t>(cells.column[c])] += value[c];
        }
        s.total += s.rowSum[static_cast<std::size_t>(i)];
        if (s.rowSum[static_cast<std::size_t>(i)] == 0) {
            result.message = "ALL VALUES IN ROW \"" + table.rowName(i + 1) + "\" ARE 0: PLS. REMOVE";
            return std::nullopt;
        }
    }
    for (int j = 0; j < m; ++j)
        if (s.colSum[static_cast<std::size_t>(j)] == 0) {
            result.message =
                "ALL VALUES IN GROUP \"" + result.groupLabels[static_cast<std::size_t>(j)] + "\" ARE 0: PLS. REMOVE";
            return std::nullopt;
        }
    return s;
}

// x_ij = n_ij / sqrt(n_i. n_.j), the same as p_ij / sqrt(r_i c_j), gathered
// by the items of the side not decomposed.
Items itemProfiles(const TableCells& cells, const std::vector<double>& value, const Masses& masses, bool byGroups,
                   int itemCount)
{
    const int n = static_cast<int>(masses.rowSum.size());
    const int m = static_cast<int>(masses.colSum.size());
    std::vector<double> rootRow(static_cast<std::size_t>(n)), rootColumn(static_cast<std::size_t>(m));
    for (int i = 0; i < n; ++i)
        rootRow[static_cast<std::size_t>(i)] = std::sqrt(masses.rowSum[static_cast<std::size_t>(i)]);
    for (int j = 0; j < m; ++j)
        rootColumn[static_cast<std::size_t>(j)] = std::sqrt(masses.colSum[static_cast<std::size_t>(j)]);
    Items items;
    items.start.assign(static_cast<std::size_t>(itemCount) + 1, 0);
    for (int i = 0; i < n; ++i)
        for (std::size_t c = cells.rowStart[static_cast<std::size_t>(i)];
             c < cells.rowStart[static_cast<std::size_t>(i) + 1]; ++c)
            ++items.start[static_cast<std::size_t>(byGroups ? i : cells.column[c]) + 1];
    for (std::size_t t = 1; t < items.start.size(); ++t) items.start[t] += items.start[t - 1];
    items.entries.resize(cells.value.size());
    std::vector<std::size_t> next(items.start.begin(), items.start.end() - 1);
    for (int i = 0; i < n; ++i)
        for (std::size_t c = cells.rowStart[static_cast<std::size_t>(i)];
             c < cells.rowStart[static_cast<std::size_t>(i) + 1]; ++c) {
            const int j = cells.column[c];
            const double x = value[c] / rootRow[static_cast<std::size_t>(i)] / rootColumn[static_cast<std::size_t>(j)];
            items.entries[next[static_cast<std::size_t>(byGroups ? i : j)]++] = {byGroups ? j : i, x};
        }
    return items;
}

// One orientation whichever side was decomposed: the first group (nearly) as
// far from the origin as any lies on the positive side.
void orient(CorrespondenceResult& result, int axes)
{
    for (int a = 0; a < axes; ++a) {
        double farthest = 0;
        for (const auto& g : result.groupCoords) farthest = std::max(farthest, std::fabs(g[a]));
        for (const auto& g : result.groupCoords)
            if (std::fabs(g[a]) >= farthest * (1 - 1e-6)) {
                if (g[a] < 0) {
                    for (auto& c : result.groupCoords) c[a] = -c[a];
                    for (auto& c : result.keywordCoords) c[a] = -c[a];
                }
                break;
            }
    }
}

// What of the result is not a finite number ("" when all is).
std::string notFinitePart(const CorrespondenceResult& result, const std::vector<double>& roots)
{
    const auto notFinite = [](const std::array<double, 3>& c) {
        return !std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]);
    };
    std::string lost;
    for (double root : roots)
        if (!std::isfinite(root)) lost = "The principal inertias";
    for (std::size_t j = 0; j < result.groupCoords.size() && lost.empty(); ++j)
        if (notFinite(result.groupCoords[j])) lost = "The coordinates of group \"" + result.groupLabels[j] + "\"";
    for (std::size_t i = 0; i < result.keywordCoords.size() && lost.empty(); ++i)
        if (notFinite(result.keywordCoords[i])) lost = "The coordinates of \"" + result.keywordLabels[i] + "\"";
    return lost;
}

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
        std::string line;
        appendFixed(line, root, 12);
        appendFixed(line, 100 * root / totalInertia, 16);
        appendFixed(line, 100 * cumulated / totalInertia, 17);
        lines.push_back(std::move(line));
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
            if (m - k >= 1) appendFixed(line, coords[static_cast<std::size_t>(p)][static_cast<std::size_t>(k - 1)], 8);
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

    try {
        const TableCells cells = readCells(table);
        const std::size_t cellCount = cells.value.size();
        const std::optional<std::vector<double>> value = scaledCounts(table, cells, result);
        if (!value) return result;
        const std::optional<Masses> masses = massesOf(table, cells, *value, result);
        if (!masses) return result;
        const double total = masses->total;

        // The side decomposed: its points; the other side's items.
        const bool byGroups = options.decompose == CorrespondenceSide::Groups ||
                              (options.decompose == CorrespondenceSide::Smaller && m <= n);
        const int points = byGroups ? m : n;
        const int itemCount = byGroups ? n : m;
        const std::vector<double>& pointSum = byGroups ? masses->colSum : masses->rowSum;
        const std::vector<double>& itemSum = byGroups ? masses->rowSum : masses->colSum;
        Eigen::VectorXd mass(points);
        for (int p = 0; p < points; ++p) mass(p) = pointSum[static_cast<std::size_t>(p)] / total;
        const Items items = itemProfiles(cells, *value, *masses, byGroups, itemCount);

        // Work: the matrix (at most the dense products), its reduction, the
        // transition formula.
        const double k = points;
        const double work =
            static_cast<double>(itemCount) * k * k / 2 + 2 * k * k * k / 3 + 3.0 * static_cast<double>(cellCount);
        Meter meter(control, work);
        meter.look();

        const int axes = result.axisCount;
        Decomposition decomposition =
            decompose(crossProducts(items, points, meter), mass, axes, options.maxIterations, meter);
        if (!decomposition.ok) {
            result.status = CorrespondenceResult::Status::Failed;
            result.message = "The eigenvalues of the table did not converge (too many iterations).";
            return result;
        }
        result.totalInertia = 0;
        for (double root : decomposition.roots) result.totalInertia += root;
        if (result.totalInertia <= NoInertia) {
            result.message = "Every keyword is spread over the groups in the same proportions: "
                             "the table has no axis to show.";
            return result;
        }
        result.roots.assign(decomposition.roots.begin(), decomposition.roots.begin() + axes);

        // Standard coordinates: the decomposed side's from the vectors, the
        // items' by the transition formula sum_p x_ip v_p / sqrt(root).
        std::vector<std::array<double, 3>> pointCoords(static_cast<std::size_t>(points), {0.0, 0.0, 0.0});
        std::vector<std::array<double, 3>> itemCoords(static_cast<std::size_t>(itemCount), {0.0, 0.0, 0.0});
        for (int a = 0; a < axes; ++a) {
            const Eigen::VectorXd& v = decomposition.axes[static_cast<std::size_t>(a)];
            for (int p = 0; p < points; ++p) pointCoords[static_cast<std::size_t>(p)][a] = v(p) / std::sqrt(mass(p));
            const double root = result.roots[static_cast<std::size_t>(a)];
            // An axis without inertia has no direction for the other side.
            const double scale = root > NoInertia ? 1 / std::sqrt(root) : 0.0;
            for (int t = 0; t < itemCount; ++t) {
                double sum = 0;
                for (const Entry& e : items.of(static_cast<std::size_t>(t))) sum += e.x * v(e.point);
                itemCoords[static_cast<std::size_t>(t)][a] =
                    sum * scale / std::sqrt(itemSum[static_cast<std::size_t>(t)] / total);
            }
            meter.advance(static_cast<double>(cellCount));
        }
        result.groupCoords = std::move(byGroups ? pointCoords : itemCoords);
        result.keywordCoords = std::move(byGroups ? itemCoords : pointCoords);
        result.keywordsByTransition = byGroups;
        result.groupsByTransition = !byGroups;
        orient(result, axes);

        // Never a result over a number that is not finite: the point named
        // refuses the table.
        if (const std::string lost = notFinitePart(result, decomposition.roots); !lost.empty())
            return emptied(result, CorrespondenceResult::Status::Refused,
                           lost + " are not finite numbers: the table cannot be analysed.");

        result.report = EigenvalueTable(result.roots, result.totalInertia);
        for (auto&& line : CoordinatesTable("VARIABLES COORDINATES", result.groupLabels, result.groupCoords, axes))
            result.report.push_back(std::move(line));
        for (auto&& line :
             CoordinatesTable("WORDS/CATEGORIES COORDINATES", result.keywordLabels, result.keywordCoords, axes))
            result.report.push_back(std::move(line));
        result.status = CorrespondenceResult::Status::Done;
    } catch (const Stopped&) {
        result = emptied(result, CorrespondenceResult::Status::Stopped, {});
    } catch (const std::bad_alloc&) {
        result = emptied(result, CorrespondenceResult::Status::Refused,
                         "The table is too large for the correspondence analysis: there is not enough memory.");
    }
    return result;
}

} // namespace analysis
