#pragma once
// What a page of the main window (and a dialog opened from one) needs of the
// window that holds it: the window that parents its dialogs, the bottom bar
// (the status text, the table buttons and the Edit button), switching pages,
// what the other pages show now, the shared printing and the program's
// long-lived forms. The work itself (the table, the filters, the count, the
// run state) is the session's, which the pages take. The main window
// implements it; a test may give its own.

#include <string>

class QWidget;

namespace app {

class DictionariesPage;
class PrintSave;
class FormSet;

class PageHost {
public:
    virtual ~PageHost() = default;

    // The window that parents the page's dialogs.
    virtual QWidget* hostWindow() = 0;

    // --- Bottom bar ------------------------------------------------------------
    virtual void showStatusNow(const std::string& text) = 0;
    // The Save, Print and Edit buttons follow the page shown and its rows.
    virtual void updateTableButtons() = 0;
    // The bottom bar's Edit button: shown once a list is made; a row's
    // double-click edits that row's record as the button does.
    virtual void showEditButton() = 0;
    virtual void editRecord() = 0;

    // --- Pages -------------------------------------------------------------------
    // Brings `page` to the front of the notebook (its entry runs); false when
    // it was in front already.
    virtual bool showPage(QWidget* page) = 0;
    // The dictionary page, which adds words and phrases to the dictionary and the exclusion list.
    virtual DictionariesPage& dictionariesPage() = 0;
    // What the other pages show now (their controls, ahead of the options snapshot):
    // "Show paragraph marks as ¶ (KWIC list)" and the decimal places of
    // percentages and frequencies of the Options page, whether words are
    // folded to upper case (not case sensitive), and whether the Frequencies
    // page shows the included words (Ctrl+Delete on the crosstab then takes
    // keywords out of the list).
    virtual bool paragraphMarksShown() const = 0;
    virtual int percentDecimals() const = 0;
    virtual int frequencyDecimals() const = 0;
    virtual bool foldsToUpper() const = 0;
    virtual bool includedWordsShown() const = 0;

    // --- Shared windows ------------------------------------------------------------
    // Printing and picture saving shared by the windows.
    virtual PrintSave& printSave() = 0;
    // The forms that live for the whole run (nullptr while there are none).
    virtual FormSet* forms() = 0;
};

} // namespace app
