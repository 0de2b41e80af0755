/*
 * Computes per-keyword association statistics between a crossed variable and a keyword. Chi-square
 * and likelihood ratio set the keyword's crosstab row against expectations taken from the column
 * case counts. The case-level measures pair each case's variable score (X) with the keyword's
 * measure in that case (Y). The ordinal measures rest on CountOrdinalPairs, which sorts case
 * indices by X then Y and counts inversions of Y with a merge sort, so that tied, concordant and
 * discordant pairs come out in O(N log N) without visiting every pair. ComputeAssociation loads X
 * and its ranks once, then walks the table's rows.
 */
#include "analysis/Association.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace analysis {

namespace {

using Real = long double;

constexpr int MaxAnovaGroups = 256;

// Pairs within groups of equal values of a sorted sequence: the tied pairs,
// the tie sum (sum of t (t - 1) over the members, t = later members, which is
// g (g - 1) (g - 2) / 3 for a group of g) and the number of groups.
struct Ties {
    std::int64_t pairs = 0;
    Real sum = 0;
    std::int64_t groups = 0;
};

// Walks runs of equal neighbours, so the sequence must already be sorted by what equal compares; a
// run of g = 3 adds 3 tied pairs and a tie sum of 3·2·1/3 = 2 (later members 2, 1 and 0 give 2·1 +
// 1·0 + 0·(-1)).
template <typename Equal>
Ties tiesOfSorted(std::size_t n, Equal equal)
{
    Ties ties;
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && equal(start, end)) ++end;
        const auto g = static_cast<std::int64_t>(end - start);
        ties.pairs += g * (g - 1) / 2;
        ties.sum += static_cast<Real>(g) * static_cast<Real>(g - 1) * static_cast<Real>(g - 2) / 3;
        ++ties.groups;
        start = end;
    }
    return ties;
}

// Sorts `values` ascending and returns the number of pairs i < j with
// values[i] > values[j] in the order given (equal values are no inversion).
std::int64_t sortCountingInversions(std::vector<double>& values)
{
    std::int64_t inversions = 0;
    std::vector<double> buffer(values.size());
    const std::size_t n = values.size();
    // Bottom-up merge sort: runs of width 1, 2, 4 and so on are merged from values into buffer,
    // and the two swap after every pass because each pass writes every position.
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid && j < hi) {
                // Only a strictly smaller right element counts, jumping over the mid - i left
                // elements still waiting, each of them one inversion. Equal elements take the left
                // one first, so ties are neither counted nor reordered. For 3, 1, 2 the two passes
                // count 1 and 1.
                if (values[j] < values[i]) {
                    inversions += static_cast<std::int64_t>(mid - i);
                    buffer[out++] = values[j++];
                } else {
                    buffer[out++] = values[i++];
                }
            }
            while (i < mid) buffer[out++] = values[i++];
            while (j < hi) buffer[out++] = values[j++];
        }
        values.swap(buffer);
    }
    return inversions;
}

double finite(Real x) { return std::isfinite(x) ? static_cast<double>(x) : MissingValue; }

} // namespace

OrdinalPairs CountOrdinalPairs(std::span<const double> x, std::span<const double> y)
{
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Breaking ties on X by ascending Y keeps pairs tied on X from showing up as inversions of Y.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return x[a] != x[b] ? x[a] < x[b] : y[a] < y[b]; });

    const Ties onX = tiesOfSorted(n, [&](std::size_t a, std::size_t b) { return x[order[a]] == x[order[b]]; });
    const Ties onBoth = tiesOfSorted(
        n, [&](std::size_t a, std::size_t b) { return x[order[a]] == x[order[b]] && y[order[a]] == y[order[b]]; });

    // In X order (ties on X by ascending Y) a pair i < j is discordant
    // exactly when Y falls from i to j.
    std::vector<double> ys(n);
    for (std::size_t i = 0; i < n; ++i) ys[i] = y[order[i]];
    const std::int64_t discordant = sortCountingInversions(ys);
    const Ties onY = tiesOfSorted(n, [&](std::size_t a, std::size_t b) { return ys[a] == ys[b]; });

    OrdinalPairs result;
    const auto all = static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(n) - 1) / 2;
    result.counters.TiedPairsX = onX.pairs;
    result.counters.TiedPairsY = onY.pairs;
    result.counters.TieSumX = onX.sum;
    result.counters.TieSumY = onY.sum;
    result.counters.DiscordantPairs = discordant;
    // Inclusion–exclusion: all pairs minus those tied on X and on Y, plus those tied on both, are
    // the pairs untied on both, and those not discordant are concordant; for x = 1, 2, 3 and y =
    // 1, 3, 2 there are 3 pairs, no ties and 1 inversion, so 2 are concordant.
    result.counters.ConcordantPairs = all - onX.pairs - onY.pairs + onBoth.pairs - discordant;
    result.distinctX = onX.groups;
    result.distinctY = onY.groups;
    return result;
}

double OrdinalAssociation(int code, const OrdinalPairs& pairs, std::int64_t caseCount)
{
    const TPairCounters& c = pairs.counters;
    const Real s = static_cast<Real>(c.ConcordantPairs) - static_cast<Real>(c.DiscordantPairs);
    if (s == 0) return c.ConcordantPairs + c.DiscordantPairs == 0 ? MissingValue : 0.0;
    const Real n = static_cast<Real>(caseCount);
    // p and q are twice the pairs not tied on X and on Y; n is the caller's case count, not the
    // length of the columns.
    const Real p = n * (n - 1) - 2 * static_cast<Real>(c.TiedPairsX);
    const Real q = n * (n - 1) - 2 * static_cast<Real>(c.TiedPairsY);
    const Real m = static_cast<Real>(std::min(pairs.distinctX, pairs.distinctY));
    Real denominator = 0;
    switch (code) {
    case 1: denominator = n * (n - 1) / 2; break;
    // sqrt(p)·sqrt(q)/2 is the square root of untied-on-X pairs times untied-on-Y pairs; negatives
    // clamp to 0 and give a missing result.
    case 2: denominator = std::sqrt(std::max(p, Real{0})) * std::sqrt(std::max(q, Real{0})) / 2; break;
    // m is the smaller count of distinct values; m = 1 makes the denominator 0 and the measure
    // missing.
    case 3: denominator = n * n * (m - 1) / (2 * m); break;
    case 4: denominator = (p + q) / 4; break;
    case 5: denominator = q / 2; break;
    case 6: denominator = p / 2; break;
    case 7: denominator = static_cast<Real>(c.ConcordantPairs) + static_cast<Real>(c.DiscordantPairs); break;
    default: return MissingValue;
    }
    return denominator > 0 ? finite(s / denominator) : MissingValue;
}

std::vector<double> Midranks(std::span<const double> values)
{
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && values[order[end]] == values[order[start]]) ++end;
        // A tie group at sorted positions start + 1 to end gets their mean: 5, 2, 5 sorts to 2, 5,
        // 5 and gets ranks 2.5, 1, 2.5.
        const double rank = static_cast<double>(start + 1) + static_cast<double>(end - start - 1) / 2;
        for (std::size_t i = start; i < end; ++i) ranks[order[i]] = rank;
        start = end;
    }
    return ranks;
}

double PearsonR(std::span<const double> x, std::span<const double> y)
{
    // Two passes: the means first, then the sums of products of deviations,
    // so a column with no variance gives exactly 0 and no spurious value.
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return MissingValue;
    Real sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sumX += x[i];
        sumY += y[i];
    }
    const Real meanX = sumX / static_cast<Real>(n), meanY = sumY / static_cast<Real>(n);
    Real sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Real dx = x[i] - meanX, dy = y[i] - meanY;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    if (!(sxx > 0 && syy > 0)) return MissingValue;
    // Clamping absorbs rounding that could push the ratio just past ±1.
    return finite(std::clamp(sxy / std::sqrt(sxx * syy), Real{-1}, Real{1}));
}

AnovaResult AnovaF(std::span<const double> x, std::span<const double> y)
{
    struct Group {
        Real n = 0, mean = 0, ss = 0;
    };
    std::map<double, Group> groups;
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        // operator[] creates a group on the first sight of an X value, so a 257th distinct value
        // is caught right after insertion, and groups is then reported as the limit.
        Group& g = groups[x[i]];
        if (groups.size() > MaxAnovaGroups) return {MissingValue, MaxAnovaGroups};
        const Real d = y[i] - g.mean;
        // One-pass update of the group's mean and sum of squared deviations: Y values 2 then 4
        // give mean 2 then 3, and ss 0 then 2²·1/2 = 2.
        g.ss += d * d * g.n / (g.n + 1);
        g.n += 1;
        g.mean += d / g.n;
    }
    AnovaResult result;
    result.groups = static_cast<int>(groups.size());
    const Real count = static_cast<Real>(n), groupCount = result.groups;
    // With fewer than two groups, or no more cases than groups, f stays missing and only the group
    // count is set.
    if (result.groups < 2 || count - groupCount <= 0) return result;
    Real grand = 0, within = 0;
    for (const auto& [value, g] : groups) {
        grand += g.n * g.mean;
        within += g.ss;
    }
    grand /= count;
    Real between = 0;
    for (const auto& [value, g] : groups) between += g.n * (g.mean - grand) * (g.mean - grand);
    // Zero variance between or within the groups leaves f missing rather than 0 or infinite.
    if (between == 0 || within == 0) return result;
    result.f = finite((between / (groupCount - 1)) / (within / (count - groupCount)));
    return result;
}

double ChiSquareStatistic(std::span<const double> observed, std::span<const double> expected)
{
    Real x = 0;
    for (std::size_t j = 0; j < std::min(observed.size(), expected.size()); ++j)
        if (expected[j] > 0) {
            const Real d = observed[j] - static_cast<Real>(expected[j]);
            x += d * d / expected[j];
        }
    return finite(x);
}

double LikelihoodRatioStatistic(std::span<const double> observed, std::span<const double> expected)
{
    Real x = 0;
    for (std::size_t j = 0; j < std::min(observed.size(), expected.size()); ++j)
        if (expected[j] > 0 && observed[j] > 0)
            x += 2 * static_cast<Real>(observed[j]) * std::log(static_cast<Real>(observed[j]) / expected[j]);
    return finite(x);
}

CrosstabStatistics ComputeAssociation(const CrosstabMatrix& table, const PerCaseData& data,
                                      const AssociationOptions& options, const StepCheck& step)
{
    CrosstabStatistics stats(CrosstabStatistics::Family::Association, options.statType, table.rowNames());
    const int code = options.statType;
    const int n = data.caseCount();
    const int m = table.columnCount();
    const bool relative = options.relativeFrequency && !options.caseOccurrence;

    std::vector<double> x, xRanks, expectedShare(static_cast<std::size_t>(m));
    // X is read only for the case-level statistics from StatF on; Spearman's ranks of X are
    // computed once and reused for every keyword.
    if (code >= StatF) x = data.variableScores(options.variable);
    if (code == StatSpearman) xRanks = Midranks(x);
    for (int j = 1; j <= m; ++j)
        expectedShare[static_cast<std::size_t>(j - 1)] = n > 0 ? std::nearbyint(table.column(j).cases) / n : 0.0;

    bool stopped = false;
    std::vector<double> observed(static_cast<std::size_t>(m)), expected(static_cast<std::size_t>(m));
    for (int row = 1; row <= table.rowCount(); ++row) {
        if (step && step(static_cast<std::size_t>(row), static_cast<std::size_t>(table.rowCount()))) {
            stopped = true;
            break;
        }
        KeywordStatistic& result = stats.at(static_cast<std::size_t>(row - 1));
        const int k = data.keywordIndex(table.rowName(row));
        const double total = k < 0 ? 0.0 : data.keywordTotal(k, options.caseOccurrence);
        if (!(total > 0)) {
            result.state = StatisticState::NoOccurrence;
            continue;
        }
        double value = MissingValue, p = MissingValue;
        if (code == StatChiSquare || code == StatLikelihoodRatio) {
            // With a single column there are no degrees of freedom, so value stays missing and the
            // row becomes Undefined; otherwise columns - 1 degrees are used.
            if (m >= 2) {
                for (std::size_t j = 0; j < observed.size(); ++j) {
                    observed[j] = table.get(row, static_cast<int>(j) + 1);
                    expected[j] = expectedShare[j] * total;
                }
                value = code == StatChiSquare ? ChiSquareStatistic(observed, expected)
                                              : LikelihoodRatioStatistic(observed, expected);
                if (!IsMissing(value)) p = ChiSquareProb(m - 1, value);
            }
        } else {
            const std::vector<double> y = data.caseMeasures(k, options.caseOccurrence, relative);
            if (code == StatF) {
                const AnovaResult anova = AnovaF(x, y);
                value = anova.f;
                // Degrees of freedom are groups - 1 and n - groups, with n the data's case count.
                if (!IsMissing(value)) p = FProb(value, anova.groups - 1, n - anova.groups);
            } else if (code >= StatTauA && code <= StatGamma) {
                const OrdinalPairs pairs = CountOrdinalPairs(x, y);
                // The offset from StatF is passed as OrdinalAssociation's measure code.
                value = OrdinalAssociation(code - StatF, pairs, n);
                if (!IsMissing(value)) p = KendallZProb(pairs.counters, n);
            } else if (code == StatSpearman || code == StatPearson) {
                value = code == StatSpearman ? PearsonR(xRanks, Midranks(y)) : PearsonR(x, y);
                if (!IsMissing(value)) p = CorrelationProb(n, value);
            }
        }
        result.state = IsMissing(value) ? StatisticState::Undefined : StatisticState::Valid;
        result.value = IsMissing(value) ? 0.0 : value;
        // A probability is clamped into [0, 1], a missing one stays missing, and a missing value
        // becomes Undefined with value 0.
        result.probability = IsMissing(p) ? MissingValue : std::clamp(p, 0.0, 1.0);
    }
    stats.setComplete(!stopped);
    return stats;
}

} // namespace analysis
