#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix, as the
// correspondence analysis computes them: Householder reduction to
// tridiagonal form with the transformation accumulated, then the QL
// algorithm with implicit shifts, then the roots sorted ascending with their
// vectors.
//
// Matrices and vectors are indexed from 1, like every matrix of the
// statistics code; the routines do not check indexes (they run in the inner
// loops of the analysis).

#include <cstddef>
#include <vector>

namespace analysis {

// A dense square matrix of order n, held row by row, indexed from 1.
class SquareMatrix {
public:
    SquareMatrix() = default;
    explicit SquareMatrix(int n) : n_(n), cells_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0) {}

    int order() const { return n_; }
    double& operator()(int i, int j) { return cells_[index(i, j)]; }
    double operator()(int i, int j) const { return cells_[index(i, j)]; }

private:
    std::size_t index(int i, int j) const
    {
        return static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j - 1);
    }

    int n_ = 0;
    std::vector<double> cells_;
};

// Reduces the symmetric matrix held in `z` to tridiagonal form: on return
// `d` (1..n) is the diagonal, `e` (2..n) the off-diagonal (e(1) = 0) and `z`
// the orthogonal matrix of the accumulated reflections. `d` and `e` are
// resized to n + 1 (element 0 unused). A matrix of order 1 is left as it is.
void HouseholderTridiagonalize(SquareMatrix& z, std::vector<double>& d, std::vector<double>& e);

// The QL algorithm with implicit shifts on the tridiagonal matrix (d, e) of
// HouseholderTridiagonalize, the rotations accumulated into `z`: on success
// `d` holds the eigenvalues and column k of `z` the eigenvector of d(k).
// Returns false when some eigenvalue needed more than `maxIterations`
// iterations (the results are then unusable).
bool TridiagonalQL(std::vector<double>& d, std::vector<double>& e, SquareMatrix& z, int maxIterations = 30);

// Sorts the eigenvalues ascending by selection (on ties the first smallest
// one is taken), swapping the columns of `z` with them.
void SortRootsAscending(std::vector<double>& d, SquareMatrix& z);

// The three steps together on a copy of `s`. `ok` is false when the QL
// iteration did not converge.
struct SymmetricEigenResult {
    bool ok = false;
    std::vector<double> roots; // 1..n, ascending (element 0 unused)
    SquareMatrix vectors;      // column k belongs to roots[k]
};
SymmetricEigenResult SymmetricEigen(const SquareMatrix& s, int maxIterations = 30);

} // namespace analysis
