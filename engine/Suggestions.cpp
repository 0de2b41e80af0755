/*
 * Walks the dictionary items once, in order, and sends two kinds of suggestion to the sink. For
 * each word entry, trailing wildcards are trimmed and a shortened prefix is looked up in the
 * spelling source. Forms that contain the prefix and are not yet in the dictionary are sent,
 * grouped under the entry's parent. Synonyms are counted per category in a map and flushed, sorted
 * by count, whenever the parent path changes and once at the end. progress() is polled before each
 * item and can end the walk.
 */
#include "engine/Suggestions.h"

#include "platform/Utf8Chars.h"

#include <algorithm>
#include <map>
#include <set>

namespace engine {

// Examples: a 5-character word keeps all of it, 6 keeps 5, 9 keeps 7 and 12 keeps 9.
int SuggestPrefixCut(std::size_t length)
{
    if (length <= 5) return 0;
    if (length == 6) return 1;
    if (length <= 10) return 2;
    return 3;
}

namespace {

std::size_t characterCount(std::string_view s)
{
    std::size_t n = 0;
    char32_t c = 0;
    // Advances by each character's encoded length, so a multi-byte UTF-8 character counts once.
    for (std::size_t at = 0; at < s.size(); at += platform::utf8::decode(s, at, c)) ++n;
    return n;
}

// `s` without its last `cut` characters.
std::string leadingCharacters(std::string_view s, int cut)
{
    // The min keeps the subtraction from wrapping when cut exceeds the character count; a
    // 2-character word with cut 3 keeps nothing.
    const std::size_t keep =
        characterCount(s) - std::min<std::size_t>(characterCount(s), static_cast<std::size_t>(cut));
    std::size_t at = 0;
    char32_t c = 0;
    // Walks forward one character at a time, so the cut never falls inside a multi-byte sequence.
    for (std::size_t n = 0; n < keep; ++n) at += platform::utf8::decode(s, at, c);
    return std::string(s.substr(0, at));
}

std::string upperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace

void SuggestWords(const std::vector<SuggestItem>& items, const SuggestSources& sources, SuggestSink& sink)
{
    const auto fold = [&](std::string_view w) { return sources.fold ? sources.fold(w) : std::string(w); };
    const auto known = [&](std::string_view w) { return sources.inDictionary && sources.inDictionary(w); };

    std::map<std::string, int> candidates; // the current category's synonyms with their counts
    // When the first item is itself a category, the starting category is its own path: the parent
    // path and text joined with a backslash, or the text alone at the top level.
    std::string cat = items.empty() ? std::string() : items.front().parentPath;
    if (!items.empty() && items.front().isCategory)
        cat = items.front().parentPath.empty() ? items.front().text
                                               : items.front().parentPath + "\\" + items.front().text;
    const auto flush = [&] {
        if (candidates.empty()) return;
        std::vector<std::pair<std::string, int>> sorted(candidates.begin(), candidates.end());
        // stable_sort keeps the map's key order among equal counts, so ties stay sorted by word.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        std::vector<std::string> entries;
        // A word counted three times becomes "WORD (3)".
        for (const auto& [word, count] : sorted) entries.push_back(word + " (" + std::to_string(count) + ")");
        sink.addSynonymGroup(cat, entries);
        candidates.clear();
    };

    std::string lastParent;
    bool haveParent = false;
    bool groupDue = false;
    std::set<std::string> inGroup;
    const int total = static_cast<int>(items.size());
    for (int l = 0; l < total; ++l) {
        // Checked before each item, so a stop leaves the current item unprocessed; the flush after
        // the loop still runs.
        if (sink.progress(l, total)) break;
        const SuggestItem& item = items[static_cast<std::size_t>(l)];
        if (item.isCategory) continue;
        std::string w = item.text;
        while (!w.empty() && (w.back() == '*' || w.back() == '?')) w.pop_back();
        // An entry made only of wildcards, such as "*", is skipped.
        if (w.empty()) continue;

        // Inflected forms.
        const std::string prefix = leadingCharacters(w, SuggestPrefixCut(characterCount(w)));
        // The prefix comes from the trimmed word: "HOUSES" (6 characters) drops 1 and asks for
        // words beginning "HOUSE".
        const std::vector<std::string> forms =
            sources.prefixWords ? sources.prefixWords(prefix) : std::vector<std::string>{};
        if (!forms.empty()) {
            // A new parent path resets the duplicate set. The group header is sent only once a
            // form passes the filters, so a parent with nothing to add gives no empty group.
            if (!haveParent || item.parentPath != lastParent) {
                lastParent = item.parentPath;
                haveParent = true;
                groupDue = true;
                inGroup.clear();
            }
            const std::string upperPrefix = upperAscii(prefix);
            for (const std::string& f : forms) {
                // Forms with a space are skipped, as are forms that do not contain the prefix once
                // both are upper-cased in ASCII; the prefix may occur anywhere in the form.
                if (f.find(' ') != std::string::npos || upperAscii(f).find(upperPrefix) == std::string::npos) continue;
                const std::string folded = fold(f);
                // A form already in the dictionary is dropped before the duplicate set sees it;
                // duplicates are judged on the folded form within the current group.
                if (known(folded) || !inGroup.insert(folded).second) continue;
                if (groupDue) {
                    sink.addInflectedGroup(lastParent);
                    groupDue = false;
                }
                sink.addInflectedWord(f);
            }
        }

        // Synonyms, counted per category.
        if (sources.synonyms) {
            std::string lower = w;
            // Only ASCII letters are lowered before the thesaurus lookup.
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            const std::vector<std::string> synonyms = sources.synonyms(lower);
            // A change of parent path closes the previous category's counts, so a category that
            // reappears later in the list starts a fresh group.
            if (item.parentPath != cat) {
                flush();
                cat = item.parentPath;
            }
            for (const std::string& s : synonyms) {
                const std::string folded = fold(s);
                // Each occurrence adds one, so a synonym reached from three words of the category
                // shows "(3)".
                if (!known(folded)) ++candidates[folded];
            }
        }
    }
    // The last category's synonyms, also after a stop.
    flush();
}

} // namespace engine
