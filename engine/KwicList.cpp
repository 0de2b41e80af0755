#include "engine/KwicList.h"

#include "engine/KwicContext.h"
#include "engine/Tokenizer.h"
#include "engine/VarInfo.h"

#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace engine {

KwicList::KwicList(std::vector<std::string> variables, std::vector<std::string> textFields, TokenizerOptions words)
    : variables_(std::move(variables)), textFields_(std::move(textFields)), words_(std::move(words))
{
}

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
        if (col >= 4 && col < 4 + n) return variables_[static_cast<std::size_t>(col - 4)];
        if (col == 4 + n && HasFieldColumn()) return "VARIABLE";
        return {};
    }
}

const std::string& KwicList::FieldName(int i) const
{
    static const std::string none;
    const int field = Row(i).Field;
    return field >= 0 && field < static_cast<int>(textFields_.size()) ? textFields_[static_cast<std::size_t>(field)]
                                                                       : none;
}

std::string KwicList::Cell(int col, int i) const
{
    if (i < 0 || i >= RowCount()) return {};
    const KwicRow& r = Row(i);
    const int n = static_cast<int>(variables_.size());
    switch (col) {
    case 0: return std::to_string(r.RecNo);
    case 1: return r.Before;
    case 2: return r.Keyword;
    case 3: return r.After;
    default:
        if (col >= 4 && col < 4 + n && col - 4 < static_cast<int>(r.Values.size()))
            return r.Values[static_cast<std::size_t>(col - 4)];
        if (col == 4 + n && HasFieldColumn()) return FieldName(i);
        return {};
    }
}

void KwicList::Add(KwicRow row)
{
    order_.push_back(static_cast<int>(rows_.size()));
    rows_.push_back(std::move(row));
}

void KwicList::Clear()
{
    rows_.clear();
    order_.clear();
}

int KwicSortItemCount(const KwicList& list)
{
    const int m = static_cast<int>(list.Variables().size()) + (list.HasFieldColumn() ? 1 : 0);
    return 3 + 2 * m;
}

namespace {

// Case-blind collation keys (secondary strength) in the user's locale.
class CaseBlindKeys {
public:
    CaseBlindKeys()
    {
        std::string locale = QLocale::system().name().toStdString();
        if (locale == "C" || locale == "POSIX") locale.clear();
        UErrorCode status = U_ZERO_ERROR;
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
        auto it = made_.find(text);
        if (it == made_.end()) {
            std::string key;
            append(key, text);
            it = made_.emplace(text, std::move(key)).first;
        }
        out += it->second;
    }

    // Appends the key of the first 256 characters of `text`, ended by a zero
    // byte (keys hold no other zero byte, so parts compare one by one).
    void append(std::string& out, std::string_view text)
    {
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
        for (;;) {
            const std::size_t at = out.size();
            out.resize(at + key_);
            const int32_t needed = ucol_getSortKey(collator_.get(), utf16_.data(), length,
                                                   reinterpret_cast<uint8_t*>(out.data() + at), static_cast<int32_t>(key_));
            if (needed <= static_cast<int32_t>(key_)) {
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
};

std::optional<double> parseNumber(std::string_view s)
{
    s = TrimContext(s);
    if (s.empty()) return std::nullopt;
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
    if (!x || *x <= MissingReal || std::isnan(*x)) {
        out += '\x01';
        out.append(8, '\0');
        return;
    }
    auto bits = std::bit_cast<std::uint64_t>(*x == 0 ? 0.0 : *x); // -0 and 0 together
    bits = (bits & 0x8000000000000000ULL) ? ~bits : bits | 0x8000000000000000ULL;
    out += '\0';
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

} // namespace

std::vector<std::string> KwicSortKeys(const KwicList& list, int sortIndex, const VariableInfos* descriptions)
{
    const std::vector<KwicRow>& rows = list.FoundRows();
    const int n = static_cast<int>(list.Variables().size());
    const int m = n + (list.HasFieldColumn() ? 1 : 0);
    if (sortIndex < 0 || sortIndex >= KwicSortItemCount(list)) return {};

    // The value column of the item (-1 none) and whether it comes first.
    int valueColumn = -1;
    bool valueFirst = false;
    if (sortIndex >= 3 && sortIndex < 3 + m) {
        valueColumn = sortIndex + 1;
    } else if (sortIndex >= 3 + m) {
        valueColumn = sortIndex - m + 1;
        valueFirst = true;
    }
    const int variable = valueColumn - 4; // == n: the text field column
    bool numeric = false;
    if (valueColumn >= 0 && variable < n) {
        const std::string& name = list.Variables()[static_cast<std::size_t>(variable)];
        numeric = !descriptions || descriptions->ValueLabels(name).empty();
        for (std::size_t r = 0; numeric && r < rows.size(); ++r) {
            const std::string_view v = rows[r].Values.at(static_cast<std::size_t>(variable));
            numeric = TrimContext(v).empty() || parseNumber(v);
        }
    }

    CaseBlindKeys collate;
    const Tokenizer words(list.WordOptions());
    std::vector<std::string> keys(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const KwicRow& row = rows[r];
        std::string& key = keys[r];
        const auto appendValue = [&] {
            if (variable == n) {
                const auto& fields = list.TextFields();
                static const std::string none;
                collate.appendRepeated(key, row.Field >= 0 && row.Field < static_cast<int>(fields.size())
                                                ? fields[static_cast<std::size_t>(row.Field)]
                                                : none);
                return;
            }
            const std::string& v = row.Values.at(static_cast<std::size_t>(variable));
            if (numeric) appendNumber(key, parseNumber(v));
            else collate.appendRepeated(key, v);
        };
        switch (sortIndex) {
        case 0:
            appendNumber(key, static_cast<double>(row.RecNo));
            collate.appendRepeated(key, row.Keyword);
            break;
        case 1:
            collate.appendRepeated(key, row.Keyword);
            collate.append(key, words.ReverseWords(row.Before));
            break;
        case 2:
            collate.appendRepeated(key, row.Keyword);
            collate.append(key, row.After);
            break;
        default:
            if (valueFirst) appendValue();
            collate.appendRepeated(key, row.Keyword);
            if (!valueFirst) appendValue();
            collate.append(key, row.After);
            break;
        }
    }
    return keys;
}

bool KwicList::Sort(int sortIndex, const VariableInfos* descriptions)
{
    if (sortIndex < 0 || sortIndex >= KwicSortItemCount(*this)) return false;
    const std::vector<std::string> keys = KwicSortKeys(*this, sortIndex, descriptions);
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [&keys](int a, int b) {
        return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
    });
    return true;
}

} // namespace engine
