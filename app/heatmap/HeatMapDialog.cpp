/*
 * Shows a keyword-by-group percentage grid as a coloured heatmap, with a keyword dendrogram page,
 * a group dendrogram page and a page of similarity and clustering statistics. The constructor only
 * builds the four tab pages; Build then computes the percent grid, clusters rows and columns,
 * reads saved settings through Initialize and lays out the map. The clusterings rows_ and
 * columns_, the display orders rowOrder_ and columnOrder_, and the cluster numbers rowNumbers_ and
 * columnNumbers_ are shared by the grid, the tree bands, the dendrogram pages and MapPicture.
 * built_ keeps redraws off until clustering has run, HeatInitialising keeps several handlers quiet
 * until settings are read, and syncing_ stops the paired cluster-count boxes from feeding back.
 */
#include "app/heatmap/HeatMapDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/WindowBounds.h"

#include "app/common/ComboChoice.h"
#include "app/common/PrintSave.h"
#include "app/heatmap/HeatMapWidgets.h"
#include "app/heatmap/HeatmapScaleDialog.h"
#include "app/heatmap/HitListDialog.h"
#include "app/output/ExportDialog.h"
#include "engine/RunControl.h"
#include "foundation/Blanks.h"
#include "foundation/WordList.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "session/GridExport.h"
#include "widgets/PictureControl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <stdexcept>

using namespace session;
using namespace widgets;

namespace app {

namespace {

// The INI section that readSettings reads and writeSettings writes.
constexpr const char* kSection = "OPTIONS";

// The grids of the statistics page: a table of texts made on demand.
class TextTableModel : public QAbstractTableModel {
public:
    using CellFn = std::function<QString(int row, int col)>;
    // Cells are produced by the callback each time a view asks, but the row and column counts are
    // fixed here, so a changed table needs a new model, as RunClusterClick and ShowStat make.
    TextTableModel(int rows, int cols, CellFn cell, std::vector<QString> headers, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows), cols_(cols), cell_(std::move(cell)), headers_(std::move(headers))
    {
    }
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return cols_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return cell_(index.row(), index.column());
        if (role == Qt::TextAlignmentRole) {
            // With leftAligned set, alignment goes by row; otherwise column 0 (the names) is
            // right-aligned and every other column centred.
            if (leftAligned) // the clustering steps: centred, the titles not
                return leftAligned(index.row()) ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
            return index.column() == 0 ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter);
        }
        // bold is optional; when empty no cell gets a font.
        if (role == Qt::FontRole && bold && bold(index.row())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
        // Sections past the given headers show an empty caption.
        return section < static_cast<int>(headers_.size()) ? headers_[static_cast<std::size_t>(section)] : QString();
    }
    // Optional per-row callbacks set after construction; ShowStat sets both, the similarity grids
    // neither.
    std::function<bool(int row)> bold;
    std::function<bool(int row)> leftAligned;

private:
    int rows_, cols_;
    CellFn cell_;
    std::vector<QString> headers_;
};

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The button is only created and captioned; the caller places it in a layout and connects it.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Nothing is computed here; the pages stay empty until Build.
HeatMapDialog::HeatMapDialog(HeatMapSource source, QWidget* parent) : QDialog(parent), source_(std::move(source))
{
    setObjectName("HeatMapDlg");
    setWindowTitle("Heatmap");
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    Notebook = new QTabWidget(this);
    Notebook->setObjectName("Notebook");
    layout->addWidget(Notebook);
    buildMapPage();
    buildDendrogramPage(true);
    buildDendrogramPage(false);
    buildStatPage();
    resize(746, 675);
}

HeatMapDialog::~HeatMapDialog()
{
    // A destructor must not let an exception out, so any failure while writing settings is
    // swallowed.
    try {
        writeSettings();
    } catch (...) {
        // settings that cannot be written are not worth a message at exit
    }
}

// The font size lives on the grid view itself, not in a control.
int HeatMapDialog::fontSize() const { return HeatGrid->FontSize; }
int HeatMapDialog::colorScheme() const { return ColorScheme->currentIndex(); }
bool HeatMapDialog::clustersRows() const { return ClusterRow->isChecked(); }
bool HeatMapDialog::clustersColumns() const { return ClusterCol->isChecked(); }
int HeatMapDialog::scaleBottom() const { return MinVal->value(); }
int HeatMapDialog::scaleTop() const { return MaxVal->value(); }

// ---------------------------------------------------------------- pages

void HeatMapDialog::buildMapPage()
{
    auto* page = new QWidget;
    page->setObjectName("MapPage");
    Notebook->addTab(page, "Heatmap");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    ZoomIn = toolButton(page, "ZoomIn", "+", "Zoom in");
    zoomOutButton = toolButton(page, "SpeedButton3", "-", "Zoom out");
    GetKwic = new QPushButton("  &Go", page);
    GetKwic->setObjectName("GetKwic");
    GetKwic->setToolTip("View hits for selected cells");
    PrintBtn = toolButton(page, "PrintBtn", "Print", "Print heatmap");
    SaveBtn = toolButton(page, "SaveBtn", "Save", "Save heatmap to disk");
    CloseBtn = toolButton(page, "CloseBtn", "Close", "Close heatmap dialog");
    for (QWidget* w : std::initializer_list<QWidget*>{ZoomIn, zoomOutButton, GetKwic, PrintBtn, SaveBtn})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(CloseBtn);
    v->addLayout(bar);

    auto* body = new QHBoxLayout;
    v->addLayout(body, 1);
    auto* left = new QVBoxLayout;
    body->addLayout(left);

    auto* heat = new QGroupBox("Heatmap", page);
    auto* hg = new QGridLayout(heat);
    hg->addWidget(new QLabel("Colors:", heat), 0, 0);
    ColorScheme = new QComboBox(heat);
    ColorScheme->setObjectName("ColorScheme");
    for (const std::string& name : analysis::heatSchemeNames()) ColorScheme->addItem(q(name));
    ColorScheme->setCurrentIndex(0);
    hg->addWidget(ColorScheme, 0, 1);
    hg->addWidget(new QLabel("Minimum:", heat), 1, 0);
    MinVal = new QSlider(Qt::Horizontal, heat);
    MinVal->setObjectName("MinVal");
    // Minimum runs 0–99 and Maximum 1–100, so there is always room to keep Minimum below Maximum
    // as MinValChange and MaxValChange require.
    MinVal->setRange(0, 99);
    MinVal->setValue(0);
    hg->addWidget(MinVal, 1, 1);
    hg->addWidget(new QLabel("Maximum:", heat), 2, 0);
    MaxVal = new QSlider(Qt::Horizontal, heat);
    MaxVal->setObjectName("MaxVal");
    MaxVal->setRange(1, 100);
    MaxVal->setValue(100);
    hg->addWidget(MaxVal, 2, 1);
    Legend = new HeatLegendView(*this, heat);
    Legend->setObjectName("Legend");
    hg->addWidget(Legend, 3, 0, 1, 2);
    setLimitsButton = new QPushButton("Set limits...", heat);
    setLimitsButton->setObjectName("ElPopupButton1");
    hg->addWidget(setLimitsButton, 4, 0, 1, 2);
    left->addWidget(heat);

    auto* rowsBox = new QGroupBox("Rows", page);
    auto* rg = new QGridLayout(rowsBox);
    ClusterRow = new QCheckBox("Clustering of rows", rowsBox);
    ClusterRow->setObjectName("ClusterRow");
    // Rows start clustered, which is why the sort order controls are hidden below; ClusterRowClick
    // swaps them with the cluster count.
    ClusterRow->setChecked(true);
    rg->addWidget(ClusterRow, 0, 0, 1, 2);
    sortOrderLabel = new QLabel("Sort by:", rowsBox);
    sortOrderLabel->setObjectName("Label12");
    SortOrder = new QComboBox(rowsBox);
    SortOrder->setObjectName("SortOrder");
    addChoices<RowOrder>(*SortOrder, {{"Keyword", RowOrder::Keyword},
                                      {"Frequency", RowOrder::Frequency},
                                      {"Case occurrence", RowOrder::CaseOccurrence},
                                      {"Dictionary order", RowOrder::DictionaryOrder}});
    rg->addWidget(sortOrderLabel, 1, 0);
    rg->addWidget(SortOrder, 1, 1);
    sortOrderLabel->setVisible(false); // the rows are clustered
    SortOrder->setVisible(false);
    rowClustersLabel = new QLabel("Nb clusters:", rowsBox);
    rowClustersLabel->setObjectName("Label9");
    NbW = new QSpinBox(rowsBox);
    NbW->setObjectName("NbW");
    NbW->setRange(1, 100);
    // The upper limit here is temporary; RunClusterClick sets it to the number of rows.
    NbW->setValue(3);
    rg->addWidget(rowClustersLabel, 2, 0);
    rg->addWidget(NbW, 2, 1);
    left->addWidget(rowsBox);

    auto* colsBox = new QGroupBox("Columns", page);
    auto* cg = new QGridLayout(colsBox);
    ClusterCol = new QCheckBox("Clustering of columns", colsBox);
    ClusterCol->setObjectName("ClusterCol");
    ClusterCol->setChecked(true);
    cg->addWidget(ClusterCol, 0, 0, 1, 2);
    columnClustersLabel = new QLabel("Nb clusters:", colsBox);
    columnClustersLabel->setObjectName("Label10");
    NbG = new QSpinBox(colsBox);
    NbG->setObjectName("NbG");
    NbG->setRange(1, 100);
    NbG->setValue(3);
    cg->addWidget(columnClustersLabel, 1, 0);
    cg->addWidget(NbG, 1, 1);
    left->addWidget(colsBox);
    left->addStretch();

    topTreeSplitter = new QSplitter(Qt::Vertical, page);
    topTreeSplitter->setObjectName("Splitter1");
    TopTree = new HeatTreeBand(*this, false, topTreeSplitter);
    TopTree->setObjectName("TopTree");
    leftTreeSplitter = new QSplitter(Qt::Horizontal, topTreeSplitter);
    leftTreeSplitter->setObjectName("Splitter2");
    LeftTree = new HeatTreeBand(*this, true, leftTreeSplitter);
    LeftTree->setObjectName("LeftTree");
    HeatGrid = new HeatGridView(*this, leftTreeSplitter);
    HeatGrid->setObjectName("HeatGrid");
    TopTree->followGrid(*HeatGrid);
    LeftTree->followGrid(*HeatGrid);
    topTreeSplitter->addWidget(TopTree);
    topTreeSplitter->addWidget(leftTreeSplitter);
    topTreeSplitter->setStretchFactor(1, 1);
    // The tree bands start 90 px deep and the grid 400, and the stretch factor gives any extra
    // space to the grid side.
    topTreeSplitter->setSizes({90, 400});
    leftTreeSplitter->addWidget(LeftTree);
    leftTreeSplitter->addWidget(HeatGrid);
    leftTreeSplitter->setStretchFactor(1, 1);
    leftTreeSplitter->setSizes({90, 400});
    body->addWidget(topTreeSplitter, 1);

    connect(ZoomIn, &QToolButton::clicked, this, &HeatMapDialog::ZoomInClick);
    connect(zoomOutButton, &QToolButton::clicked, this, &HeatMapDialog::ZoomOutClick);
    connect(GetKwic, &QPushButton::clicked, this, &HeatMapDialog::ShowHits);
    connect(PrintBtn, &QToolButton::clicked, this, &HeatMapDialog::PrintBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &HeatMapDialog::SaveBtnClick);
    connect(CloseBtn, &QToolButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    // A new colour scheme goes through MaxValChange so the legend is rebuilt and the map
    // repainted.
    connect(ColorScheme, &QComboBox::currentIndexChanged, this, &HeatMapDialog::MaxValChange);
    connect(MaxVal, &QSlider::valueChanged, this, &HeatMapDialog::MaxValChange);
    connect(MinVal, &QSlider::valueChanged, this, &HeatMapDialog::MinValChange);
    connect(setLimitsButton, &QPushButton::clicked, this, &HeatMapDialog::setLimitsClick);
    connect(ClusterRow, &QCheckBox::clicked, this, &HeatMapDialog::ClusterRowClick);
    connect(ClusterCol, &QCheckBox::clicked, this, &HeatMapDialog::ClusterColClick);
    // activated fires only on a user's choice, so setting SortOrder from code does not reorder the
    // rows twice.
    connect(SortOrder, &QComboBox::activated, this, &HeatMapDialog::SortOrderChange);
    // NbW and NbG are mirrored with the cluster-count boxes of the dendrogram pages through
    // clusterCountChanged.
    connect(NbW, &QSpinBox::valueChanged, this, [this](int v) { clusterCountChanged(true, v); });
    connect(NbG, &QSpinBox::valueChanged, this, [this](int v) { clusterCountChanged(false, v); });
    // Moving either splitter resizes both tree bands, so both are redrawn.
    connect(topTreeSplitter, &QSplitter::splitterMoved, this, [this] {
        DrawTopTree();
        DrawLeftTree();
    });
    connect(leftTreeSplitter, &QSplitter::splitterMoved, this, [this] {
        DrawTopTree();
        DrawLeftTree();
    });
    HeatGrid->addMenuCommand("Show hits", [this] { ShowHits(); });
}

// Builds the keyword dendrogram page when rows is true, else the group one; the widgets are stored
// in the W or G members and each handler branches on rows.
void HeatMapDialog::buildDendrogramPage(bool rows)
{
    auto* page = new QWidget;
    page->setObjectName(rows ? "WordPage" : "GroupPage");
    Notebook->addTab(page, rows ? "Keyword Dendrogram" : "Group Dendrogram");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("Nb clusters:", page));
    auto* count = new QSpinBox(page);
    count->setObjectName(rows ? "WNbCluster" : "GNbCluster");
    count->setRange(1, 100);
    count->setValue(3);
    bar->addWidget(count);
    bar->addWidget(new QLabel("Display:", page));
    auto* leaves = new QComboBox(page);
    leaves->setObjectName(rows ? "WLeaves" : "GLeaves");
    // Each entry pairs a caption with a TreeScale; dendrogramInput reads the choice back with
    // currentChoice.
    for (const auto& [caption, scale] : kTreeScales) addChoice(*leaves, QString::fromUtf8(caption), scale);
    bar->addWidget(leaves);
    auto* size = new QSpinBox(page);
    size->setObjectName(rows ? "WFontSize" : "GFontSize");
    size->setRange(4, 30);
    size->setValue(9);
    // The size box is never shown; only the zoom buttons change it, and its range 4–30 bounds the
    // zoom.
    size->hide();
    auto* zoomIn = toolButton(page, rows ? "WZoomIn" : "GZoomIn", "+", "Zoom in");
    auto* zoomOut = toolButton(page, rows ? "WZoomOut" : "GZoomOut", "-", "Zoom out");
    auto* print = toolButton(page, rows ? "SpeedButton4" : "SpeedButton7", "Print",
                             rows ? "Print keyword dendrogram" : "Print group dendrogram");
    auto* save = toolButton(page, rows ? "SpeedButton5" : "SpeedButton8", "Save",
                            rows ? "Save keyword dendrogram to disk" : "Save group dendrogram to disk");
    auto* close = toolButton(page, rows ? "WCloseBtn" : "GCloseBtn", "Close", "Close heatmap dialog");
    for (QWidget* w : std::initializer_list<QWidget*>{zoomIn, zoomOut, print, save}) bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);
    v->addLayout(bar);
    auto* tree = new PictureControl(page);
    tree->setObjectName(rows ? "WTree" : "GTree");
    v->addWidget(tree, 1);

    if (rows) {
        WordPage = page, WNbCluster = count, WLeaves = leaves, WFontSize = size, WZoomIn = zoomIn, WZoomOut = zoomOut;
        printWordTreeButton = print, saveWordTreeButton = save, WTree = tree;
    } else {
        GroupPage = page, GNbCluster = count, GLeaves = leaves, GFontSize = size, GZoomIn = zoomIn, GZoomOut = zoomOut;
        printGroupTreeButton = print, saveGroupTreeButton = save, GTree = tree;
    }
    connect(count, &QSpinBox::valueChanged, this, [this, rows](int value) { clusterCountChanged(rows, value); });
    connect(leaves, &QComboBox::currentIndexChanged, this, [this, rows] {
        // Only the keyword page waits for initialisation here; both redraws still return until
        // built_ is set.
        if (rows && HeatInitialising) return;
        rows ? RedrawTree() : RedrawTreeGroup();
    });
    connect(size, &QSpinBox::valueChanged, this, [this, rows, zoomIn, zoomOut](int value) {
        if (rows && HeatInitialising) return;
        // The zoom buttons are disabled at the ends of the 4–30 range.
        zoomIn->setEnabled(value < 30);
        zoomOut->setEnabled(value > 4);
        rows ? RedrawTree() : RedrawTreeGroup();
    });
    connect(zoomIn, &QToolButton::clicked, this, [this, rows] { rows ? WZoom(1) : GZoom(1); });
    connect(zoomOut, &QToolButton::clicked, this, [this, rows] { rows ? WZoom(-1) : GZoom(-1); });
    connect(print, &QToolButton::clicked, this, [this, tree] {
        if (source_.printSave) source_.printSave->PrintGraphicOnPages(tree->Picture());
    });
    connect(save, &QToolButton::clicked, this, [this, tree] {
        if (source_.printSave) source_.printSave->SavePicture(tree->Picture());
    });
    connect(close, &QToolButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    // Once clustering exists, a resized picture control gets a dendrogram laid out for its new
    // size.
    tree->OnResize = [this, rows] {
        if (built_) rows ? RedrawTree() : RedrawTreeGroup();
    };
}

void HeatMapDialog::buildStatPage()
{
    auto* page = new QWidget;
    page->setObjectName("StatPage");
    Notebook->addTab(page, "Clustering Statistics");
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    printStatisticsButton = toolButton(page, "SpeedButton10", "Print", "Print table");
    saveStatisticsButton = toolButton(page, "SpeedButton11", "Save", "Save table to disk");
    auto* close = toolButton(page, "SCloseBtn", "Close", "Close heatmap dialog");
    bar->addWidget(printStatisticsButton);
    bar->addWidget(saveStatisticsButton);
    bar->addStretch();
    bar->addWidget(close);
    v->addLayout(bar);
    StatPages = new QTabWidget(page);
    StatPages->setObjectName("StatPages");
    // Each statistics grid is its own tab, with no row header and 18 px rows.
    const auto grid = [&](const char* name, const char* title) {
        auto* view = new QTableView;
        view->setObjectName(name);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(18);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        StatPages->addTab(view, title);
        return view;
    };
    WordGrid = grid("WordGrid", "Keyword x Keyword");
    GroupGrid = grid("GroupGrid", "Group x Group");
    // The group grid is remembered as the tab ClusterColClick hides when columns are not
    // clustered.
    GroupStatPage = GroupGrid;
    StatGrid = grid("StatGrid", "Clustering");
    v->addWidget(StatPages, 1);
    connect(printStatisticsButton, &QToolButton::clicked, this, &HeatMapDialog::printStatGrid);
    connect(saveStatisticsButton, &QToolButton::clicked, this, &HeatMapDialog::saveStatGrid);
    connect(close, &QToolButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
}

// ---------------------------------------------------------------- data

void HeatMapDialog::Build()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    status("Reading map");
    // caseOccurrence chooses the percentages the grid holds and the window title below.
    percents_ = analysis::BuildPercentGrid(source_.table, source_.caseOccurrence);
    // The scale runs from 0 to the grid's largest value until setLimitsClick changes these limits.
    HeatDataMin = 0;
    HeatDataMax = percents_.maximum;
    setWindowTitle(source_.caseOccurrence ? "Heatmap on case occurrence" : "Heatmap on keyword frequency");
    // Restored before the possible throw below, so the wait cursor cannot stay on.
    QApplication::restoreOverrideCursor();
    // The caller shows why in an error box instead of the map.
    if (!percents_.problem.empty()) throw std::runtime_error(percents_.problem);
    progress(0);
    status("Clustering");
    // Clustering must come first: Initialize reads settings and redraws the trees, which return
    // until built_ is set, and the legend and geometry follow the restored settings.
    RunClusterClick();
    Initialize();
    UpdateLegend();
    ResizeGrid();
}

void HeatMapDialog::RunClusterClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int K = percents_.rows;
    const int m = percents_.columns;
    // Rows: the keywords; columns: the groups under their headers.
    status("Preparing matrix");
    const std::vector<std::vector<double>> rowVectors = analysis::HeatRowVectors(percents_);
    const std::vector<std::vector<double>> columnVectors = analysis::HeatColumnVectors(percents_);
    status("Clustering rows");
    rows_ =
        analysis::ClusterHeatItems(source_.table.rowNames(), rowVectors, [this](int percent) { progress(percent); });
    std::vector<std::string> groups;
    // A group is named by its trimmed header where one exists, else by the table's column text
    // (table columns count from 1).
    for (int c = 0; c < m; ++c)
        groups.push_back(c < static_cast<int>(source_.headers.size())
                             ? std::string(foundation::trimBlanks(source_.headers[static_cast<std::size_t>(c)]))
                             : source_.table.column(c + 1).text);
    status("Clustering columns");
    columns_ = analysis::ClusterHeatItems(std::move(groups), columnVectors, [this](int percent) { progress(percent); });
    progress(0);

    // The similarity grids; cells of an all-zero row or column read "n/a".
    const auto similarityModel = [](const analysis::HeatClustering& c, QObject* parent) {
        std::vector<QString> headers{QString()};
        for (const std::string& name : c.names) headers.push_back(q(name));
        // One row per item and one more column for the names; the callback holds rows_ or columns_
        // by reference, so it shows whatever that member holds when the view asks.
        return new TextTableModel(
            c.size(), c.size() + 1,
            [&c](int row, int col) -> QString {
                if (col == 0) return q(c.names[static_cast<std::size_t>(row)]);
                const int j = col - 1;
                if (j == row) return {}; // the diagonal is hidden
                if (!c.defined[static_cast<std::size_t>(row)] || !c.defined[static_cast<std::size_t>(j)])
                    return QStringLiteral("n/a");
                // Two decimals, e.g. 0.8349 shows as 0.83.
                return QString::number(c.similarityAt(row, j), 'f', 2);
            },
            std::move(headers), parent);
    };
    for (QTableView* view : {WordGrid, GroupGrid}) {
        // The old models are deleted later, after setModel below has taken them off their views.
        if (QAbstractItemModel* old = view->model()) old->deleteLater();
    }
    WordGrid->setModel(similarityModel(rows_, WordGrid));
    GroupGrid->setModel(similarityModel(columns_, GroupGrid));

    // At least 1, so the ranges stay valid when there are no rows or no columns.
    NbW->setMaximum(std::max(1, K));
    WNbCluster->setMaximum(std::max(1, K));
    NbG->setMaximum(std::max(1, m));
    GNbCluster->setMaximum(std::max(1, m));
    // Until a sort or the unticked boxes below change them, the map shows rows and columns in
    // their tree order.
    rowOrder_ = analysis::OrderByTree(rows_);
    columnOrder_ = analysis::OrderByTree(columns_);
    // Set before the controls below so their handlers and the redraws run.
    built_ = true;
    syncing_ = true;
    WLeaves->setCurrentIndex(0);
    GLeaves->setCurrentIndex(0);
    syncing_ = false;
    // Setting 1 emits valueChanged only if the value changes, so the cluster numbers are also
    // computed explicitly below.
    NbW->setValue(1);
    NbG->setValue(1);
    SetClusterColor(true, NbW->value());
    SetClusterColor(false, NbG->value());
    RedrawTree();
    RedrawTreeGroup();
    ShowStat();
    // The orders were just reset to the trees, so an unticked box gets its own order applied
    // again.
    if (!ClusterRow->isChecked()) SortOrderChange();
    if (!ClusterCol->isChecked()) ClusterColClick();
    status("");
    QApplication::restoreOverrideCursor();
}

void HeatMapDialog::status(const std::string& text)
{
    // Without a run control the messages are dropped.
    if (source_.run) source_.run->showInfo(text);
}

void HeatMapDialog::progress(int percent)
{
    // Only a change is forwarded; shownProgress_ remembers the last percentage sent.
    if (!source_.run || percent == shownProgress_) return;
    shownProgress_ = percent;
    source_.run->setProgress(percent);
}

void HeatMapDialog::SetClusterColor(bool rows, int count)
{
    (rows ? rowNumbers_ : columnNumbers_) = analysis::HeatClusterNumbers(rows ? rows_ : columns_, count);
}

void HeatMapDialog::clusterCountChanged(bool rows, int value)
{
    // Setting the mirrored box emits valueChanged again and lands here; syncing_ makes that inner
    // call return. E.g. WNbCluster set to 4 sets NbW to 4, whose call returns at once, so the
    // clusters are recomputed once.
    if (syncing_) return;
    syncing_ = true;
    (rows ? NbW : NbG)->setValue(value);
    (rows ? WNbCluster : GNbCluster)->setValue(value);
    syncing_ = false;
    // Before clustering only the boxes are kept in step.
    if (!built_) return;
    SetClusterColor(rows, value);
    rows ? RedrawTree() : RedrawTreeGroup();
    rows ? DrawLeftTree() : DrawTopTree();
    repaintMap();
}

void HeatMapDialog::ShowStat()
{
    // Each row has four strings; column 0 marks what the row is.
    stat_ = analysis::ClusteringStatistics(rows_, columns_);
    if (QAbstractItemModel* old = StatGrid->model()) old->deleteLater();
    auto* model = new TextTableModel(
        static_cast<int>(stat_.size()), 4,
        [this](int row, int col) { return q(stat_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]); },
        {"", "", "", ""}, StatGrid);
    // Titles and headings (column 0 beginning with a letter) are bold.
    model->bold = [this](int row) {
        const std::string& t = stat_[static_cast<std::size_t>(row)][0];
        // Cast to unsigned char because std::isalpha is undefined for negative char values other
        // than EOF.
        return !t.empty() && std::isalpha(static_cast<unsigned char>(t[0]));
    };
    // Rows whose first cell starts with 'C' are titles: left-aligned here and spanned over all
    // four columns below.
    model->leftAligned = [this](int row) { return stat_[static_cast<std::size_t>(row)][0].starts_with('C'); };
    StatGrid->setModel(model);
    // Spans belong to the view, not the model, so the old ones are cleared before the new titles
    // are spanned.
    StatGrid->clearSpans();
    for (std::size_t r = 0; r < stat_.size(); ++r)
        if (stat_[r][0].starts_with('C')) StatGrid->setSpan(static_cast<int>(r), 0, 1, 4); // titles run on
    // The first column is narrow; the other three are 140 px each.
    StatGrid->setColumnWidth(0, 60);
    for (int c = 1; c < 4; ++c) StatGrid->setColumnWidth(c, 140);
}

void HeatMapDialog::ClusterRowClick()
{
    // Ticked shows the left tree and cluster count and orders rows by the tree; unticked shows the
    // sort order and applies it.
    const bool ticked = ClusterRow->isChecked();
    sortOrderLabel->setVisible(!ticked);
    SortOrder->setVisible(!ticked);
    LeftTree->setVisible(ticked);
    rowClustersLabel->setVisible(ticked);
    NbW->setVisible(ticked);
    if (ticked) {
        rowOrder_ = analysis::OrderByTree(rows_);
    } else {
        // With nothing chosen the rows fall back to keyword order.
        if (SortOrder->currentIndex() < 0) setCurrentChoice(*SortOrder, RowOrder::Keyword);
        SortOrderChange();
    }
    DrawTopTree();
    repaintMap();
}

void HeatMapDialog::SortOrderChange()
{
    // Clustered rows take their order from the tree, so the sort does nothing then.
    if (ClusterRow->isChecked()) return;
    const int K = percents_.rows;
    std::vector<int> order(static_cast<std::size_t>(K));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<std::string>& names = source_.table.rowNames();
    const RowOrder choice = currentChoice(*SortOrder, RowOrder::Keyword);
    // Keyword order uses compareWords on the row names; it is also used for any choice when there
    // is no keyword list.
    if (choice == RowOrder::Keyword || !source_.keywordList) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return foundation::compareWords(names[static_cast<std::size_t>(a)], names[static_cast<std::size_t>(b)]) < 0;
        });
    } else {
        TN_StringList& list = *source_.keywordList;
        if (choice == RowOrder::Frequency) list.SortByField(1, false);
        else if (choice == RowOrder::CaseOccurrence) list.SortByField(2, false);
        else list.SortByField(5, true);
        std::vector<int> key(static_cast<std::size_t>(K));
        for (int r = 0; r < K; ++r) {
            const int index = list.IndexOf(names[static_cast<std::size_t>(r)]);
            // A row's key is its index in the sorted list; a name the list lacks goes after all
            // listed ones in row order, e.g. with 10 entries row 3 gets key 13.
            key[static_cast<std::size_t>(r)] = index < 0 ? list.Count() + r : index;
        }
        // Stable, so rows with equal keys keep their table order.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
        });
    }
    rowOrder_ = std::move(order);
    repaintMap();
}

void HeatMapDialog::ClusterColClick()
{
    const bool ticked = ClusterCol->isChecked();
    TopTree->setVisible(ticked);
    // With columns unclustered, the group dendrogram tab and the group statistics tab are hidden
    // as well as the top tree.
    Notebook->setTabVisible(Notebook->indexOf(GroupPage), ticked);
    StatPages->setTabVisible(StatPages->indexOf(GroupStatPage), ticked);
    columnClustersLabel->setVisible(ticked);
    NbG->setVisible(ticked);
    if (ticked) {
        columnOrder_ = analysis::OrderByTree(columns_);
    } else {
        columnOrder_.resize(static_cast<std::size_t>(percents_.columns));
        std::iota(columnOrder_.begin(), columnOrder_.end(), 0); // the crosstab's order
    }
    repaintMap();
}

// ---------------------------------------------------------------- display

void HeatMapDialog::UpdateLegend()
{
    // The legend comes from the data limits and the two slider percentages; MapPicture places each
    // cell's value on it.
    legend_ = analysis::UpdateLegend(HeatDataMin, HeatDataMax, MinVal->value(), MaxVal->value());
    Legend->update();
}

void HeatMapDialog::repaintMap()
{
    // The grid paints in its viewport, so that is what must be updated; the tree bands are plain
    // widgets.
    HeatGrid->viewport()->update();
    LeftTree->update();
    TopTree->update();
}

void HeatMapDialog::ResizeGrid()
{
    // The grid's geometry follows its font size, and the trees are redrawn to match its new rows
    // and columns.
    HeatGrid->UpdateGeometry();
    DrawLeftTree();
    DrawTopTree();
}

void HeatMapDialog::DrawLeftTree() { LeftTree->update(); }
void HeatMapDialog::DrawTopTree() { TopTree->update(); }

// Collects what a dendrogram layout needs: the clustering's lines, each item with its cluster
// number, and the page's count, font size and leaves choice.
DendrogramInput HeatMapDialog::dendrogramInput(bool rows) const
{
    const analysis::HeatClustering& c = rows ? rows_ : columns_;
    DendrogramInput input;
    input.TreeLines = c.treeLines();
    input.Merges = c.mergeLines();
    const std::vector<int>& numbers = rows ? rowNumbers_ : columnNumbers_;
    for (int i = 0; i < c.size(); ++i)
        input.Items.push_back({c.names[static_cast<std::size_t>(i)],
                               i < static_cast<int>(numbers.size()) ? numbers[static_cast<std::size_t>(i)] : 1});
    input.ClusterCount = (rows ? WNbCluster : GNbCluster)->value();
    input.FontSize = (rows ? WFontSize : GFontSize)->value();
    QComboBox* leaves = rows ? WLeaves : GLeaves;
    // The scale is shown only for the similarity index choice; the title is the chosen caption in
    // capitals.
    input.ShowScale = currentChoice(*leaves, TreeScale::AgglomerationOrder) == TreeScale::SimilarityIndex;
    input.Title = leaves->currentText().toUpper().toStdString();
    return input;
}

namespace {

// The size a dendrogram is drawn for: its control's, but never so narrow that
// the tree has no room beside its labels (a page not laid out yet).
QSize treeControlSize(const PictureControl& tree)
{
    // E.g. a page not yet laid out with a 0 x 0 viewport is drawn for 400 x 100.
    const QSize client = tree.viewport()->size();
    return QSize(std::max(client.width(), 400), std::max(client.height(), 100));
}

} // namespace

void HeatMapDialog::RedrawTree()
{
    if (!built_) return;
    // The layout is rebuilt for the picture control's size and its label width kept in
    // RowLabelWidth.
    rowLayout_ = DendrogramLayout(dendrogramInput(true), treeControlSize(*WTree));
    RowLabelWidth = rowLayout_.labelWidth();
    WTree->SetScrollBar(true);
    // The whole layout is rendered into the picture, with scroll bars for what does not fit.
    WTree->SetPicture(rowLayout_.render(QRect(QPoint(0, 0), rowLayout_.size())));
    LeftTree->update();
}

void HeatMapDialog::RedrawTreeGroup()
{
    if (!built_) return;
    columnLayout_ = DendrogramLayout(dendrogramInput(false), treeControlSize(*GTree));
    ColumnLabelWidth = columnLayout_.labelWidth();
    GTree->SetScrollBar(true);
    GTree->SetPicture(columnLayout_.render(QRect(QPoint(0, 0), columnLayout_.size())));
    TopTree->update();
}

// The size box's handler redraws the tree and sets the zoom buttons; setValue keeps the size
// within 4–30.
void HeatMapDialog::WZoom(int delta) { WFontSize->setValue(WFontSize->value() + delta); }
void HeatMapDialog::GZoom(int delta) { GFontSize->setValue(GFontSize->value() + delta); }

void HeatMapDialog::ZoomInClick()
{
    // The heat grid's font has no upper limit here; zooming out stops at 1.
    ++HeatGrid->FontSize;
    ResizeGrid();
}

void HeatMapDialog::ZoomOutClick()
{
    if (HeatGrid->FontSize > 1) --HeatGrid->FontSize;
    ResizeGrid();
}

void HeatMapDialog::MaxValChange()
{
    if (HeatInitialising) return;
    // Keeps Minimum below Maximum: Maximum moved to 40 with Minimum at 55 sets Minimum to 39,
    // whose own handler finds the order right and just updates again.
    if (MinVal->value() >= MaxVal->value()) MinVal->setValue(MaxVal->value() - 1);
    UpdateLegend();
    repaintMap();
}

void HeatMapDialog::MinValChange()
{
    if (HeatInitialising) return;
    // Minimum is at most 99, so Minimum + 1 always fits Maximum's range; e.g. Minimum 99 sets
    // Maximum to 100.
    if (MaxVal->value() <= MinVal->value()) MaxVal->setValue(MinVal->value() + 1);
    UpdateLegend();
    repaintMap();
}

void HeatMapDialog::setLimitsClick()
{
    // The caller's scale dialog is used when given; otherwise one is made on first use and kept in
    // ownScaleDlg_ for later calls.
    HeatmapScaleDialog* dialog = source_.scaleDialog;
    if (!dialog) {
        if (!ownScaleDlg_) ownScaleDlg_ = std::make_unique<HeatmapScaleDialog>(this);
        dialog = ownScaleDlg_.get();
    }
    dialog->setLimits(HeatDataMin, HeatDataMax);
    // Anything but OK leaves the limits as they were.
    if (dialogResult(platform::prompter().runModal(*dialog)) != DialogResult::Ok) return;
    HeatDataMin = dialog->minimum();
    HeatDataMax = dialog->maximum();
    UpdateLegend();
    repaintMap();
}

void HeatMapDialog::reportDrawingFailure(const std::string& text)
{
    // Shown once, after the paint that failed.
    if (pendingFailure_) return;
    // The message waits for the event loop, so no message box opens inside the failing paint;
    // later failures are dropped until it has been shown.
    pendingFailure_ = text;
    QTimer::singleShot(0, this, [this] {
        const std::string message = pendingFailure_.value_or("");
        platform::prompter().error(message);
        // Cleared only after error returns, so failures reported while the box is up are dropped
        // too.
        pendingFailure_.reset();
    });
}

// ---------------------------------------------------------------- selection and hits

std::vector<int> HeatMapDialog::selectedRows() const
{
    // The grid's selection is in display positions; rowOrder_ maps each to its data row, and
    // positions past the order are skipped.
    std::vector<int> rows;
    if (!HeatGrid->hasSelection()) return rows;
    for (int p = HeatGrid->selTop; p <= HeatGrid->selBottom && p < static_cast<int>(rowOrder_.size()); ++p)
        rows.push_back(rowOrder_[static_cast<std::size_t>(p)]);
    return rows;
}

std::vector<int> HeatMapDialog::selectedColumns() const
{
    std::vector<int> columns;
    if (!HeatGrid->hasSelection()) return columns;
    // Same as selectedRows, through columnOrder_.
    for (int p = HeatGrid->selLeft; p <= HeatGrid->selRight && p < static_cast<int>(columnOrder_.size()); ++p)
        columns.push_back(columnOrder_[static_cast<std::size_t>(p)]);
    return columns;
}

void HeatMapDialog::selectCells(int top, int left, int bottom, int right)
{
    HeatGrid->SetSelection(top, left, bottom, right);
}

void HeatMapDialog::ShowHits()
{
    // Without case data there is nothing to search, so the user is told there is no hit.
    if (!source_.caseData) {
        platform::prompter().information("No hit!");
        return;
    }
    analysis::HitQuery query;
    query.kind = source_.kind;
    query.variable = source_.variable;
    query.caseSensitive = source_.options.CaseSensitive;
    // The table's rows and columns count from 1, the orders from 0, hence the + 1.
    for (const int r : selectedRows()) query.keywords.push_back(source_.table.rowName(r + 1));
    for (const int c : selectedColumns()) {
        const analysis::ColumnValue& value = source_.table.column(c + 1);
        if (source_.kind == analysis::CrossKind::TextFields) {
            const auto number = analysis::parseValueNumber(value.text);
            // For text fields the column text is read as a field number; when it is not a number
            // the column's position from 1 is used.
            query.textFields.push_back(number ? static_cast<int>(*number) : c + 1);
        } else {
            query.values.push_back(value);
        }
    }
    std::vector<analysis::HitLine> hits = analysis::FindHits(*source_.caseData, query);
    if (hits.empty()) {
        platform::prompter().information("No hit!");
        return;
    }
    // The hit list gets the hits and the same settings and services as this dialog.
    HitListSource hitSource;
    hitSource.hits = std::move(hits);
    hitSource.keywords = query.keywords;
    hitSource.kind = source_.kind;
    hitSource.crossWithText = source_.crossWithText;
    hitSource.dataTable = source_.dataTable;
    hitSource.options = source_.options;
    hitSource.textFields = source_.textFields;
    hitSource.variables = source_.variables;
    hitSource.printSave = source_.printSave;
    hitSource.globalIni = source_.globalIni;
    HitListDialog dialog(std::move(hitSource), this);
    // Initialized before it is run modally.
    dialog.Initialize();
    platform::prompter().runModal(dialog);
}

// ---------------------------------------------------------------- picture

namespace {

// Maps a dendrogram picture's x (the root far right, the leaves at the label
// column) onto a band of `extent` pixels, mirrored: the leaves at `extent`.
double mirrored(const DendrogramLayout& layout, int x, double extent)
{
    // The root side (the picture's width) maps to 0 and the leaf side (label width - 2) to extent:
    // width 500, label width 102, extent 90 gives x 500 → 0, x 300 → 45, x 100 → 90; a picture no
    // wider than its labels gives 0.
    const double from = layout.size().width();
    const double to = layout.labelWidth() - 2;
    return from > to ? (from - x) * extent / (from - to) : 0;
}

} // namespace

// Draws the tree of `layout` with leaf position p (from 1) centred at
// `first` + (p - firstLeaf + 0.5) x spacing along the grid; across the band,
// the leaves at `extent` and the root towards 0. `transposed`: leaves run
// left to right (the tree above the grid).
void PaintHeatTree(QPainter& painter, const DendrogramLayout& layout, double first, int firstLeaf, double spacing,
                   double extent, bool transposed)
{
    // A point's y over the row height gives its leaf position: s 12, first 50, firstLeaf 1,
    // spacing 20 put y 24 (leaf 2) at 50 + 1.5 × 20 = 80.
    const double s = layout.rowHeight();
    if (s <= 0 || extent <= 0) return;
    const auto map = [&](QPoint p) {
        const double along = first + (p.y() / s - firstLeaf + 0.5) * spacing;
        const double across = mirrored(layout, p.x(), extent);
        return transposed ? QPointF(along, across) : QPointF(across, along);
    };
    const QPen solid(Qt::black, 1);
    // Elbows flagged dotted are drawn in light grey dots, the others in solid black.
    const QPen dotted(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine);
    for (const auto& e : layout.elbows()) {
        painter.setPen(e.dotted ? dotted : solid);
        // Each elbow is drawn as one four-point line from its start through two corners to its
        // end.
        const QPointF points[4] = {map(e.from), map(e.corner1), map(e.corner2), map(e.to)};
        painter.drawPolyline(points, 4);
    }
}

QImage HeatMapDialog::MapPicture() const
{
    const bool rowsClustered = ClusterRow->isChecked();
    const bool colsClustered = ClusterCol->isChecked();
    // The left tree takes room only when rows are clustered; the other sizes come from the grid on
    // screen, so the picture matches it.
    const int L = rowsClustered ? LeftTree->width() : 0;
    const int c0 = HeatGrid->ColWidth0();
    const int cw = HeatGrid->ColWidth();
    const int r0 = HeatGrid->RowHeight0();
    const int rh = HeatGrid->RowHeight();
    const int rows = static_cast<int>(rowOrder_.size());
    const int cols = static_cast<int>(columnOrder_.size());
    QFont font = HeatGrid->HeaderFont();
    const QFontMetrics metrics(font);
    // The tree above the grid as high as its band on the screen.
    const int T = colsClustered ? std::max(TopTree->height(), 40) : 0;
    // At least 1 × 1; e.g. L 90, label column 120 and 5 columns of 30 give 360 px across.
    QImage image(std::max(1, L + c0 + cols * cw), std::max(1, T + r0 + rows * rh), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (rowsClustered && !rowLayout_.elbows().empty()) {
        painter.save();
        // Clipped to the band beside the rows, so the tree cannot spill over the header or labels.
        painter.setClipRect(QRect(0, T + r0, L, rows * rh));
        PaintHeatTree(painter, rowLayout_, T + r0, 1, rh, L, false);
        painter.restore();
    }
    painter.setFont(font);
    for (int r = 0; r < rows; ++r) {
        const int row = rowOrder_[static_cast<std::size_t>(r)];
        const int y = T + r0 + r * rh;
        painter.setPen(Qt::black);
        // Row names go in the label column, 5 px in from its left edge.
        painter.drawText(QRect(L + 5, y, c0 - 5, rh), Qt::AlignLeft | Qt::AlignVCenter,
                         q(source_.table.rowName(row + 1)));
        for (int c = 0; c < cols; ++c) {
            const int col = columnOrder_[static_cast<std::size_t>(c)];
            // The cell's percentage is placed on the legend and coloured by the chosen scheme.
            const QColor colour = analysis::HeatColor(ColorScheme->currentIndex(),
                                                      analysis::HeatPosition(percents_.at(row, col), legend_));
            painter.fillRect(QRect(L + c0 + c * cw, y, cw, rh), colour);
        }
    }
    // Cluster borders as on the screen.
    painter.setPen(QPen(Qt::red, 1));
    // A red line goes between neighbouring rows wherever ClusterBorderBefore reports a border;
    // columns below likewise.
    if (rowsClustered)
        for (int r = 1; r < rows; ++r)
            if (analysis::ClusterBorderBefore(rowOrder_, rowNumbers_, r))
                painter.drawLine(L + c0, T + r0 + r * rh, L + c0 + cols * cw - 1, T + r0 + r * rh);
    if (colsClustered)
        for (int c = 1; c < cols; ++c)
            if (analysis::ClusterBorderBefore(columnOrder_, columnNumbers_, c))
                painter.drawLine(L + c0 + c * cw, T + r0, L + c0 + c * cw, T + r0 + rows * rh - 1);
    painter.setPen(Qt::black);
    const int treeHeight = T;
    if (colsClustered && !columnLayout_.elbows().empty()) {
        painter.save();
        // The top tree is clipped to the strip above the cells.
        painter.setClipRect(QRect(L + c0, 0, cols * cw, treeHeight));
        PaintHeatTree(painter, columnLayout_, L + c0, 1, cw, treeHeight, true);
        painter.restore();
    }
    for (int c = 0; c < cols; ++c) {
        const int col = columnOrder_[static_cast<std::size_t>(c)];
        const QString text =
            q(col < static_cast<int>(source_.headers.size()) ? source_.headers[static_cast<std::size_t>(col)]
                                                             : std::string());
        painter.save();
        // The rotated text runs upward from foot: with columns clustered, foot is the tree's
        // bottom plus the text's width and two spaces, so each header starts just under the tree;
        // otherwise its end sits 5 px above the cells.
        const int foot = colsClustered ? treeHeight + metrics.horizontalAdvance(text + "  ") : T + r0 - 5;
        // Moved by half the ascent from the column centre, so the rotated glyphs sit centred on
        // their column.
        painter.translate(L + c0 + c * cw + (cw + metrics.ascent()) / 2 - 2, foot);
        painter.rotate(-90);
        painter.drawText(0, 0, text);
        painter.restore();
    }
    return image;
}

void HeatMapDialog::SaveBtnClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The picture is made under a wait cursor; without a printSave service nothing more happens.
    const QImage picture = MapPicture();
    QApplication::restoreOverrideCursor();
    if (source_.printSave) source_.printSave->SavePicture(picture);
}

void HeatMapDialog::PrintBtnClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage picture = MapPicture();
    QApplication::restoreOverrideCursor();
    if (source_.printSave) source_.printSave->PrintGraphic(picture);
}

void HeatMapDialog::printStatGrid()
{
    // Prints the statistics tab on show, titled with its tab text.
    auto* view = qobject_cast<QTableView*>(StatPages->currentWidget());
    if (view && view->model() && source_.printSave)
        source_.printSave->PrintTheGrid(StatPages->tabText(StatPages->currentIndex()).toStdString(), *view->model());
}

void HeatMapDialog::saveStatGrid()
{
    auto* view = qobject_cast<QTableView*>(StatPages->currentWidget());
    if (!view || !view->model()) return;
    // The saved title follows which grid is on show.
    const char* title = view == WordGrid    ? "Word by Word matrix"
                        : view == GroupGrid ? "Group by Group matrix"
                                            : "Clustering statistics";
    SaveTableToDisk(true, title, ModelTable(*view->model()), gridFilter_);
}

// ---------------------------------------------------------------- settings

void HeatMapDialog::Initialize()
{
    // Runs once: HeatInitialising is cleared only after readSettings, so the handlers it silences
    // stay quiet while saved values are put into the controls.
    if (!HeatInitialising) return;
    QApplication::processEvents();
    readSettings();
    HeatInitialising = false;
    for (QTableView* view : {WordGrid, GroupGrid}) {
        if (!view->model()) continue;
        view->resizeColumnToContents(0);
        const QFontMetrics metrics(view->font());
        // Similarity columns are at least 35 px, or their header's width plus two spaces and 8 px.
        for (int c = 1; c < view->model()->columnCount(); ++c)
            view->setColumnWidth(c, std::max(35, metrics.horizontalAdvance(
                                                     view->model()->headerData(c, Qt::Horizontal).toString() + "  ") +
                                                     8));
    }
}

void HeatMapDialog::readSettings()
{
    // Without a settings file the defaults stay.
    if (source_.globalIni.empty()) return;
    platform::IniFile ini(source_.globalIni);
    readWindowBounds(*this, ini, kSection, "Heatmap");
    ColorScheme->setCurrentIndex(
        std::clamp(ini.readInteger(kSection, "Heatmap colors", 0), 0, analysis::HeatSchemeCount - 1));
    const bool clusterColumns = ini.readBool(kSection, "Cluster columns", true);
    // setChecked does not emit clicked, so ClusterColClick is called here to show or hide what
    // depends on it.
    if (clusterColumns != ClusterCol->isChecked()) {
        ClusterCol->setChecked(clusterColumns);
        ClusterColClick();
    }
    // Leaves indexes are clamped to the two choices; the font sizes are held by their spin box
    // ranges, and the heat font to 1–72.
    WLeaves->setCurrentIndex(std::clamp(ini.readInteger(kSection, "Word leaves", 0), 0, 1));
    WFontSize->setValue(ini.readInteger(kSection, "Word Font Size", 9));
    GLeaves->setCurrentIndex(std::clamp(ini.readInteger(kSection, "Group leaves", 0), 0, 1));
    GFontSize->setValue(ini.readInteger(kSection, "Group Font Size", 9));
    HeatGrid->FontSize = std::clamp(ini.readInteger(kSection, "Heat Font Size", 9), 1, 72);
    // The keyword page's handlers returned while initialising, so both trees are redrawn with the
    // restored settings.
    RedrawTree();
    RedrawTreeGroup();
}

void HeatMapDialog::writeSettings()
{
    // Nothing is written before initialisation, so a dialog whose Build never got that far leaves
    // the stored settings alone.
    if (source_.globalIni.empty() || HeatInitialising) return;
    platform::IniFile ini(source_.globalIni);
    ini.writeInteger(kSection, "Heatmap colors", ColorScheme->currentIndex());
    ini.writeBool(kSection, "Cluster columns", ClusterCol->isChecked());
    ini.writeInteger(kSection, "Word leaves", WLeaves->currentIndex());
    ini.writeInteger(kSection, "Word Font Size", WFontSize->value());
    ini.writeInteger(kSection, "Group leaves", GLeaves->currentIndex());
    ini.writeInteger(kSection, "Group Font Size", GFontSize->value());
    ini.writeInteger(kSection, "Heat Font Size", HeatGrid->FontSize);
    writeWindowBounds(*this, ini, kSection, "Heatmap");
    // The values above are written to the file only here.
    ini.save();
}

} // namespace app
