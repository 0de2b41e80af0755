#pragma once
// What must hold for the numeric analyses on any numbers, the ones that
// break arithmetic among them (infinities, NaN, 1e160, subnormals): each
// result is finite or the input is refused with a message; never a NaN
// passed off as a result.
//
// The numbers are read from the input one at a time (NumberReader).

#include "analysis/DiscriminantAnalysis.h"
#include "analysis/MatrixRoutines.h"
#include "analysis/MultidimensionalScaling.h"
#include "analysis/SubspaceIteration.h"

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

// ---- the matrix routines ----------------------------------------------------------
// n = 1 + byte % 5, then the upper triangle of a symmetric n x n matrix row by
// row. The SVD inverse, the scaled generalised inverse and the leading
// eigenpairs are finite or refused; a matrix with a value that is not finite
// is refused by all three.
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

} // namespace fuzzcheck
