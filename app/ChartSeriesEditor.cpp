/*
 * Lets the user retitle, recolour and delete the series of a ChartBars chart, writing each change
 * straight into chart_.seriesList and then calling chart_.update(). fill rebuilds the list widget
 * from the series and picks a row, and SeriesListChange then loads that row's title and enables
 * the editing controls. The three edit handlers each check current() first and work on that series
 * index. The filling_ flag ties fill and SeriesListChange together, so the list's own row signals
 * during a rebuild are ignored.
 */
#include "app/ChartSeriesEditor.h"

#include "platform/ChartBars.h"
#include "platform/Prompter.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

namespace app {

ChartSeriesEditor::ChartSeriesEditor(platform::chart::ChartBars& chart, QWidget* parent)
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
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("&Series:", this), 0, 0);
    layout->addWidget(SeriesList, 1, 0, 4, 1);
    auto* titleLabel = new QLabel("&Title:", this);
    titleLabel->setBuddy(SeriesTitle);
    layout->addWidget(titleLabel, 0, 1);
    layout->addWidget(SeriesTitle, 1, 1);
    layout->addWidget(ColorBtn, 2, 1);
    layout->addWidget(DeleteBtn, 3, 1);
    layout->addWidget(CloseBtn, 5, 1);
    layout->setRowStretch(4, 1);
    resize(420, 280);

    // currentRowChanged also fires while fill clears and refills the list; SeriesListChange
    // returns early then because filling_ is set.
    connect(SeriesList, &QListWidget::currentRowChanged, this, [this] { SeriesListChange(); });
    // textEdited, unlike textChanged, fires only for user typing, so the setText in
    // SeriesListChange does not write the title back into the chart.
    connect(SeriesTitle, &QLineEdit::textEdited, this, [this] { SeriesTitleChange(); });
    connect(ColorBtn, &QPushButton::clicked, this, [this] { ColorBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { done(1); });
    fill(0);
}

int ChartSeriesEditor::current() const
{
    const int row = SeriesList->currentRow();
    // Rows outside the series vector, including -1 for no selection, give -1.
    return row >= 0 && row < static_cast<int>(chart_.seriesList.size()) ? row : -1;
}

void ChartSeriesEditor::fill(int row)
{
    filling_ = true;
    SeriesList->clear();
    for (const platform::chart::Series& s : chart_.seriesList) {
        QPixmap swatch(12, 12);
        swatch.fill(s.color);
        SeriesList->addItem(new QListWidgetItem(QIcon(swatch), s.title));
    }
    filling_ = false;
    // Clamps to the last row when the list got shorter: deleting the third of three series calls
    // fill(2), which leaves two rows, so row 1 becomes current. With no series the min gives -1
    // and no row is current.
    SeriesList->setCurrentRow(std::min(row, SeriesList->count() - 1));
    // Called directly as well, because a row that does not change emits no signal and the controls
    // must still be refreshed.
    SeriesListChange();
}

void ChartSeriesEditor::SeriesListChange()
{
    if (filling_)
        return;
    const int i = current();
    SeriesTitle->setText(i >= 0 ? chart_.seriesList[static_cast<std::size_t>(i)].title : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{SeriesTitle, ColorBtn, DeleteBtn})
        w->setEnabled(i >= 0);
}

void ChartSeriesEditor::SeriesTitleChange()
{
    const int i = current();
    if (i < 0)
        return;
    chart_.seriesList[static_cast<std::size_t>(i)].title = SeriesTitle->text();
    // Only the item text changes here, so the list keeps its swatches and its current row without
    // a full fill.
    SeriesList->item(i)->setText(SeriesTitle->text());
    chart_.update();
}

void ChartSeriesEditor::ColorBtnClick()
{
    const int i = current();
    if (i < 0)
        return;
    platform::chart::Series& s = chart_.seriesList[static_cast<std::size_t>(i)];
    QColorDialog dialog(s.color, this);
    if (platform::prompter().runModal(dialog) != 1 || !dialog.selectedColor().isValid())
        return;
    s.color = dialog.selectedColor();
    // The line colour follows the fill colour.
    s.lineColor = s.color;
    chart_.update();
    // Rebuilds the list so the row's swatch shows the new colour, keeping row i current.
    fill(i);
}

void ChartSeriesEditor::DeleteBtnClick()
{
    const int i = current();
    if (i < 0)
        return;
    // current() already checked i against the vector size, so the iterator is in range.
    chart_.seriesList.erase(chart_.seriesList.begin() + i);
    chart_.update();
    fill(i);
}

} // namespace app
