#pragma once
// The keyword-in-context list: one row per occurrence found by the search
// (the case's record number, the text before, the occurrence as written, the
// text after, the crosstab values and the text field), in the order found,
// and the order in which the rows are shown.
//
// A found row keeps the positions of its occurrence in the field's text, which
// the list holds once for all the occurrences in it; the texts before and
// after are cut from it when a row is read, shown or sorted. The keyword
// texts and the values of a case are held once too.
//
// Columns, as the KWIC grid shows them: 0 "RECNO", 1 the text before,
// 2 "KEYWORD", 3 the text after, 4.. one per crosstab variable (headed by its
// name), and with several text fields a last column "VARIABLE".

#include "engine/KwicContext.h"
#include "engine/RecordText.h"
#include "engine/Tokenizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class VariableInfos;

struct KwicRow {
    std::int64_t RecNo = 0;
    std::string Before;
    std::string Keyword; // as written; the words of a phrase joined by blanks
    std::string After;
    std::vector<std::string> Values; // per crosstab variable: its value label, or the value
    int Field = 0;                   // 0-based text field
};

class KwicList {
public:
    KwicList() = default;
    // `words`: what the search took as word characters (for the sort keys).
    KwicList(std::vector<std::string> variables, std::vector<std::string> textFields, TokenizerOptions words = {});

    const std::vector<std::string>& Variables() const { return variables_; }
    const std::vector<std::string>& TextFields() const { return textFields_; }
    bool HasFieldColumn() const { return textFields_.size() > 1; }
    const TokenizerOptions& WordOptions() const { return words_; }
    // How the contexts of the occurrences added by AddOccurrence are cut.
    void SetContext(const KwicContextSettings& settings) { context_ = settings; }
    const KwicContextSettings& Context() const { return context_; }

    int ColumnCount() const;
    // The header of a column ("" for the two context columns).
    std::string Header(int col) const;

    // Rows in the order shown (i from 0), their contexts cut.
    int RowCount() const { return static_cast<int>(hits_.size()); }
    KwicRow Row(int i) const { return FoundRow(order_[static_cast<std::size_t>(i)]); }
    std::int64_t RecNo(int i) const
    {
        return hits_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])].recNo;
    }
    // The text of a cell of shown row i; "" outside the list.
    std::string Cell(int col, int i) const;
    // The name of the text field of shown row i.
    const std::string& FieldName(int i) const;
    // Where the occurrence of shown row i stands in its field's whole text:
    // bytes [start, start + length). Nothing for a row added with its
    // contexts given, or outside the list.
    std::optional<TextRange> Occurrence(int i) const;

    // Row j in the order found, and all of them (each one made on demand).
    KwicRow FoundRow(int j) const;
    std::vector<KwicRow> FoundRows() const;
    // The shown order: indexes into the rows found.
    const std::vector<int>& Order() const { return order_; }

    // A row with its contexts as given.
    void Add(KwicRow row);
    // The text of the field that the occurrences added next stand in (held
    // once); `memo`: the field is a memo or blob.
    void BeginText(std::string_view text, bool memo);
    // An occurrence at bytes [start, end) of the text last begun.
    void AddOccurrence(std::int64_t recNo, int field, std::size_t start, std::size_t end, std::string_view keyword,
                       const std::vector<std::string>& values);
    void Clear();

    // Orders the rows by a `KWICSort` item (see KwicSortKeys); equal keys keep
    // the order found. Returns false when the item does not exist (the order
    // is then unchanged).
    bool Sort(int sortIndex, const VariableInfos* descriptions = nullptr);

private:
    friend class KwicRowReader;

    struct Hit {
        std::int64_t recNo = 0;
        std::uint32_t text = 0; // the field text; for a row as given, its before (after: text + 1)
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t keyword = 0;
        std::uint32_t values = 0;
        std::int32_t field = 0;
        bool given = false;
    };
    struct Text {
        std::string text;
        std::size_t from = 0; // where `text` begins in the field's whole text
        bool memo = false;
    };

    // Keeps of the text last begun only what the contexts of its
    // occurrences can reach.
    void trimLastText();
    std::uint32_t keywordId(std::string_view keyword);
    std::uint32_t valuesId(const std::vector<std::string>& values);
    KwicContexts contextsOf(const Hit& hit) const;
    std::string beforeOf(const Hit& hit) const;
    std::string afterOf(const Hit& hit) const;
    const Tokenizer& cutter() const;

    std::vector<std::string> variables_;
    std::vector<std::string> textFields_;
    TokenizerOptions words_;
    KwicContextSettings context_;
    std::vector<Hit> hits_;
    std::vector<Text> texts_;
    std::vector<std::string> keywords_;
    std::unordered_map<std::string, std::uint32_t> keywordIds_;
    std::vector<std::vector<std::string>> valueSets_;
    std::vector<int> order_;
    std::size_t lastTextFirstHit_ = 0; // the first occurrence in the text last begun
    mutable std::shared_ptr<const Tokenizer> cutter_;
};

// The sort keys of the rows for a `KWICSort` item, one byte string per row
// in the order found; comparing two keys bytewise orders the rows:
//   0 "Case number"         the record number, then the keyword
//   1 "Keyword & Before"    the keyword, then the last 16 words before it,
//                           nearest first
//   2 "Keyword & After"     the keyword, then the text after
//   3 .. 2 + m              "Keyword & " column 4.., then the text after
//   3 + m .. 2 + 2m         column 4.. " & Keyword", then the text after
// (m: the crosstab variables and, with several text fields, VARIABLE).
// Texts compare without regard to letter case in the locale's order, each
// part on its own (only its first 256 characters count). A variable without
// value labels whose values are all numbers compares as numbers (negative
// values and fractions in their places, an empty value or the missing value
// last); any other column as text. Empty when the item does not exist.
std::vector<std::string> KwicSortKeys(const KwicList& list, int sortIndex, const VariableInfos* descriptions);

// The number of `KWICSort` items for a list.
int KwicSortItemCount(const KwicList& list);

} // namespace engine
