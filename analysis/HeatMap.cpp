#include "analysis/HeatMap.h"

#include "analysis/ClusterFiles.h"
#include "engine/CaseData.h"
#include "engine/Tokenizer.h"

#include <QString>

#include <algorithm>
#include <cmath>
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
    if (!isDefined(column)) return "n/a";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", at(row, column));
    return buffer;
}

HeatPercentGrid BuildPercentGrid(const CrosstabMatrix& table, bool caseOccurrence)
{
    HeatPercentGrid grid;
    grid.rows = table.rowCount();
    grid.columns = table.columnCount();
    grid.values.assign(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns), 0.0);
    grid.defined.assign(static_cast<std::size_t>(grid.columns), 0);
    std::vector<double> denominator(static_cast<std::size_t>(grid.columns), 0.0);
    for (int c = 0; c < grid.columns; ++c) {
        const ColumnValue& column = table.column(c + 1);
        const double d = caseOccurrence ? column.cases : column.words;
        denominator[static_cast<std::size_t>(c)] = d;
        grid.defined[static_cast<std::size_t>(c)] = d > 0 ? 1 : 0;
    }
    double maximum = 0;
    for (int r = 0; r < grid.rows; ++r) {
        const auto put = [&](int c, double x) {
            const double d = denominator[static_cast<std::size_t>(c)];
            if (d <= 0) return;
            const double v = x / d * 100;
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
    if (maximum > 5 && maximum != std::floor(maximum)) return std::floor(maximum) + 1;
    return maximum;
}

// ---- similarities and clustering --------------------------------------------

CosineSimilarities CosineSimilarityMatrix(const std::vector<std::vector<double>>& items,
                                          const std::function<void(int, int)>& progress)
{
    const int n = static_cast<int>(items.size());
    CosineSimilarities result;
    result.matrix.Init(n, n);
    result.defined.assign(static_cast<std::size_t>(n), 0);
    std::vector<long double> norms(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        long double sum = 0;
        for (const double v : items[static_cast<std::size_t>(i)]) sum += static_cast<long double>(v) * v;
        norms[static_cast<std::size_t>(i)] = sum;
        result.defined[static_cast<std::size_t>(i)] = sum > 0 ? 1 : 0;
    }
    for (int i = 0; i < n; ++i) {
        if (progress && i % 4 == 0) progress(i, n);
        const std::vector<double>& vi = items[static_cast<std::size_t>(i)];
        auto rowI = result.matrix.RowCells(i + 1);
        rowI[static_cast<std::size_t>(i)] = 1;
        for (int j = i + 1; j < n; ++j) {
            const std::vector<double>& vj = items[static_cast<std::size_t>(j)];
            const long double denominator = std::sqrt(norms[static_cast<std::size_t>(i)] * norms[static_cast<std::size_t>(j)]);
            float s = 0; // no cosine with an all-zero vector
            if (denominator > 0) {
                long double dot = 0;
                const std::size_t len = std::min(vi.size(), vj.size());
                for (std::size_t k = 0; k < len; ++k) dot += static_cast<long double>(vi[k]) * vj[k];
                s = static_cast<float>(dot / denominator);
            }
            rowI[static_cast<std::size_t>(j)] = s;
            result.matrix.RowCells(j + 1)[static_cast<std::size_t>(i)] = s;
        }
    }
    return result;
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

HeatClustering ClusterHeatItems(std::vector<std::string> names, const std::vector<std::vector<double>>& vectors,
                                const std::function<void(int)>& progress)
{
    HeatClustering c;
    c.names = std::move(names);
    const int n = c.size();
    CosineSimilarities s = CosineSimilarityMatrix(vectors, [&](int i, int items) {
        if (progress) progress(items > 0 ? i * 50 / items : 0);
    });
    c.defined = std::move(s.defined);
    c.similarity.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const auto row = s.matrix.RowCells(i);
        c.similarity.insert(c.similarity.end(), row.begin(), row.end());
    }
    c.merges = Agglomerate(s.matrix, n, [&](int step, int steps) {
        if (progress) progress(50 + 50 * step / std::max(1, steps));
        return false;
    });
    c.leafOrder = OrderLeaves(c.merges, n);
    c.leafPosition.assign(static_cast<std::size_t>(n), 0);
    for (std::size_t p = 0; p < c.leafOrder.size(); ++p)
        c.leafPosition[static_cast<std::size_t>(c.leafOrder[p] - 1)] = static_cast<int>(p) + 1;
    return c;
}

std::vector<std::vector<double>> HeatRowVectors(const HeatPercentGrid& grid)
{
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

std::string NodeLabel(const HeatClustering& clustering, int item, int step)
{
    for (int s = std::min(step - 1, static_cast<int>(clustering.merges.left.size())); s >= 1; --s) {
        const auto k = static_cast<std::size_t>(s - 1);
        if (clustering.merges.left[k] == item || clustering.merges.right[k] == item) return " Node " + std::to_string(s);
    }
    return " " + clustering.names[static_cast<std::size_t>(item - 1)];
}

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
    default:
        return QColor(0, 0, 0);
    }
}

HeatLegend UpdateLegend(double dataMin, double dataMax, int minVal, int maxVal)
{
    HeatLegend legend;
    const double range = dataMax - dataMin;
    const double low = dataMin + range * minVal / 100.0;
    const double step = (maxVal - minVal) * 0.1;
    legend.decimals = dataMax * step / 100 < 0.6 ? 2 : 1;
    for (int k = 1; k <= 11; ++k) {
        legend.labels[static_cast<std::size_t>(k - 1)] =
            formatFixed(low + range * (k - 1) * step / 100, legend.decimals) + "%";
        legend.positions[static_cast<std::size_t>(k - 1)] = 10.0 * (k - 1);
    }
    legend.ScaleLow = low;
    legend.ScaleHigh = low + range * step * 10 / 100;
    const double span = legend.ScaleHigh - legend.ScaleLow;
    legend.ScaleFactor = span > 0 && std::isfinite(span) ? 100 / span : 0;
    return legend;
}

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
    std::unordered_set<std::string> keywords;
    for (const std::string& k : query.keywords) keywords.insert(query.caseSensitive ? k : upperText(k));
    std::unordered_set<int> fields(query.textFields.begin(), query.textFields.end());
    std::vector<HitLine> hits;
    std::unordered_map<std::uint32_t, bool> wordMatches; // by word number
    data.forEachCase([&](const engine::CaseView& c) {
        std::string value;
        bool caseMatches = true;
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
            const int field = e.field > 0 ? e.field : 1;
            if (query.kind == CrossKind::TextFields && !fields.contains(field)) continue;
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
