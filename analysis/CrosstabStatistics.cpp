/*
 * Keeps one statistic per keyword of the crosstab and turns each into sort keys and display texts.
 * The constructor fixes the keywords and their rows; a caller fills the rows through at(), then
 * reads them by keyword through find(), orderedByKey() and the text methods. Family and code,
 * fixed at construction, choose every key, header and text.
 */
#include "analysis/CrosstabStatistics.h"

#include "foundation/Blanks.h"
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace analysis {

namespace {

// Sorts after every probability below 1; a probability of exactly 1 gets the same key.
constexpr double NoProbabilityKey = 10'000'000;
constexpr double UndefinedAgreementKey = -990'000;

constexpr std::array<const char*, 12> AssociationHeaders = {"Chi2", "G2",  "F",   "Tau-a", "Tau-b", "Tau-c",
                                                            "D",    "Dxy", "Dyx", "Gamma", "Rho",   "r"};
constexpr std::array<const char*, 8> AgreementHeaders = {"% Agree", "Kappa", "Scott's Pi",   "Free nominal",
                                                         "R",       "r-bar", "Free ordinal", "Intraclass r"};

} // namespace

CrosstabStatistics::CrosstabStatistics(Family family, int code, std::vector<std::string> keywords)
    : family_(family), code_(code), keywords_(std::move(keywords)), rows_(keywords_.size())
{
    // emplace never overwrites, so a keyword given twice maps to its first row.
    for (std::size_t i = 0; i < keywords_.size(); ++i) index_.emplace(keywords_[i], i);
}

const KeywordStatistic* CrosstabStatistics::find(std::string_view keyword) const
{
    const auto it = index_.find(std::string(keyword));
    return it == index_.end() ? nullptr : &rows_[it->second];
}

double CrosstabStatistics::statisticKey(const KeywordStatistic& s) const
{
    // nearbyint rounds halves to even in the default rounding mode: a value of 0.1234 gives the
    // key 1234.
    if (s.state == StatisticState::Valid) return std::nearbyint(s.value * 10'000);
    if (family_ == Family::Agreement && s.state == StatisticState::Undefined) return UndefinedAgreementKey;
    return 0;
}

double CrosstabStatistics::probabilityKey(const KeywordStatistic& s) const
{
    if (family_ == Family::Association && s.state == StatisticState::Valid && !IsMissing(s.probability))
        return std::nearbyint(s.probability * 10'000'000);
    return NoProbabilityKey;
}

std::vector<std::string> CrosstabStatistics::orderedByKey(std::span<const std::string> keywords,
                                                          bool byProbability) const
{
    // A keyword without a row is keyed as a default entry, NotComputed, so it gets key 0 or the
    // no-probability key.
    const KeywordStatistic none;
    std::vector<std::pair<double, std::string>> keyed;
    keyed.reserve(keywords.size());
    for (const std::string& keyword : keywords) {
        const KeywordStatistic* s = find(keyword);
        const KeywordStatistic& stat = s ? *s : none;
        keyed.emplace_back(byProbability ? probabilityKey(stat) : statisticKey(stat), keyword);
    }
    // The stable sort keeps the given order among equal keys.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ordered;
    ordered.reserve(keyed.size());
    for (auto& [key, keyword] : keyed) ordered.push_back(std::move(keyword));
    return ordered;
}

std::optional<double> CrosstabStatistics::shownProbability(const KeywordStatistic& s, bool twoTails) const
{
    if (family_ != Family::Association || s.state != StatisticState::Valid || IsMissing(s.probability))
        return std::nullopt;
    // Only codes above StatF are doubled: a one-tailed 0.02 shows as 0.04 and 0.7 as 1.0, while
    // chi-square, G2 and F keep their value.
    if (twoTails && code_ > StatF) return std::min(1.0, 2 * s.probability);
    return s.probability;
}

std::string CrosstabStatistics::header() const
{
    if (family_ == Family::Association)
        return code_ >= 1 && code_ <= 12 ? AssociationHeaders[static_cast<std::size_t>(code_ - 1)] : "";
    return code_ >= 1 && code_ <= 8 ? AgreementHeaders[static_cast<std::size_t>(code_ - 1)] : "";
}

std::string CrosstabStatistics::probabilityHeader(bool twoTails) const
{
    // Codes up to StatF are always headed two-tailed, as shownProbability never doubles them.
    return code_ > StatF && !twoTails ? "P (1-tail)" : "P (2-tails)";
}

std::string CrosstabStatistics::valueText(const KeywordStatistic& s, int percentDecimals) const
{
    if (s.state != StatisticState::Valid) return {};
    // Association values lose their blanks; agreement values keep the 9-place width.
    if (family_ == Family::Association) return std::string(foundation::trimBlanks(FormatNumber(s.value, 9, 3, false)));
    if (code_ == AgreePercent) return FormatNumber(s.value, 8, percentDecimals, false) + "%";
    return FormatNumber(s.value, 9, 3, false);
}

std::string CrosstabStatistics::probabilityText(const KeywordStatistic& s, bool twoTails) const
{
    const auto p = shownProbability(s, twoTails);
    return p ? std::string(foundation::trimBlanks(FormatNumber(*p, 9, 3, false))) : std::string();
}

} // namespace analysis
