// The main window's entry to the text editor.

#include "app/common/ComboChoice.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/editor/DataEditDialog.h"
#include "app/editor/FieldEditor.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/KwicModel.h"
#include "app/pages/KwicPage.h"
#include "engine/Lemmatizer.h"
#include "engine/TextUtils.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace app {

namespace {
constexpr int kKwicPageIndex = 4;
} // namespace

void MainWindow::editTextClick()
{
    // Nothing happens without an open table and a counter, while a run is busy, or when the
    // command line names no text field; the call to front() further down relies on that last
    // check.
    if (!session_.table() || !session_.counter() || session_.busy() || commandLine_.textFields().empty()) return;
    // The options as the controls show them; the dictionary lists of the last
    // build, built again when the results are stale.
    settings_.collect();
    if (run_.recountNeeded() && session_.dictionaries()) session_.dictionaries()->BuildDictionary();

    // The context holds pointers into the counter's lists and into settings_, so those must stay
    // alive while the editor runs.
    app::FieldEditorContext c;
    c.table = session_.table();
    c.textFields = commandLine_.textFields();
    c.crossVariables = commandLine_.crosstabVariables();
    c.infos = session_.variableInfos();
    c.DictionaryEntries = &session_.counter()->DictionaryEntries;
    c.KeywordList = &session_.counter()->KeywordList;
    c.settings = &settings_;
    c.words = engine::tokenizerOptions(settings_.options());
    c.KeywordFilterText = session_.keywordFilterText();
    const session::DictionaryLocks& locks = dictionariesPage().info().locks;
    c.lockInclusion = locks.Inclusion;
    c.lockExclusion = locks.Exclusion;
    c.markRecountNeeded = [this] { run_.markRecountNeeded(); };
    // The lemmatizer belongs to this call, so c.lemmatizer is valid only until editTextClick
    // returns.
    const std::unique_ptr<TLemmatizer> lemmatizer = engine::makeLemmatizer(settings_.options());
    c.lemmatizer = lemmatizer.get();
    // This returns false when the add-words dialog is refused or gives only blanks. Otherwise it
    // adds the words under the chosen category, marks the results stale, and rebuilds the
    // dictionary lists from freshly collected settings so that the new words take effect at once.
    c.addToDictionary = [this](const std::string& word) {
        const app::AddWordsResult added = dictionariesPage().changeToDlg().ask({app::AddWordsMode::Confirm, word});
        if (!added.ok() || engine::TrimBlanks(added.words).empty()) return false;
        AddAllInclusionWOrds(added.words, added.category);
        run_.markRecountNeeded();
        settings_.collect();
        if (session_.dictionaries()) session_.dictionaries()->BuildDictionary();
        return true;
    };
    // Unlike addToDictionary, this only adds the exclusion text and marks the results stale; the
    // dictionary lists are not rebuilt here.
    c.addToExclusion = [this](const std::string& word) {
        const auto text = dictionariesPage().askNewWords(word);
        if (!text || engine::TrimBlanks(*text).empty() || !session_.dictionaries()) return false;
        session_.dictionaries()->AddExclusionText(*text);
        run_.markRecountNeeded();
        return true;
    };
    c.requestKwic = [this](const std::string& word) { Kwic->setUserWord(word); };

    // The case to show: the chosen KWIC row's, else the first case.
    std::string field = c.textFields.front();
    std::string startWord, startContext;
    const engine::KwicList* list = Kwic ? Kwic->model().list() : nullptr;
    const int row = Kwic->currentRow();
    // The chosen KWIC row is used only while the KWIC page is showing and the row lies inside the
    // list. The table then moves to that row's record, and its field, keyword and following
    // context become the editor's starting point.
    if (Notebook->currentIndex() == kKwicPageIndex && list && row >= 0 && row < list->RowCount()) {
        const engine::KwicRow& r = list->Row(row);
        session_.table()->go(r.RecNo);
        field = list->FieldName(row);
        startWord = r.Keyword;
        startContext = r.After;
        c.kwicKeyword = Kwic->chosenKeyword();
    } else {
        session_.table()->first();
    }

    if (forms_) c.dataEdit = forms_->formOf<app::DataEditDialog>();
    // For ShowInKwic, the KWIC page is shown and searches the word passed through requestKwic; the
    // table is then left where the editor put it.
    if (app::FieldEditor::edit(std::move(c), {field, startWord, startContext}, this) ==
        app::FieldEditor::Outcome::ShowInKwic) {
        Notebook->setCurrentIndex(kKwicPageIndex);
        Kwic->searchUserWord();
        return;
    }
    session_.table()->cancel(); // the editor has posted; nothing may stay pending
    session_.table()->first();
    // Recount is enabled so that the edited text can be counted again.
    recountButton->setEnabled(true);
}

} // namespace app
