#pragma once
// Heap arrays and the two-dimensional matrix of the scaling, eigen and
// correspondence code. Elements are numbered from 1 for Put and Get (from 0
// for Address), zero-filled at creation; every access is checked and an index
// outside the array, or a copy from a smaller source, raises std::out_of_range.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

// Raised when an array cannot be created with the requested size.
class EHugeMemo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by Assign or CopyFrom from an object of another class.
class EAssignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The base of objects that can be copied one into another.
class TAssignable {
public:
    virtual ~TAssignable() = default;
    virtual void Assign(const TAssignable& source);

protected:
    TAssignable() = default;
    TAssignable(const TAssignable&) = default;
    TAssignable& operator=(const TAssignable&) = default;
};

template <typename T>
class THugeArray : public TAssignable {
public:
    using Element = T;

    explicit THugeArray(int count);

    int Count() const { return static_cast<int>(data_.size()); }

    void Put(int index, T value) { data_[checked(index - 1)] = value; }
    T Get(int index) const { return data_[checked(index - 1)]; }
    // Element `index` counted from 0; Address(Count()) is the end.
    T* Address(int index)
    {
        if (index != Count()) checked(index);
        return data_.data() + index;
    }

    // From an array of the same class: elements 1..Count() take the source's
    // values (the source must hold at least Count()); any other class raises
    // EAssignError.
    void Assign(const TAssignable& source) override;

protected:
    std::size_t checked(int zeroBased) const
    {
        if (zeroBased < 0 || zeroBased >= Count())
            throw std::out_of_range("Array index out of range: " + std::to_string(zeroBased + 1));
        return static_cast<std::size_t>(zeroBased);
    }

    std::vector<T> data_;
};

// Used as the index of SortWithIndex.
class THugeLongIntArray : public THugeArray<std::int32_t> {
public:
    using THugeArray::THugeArray;
};

class THugeDoubleArray : public THugeArray<double> {
public:
    using THugeArray::THugeArray;

    // Sorts the values ascending in place and fills `index` (which must hold
    // at least Count() elements) with, at each position, the position (from
    // 0) the value had before. Equal values end in the order this particular
    // sort (median-of-three quicksort, insertion sort for ranges of up to
    // seven) gives, which the scaling relies on. NaN counts as greater than
    // every number.
    void SortWithIndex(THugeLongIntArray& index);
};

class THugeIntArray : public THugeArray<std::int32_t> {
public:
    using THugeArray::THugeArray;
};

// References to row arrays that it does not own.
class THugePointerArray : public THugeArray<THugeDoubleArray*> {
public:
    using THugeArray::THugeArray;
};

// Rows x Cols matrix of doubles, numbered from 1.
class T2dMatrix : public TAssignable {
public:
    T2dMatrix(int rows, int cols);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    int ElementCount() const { return rows_ * cols_; }

    virtual double Get(int row, int col) const { return cells_[at(row, col)]; }
    virtual void Put(int row, int col, double value) { cells_[at(row, col)] = value; }

    // From another T2dMatrix: cells (1..its Rows, 1..its Cols) through Get and
    // Put (this matrix must be at least as large); any other class raises
    // EAssignError.
    void CopyFrom(const TAssignable& source);

private:
    std::size_t at(int row, int col) const;

    int rows_;
    int cols_;
    std::vector<double> cells_;
};
