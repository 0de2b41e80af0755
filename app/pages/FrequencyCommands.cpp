/*
 * Builds the context menus of the word grid and the crosstab grid and carries out their commands
 * on the selected rows. Each time a menu is about to show, its actions are enabled from the
 * dictionary and exclusion locks, the Show choice, "Add words with:" and whether categorisation is
 * on. Rows are gathered last first, so removing them one at a time by index never shifts a row
 * still waiting to be removed. A command that changes the dictionary or the exclusion list marks a
 * recount as needed and turns the affected grid italic. The word grid's Ctrl+Delete arrives
 * through an event filter, and its current-row changes drive the definitions window.
 */
#include "app/pages/FrequencyCommands.h"

#include "app/dictionary/AddWordsDialog.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/FrequencyModel.h"
#include "app/pages/OptionsPage.h"
#include "engine/DictionaryRemoval.h"
#include "engine/Tokenizer.h"
#include "platform/Prompter.h"
#include "session/Session.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

using namespace session;
using namespace widgets;

namespace app {

namespace {

} // namespace

// A pure mapping from the menu's inputs to its enables, kept apart from the widgets. Example: Show
// is Included, "Add words with:" is not ticked and categorisation is on, so dragDrop is false
// whatever the locks are.
WordMenuEnables WordMenuState(const WordMenuInput& in)
{
    WordMenuEnables e{};
    e.dragDrop = !(in.show == FrequencyShow::Included && !in.forceInclude && in.dictionaryActive) &&
                 !(in.dictionaryLocked && in.exclusionLocked);
    // Adding to the dictionary is off when the dictionary is locked, or when the current word is a
    // category name while only included words are shown.
    e.toDictionary = !in.dictionaryLocked && !(in.show == FrequencyShow::Included && in.categoryName);
    // Removal needs an unlocked dictionary and either a category name or the Included view. A
    // plain word in the Leftover view therefore gives false.
    e.remove = !in.dictionaryLocked && (in.categoryName || in.show == FrequencyShow::Included);
    // With no row selected (only a current row), the count is 0, so keyword-in-context stays
    // available.
    e.kwic = in.selectedRows < 2;
    e.toExclusion = !in.exclusionLocked;
    return e;
}

// Unlike the word grid's menu, this one depends neither on Show nor on the current word. The add
// item is shown only while "Add words with:" is ticked or categorisation is off.
CrossMenuEnables CrossMenuState(bool dictionaryLocked, bool exclusionLocked, bool forceInclude, bool dictionaryActive)
{
    CrossMenuEnables e{};
    e.addVisible = forceInclude || !dictionaryActive;
    e.add = !dictionaryLocked;
    e.toExclusion = !exclusionLocked;
    e.remove = !dictionaryLocked;
    e.dragDrop = !dictionaryLocked;
    return e;
}

// The object is parented to the page, so Qt deletes it with the page. Each menu is parented to its
// grid.
FrequencyCommands::FrequencyCommands(session::Session& session, FrequenciesPage& page,
                                     std::unique_ptr<FrequencyCommandsHost> host)
    : QObject(&page), session_(session), page_(page), host_(std::move(host))
{
    widgets::StringGrid* wordGrid = &page_.grid();
    widgets::StringGrid* crossGrid = &host_->crosstabGrid();
    PopupMenu1 = new QMenu(wordGrid);
    PopupMenu1->setObjectName("wordGridMenu");
    ToSubstitutionList =
        PopupMenu1->addAction("To categorization dictionary...", this, &FrequencyCommands::ToSubstitutionListClick);
    ToRemoveList = PopupMenu1->addAction("To exclusion list", this, &FrequencyCommands::ToRemoveListClick);
    DragWordBtn = PopupMenu1->addAction("Drag && drop editor...", this, &FrequencyCommands::DragWordBtnClick);
    PopupMenu1->addSeparator();
    Remove = PopupMenu1->addAction("Remove from categorization", this, &FrequencyCommands::RemoveClick);
    PopupMenu1->addSeparator();
    WordKwic = PopupMenu1->addAction("Key-Word-In-Context", this, [this] { host_->kwicOfWord(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, &FrequencyCommands::PopupMenu1Popup);

    PopupMenu2 = new QMenu(crossGrid);
    PopupMenu2->setObjectName("crosstabMenu");
    Toexclusionlist1 = PopupMenu2->addAction("Add to exclusion list", this, &FrequencyCommands::Toexclusionlist1Click);
    Addtoincluded1 =
        PopupMenu2->addAction("Add to categorization dictionary...", this, &FrequencyCommands::Addtoincluded1Click);
    RemovefromInclusionlist1 =
        PopupMenu2->addAction("Remove from categorization", this, &FrequencyCommands::RemovefromInclusionlist1Click);
    DragandDropEditor1 =
        PopupMenu2->addAction("Drag and drop editor...", this, &FrequencyCommands::DragandDropEditor1Click);
    PopupMenu2->addSeparator();
    CrossKwic = PopupMenu2->addAction("Key-Word-In-Context", this, [this] { host_->kwicOfCrosstabRow(); });
    ChartSelectedRows = PopupMenu2->addAction("Chart selected rows", this, &FrequencyCommands::ChartSelectedRowsClick);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &FrequencyCommands::PopupMenu2Popup);
    ToSubstitutionList->setObjectName("ToSubstitutionList");
    ToRemoveList->setObjectName("ToRemoveList");
    Remove->setObjectName("Remove");
    Toexclusionlist1->setObjectName("crosstabToExclusionList");
    Addtoincluded1->setObjectName("crosstabToDictionary");
    RemovefromInclusionlist1->setObjectName("crosstabRemoveFromDictionary");
    DragWordBtn->setObjectName("DragWordBtn");
    WordKwic->setObjectName("NotAva");
    DragandDropEditor1->setObjectName("DragandDropEditor1");
    CrossKwic->setObjectName("CrossKwic");
    ChartSelectedRows->setObjectName("ChartSelectedRows");
    // The crosstab's chart of its selected rows.
    openChart = [this] { host_->chartCrosstabRows(); };
    // Hidden until the program gives the editor.
    for (QAction* a : {DragWordBtn, DragandDropEditor1}) a->setVisible(false);
    PopupMenu1->setToolTipsVisible(true);
    PopupMenu2->setToolTipsVisible(true);

    // Both grids share one context-menu path. The requested position is in viewport coordinates,
    // so it is mapped from the viewport to place the menu.
    for (auto [grid, menu] : {std::pair{wordGrid, PopupMenu1}, std::pair{crossGrid, PopupMenu2}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, menu](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    }
    // WordGridKeyDown sees the grid's key presses through this filter before the grid handles
    // them.
    wordGrid->installEventFilter(this);
    // An invalid current index, as after the model is reset, is skipped. Any other current-row
    // change updates the definitions window.
    connect(wordGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) WordGridSelectCell(current.row());
            });
    // Hands the menu to the page, which opens it from its List button.
    page_.setWordMenu(PopupMenu1);
}

FrequencyCommands::~FrequencyCommands() = default;

// An empty function hides and disables both editor actions, and a set one shows and enables them.
// The popups still recheck the enables each time they open.
void FrequencyCommands::setDragDropEditor(std::function<void(bool crosstab, int source)> open)
{
    openDragDropEditor = std::move(open);
    for (QAction* a : {DragWordBtn, DragandDropEditor1}) {
        a->setVisible(static_cast<bool>(openDragDropEditor));
        a->setEnabled(static_cast<bool>(openDragDropEditor));
    }
}

// ---------------------------------------------------------------- helpers

bool FrequencyCommands::IsCategoryName(const std::string& Word) const
{
    // False when there is no counter or the word is empty. Otherwise the word is looked up among
    // the dictionary entries' item texts.
    return session_.counter() && !Word.empty() && session_.counter()->DictionaryEntries.IndexOfItemText(Word) >= 0;
}

// When nothing is fully selected, the current row stands in. Rows are sorted in descending order
// and duplicates dropped, so a selection of {2,5,2} becomes {5,2}.
std::vector<int> FrequencyCommands::selectedRowsLastFirst(bool crosstab) const
{
    const QAbstractItemView* grid = crosstab ? static_cast<QAbstractItemView*>(&host_->crosstabGrid()) : &page_.grid();
    std::vector<int> rows;
    for (const QModelIndex& i : grid->selectionModel()->selectedRows()) rows.push_back(i.row());
    if (rows.empty() && grid->currentIndex().isValid()) rows.push_back(grid->currentIndex().row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::string FrequencyCommands::wordOf(bool crosstab, int row) const
{
    const QAbstractItemView* grid = crosstab ? static_cast<QAbstractItemView*>(&host_->crosstabGrid()) : &page_.grid();
    // Takes the text of column 0, trimmed. An invalid cell gives an empty string, which the
    // callers skip.
    return grid->model()->index(row, 0).data().toString().trimmed().toStdString();
}

void FrequencyCommands::markChanged(bool crosstab)
{
    session_.runControl().markRecountNeeded();
    (crosstab ? &host_->crosstabGrid() : &page_.grid())->SetItalic(true);
}

// Words are folded with the upper flag set while the Options page is not case sensitive. A row is
// skipped when its word is empty, the dialog is not accepted, or the words it returns are blank.
// The rows returned keep the last-first order.
std::vector<int> FrequencyCommands::addToDictionary(bool crosstab)
{
    AddWordsDialog& dialog = host_->dictionariesPage().changeToDlg();
    const bool upper = !host_->optionsPage().caseSensitive();
    std::vector<int> added;
    for (const int row : selectedRowsLastFirst(crosstab)) {
        const std::string word = engine::FoldCase(wordOf(crosstab, row), upper);
        if (word.empty()) continue;
        const AddWordsResult chosen = dialog.ask({AddWordsMode::Confirm, word});
        if (!chosen.ok()) continue;
        const std::string words = QString::fromStdString(chosen.words).trimmed().toStdString();
        if (words.empty()) continue;
        host_->addDictionaryWords(words, chosen.category);
        added.push_back(row);
    }
    return added;
}

std::optional<int> FrequencyCommands::RemoveWordFromDictionary(const std::string& Word)
{
    engine::Dictionaries* dictionaries = session_.dictionaries();
    // With no dictionaries or no dictionary file, this reports zero removed rather than a refusal.
    // Callers therefore treat it as "nothing to remove", not as "kept by the user".
    if (!dictionaries || dictionaries->dictionaryFile().empty()) return 0;
    CheckOutlineControl& tree = host_->dictionaryTree();
    // As on the Dictionaries page, a category is not deleted with its entries unasked.
    if (engine::RemovalDeletesACategory(tree, Word) &&
        !platform::prompter().confirm("Are you sure you want to delete this category?"))
        return std::nullopt;
    // The confirmation comes before the wait cursor, so the question is never asked under it. The
    // file is saved only when something was actually removed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int removed = engine::RemoveWordFromDictionary(tree, Word);
    if (removed > 0) dictionaries->SaveDictionaryAs(dictionaries->dictionaryFile());
    tree.viewport()->update();
    QApplication::restoreOverrideCursor();
    return removed;
}

// ---------------------------------------------------------------- word grid

void FrequencyCommands::PopupMenu1Popup()
{
    // The category-name test uses the current row, while the keyword-in-context enable counts the
    // whole selection.
    const DictionaryLocks& locks = host_->dictionariesPage().info().locks;
    const QModelIndex current = page_.grid().currentIndex();
    WordMenuInput in;
    in.dictionaryLocked = locks.Inclusion;
    in.exclusionLocked = locks.Exclusion;
    in.show = page_.shown();
    in.forceInclude = host_->optionsPage().addWordsInForce();
    in.dictionaryActive = host_->categorisationOn();
    in.categoryName = current.isValid() && IsCategoryName(wordOf(false, current.row()));
    in.selectedRows = static_cast<int>(page_.grid().selectionModel()->selectedRows().size());
    const WordMenuEnables e = WordMenuState(in);
    // Drag and drop also needs an editor to have been given.
    DragWordBtn->setEnabled(e.dragDrop && openDragDropEditor);
    ToSubstitutionList->setEnabled(e.toDictionary);
    Remove->setEnabled(e.remove);
    WordKwic->setEnabled(e.kwic);
    ToRemoveList->setEnabled(e.toExclusion);
    // The row commands need a row (an empty table has none).
    if (!current.isValid())
        for (QAction* a : {ToSubstitutionList, Remove, WordKwic, ToRemoveList}) a->setEnabled(false);
}

// Only the rows whose words were actually added leave the table. A run in which every dialog was
// cancelled changes nothing.
void FrequencyCommands::ToSubstitutionListClick()
{
    const std::vector<int> added = addToDictionary(false);
    if (added.empty()) return;
    page_.model().removeRows(added);
    markChanged(false);
}

void FrequencyCommands::ToRemoveListClick()
{
    const std::vector<int> rows = selectedRowsLastFirst(false);
    std::vector<std::string> words;
    for (const int row : rows)
        if (std::string w = wordOf(false, row); !w.empty()) words.push_back(std::move(w));
    if (words.empty()) return;
    host_->dictionariesPage().AddExclusionWords(words);
    markChanged(false);
    // In the other views the words stay listed. Only the Leftover view drops them at once.
    if (page_.shown() == FrequencyShow::Leftover) page_.model().removeRows(rows);
}

void FrequencyCommands::DragWordBtnClick()
{
    // The Show choice is passed to the editor as its source, converted to its integer value.
    if (openDragDropEditor) openDragDropEditor(false, static_cast<int>(page_.shown()));
}

void FrequencyCommands::RemoveClick()
{
    std::vector<int> rows = selectedRowsLastFirst(false);
    // A count of zero still holds a value, so that row stays in the list. Only a "No" to the
    // category question (nullopt) takes a row out.
    std::erase_if(rows, [this](int row) { return !RemoveWordFromDictionary(wordOf(false, row)); }); // kept by the user
    if (rows.empty()) return;
    markChanged(false);
    // In the Leftover view the grid is left as it is and only marked changed.
    if (page_.shown() == FrequencyShow::Included) page_.model().removeRows(rows);
}

bool FrequencyCommands::WordGridKeyDown(const QKeyEvent& key)
{
    // Any key other than Ctrl+Delete returns false, so the grid handles it as usual.
    if (key.key() != Qt::Key_Delete || !(key.modifiers() & Qt::ControlModifier)) return false;
    engine::WordCounter* counter = session_.counter();
    const QModelIndex current = page_.grid().currentIndex();
    // From here on, Ctrl+Delete is consumed even when nothing can be deleted. That happens outside
    // the Included view, with no current row, with no counter, or while the session is busy.
    if (page_.shown() != FrequencyShow::Included || !current.isValid() || !counter || session_.busy()) return true;
    const int at = counter->KeywordList.IndexOf(wordOf(false, current.row()));
    if (at < 0) return true;
    counter->KeywordList.Delete(at);
    // The settings are collected and the counter's table is refilled before the page fills its
    // grid, so the page shows the table without the deleted keyword.
    session_.settings().collect();
    counter->FillFrequencyGrid(session_.options());
    page_.fillGrid();
    return true;
}

void FrequencyCommands::WordGridSelectCell(int row)
{
    DefinitionsWindow* window = host_->definitionsWindow();
    if (!window) return;
    // With "View definition" unticked, an open window is hidden instead of updated.
    if (!host_->definitionsShown()) {
        window->hide();
        return;
    }
    const std::string word = wordOf(false, row);
    if (word.empty()) return;
    // A category definition is shown only while included words are shown. In every other case the
    // word's own definition is shown.
    if (page_.shown() == FrequencyShow::Included && IsCategoryName(word))
        ShowCategoryDefinition(*window, word, host_->dictionariesPage().info().GetCategoryDescription(word));
    else ShowWordDefinition(*window, word);
}

bool FrequencyCommands::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the word grid are checked. Anything else, and any key WordGridKeyDown
    // declines, goes on to the base filter.
    if (watched == &page_.grid() && event->type() == QEvent::KeyPress &&
        WordGridKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- crosstab grid

void FrequencyCommands::PopupMenu2Popup()
{
    const DictionaryLocks& locks = host_->dictionariesPage().info().locks;
    // The crosstab menu has no per-row inputs. Only the locks, "Add words with:" and
    // categorisation decide its enables.
    const CrossMenuEnables e = CrossMenuState(locks.Inclusion, locks.Exclusion, host_->optionsPage().addWordsInForce(),
                                              host_->categorisationOn());
    Addtoincluded1->setVisible(e.addVisible);
    Addtoincluded1->setEnabled(e.add);
    Toexclusionlist1->setEnabled(e.toExclusion);
    RemovefromInclusionlist1->setEnabled(e.remove);
    DragandDropEditor1->setEnabled(e.dragDrop && openDragDropEditor);
    ChartSelectedRows->setEnabled(static_cast<bool>(openChart));
    // With no current row, every row command is turned off. The drag-and-drop editor, which loads
    // the whole grid, keeps its enable.
    if (!host_->crosstabGrid().currentIndex().isValid())
        for (QAction* a : {Addtoincluded1, Toexclusionlist1, RemovefromInclusionlist1, CrossKwic, ChartSelectedRows})
            a->setEnabled(false);
}

void FrequencyCommands::Addtoincluded1Click()
{
    const std::vector<int> added = addToDictionary(true);
    if (added.empty()) return;
    // As in the word grid, only the rows whose words were added leave the crosstab.
    removeCrosstabRows(added);
    markChanged(true);
}

void FrequencyCommands::removeCrosstabRows(const std::vector<int>& rows) { host_->removeCrosstabRows(rows); }

void FrequencyCommands::Toexclusionlist1Click()
{
    std::vector<std::string> words;
    for (const int row : selectedRowsLastFirst(true))
        if (std::string w = wordOf(true, row); !w.empty()) words.push_back(std::move(w));
    if (words.empty()) return;
    host_->dictionariesPage().AddExclusionWords(words);
    // Unlike the word grid, the crosstab always drops the rows sent to the exclusion list,
    // whatever Show is.
    removeCrosstabRows(selectedRowsLastFirst(true));
    markChanged(true);
}

void FrequencyCommands::RemovefromInclusionlist1Click()
{
    // The selected keywords really leave the dictionary, as from the word grid.
    int removed = 0;
    bool kept = false; // a category the user chose to keep
    for (const int row : selectedRowsLastFirst(true)) {
        const std::optional<int> count = RemoveWordFromDictionary(wordOf(true, row));
        if (count) removed += *count;
        else kept = true;
    }
    // The message appears only when nothing was removed and no category was kept. After a "No" the
    // user already knows why nothing changed. The crosstab rows themselves stay listed.
    if (removed == 0) {
        if (!kept) platform::prompter().information("The selected keywords are not in the categorization dictionary.");
        return;
    }
    markChanged(true);
}

void FrequencyCommands::DragandDropEditor1Click()
{
    if (openDragDropEditor) openDragDropEditor(true, static_cast<int>(page_.shown()));
}

void FrequencyCommands::ChartSelectedRowsClick()
{
    if (openChart) openChart();
}

} // namespace app
