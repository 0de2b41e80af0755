/*
 * Carries out the page's Add, Edit, Remove and Sort commands and the add services other windows
 * use. The "show exclusion" radio picks the list they work on. Exclusion-list changes go to the
 * engine's Dictionaries object, after options() has copied the controls into the snapshot.
 * Dictionary-tree changes go through DictionaryModel, using an entry policy built from a weight.
 * Most commands end with refreshView.
 */
#include "app/common/DialogResult.h"
#include "app/common/FormSet.h"
#include "app/dictionary/CategoryEditDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "app/pages/DictionariesPage.h"
#include "engine/Dictionary.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "platform/Prompter.h"
#include "session/Session.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

using namespace session;
using namespace widgets;

namespace app {

// ---------------------------------------------------------------- add, edit, remove, sort

std::optional<std::string> DictionariesPage::askNewWords(const std::string& proposed)
{
    // The program's own NewWordDialog is used when the form set has one; otherwise one is made for
    // this call only, and `own` destroys it after ask returns.
    auto* dialog = host_.forms() ? host_.forms()->formOf<NewWordDialog>() : nullptr;
    std::unique_ptr<NewWordDialog> own;
    if (!dialog) {
        own = std::make_unique<NewWordDialog>(host_.hostWindow());
        dialog = own.get();
    }
    return dialog->ask(proposed);
}

void DictionariesPage::addClick()
{
    if (showExclusionRadio->isChecked()) {
        // Cancel or blanks-only input adds nothing, but the view is still refreshed.
        const auto text = askNewWords({});
        if (text && !engine::TrimBlanks(*text).empty()) {
            // Called only so the controls are copied into the options snapshot before the engine
            // is changed.
            options();
            if (engine::Dictionaries* d = dictionaries()) d->AddExclusionText(*text);
            session_.runControl().markRecountNeeded();
        }
        refreshView();
        return;
    }
    // With no dictionary path, "New" is offered first. If the path is still empty afterwards, or
    // there is no Dictionaries object, nothing is added.
    if (dictionaryPathEdit->text().trimmed().isEmpty()) newDictionaryClick();
    if (dictionaryPathEdit->text().trimmed().isEmpty() || !dictionaries()) return;

    AddWordsRequest request{AddWordsMode::Add};
    // Item 0 is taken as no selection, and the dialog then starts at the top level. A selected
    // entry gives its parent's category path.
    if (dictionaryTree->SelectedItem() != 0) { // the selected category, or the entry's
        const TOutlineNodePlus& node = dictionaryTree->SelectedNode();
        request.category = DictionaryModel::pathOf(DictionaryModel::isCategory(node) ? node : *node.Parent());
    }
    changeToDlg().ask(request);
    dictionaryTree->viewport()->update();
    refreshView();
}

void DictionariesPage::AddFromEditor()
{
    if (dictionaryPathEdit->text().trimmed().isEmpty()) newDictionaryClick();
    if (dictionaryPathEdit->text().trimmed().isEmpty() || !dictionaries()) return;
    // Unlike addClick, the dialog starts at the top level whatever is selected.
    changeToDlg().ask({AddWordsMode::Add});
    dictionaryTree->viewport()->update();
    refreshView();
}

void DictionariesPage::addWords(std::string_view words, std::string_view category, double weight)
{
    // A positive item index returned by the model is selected, with its ancestors expanded;
    // otherwise the selection stays.
    const int last = model_.AddInclusionWords(words, category, policy(weight));
    if (last > 0) selectItem(last);
}

void DictionariesPage::AddInclusionWord(std::string_view Word, std::string_view Category)
{
    // Both services use the weight now set in the add dialog.
    addWords(Word, Category, changeToDlg().weight());
}

void DictionariesPage::AddAllInclusionWOrds(std::string_view Words, std::string_view Category)
{
    addWords(Words, Category, changeToDlg().weight());
}

void DictionariesPage::AddExclusionWords(const std::vector<std::string>& Words)
{
    // An empty list returns before the snapshot or the view is touched.
    if (Words.empty()) return;
    options();
    if (engine::Dictionaries* d = dictionaries()) d->AddExclusionWords(Words);
    refreshView();
}

void DictionariesPage::editClick()
{
    if (showExclusionRadio->isChecked()) {
        const int item = exclusionTree->SelectedItem();
        if (item == 0) return;
        const auto text = askNewWords(exclusionTree->Items(item).Text());
        if (!text || engine::TrimBlanks(*text).empty()) return;
        // An edit is a delete followed by an add. The new text is added only when the shortened
        // list was saved.
        exclusionTree->Delete(item);
        if (saveExclusionList()) {
            options();
            if (engine::Dictionaries* d = dictionaries()) d->AddExclusionText(*text);
        }
        // The selection keeps its position, clamped to the list's end: item 5 in a 4-item list
        // selects item 4.
        if (exclusionTree->ItemCount() > 0) exclusionTree->SetSelectedItem(std::min(item, exclusionTree->ItemCount()));
        exclusionTree->setFocus();
        session_.runControl().markRecountNeeded();
        refreshView();
        return;
    }

    const int item = dictionaryTree->SelectedItem();
    if (item == 0) return;
    const TOutlineNodePlus& node = dictionaryTree->Items(item);
    if (DictionaryModel::isCategory(node)) {
        CategoryEditDialog& dialog = editCatDlg();
        dialog.setCategory(node.Text(), info_.GetCategoryDescription(DictionaryModel::pathOf(node)), foldToUpper());
        if (app::dialogResult(platform::prompter().runModal(dialog)) == app::DialogResult::Ok)
            model_.RenameCategory(item, dialog.name(), dialog.description());
    } else {
        std::string word;
        double weight = 0;
        // When parseEntry finds no weight, the word is the text before the first " (". With no "
        // (", find gives npos and the whole text is kept.
        const bool weighted = engine::parseEntry(node.Text(), word, weight);
        if (!weighted) word = node.Text().substr(0, node.Text().find(" ("));
        // The change request carries the word folded to the analysis's case, the parent's category
        // path, and a weight only when one was parsed.
        const AddWordsResult changed = changeToDlg().ask({AddWordsMode::Change, engine::FoldCase(word, foldToUpper()),
                                                          DictionaryModel::pathOf(*node.Parent()),
                                                          weighted ? std::optional(weight) : std::nullopt});
        if (changed.ok()) {
            const int last = model_.EditEntry(item, changed.words, changed.category, policy(changed.weight));
            if (last > 0) selectItem(last);
        }
        dictionaryTree->setFocus();
    }
    refreshView();
}

void DictionariesPage::removeClick()
{
    if (showExclusionRadio->isChecked()) {
        const int item = exclusionTree->SelectedItem();
        if (item == 0) return;
        exclusionTree->Delete(item);
        saveExclusionList();
    } else {
        const int item = dictionaryTree->SelectedItem();
        if (item == 0) return;
        // Only items with children ask for confirmation; a plain entry is removed at once.
        if (dictionaryTree->Items(item).HasItems() &&
            !platform::prompter().confirm("Are you sure you want to delete this category?"))
            return;
        model_.Remove(item);
        dictionaryTree->viewport()->update();
    }
    session_.markResultsStale();
    refreshView();
}

void DictionariesPage::sortClick()
{
    // The wait cursor and the "Sorting" status last only as long as the model's sort.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    session_.runControl().showInfo("Sorting");
    model_.Sort();
    session_.runControl().showInfo("");
    QApplication::restoreOverrideCursor();
    refreshView();
}

} // namespace app
