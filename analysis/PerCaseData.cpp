/*
 * Turns per-case word items into case-ordered tables. parseCaseRecord splits one tab-separated
 * memory-list entry into a PerCaseItem. The PerCaseData constructor walks any PerCaseSource once,
 * collecting cases by record number and occurrences by keyword index. It then sorts cases by
 * record number and remaps, sorts and merges every occurrence list, so the queries can take each
 * list as ordered by case, then text field, with one entry per pair.
 */
#include "analysis/PerCaseData.h"

#include "analysis/CrosstabMatrix.h"

#include <algorithm>
#include <charconv>
#include <numeric>

namespace analysis {

namespace {

// Trims only spaces, then requires from_chars to consume the whole rest: " 12 " gives 12, while
// "", "12a", "1.5" or a value outside int64 give no number.
std::optional<std::int64_t> wholeNumber(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

} // namespace

std::optional<PerCaseItem> parseCaseRecord(std::string_view text, double column1, int variableCount, int textFieldCount)
{
    std::vector<std::string_view> fields;
    // Splits on every tab and keeps empty fields, so "a\t\tb" gives three fields; text without a
    // tab gives one.
    for (std::size_t start = 0;;) {
        const std::size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    // Word, record number, one field per variable, and the text-field number only with several
    // text fields; later fields are not read. With 2 variables and 3 text fields, 5 fields are
    // needed.
    const std::size_t needed = 2 + static_cast<std::size_t>(variableCount) + (textFieldCount > 1 ? 1 : 0);
    if (fields.size() < needed) return std::nullopt;
    const auto record = wholeNumber(fields[1]);
    if (!record) return std::nullopt;
    PerCaseItem item;
    item.header = fields[0] == CaseHeaderWord;
    if (!item.header) item.word = fields[0];
    item.recordNumber = *record;
    for (int k = 0; k < variableCount; ++k) item.values.emplace_back(fields[2 + static_cast<std::size_t>(k)]);
    if (textFieldCount > 1) {
        // The text-field number follows the variable values; with one text field the default 1
        // stays.
        const auto field = wholeNumber(fields[2 + static_cast<std::size_t>(variableCount)]);
        if (!field) return std::nullopt;
        item.textField = static_cast<int>(*field);
    }
    item.frequency = column1;
    return item;
}

void PerCaseItems::forEach(const std::function<bool(const PerCaseItem&)>& visit) const
{
    for (const PerCaseItem& item : items_)
        if (!visit(item)) return;
}

PerCaseData::PerCaseData(const PerCaseSource& source, std::vector<std::string> keywords, int variableCount,
                         int textFieldCount, const StepCheck& step)
    : keywords_(std::move(keywords)), variableCount_(variableCount), textFieldCount_(textFieldCount)
{
    // With a repeated keyword, emplace keeps the first index, so the later slot's occurrence list
    // stays empty.
    for (std::size_t k = 0; k < keywords_.size(); ++k) keywordIndex_.emplace(keywords_[k], static_cast<int>(k));
    occurrences_.resize(keywords_.size());

    // Cases are numbered as met, then renumbered in record-number order.
    std::unordered_map<std::int64_t, int> caseOf;
    std::vector<char> hasHeader;
    // Returns the case index of the item's record number, creating the case on first sight with 0
    // words and the item's values padded or cut to variableCount_.
    const auto caseFor = [&](const PerCaseItem& item) {
        const auto [it, added] = caseOf.emplace(item.recordNumber, static_cast<int>(cases_.size()));
        if (added) {
            cases_.push_back({item.recordNumber, 0.0, item.values});
            cases_.back().values.resize(static_cast<std::size_t>(variableCount_));
            hasHeader.push_back(0);
        }
        return it->second;
    };

    std::size_t done = 0;
    const std::size_t total = source.size();
    source.forEach([&](const PerCaseItem& item) {
        // done only advances while a step callback is set; it is asked at items 50, 100, ... and a
        // true answer ends the walk, but what was read is still sorted below.
        if (step && ++done % 50 == 0 && step(done, total)) {
            complete_ = false;
            return false;
        }
        if (item.header) {
            const int c = caseFor(item);
            if (!hasHeader[static_cast<std::size_t>(c)]) {
                hasHeader[static_cast<std::size_t>(c)] = 1;
                cases_[static_cast<std::size_t>(c)].words = item.frequency;
                cases_[static_cast<std::size_t>(c)].values = item.values;
                cases_[static_cast<std::size_t>(c)].values.resize(static_cast<std::size_t>(variableCount_));
            }
            return true;
        }
        // Words outside keywords_ are dropped before caseFor, so they create no case.
        const int k = keywordIndex(item.word);
        if (k < 0) return true;
        occurrences_[static_cast<std::size_t>(k)].push_back({caseFor(item), item.textField, item.frequency});
        return true;
    });

    // order lists old indexes by ascending record number and position is its inverse; record
    // numbers are unique keys of caseOf, so the sort has no ties.
    std::vector<int> order(cases_.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return cases_[static_cast<std::size_t>(a)].recordNumber < cases_[static_cast<std::size_t>(b)].recordNumber;
    });
    std::vector<int> position(cases_.size());
    std::vector<Case> sorted;
    sorted.reserve(cases_.size());
    for (std::size_t p = 0; p < order.size(); ++p) {
        position[static_cast<std::size_t>(order[p])] = static_cast<int>(p);
        sorted.push_back(std::move(cases_[static_cast<std::size_t>(order[p])]));
    }
    cases_ = std::move(sorted);

    // After remapping, the stable sort puts equal (case, field) pairs together and the merge sums
    // them: (case 3, field 1, 2.0) and (case 3, field 1, 0.5) become one entry of 2.5.
    for (auto& list : occurrences_) {
        for (Occurrence& o : list) o.caseIndex = position[static_cast<std::size_t>(o.caseIndex)];
        std::stable_sort(list.begin(), list.end(), [](const Occurrence& a, const Occurrence& b) {
            return a.caseIndex != b.caseIndex ? a.caseIndex < b.caseIndex : a.textField < b.textField;
        });
        std::vector<Occurrence> merged;
        merged.reserve(list.size());
        for (const Occurrence& o : list) {
            if (!merged.empty() && merged.back().caseIndex == o.caseIndex && merged.back().textField == o.textField)
                merged.back().frequency += o.frequency;
            else merged.push_back(o);
        }
        list = std::move(merged);
    }
}

int PerCaseData::keywordIndex(std::string_view keyword) const
{
    const auto it = keywordIndex_.find(std::string(keyword));
    return it == keywordIndex_.end() ? -1 : it->second;
}

std::span<const PerCaseData::Occurrence> PerCaseData::occurrences(int keyword) const
{
    // at() throws std::out_of_range for an index outside the keywords, including -1 from
    // keywordIndex.
    return occurrences_.at(static_cast<std::size_t>(keyword));
}

double PerCaseData::keywordTotal(int keyword, bool caseOccurrence) const
{
    double total = 0;
    int lastCase = -1;
    // Counting a case only when caseIndex changes relies on the list being sorted by case: cases
    // 0, 0, 2 give 2.
    for (const Occurrence& o : occurrences(keyword)) {
        if (!caseOccurrence) total += o.frequency;
        else if (o.caseIndex != lastCase) total += 1;
        lastCase = o.caseIndex;
    }
    return total;
}

std::vector<double> PerCaseData::caseMeasures(int keyword, bool caseOccurrence, bool relative) const
{
    std::vector<double> measure(cases_.size(), 0.0);
    // Text fields of a case are summed first; with caseOccurrence a nonzero sum scores 1.
    for (const Occurrence& o : occurrences(keyword)) measure[static_cast<std::size_t>(o.caseIndex)] += o.frequency;
    for (std::size_t c = 0; c < measure.size(); ++c) {
        if (caseOccurrence) measure[c] = measure[c] != 0 ? 1.0 : 0.0;
        else if (relative && cases_[c].words > 0) measure[c] /= cases_[c].words;
    }
    return measure;
}

std::vector<double> PerCaseData::variableScores(int variable) const
{
    std::vector<ColumnValue> values;
    values.reserve(cases_.size());
    bool allNumbers = true;
    for (const Case& c : cases_) {
        values.push_back(makeColumnValue(c.values.at(static_cast<std::size_t>(variable))));
        allNumbers = allNumbers && values.back().number.has_value();
    }
    std::vector<double> scores(values.size());
    if (allNumbers) {
        for (std::size_t c = 0; c < values.size(); ++c) scores[c] = *values[c].number;
        return scores;
    }
    // Otherwise each value gets the 1-based rank of its distinct value in columnValueLess order,
    // found by lower_bound; with distinct values x < y, the values y, x, y score 2, 1, 2.
    std::vector<ColumnValue> distinct = values;
    std::sort(distinct.begin(), distinct.end(), columnValueLess);
    distinct.erase(std::unique(distinct.begin(), distinct.end(), sameColumnValue), distinct.end());
    for (std::size_t c = 0; c < values.size(); ++c) {
        const auto it = std::lower_bound(distinct.begin(), distinct.end(), values[c], columnValueLess);
        scores[c] = static_cast<double>(it - distinct.begin() + 1);
    }
    return scores;
}

} // namespace analysis
