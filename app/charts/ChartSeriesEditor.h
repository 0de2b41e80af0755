#pragma once
// The chart editor of the program's charts, opened from the chart options'
// advanced editing: each series can be retitled, given another colour, its
// points shown or hidden with another marker and size, its labels shown or
// hidden in another font, or (where the chart allows it) deleted; a map's
// axes can be shown. Changes act on the chart at once and stay with it, so
// that it is saved, copied and printed as edited.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace widgets::chart {
class ChartView;
}

namespace app {

class ChartSeriesEditor : public QDialog {
    Q_OBJECT

public:
    // `canDelete`: false for a chart whose series the window fills by their
    // place (the maps).
    explicit ChartSeriesEditor(widgets::chart::ChartView& chart, QWidget* parent = nullptr, bool canDelete = true);

    void SeriesListChange();
    void SeriesTitleChange();
    void ColorBtnClick();
    void DeleteBtnClick();
    void LabelFontBtnClick();

private:
    void fill(int current);
    int current() const;
    void applyLook(); // the point and label controls to the current series

    widgets::chart::ChartView& chart_;
    bool filling_ = false;

    QListWidget* SeriesList = nullptr;
    QLineEdit* SeriesTitle = nullptr;
    QPushButton* ColorBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QCheckBox* PointsVisible = nullptr;
    QComboBox* PointStyle = nullptr;
    QSpinBox* PointSize = nullptr;
    QCheckBox* LabelsVisible = nullptr;
    QPushButton* LabelFontBtn = nullptr;
    QCheckBox* ShowAxes = nullptr; // maps only
    QPushButton* CloseBtn = nullptr;
};

} // namespace app
