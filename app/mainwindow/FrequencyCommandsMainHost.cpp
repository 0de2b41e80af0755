#include "app/mainwindow/FrequencyCommandsMainHost.h"

#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/CrosstabModel.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/KwicPage.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>

namespace app {

platform::StringGrid& FrequencyCommandsMainHost::crosstabGrid()
{
    return form_.Crosstab->grid();
}

void FrequencyCommandsMainHost::removeCrosstabRows(const std::vector<int>& rows)
{
    if (form_.Crosstab) form_.Crosstab->model().removeGridRows(rows);
}

void FrequencyCommandsMainHost::chartCrosstabRows()
{
    if (form_.Crosstab) form_.Crosstab->ChartRowClick();
}

void FrequencyCommandsMainHost::kwicOfWord()
{
    if (form_.Kwic) form_.Kwic->NotAva();
}

void FrequencyCommandsMainHost::kwicOfCrosstabRow()
{
    if (form_.Kwic) form_.Kwic->KeyWordInContect1Click();
}

DictionariesPage& FrequencyCommandsMainHost::dictionariesPage()
{
    return form_.dictionariesPage();
}

CheckOutlineControl& FrequencyCommandsMainHost::dictionaryTree()
{
    return *form_.ListBox;
}

void FrequencyCommandsMainHost::addDictionaryWords(const std::string& words, const std::string& category)
{
    form_.AddAllInclusionWOrds(words, category);
}

bool FrequencyCommandsMainHost::categorisationOn() const
{
    return form_.SubstitutionActive->isChecked();
}

bool FrequencyCommandsMainHost::definitionsShown() const
{
    return form_.ViewDef->isChecked();
}

DefinitionsWindow* FrequencyCommandsMainHost::definitionsWindow()
{
    return form_.findChild<DefinitionsWindow*>("DefWindow");
}

const OptionsPage& FrequencyCommandsMainHost::optionsPage() const
{
    return form_.optionsPage();
}

} // namespace app
