/*
 * Turns ratings into agreement measures by two routes. AgreementTable counts weighted (lower
 * field, higher field) rating pairs in a map and derives every pair measure from those cells when
 * statistic() is called. IntraclassSums stores each case's ratings so that correlation() can take
 * two passes over them. AgreementStatistic and IntraclassCorrelation feed a flat ratings table
 * through either route. ComputeAgreement builds each keyword's ratings case by case from its
 * occurrences, then adds the cases without the keyword in bulk as all-zero ratings.
 */
#include "analysis/Agreement.h"

#include "foundation/MissingValue.h"

#include <cmath>

namespace analysis {

namespace {

using Real = long double;

// Narrows a long double result to double, turning infinities and NaN into MissingValue so that an
// overflowing or 0/0 measure comes out missing.
double finite(Real x) { return std::isfinite(x) ? static_cast<double>(x) : MissingValue; }

// 1 - numerator / denominator, missing when the denominator is not positive.
double oneMinusRatio(Real numerator, Real denominator)
{
    return denominator > 0 ? finite(1 - numerator / denominator) : MissingValue;
}

} // namespace

void AgreementTable::addPair(double lower, double higher, std::int64_t count)
{
    // Counts of zero or less are dropped, so a keyword with no all-zero cases adds nothing through
    // the bulk call.
    if (count <= 0) return;
    cells_[{lower, higher}] += count;
    pairs_ += count;
}

double AgreementTable::statistic(int code) const
{
    if (pairs_ == 0 || code < AgreePercent || code > AgreeFreeOrdinal) return MissingValue;

    // Categories in ascending order; position l (from 1) is also the score l - 1.
    std::map<double, std::size_t> position;
    for (const auto& [pair, count] : cells_) {
        position.emplace(pair.first, 0);
        position.emplace(pair.second, 0);
    }
    std::size_t k = 0;
    // Numbers the distinct ratings from 1 in ascending order, pooled from rows and columns:
    // ratings 0, 2 and 5 get positions 1, 2 and 3, so the ordinal scores depend only on the order
    // of the ratings.
    for (auto& [value, p] : position) p = ++k;

    // Totals are indexed by position with slot 0 unused; disagreement adds count times the squared
    // distance between positions, so a cell at positions 1 and 3 adds 4 per pair.
    std::vector<Real> rowTotal(k + 1, 0), columnTotal(k + 1, 0);
    Real agreeing = 0, disagreement = 0;
    for (const auto& [pair, count] : cells_) {
        const std::size_t l = position[pair.first], m = position[pair.second];
        rowTotal[l] += static_cast<Real>(count);
        columnTotal[m] += static_cast<Real>(count);
        if (l == m) agreeing += static_cast<Real>(count);
        else disagreement += static_cast<Real>(count) * (static_cast<Real>(l) - m) * (static_cast<Real>(l) - m);
    }
    const Real n2 = static_cast<Real>(pairs_);
    if (code == AgreePercent) return finite(100 * agreeing / n2);
    // Without this, a single category would make 1 - expected zero and the measure missing.
    if (agreeing == n2) return 1.0; // perfect agreement, also over a single category

    const Real observed = agreeing / n2;
    const Real categories = static_cast<Real>(k);
    switch (code) {
    case AgreeKappa:
    case AgreeScottsPi: {
        Real expected = 0;
        for (std::size_t l = 1; l <= k; ++l)
            expected += code == AgreeKappa ? rowTotal[l] * columnTotal[l] / (n2 * n2)
                                           : std::pow((rowTotal[l] + columnTotal[l]) / (2 * n2), 2);
        // Example: pairs (0,0) twice, (0,1) once and (1,1) once give observed 3/4, row totals 3
        // and 1, column totals 2 and 2, kappa expected (3·2 + 1·2)/16 = 0.5, and kappa 1 -
        // 0.25/0.5 = 0.5.
        return oneMinusRatio(1 - observed, 1 - expected);
    }
    case AgreeFreeNominal: return oneMinusRatio(1 - observed, 1 - 1 / categories);
    default: break;
    }

    // Scores are positions minus 1; u1 and u2 are the sums of positions and of their squares when
    // n2 ratings are spread evenly over the k categories.
    Real s2 = 0, sc = 0, sr = 0, u1 = 0, u2 = 0;
    for (std::size_t l = 1; l <= k; ++l) {
        const Real score = static_cast<Real>(l) - 1, position2 = static_cast<Real>(l);
        s2 += score * score * (columnTotal[l] + rowTotal[l]);
        sc += score * columnTotal[l];
        sr += score * rowTotal[l];
        u1 += n2 / categories * position2;
        u2 += n2 / categories * position2 * position2;
    }
    // The denominator is the sum of squares of all 2·n2 ratings about their common mean; in the
    // example above, disagreement 1, s2 3, sc 2 and sr 1 give 1 - 1/(3 - 9/8) ≈ 0.467.
    if (code == AgreeR) return oneMinusRatio(disagreement, s2 - (sc + sr) * (sc + sr) / (2 * n2));
    if (code == AgreeRBar) return oneMinusRatio(disagreement, s2 - 2 * sc * sr / n2);
    // Any other code in range ends here, with halved disagreement set against the even spread's
    // sum of squares.
    return oneMinusRatio(disagreement / 2, u2 - u1 * u1 / n2);
}

IntraclassSums::IntraclassSums(int fields) : fields_(fields) {}

void IntraclassSums::addCase(std::span<const double> ratings)
{
    // Each case takes exactly fields_ slots: missing ratings are padded with 0 and extra ones are
    // ignored, so ratings_ always holds whole rows.
    const std::size_t t = static_cast<std::size_t>(std::max(fields_, 0));
    for (std::size_t j = 0; j < t; ++j) {
        const double value = j < ratings.size() ? ratings[j] : 0.0;
        ratings_.push_back(value);
        // Compares each value with this case's first rating, which was just pushed at index size -
        // 1 - j; one difference in any case clears rowsConstant_ for good.
        if (value != ratings_[ratings_.size() - 1 - j]) rowsConstant_ = false;
    }
}

void IntraclassSums::addZeroCases(std::int64_t count)
{
    if (count > 0) zeroCases_ += count;
}

double IntraclassSums::correlation() const
{
    const std::size_t t = static_cast<std::size_t>(std::max(fields_, 0));
    const std::size_t stored = t > 0 ? ratings_.size() / t : 0;
    const std::int64_t cases = static_cast<std::int64_t>(stored) + zeroCases_;
    if (cases < 2 || fields_ < 2) return MissingValue;
    // With every case constant across its fields, the error sum is 0; this return gives 1 even
    // when the rows do not differ either, where the formula would be 0/0.
    if (rowsConstant_) return 1.0;
    const Real n = static_cast<Real>(cases), fields = static_cast<Real>(t), zeros = static_cast<Real>(zeroCases_);

    // First pass: the grand mean and the column means.
    std::vector<Real> columnMeans(t, 0);
    Real total = 0;
    for (std::size_t i = 0; i < stored; ++i)
        for (std::size_t j = 0; j < t; ++j) columnMeans[j] += ratings_[i * t + j];
    for (Real& c : columnMeans) {
        total += c;
        // Column sums cover the stored rows only but are divided by all n cases, since each zero
        // case adds 0 to every column.
        c /= n;
    }
    const Real grand = total / (n * fields);

    // Second pass: squares of deviations from those means.
    Real ssRows = 0, ssError = 0;
    for (std::size_t i = 0; i < stored; ++i) {
        Real rowMean = 0;
        for (std::size_t j = 0; j < t; ++j) rowMean += ratings_[i * t + j];
        rowMean /= fields;
        ssRows += (rowMean - grand) * (rowMean - grand);
        for (std::size_t j = 0; j < t; ++j) {
            const Real e = ratings_[i * t + j] - rowMean - columnMeans[j] + grand;
            ssError += e * e;
        }
    }
    // The cases whose every rating is 0 (row mean 0).
    ssRows += zeros * grand * grand;
    // A zero case's residual in column j is grand - columnMeans[j]; that sum is added once per
    // zero case.
    Real zeroError = 0;
    for (std::size_t j = 0; j < t; ++j) zeroError += (grand - columnMeans[j]) * (grand - columnMeans[j]);
    ssError += zeros * zeroError;
    ssRows *= fields;

    const Real msRows = ssRows / (n - 1);
    const Real msError = ssError / ((n - 1) * (fields - 1));
    const Real denominator = msRows + (fields - 1) * msError;
    // Example: cases (1, 2) and (3, 4) give column means 2 and 3, grand mean 2.5, ssRows 2·2 = 4
    // and no error, so the result is 4/4 = 1.
    return denominator > 0 ? finite((msRows - msError) / denominator) : MissingValue;
}

double AgreementStatistic(int code, std::span<const double> ratings, int cases, int fields)
{
    AgreementTable table;
    // ratings must hold at least cases × fields values; each case adds fields·(fields - 1)/2
    // pairs, with the lower-numbered field first.
    for (int c = 0; c < cases; ++c) {
        const auto row = ratings.subspan(static_cast<std::size_t>(c) * static_cast<std::size_t>(fields),
                                         static_cast<std::size_t>(fields));
        for (int b = 0; b + 1 < fields; ++b)
            for (int e = b + 1; e < fields; ++e)
                table.addPair(row[static_cast<std::size_t>(b)], row[static_cast<std::size_t>(e)]);
    }
    return table.statistic(code);
}

double IntraclassCorrelation(std::span<const double> ratings, int cases, int fields)
{
    IntraclassSums sums(fields);
    for (int c = 0; c < cases; ++c)
        sums.addCase(ratings.subspan(static_cast<std::size_t>(c) * static_cast<std::size_t>(fields),
                                     static_cast<std::size_t>(fields)));
    return sums.correlation();
}

CrosstabStatistics ComputeAgreement(const PerCaseData& data, std::span<const std::string> keywords,
                                    const AgreementOptions& options, const StepCheck& step)
{
    CrosstabStatistics stats(CrosstabStatistics::Family::Agreement, options.agreeType,
                             std::vector<std::string>(keywords.begin(), keywords.end()));
    const int fields = data.textFieldCount();
    // Each case lacking the keyword contributes this many (0, 0) pairs; 3 fields give 3.
    const auto fieldPairs = static_cast<std::int64_t>(fields) * (fields - 1) / 2;
    bool stopped = false;
    std::vector<double> ratings(static_cast<std::size_t>(std::max(fields, 0)));
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (step && step(i + 1, keywords.size())) {
            stopped = true;
            break;
        }
        KeywordStatistic& result = stats.at(i);
        const int k = data.keywordIndex(keywords[i]);
        if (k < 0 || !(data.keywordTotal(k, options.caseOccurrence) > 0)) {
            result.state = StatisticState::NoOccurrence;
            continue;
        }

        AgreementTable table;
        IntraclassSums sums(fields);
        std::int64_t casesWithKeyword = 0;
        // Files the current case into the accumulator that the type uses, then clears the ratings,
        // so a field with no occurrence in the next case reads 0.
        const auto addCase = [&] {
            if (options.agreeType == AgreeIntraclass) {
                sums.addCase(ratings);
            } else {
                for (int b = 0; b + 1 < fields; ++b)
                    for (int e = b + 1; e < fields; ++e)
                        table.addPair(ratings[static_cast<std::size_t>(b)], ratings[static_cast<std::size_t>(e)]);
            }
            ++casesWithKeyword;
            std::fill(ratings.begin(), ratings.end(), 0.0);
        };
        const auto occurrences = data.occurrences(k);
        for (std::size_t o = 0; o < occurrences.size(); ++o) {
            const auto& one = occurrences[o];
            if (one.textField >= 1 && one.textField <= fields)
                ratings[static_cast<std::size_t>(one.textField - 1)] = options.caseOccurrence ? 1.0 : one.frequency;
            // A case ends at the last occurrence or where the next occurrence has another
            // caseIndex, so a case's occurrences must be adjacent for it to be added once.
            if (o + 1 == occurrences.size() || occurrences[o + 1].caseIndex != one.caseIndex) addCase();
        }
        const std::int64_t zeroCases = data.caseCount() - casesWithKeyword;
        table.addPair(0, 0, zeroCases * fieldPairs);
        sums.addZeroCases(zeroCases);

        const double value =
            options.agreeType == AgreeIntraclass ? sums.correlation() : table.statistic(options.agreeType);
        // A missing measure is reported as Undefined with value 0.
        result.state = IsMissing(value) ? StatisticState::Undefined : StatisticState::Valid;
        result.value = IsMissing(value) ? 0.0 : value;
    }
    stats.setComplete(!stopped);
    return stats;
}

} // namespace analysis
