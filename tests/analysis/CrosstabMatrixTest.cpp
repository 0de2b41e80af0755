/*
 * Tests how single column values are read, ordered and compared, and how CrosstabMatrix stores and
 * reports its cells. Dense and sparse storage are filled with the same random cells and must give
 * the same cells, row lists, sums and stored-cell counts. Rows and columns are addressed by
 * 1-based indexes, and out-of-range indexes throw. A whole block of rows can be set at once with
 * setRows, and it must behave like the same rows added one cell at a time, including later add and
 * setRow calls.
 */
#include "analysis/CrosstabMatrix.h"
#include "foundation/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using analysis::ColumnValue;
using analysis::CrosstabMatrix;

// Each case pairs a text with the number parseValueNumber should return, or no value when the text
// is refused; blanks around the number and a leading sign are accepted, while hex, nan, inf,
// trailing letters and an exponent beyond the double range ("1e999") are refused.
TEST(ColumnValueNumber, ReadsOnlyPlainNumbers)
{
    struct Case {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"3", 3},
        {" -12.5 ", -12.5},
        {"+4", 4},
        {".5", 0.5},
        {"7.", 7},
        {"1E6", 1e6},
        {"-2.5e-3", -2.5e-3},
        {"123456789012", 123456789012.0},
        {"", {}},
        {"-", {}},
        {"1e", {}},
        {"1.2.3", {}},
        {"nan", {}},
        {"inf", {}},
        {"0x10", {}},
        {"M", {}},
        {"12abc", {}},
        {"1e999", {}},
    };
    // The streamed text names the failing case in the message, since the loop otherwise reports
    // only the expected and actual numbers.
    for (const Case& c : cases) EXPECT_EQ(analysis::parseValueNumber(c.text), c.number) << '"' << c.text << '"';
}

TEST(ColumnValueNumber, ReadsTheLocaleSeparator)
{
    // The decimal separator is a shared setting, so later tests would see the comma unless it is
    // set back below.
    foundation::setDecimalSeparator(",");
    EXPECT_EQ(analysis::parseValueNumber("2,5"), 2.5);
    // EXPECT_EQ rather than ASSERT_EQ above lets this line run even when the check fails, so the
    // shared setting is always put back.
    foundation::setDecimalSeparator("");
}

// Numeric texts must sort by value ("2" before "2.50" and "10" before "1000000", unlike string
// order), all texts that are not numbers come after every number, and each value keeps its own
// text ("2.50" is not rewritten).
TEST(ColumnValueOrder, NumbersByValueThenTextsKeepingTheirText)
{
    std::vector<ColumnValue> values;
    for (const char* text : {"10", "M", "-3", "2.50", "1000000", "-10", "2", "F", "0.001", "-0.5"})
        values.push_back(analysis::makeColumnValue(text));
    std::sort(values.begin(), values.end(), analysis::columnValueLess);
    std::vector<std::string> texts;
    for (const ColumnValue& v : values) texts.push_back(v.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"-10", "-3", "-0.5", "0.001", "2", "2.50", "10", "1000000", "F", "M"}));

    // sameColumnValue compares numbers by value, so " 3.0" matches "3" and "-0" matches "0", while
    // two equal non-numeric texts also match.
    EXPECT_TRUE(analysis::sameColumnValue(analysis::makeColumnValue("3"), analysis::makeColumnValue(" 3.0")));
    EXPECT_TRUE(analysis::sameColumnValue(analysis::makeColumnValue("0"), analysis::makeColumnValue("-0")));
    EXPECT_FALSE(analysis::sameColumnValue(analysis::makeColumnValue("3"), analysis::makeColumnValue("M")));
    EXPECT_TRUE(analysis::sameColumnValue(analysis::makeColumnValue("M"), analysis::makeColumnValue("M")));

    // A text of blanks only is expected to come back as the text "-9" with the number -9.
    const ColumnValue empty = analysis::makeColumnValue("  ");
    EXPECT_EQ(empty.text, "-9");
    EXPECT_EQ(empty.number, -9);
}

namespace {

// Column c (1-based) gets the text and number c, so column indexes and column values coincide in
// these tests.
std::vector<ColumnValue> numberedColumns(int count)
{
    std::vector<ColumnValue> columns;
    for (int c = 1; c <= count; ++c) columns.push_back(analysis::makeColumnValue(std::to_string(c)));
    return columns;
}

} // namespace

TEST(CrosstabMatrix, SparseAndDenseHoldTheSameCells)
{
    const std::vector<std::string> rows = {"A", "B", "C", "D"};
    CrosstabMatrix dense(rows, numberedColumns(6), CrosstabMatrix::Storage::Dense);
    CrosstabMatrix sparse(rows, numberedColumns(6), CrosstabMatrix::Storage::Sparse);
    // The fixed seed makes the 200 cells the same on every run, and values in steps of 0.25 add up
    // exactly in binary, which lets plain EXPECT_EQ compare the double sums.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) { // out of order and repeated cells
        // Rows 1 to 4 and columns 1 to 6, since indexes are 1-based; repeats add onto cells
        // already set.
        const int r = static_cast<int>(random() % 4) + 1, c = static_cast<int>(random() % 6) + 1;
        const double x = static_cast<double>(random() % 5) * 0.25;
        dense.add(r, c, x);
        sparse.add(r, c, x);
    }
    for (int r = 1; r <= 4; ++r) {
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(sparse.get(r, c), dense.get(r, c)) << r << "," << c;
        EXPECT_EQ(sparse.rowSum(r, true), dense.rowSum(r, true));
        // rowCells is compared element by element, so both storages must list the same cells in
        // the same column order.
        const auto a = sparse.rowCells(r), b = dense.rowCells(r);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].column, b[i].column);
            EXPECT_EQ(a[i].value, b[i].value);
        }
    }
    EXPECT_EQ(sparse.columnSums(), dense.columnSums());
    EXPECT_EQ(sparse.total(), dense.total());
    EXPECT_EQ(sparse.storedCells(), dense.storedCells());
    // The dense copy uses the same 1-based (row, column) indexes through Get as get does.
    const TDoubleMatrix copy = sparse.toDense();
    EXPECT_EQ(copy.Get(3, 5), dense.get(3, 5));
}

TEST(CrosstabMatrix, KeepsItsRowNamesAndChecksIndexes)
{
    CrosstabMatrix table({"CAT", "DOG"}, numberedColumns(2), CrosstabMatrix::Storage::Sparse);
    // rowOf gives the 1-based row of a name and 0 for a name not in the table.
    EXPECT_EQ(table.rowOf("DOG"), 2);
    EXPECT_EQ(table.rowOf("COW"), 0);
    EXPECT_EQ(table.rowName(1), "CAT");
    // columnOfText matches the text exactly, so "2.0" finds no column even though sameColumnValue
    // would treat it as equal to "2".
    EXPECT_EQ(table.columnOfText("2"), 2);
    EXPECT_EQ(table.columnOfText("2.0"), 0);
    // Every index check throws std::out_of_range, and 0 is out of range because indexes start at
    // 1.
    EXPECT_THROW(table.get(3, 1), std::out_of_range);
    EXPECT_THROW(table.add(1, 0, 1), std::out_of_range);
    EXPECT_THROW(table.rowCells(0), std::out_of_range);
}

TEST(CrosstabMatrix, RowSumRoundsCellsHalvesToEven)
{
    CrosstabMatrix table({"A"}, numberedColumns(4), CrosstabMatrix::Storage::Dense);
    table.add(1, 1, 0.5);
    table.add(1, 2, 1.5);
    table.add(1, 3, 2.5);
    table.add(1, 4, 0.4);
    // With rounding, halves go to the even neighbour: 0.5 to 0, 1.5 to 2, 2.5 to 2, and 0.4 rounds
    // to 0, giving 4.
    EXPECT_EQ(table.rowSum(1, true), 0 + 2 + 2 + 0);
    // Without the flag the raw cells add up: 0.5 + 1.5 + 2.5 + 0.4 = 4.9.
    EXPECT_DOUBLE_EQ(table.rowSum(1), 4.9);
}

TEST(CrosstabMatrix, WideSparseTableHoldsOnlyItsCells)
{
    // 1,000 keywords by 100,000 cases: dense, 800 MB; sparse, the cells met.
    std::vector<std::string> rows;
    for (int r = 0; r < 1000; ++r) rows.push_back("K" + std::to_string(r));
    CrosstabMatrix table(rows, numberedColumns(100'000), CrosstabMatrix::Storage::Sparse);
    // Row r gets columns r, r + 10,000, up to r + 90,000: ten cells per row and 10,000 in all, so
    // (1000, 11,000) is stored and (1000, 11,001) is not.
    for (int r = 1; r <= 1000; ++r)
        for (int c = r; c <= 100'000; c += 10'000) table.add(r, c, 1);
    EXPECT_EQ(table.storedCells(), 1000u * 10);
    EXPECT_EQ(table.get(1000, 11'000), 1);
    EXPECT_EQ(table.get(1000, 11'001), 0);
    EXPECT_EQ(table.total(), 10'000);
}

TEST(CrosstabMatrix, CaseColumnsAreNumbersGivenTheirTextsWhenRead)
{
    // Each CaseColumn gives a number and a word count; the labels are expected to show the number
    // in full ("1234567"), with no exponent.
    const CrosstabMatrix table({"A"}, std::vector<analysis::CaseColumn>{{5, 10}, {7, 20}, {1234567, 0}},
                               CrosstabMatrix::Storage::Sparse);
    ASSERT_EQ(table.columnCount(), 3);
    EXPECT_EQ(table.columnLabel(2), "7");
    EXPECT_EQ(table.columnLabel(3), "1234567");
    // Each case column is expected to count one case, whatever its word count.
    EXPECT_EQ(table.columnCases(2), 1);
    EXPECT_EQ(table.columnWords(2), 20);
    EXPECT_EQ(table.column(1).text, "5");
    EXPECT_EQ(table.column(1).number, 5.0);
    EXPECT_EQ(table.column(1).words, 10);
    EXPECT_EQ(table.columnOfText("1234567"), 3);
    std::vector<std::string> texts;
    for (const auto& c : table.columns()) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"5", "7", "1234567"}));
    EXPECT_THROW(table.columnLabel(4), std::out_of_range);
    EXPECT_THROW(table.columnWords(0), std::out_of_range);
}

// Row A holds columns 2 and 5, row B holds nothing, and row C holds columns 1, 3 and 6.
TEST(CrosstabMatrix, RowsSetInOneBlockReadAndChangeLikeRowsAddedCellByCell)
{
    const std::vector<std::string> rows = {"A", "B", "C"};
    // Row A: columns 2 and 5; row B: none; row C: columns 1, 3 and 6.
    const std::vector<std::vector<CrosstabMatrix::Cell>> cells = {{{2, 1.5}, {5, 2}}, {}, {{1, 4}, {3, 1}, {6, 0.25}}};
    for (auto storage : {CrosstabMatrix::Storage::Dense, CrosstabMatrix::Storage::Sparse}) {
        SCOPED_TRACE(storage == CrosstabMatrix::Storage::Dense ? "dense" : "sparse");
        // The cell-by-cell table is always dense and serves as the reference for both storages of
        // the block table.
        CrosstabMatrix byCell(rows, numberedColumns(6), CrosstabMatrix::Storage::Dense);
        CrosstabMatrix byBlock(rows, numberedColumns(6), storage);
        // The block is sized by the cell count of each row, and row(r) takes the 1-based row
        // index; the slots are filled in ascending column order.
        const std::vector<std::size_t> sizes = {2, 0, 3};
        CrosstabMatrix::CellBlock block(sizes);
        for (int r = 1; r <= 3; ++r) {
            std::size_t at = 0;
            for (const auto& cell : cells[static_cast<std::size_t>(r - 1)]) {
                block.row(r)[at++] = cell;
                byCell.add(r, cell.column, cell.value);
            }
        }
        byBlock.setRows(std::move(block));
        // Then a cell added out of order into a block row, and a row replaced.
        for (CrosstabMatrix* t : {&byCell, &byBlock}) {
            // The cell (3, 2) goes between columns 1 and 3 of a block row, and (1, 5) adds onto 2
            // to give 3.
            t->add(3, 2, 7);
            t->add(1, 5, 1);
            // setRow replaces row B's empty row with one cell, so there are 5 + 1 (column 2 of row
            // C) + 1 = 7 stored cells, and the merge at (1, 5) adds none.
            t->setRow(2, {{4, 9}});
        }
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 6; ++c) EXPECT_EQ(byBlock.get(r, c), byCell.get(r, c)) << r << "," << c;
        EXPECT_EQ(byBlock.get(1, 5), 3);
        EXPECT_EQ(byBlock.columnSums(), byCell.columnSums());
        EXPECT_EQ(byBlock.storedCells(), 7u);
    }

    // Each bad block uses row counts {2, 0, 0} or {1}, and setRows takes the block by move, so
    // each attempt needs a fresh block.
    CrosstabMatrix table(rows, numberedColumns(6), CrosstabMatrix::Storage::Sparse);
    const std::vector<std::size_t> two = {2, 0, 0};
    CrosstabMatrix::CellBlock descending(two);
    descending.row(1)[0] = {3, 1};
    descending.row(1)[1] = {2, 1};
    // Columns given in descending order are refused with std::invalid_argument.
    EXPECT_THROW(table.setRows(std::move(descending)), std::invalid_argument);
    CrosstabMatrix::CellBlock outside(two);
    outside.row(1)[0] = {1, 1};
    outside.row(1)[1] = {7, 1};
    // Column 7 lies beyond the six columns, so it is refused with std::out_of_range.
    EXPECT_THROW(table.setRows(std::move(outside)), std::out_of_range);
    const std::vector<std::size_t> oneRow = {1};
    CrosstabMatrix::CellBlock tooFew(oneRow);
    tooFew.row(1)[0] = {1, 1};
    // A block of one row for a table of three rows is refused with std::invalid_argument.
    EXPECT_THROW(table.setRows(std::move(tooFew)), std::invalid_argument);
}
