#pragma once
// What must hold for the numeric analyses on any numbers, the ones that
// break arithmetic among them (infinities, NaN, 1e160, subnormals): each
// result is finite or the input is refused with a message; never a NaN
// passed off as a result.
//
// The numbers are read from the input one at a time (NumberReader).

#include "analysis/CorrespondenceAnalysis.h"
#include "analysis/CrosstabMatrix.h"
#include "analysis/DiscriminantAnalysis.h"
#include "analysis/HeatMap.h"
#include "analysis/MatrixRoutines.h"
#include "analysis/MultidimensionalScaling.h"
#include "analysis/SubspaceIteration.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// A byte below 200 is the number (byte - 100) / 8; 200..247 take the next 8
// bytes as a double's bits (zeros past the end); 248..255 are +inf, -inf,
// NaN, 1e160, -1e160, 5e-324 (the smallest subnormal), the largest double
// and 1e-300. Past the end every number is 0 and every byte 0.
class NumberReader {
public:
    explicit NumberReader(std::string_view data) : data_(data) {}

    std::uint8_t byte()
    {
        if (data_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(data_.front());
        data_.remove_prefix(1);
        return b;
    }

    double number()
    {
        const std::uint8_t b = byte();
        if (b < 200) return (b - 100) / 8.0;
        if (b < 248) {
            unsigned char bits[8] = {};
            for (unsigned char& c : bits) c = byte();
            double x;
            std::memcpy(&x, bits, sizeof x);
            return x;
        }
        constexpr double kSpecial[] = {std::numeric_limits<double>::infinity(),
                                       -std::numeric_limits<double>::infinity(),
                                       std::numeric_limits<double>::quiet_NaN(),
                                       1e160,
                                       -1e160,
                                       std::numeric_limits<double>::denorm_min(),
                                       DBL_MAX,
                                       1e-300};
        return kSpecial[b - 248];
    }

private:
    std::string_view data_;
};

inline bool allFinite(const analysis::Matrix& m)
{
    for (int r = 1; r <= m.rows(); ++r)
        for (int c = 1; c <= m.cols(); ++c)
            if (!std::isfinite(m(r, c))) return false;
    return true;
}

inline bool allFinite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

inline bool mentionsNonFinite(const std::string& text)
{
    return text.find("nan") != std::string::npos || text.find("inf") != std::string::npos;
}

// The singular value decomposition of `a`: refused with a message (always
// when `a` holds a value that is not finite), or finite singular values and
// vectors, the values not negative when converged.
inline void checkSvd(const analysis::Matrix& a, bool finite)
{
    const analysis::SvdResult svd = analysis::SingularValueDecomposition(a);
    require(finite || !svd.error.empty(), "a matrix with a value that is not finite was decomposed");
    if (!svd.error.empty()) return;
    require(allFinite(svd.U) && allFinite(svd.V), "a singular vector is not finite");
    for (int k = 1; k <= svd.W.size(); ++k) {
        require(std::isfinite(svd.W(k)), "a singular value is not finite");
        require(!svd.converged || svd.W(k) >= 0, "a converged singular value is negative");
    }
}

// ---- the matrix routines ----------------------------------------------------------
// n = 1 + byte % 5, then the upper triangle of a symmetric n x n matrix row by
// row. The SVD inverse, the scaled generalised inverse and the leading
// eigenpairs are finite or refused; a matrix with a value that is not finite
// is refused by all three. The singular values of the matrix, and of its
// first row alone (a 1 x n matrix), are finite or refused.
inline void checkMatrix(std::string_view data)
{
    NumberReader in(data);
    const int n = 1 + in.byte() % 5;
    analysis::Matrix a(n, n);
    std::vector<double> cells(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    bool finite = true;
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            const double x = in.number();
            a(i, j) = a(j, i) = x;
            cells[static_cast<std::size_t>((i - 1) * n + (j - 1))] = x;
            cells[static_cast<std::size_t>((j - 1) * n + (i - 1))] = x;
            finite = finite && std::isfinite(x);
        }
    analysis::Matrix first(1, n);
    bool firstFinite = true;
    for (int j = 1; j <= n; ++j) {
        first(1, j) = a(1, j);
        firstFinite = firstFinite && std::isfinite(a(1, j));
    }
    checkSvd(a, finite);
    checkSvd(first, firstFinite);
    for (const analysis::InverseResult& r : {analysis::MatInverseSVD(a), analysis::SymmetricPseudoInverse(a)}) {
        require(finite || !r.error.empty(), "a matrix with a value that is not finite was inverted");
        require(allFinite(r.inverse), "an inverse holds a value that is not finite");
    }
    const analysis::SubspaceResult e = analysis::LeadingSymmetricEigenpairs(cells, n, 2, 1e-10, 300);
    require(finite || (!e.error.empty() && !e.converged), "eigenpairs of a matrix that is not finite");
    if (e.converged) {
        require(allFinite(e.values), "a converged eigenvalue is not finite");
        for (const auto& v : e.vectors) require(allFinite(v), "a converged eigenvector is not finite");
    }
}

// ---- the discriminant analysis ------------------------------------------------------
// p = 1 + byte % 3 keywords, 4 + byte % 12 cases, each a group byte (code
// 1 + byte % 3) and p numbers. A result has finite roots and posteriors and a
// report without "nan" or "inf"; a value that is not finite is refused.
inline void checkDiscriminant(std::string_view data)
{
    NumberReader in(data);
    const int p = 1 + in.byte() % 3;
    const int n = 4 + in.byte() % 12;
    analysis::DiscriminantCases cases({"K1", "K2", "K3"});
    bool finite = true;
    for (int c = 0; c < n; ++c) {
        const double code = 1 + in.byte() % 3;
        std::vector<analysis::DiscriminantCases::Value> values;
        for (int k = 0; k < p; ++k) {
            const double x = in.number();
            finite = finite && std::isfinite(x);
            if (x != 0) values.push_back({k, x});
        }
        cases.addCase(code, std::move(values));
    }
    std::vector<int> predictors;
    for (int k = 0; k < p; ++k) predictors.push_back(k);
    analysis::DiscriminantOptions options;
    options.anova = options.pooledCovariance = options.totalCovariance = options.classificationOfCases =
        options.rawCoefficients = options.standardizedCoefficients = options.correlations = true;
    const analysis::DiscriminantResult r = analysis::ComputeDF(cases, predictors, options);
    require(finite || !r.error.empty(), "the analysis took a value that is not finite");
    if (!r.error.empty()) return;
    require(allFinite(r.roots), "a root is not finite");
    require(allFinite(r.posteriors), "a posterior is not finite");
    for (const std::string& line : r.lines) require(!mentionsNonFinite(line), "the report shows " + line);
}

// ---- the concept map ----------------------------------------------------------------
// A byte of options (bit 0 three dimensions, bit 1 the classical start, bit 2
// isotonic regression), n = 2 + byte % 6 items, then the upper triangle of
// their dissimilarities. A map is finite with a finite stress; dissimilarities
// that are not finite, or 1e100 and more, are refused.
inline void checkConceptMap(std::string_view data)
{
    NumberReader in(data);
    const std::uint8_t bits = in.byte();
    const int n = 2 + in.byte() % 6;
    std::vector<double> upper(static_cast<std::size_t>(n * (n - 1) / 2));
    for (double& x : upper) x = in.number();
    const analysis::Dissimilarities delta = analysis::Dissimilarities::fromUpperRows(n, upper);
    bool acceptable = true;
    for (double x : delta.pairs()) acceptable = acceptable && std::isfinite(x) && x < analysis::kLargestDissimilarity;
    analysis::MapOptions options;
    options.dims = bits & 1 ? 3 : 2;
    options.classic = bits & 2;
    options.isotonic = bits & 4;
    options.maxIterations = 30;
    options.seed = 7;
    analysis::MapRandom random;
    analysis::Configuration config;
    const analysis::MapResult r = analysis::ComputeMap(delta, options, random, config);
    require(acceptable || !r.ok, "a map was made of dissimilarities that are not finite or too large");
    if (!r.ok) return;
    require(std::isfinite(r.stress), "the stress is not finite");
    require(allFinite(r.config.x), "a coordinate is not finite");
    require(!mentionsNonFinite(r.statusLine), "the status line shows " + r.statusLine);
}

// ---- the correspondence analysis ------------------------------------------------------
// A byte of options (the side decomposed: byte % 3 the smaller, the groups,
// the keywords; bit 2 sparse storage), n = 2 + byte % 5 keywords, m = 2 +
// byte % 5 groups, then the n x m counts row by row. A table with a count that
// is negative or not finite is refused. A result has roots (principal
// inertias) in [0, 1], descending, summing to no more than the total inertia;
// the total inertia is the table's chi-square over its total, worked out here
// in long double; coordinates are finite, and the decomposed side's have
// weighted mean 0 and weighted mean square 1; the report shows no "nan" or
// "inf". The last three hold to a tolerance only while every count is a
// normal number once the largest is brought to 1: past that the doubles
// cannot hold the ratios.
inline void checkCorrespondence(std::string_view data)
{
    NumberReader in(data);
    const std::uint8_t bits = in.byte();
    const int n = 2 + in.byte() % 5;
    const int m = 2 + in.byte() % 5;
    std::vector<std::string> rows;
    for (int i = 1; i <= n; ++i) rows.push_back("K" + std::to_string(i));
    std::vector<analysis::ColumnValue> columns;
    std::vector<std::string> groups;
    for (int j = 1; j <= m; ++j) {
        columns.push_back(analysis::makeColumnValue(std::to_string(j)));
        groups.push_back("G" + std::to_string(j));
    }
    analysis::CrosstabMatrix table(
        rows, columns, bits & 4 ? analysis::CrosstabMatrix::Storage::Sparse : analysis::CrosstabMatrix::Storage::Dense);
    std::vector<double> cells(static_cast<std::size_t>(n * m));
    bool acceptable = true;
    double largest = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const double x = in.number();
            cells[static_cast<std::size_t>((i - 1) * m + (j - 1))] = x;
            acceptable = acceptable && std::isfinite(x) && x >= 0;
            if (std::isfinite(x)) largest = std::max(largest, std::fabs(x));
            if (x != 0) table.add(i, j, x);
        }
    analysis::CorrespondenceOptions options;
    constexpr analysis::CorrespondenceSide sides[] = {analysis::CorrespondenceSide::Smaller,
                                                      analysis::CorrespondenceSide::Groups,
                                                      analysis::CorrespondenceSide::Keywords};
    options.decompose = sides[bits % 3];
    const analysis::CorrespondenceResult r = analysis::RunCorrespondence(table, groups, options);
    using Status = analysis::CorrespondenceResult::Status;
    require(acceptable || r.status != Status::Done, "a table with a count negative or not finite was analysed");
    if (r.status != Status::Done) {
        require(!r.message.empty(), "a table was refused without a message");
        return;
    }

    require(static_cast<int>(r.roots.size()) == r.axisCount, "the roots are not one per axis");
    double shown = 0;
    for (std::size_t a = 0; a < r.roots.size(); ++a) {
        const double root = r.roots[a];
        require(std::isfinite(root) && root >= -1e-9 && root <= 1 + 1e-9, "a root lies outside [0, 1]");
        require(a == 0 || root <= r.roots[a - 1], "the roots are not descending");
        shown += root;
    }
    require(std::isfinite(r.totalInertia), "the total inertia is not finite");
    require(shown <= r.totalInertia + 1e-9, "the roots shown sum to more than the total inertia");
    for (const auto* side : {&r.groupCoords, &r.keywordCoords})
        for (const auto& c : *side)
            require(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]), "a coordinate is not finite");
    for (const std::string& line : r.report) require(!mentionsNonFinite(line), "the report shows " + line);

    // The chi-square over the total: sum of p_ij^2 / (r_i c_j), less 1, as a
    // sum of products of a cell's share of its row and of its column.
    bool normal = true;
    for (double x : cells) normal = normal && (x == 0 || x / largest >= 0x1p-1000);
    if (!normal) return;
    std::vector<long double> rowSum(static_cast<std::size_t>(n)), columnSum(static_cast<std::size_t>(m));
    long double total = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const long double x = cells[static_cast<std::size_t>(i * m + j)];
            rowSum[static_cast<std::size_t>(i)] += x;
            columnSum[static_cast<std::size_t>(j)] += x;
            total += x;
        }
    long double chi = -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const long double x = cells[static_cast<std::size_t>(i * m + j)];
            if (x != 0) chi += x / rowSum[static_cast<std::size_t>(i)] * (x / columnSum[static_cast<std::size_t>(j)]);
        }
    require(std::fabs(static_cast<long double>(r.totalInertia) - chi) <= 1e-9L * std::max(1.0L, chi),
            "the total inertia is not the chi-square over the total");
    // The decomposed side's standard coordinates: sum w phi = 0, sum w phi^2 = 1.
    const bool groupsDecomposed = !r.groupsByTransition;
    const auto& coords = groupsDecomposed ? r.groupCoords : r.keywordCoords;
    const auto& sums = groupsDecomposed ? columnSum : rowSum;
    for (int a = 0; a < r.axisCount; ++a) {
        long double mean = 0, square = 0;
        for (std::size_t p = 0; p < coords.size(); ++p) {
            const long double w = sums[p] / total;
            const long double phi = coords[p][static_cast<std::size_t>(a)];
            mean += w * phi;
            square += w * phi * phi;
        }
        require(std::fabs(mean) <= 1e-6L && std::fabs(square - 1) <= 1e-6L,
                "the standard coordinates of an axis are not centred with unit variance");
    }
}

// ---- the heat map -----------------------------------------------------------------------
// A byte of options (bit 0 case occurrence, else keyword frequency; bit 1
// sparse storage), n = 1 + byte % 6 keywords, m = 1 + byte % 5 groups, each
// group's cases and words (numbers), the n x m counts row by row, then the
// two track bars (the low end 0..99, the high end above it up to 100), the
// scale dialog's limits (two bytes: per cent, the low one below the high one)
// and the number of clusters (1 + byte % n). A grid refused with a message
// is fine when a number given is not finite or a share is too large;
// otherwise every cell is finite and at most the grid's maximum; the legend's
// labels show no "nan" or "inf", its scale is finite and puts every cell on
// the ramp (0 to 100); the cosines of the rows and of the columns lie in
// [-1, 1] and every merge is finite; cluster numbers lie in 1..n.
inline void checkHeatLegend(const analysis::HeatPercentGrid& grid, double low, double high, int minVal, int maxVal)
{
    const analysis::HeatLegend legend = analysis::UpdateLegend(low, high, minVal, maxVal);
    for (const std::string& label : legend.labels) require(!mentionsNonFinite(label), "the legend shows " + label);
    require(std::isfinite(legend.ScaleLow) && std::isfinite(legend.ScaleHigh), "the scale's ends are not finite");
    require(std::isfinite(legend.ScaleFactor) && legend.ScaleFactor >= 0, "the scale's factor is not finite");
    for (double v : grid.values) {
        const double x = analysis::HeatPosition(v, legend);
        require(x >= 0 && x <= 100, "a cell lies off the colour ramp");
    }
}

inline void checkHeatClustering(const analysis::HeatClustering& c, int k)
{
    const int n = c.size();
    for (float s : c.similarity)
        require(std::isfinite(s) && s >= -1.0001f && s <= 1.0001f, "a cosine lies outside [-1, 1]");
    for (double v : c.merges.value) require(std::isfinite(v), "a merge's similarity is not finite");
    std::vector<int> order = c.leafOrder;
    std::sort(order.begin(), order.end());
    for (int p = 0; p < static_cast<int>(order.size()); ++p)
        require(order[static_cast<std::size_t>(p)] == p + 1, "the leaf order is not the items in some order");
    for (int number : analysis::HeatClusterNumbers(c, k))
        require(number >= 1 && number <= n, "a cluster number lies outside 1..n");
}

inline void checkHeatMap(std::string_view data)
{
    NumberReader in(data);
    const std::uint8_t bits = in.byte();
    const int n = 1 + in.byte() % 6;
    const int m = 1 + in.byte() % 5;
    std::vector<std::string> rows;
    for (int i = 1; i <= n; ++i) rows.push_back("K" + std::to_string(i));
    std::vector<analysis::ColumnValue> columns;
    bool finite = true;
    for (int j = 1; j <= m; ++j) {
        analysis::ColumnValue column = analysis::makeColumnValue(std::to_string(j));
        column.cases = in.number();
        column.words = in.number();
        finite = finite && std::isfinite(bits & 1 ? column.cases : column.words);
        columns.push_back(std::move(column));
    }
    analysis::CrosstabMatrix table(
        rows, columns, bits & 2 ? analysis::CrosstabMatrix::Storage::Sparse : analysis::CrosstabMatrix::Storage::Dense);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j) {
            const double x = in.number();
            finite = finite && std::isfinite(x);
            if (x != 0) table.add(i, j, x);
        }
    const int minVal = in.byte() % 100;
    const int maxVal = minVal + 1 + in.byte() % (100 - minVal);
    const int scaleLow = in.byte() % 100;
    const int scaleHigh = scaleLow + 1 + in.byte() % (100 - scaleLow);
    const int k = 1 + in.byte() % n;

    const analysis::HeatPercentGrid grid = analysis::BuildPercentGrid(table, bits & 1);
    require(finite || !grid.problem.empty(), "a grid was made of numbers that are not finite");
    if (!grid.problem.empty()) return;
    require(std::isfinite(grid.maximum), "the grid's maximum is not finite");
    for (double v : grid.values)
        require(std::isfinite(v) && v <= grid.maximum, "a cell is not finite or above the maximum");
    checkHeatLegend(grid, 0, grid.maximum, minVal, maxVal);
    checkHeatLegend(grid, scaleLow, scaleHigh, minVal, maxVal);
    checkHeatClustering(analysis::ClusterHeatItems(rows, analysis::HeatRowVectors(grid)), k);
    std::vector<std::string> names;
    for (int j = 1; j <= m; ++j) names.push_back(std::to_string(j));
    checkHeatClustering(analysis::ClusterHeatItems(names, analysis::HeatColumnVectors(grid)), std::min(k, m));
}

} // namespace fuzzcheck
