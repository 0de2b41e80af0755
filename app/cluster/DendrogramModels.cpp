/*
 * Turns the clustering's exchange data into what the window shows: a proximity table for one item,
 * a bullet bar, a short coefficient name, dictionary lines per cluster, and a table model for the
 * statistics grid. ClusterStatisticsModel::load reads the merge steps, keeps a shared pointer to
 * the pair file and works out on which grid rows each block starts. cell then formats any cell on
 * demand from those row numbers alone, and data and headerData serve it to a view, with grid row
 * equal to model row + 1.
 */
#include "app/cluster/DendrogramModels.h"

#include "foundation/Locale.h"
#include "foundation/WordList.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <map>

namespace app {

using analysis::formatFixed;

const std::vector<std::string>& occurrenceNames()
{
    static const std::vector<std::string> names = {"By case", "Same paragraph", "Same sentence", "User defined section",
                                                   "Window of n words"};
    return names;
}

namespace {

// A decimal separator of the current locale in a count marks a fractional count.
bool hasSeparator(const std::string& text) { return text.find(foundation::decimalSeparator()) != std::string::npos; }

// A count as written, or with 3 decimals when it is a fraction.
std::string countText(const std::string& text)
{
    if (!hasSeparator(text)) return text;
    // A fraction is printed with 3 decimals; text that does not parse prints as 0.
    return formatFixed(analysis::parseNumber(text).value_or(0), 3);
}

std::string difference(double x, bool decimals)
{
    // Whole differences are rounded to the nearest integer, halves to even.
    return decimals ? formatFixed(x, 3) : std::to_string(static_cast<long long>(std::nearbyint(x)));
}

} // namespace

std::vector<ProximityRow> ProximityRows(const analysis::CrossDatFile& cross, int r)
{
    std::vector<ProximityRow> rows;
    const int n = cross.size();
    // An item number outside 1..n, including any number when the file has no items, gives an empty
    // table.
    if (r < 1 || r > n) return rows;
    // The diagonal holds the count of item r on its own.
    const double dr = analysis::parseNumber(cross.diagonal(r).count).value_or(0);
    const auto& pairs = cross.row(r);
    for (int j = 1; j <= n; ++j) {
        if (j == r) continue;
        const auto& pair = pairs[static_cast<std::size_t>(j - 1)];
        const double a = analysis::parseNumber(pair.count).value_or(0);
        // Written as !(a > 0) so a count that is zero, negative or NaN is skipped.
        if (!(a > 0)) continue;
        const bool decimals = hasSeparator(pair.count);
        const double dj = analysis::parseNumber(cross.diagonal(j).count).value_or(0);
        // The differences come from the diagonals: with dr = 10, dj = 7 and a = 4, apart is 3
        // (cases of j without r) and absent is 6 (cases of r without j).
        rows.push_back({cross.labels()[static_cast<std::size_t>(j - 1)], countText(pair.count),
                        difference(dj - a, decimals), difference(dr - a, decimals), pair.similarity});
    }
    // stable_sort keeps item order among equal similarities.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProximityRow& x, const ProximityRow& y) { return x.similarity > y.similarity; });
    return rows;
}

std::string SimilarityBar(double similarity)
{
    // For example 0.2 gives 10 bullets; a negative similarity gives none.
    const int count = std::max(0, static_cast<int>(std::nearbyint(50 * similarity)));
    std::string bar;
    for (int k = 0; k < count; ++k) bar += "\u2022";
    return bar;
}

std::string CoefficientShortName(const std::string& coefficient)
{
    // Text up to the first blank, then up to an apostrophe; without either the whole text stays.
    std::string name = coefficient.substr(0, coefficient.find(' '));
    return name.substr(0, name.find('\''));
}

std::vector<std::string> ClusterDictionaryLines(const std::vector<std::string>& labels,
                                                const std::vector<int>& clusters, int k,
                                                const TN_StringList* dictionaryEntries)
{
    // Maps each category name to the indices of the dictionary entries filed under it; std::less<>
    // allows lookups without building a key string.
    std::map<std::string, std::vector<int>, std::less<>> entriesOf;
    // With no dictionary the map stays empty, so every item is written as an entry of weight 1.
    if (dictionaryEntries)
        for (int e = 0; e < dictionaryEntries->Count(); ++e) entriesOf[dictionaryEntries->GetItemText(e)].push_back(e);
    std::vector<std::string> lines;
    for (int c = 1; c <= k; ++c) {
        lines.push_back("CLUSTER" + std::to_string(c));
        // Only as far as both vectors reach; items whose cluster is outside 1..k are not written
        // at all.
        for (std::size_t i = 0; i < labels.size() && i < clusters.size(); ++i) {
            if (clusters[i] != c) continue;
            const auto found = entriesOf.find(labels[i]);
            // An empty label is always written as an entry of weight 1, even when a category of
            // that name exists.
            if (found == entriesOf.end() || labels[i].empty()) {
                lines.push_back("\t" + labels[i] + " (1)");
                continue;
            }
            lines.push_back("\t" + labels[i]);
            // Each entry line shows the entry's text and its field 1 rounded to a whole number.
            for (const int e : found->second)
                lines.push_back(
                    "\t\t" + (*dictionaryEntries)[e] + " (" +
                    std::to_string(static_cast<long long>(std::nearbyint(dictionaryEntries->GetField(e, 1)))) + ")");
        }
    }
    return lines;
}

// ---- the statistics grid ------------------------------------------------------

void ClusterStatisticsModel::clear()
{
    // A model reset makes views drop every cached row and column.
    beginResetModel();
    cross_.reset();
    steps_.clear();
    // rows_ of 0 makes rowCount and columnCount return 0.
    n_ = rows_ = coocFirst_ = simFirst_ = progressFirst_ = 0;
    endResetModel();
}

void ClusterStatisticsModel::load(std::shared_ptr<const analysis::CrossDatFile> cross,
                                  const std::filesystem::path& mergeFile, const Setup& setup)
{
    // The steps are read before beginResetModel, so if reading the merge file throws, the model
    // keeps its earlier contents.
    std::vector<Step> steps;
    // A group that was merged before is named by the latest step that joined it.
    std::unordered_map<std::string, int> lastStep;
    const auto group = [&](const std::string& label) {
        const auto it = lastStep.find(label);
        // After steps "a b" and then "a c", step 2 names its left group " Node 1"; every group
        // text starts with a blank.
        return it == lastStep.end() ? " " + label : " Node " + std::to_string(it->second);
    };
    for (const std::string& line : analysis::readFileLines(mergeFile)) {
        const auto merge = analysis::parseMergeLine(line);
        if (!merge) continue;
        // Lines that do not parse are skipped and take no step number.
        steps.push_back({group(merge->left), group(merge->right), analysis::FieldAfter(line, 2)});
        const int s = static_cast<int>(steps.size());
        // Both labels now point at step s, so any later merge naming either one refers to this
        // node.
        lastStep[merge->left] = s;
        lastStep[merge->right] = s;
    }

    beginResetModel();
    cross_ = std::move(cross);
    steps_ = std::move(steps);
    setup_ = setup;
    n_ = cross_->size();
    const bool both = setup.matrices == Matrices::Both;
    // Each matrix block takes n + 3 rows: a title, the header labels, n item rows and a gap. With
    // both blocks and n = 4, co-occurrence headers sit on row 6, similarity headers on row 13,
    // "Clustering progress" on row 19, the step headers on row 21, steps from row 22, and rows_ is
    // 26.
    rows_ = both ? 3 * n_ + 14 : 2 * n_ + 11;
    int f = 6;
    coocFirst_ = simFirst_ = 0;
    // Case clustering has no co-occurrence block, so the similarity block then starts on row 6.
    if (!setup.cases && setup.matrices != Matrices::Similarity) {
        coocFirst_ = 6;
        f = n_ + 9;
    }
    if (setup.matrices != Matrices::Cooccurrence) {
        simFirst_ = f;
        f += n_ + 3;
    }
    // The progress title sits one row before where a further block's header would go.
    progressFirst_ = f - 1;
    endResetModel();
}

int ClusterStatisticsModel::rowCount(const QModelIndex& parent) const
{
    // Grid row 0 is the fixed header, so grid rows 1..rows_-1 become model rows 0..rows_-2.
    return parent.isValid() || rows_ == 0 ? 0 : rows_ - 1;
}

int ClusterStatisticsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || rows_ == 0 ? 0 : n_ + 1;
}

std::string ClusterStatisticsModel::cell(int row, int col) const
{
    // A cell outside the grid, or any cell before load, is blank.
    if (!cross_ || row < 1 || row >= rows_ || col < 0 || col > n_) return {};
    // Item numbers start at 1.
    const auto label = [&](int item) { return cross_->labels()[static_cast<std::size_t>(item - 1)]; };
    // The coefficient text up to '(' with three leading blanks; case clustering has none.
    const std::string coefficient =
        setup_.cases ? std::string() : "   " + setup_.coefficient.substr(0, setup_.coefficient.find('('));
    if (row <= 3) {
        if (col != 0) return {};
        if (row == 1) return "CLUSTER ANALYSIS";
        if (setup_.cases) return {};
        // Rows 2 and 3 show the occurrence and coefficient for keyword clustering; for cases they
        // are blank.
        return row == 2 ? "   Cooccurrence : " + setup_.occurrence : coefficient;
    }
    // A matrix block: its title, the labels as headers, then the rows.
    const auto matrix = [&](int first, const std::string& title, bool similarity) -> std::string {
        // The block runs from its title row, first - 1, through its last item row, first + n.
        if (row == first - 1) return col == 0 ? title : std::string();
        if (row == first) return col == 0 ? std::string() : label(col);
        const int j = row - first;
        if (col == 0) return label(j);
        // Only the lower triangle is filled: row item j against column item col, blank when j <
        // col; the pair is read from row col at index j - 1.
        if (j < col) return {};
        const auto& pair = cross_->row(col)[static_cast<std::size_t>(j - 1)];
        return similarity ? formatFixed(pair.similarity, 3) : countText(pair.count);
    };
    // Each block is chosen by its row range, checked in grid order.
    if (coocFirst_ > 0 && row >= coocFirst_ - 1 && row <= coocFirst_ + n_)
        return matrix(coocFirst_, "Cooccurrence matrix", false);
    if (simFirst_ > 0 && row >= simFirst_ - 1 && row <= simFirst_ + n_) {
        std::string trimmed = coefficient;
        // The coefficient is trimmed of blanks on both sides for the title; an all-blank text ends
        // up empty.
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        return matrix(simFirst_, "Similarity matrix : " + trimmed, true);
    }
    if (row == progressFirst_) return col == 0 ? "Clustering progress" : std::string();
    if (row == progressFirst_ + 2) {
        static const char* headers[] = {"Node", "Group 1", "Group 2", "Similarity"};
        return col < 4 ? headers[col] : std::string();
    }
    // Step s sits s rows after the step headers, so the first step follows them directly.
    const int s = row - progressFirst_ - 2;
    if (s >= 1 && s <= static_cast<int>(steps_.size()) && col < 4) {
        const Step& step = steps_[static_cast<std::size_t>(s - 1)];
        const std::string texts[] = {std::to_string(s), step.left, step.right, step.value};
        // Step number, the two group texts, and the merge value as read from the file.
        return texts[col];
    }
    return {};
}

bool ClusterStatisticsModel::boldRow(int row) const
{
    // Rows up to 5 are bold whatever they hold; this covers the title lines and the first block's
    // title.
    if (row <= 5) return true;
    // The similarity title is found by its text, since its row moves with the layout.
    return row == progressFirst_ || cell(row, 0).starts_with("Similarity matrix");
}

QVariant ClusterStatisticsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    // The model row is turned back into a grid row.
    const int row = index.row() + 1;
    if (role == Qt::DisplayRole) return QString::fromStdString(cell(row, index.column()));
    if (role == Qt::FontRole && boldRow(row)) {
        QFont font;
        font.setBold(true);
        return font;
    }
    return {};
}

QVariant ClusterStatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Every column's horizontal header is blank, so the view shows no column numbers.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section <= n_) return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace app
