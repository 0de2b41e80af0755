#pragma once
// Probability functions of the crosstab statistics and the discriminant
// analysis, with the special functions under them. All are pure and work in
// extended precision inside. An impossible argument (a non-positive degree of
// freedom, a value outside the function's domain, NaN) or a series that does
// not converge gives MissingValue, never 0.

#include "foundation/MissingValue.h"

#include <cstdint>

// exp(Exponent * ln Base) for Base > 0; 0 for Base 0 and Exponent > 0.
double PowerOf(double base, double exponent);
// ln Gamma(X) for X > 0 (Lanczos, six terms); 0 for X = 0.
double LogGamma(double x);
// The continued fraction of the incomplete beta function, to convergence.
double BetaContinuedFraction(double a, double b, double x);
// Regularised incomplete beta I_X(A, B), A, B > 0, 0 <= X <= 1.
double IncompleteBeta(double a, double b, double x);
// One-tailed probability of Student's t.
double StudentTProb(double t, double df);
// One-tailed probability of a correlation R over N cases by the t tail: 0
// for |R| = 1, missing for N <= 2 (no degrees of freedom).
double CorrelationProb(int n, double r);
// Upper-tail probability of F (1 for F <= 0).
double FProb(double f, double df1, double df2);
// Regularised lower incomplete gamma P(A, X) by its series, to convergence.
double GammaSeries(double a, double x, double& lnGammaA);
// Regularised upper incomplete gamma Q(A, X) by its continued fraction.
double GammaContinuedFraction(double a, double x, double& lnGammaA);
// Upper-tail probability of chi-square (1 for Chi2 <= 0).
double ChiSquareProb(double df, double chi2);
// Upper-tail probability of the standard normal at |Z| (Abramowitz and
// Stegun 26.2.17; 0 beyond |Z| = 100).
double NormalTailProb(double z);

// Pair counts of an ordinal association over the counted cases.
struct TPairCounters {
    std::int64_t TiedPairsX = 0; // pairs of cases with equal X
    std::int64_t TiedPairsY = 0; // pairs of cases with equal Y
    long double TieSumX = 0;     // sum of t (t - 1), t = later cases with the same X
    long double TieSumY = 0;
    std::int64_t ConcordantPairs = 0;
    std::int64_t DiscordantPairs = 0;
};

// NormalTailProb of the z of C - D, over `caseCount` cases (at least 3).
double KendallZProb(const TPairCounters& counters, std::int64_t caseCount);
