#include "engine/WordLookup.h"

#include "engine/Lemmatizer.h"
#include "foundation/N_StrLst.h"
#include "foundation/Wildcard.h"

#include <algorithm>

namespace engine {

bool hasWildcard(std::string_view entry)
{
    return entry.find_first_of("*?") != std::string_view::npos;
}

namespace {

char32_t firstChar(std::string_view s)
{
    if (s.empty()) return 0;
    char32_t cp;
    decodeUtf8(s, 0, cp);
    return cp;
}

bool startsWithWildcard(std::string_view s) { return !s.empty() && (s.front() == '*' || s.front() == '?'); }

// A literal phrase part in the form the words of the text take: stemmed and
// folded as NextToken does.
std::string stemmedPart(std::string_view part, const Tokenizer* tokenizer)
{
    if (!tokenizer || !tokenizer->lemmatizer() || hasWildcard(part)) return std::string(part);
    std::string stem;
    tokenizer->lemmatizer()->GetStem(part, stem);
    return tokenizer->options().foldToUpper ? upperCase(stem) : stem;
}

} // namespace

std::string_view PhraseHead(std::string_view entry)
{
    const std::size_t us = entry.find('_');
    return us == std::string_view::npos ? std::string_view{} : entry.substr(0, us);
}

std::string PhrasePart(std::string_view entry, int k, const Tokenizer* stemming)
{
    std::size_t start = 0;
    for (int i = 1; i < k; ++i) {
        const std::size_t us = entry.find('_', start);
        if (us == std::string_view::npos) return {};
        start = us + 1;
    }
    const std::size_t us = entry.find('_', start);
    const std::string_view part = entry.substr(start, us == std::string_view::npos ? std::string_view::npos : us - start);
    return part.empty() ? std::string() : stemmedPart(part, stemming);
}

std::string_view PrefixKey(std::string_view word, std::size_t depth)
{
    return LeftChars(word, depth);
}

void ReverseList(TN_StringList& list)
{
    int first = 0;
    while (first < list.Count() && startsWithWildcard(list[first])) ++first;
    for (int a = first, b = list.Count() - 1; a < b; ++a, --b) list.Exchange(a, b);
}

// ---- first-character index ---------------------------------------------

void WordLookup::FirstCharIndex::add(std::string_view text, int position)
{
    if (startsWithWildcard(text)) {
        always.push_back(position);
        return;
    }
    const char32_t c = firstChar(text);
    if (c < 128) ascii[c].push_back(position);
    else other[c].push_back(position);
}

const std::vector<int>* WordLookup::FirstCharIndex::bucket(char32_t first) const
{
    if (first < 128) return ascii[first].empty() ? nullptr : &ascii[first];
    const auto it = other.find(first);
    return it == other.end() ? nullptr : &it->second;
}

// Calls f(position) for the always-tried positions and those of the word's
// first character, merged in ascending order, until f returns true.
template <class F>
void WordLookup::forCandidates(const FirstCharIndex& idx, char32_t first, F&& f)
{
    static const std::vector<int> none;
    const std::vector<int>& a = idx.always;
    const std::vector<int>* bp = idx.bucket(first);
    const std::vector<int>& b = bp ? *bp : none;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        const int p = (j >= b.size() || (i < a.size() && a[i] < b[j])) ? a[i++] : b[j++];
        if (f(p)) return;
    }
}

// ---- building ------------------------------------------------------------

WordLookup::WordLookup(const TN_StringList& list, const Tokenizer& tokenizer, bool collectOverlaps)
{
    build(list, tokenizer, collectOverlaps);
}

void WordLookup::build(const TN_StringList& list, const Tokenizer& tokenizer, bool collectOverlaps)
{
    list_ = &list;
    tokenizer_ = &tokenizer;
    overlaps_ = collectOverlaps;
    exact_.clear();
    equalCount_.assign(static_cast<std::size_t>(list.Count()), 1);
    patterns_.clear();
    patternIndex_ = {};
    phrases_.clear();
    literalHeads_.clear();
    headPhrases_.clear();
    wildHeadIndex_ = {};
    hasWildcards_ = false;

    std::vector<int> distinct; // first index of each run of equal entries
    for (int i = 0; i < list.Count(); ++i) {
        const std::string& s = list[i];
        if (!distinct.empty() && list[distinct.back()] == s) {
            ++equalCount_[static_cast<std::size_t>(distinct.back())];
            continue;
        }
        distinct.push_back(i);
        exact_.insert(s, i);
    }

    // Patterns, in the order ReverseList gives a pattern list taken from the
    // sorted list. Entries without a wildcard can only match themselves,
    // which the exact search finds first.
    std::vector<int> wild;
    for (const int i : distinct)
        if (hasWildcard(list[i])) wild.push_back(i);
    std::size_t lead = 0;
    while (lead < wild.size() && startsWithWildcard(list[wild[lead]])) ++lead;
    std::reverse(wild.begin() + static_cast<std::ptrdiff_t>(lead), wild.end());
    for (const int i : wild) {
        patternIndex_.add(list[i], static_cast<int>(patterns_.size()));
        patterns_.push_back({list[i], i});
    }
    hasWildcards_ = !patterns_.empty();

    for (const int i : distinct) {
        const std::string& s = list[i];
        if (s.find('_') == std::string::npos) continue;
        Phrase p{{}, i};
        for (int k = 1;; ++k) {
            std::string part = PhrasePart(s, k, &tokenizer);
            if (part.empty()) break;
            p.parts.push_back(std::move(part));
        }
        if (p.parts.empty()) continue; // "_X": a phrase without a first word never matches
        const int position = static_cast<int>(phrases_.size());
        const std::string& head = p.parts.front();
        if (hasWildcard(head)) {
            wildHeadIndex_.add(head, position);
        } else {
            const int slot = literalHeads_.insert(head, static_cast<int>(headPhrases_.size()));
            if (slot == static_cast<int>(headPhrases_.size())) headPhrases_.emplace_back();
            headPhrases_[static_cast<std::size_t>(slot)].push_back(position);
        }
        phrases_.push_back(std::move(p));
    }
}

// ---- lookup --------------------------------------------------------------

void WordLookup::collectOverlaps(int index, LookupResult& result) const
{
    result.OverlapMatches.clear();
    if (!overlaps_) return;
    const int n = equalCount_[static_cast<std::size_t>(index)];
    for (int k = 1; k < n; ++k) result.OverlapMatches.push_back(index + k);
}

const WordLookup::AheadWord* WordLookup::aheadWord(std::size_t k) const
{
    while (ahead_.size() <= k) {
        std::string_view w;
        if (!tokenizer_->NextLookaheadWord(aheadCursor_, w)) return nullptr;
        AheadWord a;
        if (tokenizer_->options().foldToUpper) upperCaseInto(w, a.raw);
        else a.raw.assign(w);
        a.word = a.raw;
        if (const TLemmatizer* lem = tokenizer_->lemmatizer()) {
            lem->GetStem(a.raw, scratch_);
            if (tokenizer_->options().foldToUpper) upperCaseInto(scratch_, a.word);
            else a.word = scratch_;
        }
        ahead_.push_back(std::move(a));
    }
    return &ahead_[k];
}

bool WordLookup::matchPhrase(const Phrase& p, std::string_view word) const
{
    if (!IsWildcardMatch(p.parts.front(), word)) return false;
    for (std::size_t k = 1; k < p.parts.size(); ++k) {
        const AheadWord* next = aheadWord(k - 1);
        if (!next || !IsWildcardMatch(p.parts[k], next->word)) return false;
    }
    return true;
}

int WordLookup::LookupWord(std::string_view Word, std::string_view RawWord, const Lookahead* ahead,
                           LookupResult& result, TN_StringList* highlightForms) const
{
    result.index = -1;
    result.PhraseWordCount = 1;
    result.OverlapMatches.clear();
    if (!list_ || Word.empty()) return -1;

    const auto highlight = [&](std::string_view form) {
        if (highlightForms) highlightForms->Add(form);
    };

    const int found = exact_.find(Word);
    if (found >= 0) {
        result.index = found;
        collectOverlaps(found, result);
        if (RawWord != Word) highlight(RawWord);
    } else if (hasWildcards_) {
        forCandidates(patternIndex_, firstChar(Word), [&](int position) {
            const Pattern& p = patterns_[static_cast<std::size_t>(position)];
            if (!IsWildcardMatch(p.text, Word)) return false;
            result.index = p.index;
            highlight(Word);
            if (RawWord != Word) highlight(RawWord);
            collectOverlaps(p.index, result);
            return true;
        });
    }

    if (phrases_.empty() || !ahead) return result.index;

    ahead_.clear();
    aheadCursor_ = *ahead;
    const Phrase* matched = nullptr;
    const auto tryPhrase = [&](int position) {
        const Phrase& p = phrases_[static_cast<std::size_t>(position)];
        if (matched && matched->index < p.index) return true; // an earlier phrase already won
        if (matchPhrase(p, Word)) matched = &p;
        return matched == &p;
    };
    // Literal first words and wildcard first words are two ordered lists; the
    // first phrase of the list order that matches wins.
    const int slot = literalHeads_.find(Word);
    if (slot >= 0)
        for (const int position : headPhrases_[static_cast<std::size_t>(slot)])
            if (tryPhrase(position)) break;
    forCandidates(wildHeadIndex_, firstChar(Word), tryPhrase);
    if (!matched) return result.index;

    result.index = matched->index;
    result.PhraseWordCount = static_cast<int>(matched->parts.size());
    collectOverlaps(matched->index, result);
    if (highlightForms) {
        std::string text(Word), raw(RawWord);
        for (std::size_t k = 0; k + 1 < matched->parts.size(); ++k) {
            (text += '_') += ahead_[k].word;
            (raw += '_') += ahead_[k].raw;
        }
        highlight(text);
        if (raw != text) highlight(raw);
    }
    return result.index;
}

} // namespace engine
