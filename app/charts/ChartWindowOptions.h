#pragma once
// "Chart options" of the chart window: the left axis's limits and grid, the
// legend's place, the titles and their fonts (acting at once on the chart
// handed to SetChartConfig), and the 3D view (acting on the chart window's
// chart while its 3D button is down). Made for one use and freed after it.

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
class ChartBars;
struct ChartFont;
}

namespace app {

class ChartWindow;

class ChartWindowOptions : public QDialog {
    Q_OBJECT

public:
    // The dialog's results besides DialogResult's: "Advanced chart editing"
    // (the caller opens the series editor).
    enum Result : int { AdvancedEditing = 2 };

    ChartWindowOptions(ChartWindow& graph, QWidget* parent = nullptr);

    QTabWidget* Notebook = nullptr;
    // Left Axis
    QLineEdit* MinX = nullptr;
    QLineEdit* MaxX = nullptr;
    QLineEdit* GapX = nullptr;
    QSpinBox* DecX = nullptr; // hidden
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
    QPushButton* advancedButton = nullptr; // Advanced chart editing (result 2)
    QPushButton* closeButton = nullptr; // Close window (result 1)

    void SetChartConfig(platform::chart::ChartBars& Chart);
    void ApplyChartConfig(platform::chart::ChartBars& Chart);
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
    void chooseFont(platform::chart::ChartFont& font);
    bool barChart() const;

    ChartWindow& graph_;
    platform::chart::ChartBars* chart_ = nullptr;
    bool filling_ = false;
};

} // namespace app
