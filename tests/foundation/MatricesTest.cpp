/*
 * Tests TDoubleMatrix and TSingleMatrix: bounds checks, row sorting with a remembered last sort,
 * creation and copying, text export, and moving values to delete a row or column in place.
 * numbered puts the values in column 1 and each row's starting number in column 2, so a test can
 * see that whole rows move together. Rows and columns count from 1 throughout.
 */
#include "foundation/Matrices.h"
#include "foundation/Locale.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace {

// Column 1 holds the values, column 2 the original row number.
TDoubleMatrix numbered(const std::vector<double>& values)
{
    TDoubleMatrix m(static_cast<int>(values.size()), 2);
    for (int r = 1; r <= m.RowCount(); ++r) {
        m.Put(r, 1, values[r - 1]);
        m.Put(r, 2, r);
    }
    return m;
}

std::vector<double> column(const TDoubleMatrix& m, int c)
{
    std::vector<double> v;
    for (int r = 1; r <= m.RowCount(); ++r) v.push_back(m.Get(r, c));
    return v;
}

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(DoubleMatrix, SortRowsSortsOnlyTheRangeAndReversesForDescending)
{
    TDoubleMatrix m = numbered({5, 9, 4, 8, 1, 7, 3, 6, 2, 10, 0, 11});
    // Sorts rows 3 to 10 on column 1, descending: their values 4, 8, 1, 7, 3, 6, 2, 10 become 10,
    // 8, 7, 6, 4, 3, 2, 1, while rows 1, 2, 11 and 12 stay put.
    m.SortRows(3, 10, 1, false);
    EXPECT_EQ(column(m, 1), (std::vector<double>{5, 9, 10, 8, 7, 6, 4, 3, 2, 1, 0, 11}));
    EXPECT_EQ(column(m, 2), (std::vector<double>{1, 2, 10, 4, 6, 8, 3, 7, 9, 5, 11, 12})); // rows moved whole

    TDoubleMatrix one = numbered({3, 1});
    one.SortRows(1, 1, 1, true); // remembers only
    EXPECT_EQ(column(one, 1), (std::vector<double>{3, 1}));
    // A one-row range moves nothing but still records column 1 as the sort column.
    EXPECT_EQ(one.SortColumn(), 1);
}

TEST(DoubleMatrix, RememberedSortIsForgottenOnEveryWrite)
{
    TDoubleMatrix m = numbered({3, 1, 2});
    m.SortRows(1, 3, 1, true);
    EXPECT_EQ(column(m, 1), (std::vector<double>{1, 2, 3}));
    m.Get(1, 1);
    EXPECT_EQ(m.SortColumn(), 1); // reading keeps it
    m.SortRows(1, 3, 1, true);

    m.Put(1, 1, 9); // a write: the same request sorts again
    // After Put(1, 1, 9) the column holds 9, 2, 3, and the repeated request sorts it to 2, 3, 9.
    m.SortRows(1, 3, 1, true);
    EXPECT_EQ(column(m, 1), (std::vector<double>{2, 3, 9}));

    // Each way of writing, including a writable row pointer and appending no rows, must clear the
    // remembered sort to 0.
    const std::vector<std::function<void(TDoubleMatrix&)>> writes{
        [](TDoubleMatrix& x) { x.Put(1, 1, 9); },     [](TDoubleMatrix& x) { x.AddCell(1, 1, 9); },
        [](TDoubleMatrix& x) { x.IncCell(1, 1); },    [](TDoubleMatrix& x) { x.RowCells(1)[0] = 9; },
        [](TDoubleMatrix& x) { x.AppendRows(0, 0); }, [](TDoubleMatrix& x) { x.Fill(0); },
    };
    for (const auto& write : writes) {
        // A descending sort first, so there is a remembered sort for the write to clear.
        m.SortRows(1, 3, 1, false);
        ASSERT_EQ(m.SortColumn(), 1);
        write(m);
        EXPECT_EQ(m.SortColumn(), 0);
    }
}

TEST(DoubleMatrix, NaNSortsAfterEveryNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TDoubleMatrix m = numbered({2, nan, -1, nan, 0, 7, nan, 3});
    // Ascending, the five numbers come first in order and the three NaNs last.
    m.SortRows(1, 8, 1, true);
    const auto v = column(m, 1);
    EXPECT_EQ(std::vector<double>(v.begin(), v.begin() + 5), (std::vector<double>{-1, 0, 2, 3, 7}));
    EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[6]) && std::isnan(v[7]));
    m.ForgetSort();
    // Descending reverses the ascending order, so the NaNs come first and -1 last.
    m.SortRows(1, 8, 1, false);
    EXPECT_TRUE(std::isnan(m.Get(1, 1)));
    EXPECT_EQ(m.Get(8, 1), -1);
}

TEST(DoubleMatrix, IndexesAreChecked)
{
    TDoubleMatrix m(2, 3);
    EXPECT_EQ(m.Get(2, 3), 0);
    EXPECT_THROW(m.Get(0, 1), std::out_of_range);
    EXPECT_THROW(m.Get(3, 1), std::out_of_range);
    EXPECT_THROW(m.Put(1, 4, 1), std::out_of_range);
    EXPECT_THROW(m.AddCell(1, 0, 1), std::out_of_range);
    EXPECT_THROW(m.RowCells(3), std::out_of_range);
    // The matrix has 2 rows and 3 columns, so row 3 or column 4 in a sort request throws.
    EXPECT_THROW(m.SortRows(1, 3, 1, true), std::out_of_range);
    EXPECT_THROW(m.SortRows(1, 2, 4, true), std::out_of_range);
    EXPECT_THROW(TDoubleMatrix(-1, 2), std::out_of_range);
    // Done empties the matrix: 0 rows, and every access throws.
    m.Done();
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_THROW(m.Get(1, 1), std::out_of_range);
}

TEST(DoubleMatrix, NewAppendAndCopy)
{
    // NewDoubleMatrix(rows, cols, fill) may start with no rows; AppendRows adds rows filled with
    // the given value.
    auto m = NewDoubleMatrix(0, 5, 1.0);
    EXPECT_EQ(m->RowCount(), 0);
    EXPECT_EQ(m->Cols(), 5);
    m->AppendRows(2, 1.0);
    EXPECT_EQ(m->RowCount(), 2);
    EXPECT_EQ(m->Get(2, 5), 1.0);
    m->Put(1, 2, 4.5);
    m->SortRows(1, 2, 2, true);
    // The copy shares no cells with the original and starts without a remembered sort.
    auto copy = CopyDoubleMatrix(*m);
    EXPECT_EQ(copy->Get(2, 2), 4.5);
    EXPECT_EQ(copy->SortColumn(), 0);
    copy->Put(1, 1, 7);
    EXPECT_EQ(m->Get(1, 1), 1.0);
}

TEST(DoubleMatrix, SaveToText)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.path().toStdString() + "/m.txt";
    TDoubleMatrix m(2, 3);
    m.Put(1, 1, 1.5);
    m.Put(1, 2, -2);
    m.Put(1, 3, 12345678901.5);
    m.Put(2, 1, 0.1234567890123);
    m.Put(2, 2, 98765.4321098765);
    // Each value is written after a tab and each row ends with CR LF; a value too large for fixed
    // form comes out in exponent form with 9 decimals whatever the decimals argument.
    ASSERT_TRUE(m.SaveToText(file, 2));
    EXPECT_EQ(readAll(file), "\t1.50\t-2.00\t1.234567890E+10\r\n\t0.12\t98765.43\t0.00\r\n");
    // With 12 decimals, digits past the tenth significant one print as 0: 0.1234567890123 gives
    // 0.123456789000 and 98765.4321098765 gives 98765.432110000000.
    ASSERT_TRUE(m.SaveToText(file, 12));
    EXPECT_EQ(readAll(file), "\t1.500000000000\t-2.000000000000\t1.234567890E+10\r\n"
                             "\t0.123456789000\t98765.432110000000\t0.000000000000\r\n");
    m.Put(2, 1, 99.999);
    m.Put(2, 2, 0.0006);
    m.Put(2, 3, -0.125);
    // Rounding to 2 decimals carries into the integer part, 99.999 to 100.00, and -0.125 rounds
    // away from zero to -0.13.
    ASSERT_TRUE(m.SaveToText(file, 2));
    EXPECT_NE(readAll(file).find("\t100.00\t0.00\t-0.13\r\n"), std::string::npos);
    ASSERT_TRUE(m.SaveToText(file, 3));
    EXPECT_NE(readAll(file).find("\t99.999\t0.001\t-0.125\r\n"), std::string::npos);
    m.Put(2, 1, 0.1234567890123);
    m.Put(2, 2, 98765.4321098765);
    m.Put(2, 3, 0);
    // The separator is set for this one save and set back before the check, so a failing check
    // leaves no ',' behind for later tests.
    foundation::setDecimalSeparator(",");
    ASSERT_TRUE(m.SaveToText(file, 1));
    foundation::setDecimalSeparator("");
    EXPECT_EQ(readAll(file), "\t1,5\t-2,0\t1,234567890E+10\r\n\t0,1\t98765,4\t0,0\r\n");
}

TEST(SingleMatrix, DeleteColumnAndRowMoveValuesInPlace)
{
    TSingleMatrix m(4, 5);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 5; ++c) m.Put(r, c, static_cast<float>(10 * r + c));
    // Deletes column 2 over rows 1 to 3 with 4 as the last column written: columns 3 to 5 each
    // move one left, column 5 keeps its value, and row 4 is not touched.
    m.DeleteColumn(2, 3, 4);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(m.Get(r, 1), 10 * r + 1);
        EXPECT_EQ(m.Get(r, 2), 10 * r + 3);
        EXPECT_EQ(m.Get(r, 4), 10 * r + 5);
        EXPECT_EQ(m.Get(r, 5), 10 * r + 5); // keeps its old value
    }
    EXPECT_EQ(m.Get(4, 2), 42); // beyond RowCount: untouched

    TSingleMatrix d(4, 3);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c) d.Put(r, c, static_cast<float>(10 * r + c));
    // Deletes row 2 over columns 1 and 2 with 3 as the last row written: rows 3 and 4 move up one
    // in those columns, and column 3 and row 4 keep their values.
    d.DeleteRow(2, 2, 3);
    EXPECT_EQ(d.Get(2, 1), 31);
    EXPECT_EQ(d.Get(3, 2), 42);
    EXPECT_EQ(d.Get(3, 3), 33); // beyond ColCount: untouched
    EXPECT_EQ(d.Get(4, 1), 41);

    // CopyCell copies cell (4, 3), which holds 43, into cell (1, 1).
    d.CopyCell(1, 1, 4, 3);
    EXPECT_EQ(d.Get(1, 1), 43);
    EXPECT_THROW(d.DeleteRow(1, 3, 4), std::out_of_range);    // would read row 5
    EXPECT_THROW(d.DeleteColumn(1, 4, 3), std::out_of_range); // would read column 4
    EXPECT_EQ(d.Get(1, 1), 43);                               // nothing written
}
