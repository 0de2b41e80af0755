#pragma once
// Dense linear algebra of the discriminant analysis: matrices and vectors that
// carry their size and check it, subtraction, multiplication, transposition,
// a text table of a matrix, the inverse through a singular value
// decomposition, and the eigen problem B v = lambda W v of two symmetric
// matrices. Indexes count from 1, as in the formulas they come from.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace analysis {

// Sizes that do not fit together. The analysis that meets one stops with its
// message instead of going on with a stale result.
class MatrixSizeError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Vector {
public:
    Vector() = default;
    explicit Vector(int n, double value = 0.0);
    int size() const { return n_; }
    double& operator()(int k) { return v_[index(k)]; }
    double operator()(int k) const { return v_[index(k)]; }

private:
    std::size_t index(int k) const
    {
        if (k < 1 || k > n_) outOfRange(k);
        return static_cast<std::size_t>(k - 1);
    }
    [[noreturn]] void outOfRange(int k) const;
    int n_ = 0;
    std::vector<double> v_;
};

class Matrix {
public:
    Matrix() = default;
    Matrix(int rows, int cols, double value = 0.0);
    static Matrix identity(int n);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // Element (r, c), 1 <= r <= rows(), 1 <= c <= cols(); anything else throws
    // MatrixSizeError.
    double& operator()(int r, int c) { return m_[index(r, c)]; }
    double operator()(int r, int c) const { return m_[index(r, c)]; }
    // Row r's elements, unchecked, for the inner loops.
    double* row(int r) { return m_.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_); }
    const double* row(int r) const
    {
        return m_.data() + static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_);
    }

private:
    std::size_t index(int r, int c) const
    {
        if (r < 1 || r > rows_ || c < 1 || c > cols_) outOfRange(r, c);
        return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c - 1);
    }
    [[noreturn]] void outOfRange(int r, int c) const;
    int rows_ = 0;
    int cols_ = 0;
    std::vector<double> m_;
};

// The absolute value of B when A >= 0, its negative otherwise.
double Sign(double A, double B);
double Max(double A, double B);

// A - B; throws MatrixSizeError when the sizes differ.
Matrix MatSubtract(const Matrix& A, const Matrix& B);
// A x B; throws MatrixSizeError when the columns of A differ from the rows of B.
Matrix MatMultiply(const Matrix& A, const Matrix& B);
Matrix MatTranspose(const Matrix& A);

// Appends to Lines an empty line, Title, and the matrix in blocks of six
// columns: an empty line, "          Variables", the column labels
// right-justified in 11 characters after 19 blanks, one line per row (its label
// right-justified in 19 characters, each value in 12 characters with 3
// decimals), an empty line. There must be one label per row and per column.
void MatPrint(const Matrix& M, std::vector<std::string>& Lines, const std::vector<std::string>& ColLabels,
              const std::vector<std::string>& RowLabels, const std::string& Title, bool dropLeadingZero);

// A = U diag(W) V' by Householder bidiagonalisation and implicit-shift QR
// (Golub and Reinsch), sums in extended precision on A scaled by a power of
// two. `converged` is false when some singular value still had not converged
// after `maxSweeps` sweeps; that value is then used as the last sweep left
// it. A matrix holding a value that is not a finite number, or a singular
// value too large for a double (that of [1.5e308 1.5e308]), gives an error,
// and U, W and V of zeros.
struct SvdResult {
    Matrix U; // rows of A x cols of A
    Vector W; // the singular values, not negative when converged
    Matrix V; // cols of A x cols of A
    bool converged = true;
    std::string error; // not empty: no decomposition
};
SvdResult SingularValueDecomposition(const Matrix& A, int maxSweeps = 30);

// Singular values at or below this part of the largest one are dropped by
// the pseudo-inverse (the matrix is treated as singular there).
inline constexpr double kSingularTolerance = 1e-10;

// The inverse of the square matrix A through its SVD; a singular A gives its
// pseudo-inverse (singular values at or below kSingularTolerance times the
// largest are dropped, so collinear columns do not explode it). A matrix
// holding a value that is not a finite number, or whose inverse does not fit
// in a double, gets an error and a zero inverse instead.
struct InverseResult {
    Matrix inverse;
    bool converged = true; // the SVD converged
    int dropped = 0;       // singular values (directions) dropped
    std::string error;     // not empty: no inverse
};
InverseResult MatInverseSVD(const Matrix& A, int maxSweeps = 30);

// The rank decision on a symmetric positive semi-definite matrix W (a
// within-groups matrix of predictors) that does not depend on the predictors'
// units: a predictor with W(i, i) = 0 is left out, the others are scaled to
// R = D^-1/2 W D^-1/2 (D the diagonal of W, so R has a unit diagonal), and the
// eigen directions of R with a root at or below kSingularTolerance times the
// largest are left out. Multiplying a predictor by any factor keeps the same
// predictors and directions.
struct ScaledInverseRoot {
    Matrix S;                  // p x r with S' W S = I; S S' is W's generalised inverse
    std::vector<int> constant; // the predictors (1-based) with W(i, i) = 0
    // The directions of R left out, each of p components (0 at the constant
    // predictors) and unit length: the nearly collinear combinations.
    std::vector<std::vector<double>> directions;
    bool singular() const { return !constant.empty() || !directions.empty(); }
};
ScaledInverseRoot ScaledInverseSquareRoot(const Matrix& W);

// W's generalised inverse S S' from the above; `dropped` counts the constant
// predictors and the directions left out.
InverseResult SymmetricPseudoInverse(const Matrix& W);

// Eigenvalues (descending) and eigenvectors (columns, unit length, in the
// same order) of the symmetric matrix A by cyclic Jacobi rotations. Only the
// upper triangle is read.
struct JacobiEigenResult {
    Vector values;
    Matrix vectors;
};
JacobiEigenResult JacobiEigen(const Matrix& A);

// The eigen problem B v = lambda W v of the symmetric matrices B and W (W
// positive semi-definite), that is the eigenvalues and right eigenvectors of
// W^-1 B, solved in symmetric form: W = L L' (Cholesky) and the symmetric
// L^-1 B L^-T; when W is singular, W^-1 is its pseudo-inverse and the
// symmetric form S' B S with S from ScaledInverseSquareRoot, so that what
// is left out does not depend on the predictors' units. All p roots come
// largest first (those of the left-out directions 0, with zero vectors);
// `trace` is their sum, the trace of W^-1 B.
struct GeneralEigen {
    Vector values;  // p roots, descending
    Matrix vectors; // p x p, column k the vector of root k
    double trace = 0;
    bool singular = false;                       // W was singular: its generalised inverse was used
    bool converged = true;                       // (kept for the callers: no SVD is iterated)
    std::vector<int> constant;                   // predictors left out (W(i, i) = 0)
    std::vector<std::vector<double>> directions; // directions left out
};
GeneralEigen GeneralSymmetricEigen(const Matrix& B, const Matrix& W);

} // namespace analysis
