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

class PrintSave;
class ProgramForms;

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

    // --- Program-wide forms -------------------------------------------------------
    // The forms that live for the whole run (nullptr while there are none).
    virtual ProgramForms* forms() = 0;
};

} // namespace app
