/*
 * Builds and runs the correspondence-analysis dialog: three tabbed pages hold a 2D map, a 3D map
 * and a text report. The constructor lays out the pages, then gives the finished maps to the
 * chart-options dialog. The first show queues runAnalysis through a zero timer. The run goes
 * through the dialog's own RunControl, whose view is a Progress object that drives the dialog's
 * gauge. Its result fills the report and then both maps, with each point weighted by its row's or
 * column's share of the table total. A close asked for during a run only requests a stop, and
 * runAnalysis closes the dialog once the run has ended.
 */
#include "app/multivariate/CorrespondenceDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"
#include "widgets/WaitCursor.h"

#include "analysis/CorrespondenceMaps.h"
#include "analysis/CrosstabMatrix.h"
#include "app/charts/ChartOptionsDialog.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace widgets;
using namespace widgets::chart;

namespace app {

namespace {

using widgets::chart::ChartPoints3D;
using widgets::chart::ChartScatter2D;
using widgets::chart::ChartView;

// Tab positions, fixed by the order of addTab in the constructor. The 3D tab keeps index 1 even
// while runAnalysis hides it.
constexpr int Map2DIndex = 0;
constexpr int Map3DIndex = 1;
// The smallest map whose labels still stand apart.
constexpr QSize MapMinimumSize(320, 240);

// With auto-default off, a button does not become the default when it takes focus, so Enter in the
// dialog does not press it.
QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

// A checkable tool button with a starting state. The handlers connected to clicked read isChecked,
// which already holds the new state by then.
QToolButton* toggle(const QString& caption, bool down, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setCheckable(true);
    b->setChecked(down);
    return b;
}

// Check boxes start checked, so keywords and groups both show on the first drawing.
QCheckBox* checked(const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setChecked(true);
    return c;
}

// Lays out a map page: its commands in a row above the map, and the copy,
// save, edit and print buttons in a column on the map's right with Close at
// its foot, so that the page keeps the dialog's designed width.
void layOutMapPage(QWidget* page, std::initializer_list<QWidget*> commands, QWidget* map,
                   std::initializer_list<QWidget*> output, QWidget* close)
{
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    for (QWidget* w : commands) bar->addWidget(w);
    bar->addStretch(1);
    layout->addLayout(bar);
    auto* middle = new QHBoxLayout;
    middle->addWidget(map, 1);
    auto* column = new QVBoxLayout;
    for (QWidget* w : output) column->addWidget(w);
    column->addStretch(1);
    column->addWidget(close);
    middle->addLayout(column);
    layout->addLayout(middle, 1);
}

// A series that shows only its labels.
void labelsOnly(platform::chart::Series& s, const QString& title)
{
    s.title = title;
    s.color = Qt::red;
    s.pointer.visible = false;
}

// A series that draws a red line through its points and nothing else.
void lineOnly(platform::chart::Series& s, const QString& title)
{
    s.title = title;
    s.pointer.visible = false;
    s.marks.visible = false;
    s.lineVisible = true;
    s.lineColor = Qt::red;
    s.color = Qt::red;
}

QString text(const std::string& s) { return QString::fromStdString(s); }

// Returns 0 for an index past the end of the masses. For example, with three masses, index 5 gives
// 0, and before any completed run, when the masses are empty, every point gets 0.
double massOf(const std::vector<double>& masses, std::size_t i) { return i < masses.size() ? masses[i] : 0.0; }

} // namespace

// The dialog's own meter and Stop button (the main window's are behind the
// modal dialog).
class CorrespondenceDialog::Progress : public engine::RunView {
public:
    // Points the dialog's meter at this dialog's Gauge, because the RunControl only knows the
    // RunView interface.
    explicit Progress(CorrespondenceDialog& dialog) : dialog_(dialog) {}
    void showMeter(bool visible, int percent) override
    {
        dialog_.Gauge->setVisible(visible);
        dialog_.Gauge->setValue(percent);
    }
    // Pumping events during the run lets a Stop click reach control_.requestStop while the
    // analysis is still working.
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    CorrespondenceDialog& dialog_;
};

CorrespondenceDialog::CorrespondenceDialog(const analysis::CrosstabMatrix& table, std::vector<std::string> groupLabels,
                                           QWidget* parent, std::filesystem::path settingsFile,
                                           engine::RunControl& programRun)
    : QDialog(parent), table_(table), groupLabels_(std::move(groupLabels)), programRun_(programRun),
      progress_(std::make_unique<Progress>(*this))
{
    setObjectName(QStringLiteral("PcoDLG"));
    setWindowTitle(QStringLiteral("Correspondence Analysis"));
    resize(696, 540);
    // progress_ is built in the initialiser list, so the pointer is valid here, and the destructor
    // detaches it again.
    control_.setView(progress_.get());

    auto* layout = new QVBoxLayout(this);
    pageTabs = new QTabWidget(this);
    pageTabs->setObjectName(QStringLiteral("pageTabs"));
    layout->addWidget(pageTabs, 1);
    Map2DPage = new QWidget(pageTabs);
    Map3DPage = new QWidget(pageTabs);
    StatisticsPage = new QWidget(pageTabs);
    Map2DPage->setObjectName(QStringLiteral("Map2DPage"));
    pageTabs->addTab(Map2DPage, QStringLiteral("2D Map "));
    pageTabs->addTab(Map3DPage, QStringLiteral("&3D Map"));
    pageTabs->addTab(StatisticsPage, QStringLiteral("&Statistics"));
    build2DPage();
    build3DPage();
    buildStatisticsPage();

    copyMenu = new QMenu(this);
    connect(copyMenu->addAction(QStringLiteral("Copy as bitmap")), &QAction::triggered, this,
            [this] { copyAsBitmap(); });
    connect(copyMenu->addAction(QStringLiteral("Copy as Metafile")), &QAction::triggered, this,
            [this] { copyAsVector(); });

    auto* run = new QHBoxLayout;
    Gauge = new QProgressBar(this);
    Gauge->setRange(0, 100);
    Gauge->setVisible(false);
    StopBtn = button(QStringLiteral("Stop"), this);
    StopBtn->setVisible(false);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    run->addWidget(Gauge, 1);
    run->addWidget(StopBtn);
    layout->addLayout(run);
    // Stop affects only the dialog's own control_, which is the control passed to the analysis.
    // programRun_ only marks the program as busy.
    connect(StopBtn, &QPushButton::clicked, this, [this] { control_.requestStop(); });

    // Created with the maps, so that their saved look is set up at once.
    ChartOptions = new ChartOptionsDialog({map2D, map3D}, std::move(settingsFile), this, "Correspondence ");
}

// progress_ is declared after control_, so it is destroyed first. Clearing the view here leaves
// control_ without a pointer to the destroyed Progress.
CorrespondenceDialog::~CorrespondenceDialog() { control_.setView(nullptr); }

void CorrespondenceDialog::build2DPage()
{
    Zoom2DBtn = toggle(QStringLiteral("Zoom In"), false, Map2DPage);
    Resize2D = button(QStringLiteral("Zoom Reset"), Map2DPage);
    AxisLabel = new QLabel(QStringLiteral("Plot:"), Map2DPage);
    WhichAxis = new QComboBox(Map2DPage);
    WhichAxis->addItems(
        {QStringLiteral("Axis 1 vs Axis 2"), QStringLiteral("Axis 1 vs Axis 3"), QStringLiteral("Axis 2 vs Axis 3")});
    // The axis chooser stays hidden until a run reports three axes.
    AxisLabel->setVisible(false);
    WhichAxis->setVisible(false);
    Cat2D = checked(QStringLiteral("Keywords"), Map2DPage);
    Group2D = checked(QStringLiteral("Groups"), Map2DPage);
    CopyChart = button(QStringLiteral("Copy to clipboard"), Map2DPage);
    save2DButton = button(QStringLiteral("Save"), Map2DPage);
    EditChartBtn = button(QStringLiteral("Edit chart"), Map2DPage);
    print2DButton = button(QStringLiteral("Print"), Map2DPage);
    close2DButton = button(QStringLiteral("Close"), Map2DPage);
    AxisLabel->setObjectName(QStringLiteral("AxisLabel"));
    WhichAxis->setObjectName(QStringLiteral("WhichAxis"));
    Cat2D->setObjectName(QStringLiteral("Cat2D"));
    Group2D->setObjectName(QStringLiteral("Group2D"));
    save2DButton->setObjectName(QStringLiteral("save2DButton"));
    EditChartBtn->setObjectName(QStringLiteral("EditChartBtn"));
    print2DButton->setObjectName(QStringLiteral("print2DButton"));

    map2D = new ChartScatter2D(Map2DPage);
    map2D->setObjectName(QStringLiteral("map2D"));
    // The map draws no axes of its own. The two red line series built by updateCrossLines stand in
    // for them.
    map2D->showAxes = false;
    map2D->panelColor = QColor(128, 255, 255);
    map2D->walls.visible = false;
    map2D->title.visible = false;
    map2D->title.lines = {QStringLiteral("2D Correspondence Plot")};
    // Series must be added in the order of the Series2D enum (CrossLine1, CrossLine2, Series1,
    // Series2), because series() is looked up by those values.
    lineOnly(map2D->addSeries(), QStringLiteral("Cross"));
    lineOnly(map2D->addSeries(), QStringLiteral("Cross"));
    {
        platform::chart::Series& keywords = map2D->addSeries();
        labelsOnly(keywords, QStringLiteral("Categories"));
        keywords.marks.transparent = true;
        keywords.marks.frame = false;
        keywords.marks.font.color = Qt::red;
    }
    {
        platform::chart::Series& groups = map2D->addSeries();
        labelsOnly(groups, QStringLiteral("Groups"));
        groups.marks.frame = true;
        groups.marks.font.font.setPixelSize(9);
    }
    // Series1 holds the keyword labels.
    map2D->mainSeries = Series1;
    // A zoom moves the red lines with it; a zoom undone goes back to the map's range.
    map2D->onViewChanged = [this] {
        if (map2D->automaticAxes()) Rescale2D();
        else updateCrossLines();
    };
    map2D->setMinimumSize(MapMinimumSize);
    layOutMapPage(Map2DPage, {Zoom2DBtn, Resize2D, AxisLabel, WhichAxis, Cat2D, Group2D}, map2D,
                  {CopyChart, save2DButton, EditChartBtn, print2DButton}, close2DButton);

    // The slots are connected after layout, so no handler runs while the page is half built.
    connect(Zoom2DBtn, &QToolButton::clicked, this, [this] { Zoom2DBtnClick(); });
    connect(Resize2D, &QPushButton::clicked, this, [this] { Resize2DClick(); });
    connect(WhichAxis, &QComboBox::activated, this, [this] { WhichAxisChange(); });
    connect(Cat2D, &QCheckBox::clicked, this, [this] { Redraw2D(); });
    connect(Group2D, &QCheckBox::clicked, this, [this] { Redraw2D(); });
    connect(CopyChart, &QPushButton::clicked, this,
            [this] { copyMenu->popup(CopyChart->mapToGlobal(QPoint(0, CopyChart->height()))); });
    connect(save2DButton, &QPushButton::clicked, this, [this] { save2DMap(); });
    connect(EditChartBtn, &QPushButton::clicked, this, [this] { EditChartBtnClick(); });
    connect(print2DButton, &QPushButton::clicked, this, [this] { print2DMap(); });
    connect(close2DButton, &QPushButton::clicked, this, [this] { closeDialog(); });
}

void CorrespondenceDialog::build3DPage()
{
    Zoom3DBtn = toggle(QStringLiteral("Zoom In"), false, Map3DPage);
    resetZoom3DButton = button(QStringLiteral("Zoom Reset"), Map3DPage);
    ViewWalls = toggle(QStringLiteral("Show walls"), true, Map3DPage);
    RotateBtn = toggle(QStringLiteral("Rotate"), true, Map3DPage);
    AnimateBtn = toggle(QStringLiteral("Animated rotation"), false, Map3DPage);
    Cat3D = checked(QStringLiteral("Keywords"), Map3DPage);
    Group3D = checked(QStringLiteral("Groups"), Map3DPage);
    CopyChart2 = button(QStringLiteral("Copy to clipboard"), Map3DPage);
    save3DButton = button(QStringLiteral("Save"), Map3DPage);
    EditChartBtn2 = button(QStringLiteral("Edit chart"), Map3DPage);
    print3DButton = button(QStringLiteral("Print"), Map3DPage);
    close3DButton = button(QStringLiteral("Close"), Map3DPage);
    ViewWalls->setObjectName(QStringLiteral("ViewWalls"));
    AnimateBtn->setObjectName(QStringLiteral("AnimateBtn"));
    Cat3D->setObjectName(QStringLiteral("Cat3D"));
    Group3D->setObjectName(QStringLiteral("Group3D"));
    save3DButton->setObjectName(QStringLiteral("save3DButton"));
    EditChartBtn2->setObjectName(QStringLiteral("editChart3DButton"));

    map3D = new ChartPoints3D(Map3DPage);
    map3D->setObjectName(QStringLiteral("map3D"));
    map3D->panelColor = Qt::white;
    map3D->walls.visible = true;
    map3D->walls.back = Qt::white;
    map3D->walls.side = Qt::white;
    map3D->walls.thickness = 10;
    map3D->view.orthogonal = false;
    map3D->view.perspective = 10;
    map3D->view.elevation = 343;
    map3D->view.rotation = 336;
    map3D->view.vertOffset = 9;
    map3D->view.zoom = 73;
    // The tuned view is also stored as designView, next to the live view.
    map3D->designView = map3D->view;
    map3D->title.visible = false;
    map3D->title.lines = {QStringLiteral("3D Correspondence Plot")};
    {
        // Added in Series3D order (Point3DSeries1, Series3, Series4). The index Series3 at the
        // next lines and the index in viewWallsClick rely on it.
        platform::chart::Series& keywords = map3D->addSeries();
        labelsOnly(keywords, QStringLiteral("Categories"));
        keywords.marks.transparent = true;
        keywords.marks.frame = false;
        keywords.marks.font.color = Qt::red;
    }
    labelsOnly(map3D->addSeries(), QStringLiteral("Groups"));
    map3D->series(Series3).marks.frame = true;
    lineOnly(map3D->addSeries(), QStringLiteral("Origin"));
    map3D->setRotateMode(true);
    // The swing holds still while another page is shown.
    map3D->canSwing = [this] { return pageTabs->currentIndex() == Map3DIndex; };
    map3D->setMinimumSize(MapMinimumSize);
    layOutMapPage(Map3DPage, {Zoom3DBtn, resetZoom3DButton, ViewWalls, RotateBtn, AnimateBtn, Cat3D, Group3D}, map3D,
                  {CopyChart2, save3DButton, EditChartBtn2, print3DButton}, close3DButton);
    // Applies the starting state of ViewWalls (checked) to the map, because the map's look
    // otherwise changes only on a click. It must follow the series setup, since it changes
    // Point3DSeries1.
    viewWallsClick();

    connect(Zoom3DBtn, &QToolButton::clicked, this, [this] { Zoom3DBtnClick(); });
    connect(resetZoom3DButton, &QPushButton::clicked, this, [this] { resetZoom3D(); });
    connect(ViewWalls, &QToolButton::clicked, this, [this] { viewWallsClick(); });
    connect(RotateBtn, &QToolButton::clicked, this, [this] { RotateBtnClick(); });
    connect(AnimateBtn, &QToolButton::clicked, this, [this] { AnimateBtnClick(); });
    connect(Cat3D, &QCheckBox::clicked, this, [this] { Redraw3D(); });
    connect(Group3D, &QCheckBox::clicked, this, [this] { Redraw3D(); });
    connect(CopyChart2, &QPushButton::clicked, this,
            [this] { copyMenu->popup(CopyChart2->mapToGlobal(QPoint(0, CopyChart2->height()))); });
    connect(save3DButton, &QPushButton::clicked, this, [this] { save3DMap(); });
    connect(EditChartBtn2, &QPushButton::clicked, this, [this] { EditChartBtn2Click(); });
    connect(print3DButton, &QPushButton::clicked, this, [this] { print3DMap(); });
    connect(close3DButton, &QPushButton::clicked, this, [this] { closeDialog(); });
}

void CorrespondenceDialog::buildStatisticsPage()
{
    auto* statistics = new QVBoxLayout(StatisticsPage);
    reportText = new PlainTextEdit(StatisticsPage);
    reportText->setObjectName(QStringLiteral("reportText"));
    // A fixed-width font and no wrapping keep the report's columns of numbers lined up.
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);
    reportText->setFont(courier);
    reportText->setLineWrapMode(QPlainTextEdit::NoWrap);
    reportText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    reportText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statistics->addWidget(reportText, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    SaveStats = button(QStringLiteral("Save"), StatisticsPage);
    SaveStats->setToolTip(QStringLiteral("Save statistics to disk"));
    PrintDendo = button(QStringLiteral("Print"), StatisticsPage);
    OKBtn = button(QStringLiteral("Close"), StatisticsPage);
    SaveStats->setObjectName(QStringLiteral("SaveStats"));
    PrintDendo->setObjectName(QStringLiteral("PrintDendo"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    bar->addWidget(SaveStats);
    bar->addWidget(PrintDendo);
    bar->addWidget(OKBtn);
    statistics->addLayout(bar);
    connect(PrintDendo, &QPushButton::clicked, this, [this] { PrintDendoClick(); });
    connect(SaveStats, &QPushButton::clicked, this, [this] { SaveStatsClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { closeDialog(); });
}

void CorrespondenceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts the analysis. Later shows leave the result as it is.
    if (!FirstActivation) return;
    FirstActivation = false;
    pageTabs->setCurrentIndex(Map2DIndex);
    // The zero timer lets showEvent return and the dialog appear before the long run starts.
    QTimer::singleShot(0, this, [this] { runAnalysis(); });
}

// ---- the analysis --------------------------------------------------------------------

void CorrespondenceDialog::runAnalysis()
{
    // A busy program run makes this return silently, so the report and maps stay as they were.
    if (programRun_.busy()) return; // one run at a time
    reportText->clear();
    // The cleared report is painted before the blocking run starts.
    repaint();
    {
        WaitCursor wait;
        // For the span of these braces, the wait cursor shows and run_ holds programRun_ busy.
        // Both end before any message box appears.
        const OwnRun::Scope run(run_, programRun_);
        // Clears a stop request left over from an earlier run, which would otherwise end this run
        // at once.
        control_.clearStop();
        StopBtn->setVisible(true);
        result_ = analysis::RunCorrespondence(table_, groupLabels_, options, &control_);
        StopBtn->setVisible(false);
        Gauge->setVisible(false);
    }
    using Status = analysis::CorrespondenceResult::Status;
    // Done and Stopped need no message. Refused gives an information box and Failed gives an error
    // box, each carrying the result's message.
    switch (result_.status) {
    case Status::Done: break;
    case Status::Refused: platform::prompter().information(result_.message); break;
    case Status::Failed: platform::prompter().error(result_.message); break;
    case Status::Stopped: break;
    }
    // closeDialog set this flag during the run. Closing here skips redrawing maps that nobody will
    // see.
    if (closeAsked_) {
        closeDialog();
        return;
    }
    // The 3D tab and the axis pair chooser are shown only for three axes. The chooser is reset to
    // index 0, "Axis 1 vs Axis 2".
    pageTabs->setTabVisible(Map3DIndex, result_.axisCount == 3);
    WhichAxis->setVisible(result_.axisCount == 3);
    AxisLabel->setVisible(result_.axisCount == 3);
    WhichAxis->setCurrentIndex(0);
    // After a run that did not finish, the report stays empty and the maps are not redrawn.
    if (result_.status != Status::Done) return;

    const double total = table_.total();
    // Table rows are read 1-based, hence i + 1. For example, a row sum of 50 against a total of
    // 200 gives a mass of 0.25. Rows past the table's row count, or a total of 0, leave a mass of
    // 0.
    keywordMass_.assign(static_cast<std::size_t>(result_.rowCount), 0.0);
    for (int i = 0; i < result_.rowCount && i < table_.rowCount(); ++i)
        keywordMass_[static_cast<std::size_t>(i)] = total > 0 ? table_.rowSum(i + 1) / total : 0.0;
    // Group masses are the column sums over the same total. With 200 in all, a column holding 40
    // gets 0.2.
    groupMass_ = table_.columnSums();
    for (double& m : groupMass_) m = total > 0 ? m / total : 0.0;

    QString report;
    for (const std::string& line : result_.report) {
        report += text(line);
        report += QLatin1Char('\n');
    }
    reportText->setPlainText(report);
    // Redraw2D must come before Rescale2D, because it sets the MinX to MaxY extremes that
    // Rescale2D widens into the axis range.
    Redraw2D();
    Redraw3D();
    Rescale2D();
    // The report's view starts at its top line, not at the end of the text just set.
    reportText->moveCursor(QTextCursor::Start);
}

// ---- the maps ------------------------------------------------------------------------

void CorrespondenceDialog::Redraw2D()
{
    // Clears all four series, including the cross lines. updateCrossLines rebuilds those at the
    // end.
    for (platform::chart::Series& s : map2D->seriesList) s.clear();
    const analysis::Map2D map =
        analysis::CorrespondenceMap2D(result_, WhichAxis->currentIndex(), Cat2D->isChecked(), Group2D->isChecked());
    MinX = map.minX;
    MaxX = map.maxX;
    MinY = map.minY;
    MaxY = map.maxY;
    for (std::size_t i = 0; i < map.keywords.size(); ++i) {
        const analysis::LabelledPoint& p = map.keywords[i];
        // The i-th keyword point takes the i-th keyword mass. Points with no mass get 0 from
        // massOf.
        map2D->series(Series1).add(p.x, p.y, text(p.label), {}, massOf(keywordMass_, i));
    }
    for (std::size_t i = 0; i < map.groups.size(); ++i) {
        const analysis::LabelledPoint& p = map.groups[i];
        map2D->series(Series2).add(p.x, p.y, text(p.label), {}, massOf(groupMass_, i));
    }
    updateCrossLines();
}

void CorrespondenceDialog::Rescale2D()
{
    analysis::AxisRange x = analysis::WidenedRange(MinX, MaxX);
    analysis::AxisRange y = analysis::WidenedRange(MinY, MaxY);
    // No points (or all at the origin): a range round the origin rather than none.
    if (x.max <= x.min) x = {-1, 1};
    if (y.max <= y.min) y = {-1, 1};
    // Setting an explicit range turns off automatic axes, which is what lets updateCrossLines draw
    // the lines.
    map2D->setAxisRange(x.min, x.max, y.min, y.max);
    updateCrossLines();
}

void CorrespondenceDialog::updateCrossLines()
{
    platform::chart::Series& first = map2D->series(CrossLine1);
    platform::chart::Series& second = map2D->series(CrossLine2);
    first.clear();
    second.clear();
    // The lines are drawn only after a completed run and only while the map has an explicit range.
    // With automatic axes both series stay empty.
    if (result_.status == analysis::CorrespondenceResult::Status::Done && !map2D->automaticAxes()) {
        // Data coordinates of the plot's edges (top() is the minimum of y).
        const QRectF r = map2D->axisRange();
        if (result_.axisCount == 1) {
            // With one axis, the first line runs diagonally from (maxX, maxY) to (minX, minY). The
            // second is a short cross stroke through the origin. For x from -3 to 3 and y from
            // -1.5 to 1.5, the stroke runs from (-0.2, 0.1) to (0.2, -0.1).
            first.add(r.right(), r.bottom());
            first.add(r.left(), r.top());
            second.add(-r.width() / 30, r.height() / 30);
            second.add(r.width() / 30, -r.height() / 30);
        } else {
            // With two or more axes, the lines form a vertical line at x = 0 across the y range
            // and a horizontal line at y = 0 across the x range.
            first.add(0, r.top());
            first.add(0, r.bottom());
            second.add(r.left(), 0);
            second.add(r.right(), 0);
        }
    }
    map2D->update();
}

void CorrespondenceDialog::Redraw3D()
{
    // The 3D map is computed before the series are cleared, the reverse of Redraw2D's order.
    // Series4 receives the map's origin points.
    const analysis::Map3D map = analysis::CorrespondenceMap3D(result_, Cat3D->isChecked(), Group3D->isChecked());
    for (platform::chart::Series& s : map3D->seriesList) s.clear();
    for (std::size_t i = 0; i < map.keywords.size(); ++i) {
        const analysis::LabelledPoint& p = map.keywords[i];
        // Each keyword point is given red explicitly. Group points pass an empty colour.
        map3D->series(Point3DSeries1).add3D(p.x, p.y, p.z, text(p.label), Qt::red, massOf(keywordMass_, i));
    }
    for (std::size_t i = 0; i < map.groups.size(); ++i) {
        const analysis::LabelledPoint& p = map.groups[i];
        map3D->series(Series3).add3D(p.x, p.y, p.z, text(p.label), {}, massOf(groupMass_, i));
    }
    for (const analysis::LabelledPoint& p : map.origin) map3D->series(Series4).add3D(p.x, p.y, p.z);
    map3D->update();
}

void CorrespondenceDialog::WhichAxisChange()
{
    // A new axis pair changes the extremes, so the range is recomputed after the redraw.
    Redraw2D();
    Rescale2D();
}

void CorrespondenceDialog::Zoom2DBtnClick()
{
    // The cross cursor shows that zoom by dragging is on.
    map2D->setZoomEnabled(Zoom2DBtn->isChecked());
    map2D->setCursor(Zoom2DBtn->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CorrespondenceDialog::Resize2DClick()
{
    Rescale2D();
    // Focus returns to the zoom button, away from the reset button.
    Zoom2DBtn->setFocus();
}

void CorrespondenceDialog::Zoom3DBtnClick()
{
    Rescale2D();
    // Zoom and rotate exclude each other: turning zoom on or off clears Rotate and its mode.
    RotateBtn->setChecked(false);
    map3D->setRotateMode(false);
    map3D->setZoomMode(Zoom3DBtn->isChecked());
    map3D->setCursor(Qt::CrossCursor);
    map3D->update();
}

void CorrespondenceDialog::resetZoom3D()
{
    // The keyword series' depth is set back to 3 before the map's own zoom reset.
    map3D->series(Point3DSeries1).depth = 3;
    map3D->resetZoom();
    Zoom3DBtn->setFocus();
}

void CorrespondenceDialog::RotateBtnClick()
{
    const bool rotate = RotateBtn->isChecked();
    // Choosing rotate always turns zoom off, both the button and the map's mode.
    Zoom3DBtn->setChecked(false);
    map3D->setZoomMode(false);
    map3D->setRotateMode(rotate);
    map3D->update();
}

void CorrespondenceDialog::viewWallsClick()
{
    const bool walls = ViewWalls->isChecked();
    map3D->walls.visible = walls;
    map3D->walls.backBorder = walls;
    platform::chart::Series& keywords = map3D->series(Point3DSeries1);
    // Keyword labels and points are clipped while walls show, and drawn freely without them. The
    // panel takes the button colour with walls, or white with a border without them.
    keywords.marks.clip = walls;
    keywords.clipPoints = walls;
    map3D->panelColor = walls ? palette().color(QPalette::Button) : QColor(Qt::white);
    map3D->panelBorder = !walls;
    map3D->update();
}

void CorrespondenceDialog::AnimateBtnClick() { map3D->setAnimated(AnimateBtn->isChecked()); }

ChartView* CorrespondenceDialog::currentChart() const
{
    // The report page has no chart, so copying there does nothing.
    if (pageTabs->currentIndex() == Map2DIndex) return map2D;
    if (pageTabs->currentIndex() == Map3DIndex) return map3D;
    return nullptr;
}

void CorrespondenceDialog::copyAsBitmap()
{
    if (ChartView* chart = currentChart()) chart->copyToClipboard(false);
}

void CorrespondenceDialog::copyAsVector()
{
    if (ChartView* chart = currentChart()) chart->copyToClipboard(true);
}

void CorrespondenceDialog::printChart(ChartView& chart)
{
    // The panel is printed white and its colour restored afterwards. The preview gets a 5 percent
    // margin.
    const QColor colour = chart.panelColor;
    chart.panelColor = Qt::white;
    widgets::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    widgets::chart::previewChart(chart, print_.PicturePrinter(), settings);
    chart.panelColor = colour;
    chart.update();
}

void CorrespondenceDialog::print2DMap() { printChart(*map2D); }

void CorrespondenceDialog::print3DMap() { printChart(*map3D); }

// Saves an image of the map as currently drawn, through PrintSave.
void CorrespondenceDialog::save2DMap() { print_.SavePicture(map2D->toImage()); }

void CorrespondenceDialog::save3DMap() { print_.SavePicture(map3D->toImage()); }

void CorrespondenceDialog::editChart(const std::string& name)
{
    // "Chart1" selects the 2D map and any other name the 3D map. Only an AdvancedEditing result
    // from the options dialog opens the series editor.
    const bool flat = name == "Chart1";
    if (ChartOptions->Open(name) == ChartOptionsDialog::Result::AdvancedEditing)
        EditMapSeries(flat ? static_cast<ChartView&>(*map2D) : *map3D,
                      flat ? QStringLiteral("2D Correspondence Plot Chart")
                           : QStringLiteral("3D Correspondence Plot Chart"),
                      this);
}

void CorrespondenceDialog::EditChartBtnClick() { editChart("Chart1"); }

void CorrespondenceDialog::EditChartBtn2Click() { editChart("Chart2"); }

// ---- the report ----------------------------------------------------------------------

void CorrespondenceDialog::SaveStatsClick()
{
    const auto chosen = platform::prompter().saveFile("Save statistics", "", "Text files (*.txt);;All files (*)");
    // A cancelled or empty choice saves nothing.
    if (!chosen || chosen->empty()) return;
    // The chosen name is taken as UTF-8. A name with no extension gets ".txt", so "stats" becomes
    // "stats.txt" while "stats.csv" stays as it is.
    std::filesystem::path file = std::filesystem::u8path(*chosen);
    if (!file.has_extension()) file += ".txt";
    std::string lines = reportText->toPlainText().toStdString();
    // The file always ends with a newline, unless the report is empty.
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    const auto written = platform::files::writeFileAtomic(file, lines);
    // A failed write reports the writer's error text and leaves the dialog open.
    if (!written.ok) platform::prompter().error("The statistics could not be saved: " + written.error);
}

void CorrespondenceDialog::PrintDendoClick()
{
    // Nothing is printed unless the print dialog returns Ok. Each report line is indented by five
    // spaces and printed in the report's fixed-width font.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok) return;
    QString lines;
    for (const QString& line : reportText->toPlainText().split(QLatin1Char('\n')))
        lines += QStringLiteral("     ") + line + QLatin1Char('\n');
    QTextDocument document;
    document.setDefaultFont(reportText->font());
    document.setPlainText(lines);
    document.print(&printer);
}

// Esc and the title-bar close go through closeDialog, so a running analysis is stopped before the
// dialog goes.
void CorrespondenceDialog::reject() { closeDialog(); }

void CorrespondenceDialog::closeDialog()
{
    // During a run, this only flags the close and asks for a stop. runAnalysis sees closeAsked_
    // after the run and calls this again, and that call then closes.
    if (run_.running()) {
        // The run ends first; the dialog closes when it has.
        closeAsked_ = true;
        control_.requestStop();
        return;
    }
    // The swing is stopped before the dialog finishes with Cancel.
    map3D->setAnimated(false);
    finish(*this, DialogResult::Cancel);
}

} // namespace app
