/*
 * Decides whether a word of the text belongs to a sorted entry list: exactly, by a wildcard
 * pattern, or as the first word of a phrase. build must run before any lookup. It keeps pointers
 * to the list and the tokenizer, groups equal neighbouring entries, and fills the exact hash
 * table, a PrefixIndex of patterns in matching order, and the phrase heads (literal ones in a hash
 * table, wildcard ones in a second PrefixIndex). LookupWord searches in that order and then hands
 * over to LookupPhrase. LookupPhrase reads the following words lazily through aheadWord into
 * mutable buffers that are reset per phrase lookup, so concurrent lookups on one object would
 * share them.
 */
#include "engine/WordLookup.h"

#include "engine/Lemmatizer.h"
#include "foundation/Wildcard.h"
#include "foundation/WordList.h"

#include <algorithm>
#include <span>

namespace engine {

bool hasWildcard(std::string_view entry) { return entry.find_first_of("*?") != std::string_view::npos; }

namespace {

bool startsWithWildcard(std::string_view s) { return !s.empty() && (s.front() == '*' || s.front() == '?'); }

// A literal phrase part in the form the words of the text take: stemmed and
// folded as NextToken does.
std::string stemmedPart(std::string_view part, const Tokenizer* tokenizer)
{
    // A part holding "*" or "?" is returned as written, because stemming would change its literal
    // characters. Without a tokenizer or lemmatizer, literal parts also stay unchanged.
    if (!tokenizer || !tokenizer->lemmatizer() || hasWildcard(part)) return std::string(part);
    std::string stem;
    tokenizer->lemmatizer()->GetStem(part, stem);
    return tokenizer->options().foldToUpper ? upperCase(stem) : stem;
}

} // namespace

// "_X" and "X" both give an empty head: the first because nothing stands before the "_", the
// second because it has no "_".
std::string_view PhraseHead(std::string_view entry)
{
    const std::size_t us = entry.find('_');
    return us == std::string_view::npos ? std::string_view{} : entry.substr(0, us);
}

// The first loop skips k-1 separators. For "HAPPY_NEW_DAY" and k = 2, start becomes 6, the next
// "_" is at 9, and the part is "NEW"; k = 4 finds no third "_" and returns empty. An empty part,
// as between two adjacent "_", also returns empty, and build stops collecting parts there.
std::string PhrasePart(std::string_view entry, int k, const Tokenizer* stemming)
{
    std::size_t start = 0;
    for (int i = 1; i < k; ++i) {
        const std::size_t us = entry.find('_', start);
        if (us == std::string_view::npos) return {};
        start = us + 1;
    }
    const std::size_t us = entry.find('_', start);
    const std::string_view part =
        entry.substr(start, us == std::string_view::npos ? std::string_view::npos : us - start);
    return part.empty() ? std::string() : stemmedPart(part, stemming);
}

std::string_view PrefixKey(std::string_view word, std::size_t depth) { return LeftChars(word, depth); }

void ReverseList(TN_StringList& list)
{
    // Example: "*A", "?B", "AB*", "ABC*" gives first = 2, and the swap loop turns the tail into
    // "ABC*", "AB*", so the longer literal beginning is tried first.
    int first = 0;
    while (first < list.Count() && startsWithWildcard(list[first])) ++first;
    for (int a = first, b = list.Count() - 1; a < b; ++a, --b) list.Exchange(a, b);
}

// ---- patterns ------------------------------------------------------------

WordLookup::Pattern::Pattern(std::string t) : text(std::move(t))
{
    // Example "AB*C?": the first wildcard is at 2, so prefix = 2; the last is at 4, so suffix = 5
    // - 1 - 4 = 0; minSize counts every character except "*", giving 4. A literal text needs all
    // of its bytes, so prefix and minSize both equal its length.
    const std::size_t first = text.find_first_of("*?");
    literal = first == std::string::npos;
    if (literal) {
        prefix = minSize = text.size();
        return;
    }
    prefix = first;
    suffix = text.size() - 1 - text.find_last_of("*?");
    for (const char c : text) minSize += c != '*';
}

bool WordLookup::Pattern::accepts(std::string_view word) const
{
    if (literal) return word.size() == text.size() && StringIndex::sameBytes(word.data(), text.data(), text.size());
    // minSize is at least prefix + suffix, since both count only non-"*" bytes on either side of a
    // wildcard. A word that passes the size test therefore has room for the suffix pointer
    // arithmetic. The full match runs only when the literal beginning and end already agree.
    if (word.size() < minSize || !StringIndex::sameBytes(word.data(), text.data(), prefix) ||
        !StringIndex::sameBytes(word.data() + word.size() - suffix, text.data() + text.size() - suffix, suffix))
        return false;
    return IsWildcardMatch(text, word);
}

namespace {

// The first one and two characters of a text (fewer when it is shorter).
std::pair<std::string_view, std::string_view> leadingKeys(std::string_view s)
{
    const std::string_view one = LeftChars(s, 1);
    const std::string_view two = LeftChars(s, 2);
    // The two-character key is dropped when the text has only one character, so a caller never
    // sees the same key twice.
    return {one, two.size() > one.size() ? two : std::string_view{}};
}

} // namespace

void WordLookup::PrefixIndex::add(const Pattern& p, int position)
{
    const std::string_view literal = std::string_view(p.text).substr(0, p.prefix);
    // A pattern such as "*", "?X*" or "*?" has neither a literal beginning nor a literal end, so
    // no word can be ruled out by an index key; it goes to the always list.
    if (literal.empty() && p.suffix == 0) {
        always.push_back(position);
        return;
    }
    if (literal.empty()) {
        if (ending.empty()) ending.assign(256, -1);
        // "*NESS" is bucketed under 'S'; find looks up the word's last byte in the same 256-entry
        // table. The table is allocated on first use.
        int& last = ending[static_cast<unsigned char>(p.text.back())];
        if (last < 0) {
            last = static_cast<int>(buckets.size());
            buckets.emplace_back();
        }
        buckets[static_cast<std::size_t>(last)].push_back(position);
        return;
    }
    const auto [one, two] = leadingKeys(literal);
    // A literal beginning of two or more characters is keyed by its first two only, and one of a
    // single character by that character. Each pattern therefore stands in exactly one bucket, and
    // find returns both the one- and two-character buckets of the word.
    const std::string_view key = two.empty() ? one : two;
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    int* slot = nullptr;
    if (ascii && key.size() == 1) {
        if (ascii1.empty()) ascii1.assign(128, -1);
        slot = &ascii1[static_cast<unsigned char>(key[0])];
    } else if (ascii && key.size() == 2) {
        if (ascii2.empty()) ascii2.assign(128 * 128, -1);
        slot = &ascii2[static_cast<unsigned char>(key[0]) * 128 + static_cast<unsigned char>(key[1])];
    }
    // Keys with a non-ASCII character go to the wide StringIndex. insert returns the bucket
    // already stored for the key, or the offered new number buckets.size() when the key is new.
    // Both a -1 slot and that new number mean a fresh bucket must be appended.
    int bucket = slot ? *slot : wide.insert(key, static_cast<int>(buckets.size()));
    if (bucket < 0 || bucket == static_cast<int>(buckets.size())) {
        bucket = static_cast<int>(buckets.size());
        buckets.emplace_back();
        if (slot) *slot = bucket;
    }
    buckets[static_cast<std::size_t>(bucket)].push_back(position);
}

std::array<int, 3> WordLookup::PrefixIndex::find(std::string_view word) const
{
    // The three results are the one-character bucket, the two-character bucket and the ending
    // bucket, each -1 when absent.
    if (buckets.empty() || word.empty()) return {-1, -1, -1};
    const int b3 = ending.empty() ? -1 : ending[static_cast<unsigned char>(word.back())];
    const auto c0 = static_cast<unsigned char>(word[0]);
    // A one-byte word gets c1 = 0x80, so it fails the ASCII test and takes the second path, where
    // its single ASCII byte still selects ascii1 and no two-character key is looked up.
    const auto c1 = word.size() > 1 ? static_cast<unsigned char>(word[1]) : 0x80;
    if (c0 < 0x80 && c1 < 0x80) { // the first two characters are ASCII (or there is one)
        return {ascii1.empty() ? -1 : ascii1[c0], ascii2.empty() || word.size() < 2 ? -1 : ascii2[c0 * 128 + c1], b3};
    }
    const auto [one, two] = leadingKeys(word);
    // When the first character is ASCII but the second is not, the one-character key still comes
    // from ascii1 while the two-character key goes to the wide table, matching how add stored such
    // keys.
    const int b1 = one.size() == 1 ? (ascii1.empty() ? -1 : ascii1[c0]) : wide.find(one);
    return {b1, two.empty() ? -1 : wide.find(two), b3};
}

template <class F>
void WordLookup::forCandidates(const PrefixIndex& idx, std::string_view word, F&& f) const
{
    // Each list is in ascending order, and a pattern stands in one list
    // only: the lists are walked side by side, the smallest head first, as
    // far as f asks (mostly a few candidates, and none after a match).
    std::span<const int> lists[4];
    // At most four lists: the always list and the three buckets that find returns.
    std::size_t count = 0;
    if (!idx.always.empty()) lists[count++] = idx.always;
    for (const int b : idx.find(word))
        if (b >= 0) lists[count++] = idx.buckets[static_cast<std::size_t>(b)];
    for (;;) {
        std::span<const int>* first = nullptr;
        for (std::size_t k = 0; k < count; ++k)
            if (!lists[k].empty() && (!first || lists[k].front() < first->front())) first = &lists[k];
        if (!first) return;
        const int p = first->front();
        *first = first->subspan(1);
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
    // Every entry starts with a count of 1; only the first entry of each run of equal entries gets
    // more.
    equalCount_.assign(static_cast<std::size_t>(list.Count()), 1);
    patterns_.clear();
    patternEntry_.clear();
    patternIndex_ = {};
    phrases_.clear();
    literalHeads_.clear();
    headPhrases_.clear();
    wildHeadIndex_ = {};
    hasWildcards_ = false;

    std::vector<int> distinct; // first index of each run of equal entries
    // Equal entries are only found when they stand next to each other, which the sorted list
    // guarantees. Example: "A", "A", "B" gives distinct = {0, 2} and equalCount_[0] = 2, and only
    // indexes 0 and 2 enter exact_.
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
        patterns_.emplace_back(list[i]);
        patternEntry_.push_back(i);
        // A pattern's position is its index in patterns_; patternEntry_ maps it back to the list
        // index.
        patternIndex_.add(patterns_.back(), static_cast<int>(patterns_.size()) - 1);
    }
    hasWildcards_ = !patterns_.empty();

    // Each phrase keeps its first entry's list index; phrases_ grows in list order, so positions
    // and list indexes rise together.
    for (const int i : distinct) {
        const std::string& s = list[i];
        if (s.find('_') == std::string::npos) continue;
        Phrase p{{}, i};
        for (int k = 1;; ++k) {
            std::string part = PhrasePart(s, k, &tokenizer);
            if (part.empty()) break;
            p.parts.emplace_back(std::move(part));
        }
        if (p.parts.empty()) continue; // "_X": a phrase without a first word never matches
        const int position = static_cast<int>(phrases_.size());
        const Pattern& head = p.parts.front();
        if (!head.literal) {
            wildHeadIndex_.add(head, position);
        } else {
            // insert returns the slot already given to this first word, or the offered new slot.
            // Each slot's positions are then ascending, because phrases are added in order.
            const int slot = literalHeads_.insert(head.text, static_cast<int>(headPhrases_.size()));
            if (slot == static_cast<int>(headPhrases_.size())) headPhrases_.emplace_back();
            headPhrases_[static_cast<std::size_t>(slot)].push_back(position);
        }
        phrases_.push_back(std::move(p));
    }
}

// ---- lookup --------------------------------------------------------------

void WordLookup::collectOverlaps(int index, LookupResult& result) const
{
    // Overlaps are cleared even without the option, so a result never keeps the overlaps of an
    // earlier match. Example: index 5 with equalCount_ 3 gives 6 and 7.
    result.OverlapMatches.clear();
    if (!overlaps_) return;
    const int n = equalCount_[static_cast<std::size_t>(index)];
    for (int k = 1; k < n; ++k) result.OverlapMatches.push_back(index + k);
}

const WordLookup::AheadWord* WordLookup::aheadWord(std::size_t k) const
{
    // The caller's Lookahead is copied on the first read of each phrase lookup, so reading ahead
    // advances only the private cursor.
    if (ahead_.empty()) aheadCursor_ = *aheadSource_;
    while (ahead_.size() <= k) {
        std::string_view w;
        AheadWord a;
        // Words the caller has already taken come first and are kept as given, without folding or
        // stemming.
        if (ahead_.size() < aheadCursor_.taken.size()) { // taken by the caller already
            a.taken = aheadCursor_.taken[ahead_.size()];
            ahead_.push_back(std::move(a));
            continue;
        }
        // At the end of the text this returns nullptr; the words read so far stay in ahead_ for
        // the other phrases tried in this lookup.
        if (!tokenizer_->NextLookaheadWord(aheadCursor_, w)) return nullptr;
        FoldInto(w, tokenizer_->options().foldToUpper, a.raw);
        a.word = a.raw;
        if (const TLemmatizer* lem = tokenizer_->lemmatizer()) {
            // Stemming starts from the folded raw word, and the stem is folded again when folding
            // is on, so ahead words take the same form as the phrase parts that stemmedPart made.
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
    if (!p.parts.front().accepts(word)) return false;
    // Part k is compared with the (k-1)-th word after the current one, so a phrase of n parts
    // reads at most n-1 words ahead.
    for (std::size_t k = 1; k < p.parts.size(); ++k) {
        const AheadWord* next = aheadWord(k - 1);
        if (!next || !p.parts[k].accepts(next->wordText())) return false;
    }
    return true;
}

bool WordLookup::MayStartPhrase(std::string_view Word) const
{
    if (phrases_.empty() || Word.empty()) return false;
    // The heads were stemmed at build time, so Word must already be in the stemmed, folded form
    // that lookups use.
    if (literalHeads_.find(Word) >= 0) return true;
    bool found = false;
    forCandidates(wildHeadIndex_, Word, [&](int position) {
        found = phrases_[static_cast<std::size_t>(position)].parts.front().accepts(Word);
        return found;
    });
    return found;
}

int WordLookup::LookupWord(std::string_view Word, std::string_view RawWord, const Lookahead* ahead,
                           LookupResult& result, TN_StringList* highlightForms) const
{
    result.index = -1;
    result.PhraseWordCount = 1;
    result.OverlapMatches.clear();
    // The result is reset before this early return, so an empty word or an unbuilt lookup reports
    // no match.
    if (!list_ || Word.empty()) return -1;

    const auto highlight = [&](std::string_view form) {
        if (highlightForms) highlightForms->Add(form);
    };

    const std::uint64_t hash = StringIndex::hash(Word);
    const int found = exact_.find(Word, hash);
    if (found >= 0) {
        result.index = found;
        collectOverlaps(found, result);
        // An exact match adds only the raw form, and only when it differs; a pattern match below
        // adds the word itself as well.
        if (RawWord != Word) highlight(RawWord);
    } else if (!patternIndex_.empty()) {
        forCandidates(patternIndex_, Word, [&](int position) {
            if (!patterns_[static_cast<std::size_t>(position)].accepts(Word)) return false;
            result.index = patternEntry_[static_cast<std::size_t>(position)];
            highlight(Word);
            if (RawWord != Word) highlight(RawWord);
            collectOverlaps(result.index, result);
            return true;
        });
    }

    // Phrases are tried after either search. A matching phrase overwrites index, PhraseWordCount
    // and overlaps; otherwise the word's own result stays.
    LookupPhrase(Word, RawWord, ahead, result, highlightForms);
    return result.index;
}

bool WordLookup::LookupPhrase(std::string_view Word, std::string_view RawWord, const Lookahead* ahead,
                              LookupResult& result, TN_StringList* highlightForms) const
{
    if (phrases_.empty() || !ahead || Word.empty()) return false;
    const std::uint64_t hash = StringIndex::hash(Word);
    // Words read ahead for another word's lookup would be wrong here, so the buffer is emptied and
    // the new source set before any phrase is tried.
    ahead_.clear();
    aheadSource_ = ahead;
    const Phrase* matched = nullptr;
    const auto tryPhrase = [&](int position) {
        const Phrase& p = phrases_[static_cast<std::size_t>(position)];
        // Returning true stops the walk. Example: a literal-head phrase at list index 40 matched;
        // wildcard candidates at 12 (fails, walk goes on) and 55 (stop) leave 40 as the winner.
        if (matched && matched->index < p.index) return true; // an earlier phrase already won
        if (matchPhrase(p, Word)) matched = &p;
        return matched == &p;
    };
    // Literal first words and wildcard first words are two ordered lists; the
    // first phrase of the list order that matches wins.
    const int slot = literalHeads_.find(Word, hash);
    if (slot >= 0)
        for (const int position : headPhrases_[static_cast<std::size_t>(slot)])
            if (tryPhrase(position)) break;
    forCandidates(wildHeadIndex_, Word, tryPhrase);
    if (!matched) return false;

    result.index = matched->index;
    // The count includes the first word; for a single-part phrase it stays 1.
    result.PhraseWordCount = static_cast<int>(matched->parts.size());
    collectOverlaps(matched->index, result);
    if (highlightForms) {
        std::string text(Word), raw(RawWord);
        // ahead_ still holds every word the winning phrase compared, because it is only cleared at
        // the start of this call. Example: "HAPPY" with "NEW" ahead gives "HAPPY_NEW".
        for (std::size_t k = 0; k + 1 < matched->parts.size(); ++k) {
            (text += '_') += ahead_[k].wordText();
            (raw += '_') += ahead_[k].rawText();
        }
        highlightForms->Add(text);
        if (raw != text) highlightForms->Add(raw);
    }
    return true;
}

} // namespace engine
