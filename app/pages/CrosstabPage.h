#pragma once
// The Crosstab page of the main window: its choices (what a cell counts, the
// columns, the cell display, the row order, the statistic or agreement
// measure, one or two tails, absolute or relative frequencies), the table
// built from the per-case data of the last count, and the grid that shows it.
//
// The page builds and owns its widgets; the window puts the page's widget in
// its notebook and reaches the page through the few methods below.
//
// The page reads the per-case data once per count and keeps it, so a changed
// choice rebuilds the table without reading the data again. The statistic
// values are kept by keyword apart from the keyword list; the rows can be
// ordered by them and shown with one or two tails without recomputing.

#include "analysis/CrosstabBuilder.h"
#include "analysis/CrosstabStatistics.h"
#include "analysis/PerCaseData.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;

namespace engine {
struct Options;
}
namespace widgets {
class StringGrid;
}
namespace session {
class Session;
}

namespace widgets {
class StringGrid;
}

namespace app {

class CrosstabModel;
class PageHost;

// Whether the crosstab's "With:" list (`CrossWith`, whose entries carry an
// analysis::CrossKind) has a variable or the text fields chosen: columns that
// are groups of cases.
bool groupsChosen(const QComboBox& crossWith);

class CrosstabPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's widgets (see widget()); `session` and `host` must
    // outlive the page.
    CrosstabPage(session::Session& session, PageHost& host);
    ~CrosstabPage() override;

    // The page as a whole, for the window's notebook (which then owns it).
    QWidget* widget() const { return page_; }
    // The grid that shows the table (for the grid commands, the keyword in
    // context of a row, the dictionary editor, the output file).
    widgets::StringGrid* grid() const { return tableGrid; }

    // --- What the window tells the page ----------------------------------------
    // The "With:" entries for the crosstab variables and the text fields of
    // the table opened.
    void setUpColumnChoices(const std::vector<std::string>& variables, int textFieldCount);
    // The first "With:" choice of a table opened, and the buttons it allows.
    void setUpGrid();
    // "Tabulate:" keyword frequency, "Display:" count, "Sort by:" keyword.
    void resetChoices();
    // A count begins: no statistic (its controls hidden), the grid upright.
    void countStarted();
    // The Dendrogram button (off while crosstabulation is disabled).
    void setDendrogramEnabled(bool enabled);
    // The Save and Print buttons follow the rows shown.
    void updateTableButtons();
    // (Its choices show options of the session's model.)
    // The choices as the output file names them ("... by ... sorted by ...").
    std::string outputLabel() const;

    // Opening the page: the controls are arranged, the rows go back to
    // keyword order, stale results are counted again, and the table is built
    // when none is ready (or its rows are not in keyword order).
    void PageEntered();
    // Recount on the page: counts, then builds.
    void RecountClick();

    // --- Handlers of the page's controls --------------------------------------
    void SortTableListChange();
    void LexitrakChange();
    void CrossWithChange();
    void DisplayStatChange();
    // `fromStatType`: the statistic itself changed (computes on the table as
    // it stands); otherwise an option of it (rebuilds).
    void StatTypeChange(bool fromStatType = true);
    void AgreeTypeChange();
    void OneTailClick();
    void TwoTailsClick();
    void RelFreqClick();
    void AbsFreqClick();
    // The Map button: the correspondence analysis of the table shown.
    void PCOChartClick();
    // "Chart selected rows": the selected rows of the grid in the chart window.
    void ChartRowClick();
    // The Heat map button: the heat map of the table shown.
    void HeatBtnClick();
    // The Discriminant button: the discriminant analysis of the groups of
    // the variable chosen.
    void DiscriminantBtnClick();
    // The Print button: the grid as shown, under a title naming the choices.
    void PrintCrossBtnClick();
    // The Save button's command: the grid as shown, through the export dialog.
    void SaveCrossBtnClick();
    // The row orders and cell displays that apply to the current choices.
    // True when the row order chosen no longer applies and went back to
    // "Keyword" (the keyword list is then in keyword order again).
    bool SortTableListDropDown();
    void DisplayStatDropDown();
    // Ctrl+Delete while the Frequencies page shows the included words: the
    // keywords of the selected rows leave the keyword list. True when handled.
    bool CrossGridKeyDown(const QKeyEvent& key);
    // A click on a column header sorted the grid (column -1: unsorted).
    void CrossGridClickSort(int column);
    // Shows or hides the statistic controls as the choices require.
    void applyVisibility();

    // --- Building -------------------------------------------------------------
    // The table for the current choices, its statistic, its display.
    void BuildCrossTable();
    // The statistic or agreement column on the table as it stands (the
    // values are reused while they are valid), then the display.
    void ComputeCrossStatistics();

    // --- State ----------------------------------------------------------------
    // The statistic values are complete for the current choices.
    bool StatsValid() const;
    // A table has been built since the last count.
    bool CrosstabReady() const;
    // The table shown, with its own rows and columns (for charts, the heat
    // map, the correspondence and discriminant analyses).
    const analysis::CrosstabMatrix& CrosstabMatrix() const;
    // The per-case data of the last count, read when needed (nullptr when no
    // count is there to read). For the discriminant analysis.
    const analysis::PerCaseData* caseData();
    // The crosstab variable chosen in "With:" (its index among the case
    // values); -1 for the text fields; -2 for the other choices.
    int chosenVariable() const;
    // The statistic shown; nullptr without one.
    std::shared_ptr<const analysis::CrosstabStatistics> statistics() const;
    const CrosstabModel& model() const { return *model_; }
    CrosstabModel& model() { return *model_; }

signals:
    // A build or statistics pass of the page ended (whatever happened in it).
    void passEnded();
    // The Save button was clicked (the export dialog answers it).
    void saveClicked();
    // The Dendrogram button was clicked (the dendrogram window answers it).
    void dendrogramClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Busy;
    struct Widths {
        int keyword = 0;
        std::vector<int> statistic;
    };

    void buildWidgets();
    void connectControls();
    // No long run of any page or the count is going on: the choices may act.
    bool idle() const;
    analysis::CrossOptions crossOptions() const;
    bool associationShown() const;
    bool agreementShown() const;
    int statisticCode() const;
    int agreementCode() const;
    // The per-case data of the last count; read again after a count. False
    // when no count is there to read.
    bool readData();
    void keepChoice(const QComboBox& combo, int engine::Options::*option);
    std::vector<std::string> keywordRows() const;
    // The table shown is the one a build would make now (same choices, rows,
    // count and statistic columns): a new display needs no new tabulation.
    bool tableShownAsChosen();
    // The table shown with the cells as "Display:" chooses.
    void showDisplayChosen();
    std::vector<QString> headersFor(const analysis::CrosstabMatrix& table, const analysis::CrossOptions& options) const;
    std::shared_ptr<const analysis::CrosstabStatistics> statisticsFor(const analysis::CrosstabMatrix& table);
    void showStatistics(std::shared_ptr<const analysis::CrosstabStatistics> statistics);
    void sortKeywordList(int order);
    void setStatsValid(bool valid);
    void setSortListGrey(bool grey);
    // Arranges the controls, puts the rows back in keyword order and counts
    // when the results are stale.
    void enterPage();
    // The widths of the keyword and statistic columns, kept over a new
    // table (which also leaves the grid unsorted).
    Widths widths() const;
    void restoreWidths(const Widths& widths);
    void layoutTail();
    // The Map, Chart and Heat map buttons as the "With:" choice allows.
    void enableGroupButtons(bool groups, bool smallEnough);

    session::Session& session_;
    PageHost& host_;

    // Owned by the notebook once the window puts it there.
    QWidget* page_ = nullptr;
    QFrame* choicesPanel = nullptr;
    QComboBox* tabulateCombo = nullptr;
    QComboBox* crossWithCombo = nullptr;
    QComboBox* displayCombo = nullptr;
    QComboBox* sortOrderCombo = nullptr;
    QLabel* statisticLabel = nullptr;
    QComboBox* statisticCombo = nullptr;
    QLabel* probabilityLabel = nullptr;
    QRadioButton* oneTailRadio = nullptr;
    QRadioButton* twoTailsRadio = nullptr;
    QLabel* agreementLabel = nullptr;
    QComboBox* agreementCombo = nullptr;
    QGroupBox* frequencyBox = nullptr;
    QRadioButton* absoluteRadio = nullptr;
    QRadioButton* relativeRadio = nullptr;
    QToolButton* chartButton = nullptr;
    QToolButton* mapButton = nullptr;
    QToolButton* heatMapButton = nullptr;
    QToolButton* discriminantButton = nullptr;
    QToolButton* dendrogramButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* printButton = nullptr;
    widgets::StringGrid* tableGrid = nullptr;

    CrosstabModel* model_;
    std::unique_ptr<analysis::PerCaseData> data_;
    // The count the data were read from.
    std::chrono::system_clock::time_point dataStart_;
    const void* dataStore_ = nullptr;
    std::int64_t dataItems_ = -1;
    std::shared_ptr<analysis::CrosstabStatistics> statistics_;
    analysis::CrossOptions builtFor_; // the choices of the table shown
    bool built_ = false;
    int builtOrder_ = -1; // the row order of the table shown
};

} // namespace app
