/*
 * Stores keyword-in-context rows compactly and orders them for display. A search supplies rows
 * through BeginText followed by AddOccurrence calls, which give byte positions in the field text
 * the list holds. Add takes rows whose contexts are already cut and stores them as two texts. Once
 * the next text or row begins, or a sort starts, trimLastText cuts each field text down to the
 * span its hits' contexts can reach. Reading a row cuts its contexts on demand. Sort builds
 * collation-based byte keys per row on several threads and rewrites order_, which every shown-row
 * accessor goes through.
 */
#include "engine/KwicList.h"

#include "engine/KwicContext.h"
#include "engine/Tokenizer.h"
#include "engine/VarInfo.h"
#include "foundation/WordFold.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>

namespace engine {

KwicList::KwicList(std::vector<std::string> variables, std::vector<std::string> textFields, TokenizerOptions words)
    : variables_(std::move(variables)), textFields_(std::move(textFields)), words_(std::move(words))
{
}

// Example: 2 crosstab variables and 3 text fields give 4 + 2 + 1 = 7 columns; with a single text
// field there are 6.
int KwicList::ColumnCount() const { return 4 + static_cast<int>(variables_.size()) + (HasFieldColumn() ? 1 : 0); }

std::string KwicList::Header(int col) const
{
    const int n = static_cast<int>(variables_.size());
    switch (col) {
    case 0: return "RECNO";
    case 2: return "KEYWORD";
    case 1:
    case 3: return {};
    default:
        // Columns 4 to 4 + n - 1 map to variables_ in order. Column 4 + n is the VARIABLE column
        // only when that column exists; any other column has no header.
        if (col >= 4 && col < 4 + n) return variables_[static_cast<std::size_t>(col - 4)];
        if (col == 4 + n && HasFieldColumn()) return "VARIABLE";
        return {};
    }
}

const std::string& KwicList::FieldName(int i) const
{
    static const std::string none;
    // i is a shown-row index, mapped through order_ to the found row, and it is not range-checked.
    // A field index outside textFields_ yields the function-static empty string, so the returned
    // reference stays valid.
    const int field = hits_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])].field;
    return field >= 0 && field < static_cast<int>(textFields_.size()) ? textFields_[static_cast<std::size_t>(field)]
                                                                      : none;
}

const Tokenizer& KwicList::cutter() const
{
    // The tokenizer is built on first use from words_ and cached in the mutable pointer, so const
    // readers can cut contexts.
    if (!cutter_) cutter_ = std::make_shared<const Tokenizer>(words_);
    return *cutter_;
}

KwicContexts KwicList::contextsOf(const Hit& hit) const
{
    // A row added by Add keeps its before text at texts_[text] and its after text in the next
    // slot, so nothing needs cutting.
    if (hit.given) return {texts_[hit.text].text, texts_[hit.text + 1].text};
    const Text& t = texts_[hit.text];
    // A found occurrence has its contexts cut from the held field text using start and end, which
    // trimLastText keeps relative to the trimmed copy.
    return CutContexts(t.text, hit.start, hit.end, t.memo, context_, cutter());
}

std::string KwicList::beforeOf(const Hit& hit) const
{
    if (hit.given) return texts_[hit.text].text;
    const Text& t = texts_[hit.text];
    return CutContextBefore(t.text, hit.start, t.memo, context_, cutter());
}

std::string KwicList::afterOf(const Hit& hit) const
{
    if (hit.given) return texts_[hit.text + 1].text;
    const Text& t = texts_[hit.text];
    return CutContextAfter(t.text, hit.start, hit.end, t.memo, context_, cutter());
}

KwicRow KwicList::FoundRow(int j) const
{
    // at throws on an out-of-range j, unlike the shown-row accessors.
    const Hit& hit = hits_.at(static_cast<std::size_t>(j));
    KwicContexts contexts = contextsOf(hit);
    return {hit.recNo,
            std::move(contexts.before),
            keywords_[hit.keyword],
            std::move(contexts.after),
            valueSets_[hit.values],
            hit.field};
}

std::vector<KwicRow> KwicList::FoundRows() const
{
    std::vector<KwicRow> rows;
    rows.reserve(hits_.size());
    for (std::size_t j = 0; j < hits_.size(); ++j) rows.push_back(FoundRow(static_cast<int>(j)));
    return rows;
}

std::optional<TextRange> KwicList::Occurrence(int i) const
{
    if (i < 0 || i >= RowCount()) return std::nullopt;
    const Hit& hit = hits_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])];
    if (hit.given) return std::nullopt;
    // Adding the Text's from offset turns a position in the trimmed copy back into one in the
    // field's whole text. Example: a copy starting at byte 1200, with start 35 and end 41, gives
    // {1235, 6}.
    return TextRange{texts_[hit.text].from + hit.start, std::size_t{hit.end} - hit.start};
}

std::string KwicList::Cell(int col, int i) const
{
    if (i < 0 || i >= RowCount()) return {};
    const Hit& hit = hits_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])];
    const std::vector<std::string>& values = valueSets_[hit.values];
    const int n = static_cast<int>(variables_.size());
    switch (col) {
    case 0: return std::to_string(hit.recNo);
    case 1: return beforeOf(hit);
    case 2: return keywords_[hit.keyword];
    case 3: return afterOf(hit);
    default:
        // The values-length check stops a row whose value set is shorter than the variable list
        // from indexing past it; such cells are empty.
        if (col >= 4 && col < 4 + n && col - 4 < static_cast<int>(values.size()))
            return values[static_cast<std::size_t>(col - 4)];
        if (col == 4 + n && HasFieldColumn()) return FieldName(i);
        return {};
    }
}

std::uint32_t KwicList::keywordId(std::string_view keyword)
{
    // Consecutive occurrences usually share a keyword, so the last one is tested before the hash
    // lookup. Ids are indexes into keywords_ and stay stable until Clear.
    if (!keywords_.empty() && keywords_.back() == keyword) return static_cast<std::uint32_t>(keywords_.size() - 1);
    std::string key(keyword);
    const auto it = keywordIds_.find(key);
    if (it != keywordIds_.end()) return it->second;
    const auto id = static_cast<std::uint32_t>(keywords_.size());
    keywords_.push_back(key);
    keywordIds_.emplace(std::move(key), id);
    return id;
}

std::uint32_t KwicList::valuesId(const std::vector<std::string>& values)
{
    // The rows of one case follow each other: their values are kept once.
    if (valueSets_.empty() || valueSets_.back() != values) valueSets_.push_back(values);
    return static_cast<std::uint32_t>(valueSets_.size() - 1);
}

void KwicList::Add(KwicRow row)
{
    // Trimming must happen while lastTextFirstHit_ still names the previous field text's hits.
    trimLastText();
    // This is set one past the hit about to be pushed, so afterwards it equals hits_.size(). The
    // next trimLastText then returns at once instead of treating this row's after text as a field
    // text.
    lastTextFirstHit_ = hits_.size() + 1;
    Hit hit;
    hit.recNo = row.RecNo;
    hit.text = static_cast<std::uint32_t>(texts_.size());
    hit.keyword = keywordId(row.Keyword);
    hit.values = valuesId(row.Values);
    hit.field = row.Field;
    hit.given = true;
    // The before and after texts take two consecutive slots, and hit.text names the first.
    texts_.push_back({std::move(row.Before), 0, false});
    texts_.push_back({std::move(row.After), 0, false});
    // New rows are shown in the order found until Sort rewrites order_.
    order_.push_back(static_cast<int>(hits_.size()));
    hits_.push_back(hit);
}

void KwicList::trimLastText()
{
    // There is nothing to trim when no hit refers to the last text.
    if (texts_.empty() || lastTextFirstHit_ >= hits_.size()) return;
    const auto t = static_cast<std::uint32_t>(texts_.size() - 1);
    // The last text may be a given row's after text, which has no byte positions to trim around.
    if (hits_[lastTextFirstHit_].given || hits_[lastTextFirstHit_].text != t) return;
    // A context takes at most 4 x KwicContextMax characters of text on each
    // side of its occurrence (4 bytes at most each); one more character's
    // bytes keep the first one whole.
    constexpr std::size_t Reach = 4 * 4 * KwicContextMax + 4;
    std::string& text = texts_.back().text;
    // from starts at the text's end and to at zero, so the loop yields the smallest start and the
    // largest end over this text's hits.
    std::size_t from = text.size(), to = 0;
    for (std::size_t h = lastTextFirstHit_; h < hits_.size(); ++h) {
        from = std::min<std::size_t>(from, hits_[h].start);
        to = std::max<std::size_t>(to, hits_[h].end);
    }
    // Example, with R for Reach: hits spanning bytes 50000 to 50012 of a 200000-byte text keep
    // [50000 - R, 50012 + R]. A smallest start at or below R keeps the text's beginning.
    from = from > Reach ? from - Reach : 0;
    to = std::min(text.size(), to + Reach);
    // Both cuts fall on the start of a character.
    while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
    while (to < text.size() && (static_cast<unsigned char>(text[to]) & 0xC0) == 0x80) ++to;
    // When the span already covers the whole text, the copy is kept as it is.
    if (from == 0 && to == text.size()) return;
    text = text.substr(from, to - from);
    // from accumulates so Occurrence can still map back to the whole field text. Every hit of this
    // text shifts by the same amount, so contexts cut from the shorter copy are unchanged.
    texts_.back().from += from;
    for (std::size_t h = lastTextFirstHit_; h < hits_.size(); ++h) {
        hits_[h].start -= static_cast<std::uint32_t>(from);
        hits_[h].end -= static_cast<std::uint32_t>(from);
    }
}

void KwicList::BeginText(std::string_view text, bool memo)
{
    // The previous text's hits are complete at this point, so it can be trimmed before the new
    // text is copied.
    trimLastText();
    texts_.push_back({std::string(text), 0, memo});
    // The hits added from now on belong to this text, starting at this index.
    lastTextFirstHit_ = hits_.size();
}

void KwicList::AddOccurrence(std::int64_t recNo, int field, std::size_t start, std::size_t end,
                             std::string_view keyword, const std::vector<std::string>& values)
{
    Hit hit;
    hit.recNo = recNo;
    // Without a prior BeginText, an empty text is pushed at slot 0 and both positions clamp to 0.
    hit.text = static_cast<std::uint32_t>(texts_.empty() ? 0 : texts_.size() - 1);
    if (texts_.empty()) texts_.push_back({});
    // Positions past the text's end are clamped to its size, then stored as 32-bit offsets.
    hit.start = static_cast<std::uint32_t>(std::min(start, texts_[hit.text].text.size()));
    hit.end = static_cast<std::uint32_t>(std::min(end, texts_[hit.text].text.size()));
    hit.keyword = keywordId(keyword);
    hit.values = valuesId(values);
    hit.field = field;
    order_.push_back(static_cast<int>(hits_.size()));
    hits_.push_back(hit);
}

void KwicList::Clear()
{
    // Column names, text field names, context settings and the cached tokenizer are kept; only the
    // rows and their texts, keywords, value sets and order are dropped.
    lastTextFirstHit_ = 0;
    hits_.clear();
    texts_.clear();
    keywords_.clear();
    keywordIds_.clear();
    valueSets_.clear();
    order_.clear();
}

int KwicSortItemCount(const KwicList& list)
{
    const int m = static_cast<int>(list.Variables().size()) + (list.HasFieldColumn() ? 1 : 0);
    // Three fixed items, plus two per value column (keyword first and value first). Example: 2
    // variables and 3 text fields give m = 3, so there are 9 items.
    return 3 + 2 * m;
}

namespace {

// Case-blind collation keys (secondary strength) in the user's locale.
class CaseBlindKeys {
public:
    // The user's locale, read once on the main thread.
    static std::string userLocale()
    {
        // The names "C" and "POSIX" become the empty name, which ICU opens as its root locale.
        std::string locale = QLocale::system().name().toStdString();
        if (locale == "C" || locale == "POSIX") locale.clear();
        return locale;
    }

    explicit CaseBlindKeys(const std::string& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        // An unknown or failing locale falls back to the root collation. Secondary strength
        // ignores letter case but still tells accented letters apart.
        collator_.reset(ucol_open(locale.c_str(), &status));
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            collator_.reset(ucol_open("", &status));
        }
        if (collator_) ucol_setStrength(collator_.get(), UCOL_SECONDARY);
    }

    // The same for a text that repeats from row to row (a keyword, a value):
    // its key is made once.
    void appendRepeated(std::string& out, const std::string& text)
    {
        // made_ caches keys by exact text, so a value shared by many rows is collated once per
        // CaseBlindKeys. Each thread has its own instance, so the maps need no lock.
        auto it = made_.find(text);
        if (it == made_.end()) {
            std::string key;
            append(key, text);
            it = made_.emplace(text, std::move(key)).first;
        }
        out += it->second;
    }

    // The same for a keyword as written: spellings that count as one word
    // ("L’ÉQUIPE" and "L'ÉQUIPE") take one key, so that their rows keep the
    // order found.
    void appendWord(std::string& out, const std::string& word)
    {
        // The cache is keyed by the spelling as written, but each key is made from foldWord's
        // result, so two spellings that fold alike get byte-identical keys.
        auto it = madeWords_.find(word);
        if (it == madeWords_.end()) {
            std::string key;
            append(key, foundation::foldWord(word, false));
            it = madeWords_.emplace(word, std::move(key)).first;
        }
        out += it->second;
    }

    // Appends the key of the first 256 characters of `text`, ended by a zero
    // byte (keys hold no other zero byte, so parts compare one by one).
    void append(std::string& out, std::string_view text)
    {
        // UTF-16 never needs more code units than its UTF-8 source has bytes, so text.size() + 1
        // always fits. Invalid bytes become U+FFFD.
        text = FirstChars(text, 256);
        utf16_.resize(text.size() + 1);
        int32_t length = 0;
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &length, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
        if (!collator_ || U_FAILURE(status)) {
            out.append(text.data(), text.size()); // cannot happen with valid input; bytes still order
            out += '\0';
            return;
        }
        // key_ starts at 1024 and only grows. When ucol_getSortKey reports a larger need, the
        // attempt is discarded and retried at that size, and later keys start from it.
        for (;;) {
            const std::size_t at = out.size();
            out.resize(at + key_);
            const int32_t needed =
                ucol_getSortKey(collator_.get(), utf16_.data(), length, reinterpret_cast<uint8_t*>(out.data() + at),
                                static_cast<int32_t>(key_));
            if (needed <= static_cast<int32_t>(key_)) {
                // needed counts ICU's terminating zero byte. The last byte is forced to zero so
                // the part ends in one, and max(needed, 1) keeps room for that byte when needed is
                // 0.
                out.resize(at + static_cast<std::size_t>(std::max(needed, 1)));
                out.back() = '\0';
                return;
            }
            out.resize(at);
            key_ = static_cast<std::size_t>(needed);
        }
    }

private:
    struct Closer {
        void operator()(UCollator* c) const { ucol_close(c); }
    };
    std::unique_ptr<UCollator, Closer> collator_;
    std::u16string utf16_;
    std::size_t key_ = 1024;
    std::unordered_map<std::string, std::string> made_;
    std::unordered_map<std::string, std::string> madeWords_;
};

std::optional<double> parseNumber(std::string_view s)
{
    s = TrimContext(s);
    if (s.empty()) return std::nullopt;
    // from_chars rejects a leading '+', so it is dropped first. Any trailing text after the number
    // makes the value non-numeric.
    if (s.front() == '+') s.remove_prefix(1);
    double x = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return x;
}

// Nine bytes that order numbers bytewise; the missing value (and an empty
// value) after every number.
void appendNumber(std::string& out, std::optional<double> x)
{
    // Missing values sort last because every number's first byte is 0x00 and missing starts with
    // 0x01. The fixed nine bytes, zeros included, keep the key parts that follow aligned.
    if (!x || *x <= MissingReal || std::isnan(*x)) {
        out += '\x01';
        out.append(8, '\0');
        return;
    }
    auto bits = std::bit_cast<std::uint64_t>(*x == 0 ? 0.0 : *x); // -0 and 0 together
    // Negatives have all bits inverted and non-negatives get the sign bit set, so unsigned
    // big-endian comparison follows numeric order. Example: 1.0 (0x3FF0...) becomes 0xBFF0...,
    // while -1.0 (0xBFF0...) becomes 0x400F..., which comes first.
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    out += '\0';
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

} // namespace

// Makes the sort key of any found row for one `KWICSort` item; each thread
// brings its own collation keys.
class KwicRowReader {
public:
    KwicRowReader(const KwicList& list, int sortIndex, const VariableInfos* descriptions)
        : list_(list), sortIndex_(sortIndex), words_(list.WordOptions())
    {
        n_ = static_cast<int>(list.Variables().size());
        const int m = n_ + (list.HasFieldColumn() ? 1 : 0);
        // The value column of the item (-1 none) and whether it comes first.
        int valueColumn = -1;
        // Example with 2 variables and several text fields (m = 3): item 3 is column 4 with the
        // keyword first, item 5 is column 6 (the VARIABLE column), and item 6 is column 4 again
        // with the value first.
        if (sortIndex >= 3 && sortIndex < 3 + m) {
            valueColumn = sortIndex + 1;
        } else if (sortIndex >= 3 + m) {
            valueColumn = sortIndex - m + 1;
            valueFirst_ = true;
        }
        variable_ = valueColumn - 4; // == n: the text field column
        // A variable compares as numbers only without value labels and when every row's value is
        // empty or parses; the scan stops at the first value that does not. The field column
        // always compares as text.
        if (valueColumn >= 0 && variable_ < n_) {
            const std::string& name = list.Variables()[static_cast<std::size_t>(variable_)];
            numeric_ = !descriptions || descriptions->ValueLabels(name).empty();
            for (const Hit& hit : list.hits_) {
                if (!numeric_) break;
                // at throws if a row's value set is shorter than the variable list.
                const std::string_view v = list.valueSets_[hit.values].at(static_cast<std::size_t>(variable_));
                numeric_ = TrimContext(v).empty() || parseNumber(v);
            }
        }
    }

    std::size_t size() const { return list_.hits_.size(); }

    // The key of found row j, in `key` (cleared first).
    void make(std::size_t j, std::string& key, CaseBlindKeys& collate) const
    {
        const KwicList::Hit& row = list_.hits_[j];
        const std::string& keyword = list_.keywords_[row.keyword];
        // Clearing first lets callers reuse one buffer across rows.
        key.clear();
        const auto appendValue = [&] {
            if (variable_ == n_) {
                const auto& fields = list_.TextFields();
                static const std::string none;
                // The field name is collated as text; an out-of-range field uses the empty name.
                collate.appendRepeated(key, row.field >= 0 && row.field < static_cast<int>(fields.size())
                                                ? fields[static_cast<std::size_t>(row.field)]
                                                : none);
                return;
            }
            const std::string& v = list_.valueSets_[row.values].at(static_cast<std::size_t>(variable_));
            if (numeric_) appendNumber(key, parseNumber(v));
            else collate.appendRepeated(key, v);
        };
        switch (sortIndex_) {
        case 0:
            // The record number comes first as nine number bytes, then the keyword, so rows of one
            // case group by keyword.
            appendNumber(key, static_cast<double>(row.recNo));
            collate.appendWord(key, keyword);
            break;
        case 1:
            collate.appendWord(key, keyword);
            // The before context is reversed word by word so the nearest word compares first.
            collate.append(key, words_.ReverseWords(list_.beforeOf(row)));
            break;
        case 2:
            collate.appendWord(key, keyword);
            collate.append(key, list_.afterOf(row));
            break;
        default:
            if (valueFirst_) appendValue();
            collate.appendWord(key, keyword);
            if (!valueFirst_) appendValue();
            // Every value item ends with the text after, which breaks ties between rows with equal
            // keyword and value.
            collate.append(key, list_.afterOf(row));
            break;
        }
    }

private:
    using Hit = KwicList::Hit;
    const KwicList& list_;
    int sortIndex_;
    Tokenizer words_;
    int n_ = 0;
    int variable_ = -1;
    bool valueFirst_ = false;
    bool numeric_ = false;
};

std::vector<std::string> KwicSortKeys(const KwicList& list, int sortIndex, const VariableInfos* descriptions)
{
    // An invalid item gives an empty vector. Otherwise keys are built one after another on the
    // calling thread with a single collator.
    if (sortIndex < 0 || sortIndex >= KwicSortItemCount(list)) return {};
    const KwicRowReader reader(list, sortIndex, descriptions);
    CaseBlindKeys collate(CaseBlindKeys::userLocale());
    std::vector<std::string> keys(reader.size());
    for (std::size_t j = 0; j < keys.size(); ++j) reader.make(j, keys[j], collate);
    return keys;
}

bool KwicList::Sort(int sortIndex, const VariableInfos* descriptions)
{
    // An unknown item returns before anything changes, so order_ is untouched.
    if (sortIndex < 0 || sortIndex >= KwicSortItemCount(*this)) return false;
    // The last text is trimmed first so that no hit positions shift after keys have been made from
    // them.
    trimLastText();
    const KwicRowReader reader(*this, sortIndex, descriptions);
    const std::size_t n = reader.size();

    // The first bytes of every row's key, made on several threads; the rows
    // are ordered by them, and only rows whose first bytes tie are ordered
    // again by their whole keys. The order is the one of the whole keys.
    constexpr std::size_t Prefix = 48;
    // Cut is a length no stored prefix can have; it marks a key longer than Prefix bytes, and it
    // fits the 16-bit lengths.
    constexpr std::uint16_t Cut = Prefix + 1; // the key goes on past the prefix
    std::vector<unsigned char> prefixes(n * Prefix);
    std::vector<std::uint16_t> lengths(n);
    const std::string locale = CaseBlindKeys::userLocale();
    const auto makeRange = [&](std::size_t from, std::size_t to) {
        // Each range gets its own CaseBlindKeys and key buffer. The ranges write disjoint slots of
        // prefixes and lengths, so no lock is needed.
        CaseBlindKeys collate(locale);
        std::string key;
        for (std::size_t j = from; j < to; ++j) {
            reader.make(j, key, collate);
            const std::size_t kept = std::min(key.size(), Prefix);
            std::memcpy(prefixes.data() + j * Prefix, key.data(), kept);
            lengths[j] = key.size() > Prefix ? Cut : static_cast<std::uint16_t>(kept);
        }
    };
    // One thread per 4096 rows, capped by hardware_concurrency and by 8, and at least 1 even when
    // hardware_concurrency returns 0. Example: 20000 rows on 16 cores give 4 threads; fewer than
    // 8192 rows give 1.
    const std::size_t threads =
        std::clamp<std::size_t>(std::min<std::size_t>(std::thread::hardware_concurrency(), n / 4096), 1, 8);
    if (threads == 1) {
        makeRange(0, n);
    } else {
        std::vector<std::thread> workers;
        for (std::size_t t = 1; t < threads; ++t)
            workers.emplace_back(makeRange, n * t / threads, n * (t + 1) / threads);
        makeRange(0, n / threads);
        for (auto& w : workers) w.join();
    }

    // Bytewise order of the known bytes; two cut keys with the same prefix tie.
    const auto less = [&](int a, int b) {
        const auto la = lengths[static_cast<std::size_t>(a)], lb = lengths[static_cast<std::size_t>(b)];
        const std::size_t common = std::min<std::size_t>({la, lb, Prefix});
        const int c = std::memcmp(prefixes.data() + static_cast<std::size_t>(a) * Prefix,
                                  prefixes.data() + static_cast<std::size_t>(b) * Prefix, common);
        if (c != 0) return c < 0;
        // When the known bytes are equal, a complete shorter key is a prefix of the longer one and
        // comes first; for example, lengths 48 and 49 put the 48 first. Two cut keys tie because
        // their remaining bytes are unknown.
        return la < lb && !(la == Cut && lb == Cut);
    };
    // order_ already holds one entry per hit, so it is refilled with the found order before the
    // stable sort.
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), less);

    CaseBlindKeys collate(locale);
    for (std::size_t i = 0; i < n;) {
        // Because the rows are sorted, the rows after order_[i] that are not greater than it are
        // exactly its ties.
        std::size_t end = i + 1;
        while (end < n && !less(order_[i], order_[end])) ++end;
        // Ties are either both cut, or of equal length and equal bytes, so the first row tells
        // whether the run needs whole keys. Fully known ties already have equal keys and keep the
        // found order.
        if (end - i > 1 && lengths[static_cast<std::size_t>(order_[i])] == Cut) {
            std::vector<std::pair<std::string, int>> whole;
            whole.reserve(end - i);
            for (std::size_t k = i; k < end; ++k) {
                whole.emplace_back(std::string(), order_[k]);
                reader.make(static_cast<std::size_t>(order_[k]), whole.back().first, collate);
            }
            // std::string compares chars as unsigned, matching memcmp's bytewise order. Stable
            // sorting keeps the found order for equal whole keys.
            std::stable_sort(whole.begin(), whole.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t k = i; k < end; ++k) order_[k] = whole[k - i].second;
        }
        i = end;
    }
    return true;
}

} // namespace engine
