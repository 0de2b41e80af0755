/*
 * Finds repeated word sequences in the open table's text fields and shows them in a sortable grid,
 * from which phrases go to the categorisation dictionary, the exclusion list or the KWIC page.
 * PhraseModel holds the found phrases and the number of cases read. PhrasePage builds the widgets,
 * runs the search on Go, and trims the model in place when the word or frequency limits change.
 * Order comes either from the Sort by list or from a header click. Removals end in trimmed(),
 * which refreshes the count and the bottom bar, and the handlers that read the options collect the
 * session's settings first.
 */
#include "app/pages/PhrasePage.h"

#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/common/CurrentRow.h"
#include "app/common/OptionControls.h"
#include "app/common/PrintSave.h"
#include "app/output/ExportDialog.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PageHost.h"
#include "engine/CaseSample.h"
#include "engine/FrequencyTable.h"
#include "engine/Lemmatizer.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/Tokenizer.h"
#include "foundation/Blanks.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "session/Session.h"
#include "widgets/StringGrid.h"
#include "widgets/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace session;
using namespace widgets;

namespace app {

// ---------------------------------------------------------------- the model

void PhraseModel::setPhrases(std::vector<engine::Phrase> phrases, std::int64_t casesRead, int percentDecimals)
{
    // A full reset, since the whole list is replaced; the views drop their rows and indexes.
    beginResetModel();
    phrases_ = std::move(phrases);
    casesRead_ = casesRead;
    // Percentages show one to three decimals: an option of 0 gives 1, an option of 5 gives 3.
    decimals_ = std::clamp(percentDecimals, 1, 3);
    // From now on the grid shows at least one row, even for an empty result.
    shown_ = true;
    endResetModel();
}

void PhraseModel::sortBy(int column, bool ascending)
{
    // With no phrase or a single one there is nothing to order, and no reset is sent.
    if (phrases_.size() < 2) return;
    // Column 3 sorts by the case count, which orders the same as the percentage because every
    // percentage divides by the same number of cases read; any column other than 1 to 3 sorts by
    // length.
    const auto key = [column](const engine::Phrase& p) -> std::int64_t {
        switch (column) {
        case 1: return p.Frequency;
        case 2:
        case 3: return p.Cases;
        default: return p.Length;
        }
    };
    beginResetModel();
    if (column == 0)
        std::stable_sort(phrases_.begin(), phrases_.end(), [ascending](const auto& a, const auto& b) {
            // Text compares by the user's locale, not byte by byte.
            const int c = QString::localeAwareCompare(QString::fromStdString(a.Text), QString::fromStdString(b.Text));
            return ascending ? c < 0 : c > 0;
        });
    else
        std::stable_sort(phrases_.begin(), phrases_.end(),
                         [&](const auto& a, const auto& b) { return ascending ? key(a) < key(b) : key(a) > key(b); });
    endResetModel();
}

void PhraseModel::sort(int column, Qt::SortOrder order) { sortBy(column, order == Qt::AscendingOrder); }

int PhraseModel::removeIf(const std::function<bool(const engine::Phrase&)>& remove)
{
    const std::size_t before = phrases_.size();
    beginResetModel();
    phrases_.erase(std::remove_if(phrases_.begin(), phrases_.end(), remove), phrases_.end());
    endResetModel();
    // The count removed: 10 phrases of which 4 pass the test gives 4.
    return static_cast<int>(before - phrases_.size());
}

void PhraseModel::removeRows(std::vector<int> rows)
{
    // Highest row first and without duplicates, so each erase leaves the lower rows still at their
    // indexes: rows {2, 5, 2} erase 5, then 2. Rows out of range are skipped.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    beginResetModel();
    for (const int r : rows)
        if (r >= 0 && r < phraseCount()) phrases_.erase(phrases_.begin() + r);
    endResetModel();
}

int PhraseModel::rowCount(const QModelIndex& parent) const
{
    // No rows before the first setPhrases; after it there is always at least one row, the empty
    // placeholder when the list is empty.
    if (parent.isValid() || !shown_) return 0;
    return std::max(1, phraseCount()); // no phrase: one empty row
}

int PhraseModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant PhraseModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const int col = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((col == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    // The phrase column is painted in the button colour.
    if (role == Qt::BackgroundRole && col == 0) return QApplication::palette().button();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // The placeholder row shows empty cells.
    if (index.row() >= phraseCount()) return QString();
    const engine::Phrase& p = phrases_[static_cast<std::size_t>(index.row())];
    switch (col) {
    case 0: return QString::fromStdString(p.Text);
    case 1: return QString::number(p.Frequency);
    case 2: return QString::number(p.Cases);
    case 3: {
        // With no cases read the percentage is 0 rather than a division by zero; 3 cases out of 12
        // read gives 25.
        const double percent =
            casesRead_ > 0 ? 100.0 * static_cast<double>(p.Cases) / static_cast<double>(casesRead_) : 0;
        // The format follows the clamped decimals; trimming removes any blanks its padding puts
        // around the number.
        const std::string format = engine::FrequencyFormats::withPercentDecimals(decimals_).PercentFormat;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, format.c_str(), percent);
        return QString::fromLatin1(buffer).trimmed();
    }
    default: return QString::number(p.Length);
    }
}

QVariant PhraseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The phrase column has no title; sections outside 0 to 4 get no text.
    static const char* const headers[] = {"", "FREQUENCY", "NB CASES", "% CASES", "LENGTH"};
    return section >= 0 && section < 5 ? QString::fromLatin1(headers[section]) : QVariant();
}

// ---------------------------------------------------------------- the page

PhrasePage::PhrasePage(session::Session& session, PageHost& host, KwicPage& kwic, QObject* parent)
    : QObject(parent), session_(session), host_(host), kwic_(kwic), model_(new PhraseModel(this))
{
    // The widgets must exist before the grid gets its model and the menu its parent.
    build();
    widgets::StringGrid* grid = grid_;
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    app::keepCurrentRow(*grid);
    QPalette palette = grid->palette();
    // The selection uses the palette's dark colour with white text.
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Dark)); // the button shadow
    palette.setColor(QPalette::HighlightedText, Qt::white);
    grid->setPalette(palette);
    grid->setColumnWidth(0, 125);
    // Key presses on the grid reach eventFilter first, which handles Ctrl+Delete.
    grid->installEventFilter(this);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        // Header clicks do nothing before the first search.
        if (!phrasesReady_) return;
        // Text ascending first, numbers descending first; a second click turns the order.
        const bool sameColumn = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        bool ascending = column == 0;
        // A first click on FREQUENCY sorts descending; a second click on it, while the indicator
        // is still on that column, sorts ascending.
        if (sameColumn) ascending = header->sortIndicatorOrder() != Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        model_->sortBy(column, ascending);
        selectFirstRow();
    });

    phraseMenu = new QMenu(grid);
    phraseMenu->setObjectName("PhraseGridPopup");
    // The same menu opens on a right-click in the grid and from the List button, and its actions
    // work on the selected or current phrase.
    toDictionaryAction = phraseMenu->addAction("To categorization dictionary...", this, &PhrasePage::Pha);
    toExclusionAction = phraseMenu->addAction("To exclusion list", this, &PhrasePage::ToExclusion2Click);
    dragDropAction = phraseMenu->addAction("Drag && drop editor...", this, &PhrasePage::DragPhraseBtnClick);
    toDictionaryAction->setObjectName("toDictionaryAction");
    toExclusionAction->setObjectName("toExclusionAction");
    dragDropAction->setObjectName("DragPhraseBtn");
    dragDropAction->setVisible(false); // until the program gives the editor
    phraseMenu->addSeparator();
    kwicAction = phraseMenu->addAction("Key-Word-In-Context", this, &PhrasePage::ShowPhraseKwic);
    kwicAction->setObjectName("kwicAction");
    // Before each opening, the actions are enabled to match the dictionary locks and whether there
    // is a phrase.
    connect(phraseMenu, &QMenu::aboutToShow, this, &PhrasePage::PhraseGridPopupPopup);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { phraseMenu->popup(grid->viewport()->mapToGlobal(at)); });
    connectControls();
}

// Once the page sits in a notebook, its Qt parent owns and deletes it, so only an unparented page
// is deleted here.
PhrasePage::~PhrasePage()
{
    if (page_ && !page_->parent()) delete page_.data(); // never put into a notebook
}

void PhrasePage::build()
{
    using namespace controls;
    page_ = named(new QWidget, "TabPhrases");
    QWidget* page = page_;
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    // Phrases are 2 to 100 words long, 2 to 6 by default, and must occur at least twice by
    // default; connectControls makes the two word limits bound each other.
    minWordsSpin_ = spin(page, "MinWords", 2, 100, 2);
    maxWordsSpin_ = spin(page, "MaxWords", 2, 100, 6);
    minFrequencySpin_ = spin(page, "MinFreqPhrase", 2, 9999, 2);
    sortCombo_ = choiceDropDown<PhraseOrder>(page, "SortPhraseBy",
                                             {{"Phrases", PhraseOrder::Phrase},
                                              {"Frequency", PhraseOrder::Frequency},
                                              {"Case occurrence", PhraseOrder::Cases},
                                              {"Phrase length", PhraseOrder::Length}});
    dropExcludedEndingsCheck_ = checkBox(page, "RemoveEndWithStop", "Remove phrases ending with excluded words", true);
    dropDictionaryPhrasesCheck_ = checkBox(page, "RemoveInCat", "Remove phrase in categorization dictionary");
    goButton_ = tool(page, "FindPhrasesBtn", "  &Go", "Search text for phrases");
    // Unlike the flat tool buttons, the Go button keeps its frame.
    goButton_->setAutoRaise(false);
    listButton_ = tool(page, "AddPhraseToListBtn", "List", "Add to / remove from a list");
    saveButton_ = tool(page, "SavePhrasesBtn", "Save", "Save phrases", QStyle::SP_DialogSaveButton);
    printButton_ = printTool(page, "PrintPhrasesBtn", "Print phrases");
    bar->addWidget(label(page, "Min words:", minWordsSpin_));
    bar->addWidget(minWordsSpin_);
    bar->addWidget(label(page, "Max words:", maxWordsSpin_));
    bar->addWidget(maxWordsSpin_);
    bar->addWidget(label(page, "Min frequency:", minFrequencySpin_));
    bar->addWidget(minFrequencySpin_);
    bar->addWidget(label(page, "&Sort by:", sortCombo_));
    bar->addWidget(sortCombo_);
    bar->addWidget(goButton_);
    bar->addStretch(1);
    for (QToolButton* b : {listButton_, saveButton_, printButton_}) bar->addWidget(b);
    v->addLayout(bar);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(dropExcludedEndingsCheck_);
    boxes->addWidget(dropDictionaryPhrasesCheck_);
    // The count (and a note when the search was stopped) takes the room left
    // beside the boxes and never widens the window.
    countLabel_ = named(new QLabel(page), "PhraseCount");
    countLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    boxes->addWidget(countLabel_, 1);
    v->addLayout(boxes);
    grid_ = named(new widgets::StringGrid(page), "PhraseGrid");
    setHeaders(grid_, {"", "FREQUENCY", "NB CASES", "% CASES", "LENGTH"});
    v->addWidget(grid_, 1);
}

void PhrasePage::connectControls()
{
    connect(goButton_, &QToolButton::clicked, this, &PhrasePage::FindPhrasesBtnClick);
    connect(listButton_, &QToolButton::clicked, this, &PhrasePage::AddPhraseToListBtnClick);
    connect(printButton_, &QToolButton::clicked, this, &PhrasePage::PrintPhrasesBtnClick);
    connect(saveButton_, &QToolButton::clicked, this, &PhrasePage::saveList);
    session::OptionsModel& options = session_.optionsModel();
    // These controls read from and write to the options; the search itself takes the maximum word
    // count straight from its spin.
    bindOption(*minFrequencySpin_, options, &engine::Options::MinFreqPhrase);
    bindOption(*minWordsSpin_, options, &engine::Options::MinWords);
    bindOption(*dropExcludedEndingsCheck_, options, &engine::Options::RemoveEndWithStop);
    bindOption(*dropDictionaryPhrasesCheck_, options, &engine::Options::RemoveInCat);
    bindOptionChoice(*sortCombo_, options, &engine::Options::SortPhraseBy);
    // activated fires only on a user's choice, so setting the list from the options does not
    // re-sort.
    connect(sortCombo_, &QComboBox::activated, this, &PhrasePage::SortPhraseByChange);
    connect(minFrequencySpin_, &QSpinBox::valueChanged, this, &PhrasePage::MinFreqPhraseChange);
    connect(minWordsSpin_, &QSpinBox::valueChanged, this, &PhrasePage::MinWordsChange);
    connect(maxWordsSpin_, &QSpinBox::valueChanged, this, &PhrasePage::MaxWordsChange);
    // Each spin's limit follows the other's value, so the minimum can never pass the maximum: with
    // 2 and 6, Min words runs 2 to 6 and Max words 2 to 100.
    maxWordsSpin_->setMinimum(minWordsSpin_->value());
    minWordsSpin_->setMaximum(maxWordsSpin_->value());
}

void PhrasePage::PageEntered(bool exclusionActive, bool dictionaryActive)
{
    // The removal boxes can be used only while an exclusion list or a dictionary is in force.
    dropExcludedEndingsCheck_->setEnabled(exclusionActive);
    dropDictionaryPhrasesCheck_->setEnabled(dictionaryActive);
    host_.showStatusNow(countText()); // not what another page left there
}

std::string PhrasePage::countText() const
{
    // There is no text before the first search.
    if (!phrasesReady_) return {};
    std::string text = std::to_string(model_->phraseCount()) + " phrases";
    if (stopped_) text += " (stopped: the list is incomplete)";
    return text;
}

void PhrasePage::showCount()
{
    const std::string text = countText();
    countLabel_->setText(QString::fromStdString(text));
    // The tooltip carries the full text, which the label may cut.
    countLabel_->setToolTip(QString::fromStdString(text));
    host_.showStatusNow(text);
}

void PhrasePage::updateButtons()
{
    // Row 0 is the empty row when no phrase is shown.
    const bool phrases = !table().index(0, 1).data().toString().isEmpty();
    for (QToolButton* b : {saveButton_, printButton_, listButton_}) b->setEnabled(phrases);
}

void PhrasePage::resetOrder() { setCurrentChoice(*sortCombo_, PhraseOrder::Phrase); }

const QAbstractItemModel& PhrasePage::table() const { return *grid_->model(); }

// An empty function hides and disables the drag-and-drop action.
void PhrasePage::setDragDropEditor(std::function<void()> open)
{
    openDragDropEditor_ = std::move(open);
    dragDropAction->setVisible(static_cast<bool>(openDragDropEditor_));
    dragDropAction->setEnabled(static_cast<bool>(openDragDropEditor_));
}

void PhrasePage::FindPhrasesBtnClick()
{
    platform::DbfTable* table = session_.table();
    engine::RunControl& run = session_.runControl();
    // Returns without a message while another run is going on or when no table is open.
    if (session_.busy() || !table || !table->isOpen()) return;
    const engine::BusyGuard guard(run);

    // The other pages' controls are collected into the options before the snapshot is taken.
    session_.settings().collect();
    const engine::Options options = session_.options();
    // The options give the base settings, and this page's controls override the word limits, the
    // minimum frequency and the ending rule. The seed comes from the clock, so a sample of cases
    // can differ from run to run.
    engine::PhraseSettings settings = engine::PhraseSettingsFrom(options, maxWordsSpin_->value());
    settings.MinWords = minWordsSpin_->value();
    settings.MinFreq = minFrequencySpin_->value();
    settings.RemoveEndWithStop = dropExcludedEndingsCheck_->isChecked();
    settings.SampleSeed = engine::CaseSample::clockSeed();

    const engine::WordCounter* counter = session_.counter();
    const std::unique_ptr<TLemmatizer> lemmatizer = engine::makeLemmatizer(options);
    engine::ExclusionTest excluded;
    // Without an active, non-empty exclusion list the test stays empty.
    if (settings.ExclusionActive && counter && !counter->ExclusionWords.Empty())
        excluded = engine::MakeExclusionTest(counter->ExclusionWords, options, lemmatizer.get());
    engine::DictionaryPhraseTest inDictionary;
    if (dropDictionaryPhrasesCheck_->isChecked() && counter) {
        const TN_StringList& entries = counter->PhraseEntries;
        // The test refers to the counter's phrase list, so it is only valid during this search.
        inDictionary = [&entries](std::string_view phrase) { return entries.IndexOf(phrase) >= 0; };
    }

    engine::PhraseResult result;
    {
        // The run scope, the wait cursor and the record source last only for the search; on an
        // error a message is shown and result keeps whatever it held.
        const engine::RunScope scope(run, true);
        const WaitCursor wait;
        try {
            engine::DbfRecordSource source(*table, session_.commandLine().textFields(), {}, session_.variableInfos());
            source.startRun(options);
            result = engine::FindPhrases(source, settings, excluded, lemmatizer.get(), inDictionary, run);
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    // The model is refilled even after an error or a stop; the stop flag only adds a note to the
    // count.
    model_->setPhrases(std::move(result.Phrases), result.CasesRead, options.PctDecimals);
    stopped_ = result.Stopped;
    phrasesReady_ = true;
    showCount();

    grid_->resizeColumnToContents(0);
    // The phrase column fits its text but takes at most half the grid and never less than 125: a
    // 600-wide grid with 400 of text gives 300, and a 200-wide grid gives 125.
    if (grid_->columnWidth(0) > grid_->width() / 2) grid_->setColumnWidth(0, std::max(125, grid_->width() / 2));
    // The new list takes the Sort by order, and the header's indicator is cleared.
    SortPhraseByChange();
    host_.updateTableButtons();
    selectFirstRow();
}

void PhrasePage::selectFirstRow()
{
    // Before the first search there is nothing to select.
    if (model_->rowCount() == 0) return;
    grid_->setCurrentIndex(model_->index(0, 0));
    grid_->selectRow(0);
}

void PhrasePage::SortPhraseByChange()
{
    if (!phrasesReady_) return;
    // Hiding the indicator makes the next header click count as a first click.
    grid_->horizontalHeader()->setSortIndicatorShown(false);
    // Phrases sort ascending and every numeric order sorts descending.
    switch (currentChoice(*sortCombo_, PhraseOrder::Phrase)) {
    case PhraseOrder::Phrase: model_->sortBy(0, true); break;
    case PhraseOrder::Frequency: model_->sortBy(1, false); break;
    case PhraseOrder::Cases: model_->sortBy(2, false); break;
    case PhraseOrder::Length: model_->sortBy(4, false); break;
    }
    selectFirstRow();
}

void PhrasePage::trimmed()
{
    // After any removal, the count, the status text and the bottom-bar buttons are brought up to
    // date.
    showCount();
    host_.updateTableButtons();
}

void PhrasePage::MinFreqPhraseChange()
{
    // Raising a limit drops phrases from the list; lowering it brings none back until the next
    // search.
    if (!phrasesReady_) return;
    const std::int64_t least = minFrequencySpin_->value();
    model_->removeIf([least](const engine::Phrase& p) { return p.Frequency < least; });
    trimmed();
}

void PhrasePage::MinWordsChange()
{
    // The range is updated before the check, so it holds even before any search.
    maxWordsSpin_->setMinimum(minWordsSpin_->value());
    if (!phrasesReady_) return;
    const int least = minWordsSpin_->value();
    model_->removeIf([least](const engine::Phrase& p) { return p.Length < least; });
    trimmed();
}

void PhrasePage::MaxWordsChange()
{
    minWordsSpin_->setMaximum(maxWordsSpin_->value());
    if (!phrasesReady_) return;
    const int most = maxWordsSpin_->value();
    model_->removeIf([most](const engine::Phrase& p) { return p.Length > most; });
    trimmed();
}

bool PhrasePage::PhraseGridKeyDown(const QKeyEvent& key)
{
    // Only Ctrl+Delete is handled; other keys go on to the grid.
    if (key.key() != Qt::Key_Delete || !(key.modifiers() & Qt::ControlModifier)) return false;
    // The Frequencies page's display (its entries' positions are its choices).
    session_.settings().collect();
    // In any other Frequencies display the key is swallowed and nothing is removed.
    if (static_cast<FrequencyShow>(session_.options().Show) != FrequencyShow::Included) return true;
    const QModelIndex current = grid_->currentIndex();
    // The placeholder row is never removed.
    if (current.isValid() && current.row() < model_->phraseCount()) {
        model_->removeRows({current.row()});
        trimmed();
    }
    return true;
}

bool PhrasePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress && PhraseGridKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void PhrasePage::PrintPhrasesBtnClick()
{
    // The print title names the Sort by choice.
    const std::string title = "Phrase list sorted by " + sortCombo_->currentText().toStdString();
    host_.printSave().PrintTheGrid(title, *model_, WordGridPrintSettings());
}

void PhrasePage::saveList() { SaveGridToDisk(host_.forms(), "Save Phrase list", table()); }

// ---------------------------------------------------------------- the menu

void PhrasePage::AddPhraseToListBtnClick()
{
    // The menu opens just below the List button.
    phraseMenu->popup(listButton_->mapToGlobal(QPoint(0, listButton_->height())));
}

void PhrasePage::PhraseGridPopupPopup()
{
    const DictionaryLocks& locks = host_.dictionariesPage().info().locks;
    toDictionaryAction->setEnabled(!locks.Inclusion);
    toExclusionAction->setEnabled(!locks.Exclusion);
    // The drag-and-drop editor needs both the dictionary and the exclusion list unlocked; the
    // phrase check below leaves this action as it is.
    dragDropAction->setEnabled(openDragDropEditor_ && !locks.Inclusion && !locks.Exclusion);
    // The phrase commands need a phrase (none before a search, or none found).
    if (!grid_->currentIndex().isValid() || model_->phraseCount() == 0)
        for (QAction* a : {toDictionaryAction, toExclusionAction, kwicAction}) a->setEnabled(false);
}

std::vector<int> PhrasePage::selectedRowsLastFirst() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : grid_->selectionModel()->selectedRows())
        if (i.row() < model_->phraseCount()) rows.push_back(i.row());
    // With no selection, the current row stands in.
    if (rows.empty() && grid_->currentIndex().isValid() && grid_->currentIndex().row() < model_->phraseCount())
        rows.push_back(grid_->currentIndex().row());
    // Highest row first, so the dialog asks from the bottom of the selection upwards.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    return rows;
}

void PhrasePage::Pha()
{
    DictionariesPage& dictionaries = host_.dictionariesPage();
    AddWordsDialog& dialog = dictionaries.changeToDlg();
    session_.settings().collect();
    const bool upper = !session_.options().CaseSensitive;
    std::vector<int> added;
    for (const int row : selectedRowsLastFirst()) {
        const std::string& text = model_->phrases()[static_cast<std::size_t>(row)].Text;
        // Each phrase is trimmed and its blanks become underscores; when the options are not case
        // sensitive it is also folded to upper case, so " red car " becomes RED_CAR.
        const std::string phrase = engine::FoldCase(engine::BlanksToUnderscores(foundation::trimBlanks(text)), upper);
        const AddWordsResult chosen = dialog.ask({AddWordsMode::Confirm, phrase});
        // A cancelled dialog or an empty answer keeps the row and moves on to the next phrase.
        if (!chosen.ok()) continue;
        const std::string words = QString::fromStdString(chosen.words).trimmed().toStdString();
        if (words.empty()) continue;
        dictionaries.AddAllInclusionWOrds(words, chosen.category);
        added.push_back(row);
    }
    // Only the rows added to the dictionary leave the list.
    model_->removeRows(added);
    if (!added.empty()) trimmed();
}

void PhrasePage::ToExclusion2Click()
{
    std::vector<std::string> phrases;
    const std::vector<int> rows = selectedRowsLastFirst();
    for (const int row : rows)
        phrases.push_back(
            engine::BlanksToUnderscores(foundation::trimBlanks(model_->phrases()[static_cast<std::size_t>(row)].Text)));
    if (phrases.empty()) return;
    // Every selected phrase goes without asking, and the rows leave the grid before the words
    // reach the exclusion list.
    model_->removeRows(rows);
    trimmed();
    host_.dictionariesPage().AddExclusionWords(phrases);
}

void PhrasePage::DragPhraseBtnClick()
{
    if (openDragDropEditor_) openDragDropEditor_();
}

void PhrasePage::ShowPhraseKwic()
{
    // Only the current row goes to the KWIC page, whatever else is selected.
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || current.row() >= model_->phraseCount()) return;
    const std::string_view text = model_->phrases()[static_cast<std::size_t>(current.row())].Text;
    // The word is passed in the same trimmed, underscored form that the dictionary receives.
    kwic_.showUserWord(engine::BlanksToUnderscores(foundation::trimBlanks(text)));
}

} // namespace app
