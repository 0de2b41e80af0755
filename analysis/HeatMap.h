#pragma once
// The heat map of the crosstab: every cell the keyword's share of its
// column's cases or words in per cent, the rows (keywords) and the columns
// (groups) clustered by average linkage on cosine similarity and ordered by
// their trees, cluster numbers for a cut into k clusters, the colour ramp of
// the six schemes with its 11-step legend, and the list of hits of selected
// cells.
//
// Items are always reached by their index (row or column of the table), never
// by their name, so that equal or case-variant names stay apart.

#include "analysis/ClusterEngine.h"
#include "analysis/CrosstabBuilder.h"
#include "analysis/CrosstabMatrix.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class CaseData;
}

namespace analysis {

// ---- the percent grid ---------------------------------------------------------

struct HeatPercentGrid {
    int rows = 0;
    int columns = 0;
    // Row-major, per cent; 0 where the column's denominator is 0.
    std::vector<double> values;
    // False where the column has no denominator (no cases, or no word totals).
    std::vector<char> defined;
    double maximum = 0; // the largest value, rounded as RoundHeatMaximum
    // Why the map cannot be drawn (a count or a share that is not a finite
    // number, naming its keyword and group), or empty.
    std::string problem;

    double at(int row, int column) const { return values[static_cast<std::size_t>(row * columns + column)]; }
    bool isDefined(int column) const { return defined[static_cast<std::size_t>(column)] != 0; }
    // The cell as the grid shows it: "%.2f", or "n/a" without a denominator.
    std::string text(int row, int column) const;
};

// Each cell of `table` divided by its column's cases (case occurrence) or
// words (keyword frequency), in per cent. A count, a denominator or a share
// that is not a finite number sets `problem` for the first one met.
HeatPercentGrid BuildPercentGrid(const CrosstabMatrix& table, bool caseOccurrence);

// The top of the colour scale: a largest value above 5 that is not whole is
// raised to the next whole number (4.7 and 5 stay, 5.3 gives 6).
double RoundHeatMaximum(double maximum);

// ---- similarities and clustering --------------------------------------------

// The cosine similarities of the items (each a vector of equal length) in an
// n x n matrix, 1 on the diagonal; a pair with an all-zero vector has no
// cosine: 0, and `defined` is false for the item (as for an item holding a
// value that is not a finite number).
//
// They are computed as one product of the matrix of the items' unit vectors
// with itself, in double, in square tiles shared out over `threads` threads
// (0: one per core); over long vectors the product is summed in chunks whose
// partial sums are added with compensation, so that every cosine is within a
// few units of 1e-16 times the chunk length of the exact value. `progress`
// gets the tiles done and the tiles in all, on the calling thread.
struct CosineSimilarities {
    TSingleMatrix matrix;
    std::vector<char> defined; // by item (from 0): its vector is not all zeros
};
CosineSimilarities CosineSimilarityMatrix(const std::vector<std::vector<double>>& items,
                                          const std::function<void(int done, int total)>& progress = {},
                                          int threads = 0);
// The same cosines in double, row-major n x n.
std::vector<double> CosineSimilarityValues(const std::vector<std::vector<double>>& items, int threads = 0);

// One clustering of the heat map: the rows or the columns.
struct HeatClustering {
    std::vector<std::string> names; // item i + 1 is names[i]
    std::vector<float> similarity;  // n x n, row-major, before the agglomeration
    std::vector<char> defined;      // by item: it has a cosine with the others
    MergeSteps merges;
    std::vector<int> leafOrder;    // items (from 1) in tree order
    std::vector<int> leafPosition; // by item (from 0): its position (from 1) in leafOrder

    int size() const { return static_cast<int>(names.size()); }
    float similarityAt(int i, int j) const { return similarity[static_cast<std::size_t>(i * size() + j)]; }
    // "name TAB name TAB similarity" per merge step (three decimals).
    std::vector<std::string> mergeLines() const;
    // Line 0: n; lines 1..n: the names in leaf order; then per merge step the
    // item numbers of its two representatives, separated by a blank.
    std::vector<std::string> treeLines() const;
};

// Clusters the items: cosine similarities, the clustering engine's average
// linkage (the most similar pair first, the last in row order among equals)
// and its leaf order. `progress` gets percentages 0..100.
HeatClustering ClusterHeatItems(std::vector<std::string> names, const std::vector<std::vector<double>>& vectors,
                                const std::function<void(int percent)>& progress = {});

// The rows (keywords) or the columns of the percent grid as vectors.
std::vector<std::vector<double>> HeatRowVectors(const HeatPercentGrid& grid);
std::vector<std::vector<double>> HeatColumnVectors(const HeatPercentGrid& grid);

// The cluster number of every item (from 0) for a cut into k clusters: every
// item starts with its position (from 1) in the names sorted alphabetically
// without regard to case; the first n - k merges give both members the
// smaller of their numbers. k = 1: all 1; k >= n: every item its own.
std::vector<int> HeatClusterNumbers(const HeatClustering& clustering, int k);

// The label of a merge member in the clustering statistics: " Node s" for the
// last earlier step s (before `step`, from 1) that merged the item (from 1),
// else " " + its name.
std::string NodeLabel(const HeatClustering& clustering, int item, int step);

// The rows of the "Clustering" statistics grid (four columns): both
// clusterings' merge steps under their titles and headings; R + C + 8 rows.
std::vector<std::array<std::string, 4>> ClusteringStatistics(const HeatClustering& rows, const HeatClustering& columns);

// ---- colours ------------------------------------------------------------------

inline constexpr int HeatSchemeCount = 6;
// The scheme names, by index.
const std::vector<std::string>& heatSchemeNames();

// The colour of position x (0..100) on the ramp of `scheme`; no scheme: black.
QColor HeatColor(int scheme, double x);

struct HeatLegend {
    std::array<std::string, 11> labels; // "12.5%"
    std::array<double, 11> positions;   // ramp position of each swatch
    int decimals = 1;
    double ScaleLow = 0;
    double ScaleHigh = 0;
    // 0 when the scale spans nothing (an all-zero map), or so little (a span
    // of subnormal numbers) that 100 over it is not a finite number.
    double ScaleFactor = 0;
};

// The legend for the data range and the two track-bar positions (per cent of
// the range): the low end, ten steps, and the scale of the cell colours.
HeatLegend UpdateLegend(double dataMin, double dataMax, int minVal, int maxVal);

// The ramp position of a cell value: 0..100, clipped.
double HeatPosition(double value, const HeatLegend& legend);

// ---- orders and borders ----------------------------------------------------------

// Table rows (from 0) in the order of the tree leaves.
std::vector<int> OrderByTree(const HeatClustering& clustering);

// Whether the item shown at `position` (from 0) of `order` lies in another
// cluster than the one shown before it (never for position 0).
bool ClusterBorderBefore(const std::vector<int>& order, const std::vector<int>& clusterNumbers, int position);

// ---- the list of hits ------------------------------------------------------------

struct HitQuery {
    std::vector<std::string> keywords; // selected rows' keywords
    CrossKind kind = CrossKind::Variable;
    int variable = 0;                // 0-based crosstab variable (Variable)
    std::vector<ColumnValue> values; // selected columns (Variable)
    std::vector<int> textFields;     // selected text fields, from 1 (TextFields)
    bool caseSensitive = false;      // as the analysis: otherwise words match without regard to case
};

struct HitLine {
    std::int64_t record = 0;
    std::string word;
    std::string value; // the crossed value (TextFields: the text-field number)
    int textField = 1; // from 1
    std::string line;  // the per-case entry as stored
};

// Every per-case entry of a selected keyword in a case (or text field) of a
// selected column, in case order; each entry once.
std::vector<HitLine> FindHits(const engine::CaseData& data, const HitQuery& query);

} // namespace analysis
