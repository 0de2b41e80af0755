/*
 * Turns a crosstab into a heat map. BuildPercentGrid makes each cell a percentage of its column's
 * case or word total. Rows or columns of that grid become items whose cosine similarities are
 * computed in tiles on several threads, in single or double precision. ClusterHeatItems merges the
 * items from the double cosines and orders the tree's leaves, and the merge list is then read to
 * cut clusters, label nodes and draw borders. Separately, percentages are mapped to colours and a
 * legend scale, and FindHits lists the keyword occurrences in the selected groups or text fields.
 */
#include "analysis/HeatMap.h"

#include "analysis/ClusterFiles.h"
#include "engine/CaseData.h"
#include "engine/Tokenizer.h"
#include "platform/Cores.h"

#include <Eigen/Dense>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace analysis {

namespace {

int roundEven(double x) { return static_cast<int>(std::nearbyint(x)); }

std::string upperText(std::string_view text)
{
    return engine::upperCase(text); // as the count folds
}

} // namespace

// ---- the percent grid ---------------------------------------------------------

std::string HeatPercentGrid::text(int row, int column) const
{
    // A column without a positive total reads "n/a" in every row; other cells get two decimals, so
    // 12.5 reads "12.50".
    if (!isDefined(column)) return "n/a";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", at(row, column));
    return buffer;
}

// Each cell is its count divided by the column total times 100: a count of 3 in a group of 40
// words gives 7.5. The total is the column's cases when caseOccurrence is set, otherwise its
// words.
HeatPercentGrid BuildPercentGrid(const CrosstabMatrix& table, bool caseOccurrence)
{
    HeatPercentGrid grid;
    grid.rows = table.rowCount();
    grid.columns = table.columnCount();
    grid.values.assign(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns), 0.0);
    grid.defined.assign(static_cast<std::size_t>(grid.columns), 0);
    std::vector<double> denominator(static_cast<std::size_t>(grid.columns), 0.0);
    const auto refuse = [&](std::string what) {
        // Only the first problem is kept, and the grid is still filled after a refusal.
        if (grid.problem.empty()) grid.problem = std::move(what) + ": the heat map cannot be drawn.";
    };
    for (int c = 0; c < grid.columns; ++c) {
        const ColumnValue& column = table.column(c + 1);
        const double d = caseOccurrence ? column.cases : column.words;
        if (!std::isfinite(d))
            refuse(std::string("The number of ") + (caseOccurrence ? "cases" : "words") + " of group \"" + column.text +
                   "\" is not a finite number");
        denominator[static_cast<std::size_t>(c)] = d;
        // A zero or negative total leaves the column undefined; its cells stay 0.
        grid.defined[static_cast<std::size_t>(c)] = d > 0 ? 1 : 0;
    }
    double maximum = 0;
    for (int r = 0; r < grid.rows; ++r) {
        const auto put = [&](int c, double x) {
            if (!std::isfinite(x))
                refuse("The count of \"" + table.rowName(r + 1) + "\" in group \"" + table.column(c + 1).text +
                       "\" is not a finite number");
            const double d = denominator[static_cast<std::size_t>(c)];
            if (d <= 0) return;
            const double v = x / d * 100;
            if (std::isfinite(x) && !std::isfinite(v))
                refuse("The share of \"" + table.rowName(r + 1) + "\" in group \"" + table.column(c + 1).text +
                       "\" is too large to be shown");
            grid.values[static_cast<std::size_t>(r * grid.columns + c)] = v;
            maximum = std::max(maximum, v);
        };
        if (table.storage() == CrosstabMatrix::Storage::Sparse) {
            for (const CrosstabMatrix::Cell& cell : table.rowCells(r + 1)) put(cell.column - 1, cell.value);
        } else {
            for (int c = 0; c < grid.columns; ++c) put(c, table.get(r + 1, c + 1));
        }
    }
    grid.maximum = RoundHeatMaximum(maximum);
    return grid;
}

double RoundHeatMaximum(double maximum)
{
    // A fractional maximum above 5 rounds up to the next whole number: 7.2 becomes 8, while 4.6
    // and 7 stay as they are.
    if (maximum > 5 && maximum != std::floor(maximum)) return std::floor(maximum) + 1;
    return maximum;
}

// ---- similarities and clustering --------------------------------------------

namespace {

// Items per side of a tile of the product, and the length of the chunks
// whose partial products are added with compensation.
constexpr Eigen::Index TileItems = 128;
// Dot products over more than 512 components are split into chunks of this length. ThreadWork is
// the number of multiply-adds that justifies one more thread.
constexpr Eigen::Index ChunkLength = 512;
constexpr double ThreadWork = 16e6;

// Runs `put(firstRow, firstColumn, tile)` for every tile of the cosine
// matrix on or above the diagonal (the tile holds rows firstRow.. and
// columns firstColumn.. of it), from several threads at once; `defined`
// gets each item's flag. Items without a cosine have a zero unit vector, so
// every cosine with them is 0.
void forEachCosineTile(const std::vector<std::vector<double>>& items, int threads,
                       const std::function<void(int, int)>& progress, std::vector<char>& defined,
                       const std::function<void(Eigen::Index, Eigen::Index, const Eigen::MatrixXd&)>& put)
{
    // Each item becomes one unit column, padded with zeros to the longest item's length. An item
    // that is empty, all zero or holds a non-finite value keeps a zero column and a 0 flag, so all
    // its cosines are 0.
    const auto n = static_cast<Eigen::Index>(items.size());
    std::size_t length = 0;
    for (const auto& item : items) length = std::max(length, item.size());
    defined.assign(items.size(), 0);
    Eigen::MatrixXd unit = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(length), n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const std::vector<double>& item = items[static_cast<std::size_t>(i)];
        double largest = 0;
        bool finite = true;
        for (const double v : item) {
            finite = finite && std::isfinite(v);
            largest = std::max(largest, std::fabs(v));
        }
        if (!finite || largest == 0) continue;
        // Scaled by the largest value first, so that no square overflows or
        // underflows; the sum of squares compensated.
        auto column = unit.col(i);
        double sum = 0, carry = 0;
        for (std::size_t k = 0; k < item.size(); ++k) {
            const double x = item[k] / largest;
            column(static_cast<Eigen::Index>(k)) = x;
            const double square = x * x;
            // Neumaier's compensated summation: carry gathers the low-order part lost by each
            // addition.
            const double t = sum + square;
            carry += std::fabs(sum) >= square ? (sum - t) + square : (square - t) + sum;
            sum = t;
        }
        // The largest scaled component is ±1, so sum + carry is at least 1 and the division is
        // never by zero.
        column /= std::sqrt(sum + carry);
        defined[static_cast<std::size_t>(i)] = 1;
    }

    std::vector<std::pair<Eigen::Index, Eigen::Index>> tiles;
    // For n = 300, the tile starts are 0, 128 and 256, giving six tiles: (0,0), (0,128), (0,256),
    // (128,128), (128,256) and (256,256).
    for (Eigen::Index first = 0; first < n; first += TileItems)
        for (Eigen::Index second = first; second < n; second += TileItems) tiles.emplace_back(first, second);
    const int count = static_cast<int>(tiles.size());
    if (count == 0) return;
    // A thread for every few million multiply-adds at least.
    const double work = 0.5 * static_cast<double>(n) * static_cast<double>(n) * static_cast<double>(length);
    const int useful = static_cast<int>(std::min(work / ThreadWork + 1, static_cast<double>(count)));
    const int workers = std::clamp(threads > 0 ? threads : platform::availableCores(), 1, useful);
    const auto rows = static_cast<Eigen::Index>(length);
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    platform::onThreads(workers, [&](int worker) {
        Eigen::MatrixXd tile;
        Eigen::ArrayXXd part, sum, carry;
        // Each thread claims the next unclaimed tile from the shared counter until none remain.
        for (int task = next++; task < count; task = next++) {
            const auto [first, second] = tiles[static_cast<std::size_t>(task)];
            const auto a = unit.middleCols(first, std::min(TileItems, n - first));
            const auto b = unit.middleCols(second, std::min(TileItems, n - second));
            // Beyond 512 rows, the tile is the compensated element-wise sum of the products of
            // successive 512-row slices.
            if (rows <= ChunkLength) {
                tile.noalias() = a.transpose() * b;
            } else {
                sum.setZero(a.cols(), b.cols());
                carry.setZero(a.cols(), b.cols());
                for (Eigen::Index start = 0; start < rows; start += ChunkLength) {
                    const Eigen::Index size = std::min(ChunkLength, rows - start);
                    tile.noalias() = a.middleRows(start, size).transpose() * b.middleRows(start, size);
                    part = tile.array();
                    const Eigen::ArrayXXd t = sum + part;
                    carry += (sum.abs() >= part.abs()).select((sum - t) + part, (part - t) + sum);
                    sum = t;
                }
                tile = (sum + carry).matrix();
            }
            // Tiles are disjoint and lie on or above the diagonal, so a tile and its mirror are
            // written by one thread only and the callbacks need no lock.
            put(first, second, tile);
            const int finished = ++done;
            // Only worker 0 reports, passing the count finished by all threads, so some counts are
            // never reported.
            if (worker == 0 && progress) progress(finished, count);
        }
    });
}

} // namespace

// Row pointers are taken once, before the threads start, so each tile is written straight into the
// float rows.
CosineSimilarities CosineSimilarityMatrix(const std::vector<std::vector<double>>& items,
                                          const std::function<void(int, int)>& progress, int threads)
{
    const int n = static_cast<int>(items.size());
    CosineSimilarities result;
    result.matrix.Init(n, n);
    std::vector<float*> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)] = result.matrix.RowCells(i + 1).data();
    forEachCosineTile(items, threads, progress, result.defined,
                      [&](Eigen::Index first, Eigen::Index second, const Eigen::MatrixXd& tile) {
                          // Row by row on both sides of the diagonal.
                          for (Eigen::Index i = 0; i < tile.rows(); ++i)
                              for (Eigen::Index j = 0; j < tile.cols(); ++j)
                                  row[static_cast<std::size_t>(first + i)][second + j] = static_cast<float>(tile(i, j));
                          // The mirrored write fills the cells below the diagonal; a diagonal tile
                          // rewrites its own block transposed.
                          for (Eigen::Index j = 0; j < tile.cols(); ++j)
                              for (Eigen::Index i = 0; i < tile.rows(); ++i)
                                  row[static_cast<std::size_t>(second + j)][first + i] = static_cast<float>(tile(i, j));
                      });
    // The diagonal is 1 for every item, including those without a vector, whose other cosines are
    // 0.
    for (int i = 0; i < n; ++i) row[static_cast<std::size_t>(i)][i] = 1;
    return result;
}

namespace {

// The cosines in double, row-major n x n; `defined` gets each item's flag;
// `rounded`, when given, the same cosines in single precision (written by
// the threads that compute them).
std::vector<double> cosineValues(const std::vector<std::vector<double>>& items, int threads,
                                 const std::function<void(int, int)>& progress, std::vector<char>& defined,
                                 std::vector<float>* rounded = nullptr)
{
    const auto n = static_cast<Eigen::Index>(items.size());
    const auto cells = static_cast<std::size_t>(n * n);
    std::vector<double> values(cells, 0.0);
    if (rounded) rounded->assign(cells, 0.0F);
    const auto put = [&](std::size_t at, double value) {
        // Parallel vectors are as similar as can be, whatever the rounding
        // of their unit vectors: pairs of them stay equal.
        if (std::fabs(value) > 1 - 8 * std::numeric_limits<double>::epsilon()) value = value > 0 ? 1 : -1;
        values[at] = value;
        if (rounded) (*rounded)[at] = static_cast<float>(value);
    };
    forEachCosineTile(items, threads, progress, defined,
                      [&](Eigen::Index first, Eigen::Index second, const Eigen::MatrixXd& tile) {
                          for (Eigen::Index i = 0; i < tile.rows(); ++i)
                              for (Eigen::Index j = 0; j < tile.cols(); ++j)
                                  put(static_cast<std::size_t>((first + i) * n + second + j), tile(i, j));
                          for (Eigen::Index j = 0; j < tile.cols(); ++j)
                              for (Eigen::Index i = 0; i < tile.rows(); ++i)
                                  put(static_cast<std::size_t>((second + j) * n + first + i), tile(i, j));
                      });
    for (Eigen::Index i = 0; i < n; ++i) put(static_cast<std::size_t>(i * n + i), 1);
    return values;
}

} // namespace

std::vector<double> CosineSimilarityValues(const std::vector<std::vector<double>>& items, int threads)
{
    std::vector<char> defined;
    return cosineValues(items, threads, {}, defined);
}

std::vector<std::string> HeatClustering::mergeLines() const
{
    std::vector<std::string> lines;
    for (std::size_t s = 0; s < merges.left.size(); ++s)
        lines.push_back(names[static_cast<std::size_t>(merges.left[s] - 1)] + '\t' +
                        names[static_cast<std::size_t>(merges.right[s] - 1)] + '\t' + formatFixed(merges.value[s], 3));
    return lines;
}

std::vector<std::string> HeatClustering::treeLines() const
{
    std::vector<std::string> lines;
    lines.push_back(std::to_string(size()));
    for (const int item : leafOrder) lines.push_back(names[static_cast<std::size_t>(item - 1)]);
    for (std::size_t s = 0; s < merges.left.size(); ++s)
        lines.push_back(std::to_string(merges.left[s]) + ' ' + std::to_string(merges.right[s]));
    return lines;
}

// The cosines take progress 0..50 and the merging 50..100. Threads 0 means all available cores.
// The merges use the double cosines, while c.similarity keeps a single-precision copy.
HeatClustering ClusterHeatItems(std::vector<std::string> names, const std::vector<std::vector<double>>& vectors,
                                const std::function<void(int)>& progress)
{
    HeatClustering c;
    c.names = std::move(names);
    const int n = c.size();
    // Merged in double precision, so that the merge values are those of an
    // exact computation to the last digits.
    std::vector<double> values = cosineValues(
        vectors, 0,
        [&](int i, int items) {
            // 18 of 36 tiles finished reports 25.
            if (progress) progress(items > 0 ? i * 50 / items : 0);
        },
        c.defined, &c.similarity);
    c.merges = Agglomerate(values, n, [&](int step, int steps) {
        // Integer division: step 3 of 10 reports 65.
        if (progress) progress(50 + 50 * step / std::max(1, steps));
        return false;
    });
    c.leafOrder = OrderLeaves(c.merges, n);
    c.leafPosition.assign(static_cast<std::size_t>(n), 0);
    // leafPosition[i] is item i + 1's 1-based place in leafOrder, so leafOrder {3, 1, 2} gives {2,
    // 3, 1}.
    for (std::size_t p = 0; p < c.leafOrder.size(); ++p)
        c.leafPosition[static_cast<std::size_t>(c.leafOrder[p] - 1)] = static_cast<int>(p) + 1;
    return c;
}

std::vector<std::vector<double>> HeatRowVectors(const HeatPercentGrid& grid)
{
    // Undefined columns contribute their 0 cells to every row vector.
    std::vector<std::vector<double>> rows(static_cast<std::size_t>(grid.rows));
    for (int r = 0; r < grid.rows; ++r) {
        const auto first = grid.values.begin() + static_cast<std::ptrdiff_t>(r) * grid.columns;
        rows[static_cast<std::size_t>(r)].assign(first, first + grid.columns);
    }
    return rows;
}

std::vector<std::vector<double>> HeatColumnVectors(const HeatPercentGrid& grid)
{
    std::vector<std::vector<double>> columns(static_cast<std::size_t>(grid.columns),
                                             std::vector<double>(static_cast<std::size_t>(grid.rows)));
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c)
            columns[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = grid.at(r, c);
    return columns;
}

// Each item starts with its case-insensitive alphabetical position. The first n - k merges are
// then replayed, each turning the higher number of the two merged items into the lower, so every
// cluster carries its smallest alphabetical position. The numbers need not be consecutive.
std::vector<int> HeatClusterNumbers(const HeatClustering& clustering, int k)
{
    const int n = clustering.size();
    std::vector<int> number(static_cast<std::size_t>(n), 1);
    if (k == 1) return number;
    // Alphabetical positions, without regard to case (equal names keep their item order).
    std::vector<int> items(static_cast<std::size_t>(n));
    std::iota(items.begin(), items.end(), 0);
    std::vector<QString> keys;
    for (const std::string& name : clustering.names) keys.push_back(QString::fromStdString(name));
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
        return QString::compare(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)],
                                Qt::CaseInsensitive) < 0;
    });
    for (int p = 0; p < n; ++p) number[static_cast<std::size_t>(items[static_cast<std::size_t>(p)])] = p + 1;
    // With k of n or more, or k of 0 or less, the alphabetical positions come back unmerged. For
    // names {"b", "A", "c"}, k = 2 and a first merge of items 1 and 3, the positions {2, 1, 3}
    // become {2, 1, 2}.
    if (k > 1 && k < n) {
        const int steps = std::min(n - k, static_cast<int>(clustering.merges.left.size()));
        for (int b = 0; b < steps; ++b) {
            const int a = number[static_cast<std::size_t>(clustering.merges.left[static_cast<std::size_t>(b)] - 1)];
            const int c = number[static_cast<std::size_t>(clustering.merges.right[static_cast<std::size_t>(b)] - 1)];
            const int low = std::min(a, c);
            const int high = std::max(a, c);
            for (int& x : number)
                if (x == high) x = low;
        }
    }
    return number;
}

// Looks back from the merge before `step` to the first. An item that took part in an earlier merge
// s is shown as "Node s", the cluster formed there; otherwise it is shown by its own name.
std::string NodeLabel(const HeatClustering& clustering, int item, int step)
{
    for (int s = std::min(step - 1, static_cast<int>(clustering.merges.left.size())); s >= 1; --s) {
        const auto k = static_cast<std::size_t>(s - 1);
        if (clustering.merges.left[k] == item || clustering.merges.right[k] == item)
            return " Node " + std::to_string(s);
    }
    return " " + clustering.names[static_cast<std::size_t>(item - 1)];
}

// Builds R + C + 8 rows of four cells. The rows block has its title at row 1, headings at 3 and
// merges at 4..R+3. The columns block has its title at R+5, headings at R+7 and merges at
// R+8..R+C+7; the other rows stay empty.
std::vector<std::array<std::string, 4>> ClusteringStatistics(const HeatClustering& rows, const HeatClustering& columns)
{
    const int R = static_cast<int>(rows.merges.left.size());
    const int C = static_cast<int>(columns.merges.left.size());
    std::vector<std::array<std::string, 4>> grid(static_cast<std::size_t>(R + C + 8));
    const std::array<std::string, 4> headings = {"Node", "Group 1", "Group 2", "Similarity"};
    const auto block = [&](const HeatClustering& c, int steps, int first, const char* title) {
        grid[static_cast<std::size_t>(first)][0] = title;
        grid[static_cast<std::size_t>(first + 2)] = headings;
        for (int b = 1; b <= steps; ++b) {
            const auto k = static_cast<std::size_t>(b - 1);
            grid[static_cast<std::size_t>(first + 2 + b)] = {std::to_string(b), NodeLabel(c, c.merges.left[k], b),
                                                             NodeLabel(c, c.merges.right[k], b),
                                                             formatFixed(c.merges.value[k], 3)};
        }
    };
    block(rows, R, 1, "Clustering progress of rows");
    block(columns, C, R + 5, "Clustering progress of columns");
    return grid;
}

// ---- colours ------------------------------------------------------------------

const std::vector<std::string>& heatSchemeNames()
{
    static const std::vector<std::string> names = {"Monochrome (1)", "Monochrome (2)", "Multicolor (1)",
                                                   "Multicolor (2)", "Multicolor (3)", "Gray scale"};
    return names;
}

QColor HeatColor(int scheme, double x)
{
    // x is a position from 0 to 100; t rounds halves to even and clamps to 0..255. In scheme 2, x
    // = 30 gives (30 - 25) × 10.2 = 51, so the colour is (51, 51, 255). Scheme 3 switches at x <
    // 50 where the others use ≤, and an unknown scheme gives black.
    const auto t = [](double k) { return std::clamp(roundEven(k), 0, 255); };
    switch (scheme) {
    case 0: {
        const int v = t(x * 0.01 * 255);
        return QColor(v, v, 0);
    }
    case 1:
        if (x <= 50) {
            const int v = t(x * 0.02 * 255);
            return QColor(v, v, 0);
        }
        return QColor(255, 255, t((x - 50) * 0.02 * 255));
    case 2:
        if (x <= 25) return QColor(0, 0, t(x * 10.2));
        if (x <= 50) {
            const int g = t((x - 25) * 10.2);
            return QColor(g, g, 255);
        }
        if (x <= 75) return QColor(255, 255, 255 - t((x - 50) * 10.2));
        return QColor(255, 255 - t((x - 75) * 10.2), 0);
    case 3:
        if (x < 50) {
            const int g = t(x * 5.1);
            return QColor(0, g, 255 - g);
        }
        return QColor(255, 255 - t((x - 50) * 5.1), 0);
    case 4:
        if (x <= 50) return QColor(0, 255 - t(x * 0.02 * 255), 0);
        return QColor(t((x - 50) * 0.02 * 255), 0, 0);
    case 5: {
        const int v = t(x * 0.01 * 255);
        return QColor(v, v, v);
    }
    default: return QColor(0, 0, 0);
    }
}

// minVal and maxVal are percentages of the data range. The lowest label is dataMin plus minVal
// percent of the range, and the eleven labels are a tenth of maxVal - minVal percent apart. For
// data 0..20 with minVal 0 and maxVal 100, step is 10 and the labels read 0.0% to 20.0% (one
// decimal, since 20 × 10 / 100 is not below 0.6). ScaleHigh is then 20 and ScaleFactor 5.
HeatLegend UpdateLegend(double dataMin, double dataMax, int minVal, int maxVal)
{
    HeatLegend legend;
    const double range = dataMax - dataMin;
    // range x a x b / 100; for a range near the largest double, whose
    // product with the factors overflows, the factors are divided first.
    const auto part = [range](double a, double b) {
        const double x = range * a * b / 100;
        return std::isfinite(x) ? x : range * (a * b / 100);
    };
    const double low = dataMin + part(minVal, 1);
    const double step = (maxVal - minVal) * 0.1;
    legend.decimals = dataMax * step / 100 < 0.6 ? 2 : 1;
    for (int k = 1; k <= 11; ++k) {
        legend.labels[static_cast<std::size_t>(k - 1)] = formatFixed(low + part(k - 1, step), legend.decimals) + "%";
        legend.positions[static_cast<std::size_t>(k - 1)] = 10.0 * (k - 1);
    }
    legend.ScaleLow = low;
    legend.ScaleHigh = low + part(step, 10);
    // A span of subnormal numbers is above 0, but 100 over it is not a number.
    const double factor = 100 / (legend.ScaleHigh - legend.ScaleLow);
    // An empty or degenerate span gives factor 0, and HeatPosition then maps every value to 0.
    legend.ScaleFactor = factor > 0 && std::isfinite(factor) ? factor : 0;
    return legend;
}

// With ScaleLow 0 and factor 5, the value 7 maps to 35. Values above the scale give 100, and
// values below it or NaN give 0.
double HeatPosition(double value, const HeatLegend& legend)
{
    const double x = (value - legend.ScaleLow) * legend.ScaleFactor;
    if (x > 100) return 100;
    if (!(x >= 0)) return 0;
    return x;
}

// ---- orders and borders ----------------------------------------------------------

std::vector<int> OrderByTree(const HeatClustering& clustering)
{
    std::vector<int> order;
    order.reserve(clustering.leafOrder.size());
    for (const int item : clustering.leafOrder) order.push_back(item - 1);
    return order;
}

// position is 0-based in order. The answer is true only when the items at position and position -
// 1 have different cluster numbers; any out-of-range position or item gives false.
bool ClusterBorderBefore(const std::vector<int>& order, const std::vector<int>& clusterNumbers, int position)
{
    if (position <= 0 || position >= static_cast<int>(order.size())) return false;
    const int a = order[static_cast<std::size_t>(position)];
    const int b = order[static_cast<std::size_t>(position - 1)];
    if (a < 0 || b < 0 || a >= static_cast<int>(clusterNumbers.size()) || b >= static_cast<int>(clusterNumbers.size()))
        return false;
    return clusterNumbers[static_cast<std::size_t>(a)] != clusterNumbers[static_cast<std::size_t>(b)];
}

// ---- the list of hits ------------------------------------------------------------

std::vector<HitLine> FindHits(const engine::CaseData& data, const HitQuery& query)
{
    // Keywords are folded to upper case unless the query is case-sensitive, and each word is
    // folded the same way before lookup.
    std::unordered_set<std::string> keywords;
    for (const std::string& k : query.keywords) keywords.insert(query.caseSensitive ? k : upperText(k));
    std::unordered_set<int> fields(query.textFields.begin(), query.textFields.end());
    std::vector<HitLine> hits;
    std::unordered_map<std::uint32_t, bool> wordMatches; // by word number
    data.forEachCase([&](const engine::CaseView& c) {
        std::string value;
        bool caseMatches = true;
        // For a crosstab query a case counts only if its value of query.variable matches one of
        // the selected values under sameColumnValue; a case without that value is skipped.
        if (query.kind != CrossKind::TextFields) {
            caseMatches = false;
            const auto v = static_cast<std::size_t>(query.variable);
            if (c.crosstabValues && v < c.crosstabValues->size()) {
                value = (*c.crosstabValues)[v];
                const ColumnValue cv = makeColumnValue(value);
                for (const ColumnValue& selected : query.values)
                    if (sameColumnValue(cv, selected)) {
                        caseMatches = true;
                        break;
                    }
            }
        }
        if (!caseMatches) return true;
        for (const engine::CaseEntry& e : c.entries) {
            // A field of 0 or below counts as field 1, both for the field filter and for the
            // reported field.
            const int field = e.field > 0 ? e.field : 1;
            if (query.kind == CrossKind::TextFields && !fields.contains(field)) continue;
            // Cached by word number, so each distinct word is folded and looked up once across all
            // cases.
            auto known = wordMatches.find(e.word);
            if (known == wordMatches.end()) {
                const std::string_view word = data.word(e);
                const bool match = keywords.contains(query.caseSensitive ? std::string(word) : upperText(word));
                known = wordMatches.emplace(e.word, match).first;
            }
            if (!known->second) continue;
            HitLine hit;
            hit.record = c.recNo;
            hit.word = std::string(data.word(e));
            hit.value = query.kind == CrossKind::TextFields ? std::to_string(field) : value;
            hit.textField = field;
            hit.line = data.entryText(c, e);
            hits.push_back(std::move(hit));
        }
        return true;
    });
    return hits;
}

} // namespace analysis
