/*
 * Computes all eigenpairs of a symmetric matrix in three passes sharing one matrix z.
 * HouseholderTridiagonalize overwrites it with the accumulated reflections and fills d and e,
 * TridiagonalQL rotates its columns while driving e to zero, and SortRootsAscending reorders its
 * columns with d. The passes must run in that order on the same d, e and z, as SymmetricEigen does
 * on a copy.
 */
#include "analysis/TridiagonalEigen.h"

#include <cmath>
#include <utility>

namespace analysis {

void HouseholderTridiagonalize(SquareMatrix& z, std::vector<double>& d, std::vector<double>& e)
{
    const int n = z.order();
    d.assign(static_cast<std::size_t>(n) + 1, 0.0);
    e.assign(static_cast<std::size_t>(n) + 1, 0.0);
    if (n < 1) return;
    if (n == 1) {
        d[1] = z(1, 1);
        z(1, 1) = 1;
        return;
    }

    // Rows are reduced from the last upward; row i's first i-1 entries are divided by the sum of
    // their magnitudes to keep h in range, and an all-zero row gets no reflection.
    for (int i = n; i >= 2; --i) {
        const int l = i - 1;
        double h = 0;
        if (l > 1) {
            double scale = 0;
            for (int k = 1; k <= l; ++k) scale += std::fabs(z(i, k));
            if (scale == 0) {
                e[i] = z(i, l);
            } else {
                for (int k = 1; k <= l; ++k) {
                    z(i, k) /= scale;
                    h += z(i, k) * z(i, k);
                }
                double f = z(i, l);
                // g takes the sign opposite to f, so f - g adds magnitudes instead of cancelling.
                double g = f >= 0 ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                z(i, l) = f - g;
                f = 0;
                // e[1..l] holds scratch values here; the reflection vector stays in row i, and
                // divided by h in column i, for the accumulation below.
                for (int j = 1; j <= l; ++j) {
                    z(j, i) = z(i, j) / h;
                    g = 0;
                    for (int k = 1; k <= j; ++k) g += z(j, k) * z(i, k);
                    for (int k = j + 1; k <= l; ++k) g += z(k, j) * z(i, k);
                    e[j] = g / h;
                    f += e[j] * z(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 1; j <= l; ++j) {
                    f = z(i, j);
                    g = e[j] - hh * f;
                    e[j] = g;
                    for (int k = 1; k <= j; ++k) z(j, k) -= f * e[k] + g * z(i, k);
                }
            }
        } else {
            e[i] = z(i, l);
        }
        // d[i] keeps h for now: zero marks a row without reflection, which the accumulation loop
        // skips.
        d[i] = h;
    }

    d[1] = 0;
    e[1] = 0;
    // Builds the orthogonal matrix from the stored reflections, and only then moves each diagonal
    // entry into d.
    for (int i = 1; i <= n; ++i) {
        const int l = i - 1;
        if (d[i] != 0) {
            for (int j = 1; j <= l; ++j) {
                double g = 0;
                for (int k = 1; k <= l; ++k) g += z(i, k) * z(k, j);
                for (int k = 1; k <= l; ++k) z(k, j) -= g * z(k, i);
            }
        }
        d[i] = z(i, i);
        z(i, i) = 1;
        for (int j = 1; j <= l; ++j) {
            z(j, i) = 0;
            z(i, j) = 0;
        }
    }
}

bool TridiagonalQL(std::vector<double>& d, std::vector<double>& e, SquareMatrix& z, int maxIterations)
{
    const int n = z.order();
    if (n < 2) return true;
    // Shifts e down so that e[i] couples d[i] and d[i+1]; e[n] = 0 closes the matrix.
    for (int i = 2; i <= n; ++i) e[i - 1] = e[i];
    e[n] = 0;

    for (int l = 1; l <= n; ++l) {
        int iterations = 0;
        for (;;) {
            int m = l;
            for (; m <= n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                // e[m] counts as zero when adding it leaves |d[m]| + |d[m+1]| unchanged, splitting
                // the matrix there; m == l means d[l] is already an eigenvalue.
                if (std::fabs(e[m]) + dd == dd) break;
            }
            if (m == l) break;
            // The count restarts for each l, so the limit applies per eigenvalue.
            if (++iterations > maxIterations) return false;

            // The shift comes from the 2 x 2 block at l; r takes g's sign so the denominator does
            // not cancel.
            double g = (d[l + 1] - d[l]) / (2 * e[l]);
            double r = std::sqrt(g * g + 1);
            g = d[m] - d[l] + e[l] / (g >= 0 ? g + std::fabs(r) : g - std::fabs(r));
            double s = 1, c = 1, p = 0;
            for (int i = m - 1; i >= l; --i) {
                double f = s * e[i];
                const double b = c * e[i];
                if (f == 0 && g == 0) {
                    // Nothing to rotate: the identity.
                    c = 1;
                    s = 0;
                    e[i + 1] = 0;
                } else if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = std::sqrt(c * c + 1);
                    e[i + 1] = f * r;
                    s = 1 / r;
                    c *= s;
                } else {
                    s = f / g;
                    r = std::sqrt(s * s + 1);
                    e[i + 1] = g * r;
                    c = 1 / r;
                    s *= c;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                // The same rotation on columns i and i+1 of z keeps the columns the eigenvectors
                // of the current d.
                for (int k = 1; k <= n; ++k) {
                    f = z(k, i + 1);
                    z(k, i + 1) = s * z(k, i) + c * f;
                    z(k, i) = c * z(k, i) - s * f;
                }
            }
            d[l] -= p;
            e[l] = g;
            e[m] = 0;
        }
    }
    return true;
}

void SortRootsAscending(std::vector<double>& d, SquareMatrix& z)
{
    const int n = z.order();
    for (int i = 1; i <= n - 1; ++i) {
        int k = i;
        for (int j = i + 1; j <= n; ++j)
            if (d[j] < d[k]) k = j;
        // Strict < keeps the first of equal roots; d = 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3,
        // the columns moving along.
        if (k == i) continue;
        std::swap(d[i], d[k]);
        for (int row = 1; row <= n; ++row) std::swap(z(row, i), z(row, k));
    }
}

SymmetricEigenResult SymmetricEigen(const SquareMatrix& s, int maxIterations)
{
    SymmetricEigenResult result;
    result.vectors = s;
    std::vector<double> e;
    HouseholderTridiagonalize(result.vectors, result.roots, e);
    result.ok = TridiagonalQL(result.roots, e, result.vectors, maxIterations);
    // Roots are sorted only after QL succeeds; on failure they stay as QL left them.
    if (result.ok) SortRootsAscending(result.roots, result.vectors);
    return result;
}

} // namespace analysis
