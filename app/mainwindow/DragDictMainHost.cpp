/*
 * Answers the drag-and-drop dictionary editor by forwarding each question to the main window's
 * pages at the time of the call. The Dictionaries page gives the names, model, entry policy and
 * redraws, the Frequencies and Phrase pages give the tables, and the KWIC page shows a word's
 * contexts. The host keeps nothing but the window reference, so each answer reflects the pages'
 * current state. installGridMenus wires the other direction: the grids' drag-and-drop commands
 * hold a guarded pointer to the editor and do nothing once it is gone.
 */
#include "app/mainwindow/DragDictMainHost.h"

#include "app/common/ComboChoice.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/FrequencyCommands.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PhrasePage.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

using namespace session;

namespace app {

std::string DragDictMainHost::dictionaryName() const { return form_.dictionariesPage().dictionaryPath(); }

std::string DragDictMainHost::exclusionListName() const { return form_.dictionariesPage().exclusionPath(); }

const DictionaryInfo& DragDictMainHost::dictionaryInfo() { return form_.dictionariesPage().info(); }

DictionaryModel& DragDictMainHost::dictionaryModel() { return form_.dictionariesPage().model(); }

EntryPolicy DragDictMainHost::entryPolicy() { return form_.dictionariesPage().entryPolicy(); }

void DragDictMainHost::keepExclusionUndoCopy() { form_.dictionariesPage().keepExclusionUndoCopy(); }

void DragDictMainHost::dictionaryWritten()
{
    // The tree's viewport is repainted so the written entries show before the page's
    // LockComponents runs.
    form_.dictionariesPage().tree().viewport()->update();
    form_.dictionariesPage().LockComponents();
}

void DragDictMainHost::addWordOrCategory() { form_.dictionariesPage().AddFromEditor(); }

const QAbstractItemModel& DragDictMainHost::wordTable(FrequencyShow show)
{
    // The Frequencies page switches to the requested view first, so the returned model holds the
    // rows for `show`; the model stays owned by the page's grid and follows its later changes.
    form_.frequenciesPage().showWords(show);
    return *form_.frequenciesPage().grid().model();
}

const QAbstractItemModel& DragDictMainHost::phraseTable() { return form_.Phrases->table(); }

void DragDictMainHost::showKwic(const std::string& word)
{
    // Does nothing when the main window has no KWIC page.
    if (form_.Kwic) form_.Kwic->ShowLeftoverOrUserWord(word);
}

DefinitionsWindow* DragDictMainHost::definitionsWindow()
{
    // nullptr when the main window has no program forms.
    return form_.forms() ? form_.forms()->definitionsWindow() : nullptr;
}

bool DragDictMainHost::viewDefinitions() const { return form_.dictionariesPage().viewDefinitions(); }

void installGridMenus(MainWindow& f, DragDictDialog& editor)
{
    // The grids' menus are the main window's (FrequencyCommands, PhrasePage);
    // their drag-and-drop commands open this editor while it exists.
    const QPointer<DragDictDialog> live(&editor);
    // `crosstab` picks the crosstab grid's model, else the word grid's; the int source from the
    // command is cast to the editor's Source enum.
    f.frequenciesPage().commands().setDragDropEditor([&f, live](bool crosstab, int source) {
        if (live)
            live->OpenFor(crosstab ? *f.Crosstab->grid()->model() : *f.frequenciesPage().grid().model(),
                          static_cast<DragDictDialog::Source>(source));
    });
    // Without a phrase page its grid gets no command; with one, the command opens the editor on
    // the phrase table as included words.
    if (f.Phrases)
        f.Phrases->setDragDropEditor([&f, live] {
            if (live) live->OpenFor(f.Phrases->table(), DragDictDialog::IncludedWords);
        });
    // The phrase page is checked at each call, so the finder runs or does nothing according to
    // whether the page exists then.
    editor.SetPhraseFinder([&f] {
        if (f.Phrases) f.Phrases->FindPhrasesBtnClick();
    });
}

} // namespace app
