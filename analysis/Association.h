#pragma once
// Association statistics between a keyword and a crosstab variable: chi-square
// and likelihood ratio over the keyword's row of the table; one-way analysis
// of variance, seven ordinal measures, Spearman's and Pearson's correlation
// over the cases (X = the case's value of the variable, Y = the keyword's
// measure in the case). Missing results are MissingValue.

#include "analysis/CrosstabMatrix.h"
#include "analysis/CrosstabStatistics.h"
#include "analysis/PerCaseData.h"
#include "foundation/Probability.h"

#include <cstdint>
#include <span>
#include <vector>

namespace analysis {

// Pair counts of two columns over all pairs of cases, in O(N log N): pairs
// tied on X, tied on Y, concordant and discordant (pairs differing in both),
// the tie sums of the probability (sum over cases of t (t - 1), t = later
// cases with the same value), and the numbers of distinct X and Y values.
struct OrdinalPairs {
    TPairCounters counters;
    std::int64_t distinctX = 0;
    std::int64_t distinctY = 0;
};
OrdinalPairs CountOrdinalPairs(std::span<const double> x, std::span<const double> y);

// The ordinal measure `code` (1 tau-a, 2 tau-b, 3 tau-c, 4 Somers' D,
// 5 Dxy, 6 Dyx, 7 gamma) from pair counts over `caseCount` cases. S = C - D;
// 0 when S = 0 and some pair is untied; missing when every pair is tied.
double OrdinalAssociation(int code, const OrdinalPairs& pairs, std::int64_t caseCount);

// Midranks of the values (ties share the mean of their positions, from 1).
std::vector<double> Midranks(std::span<const double> values);

// Pearson's correlation; missing when either column has no variance.
double PearsonR(std::span<const double> x, std::span<const double> y);

// One-way analysis of variance of Y grouped by the values of X. Missing F
// with fewer than 2 groups, more than 256, no degrees of freedom left within
// the groups, or no variance between or within them.
struct AnovaResult {
    double f = MissingValue;
    int groups = 0;
};
AnovaResult AnovaF(std::span<const double> x, std::span<const double> y);

// Chi-square (sum of (O - E)^2 / E) and likelihood ratio (sum over O > 0 of
// 2 O ln(O / E)) of observed counts against expected ones; columns with no
// expected count are left out.
double ChiSquareStatistic(std::span<const double> observed, std::span<const double> expected);
double LikelihoodRatioStatistic(std::span<const double> observed, std::span<const double> expected);

struct AssociationOptions {
    int statType = StatChiSquare;  // StatisticCode
    int variable = 0;              // the crossed variable (0-based)
    bool caseOccurrence = false;   // "Case occurrence" rather than "Keyword frequency"
    bool relativeFrequency = true; // "Relative": Y per word of the case (keyword frequency only)
};

// The association pass over every row of `table` (built for the variable of
// `options` from `data`). `step` is asked once per keyword; a stop leaves the
// remaining keywords NotComputed and the result incomplete.
CrosstabStatistics ComputeAssociation(const CrosstabMatrix& table, const PerCaseData& data,
                                      const AssociationOptions& options, const StepCheck& step = {});

} // namespace analysis
