/*
 * Shows a table's rows as a bar or line chart in a modal window, and opens, saves, prints, copies
 * and edits that chart. ChartTheRows fills the one ChartBars view from chartRows, runs the window
 * modally and clears the chart again whether it returns or throws. The shape radio buttons,
 * Exchange and the 3D button all end in View3DClick, which applies the 3D state to the current
 * shape, and showing the window reapplies the line shape when that button is already checked.
 * Chart mouse and paint events reach eventFilter, which turns dragging into rotation and elevation
 * in 3D and grows the chart's minimum height as its legend needs.
 */
#include "app/charts/ChartWindow.h"
#include "app/common/DialogResult.h"

#include "app/charts/ChartSeriesEditor.h"
#include "app/charts/ChartWindowOptions.h"
#include "app/common/Help.h"
#include "app/common/PrintSave.h"
#include "platform/ChartFile.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "widgets/ChartPrint.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

using namespace session;

namespace app {

namespace pc = platform::chart;

namespace {

// The extension with its dot, lowercased, so ".LKX" and ".lkx" compare equal.
QString lower(const std::filesystem::path& p) { return QString::fromStdString(p.extension().string()).toLower(); }

// C++ % keeps the sign of the left operand, so 360 is added before the second %: -30 gives -30,
// then 330, then 330; 725 gives 5, then 365, then 5.
int wrap360(int degrees) { return ((degrees % 360) + 360) % 360; }

// The chart panel takes the buttons' colour; copyChart swaps it for white while copying and then
// restores it.
QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

} // namespace

// Asks for a file, then writes either the chart file format or a picture. Returns false on cancel
// or failure and true once written; failures are reported to the user here rather than thrown, and
// folder takes the chosen folder even when the write then fails.
bool SaveChartToDisk(const widgets::chart::ChartBars& Chart, std::string& folder)
{
    static const char* const extensions[] = {".LKX", ".BMP", ".WMF", ".EMF"};
    int filterIndex = 1;
    const auto chosen = platform::prompter().saveFileWithFilter(
        "Save chart", folder,
        "Lexitrak Chart (*.LKX);;Windows Bitmap (*.BMP);;Windows Meta File (*.WMF);;Windows Enhanced Meta File (*.EMF)",
        filterIndex);
    if (!chosen || chosen->empty()) return false;
    std::filesystem::path file = *chosen;
    // filterIndex counts from 1, and the clamp keeps it inside the array: a name typed without an
    // extension under the third filter becomes "name.WMF".
    if (!file.has_extension()) file += extensions[std::clamp(filterIndex, 1, 4) - 1];
    folder = file.parent_path().string();
    try {
        // The chart file format is chosen by the file's extension, not by the filter that was
        // selected.
        if (lower(file) == QLatin1String(".lkx")) {
            pc::writeChartFile(file, Chart.content());
            return true;
        }
        // Any other extension goes through PictureFileFor, which gives the path and format
        // written; SVG is drawn with the chart's painter, and every other format is rendered to an
        // image.
        const PictureFile picture = PictureFileFor(file);
        // A picture is never smaller than 200×150, so a 120×300 chart is drawn at 200×300.
        const QSize size = Chart.size().expandedTo(QSize(200, 150));
        if (picture.Format == PictureFormat::Svg) {
            WriteSvg(
                picture.Path, size, [&](QPainter& p) { Chart.paintChart(p, QRect(QPoint(0, 0), size)); },
                "Lexitrak chart");
            return true;
        }
        // Any format other than BMP and JPEG is saved as PNG.
        const char* format = picture.Format == PictureFormat::Bmp    ? "BMP"
                             : picture.Format == PictureFormat::Jpeg ? "JPG"
                                                                     : "PNG";
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The image is encoded into memory first, so an encoding failure throws before anything is
        // written; the bytes then go to disk in a single writeFileAtomic call.
        if (!Chart.toImage(size).convertToFormat(QImage::Format_RGB32).save(&buffer, format))
            throw std::runtime_error("the picture could not be made");
        const auto written = platform::files::writeFileAtomic(
            picture.Path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!written.ok) throw std::runtime_error(written.error);
        return true;
    } catch (const std::exception& e) {
        platform::prompter().error("The chart could not be saved to " + file.string() + ": " + e.what());
        return false;
    }
}

// Builds the button bar, the chart with its fixed look, and the copy menu, centres the window on
// the primary screen, and connects every control to its handler.
ChartWindow::ChartWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("GraphDlg");
    setWindowTitle("Chart");
    resize(600, 480);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buttonBar = new QWidget(this);
    buttonBar->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(buttonBar);
    bar->setContentsMargins(4, 4, 4, 4);
    // Sets the object name and returns the same pointer with the type it was given, so creating,
    // naming and assigning a widget fit on one line.
    const auto named = [](auto* w, const char* name) {
        w->setObjectName(name);
        return w;
    };
    AsBarChart = named(new QRadioButton("Barchart", buttonBar), "AsBarChart");
    AsLineChart = named(new QRadioButton("Line chart", buttonBar), "AsLineChart");
    AsBarChart->setChecked(true);
    const auto button = [&](const char* name, const char* text, const char* hint) {
        auto* b = named(new QPushButton(text, buttonBar), name);
        b->setToolTip(hint);
        return b;
    };
    openButton = button("openButton", "Open", "Open chart");
    saveButton = button("saveButton", "Save", "Save chart");
    HelpBtn = button("HelpBtn", "Print", "Print chart");
    Switch = button("Switch", "Exchange", "Exchange variables");
    View3D = button("View3D", "3D", "3D View");
    View3D->setCheckable(true);
    editButton = button("editButton", "Edit", "Edit chart");
    CopyChart = button("CopyChart", "Copy", "Copy to clipboard");
    OKBtn = button("OKBtn", "Close", "Close");
    bar->addWidget(AsBarChart);
    bar->addWidget(AsLineChart);
    for (QPushButton* b : {openButton, saveButton, HelpBtn, Switch, View3D, editButton, CopyChart}) bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(OKBtn);

    BarChart = named(new widgets::chart::ChartBars(this), "BarChart");
    BarChart->panelColor = buttonFace();
    BarChart->walls.back = Qt::white;
    BarChart->legend.alignment = pc::LegendAlignment::Bottom;
    BarChart->legend.topPos = 11;
    BarChart->margins.top = 3;
    BarChart->margins.bottom = 3;
    BarChart->title.visible = true;
    BarChart->title.font.font.setBold(true);
    BarChart->title.font.font.setPixelSize(16);
    BarChart->title.font.color = Qt::black;
    for (pc::Axis* axis : {&BarChart->leftAxis, &BarChart->bottomAxis, &BarChart->rightAxis}) {
        axis->title.font.font.setBold(true);
        axis->title.font.font.setPixelSize(12);
    }
    BarChart->leftAxis.labelsSeparation = 40;
    BarChart->leftAxis.startPosition = 1;
    BarChart->chart3DPercent = 50;
    // Routes the chart's paint and mouse events through eventFilter, which drives legend fitting
    // and 3D dragging.
    BarChart->installEventFilter(this);
    // Room for the title, the legend, the axis titles and a plot whose value
    // labels stand apart, however small the window is made.
    BarChart->setMinimumSize(LeastChart);

    copyMenu = new QMenu(this);
    copyMenu->setObjectName("PopupMenu1");
    copyAsBitmapAction = copyMenu->addAction("Copy as bitmap");
    copyAsBitmapAction->setObjectName("copyAsBitmapAction");
    copyAsVectorAction = copyMenu->addAction("Copy as Metafile");
    copyAsVectorAction->setObjectName("copyAsVectorAction");
    // A right-click on the chart opens the same copy menu as the Copy button.
    BarChart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BarChart, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { copyMenu->popup(BarChart->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buttonBar);
    layout->addWidget(BarChart, 1);

    connect(AsBarChart, &QRadioButton::clicked, this, [this] { AsBarChartClick(); });
    connect(AsLineChart, &QRadioButton::clicked, this, [this] { AsLineChartClick(); });
    connect(openButton, &QPushButton::clicked, this, [this] { openChart(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveChart(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    connect(Switch, &QPushButton::clicked, this, [this] { SwitchClick(); });
    connect(View3D, &QPushButton::clicked, this, [this] { View3DClick(); });
    connect(editButton, &QPushButton::clicked, this, [this] { editChart(); });
    connect(CopyChart, &QPushButton::clicked, this, [this] { CopyChartClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(copyAsBitmapAction, &QAction::triggered, this, [this] { copyAsBitmap(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, [] { showHelp(help::Chart); });
    connect(copyAsVectorAction, &QAction::triggered, this, [this] { copyAsVector(); });
}

ChartWindow::~ChartWindow() = default;

// Created on first use and kept in printer_, so printer settings chosen in one preview carry over
// to the next while the window lives.
QPrinter& ChartWindow::printer()
{
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

// The bottom axis is set back to automatic because the line shape fixes its range.
void ChartWindow::ClearChart()
{
    BarChart->seriesList.clear();
    BarChart->bottomAxis.automatic = true;
    BarChart->update();
}

// Clears, fills, runs the window modally, and clears again; an exception from chartRows or the
// modal run clears the chart before it is rethrown. The result stays Closed unless the modal run
// returns.
DialogResult ChartWindow::ChartTheRows(const ChartRowsInput& input)
{
    ClearChart();
    DialogResult result = DialogResult::Closed;
    try {
        const ChartRows rows = chartRows(input);
        widgets::chart::ChartBars& c = *BarChart;
        c.title.lines = QStringList{rows.title};
        c.title.visible = true;
        c.leftAxis.title.lines = QStringList{rows.leftTitle};
        c.bottomAxis.title.lines = QStringList{rows.bottomTitle};
        c.rightAxis.title.lines = QStringList{rows.rightTitle};
        // The legend offset is reset only for a top or bottom legend; the constructor sets it to
        // 11.
        if (c.legend.alignment == pc::LegendAlignment::Top || c.legend.alignment == pc::LegendAlignment::Bottom)
            c.legend.topPos = 0;
        c.seriesList = rows.series;
        const AxisScale scale = leftAxisScale(rows.largest);
        c.leftAxis.automatic = false;
        c.leftAxis.minimum = 0;
        c.leftAxis.maximum = scale.maximum;
        c.leftAxis.increment = scale.increment;
        c.bottomAxis.minimum = 0;
        // The bottom axis spans one step per header: five headers give 0 to 4.
        c.bottomAxis.maximum = static_cast<double>(input.headers.size()) - 1;
        c.bottomAxis.automatic = true;
        // The format is rebuilt from the right axis' format on every call, so repeated charts do
        // not pile up percent signs; "%" is appended for every display except counts.
        c.leftAxis.labelFormat =
            c.rightAxis.labelFormat + (input.display != analysis::CellDisplay::Count ? QStringLiteral("%") : QString());
        c.update();
        result = dialogResult(platform::prompter().runModal(*this));
    } catch (...) {
        ClearChart();
        throw;
    }
    ClearChart();
    return result;
}

void ChartWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void ChartWindow::FormActivate()
{
    // Nothing is done for the bar shape; only a checked line shape is reapplied to the series just
    // loaded.
    if (AsLineChart->isChecked()) AsLineChartClick();
}

// Every series gets a line in its own colour and 3-pixel markers whose style comes from its
// 1-based position. View3DClick runs last, so in 3D the markers are hidden again.
void ChartWindow::AsLineChartClick()
{
    widgets::chart::ChartBars& c = *BarChart;
    int i = 0;
    for (pc::Series& s : c.seriesList) {
        ++i;
        s.lineVisible = true;
        s.lineColor = s.color;
        s.pointer.visible = true;
        s.pointer.style = SeriesPointerStyle(i);
        s.pointer.width = 3;
        s.pointer.height = 3;
    }
    // The margin is taken from the data's own range, so that choosing the
    // line chart again does not widen the axis twice.
    c.bottomAxis.automatic = true;
    const auto [lo, hi] = c.bottomRange();
    const double m = lineChartMargin(lo, hi);
    c.bottomAxis.automatic = false;
    c.bottomAxis.minimum = lo - m;
    c.bottomAxis.maximum = hi + m;
    c.leftAxis.endPosition = 99;
    View3DClick();
}

// Hides lines and markers and returns the bottom axis to automatic, undoing the range the line
// shape fixed. The axis settings sit inside the loop, so with no series they are left as they are.
void ChartWindow::AsBarChartClick()
{
    widgets::chart::ChartBars& c = *BarChart;
    for (pc::Series& s : c.seriesList) {
        s.lineVisible = false;
        s.pointer.visible = false;
        c.bottomAxis.automatic = true;
        c.leftAxis.endPosition = 100;
    }
    View3DClick();
}

// In the bar shape, 3D draws the series one behind another (MultiBar::None) and flat draws them
// side by side; in the line shape, 3D hides the markers of every series that draws a line. Every
// shape change ends here so the 3D state carries over to the new shape.
void ChartWindow::View3DClick()
{
    widgets::chart::ChartBars& c = *BarChart;
    const bool down = View3D->isChecked();
    if (AsBarChart->isChecked()) {
        c.bars.multiBar = down ? pc::MultiBar::None : pc::MultiBar::Side;
    } else {
        for (pc::Series& s : c.seriesList)
            if (s.lineVisible) s.pointer.visible = !down;
    }
    c.view3D = down;
    c.update();
}

// Needs a first series with points; the series are replaced by exchangedSeries' result, and the
// bottom and right axis titles are swapped along with them.
void ChartWindow::SwitchClick()
{
    widgets::chart::ChartBars& c = *BarChart;
    if (c.seriesList.empty() || c.seriesList.front().points.empty()) {
        platform::prompter().information("The chart has no series to exchange.");
        return;
    }
    c.seriesList = exchangedSeries(c.seriesList);
    std::swap(c.bottomAxis.title, c.rightAxis.title);
    View3DClick();
}

// The folder is remembered even when reading fails, and on a read error the chart shown stays
// unchanged.
void ChartWindow::openChart()
{
    const auto chosen = platform::prompter().openFile("Open chart", ChartFolder, "Lexitrak chart (*.LKX *.lkx)");
    if (!chosen || chosen->empty()) return;
    const std::filesystem::path file = *chosen;
    ChartFolder = file.parent_path().string();
    auto read = pc::readChartFile(file);
    if (const auto* why = std::get_if<std::string>(&read)) {
        platform::prompter().error("The chart file " + file.filename().string() + " cannot be opened: " + *why +
                                   ".\nThe chart shown is kept.");
        return;
    }
    const pc::BarChartContent& content = std::get<pc::BarChartContent>(read);
    BarChart->setContent(content);
    View3D->setChecked(content.view3D);
    // The line button is chosen only when every series draws a line; an empty chart counts as
    // bars. setChecked emits no clicked signal, so the shape handlers do not run and the file's
    // own look is kept.
    const bool lines = !content.series.empty() && std::all_of(content.series.begin(), content.series.end(),
                                                              [](const pc::Series& s) { return s.lineVisible; });
    (lines ? AsLineChart : AsBarChart)->setChecked(true);
}

void ChartWindow::saveChart() { SaveChartToDisk(*BarChart, ChartFolder); }

// The Print button opens a preview with 5% margins and a chart that is not kept in proportion.
void ChartWindow::HelpBtnClick()
{
    widgets::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    settings.proportional = false;
    widgets::chart::previewChart(*BarChart, printer(), settings);
}

// The options dialog gets the current shape, and the series editor opens, with deletion allowed,
// only when it returns AdvancedEditing.
void ChartWindow::editChart()
{
    const ChartWindowOptions::ChartShape shape{AsBarChart->isChecked(), View3D->isChecked()};
    if (ChartWindowOptions::ask(*BarChart, shape, this) == ChartWindowOptions::Result::AdvancedEditing) {
        ChartSeriesEditor editor(*BarChart, this);
        platform::prompter().runModal(editor);
    }
}

// Pops the menu just right of the Copy button's right edge and half a button height below its
// bottom, measured from the window's position.
void ChartWindow::CopyChartClick()
{
    const QPoint at(qRound(x() + buttonBar->x() + CopyChart->x() + CopyChart->width() * 1.0),
                    qRound(y() + CopyChart->y() + 1.5 * CopyChart->height()));
    copyMenu->popup(at);
}

// The panel is white only for the copy; update then repaints it in the button colour.
void ChartWindow::copyChart(bool asVector)
{
    BarChart->panelColor = Qt::white;
    BarChart->copyToClipboard(asVector);
    BarChart->panelColor = buttonFace();
    BarChart->update();
}

void ChartWindow::copyAsBitmap() { copyChart(false); }

void ChartWindow::copyAsVector() { copyChart(true); }

void ChartWindow::OKBtnClick() { app::finish(*this, app::DialogResult::Ok); }

// Records the start point and angles; a drag turns the chart only while the 3D button is down.
void ChartWindow::BarChartMouseDown(QPoint at)
{
    pressedAt_ = at;
    pressedRotation_ = BarChart->view.rotation;
    pressedElevation_ = BarChart->view.elevation;
    turning_ = View3D->isChecked();
}

// A drag across the chart's full width turns it 100 degrees. On a 600-pixel chart, dragging 150
// pixels right from rotation 350 gives 375, which wraps to 15. Angles are taken from the press
// values each time, so rounding does not build up over moves, and max(1, …) avoids dividing by
// zero.
void ChartWindow::BarChartMouseMove(QPoint at)
{
    if (!turning_) return;
    const double w = std::max(1, BarChart->width());
    const double h = std::max(1, BarChart->height());
    BarChart->view.rotation =
        wrap360(pressedRotation_ + static_cast<int>(std::nearbyint((at.x() - pressedAt_.x()) / w * 100)));
    BarChart->view.elevation =
        wrap360(pressedElevation_ + static_cast<int>(std::nearbyint((pressedAt_.y() - at.y()) / h * 100)));
    BarChart->update();
}

// The final angles become the new press values, and turning stops until the next left press.
void ChartWindow::BarChartMouseUp(QPoint)
{
    pressedRotation_ = BarChart->view.rotation;
    pressedElevation_ = BarChart->view.elevation;
    turning_ = false;
}

// A legend of many series takes rows under the plot: the chart's least height
// grows so that every series keeps its entry and the plot its room.
void ChartWindow::fitLegend()
{
    // The height never drops below LeastChart's height. Because this runs on every paint, it is
    // set only when it differs.
    const int height = std::max(LeastChart.height(), BarChart->leastHeight(LeastChart.width(), LeastPlotHeight));
    if (BarChart->minimumHeight() != height) BarChart->setMinimumHeight(height);
}

// Only the left button starts or ends a drag; moves with no drag under way return at once because
// turning_ is false. The result is the base class's, so nothing is filtered out here.
bool ChartWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BarChart) {
        switch (event->type()) {
        case QEvent::Paint: fitLegend(); break;
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                BarChartMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::MouseMove: BarChartMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                BarChartMouseUp(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace app
