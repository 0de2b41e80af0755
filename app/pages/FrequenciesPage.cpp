/*
 * Shows the session counter's word-frequency table in a StringGrid through FrequencyModel. Above
 * the grid sit a display choice (all, included or leftover words), a sort-order choice, and List,
 * Save and Print buttons. Both choices are bound to the options model. Changing the display
 * refills the counter's frequency grid from the options; changing the order re-sorts the counter's
 * word lists first. The session's countStarted and counted signals grey the old table and then
 * show the new one. A header click sorts only the model and greys the order choice until the combo
 * is used again.
 */
#include "app/pages/FrequenciesPage.h"

#include "app/common/Controls.h"
#include "app/common/CurrentRow.h"
#include "app/common/OptionControls.h"
#include "app/common/PrintSave.h"
#include "app/output/ExportDialog.h"
#include "app/pages/FrequencyCommands.h"
#include "app/pages/FrequencyModel.h"
#include "app/pages/PageHost.h"
#include "engine/FrequencyTable.h"
#include "engine/Options.h"
#include "session/Session.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

using namespace session;

namespace app {

using namespace controls;

FrequenciesPage::FrequenciesPage(session::Session& session, PageHost& host, QWidget* parent)
    : QWidget(parent), session_(session), host_(host)
{
    setObjectName("TabFrequencies");
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each caption carries its enum value, which currentChoice, setCurrentChoice and findData look
    // up.
    showCombo = choiceDropDown<FrequencyShow>(
        this, "Show",
        {{"All", FrequencyShow::All}, {"Included", FrequencyShow::Included}, {"Leftover", FrequencyShow::Leftover}});
    sortOrderCombo = choiceDropDown<WordOrder>(this, "SortWordList",
                                               {{"Word", WordOrder::Word},
                                                {"Frequency", WordOrder::Frequency},
                                                {"Case occurrence", WordOrder::Cases},
                                                {"Dictionary Order", WordOrder::Dictionary},
                                                {"Word ending", WordOrder::Ending}});
    listButton = tool(this, "listButton", "List", "Add to / remove from a list");
    saveButton = tool(this, "SaveWordBtn", "Save", "Save word count table to disk", QStyle::SP_DialogSaveButton);
    printButton = printTool(this, "PrintWordBtn", "Print word count table");
    bar->addWidget(label(this, "Display:", showCombo));
    bar->addWidget(showCombo);
    bar->addSpacing(12);
    bar->addWidget(label(this, "&Sort by:", sortOrderCombo));
    bar->addWidget(sortOrderCombo);
    bar->addWidget(listButton);
    bar->addStretch(1);
    bar->addWidget(saveButton);
    bar->addWidget(printButton);
    v->addLayout(bar);
    model_ = new FrequencyModel(this);
    wordGrid = named(new widgets::StringGrid(this, model_), "WordGrid");
    wordGrid->FitHeaders();
    v->addWidget(wordGrid, 1);

    // Whole rows are selected, and several may be selected at once.
    wordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    wordGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keepCurrentRow(*wordGrid);
    // Selected rows on the button shadow with the highlighted-text colour
    // (a style sheet: the count sets and resets the grid's palette).
    wordGrid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: palette(dark); selection-color: palette(highlighted-text); }"));
    QHeaderView* header = wordGrid->horizontalHeader();
    header->setSectionsClickable(true);
    // Header clicks sort the model's rows without changing the options' sort order.
    connect(header, &QHeaderView::sectionClicked, this, &FrequenciesPage::sortByColumn);

    connect(printButton, &QToolButton::clicked, this, &FrequenciesPage::printClick);
    connect(saveButton, &QToolButton::clicked, this, &FrequenciesPage::saveClick);
    connect(listButton, &QToolButton::clicked, this, &FrequenciesPage::listClick);
    // activated fires only on user choices, not on setCurrentIndex, so showWords calls showChange
    // itself.
    connect(showCombo, &QComboBox::activated, this, &FrequenciesPage::showChange);
    // The table greyed while a count makes the next one, then the new one shown.
    connect(&session_, &session::Session::countStarted, this, &FrequenciesPage::beginCount);
    connect(&session_, &session::Session::counted, this, [this] {
        endCount();
        fillGrid();
    });
    session::OptionsModel& options = session_.optionsModel();
    bindOptionIndex(*showCombo, options, &engine::Options::Show);
    bindOptionIndex(*sortOrderCombo, options, &engine::Options::SortWordList);
    // The order's captions follow the words shown, whoever chose them.
    connect(&options, &session::OptionsModel::changed, this, &FrequenciesPage::updateSortCaptions);
    // Lets a press or key on the combo clear the grey state before its list opens.
    sortOrderCombo->installEventFilter(this);
    // Once the user picks an order, the table follows the choice again: the grey state and the
    // header's sort indicator are dropped.
    connect(sortOrderCombo, &QComboBox::activated, this, [this] {
        sortOrderChange();
        setOrderGrey(false);
        wordGrid->horizontalHeader()->setSortIndicatorShown(false);
        wordGrid->setFocus();
    });
}

FrequenciesPage::~FrequenciesPage() = default;

// ---------------------------------------------------------------- options

void FrequenciesPage::setDefaultChoices()
{
    // Index 0 is the Word order.
    sortOrderCombo->setCurrentIndex(0);
    setCurrentChoice(*showCombo, FrequencyShow::Included);
}

// ---------------------------------------------------------------- choices

FrequencyShow FrequenciesPage::shown() const { return currentChoice(*showCombo, FrequencyShow::All); }

void FrequenciesPage::showWords(FrequencyShow words)
{
    // A choice already shown does nothing; any other is selected and refilled as a user choice
    // would be.
    if (shown() == words) return;
    setCurrentChoice(*showCombo, words);
    showChange();
}

std::string FrequenciesPage::shownCaption() const { return showCombo->currentText().toStdString(); }

std::string FrequenciesPage::orderCaption() const { return sortOrderCombo->currentText().toStdString(); }

// The grey state lives in the dynamic property that setOrderGrey sets.
bool FrequenciesPage::orderGreyed() const { return sortOrderCombo->property("sortGrey").toBool(); }

void FrequenciesPage::updateButtons()
{
    // Save and Print are enabled only when the first row's second column has text, so an empty
    // model disables both.
    const bool words = model_->rowCount() > 0 && !model_->index(0, 1).data().toString().isEmpty();
    for (QToolButton* b : {saveButton, printButton}) b->setEnabled(words);
}

void FrequenciesPage::setWordMenu(QMenu* menu) { wordMenu_ = menu; }

void FrequenciesPage::makeCommands(std::unique_ptr<FrequencyCommandsHost> host)
{
    commands_ = std::make_unique<FrequencyCommands>(session_, *this, std::move(host));
}

void FrequenciesPage::updateSortCaptions()
{
    // Only the Word and Ending captions depend on the display index. They are found by their enum
    // data, not by their position.
    const auto [word, ending] = engine::UpdateSortCaptions(showCombo->currentIndex());
    sortOrderCombo->setItemText(sortOrderCombo->findData(static_cast<int>(WordOrder::Word)),
                                QString::fromStdString(word));
    sortOrderCombo->setItemText(sortOrderCombo->findData(static_cast<int>(WordOrder::Ending)),
                                QString::fromStdString(ending));
}

void FrequenciesPage::setOrderGrey(bool grey)
{
    QPalette palette = sortOrderCombo->palette();
    // Ungreyed colours come back from the application palette, not from the combo's earlier
    // palette.
    const QColor text = grey ? QColor(Qt::gray) : QApplication::palette().color(QPalette::ButtonText);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, grey ? QColor(Qt::gray) : QApplication::palette().color(QPalette::Text));
    sortOrderCombo->setPalette(palette);
    sortOrderCombo->setProperty("sortGrey", grey);
}

void FrequenciesPage::sortOrderDroppedDown() { setOrderGrey(false); }

bool FrequenciesPage::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed; it always goes on to the base filter.
    if (watched == sortOrderCombo && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        sortOrderDroppedDown();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the table

void FrequenciesPage::setUpGrid() { wordGrid->setColumnWidth(0, 125); }

void FrequenciesPage::beginCount()
{
    // Italics are cleared while the next table is counted.
    wordGrid->SetItalic(false);
    QPalette running = wordGrid->palette();
    running.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0)); // the old table greyed while the new one is counted
    wordGrid->setPalette(running);
}

// A default QPalette drops the grey text set by beginCount.
void FrequenciesPage::endCount() { wordGrid->setPalette(QPalette()); }

// The model stops referring to the counter's frequency grid.
void FrequenciesPage::releaseTable() { model_->setTable(nullptr); }

void FrequenciesPage::fillGrid()
{
    const engine::WordCounter* counter = session_.counter();
    // Without a counter the grid is left as it is.
    if (!counter) return;
    model_->setTable(&counter->frequencyGrid());
    // The words' column as wide as its longest words, at most half the grid.
    const engine::FrequencyGrid& rows = counter->frequencyGrid();
    // Only the 32 longest words are measured. partial_sort puts their indexes first, longest
    // first: 1000 rows measure 32, 10 rows measure all 10.
    std::vector<std::size_t> longest;
    for (std::size_t r = 0; r < rows.size(); ++r) longest.push_back(r);
    const auto byLength = [&rows](std::size_t a, std::size_t b) { return rows.word(a).size() > rows.word(b).size(); };
    const std::size_t measured = std::min<std::size_t>(longest.size(), 32);
    std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(),
                      byLength);
    const QFontMetrics metrics(wordGrid->font());
    int width = 125;
    // Each measured word adds 12 pixels of padding, and the width never drops below 125.
    for (std::size_t i = 0; i < measured; ++i)
        width =
            std::max(width, metrics.horizontalAdvance(QString::fromStdString(std::string(rows.word(longest[i])))) + 12);
    // Capped at half the viewport, but never below 125. A 200-pixel viewport caps at max(125, 100)
    // = 125; a 600-pixel one caps a 400-pixel word at 300.
    wordGrid->setColumnWidth(0, std::min(width, std::max(125, wordGrid->viewport()->width() / 2)));
    host_.updateTableButtons();
    wordGrid->setFocus();
}

void FrequenciesPage::showChange()
{
    updateSortCaptions();
    // The captions change even without a counter or while busy; only the refill is skipped.
    if (!session_.counter() || session_.busy()) return;
    // The controls are collected into the options before the grid is refilled from them.
    session_.settings().collect();
    session_.counter()->FillFrequencyGrid(session_.options());
    fillGrid();
}

void FrequenciesPage::decimalsChange()
{
    // An empty table is not refilled just for new decimals.
    if (!session_.counter() || session_.busy() || session_.counter()->frequencyGrid().empty()) return;
    session_.settings().collect();
    session_.counter()->FillFrequencyGrid(session_.options());
    // Only the model is rebound; column widths and buttons stay as they were.
    model_->setTable(&session_.counter()->frequencyGrid()); // the focus stays in the option
}

void FrequenciesPage::sortOrderChange()
{
    engine::WordCounter* counter = session_.counter();
    if (!counter || session_.busy()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reorders the counter's word and keyword lists by the chosen order's integer value.
    // showChange then rebuilds the grid from them.
    engine::SortWordList(counter->WordList, counter->KeywordList,
                         static_cast<int>(currentChoice(*sortOrderCombo, WordOrder::Word)));
    QApplication::restoreOverrideCursor();
    showChange();
}

void FrequenciesPage::sortByColumn(int column)
{
    QHeaderView* header = wordGrid->horizontalHeader();
    // Text ascending first, numbers descending first; a second click turns the order.
    Qt::SortOrder order = column == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    // A second click on the sorted column reverses the indicator; a click on another column starts
    // with that column's default.
    if (model_->sortColumn() == column)
        order = header->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, order);
    model_->sort(column, order);
    // The current row goes back to the top after each sort.
    if (model_->rowCount() > 0) wordGrid->setCurrentIndex(model_->index(0, 0));
    setOrderGrey(true); // the table no longer follows the choice
}

// ---------------------------------------------------------------- buttons

void FrequenciesPage::printClick()
{
    // For example "Included words sorted by frequency".
    const QString title = showCombo->currentText() + " words sorted by " + sortOrderCombo->currentText().toLower();
    host_.printSave().PrintTheGrid(title.toStdString(), *wordGrid->model(), WordGridPrintSettings());
}

// Saves whatever the grid's model shows, in its current sort.
void FrequenciesPage::saveClick() { SaveGridToDisk(host_.forms(), "Save Word count table", *wordGrid->model()); }

void FrequenciesPage::listClick()
{
    // Without a menu from setWordMenu nothing happens; otherwise it opens under the button's
    // bottom-left corner.
    if (wordMenu_) wordMenu_->popup(listButton->mapToGlobal(QPoint(0, listButton->height())));
}

} // namespace app
