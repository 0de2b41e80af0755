#include "analysis/SubspaceIteration.h"

#include "analysis/CpuDispatch.h"
#include "analysis/MatrixRoutines.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace analysis {

namespace {

// An n x p block of vectors, row by row (the p components of one row side by
// side, so that the product with the matrix streams through it once).
struct Block {
    std::size_t n = 0, p = 0;
    std::vector<double> cells;
    Block(std::size_t rows, std::size_t cols) : n(rows), p(cols), cells(rows * cols, 0.0) {}
    double& at(std::size_t i, std::size_t c) { return cells[i * p + c]; }
    double at(std::size_t i, std::size_t c) const { return cells[i * p + c]; }
};

// Z := A Q. Each sum runs in row order, so the result does not depend on how
// the compiler vectorises across the block's columns.
[[gnu::always_inline]] inline void multiplyBody(const double* a, const Block& q, Block& z)
{
    const std::size_t n = q.n, p = q.p;
    std::vector<double> acc(p);
    for (std::size_t i = 0; i < n; ++i) {
        std::fill(acc.begin(), acc.end(), 0.0);
        const double* row = a + i * n;
        const double* qj = q.cells.data();
        for (std::size_t j = 0; j < n; ++j, qj += p) {
            const double aij = row[j];
            for (std::size_t c = 0; c < p; ++c) acc[c] += aij * qj[c];
        }
        std::copy(acc.begin(), acc.end(), z.cells.begin() + static_cast<std::ptrdiff_t>(i * p));
    }
}

LEXITRAK_AVX2_CLONES(multiply, (const double* a, const Block& q, Block& z), (a, q, z))

double columnDot(const Block& x, std::size_t a, const Block& y, std::size_t b)
{
    double s = 0;
    for (std::size_t i = 0; i < x.n; ++i) s += x.at(i, a) * y.at(i, b);
    return s;
}

// Uniform in [-1, 1) from the generator's raw output, the same on every platform.
void fillRandom(Block& x, std::size_t c, std::mt19937& rng)
{
    for (std::size_t i = 0; i < x.n; ++i) x.at(i, c) = 2.0 * (static_cast<double>(rng()) / 4294967296.0) - 1.0;
}

// Orthonormalises the columns of x in place by modified Gram-Schmidt, run
// twice for each column; a column that (nearly) lies in the span of the ones
// before it is replaced by a random vector made orthogonal to them.
void orthonormalise(Block& x, std::mt19937& rng)
{
    for (std::size_t c = 0; c < x.p; ++c) {
        for (int attempt = 0;; ++attempt) {
            const double before = std::sqrt(columnDot(x, c, x, c));
            for (int pass = 0; pass < 2; ++pass)
                for (std::size_t d = 0; d < c; ++d) {
                    const double h = columnDot(x, d, x, c);
                    for (std::size_t i = 0; i < x.n; ++i) x.at(i, c) -= h * x.at(i, d);
                }
            const double norm = std::sqrt(columnDot(x, c, x, c));
            if (norm > 1e-10 * before && norm > 0) {
                for (std::size_t i = 0; i < x.n; ++i) x.at(i, c) /= norm;
                break;
            }
            if (attempt > 10) { // cannot happen while c < n; leave a zero column
                for (std::size_t i = 0; i < x.n; ++i) x.at(i, c) = 0;
                break;
            }
            fillRandom(x, c, rng);
        }
    }
}

// out := x S for the p x p matrix S (1-based).
void rotate(const Block& x, const Matrix& s, Block& out)
{
    for (std::size_t i = 0; i < x.n; ++i)
        for (std::size_t c = 0; c < x.p; ++c) {
            double t = 0;
            for (std::size_t d = 0; d < x.p; ++d) t += x.at(i, d) * s(static_cast<int>(d) + 1, static_cast<int>(c) + 1);
            out.at(i, c) = t;
        }
}

} // namespace

SubspaceResult LeadingSymmetricEigenpairs(const std::vector<double>& a, int n, int numEigen, double tolerance,
                                          int maxIter, const SubspaceFeedback& feedback)
{
    SubspaceResult result;
    if (n < 1 || a.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return result;
    const int k = std::clamp(numEigen, 1, n);
    const auto N = static_cast<std::size_t>(n);
    // Every value finite, and the largest one in magnitude.
    double largestCell = 0;
    for (std::size_t i = 0; i < N * N; ++i) {
        if (!std::isfinite(a[i])) {
            result.error = "The matrix holds a value that is not a finite number (row " + std::to_string(i / N + 1) +
                           ", column " + std::to_string(i % N + 1) + ": " + std::to_string(a[i]) + ").";
            return result;
        }
        largestCell = std::max(largestCell, std::abs(a[i]));
    }
    // Far from 1, the products and the squared residuals would overflow or
    // underflow: iterate on the matrix times 2^-e (exact), scale the roots back.
    int exponent = 0;
    std::vector<double> scaled;
    if (largestCell > 0 && (largestCell > 0x1p+200 || largestCell < 0x1p-200)) {
        std::frexp(largestCell, &exponent);
        scaled.resize(N * N);
        for (std::size_t i = 0; i < N * N; ++i) scaled[i] = std::ldexp(a[i], -exponent);
    }
    const double* cells = scaled.empty() ? a.data() : scaled.data();
    const auto K = static_cast<std::size_t>(k);
    const std::size_t p = std::min(K + 2, N);
    maxIter = std::max(maxIter, 1);

    std::mt19937 rng(20260101u);
    Block q(N, p), z(N, p), v(N, p), w(N, p);
    for (std::size_t c = 0; c < p; ++c) fillRandom(q, c, rng);
    orthonormalise(q, rng);

    std::vector<double> theta(p, 0.0);
    // Added to the diagonal while iterating. The block takes the roots of
    // largest magnitude; when negative ones crowd out the wanted positive
    // ones, the shift moves the spectrum up so that the largest roots also
    // become the largest in magnitude. The most negative Ritz value is never
    // below the most negative root, so the shift never overshoots.
    double shift = 0;
    for (int it = 1;; ++it) {
        multiply(cells, q, z);
        if (shift != 0)
            for (std::size_t c = 0; c < z.cells.size(); ++c) z.cells[c] += shift * q.cells[c];
        // The projected matrix Q' (A + shift) Q, symmetric by construction.
        Matrix h(static_cast<int>(p), static_cast<int>(p));
        for (std::size_t r = 0; r < p; ++r)
            for (std::size_t c = r; c < p; ++c) {
                const double t = 0.5 * (columnDot(q, r, z, c) + columnDot(q, c, z, r));
                h(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = t;
                h(static_cast<int>(c) + 1, static_cast<int>(r) + 1) = t;
            }
        const JacobiEigenResult small = JacobiEigen(h); // values descending
        for (std::size_t c = 0; c < p; ++c) theta[c] = small.values(static_cast<int>(c) + 1) - shift;
        rotate(q, small.vectors, v); // the Ritz vectors
        rotate(z, small.vectors, w); // (A + shift) times them

        double largest = 0;
        for (double t : theta) largest = std::max(largest, std::abs(t));
        const double limit = tolerance * largest;
        int firstOpen = 0; // 1-based; 0 when all wanted pairs have converged
        for (std::size_t c = 0; c < K && firstOpen == 0; ++c) {
            const double shifted = theta[c] + shift;
            double r2 = 0;
            for (std::size_t i = 0; i < N; ++i) {
                const double t = w.at(i, c) - shifted * v.at(i, c);
                r2 += t * t;
            }
            if (std::sqrt(r2) > limit) firstOpen = static_cast<int>(c) + 1;
        }
        result.iterations = it;
        result.converged = firstOpen == 0;
        result.stopped = !result.converged && feedback.stopRequested && feedback.stopRequested();
        if (result.converged || result.stopped || it >= maxIter) break;
        if (feedback.progress && it % 5 == 0) feedback.progress(firstOpen, it);
        // Negative roots larger in magnitude than the k-th largest fill every
        // spare place of the block: shift (the block itself then holds the
        // whole space when p == n, and needs none).
        if (p < N) {
            const double kth = std::max(theta[K - 1], 0.0);
            std::size_t crowding = 0;
            for (std::size_t c = K; c < p; ++c)
                if (theta[c] < 0 && -theta[c] > kth) ++crowding;
            if (crowding >= p - K) shift = -theta[p - 1];
        }
        // The next block: (A + shift) times the Ritz vectors, orthonormalised.
        std::swap(q, w);
        orthonormalise(q, rng);
    }

    result.values.assign(theta.begin(), theta.begin() + static_cast<std::ptrdiff_t>(K));
    for (double& value : result.values) value = std::ldexp(value, exponent);
    if (std::any_of(result.values.begin(), result.values.end(), [](double v) { return !std::isfinite(v); })) {
        result.error = "An eigenvalue is too large to hold in a double: the matrix's values are too large.";
        result.converged = false;
    }
    result.vectors.assign(K, std::vector<double>(N, 0.0));
    for (std::size_t c = 0; c < K; ++c) {
        double biggest = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (std::abs(v.at(i, c)) > std::abs(biggest)) biggest = v.at(i, c);
        if (theta[c] == 0 || biggest == 0) continue;
        for (std::size_t i = 0; i < N; ++i) result.vectors[c][i] = v.at(i, c) / biggest;
    }
    return result;
}

} // namespace analysis
