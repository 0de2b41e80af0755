#pragma once
// Correspondence analysis of the crosstab's keyword-by-group table: the
// principal axes of the table, the principal inertias (eigenvalues) with
// their percentages, and the standard coordinates of the groups and of the
// keywords on the first three axes, with the text report the dialog shows.
//
// Two decompositions are made. The first works on the groups' symmetric
// matrix S(j, j') = sum_i p_ij p_ij' / (r_i sqrt(c_j c_j')) and gives the
// roots and the groups' coordinates. The keywords' coordinates come from the
// same decomposition of the transposed table (the keywords' matrix) while
// the keywords are few; with many keywords a keyword-sized matrix would cost
// the square of the count in memory and its cube in time, so they come from
// the transition formula instead: the keyword's profile times the groups'
// coordinates, divided by the square root of the axis's root. Both give the
// same coordinates; each keyword axis is oriented as the keywords' profile
// points of the first decomposition.
//
// The trivial solution (root 1, the vector of the square roots of the
// masses) is removed by that known vector, not by its place among the roots:
// a table that falls apart into disconnected blocks has another root equal
// to 1, which ties with the trivial one.

#include <array>
#include <string>
#include <vector>

namespace engine {
class RunControl;
}

namespace analysis {

class CrosstabMatrix;

struct CorrespondenceOptions {
    // Up to this many keywords their coordinates come from the decomposition
    // of the transposed table; above it from the transition formula.
    int directKeywordLimit = 200;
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
    // The keywords' coordinates came from the transition formula.
    bool keywordsByTransition = false;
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
