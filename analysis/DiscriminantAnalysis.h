#pragma once
// Canonical discriminant analysis of the counted cases: the groups are the
// values of a crosstab variable, the predictors are keywords, and a case's
// value of a predictor is the keyword's frequency in the case divided by the
// case's word count. The analysis finds the discriminant functions, tests
// them (Bartlett's chi-square, Wilks' lambda with Rao's F, univariate
// ANOVAs), classifies every case with posterior probabilities and writes the
// text report.

#include "analysis/MatrixRoutines.h"
#include "analysis/PerCaseData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

// The cases as the analysis reads them: every case's group code (none when
// its value is missing) and its keyword values, kept sparse by case.
class DiscriminantCases {
public:
    struct Value {
        int keyword;
        double value;
    };

    DiscriminantCases() = default;
    explicit DiscriminantCases(std::vector<std::string> keywords) : keywords_(std::move(keywords)) {}

    // Appends a case: its group code and its non-zero keyword values (keyword
    // indexes into keywords(), each at most once).
    void addCase(std::optional<double> code, std::vector<Value> values);

    const std::vector<std::string>& keywords() const { return keywords_; }
    int caseCount() const { return static_cast<int>(codes_.size()); }
    const std::optional<double>& code(int caseIndex) const { return codes_.at(static_cast<std::size_t>(caseIndex)); }
    std::span<const Value> values(int caseIndex) const;

private:
    std::vector<std::string> keywords_;
    std::vector<std::optional<double>> codes_;
    std::vector<std::size_t> starts_{0};
    std::vector<Value> values_;
};

// The group code a crosstab value stands for: the number it holds, rounded to
// a whole number (halves to the even one); none when it is empty, not a number,
// the host's missing value or one that `isMissing` declares missing.
std::optional<double> GroupCode(const std::string& value, const std::function<bool(double)>& isMissing = {});

// The analysis cases from the count's per-case data: every case in case
// order, every keyword of `data` with its relative frequency. `variable` is
// the crosstab variable of the groups (its index among the case values);
// -1 stands for the text fields, which put every case in group 1.
DiscriminantCases BuildDiscriminantCases(const PerCaseData& data, int variable,
                                         const std::function<bool(double)>& isMissing = {});

// The choices of the dialog's "Analysis" page.
struct DiscriminantOptions {
    bool priorsAsData = false;              // "Same as data" (else equal proportions)
    bool anova = false;                     // "Univariate ANOVAs"
    bool pooledCovariance = false;          // "Pooled within covariance matrix"
    bool totalCovariance = false;           // "Total covariance matrix"
    bool classificationTable = true;        // "Classification table"
    bool classificationOfCases = false;     // "Classification of cases"
    bool classificationCoefficients = true; // "Classification coefficients"
    bool rawCoefficients = false;           // "Unstandardized coefficients"
    bool standardizedCoefficients = false;  // "Standardized coefficients"
    bool correlations = false;              // "Variables x functions correlations"
    bool dropLeadingZero = true;            // the report's numbers below 1 lose their "0"
};

struct DiscriminantResult {
    // Not empty when the analysis was refused (too few groups, no predictor,
    // too few cases, not enough memory, sizes that do not fit) or stopped; the
    // report is then empty.
    std::string error;
    bool stopped = false;

    std::vector<std::string> lines; // the report, line by line
    std::string status;             // " 85.0%": the cases classified correctly

    int groups = 0;                 // g
    int cases = 0;                  // N: cases with a group code
    int excluded = 0;               // cases left out for a missing group code
    int predictors = 0;             // p
    int functions = 0;              // q
    std::vector<double> groupCodes; // the code of group 1, 2, ... g
    std::vector<int> groupSizes;
    std::vector<double> priors;

    std::vector<double> roots;         // q, largest first
    double trace = 0;                  // of W^-1 B
    std::vector<double> chiSquares;    // Bartlett's test of the roots from k on
    std::vector<double> degrees;       // (p - k + 1)(g - k)
    std::vector<double> probabilities; // upper tail of chi-square
    double wilksLambda = 0;
    double chiSquare = 0;
    double raoF = 0, raoDf1 = 0, raoDf2 = 0, significance = 0;
    bool singularWithin = false; // the pooled within-group matrix was singular
    // What was left out of it (see ScaledInverseSquareRoot): the predictors
    // (1-based, in the order given) constant within every group, and the
    // nearly collinear directions (p components each, in the scale of the
    // predictors' within-group standard deviations).
    std::vector<int> constantPredictors;
    std::vector<std::vector<double>> droppedDirections;
    bool converged = true; // every singular value decomposition converged

    Matrix groupMeans;                           // g x p
    Matrix within;                               // W: p x p pooled within-group sums of cross-products
    Matrix total;                                // T
    Matrix raw;                                  // p x q unstandardised coefficients
    std::vector<double> constants;               // q
    Matrix standardized;                         // p x q
    Matrix structure;                            // p x q correlations between variables and functions
    Matrix classification;                       // p x g classification function coefficients
    std::vector<double> classificationConstants; // g

    // Per classified case (in case order): its number (position among all
    // cases, from 1), actual, predicted and second group (1..g), the
    // posteriors of all groups (cases x g) and the scores (cases x q).
    struct CaseResult {
        int number = 0;
        int actual = 0;
        int predicted = 0;
        int second = 0;
    };
    std::vector<CaseResult> caseResults;
    std::vector<double> posteriors;
    std::vector<double> scores;
    // (g + 1) x (g + 1): actual by predicted group, totals in the last row and column.
    std::vector<std::vector<std::int64_t>> table;
};

// Runs the analysis of `cases` with the predictors `predictors` (keyword
// indexes into cases.keywords(), in the order of the report). `step` is asked
// every 100 cases; true stops the analysis.
DiscriminantResult ComputeDF(const DiscriminantCases& cases, const std::vector<int>& predictors,
                             const DiscriminantOptions& options, const StepCheck& step = {});

} // namespace analysis
