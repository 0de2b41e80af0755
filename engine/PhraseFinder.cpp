#include "engine/PhraseFinder.h"

#include "engine/CaseSample.h"
#include "engine/Lemmatizer.h"
#include "engine/Options.h"
#include "engine/RecordSource.h"
#include "engine/StringIndex.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <optional>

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

void PhraseWords::Unmap::operator()(std::uint32_t* block) const { munmap(block, kBlockBytes); }

void PhraseWords::push_back(std::uint32_t word)
{
    // A page of the last block takes no memory until written.
    if ((size_ >> kBits) >= blocks_.size()) {
        void* block = mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        std::unique_ptr<std::uint32_t[], Unmap> owned(static_cast<std::uint32_t*>(block));
        blocks_.push_back(std::move(owned));
    }
    blocks_[size_ >> kBits][size_ & kMask] = word;
    ++size_;
}

void PhraseWords::clear()
{
    blocks_ = decltype(blocks_)();
    size_ = 0;
}

std::size_t PhraseWords::segmentEnd(std::size_t i) const
{
    while (i < size_ && (*this)[i] != End) ++i;
    return i;
}

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

PhraseSettings clampedWords(PhraseSettings s)
{
    s.MinWords = std::clamp(s.MinWords, 2, 100);
    s.MaxWords = std::clamp(s.MaxWords, s.MinWords, 100);
    return s;
}

std::uint64_t pairHash(std::uint32_t first, std::uint32_t second)
{
    std::uint64_t h = (static_cast<std::uint64_t>(first) << 32 | second) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

// The word pairs met at least twice, marked by their hash in two bit tables
// (met once, met again). A pair met once may pass too, when its hash is that
// of another pair, never the other way round; with two bits for every entry
// of the text few do.
class PairFilter {
public:
    explicit PairFilter(std::size_t entries)
        : bits_(std::bit_ceil(std::max<std::size_t>(2 * entries, 64))), once_(bits_ / 64, 0), twice_(bits_ / 64, 0)
    {
    }

    void add(std::uint32_t first, std::uint32_t second)
    {
        const std::size_t at = slot(first, second);
        const std::uint64_t bit = std::uint64_t(1) << (at & 63);
        twice_[at >> 6] |= once_[at >> 6] & bit;
        once_[at >> 6] |= bit;
    }
    // Every pair is in: the table of the pairs met once goes.
    void close() { once_ = std::vector<std::uint64_t>(); }
    bool mayRecur(std::uint32_t first, std::uint32_t second) const
    {
        const std::size_t at = slot(first, second);
        return (twice_[at >> 6] >> (at & 63)) & 1;
    }

private:
    // The high bits of the hash: the trie takes the low ones.
    std::size_t slot(std::uint32_t first, std::uint32_t second) const
    {
        return static_cast<std::size_t>(pairHash(first, second) >> 32) & (bits_ - 1);
    }

    std::size_t bits_;
    std::vector<std::uint64_t> once_, twice_;
};

// The phrase trie: node = (parent node, word id), the first word's node having
// no parent. Nodes live in blocks that never move, so a node's number stays
// valid while the table grows; the hash slots hold node numbers.
class PhraseTrie {
public:
    struct Node {
        std::uint32_t parent;
        std::uint32_t word;
        std::uint32_t frequency;
    };

    std::uint32_t size() const { return count_; }
    Node& node(std::uint32_t i) { return blocks_[i >> kBlockBits][i & kBlockMask]; }
    const Node& node(std::uint32_t i) const { return blocks_[i >> kBlockBits][i & kBlockMask]; }

    std::uint32_t find(std::uint32_t parent, std::uint32_t word) const
    {
        if (slots_.empty()) return kNone;
        std::size_t i = pairHash(parent, word) & mask_;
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
        std::size_t i = pairHash(parent, word) & mask_;
        for (;;) {
            const std::uint32_t n = slots_[i];
            if (n == kNone) break;
            const Node& e = node(n);
            if (e.word == word && e.parent == parent) return n;
            i = (i + 1) & mask_;
        }
        if ((count_ >> kBlockBits) >= blocks_.size())
            blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kBlockSize));
        const std::uint32_t n = count_++;
        node(n) = Node{parent, word, 0};
        slots_[i] = n;
        return n;
    }

private:
    static constexpr unsigned kBlockBits = 18;
    static constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
    static constexpr std::uint32_t kBlockMask = kBlockSize - 1;

    void grow()
    {
        // The nodes say where each goes: the old slots go first.
        const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
        slots_ = std::vector<std::uint32_t>();
        slots_.assign(size, kNone);
        mask_ = size - 1;
        for (std::uint32_t n = 0; n < count_; ++n) {
            const Node& e = node(n);
            std::size_t i = pairHash(e.parent, e.word) & mask_;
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
    Finder(const PhraseSettings& s, const ExclusionTest& excluded, const TLemmatizer* lemmatizer, RunControl& control)
        : s_(clampedWords(s)), excluded_(excluded), lemmatizer_(lemmatizer), control_(control),
          splitter_(TokenizerOptions{s.ProcessNumeric, s.ValidChars, false, false, false, false})
    {
        // Valid characters besides the letters: CR, LF, blank, the extra characters, the digits.
        valid_.fill(false);
        valid_['\r'] = valid_['\n'] = valid_[' '] = true;
        for (std::size_t i = 0; i < s_.ValidChars.size();) {
            char32_t c = 0;
            i += decodeUtf8(s_.ValidChars, i, c);
            if (c < 128) valid_[c] = true;
        }
        if (s_.ProcessNumeric)
            for (char c = '0'; c <= '9'; ++c) valid_[static_cast<unsigned char>(c)] = true;
        for (int c = 'A'; c <= 'Z'; ++c) valid_[c] = valid_[c + 32] = true;
    }

    PhraseText read(RecordSource& source);

private:
    bool validChar(char32_t c) const
    {
        // Beyond ASCII, what a word is made of: letters and marks of every
        // script, digits when accepted, the extra characters.
        return c < 128 ? valid_[c] : splitter_.isWordChar(c);
    }
    void readField();
    void segment(std::string_view seg);
    void addSegment();
    std::uint32_t wordId(std::string_view fragment);
    bool excluded(std::uint32_t word);

    PhraseSettings s_;
    const ExclusionTest& excluded_;
    const TLemmatizer* lemmatizer_;
    RunControl& control_;

    std::array<bool, 128> valid_{};
    Tokenizer splitter_; // the words of a segment

    StringIndex rawWords_;               // with a lemmatizer: fragment as read -> word id (after stemming)
    StringIndex words_;                  // word -> word id
    std::vector<std::int8_t> exclusion_; // by word id: -1 not yet tested, 0, 1
    PhraseText text_;

    std::string field_, folded_, stem_, stemFolded_;
    std::vector<std::uint32_t> segmentWords_;
};

std::uint32_t Finder::wordId(std::string_view fragment)
{
    // Without a lemmatizer a fragment is its own word: one index serves.
    if (const int id = (lemmatizer_ ? rawWords_ : words_).find(fragment); id >= 0)
        return static_cast<std::uint32_t>(id);
    std::string_view word = fragment;
    int id = -1;
    if (lemmatizer_) {
        lemmatizer_->GetStem(fragment, stem_);
        stemFolded_ = FoldCase(stem_, s_.FoldToUpper);
        word = stemFolded_;
        id = words_.find(word);
    }
    if (id < 0) {
        id = static_cast<int>(text_.wordText.size());
        words_.insert(word, id);
        text_.wordText.emplace_back(word);
        exclusion_.push_back(-1);
    }
    if (lemmatizer_) rawWords_.insert(fragment, id);
    return static_cast<std::uint32_t>(id);
}

bool Finder::excluded(std::uint32_t word)
{
    std::int8_t& verdict = exclusion_[word];
    if (verdict < 0) {
        bool yes = false;
        if (excluded_) {
            try {
                yes = excluded_(text_.wordText[word]);
            } catch (...) {
                yes = false; // a failing test excludes nothing
            }
        }
        verdict = yes ? 1 : 0;
    }
    return verdict == 1;
}

// A segment long enough for a phrase joins the text; the phrase occurrences
// it holds are counted for the status line as they are met.
void Finder::addSegment()
{
    const std::vector<std::uint32_t>& w = segmentWords_;
    const std::size_t total = w.size();
    const auto minWords = static_cast<std::size_t>(s_.MinWords);
    const auto maxWords = static_cast<std::size_t>(s_.MaxWords);
    if (total < minWords) return;
    const bool exclusion = s_.ExclusionActive;
    const bool endWithStop = exclusion && s_.RemoveEndWithStop;
    const std::uint64_t before = text_.occurrences;
    for (std::size_t i = 0; i + minWords <= total; ++i) {
        if (exclusion && excluded(w[i])) continue;
        const std::size_t longest = std::min(maxWords, total - i);
        for (std::size_t n = minWords; n <= longest; ++n)
            if (!endWithStop || !excluded(w[i + n - 1])) ++text_.occurrences;
    }
    for (const std::uint32_t word : w) text_.words.push_back(word);
    text_.words.push_back(PhraseText::End);
    if (text_.occurrences / 1000 != before / 1000) {
        control_.showInfo(std::to_string(text_.occurrences / 1000 * 1000));
        control_.processEvents();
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
        for (std::size_t i = 0; i < n; ++i)
            segmentWords_.push_back(wordId(seg.substr(spans[i].start, spans[i].length)));
    addSegment();
}

void Finder::readField()
{
    field_ += ' ';
    FoldInto(field_, s_.FoldToUpper, folded_);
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

PhraseText Finder::read(RecordSource& src)
{
    text_.settings = s_;
    const std::int64_t records = src.recordCount();
    CaseSample sample(s_.SampleSeed, s_.SkipSize);
    std::int64_t visited = 0;
    for (bool more = src.first(); more; more = src.skip(1)) {
        if (s_.SampleOnly) {
            const int skip = sample.nextSkip();
            if (skip > 0 && !src.skip(skip)) break;
        }
        ++text_.casesRead;
        text_.caseStart.push_back(static_cast<std::uint32_t>(text_.words.size()));
        const std::int64_t position = src.position() > 0 ? src.position() : ++visited;
        const double percent =
            records > 0 ? std::min(100.0, 100.0 * static_cast<double>(position) / static_cast<double>(records)) : 0;
        control_.setProgress(percent);
        control_.processEvents();
        if (control_.stopRequested()) break;
        for (int k = 0; k < src.textFieldCount() && !control_.stopRequested(); ++k) {
            src.recordText(k, field_);
            readField();
        }
        if (control_.stopRequested()) break;
    }
    text_.stopped = control_.stopRequested();
    // What may begin and end a counted phrase.
    const std::size_t vocabulary = text_.wordText.size();
    text_.startable.assign(vocabulary, 1);
    text_.endable.assign(vocabulary, 1);
    if (s_.ExclusionActive) {
        for (std::uint32_t w = 0; w < vocabulary; ++w) {
            const bool out = excluded(w);
            text_.startable[w] = !out;
            text_.endable[w] = !(out && s_.RemoveEndWithStop);
        }
    }
    return std::move(text_);
}

// The phrases of a text, counted length by length: the two-word runs at
// every start in a trie of word ids (a run costs one hash probe), then each
// run one word longer only where the run so far occurs at least MinFreq
// times (a longer run never occurs more often than its start): those runs
// are grouped by their node and sorted by their next word, and only the
// groups frequent enough become nodes. The two-word runs met once, most of them, are sifted
// out by a walk before the count and never become nodes, nor are they
// extended; a node holds no more than its word and frequency, and the cases
// are counted at the end for the phrases kept.
class Counter {
public:
    Counter(PhraseText& text, const DictionaryPhraseTest& inDictionary, RunControl& control)
        : t_(text), s_(text.settings), inDictionary_(inDictionary), control_(control)
    {
    }

    PhraseResult run();

private:
    bool frequent(std::uint32_t n) const { return trie_.node(n).frequency >= minFreq_; }
    bool countLevels();
    // The node of the two words at `i`, when they are frequent enough to grow.
    std::uint32_t frequentPair(const PhraseWords& w, std::size_t i) const
    {
        const std::uint32_t first = wordNode_[w[i]];
        if (first == kNone) return kNone;
        const std::uint32_t node = trie_.find(first, w[i + 1]);
        return node != kNone && frequent(node) ? node : kNone;
    }
    std::vector<std::uint32_t> casesOf(const std::vector<std::uint32_t>& keptIndex, std::size_t kept) const;
    std::vector<std::uint32_t> wordsOf(std::uint32_t node) const;
    std::string textOf(const std::vector<std::uint32_t>& words) const;
    // Words from `i` to the end of its segment (`segmentEnd` is where the
    // last call found it).
    std::size_t wordsLeft(std::size_t& segmentEnd, std::size_t i) const
    {
        if (segmentEnd <= i) segmentEnd = t_.words.segmentEnd(i);
        return segmentEnd - i;
    }

    PhraseText& t_;
    const PhraseSettings& s_;
    const DictionaryPhraseTest& inDictionary_;
    RunControl& control_;
    std::uint32_t minFreq_ = 1;
    PhraseTrie trie_;
    // By word id: its one-word node, or kNone when it begins no pair held.
    std::vector<std::uint32_t> wordNode_;
};

// Returns false when stopped: the runs are then counted in full up to the
// last length completed.
bool Counter::countLevels()
{
    const PhraseWords& w = t_.words;
    const auto minWords = static_cast<std::size_t>(s_.MinWords);
    const auto maxWords = static_cast<std::size_t>(s_.MaxWords);
    wordNode_.assign(t_.wordText.size(), kNone);
    const double levels = static_cast<double>(maxWords - 1);

    // Two words: every start with MinWords words to its segment's end, in two
    // walks (the first only marks the pairs met again, when a phrase must be
    // met twice). A stop waits for the end of this pass.
    auto pairs = [&](auto&& visit, double walk, double walks) {
        std::size_t segmentEnd = 0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] == PhraseText::End || wordsLeft(segmentEnd, i) < minWords || !t_.startable[w[i]]) continue;
            visit(w[i], w[i + 1]);
            if ((i & 0xFFFFF) == 0)
                control_.step(walk * static_cast<double>(w.size()) + static_cast<double>(i),
                              2 * levels * walks * static_cast<double>(w.size()));
        }
    };
    std::optional<PairFilter> filter;
    if (minFreq_ >= 2) {
        filter.emplace(w.size());
        pairs([&](std::uint32_t a, std::uint32_t b) { filter->add(a, b); }, 0, 2);
        filter->close();
    }
    pairs(
        [&](std::uint32_t a, std::uint32_t b) {
            if (filter && !filter->mayRecur(a, b)) return;
            std::uint32_t& first = wordNode_[a];
            if (first == kNone) first = trie_.findOrAdd(kNone, a);
            ++trie_.node(trie_.findOrAdd(first, b)).frequency;
        },
        filter ? 1 : 0, filter ? 2 : 1);
    filter.reset();
    if (maxWords == 2) return true;
    if (control_.step(1, 2 * levels)) return false;

    // The starts whose run so far is frequent and not at its segment's end,
    // kept together by the run's node: `starts` in groups, a group its node
    // and where it ends in `starts`. They are counted by node first, then
    // each start goes to its node's place.
    struct Group {
        std::uint32_t node;
        std::uint32_t end;
    };
    std::vector<std::uint32_t> starts;
    std::vector<Group> groups;
    {
        auto eachRun = [&](auto&& visit) {
            std::size_t segmentEnd = 0;
            for (std::size_t i = 0; i < w.size(); ++i) {
                if (w[i] == PhraseText::End || wordsLeft(segmentEnd, i) < std::max<std::size_t>(3, minWords) ||
                    !t_.startable[w[i]])
                    continue;
                if (const std::uint32_t node = frequentPair(w, i); node != kNone) visit(node, i); // none: too rare
            }
        };
        std::vector<std::uint32_t> place(trie_.size(), 0);
        eachRun([&](std::uint32_t node, std::size_t) { ++place[node]; });
        groups.reserve(
            static_cast<std::size_t>(std::count_if(place.begin(), place.end(), [](std::uint32_t c) { return c > 0; })));
        std::uint32_t total = 0;
        for (std::uint32_t node = 0; node < place.size(); ++node) {
            if (place[node] == 0) continue;
            const std::uint32_t count = place[node];
            place[node] = total;
            total += count;
            groups.push_back({node, total});
        }
        starts.resize(total);
        eachRun([&](std::uint32_t node, std::size_t i) { starts[place[node]++] = static_cast<std::uint32_t>(i); });
    }

    // Three words and more: the runs of each node sorted by their next word,
    // each group frequent enough a node of its own; the starts that go on
    // are written back over those read.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> group; // next word, start
    std::vector<Group> next;
    for (std::size_t n = 3; n <= maxWords && !groups.empty(); ++n) {
        std::uint32_t kept = 0, from = 0;
        next.clear();
        for (const Group& g : groups) {
            group.clear();
            for (; from < g.end; ++from) group.emplace_back(w[starts[from] + n - 1], starts[from]);
            if (group.size() < minFreq_) continue;
            std::sort(group.begin(), group.end());
            for (std::size_t a = 0; a < group.size();) {
                std::size_t b = a + 1;
                while (b < group.size() && group[b].first == group[a].first) ++b;
                if (b - a >= minFreq_) {
                    const std::uint32_t node = trie_.findOrAdd(g.node, group[a].first);
                    trie_.node(node).frequency = static_cast<std::uint32_t>(b - a);
                    const std::uint32_t before = kept;
                    for (std::size_t k = a; k < b; ++k)
                        if (w[group[k].second + n] != PhraseText::End) starts[kept++] = group[k].second;
                    if (kept > before) next.push_back({node, kept});
                }
                a = b;
            }
        }
        starts.resize(kept);
        groups.swap(next);
        if (n < maxWords && control_.step(static_cast<double>(n - 1), 2 * levels)) return false;
    }
    return true;
}

// The cases holding each kept phrase (`keptIndex`: by node, its place among
// the `kept` phrases, or kNone), from one more walk over the text.
std::vector<std::uint32_t> Counter::casesOf(const std::vector<std::uint32_t>& keptIndex, std::size_t kept) const
{
    const PhraseWords& w = t_.words;
    const auto minWords = static_cast<std::size_t>(s_.MinWords);
    const auto maxWords = static_cast<std::size_t>(s_.MaxWords);
    std::vector<std::uint32_t> cases(kept, 0), lastCase(kept, kNone);
    std::size_t c = 0, segmentEnd = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == PhraseText::End || wordsLeft(segmentEnd, i) < minWords || !t_.startable[w[i]]) continue;
        while (c + 1 < t_.caseStart.size() && t_.caseStart[c + 1] <= i) ++c;
        const std::size_t longest = std::min(maxWords, segmentEnd - i);
        std::uint32_t node = wordNode_[w[i]];
        if (node == kNone) continue;
        for (std::size_t n = 2; n <= longest; ++n) {
            node = trie_.find(node, w[i + n - 1]);
            if (node == kNone) break;
            const std::uint32_t k = keptIndex[node];
            if (k != kNone && lastCase[k] != c) {
                ++cases[k];
                lastCase[k] = static_cast<std::uint32_t>(c);
            }
            if (!frequent(node)) break;
        }
    }
    return cases;
}

std::vector<std::uint32_t> Counter::wordsOf(std::uint32_t n) const
{
    std::vector<std::uint32_t> words;
    for (; n != kNone; n = trie_.node(n).parent) words.push_back(trie_.node(n).word);
    std::reverse(words.begin(), words.end());
    return words;
}

std::string Counter::textOf(const std::vector<std::uint32_t>& words) const
{
    std::string text;
    for (const std::uint32_t w : words) {
        if (!text.empty()) text += ' ';
        text += t_.wordText[w];
    }
    return text;
}

PhraseResult Counter::run()
{
    PhraseResult result;
    result.CasesRead = t_.casesRead;
    result.Occurrences = t_.occurrences;
    minFreq_ = static_cast<std::uint32_t>(std::max(1, s_.MinFreq));

    // "Computing" (0 to 50 percent): the runs frequent enough, by length. A
    // stop keeps the lengths counted in full.
    control_.showInfo("Computing");
    const bool complete = countLevels();
    const bool wasStopped = control_.stopRequested();
    control_.clearStop();
    result.Stopped = t_.stopped || !complete || wasStopped;
    result.Distinct = trie_.size();
    const std::uint32_t nodes = trie_.size();

    // The phrases: frequent, long enough, not ending in an excluded word.
    std::vector<std::uint8_t> length(nodes, 0);
    std::vector<std::uint32_t> kept, keptIndex(nodes, kNone);
    for (std::uint32_t n = 0; n < nodes; ++n) {
        const PhraseTrie::Node& e = trie_.node(n);
        length[n] = e.parent == kNone ? 1 : static_cast<std::uint8_t>(length[e.parent] + 1);
        if (frequent(n) && length[n] >= s_.MinWords && length[n] <= s_.MaxWords && t_.endable[e.word]) {
            keptIndex[n] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(n);
        }
    }
    const std::vector<std::uint32_t> cases = casesOf(keptIndex, kept.size());
    t_.words.clear(); // the words of the phrases are in the trie from here on

    // "Removing shorter phrases" (50 to 100 percent): a phrase goes when a
    // longer kept phrase holds its words, in sequence, at least as often. It
    // runs over every phrase kept, also after a stop.
    control_.showInfo("Removing shorter phrases");
    std::vector<std::uint32_t> longerFrequency(kept.size(), 0);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint32_t p = kept[k];
        const std::uint32_t freq = trie_.node(p).frequency;
        const std::vector<std::uint32_t> words = wordsOf(p);
        const std::size_t L = words.size();
        auto mark = [&](std::uint32_t s) {
            const std::uint32_t at = keptIndex[s];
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
        if (k % 4096 == 0) {
            control_.setProgress(50.0 + 50.0 * static_cast<double>(k) / static_cast<double>(kept.size()));
            control_.processEvents();
        }
    }
    result.Stopped = result.Stopped || control_.stopRequested();
    control_.clearStop();

    // The list is made no longer than the phrases left need.
    auto removed = [&](std::size_t k) {
        return longerFrequency[k] != 0 && longerFrequency[k] >= trie_.node(kept[k]).frequency;
    };
    std::size_t left = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) left += !removed(k);
    result.Phrases.reserve(left);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (removed(k)) continue;
        Phrase ph;
        ph.Text = textOf(wordsOf(kept[k]));
        if (inDictionary_ && inDictionary_(BlanksToUnderscores(ph.Text))) continue;
        ph.Frequency = trie_.node(kept[k]).frequency;
        ph.Cases = cases[k];
        ph.Length = length[kept[k]];
        result.Phrases.push_back(std::move(ph));
    }
    std::sort(result.Phrases.begin(), result.Phrases.end(),
              [](const Phrase& a, const Phrase& b) { return a.Text < b.Text; });
    control_.setProgress(100);
    return result;
}

} // namespace

PhraseText ReadPhraseText(RecordSource& source, const PhraseSettings& settings, const ExclusionTest& excluded,
                          const TLemmatizer* lemmatizer, RunControl& control)
{
    return Finder(settings, excluded, lemmatizer, control).read(source);
}

PhraseResult FindPhrases(PhraseText text, const DictionaryPhraseTest& inDictionary, RunControl& control)
{
    return Counter(text, inDictionary, control).run();
}

PhraseResult FindPhrases(RecordSource& source, const PhraseSettings& settings, const ExclusionTest& excluded,
                         const TLemmatizer* lemmatizer, const DictionaryPhraseTest& inDictionary, RunControl& control)
{
    // Stopped while reading: what was read so far is still counted and shown.
    PhraseText text = ReadPhraseText(source, settings, excluded, lemmatizer, control);
    control.clearStop();
    return FindPhrases(std::move(text), inDictionary, control);
}

} // namespace engine
