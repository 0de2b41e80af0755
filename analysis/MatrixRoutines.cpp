/*
 * Dense 1-based matrices and vectors with size checks, plain arithmetic and a column-blocked
 * printout, and on top of them a singular value decomposition, inverses, a Jacobi eigen solver for
 * symmetric matrices and the generalised symmetric problem B v = λ W v. The decomposition runs
 * householder, accumulateRight (fed what householder carried), accumulateLeft and diagonalise in
 * that order over one SvdWork, each stage reading what the one before left in a, v, w and rv1.
 * ScaledInverseSquareRoot serves both SymmetricPseudoInverse and GeneralSymmetricEigen. A shape
 * mismatch throws MatrixSizeError; input that is not finite, or a result too large for a double,
 * comes back as zeros with a message in `error`.
 */
#include "analysis/MatrixRoutines.h"

#include "foundation/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace analysis {

namespace {

std::string sizeText(const Matrix& m) { return std::to_string(m.rows()) + " x " + std::to_string(m.cols()); }

// The hypotenuse sqrt(a² + b²) without squaring the larger magnitude, so it cannot overflow: the
// smaller is divided by the larger first. For a = 3, b = 4 it gives 4 · sqrt(1 + 0.5625) = 5. Both
// zero returns 0 instead of dividing 0 by 0.
long double pythag(long double a, long double b)
{
    const long double absa = std::fabs(a);
    const long double absb = std::fabs(b);
    if (absa > absb) return absa * std::sqrt(1.0L + (absb / absa) * (absb / absa));
    return absb == 0.0L ? 0.0L : absb * std::sqrt(1.0L + (absa / absb) * (absa / absb));
}

// |a| carrying the sign of b, where b = 0 counts as positive.
long double signOf(long double a, long double b) { return b >= 0.0L ? std::fabs(a) : -std::fabs(a); }

// The first element of m that is not a finite number, as (row, column); none when all are.
std::optional<std::pair<int, int>> firstNotFinite(const Matrix& m)
{
    // Rows are scanned first, so the element reported is the first in row order; indices are
    // 1-based.
    for (int r = 1; r <= m.rows(); ++r)
        for (int c = 1; c <= m.cols(); ++c)
            if (!std::isfinite(m(r, c))) return std::pair{r, c};
    return std::nullopt;
}

// An n x n inverse of zeros with the message when the matrix to invert holds
// a value that is not a finite number; none when it holds none.
std::optional<InverseResult> refusedInput(const Matrix& a)
{
    const auto at = firstNotFinite(a);
    if (!at) return std::nullopt;
    InverseResult r;
    // Even on refusal the inverse has the input's shape, filled by the Matrix constructor.
    r.inverse = Matrix(a.rows(), a.cols());
    r.error = "The matrix to invert holds a value that is not a finite number (row " + std::to_string(at->first) +
              ", column " + std::to_string(at->second) + ": " + std::to_string(a(at->first, at->second)) + ").";
    return r;
}

// Replaces an inverse holding a value beyond the doubles by zeros, with the message.
void refuseOverflow(InverseResult& r)
{
    // Checked after the long double sums were cast to double, where a sum beyond the double range
    // has become infinite.
    const auto at = firstNotFinite(r.inverse);
    if (!at) return;
    r.error = "The inverse of the matrix is too large to hold in a double (element " + std::to_string(at->first) +
              ", " + std::to_string(at->second) + "): the matrix is too close to 0.";
    // The whole inverse is replaced, not only the element named in the message.
    r.inverse = Matrix(r.inverse.rows(), r.inverse.cols());
}

} // namespace

// ------------------------------------------------------------------ storage

Vector::Vector(int n, double value)
{
    // A size of 0 is accepted and gives an empty vector; only a negative one throws.
    if (n < 0) throw MatrixSizeError("negative vector size");
    n_ = n;
    v_.assign(static_cast<std::size_t>(n), value);
}

void Vector::outOfRange(int k) const
{
    throw MatrixSizeError("element " + std::to_string(k) + " of a vector of " + std::to_string(n_));
}

Matrix::Matrix(int rows, int cols, double value)
{
    if (rows < 0 || cols < 0) throw MatrixSizeError("negative matrix size");
    rows_ = rows;
    cols_ = cols;
    // The element count is multiplied in size_t so that rows × cols cannot overflow an int.
    m_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), value);
}

Matrix Matrix::identity(int n)
{
    Matrix m(n, n);
    // Indices are 1-based, so the diagonal runs from (1, 1) to (n, n).
    for (int i = 1; i <= n; ++i) m(i, i) = 1.0;
    return m;
}

void Matrix::outOfRange(int r, int c) const
{
    throw MatrixSizeError("element (" + std::to_string(r) + ", " + std::to_string(c) + ") of a " +
                          std::to_string(rows_) + " x " + std::to_string(cols_) + " matrix");
}

// ------------------------------------------------------------------ arithmetic

double Sign(double A, double B) { return A >= 0 ? std::fabs(B) : -std::fabs(B); }

// When B is not a number the comparison is false and A is returned.
double Max(double A, double B) { return B > A ? B : A; }

Matrix MatSubtract(const Matrix& A, const Matrix& B)
{
    // The shapes must match exactly; no broadcasting is done.
    if (A.rows() != B.rows() || A.cols() != B.cols())
        throw MatrixSizeError("cannot subtract a " + sizeText(B) + " matrix from a " + sizeText(A) + " matrix");
    Matrix C(A.rows(), A.cols());
    for (int r = 1; r <= A.rows(); ++r) {
        // row(r) gives the row's cols() elements contiguously, indexed from 0, so the inner loop
        // runs k from 0.
        const double* a = A.row(r);
        const double* b = B.row(r);
        double* c = C.row(r);
        for (int k = 0; k < A.cols(); ++k) c[k] = a[k] - b[k];
    }
    return C;
}

// Rows of C are accumulated in i-k-j order: each element of A's row scales the whole matching row
// of B, which keeps B's access contiguous.
Matrix MatMultiply(const Matrix& A, const Matrix& B)
{
    if (A.cols() != B.rows())
        throw MatrixSizeError("cannot multiply a " + sizeText(A) + " matrix by a " + sizeText(B) + " matrix");
    Matrix C(A.rows(), B.cols());
    for (int r = 1; r <= A.rows(); ++r) {
        const double* a = A.row(r);
        double* c = C.row(r);
        for (int k = 1; k <= A.cols(); ++k) {
            const double f = a[k - 1];
            // A zero factor skips B's row entirely, so a non-finite value in that row does not
            // turn C's row into NaN through 0 × infinity.
            if (f == 0) continue;
            const double* b = B.row(k);
            for (int j = 0; j < B.cols(); ++j) c[j] += f * b[j];
        }
    }
    return C;
}

Matrix MatTranspose(const Matrix& A)
{
    Matrix T(A.cols(), A.rows());
    for (int r = 1; r <= A.rows(); ++r)
        for (int c = 1; c <= A.cols(); ++c) T(c, r) = A(r, c);
    return T;
}

// Prints the matrix in blocks of at most six columns, after a blank line and the title; 14 columns
// give blocks 1–6, 7–12 and 13–14. Each block has a blank line, a "Variables" heading, the column
// labels, one line per row and a closing blank line. The label counts must match the matrix, or
// MatrixSizeError is thrown.
void MatPrint(const Matrix& M, std::vector<std::string>& Lines, const std::vector<std::string>& ColLabels,
              const std::vector<std::string>& RowLabels, const std::string& Title, bool dropLeadingZero)
{
    if (static_cast<int>(ColLabels.size()) != M.cols() || static_cast<int>(RowLabels.size()) != M.rows())
        throw MatrixSizeError("labels do not fit the " + sizeText(M) + " matrix \"" + Title + "\"");
    Lines.emplace_back();
    Lines.push_back(Title);
    for (int first = 1; first <= M.cols(); first += 6) {
        const int last = std::min(first + 5, M.cols());
        Lines.emplace_back();
        Lines.emplace_back("          Variables");
        // 19 blanks line up with the row labels, which are right-justified to 19; each column
        // label takes a blank plus 11 characters, the same 12 as each number.
        std::string header(19, ' ');
        for (int c = first; c <= last; ++c)
            header += ' ' + RightJustify(ColLabels[static_cast<std::size_t>(c - 1)], 11);
        Lines.push_back(std::move(header));
        for (int r = 1; r <= M.rows(); ++r) {
            std::string line = RightJustify(RowLabels[static_cast<std::size_t>(r - 1)], 19);
            for (int c = first; c <= last; ++c) line += FormatNumber(M(r, c), 12, 3, dropLeadingZero);
            Lines.push_back(std::move(line));
        }
        Lines.emplace_back();
    }
}

// ------------------------------------------------------------------ SVD

namespace {

// A = U diag(W) V' in extended precision, 1-based: U over `a`, the singular
// values of A itself in `w` (they may lie beyond the doubles' range).
struct ExtendedSvd {
    // a ends as U (m × n), v as V (n × n), w as the singular values already scaled back; index 0
    // of every array is unused.
    std::vector<std::vector<long double>> a;
    std::vector<std::vector<long double>> v;
    std::vector<long double> w;
    // False when diagonalise ran out of sweeps for some singular value.
    bool converged = true;
};

// The working state of the decomposition: A's scaled copy (becoming U), V,
// the diagonal W and the superdiagonal rv1 of the bidiagonal form, 1-based.
struct SvdWork {
    int m = 0;
    int n = 0;
    std::vector<std::vector<long double>> a;
    std::vector<std::vector<long double>> v;
    std::vector<long double> w;
    std::vector<long double> rv1;
    // diagonalise treats a value as negligible when adding it to anorm leaves anorm unchanged.
    long double anorm = 0; // the bidiagonal form's norm: the measure of a negligible value
};

// What the reduction leaves for the right-hand transformations.
struct Carried {
    // g and l as the last iteration of householder left them; accumulateRight starts from them.
    long double g = 0;
    int l = 1;
};

// Householder reduction to bidiagonal form.
Carried householder(SvdWork& work)
{
    auto& [m, n, a, v, w, rv1, anorm] = work;
    long double g = 0, scale = 0, s = 0, f = 0, h = 0;
    int l = 1;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        // rv1[i] takes the value the right-hand reflection of row i − 1 produced, so rv1[1] is 0
        // and rv1[i] is the superdiagonal element between i − 1 and i.
        rv1[i] = scale * g;
        g = s = scale = 0;
        if (i <= m) {
            // Scaling by the column's absolute sum keeps the sum of squares in range. A zero scale
            // means the column is already zero from i down: the reflection is skipped and w[i]
            // becomes 0.
            for (int k = i; k <= m; ++k) scale += std::fabs(a[k][i]);
            if (scale != 0) {
                for (int k = i; k <= m; ++k) {
                    a[k][i] /= scale;
                    s += a[k][i] * a[k][i];
                }
                f = a[i][i];
                // g takes the sign opposite to f, so that f − g adds magnitudes and does not
                // cancel.
                g = -signOf(std::sqrt(s), f);
                h = f * g - s;
                // The reflection vector stays in column i of a, where accumulateLeft reads it
                // back.
                a[i][i] = f - g;
                for (int j = l; j <= n; ++j) {
                    s = 0;
                    for (int k = i; k <= m; ++k) s += a[k][i] * a[k][j];
                    f = s / h;
                    for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
                }
                // The stored vector is scaled back, so later steps see it at the column's size.
                for (int k = i; k <= m; ++k) a[k][i] *= scale;
            }
        }
        w[i] = scale * g;
        g = s = scale = 0;
        // A right-hand reflection needs at least one column past the superdiagonal, so the last
        // column (i = n) has none.
        if (i <= m && i != n) {
            for (int k = l; k <= n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0) {
                for (int k = l; k <= n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                f = a[i][l];
                g = -signOf(std::sqrt(s), f);
                h = f * g - s;
                a[i][l] = f - g;
                // rv1 from l on holds the reflection vector divided by h only for this update. The
                // next iteration's rv1[i] assignment overwrites those places one by one.
                for (int k = l; k <= n; ++k) rv1[k] = a[i][k] / h;
                for (int j = l; j <= m; ++j) {
                    s = 0;
                    for (int k = l; k <= n; ++k) s += a[j][k] * a[i][k];
                    for (int k = l; k <= n; ++k) a[j][k] += s * rv1[k];
                }
                for (int k = l; k <= n; ++k) a[i][k] *= scale;
            }
        }
        // The largest |w[i]| + |rv1[i]| over all columns: the bidiagonal form's size.
        anorm = std::max(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
    }
    return {g, l};
}

// Right-hand transformations into V.
void accumulateRight(SvdWork& work, Carried carried)
{
    auto& [m, n, a, v, w, rv1, anorm] = work;
    long double g = carried.g, s = 0;
    int l = carried.l;
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0) {
                // Dividing twice, instead of once by the product a[i][l] · g, keeps the
                // intermediate from underflowing.
                for (int j = l; j <= n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j <= n; ++j) {
                    s = 0;
                    for (int k = l; k <= n; ++k) s += a[i][k] * v[k][j];
                    for (int k = l; k <= n; ++k) v[k][j] += s * v[k][i];
                }
            }
            for (int j = l; j <= n; ++j) v[i][j] = v[j][i] = 0;
        }
        v[i][i] = 1;
        // The next, lower i uses this row's superdiagonal and start column.
        g = rv1[i];
        l = i;
    }
}

// Left-hand transformations into U (over a).
void accumulateLeft(SvdWork& work)
{
    auto& [m, n, a, v, w, rv1, anorm] = work;
    long double g = 0, s = 0, f = 0;
    // Runs backwards so that each reflection is applied to the columns already built to its right.
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        g = w[i];
        // The row beyond the diagonal held the right-hand reflection, which is already in V.
        for (int j = l; j <= n; ++j) a[i][j] = 0;
        if (g != 0) {
            g = 1 / g;
            for (int j = l; j <= n; ++j) {
                s = 0;
                for (int k = l; k <= m; ++k) s += a[k][i] * a[k][j];
                f = (s / a[i][i]) * g;
                for (int k = i; k <= m; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j <= m; ++j) a[j][i] *= g;
        } else {
            // A zero singular value gives a zero column here; the identity added below still makes
            // the diagonal 1.
            for (int j = i; j <= m; ++j) a[j][i] = 0;
        }
        a[i][i] += 1;
    }
}

// Diagonalisation of the bidiagonal form; false when a value took more than
// `maxSweeps` sweeps.
bool diagonalise(SvdWork& work, int maxSweeps)
{
    auto& [m, n, a, v, w, rv1, anorm] = work;
    bool converged = true;
    long double g = 0, s = 0, f = 0, h = 0;
    int l = 1;
    // Singular values are finished from the bottom up; each k repeats sweeps until its
    // superdiagonal rv1[k] becomes negligible.
    for (int k = n; k >= 1; --k) {
        for (int its = 1;; ++its) {
            bool split = false; // rv1[l] negligible
            int nm = 0;
            for (l = k; l >= 1; --l) {
                nm = l - 1; // rv1[1] is always 0
                // Splits the form where rv1[l] is negligible. Because rv1[1] is 0, the search
                // always stops by l = 1, so w[0] is never read.
                if (std::fabs(rv1[l]) + anorm == anorm) {
                    split = true;
                    break;
                }
                if (std::fabs(w[nm]) + anorm == anorm) break;
            }
            if (!split) {
                // w[nm] is negligible: cancel rv1[l].
                long double c = 0;
                s = 1;
                // Givens rotations chase rv1[l] down to k, changing columns nm and i of U; they
                // stop once the carried value f is negligible.
                for (int i = l; i <= k; ++i) {
                    f = s * rv1[i];
                    rv1[i] = c * rv1[i];
                    if (std::fabs(f) + anorm == anorm) break;
                    g = w[i];
                    h = pythag(f, g);
                    w[i] = h;
                    h = 1 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        const long double y = a[j][nm];
                        const long double z = a[j][i];
                        a[j][nm] = y * c + z * s;
                        a[j][i] = z * c - y * s;
                    }
                }
            }
            long double z = w[k];
            // rv1[k] is negligible, so w[k] is final; a negative value is made positive by
            // flipping the sign of V's column k.
            if (l == k) {
                if (z < 0) {
                    w[k] = -z;
                    for (int j = 1; j <= n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // Once the sweeps run out, w[k] is kept as it stands and the loop goes on to k − 1.
            if (its >= maxSweeps) {
                converged = false; // the value is used as this sweep leaves it
                break;
            }
            // Shift from the bottom 2 x 2 minor.
            long double x = w[l];
            nm = k - 1;
            long double y = w[nm];
            g = rv1[nm];
            h = rv1[k];
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = pythag(f, 1);
            f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
            long double c = 1;
            s = 1;
            // One implicit QR sweep from l to k − 1: each pair of rotations updates V's columns j
            // and i, then U's, chasing the bulge down the bidiagonal.
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = rv1[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                rv1[j] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                for (int jj = 1; jj <= n; ++jj) {
                    x = v[jj][j];
                    z = v[jj][i];
                    v[jj][j] = x * c + z * s;
                    v[jj][i] = z * c - x * s;
                }
                z = pythag(f, h);
                w[j] = z;
                // When z is 0 the rotation keeps the previous c and s.
                if (z != 0) {
                    z = 1 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    y = a[jj][j];
                    z = a[jj][i];
                    a[jj][j] = y * c + z * s;
                    a[jj][i] = z * c - y * s;
                }
            }
            // The sweep leaves a new superdiagonal value f at k and the diagonal x; rv1[l] is
            // cleared because it now lies outside the block.
            rv1[l] = 0;
            rv1[k] = f;
            w[k] = x;
        }
    }
    return converged;
}

// The decomposition works on A scaled by the power of two that brings its
// largest magnitude to [0.5, 1), so that no sum of squares leaves the range
// of the numbers whatever A's size; the singular values are scaled back.
ExtendedSvd extendedSvd(const Matrix& A, int maxSweeps)
{
    const int m = A.rows();
    const int n = A.cols();
    double largest = 0;
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(A(i, j)));
    int exponent = 0;
    // frexp writes largest as a mantissa in [0.5, 1) times 2^exponent. For a largest magnitude of
    // 1000 the exponent is 10, so every element is divided by 1024. A zero or non-finite largest
    // leaves the exponent at 0.
    if (std::isfinite(largest)) std::frexp(largest, &exponent);
    // Working copies in extended precision, 1-based.
    SvdWork work;
    work.m = m;
    work.n = n;
    // Arrays get n + 1 or m + 1 places so the routines can index from 1.
    work.a.assign(static_cast<std::size_t>(m + 1), std::vector<long double>(static_cast<std::size_t>(n + 1), 0.0L));
    work.v.assign(static_cast<std::size_t>(n + 1), std::vector<long double>(static_cast<std::size_t>(n + 1), 0.0L));
    work.w.assign(static_cast<std::size_t>(n + 1), 0.0L);
    work.rv1.assign(static_cast<std::size_t>(n + 1), 0.0L);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) work.a[i][j] = std::ldexp(static_cast<long double>(A(i, j)), -exponent);

    // householder must run first: its carried g and l start the right-hand accumulation, and
    // accumulateLeft overwrites the reflection vectors that accumulateRight still reads from a.
    accumulateRight(work, householder(work));
    accumulateLeft(work);
    const bool converged = diagonalise(work, maxSweeps);

    // Only the singular values scale with A; U and V are orthogonal and are kept as they are.
    for (int j = 1; j <= n; ++j) work.w[j] = std::ldexp(work.w[j], exponent);
    return {std::move(work.a), std::move(work.v), std::move(work.w), converged};
}

} // namespace

SvdResult SingularValueDecomposition(const Matrix& A, int maxSweeps)
{
    const int m = A.rows();
    const int n = A.cols();
    SvdResult r;
    // The outputs are sized before any check, so the error returns still hand back correctly
    // shaped U, W and V.
    r.U = Matrix(m, n);
    r.W = Vector(n);
    r.V = Matrix(n, n);
    if (const auto at = firstNotFinite(A)) {
        r.error = "The matrix holds a value that is not a finite number (row " + std::to_string(at->first) +
                  ", column " + std::to_string(at->second) + ").";
        return r;
    }
    const ExtendedSvd svd = extendedSvd(A, maxSweeps);
    r.converged = svd.converged;
    for (int j = 1; j <= n; ++j)
        if (!(std::fabs(svd.w[j]) <= std::numeric_limits<double>::max())) {
            char value[64];
            std::snprintf(value, sizeof value, "%.4Lg", svd.w[j]);
            r.error = "Singular value " + std::to_string(j) + " of the matrix (" + value +
                      ") is too large to hold in a double.";
            return r;
        }
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) r.U(i, j) = static_cast<double>(svd.a[i][j]);
    for (int j = 1; j <= n; ++j) {
        r.W(j) = static_cast<double>(svd.w[j]);
        for (int i = 1; i <= n; ++i) r.V(i, j) = static_cast<double>(svd.v[i][j]);
    }
    return r;
}

InverseResult MatInverseSVD(const Matrix& A, int maxSweeps)
{
    if (A.rows() != A.cols()) throw MatrixSizeError("cannot invert a " + sizeText(A) + " matrix");
    const int n = A.rows();
    if (auto refused = refusedInput(A)) return *refused;
    InverseResult r;
    r.inverse = Matrix(n, n);
    // In extended precision throughout: a singular value beyond the doubles'
    // range still has its reciprocal.
    // U, V and the singular values are rounded to doubles, as the
    // decomposition gives them, except a singular value beyond their range.
    const ExtendedSvd svd = extendedSvd(A, maxSweeps);
    // Rounds through double and back, so the inverse uses U, V and the singular values exactly as
    // the double decomposition would report them.
    const auto asDouble = [](long double x) { return static_cast<long double>(static_cast<double>(x)); };
    std::vector<long double> w(static_cast<std::size_t>(n + 1), 0.0L);
    long double largest = 0;
    for (int k = 1; k <= n; ++k) {
        w[k] = std::fabs(svd.w[k]) <= std::numeric_limits<double>::max() ? asDouble(svd.w[k]) : svd.w[k];
        largest = std::max(largest, w[k]);
    }
    // The cut is the largest singular value times kSingularTolerance, computed in double when that
    // value fits in one, and in long double otherwise.
    const long double cut = largest <= std::numeric_limits<double>::max()
                                ? static_cast<long double>(static_cast<double>(largest) * kSingularTolerance)
                                : largest * kSingularTolerance;
    r.converged = svd.converged;
    std::vector<long double> reciprocal(static_cast<std::size_t>(n + 1), 0.0L);
    for (int k = 1; k <= n; ++k) {
        // Values at or below the cut are left out and counted in dropped. When every singular
        // value is 0 the cut is 0 and all n are dropped, so the inverse stays zero.
        if (w[k] > cut && w[k] > 0) reciprocal[k] = 1.0L / w[k];
        else ++r.dropped;
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            long double sum = 0;
            for (int k = 1; k <= n; ++k)
                if (reciprocal[k] != 0) sum += asDouble(svd.v[i][k]) * reciprocal[k] * asDouble(svd.a[j][k]);
            r.inverse(i, j) = static_cast<double>(sum);
        }
    refuseOverflow(r);
    return r;
}

ScaledInverseRoot ScaledInverseSquareRoot(const Matrix& W)
{
    if (W.rows() != W.cols()) throw MatrixSizeError("inverse root of a " + sizeText(W) + " matrix");
    const int p = W.rows();
    ScaledInverseRoot r;
    std::vector<int> kept; // 1-based
    // Only a positive, finite diagonal element is kept; any other diagonal index goes to
    // `constant`, 1-based. Its row of S stays zero.
    for (int i = 1; i <= p; ++i) {
        if (W(i, i) > 0 && std::isfinite(W(i, i))) kept.push_back(i);
        else r.constant.push_back(i);
    }
    const int m = static_cast<int>(kept.size());
    std::vector<double> root(static_cast<std::size_t>(m));
    Matrix R(m, m);
    for (int a = 1; a <= m; ++a) root[a - 1] = std::sqrt(W(kept[a - 1], kept[a - 1]));
    for (int a = 1; a <= m; ++a)
        for (int b = a; b <= m; ++b)
            R(a, b) = R(b, a) = a == b ? 1.0 : W(kept[a - 1], kept[b - 1]) / root[a - 1] / root[b - 1];
    const JacobiEigenResult e = JacobiEigen(R); // descending
    // The rank counts eigenvalues above the largest one times the tolerance. A negative largest
    // eigenvalue, or no kept index at all, makes the cut 0. Since the values are descending,
    // counting stops at the first one at or below the cut.
    const double cut = m > 0 ? std::max(e.values(1), 0.0) * kSingularTolerance : 0.0;
    int rank = 0;
    while (rank < m && e.values(rank + 1) > cut) ++rank;
    r.S = Matrix(p, rank);
    for (int k = 1; k <= rank; ++k) {
        const double scale = 1 / std::sqrt(e.values(k));
        // S = D^−½ E Λ^−½ over the kept eigenvectors, so S′ W S is the identity on the rank
        // directions.
        for (int a = 1; a <= m; ++a) r.S(kept[a - 1], k) = e.vectors(a, k) * scale / root[a - 1];
    }
    for (int k = rank + 1; k <= m; ++k) {
        std::vector<double> direction(static_cast<std::size_t>(p), 0.0);
        // A dropped direction is R's eigenvector spread over all p places, with zeros at the
        // constant indices; it is not divided by the roots.
        for (int a = 1; a <= m; ++a) direction[static_cast<std::size_t>(kept[a - 1] - 1)] = e.vectors(a, k);
        r.directions.push_back(std::move(direction));
    }
    return r;
}

InverseResult SymmetricPseudoInverse(const Matrix& W)
{
    if (auto refused = refusedInput(W)) return *refused;
    const ScaledInverseRoot root = ScaledInverseSquareRoot(W);
    InverseResult r;
    // Counts both the diagonal elements left out and the eigen-directions dropped.
    r.dropped = static_cast<int>(root.constant.size() + root.directions.size());
    // S S′ = D^−½ E Λ^−1 E′ D^−½ inverts W on the directions kept and is zero elsewhere.
    r.inverse = MatMultiply(root.S, MatTranspose(root.S));
    refuseOverflow(r);
    return r;
}

// ------------------------------------------------------------------ eigen problems

JacobiEigenResult JacobiEigen(const Matrix& A)
{
    if (A.rows() != A.cols()) throw MatrixSizeError("eigenvalues of a " + sizeText(A) + " matrix");
    const int n = A.rows();
    Matrix a(n, n);
    // Only the upper triangle of A is read and then mirrored, so a lower triangle that differs is
    // ignored.
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) a(i, j) = a(j, i) = A(i, j);
    Matrix v = Matrix::identity(n);

    // The largest magnitude sets the scale for the negligible test. An all-zero matrix skips the
    // sweeps and returns zero eigenvalues with the identity as vectors.
    double scale = 0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) scale = std::max(scale, std::fabs(a(i, j)));
    for (int sweep = 0; sweep < 100 && scale > 0; ++sweep) {
        double off = 0;
        for (int p = 1; p < n; ++p)
            for (int q = p + 1; q <= n; ++q) off = std::max(off, std::fabs(a(p, q)));
        if (off == 0) break;
        bool rotated = false;
        for (int p = 1; p < n; ++p)
            for (int q = p + 1; q <= n; ++q) {
                const double apq = a(p, q);
                if (apq == 0) continue;
                const double app = a(p, p);
                const double aqq = a(q, q);
                // Negligible against the matrix as a whole (it cannot move a
                // root by more than rounding), or, after a few sweeps, against
                // both diagonal elements: set to 0.
                if (std::fabs(apq) <= 1e-18 * scale ||
                    (sweep > 3 && std::fabs(app) + 100 * std::fabs(apq) == std::fabs(app) &&
                     std::fabs(aqq) + 100 * std::fabs(apq) == std::fabs(aqq))) {
                    a(p, q) = a(q, p) = 0;
                    continue;
                }
                // t is the smaller root of t² + 2θt − 1 = 0, the tangent of the rotation angle
                // that zeroes a(p, q).
                const double theta = (aqq - app) / (2 * apq);
                double t = 1 / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                // When θ² overflows, t is approximated by 1/(2|θ|).
                if (std::isinf(theta * theta)) t = 0.5 / std::fabs(theta);
                if (theta < 0) t = -t;
                const double c = 1 / std::sqrt(t * t + 1);
                const double s = t * c;
                // Rows p and q, then columns p and q as their mirror.
                double* rp = a.row(p);
                double* rq = a.row(q);
                for (int k = 0; k < n; ++k) {
                    if (k == p - 1 || k == q - 1) continue;
                    const double akp = rp[k];
                    const double akq = rq[k];
                    rp[k] = c * akp - s * akq;
                    rq[k] = s * akp + c * akq;
                }
                // Columns p and q of the other rows are copied from the rows just rotated, which
                // keeps a exactly symmetric.
                for (int k = 1; k <= n; ++k) {
                    if (k == p || k == q) continue;
                    double* rk = a.row(k);
                    rk[p - 1] = rp[k - 1];
                    rk[q - 1] = rq[k - 1];
                }
                a(p, p) = app - t * apq;
                a(q, q) = aqq + t * apq;
                a(p, q) = a(q, p) = 0;
                // V accumulates every rotation, so its columns stay the eigenvectors of the
                // current diagonal.
                for (int k = 1; k <= n; ++k) {
                    double* vk = v.row(k);
                    const double vkp = vk[p - 1];
                    const double vkq = vk[q - 1];
                    vk[p - 1] = c * vkp - s * vkq;
                    vk[q - 1] = s * vkp + c * vkq;
                }
                rotated = true;
            }
        // A sweep with no rotation changes nothing more; at most 100 sweeps are made in any case.
        if (!rotated) break;
    }

    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    // The sort is stable, so equal eigenvalues keep their original column order.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return a(x, x) > a(y, y); });
    JacobiEigenResult r{Vector(n), Matrix(n, n)};
    for (int k = 1; k <= n; ++k) {
        const int from = order[static_cast<std::size_t>(k - 1)];
        r.values(k) = a(from, from);
        for (int i = 1; i <= n; ++i) r.vectors(i, k) = v(i, from);
    }
    return r;
}

namespace {

// The lower-triangular L with W = L L', or false when a pivot is not clearly
// positive (W singular or nearly so).
bool cholesky(const Matrix& W, Matrix& L)
{
    const int n = W.rows();
    L = Matrix(n, n);
    for (int j = 1; j <= n; ++j) {
        // The pivot is accumulated in long double.
        long double d = W(j, j);
        for (int k = 1; k < j; ++k) d -= static_cast<long double>(L(j, k)) * L(j, k);
        // A pivot must be positive and clearly above the tolerance relative to its own diagonal
        // element. For W = [[1, 1], [1, 1]] the second pivot is 1 − 1 = 0, so false is returned.
        if (!(W(j, j) > 0) || !(d > W(j, j) * kSingularTolerance)) return false;
        const double ljj = static_cast<double>(std::sqrt(d));
        L(j, j) = ljj;
        for (int i = j + 1; i <= n; ++i) {
            long double s = W(i, j);
            for (int k = 1; k < j; ++k) s -= static_cast<long double>(L(i, k)) * L(j, k);
            L(i, j) = static_cast<double>(s / ljj);
        }
    }
    return true;
}

// X := L^-1 M (forward substitution, column by column).
Matrix solveLower(const Matrix& L, const Matrix& M)
{
    const int n = L.rows();
    Matrix X(n, M.cols());
    for (int c = 1; c <= M.cols(); ++c)
        for (int i = 1; i <= n; ++i) {
            long double s = M(i, c);
            for (int k = 1; k < i; ++k) s -= static_cast<long double>(L(i, k)) * X(k, c);
            // Forward substitution: row i uses the rows of X already solved above it, for each
            // column of M on its own.
            X(i, c) = static_cast<double>(s / L(i, i));
        }
    return X;
}

// X := L'^-1 M (back substitution).
Matrix solveUpperTransposed(const Matrix& L, const Matrix& M)
{
    const int n = L.rows();
    Matrix X(n, M.cols());
    for (int c = 1; c <= M.cols(); ++c)
        for (int i = n; i >= 1; --i) {
            long double s = M(i, c);
            // L(k, i) read as L′(i, k), so the transpose is never built; rows are solved from n
            // up.
            for (int k = i + 1; k <= n; ++k) s -= static_cast<long double>(L(k, i)) * X(k, c);
            X(i, c) = static_cast<double>(s / L(i, i));
        }
    return X;
}

} // namespace

GeneralEigen GeneralSymmetricEigen(const Matrix& B, const Matrix& W)
{
    if (B.rows() != B.cols() || W.rows() != W.cols() || B.rows() != W.rows())
        throw MatrixSizeError("eigen problem of a " + sizeText(B) + " and a " + sizeText(W) + " matrix");
    const int n = B.rows();
    GeneralEigen r;
    const ScaledInverseRoot root = ScaledInverseSquareRoot(W);
    Matrix L;
    // Cholesky is used only when ScaledInverseRoot does not report W singular and every pivot
    // passes; otherwise the scaled-root path handles W.
    if (!root.singular() && cholesky(W, L)) {
        // C = L^-1 B L^-T, symmetric; v = L^-T y.
        const Matrix X = solveLower(L, B);                             // L^-1 B
        const Matrix C = MatTranspose(solveLower(L, MatTranspose(X))); // (L^-1 (L^-1 B)')' = L^-1 B L^-T
        const JacobiEigenResult e = JacobiEigen(C);
        r.values = e.values;
        // With C y = λ y, v = L^−T y satisfies B v = λ W v, and the v come out W-orthonormal.
        r.vectors = solveUpperTransposed(L, e.vectors);
    } else {
        // W singular (or nearly so at its own scale): C = S' B S on the
        // directions kept, v = S y; the directions left out get root 0.
        r.singular = root.singular();
        r.constant = root.constant;
        r.directions = root.directions;
        // C is rank × rank; eigenvectors are mapped back through S to the full n variables.
        const Matrix C = MatMultiply(MatMultiply(MatTranspose(root.S), B), root.S);
        const JacobiEigenResult e = JacobiEigen(C);
        const Matrix v = MatMultiply(root.S, e.vectors);
        r.values = Vector(n);
        r.vectors = Matrix(n, n);
        // Only C.rows() roots and vectors are filled, one per direction kept.
        for (int k = 1; k <= C.rows(); ++k) {
            r.values(k) = e.values(k);
            for (int i = 1; i <= n; ++i) r.vectors(i, k) = v(i, k);
        }
    }
    // The trace is summed over all n values in long double.
    long double trace = 0;
    for (int k = 1; k <= n; ++k) trace += r.values(k);
    r.trace = static_cast<double>(trace);
    return r;
}

} // namespace analysis
