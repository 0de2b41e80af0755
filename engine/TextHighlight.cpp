/*
 * Builds a lookup plan from dictionary entries and category colours, then marks one block of text
 * at a time. build() sorts each entry into one of three indexes, each holding a style index into
 * styles_: exact folded words, wildcard patterns bucketed by first byte, and underscore phrases
 * bucketed by their first part. highlight() first scans braces and brackets, carrying BlockState
 * across blocks. It then tokenizes the block, folds each word and tries phrases before single
 * words. lookupWord falls back from the hash to patterns to the lemmatizer's stem, caching the
 * outcome. The free functions find the word at a caret and a start offset for a KWIC row.
 */
#include "engine/TextHighlight.h"

#include "engine/Lemmatizer.h"
#include "foundation/Wildcard.h"
#include "foundation/WordList.h"
#include "platform/Utf8Chars.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kBlue = 0x00FF0000; // Windows colour values are 0x00BBGGRR
constexpr int kBlack = 0;
constexpr int kWindow = -2147483643;

bool isWild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Splits on underscores into upper-cased parts and drops empty pieces: "new__york_" gives {"NEW",
// "YORK"}.
std::vector<std::string> splitPhrase(std::string_view entry)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = entry.find('_', from);
        const std::string_view part =
            entry.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (!part.empty()) parts.push_back(upperCase(part));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return parts;
}

// Colours arrive as doubles from the list's fields. NaN, infinities and values outside int range
// take the fallback; other values are truncated toward zero.
int colourValue(double v, int fallback)
{
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return fallback;
    return static_cast<int>(v);
}

// Clears these options so the tokenizer also yields words inside brackets and braces; highlight()
// marks those regions on its own.
TokenizerOptions plainWords(TokenizerOptions o)
{
    o.inBracket = o.ignoreBracket = o.inBraces = false;
    return o;
}

} // namespace

HighlightPlan::HighlightPlan() : tokenizer_(TokenizerOptions{}) {}

void HighlightPlan::clear()
{
    styles_.clear();
    categoryStyle_.clear();
    exact_.clear();
    patterns_.clear();
    patternsByFirst_.clear();
    wildFirst_.clear();
    phrases_.clear();
    phrasesByHead_.clear();
    wildHeadPhrases_.clear();
    // The miss cache holds results that depend on the patterns and lemmatizer being replaced, so
    // it must be emptied with them.
    missCache_.clear();
}

int HighlightPlan::styleOf(const std::string& category) const
{
    // With one category chosen, every category gets a style: the chosen one 0 and all others 1.
    // With all categories, a category missing from the keyword list gets -1, and its entries are
    // left out of the plan.
    if (!choice_.allCategories) return category == choice_.category ? kSelectedStyle : kOtherStyle;
    const auto it = categoryStyle_.find(category);
    return it == categoryStyle_.end() ? -1 : it->second;
}

void HighlightPlan::build(const TN_StringList& entries, const TN_StringList& keywords, const HighlightChoice& choice)
{
    clear();
    choice_ = choice;
    // The tokenizer is rebuilt from the choice's word options, so highlight() only uses them after
    // build().
    tokenizer_ = Tokenizer(plainWords(choice.words));
    if (choice.allCategories) {
        for (int i = 0; i < keywords.Count(); ++i) {
            styles_.push_back(
                {colourValue(keywords.GetField(i, 4), kBlack), colourValue(keywords.GetField(i, 3), kWindow)});
            // Style i is row i of the keyword list; emplace keeps the first row for a repeated
            // category name.
            categoryStyle_.emplace(keywords.Strings(i), i);
        }
    } else {
        styles_ = {{kBlue, kWindow}, {kBlack, kWindow}};
    }

    for (int i = 0; i < entries.Count(); ++i) {
        const std::string& entry = entries.Strings(i);
        if (entry.empty()) continue;
        const int style = styleOf(entries.GetItemText(i));
        if (style < 0) continue;
        // An underscore makes the entry a phrase even when it also has wildcards; each part is
        // then matched on its own.
        if (entry.find('_') != std::string::npos) {
            Phrase p{splitPhrase(entry), style};
            if (p.parts.empty()) continue;
            const int n = static_cast<int>(phrases_.size());
            // A phrase whose first part has a wildcard cannot be found by head word, so it is
            // tried at every word.
            if (isWild(p.parts.front())) wildHeadPhrases_.push_back(n);
            else phrasesByHead_[p.parts.front()].push_back(n);
            phrases_.push_back(std::move(p));
        } else if (isWild(entry)) {
            const int n = static_cast<int>(patterns_.size());
            patterns_.push_back({upperCase(entry), style});
            // Patterns are bucketed by their first byte. For a non-ASCII first letter this is the
            // lead byte, which matchPattern compares with the folded word's first byte.
            const auto first = static_cast<unsigned char>(patterns_.back().text.front());
            if (first == '*' || first == '?') wildFirst_.push_back(n);
            else patternsByFirst_[first].push_back(n);
        } else {
            // With all categories, the first entry of a word keeps its style.
            auto [it, added] = exact_.emplace(upperCase(entry), style);
            // With one category chosen, an entry of it wins over equal entries of others.
            if (!added && !choice.allCategories && style == kSelectedStyle) it->second = style;
        }
    }
}

bool HighlightPlan::partMatches(const std::string& part, const std::string& word)
{
    return isWild(part) ? IsWildcardMatch(part, word) : part == word;
}

int HighlightPlan::matchPattern(const std::string& folded) const
{
    if (patterns_.empty() || folded.empty()) return -1;
    // The first matching pattern in dictionary order, among the patterns that
    // begin with the word's first character and those that begin with a wildcard.
    int best = -1;
    auto tryList = [&](const std::vector<int>& list) {
        for (int n : list) {
            // Both lists hold ascending indexes. Once an index passes the best match found so far,
            // nothing further in that list can be earlier, so the result is the lowest matching
            // index. For example, with a bucket match at 7 and a wildcard list {2, 9}, only 2 is
            // tried.
            if (best >= 0 && n > best) break;
            if (IsWildcardMatch(patterns_[static_cast<std::size_t>(n)].text, folded)) {
                best = n;
                break;
            }
        }
    };
    // front() relies on the empty-word check above.
    if (const auto it = patternsByFirst_.find(static_cast<unsigned char>(folded.front())); it != patternsByFirst_.end())
        tryList(it->second);
    tryList(wildFirst_);
    return best < 0 ? -1 : patterns_[static_cast<std::size_t>(best)].style;
}

int HighlightPlan::lookupWord(const std::string& folded) const
{
    if (const auto it = exact_.find(folded); it != exact_.end()) return it->second;
    // Without patterns or a lemmatizer nothing beyond the hash can match, so the cache is not
    // filled.
    if (patterns_.empty() && !choice_.lemmatizer) return -1;
    // Caches misses and pattern or stem results alike, keyed by folded word, until the next
    // clear() or build().
    if (const auto it = missCache_.find(folded); it != missCache_.end()) return it->second;
    int style = matchPattern(folded);
    if (style < 0 && choice_.lemmatizer) {
        // The stem is upper-cased to match the folded keys. Only a stem that differs from the word
        // is looked up, exactly first, then against the patterns.
        const std::string base = upperCase(choice_.lemmatizer->stem(folded));
        if (base != folded) {
            if (const auto it = exact_.find(base); it != exact_.end()) style = it->second;
            else style = matchPattern(base);
        }
    }
    missCache_.emplace(folded, style);
    return style;
}

BlockState HighlightPlan::stateAfter(std::string_view block, BlockState state)
{
    // Each sign sets or clears its flag whatever the current state. This ends with the same flags
    // as highlight()'s scan, which ignores a second opener and an unmatched closer.
    for (const char c : block) {
        if (c == '{') state.inBraces = true;
        else if (c == '}') state.inBraces = false;
        else if (c == '[') state.inBrackets = true;
        else if (c == ']') state.inBrackets = false;
    }
    return state;
}

BlockState HighlightPlan::highlight(std::string_view block, BlockState state, std::vector<HighlightMark>& out) const
{
    out.clear();
    // Braces and brackets: their regions, the signs included.
    std::vector<HighlightMark> regions;
    // Start offsets of regions opened in this block; a region carried in from the block before
    // starts at 0.
    std::size_t braceStart = 0, bracketStart = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const char c = block[i];
        // Nesting is not counted: a second '{' inside braces is ignored, and the first '}' closes
        // the region.
        if (c == '{' && !state.inBraces) {
            state.inBraces = true;
            braceStart = i;
        } else if (c == '}' && state.inBraces) {
            state.inBraces = false;
            regions.push_back({braceStart, i + 1 - braceStart, MarkKind::Braces, -1});
        } else if (c == '[' && !state.inBrackets) {
            state.inBrackets = true;
            bracketStart = i;
        } else if (c == ']' && state.inBrackets) {
            state.inBrackets = false;
            regions.push_back({bracketStart, i + 1 - bracketStart, MarkKind::Brackets, -1});
        }
    }
    // A region still open at the block's end is marked to the end; an empty block that begins
    // inside braces gives no zero-length mark.
    if (state.inBraces && braceStart < block.size())
        regions.push_back({braceStart, block.size() - braceStart, MarkKind::Braces, -1});
    if (state.inBrackets && bracketStart < block.size())
        regions.push_back({bracketStart, block.size() - bracketStart, MarkKind::Brackets, -1});

    if (!empty() && !block.empty()) {
        // The words of the block.
        TextCursor cursor(block);
        TokenizerState counters;
        spans_.clear();
        // Words are fetched 256 at a time into a stack buffer until the tokenizer returns 0.
        WordSpan batch[256];
        while (std::size_t n = tokenizer_.NextWords(cursor, counters, batch, 256))
            spans_.insert(spans_.end(), batch, batch + n);
        // Each word is folded once up front, because phrase matching reads the words after the
        // current one.
        folded_.resize(spans_.size());
        for (std::size_t i = 0; i < spans_.size(); ++i)
            upperCaseInto(block.substr(spans_[i].start, spans_[i].length), folded_[i]);

        for (std::size_t i = 0; i < spans_.size(); ++i) {
            const std::string& word = folded_[i];
            int style = -1;
            std::size_t words = 1;
            // Phrases by their first word: the first (in dictionary order) whose parts all accept the next words.
            auto tryPhrases = [&](const std::vector<int>& list) {
                for (int n : list) {
                    const Phrase& p = phrases_[static_cast<std::size_t>(n)];
                    // A phrase longer than the words left in the block is skipped, so phrases
                    // never span blocks.
                    if (i + p.parts.size() > spans_.size() || !partMatches(p.parts[0], word)) continue;
                    bool all = true;
                    for (std::size_t k = 1; k < p.parts.size() && all; ++k)
                        all = partMatches(p.parts[k], folded_[i + k]);
                    if (all) {
                        style = p.style;
                        words = p.parts.size();
                        return true;
                    }
                }
                return false;
            };
            if (!phrases_.empty()) {
                const auto head = phrasesByHead_.find(word);
                // Literal-head phrases are tried first, so a literal match wins even over a
                // wildcard-head phrase earlier in dictionary order.
                if (!(head != phrasesByHead_.end() && tryPhrases(head->second))) tryPhrases(wildHeadPhrases_);
            }
            if (style < 0) style = lookupWord(word);
            if (style < 0) continue;
            const WordSpan& last = spans_[i + words - 1];
            // A phrase mark runs from its first word's start to its last word's end, covering the
            // text between them.
            out.push_back({spans_[i].start, last.start + last.length - spans_[i].start, MarkKind::Keyword, style});
            // Skips the phrase's remaining words so that they are not marked again.
            i += words - 1;
        }
    }
    if (!regions.empty()) {
        out.insert(out.end(), regions.begin(), regions.end());
        // Keyword marks are already in text order. stable_sort merges in the region marks by start
        // and keeps a keyword ahead of a region that starts at the same byte.
        std::stable_sort(out.begin(), out.end(),
                         [](const HighlightMark& a, const HighlightMark& b) { return a.start < b.start; });
    }
    return state;
}

std::pair<std::size_t, std::size_t> wordAround(std::string_view text, std::size_t pos, const Tokenizer& words,
                                               std::size_t maxChars, bool lettersOnly)
{
    pos = std::min(pos, text.size());
    auto accepts = [&](char32_t c) {
        return lettersOnly ? words.isWordStart(c) : words.isWordChar(c) || words.isWordStart(c);
    };
    auto previous = [&](std::size_t p) {
        // Steps back over UTF-8 continuation bytes to the lead byte of the previous character.
        do --p;
        while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80);
        return p;
    };
    std::size_t start = pos;
    while (start > 0) {
        const std::size_t p = previous(start);
        char32_t c;
        platform::utf8::decode(text, p, c);
        if (!accepts(c)) break;
        start = p;
    }
    std::size_t end = pos;
    while (end < text.size()) {
        char32_t c;
        const std::size_t len = platform::utf8::decode(text, end, c);
        if (!accepts(c)) break;
        end += len;
    }
    if (!lettersOnly) {
        // The words of the run as the tokenizer takes them ("said--" is "said"):
        // the one at the caret, else the next, else the one before.
        const std::string_view run = text.substr(start, end - start);
        const std::size_t at = pos - start;
        std::pair<std::size_t, std::size_t> chosen{0, 0};
        // Reads the words from the end of the run. Each word ending at or after the caret replaces
        // the choice, and the walk stops at the first word starting at or before the caret. In
        // "said--" with the caret after the hyphens, "said" is found first and kept.
        for (std::size_t to = run.size();;) {
            const auto [s, e] = words.LastWord(run, to);
            if (s == e) break;
            if (chosen.first == chosen.second || s >= at || e >= at) chosen = {s, e};
            if (s <= at) break;
            to = s;
        }
        // LastWord offsets are relative to the run, so they are shifted by start; with no word
        // both stay 0, which gives length 0.
        end = start + chosen.second;
        start += chosen.first;
    }
    std::size_t stop = start;
    // Caps the word at maxChars characters, counted by decoding, so the length never cuts through
    // a multi-byte character.
    for (std::size_t count = 0; stop < end && count < maxChars; ++count) {
        char32_t c;
        stop += platform::utf8::decode(text, stop, c);
    }
    return {start, stop - start};
}

long long startPosition(std::string_view text, std::string_view word, std::string_view context)
{
    if (word.empty()) return -1;
    auto isContextChar = [](char32_t c) {
        // ASCII letters and every non-ASCII character count, except the replacement character and
        // the no-break space. Digits, spaces and all punctuation other than '-' are skipped on
        // both sides.
        return c == '-' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c != 0xFFFD && c != 0xA0);
    };
    // The letters and hyphens of the context, in order.
    std::vector<char32_t> wanted;
    for (std::size_t i = 0; i < context.size();) {
        char32_t c;
        i += platform::utf8::decode(context, i, c);
        if (isContextChar(c)) wanted.push_back(c);
    }
    // Each occurrence of word is tried in turn, overlapping ones included, since the search
    // resumes one byte later.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        std::size_t i = after, k = 0;
        // The context must follow in order, with skipped characters allowed between its letters;
        // if the text runs out first, this occurrence fails. An empty context accepts the first
        // occurrence.
        while (k < wanted.size() && i < text.size()) {
            char32_t c;
            i += platform::utf8::decode(text, i, c);
            if (!isContextChar(c)) continue;
            if (c != wanted[k]) break;
            ++k;
        }
        // Returns the offset after the word, not its start.
        if (k == wanted.size()) return static_cast<long long>(after);
    }
    return -1;
}

} // namespace engine
