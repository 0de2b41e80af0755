#pragma once
// The drag-and-drop dictionary editor's view of the main window: the
// Dictionaries page's names, tree and dialogs, the frequency and phrase
// tables, the KWIC page and the definitions window. The program's forms make
// the editor with it and hand the result grids' menus the editor's command
// (installGridMenus).

#include "app/dictionary/DragDictDialog.h"

namespace app {
class MainWindow;
}

namespace app {

class DragDictMainHost : public DragDictHost {
public:
    explicit DragDictMainHost(MainWindow& form) : form_(form) {}

    std::string dictionaryName() const override;
    std::string exclusionListName() const override;
    const session::DictionaryInfo& dictionaryInfo() override;
    session::DictionaryModel& dictionaryModel() override;
    session::EntryPolicy entryPolicy() override;
    void keepExclusionUndoCopy() override;
    void dictionaryWritten() override;
    void addWordOrCategory() override;
    const QAbstractItemModel& wordTable(session::FrequencyShow show) override;
    const QAbstractItemModel& phraseTable() override;
    void showKwic(const std::string& word) override;
    DefinitionsWindow* definitionsWindow() override;
    bool viewDefinitions() const override;

private:
    MainWindow& form_;
};

// The word, crosstab and phrase grids' drag-and-drop commands open `editor`
// while it exists; its "Phrases" source runs the phrase finder.
void installGridMenus(MainWindow& form, DragDictDialog& editor);

} // namespace app
