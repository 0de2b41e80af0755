/*
 * Presents a CrosstabContent as a flat table model whose grid rows map to 1-based table rows
 * through tableRow, with cells formatted only when asked for. Column 0 holds row names, columns 1
 * to n the table's cells as counts or percentages, and up to two further columns the statistic's
 * value and probability. setContent, setDisplay and setStatistics reset the model and drop any
 * sort or filter. sort and removeGridRows rewrite order_, sort moving persistent indexes to their
 * new rows. FitCrosstabColumns sizes the header sections of the table columns.
 */
#include "app/pages/CrosstabModel.h"

#include "foundation/WordList.h"

#include <QHeaderView>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>

namespace app {

namespace {

// The formats are the program's own (engine::FrequencyFormats), never user text.
QString formatted(const std::string& format, double value)
{
    // snprintf returns the length the full text would take, so n can exceed the buffer; a
    // 70-character result keeps 63 characters and the terminator, and the min takes those 63. A
    // negative n (an encoding error) gives an empty string.
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
    return n < 0 ? QString() : QString::fromLatin1(buffer, std::min<int>(n, sizeof buffer - 1));
}

} // namespace

void CrosstabModel::setContent(CrosstabContent content)
{
    showChanged([&] { content_ = std::move(content); });
}

void CrosstabModel::setDisplay(analysis::CellDisplay display, engine::FrequencyFormats formats, int percentDecimals)
{
    showChanged([&] {
        content_.display = display;
        content_.formats = formats;
        content_.percentDecimals = percentDecimals;
    });
}

void CrosstabModel::showChanged(const std::function<void()>& change)
{
    // The percentages are dropped before the change and rebuilt after it, since they are built
    // from the table, display and case count the change may replace; under Count no percentages
    // exist and cells show the counts.
    beginResetModel();
    percentages_.reset();
    change();
    if (content_.display != analysis::CellDisplay::Count)
        percentages_.emplace(content_.table, content_.display, content_.caseCount);
    order_.clear();
    filtered_ = false;
    sortColumn_ = -1;
    endResetModel();
}

void CrosstabModel::setStatistics(std::shared_ptr<const analysis::CrosstabStatistics> statistics)
{
    beginResetModel();
    content_.statistics = std::move(statistics);
    order_.clear();
    filtered_ = false;
    sortColumn_ = -1;
    endResetModel();
}

void CrosstabModel::setTwoTails(bool twoTails)
{
    // An unchanged setting emits nothing.
    if (twoTails == twoTails_) return;
    twoTails_ = twoTails;
    // Only an association statistic has a probability column; an agreement measure's single column
    // does not depend on the tails.
    if (statisticColumns() != 2) return;
    const int column = columnCount() - 1;
    emit headerDataChanged(Qt::Horizontal, column, column);
    // The row-count check keeps index from being called with row -1 on an empty grid.
    if (rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

int CrosstabModel::statisticColumns() const
{
    if (!content_.statistics) return 0;
    return content_.statistics->family() == analysis::CrosstabStatistics::Family::Association ? 2 : 1;
}

int CrosstabModel::tableRow(int gridRow) const
{
    // Table rows start at 1: unsorted and unfiltered, grid row 0 is table row 1. Once filtered,
    // order_ alone lists the rows, even when empty, and then rowCount is 0.
    return order_.empty() && !filtered_ ? gridRow + 1 : order_[static_cast<std::size_t>(gridRow)];
}

void CrosstabModel::removeGridRows(std::vector<int> gridRows)
{
    beginResetModel();
    // The first removal on an unsorted grid builds the identity order 1 to rowCount so that
    // positions can be erased; a sorted grid erases from its sorted order.
    if (!filtered_ && order_.empty()) {
        order_.resize(static_cast<std::size_t>(content_.table.rowCount()));
        std::iota(order_.begin(), order_.end(), 1);
    }
    filtered_ = true;
    // Erasing from the highest position down keeps lower positions valid: removing {1, 3} from
    // [1,2,3,4] erases position 3 to give [1,2,3], then position 1 to give [1,3]. Duplicates are
    // dropped and out-of-range rows ignored.
    std::sort(gridRows.begin(), gridRows.end(), std::greater<>());
    gridRows.erase(std::unique(gridRows.begin(), gridRows.end()), gridRows.end());
    for (const int r : gridRows)
        if (r >= 0 && r < static_cast<int>(order_.size())) order_.erase(order_.begin() + r);
    endResetModel();
}

int CrosstabModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return filtered_ ? static_cast<int>(order_.size()) : content_.table.rowCount();
}

int CrosstabModel::columnCount(const QModelIndex& parent) const
{
    // The keyword column, n table columns, then 0 to 2 statistic columns.
    return parent.isValid() ? 0 : 1 + content_.table.columnCount() + statisticColumns();
}

const analysis::KeywordStatistic* CrosstabModel::statisticOf(int row) const
{
    return content_.statistics ? content_.statistics->find(content_.table.rowName(row)) : nullptr;
}

QString CrosstabModel::cellText(int gridRow, int column) const
{
    if (gridRow < 0 || gridRow >= rowCount() || column < 0 || column >= columnCount()) return {};
    const int row = tableRow(gridRow);
    if (column == 0) return QString::fromStdString(content_.table.rowName(row));
    const int n = content_.table.columnCount();
    if (column <= n) {
        const double cell = content_.table.get(row, column);
        // A cell that rounds to zero is blank, so 0.4 shows nothing. Where no percentage comes
        // back, the count is shown in the frequency format.
        if (std::nearbyint(cell) == 0) return {};
        if (percentages_)
            if (const auto p = percentages_->percent(row, column)) return formatted(content_.formats.PercentFormat, *p);
        return formatted(content_.formats.FreqFormat, cell);
    }
    const analysis::KeywordStatistic* s = statisticOf(row);
    if (!s) return {};
    // Column n+1 is the statistic's value, any later column its probability.
    if (column == n + 1) return QString::fromStdString(content_.statistics->valueText(*s, content_.percentDecimals));
    return QString::fromStdString(content_.statistics->probabilityText(*s, twoTails_));
}

// Takes a table row, not a grid row. These are the sort keys: blank cells and statistics that are
// not Valid give no number.
std::optional<double> CrosstabModel::shownNumber(int row, int column) const
{
    const int n = content_.table.columnCount();
    if (column <= n) {
        const double cell = content_.table.get(row, column);
        if (std::nearbyint(cell) == 0) return std::nullopt;
        if (percentages_)
            if (const auto p = percentages_->percent(row, column)) return p;
        return cell;
    }
    const analysis::KeywordStatistic* s = statisticOf(row);
    if (!s || s->state != analysis::StatisticState::Valid) return std::nullopt;
    if (column == n + 1) return s->value;
    return content_.statistics->shownProbability(*s, twoTails_);
}

QVariant CrosstabModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                       : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return cellText(index.row(), index.column());
}

QString CrosstabModel::columnHeader(int column) const
{
    // Explicit headers come first; columns past their count fall back to the table's label.
    if (column >= 1 && column <= static_cast<int>(content_.headers.size()))
        return content_.headers[static_cast<std::size_t>(column - 1)];
    if (column >= 1 && column <= content_.table.columnCount())
        return QString::fromStdString(content_.table.columnLabel(column));
    return QString();
}

std::vector<std::string> CrosstabModel::columnHeaders() const
{
    std::vector<std::string> headers;
    headers.reserve(static_cast<std::size_t>(content_.table.columnCount()));
    for (int c = 1; c <= content_.table.columnCount(); ++c) headers.push_back(columnHeader(c).toStdString());
    return headers;
}

QVariant CrosstabModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int n = content_.table.columnCount();
    // The keyword column's section is blank.
    if (section <= 0 || section >= columnCount()) return QString();
    if (section <= n) return columnHeader(section);
    // A section past n exists only when statisticColumns is non-zero, so statistics is set here.
    if (section == n + 1) return QString::fromStdString(content_.statistics->header());
    return QString::fromStdString(content_.statistics->probabilityHeader(twoTails_));
}

void CrosstabModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // oldOrder records each grid row's table row before the reorder, for moving persistent indexes
    // afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldOrder(static_cast<std::size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) oldOrder[static_cast<std::size_t>(r)] = tableRow(r);

    if (column < 0 || column >= columnCount()) {
        // An out-of-range column restores table order: a filtered grid keeps only its rows, sorted
        // by table row; otherwise order_ empties.
        if (filtered_) std::sort(order_.begin(), order_.end());
        else order_.clear();
        sortColumn_ = -1;
    } else {
        // The rows shown, from the table's order (ties keep it).
        std::vector<int> rows = oldOrder;
        // Starting from table order lets the stable sorts leave ties in table order.
        std::sort(rows.begin(), rows.end());
        const bool descending = order == Qt::DescendingOrder;
        if (column == 0) {
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                const int c = foundation::compareWords(content_.table.rowName(a), content_.table.rowName(b));
                return descending ? c > 0 : c < 0;
            });
        } else {
            // Keys are indexed by 1-based table row, hence the extra slot. An empty optional
            // compares below every number, so blanks come first ascending and last descending.
            std::vector<std::optional<double>> key(static_cast<std::size_t>(content_.table.rowCount()) + 1);
            for (int r : rows) key[static_cast<std::size_t>(r)] = shownNumber(r, column);
            std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
                const auto& x = key[static_cast<std::size_t>(a)];
                const auto& y = key[static_cast<std::size_t>(b)];
                return descending ? y < x : x < y; // an empty cell is below every number
            });
        }
        order_ = std::move(rows);
        sortColumn_ = column;
    }

    // Persistent indexes follow their table rows.
    std::vector<int> gridRowOf(static_cast<std::size_t>(content_.table.rowCount()) + 1, 0);
    // gridRowOf inverts the new order; each persistent index goes from its old grid row through
    // oldOrder to its table row, then to that row's new grid row. Sorting keeps every row, so each
    // one is found.
    for (int r = 0; r < rowCount(); ++r) gridRowOf[static_cast<std::size_t>(tableRow(r))] = r;
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after.push_back(
            index(gridRowOf[static_cast<std::size_t>(oldOrder[static_cast<std::size_t>(i.row())])], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FitCrosstabColumns(QHeaderView& header, const CrosstabModel& model)
{
    const QFontMetrics metrics(header.font());
    // 4 pixels plus the style's header margin on both sides.
    const int padding = 4 + 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    const int columns = model.table().columnCount();
    // A header that is drawn places its sections again after each resize, a
    // walk over every section: with updates off the walk waits until the
    // end (300,000 columns of cases fit in a blink, not in a minute).
    const bool updates = header.updatesEnabled();
    header.setUpdatesEnabled(false);
    for (int c = 1; c <= columns; ++c) {
        const QString text = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = std::max(CrosstabMinimumColumnWidth, metrics.horizontalAdvance(text) + padding);
        // Resizing only changed sections avoids needless header work.
        if (header.sectionSize(c) != width) header.resizeSection(c, width);
    }
    // The earlier update state is restored rather than forced on.
    header.setUpdatesEnabled(updates);
}

} // namespace app
