#pragma once
// What a page of the main window (and a dialog opened from one) needs of the
// window that holds it: the session, the run commands and the bottom bar.
// The main window implements it; a test may give its own.

#include <memory>
#include <string>

class QWidget;

namespace engine {
class DbfRecordSource;
}
namespace session {
class Session;
}

namespace app {

class ChartWindow;
class PrintSave;

class PageHost {
public:
    virtual ~PageHost() = default;

    // The table, the counting run, the dictionaries, the filters and the options.
    virtual session::Session& session() = 0;
    // The window that parents the page's dialogs.
    virtual QWidget* hostWindow() = 0;

    // --- Runs ---------------------------------------------------------------
    // The counting run from text field `firstField` (does nothing while a run goes on).
    virtual void countWords(int firstField) = 0;
    // The field number of the first text field, -1 when the table lacks it.
    virtual int firstTextField() const = 0;
    // The options changed: the results are stale and the exclusion list's name is checked again.
    virtual void markResultsStale() = 0;
    // The cases every run walks, in the order of the record index (filters in force).
    virtual std::unique_ptr<engine::DbfRecordSource> caseSource() = 0;

    // --- Bottom bar ------------------------------------------------------------
    virtual void showStatusNow(const std::string& text) = 0;
    // The Save, Print and Edit buttons follow the page shown and its rows.
    virtual void updateTableButtons() = 0;
    // Printing and picture saving shared by the windows.
    virtual PrintSave& printSave() = 0;

    // Helpers add what their page needs below, each under a comment naming the page.

    // --- Crosstab page -----------------------------------------------------------
    // The Frequencies page shows the included words (Ctrl+Delete on the
    // crosstab then takes keywords out of the list).
    virtual bool includedWordsShown() const = 0;
    // The decimal places of percentages and of frequencies, as set on the Options page.
    virtual int percentDecimals() const = 0;
    virtual int frequencyDecimals() const = 0;
    // The chart window that charts a page's rows (nullptr when there is none).
    virtual ChartWindow* chartWindow() = 0;
};

} // namespace app
