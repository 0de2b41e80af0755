#pragma once
// Agreement between the text fields on a keyword: every text field is a
// rater, every case a unit, and the keyword's frequency (or presence) in a
// field of a case the rating. Pair measures count every pair of fields over
// every case; the intraclass correlation is a two-way analysis of variance of
// cases by fields. Undefined measures are MissingValue; when every pair of
// ratings agrees, every measure is 1 (percent agreement 100).

#include "analysis/CrosstabStatistics.h"
#include "analysis/PerCaseData.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace analysis {

// The contingency table of rating pairs: rows are the ratings of the
// lower-numbered field of a pair, columns those of the higher-numbered one,
// both over one list of categories (the distinct ratings in ascending order;
// their positions are the scores of the ordinal measures).
class AgreementTable {
public:
    // `count` units rated `lower` by the first field and `higher` by the second.
    void addPair(double lower, double higher, std::int64_t count = 1);
    std::int64_t pairCount() const { return pairs_; }
    // The measure `code` (AgreementCode 1 to 7).
    double statistic(int code) const;

private:
    std::map<std::pair<double, double>, std::int64_t> cells_;
    std::int64_t pairs_ = 0;
};

// The intraclass correlation over cases of `fields` ratings each. The cases
// are kept so the sums of squares are taken about the means (two passes):
// one pass of raw sums cancels for large ratings.
class IntraclassSums {
public:
    explicit IntraclassSums(int fields);
    void addCase(std::span<const double> ratings);
    // Cases whose every rating is 0.
    void addZeroCases(std::int64_t count);
    // (MSrows - MSerr) / (MSrows + (T - 1) MSerr); 1 when every case has the
    // same rating in every field; missing with fewer than 2 cases or fields or
    // no variance to divide by.
    double correlation() const;

private:
    int fields_;
    std::int64_t zeroCases_ = 0;
    std::vector<double> ratings_; // the cases added one by one, row after row
    bool rowsConstant_ = true;
};

// The measures over a whole ratings table (`cases` rows of `fields` ratings,
// row after row).
double AgreementStatistic(int code, std::span<const double> ratings, int cases, int fields);
double IntraclassCorrelation(std::span<const double> ratings, int cases, int fields);

struct AgreementOptions {
    int agreeType = AgreePercent; // AgreementCode
    bool caseOccurrence = false;  // rating 1 for presence rather than the frequency
};

// The agreement pass over `keywords`. `step` is asked once per keyword; a
// stop leaves the remaining keywords NotComputed and the result incomplete.
CrosstabStatistics ComputeAgreement(const PerCaseData& data, std::span<const std::string> keywords,
                                    const AgreementOptions& options, const StepCheck& step = {});

} // namespace analysis
