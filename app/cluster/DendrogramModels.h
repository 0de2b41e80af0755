#pragma once
// What the dendrogram window shows of a clustering, read back from its
// exchange files: the proximity table of one item, the statistics grid (a
// model that formats its cells only when they are shown, so a grid of
// 5,000 x 5,000 pairs costs no more than what is on screen), and the clusters
// as the lines of a categorisation dictionary.

#include "analysis/ClusterFiles.h"

#include <QAbstractTableModel>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TN_StringList;

namespace app {

// The "Occurrence:" choices.
const std::vector<std::string>& occurrenceNames();

// One row of the proximity table of an item.
struct ProximityRow {
    std::string label;
    std::string together; // "CO-OCCURS"
    std::string apart;    // "DO NOT": the other item without this one
    std::string absent;   // "IS ABSENT": this item without the other
    double similarity = 0;
};

// The items that occur with item `r` (from 1), most similar first.
std::vector<ProximityRow> ProximityRows(const analysis::CrossDatFile& cross, int r);

// The bar of a similarity: round(50 x similarity) bullets.
std::string SimilarityBar(double similarity);

// The short name of a coefficient for the table's header: its text up to the
// first blank, cut before an apostrophe.
std::string CoefficientShortName(const std::string& coefficient);

// The clusters 1..k as dictionary lines: "CLUSTER" c, then each item of the
// cluster (item order) as a category holding the dictionary entries of the
// category of that name, or as an entry of weight 1.
std::vector<std::string> ClusterDictionaryLines(const std::vector<std::string>& labels,
                                                const std::vector<int>& clusters, int k,
                                                const TN_StringList* dictionaryEntries);

// The "Statistics" grid: its title lines, the co-occurrence and the
// similarity matrices (lower triangle), and the merge steps. Grid row r is
// model row r - 1 (the grid's fixed row is the empty header).
class ClusterStatisticsModel : public QAbstractTableModel {
public:
    enum class Matrices { Cooccurrence = 0, Similarity = 1, Both = 2 };
    struct Setup {
        bool cases = false;
        Matrices matrices = Matrices::Both;
        std::string occurrence;  // "   Cooccurrence : " line's text (keywords)
        std::string coefficient; // the "Index:" text (keywords)
    };

    ClusterStatisticsModel() = default;
    // The pairs of `cross` and the merge steps of `mergeFile`
    // ("LEXITRAK.CL3"); ClusterFileError when that cannot be read.
    void load(std::shared_ptr<const analysis::CrossDatFile> cross, const std::filesystem::path& mergeFile,
              const Setup& setup);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a grid cell (grid row, column).
    std::string cell(int row, int col) const;
    // Whether a grid row is printed and shown in bold.
    bool boldRow(int row) const;
    int gridRows() const { return rows_; }

private:
    std::shared_ptr<const analysis::CrossDatFile> cross_;
    Setup setup_;
    int n_ = 0;
    int rows_ = 0;
    int coocFirst_ = 0;     // grid row of the co-occurrence labels, 0 when not shown
    int simFirst_ = 0;      // grid row of the similarity labels, 0 when not shown
    int progressFirst_ = 0; // grid row of "Clustering progress"
    struct Step {
        std::string left, right, value;
    };
    std::vector<Step> steps_;
};

} // namespace app
