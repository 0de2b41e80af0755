/*
 * Builds tail probabilities from two special-function families. The incomplete beta, through its
 * continued fraction, gives Student's t, correlation and F. The incomplete gamma, through a series
 * or a continued fraction, gives chi-square. The normal tail, used by KendallZProb, comes from a
 * closed polynomial approximation. Each function works in long double, checks its arguments first,
 * passes MissingValue from any inner step straight on, and turns a non-finite result into
 * MissingValue.
 */
#include "foundation/Probability.h"

#include <cmath>

namespace {

using Real = long double;

constexpr Real Tolerance = 1e-15L;
// Far more rounds than any argument of a realistic size needs (the series
// and fractions converge in about the square root of the parameters).
constexpr int MaxRounds = 1'000'000;

// An input is unusable when it is NaN or already the missing marker.
bool bad(double x) { return std::isnan(x) || IsMissing(x); }

double result(Real x) { return std::isfinite(x) ? static_cast<double>(x) : MissingValue; }

} // namespace

double PowerOf(double base, double exponent)
{
    if (bad(base) || bad(exponent) || base < 0) return MissingValue;
    // 0 to a positive power is 0; 0 to zero or to a negative power gives MissingValue, not 1 or
    // infinity.
    if (base == 0) return exponent > 0 ? 0.0 : MissingValue;
    return result(std::exp(static_cast<Real>(exponent) * std::log(static_cast<Real>(base))));
}

double LogGamma(double xIn)
{
    if (bad(xIn) || xIn < 0) return MissingValue;
    if (xIn == 0) return 0;
    static constexpr Real coefficients[] = {76.18009173L,  -86.50532033L,  24.01409822L,
                                            -1.231739516L, 0.00120858003L, -0.00000536382L};
    // Evaluated at x = X - 1: t becomes (x + 0.5) ln(x + 5.5) - (x + 5.5), and the six
    // coefficients divide by x + 1 up to x + 6.
    Real x = xIn - 1.0L;
    Real t = x + 5.5L;
    t = (x + 0.5L) * std::log(t) - t;
    Real s = 1;
    for (Real c : coefficients) {
        x += 1;
        s += c / x;
    }
    return result(t + std::log(2.50662827465L * s));
}

double BetaContinuedFraction(double aIn, double bIn, double xIn)
{
    if (bad(aIn) || bad(bIn) || bad(xIn)) return MissingValue;
    const Real a = aIn, b = bIn, x = xIn;
    const Real qab = a + b, qap = a + 1, qam = a - 1;
    Real am = 1, bm = 1, az = 1;
    Real bz = 1 - qab * x / qap;
    // Each round adds one even and one odd term of the fraction and rescales by bpp so the numbers
    // stay bounded. It stops when az changes by less than Tolerance relative to itself. A zero or
    // infinite denominator gives MissingValue.
    for (int m = 1; m <= MaxRounds; ++m) {
        const Real em = m, tem = em + em;
        Real d = em * (b - em) * x / ((qam + tem) * (a + tem));
        const Real ap = az + d * am;
        const Real bp = bz + d * bm;
        d = -(a + em) * (qab + em) * x / ((qap + tem) * (a + tem));
        const Real app = ap + d * az;
        const Real bpp = bp + d * bz;
        if (bpp == 0 || !std::isfinite(bpp)) return MissingValue;
        const Real aold = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - aold) < Tolerance * std::fabs(az)) return result(az);
    }
    return MissingValue;
}

double IncompleteBeta(double a, double b, double x)
{
    if (bad(a) || bad(b) || bad(x) || a <= 0 || b <= 0 || x < 0 || x > 1) return MissingValue;
    Real bt = 0;
    // bt is x^a (1 - x)^b / B(a, b), built in logs. At x = 0 or 1 it stays 0, so the result comes
    // out as exactly 0 or 1.
    if (x != 0 && x != 1) {
        const double lab = LogGamma(a + b), la = LogGamma(a), lb = LogGamma(b);
        if (IsMissing(lab) || IsMissing(la) || IsMissing(lb)) return MissingValue;
        bt = std::exp(static_cast<Real>(lab) - la - lb + a * std::log(static_cast<Real>(x)) +
                      b * std::log1p(-static_cast<Real>(x)));
    }
    // The fraction converges fast only below (a + 1) / (a + b + 2); above it, I_x(a, b) = 1 -
    // I_(1-x)(b, a) is used. For a = 2, b = 3 and x = 0.5 the bound is 3/7, so the second branch
    // runs.
    if (x < (a + 1) / (a + b + 2)) {
        const double cf = BetaContinuedFraction(a, b, x);
        return IsMissing(cf) ? MissingValue : result(bt * cf / a);
    }
    const double cf = BetaContinuedFraction(b, a, 1 - x);
    return IsMissing(cf) ? MissingValue : result(1 - bt * cf / b);
}

double StudentTProb(double t, double df)
{
    if (bad(t) || bad(df) || df <= 0) return MissingValue;
    // The incomplete beta at df / (df + t²) is the two-tailed probability of |t|, halved for one
    // tail. For t = 0, x = 1 and I = 1, giving 0.5.
    const double i = IncompleteBeta(df / 2, 0.5, df / (df + t * t));
    return IsMissing(i) ? MissingValue : 0.5 * i;
}

double CorrelationProb(int n, double r)
{
    // Two cases leave no degrees of freedom: nothing can be said.
    if (bad(r) || std::fabs(r) > 1 || n <= 2) return MissingValue;
    const Real a = std::fabs(r);
    if (a == 1) return 0;
    // t = |r| sqrt((n - 2) / (1 - r²)) with n - 2 degrees of freedom. For r = 0.6 over 27 cases,
    // sqrt(25 / 0.64) = 6.25 and t = 3.75.
    return StudentTProb(result(a * std::sqrt((n - 2) / (1 - a * a))), n - 2);
}

double FProb(double f, double df1, double df2)
{
    if (bad(f) || bad(df1) || bad(df2) || df1 <= 0 || df2 <= 0) return MissingValue;
    if (f <= 0) return 1;
    // The upper tail directly: 1 - lower would lose every digit below 1e-16.
    return IncompleteBeta(df2 / 2, df1 / 2, df2 / (df2 + df1 * f));
}

double GammaSeries(double a, double x, double& lnGammaA)
{
    lnGammaA = LogGamma(a);
    if (bad(x) || a <= 0 || IsMissing(lnGammaA)) return MissingValue;
    if (x <= 0) return 0;
    Real ap = a, del = 1 / static_cast<Real>(a), sum = del;
    for (int n = 1;; ++n) {
        if (n > MaxRounds) return MissingValue;
        ap += 1;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * Tolerance) break;
    }
    const Real e = a * std::log(static_cast<Real>(x)) - x - lnGammaA;
    // Below an exponent of -2800 the result is taken as 0 rather than computed.
    return e >= -2800 ? result(sum * std::exp(e)) : 0.0;
}

double GammaContinuedFraction(double a, double x, double& lnGammaA)
{
    lnGammaA = LogGamma(a);
    if (bad(x) || a <= 0 || x <= 0 || IsMissing(lnGammaA)) return MissingValue;
    Real a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1, g = 0, gold = 0;
    for (int n = 1;; ++n) {
        if (n > MaxRounds) return MissingValue;
        const Real an = n;
        const Real ana = an - a;
        a0 = (a1 + a0 * ana) * fac;
        b0 = (b1 + b0 * ana) * fac;
        const Real anf = an * fac;
        a1 = x * a0 + anf * a1;
        b1 = x * b0 + anf * b1;
        if (a1 != 0) {
            fac = 1 / a1;
            g = b1 * fac;
            // Convergence is tested only on rounds where a1 is nonzero, and not on the first,
            // while gold is still 0.
            if (n > 1 && std::fabs(g - gold) < Tolerance * std::fabs(g)) break;
            gold = g;
        }
    }
    const Real e = a * std::log(static_cast<Real>(x)) - x - lnGammaA;
    return e >= -2800 ? result(std::exp(e) * g) : 0.0;
}

double ChiSquareProb(double df, double chi2)
{
    if (bad(df) || bad(chi2) || df <= 0) return MissingValue;
    const double a = df / 2, x = chi2 / 2;
    if (x <= 0) return 1;
    double lnGamma = 0;
    // The series converges quickly for x < a + 1 and gives the lower tail, so the upper tail is 1
    // - P; beyond that bound the continued fraction gives the upper tail directly. For df = 2 and
    // chi2 = 2: a = 1, x = 1, P = 1 - e^-1 ≈ 0.632, and the result is ≈ 0.368.
    if (x < a + 1) {
        const double p = GammaSeries(a, x, lnGamma);
        return IsMissing(p) ? MissingValue : 1 - p;
    }
    return GammaContinuedFraction(a, x, lnGamma);
}

double NormalTailProb(double zIn)
{
    if (bad(zIn)) return MissingValue;
    const Real z = std::fabs(zIn);
    // At z = 0, t = 1 and the polynomial sums to about 1.2533, giving 0.5.
    if (z > 100) return 0;
    const Real t = 1 / (1 + 0.2316419L * z);
    return result(0.398942280444L * std::exp(-z * z / 2) * t *
                  (0.31938153L - t * (0.356563782L - t * (1.781477937L - t * (1.821255978L - 1.330274429L * t)))));
}

double KendallZProb(const TPairCounters& c, std::int64_t caseCount)
{
    const Real n = static_cast<Real>(caseCount);
    const Real u = n * (n - 1);
    const Real w = u * (n - 2);
    if (w <= 0) return MissingValue;
    // h is n(n - 1)(n - 2) / 3 and l is n(n - 1) / 2, the number of pairs. Fewer than 3 cases make
    // w zero or negative and give MissingValue.
    const Real h = w / 3, l = u / 2;
    const Real v = (h - c.TieSumX) * (h - c.TieSumY) / w +
                   (l - static_cast<Real>(c.TiedPairsX)) * (l - static_cast<Real>(c.TiedPairsY)) / l;
    const Real diff = std::fabs(static_cast<Real>(c.ConcordantPairs) - static_cast<Real>(c.DiscordantPairs));
    if (v == 0 && diff == 0) return MissingValue;
    // A zero v with a nonzero difference makes z infinite, which is reported as probability 0.
    const Real z = diff / std::sqrt(std::fabs(v));
    return std::isinf(z) ? 0.0 : NormalTailProb(static_cast<double>(z));
}
