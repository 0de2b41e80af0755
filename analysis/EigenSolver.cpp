/*
 * Computes the leading eigenpairs of a square matrix one at a time. ComputeEigenvectors divides
 * the matrix by its largest magnitude and runs powerIteration on the current matrix. It then
 * deflates the matrix by removing the row and column where the found eigenvector is largest,
 * keeping each deflation as a Step. undo replays the kept steps backwards to turn an eigenvector
 * of a smaller matrix into one of the full matrix. Once two rows remain, the last two pairs come
 * from a closed form, and every result is then normalised and scaled back.
 */
#include "analysis/EigenSolver.h"

#include "analysis/CpuDispatch.h"

#include "foundation/HugeArrays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace analysis {

namespace {

constexpr double Zero = 1e-15;

using Vector = std::vector<double>;

// A square matrix, row by row.
struct Square {
    std::size_t size = 0;
    Vector cells;
    double at(std::size_t i, std::size_t j) const { return cells[i * size + j]; }
};

// The component of largest magnitude, sign kept; scanning from the last to
// the first and taking a later one only when strictly larger, so the highest
// position wins ties.
double largestFromEnd(const Vector& v)
{
    // Starts at 0, so an all-zero vector gives 0, which callers test before dividing. For {-3, 1,
    // 3} the scan meets 3 first, and -3 is not strictly larger, so 3 is returned; largestPosition
    // gives position 0 for the same vector.
    double best = 0;
    for (std::size_t i = v.size(); i-- > 0;)
        if (std::abs(v[i]) > std::abs(best)) best = v[i];
    return best;
}

// Position of the largest |v_i|, the first on ties.
std::size_t largestPosition(const Vector& v)
{
    std::size_t at = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (std::abs(v[i]) > std::abs(v[at])) at = i;
    return at;
}

// y := M x for a square matrix of `size` rows. The sums run in four lanes
// (GCC's generic vectors, one AVX2 or two SSE2 registers, the same result on
// either) added in a fixed order.
using V4 = double __attribute__((vector_size(32)));

// With size 6, columns 0..3 go through the vector lanes and columns 4 and 5 are added to lanes 0
// and 1, so the order of additions depends only on size. memcpy loads the doubles with no
// alignment demand.
[[gnu::always_inline]] inline void matrixTimesBody(const double* m, const double* x, double* y, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const double* row = m + i * size;
        V4 acc{};
        std::size_t j = 0;
        for (; j + 4 <= size; j += 4) {
            V4 a, b;
            std::memcpy(&a, row + j, sizeof a);
            std::memcpy(&b, x + j, sizeof b);
            acc += a * b;
        }
        for (std::size_t l = 0; j < size; ++j, ++l) acc[l] += row[j] * x[j];
        y[i] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }
}

LEXITRAK_AVX2_CLONES(matrixTimes, (const double* m, const double* x, double* y, std::size_t size), (m, x, y, size))

struct Power {
    double value = 0;
    Vector vector;
    int iterations = 0;
    bool failed = false; // no convergence
};

// Multiplies and renormalises until no component moves by more than tolerance, maxIter runs out or
// a stop is requested. Every third iteration, the vector about to be multiplied is replaced by
// Aitken's extrapolation of the three saved vectors. `pair` only labels progress reports.
Power powerIteration(const Square& m, const Vector& guess, double tolerance, int maxIter, int pair,
                     const EigenFeedback& feedback)
{
    const std::size_t size = m.size;
    Power result;
    Vector old = guess;
    if (size == 1) {
        result.value = m.cells[0];
        result.vector = old;
        return result;
    }
    // Scaled so that its largest component, the last one on ties, is 1. The ramp 1, 1.25, 1.5,
    // 1.75 is divided by 1.75; a zero guess is left as it is.
    double value = largestFromEnd(old);
    if (std::abs(value) > 0)
        for (double& x : old) x /= value;
    // The saved vectors of the last three iterations; the first Aitken step
    // starts from the normalised guess.
    Vector saved[3] = {old, Vector(size, 0.0), Vector(size, 0.0)};
    bool found = false;
    int iter = 0;
    Vector next(size);
    while (iter < maxIter && !found && !(feedback.stopRequested && feedback.stopRequested())) {
        ++iter;
        if (iter % 5 == 0 && feedback.progress) feedback.progress(pair, iter);
        // At iteration 3 the slots hold the normalised guess and the results of iterations 1 and
        // 2; at iteration 6 they hold those of iterations 3, 4 and 5, because each result goes to
        // slot iter % 3. A component whose second difference is below Zero keeps saved[0]'s value
        // rather than being divided by it.
        if (iter % 3 == 0) {
            old = saved[0];
            for (std::size_t i = 0; i < size; ++i) {
                const double d = saved[2][i] - 2 * saved[1][i] + saved[0][i];
                if (std::abs(d) > Zero) {
                    const double step = saved[1][i] - saved[0][i];
                    old[i] = saved[0][i] - step * step / d;
                }
            }
        }
        matrixTimes(m.cells.data(), old.data(), next.data(), size);
        value = largestFromEnd(next);
        if (std::abs(value) < Zero) {
            value = 0;
            found = true;
        } else {
            // Convergence needs every component of the normalised product to be within tolerance
            // of the vector just multiplied; the eigenvalue estimate is the product's largest
            // component.
            found = true;
            for (std::size_t i = 0; i < size; ++i) {
                next[i] /= value;
                if (std::abs(old[i] - next[i]) > tolerance) found = false;
            }
            old = next;
        }
        saved[iter % 3] = next;
    }
    result.value = value;
    result.vector = old;
    result.iterations = iter;
    // Only running out of iterations counts as failure; a stop request ends the loop unconverged
    // with failed false.
    result.failed = iter >= maxIter && !found;
    return result;
}

struct Step {
    double value;      // the eigenvalue found at this step
    Vector vector;     // its eigenvector in the step's dimension
    std::size_t row;   // the row (and column) removed
    Vector multiplier; // row r / y_r
};

// Expresses an eigenvector of a deflated matrix in the full dimension.
Vector undo(Vector y, double value, const std::deque<Step>& steps, std::size_t before)
{
    for (std::size_t t = before; t-- > 0;) {
        const Step& s = steps[t];
        y.insert(y.begin() + static_cast<std::ptrdiff_t>(s.row), 0.0);
        double dot = 0;
        for (std::size_t i = 0; i < y.size(); ++i) dot += s.multiplier[i] * y[i];
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = (value - s.value) * y[i] + dot * s.vector[i];
    }
    return y;
}

} // namespace

EigenResult ComputeEigenvectors(std::vector<double> a, int n, double tolerance, int maxIter, int numEigen,
                                const EigenFeedback& feedback)
{
    EigenResult result;
    const int k = numEigen;
    // The outputs are sized before the checks, so a valid pair count gets zero-filled values and
    // vectors even when a later check fails. For example, n = 3, k = 2 and tolerance 0 give two
    // zeros with error Tolerance.
    if (k >= 1 && k <= std::max(n, 0)) {
        result.values.assign(static_cast<std::size_t>(k), 0.0);
        result.vectors.assign(static_cast<std::size_t>(k), Vector(static_cast<std::size_t>(n), 0.0));
        result.iterations.assign(static_cast<std::size_t>(k), 0);
    }
    if (n < 1) result.error = EigenError::Dimension;
    else if (k < 1 || k > n) result.error = EigenError::PairCount;
    else if (maxIter < 1) result.error = EigenError::Iterations;
    else if (!(tolerance > 0)) result.error = EigenError::Tolerance;
    if (result.error != EigenError::None || a.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n))
        return result;

    const auto N = static_cast<std::size_t>(n);
    double scale = 0;
    for (std::size_t i = 0; i < N * N; ++i) scale = std::max(scale, std::abs(a[i]));
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    for (double& x : a) x /= scale;
    Square m{N, std::move(a)};

    if (n == 1) {
        result.values[0] = m.cells[0] * scale;
        result.vectors[0] = {1.0};
        return result;
    }

    // The start vector: a gentle ramp rather than all ones, which a
    // double-centred matrix (the classical start's) sends straight to 0, so
    // that its leading pair would never be found.
    Vector guess(N);
    for (std::size_t i = 0; i < N; ++i) guess[i] = 1.0 + static_cast<double>(i) / static_cast<double>(N);
    std::deque<Step> steps;
    int found = 0;
    EigenError error = EigenError::None;
    const auto stopped = [&] { return feedback.stopRequested && feedback.stopRequested(); };
    // Power iteration runs only while more than two rows would remain. For n = 5 that gives at
    // most three pairs, leaving a 2 x 2 matrix, or fewer if k is smaller.
    while (found < n - 2 && found < k && error == EigenError::None && !stopped()) {
        ++found;
        const std::size_t size = m.size;
        Power p = powerIteration(m, Vector(guess.begin(), guess.begin() + static_cast<std::ptrdiff_t>(size)), tolerance,
                                 maxIter, found, feedback);
        if (p.failed) error = EigenError::PairCount;
        // w is row r divided by y_r, so y w^T matches the matrix in row r. The deflated matrix
        // therefore has a zero row r, which is dropped along with its column.
        const std::size_t r = largestPosition(p.vector);
        Vector w(size, 0.0);
        if (std::abs(p.vector[r]) > 0)
            for (std::size_t j = 0; j < size; ++j) w[j] = m.at(r, j) / p.vector[r];
        if (size > 2) {
            // A - y w^T without row and column r, in place.
            std::size_t to = 0;
            for (std::size_t i = 0; i < size; ++i) {
                if (i == r) continue;
                for (std::size_t j = 0; j < size; ++j)
                    if (j != r) m.cells[to++] = m.at(i, j) - p.vector[i] * w[j];
            }
            m.size = size - 1;
            m.cells.resize(m.size * m.size);
        }
        const auto at = static_cast<std::size_t>(found - 1);
        result.values[at] = p.value;
        // Mapped back through the earlier steps only. The step for this pair is pushed afterwards,
        // so it applies to the later pairs alone.
        result.vectors[at] = undo(p.vector, p.value, steps, steps.size());
        result.iterations[at] = p.iterations;
        steps.push_back({p.value, std::move(p.vector), r, std::move(w)});
    }
    if (error != EigenError::None) {
        error = EigenError::DeflationFailed;
    } else if (found == n - 2 && found < k && m.size == 2) {
        // The last two from the remaining 2 x 2 matrix.
        const double A = m.cells[0], B = m.cells[1], C = m.cells[2], D = m.cells[3];
        // Reached only when the loop stopped at n - 2 pairs with more still wanted. For n = 2 the
        // loop never runs and both pairs come from here; a stop request leaves found below n - 2
        // and skips this.
        double v1 = 0, v2 = 0;
        Vector y1, y2;
        const bool bZero = std::abs(B) < Zero;
        const bool cZero = std::abs(C) < Zero;
        if (bZero && cZero) {
            v1 = D;
            y1 = {0, 1};
            v2 = A;
            y2 = {1, 0};
        } else if (cZero) {
            v1 = A;
            y1 = {1, 0};
            v2 = D;
            y2 = std::abs(A - D) < Zero ? y1 : Vector{B / (D - A), 1};
        } else if (bZero) {
            v1 = D;
            y1 = {0, 1};
            v2 = A;
            y2 = std::abs(A - D) < Zero ? y1 : Vector{1, C / (A - D)};
        } else {
            const double disc = (A + D) * (A + D) - 4 * (A * D - B * C);
            if (disc < -Zero) {
                error = EigenError::Complex;
            } else {
                if (std::abs(disc) < Zero) v1 = v2 = (A + D) / 2;
                else {
                    // The eigenvectors come from the first row, (A - v) x + B y = 0 with x = 1.
                    // For A = D = 2 and B = C = 1: disc 4, v1 = 1, v2 = 3, y1 = (1, -1), y2 = (1,
                    // 1). The swap below puts 3 first.
                    v1 = ((A + D) - std::sqrt(disc)) / 2;
                    v2 = (A + D) - v1;
                }
                y1 = {1, (v1 - A) / B};
                y2 = {1, (v2 - A) / B};
            }
        }
        if (error == EigenError::None) {
            // Leading pairs first, as the power iteration finds them.
            if (std::abs(v2) > std::abs(v1)) {
                std::swap(v1, v2);
                std::swap(y1, y2);
            }
            const double values[2] = {v1, v2};
            const Vector* vectors[2] = {&y1, &y2};
            for (int q = 0; q < 2 && found < k; ++q) {
                ++found;
                const auto at = static_cast<std::size_t>(found - 1);
                result.values[at] = values[q];
                result.vectors[at] = undo(*vectors[q], values[q], steps, steps.size());
            }
        }
    }
    result.error = error;

    // Each vector ends with its largest-magnitude component, the first on ties, exactly 1; the
    // zero vector of a pair not found stays zero. The values are multiplied back because the
    // eigenvalues of a / scale are those of a divided by scale.
    for (std::size_t j = 0; j < result.vectors.size(); ++j) {
        Vector& v = result.vectors[j];
        const double big = v.empty() ? 0 : v[largestPosition(v)];
        if (std::abs(big) > Zero)
            for (double& x : v) x /= big;
        result.values[j] *= scale;
    }
    return result;
}

// Reads the leading n x n block, where n is the smaller of A's row and column counts, so a 3 x 4
// matrix gives 3 x 3. It writes only the pairs that were computed and that fit both Values and
// Vectors' columns, each column clipped to Vectors' rows.
void ComputeEigenvectors(const T2dMatrix& A, T2dMatrix& Vectors, THugeDoubleArray& Values, double Tolerance,
                         int MaxIter, int NumEigen, const EigenFeedback& feedback)
{
    const int n = std::min(A.Rows(), A.Cols());
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            a[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)] =
                A.Get(i, j);
    const EigenResult r = ComputeEigenvectors(std::move(a), n, Tolerance, MaxIter, NumEigen, feedback);
    const int pairs = std::min({static_cast<int>(r.values.size()), Values.Count(), Vectors.Cols()});
    for (int j = 1; j <= pairs; ++j) {
        Values.Put(j, r.values[static_cast<std::size_t>(j - 1)]);
        const auto& v = r.vectors[static_cast<std::size_t>(j - 1)];
        for (int i = 1; i <= std::min(Vectors.Rows(), static_cast<int>(v.size())); ++i)
            Vectors.Put(i, j, v[static_cast<std::size_t>(i - 1)]);
    }
}

} // namespace analysis
