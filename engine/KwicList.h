#pragma once
// The keyword-in-context list: one row per occurrence found by the search
// (the case's record number, the text before, the occurrence as written, the
// text after, the crosstab values and the text field), in the order found,
// and the order in which the rows are shown.
//
// Columns, as the KWIC grid shows them: 0 "RECNO", 1 the text before,
// 2 "KEYWORD", 3 the text after, 4.. one per crosstab variable (headed by its
// name), and with several text fields a last column "VARIABLE".

#include "engine/Tokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class VariableInfos;

struct KwicRow {
    std::int64_t RecNo = 0;
    std::string Before;
    std::string Keyword;              // as written; the words of a phrase joined by blanks
    std::string After;
    std::vector<std::string> Values;  // per crosstab variable: its value label, or the value
    int Field = 0;                    // 0-based text field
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

    int ColumnCount() const;
    // The header of a column ("" for the two context columns).
    std::string Header(int col) const;

    // Rows in the order shown (i from 0).
    int RowCount() const { return static_cast<int>(rows_.size()); }
    const KwicRow& Row(int i) const { return rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(i)])]; }
    // The text of a cell of shown row i; "" outside the list.
    std::string Cell(int col, int i) const;
    // The name of the text field of shown row i.
    const std::string& FieldName(int i) const;

    // Rows in the order found.
    const std::vector<KwicRow>& FoundRows() const { return rows_; }
    // The shown order: indexes into FoundRows().
    const std::vector<int>& Order() const { return order_; }

    void Add(KwicRow row);
    void Clear();

    // Orders the rows by a `KWICSort` item (see KwicSortKeys); equal keys keep
    // the order found. Returns false when the item does not exist (the order
    // is then unchanged).
    bool Sort(int sortIndex, const VariableInfos* descriptions = nullptr);

private:
    std::vector<std::string> variables_;
    std::vector<std::string> textFields_;
    TokenizerOptions words_;
    std::vector<KwicRow> rows_;
    std::vector<int> order_;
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
