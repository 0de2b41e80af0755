#pragma once
// The crosstab as the rows of the Crosstab page's grid: the table's own row
// names and cells, formatted when the view draws them (a table of 1,000
// keywords by 100,000 cases is never turned into text as a whole), with the
// statistic columns appended. A click on a column header sorts the grid's
// rows without touching the table or the keyword list.

#include "analysis/CrosstabBuilder.h"
#include "analysis/CrosstabStatistics.h"
#include "engine/FrequencyTable.h"

#include <QAbstractTableModel>

class QHeaderView;

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

// What the grid shows.
struct CrosstabContent {
    analysis::CrosstabMatrix table;
    // One per table column; without one, a column shows the table's label
    // for it, made when drawn (the wide table of cases has none).
    std::vector<QString> headers;
    analysis::CellDisplay display = analysis::CellDisplay::Count;
    double caseCount = 0; // counted cases, for "Percent of cases"
    engine::FrequencyFormats formats;
    int percentDecimals = 1;
    // The statistic columns: one for an agreement measure, two (value and
    // probability) for an association statistic; none without.
    std::shared_ptr<const analysis::CrosstabStatistics> statistics;
};

class CrosstabModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setContent(CrosstabContent content);
    const CrosstabContent& content() const { return content_; }
    const analysis::CrosstabMatrix& table() const { return content_.table; }
    // New statistic columns on the same table.
    void setStatistics(std::shared_ptr<const analysis::CrosstabStatistics> statistics);
    // The probability column with one or two tails (no recomputation).
    void setTwoTails(bool twoTails);
    // The same table shown another way (counts or percentages, with these
    // formats): nothing is tabulated again; the rows follow the table's order.
    void setDisplay(analysis::CellDisplay display, engine::FrequencyFormats formats, int percentDecimals);
    // Rows were taken out of the view since the table was set.
    bool rowsRemoved() const { return filtered_; }

    // Columns after the keyword column and the table's.
    int statisticColumns() const;
    // The table row shown at a grid row (0-based).
    int tableRow(int gridRow) const;
    // The column the grid is sorted by; -1 when it follows the table's rows.
    int sortColumn() const { return sortColumn_; }
    // Takes grid rows out of the view (the table itself stays as built).
    void removeGridRows(std::vector<int> gridRows);

    // A table column's header (from 1), and every one.
    QString columnHeader(int column) const;
    std::vector<std::string> columnHeaders() const;
    // The text of a cell as shown (grid row and column, 0-based).
    QString cellText(int gridRow, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Column 0 in word order, the others by the numbers shown (empty cells
    // first when ascending); column -1 goes back to the table's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // Changes the content (`change`) inside one reset of the model: the
    // percentages made again for the display, the order and filter dropped.
    void showChanged(const std::function<void()>& change);

    std::optional<double> shownNumber(int row, int column) const;
    const analysis::KeywordStatistic* statisticOf(int row) const;

    CrosstabContent content_;
    std::optional<analysis::CellPercentages> percentages_;
    bool twoTails_ = false;
    std::vector<int> order_; // table rows in grid order; empty: the table's order
    bool filtered_ = false;  // rows were taken out: order_ lists the rows shown
    int sortColumn_ = -1;
};

inline constexpr int CrosstabMinimumColumnWidth = 50;
// Widths of the table's columns (not the keyword and statistic columns): the
// header's text with a margin, at least CrosstabMinimumColumnWidth.
void FitCrosstabColumns(QHeaderView& header, const CrosstabModel& model);

} // namespace app
