/*
 * Tests the 1-based huge arrays and the 2D matrix built on them: bounds checks on every access,
 * Assign between arrays, CopyFrom, and SortWithIndex, which sorts a double array in place and
 * fills an index array with where each value came from. sortWithIndex copies a vector in, sorts,
 * and copies both arrays back out so that cases compare plain vectors.
 */
#include "foundation/HugeArrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

struct Sorted {
    std::vector<double> values;
    std::vector<int> index;
};

// Returns the sorted values and each one's 0-based position in the input: for {3, 1, 2} the index
// is {1, 2, 0}, since 1 was at position 1.
Sorted sortWithIndex(const std::vector<double>& in)
{
    THugeDoubleArray v(static_cast<int>(in.size()));
    for (int i = 1; i <= v.Count(); ++i) v.Put(i, in[i - 1]);
    THugeLongIntArray x(v.Count());
    v.SortWithIndex(x);
    Sorted out;
    for (int i = 1; i <= v.Count(); ++i) {
        out.values.push_back(v.Get(i));
        out.index.push_back(x.Get(i));
    }
    return out;
}

} // namespace

TEST(HugeArrays, SortWithIndexCases)
{
    struct Case {
        std::vector<double> in;
        std::vector<double> values;
        std::vector<int> index;
    };
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
        {{}, {}, {}},
        {{4}, {4}, {0}},
        // Equal values: one partition step and two insertion sorts.
        {std::vector<double>(9, 1.0), std::vector<double>(9, 1.0), {5, 4, 7, 6, 0, 1, 3, 2, 8}},
    };
    for (const auto& c : cases) {
        const Sorted s = sortWithIndex(c.in);
        EXPECT_EQ(s.values, c.values);
        EXPECT_EQ(s.index, c.index);
    }
}

TEST(HugeArrays, SortWithIndexOnLargeInputsKeepsTheIndexTrue)
{
    std::mt19937 rng(3);
    for (int n : {8, 50, 1000}) {
        std::vector<double> in;
        for (int i = 0; i < n; ++i) in.push_back(static_cast<double>(rng() % 40));
        // Two NaNs at n = 50 must end up after every number and still be traced back through the
        // index.
        if (n == 50) in[7] = in[20] = std::numeric_limits<double>::quiet_NaN();
        const Sorted s = sortWithIndex(in);
        for (int p = 0; p < n; ++p) {
            // A NaN never equals itself, so a NaN slot counts as matching when both sides are NaN.
            const double original = in[s.index[p]];
            EXPECT_TRUE(original == s.values[p] || (std::isnan(original) && std::isnan(s.values[p])));
        }
        const auto numbers =
            std::partition_point(s.values.begin(), s.values.end(), [](double x) { return !std::isnan(x); });
        EXPECT_TRUE(std::is_sorted(s.values.begin(), numbers));
        EXPECT_EQ(s.values.end() - numbers, n == 50 ? 2 : 0);
        // Sorting the index must give 0 to n-1: each input position appears exactly once.
        auto idx = s.index;
        std::sort(idx.begin(), idx.end());
        for (int p = 0; p < n; ++p) ASSERT_EQ(idx[p], p);
    }
}

TEST(HugeArrays, IndexesAndSizesAreChecked)
{
    THugeDoubleArray v(3);
    EXPECT_EQ(v.Get(3), 0);
    EXPECT_THROW(v.Get(0), std::out_of_range);
    EXPECT_THROW(v.Put(4, 1), std::out_of_range);
    // Address takes 0 to 3 here, one more than Get allows, and gives consecutive elements.
    EXPECT_EQ(v.Address(3), v.Address(0) + 3);
    EXPECT_THROW(v.Address(4), std::out_of_range);
    THugeLongIntArray small(2);
    // An index array shorter than the values is refused.
    EXPECT_THROW(v.SortWithIndex(small), std::out_of_range);
    EXPECT_THROW(THugeIntArray(-1), EHugeMemo);
}

TEST(HugeArrays, AssignCopiesFromTheSameClassOnly)
{
    THugeIntArray ten(10), five(5);
    for (int i = 1; i <= 10; ++i) ten.Put(i, i * i);
    // Assign from a larger array fills the target's own 5 elements; the other way round it throws
    // and ten keeps its values.
    five.Assign(ten);
    EXPECT_EQ(five.Get(5), 25);
    EXPECT_THROW(ten.Assign(five), std::out_of_range);
    EXPECT_EQ(ten.Get(10), 100);
    THugeLongIntArray other(5);
    // An array of another class throws EAssignError, even with the same count.
    EXPECT_THROW(five.Assign(other), EAssignError);

    THugeDoubleArray row(2);
    THugePointerArray rows(1), copy(1);
    rows.Put(1, &row);
    copy.Assign(rows);
    EXPECT_EQ(copy.Get(1), &row);
}

TEST(TwoDimMatrix, CopyFromGoesThroughPutAndChecksTheSize)
{
    // Counts calls to the virtual Put, to show that CopyFrom writes through it.
    struct Counting : T2dMatrix {
        using T2dMatrix::T2dMatrix;
        int puts = 0;
        void Put(int row, int col, double value) override
        {
            ++puts;
            T2dMatrix::Put(row, col, value);
        }
    };
    T2dMatrix small(2, 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) small.Put(i, j, i * 10 + j);
    Counting big(4, 4);
    // Cells outside the 2 x 3 source are set through the base Put, so they are not counted, and
    // must survive the copy.
    big.T2dMatrix::Put(4, 4, -1);
    big.T2dMatrix::Put(1, 4, -1);
    big.CopyFrom(small);
    // 6 = 2 rows x 3 columns: only the source's cells are written.
    EXPECT_EQ(big.puts, 6);
    EXPECT_EQ(big.Get(2, 3), 23);
    EXPECT_EQ(big.Get(1, 4), -1);
    EXPECT_EQ(big.Get(4, 4), -1);
    EXPECT_EQ(big.ElementCount(), 16);

    // A larger source throws and the target keeps its values.
    EXPECT_THROW(small.CopyFrom(big), std::out_of_range);
    EXPECT_EQ(small.Get(1, 1), 11);
    EXPECT_THROW(small.CopyFrom(THugeDoubleArray(1)), EAssignError);
    EXPECT_THROW(small.Get(3, 1), std::out_of_range);
    EXPECT_THROW(small.Put(1, 0, 1), std::out_of_range);
}
