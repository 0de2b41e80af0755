#pragma once
// The statistic column of the crosstab: one association statistic with its
// probability, or one agreement measure, per keyword. The values are kept
// here, by keyword, and nowhere in the keyword list's own columns (which hold
// the word colours that are saved with the options): the rows can be
// re-sorted by the statistic and redisplayed with one or two tails without
// recomputing.

#include "foundation/MissingValue.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace analysis {

// "Statistic:" choices (0 "None").
enum StatisticCode {
    StatChiSquare = 1,
    StatLikelihoodRatio,
    StatF,
    StatTauA,
    StatTauB,
    StatTauC,
    StatSomersD,
    StatSomersDxy,
    StatSomersDyx,
    StatGamma,
    StatSpearman,
    StatPearson,
};

// "Agreement:" choices (0 "None").
enum AgreementCode {
    AgreePercent = 1,
    AgreeKappa,
    AgreeScottsPi,
    AgreeFreeNominal,
    AgreeR,
    AgreeRBar,
    AgreeFreeOrdinal,
    AgreeIntraclass,
};

enum class StatisticState {
    NotComputed,  // the pass did not reach the keyword (stopped)
    NoOccurrence, // the keyword occurs in no case
    Undefined,    // the measure has no value for these data
    Valid,
};

struct KeywordStatistic {
    StatisticState state = StatisticState::NotComputed;
    double value = 0;
    // One-tailed probability as computed (association only); MissingValue
    // when there is none.
    double probability = MissingValue;
};

class CrosstabStatistics {
public:
    enum class Family { Association, Agreement };

    CrosstabStatistics() = default;
    CrosstabStatistics(Family family, int code, std::vector<std::string> keywords);

    Family family() const { return family_; }
    int code() const { return code_; }
    std::size_t size() const { return keywords_.size(); }
    const std::string& keyword(std::size_t i) const { return keywords_.at(i); }
    KeywordStatistic& at(std::size_t i) { return rows_.at(i); }
    const KeywordStatistic& at(std::size_t i) const { return rows_.at(i); }
    // The keyword's entry; none when the keyword has no row.
    const KeywordStatistic* find(std::string_view keyword) const;

    // Every keyword was reached (the pass was not stopped). Only then may the
    // values be redisplayed instead of recomputed.
    bool complete() const { return complete_; }
    void setComplete(bool complete) { complete_ = complete; }

    // Sort keys. Association: Round(value x 10,000) and Round(one-tailed
    // probability x 10,000,000); a keyword without a statistic 0 and
    // 10,000,000. Agreement: Round(value x 10,000); an undefined measure
    // -990,000; a keyword in no case 0 (probability key 10,000,000).
    double statisticKey(const KeywordStatistic& s) const;
    double probabilityKey(const KeywordStatistic& s) const;
    // `keywords` in ascending order of their statistic (or probability) key;
    // equal keys and keywords without a row keep their order, the latter
    // sorted as key 0 (probability key 10,000,000).
    std::vector<std::string> orderedByKey(std::span<const std::string> keywords, bool byProbability) const;

    // The probability to show: the one-tailed value, doubled for the ordinal
    // measures and correlations when `twoTails`, and never above 1. None when
    // there is no probability.
    std::optional<double> shownProbability(const KeywordStatistic& s, bool twoTails) const;

    // Column headers ("Chi2" ... "r", "% Agree" ... "Intraclass r") and the
    // probability column's header.
    std::string header() const;
    std::string probabilityHeader(bool twoTails) const;
    // Cell texts, empty for a keyword without a value. Association values
    // and probabilities are written in 9 places with 3 decimals, blanks
    // removed; agreement measures in 9 places with 3 decimals, percent
    // agreement in 8 places with `percentDecimals` decimals and "%".
    std::string valueText(const KeywordStatistic& s, int percentDecimals = 1) const;
    std::string probabilityText(const KeywordStatistic& s, bool twoTails) const;

private:
    Family family_ = Family::Association;
    int code_ = 0;
    std::vector<std::string> keywords_;
    std::vector<KeywordStatistic> rows_;
    std::unordered_map<std::string, std::size_t> index_;
    bool complete_ = false;
};

} // namespace analysis
