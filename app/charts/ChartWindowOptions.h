#pragma once
// "Chart options" of the chart window: the left axis's limits and grid, the
// legend's place, the titles and their fonts, and the 3D view (while the
// window shows its chart in 3D), all acting at once on the window's chart.
// Made for one use and freed after it.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace platform::chart {
struct ChartFont;
}
namespace widgets::chart {
class ChartBars;
}

namespace app {

class ChartWindowOptions : public QDialog {
    Q_OBJECT

public:
    // How the chart window shows its chart: the 3D page is open only in 3D,
    // and its bar controls act only on a bar chart.
    struct ChartShape {
        bool bars = true;
        bool view3D = false;
    };

    // How the dialog was closed: "Close window", closing the window, or
    // "Advanced chart editing" (the caller opens the series editor).
    enum class Result : int { Closed = QDialog::Rejected, Ok = QDialog::Accepted, AdvancedEditing = 2 };

    // The options of `chart`, shown as `shape` says, filled from the chart.
    ChartWindowOptions(widgets::chart::ChartBars& chart, ChartShape shape, QWidget* parent = nullptr);

    // Runs the options of `chart` modally and returns how they were closed.
    static Result ask(widgets::chart::ChartBars& chart, ChartShape shape, QWidget* parent);

    void ApplyChange();
    void Location_TopClick();
    void Location_LeftClick();
    void Top();
    void chooseTopTitleFont();
    void chooseBottomTitleFont();
    void chooseLeftTitleFont();
    void chooseRightTitleFont();
    void FormActivate();
    void isOrthogonalClick();
    void Zoom3DChange();
    void Pct3DChange();
    void Perspective3DChange();
    void Dark3DClick();
    void BarWidthChange();
    void BarDepthChange();
    void advancedEditing();
    void closeWindow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetChartConfig(widgets::chart::ChartBars& Chart);
    void ApplyChartConfig(widgets::chart::ChartBars& Chart);
    void chooseFont(platform::chart::ChartFont& font);
    bool barChart() const;

    ChartShape shape_;
    widgets::chart::ChartBars* chart_ = nullptr; // set once the controls are filled from it
    bool filling_ = false;

    QTabWidget* Notebook = nullptr;
    // Left Axis
    QLineEdit* MinX = nullptr;
    QLineEdit* MaxX = nullptr;
    QLineEdit* GapX = nullptr;
    QSpinBox* DecX = nullptr;     // hidden
    QLabel* LimitsNote = nullptr; // says why the limits typed are not used
    QCheckBox* VertGrid = nullptr;
    QComboBox* GridStyleX = nullptr;
    // Legend
    QRadioButton* Location_Right = nullptr;
    QRadioButton* Location_Top = nullptr;
    QRadioButton* Location_Left = nullptr;
    QRadioButton* Location_Bottom = nullptr;
    QSpinBox* TopPos = nullptr;
    QLabel* topPositionLabel = nullptr;
    // Titles
    QRadioButton* topTitleChoice = nullptr;
    QRadioButton* bottomTitleChoice = nullptr;
    QRadioButton* leftTitleChoice = nullptr;
    QRadioButton* rightTitleChoice = nullptr;
    QPlainTextEdit* TopTitle = nullptr;
    QPlainTextEdit* BottomTitle = nullptr;
    QPlainTextEdit* LeftTitle = nullptr;
    QPlainTextEdit* RightTitle = nullptr;
    QPushButton* topTitleFontButton = nullptr;
    QPushButton* bottomTitleFontButton = nullptr;
    QPushButton* leftTitleFontButton = nullptr;
    QPushButton* rightTitleFontButton = nullptr;
    // 3D View
    QWidget* Page3D = nullptr;
    QCheckBox* isOrthogonal = nullptr;
    QSpinBox* Zoom3D = nullptr;
    QSpinBox* Pct3D = nullptr;
    QSpinBox* Perspective3D = nullptr;
    QLabel* PerspectiveLabel = nullptr;
    QCheckBox* Dark3D = nullptr;
    QSpinBox* BarWidth = nullptr;
    QLabel* BarWidthLabel = nullptr;
    QSpinBox* BarDepth = nullptr;
    // Right
    QPushButton* advancedButton = nullptr; // Advanced chart editing (Result::AdvancedEditing)
    QPushButton* closeButton = nullptr;    // Close window (Result::Ok)
};

} // namespace app
