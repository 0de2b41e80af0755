/*
 * Runs a discriminant function analysis over cases of keyword values and turns its figures into a
 * text report. BuildDiscriminantCases flattens per-case keyword occurrences into (keyword, value)
 * pairs, with an optional group code for each case. ComputeDF hands these to an Analysis, whose
 * run calls its steps in a fixed order, each reading fields the earlier ones filled: predictor
 * columns and groups, one pass of cross-product sums, W, B and T, the eigen-solution, Wilks'
 * lambda, coefficients, classification and structure correlations. report then formats the
 * resulting Computed into lines. Refusals, stops, size mismatches and allocation failures all come
 * back as a DiscriminantResult whose error is set, not as exceptions.
 */
#include "analysis/DiscriminantAnalysis.h"

#include "foundation/Blanks.h"
#include "foundation/Locale.h"
#include "foundation/MissingValue.h"
#include "foundation/NumberFormat.h"
#include "foundation/Probability.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <stdexcept>
#include <string_view>

namespace analysis {

// ------------------------------------------------------------------ cases

void DiscriminantCases::addCase(std::optional<double> code, std::vector<Value> values)
{
    // Every keyword is checked before any storage changes, so a throw leaves codes_, values_ and
    // starts_ as they were.
    for (const Value& v : values)
        if (v.keyword < 0 || v.keyword >= static_cast<int>(keywords_.size()))
            throw MatrixSizeError("keyword " + std::to_string(v.keyword) + " of " + std::to_string(keywords_.size()));
    // The code is kept even when absent; findGroups counts such cases as excluded.
    codes_.push_back(code);
    values_.insert(values_.end(), values.begin(), values.end());
    // values(i) reads the span from starts_[i] to starts_[i+1], so the offset pushed here is where
    // the values of the case just added end.
    starts_.push_back(values_.size());
}

std::span<const DiscriminantCases::Value> DiscriminantCases::values(int caseIndex) const
{
    const auto i = static_cast<std::size_t>(caseIndex);
    // Rejects negative indexes and any index whose closing offset is not yet in starts_.
    if (caseIndex < 0 || i + 1 >= starts_.size()) throw MatrixSizeError("case " + std::to_string(caseIndex));
    return {values_.data() + starts_[i], starts_[i + 1] - starts_[i]};
}

// Returns the group code as a whole number, or nullopt for blank text, text that is not entirely
// one finite number, an overflow, a missing marker, or a value the caller's isMissing accepts. For
// example " 2.6 " gives 3, "2x" gives nullopt, and 2.5 gives 2 under the default
// round-to-nearest-even mode.
std::optional<double> GroupCode(const std::string& value, const std::function<bool(double)>& isMissing)
{
    const std::string_view t = foundation::trimBlanks(value, foundation::kSpacesAndTabs);
    if (t.empty()) return std::nullopt;
    // strtod needs a null-terminated string, which a string_view does not guarantee.
    const std::string text(t);
    // Cleared first so that ERANGE below can only come from this strtod call.
    errno = 0;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    // end must reach the end of the text: trailing characters make the whole field no code.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(x)) return std::nullopt;
    if (IsMissing(x) || x == MissingInteger) return std::nullopt;
    if (isMissing && isMissing(x)) return std::nullopt;
    return std::nearbyint(x);
}

// A negative variable puts every case in group 1, and a variable past the case's fields leaves
// that case without a group. Each value is the keyword's count divided by the case's word count.
DiscriminantCases BuildDiscriminantCases(const PerCaseData& data, int variable,
                                         const std::function<bool(double)>& isMissing)
{
    DiscriminantCases cases(data.keywords());
    const int n = data.caseCount();
    // The keyword values by case: each keyword's occurrences are in case order.
    std::vector<std::vector<DiscriminantCases::Value>> byCase(static_cast<std::size_t>(n));
    // Because k rises in the outer loop, each case's list ends up in keyword order, and a repeat
    // of k for the same case can only be that list's last entry.
    for (int k = 0; k < static_cast<int>(data.keywords().size()); ++k) {
        for (const PerCaseData::Occurrence& o : data.occurrences(k)) {
            auto& values = byCase[static_cast<std::size_t>(o.caseIndex)];
            if (!values.empty() && values.back().keyword == k)
                values.back().value += o.frequency; // another text field of the case
            else values.push_back({k, o.frequency});
        }
    }
    for (int c = 0; c < n; ++c) {
        const PerCaseData::Case& info = data.caseAt(c);
        std::optional<double> code = 1.0; // the text fields: one group
        if (variable >= 0)
            code = variable < static_cast<int>(info.values.size())
                       ? GroupCode(info.values[static_cast<std::size_t>(variable)], isMissing)
                       : std::nullopt;
        auto& values = byCase[static_cast<std::size_t>(c)];
        // Turns counts into relative frequencies: 3 occurrences in 150 words give 0.02. A case
        // with no words keeps its raw counts.
        if (info.words > 0)
            for (auto& v : values) v.value /= info.words;
        // Moving leaves byCase's entry empty; it is not read again.
        cases.addCase(code, std::move(values));
    }
    return cases;
}

// ------------------------------------------------------------------ the analysis

namespace {

// Keyword values at or above this size are refused (their squares and
// products would leave the range of doubles).
constexpr double kLargestValue = 1e100;

// Why an analysis whose functions or scores leave the range of numbers stops.
constexpr const char* kOutOfRange = "The spread of the keywords within the groups is too small beside their spread "
                                    "between the groups: the discriminant functions leave the range of numbers.";

// Matrix indexes run from 1 to rows() and cols().
bool allFinite(const Matrix& m)
{
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.cols(); ++j)
            if (!std::isfinite(m(i, j))) return false;
    return true;
}

bool allFinite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// Thrown by check to unwind out of any step when the caller asks to stop; ComputeDF turns it into
// a stopped result.
class Stopped {};

// The analysis refused with the message: input it cannot take.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The report as a memo holds it: each text added may hold line breaks.
class Report {
public:
    explicit Report(bool dropLeadingZero) : drop_(dropLeadingZero) {}
    void add(std::string_view text)
    {
        // Splits at each CRLF. A trailing break yields a final empty line, so "X\r\n" adds "X" and
        // "".
        for (;;) {
            const auto brk = text.find("\r\n");
            lines.emplace_back(text.substr(0, brk));
            if (brk == std::string_view::npos) break;
            text.remove_prefix(brk + 2);
        }
    }
    // All numbers in the report go through FormatNumber with the same leading-zero setting.
    std::string num(double x, int width, int decimals) const { return FormatNumber(x, width, decimals, drop_); }
    bool drop() const { return drop_; }

    std::vector<std::string> lines;

private:
    bool drop_;
};

// printf-style formatting of one value with the locale's decimal separator.
std::string format(const char* pattern, double x)
{
    // The pattern must take exactly one double. Only the first '.' is replaced, which is enough
    // for a single number.
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, x);
    std::string s(buf);
    const std::string& sep = foundation::decimalSeparator();
    if (sep != ".")
        if (const auto dot = s.find('.'); dot != std::string::npos) s.replace(dot, 1, sep);
    return s;
}

// A value with 3 decimals right-justified in `width` characters, at least
// one of them a blank: a value too long for that keeps its width by losing
// decimals or going to scientific notation, so the columns keep their place.
std::string cell(double x, int width)
{
    // The text must be strictly shorter than width so that at least one blank separates the
    // columns. For example 12.345 at width 11 becomes five blanks and "12.345".
    const std::string s = format("%.3f", x);
    if (static_cast<int>(s.size()) < width) return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
    return FormatNumber(x, width, 3, false);
}

// The pattern must take one long long.
std::string formatInt(const char* pattern, long long x)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, x);
    return buf;
}

// A group code as the report shows it.
std::string codeText(double code)
{
    // Codes are whole numbers after nearbyint, so below 1e15 they print exactly as integers.
    // Larger ones go through FormatNumber with no decimals.
    if (std::fabs(code) < 1e15) return std::to_string(static_cast<long long>(code));
    return FormatNumber(code, 1, 0, false);
}

// Used where a ratio's divisor may be zero: the figure prints as missing instead of inf or NaN.
double missingUnless(bool ok, double x) { return ok && std::isfinite(x) ? x : MissingValue; }

// Scales every column of V to variance 1 under the covariance C: column k
// divided by sqrt((V' C V)(k, k)).
Matrix unitVariance(const Matrix& V, const Matrix& C)
{
    // The diagonal of M is each column's variance under C. A column with zero or negative variance
    // becomes all zeros, so nothing is divided by zero.
    const Matrix M = MatMultiply(MatMultiply(MatTranspose(V), C), V);
    Matrix u(V.rows(), V.cols());
    for (int k = 1; k <= V.cols(); ++k) {
        const double d = M(k, k) > 0 ? std::sqrt(M(k, k)) : 0.0;
        for (int i = 1; i <= V.rows(); ++i) u(i, k) = d > 0 ? V(i, k) / d : 0.0;
    }
    return u;
}

// The index of the largest posterior, the lowest index among equal ones;
// `skip` is left out.
int largest(const double* posteriors, int g, int skip)
{
    // A later index takes over only when it is larger by more than 1e-12, so equal posteriors
    // (0.5, 0.5) give index 0. With g = 2 and skip set to the winner, the other index is returned.
    int best = -1;
    for (int j = 0; j < g; ++j) {
        if (j == skip) continue;
        if (best < 0 || posteriors[j] > posteriors[best] + 1e-12) best = j;
    }
    return best;
}

// The analysis's figures, and what its report shows besides them.
struct Computed {
    DiscriminantResult result;
    Matrix between;           // B: p x p between-group sums of cross-products
    Matrix withinCovariance;  // W / (N - g)
    Matrix totalCovariance;   // T / (N - 1)
    std::int64_t correct = 0; // cases classified into their own group
};

// One run of the analysis: the figures each step leaves for the next. Input it
// refuses before any figure is computed (no predictor, fewer than two groups,
// too few cases) leaves result.error set; other input it cannot take throws
// Refused, and `step` stops it by throwing Stopped.
class Analysis {
public:
    // Only references are stored: the cases, predictors, options and step must outlive run.
    // compute keeps them alive by calling run on a temporary.
    Analysis(const DiscriminantCases& cases, const std::vector<int>& predictors, const DiscriminantOptions& options,
             const StepCheck& step)
        : cases_(cases), predictors_(predictors), options_(options), step_(step)
    {
    }

    Computed run();

private:
    bool findColumns();
    bool findGroups();
    void check(int done) const;
    void load(int c);
    void sumCrossProducts();
    bool enoughCases();
    void sumsOfSquares();
    void discriminantFunctions();
    void wilksLambda();
    void coefficients();
    void classify();
    void structureCorrelations();

    const DiscriminantCases& cases_;
    const std::vector<int>& predictors_;
    const DiscriminantOptions& options_;
    const StepCheck& step_;
    Computed computed_;
    // Declared after computed_ so that it binds to an object already built. After run moves
    // computed_ out it refers to a moved-from result, so run is meant to be called once.
    DiscriminantResult& r = computed_.result;
    int p = 0;     // predictors
    int g = 0;     // groups
    int q = 0;     // discriminant functions
    int N = 0;     // cases with a group
    int total = 0; // cases
    // Two passes over the cases (sums and classification) each report progress, hence twice the
    // case count.
    std::size_t work = 0;
    std::vector<int> column;        // each keyword's column among the predictors (-1: not one)
    std::map<double, int> groupOf;  // group code -> group
    std::vector<double> x;          // the case's predictor values
    std::vector<long double> mean;  // g x p group means
    std::vector<double> cross;      // g x p x p sums of cross-products about the group means
    std::vector<int> n;             // group sizes
    std::vector<int> groupOfCase;   // -1: no group
    std::vector<long double> grand; // the total means
    std::vector<double> totalSd;    // the total standard deviations
    Matrix W, B, T;                 // within, between and total sums of cross-products
    Matrix V;                       // p x q eigenvectors
    Matrix CT, CW;                  // total and within covariances
    std::int64_t correct = 0;
};

// The caller is consulted every 100 cases. With 250 cases, work is 500 and check runs at done = 0,
// 100, 200 in the first pass and 300, 400 in the second.
void Analysis::check(int done) const
{
    if (step_ && done % 100 == 0 && step_(static_cast<std::size_t>(done), work)) throw Stopped();
}

// Each step needs fields set by the ones before it, so the order here must be kept. The two early
// returns carry r.error set.
Computed Analysis::run()
{
    if (!findColumns() || !findGroups()) return std::move(computed_);
    total = cases_.caseCount();
    // Both passes count against this total: sumCrossProducts checks c, and classify checks total +
    // c.
    work = static_cast<std::size_t>(total) * 2;
    sumCrossProducts();
    if (!enoughCases()) return std::move(computed_);
    sumsOfSquares();
    discriminantFunctions();
    wilksLambda();
    coefficients();
    classify();
    structureCorrelations();

    // These are moved into computed_ only for report; the result itself keeps W and T as within
    // and total.
    computed_.between = std::move(B);
    computed_.withinCovariance = std::move(CW);
    computed_.totalCovariance = std::move(CT);
    computed_.correct = correct;
    return std::move(computed_);
}

// Each keyword's column among the predictors.
bool Analysis::findColumns()
{
    // The predictors' order sets the order of rows in every matrix and of the report's variable
    // names.
    p = static_cast<int>(predictors_.size());
    if (p == 0) {
        r.error = "No predictor is checked: check at least one keyword.";
        return false;
    }
    // Keywords that are not predictors keep -1, and load and classify skip them.
    column.assign(cases_.keywords().size(), -1);
    for (int i = 0; i < p; ++i) {
        const int k = predictors_[static_cast<std::size_t>(i)];
        // Indexes out of range throw MatrixSizeError, which ComputeDF reports as a size mismatch.
        // Any early return after this point has therefore already validated the predictors that
        // ComputeDF looks up in names.
        if (k < 0 || k >= static_cast<int>(column.size()))
            throw MatrixSizeError("predictor " + std::to_string(k) + " of " + std::to_string(column.size()) +
                                  " keywords");
        column[static_cast<std::size_t>(k)] = i;
    }
    return true;
}

// Groups: the distinct codes present, in ascending order.
bool Analysis::findGroups()
{
    // The map keeps codes in ascending order and ignores repeats. Cases without a code are only
    // counted here and skipped by every later pass.
    for (int c = 0; c < cases_.caseCount(); ++c)
        if (const auto& code = cases_.code(c)) groupOf.emplace(std::nearbyint(*code), 0);
        else ++r.excluded;
    g = static_cast<int>(groupOf.size());
    // Groups are numbered 0 to g-1 in ascending code order: codes 5, 2, 5, 9 give 2 -> 0, 5 -> 1,
    // 9 -> 2.
    for (auto& [code, group] : groupOf) {
        group = static_cast<int>(r.groupCodes.size());
        r.groupCodes.push_back(code);
    }
    r.groups = g;
    r.predictors = p;
    if (g < 2) {
        r.error = g == 0 ? "No case has a group code: the analysis needs at least two groups."
                         : "All cases are in one group (code " + codeText(r.groupCodes[0]) +
                               "): the analysis needs at least two groups.";
        return false;
    }
    return true;
}

// The case's predictor values into x.
void Analysis::load(int c)
{
    // Keywords the case lacks count as zero, so x must be cleared before each case.
    std::fill(x.begin(), x.end(), 0.0);
    for (const auto& v : cases_.values(c)) {
        const int i = column[static_cast<std::size_t>(v.keyword)];
        // Non-predictor keywords are ignored, and values are checked only for predictors.
        if (i < 0) continue;
        if (!std::isfinite(v.value))
            throw Refused("The value of keyword " + cases_.keywords()[static_cast<std::size_t>(v.keyword)] +
                          " in case " + std::to_string(c + 1) + " is not a finite number (" + std::to_string(v.value) +
                          "): the analysis needs finite values.");
        // Squares and products of larger values leave the range of numbers
        // in the distances and constants, however the sums came out.
        if (std::fabs(v.value) >= kLargestValue)
            throw Refused("The value of keyword " + cases_.keywords()[static_cast<std::size_t>(v.keyword)] +
                          " in case " + std::to_string(c + 1) +
                          " is too large: the analysis takes values below 1E100.");
        x[static_cast<std::size_t>(i)] = v.value;
    }
}

// Sums of cross-products about the group means, in one pass (Welford's
// update, upper triangle).
void Analysis::sumCrossProducts()
{
    // In each group, d is x minus the old mean, the mean then moves by d/n, and cross gains
    // (n-1)/n·d·d'. For values 2 then 4: the first case adds nothing (f = 0); the second has d =
    // 2, mean 3 and adds 0.5·2·2 = 2, which equals (2-3)² + (4-3)².
    x.assign(static_cast<std::size_t>(p), 0.0);
    mean.assign(static_cast<std::size_t>(g) * p, 0.0L);
    cross.assign(static_cast<std::size_t>(g) * p * p, 0.0);
    n.assign(static_cast<std::size_t>(g), 0);
    std::vector<double> delta(static_cast<std::size_t>(p));
    groupOfCase.assign(static_cast<std::size_t>(total), -1);
    for (int c = 0; c < total; ++c) {
        check(c);
        const auto& code = cases_.code(c);
        if (!code) continue;
        // at() cannot miss: findGroups built groupOf from the same codes with the same rounding.
        const int j = groupOf.at(std::nearbyint(*code));
        groupOfCase[static_cast<std::size_t>(c)] = j;
        load(c);
        const int nj = ++n[static_cast<std::size_t>(j)];
        long double* m = &mean[static_cast<std::size_t>(j) * p];
        double* cp = &cross[static_cast<std::size_t>(j) * p * p];
        for (int i = 0; i < p; ++i) {
            // The means are kept in long double to limit drift over many updates.
            const long double d = x[i] - m[i];
            delta[i] = static_cast<double>(d);
            m[i] += d / nj;
        }
        const double f = static_cast<double>(nj - 1) / nj;
        for (int i = 0; i < p; ++i) {
            const double di = delta[i] * f;
            // A zero row would add nothing, so it is skipped.
            if (di == 0) continue;
            double* row = cp + static_cast<std::size_t>(i) * p;
            const double* dk = delta.data();
            // Only k ≥ i is filled; sumsOfSquares reads the upper triangle and mirrors it.
            for (int k = i; k < p; ++k) row[k] += di * dk[k];
        }
    }
}

bool Analysis::enoughCases()
{
    // Only cases with a group count toward N.
    for (int j = 0; j < g; ++j) N += n[static_cast<std::size_t>(j)];
    r.cases = N;
    r.groupSizes = n;
    // The within covariance divides by N - g, so N must exceed g: 3 cases in 3 groups are refused.
    // Together with g ≥ 2 this gives N ≥ 3, so N - 1 is at least 2 wherever it divides.
    if (N - g < 1) {
        r.error = "Too few cases: the analysis needs more cases (" + std::to_string(N) + ") than groups (" +
                  std::to_string(g) + ").";
        return false;
    }
    return true;
}

// W, B and T = W + B; the group and total means.
void Analysis::sumsOfSquares()
{
    // The size-weighted mean of the group means equals the mean over all grouped cases.
    grand.assign(static_cast<std::size_t>(p), 0.0L);
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < p; ++i) grand[i] += mean[static_cast<std::size_t>(j) * p + i] * n[j];
    for (auto& v : grand) v /= N;
    W = Matrix(p, p);
    B = Matrix(p, p);
    r.groupMeans = Matrix(g, p);
    for (int i = 0; i < p; ++i)
        for (int k = i; k < p; ++k) {
            long double w = 0, b = 0;
            for (int j = 0; j < g; ++j) {
                const std::size_t base = static_cast<std::size_t>(j) * p;
                w += cross[base * p + static_cast<std::size_t>(i) * p + k];
                // B(i, k) = Σ n_j (m_ji - grand_i)(m_jk - grand_k).
                b += n[j] * (mean[base + i] - grand[i]) * (mean[base + k] - grand[k]);
            }
            // Both triangles are written from the upper one.
            W(i + 1, k + 1) = W(k + 1, i + 1) = static_cast<double>(w);
            B(i + 1, k + 1) = B(k + 1, i + 1) = static_cast<double>(b);
        }
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < p; ++i)
            r.groupMeans(j + 1, i + 1) = static_cast<double>(mean[static_cast<std::size_t>(j) * p + i]);
    T = Matrix(p, p);
    for (int i = 1; i <= p; ++i)
        for (int k = 1; k <= p; ++k) T(i, k) = W(i, k) + B(i, k);
    // Huge values can still overflow the sums even when each value is below kLargestValue; this
    // names the first pair of keywords that did.
    for (int i = 1; i <= p; ++i)
        for (int k = 1; k <= p; ++k)
            if (!std::isfinite(T(i, k)))
                throw Refused("The sums of cross-products of keywords " +
                              cases_.keywords()[static_cast<std::size_t>(predictors_[i - 1])] + " and " +
                              cases_.keywords()[static_cast<std::size_t>(predictors_[k - 1])] +
                              " exceed the range of numbers: the values are too large.");
    r.within = W;
    r.total = T;
    totalSd.assign(static_cast<std::size_t>(p), 0.0);
    // max(0, …) keeps rounding from producing the square root of a tiny negative number.
    for (int i = 1; i <= p; ++i) totalSd[i - 1] = std::sqrt(std::max(0.0, T(i, i) / (N - 1)));
}

// The discriminant functions: B v = l W v; their roots' chi-squares.
void Analysis::discriminantFunctions()
{
    // There are at most g-1 functions: p = 5 with g = 3 gives 2.
    q = std::min(p, g - 1);
    r.functions = q;
    // Solves B v = λ W v. All p values and vectors are checked below, though only the first q are
    // kept.
    const GeneralEigen eigen = GeneralSymmetricEigen(B, W);
    // A spread within the groups that vanishes beside the spread between them
    // (at the smallest numbers) makes the roots leave the range of numbers.
    for (int k = 1; k <= p; ++k) {
        bool finite = std::isfinite(eigen.values(k));
        for (int i = 1; i <= p; ++i) finite = finite && std::isfinite(eigen.vectors(i, k));
        if (!finite) throw Refused(kOutOfRange);
    }
    r.singularWithin = eigen.singular;
    r.constantPredictors = eigen.constant;
    r.droppedDirections = eigen.directions;
    r.converged = eigen.converged;
    r.trace = eigen.trace;
    V = Matrix(p, q);
    for (int k = 1; k <= q; ++k) {
        // Roots are clamped at zero so log1p and the percentages below do not see rounding noise
        // below zero.
        r.roots.push_back(std::max(0.0, eigen.values(k)));
        for (int i = 1; i <= p; ++i) V(i, k) = eigen.vectors(i, k);
    }
    // Bartlett's test: for function k, χ² = (N - 1 - (p+g)/2)·Σ_{j≥k} ln(1 + λ_j) with
    // (p-k+1)(g-k) degrees of freedom. With p = 3 and g = 3 that is 6 df for k = 1 and 2 for k =
    // 2.
    const double bartlett = N - 1 - (p + g) / 2.0;
    for (int k = 1; k <= q; ++k) {
        long double sum = 0;
        for (int j = k; j <= q; ++j) sum += std::log1p(static_cast<long double>(r.roots[j - 1]));
        const double chi2 = bartlett * static_cast<double>(sum);
        const double df = static_cast<double>(p - k + 1) * (g - k);
        r.chiSquares.push_back(chi2);
        r.degrees.push_back(df);
        r.probabilities.push_back(ChiSquareProb(df, chi2));
    }
}

// Wilks' lambda and Rao's F approximation.
void Analysis::wilksLambda()
{
    // Λ = Π 1/(1 + λ_k) over the kept roots.
    long double lambda = 1;
    for (double l : r.roots) lambda /= 1 + static_cast<long double>(l);
    r.wilksLambda = static_cast<double>(lambda);
    // The overall test is the chi-square of all roots, the one that starts at the first function.
    r.chiSquare = r.chiSquares.front();
    const double df1 = static_cast<double>(p) * (g - 1);
    const double g1 = g - 1.0;
    const double den = static_cast<double>(p) * p + g1 * g1 - 5;
    // With p = 1 and g = 2 the denominator is -3 and s = 1. With p = 2 and g = 3, s = sqrt(12/3) =
    // 2.
    const double s = den > 0 ? std::sqrt((static_cast<double>(p) * p * g1 * g1 - 4) / den) : 1.0;
    const double m = (2.0 * N - p - g - 2) / 2;
    // For N = 20, p = 2 and g = 3: m = 16.5, df1 = 4, df2 = 33 - 1 = 32.
    const double df2 = m * s - (df1 - 2) / 2;
    const double y = PowerOf(r.wilksLambda, 1 / s);
    r.raoDf1 = df1;
    r.raoDf2 = df2;
    // F is left missing when Λ^(1/s) is not positive or df2 is not positive, and its significance
    // follows it.
    r.raoF = y > 0 && df2 > 0 ? (1 - y) / y * df2 / df1 : MissingValue;
    r.significance = IsMissing(r.raoF) ? MissingValue : FProb(r.raoF, df1, df2);
}

// Covariances and coefficients.
void Analysis::coefficients()
{
    // The divisors N-1 and N-g are at least 1, as enoughCases ensures.
    CT = Matrix(p, p);
    CW = Matrix(p, p);
    for (int i = 1; i <= p; ++i)
        for (int k = 1; k <= p; ++k) {
            CT(i, k) = T(i, k) / (N - 1);
            CW(i, k) = W(i, k) / (N - g);
        }
    // Raw coefficients are the eigenvectors scaled so that each function has within-group variance
    // 1.
    r.raw = unitVariance(V, CW);
    // The sign of a function is free: its largest coefficient is made positive.
    for (int k = 1; k <= q; ++k) {
        // Ties within 1e-15 keep the earlier keyword. V is flipped together with raw so the
        // structure correlations get the same sign.
        int at = 1;
        for (int i = 2; i <= p; ++i)
            if (std::fabs(r.raw(i, k)) > std::fabs(r.raw(at, k)) + 1e-15) at = i;
        if (r.raw(at, k) < 0)
            for (int i = 1; i <= p; ++i) {
                r.raw(i, k) = -r.raw(i, k);
                V(i, k) = -V(i, k);
            }
    }
    r.standardized = Matrix(p, q);
    for (int k = 1; k <= q; ++k) {
        // The constant, -Σ raw_i·grand_i, makes each function's scores average zero over the
        // grouped cases. Standardized coefficients are the raw ones times the keyword's
        // within-group standard deviation.
        long double c = 0;
        for (int i = 1; i <= p; ++i) {
            c -= static_cast<long double>(r.raw(i, k)) * grand[i - 1];
            r.standardized(i, k) = std::sqrt(std::max(0.0, CW(i, i))) * r.raw(i, k);
        }
        r.constants.push_back(static_cast<double>(c));
    }
}

// Classification: the classification functions, each case's posteriors,
// scores and group, and the table of actual against predicted groups.
void Analysis::classify()
{
    // W's generalised inverse with the same scale-free cut as the roots.
    const InverseResult inverse = SymmetricPseudoInverse(CW);
    // A failed inversion becomes a refusal carrying its message.
    if (!inverse.error.empty()) throw Refused(inverse.error);
    // The report warns if either the eigen-solution or this inversion did not converge.
    r.converged = r.converged && inverse.converged;
    const Matrix& A = inverse.inverse;
    // Priors either follow the group sizes (10 and 30 cases give 0.25 and 0.75) or are equal (0.5
    // and 0.5).
    for (int j = 0; j < g; ++j) r.priors.push_back(options_.priorsAsData ? static_cast<double>(n[j]) / N : 1.0 / g);
    // Classification functions: b_j = A m_j, a_j = -m_j' A m_j / 2.
    r.classification = MatMultiply(A, MatTranspose(r.groupMeans)); // p x g
    // a_j = m_j'A m_j, built from the column b_j = A m_j just computed.
    for (int j = 1; j <= g; ++j) {
        long double a = 0;
        for (int i = 1; i <= p; ++i) a += static_cast<long double>(r.groupMeans(j, i)) * r.classification(i, j);
        r.classificationConstants.push_back(static_cast<double>(-a / 2));
    }
    // Everything the case pass uses is checked first, so no case runs on infinite coefficients.
    if (!allFinite(r.raw) || !allFinite(r.standardized) || !allFinite(r.constants) || !allFinite(r.classification) ||
        !allFinite(r.classificationConstants))
        throw Refused(kOutOfRange);
    // D_j^2 = x' A x - 2 x' b_j + m_j' A m_j - 2 ln prior_j; x' A x is the
    // same for every group and drops out of the posteriors.
    // In long double: with values near the largest doubles a distance can
    // pass the double range, and inf - inf would make the posteriors NaN.
    std::vector<long double> dist(static_cast<std::size_t>(g)), weight(static_cast<std::size_t>(g));
    // Per-group and per-function copies let the inner loops read contiguous memory.
    std::vector<double> coefficientsByGroup(static_cast<std::size_t>(g) * p),
        rawByFunction(static_cast<std::size_t>(q) * p);
    for (int i = 0; i < p; ++i) {
        for (int j = 0; j < g; ++j)
            coefficientsByGroup[static_cast<std::size_t>(j) * p + i] = r.classification(i + 1, j + 1);
        for (int k = 0; k < q; ++k) rawByFunction[static_cast<std::size_t>(k) * p + i] = r.raw(i + 1, k + 1);
    }
    // Row and column g hold the totals; row g also holds the overall total.
    r.table.assign(static_cast<std::size_t>(g + 1), std::vector<std::int64_t>(static_cast<std::size_t>(g + 1), 0));
    r.caseResults.reserve(static_cast<std::size_t>(N));
    r.posteriors.reserve(static_cast<std::size_t>(N) * g);
    r.scores.reserve(static_cast<std::size_t>(N) * q);
    for (int c = 0; c < total; ++c) {
        check(total + c);
        const int actual = groupOfCase[static_cast<std::size_t>(c)];
        if (actual < 0) continue;
        const auto values = cases_.values(c);
        for (int j = 0; j < g; ++j) {
            // The sum runs over the case's stored values only; since absent keywords count as
            // zero, the result is the same as over all predictors.
            long double d = -2.0L * r.classificationConstants[j] - 2.0L * std::log(r.priors[j]);
            const double* b = &coefficientsByGroup[static_cast<std::size_t>(j) * p];
            for (const auto& v : values)
                if (const int i = column[static_cast<std::size_t>(v.keyword)]; i >= 0) d -= 2.0L * v.value * b[i];
            dist[j] = d;
        }
        // Subtracting the smallest distance makes the largest weight exp(0) = 1, so the sum is at
        // least 1 and cannot overflow to zero or infinity. Distances 10 and 14 give weights 1 and
        // e^-2 ≈ 0.135, so posteriors 0.881 and 0.119.
        const long double smallest = *std::min_element(dist.begin(), dist.end());
        long double sum = 0;
        const std::size_t at = r.posteriors.size();
        for (int j = 0; j < g; ++j) sum += weight[j] = std::exp(-(dist[j] - smallest) / 2);
        for (int j = 0; j < g; ++j) r.posteriors.push_back(static_cast<double>(weight[j] / sum));
        // The second-best group is the best one once the predicted group is left out; g ≥ 2
        // guarantees there is one.
        const int predicted = largest(&r.posteriors[at], g, -1);
        const int second = largest(&r.posteriors[at], g, predicted);
        for (int k = 0; k < q; ++k) {
            // A score is the function's constant plus the raw coefficients times the case's
            // values.
            long double s = r.constants[k];
            const double* u = &rawByFunction[static_cast<std::size_t>(k) * p];
            for (const auto& v : values)
                if (const int i = column[static_cast<std::size_t>(v.keyword)]; i >= 0)
                    s += static_cast<long double>(v.value) * u[i];
            r.scores.push_back(static_cast<double>(s));
        }
        // Cases and groups are numbered from 1 in the report.
        r.caseResults.push_back({c + 1, actual + 1, predicted + 1, second + 1});
        ++r.table[actual][predicted];
        if (actual == predicted) ++correct;
    }
    // Row totals go into column g and column totals into row g.
    for (int a = 0; a < g; ++a)
        for (int b = 0; b < g; ++b) {
            r.table[a][g] += r.table[a][b];
            r.table[g][b] += r.table[a][b];
        }
    if (!allFinite(r.scores) || !allFinite(r.posteriors)) throw Refused(kOutOfRange);
    // The corner is N, since every grouped case is counted in exactly one cell.
    r.table[g][g] = N;
    // 45 correct out of 60 gives " 75.0%".
    r.status = " " + format("%.1f", 100.0 * static_cast<double>(correct) / N) + "%";
}

// Structure correlations: with the total covariances.
void Analysis::structureCorrelations()
{
    // tT is V scaled to unit total variance and multiplied by each keyword's total standard
    // deviation, and R is the total correlation matrix. R·tT then gives (CT v)_i /
    // (sd_i·sd(score)): the correlation of each keyword with each function's scores.
    const Matrix uT = unitVariance(V, CT);
    Matrix tT(p, q), R(p, p);
    for (int i = 1; i <= p; ++i) {
        for (int k = 1; k <= q; ++k) tT(i, k) = totalSd[i - 1] * uT(i, k);
        for (int j = 1; j <= p; ++j) {
            const double d = totalSd[i - 1] * totalSd[j - 1];
            R(i, j) = d > 0 ? CT(i, j) / d : 0.0;
        }
    }
    r.structure = MatMultiply(R, tT);
    // A keyword with no total spread has no correlation, so its row is shown as missing.
    for (int i = 1; i <= p; ++i)
        if (!(totalSd[i - 1] > 0))
            for (int k = 1; k <= q; ++k) r.structure(i, k) = MissingValue;
}

Computed compute(const DiscriminantCases& cases, const std::vector<int>& predictors, const DiscriminantOptions& options,
                 const StepCheck& step)
{
    return Analysis(cases, predictors, options, step).run();
}

// The report of a computed analysis, line by line; `names` are the
// predictors' keywords.
std::vector<std::string> report(const Computed& computed, const std::vector<std::string>& names,
                                const DiscriminantOptions& options)
{
    // report reads only these figures; it computes nothing further besides ratios for display.
    const DiscriminantResult& r = computed.result;
    const int p = r.predictors;
    const int g = r.groups;
    const int q = r.functions;
    const int N = r.cases;
    const std::vector<int>& n = r.groupSizes;
    const Matrix& W = r.within;
    const Matrix& T = r.total;
    const Matrix& B = computed.between;
    const Matrix& CW = computed.withinCovariance;
    const Matrix& CT = computed.totalCovariance;
    const std::int64_t correct = computed.correct;

    Report out(options.dropLeadingZero);
    out.add("DISCRIMINANT FUNCTION ANALYSIS\r\n");
    out.add("\r\nEIGENVALUES\r\n");
    out.add(std::string("   Function   Root   % Variance   Canonical R   Chi-Squared  D.F.    Prob.") + "\r\n");
    for (int k = 1; k <= q; ++k) {
        const double l = r.roots[k - 1];
        // % variance is 100·λ/trace (missing when the trace is not positive), and canonical R is
        // sqrt(λ/(1+λ)): a root of 3 gives 0.866.
        out.add(out.num(k, 7, 0) + out.num(l, 11, 3) + out.num(missingUnless(r.trace > 0, 100 * l / r.trace), 11, 1) +
                "%" + out.num(std::sqrt(l / (1 + l)), 12, 3) + out.num(r.chiSquares[k - 1], 15, 3) +
                out.num(r.degrees[k - 1], 7, 0) + out.num(r.probabilities[k - 1], 9, 3));
    }
    if (options.anova) {
        out.add("\r\nUNIVARIATE TEST OF EQUALITY OF GROUP MEANS\r\n");
        out.add("            Variable  Wilks' Lambda   F       df1    df2       Sig.\r\n");
        for (int i = 1; i <= p; ++i) {
            // Per keyword, Λ is W_ii/T_ii and F is (B_ii/(g-1))/(W_ii/(N-g)); either is missing
            // when its divisor is zero.
            const double lambda = missingUnless(T(i, i) > 0, W(i, i) / T(i, i));
            const double F = missingUnless(W(i, i) > 0, (B(i, i) / (g - 1)) / (W(i, i) / (N - g)));
            out.add(RightJustify(names[i - 1], 20) + out.num(lambda, 11, 3) + out.num(F, 11, 3) + out.num(g - 1, 7, 0) +
                    out.num(N - g, 7, 0) + out.num(IsMissing(F) ? MissingValue : FProb(F, g - 1, N - g), 11, 3));
        }
    }
    if (options.pooledCovariance)
        MatPrint(CW, out.lines, names, names, "POOLED WITHIN GROUP COVARIANCE MATRIX", out.drop());
    if (options.totalCovariance) MatPrint(CT, out.lines, names, names, "TOTAL COVARIANCE MATRIX", out.drop());

    std::vector<std::string> groupLabels, functionLabels;
    for (int j = 1; j <= g; ++j) groupLabels.push_back(std::to_string(j));
    for (int k = 1; k <= q; ++k) functionLabels.push_back(std::to_string(k));
    if (options.classificationTable) {
        out.add("\r\n\r\nCLASSIFICATION TABLE\r\n");
        out.add("     Group   % Correct       Predicted Group Membership\r\n");
        std::string header(22, ' ');
        for (int j = 1; j <= g; ++j) header += RightJustify(std::to_string(j), 12);
        out.add(header + "       TOTAL" + "\r\n");
        for (int j = 0; j < g; ++j) {
            // Each group exists because some case has its code, so its row total is never zero
            // here.
            std::string line =
                RightJustify(std::to_string(j + 1), 10) +
                format("  %9.1f%%", 100.0 * static_cast<double>(r.table[j][j]) / static_cast<double>(r.table[j][g]));
            // g + 1 cells per row: the predicted groups, then the row total.
            for (int b = 0; b <= g; ++b) line += formatInt("%12lld", r.table[j][b]);
            out.add(line);
        }
        // The leading CRLF is kept inside one line, so it yields a blank line before TOTAL.
        std::string line = "\r\n" + format("     TOTAL  %9.1f%%", 100.0 * static_cast<double>(correct) / N);
        for (int b = 0; b <= g; ++b) line += formatInt("%12lld", r.table[g][b]);
        out.add(line);
    }
    if (options.classificationOfCases) {
        out.add("\r\n\r\nCLASSIFICATION OF CASES\r\n");
        out.add("     Case    Actual  Predicted   Prob.      Second  Prob.     Discrim");
        out.add("    Number   Group     Group     P(G/D)     Group   P(G/D)    Scores");
        out.add("");
        // Posteriors and scores are flat arrays, g and q per case respectively, in the same order
        // as caseResults.
        for (std::size_t c = 0; c < r.caseResults.size(); ++c) {
            const auto& cr = r.caseResults[c];
            const double* post = &r.posteriors[c * static_cast<std::size_t>(g)];
            const double* score = &r.scores[c * static_cast<std::size_t>(q)];
            // "**" marks a case predicted into a group other than its own.
            out.lines.push_back(out.num(cr.number, 7, 0) + out.num(cr.actual, 10, 0) + out.num(cr.predicted, 9, 0) +
                                (cr.actual == cr.predicted ? "  " : "**") + out.num(post[cr.predicted - 1], 10, 3) +
                                out.num(cr.second, 9, 0) + out.num(post[cr.second - 1], 10, 3) +
                                out.num(score[0], 11, 3));
            // Under the first score: the 57 characters before it and its 11.
            for (int k = 1; k < q; ++k) out.lines.push_back(out.num(score[k], 68, 3));
        }
    }
    if (options.classificationCoefficients) {
        out.add("\r\n\r\nCLASSIFICATION FUNCTION COEFFICIENTS\r\n");
        std::string header = "           Variables ";
        // Each header cell is 12 wide, the same as the coefficient cells below.
        for (int j = 1; j <= g; ++j) header += formatInt("%11lld ", j);
        out.add(header + "\r\n");
        std::string constants = "           <constant>";
        // 11 characters plus a blank keep the constants under the 12-wide columns.
        for (int j = 0; j < g; ++j) constants += cell(r.classificationConstants[j], 11) + " ";
        out.add(constants);
        for (int i = 1; i <= p; ++i) {
            std::string line = RightJustify(names[i - 1], 20);
            for (int j = 1; j <= g; ++j) line += cell(r.classification(i, j), 12);
            out.add(line);
        }
    }
    if (options.rawCoefficients)
        MatPrint(r.raw, out.lines, functionLabels, names, "UNSTANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENT",
                 out.drop());
    if (options.standardizedCoefficients)
        MatPrint(r.standardized, out.lines, functionLabels, names,
                 "STANDARDIZED CANONICAL DISCRIMINANT FUNCTION COEFFICIENTS", out.drop());
    if (options.correlations)
        MatPrint(r.structure, out.lines, functionLabels, names, "CORRELATIONS BETWEEN VARIABLES AND FUNCTIONS",
                 out.drop());

    // The overall test as the third line, then what the reader must know
    // about the groups and the matrices.
    std::vector<std::string> head;
    Report overall(options.dropLeadingZero);
    // The double break puts a blank line between the headings and the figures.
    overall.add("   Wilks's Lambda    Chi-Square    df        Sig.\r\n\r\n" + out.num(r.wilksLambda, 13, 3) +
                out.num(r.chiSquare, 16, 3) + out.num(r.raoDf1, 8, 0) + out.num(r.significance, 12, 3));
    std::string legend = "Groups:";
    for (int j = 0; j < g; ++j)
        legend += (j ? ", " : " ") + std::to_string(j + 1) + " = code " + codeText(r.groupCodes[j]) + " (" +
                  std::to_string(n[j]) + " cases)";
    overall.add("");
    overall.add(legend);
    if (r.excluded > 0) overall.add("Cases without a group code left out: " + std::to_string(r.excluded));
    if (r.singularWithin) {
        overall.add("The pooled within-group matrix is singular (collinear or constant keywords): "
                    "its pseudo-inverse was used.");
        for (int i : r.constantPredictors)
            overall.add("Left out, constant within every group: " + names[static_cast<std::size_t>(i - 1)]);
        for (const auto& direction : r.droppedDirections) {
            // The combination (of the keywords divided by their within-group
            // standard deviations) that is nearly constant within the groups.
            std::string terms;
            for (std::size_t i = 0; i < direction.size(); ++i) {
                const double c = direction[i];
                // Coefficients below 0.001 in magnitude are omitted: (0.707, -0.707, 0.0004) over
                // a, b, c prints "0.707 a - 0.707 b".
                if (std::fabs(c) < 0.001) continue;
                terms += (terms.empty() ? (c < 0 ? "-" : "") : (c < 0 ? " - " : " + ")) + format("%.3f", std::fabs(c)) +
                         " " + names[i];
            }
            overall.add("Left out, nearly collinear keywords (in units of their within-group deviation): " + terms);
        }
    }
    if (!r.converged)
        overall.add("Warning: a singular value decomposition did not converge in 30 iterations; "
                    "the figures may be inexact.");
    // The first add left the title and a blank line, so the overall block goes in right after
    // them, ahead of EIGENVALUES.
    out.lines.insert(out.lines.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(out.lines.size())),
                     overall.lines.begin(), overall.lines.end());
    return std::move(out.lines);
}

} // namespace

// Returns the figures with report lines, or a result whose error is set (and stopped also set when
// step asked to stop).
DiscriminantResult ComputeDF(const DiscriminantCases& cases, const std::vector<int>& predictors,
                             const DiscriminantOptions& options, const StepCheck& step)
{
    try {
        Computed computed = compute(cases, predictors, options, step);
        // Input refused before any figure was computed returns without report lines.
        if (!computed.result.error.empty()) return std::move(computed.result);
        std::vector<std::string> names;
        for (int k : predictors) names.push_back(cases.keywords()[static_cast<std::size_t>(k)]);
        computed.result.lines = report(computed, names, options);
        return std::move(computed.result);
    } catch (const Refused& e) {
        DiscriminantResult failed;
        failed.error = e.what();
        return failed;
    } catch (const Stopped&) {
        DiscriminantResult stopped;
        stopped.stopped = true;
        stopped.error = "The analysis was stopped.";
        return stopped;
    } catch (const MatrixSizeError& e) {
        DiscriminantResult failed;
        failed.error = std::string("The analysis stopped: matrix sizes do not fit (") + e.what() + ").";
        return failed;
    } catch (const std::bad_alloc&) {
        DiscriminantResult failed;
        failed.error = "Not enough memory for the analysis of this many cases, groups and predictors.";
        return failed;
    }
}

} // namespace analysis
