#pragma once
// The leading eigenpairs of a real square matrix by power iteration with
// Aitken's delta-squared step every third iteration, Wielandt deflation after
// each pair found, and a closed form for the last two. Serves the classical
// start of the concept maps, where only two or three pairs are wanted.
//
// The matrix is first divided by its largest magnitude, so every "zero" test
// (1e-15) is relative to the matrix's scale; the eigenvalues are scaled back.

#include <cstdint>
#include <functional>
#include <vector>

class T2dMatrix;
class THugeDoubleArray;

namespace analysis {

enum class EigenError : std::uint8_t {
    None = 0,
    Dimension = 1,       // dimension below 1
    Tolerance = 2,       // tolerance not positive
    Iterations = 3,      // maximum iterations below 1
    PairCount = 4,       // pairs wanted below 1 or above the dimension; in a power iteration: no convergence
    DeflationFailed = 5, // a power iteration failed during the deflation loop
    Complex = 6,         // the last two eigenvalues are complex
};

struct EigenFeedback {
    // Polled every iteration; true ends the run (pairs found so far are kept).
    std::function<bool()> stopRequested;
    // Every 5th iteration: the pair sought (1-based) and the iteration.
    std::function<void(int pair, int iteration)> progress;
};

struct EigenResult {
    // k values and k vectors of n components, in the order found; pairs not
    // found keep 0 and a zero vector. Each vector found is scaled so that its
    // largest-magnitude component is 1.
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    std::vector<int> iterations; // power iterations per pair (0: closed form)
    EigenError error = EigenError::None;
};

// `a` is n x n, row by row (taken over: the deflation works in it).
EigenResult ComputeEigenvectors(std::vector<double> a, int n, double tolerance, int maxIter, int numEigen,
                                const EigenFeedback& feedback = {});

// The same on the program's matrices: column j of Vectors (rows 1..its Rows)
// and Values[j] for j = 1..NumEigen; nothing is written beyond the pairs asked
// for or beyond the outputs' sizes.
void ComputeEigenvectors(const T2dMatrix& A, T2dMatrix& Vectors, THugeDoubleArray& Values, double Tolerance,
                         int MaxIter, int NumEigen, const EigenFeedback& feedback = {});

} // namespace analysis
