#pragma once
// The check of the keyword filter's test of a record (the fuzz target
// "keywordfilter"): the scan stops as soon as the outcome is settled, yet
// the outcome for two keywords joined by OR, AND or NOT, and for "Does not
// contain", is what the outcomes for each keyword alone give.
//
// Input: one option byte (bit 0 categorisation, bit 1 fold to upper case,
// bit 2 numerals are word characters, bit 3 only text in brackets, bit 4
// ignore text in brackets, bit 5 skip text in braces, bit 6 an exclusion
// list), then three packed parts: the dictionary ("CATEGORY TAB entry" a
// line; keyword 1 is the first category, keyword 2 the second or else the
// first), the exclusion list (an entry a line) and the record's texts (a
// text a line).

#include "engine/KeywordFilter.h"
#include "fuzz/Checks.h"
#include "platform/TextCodec.h"

#include <string>
#include <vector>

namespace fuzzcheck {

inline void checkKeywordFilter(std::string_view data)
{
    if (data.empty()) return;
    const auto bits = static_cast<unsigned char>(data[0]);
    const std::vector<std::string_view> parts = unpack(data.substr(1), 3);
    const auto lines = [](std::string_view part, std::size_t most) {
        std::vector<std::string> found;
        for (const std::string& line : platform::text::splitLines(std::string(part)))
            if (found.size() < most && line.size() <= 200) found.push_back(line);
        return found;
    };
    engine::TokenizerOptions words;
    words.foldToUpper = bits & 2;
    words.processNumeric = bits & 4;
    words.inBracket = bits & 8;
    words.ignoreBracket = bits & 16;
    words.inBraces = bits & 32;

    TN_StringList entries{false, TDuplicates::dupAccept};
    std::vector<std::string> categories;
    for (const std::string& line : lines(parts[0], 300)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        const std::string category = line.substr(0, tab);
        entries.AddObject(engine::FoldCase(line.substr(tab + 1), words.foldToUpper), ItemTypeS{{1, 0, 0, 0}, category});
        if (categories.size() < 2 && (categories.empty() || categories[0] != category)) categories.push_back(category);
    }
    entries.SetSorted(true);
    if (categories.empty()) return;
    const std::string k1 = categories[0], k2 = categories.back();
    TN_StringList excluded{true};
    for (const std::string& line : lines(parts[1], 100))
        if (!line.empty()) excluded.Add(engine::FoldCase(line, words.foldToUpper));
    const std::vector<std::string> texts = lines(parts[2], 16);

    using C = engine::CodeBoolean;
    const auto passes = [&](const std::string& code1, const std::string& code2, C combine, bool doNotContain) {
        engine::KeywordSearchSets sets({code1, code2, combine, doNotContain}, bits & 1, entries,
                                       (bits & 64) ? &excluded : nullptr, words);
        return sets.RecordMatchesFilter(texts);
    };
    const bool one = passes(k1, "", C::Or, false), two = passes(k2, "", C::Or, false);
    const struct {
        C combine;
        bool expected;
        const char* name;
    } joins[] = {{C::Or, one || two, "OR"}, {C::And, one && two, "AND"}, {C::Not, one && !two, "NOT"}};
    for (const auto& j : joins) {
        require(passes(k1, k2, j.combine, false) == j.expected,
                std::string("keyword 1 ") + j.name + " keyword 2 is not what each alone gives");
        require(passes(k1, k2, j.combine, true) == !j.expected,
                std::string("\"Does not contain\" with ") + j.name + " is not the opposite");
    }
    require(passes(k1, "", C::Or, true) == !one, "\"Does not contain\" keyword 1 is not the opposite");
}

} // namespace fuzzcheck
