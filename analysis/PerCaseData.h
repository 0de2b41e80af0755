#pragma once
// The per-case word data of the last count, read once into the form that the
// crosstab and its statistics work on: the counted cases in case order (by
// record number) with their crosstab-variable values and word counts, and for
// every keyword its occurrences (case, text field, frequency).
//
// Where the data come from (the memory list or the work table) stays behind
// PerCaseSource; an entry of the memory list is read by parseCaseRecord.
// Several entries of one keyword in one text field of one case (a counting
// unit finer than the case) are summed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace analysis {

// The text that stands for a case header instead of a word.
inline constexpr std::string_view CaseHeaderWord = "!!!!!!";

// One item of the per-case data: a case header or a keyword entry.
struct PerCaseItem {
    bool header = false;
    std::string word; // the keyword (entries)
    std::int64_t recordNumber = 0;
    std::vector<std::string> values; // the crosstab variables' values, in command-line order
    int textField = 1;
    double frequency = 0; // entry: sum of weights; header: words read in the case
};

// A per-case item of the memory list: its text (word or header, then tab
// fields: record number, one value per crosstab variable, the text-field
// number when there are several text fields, the unit key) and its column 1.
// No item when the text is too short or the record or field number is not a
// whole number.
std::optional<PerCaseItem> parseCaseRecord(std::string_view text, double column1, int variableCount,
                                           int textFieldCount);

// Step callback of the long loops: called with the work done and the whole
// work; returns true when the run is to stop.
using StepCheck = std::function<bool(std::size_t done, std::size_t total)>;

class PerCaseSource {
public:
    virtual ~PerCaseSource() = default;
    // Number of items (for progress).
    virtual std::size_t size() const = 0;
    // Visits every item in any order; a visit that returns false ends the walk.
    virtual void forEach(const std::function<bool(const PerCaseItem&)>& visit) const = 0;
};

// Items held in a vector.
class PerCaseItems : public PerCaseSource {
public:
    PerCaseItems() = default;
    explicit PerCaseItems(std::vector<PerCaseItem> items) : items_(std::move(items)) {}
    void add(PerCaseItem item) { items_.push_back(std::move(item)); }
    std::size_t size() const override { return items_.size(); }
    void forEach(const std::function<bool(const PerCaseItem&)>& visit) const override;

private:
    std::vector<PerCaseItem> items_;
};

class PerCaseData {
public:
    struct Case {
        std::int64_t recordNumber = 0;
        double words = 0; // words read in the case (header)
        std::vector<std::string> values;
    };
    // A keyword in one text field of one case; caseIndex counts from 0 in
    // case order.
    struct Occurrence {
        int caseIndex;
        int textField;
        double frequency;
    };

    PerCaseData() = default;
    // Reads the source once. Entries of words that are not among `keywords`
    // are left out. A case is every record number met, in ascending order; a
    // case with no header has 0 words and the values of its first entry.
    // `step` is asked every 50 items; a stop keeps what was read so far and
    // clears complete().
    PerCaseData(const PerCaseSource& source, std::vector<std::string> keywords, int variableCount, int textFieldCount,
                const StepCheck& step = {});

    int caseCount() const { return static_cast<int>(cases_.size()); }
    const Case& caseAt(int index) const { return cases_.at(static_cast<std::size_t>(index)); }
    int variableCount() const { return variableCount_; }
    int textFieldCount() const { return textFieldCount_; }
    bool complete() const { return complete_; }

    const std::vector<std::string>& keywords() const { return keywords_; }
    // The index of a keyword among keywords(); -1 when it is not one.
    int keywordIndex(std::string_view keyword) const;
    // A keyword's occurrences in case order, then text-field order.
    std::span<const Occurrence> occurrences(int keyword) const;
    // Sum of the keyword's frequencies, or (caseOccurrence) the number of
    // cases having it.
    double keywordTotal(int keyword, bool caseOccurrence) const;
    // The keyword's measure in every case (0 where it does not occur): its
    // frequency over all text fields; divided by the case's words when
    // `relative` and the case has words; 1 with caseOccurrence.
    std::vector<double> caseMeasures(int keyword, bool caseOccurrence, bool relative) const;

    // The variable's value of every case as a number for the statistics: the
    // number itself when every value of the variable is a number (an empty
    // value counts as -9), otherwise the value's position (from 1) in the
    // column order of all its values.
    std::vector<double> variableScores(int variable) const;

private:
    std::vector<Case> cases_;
    std::vector<std::string> keywords_;
    std::unordered_map<std::string, int> keywordIndex_;
    std::vector<std::vector<Occurrence>> occurrences_;
    int variableCount_ = 0;
    int textFieldCount_ = 1;
    bool complete_ = true;
};

} // namespace analysis
