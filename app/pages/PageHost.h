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

class DictionariesPage;
class SuggestDialog;
class ChartWindow;
class PrintSave;
struct DictionaryLocks;
class FormSet;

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

    // What the pages ask besides, each under the page that asks it.

    // --- Key-Word-In-Context page ---------------------------------------------
    // Brings `page` to the front of the notebook (its entry runs); false when
    // it was in front already.
    virtual bool showPage(QWidget* page) = 0;
    // "Show paragraph marks as ¶ (KWIC list)" of the Options page.
    virtual bool paragraphMarksShown() const = 0;
    // The bottom bar's Edit button: shown once a list is made; a row's
    // double-click edits that row's record as the button does.
    virtual void showEditButton() = 0;
    virtual void editRecord() = 0;

    // --- Phrase Finder page -----------------------------------------------------
    // The dictionary page, which adds the phrases to the dictionary and the exclusion list.
    virtual DictionariesPage& dictionariesPage() = 0;
    // --- Dictionaries page ---------------------------------------------------------
    // The window's controls take the options snapshot again (a dictionary's
    // information may have changed options of other pages).
    virtual void showOptions() = 0;
    // Words are folded to upper case (the analysis is not case sensitive).
    virtual bool foldsToUpper() const = 0;
    // The dictionary's locks on the controls of the other pages.
    virtual void lockOptionControls(const DictionaryLocks& locks) = 0;
    // Categorisation was switched or its level changed: the controls that depend on them follow.
    virtual void categorizationChanged() = 0;
    // The bottom bar shown, or hidden while the dictionary viewer is enlarged.
    virtual void showBottomBar(bool shown) = 0;
    // The Dictionaries page is entered again: the bottom bar follows it.
    virtual void dictionariesPageEntered() = 0;
    // Binds a suggestion dialog that the program's forms did not make.
    virtual void bindSuggestDialog(SuggestDialog& dialog) = 0;
    // --- Crosstab page -----------------------------------------------------------
    // The Frequencies page shows the included words (Ctrl+Delete on the
    // crosstab then takes keywords out of the list).
    virtual bool includedWordsShown() const = 0;
    // The decimal places of percentages and of frequencies, as set on the Options page.
    virtual int percentDecimals() const = 0;
    virtual int frequencyDecimals() const = 0;
    // The chart window that charts a page's rows (nullptr when there is none).
    virtual ChartWindow* chartWindow() = 0;
    // --- Program-wide forms -------------------------------------------------------
    // The forms that live for the whole run (nullptr while there are none).
    virtual FormSet* forms() = 0;
};

} // namespace app
