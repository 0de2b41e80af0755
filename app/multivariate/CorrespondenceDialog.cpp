#include "app/multivariate/CorrespondenceDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/WaitCursor.h"

#include "analysis/CorrespondenceMaps.h"
#include "analysis/CrosstabMatrix.h"
#include "app/charts/ChartOptionsDialog.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"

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

namespace app {

namespace {


using platform::chart::ChartPoints3D;
using platform::chart::ChartScatter2D;
using platform::chart::ChartView;

constexpr int Map2DIndex = 0;
constexpr int Map3DIndex = 1;

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    return b;
}

QToolButton* toggle(const QString& caption, bool down, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setCheckable(true);
    b->setChecked(down);
    return b;
}

QCheckBox* checked(const QString& caption, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setChecked(true);
    return c;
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

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

double massOf(const std::vector<double>& masses, std::size_t i)
{
    return i < masses.size() ? masses[i] : 0.0;
}

} // namespace

// The dialog's own meter and Stop button (the main window's are behind the
// modal dialog).
class CorrespondenceDialog::Progress : public engine::RunView {
public:
    explicit Progress(CorrespondenceDialog& dialog) : dialog_(dialog) {}
    void showMeter(bool visible, int percent) override
    {
        dialog_.Gauge->setVisible(visible);
        dialog_.Gauge->setValue(percent);
    }
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    CorrespondenceDialog& dialog_;
};

CorrespondenceDialog::CorrespondenceDialog(const analysis::CrosstabMatrix& table, std::vector<std::string> groupLabels, QWidget* parent,
                 std::filesystem::path settingsFile, engine::RunControl& programRun)
    : QDialog(parent), table_(table), groupLabels_(std::move(groupLabels)), programRun_(programRun),
      progress_(std::make_unique<Progress>(*this))
{
    setObjectName(QStringLiteral("PcoDLG"));
    setWindowTitle(QStringLiteral("Correspondence Analysis"));
    resize(696, 540);
    control_.setView(progress_.get());

    auto* layout = new QVBoxLayout(this);
    OvcNotebook1 = new QTabWidget(this);
    OvcNotebook1->setObjectName(QStringLiteral("OvcNotebook1"));
    layout->addWidget(OvcNotebook1, 1);
    Map2DPage = new QWidget(OvcNotebook1);
    Map3DPage = new QWidget(OvcNotebook1);
    StatisticsPage = new QWidget(OvcNotebook1);
    OvcNotebook1->addTab(Map2DPage, QStringLiteral("2D Map "));
    OvcNotebook1->addTab(Map3DPage, QStringLiteral("&3D Map"));
    OvcNotebook1->addTab(StatisticsPage, QStringLiteral("&Statistics"));
    build2DPage();
    build3DPage();
    buildStatisticsPage();

    PopupMenu1 = new QMenu(this);
    connect(PopupMenu1->addAction(QStringLiteral("Copy as bitmap")), &QAction::triggered, this,
            [this] { Copyasbitmap1Click(); });
    connect(PopupMenu1->addAction(QStringLiteral("Copy as Metafile")), &QAction::triggered, this,
            [this] { CopyasMetafile1Click(); });

    auto* run = new QHBoxLayout;
    Gauge = new QProgressBar(this);
    Gauge->setRange(0, 100);
    Gauge->setVisible(false);
    StopBtn = button(QStringLiteral("Stop"), this);
    StopBtn->setVisible(false);
    run->addWidget(Gauge, 1);
    run->addWidget(StopBtn);
    layout->addLayout(run);
    connect(StopBtn, &QPushButton::clicked, this, [this] { control_.requestStop(); });

    // Created with the maps, so that their saved look is set up at once.
    ChartOptions = new ChartOptionsDialog({Chart1, Chart2}, std::move(settingsFile), this, "Correspondence ");
}

CorrespondenceDialog::~CorrespondenceDialog()
{
    control_.setView(nullptr);
}

void CorrespondenceDialog::build2DPage()
{
    auto* layout = new QVBoxLayout(Map2DPage);
    auto* bar = new QHBoxLayout;
    Zoom2DBtn = toggle(QStringLiteral("Zoom In"), false, Map2DPage);
    Resize2D = button(QStringLiteral("Zoom Reset"), Map2DPage);
    AxisLabel = new QLabel(QStringLiteral("Plot:"), Map2DPage);
    WhichAxis = new QComboBox(Map2DPage);
    WhichAxis->addItems({QStringLiteral("Axis 1 vs Axis 2"), QStringLiteral("Axis 1 vs Axis 3"),
                         QStringLiteral("Axis 2 vs Axis 3")});
    AxisLabel->setVisible(false);
    WhichAxis->setVisible(false);
    Cat2D = checked(QStringLiteral("Keywords"), Map2DPage);
    Group2D = checked(QStringLiteral("Groups"), Map2DPage);
    CopyChart = button(QStringLiteral("Copy to clipboard"), Map2DPage);
    SpeedButton2 = button(QStringLiteral("Save"), Map2DPage);
    EditChartBtn = button(QStringLiteral("Edit chart"), Map2DPage);
    BitBtn3 = button(QStringLiteral("Print"), Map2DPage);
    BitBtn1 = button(QStringLiteral("Close"), Map2DPage);
    for (QWidget* w : std::initializer_list<QWidget*>{Zoom2DBtn, Resize2D, AxisLabel, WhichAxis, Cat2D, Group2D})
        bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget* w : {CopyChart, SpeedButton2, EditChartBtn, BitBtn3, BitBtn1}) bar->addWidget(w);
    layout->addLayout(bar);

    Chart1 = new ChartScatter2D(Map2DPage);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->showAxes = false;
    Chart1->panelColor = QColor(128, 255, 255);
    Chart1->walls.visible = false;
    Chart1->title.visible = false;
    Chart1->title.lines = {QStringLiteral("2D Correspondence Plot")};
    lineOnly(Chart1->addSeries(), QStringLiteral("Cross"));
    lineOnly(Chart1->addSeries(), QStringLiteral("Cross"));
    {
        platform::chart::Series& keywords = Chart1->addSeries();
        labelsOnly(keywords, QStringLiteral("Categories"));
        keywords.marks.transparent = true;
        keywords.marks.frame = false;
        keywords.marks.font.color = Qt::red;
    }
    {
        platform::chart::Series& groups = Chart1->addSeries();
        labelsOnly(groups, QStringLiteral("Groups"));
        groups.marks.frame = true;
        groups.marks.font.font.setPixelSize(9);
    }
    Chart1->mainSeries = Series1;
    // A zoom moves the red lines with it; a zoom undone goes back to the map's range.
    Chart1->onViewChanged = [this] {
        if (Chart1->automaticAxes())
            Rescale2D();
        else
            updateCrossLines();
    };
    layout->addWidget(Chart1, 1);

    connect(Zoom2DBtn, &QToolButton::clicked, this, [this] { Zoom2DBtnClick(); });
    connect(Resize2D, &QPushButton::clicked, this, [this] { Resize2DClick(); });
    connect(WhichAxis, &QComboBox::activated, this, [this] { WhichAxisChange(); });
    connect(Cat2D, &QCheckBox::clicked, this, [this] { Redraw2D(); });
    connect(Group2D, &QCheckBox::clicked, this, [this] { Redraw2D(); });
    connect(CopyChart, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(CopyChart->mapToGlobal(QPoint(0, CopyChart->height()))); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(EditChartBtn, &QPushButton::clicked, this, [this] { EditChartBtnClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { closeDialog(); });
}

void CorrespondenceDialog::build3DPage()
{
    auto* layout = new QVBoxLayout(Map3DPage);
    auto* bar = new QHBoxLayout;
    Zoom3DBtn = toggle(QStringLiteral("Zoom In"), false, Map3DPage);
    BitBtn5 = button(QStringLiteral("Zoom Reset"), Map3DPage);
    ViewWalls = toggle(QStringLiteral("Show walls"), true, Map3DPage);
    RotateBtn = toggle(QStringLiteral("Rotate"), true, Map3DPage);
    AnimateBtn = toggle(QStringLiteral("Animated rotation"), false, Map3DPage);
    Cat3D = checked(QStringLiteral("Keywords"), Map3DPage);
    Group3D = checked(QStringLiteral("Groups"), Map3DPage);
    CopyChart2 = button(QStringLiteral("Copy to clipboard"), Map3DPage);
    SpeedButton1 = button(QStringLiteral("Save"), Map3DPage);
    EditChartBtn2 = button(QStringLiteral("Edit chart"), Map3DPage);
    BitBtn2 = button(QStringLiteral("Print"), Map3DPage);
    BitBtn4 = button(QStringLiteral("Close"), Map3DPage);
    for (QWidget* w : std::initializer_list<QWidget*>{Zoom3DBtn, BitBtn5, ViewWalls, RotateBtn, AnimateBtn, Cat3D,
                                                      Group3D})
        bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget* w : {CopyChart2, SpeedButton1, EditChartBtn2, BitBtn2, BitBtn4}) bar->addWidget(w);
    layout->addLayout(bar);

    Chart2 = new ChartPoints3D(Map3DPage);
    Chart2->setObjectName(QStringLiteral("Chart2"));
    Chart2->panelColor = Qt::white;
    Chart2->walls.visible = true;
    Chart2->walls.back = Qt::white;
    Chart2->walls.side = Qt::white;
    Chart2->walls.thickness = 10;
    Chart2->view.orthogonal = false;
    Chart2->view.perspective = 10;
    Chart2->view.elevation = 343;
    Chart2->view.rotation = 336;
    Chart2->view.vertOffset = 9;
    Chart2->view.zoom = 73;
    Chart2->designView = Chart2->view;
    Chart2->title.visible = false;
    Chart2->title.lines = {QStringLiteral("3D Correspondence Plot")};
    {
        platform::chart::Series& keywords = Chart2->addSeries();
        labelsOnly(keywords, QStringLiteral("Categories"));
        keywords.marks.transparent = true;
        keywords.marks.frame = false;
        keywords.marks.font.color = Qt::red;
    }
    labelsOnly(Chart2->addSeries(), QStringLiteral("Groups"));
    Chart2->series(Series3).marks.frame = true;
    lineOnly(Chart2->addSeries(), QStringLiteral("Origin"));
    Chart2->setRotateMode(true);
    // The swing holds still while another page is shown.
    Chart2->canSwing = [this] { return OvcNotebook1->currentIndex() == Map3DIndex; };
    layout->addWidget(Chart2, 1);
    CheckBox1Click();

    connect(Zoom3DBtn, &QToolButton::clicked, this, [this] { Zoom3DBtnClick(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(ViewWalls, &QToolButton::clicked, this, [this] { CheckBox1Click(); });
    connect(RotateBtn, &QToolButton::clicked, this, [this] { RotateBtnClick(); });
    connect(AnimateBtn, &QToolButton::clicked, this, [this] { AnimateBtnClick(); });
    connect(Cat3D, &QCheckBox::clicked, this, [this] { Redraw3D(); });
    connect(Group3D, &QCheckBox::clicked, this, [this] { Redraw3D(); });
    connect(CopyChart2, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(CopyChart2->mapToGlobal(QPoint(0, CopyChart2->height()))); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(EditChartBtn2, &QPushButton::clicked, this, [this] { EditChartBtn2Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { closeDialog(); });
}

void CorrespondenceDialog::buildStatisticsPage()
{
    auto* statistics = new QVBoxLayout(StatisticsPage);
    Memo1 = new QPlainTextEdit(StatisticsPage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);
    Memo1->setFont(courier);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statistics->addWidget(Memo1, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    SaveStats = button(QStringLiteral("Save"), StatisticsPage);
    SaveStats->setToolTip(QStringLiteral("Save statistics to disk"));
    PrintDendo = button(QStringLiteral("Print"), StatisticsPage);
    OKBtn = button(QStringLiteral("Close"), StatisticsPage);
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
    if (!FirstActivation) return;
    FirstActivation = false;
    OvcNotebook1->setCurrentIndex(Map2DIndex);
    QTimer::singleShot(0, this, [this] { Button1Click(); });
}

// ---- the analysis --------------------------------------------------------------------

void CorrespondenceDialog::Button1Click()
{
    if (programRun_.busy()) return; // one run at a time
    Memo1->clear();
    repaint();
    {
        WaitCursor wait;
        const OwnRun::Scope run(run_, programRun_);
        control_.clearStop();
        StopBtn->setVisible(true);
        result_ = analysis::RunCorrespondence(table_, groupLabels_, options, &control_);
        StopBtn->setVisible(false);
        Gauge->setVisible(false);
    }
    using Status = analysis::CorrespondenceResult::Status;
    switch (result_.status) {
    case Status::Done: break;
    case Status::Refused: platform::prompter().information(result_.message); break;
    case Status::Failed: platform::prompter().error(result_.message); break;
    case Status::Stopped: break;
    }
    if (closeAsked_) {
        closeDialog();
        return;
    }
    OvcNotebook1->setTabVisible(Map3DIndex, result_.axisCount == 3);
    WhichAxis->setVisible(result_.axisCount == 3);
    AxisLabel->setVisible(result_.axisCount == 3);
    WhichAxis->setCurrentIndex(0);
    if (result_.status != Status::Done) return;

    const double total = table_.total();
    keywordMass_.assign(static_cast<std::size_t>(result_.rowCount), 0.0);
    for (int i = 0; i < result_.rowCount && i < table_.rowCount(); ++i)
        keywordMass_[static_cast<std::size_t>(i)] = total > 0 ? table_.rowSum(i + 1) / total : 0.0;
    groupMass_ = table_.columnSums();
    for (double& m : groupMass_) m = total > 0 ? m / total : 0.0;

    QString report;
    for (const std::string& line : result_.report) {
        report += text(line);
        report += QLatin1Char('\n');
    }
    Memo1->setPlainText(report);
    Redraw2D();
    Redraw3D();
    Rescale2D();
    Memo1->moveCursor(QTextCursor::Start);
}

// ---- the maps ------------------------------------------------------------------------

void CorrespondenceDialog::Redraw2D()
{
    for (platform::chart::Series& s : Chart1->seriesList) s.clear();
    const analysis::Map2D map =
        analysis::CorrespondenceMap2D(result_, WhichAxis->currentIndex(), Cat2D->isChecked(), Group2D->isChecked());
    MinX = map.minX;
    MaxX = map.maxX;
    MinY = map.minY;
    MaxY = map.maxY;
    for (std::size_t i = 0; i < map.keywords.size(); ++i) {
        const analysis::LabelledPoint& p = map.keywords[i];
        Chart1->series(Series1).add(p.x, p.y, text(p.label), {}, massOf(keywordMass_, i));
    }
    for (std::size_t i = 0; i < map.groups.size(); ++i) {
        const analysis::LabelledPoint& p = map.groups[i];
        Chart1->series(Series2).add(p.x, p.y, text(p.label), {}, massOf(groupMass_, i));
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
    Chart1->setAxisRange(x.min, x.max, y.min, y.max);
    updateCrossLines();
}

void CorrespondenceDialog::updateCrossLines()
{
    platform::chart::Series& first = Chart1->series(CrossLine1);
    platform::chart::Series& second = Chart1->series(CrossLine2);
    first.clear();
    second.clear();
    if (result_.status == analysis::CorrespondenceResult::Status::Done && !Chart1->automaticAxes()) {
        // Data coordinates of the plot's edges (top() is the minimum of y).
        const QRectF r = Chart1->axisRange();
        if (result_.axisCount == 1) {
            first.add(r.right(), r.bottom());
            first.add(r.left(), r.top());
            second.add(-r.width() / 30, r.height() / 30);
            second.add(r.width() / 30, -r.height() / 30);
        } else {
            first.add(0, r.top());
            first.add(0, r.bottom());
            second.add(r.left(), 0);
            second.add(r.right(), 0);
        }
    }
    Chart1->update();
}

void CorrespondenceDialog::Redraw3D()
{
    const analysis::Map3D map = analysis::CorrespondenceMap3D(result_, Cat3D->isChecked(), Group3D->isChecked());
    for (platform::chart::Series& s : Chart2->seriesList) s.clear();
    for (std::size_t i = 0; i < map.keywords.size(); ++i) {
        const analysis::LabelledPoint& p = map.keywords[i];
        Chart2->series(Point3DSeries1).add3D(p.x, p.y, p.z, text(p.label), Qt::red, massOf(keywordMass_, i));
    }
    for (std::size_t i = 0; i < map.groups.size(); ++i) {
        const analysis::LabelledPoint& p = map.groups[i];
        Chart2->series(Series3).add3D(p.x, p.y, p.z, text(p.label), {}, massOf(groupMass_, i));
    }
    for (const analysis::LabelledPoint& p : map.origin) Chart2->series(Series4).add3D(p.x, p.y, p.z);
    Chart2->update();
}

void CorrespondenceDialog::WhichAxisChange()
{
    Redraw2D();
    Rescale2D();
}

void CorrespondenceDialog::Zoom2DBtnClick()
{
    Chart1->setZoomEnabled(Zoom2DBtn->isChecked());
    Chart1->setCursor(Zoom2DBtn->isChecked() ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CorrespondenceDialog::Resize2DClick()
{
    Rescale2D();
    Zoom2DBtn->setFocus();
}

void CorrespondenceDialog::Zoom3DBtnClick()
{
    Rescale2D();
    RotateBtn->setChecked(false);
    Chart2->setRotateMode(false);
    Chart2->setZoomMode(Zoom3DBtn->isChecked());
    Chart2->setCursor(Qt::CrossCursor);
    Chart2->update();
}

void CorrespondenceDialog::BitBtn5Click()
{
    Chart2->series(Point3DSeries1).depth = 3;
    Chart2->resetZoom();
    Zoom3DBtn->setFocus();
}

void CorrespondenceDialog::RotateBtnClick()
{
    const bool rotate = RotateBtn->isChecked();
    Zoom3DBtn->setChecked(false);
    Chart2->setZoomMode(false);
    Chart2->setRotateMode(rotate);
    Chart2->update();
}

void CorrespondenceDialog::CheckBox1Click()
{
    const bool walls = ViewWalls->isChecked();
    Chart2->walls.visible = walls;
    Chart2->walls.backBorder = walls;
    platform::chart::Series& keywords = Chart2->series(Point3DSeries1);
    keywords.marks.clip = walls;
    keywords.clipPoints = walls;
    Chart2->panelColor = walls ? palette().color(QPalette::Button) : QColor(Qt::white);
    Chart2->panelBorder = !walls;
    Chart2->update();
}

void CorrespondenceDialog::AnimateBtnClick()
{
    Chart2->setAnimated(AnimateBtn->isChecked());
}

ChartView* CorrespondenceDialog::currentChart() const
{
    if (OvcNotebook1->currentIndex() == Map2DIndex) return Chart1;
    if (OvcNotebook1->currentIndex() == Map3DIndex) return Chart2;
    return nullptr;
}

void CorrespondenceDialog::Copyasbitmap1Click()
{
    if (ChartView* chart = currentChart()) chart->copyToClipboard(false);
}

void CorrespondenceDialog::CopyasMetafile1Click()
{
    if (ChartView* chart = currentChart()) chart->copyToClipboard(true);
}

void CorrespondenceDialog::printChart(ChartView& chart)
{
    const QColor colour = chart.panelColor;
    chart.panelColor = Qt::white;
    platform::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    platform::chart::previewChart(chart, print_.PicturePrinter(), settings);
    chart.panelColor = colour;
    chart.update();
}

void CorrespondenceDialog::BitBtn3Click()
{
    printChart(*Chart1);
}

void CorrespondenceDialog::BitBtn2Click()
{
    printChart(*Chart2);
}

void CorrespondenceDialog::SpeedButton2Click()
{
    print_.SavePicture(Chart1->toImage());
}

void CorrespondenceDialog::SpeedButton1Click()
{
    print_.SavePicture(Chart2->toImage());
}

void CorrespondenceDialog::editChart(const std::string& name)
{
    const bool flat = name == "Chart1";
    if (ChartOptions->Open(name) == ChartOptionsDialog::AdvancedEditing)
        EditMapSeries(flat ? static_cast<ChartView&>(*Chart1) : *Chart2,
                           flat ? QStringLiteral("2D Correspondence Plot Chart")
                                : QStringLiteral("3D Correspondence Plot Chart"),
                           this);
}

void CorrespondenceDialog::EditChartBtnClick()
{
    editChart("Chart1");
}

void CorrespondenceDialog::EditChartBtn2Click()
{
    editChart("Chart2");
}

// ---- the report ----------------------------------------------------------------------

void CorrespondenceDialog::SaveStatsClick()
{
    const auto chosen =
        platform::prompter().saveFile("Save statistics", "", "Text files (*.txt);;All files (*)");
    if (!chosen || chosen->empty()) return;
    std::filesystem::path file = std::filesystem::u8path(*chosen);
    if (!file.has_extension()) file += ".txt";
    std::string lines = Memo1->toPlainText().toStdString();
    if (!lines.empty() && lines.back() != '\n') lines += '\n';
    const auto written = platform::files::writeFileAtomic(file, lines);
    if (!written.ok) platform::prompter().error("The statistics could not be saved: " + written.error);
}

void CorrespondenceDialog::PrintDendoClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return;
    QString lines;
    for (const QString& line : Memo1->toPlainText().split(QLatin1Char('\n')))
        lines += QStringLiteral("     ") + line + QLatin1Char('\n');
    QTextDocument document;
    document.setDefaultFont(Memo1->font());
    document.setPlainText(lines);
    document.print(&printer);
}

void CorrespondenceDialog::reject()
{
    closeDialog();
}

void CorrespondenceDialog::closeDialog()
{
    if (run_.running()) {
        // The run ends first; the dialog closes when it has.
        closeAsked_ = true;
        control_.requestStop();
        return;
    }
    Chart2->setAnimated(false);
    finish(*this, DialogResult::Cancel);
}

} // namespace app
