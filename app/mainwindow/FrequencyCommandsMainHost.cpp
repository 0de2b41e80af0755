/*
 * Carries out the word and crosstab grids' commands against the main window: removing and charting
 * crosstab rows, opening keyword-in-context for the selected word, and reaching the dictionaries
 * page, its tree, the definitions window and the options. Each call forwards to the window's pages
 * as they are at that moment, and the host keeps nothing but the window reference. Both KWIC
 * commands take the word from column 0 of the grid's current row, so the user's current cell
 * decides what is searched.
 */
#include "app/mainwindow/FrequencyCommandsMainHost.h"

#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabModel.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/KwicPage.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>

using namespace widgets;

namespace app {

widgets::StringGrid& FrequencyCommandsMainHost::crosstabGrid() { return *form_.Crosstab->grid(); }

void FrequencyCommandsMainHost::removeCrosstabRows(const std::vector<int>& rows)
{
    // Does nothing when the crosstab page is absent.
    if (form_.Crosstab) form_.Crosstab->model().removeGridRows(rows);
}

void FrequencyCommandsMainHost::chartCrosstabRows()
{
    if (form_.Crosstab) form_.Crosstab->ChartRowClick();
}

void FrequencyCommandsMainHost::kwicOfWord()
{
    const widgets::StringGrid& grid = form_.frequenciesPage().grid();
    const QModelIndex index = grid.currentIndex();
    // With no current cell or no KWIC page nothing is shown.
    if (!index.isValid() || !form_.Kwic) return;
    // The word always comes from the first column of the current row; e.g. a current cell at row
    // 4, column 2 gives the text of row 4, column 0.
    const std::string word = grid.model()->index(index.row(), 0).data().toString().toStdString();
    // The Frequencies page's current view is passed along with the word.
    form_.Kwic->showFrequencyWord(word, form_.frequenciesPage().shown());
}

void FrequencyCommandsMainHost::kwicOfCrosstabRow()
{
    const QModelIndex index = form_.Crosstab->grid()->currentIndex();
    if (!index.isValid() || !form_.Kwic) return;
    const std::string word = form_.Crosstab->grid()->model()->index(index.row(), 0).data().toString().toStdString();
    // A crosstab row's word is always searched as an included keyword.
    form_.Kwic->ShowKeyword(word, engine::KwicChoice::Included);
}

DictionariesPage& FrequencyCommandsMainHost::dictionariesPage() { return form_.dictionariesPage(); }

CheckOutlineControl& FrequencyCommandsMainHost::dictionaryTree() { return form_.dictionariesPage().tree(); }

void FrequencyCommandsMainHost::addDictionaryWords(const std::string& words, const std::string& category)
{
    // Goes through the main window, which hands it to the Dictionaries page.
    form_.AddAllInclusionWOrds(words, category);
}

bool FrequencyCommandsMainHost::categorisationOn() const { return form_.dictionariesPage().categorizationActive(); }

bool FrequencyCommandsMainHost::definitionsShown() const { return form_.dictionariesPage().viewDefinitions(); }

DefinitionsWindow* FrequencyCommandsMainHost::definitionsWindow()
{
    // nullptr when the main window has no program forms.
    return form_.forms() ? form_.forms()->definitionsWindow() : nullptr;
}

const OptionsPage& FrequencyCommandsMainHost::optionsPage() const { return form_.optionsPage(); }

} // namespace app
