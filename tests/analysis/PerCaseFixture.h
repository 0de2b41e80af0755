/*
 * Builds analysis::PerCaseData for tests from two short lists: cases with their crosstab values
 * and word counts, and word entries tied to a case by record. items() first emits a header item
 * per case, then one item per entry, carrying its case's values. data() wraps those items with the
 * keywords, a variable count read from the first case, and the number of text fields.
 */
#pragma once
// Per-case data written compactly for the crosstab and statistics tests.

#include "analysis/PerCaseData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fixture {

struct Case {
    std::int64_t record;
    std::vector<std::string> values; // crosstab variables
    // Word count of the case, stored in the header item's last member.
    double words = 0;
};

struct Entry {
    std::string word;
    std::int64_t record;
    int field;
    double frequency;
};

// A header per case, then every entry with the values of its case.
inline std::vector<analysis::PerCaseItem> items(const std::vector<Case>& cases, const std::vector<Entry>& entries)
{
    std::vector<analysis::PerCaseItem> result;
    std::map<std::int64_t, const std::vector<std::string>*> valuesOf;
    for (const Case& c : cases) {
        // The header has no word, field 1, and the case's word count as its last value.
        result.push_back({true, "", c.record, c.values, 1, c.words});
        // These pointers point into the cases argument and are used only inside this call. When
        // two cases share a record, the later one's values win.
        valuesOf[c.record] = &c.values;
    }
    for (const Entry& e : entries) {
        const auto it = valuesOf.find(e.record);
        // An entry whose record matches no case gets no crosstab values.
        result.push_back({false, e.word, e.record, it == valuesOf.end() ? std::vector<std::string>() : *it->second,
                          e.field, e.frequency});
    }
    return result;
}

inline analysis::PerCaseData data(const std::vector<Case>& cases, const std::vector<Entry>& entries,
                                  std::vector<std::string> keywords, int textFields = 1)
{
    // The variable count comes from the first case alone, so every case should have the same
    // number of values; no cases gives 0 variables.
    const int variables = cases.empty() ? 0 : static_cast<int>(cases.front().values.size());
    return analysis::PerCaseData(analysis::PerCaseItems(items(cases, entries)), std::move(keywords), variables,
                                 textFields);
}

} // namespace fixture
