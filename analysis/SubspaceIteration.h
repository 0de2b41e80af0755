#pragma once
// The few largest eigenvalues of a large real symmetric matrix and their
// vectors by block (subspace) iteration with Rayleigh-Ritz: a block of k + 2
// orthonormal vectors is multiplied by the matrix, the small projected matrix
// is diagonalised by Jacobi rotations and the block rotated onto its
// eigenvectors, and the block re-orthonormalised. Close leading roots are no
// obstacle (the Rayleigh-Ritz step separates them inside the block); the error
// of root i falls by about |root(k+3) / root(i)| per iteration. Negative roots
// larger in magnitude than the wanted ones are stepped over by a shift.
//
// The start block is fixed, so the same matrix gives the same result on every run.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace analysis {

struct SubspaceFeedback {
    // Polled every iteration; true ends the run with the current estimates.
    std::function<bool()> stopRequested;
    // Every 5th iteration: the first pair (1-based) still not converged and the iteration.
    std::function<void(int pair, int iteration)> progress;
};

struct SubspaceResult {
    // the k largest values, largest first, and their vectors (n components each),
    // each vector scaled so that its largest-magnitude component is +1 (a zero
    // vector for a zero root).
    std::vector<double> values;
    std::vector<std::vector<double>> vectors;
    int iterations = 0;
    bool converged = false; // every residual within the tolerance
    bool stopped = false;
    // Not empty when the matrix cannot be taken (a value that is not a
    // finite number: no values) or a root is beyond the doubles; then not
    // converged.
    std::string error;
};

// `a` is n x n, row by row, symmetric (only read). Converged when for every
// wanted pair ||A v - lambda v|| <= tolerance * |largest root| with |v| = 1;
// at most maxIter iterations (the estimates of the last one are returned when
// the cap is reached). numEigen is clamped to 1..n. A matrix of very large or
// very small values is scaled by a power of two while iterating, so the roots
// come back finite whenever they are.
SubspaceResult LeadingSymmetricEigenpairs(const std::vector<double>& a, int n, int numEigen, double tolerance,
                                          int maxIter, const SubspaceFeedback& feedback = {});

} // namespace analysis
