/*
 * Shows the options for a chart that is already on screen and applies every change to it at once.
 * The constructor builds four tab pages, connects each control to a handler and then fills the
 * controls from the chart through SetChartConfig, which also stores the chart pointer that every
 * handler writes through. The filling_ flag is raised whenever the code itself sets a control, so
 * that the resulting change signals do not write values back into the chart. Each time the dialog
 * is shown, FormActivate refills the 3D page from the chart and from the shape it was given. ask
 * runs the dialog modally; Advanced ends it with AdvancedEditing and Close ends it with Ok.
 */
#include "app/charts/ChartWindowOptions.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "app/common/Help.h"
#include "platform/Prompter.h"
#include "widgets/ChartBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

using namespace widgets;

namespace app {

namespace pc = platform::chart;

namespace {

// Same order as the items of GridStyleX: combo index i stands for GridStyles[i] in both
// SetChartConfig and ApplyChartConfig.
constexpr Qt::PenStyle GridStyles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};

// Returns the same pointer it was given, so a widget can be created and named in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

// Values set outside lo..hi are clamped by QSpinBox, which FormActivate relies on for every field
// except zoom.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi)
{
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    return s;
}

// Uses the C locale so the decimal separator is always '.', whatever the system locale is, and
// trims surrounding spaces first. For example " 2.5 " gives 2.5, while "2,5" or empty text gives
// nullopt.
std::optional<double> number(const QLineEdit* edit)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

// Trailing empty lines are dropped, so an empty memo gives an empty list rather than one empty
// line, and the title's visibility depends on that. For example "A\n\n" gives ["A"], while
// "A\n\nB" keeps its inner blank line.
QStringList memoLines(const QPlainTextEdit* memo)
{
    QString text = memo->toPlainText();
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

ChartWindowOptions::ChartWindowOptions(widgets::chart::ChartBars& chart, ChartShape shape, QWidget* parent)
    : QDialog(parent), shape_(shape)
{
    setObjectName("ChartOptions");
    setWindowTitle("Chart options");
    Notebook = named(new QTabWidget(this), "Notebook");

    // --- Left Axis
    auto* axisPage = new QWidget;
    auto* limits = new QGroupBox("Limits", axisPage);
    auto* lf = new QFormLayout(limits);
    // The validator still lets through partial text such as "-" or "", so ApplyChartConfig checks
    // each value again. Only the increment field is limited to values of zero or more.
    const auto edit = [&](const char* name, bool positive) {
        auto* e = named(new QLineEdit(limits), name);
        e->setMaxLength(10);
        // Room for the longest value it takes, whatever the dialog's size.
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(10, QLatin1Char('8'))) + 12);
        auto* v = new QDoubleValidator(e);
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        if (positive) v->setBottom(0);
        e->setValidator(v);
        return e;
    };
    MinX = edit("MinX", false);
    MaxX = edit("MaxX", false);
    GapX = edit("GapX", true);
    DecX = spin(limits, "DecX", 0, 6);
    DecX->setVisible(false);
    lf->addRow("&Minimum:", MinX);
    lf->addRow("Ma&ximum:", MaxX);
    lf->addRow("In&crement:", GapX);
    LimitsNote = named(new QLabel(limits), "LimitsNote");
    // Stays empty until ApplyChartConfig refuses the limits.
    LimitsNote->setStyleSheet("color: #b00000");
    LimitsNote->setWordWrap(true);
    lf->addRow(LimitsNote);
    auto* grid = new QGroupBox("Grid", axisPage);
    auto* gl = new QVBoxLayout(grid);
    VertGrid = named(new QCheckBox("&Horizontal grid", grid), "VertGrid");
    GridStyleX = named(new QComboBox(grid), "GridStyleX");
    GridStyleX->addItems({"Solid line", "Dashed line", "Dotted line ", "Dash dot", "Dash dash dot"});
    gl->addWidget(VertGrid);
    gl->addWidget(GridStyleX);
    gl->addStretch(1);
    auto* al = new QHBoxLayout(axisPage);
    al->addWidget(limits, 1);
    al->addWidget(grid, 1);
    Notebook->addTab(axisPage, "Left Axis");

    // --- Legend
    auto* legendPage = new QWidget;
    auto* location = new QGroupBox("Location:", legendPage);
    auto* ll = new QGridLayout(location);
    Location_Right = named(new QRadioButton("Right", location), "Location_Right");
    Location_Top = named(new QRadioButton("Top", location), "Location_Top");
    Location_Left = named(new QRadioButton("Left", location), "Location_Left");
    Location_Bottom = named(new QRadioButton("Bottom", location), "Location_Bottom");
    // This is only the starting choice; SetChartConfig checks the button that matches the chart's
    // legend.
    Location_Right->setChecked(true);
    ll->addWidget(Location_Right, 0, 0);
    ll->addWidget(Location_Top, 0, 1);
    ll->addWidget(Location_Left, 1, 0);
    ll->addWidget(Location_Bottom, 1, 1);
    // The label switches between "From Top:" and "From Left:" depending on the side the legend is
    // on.
    TopPos = spin(location, "TopPos", 0, 100);
    topPositionLabel = named(new QLabel("From Top:", location), "topPositionLabel");
    topPositionLabel->setBuddy(TopPos);
    ll->addWidget(topPositionLabel, 2, 0);
    ll->addWidget(TopPos, 2, 1);
    auto* lgl = new QVBoxLayout(legendPage);
    lgl->addWidget(location);
    lgl->addStretch(1);
    Notebook->addTab(legendPage, "Legend");

    // --- Titles
    auto* titlesPage = new QWidget;
    auto* tl = new QGridLayout(titlesPage);
    topTitleChoice = named(new QRadioButton("&Top", titlesPage), "Title1");
    bottomTitleChoice = named(new QRadioButton("&Bottom", titlesPage), "Title2");
    leftTitleChoice = named(new QRadioButton("&Left", titlesPage), "Title3");
    rightTitleChoice = named(new QRadioButton("&Right", titlesPage), "Title4");
    topTitleChoice->setChecked(true);
    auto* radios = new QVBoxLayout;
    for (QRadioButton* r : {topTitleChoice, bottomTitleChoice, leftTitleChoice, rightTitleChoice}) radios->addWidget(r);
    radios->addStretch(1);
    tl->addLayout(radios, 0, 0, 2, 1);
    TopTitle = named(new PlainTextEdit(titlesPage), "TopTitle");
    BottomTitle = named(new PlainTextEdit(titlesPage), "BottomTitle");
    LeftTitle = named(new PlainTextEdit(titlesPage), "LeftTitle");
    RightTitle = named(new PlainTextEdit(titlesPage), "RightTitle");
    topTitleFontButton = named(new QPushButton("Font...", titlesPage), "SB1");
    bottomTitleFontButton = named(new QPushButton("Font...", titlesPage), "SB2");
    leftTitleFontButton = named(new QPushButton("Font...", titlesPage), "SB3");
    rightTitleFontButton = named(new QPushButton("Font...", titlesPage), "SB4");
    // All four memos share cell (0,1), and the four font buttons share cell (1,1). Top() shows
    // only the pair that belongs to the chosen radio button.
    for (QPlainTextEdit* m : {TopTitle, BottomTitle, LeftTitle, RightTitle}) tl->addWidget(m, 0, 1);
    for (QPushButton* b : {topTitleFontButton, bottomTitleFontButton, leftTitleFontButton, rightTitleFontButton})
        tl->addWidget(b, 1, 1, Qt::AlignLeft);
    Notebook->addTab(titlesPage, "Titles");

    // --- 3D View
    Page3D = new QWidget;
    auto* vl = new QFormLayout(Page3D);
    isOrthogonal = named(new QCheckBox("Orthogonal", Page3D), "isOrthogonal");
    Zoom3D = spin(Page3D, "Zoom3D", 1, 100);
    Pct3D = spin(Page3D, "Pct3D", 1, 100);
    Perspective3D = spin(Page3D, "Perspective3D", 0, 100);
    PerspectiveLabel = new QLabel("Perspective:", Page3D);
    Dark3D = named(new QCheckBox("Bar shadow", Page3D), "Dark3D");
    BarWidth = spin(Page3D, "BarWidth", 1, 100);
    BarWidthLabel = new QLabel("Bar width:", Page3D);
    BarDepth = spin(Page3D, "BarDepth", 1, 100);
    vl->addRow(isOrthogonal);
    vl->addRow("Zoom:", Zoom3D);
    vl->addRow("3D Percent:", Pct3D);
    vl->addRow(PerspectiveLabel, Perspective3D);
    vl->addRow(Dark3D);
    vl->addRow(BarWidthLabel, BarWidth);
    vl->addRow("Bar depth:", BarDepth);
    Notebook->addTab(Page3D, "3D View");

    // --- Right
    advancedButton = named(new QPushButton("Advanced...", this), "advancedButton");
    advancedButton->setToolTip("Advanced chart editing");
    closeButton = named(new QPushButton("Close", this), "closeButton");
    closeButton->setToolTip("Close window");
    auto* right = new QVBoxLayout;
    right->addWidget(advancedButton);
    right->addWidget(closeButton);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Notebook, 1);
    layout->addLayout(right);

    // Every control of the first three pages applies at once.
    for (QLineEdit* e : {MinX, MaxX, GapX}) connect(e, &QLineEdit::textChanged, this, [this] { ApplyChange(); });
    connect(VertGrid, &QCheckBox::toggled, this, [this] { ApplyChange(); });
    connect(GridStyleX, &QComboBox::currentIndexChanged, this, [this] { ApplyChange(); });
    connect(TopPos, &QSpinBox::valueChanged, this, [this] { ApplyChange(); });
    for (QPlainTextEdit* m : {TopTitle, BottomTitle, LeftTitle, RightTitle})
        connect(m, &QPlainTextEdit::textChanged, this, [this] { ApplyChange(); });
    // Top and Bottom share one handler, and Left and Right share another, because the handler
    // depends only on whether the legend lies horizontally or vertically.
    connect(Location_Top, &QRadioButton::clicked, this, [this] { Location_TopClick(); });
    connect(Location_Bottom, &QRadioButton::clicked, this, [this] { Location_TopClick(); });
    connect(Location_Left, &QRadioButton::clicked, this, [this] { Location_LeftClick(); });
    connect(Location_Right, &QRadioButton::clicked, this, [this] { Location_LeftClick(); });
    // toggled fires both for the button that turns off and for the one that turns on, and Top()
    // recomputes all four pairs each time.
    for (QRadioButton* r : {topTitleChoice, bottomTitleChoice, leftTitleChoice, rightTitleChoice})
        connect(r, &QRadioButton::toggled, this, [this] { Top(); });
    connect(topTitleFontButton, &QPushButton::clicked, this, [this] { chooseTopTitleFont(); });
    connect(bottomTitleFontButton, &QPushButton::clicked, this, [this] { chooseBottomTitleFont(); });
    connect(leftTitleFontButton, &QPushButton::clicked, this, [this] { chooseLeftTitleFont(); });
    connect(rightTitleFontButton, &QPushButton::clicked, this, [this] { chooseRightTitleFont(); });
    // The checkboxes use clicked, which fires only on user clicks, so FormActivate's setChecked
    // calls never reach these handlers.
    connect(isOrthogonal, &QCheckBox::clicked, this, [this] { isOrthogonalClick(); });
    connect(Zoom3D, &QSpinBox::valueChanged, this, [this] { Zoom3DChange(); });
    connect(Pct3D, &QSpinBox::valueChanged, this, [this] { Pct3DChange(); });
    connect(Perspective3D, &QSpinBox::valueChanged, this, [this] { Perspective3DChange(); });
    connect(Dark3D, &QCheckBox::clicked, this, [this] { Dark3DClick(); });
    connect(BarWidth, &QSpinBox::valueChanged, this, [this] { BarWidthChange(); });
    connect(BarDepth, &QSpinBox::valueChanged, this, [this] { BarDepthChange(); });
    connect(advancedButton, &QPushButton::clicked, this, [this] { advancedEditing(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { closeWindow(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { showHelp(help::ChartOptions); });
    // Runs before SetChartConfig so that only the top title's memo and button are visible from the
    // start.
    Top();
    SetChartConfig(chart);
}

// The dialog lives on the stack only for the modal run. Its edits are already in the chart, so the
// returned Result only tells the caller how the dialog was left.
ChartWindowOptions::Result ChartWindowOptions::ask(widgets::chart::ChartBars& chart, ChartShape shape, QWidget* parent)
{
    ChartWindowOptions dialog(chart, shape, parent);
    return static_cast<Result>(platform::prompter().runModal(dialog));
}

bool ChartWindowOptions::barChart() const { return shape_.bars; }

// filling_ makes ApplyChartConfig return at once while setPlainText, setText and setValue fire
// their change signals. The limits come from leftRange(), the range currently in use, printed with
// up to ten significant digits: 0 and 1250.5 become "0" and "1250.5". A grid style that is not
// among the five leaves the combo on its current index.
void ChartWindowOptions::SetChartConfig(widgets::chart::ChartBars& Chart)
{
    chart_ = &Chart;
    filling_ = true;
    TopTitle->setPlainText(Chart.title.lines.join('\n'));
    LeftTitle->setPlainText(Chart.leftAxis.title.lines.join('\n'));
    RightTitle->setPlainText(Chart.rightAxis.title.lines.join('\n'));
    BottomTitle->setPlainText(Chart.bottomAxis.title.lines.join('\n'));
    switch (Chart.legend.alignment) {
    case pc::LegendAlignment::Left: Location_Left->setChecked(true); break;
    case pc::LegendAlignment::Right: Location_Right->setChecked(true); break;
    case pc::LegendAlignment::Top: Location_Top->setChecked(true); break;
    case pc::LegendAlignment::Bottom: Location_Bottom->setChecked(true); break;
    }
    const bool vertical = Location_Left->isChecked() || Location_Right->isChecked();
    topPositionLabel->setText(vertical ? "From Top:" : "From Left:");
    TopPos->setValue(Chart.legend.topPos);
    const auto [lo, hi] = Chart.leftRange();
    MinX->setText(QString::number(lo, 'g', 10));
    MaxX->setText(QString::number(hi, 'g', 10));
    GapX->setText(QString::number(Chart.leftAxis.increment, 'g', 10));
    VertGrid->setChecked(Chart.leftAxis.grid);
    for (int i = 0; i < 5; ++i)
        if (GridStyles[i] == Chart.leftAxis.gridStyle) GridStyleX->setCurrentIndex(i);
    LimitsNote->clear();
    filling_ = false;
}

// Writes every value of the first three pages each time any one of them changes. A title is
// visible only when its memo has a non-empty line. The legend falls back to Bottom when none of
// the other three buttons is checked.
void ChartWindowOptions::ApplyChartConfig(widgets::chart::ChartBars& Chart)
{
    if (filling_) return;
    Chart.title.lines = memoLines(TopTitle);
    Chart.title.visible = !Chart.title.lines.isEmpty();
    Chart.leftAxis.title.lines = memoLines(LeftTitle);
    Chart.rightAxis.title.lines = memoLines(RightTitle);
    Chart.bottomAxis.title.lines = memoLines(BottomTitle);
    // The limits apply only as a whole: a minimum above the maximum, or a
    // limit that is not a number, is refused and the axis keeps its range.
    const auto lo = number(MinX), hi = number(MaxX), gap = number(GapX);
    // Example: Min "10" with Max "5" shows the second note and leaves the axis unchanged. Equal
    // limits and an increment of 0 pass both checks. Valid limits switch the axis off automatic.
    if (!lo || !hi || !gap || *gap < 0) {
        LimitsNote->setText("Type numbers for the limits; the axis keeps its range meanwhile.");
    } else if (*lo > *hi) {
        LimitsNote->setText("The minimum is above the maximum; the axis keeps its range.");
    } else {
        LimitsNote->clear();
        Chart.leftAxis.automatic = false;
        Chart.leftAxis.minimum = *lo;
        Chart.leftAxis.maximum = *hi;
        Chart.leftAxis.increment = *gap;
    }
    Chart.leftAxis.grid = VertGrid->isChecked();
    // Clamping keeps the index inside the table, also when the combo reports -1 for no selection.
    Chart.leftAxis.gridStyle = GridStyles[std::clamp(GridStyleX->currentIndex(), 0, 4)];
    Chart.legend.alignment = Location_Right->isChecked()  ? pc::LegendAlignment::Right
                             : Location_Top->isChecked()  ? pc::LegendAlignment::Top
                             : Location_Left->isChecked() ? pc::LegendAlignment::Left
                                                          : pc::LegendAlignment::Bottom;
    Chart.legend.topPos = TopPos->value();
    Chart.update();
}

void ChartWindowOptions::ApplyChange()
{
    if (chart_) ApplyChartConfig(*chart_);
}

// filling_ is raised around setValue so that the spin box's own valueChanged does not apply the
// chart a second time. The earlier flag is restored rather than cleared. The single ApplyChange at
// the end then writes the new side and position 0 together.
void ChartWindowOptions::Location_TopClick()
{
    const bool was = filling_;
    filling_ = true;
    TopPos->setValue(0);
    filling_ = was;
    topPositionLabel->setText("From Left:");
    ApplyChange();
}

// Same sequence as Location_TopClick, but a vertical legend starts 10 from the top.
void ChartWindowOptions::Location_LeftClick()
{
    const bool was = filling_;
    filling_ = true;
    TopPos->setValue(10);
    filling_ = was;
    topPositionLabel->setText("From Top:");
    ApplyChange();
}

void ChartWindowOptions::Top()
{
    const std::pair<QRadioButton*, std::pair<QPlainTextEdit*, QPushButton*>> titles[] = {
        {topTitleChoice, {TopTitle, topTitleFontButton}},
        {bottomTitleChoice, {BottomTitle, bottomTitleFontButton}},
        {leftTitleChoice, {LeftTitle, leftTitleFontButton}},
        {rightTitleChoice, {RightTitle, rightTitleFontButton}}};
    // Each memo and font button is visible only while its radio button is checked.
    for (const auto& [radio, controls] : titles) {
        controls.first->setVisible(radio->isChecked());
        controls.second->setVisible(radio->isChecked());
    }
}

// `font` refers to a field inside *chart_, so every caller checks chart_ first. Cancelling the
// dialog leaves the font unchanged.
void ChartWindowOptions::chooseFont(pc::ChartFont& font)
{
    QFontDialog dialog(font.font, this);
    if (dialogResult(platform::prompter().runModal(dialog)) == DialogResult::Ok) {
        font.font = dialog.selectedFont();
        if (chart_) chart_->update();
    }
}

void ChartWindowOptions::chooseTopTitleFont()
{
    if (chart_) chooseFont(chart_->title.font);
}

void ChartWindowOptions::chooseBottomTitleFont()
{
    if (chart_) chooseFont(chart_->bottomAxis.title.font);
}

void ChartWindowOptions::chooseLeftTitleFont()
{
    if (chart_) chooseFont(chart_->leftAxis.title.font);
}

void ChartWindowOptions::chooseRightTitleFont()
{
    if (chart_) chooseFont(chart_->rightAxis.title.font);
}

// Refilling on every show keeps the 3D page in step with the chart, which may have changed while
// the dialog was hidden.
void ChartWindowOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Dereferences chart_ without a check, so SetChartConfig must have run, as the constructor
// ensures. Zoom is clamped only for display: a chart zoom of 150 shows as 100, and filling_ keeps
// 150 in the chart until the user moves the spin box. For a line chart the bar controls are
// disabled and keep their old values.
void ChartWindowOptions::FormActivate()
{
    widgets::chart::ChartBars& c = *chart_;
    const bool was = filling_;
    filling_ = true;
    Notebook->setTabEnabled(Notebook->indexOf(Page3D), shape_.view3D);
    Page3D->setEnabled(shape_.view3D);
    Zoom3D->setValue(std::clamp(c.view.zoom, 1, 100));
    Perspective3D->setValue(c.view.perspective);
    Pct3D->setValue(c.chart3DPercent);
    isOrthogonal->setChecked(c.view.orthogonal);
    // Perspective is shown only when the view is not orthogonal, the same rule isOrthogonalClick
    // applies.
    Perspective3D->setVisible(!c.view.orthogonal);
    PerspectiveLabel->setVisible(!c.view.orthogonal);
    const bool bars = barChart();
    Dark3D->setEnabled(bars);
    BarWidth->setEnabled(bars);
    BarWidthLabel->setEnabled(bars);
    if (bars) {
        Dark3D->setChecked(c.bars.dark3D);
        BarWidth->setValue(c.bars.widthPercent);
        // A chart opened from a file may have no series: the depth stays as it is.
        if (!c.seriesList.empty()) BarDepth->setValue(std::clamp(c.seriesList.front().depth, 1, 100));
    }
    filling_ = was;
}

// Needs no filling_ check, because its clicked signal comes only from the user.
void ChartWindowOptions::isOrthogonalClick()
{
    widgets::chart::ChartBars& c = *chart_;
    c.view.orthogonal = isOrthogonal->isChecked();
    Perspective3D->setVisible(!c.view.orthogonal);
    PerspectiveLabel->setVisible(!c.view.orthogonal);
    c.update();
}

void ChartWindowOptions::Zoom3DChange()
{
    // Keeps FormActivate's setValue calls from writing clamped or refreshed values back into the
    // chart.
    if (filling_) return;
    chart_->view.zoom = Zoom3D->value();
    chart_->update();
}

void ChartWindowOptions::Pct3DChange()
{
    if (filling_) return;
    chart_->chart3DPercent = Pct3D->value();
    chart_->update();
}

void ChartWindowOptions::Perspective3DChange()
{
    if (filling_) return;
    chart_->view.perspective = Perspective3D->value();
    chart_->update();
}

void ChartWindowOptions::Dark3DClick()
{
    // Bar-only settings are ignored for line charts, and also while the controls are being filled.
    if (filling_ || !barChart()) return;
    chart_->bars.dark3D = Dark3D->isChecked();
    chart_->update();
}

void ChartWindowOptions::BarWidthChange()
{
    if (filling_ || !barChart()) return;
    chart_->bars.widthPercent = BarWidth->value();
    chart_->update();
}

void ChartWindowOptions::BarDepthChange()
{
    if (filling_ || !barChart()) return;
    // The depth is written to every series but read back only from the first one in FormActivate.
    for (pc::Series& s : chart_->seriesList) s.depth = BarDepth->value();
    chart_->update();
}

// ask returns AdvancedEditing to the caller, which decides what comes next.
void ChartWindowOptions::advancedEditing() { done(static_cast<int>(Result::AdvancedEditing)); }

// Close ends the dialog with Ok; the changes were already applied as they were made.
void ChartWindowOptions::closeWindow() { app::finish(*this, app::DialogResult::Ok); }

} // namespace app
