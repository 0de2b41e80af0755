/*
 * Gathers, by object name, pointers to the controls of the chart window's options, the series
 * editor and the maps' chart options, so tests can click, type and read them. Each struct's
 * constructor looks up all of its controls once, under the root object it is given, through
 * control<T>. The structs own nothing and delete nothing, so one must not be used after the dialog
 * it was built from is gone. In the map options, two colour buttons are cast from QToolButton to
 * app::ColorButton. Those two pointers are null if the widget found is not a ColorButton.
 */
#pragma once
// The controls of the chart dialogs (the chart window's options, the series
// editor, the maps' chart options), found by the object names the dialogs
// give them: what a test clicks, types and reads.

#include "app/charts/ChartOptionsDialog.h"
#include "tests/app/pages/PageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace apptest {

// The chart window's "Chart options".
struct ChartOptionsControls {
    // The object names are the dialog's own and often differ from the field names given here, for
    // example "TopPos" for legendPosition and "SB1" for topTitleFont.
    explicit ChartOptionsControls(const QObject& root)
        : pages(control<QTabWidget>(root, "Notebook")), minimum(control<QLineEdit>(root, "MinX")),
          maximum(control<QLineEdit>(root, "MaxX")), limitsNote(control<QLabel>(root, "LimitsNote")),
          gridStyle(control<QComboBox>(root, "GridStyleX")), legendRight(control<QRadioButton>(root, "Location_Right")),
          legendBottom(control<QRadioButton>(root, "Location_Bottom")),
          legendPosition(control<QSpinBox>(root, "TopPos")),
          legendPositionLabel(control<QLabel>(root, "topPositionLabel")),
          leftTitleChoice(control<QRadioButton>(root, "Title3")), topTitle(control<QPlainTextEdit>(root, "TopTitle")),
          leftTitle(control<QPlainTextEdit>(root, "LeftTitle")), topTitleFont(control<QPushButton>(root, "SB1")),
          orthogonal(control<QCheckBox>(root, "isOrthogonal")), zoom(control<QSpinBox>(root, "Zoom3D")),
          perspective(control<QSpinBox>(root, "Perspective3D")), barDepth(control<QSpinBox>(root, "BarDepth")),
          advanced(control<QPushButton>(root, "advancedButton"))
    {
    }
    QTabWidget* pages;
    QLineEdit* minimum;
    QLineEdit* maximum;
    // Holds a notice while an entered minimum above the maximum is refused, and is empty once the
    // limits are valid again.
    QLabel* limitsNote;
    QComboBox* gridStyle;
    QRadioButton* legendRight;
    QRadioButton* legendBottom;
    // The legend's offset. The label beside it reads "From Top:" when the legend is on the right
    // and "From Left:" when it is at the bottom.
    QSpinBox* legendPosition;
    QLabel* legendPositionLabel;
    // Checking this choice shows the left-title editor and hides the top-title editor together
    // with its font button.
    QRadioButton* leftTitleChoice;
    QPlainTextEdit* topTitle;
    QPlainTextEdit* leftTitle;
    QPushButton* topTitleFont;
    // These three and barDepth sit on tab 3 of pages, which is enabled only while the chart is in
    // 3D view. Checking orthogonal hides perspective.
    QCheckBox* orthogonal;
    QSpinBox* zoom;
    QSpinBox* perspective;
    QSpinBox* barDepth;
    QPushButton* advanced; // "Advanced chart editing"
};

// The series editor.
struct SeriesEditorControls {
    // The title editor and the point, label and axes controls act on the series chosen in the
    // list. Removing a series moves the choice to the next one.
    explicit SeriesEditorControls(const QObject& root)
        : series(control<QListWidget>(root, "SeriesList")), title(control<QLineEdit>(root, "SeriesTitle")),
          colour(control<QPushButton>(root, "ColorBtn")), remove(control<QPushButton>(root, "DeleteBtn")),
          pointStyle(control<QComboBox>(root, "PointStyle")), pointSize(control<QSpinBox>(root, "PointSize")),
          labelsVisible(control<QCheckBox>(root, "LabelsVisible")), showAxes(control<QCheckBox>(root, "ShowAxes"))
    {
    }
    QListWidget* series;
    QLineEdit* title;
    QPushButton* colour;
    QPushButton* remove;
    // The point controls are enabled only for a series drawn as a line.
    QComboBox* pointStyle;
    QSpinBox* pointSize;
    QCheckBox* labelsVisible;
    QCheckBox* showAxes; // maps only
};

// The maps' "Chart Options". The colour buttons have no meta-object of their
// own: they are found as tool buttons.
struct MapOptionsControls {
    // Only labelBackground and background go through dynamic_cast, which yields null if those tool
    // buttons are not ColorButtons.
    explicit MapOptionsControls(const QObject& root)
        : pages(control<QTabWidget>(root, "Notebook")), pointsVisible(control<QCheckBox>(root, "PointsVisible")),
          pointStyle(control<QComboBox>(root, "PointStyle")), pointShadow(control<QCheckBox>(root, "Dark3D")),
          pointSize(control<QSpinBox>(root, "PointerSize")),
          labelBackground(dynamic_cast<app::ColorButton*>(control<QToolButton>(root, "MarksBackColor"))),
          wallVisible(control<QCheckBox>(root, "WallVisible")),
          wallTransparent(control<QCheckBox>(root, "WallTransparent")),
          background(dynamic_cast<app::ColorButton*>(control<QToolButton>(root, "FrameColor"))),
          title(control<QPlainTextEdit>(root, "TitleText")),
          advanced(control<QToolButton>(root, "advancedEditingButton"))
    {
    }
    QTabWidget* pages;
    QCheckBox* pointsVisible;
    QComboBox* pointStyle;
    QCheckBox* pointShadow;
    QSpinBox* pointSize;
    app::ColorButton* labelBackground;
    QCheckBox* wallVisible;
    QCheckBox* wallTransparent;
    app::ColorButton* background;
    QPlainTextEdit* title;
    QToolButton* advanced; // "Advance editing"
};

} // namespace apptest
