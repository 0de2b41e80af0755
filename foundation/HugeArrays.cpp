/*
 * Implements the checked heap arrays and the matrix. THugeArray's members are defined here and
 * instantiated for double, int32 and row pointers only. SortWithIndex sorts a double array in
 * place and moves each value's original position along in an index array.
 */
#include "foundation/HugeArrays.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <tuple>
#include <utility>

void TAssignable::Assign(const TAssignable& source)
{
    throw EAssignError(std::string("Cannot assign a ") + typeid(source).name() + " to a " + typeid(*this).name());
}

template <typename T>
THugeArray<T>::THugeArray(int count)
{
    const auto tooLarge = [count] {
        return EHugeMemo("Error creating array, maximum size is " + std::to_string(INT_MAX) + ", requested size is " +
                         std::to_string(count) + ".");
    };
    // A negative count and allocation failures both become EHugeMemo, so callers catch one error
    // type.
    if (count < 0) throw tooLarge();
    try {
        data_.assign(static_cast<std::size_t>(count), T{});
    } catch (const std::bad_alloc&) {
        throw tooLarge();
    } catch (const std::length_error&) {
        throw tooLarge();
    }
}

template <typename T>
void THugeArray<T>::Assign(const TAssignable& source)
{
    // The dynamic types must match exactly, so a THugeIntArray cannot take a THugeLongIntArray
    // even though both hold int32.
    if (typeid(source) != typeid(*this)) {
        TAssignable::Assign(source);
        return;
    }
    const auto& other = static_cast<const THugeArray<T>&>(source);
    if (other.Count() < Count())
        throw std::out_of_range("Assign from an array of " + std::to_string(other.Count()) + " elements into one of " +
                                std::to_string(Count()));
    // Only the first Count() source elements are copied, and any further ones are ignored.
    std::copy_n(other.data_.begin(), Count(), data_.begin());
}

template class THugeArray<double>;
template class THugeArray<std::int32_t>;
template class THugeArray<THugeDoubleArray*>;

namespace {

// Numbers ascending, NaN after every number.
bool less(double a, double b)
{
    // less(NaN, x) is false and less(1.0, NaN) is true.
    if (std::isnan(a)) return false;
    return std::isnan(b) || a < b;
}

} // namespace

void THugeDoubleArray::SortWithIndex(THugeLongIntArray& index)
{
    const int n = Count();
    if (index.Count() < n)
        throw std::out_of_range("Sort index holds " + std::to_string(index.Count()) + " of " + std::to_string(n) +
                                " elements");
    double* v = data_.data();
    std::int32_t* x = index.Address(0);
    // Each move of a value moves its index entry with it. When n is 0, r is -1, so only the empty
    // insertion pass runs.
    for (int p = 0; p < n; ++p) x[p] = p;
    const auto exchange = [v, x](int p, int q) {
        std::swap(v[p], v[q]);
        std::swap(x[p], x[q]);
    };
    std::vector<std::pair<int, int>> pending;
    int l = 0;
    int r = n - 1;
    for (;;) {
        if (r - l < 7) {
            for (int j = l + 1; j <= r; ++j) {
                const double a = v[j];
                const std::int32_t b = x[j];
                int p = j - 1;
                for (; p >= l && less(a, v[p]); --p) {
                    v[p + 1] = v[p];
                    x[p + 1] = x[p];
                }
                v[p + 1] = a;
                x[p + 1] = b;
            }
            if (pending.empty()) return;
            std::tie(l, r) = pending.back();
            pending.pop_back();
            continue;
        }
        // Median of three: afterwards v[l + 1] <= v[l] <= v[r], and v[l] is
        // the pivot.
        exchange((l + r) / 2, l + 1);
        if (less(v[r], v[l + 1])) exchange(l + 1, r);
        if (less(v[r], v[l])) exchange(l, r);
        if (less(v[l], v[l + 1])) exchange(l, l + 1);
        const double a = v[l];
        const std::int32_t b = x[l];
        int i = l + 1;
        int j = r;
        // v[l + 1] <= pivot and v[r] >= pivot stop both scans, so i and j stay within l..r without
        // bounds tests.
        for (;;) {
            do ++i;
            while (less(v[i], a));
            do --j;
            while (less(a, v[j]));
            if (j < i) break;
            exchange(i, j);
        }
        v[l] = v[j];
        x[l] = x[j];
        v[j] = a;
        x[j] = b;
        // The larger part waits; the smaller one is sorted next.
        if (r - i + 1 >= j - l) {
            pending.emplace_back(i, r);
            r = j - 1;
        } else {
            pending.emplace_back(l, j - 1);
            l = i;
        }
    }
}

T2dMatrix::T2dMatrix(int rows, int cols) : rows_(rows), cols_(cols)
{
    if (rows < 0 || cols < 0)
        throw std::out_of_range("Matrix size " + std::to_string(rows) + " x " + std::to_string(cols));
    cells_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
}

std::size_t T2dMatrix::at(int row, int col) const
{
    // Cells are stored by row and counted from 1: in a 3 x 4 matrix, cell (2, 3) is cells_[1 * 4 +
    // 2], which is cells_[6].
    if (row < 1 || row > rows_ || col < 1 || col > cols_)
        throw std::out_of_range("Matrix cell (" + std::to_string(row) + ", " + std::to_string(col) + ") out of range");
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(col - 1);
}

void T2dMatrix::CopyFrom(const TAssignable& source)
{
    // A source that is not a T2dMatrix goes to Assign. Copying through the virtual Get and Put
    // lets subclass overrides act on both sides.
    const auto* other = dynamic_cast<const T2dMatrix*>(&source);
    if (!other) {
        Assign(source);
        return;
    }
    if (other->Rows() > rows_ || other->Cols() > cols_)
        throw std::out_of_range("Matrix of " + std::to_string(other->Rows()) + " x " + std::to_string(other->Cols()) +
                                " copied into one of " + std::to_string(rows_) + " x " + std::to_string(cols_));
    for (int i = 1; i <= other->Rows(); ++i)
        for (int j = 1; j <= other->Cols(); ++j) Put(i, j, other->Get(i, j));
}
