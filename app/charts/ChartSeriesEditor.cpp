/*
 * Edits the series of one chart view in place: a list of its series, and controls for the chosen
 * series' title, colour, markers and labels, plus the axes of a 2D scatter or 3D point map. fill
 * rebuilds the list from chart_.seriesList and selects a row, SeriesListChange copies that series
 * into the controls, and each handler writes its control back into the same series and repaints
 * the chart. The filling_ flag is raised while the code itself sets controls, so the signals those
 * settings emit do not write half-loaded values back into a series. Recolouring and deleting
 * refill the list so its swatches and rows keep matching the chart.
 */
#include "app/charts/ChartSeriesEditor.h"
#include "app/common/Controls.h"
#include "app/common/DialogResult.h"

#include "platform/Prompter.h"
#include "widgets/ChartBars.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartScatter2D.h"
#include "widgets/ChartStyle.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

namespace app {

namespace pc = platform::chart;

// Builds and lays out the controls, wires each signal to its handler, and ends with fill(0) so the
// first series, if any, is selected and shown. canDelete only hides the Delete button;
// DeleteBtnClick checks that visibility too.
ChartSeriesEditor::ChartSeriesEditor(widgets::chart::ChartView& chart, QWidget* parent, bool canDelete)
    : QDialog(parent), chart_(chart)
{
    setObjectName("ChartEditor1");
    setWindowTitle("Edit descriptive chart");
    SeriesList = new QListWidget(this);
    SeriesList->setObjectName("SeriesList");
    SeriesTitle = new QLineEdit(this);
    SeriesTitle->setObjectName("SeriesTitle");
    ColorBtn = new QPushButton("&Colour...", this);
    ColorBtn->setObjectName("ColorBtn");
    DeleteBtn = new QPushButton("&Delete", this);
    DeleteBtn->setObjectName("DeleteBtn");
    DeleteBtn->setVisible(canDelete);
    PointsVisible = new QCheckBox("&Points", this);
    PointsVisible->setObjectName("PointsVisible");
    PointStyle = new QComboBox(this);
    PointStyle->setObjectName("PointStyle");
    // The combo's index is cast straight to pc::PointStyle in applyLook, so the order of these
    // items stands for the enumeration's order.
    PointStyle->addItems(
        {"Square", "Circle", "Triangle", "Down Triangle", "Cross", "Diagonal cross", "Diamond", "Small dot"});
    PointSize = new QSpinBox(this);
    PointSize->setObjectName("PointSize");
    PointSize->setRange(1, 20);
    LabelsVisible = new QCheckBox("&Labels", this);
    LabelsVisible->setObjectName("LabelsVisible");
    LabelFontBtn = new QPushButton("&Font...", this);
    LabelFontBtn->setObjectName("LabelFontBtn");
    ShowAxes = new QCheckBox("Show &axes", this);
    ShowAxes->setObjectName("ShowAxes");
    // A 2D map's axes with their ticks, a 3D map's axes through the origin.
    auto* scatter = dynamic_cast<widgets::chart::ChartScatter2D*>(&chart_);
    auto* points3D = dynamic_cast<widgets::chart::ChartPoints3D*>(&chart_);
    ShowAxes->setVisible(scatter || points3D);
    // On a chart that is neither kind the box is hidden and unchecked, since points3D is null and
    // the && gives false.
    ShowAxes->setChecked(scatter ? scatter->showAxes : points3D && points3D->showOriginAxes);
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");

    auto* layout = new QGridLayout(this);
    auto* seriesLabel = new QLabel("&Series:", this);
    seriesLabel->setBuddy(SeriesList);
    layout->addWidget(seriesLabel, 0, 0);
    layout->addWidget(SeriesList, 1, 0, 9, 1);
    auto* titleLabel = new QLabel("&Title:", this);
    titleLabel->setBuddy(SeriesTitle);
    layout->addWidget(titleLabel, 0, 1, 1, 2);
    layout->addWidget(SeriesTitle, 1, 1, 1, 2);
    layout->addWidget(ColorBtn, 2, 1);
    layout->addWidget(DeleteBtn, 2, 2);
    layout->addWidget(PointsVisible, 3, 1, 1, 2);
    layout->addWidget(new QLabel("Style:", this), 4, 1);
    layout->addWidget(PointStyle, 4, 2);
    layout->addWidget(new QLabel("Size:", this), 5, 1);
    layout->addWidget(PointSize, 5, 2);
    layout->addWidget(LabelsVisible, 6, 1);
    layout->addWidget(LabelFontBtn, 6, 2);
    layout->addWidget(ShowAxes, 7, 1, 1, 2);
    layout->addWidget(CloseBtn, 9, 2);
    layout->setRowStretch(8, 1);
    resize(460, 320);

    connect(SeriesList, &QListWidget::currentRowChanged, this, [this] { SeriesListChange(); });
    connect(SeriesTitle, &QLineEdit::textEdited, this, [this] { SeriesTitleChange(); });
    connect(ColorBtn, &QPushButton::clicked, this, [this] { ColorBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(LabelFontBtn, &QPushButton::clicked, this, [this] { LabelFontBtnClick(); });
    for (QCheckBox* box : {PointsVisible, LabelsVisible})
        connect(box, &QCheckBox::toggled, this, [this] { applyLook(); });
    connect(PointStyle, &QComboBox::currentIndexChanged, this, [this] { applyLook(); });
    connect(PointSize, &QSpinBox::valueChanged, this, [this] { applyLook(); });
    // Axes belong to the chart, not to a series, so this writes the flag directly and repaints
    // instead of going through applyLook.
    connect(ShowAxes, &QCheckBox::toggled, this, [this, scatter, points3D](bool on) {
        if (scatter) scatter->showAxes = on;
        if (points3D) points3D->showOriginAxes = on;
        chart_.update();
    });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    fill(0);
}

// Returns the list's row only when it also indexes chart_.seriesList; it gives -1 for no selection
// or a row past the chart's series, so every handler that indexes the series checks for a negative
// result first.
int ChartSeriesEditor::current() const
{
    const int row = SeriesList->currentRow();
    return row >= 0 && row < static_cast<int>(chart_.seriesList.size()) ? row : -1;
}

// filling_ is held while the list is cleared and refilled, because those calls emit
// currentRowChanged and SeriesListChange would otherwise load controls from a passing row.
void ChartSeriesEditor::fill(int row)
{
    filling_ = true;
    SeriesList->clear();
    for (const pc::Series& s : chart_.seriesList) {
        QPixmap swatch(12, 12);
        swatch.fill(s.color);
        SeriesList->addItem(new QListWidgetItem(QIcon(swatch), s.title));
    }
    controls::fitToNames(*SeriesList);
    filling_ = false;
    // The row is clamped to the new count: after deleting the last of three series (row 2) the
    // list holds two and row 1 is chosen; an empty list gives -1. The explicit SeriesListChange
    // call covers the case where no signal fires, such as an empty chart.
    SeriesList->setCurrentRow(std::min(row, SeriesList->count() - 1));
    SeriesListChange();
}

// With no series selected the title is cleared and the controls disabled, but the point and label
// controls keep whatever they last showed.
void ChartSeriesEditor::SeriesListChange()
{
    if (filling_) return;
    const int i = current();
    filling_ = true;
    SeriesTitle->setText(i >= 0 ? chart_.seriesList[static_cast<std::size_t>(i)].title : QString());
    if (i >= 0) {
        const pc::Series& s = chart_.seriesList[static_cast<std::size_t>(i)];
        PointsVisible->setChecked(s.pointer.visible);
        // A stored style outside the combo's range is shown as the nearest end item rather than
        // leaving the combo with no selection.
        PointStyle->setCurrentIndex(std::clamp(static_cast<int>(s.pointer.style), 0, pc::PointStyleCount - 1));
        PointSize->setValue(s.pointer.width);
        LabelsVisible->setChecked(s.marks.visible);
    }
    filling_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{SeriesTitle, ColorBtn, DeleteBtn, LabelsVisible, LabelFontBtn})
        w->setEnabled(i >= 0);
    // A bar chart draws markers on its lines only.
    const bool markers = i >= 0 && (!dynamic_cast<widgets::chart::ChartBars*>(&chart_) ||
                                    chart_.seriesList[static_cast<std::size_t>(i)].lineVisible);
    // On a bar chart, a series with lineVisible false, as AsBarChartClick leaves every series,
    // gets its marker controls disabled; on other charts they follow whether a series is selected.
    for (QWidget* w : std::initializer_list<QWidget*>{PointsVisible, PointStyle, PointSize}) w->setEnabled(markers);
}

// Writes all four point and label controls to the current series, whichever one changed, and
// returns while the controls are being loaded so loading does not echo back. Width and height both
// take the one size value.
void ChartSeriesEditor::applyLook()
{
    const int i = current();
    if (filling_ || i < 0) return;
    pc::Series& s = chart_.seriesList[static_cast<std::size_t>(i)];
    s.pointer.visible = PointsVisible->isChecked();
    // max(0, …) turns the -1 a combo reports with no current item into the first style.
    s.pointer.style = static_cast<pc::PointStyle>(std::max(0, PointStyle->currentIndex()));
    s.pointer.width = s.pointer.height = PointSize->value();
    s.marks.visible = LabelsVisible->isChecked();
    chart_.update();
}

// Connected to textEdited, so the setText in SeriesListChange does not run it; the list item is
// renamed in place rather than refilling the whole list.
void ChartSeriesEditor::SeriesTitleChange()
{
    const int i = current();
    if (i < 0) return;
    chart_.seriesList[static_cast<std::size_t>(i)].title = SeriesTitle->text();
    SeriesList->item(i)->setText(SeriesTitle->text());
    chart_.update();
}

// Cancelling or an invalid colour leaves the series as it was. The line colour follows the series
// colour, and fill(i) redraws the list swatch in the new colour.
void ChartSeriesEditor::ColorBtnClick()
{
    const int i = current();
    if (i < 0) return;
    pc::Series& s = chart_.seriesList[static_cast<std::size_t>(i)];
    QColorDialog dialog(s.color, this);
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok || !dialog.selectedColor().isValid())
        return;
    s.color = dialog.selectedColor();
    s.lineColor = s.color;
    // Points drawn in a colour of their own take the series' new one.
    for (pc::Point& p : s.points) p.color = QColor();
    chart_.update();
    fill(i);
}

// Only the font part of marks.font is replaced, so the label colour is kept; cancelling changes
// nothing.
void ChartSeriesEditor::LabelFontBtnClick()
{
    const int i = current();
    if (i < 0) return;
    pc::Series& s = chart_.seriesList[static_cast<std::size_t>(i)];
    QFontDialog dialog(s.marks.font.font, this);
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok) return;
    s.marks.font.font = dialog.currentFont();
    chart_.update();
}

// The visibility check also stops a direct call from deleting when the editor was made with
// canDelete false. After the erase, fill(i) selects the series that moved into row i, or the new
// last one.
void ChartSeriesEditor::DeleteBtnClick()
{
    const int i = current();
    if (i < 0 || !DeleteBtn->isVisible()) return;
    chart_.seriesList.erase(chart_.seriesList.begin() + i);
    chart_.update();
    fill(i);
}

} // namespace app
