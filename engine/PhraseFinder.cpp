#include "engine/PhraseFinder.h"

#include "engine/CaseSample.h"
#include "engine/Lemmatizer.h"
#include "engine/Options.h"
#include "engine/WordLookup.h"
#include "engine/RecordSource.h"
#include "engine/StringIndex.h"
#include "engine/Tokenizer.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <memory>

namespace engine {

void RemoveBracedText(std::string& text)
{
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find('{', from);
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break; // an unclosed brace stays with the rest
        out.append(text, from, open - from);
        from = close + 1;
    }
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

std::string BlanksToUnderscores(std::string_view text)
{
    std::string s(text);
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

PhraseSettings PhraseSettingsFrom(const Options& o, int maxWords)
{
    PhraseSettings s;
    s.MinWords = o.MinWords;
    s.MaxWords = maxWords;
    s.MinFreq = o.MinFreqPhrase;
    s.ExclusionActive = o.ExclusionActive;
    s.RemoveEndWithStop = o.RemoveEndWithStop;
    s.InBraces = o.InBraces;
    s.ProcessNumeric = o.ProcessNumeric;
    s.ValidChars = o.ValidChar2;
    s.FoldToUpper = o.FoldToUpper;
    s.SampleOnly = o.SampleOnly;
    s.SkipSize = o.SkipSize;
    return s;
}

ExclusionTest MakeExclusionTest(const TN_StringList& exclusionWords, const Options& o, const TLemmatizer* lemmatizer)
{
    struct Lookup {
        Tokenizer tokenizer;
        WordLookup lookup;
        LookupResult result;
        Lookup(const TokenizerOptions& t, const TLemmatizer* l) : tokenizer(t, l) {}
    };
    auto l = std::make_shared<Lookup>(tokenizerOptions(o), lemmatizer);
    l->lookup.build(exclusionWords, l->tokenizer, false);
    return [l](std::string_view word) { return l->lookup.LookupWord(word, l->result) >= 0; };
}

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The phrase trie: node = (parent node, word id), the first word's node having
// no parent. Nodes live in blocks that never move, so a node's number stays
// valid while the table grows; the hash slots hold node numbers.
class PhraseTrie {
public:
    struct Node {
        std::uint32_t parent;
        std::uint32_t word;
        std::uint32_t frequency;
        std::uint32_t cases;
        std::uint32_t lastCase; // after counting: scratch for the removal
    };

    std::uint32_t size() const { return count_; }
    Node& node(std::uint32_t i) { return blocks_[i >> kBlockBits][i & kBlockMask]; }
    const Node& node(std::uint32_t i) const { return blocks_[i >> kBlockBits][i & kBlockMask]; }

    std::uint32_t find(std::uint32_t parent, std::uint32_t word) const
    {
        if (slots_.empty()) return kNone;
        std::size_t i = hash(parent, word) & mask_;
        for (;;) {
            const std::uint32_t n = slots_[i];
            if (n == kNone) return kNone;
            const Node& e = node(n);
            if (e.word == word && e.parent == parent) return n;
            i = (i + 1) & mask_;
        }
    }

    std::uint32_t findOrAdd(std::uint32_t parent, std::uint32_t word)
    {
        if ((static_cast<std::size_t>(count_) + 1) * 10 > slots_.size() * 7) grow();
        std::size_t i = hash(parent, word) & mask_;
        for (;;) {
            const std::uint32_t n = slots_[i];
            if (n == kNone) break;
            const Node& e = node(n);
            if (e.word == word && e.parent == parent) return n;
            i = (i + 1) & mask_;
        }
        if ((count_ >> kBlockBits) >= blocks_.size()) blocks_.push_back(std::make_unique<Node[]>(kBlockSize));
        const std::uint32_t n = count_++;
        node(n) = Node{parent, word, 0, 0, kNone};
        slots_[i] = n;
        return n;
    }

private:
    static constexpr unsigned kBlockBits = 18;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    static constexpr std::uint32_t kBlockMask = kBlockSize - 1;

    static std::size_t hash(std::uint32_t parent, std::uint32_t word)
    {
        std::uint64_t h = (static_cast<std::uint64_t>(parent) << 32 | word) * 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

    void grow()
    {
        const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
        slots_.assign(size, kNone);
        mask_ = size - 1;
        for (std::uint32_t n = 0; n < count_; ++n) {
            const Node& e = node(n);
            std::size_t i = hash(e.parent, e.word) & mask_;
            while (slots_[i] != kNone) i = (i + 1) & mask_;
            slots_[i] = n;
        }
    }

    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::vector<std::uint32_t> slots_;
    std::size_t mask_ = 0;
    std::uint32_t count_ = 0;
};

class Finder {
public:
    Finder(RecordSource& source, const PhraseSettings& s, const ExclusionTest& excluded, const TLemmatizer* lemmatizer,
           const DictionaryPhraseTest& inDictionary, RunControl& control)
        : src_(source), s_(s), excluded_(excluded), lemmatizer_(lemmatizer), inDictionary_(inDictionary),
          control_(control), splitter_(TokenizerOptions{s.ProcessNumeric, s.ValidChars, false, false, false, false})
    {
        s_.MinWords = std::clamp(s_.MinWords, 2, 100);
        s_.MaxWords = std::clamp(s_.MaxWords, s_.MinWords, 100);
        // Valid characters besides the letters: CR, LF, blank, the extra characters, the digits.
        valid_.fill(false);
        valid_['\r'] = valid_['\n'] = valid_[' '] = true;
        for (std::size_t i = 0; i < s_.ValidChars.size();) {
            char32_t c = 0;
            i += decodeUtf8(s_.ValidChars, i, c);
            if (c < 128) valid_[c] = true;
            else validWide_.push_back(c);
        }
        if (s_.ProcessNumeric)
            for (char c = '0'; c <= '9'; ++c) valid_[static_cast<unsigned char>(c)] = true;
        for (int c = 'A'; c <= 'Z'; ++c) valid_[c] = valid_[c + 32] = true;
    }

    PhraseResult run();

private:
    bool validChar(char32_t c) const
    {
        if (c < 128) return valid_[c];
        return u_isalpha(static_cast<UChar32>(c)) ||
               std::find(validWide_.begin(), validWide_.end(), c) != validWide_.end();
    }
    void readField();
    void segment(std::string_view seg);
    void emit();
    std::uint32_t wordId(std::string_view fragment);
    bool excluded(std::uint32_t word);
    void count(std::uint32_t node);
    std::vector<std::uint32_t> wordsOf(std::uint32_t node) const;
    std::string textOf(const std::vector<std::uint32_t>& words) const;
    PhraseResult collect();

    RecordSource& src_;
    PhraseSettings s_;
    const ExclusionTest& excluded_;
    const TLemmatizer* lemmatizer_;
    const DictionaryPhraseTest& inDictionary_;
    RunControl& control_;

    std::array<bool, 128> valid_{};
    std::vector<char32_t> validWide_;
    Tokenizer splitter_; // the words of a segment

    StringIndex rawWords_;               // fragment as read -> word id (after stemming)
    StringIndex words_;                  // word -> word id
    std::vector<std::string> wordText_;  // by word id
    std::vector<std::int8_t> exclusion_; // by word id: -1 not yet tested, 0, 1
    std::vector<std::uint32_t> wordNode_; // by word id: its one-word node, or kNone
    PhraseTrie trie_;

    std::string text_, folded_, stem_, stemFolded_, scratch_;
    std::vector<std::uint32_t> segmentWords_;
    std::uint32_t caseNo_ = 0;
    std::uint64_t occurrences_ = 0;
    std::int64_t casesRead_ = 0;
};

std::uint32_t Finder::wordId(std::string_view fragment)
{
    if (const int id = rawWords_.find(fragment); id >= 0) return static_cast<std::uint32_t>(id);
    std::string_view word = fragment;
    if (lemmatizer_) {
        lemmatizer_->GetStem(fragment, stem_);
        stemFolded_ = FoldCase(stem_, s_.FoldToUpper);
        word = stemFolded_;
    }
    int id = words_.find(word);
    if (id < 0) {
        id = static_cast<int>(wordText_.size());
        words_.insert(word, id);
        wordText_.emplace_back(word);
        exclusion_.push_back(-1);
        wordNode_.push_back(kNone);
    }
    rawWords_.insert(fragment, id);
    return static_cast<std::uint32_t>(id);
}

bool Finder::excluded(std::uint32_t word)
{
    std::int8_t& verdict = exclusion_[word];
    if (verdict < 0) {
        bool yes = false;
        if (excluded_) {
            try {
                yes = excluded_(wordText_[word]);
            } catch (...) {
                yes = false; // a failing test excludes nothing
            }
        }
        verdict = yes ? 1 : 0;
    }
    return verdict == 1;
}

void Finder::count(std::uint32_t n)
{
    PhraseTrie::Node& e = trie_.node(n);
    ++e.frequency;
    if (e.lastCase != caseNo_) {
        ++e.cases;
        e.lastCase = caseNo_;
    }
    if (++occurrences_ % 1000 == 0) {
        control_.showInfo(std::to_string(occurrences_));
        control_.processEvents();
    }
}

void Finder::emit()
{
    const std::vector<std::uint32_t>& w = segmentWords_;
    const std::size_t total = w.size();
    if (static_cast<int>(std::min<std::size_t>(total, static_cast<std::size_t>(s_.MaxWords))) < s_.MinWords) return;
    const bool exclusion = s_.ExclusionActive;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t longest = std::min<std::size_t>(static_cast<std::size_t>(s_.MaxWords), total - i);
        if (longest < static_cast<std::size_t>(s_.MinWords)) break;
        if (exclusion && excluded(w[i])) continue;
        std::uint32_t& first = wordNode_[w[i]];
        if (first == kNone) first = trie_.findOrAdd(kNone, w[i]);
        std::uint32_t node = first;
        for (std::size_t n = 2; n <= longest; ++n) {
            const std::uint32_t last = w[i + n - 1];
            node = trie_.findOrAdd(node, last);
            if (n < static_cast<std::size_t>(s_.MinWords)) continue;
            if (exclusion && s_.RemoveEndWithStop && excluded(last)) continue;
            count(node);
        }
    }
}

void Finder::segment(std::string_view seg)
{
    // The words are those the tokenizer takes (line breaks count as blanks).
    segmentWords_.clear();
    TextCursor cursor(seg);
    TokenizerState counters;
    WordSpan spans[64];
    while (const std::size_t n = splitter_.NextWords(cursor, counters, spans, 64))
        for (std::size_t i = 0; i < n; ++i) segmentWords_.push_back(wordId(seg.substr(spans[i].start, spans[i].length)));
    emit();
}

void Finder::readField()
{
    text_ += ' ';
    if (s_.FoldToUpper) upperCaseInto(text_, folded_);
    else folded_ = text_;
    if (s_.InBraces) RemoveBracedText(folded_);
    const std::string_view t = folded_;
    std::size_t pos = 0;
    while (pos < t.size()) {
        std::size_t end = pos;
        char32_t c = 0;
        std::size_t len = 1;
        while (end < t.size()) {
            const unsigned char b = static_cast<unsigned char>(t[end]);
            if (b < 128) {
                if (!valid_[b]) break;
                ++end;
                continue;
            }
            len = decodeUtf8(t, end, c);
            if (!validChar(c)) break;
            end += len;
        }
        if (end < t.size() && static_cast<unsigned char>(t[end]) < 128) len = 1;
        std::string_view seg = t.substr(pos, end - pos);
        // Trimmed; one with a blank inside holds at least two words.
        const std::size_t a = seg.find_first_not_of(" \r\n");
        if (a != std::string_view::npos) {
            seg = seg.substr(a, seg.find_last_not_of(" \r\n") - a + 1);
            if (seg.size() > 2 && seg.find_first_of(" \r\n") != std::string_view::npos) segment(seg);
        }
        pos = end < t.size() ? end + len : end;
        if (control_.stopRequested()) return;
    }
}

std::vector<std::uint32_t> Finder::wordsOf(std::uint32_t n) const
{
    std::vector<std::uint32_t> words;
    for (; n != kNone; n = trie_.node(n).parent) words.push_back(trie_.node(n).word);
    std::reverse(words.begin(), words.end());
    return words;
}

std::string Finder::textOf(const std::vector<std::uint32_t>& words) const
{
    std::string text;
    for (const std::uint32_t w : words) {
        if (!text.empty()) text += ' ';
        text += wordText_[w];
    }
    return text;
}

PhraseResult Finder::collect()
{
    PhraseResult result;
    result.CasesRead = casesRead_;
    result.Occurrences = occurrences_;
    result.Distinct = trie_.size();
    const std::uint32_t nodes = trie_.size();

    // "Computing" (0 to 50 percent): the phrases frequent enough and long enough.
    control_.showInfo("Computing");
    std::vector<std::uint8_t> length(nodes, 0);
    std::vector<std::uint32_t> kept;
    for (std::uint32_t n = 0; n < nodes; ++n) {
        PhraseTrie::Node& e = trie_.node(n);
        length[n] = e.parent == kNone ? 1 : static_cast<std::uint8_t>(length[e.parent] + 1);
        e.lastCase = kNone;
        if (e.frequency >= static_cast<std::uint32_t>(s_.MinFreq) && length[n] >= s_.MinWords &&
            length[n] <= s_.MaxWords) {
            e.lastCase = static_cast<std::uint32_t>(kept.size());
            kept.push_back(n);
        }
        if ((n & 0xFFFFF) == 0 && control_.step(n, 2.0 * nodes)) break;
    }

    // "Removing shorter phrases" (50 to 100 percent): a phrase goes when a
    // longer kept phrase holds its words, in sequence, at least as often.
    control_.showInfo("Removing shorter phrases");
    std::vector<std::uint32_t> longerFrequency(kept.size(), 0);
    bool stopped = control_.stopRequested();
    for (std::size_t k = 0; k < kept.size() && !stopped; ++k) {
        const std::uint32_t p = kept[k];
        const std::uint32_t freq = trie_.node(p).frequency;
        const std::vector<std::uint32_t> words = wordsOf(p);
        const std::size_t L = words.size();
        auto mark = [&](std::uint32_t s) {
            const std::uint32_t at = trie_.node(s).lastCase;
            if (at != kNone) longerFrequency[at] = std::max(longerFrequency[at], freq);
        };
        // Its prefixes.
        for (std::uint32_t s = trie_.node(p).parent; s != kNone; s = trie_.node(s).parent) mark(s);
        // The runs that begin later.
        for (std::size_t j = 1; j < L; ++j) {
            std::uint32_t s = wordNode_[words[j]];
            for (std::size_t e = j + 1; s != kNone && e < L; ++e) {
                s = trie_.find(s, words[e]);
                if (s != kNone) mark(s);
            }
        }
        if (k % 4096 == 0) stopped = control_.step(50.0 + 50.0 * static_cast<double>(k) / kept.size(), 100);
    }

    result.Phrases.reserve(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const PhraseTrie::Node& e = trie_.node(kept[k]);
        if (longerFrequency[k] != 0 && longerFrequency[k] >= e.frequency) continue;
        Phrase ph;
        ph.Text = textOf(wordsOf(kept[k]));
        if (inDictionary_ && inDictionary_(BlanksToUnderscores(ph.Text))) continue;
        ph.Frequency = e.frequency;
        ph.Cases = e.cases;
        ph.Length = length[kept[k]];
        result.Phrases.push_back(std::move(ph));
    }
    std::sort(result.Phrases.begin(), result.Phrases.end(),
              [](const Phrase& a, const Phrase& b) { return a.Text < b.Text; });
    control_.setProgress(100);
    return result;
}

PhraseResult Finder::run()
{
    const std::int64_t records = src_.recordCount();
    CaseSample sample(s_.SampleSeed, s_.SkipSize);
    std::int64_t visited = 0;
    for (bool more = src_.first(); more; more = src_.skip(1)) {
        if (s_.SampleOnly) {
            const int skip = sample.nextSkip();
            if (skip > 0 && !src_.skip(skip)) break;
        }
        ++casesRead_;
        ++caseNo_;
        const std::int64_t position = src_.position() > 0 ? src_.position() : ++visited;
        const double percent =
            records > 0 ? std::min(100.0, 100.0 * static_cast<double>(position) / static_cast<double>(records)) : 0;
        control_.setProgress(percent);
        control_.processEvents();
        if (control_.stopRequested()) break;
        for (int k = 0; k < src_.textFieldCount() && !control_.stopRequested(); ++k) {
            src_.recordText(k, text_);
            readField();
        }
        if (control_.stopRequested()) break;
    }
    // Stopped: what was found so far is still counted and shown.
    const bool wasStopped = control_.stopRequested();
    control_.clearStop();
    PhraseResult result = collect();
    result.Stopped = wasStopped || control_.stopRequested();
    return result;
}

} // namespace

PhraseResult FindPhrases(RecordSource& source, const PhraseSettings& settings, const ExclusionTest& excluded,
                         const TLemmatizer* lemmatizer, const DictionaryPhraseTest& inDictionary,
                         RunControl& control)
{
    Finder finder(source, settings, excluded, lemmatizer, inDictionary, control);
    return finder.run();
}

} // namespace engine
