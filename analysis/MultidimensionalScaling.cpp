#include "analysis/MultidimensionalScaling.h"

#include "analysis/ClusterFiles.h"
#include "analysis/CpuDispatch.h"
#include "analysis/SubspaceIteration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace analysis {

// ---- data -----------------------------------------------------------------------------

namespace {

// A value as "nan", "inf", "-inf" or in the shortest form that reads back.
std::string formatNumberText(double v)
{
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    for (int digits = 1; digits < 17; ++digits) {
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, v);
        if (std::strtod(shorter, nullptr) == v) return shorter;
    }
    return buf;
}

} // namespace

Dissimilarities::Dissimilarities(int n) : n_(std::max(0, n)), values_(n_ > 1 ? index(n_, 0) : 0, 0.0) {}

Dissimilarities Dissimilarities::fromUpperRows(int n, const std::vector<double>& values)
{
    Dissimilarities d(n);
    std::size_t at = 0;
    for (int i = 0; i < n && at < values.size(); ++i)
        for (int j = i + 1; j < n && at < values.size(); ++j) d.set(j, i, std::abs(values[at++]));
    return d;
}

std::string CheckDissimilarities(const Dissimilarities& delta)
{
    std::size_t p = 0;
    for (int i = 1; i < delta.items(); ++i)
        for (int j = 0; j < i; ++j, ++p) {
            const double v = delta.pairs()[p];
            if (std::isfinite(v) && std::abs(v) < kLargestDissimilarity) continue;
            const std::string pair = "The dissimilarity of items " + std::to_string(j + 1) + " and " +
                                     std::to_string(i + 1) + " (" + formatNumberText(v) + ")";
            if (!std::isfinite(v)) return pair + " is not a finite number: no map can be made of it.";
            return pair + " is too large: a map takes dissimilarities below 1E100.";
        }
    return {};
}

double Configuration::distance(int i, int j) const
{
    double sum = 0;
    for (int k = 0; k < dims; ++k) {
        const double t = at(i, k) - at(j, k);
        sum += t * t;
    }
    return std::sqrt(sum);
}

std::int32_t MapRandom::clockSeed()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                       std::chrono::system_clock::now().time_since_epoch().count();
    std::seed_seq mix{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    std::uint32_t out = 0;
    mix.generate(&out, &out + 1);
    std::int32_t seed;
    std::memcpy(&seed, &out, sizeof seed);
    return seed;
}

namespace {

// One pass over the pairs: distances of X, the stress sums against the
// disparities `dhat` (pair order, none negative), and the Guttman transform
// into `next` (sum over j of dhat/d (x_i - x_j), divided by n).
//
// The inner loop works on four pairs at a time in GCC's generic vectors, which
// compile to one AVX2 register or two SSE2 ones with the same lane-by-lane
// arithmetic, and the square root is a Newton iteration of multiplications
// (no divider): the same map comes out on every machine, and fast. The four
// lanes of each sum are added in a fixed order at the end of a row.
// These vectors never cross a call by value: everything taking them is
// inlined into this file's loops, and the lambdas take them by reference. A
// vector passed by value between the AVX2 copy of a loop and a function
// compiled without AVX would travel in a register on one side and in memory
// on the other (an unoptimised build of clang's did exactly that, and its
// maps came out as NaN).
#pragma GCC diagnostic ignored "-Wpsabi"
using V4 = double __attribute__((vector_size(32)));
using V4i = std::int64_t __attribute__((vector_size(32)));

[[gnu::always_inline]] inline V4 load4(const double* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store4(double* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// 1 / sqrt(x) for x > 0 to about 1e-11 relative: a bit-pattern first guess
// (within 3.5 %) and three Newton steps (each squares the error).
[[gnu::always_inline]] inline V4 inverseRoot(V4 x)
{
    V4i bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = V4i{} + 0x5FE6EB50C7B537A9 - (bits >> 1);
    V4 y;
    std::memcpy(&y, &bits, sizeof y);
    const V4 half = x * 0.5;
    for (int step = 0; step < 3; ++step) y = y * (1.5 - half * y * y);
    return y;
}

template <int D>
[[gnu::always_inline]] inline void fusedPassBodyDims(const std::vector<double>& dhat, const Configuration& x,
                                                     Configuration& next, double& num, double& den)
{
    const int n = x.items;
    const auto N = static_cast<std::size_t>(n);
    const std::size_t stride = N + 4; // room for a partial block at the end
    std::vector<double> cols(stride * D, 0.0), acc(stride * D, 0.0);
    for (std::size_t i = 0; i < N; ++i)
        for (int k = 0; k < D; ++k) cols[k * stride + i] = x.x[i * D + k];
    num = 0;
    den = 0;
    const double* h = dhat.data();
    for (int i = 1; i < n; ++i) {
        V4 xi[D], s[D];
        for (int k = 0; k < D; ++k) {
            xi[k] = V4{} + cols[k * stride + static_cast<std::size_t>(i)];
            s[k] = V4{};
        }
        V4 nm{}, dn{};
        const auto block = [&](std::size_t j, const V4& hv, const V4& valid) __attribute__((always_inline))
        {
            V4 diff[D];
            V4 sq{};
            for (int k = 0; k < D; ++k) {
                diff[k] = (xi[k] - load4(&cols[k * stride + j])) * valid;
                sq += diff[k] * diff[k];
            }
            const auto positive = sq > 0;
            const V4 safe = positive ? sq : V4{} + 1.0;
            const V4 r = inverseRoot(safe);
            const V4 d = positive ? safe * r : V4{};
            const V4 w = positive ? hv * r : V4{};
            const V4 t = d - hv;
            nm += t * t;
            dn += sq;
            for (int k = 0; k < D; ++k) {
                const V4 f = w * diff[k];
                s[k] += f;
                double* a = &acc[k * stride + j];
                store4(a, load4(a) - f);
            }
        };
        const auto I = static_cast<std::size_t>(i);
        std::size_t j = 0;
        // Two blocks at a time, so that their square roots overlap.
        for (; j + 8 <= I; j += 8) {
            block(j, load4(h + j), V4{} + 1.0);
            block(j + 4, load4(h + j + 4), V4{} + 1.0);
        }
        for (; j + 4 <= I; j += 4) block(j, load4(h + j), V4{} + 1.0);
        if (j < I) {
            // The last 1..3 pairs of the row: the other lanes see no distance
            // and no disparity, and add nothing.
            V4 hv{}, valid{};
            for (std::size_t l = 0; j + l < I; ++l) {
                hv[l] = h[j + l];
                valid[l] = 1.0;
            }
            block(j, hv, valid);
        }
        h += I;
        const auto total = [](const V4& v) __attribute__((always_inline)) { return (v[0] + v[1]) + (v[2] + v[3]); };
        num += total(nm);
        den += total(dn);
        for (int k = 0; k < D; ++k) acc[k * stride + I] += total(s[k]);
    }
    const double inv = n > 0 ? 1.0 / n : 0.0;
    for (std::size_t i = 0; i < N; ++i)
        for (int k = 0; k < D; ++k) next.x[i * D + k] = acc[k * stride + i] * inv;
}

[[gnu::always_inline]] inline void fusedPass2Body(const std::vector<double>& dhat, const Configuration& x,
                                                  Configuration& next, double& num, double& den)
{
    fusedPassBodyDims<2>(dhat, x, next, num, den);
}

[[gnu::always_inline]] inline void fusedPass3Body(const std::vector<double>& dhat, const Configuration& x,
                                                  Configuration& next, double& num, double& den)
{
    fusedPassBodyDims<3>(dhat, x, next, num, den);
}

LEXITRAK_AVX2_CLONES(fusedPass2,
                     (const std::vector<double>& dhat, const Configuration& x, Configuration& next, double& num,
                      double& den),
                     (dhat, x, next, num, den))

LEXITRAK_AVX2_CLONES(fusedPass3,
                     (const std::vector<double>& dhat, const Configuration& x, Configuration& next, double& num,
                      double& den),
                     (dhat, x, next, num, den))

void fusedPass(const std::vector<double>& dhat, const Configuration& x, Configuration& next, double& num, double& den)
{
    switch (x.dims) {
    case 2: fusedPass2(dhat, x, next, num, den); return;
    case 3: fusedPass3(dhat, x, next, num, den); return;
    default: throw std::invalid_argument("A map has 2 or 3 dimensions.");
    }
}

double stressOf(double num, double den) { return den > 0 ? std::sqrt(num / den) : 0.0; }

// Distances of X into d (pair order); returns the sum of their squares.
double distances(const Configuration& x, std::vector<double>& d)
{
    const int n = x.items;
    std::size_t p = 0;
    double den = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j, ++p) {
            d[p] = x.distance(i, j);
            den += d[p] * d[p];
        }
    return den;
}

// X := (1/n) sum_j w_ij (x_i - x_j), w in pair order.
void guttman(const std::vector<double>& w, Configuration& x)
{
    const int n = x.items;
    const int dims = x.dims;
    Configuration next(n, dims);
    std::size_t p = 0;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j, ++p) {
            if (w[p] == 0) continue;
            for (int k = 0; k < dims; ++k) {
                const double t = w[p] * (x.at(i, k) - x.at(j, k));
                next.at(i, k) += t;
                next.at(j, k) -= t;
            }
        }
    for (double& v : next.x) v /= n;
    x.x.swap(next.x);
}

void report(const ScalingFeedback& feedback, const std::string& text, bool paint)
{
    if (feedback.status) feedback.status(text, paint);
}

} // namespace

double Stress(const Dissimilarities& dhat, const Configuration& x)
{
    double num = 0, den = 0;
    std::size_t p = 0;
    for (int i = 1; i < x.items; ++i)
        for (int j = 0; j < i; ++j, ++p) {
            const double d = x.distance(i, j);
            num += (d - dhat.pairs()[p]) * (d - dhat.pairs()[p]);
            den += d * d;
        }
    return stressOf(num, den);
}

void PoolAdjacentViolators(std::vector<double>& y)
{
    // Blocks of pooled values: value and length. Equivalent to pooling
    // backwards at each violation, in one linear pass.
    std::vector<double> value;
    std::vector<std::size_t> length;
    value.reserve(y.size());
    length.reserve(y.size());
    for (double v : y) {
        double sum = v;
        std::size_t count = 1;
        while (!value.empty() && value.back() > sum / static_cast<double>(count)) {
            sum += value.back() * static_cast<double>(length.back());
            count += length.back();
            value.pop_back();
            length.pop_back();
        }
        value.push_back(sum / static_cast<double>(count));
        length.push_back(count);
    }
    std::size_t at = 0;
    for (std::size_t b = 0; b < value.size(); ++b)
        for (std::size_t c = 0; c < length[b]; ++c) y[at++] = value[b];
}

SmacofResult Smacof(const Dissimilarities& delta, Configuration& x, int maxIter, double tolerance, int decimals,
                    FitMode fit, bool animation, const ScalingFeedback& feedback)
{
    SmacofResult result;
    const int n = x.items;
    const std::size_t m = delta.pairCount();
    if (n < 2 || m == 0) return result;
    result.error = CheckDissimilarities(delta);
    if (!result.error.empty()) return result;
    const auto stop = [&] { return feedback.stopRequested && feedback.stopRequested(); };
    const auto afterIteration = [&](int k) {
        report(feedback, "Stress = " + formatFixed(result.stress, decimals) + "     Iteration = " + std::to_string(k),
               !animation && k % 5 == 0);
        if (feedback.display && (animation || k % 25 == 0)) feedback.display();
    };
    const auto done = [&](int k, double old) {
        return k >= maxIter || (k >= 2 && std::abs(old - result.stress) < tolerance) || stop();
    };

    if (fit == FitMode::None) {
        Configuration next(n, x.dims);
        double num = 0, den = 0;
        const auto& dhat = delta.pairs();
        if (std::any_of(dhat.begin(), dhat.end(), [](double v) { return v < 0; })) {
            result.error = "Negative DHat!";
            return result;
        }
        fusedPass(dhat, x, next, num, den);
        result.stress = stressOf(num, den);
        if (maxIter <= 0) return result;
        for (int k = 1;; ++k) {
            x.x.swap(next.x);
            const double old = result.stress;
            fusedPass(delta.pairs(), x, next, num, den);
            result.stress = stressOf(num, den);
            result.iterations = k;
            afterIteration(k);
            if (done(k, old)) break;
        }
        result.stopped = stop();
        return result;
    }

    // Isotonic fit: the pairs in the order of their dissimilarities (a stable
    // sort, once: the dissimilarities do not change), the distances in that
    // order fitted by pool-adjacent-violators.
    std::vector<std::uint32_t> order(m);
    std::iota(order.begin(), order.end(), 0u);
    const auto& dv = delta.pairs();
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return dv[a] < dv[b]; });
    std::vector<double> d(m), y(m);
    double den = distances(x, d);
    {
        double num = 0;
        for (std::size_t p = 0; p < m; ++p) num += (d[p] - dv[p]) * (d[p] - dv[p]);
        result.stress = stressOf(num, den);
    }
    if (maxIter <= 0) return result;
    for (int k = 1;; ++k) {
        for (std::size_t p = 0; p < m; ++p) y[p] = d[order[p]];
        PoolAdjacentViolators(y);
        double ss = 0;
        for (double v : y) ss += v * v;
        if (ss > 0) {
            const double f = std::sqrt(static_cast<double>(m)) / std::sqrt(ss);
            for (double& v : y) v *= f;
        }
        if (y.front() < 0) { // the smallest after the fit
            result.error = "Negative DHat!";
            return result;
        }
        // The Guttman weights dhat / d, in place of the distances.
        for (std::size_t p = 0; p < m; ++p) {
            double& cell = d[order[p]];
            cell = cell > 0 ? y[p] / cell : 0.0;
        }
        guttman(d, x);
        den = distances(x, d);
        double num = 0;
        for (std::size_t p = 0; p < m; ++p) {
            const double t = d[order[p]] - y[p];
            num += t * t;
        }
        const double old = result.stress;
        result.stress = stressOf(num, den);
        result.iterations = k;
        afterIteration(k);
        if (done(k, old)) break;
    }
    result.stopped = stop();
    return result;
}

void RandomStart(Configuration& x, MapRandom& random)
{
    for (int i = 0; i < x.items; ++i)
        for (int k = 0; k < x.dims; ++k) x.at(i, k) = 10 * random.next() - 5;
}

bool ClassicalStart(const Dissimilarities& delta, Configuration& x, int maxIter, double tolerance, MapRandom& random,
                    const ScalingFeedback& feedback)
{
    const int n = x.items;
    const auto N = static_cast<std::size_t>(n);
    std::vector<double> b(N * N, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double t = delta.get(i, j);
            b[static_cast<std::size_t>(i) * N + static_cast<std::size_t>(j)] = -0.5 * t * t;
        }
    std::vector<double> row(N, 0.0), col(N, 0.0);
    double total = 0;
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) {
            row[i] += b[i * N + j];
            col[j] += b[i * N + j];
            total += b[i * N + j];
        }
    const double nn = static_cast<double>(n);
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = 0; j < N; ++j) b[i * N + j] += -row[i] / nn - col[j] / nn + total / (nn * nn);

    // The two or three leading pairs by block iteration: the plain power
    // iteration with deflation stalls on the close leading roots these
    // matrices often have, and every product costs n^2.
    SubspaceFeedback eigen;
    eigen.stopRequested = feedback.stopRequested;
    eigen.progress = [&](int pair, int iteration) {
        report(feedback, "Dimension: " + std::to_string(pair) + "     Iteration: " + std::to_string(iteration), true);
        if (feedback.processEvents) feedback.processEvents();
    };
    const SubspaceResult r = LeadingSymmetricEigenpairs(b, n, x.dims, tolerance, maxIter, eigen);
    for (int k = 0; k < x.dims; ++k) {
        const bool found = static_cast<std::size_t>(k) < r.values.size() && r.values[static_cast<std::size_t>(k)] != 0;
        for (int i = 0; i < n; ++i)
            x.at(i, k) =
                found ? r.vectors[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] : 10 * random.next();
    }
    return !(feedback.stopRequested && feedback.stopRequested());
}

namespace {

// The denominator of a correlation: the square roots taken apart, since the
// product of two tiny variances (a map shrunk to a point, dissimilarities
// near the smallest doubles) falls to zero, and of two huge ones overflows.
double spreadProduct(double vx, double vy) { return std::sqrt(vx) * std::sqrt(vy); }

} // namespace

std::optional<double> MapCorrelation(const Dissimilarities& delta, const Configuration& x)
{
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    std::size_t p = 0;
    for (int i = 1; i < x.items; ++i)
        for (int j = 0; j < i; ++j, ++p) {
            const double a = delta.pairs()[p];
            const double d = x.distance(i, j);
            sx += a;
            sy += d;
            sxx += a * a;
            syy += d * d;
            sxy += a * d;
        }
    const double m = static_cast<double>(p);
    const double vx = m * sxx - sx * sx;
    const double vy = m * syy - sy * sy;
    // Relative to the sums: rounding leaves a tiny positive value for equal values.
    if (!(vx > 1e-12 * m * sxx) || !(vy > 1e-12 * m * syy)) return std::nullopt;
    const double r = (m * sxy - sx * sy) / spreadProduct(vx, vy);
    if (!std::isfinite(r)) return std::nullopt;
    return r;
}

std::string RSquaredText(std::optional<double> r, int decimals)
{
    return r ? formatFixed(*r * *r, decimals) : std::string("n/a");
}

// ---- the RSQ climb ----------------------------------------------------------------------

RsqClimb::RsqClimb(const Dissimilarities& delta, Configuration& x) : delta_(delta), x_(x)
{
    m_ = static_cast<double>(delta.pairCount());
    for (double v : delta.pairs()) {
        s_ += v;
        ss_ += v * v;
    }
    resync();
}

double RsqClimb::correlation(const Sums& s) const
{
    const double vx = m_ * ss_ - s_ * s_;
    const double vy = m_ * s.dd - s.d * s.d;
    if (!(vx > 1e-12 * m_ * ss_) || !(vy > 1e-12 * m_ * s.dd)) return -std::numeric_limits<double>::infinity();
    const double r = (m_ * s.sd - s_ * s.d) / spreadProduct(vx, vy);
    return std::isfinite(r) ? r : -std::numeric_limits<double>::infinity();
}

void RsqClimb::resync()
{
    const auto N = static_cast<std::size_t>(x_.items);
    stride_ = (N + 3) / 4 * 4;
    cols_.assign(stride_ * static_cast<std::size_t>(x_.dims), 0.0);
    for (std::size_t i = 0; i < N; ++i)
        for (int k = 0; k < x_.dims; ++k)
            cols_[static_cast<std::size_t>(k) * stride_ + i] = x_.at(static_cast<int>(i), k);
    row_.assign(stride_, 0.0);
    now_.assign(stride_, 0.0);
    sums_ = {};
    std::size_t p = 0;
    for (int i = 1; i < x_.items; ++i)
        for (int j = 0; j < i; ++j, ++p) {
            const double d = x_.distance(i, j);
            sums_.d += d;
            sums_.dd += d * d;
            sums_.sd += delta_.pairs()[p] * d;
        }
    best_ = correlation(sums_);
}

namespace {

// The sums' change over a padded row: sum of (d' - d), of (d'^2 - d^2) and of
// delta (d' - d), with d' the distances from `at` to the columns' points.
template <int D>
[[gnu::always_inline]] inline void trialBody(const double* cols, std::size_t stride, std::size_t count,
                                             const double* at, const double* row, const double* now, double* moved,
                                             double out[3])
{
    V4 sd{}, sdd{}, ssd{};
    V4 p[D];
    for (int k = 0; k < D; ++k) p[k] = V4{} + at[k];
    for (std::size_t j = 0; j < count; j += 4) {
        V4 sq{};
        for (int k = 0; k < D; ++k) {
            const V4 t = p[k] - load4(cols + static_cast<std::size_t>(k) * stride + j);
            sq += t * t;
        }
        const auto positive = sq > 0;
        const V4 safe = positive ? sq : V4{} + 1.0;
        const V4 d = positive ? safe * inverseRoot(safe) : V4{};
        const V4 old = load4(now + j);
        const V4 change = d - old;
        sd += change;
        sdd += d * d - old * old;
        ssd += load4(row + j) * change;
        store4(moved + j, d);
    }
    out[0] = (sd[0] + sd[1]) + (sd[2] + sd[3]);
    out[1] = (sdd[0] + sdd[1]) + (sdd[2] + sdd[3]);
    out[2] = (ssd[0] + ssd[1]) + (ssd[2] + ssd[3]);
}

[[gnu::always_inline]] inline void trialSumsBody(int dims, const double* cols, std::size_t stride, std::size_t count,
                                                 const double* at, const double* row, const double* now, double* moved,
                                                 double out[3])
{
    if (dims == 2) trialBody<2>(cols, stride, count, at, row, now, moved, out);
    else trialBody<3>(cols, stride, count, at, row, now, moved, out);
}

LEXITRAK_AVX2_CLONES(trialSums,
                     (int dims, const double* cols, std::size_t stride, std::size_t count, const double* at,
                      const double* row, const double* now, double* moved, double out[3]),
                     (dims, cols, stride, count, at, row, now, moved, out))

} // namespace

RsqClimb::Sums RsqClimb::trial(int item, const double* at, std::vector<double>& moved) const
{
    double out[3];
    const std::size_t count = (static_cast<std::size_t>(x_.items) + 3) / 4 * 4;
    // The item's own column still holds its old place; its distance to itself
    // is kept at 0 below, and its dissimilarity is 0.
    trialSums(x_.dims, cols_.data(), stride_, count, at, row_.data(), now_.data(), moved.data(), out);
    Sums s = sums_;
    const double self = moved[static_cast<std::size_t>(item)];
    s.d += out[0] - self;
    s.dd += out[1] - self * self;
    moved[static_cast<std::size_t>(item)] = 0;
    s.sd += out[2];
    return s;
}

bool RsqClimb::pointStep(int item, double step)
{
    const int n = x_.items;
    const int dims = x_.dims;
    const auto N = static_cast<std::size_t>(n);
    const auto I = static_cast<std::size_t>(item);
    // The item's dissimilarities, padded with zeros; the padding lanes sit
    // where the item is, so they add nothing.
    const auto& pairs = delta_.pairs();
    const std::size_t first = Dissimilarities::index(std::max(item, 1), 0);
    for (std::size_t j = 0; j < I; ++j) row_[j] = pairs[first + j];
    row_[I] = 0;
    for (std::size_t j = I + 1; j < N; ++j) row_[j] = pairs[Dissimilarities::index(static_cast<int>(j), item)];
    for (int k = 0; k < dims; ++k)
        for (std::size_t j = N; j < stride_; ++j) cols_[static_cast<std::size_t>(k) * stride_ + j] = x_.at(item, k);
    double at[3] = {0, 0, 0};
    for (int k = 0; k < dims; ++k) at[k] = x_.at(item, k);
    // Its distances now: a trial at its own place.
    std::vector<double> moved(stride_, 0.0);
    std::fill(now_.begin(), now_.end(), 0.0);
    trial(item, at, moved);
    now_.swap(moved);
    const double before = best_;
    for (int k = 0; k < dims; ++k) {
        const double v = at[k];
        at[k] = v + step;
        Sums s = trial(item, at, moved);
        double r = correlation(s);
        if (!(r > best_)) {
            at[k] = v - step;
            s = trial(item, at, moved);
            r = correlation(s);
        }
        if (r > best_) {
            x_.at(item, k) = at[k];
            cols_[static_cast<std::size_t>(k) * stride_ + I] = at[k];
            sums_ = s;
            best_ = r;
            now_.swap(moved);
            // (the padding of `now_` stays 0: the trial wrote 0 distances there)
        } else {
            at[k] = v;
        }
    }
    // Restore the padding to zero distances for the next step.
    for (std::size_t j = N; j < stride_; ++j) now_[j] = 0;
    return best_ > before;
}

void RsqClimb::pass(double step, double gain, std::int32_t& moves, const ScalingFeedback& feedback,
                    const std::function<void()>& improved)
{
    const auto stop = [&] { return feedback.stopRequested && feedback.stopRequested(); };
    resync();
    for (;;) {
        const double r0 = best_;
        for (int i = 0; i < x_.items && !stop(); ++i) {
            ++moves;
            if (pointStep(i, step) && improved) improved();
        }
        if (stop() || !std::isfinite(best_) || !(best_ - r0 >= gain)) break;
    }
    centre(x_);
}

void RsqClimb::centre(Configuration& x)
{
    for (int k = 0; k < x.dims; ++k) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int i = 0; i < x.items; ++i) {
            lo = std::min(lo, x.at(i, k));
            hi = std::max(hi, x.at(i, k));
        }
        if (x.items == 0) continue;
        const double mid = (hi + lo) / 2;
        for (int i = 0; i < x.items; ++i) x.at(i, k) -= mid;
    }
}

std::vector<RsqPass> RsqPasses2D(double maxRadius, int items)
{
    const double fine = items < 31 ? 0.00001 : 0.0001;
    return {{maxRadius / 3, 0.0001},
            {maxRadius / 6, 0.0001},
            {maxRadius / 10, 0.0001},
            {maxRadius / 20, fine},
            {maxRadius / 50, fine}};
}

std::vector<RsqPass> RsqPasses3D(double largestAxisRange, int items)
{
    const double fine = items < 31 ? 0.00001 : 0.0001;
    const double base = 0.005 * largestAxisRange;
    return {{base * 0.2, 0.0001}, {base * 0.1, 0.0001}, {base * 0.05, fine}, {base * 0.02, fine}};
}

// ---- a whole map ----------------------------------------------------------------------------

MapResult ComputeMap(const Dissimilarities& delta, const MapOptions& options, MapRandom& random, Configuration& config,
                     const ScalingFeedback& feedback)
{
    MapResult result;
    result.error = CheckDissimilarities(delta);
    if (!result.error.empty()) return result;
    const auto start = std::chrono::steady_clock::now();
    const int n = delta.items();
    const double tolerance = std::pow(10.0, -options.toleranceExponent);
    random.reseed(options.seed ? *options.seed : MapRandom::clockSeed());
    result.seedUsed = random.seed();
    config = Configuration(n, options.dims);
    RandomStart(config, random);
    if (feedback.display) feedback.display();
    const FitMode fit = options.isotonic ? FitMode::Isotonic : FitMode::None;
    if (options.classic) {
        ClassicalStart(delta, config, options.dims == 2 ? 1000 : 500, 1e-8, random, feedback);
        if (feedback.display) feedback.display();
    }
    const SmacofResult s = Smacof(delta, config, options.maxIterations, tolerance, options.toleranceExponent, fit,
                                  options.animation, feedback);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (feedback.display) feedback.display();
    if (!s.error.empty()) {
        result.error = s.error;
        return result;
    }
    result.stress = s.stress;
    result.iterations = s.iterations;
    result.r = MapCorrelation(delta, config);
    result.statusLine = "Stress = " + formatFixed(s.stress, 5) + "    R² = " + RSquaredText(result.r, 4) +
                        "  Time: " + formatFixed(result.seconds, 1);
    result.historyLine = std::to_string(options.dims) + "D - Stress: " + formatFixed(s.stress, 8) +
                         "  Seed: " + std::to_string(result.seedUsed);
    result.config = config;
    result.ok = true;
    return result;
}

} // namespace analysis
