#pragma once
// Correspondence analysis of the crosstab's keyword-by-group table: the
// principal axes of the table, the principal inertias (eigenvalues) with
// their percentages, and the standard coordinates of the groups and of the
// keywords on the first three axes, with the text report the dialog shows.
//
// One symmetric matrix is decomposed: that of the side with fewer points.
// With x_ij = p_ij / sqrt(r_i c_j) the groups' matrix is
// S(j, j') = sum_i x_ij x_ij' and the keywords' matrix
// K(i, i') = sum_j x_ij x_i'j; both have the same non-trivial roots. The
// other side's coordinates come from the transition formula: a point's
// profile times the decomposed side's standard coordinates, divided by the
// square root of the axis's root. So the work is the table's cells times the
// smaller side, plus the cube of the smaller side, whatever the larger one.
//
// The decomposition reduces the matrix to tridiagonal form column by column
// (looking at the Stop button between columns), finds every root of the
// tridiagonal matrix, and computes the vectors of the three largest only,
// by inverse iteration. Each axis is oriented so that the group farthest
// from the origin lies on its positive side, whichever side was decomposed.
//
// The trivial solution (root 1, the vector of the square roots of the
// masses) is removed by that known vector, not by its place among the roots:
// a table that falls apart into disconnected blocks has another root equal
// to 1, which ties with the trivial one.
//
// The counts are scaled by a power of two before anything is summed, so
// that counts near the largest double neither overflow nor leave the small
// ones to underflow; a count that is negative or not a finite number is
// refused. Counts more than 2^1021 apart leave the small ones subnormal once
// scaled: the coordinates of their points keep a few digits only. A result
// with a root or a coordinate that is not finite is refused, never shown.

#include <array>
#include <string>
#include <vector>

namespace engine {
class RunControl;
}

namespace analysis {

class CrosstabMatrix;

// The side whose matrix is decomposed.
enum class CorrespondenceSide {
    Smaller,  // the side with fewer points (the groups on a tie)
    Groups,   // always the groups: the keywords by the transition formula
    Keywords, // always the keywords: the groups by the transition formula
};

struct CorrespondenceOptions {
    CorrespondenceSide decompose = CorrespondenceSide::Smaller;
    // Iterations of the QL algorithm allowed for one root.
    int maxIterations = 30;
};

struct CorrespondenceResult {
    enum class Status {
        Done,
        Refused, // the table cannot be analysed (message says why)
        Failed,  // the eigenvalues did not converge
        Stopped, // the user stopped the run
    };
    Status status = Status::Refused;
    std::string message; // for Refused and Failed

    int rowCount = 0;  // keywords
    int colCount = 0;  // groups
    int axisCount = 0; // axes shown, 1 to 3 when Done
    // The roots (principal inertias) of axes 1 to axisCount, descending,
    // and the sum of every root but the trivial one (the total inertia).
    std::vector<double> roots;
    double totalInertia = 0;
    // Standard coordinates on axes 1 to 3 (axes above axisCount are 0).
    std::vector<std::array<double, 3>> groupCoords;
    std::vector<std::array<double, 3>> keywordCoords;
    std::vector<std::string> groupLabels;
    std::vector<std::string> keywordLabels;
    // The keywords' (or the groups') coordinates came from the transition
    // formula: the other side's matrix was decomposed.
    bool keywordsByTransition = false;
    bool groupsByTransition = false;
    // The report's lines: the eigenvalue table, the groups' and the
    // keywords' coordinate tables.
    std::vector<std::string> report;
};

// The number of axes shown for a table: one less than the groups, or than
// the keywords when they are fewer, at most 3; 0 without two of each.
int CorrespondenceAxisCount(int rows, int columns);

// The analysis of `table` (rows keywords, labelled by the table's row names;
// columns groups, labelled by `groupLabels`, one per column). `control`, when
// given, shows progress and is asked whether to stop.
CorrespondenceResult RunCorrespondence(const CrosstabMatrix& table, const std::vector<std::string>& groupLabels,
                                       const CorrespondenceOptions& options = {},
                                       engine::RunControl* control = nullptr);

// The report's tables, line by line.
std::vector<std::string> EigenvalueTable(const std::vector<double>& roots, double totalInertia);
std::vector<std::string> CoordinatesTable(const std::string& heading, const std::vector<std::string>& labels,
                                          const std::vector<std::array<double, 3>>& coords, int axisCount);

} // namespace analysis
