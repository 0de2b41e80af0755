/*
 * Edits the look of two charts, a flat and a deep one named "Chart1" and "Chart2", and stores that
 * look in a settings file, one section per chart. MapChartSettings is the go-between: fromChart
 * and applyTo copy between a chart and the settings, fromControls and toControls between the
 * settings and the dialog, and read and write between the settings and the file. Every control
 * change calls SaveChartSetting, which applies the controls at once to the chart named by
 * ChartName. toControls sets suppressed_ so that its own updates do not feed back. At construction
 * both sections are read and applied to their charts.
 */
#include "app/charts/ChartOptionsDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "app/charts/ChartSeriesEditor.h"
#include "platform/FontString.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

using namespace widgets;
using namespace widgets::chart;

namespace app {

using platform::chart::PointStyle;
using widgets::chart::ChartView;

// ---- settings ---------------------------------------------------------------------

const platform::chart::Series* MainSeriesOf(const ChartView& chart)
{
    // Returns null for a negative or out-of-range mainSeries, so callers skip the per-series
    // settings when a chart has none.
    const int i = chart.mainSeries;
    return i >= 0 && i < static_cast<int>(chart.seriesList.size()) ? &chart.seriesList[static_cast<std::size_t>(i)]
                                                                   : nullptr;
}

MapChartSettings MapChartSettings::fromChart(const ChartView& chart, bool is3D)
{
    MapChartSettings s;
    if (const platform::chart::Series* main = MainSeriesOf(chart)) {
        const auto& series = *main;
        s.markTransparent = series.marks.transparent;
        s.markBackground = series.marks.background;
        s.markFrame = series.marks.frame;
        s.marksFont = series.marks.font;
        s.pointVisible = series.pointer.visible;
        s.pointStyle = static_cast<int>(series.pointer.style);
        // The shadow is read only for a 3D chart; otherwise the settings' own value stays.
        if (is3D) s.point3D = series.pointer.dark3D;
        // Only the pointer width is read, because applyTo sets width and height to the same size.
        s.pointSize = series.pointer.width;
        s.markGap = series.marks.arrowLength;
    }
    s.background = chart.panelColor;
    s.wallVisible = chart.walls.visible;
    s.wallTransparent = chart.walls.transparent;
    s.wall3D = chart.walls.dark3D;
    s.showTitle = chart.title.visible;
    s.titleFont = chart.title.font;
    // The title lines are joined with '\n' into one editable string, and applyTo splits them back.
    s.title = chart.title.lines.join(QLatin1Char('\n'));
    return s;
}

void MapChartSettings::applyTo(ChartView& chart, bool is3D) const
{
    if (MainSeriesOf(chart)) {
        auto& series = chart.series(chart.mainSeries);
        series.marks.transparent = markTransparent;
        series.marks.background = markBackground;
        series.marks.frame = markFrame;
        series.marks.font = marksFont;
        series.marks.arrowLength = markGap;
        series.pointer.visible = pointVisible;
        // Clamped to the valid range, so an out-of-range index cannot select a style that does not
        // exist.
        series.pointer.style = static_cast<PointStyle>(std::clamp(pointStyle, 0, platform::chart::PointStyleCount - 1));
        series.pointer.width = series.pointer.height = pointSize;
        if (is3D) {
            series.pointer.dark3D = point3D;
            // The depth follows the point size at 60%: size 7 gives 4.2, so the depth is 4.
            series.depth = static_cast<int>(std::nearbyint(pointSize * 0.6)); // halves to even
        }
        // Marks and points are clipped to the walls only while the walls are shown.
        series.marks.clip = wallVisible;
        series.clipPoints = wallVisible;
    }
    chart.panelColor = background;
    chart.walls.visible = wallVisible;
    chart.walls.backBorder = wallVisible;
    chart.title.visible = showTitle;
    // Hiding the walls also makes them transparent, whatever the transparent setting says.
    chart.walls.transparent = wallTransparent || !wallVisible;
    chart.walls.thickness = wallTransparent ? 0 : 10;
    chart.walls.dark3D = wall3D;
    chart.title.font = titleFont;
    // An empty title gives no lines, rather than the single empty line that split would return.
    chart.title.lines = title.isEmpty() ? QStringList() : title.split(QLatin1Char('\n'));
    // Schedules a repaint so the change shows at once.
    chart.update();
}

// Every key defaults to the field's current value, so a missing key leaves that setting as it was.
// Out-of-range numbers are clamped (gap 0 to 100, size 1 to 20), and an invalid point style is
// reset to 0.
void MapChartSettings::read(const platform::IniFile& ini, const std::string& section)
{
    const auto colour = [&](const char* key, QColor& c) {
        // Colours are stored as integers through ColorToValue, and the current colour is the
        // default.
        c = platform::ValueToColor(ini.readInteger(section, key, platform::ColorToValue(c)));
    };
    markTransparent = ini.readBool(section, "Mark transparent", markTransparent);
    colour("Mark background", markBackground);
    markFrame = ini.readBool(section, "Mark frame", markFrame);
    markGap = std::clamp(ini.readInteger(section, "Mark gap", markGap), 0, 100);
    pointVisible = ini.readBool(section, "Point visible", pointVisible);
    pointStyle = ini.readInteger(section, "Point style", pointStyle);
    if (pointStyle < 0 || pointStyle >= platform::chart::PointStyleCount) pointStyle = 0;
    point3D = ini.readBool(section, "Point 3D", point3D);
    pointSize = std::clamp(ini.readInteger(section, "Point size", pointSize), 1, 20);
    colour("Background", background);
    wallVisible = ini.readBool(section, "Wall visible", wallVisible);
    wallTransparent = ini.readBool(section, "Wall transparent", wallTransparent);
    wall3D = ini.readBool(section, "Wall 3D", wall3D);
    showTitle = ini.readBool(section, "Show Title", showTitle);
    // Read only when the key is present, so a file without a title keeps the current one.
    if (ini.valueExists(section, "Title")) title = UnescapeLines(ini.readString(section, "Title"));
    // Fonts round-trip through strings, and the current font's string is the default.
    platform::StringToFont(ini.readString(section, "Title font", platform::FontToString(titleFont)), titleFont);
    platform::StringToFont(ini.readString(section, "Marks font", platform::FontToString(marksFont)), marksFont);
}

// Writes the same keys that read() reads. Nothing reaches the disk until the caller saves the
// IniFile, as saveSetting does.
void MapChartSettings::write(platform::IniFile& ini, const std::string& section) const
{
    ini.writeBool(section, "Mark transparent", markTransparent);
    ini.writeInteger(section, "Mark background", platform::ColorToValue(markBackground));
    ini.writeBool(section, "Mark frame", markFrame);
    ini.writeInteger(section, "Mark gap", markGap);
    ini.writeBool(section, "Point visible", pointVisible);
    ini.writeInteger(section, "Point style", pointStyle);
    ini.writeBool(section, "Point 3D", point3D);
    ini.writeInteger(section, "Point size", pointSize);
    ini.writeInteger(section, "Background", platform::ColorToValue(background));
    ini.writeBool(section, "Wall visible", wallVisible);
    ini.writeBool(section, "Wall transparent", wallTransparent);
    ini.writeBool(section, "Wall 3D", wall3D);
    ini.writeBool(section, "Show Title", showTitle);
    ini.writeString(section, "Title", EscapeLines(title));
    ini.writeString(section, "Title font", platform::FontToString(titleFont));
    ini.writeString(section, "Marks font", platform::FontToString(marksFont));
}

// Keeps a multi-line title on one INI line. A backslash becomes two, and each line break ("\r\n",
// a lone '\r' or '\n') becomes a backslash followed by n. For example, A, a CRLF, then B\C is
// stored as A\nB\\C. It works on UTF-8 bytes, and multibyte sequences never contain these byte
// values.
std::string EscapeLines(const QString& text)
{
    std::string out;
    const std::string in = text.toStdString();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\r') {
            out += "\\n";
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// The inverse of EscapeLines: backslash n becomes a line break and a double backslash becomes one.
// Any other backslash, including a trailing one, is kept as it is.
QString UnescapeLines(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\')) {
            out += value[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += value[i];
        }
    }
    return QString::fromStdString(out);
}

// ---- colour button ------------------------------------------------------------------

namespace {

// A 16×16 icon filled with the colour, or white if the colour is invalid, with a one-pixel black
// border.
QIcon swatch(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color.isValid() ? color : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

// The popup menu holds a grid of the 20 palette colours, 4 columns over rows 0 to 4, with the
// Other button spanning row 5. Every choice closes the menu first and then calls choose. The
// button starts white through setColor, so onChange does not fire.
ColorButton::ColorButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    for (int i = 0; i < 20; ++i) {
        auto* cell = new QToolButton(grid);
        cell->setIcon(swatch(palette()[static_cast<std::size_t>(i)]));
        cell->setAutoRaise(true);
        layout->addWidget(cell, i / 4, i % 4);
        connect(cell, &QToolButton::clicked, this, [this, menu, i] {
            menu->close();
            choose(palette()[static_cast<std::size_t>(i)]);
        });
    }
    auto* other = new QPushButton(QStringLiteral("&Other"), grid);
    layout->addWidget(other, 5, 0, 1, 4);
    connect(other, &QPushButton::clicked, this, [this, menu] {
        menu->close();
        chooseOther();
    });
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    setMenu(menu);
    setColor(Qt::white);
}

// Built once. Index i sits at grid cell (i / 4, i % 4).
const std::array<QColor, 20>& ColorButton::palette()
{
    static const std::array<QColor, 20> colours = {
        QColor(255, 255, 255), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 0, 255),   QColor(191, 215, 191),
        QColor(0, 0, 0),       QColor(127, 0, 0),   QColor(0, 127, 0),   QColor(0, 0, 127),   QColor(159, 191, 239),
        QColor(191, 191, 191), QColor(255, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 247, 239),
        QColor(127, 127, 127), QColor(127, 127, 0), QColor(0, 127, 127), QColor(127, 0, 127), QColor(159, 159, 159),
    };
    return colours;
}

// Does not call onChange; toControls uses it for updates made by the program.
void ColorButton::setColor(const QColor& color)
{
    color_ = color;
    setIcon(swatch(color));
}

// A user's choice both updates the button and notifies its owner.
void ColorButton::choose(const QColor& color)
{
    setColor(color);
    if (onChange) onChange();
}

void ColorButton::chooseOther()
{
    // Only an accepted dialog with a valid colour changes the button.
    QColorDialog dialog(color_, this);
    if (dialogResult(platform::prompter().runModal(dialog)) == DialogResult::Ok && dialog.currentColor().isValid())
        choose(dialog.currentColor());
}

// ---- the dialog -------------------------------------------------------------------------

ChartOptionsDialog::ChartOptionsDialog(ConceptMapCharts charts, std::filesystem::path settingsFile, QWidget* parent,
                                       std::string sectionPrefix)
    : QDialog(parent), charts_(charts), settingsFile_(std::move(settingsFile)), sectionPrefix_(std::move(sectionPrefix))
{
    setWindowTitle(QStringLiteral("Chart Options"));
    // A tool window whose title bar has no system buttons.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    auto* layout = new QHBoxLayout(this);
    Notebook = new QTabWidget(this);
    Notebook->setObjectName("Notebook");
    // Every page's tab in sight: the dialog is never narrower than its tabs.
    Notebook->setUsesScrollButtons(false);
    Notebook->setElideMode(Qt::ElideNone);
    layout->addWidget(Notebook, 1);

    auto* points = new QWidget(Notebook);
    auto* pf = new QFormLayout(points);
    PointsVisible = new QCheckBox(QStringLiteral("View data points"), points);
    PointsVisible->setObjectName("PointsVisible");
    pf->addRow(PointsVisible);
    PointStyle = new QComboBox(points);
    PointStyle->setObjectName("PointStyle");
    // The items are in PointStyle order, because the index is stored as the style number and cast
    // back in applyTo.
    PointStyle->addItems(
        {"Square", "Circle", "Triangle", "Down Triangle", "Cross", "Diagonal cross", "Diamond", "Small dot"});
    pf->addRow(QStringLiteral("Style:"), PointStyle);
    Dark3D = new QCheckBox(QStringLiteral("Shadow"), points);
    Dark3D->setObjectName("Dark3D");
    pf->addRow(Dark3D);
    PointerSize = new QSpinBox(points);
    PointerSize->setObjectName("PointerSize");
    // Same range as read()'s clamp on point size.
    PointerSize->setRange(1, 20);
    pf->addRow(QStringLiteral("Size:"), PointerSize);
    Notebook->addTab(points, QStringLiteral("Data Points"));

    auto* labels = new QWidget(Notebook);
    auto* lf = new QFormLayout(labels);
    MarksTransparent = new QCheckBox(QStringLiteral("Transparent labels"), labels);
    MarksTransparent->setObjectName("MarksTransparent");
    lf->addRow(MarksTransparent);
    MarksFrameVisible = new QCheckBox(QStringLiteral("Border"), labels);
    MarksFrameVisible->setObjectName("MarksFrameVisible");
    lf->addRow(MarksFrameVisible);
    ChangeMarksFont = new QPushButton(QStringLiteral("Font..."), labels);
    ChangeMarksFont->setObjectName("ChangeMarksFont");
    ChangeMarksFont->setAutoDefault(false);
    lf->addRow(ChangeMarksFont);
    MarksBackColor = new ColorButton(labels);
    MarksBackColor->setObjectName("MarksBackColor");
    lf->addRow(QStringLiteral("Background:"), MarksBackColor);
    MarkLength = new QSpinBox(labels);
    MarkLength->setObjectName("MarkLength");
    // Same range as read()'s clamp on the mark gap.
    MarkLength->setRange(0, 100);
    lf->addRow(QStringLiteral("Vertical gap:"), MarkLength);
    Notebook->addTab(labels, QStringLiteral("Data Labels"));

    auto* walls = new QWidget(Notebook);
    auto* wf = new QFormLayout(walls);
    WallVisible = new QCheckBox(QStringLiteral("Walls visible"), walls);
    WallVisible->setObjectName("WallVisible");
    wf->addRow(WallVisible);
    WallTransparent = new QCheckBox(QStringLiteral("Transparent"), walls);
    WallTransparent->setObjectName("WallTransparent");
    wf->addRow(WallTransparent);
    FrameColor = new ColorButton(walls);
    FrameColor->setObjectName("FrameColor");
    wf->addRow(QStringLiteral("Background color:"), FrameColor);
    WallDark3D = new QCheckBox(QStringLiteral("Dark 3D"), walls);
    WallDark3D->setObjectName("WallDark3D");
    wf->addRow(WallDark3D);
    // "&&" shows a single '&' in the tab text rather than a mnemonic.
    Notebook->addTab(walls, QStringLiteral("Walls && Frame"));

    auto* title = new QWidget(Notebook);
    auto* tf = new QVBoxLayout(title);
    auto* titleRow = new QHBoxLayout;
    ShowTitle = new QCheckBox(QStringLiteral("Show Title"), title);
    ShowTitle->setObjectName("ShowTitle");
    titleFontButton = new QPushButton(QStringLiteral("Font..."), title);
    titleFontButton->setObjectName("titleFontButton");
    titleFontButton->setAutoDefault(false);
    titleRow->addWidget(ShowTitle);
    titleRow->addStretch(1);
    titleRow->addWidget(titleFontButton);
    tf->addLayout(titleRow);
    TitleText = new PlainTextEdit(title);
    TitleText->setObjectName("TitleText");
    tf->addWidget(TitleText, 1);
    Notebook->addTab(title, QStringLiteral("Title"));

    auto* side = new QVBoxLayout;
    advancedEditingButton = new QToolButton(this);
    advancedEditingButton->setObjectName("advancedEditingButton");
    advancedEditingButton->setText(QStringLiteral("Edit"));
    advancedEditingButton->setToolTip(QStringLiteral("Advance editing"));
    saveSettingButton = new QToolButton(this);
    saveSettingButton->setObjectName("saveSettingButton");
    saveSettingButton->setText(QStringLiteral("Save"));
    saveSettingButton->setToolTip(QStringLiteral("Save chart setting"));
    // Hidden, though still connected to saveSetting below; closeButton also saves.
    saveSettingButton->hide();
    closeButton = new QToolButton(this);
    closeButton->setObjectName("closeButton");
    closeButton->setText(QStringLiteral("Close"));
    closeButton->setToolTip(QStringLiteral("Close dialog"));
    side->addWidget(advancedEditingButton);
    side->addWidget(saveSettingButton);
    side->addStretch(1);
    side->addWidget(closeButton);
    layout->addLayout(side);

    // Each change reapplies the whole control state to the current chart, and toControls'
    // suppression keeps loading from writing back.
    const auto changed = [this] { SaveChartSetting(); };
    for (QCheckBox* box : {PointsVisible, Dark3D, MarksTransparent, MarksFrameVisible, WallVisible, WallTransparent,
                           WallDark3D, ShowTitle})
        connect(box, &QCheckBox::toggled, this, changed);
    connect(PointStyle, &QComboBox::currentIndexChanged, this, changed);
    connect(PointerSize, &QSpinBox::valueChanged, this, changed);
    connect(MarkLength, &QSpinBox::valueChanged, this, changed);
    connect(TitleText, &QPlainTextEdit::textChanged, this, changed);
    // ColorButton reports changes through this callback rather than a signal.
    MarksBackColor->onChange = changed;
    FrameColor->onChange = changed;
    connect(ChangeMarksFont, &QPushButton::clicked, this, [this] { ChangeMarksFontClick(); });
    connect(titleFontButton, &QPushButton::clicked, this, [this] { chooseTitleFont(); });
    connect(closeButton, &QToolButton::clicked, this, [this] { closeAndSave(); });
    connect(saveSettingButton, &QToolButton::clicked, this, [this] { saveSetting(); });
    // "Advance editing": the caller opens the series editor on the map; the
    // settings file is not written.
    connect(advancedEditingButton, &QToolButton::clicked, this,
            [this] { done(static_cast<int>(Result::AdvancedEditing)); });

    // FormCreate
    ReadChartSection("Chart1");
    ReadChartSection("Chart2");
    // ReadChartSection leaves ChartName set, so it is cleared here. Until editMap or Open chooses
    // a chart, chart() returns null and control changes touch no chart.
    ChartName.clear();
}

// Only these two names map to a chart. Any other name gives null, which makes LoadChartSetting,
// SaveChartSetting and pickFont's restore do nothing.
ChartView* ChartOptionsDialog::chart(const std::string& name) const
{
    if (name == "Chart1") return charts_.flat();
    if (name == "Chart2") return charts_.deep();
    return nullptr;
}

MapChartSettings ChartOptionsDialog::fromControls() const
{
    MapChartSettings s;
    s.markTransparent = MarksTransparent->isChecked();
    s.markBackground = MarksBackColor->color();
    s.markFrame = MarksFrameVisible->isChecked();
    s.markGap = MarkLength->value();
    s.pointVisible = PointsVisible->isChecked();
    // currentIndex is -1 when nothing is selected, and that is stored as 0.
    s.pointStyle = std::max(0, PointStyle->currentIndex());
    s.point3D = Dark3D->isChecked();
    s.pointSize = PointerSize->value();
    s.background = FrameColor->color();
    s.wallVisible = WallVisible->isChecked();
    s.wallTransparent = WallTransparent->isChecked();
    s.wall3D = WallDark3D->isChecked();
    s.showTitle = ShowTitle->isChecked();
    s.title = TitleText->toPlainText();
    // The fonts come from members, because no control shows them.
    s.titleFont = TitleFont;
    s.marksFont = MarksFont;
    return s;
}

void ChartOptionsDialog::toControls(const MapChartSettings& s)
{
    // The old flag is restored rather than cleared, so a nested call keeps an outer suppression in
    // force.
    const bool was = suppressed_;
    suppressed_ = true;
    MarksTransparent->setChecked(s.markTransparent);
    MarksBackColor->setColor(s.markBackground);
    MarksFrameVisible->setChecked(s.markFrame);
    MarkLength->setValue(s.markGap);
    PointsVisible->setChecked(s.pointVisible);
    PointStyle->setCurrentIndex(s.pointStyle);
    Dark3D->setChecked(s.point3D);
    // The shadow box is editable only when is3D() holds.
    Dark3D->setEnabled(is3D());
    PointerSize->setValue(s.pointSize);
    FrameColor->setColor(s.background);
    WallVisible->setChecked(s.wallVisible);
    WallTransparent->setChecked(s.wallTransparent);
    WallDark3D->setChecked(s.wall3D);
    ShowTitle->setChecked(s.showTitle);
    // The text is set only when it differs, since setPlainText would reset the cursor and the undo
    // history.
    if (TitleText->toPlainText() != s.title) TitleText->setPlainText(s.title);
    TitleFont = s.titleFont;
    MarksFont = s.marksFont;
    suppressed_ = was;
}

void ChartOptionsDialog::editMap(const std::string& chartName)
{
    ChartName = chartName;
    LoadChartSetting();
}

// Loads the chosen chart into the controls and shows the first page. It returns the code the
// dialog ended with, cast to Result; AdvancedEditing asks the caller to open the series editor.
ChartOptionsDialog::Result ChartOptionsDialog::Open(const std::string& chartName)
{
    editMap(chartName);
    Notebook->setCurrentIndex(0);
    return static_cast<Result>(platform::prompter().runModal(*this));
}

void EditMapSeries(ChartView& chart, const QString& title, QWidget* parent)
{
    // Runs the series editor modally on `chart` under the given title.
    ChartSeriesEditor editor(chart, parent, false);
    editor.setWindowTitle(title);
    platform::prompter().runModal(editor);
}

void ChartOptionsDialog::LoadChartSetting()
{
    if (ChartView* c = chart(ChartName)) toControls(MapChartSettings::fromChart(*c, is3D()));
}

void ChartOptionsDialog::SaveChartSetting()
{
    // Loading controls from a chart or the file must not write back into the chart half way
    // through.
    if (suppressed_) return;
    if (ChartView* c = chart(ChartName)) fromControls().applyTo(*c, is3D());
}

// The order matters. The chart's current look is loaded first, so fromControls supplies the
// defaults for keys the file lacks. read then overrides them from the file, and toControls
// followed by SaveChartSetting pushes the result onto the chart. Without a settings file the chart
// keeps its look.
void ChartOptionsDialog::ReadChartSection(const std::string& name)
{
    ChartName = name;
    LoadChartSetting();
    MapChartSettings s = fromControls();
    if (!settingsFile_.empty()) {
        const platform::IniFile ini(settingsFile_);
        s.read(ini, sectionPrefix_ + name);
    }
    toControls(s);
    SaveChartSetting();
}

void ChartOptionsDialog::saveSetting()
{
    // Nothing is written while no chart is current or no settings file was given.
    if (ChartName.empty() || settingsFile_.empty()) return;
    platform::IniFile ini(settingsFile_);
    fromControls().write(ini, sectionPrefix_ + ChartName);
    const auto result = ini.save();
    // A failed save only shows the error; closeAndSave closes the dialog anyway.
    if (!result.ok) platform::prompter().error(result.error);
}

void ChartOptionsDialog::closeAndSave()
{
    saveSetting();
    // Closes with Ok whether or not the save worked.
    app::finish(*this, app::DialogResult::Ok);
}

bool ChartOptionsDialog::pickFont(platform::chart::ChartFont& font, bool marks)
{
    // Returns true only when the font dialog is accepted.
    QFontDialog dialog(font.font, this);
    if (dialogResult(platform::prompter().runModal(dialog)) == DialogResult::Ok) {
        font.font = dialog.currentFont();
        return true;
    }
    // Cancelled: the font of the map being edited comes back.
    if (ChartView* c = chart(ChartName)) {
        const auto now = MapChartSettings::fromChart(*c, is3D());
        // `marks` selects which of the two fonts is restored. With no current chart the font is
        // left as it was.
        font = marks ? now.marksFont : now.titleFont;
    }
    return false;
}

void ChartOptionsDialog::ChangeMarksFontClick()
{
    // The chart is updated only when a font was chosen.
    if (pickFont(MarksFont, true)) SaveChartSetting();
}

void ChartOptionsDialog::chooseTitleFont()
{
    // Same as for the marks font, but for the title font.
    if (pickFont(TitleFont, false)) SaveChartSetting();
}

} // namespace app
