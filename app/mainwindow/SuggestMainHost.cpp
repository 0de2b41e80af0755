/*
 * Answers the suggestion run's questions from the main window and its pages, and adds the chosen
 * words back through the window.
 */
#include "app/mainwindow/SuggestMainHost.h"

#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/OptionsPage.h"
#include "engine/Options.h"
#include "widgets/CheckOutlineControl.h"

#include <QCheckBox>
#include <QSpinBox>

namespace app {

engine::Options SuggestMainHost::options()
{
    // The saved options are overlaid with the unsaved control values, so the suggestions follow
    // what the user currently sees.
    engine::Options o = form_.settings().options();
    form_.controlsToOptions(o);
    return o;
}

const foundation::OutlineModel& SuggestMainHost::dictionaryTree() { return form_.dictionariesPage().model().tree(); }

bool SuggestMainHost::noThesaurus() const { return form_.optionsPage().thesaurusDisabled(); }

bool SuggestMainHost::viewDefinitions() const { return form_.dictionariesPage().viewDefinitions(); }

void SuggestMainHost::showDefinition(const std::string& word)
{
    // Does nothing when the form set or its definitions window is gone.
    if (auto* window = form_.forms() ? form_.forms()->definitionsWindow() : nullptr) ShowWordDefinition(*window, word);
}

void SuggestMainHost::addWords(const std::string& words, const std::string& category)
{
    form_.AddAllInclusionWOrds(words, category);
}

void SuggestMainHost::afterAdd()
{
    // After words are added, the Dictionaries page's level range is refreshed and the window is
    // reactivated.
    form_.dictionariesPage().updateLevelRange();
    form_.SimplyReActivate();
}

} // namespace app
