#pragma once
// "Edit descriptive chart": the chart window's editor of its series, opened
// from the chart options' "Advanced chart editing": each series can be
// retitled, given another colour, or deleted. Changes act on the chart at once.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace platform::chart {
class ChartBars;
}

namespace app {

class ChartSeriesEditor : public QDialog {
    Q_OBJECT

public:
    explicit ChartSeriesEditor(platform::chart::ChartBars& chart, QWidget* parent = nullptr);

    QListWidget* SeriesList = nullptr;
    QLineEdit* SeriesTitle = nullptr;
    QPushButton* ColorBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void SeriesListChange();
    void SeriesTitleChange();
    void ColorBtnClick();
    void DeleteBtnClick();

private:
    void fill(int current);
    int current() const;

    platform::chart::ChartBars& chart_;
    bool filling_ = false;
};

} // namespace app
