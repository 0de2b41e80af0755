#pragma once
// The unknown-word finder's view of the main window: the texts of the data
// table's cases, the speller set up with the options the controls show, the
// dictionary, the replacements in the data table, the category and
// replacement dialogs and the KWIC page.

#include "app/language/UnknownWordsDialog.h"

namespace app {
class MainWindow;
}

namespace app {

// The finder's host for the main window.
UnknownWordsDialog::Host metaSpellHost(MainWindow& form);

} // namespace app
