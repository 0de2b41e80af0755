#pragma once
// ChartOptionsDialog, "Chart Options": the look of the two concept maps of the
// dendrogram window ("Chart1", the 2D map, and "Chart2", the 3D map), one map
// at a time: data points, data labels, walls and background, title. Every
// change is applied to the map at once; "Close dialog" writes the map's
// section, [Chart1] or [Chart2], of the global settings file, from which the
// dialog's creation sets up both maps.

#include "widgets/ChartStyle.h"

#include <QDialog>
#include <QToolButton>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace platform {
class IniFile;
}

namespace app {

// The settings of one map, as the dialog's controls and the settings file
// hold them.
struct MapChartSettings {
    bool markTransparent = false;
    QColor markBackground;
    bool markFrame = false;
    int markGap = 0;
    bool pointVisible = true;
    int pointStyle = 0;
    bool point3D = false;
    int pointSize = 5;
    QColor background;
    bool wallVisible = true;
    bool wallTransparent = false;
    bool wall3D = true;
    bool showTitle = false;
    QString title; // lines joined by "\n"
    platform::chart::ChartFont titleFont;
    platform::chart::ChartFont marksFont;

    // What the map shows now (its first series and its look).
    static MapChartSettings fromChart(const widgets::chart::ChartView& chart, bool is3D);
    // Applies the settings to the map.
    void applyTo(widgets::chart::ChartView& chart, bool is3D) const;
    // Reads the section key by key, each missing key keeping this value.
    void read(const platform::IniFile& ini, const std::string& section);
    // Writes every key of the section.
    void write(platform::IniFile& ini, const std::string& section) const;
};

// The series a map's options edit (ChartView::mainSeries); nullptr when the
// map has no such series.
const platform::chart::Series* MainSeriesOf(const widgets::chart::ChartView& chart);

// The series editor on a map (its series are kept, none deleted), titled
// `title`, run modally.
void EditMapSeries(widgets::chart::ChartView& chart, const QString& title, QWidget* parent);

// A title of several lines in one settings value: "\n" for a line break and
// "\\" for a backslash; other text is kept as it is.
std::string EscapeLines(const QString& text);
QString UnescapeLines(const std::string& value);

// A colour button: a palette of 20 colours in 4 columns and 5 rows, and
// "&Other" for any colour (the colour dialog).
class ColorButton : public QToolButton {
public:
    explicit ColorButton(QWidget* parent = nullptr);
    static const std::array<QColor, 20>& palette();
    QColor color() const { return color_; }
    void setColor(const QColor& color); // no change handler
    // Chosen by the user (palette or "&Other").
    void choose(const QColor& color);
    void chooseOther();
    std::function<void()> onChange;

private:
    QColor color_;
};

// The two maps the chart options edit: the 2D map (named "Chart1") and the
// 3D map ("Chart2").
class ConceptMapCharts {
public:
    ConceptMapCharts(widgets::chart::ChartView* flat, widgets::chart::ChartView* deep) : flat_(flat), deep_(deep) {}
    widgets::chart::ChartView* flat() const { return flat_; }
    widgets::chart::ChartView* deep() const { return deep_; }

private:
    widgets::chart::ChartView* flat_ = nullptr;
    widgets::chart::ChartView* deep_ = nullptr;
};

class ChartOptionsDialog : public QDialog {
public:
    // The maps of a window (the dendrogram window's, the correspondence
    // dialog's); the settings live in `settingsFile`, in the sections named
    // `sectionPrefix` + the map's name (none without a file). Creation reads
    // both sections into the maps.
    ChartOptionsDialog(ConceptMapCharts charts, std::filesystem::path settingsFile, QWidget* parent = nullptr,
                       std::string sectionPrefix = {});

    // How the dialog was closed: "Close dialog" (the map's section written),
    // closing the window, or "Advance editing" (the caller opens the series
    // editor on the map).
    enum class Result : int { Closed = QDialog::Rejected, Ok = QDialog::Accepted, AdvancedEditing = 2 };

    // Opens the dialog modally on the map of that name, on its first page,
    // and returns how it was closed.
    Result Open(const std::string& chartName);
    // Sets the dialog to the map of that name: its controls show the map's look.
    void editMap(const std::string& chartName);
    // The map being edited (its name); empty before the first use.
    const std::string& chartName() const { return ChartName; }

    void LoadChartSetting();
    void SaveChartSetting();
    void ReadChartSection(const std::string& name);
    void closeAndSave(); // "Close dialog": writes the section, Result::Ok
    void saveSetting();  // writes the section
    void ChangeMarksFontClick();
    void chooseTitleFont(); // title font

    // The map of that name; nullptr when there is none.
    widgets::chart::ChartView* chart(const std::string& name) const;

    // The fonts the dialog holds for the map (MarksFont, TitleFont).
    platform::chart::ChartFont MarksFont;
    platform::chart::ChartFont TitleFont;

private:
    bool is3D() const { return ChartName == "Chart2"; }
    MapChartSettings fromControls() const;
    void toControls(const MapChartSettings& s);
    bool pickFont(platform::chart::ChartFont& font, bool marks);

    ConceptMapCharts charts_;
    std::filesystem::path settingsFile_;
    std::string sectionPrefix_;
    bool suppressed_ = false;
    std::string ChartName;

    QTabWidget* Notebook = nullptr;
    QCheckBox* PointsVisible = nullptr;
    QComboBox* PointStyle = nullptr;
    QCheckBox* Dark3D = nullptr;
    QSpinBox* PointerSize = nullptr;
    QCheckBox* MarksTransparent = nullptr;
    QCheckBox* MarksFrameVisible = nullptr;
    QPushButton* ChangeMarksFont = nullptr;
    ColorButton* MarksBackColor = nullptr;
    QSpinBox* MarkLength = nullptr;
    QCheckBox* WallVisible = nullptr;
    QCheckBox* WallTransparent = nullptr;
    ColorButton* FrameColor = nullptr;
    QCheckBox* WallDark3D = nullptr;
    QCheckBox* ShowTitle = nullptr;
    QPushButton* titleFontButton = nullptr;
    QPlainTextEdit* TitleText = nullptr;
    QToolButton* advancedEditingButton =
        nullptr; // "Advance editing": Result::AdvancedEditing, the caller opens the series editor
    QToolButton* saveSettingButton = nullptr; // "Save chart setting" (hidden)
    QToolButton* closeButton = nullptr;       // "Close dialog"
};

} // namespace app
