/*
 * Builds and drives the KWIC page: a bar for choosing a word list and a word, a grid showing the
 * engine's keyword-in-context list through KwicModel, and a read-only box showing the selected
 * row's record text. A search asks search_ to rebuild the list from the session's counter and
 * table, and the grid then shows it. Selecting a row loads that record's text into a small cache
 * of documents, selects the row's own occurrence and highlights matches near the part in view. The
 * page also sorts rows, fits the context columns to the panel and writes the report. Its entry
 * points for other pages set the list choice through the options model.
 */
#include "app/pages/KwicPage.h"
#include "widgets/PasteGuard.h"

#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/common/FormSet.h"
#include "app/common/OptionControls.h"
#include "app/common/PrintSave.h"
#include "app/output/ExportDialog.h"
#include "app/output/ReportWindow.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/KwicModel.h"
#include "app/pages/KwicWindow.h"
#include "app/pages/PageHost.h"
#include "engine/CountWords.h"
#include "engine/RecordSource.h"
#include "engine/RecordText.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "session/Session.h"
#include "session/Startup.h"
#include "widgets/StringGrid.h"
#include "widgets/WaitCursor.h"

#include <QAbstractItemView>
#include <QByteArrayView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

using namespace session;
using namespace widgets;

namespace app {

namespace {

using engine::KwicChoice;
using engine::KwicDelimiter;

// The first of the rows' orders, which every table has: by case number.
constexpr int kByCaseNumber = 0;

// The record texts of the cases shown last that are kept loaded: at most
// three, holding together at most this many bytes (a text that holds more
// alone is kept by itself).
constexpr std::size_t kTextsKept = 3;
// 64 << 20 is 67,108,864 bytes (64 MiB).
constexpr std::size_t kTextsHeld = 64u << 20;

// How far beyond the range of the marks a mark that begins in it may reach.
constexpr int kMarkReach = 4096;

KwicChoice currentList(const QComboBox& kwicList) { return currentChoice(kwicList, KwicChoice::Included); }

// Counts UTF-8 code points by counting every byte that is not a continuation byte (10xxxxxx). For
// example, "ßa" is 3 bytes but 2 characters.
std::size_t characters(std::string_view s)
{
    std::size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string current(const QComboBox* c) { return c->currentText().toStdString(); }

// A context too long for its column loses the end farthest from the keyword.
class ContextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Column 1 is the left context, so eliding on the left drops its start and keeps the words
        // next to the keyword; every other column loses its end.
        option->textElideMode = index.column() == 1 ? Qt::ElideLeft : Qt::ElideRight;
    }
};

} // namespace

// search_ is built on the session's run control. The headers are set before the model is attached,
// so the grid shows the columns for the command line's variables before any search.
KwicPage::KwicPage(session::Session& session, PageHost& host, QObject* parent)
    : QObject(parent), session_(session), host_(host), model_(new KwicModel(this)), search_(session.runControl())
{
    build();
    const session::Session& s = session_;
    std::vector<std::string> headers;
    for (const GridColumn& c : kwicColumns(s.commandLine().crosstabVariables(), s.commandLine().textFieldCount()))
        headers.push_back(c.header);
    model_->setHeaders(std::move(headers));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->setItemDelegate(new ContextDelegate(grid_));
    connectControls();
}

KwicPage::~KwicPage()
{
    // Only while the page widget still exists, since the text box and its empty document are among
    // its children.
    if (page_ && emptyText_) clearRecordText();         // the documents kept go before the record text
    if (page_ && !page_->parent()) delete page_.data(); // never put into a notebook
}

void KwicPage::build()
{
    using namespace controls;
    page_ = named(new QWidget, "TabKwic");
    QWidget* page = page_;
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    // Each entry carries its KwicChoice value, which the options read back through
    // bindOptionChoice.
    listCombo_ = choiceDropDown<KwicChoice>(page, "KWICList",
                                            {{"Included", KwicChoice::Included},
                                             {"Leftover", KwicChoice::Leftover},
                                             {"User defined", KwicChoice::UserDefined}});
    wordCombo_ = named(new QComboBox(page), "KWICWord");
    wordCombo_->setEditable(true);
    wordCombo_->setInsertPolicy(QComboBox::NoInsert);
    wordCombo_->setMinimumContentsLength(16);
    // Hidden at first. KWICListChange shows it in place of the word box when the list is User
    // defined.
    userWordEdit_ = named(new QLineEdit(page), "KwicUserWord");
    userWordEdit_->hide();
    wordLabel_ = label(page, "Key&word:", wordCombo_, "kwicWordLabel");
    sortCombo_ = dropDown(page, "KWICSort", {});
    // Filled at once for no variables and no text fields, with the first order chosen, until a
    // table sets up its own orders.
    setUpSortOrders({}, 0, 0);
    delimiterCombo_ = choiceDropDown<KwicDelimiter>(page, "ContextDelimitor",
                                                    {{"None", KwicDelimiter::None},
                                                     {"Paragraph", KwicDelimiter::Paragraph},
                                                     {"Sentences", KwicDelimiter::Sentences},
                                                     {"Use defined", KwicDelimiter::UserDefined},
                                                     {"Window of n words", KwicDelimiter::WordWindow}});
    goButton_ = tool(page, "GetKwic", "  &Go", "Search text for keywords");
    goButton_->setAutoRaise(false);
    reportButton_ = tool(page, "ReportBTN", "Report", "Create keyword out of context report");
    printButton_ = printTool(page, "PrintKwicBtn", "Print KWIK List");
    saveButton_ = tool(page, "SaveKWICBtn", "Save", "Save KWIK list", QStyle::SP_DialogSaveButton);
    bar->addWidget(label(page, "&List:", listCombo_));
    bar->addWidget(listCombo_);
    bar->addWidget(wordLabel_);
    bar->addWidget(wordCombo_, 1);
    bar->addWidget(userWordEdit_, 1);
    bar->addWidget(goButton_);
    v->addLayout(bar);
    auto* order = new QHBoxLayout;
    order->addWidget(label(page, "&Sort by:", sortCombo_));
    order->addWidget(sortCombo_);
    order->addWidget(label(page, "Context delimiter:", delimiterCombo_));
    order->addWidget(delimiterCombo_);
    order->addStretch(1);
    for (QToolButton* b : {reportButton_, printButton_, saveButton_}) order->addWidget(b);
    v->addLayout(order);

    splitter_ = named(new QSplitter(Qt::Vertical, page), "kwicSplitter");
    gridPanel_ = named(new QFrame(splitter_), "Panel6");
    auto* panel = new QVBoxLayout(gridPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    grid_ = named(new widgets::StringGrid(gridPanel_), "KwicGrid");
    setHeaders(grid_, {"RECNO", "", "KEYWORD", ""});
    panel->addWidget(grid_);
    recordText_ = named(new PlainTextEdit(splitter_), "KwicMemo");
    recordText_->setReadOnly(true);
    // The record texts are documents of the page's own, set in turn.
    emptyText_ = new QTextDocument(recordText_);
    // QPlainTextEdit accepts a document only when it has a QPlainTextDocumentLayout.
    emptyText_->setDocumentLayout(new QPlainTextDocumentLayout(emptyText_));
    recordText_->setDocument(emptyText_);
    splitter_->addWidget(gridPanel_);
    splitter_->addWidget(recordText_);
    splitter_->setStretchFactor(0, 1);
    // These starting sizes give way to the stored text height in fromOptions.
    splitter_->setSizes({300, 75});
    v->addWidget(splitter_, 1);
}

void KwicPage::connectControls()
{
    // QComboBox::activated fires only on a choice by the user. Choices set from code, as in the
    // entry points below, therefore start nothing by themselves.
    connect(listCombo_, &QComboBox::activated, this, [this] { KWICListChange(); });
    // Choosing a word starts the search at once.
    connect(wordCombo_, &QComboBox::activated, this, [this] { OldKWICWordChange(); });
    connect(userWordEdit_, &QLineEdit::textEdited, this, [this] { KwicUserWordEdited(); });
    connect(userWordEdit_, &QLineEdit::returnPressed, this, [this] { GetKwicClick(); });
    connect(goButton_, &QToolButton::clicked, this, [this] { GetKwicClick(); });
    connect(delimiterCombo_, &QComboBox::activated, this, [this] { ContextDelimitorChange(); });
    connect(sortCombo_, &QComboBox::activated, this, [this] { KWICSortChange(); });
    session::OptionsModel& options = session_.optionsModel();
    bindOptionChoice(*listCombo_, options, &engine::Options::KWICList);
    bindOptionChoice(*sortCombo_, options, &engine::Options::KWICSort);
    bindOption(*userWordEdit_, options, &engine::Options::KwicUserWord);
    bindOptionChoice(*delimiterCombo_, options, &engine::Options::ContextDelimitor);
    connect(reportButton_, &QToolButton::clicked, this, [this] { ReportBTNClick(); });
    connect(printButton_, &QToolButton::clicked, this, [this] { printList(); });
    connect(saveButton_, &QToolButton::clicked, this, [this] { saveList(); });
    // The record text follows the current row, whether it changed by keyboard or by mouse.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) { KwicGridSelectCell(index.row()); });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { host_.editRecord(); });
    // Resizes of the panel refit the context columns, and mouse presses on it re-sort the rows
    // (see eventFilter).
    gridPanel_->installEventFilter(this);
    // The marks of a long record text follow the part in view.
    connect(recordText_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { showMarks(); });
    // A resize of the viewport changes the part in view, so the marks are recomputed.
    recordView_ = recordText_->viewport();
    recordView_->installEventFilter(this);
}

bool KwicPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gridPanel_) {
        if (event->type() == QEvent::Resize) fitContextColumns();
        else if (event->type() == QEvent::MouseButtonPress) sortRows();
    } else if (watched == recordView_ && event->type() == QEvent::Resize) {
        showMarks();
    }
    // The event always goes on to its target.
    return QObject::eventFilter(watched, event);
}

KwicWindow& KwicPage::windowSettings()
{
    // The form set's KWIC window is used when there is one. Otherwise the page makes its own once
    // and keeps it for its lifetime.
    if (FormSet* forms = host_.forms())
        if (KwicWindow* window = forms->formOf<KwicWindow>()) return *window;
    if (!ownWindow_) ownWindow_ = std::make_unique<KwicWindow>(host_.hostWindow());
    return *ownWindow_;
}

// ---------------------------------------------------------------- set up and options

void KwicPage::setUpSortOrders(const std::vector<std::string>& variables, int textFieldCount, int sortOption)
{
    // Each entry's data is its order number, counted from 0 in the order kwicSortItems returns
    // them.
    sortCombo_->clear();
    // Each entry carries the number of its order, which the list sorts by and the options keep.
    int order = 0;
    for (const std::string& item : kwicSortItems(variables, textFieldCount))
        addChoice(*sortCombo_, QString::fromStdString(item), order++);
    // The stored order, or the last one when the table has fewer.
    setCurrentChoice(*sortCombo_, std::clamp(sortOption, kByCaseNumber, sortCombo_->count() - 1));
}

void KwicPage::setUpColumns(const std::vector<std::string>& variables, int textFieldCount)
{
    const std::vector<GridColumn> columns = kwicColumns(variables, textFieldCount);
    // The column headers are also written into row 0 of the grid's string model.
    widgets::StringGridModel* kwic = grid_->Grid();
    kwic->SetColCount(static_cast<int>(columns.size()));
    // A variable's column at least as wide as its name in the header.
    const QFontMetrics header(grid_->horizontalHeader()->font());
    const int margins = 2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        kwic->SetCell(c, 0, columns[c].header);
        // Columns 0 to 3 are the record number, left context, keyword and right context, and the
        // variables start at 4. For example, a header 50 px wide with 6 px of margins keeps its
        // column at least 56 px wide.
        const int text = c >= 4 ? header.horizontalAdvance(QString::fromStdString(columns[c].header)) + margins : 0;
        if (columns[c].width > 0) grid_->setColumnWidth(c, std::max(columns[c].width, text));
    }
}

void KwicPage::resetChoices()
{
    setCurrentChoice(*listCombo_, KwicChoice::Included);
    setCurrentChoice(*sortCombo_, kByCaseNumber);
}

void KwicPage::resetDelimiter() { setCurrentChoice(*delimiterCombo_, KwicDelimiter::None); }

void KwicPage::showRecordText(bool shown)
{
    // KwicGridSelectCell checks this flag, so no record text is read while the box is hidden.
    recordTextShown_ = shown;
    recordText_->setVisible(shown);
}

void KwicPage::updateButtons()
{
    // Enabled only while the grid's first cell holds text (hasRows).
    for (QToolButton* b : {saveButton_, printButton_, reportButton_}) b->setEnabled(hasRows());
}

void KwicPage::toOptions(engine::Options& o) const
{
    // The height is stored only while the text pane is open, so a collapsed pane keeps the last
    // height stored.
    if (const QList<int> sizes = splitter_->sizes(); sizes.size() > 1 && sizes[1] > 0) o.KwicMemo = sizes[1];
}

void KwicPage::fromOptions(const engine::Options& o)
{
    showRecordText(o.ViewText);
    // The text pane gets its stored height and the grid the rest, but at least 100 px. For
    // example, a 500 px splitter with 150 stored gives {350, 150}; a 200 px one gives {100, 150}.
    if (o.KwicMemo > 0) splitter_->setSizes({std::max(splitter_->height() - o.KwicMemo, 100), o.KwicMemo});
}

// ---------------------------------------------------------------- word choices

void KwicPage::PageEntered() { KWICListChange(); }

void KwicPage::KWICListChange()
{
    const KwicChoice list = currentList(*listCombo_);
    // The label's buddy follows whichever box is visible, so its mnemonic always reaches the
    // visible box.
    wordLabel_->setText(list == KwicChoice::Included ? "Key&word:" : "&Word:");
    wordCombo_->setVisible(list != KwicChoice::UserDefined);
    userWordEdit_->setVisible(list == KwicChoice::UserDefined);
    wordLabel_->setBuddy(list == KwicChoice::UserDefined ? static_cast<QWidget*>(userWordEdit_) : wordCombo_);

    const WaitCursor wait;
    // Blocks the box's index-change signals while it is emptied and refilled.
    const QSignalBlocker quiet(wordCombo_);
    wordCombo_->clear();
    const engine::WordCounter* counter = session_.counter();
    // With nothing counted, or with the User defined list, the box stays empty.
    if (!counter || list == KwicChoice::UserDefined) return;
    const TN_StringList& words = counter->WordList;
    const TN_StringList& keywords = counter->KeywordList;
    // For example, with words {A, B, C} and keywords {B, D}, Included offers {B}, a keyword that
    // was read, and Leftover offers {A, C}, the words that are not keywords.
    std::unordered_set<std::string> read;
    for (int i = 0; i < words.Count(); ++i) read.insert(words[i]);
    std::vector<std::string> choices;
    if (list == KwicChoice::Included) {
        for (int i = 0; i < keywords.Count(); ++i)
            if (read.count(keywords[i])) choices.push_back(keywords[i]);
    } else {
        std::unordered_set<std::string> kept;
        for (int i = 0; i < keywords.Count(); ++i) kept.insert(keywords[i]);
        for (int i = 0; i < words.Count(); ++i)
            if (!kept.count(words[i])) choices.push_back(words[i]);
    }
    // The choices are sorted with WordLess, whatever their order in the counter's lists.
    std::sort(choices.begin(), choices.end(), foundation::WordLess());
    QStringList items;
    items.reserve(static_cast<qsizetype>(choices.size()));
    for (const std::string& w : choices) items.push_back(QString::fromStdString(w));
    wordCombo_->addItems(items);
    fitWordDropWidth();
    // The first word is chosen but not searched for; the user starts the search by choosing or
    // pressing Go.
    if (wordCombo_->count() > 0) wordCombo_->setCurrentIndex(0);
}

void KwicPage::fitWordDropWidth()
{
    const QFontMetrics metrics(wordCombo_->window()->font());
    int widest = 0;
    for (int i = 0; i < wordCombo_->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(wordCombo_->itemText(i)));
    // The popup is widened by 20 px when a scroll bar shows (more items than maxVisibleItems) and
    // by 8 px otherwise. For example, a widest item of 180 px among 30 items with 10 visible gives
    // 200, unless the box itself is wider.
    const int scrollBar = wordCombo_->count() > wordCombo_->maxVisibleItems() ? 20 : 8;
    wordCombo_->view()->setMinimumWidth(std::max(widest + scrollBar, wordCombo_->width()));
}

void KwicPage::OldKWICWordChange() { GetKwicClick(); }

void KwicPage::KwicUserWordEdited()
{
    QLineEdit* e = userWordEdit_;
    QString text = e->text();
    // A space is turned into an underscore.
    text.replace(' ', '_');
    // Brings the options up to date before CaseSensitive is read.
    session_.settings().collect();
    if (!session_.options().CaseSensitive)
        text = QString::fromStdString(engine::upperCase(text.toStdString())); // keeps ß
    // An unchanged text is left alone. setText would otherwise clear the edit's undo history for
    // nothing, and since setText emits no textEdited signal, this handler does not run again.
    if (text == e->text()) return;
    const int at = e->cursorPosition();
    e->setText(text);
    // setText moves the cursor to the end, so it is put back where the user was typing.
    e->setCursorPosition(at);
}

// ---------------------------------------------------------------- the search

engine::KwicRequest KwicPage::request(bool showProgress) const
{
    engine::KwicRequest request;
    request.List = currentList(*listCombo_);
    // The word comes from the edit for the User defined list, and from the word box otherwise.
    request.Word = request.List == KwicChoice::UserDefined ? userWordEdit_->text().toStdString() : current(wordCombo_);
    request.ShowProgress = showProgress;
    request.ParagraphMarks = host_.paragraphMarksShown();
    request.TextFields = session_.commandLine().textFields();
    request.Descriptions = session_.variableInfos();
    return request;
}

void KwicPage::GetKwicClick()
{
    platform::DbfTable* table = session_.table();
    // Nothing happens without a count, without an open table, or while the session is busy.
    if (!session_.counter() || !table || !table->isOpen() || session_.busy()) return;
    session_.settings().collect();
    const engine::Options options = session_.options();
    const engine::KwicRequest wanted = request(true);

    model_->setList(nullptr); // the list is rebuilt: the grid shows it again when done
    {
        const WaitCursor wait;
        // An engine failure is shown as an error message, and the grid is then set to whatever the
        // list holds.
        try {
            const std::unique_ptr<engine::DbfRecordSource> source = session_.caseSource();
            search_.BuildKwicList(options, *source, *session_.counter(), wanted);
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    model_->setList(&search_.List());
    // No record of an earlier list stays under it; the texts kept stay while
    // their table has not changed.
    clearRecordText();
    // The column widths are refit to the new list's contents.
    fitColumns();
    host_.showEditButton();
    host_.updateTableButtons();
    grid_->setFocus();
}

bool KwicPage::SearchForExport(int item)
{
    platform::DbfTable* table = session_.table();
    // An item outside the word box also returns false without searching.
    if (!session_.counter() || !table || !table->isOpen() || session_.busy() || item < 0 || item >= wordCombo_->count())
        return false;
    {
        // The word is chosen without signals, so choosing it starts no second search.
        const QSignalBlocker quiet(wordCombo_);
        wordCombo_->setCurrentIndex(item);
    }
    session_.settings().collect();
    const engine::Options options = session_.options();
    engine::KwicRequest wanted = request(false);
    // Always the Included list and the chosen word, without progress display, whatever the page
    // shows.
    wanted.List = KwicChoice::Included;
    wanted.Word = current(wordCombo_);
    model_->setList(nullptr);
    engine::KwicOutcome outcome = engine::KwicOutcome::NotRun;
    try {
        const std::unique_ptr<engine::DbfRecordSource> source = session_.caseSource();
        outcome = search_.BuildKwicList(options, *source, *session_.counter(), wanted);
    } catch (...) {
        model_->setList(&search_.List());
        throw;
    }
    model_->setList(&search_.List());
    // True only when the engine reports a completed search.
    return outcome == engine::KwicOutcome::Completed;
}

// ---------------------------------------------------------------- order and widths

void KwicPage::KWICSortChange()
{
    sortRows();
    grid_->setFocus();
}

void KwicPage::sortRows()
{
    // With zero or one row there is nothing to reorder.
    if (model_->rowCount() <= 1) return;
    const WaitCursor wait;
    // The engine's list is sorted in place by the chosen order number, by case number when no
    // order is chosen. The model is then told about the new order.
    search_.List().Sort(currentChoice(*sortCombo_, kByCaseNumber), session_.variableInfos());
    model_->rowsReordered();
}

void KwicPage::fitColumns()
{
    // The record number column and the keyword column fit their contents, with 4 px more for the
    // keyword. The variable columns from 4 on also fit their contents, and the two context columns
    // share what is left.
    grid_->resizeColumnToContents(0);
    grid_->resizeColumnToContents(2);
    grid_->setColumnWidth(2, grid_->columnWidth(2) + 4);
    for (int c = 4; c < model_->columnCount(); ++c) grid_->resizeColumnToContents(c);
    fitContextColumns();
}

void KwicPage::fitContextColumns()
{
    widgets::StringGrid* grid = grid_;
    const int columns = model_->columnCount();
    // With fewer than 4 columns there are no context columns to fit yet.
    if (columns < 4) return;
    // The width taken by everything but the contexts: the number and keyword columns with 4 px,
    // the row header when shown, 18 px for a vertical scroll bar when more rows exist than fit,
    // and each variable column with 2 px.
    int used = grid->columnWidth(0) + grid->columnWidth(2) + 4;
    if (grid->verticalHeader()->isVisible()) used += grid->verticalHeader()->width();
    const int visibleRows = grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize());
    if (visibleRows < model_->rowCount()) used += 18;
    for (int c = 4; c < columns; ++c) used += grid->columnWidth(c) + 2;
    // Never negative: a narrow window still shows a piece of each context.
    const int each = std::max(60, (gridPanel_->width() - used) / 2);
    grid->setColumnWidth(1, each);
    grid->setColumnWidth(3, each);
}

// ---------------------------------------------------------------- record text

std::string KwicPage::recordText(int row) const
{
    const engine::KwicList& list = search_.List();
    platform::DbfTable* table = session_.table();
    // The text is empty when there is no table, when the row is out of range, or when the table
    // cannot go to the row's record.
    if (!table || row < 0 || row >= list.RowCount() || !table->go(list.Row(row).RecNo)) return {};
    return engine::GetRecordText(*table, list.FieldName(row), session_.settings().options());
}

RecordTextKey KwicPage::recordTextKey(int row) const
{
    const engine::KwicList& list = search_.List();
    const platform::DbfTable* table = session_.table();
    const engine::Options& o = session_.settings().options();
    // A text is identified by its table, the table's change stamp, the record number, the field
    // and the options that shape it.
    RecordTextKey key;
    key.table = table;
    // A record being edited is read anew every time.
    key.tableStamp = table && table->state() == platform::DbfState::Browse ? table->changeStamp() : 0;
    key.recNo = list.RecNo(row);
    key.field = list.FieldName(row);
    // The options that change the text of a coded document.
    key.shaping = std::string(o.CodedOnly ? "1" : "0") + (o.KeepCodedSegments ? "1" : "0") + o.CodeList;
    return key;
}

void KwicPage::KwicGridSelectCell(int row)
{
    QPlainTextEdit* memo = recordText_;
    if (!recordTextShown_) return;
    // With no list, or a row outside it, the box shows the empty document.
    if (!model_->list() || row < 0 || row >= model_->rowCount()) {
        clearRecordText();
        return;
    }
    try {
        const engine::KwicList& list = search_.List();
        // Column 2 holds the keyword.
        const std::string keyword = list.Cell(2, row);
        showText(row, keyword);
        const RecordTextDocument& shown = *shown_;
        // The row's own occurrence selected and brought into view (the first
        // mark when the text no longer has the keyword where the search found it).
        int start = -1, end = -1;
        const std::optional<engine::TextRange> at = list.Occurrence(row);
        // Only the keyword's first word is checked at the offset the search found. For example,
        // "new york" is checked as "new".
        const std::string_view head = std::string_view(keyword).substr(0, keyword.find(' '));
        const std::string_view text = shown.text();
        // (A text changed since the search may have become shorter.)
        if (at && !head.empty() && at->start <= text.size() && text.substr(at->start, head.size()) == head) {
            // The offsets into the text are turned into positions in the shown document.
            start = shown.position(at->start);
            end = shown.position(at->start + at->length);
        } else {
            int first = 0;
            // The whole document is searched, and first receives the position where the slice
            // starts.
            const QString all = shown.plainSlice(0, std::numeric_limits<int>::max(), first);
            if (const QRegularExpressionMatch m = shown.marks.pattern.match(all); m.hasMatch()) {
                start = first + static_cast<int>(m.capturedStart());
                end = first + static_cast<int>(m.capturedEnd());
            }
        }
        // When neither the occurrence nor any mark is found, the cursor is left as it was.
        if (start >= 0) {
            QTextCursor c(memo->document());
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            memo->setTextCursor(c);
            // The selection is centred so the occurrence is seen with context above and below.
            memo->centerCursor();
        }
        showMarks();
    } catch (...) {
        clearRecordText(); // the list stays usable without the record text
    }
}

void KwicPage::clearRecordText()
{
    // The marks go and shown_ is cleared, so showMarks does nothing until a text is shown again.
    // The cached documents stay in texts_.
    recordText_->setExtraSelections({});
    shown_ = nullptr;
    recordText_->setDocument(emptyText_);
}

void KwicPage::showText(int row, const std::string& keyword)
{
    QPlainTextEdit* memo = recordText_;
    // The text of the case when it was shown lately and its table has not changed since.
    const RecordTextKey key = recordTextKey(row);
    const auto same = [&](const std::unique_ptr<RecordTextDocument>& t) {
        // A key with stamp 0, a record being edited, never matches, so its text is read anew.
        return key.tableStamp != 0 && t->key() == key;
    };
    auto it = std::find_if(texts_.begin(), texts_.end(), same);
    if (it != texts_.end()) {
        // The hit moves to the front and the others keep their order. For example, [A, B, C] with
        // a hit on C becomes [C, A, B].
        std::rotate(texts_.begin(), it, it + 1);
        it = texts_.begin();
    } else {
        // Texts read before the table changed are never shown again: they go
        // before the new text is read; of the others, the ones shown last
        // stay while together with the new one they hold little enough.
        const auto keep = [&](std::vector<std::unique_ptr<RecordTextDocument>> kept) {
            // If the shown document is among those dropped, the box first switches to the empty
            // document. Otherwise it would keep showing a document that is destroyed when texts_
            // is replaced.
            if (shown_ && std::none_of(kept.begin(), kept.end(), [&](const auto& t) { return t.get() == shown_; })) {
                memo->setExtraSelections({});
                shown_ = nullptr;
                memo->setDocument(emptyText_);
            }
            texts_ = std::move(kept);
        };
        std::vector<std::unique_ptr<RecordTextDocument>> current;
        // Only texts of the same table at the same change stamp stay.
        for (auto& t : texts_)
            if (t->key().table == key.table && t->key().tableStamp == key.tableStamp) current.push_back(std::move(t));
        keep(std::move(current));
        std::string text = recordText(row);
        std::size_t held = text.size() * 3; // the text and the document's copy in UTF-16
        std::vector<std::unique_ptr<RecordTextDocument>> kept;
        for (auto& t : texts_) {
            // The older texts are kept in order until one would make three texts or pass
            // kTextsHeld, and that one and every text after it go. For example, a new 10 MB text
            // with older texts of 30 MB and 30 MB keeps only the first (40 MB), since the second
            // would make 70 MB.
            if (kept.size() + 1 >= kTextsKept || held + t->bytesHeld() > kTextsHeld) break;
            held += t->bytesHeld();
            kept.push_back(std::move(t));
        }
        keep(std::move(kept));
        // The new text goes to the front, its document parented to the text box.
        texts_.insert(texts_.begin(), std::make_unique<RecordTextDocument>(key, std::move(text), memo->font(), memo));
        it = texts_.begin();
    }
    RecordTextDocument& shown = **it;
    if (&shown != shown_) {
        memo->setExtraSelections({});
        // With shown_ cleared, a scroll signal raised by setDocument finds no document to mark.
        shown_ = nullptr; // no marks of the text before while the new one is set
        memo->setDocument(shown.document());
        shown_ = &shown;
        // The range is reset so showMarks marks the new document.
        shown.marks.range = {-1, -1};
    }
    // The same keyword with a valid pattern keeps the marks already built.
    if (shown.marks.keyword == keyword && shown.marks.pattern.isValid()) return;
    // The keyword wherever it stands as a whole word, in any case.
    QString pattern = QRegularExpression::escape(QString::fromStdString(keyword));
    pattern.replace("\\ ", "\\s+");
    shown.marks.pattern =
        QRegularExpression("(?<!\\w)" + pattern + "(?!\\w)",
                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    shown.marks.keyword = keyword;
    shown.marks.range = {-1, -1};
}

void KwicPage::showMarks()
{
    QPlainTextEdit* memo = recordText_;
    if (!shown_ || memo->document() != shown_->document()) return;
    RecordTextDocument& shown = *shown_;
    // The part in view and as much again on either side, at least 2,000 characters.
    const QRect view = memo->viewport()->rect();
    // The document positions at the top left and the bottom right of the viewport bound the part
    // in view.
    const int first = memo->cursorForPosition(view.topLeft()).position();
    const int last = memo->cursorForPosition(view.bottomRight()).position();
    const int margin = last - first + 2000;
    // For example, positions 1000 to 3000 in view give a margin of 4000 and the range {0, 7000}.
    const std::pair<int, int> range{std::max(0, first - margin), last + margin};
    // Scrolling within the same range leaves the marks as they are.
    if (range == shown.marks.range) return;
    shown.marks.range = range;
    QTextCharFormat mark; // bold, black on yellow
    mark.setFontWeight(QFont::Bold);
    mark.setForeground(Qt::black);
    mark.setBackground(Qt::yellow);
    QList<QTextEdit::ExtraSelection> marks;
    // The text of the range and a stretch after it, for a mark that begins
    // inside the range and ends beyond it.
    int start = 0;
    // start receives the position where the slice begins. The match begins at range.first, which
    // is translated into an offset in the slice.
    const QString part = shown.plainSlice(range.first, range.second + kMarkReach, start);
    for (auto it = shown.marks.pattern.globalMatch(part, range.first - start); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Matches are in order, so the first that begins at or after the range's end ends the
        // scan.
        if (start + m.capturedStart() >= range.second) break;
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(shown.document());
        s.cursor.setPosition(start + static_cast<int>(m.capturedStart()));
        s.cursor.setPosition(start + static_cast<int>(m.capturedEnd()), QTextCursor::KeepAnchor);
        s.format = mark;
        marks.push_back(s);
    }
    memo->setExtraSelections(marks);
}

// ---------------------------------------------------------------- the report

RecordContext ContextFromRecord(const std::string& text, const std::string& keyword, const std::string& after,
                                KwicDelimiter delimiter)
{
    const long found = engine::FindPattern(keyword, after, text);
    if (found < 0) return {}; // not in this text: the caller keeps the list's own context
    const std::size_t c = static_cast<std::size_t>(found);
    // e is clamped to the text size, so the keyword's end never passes the text.
    const std::size_t e = std::min(text.size(), c + keyword.size());
    std::string_view delims;
    switch (delimiter) {
    case KwicDelimiter::None:
    // None and Paragraph both stop at NUL, line feed and carriage return. The length is given
    // explicitly because the first delimiter is a NUL.
    case KwicDelimiter::Paragraph: delims = std::string_view("\0\n\r", 3); break;
    case KwicDelimiter::Sentences: delims = std::string_view("\0\n\r!.?", 6); break;
    case KwicDelimiter::UserDefined: delims = std::string_view("\0/", 2); break;
    // With no delimiters the scans are skipped, and before and after stay empty.
    case KwicDelimiter::WordWindow: break; // a window of words: no scan
    }
    const auto isDelim = [&](std::size_t i) { return delims.find(text[i]) != std::string_view::npos; };
    const auto isMark = [&](std::size_t i) { return text[i] == '!' || text[i] == '.' || text[i] == '?'; };
    const auto isBreak = [&](std::size_t i) {
        return i >= text.size() || text[i] == '\0' || text[i] == '\n' || text[i] == '\r' || text[i] == ' ';
    };
    // True when the character `back` places before i is a space.
    const auto isBlank = [&](std::size_t i, std::size_t back) { return i >= back && text[i - back] == ' '; };
    const bool sentences = delimiter == KwicDelimiter::Sentences;
    // The scans widen [c, e) to the left and to the right until each meets a delimiter that
    // counts.
    std::size_t start = c, end = e; // [start, c) before, [e, end) after
    if (!delims.empty()) {
        while (start > 0) {
            if (isDelim(start - 1)) {
                // A mark inside a word ("3.5") or after a one-letter word ("J.") is no sentence end.
                if (!(sentences && isMark(start - 1) && (!isBreak(start) || isBlank(start - 1, 2)))) break;
            }
            --start;
        }
        while (end < text.size()) {
            if (isDelim(end)) {
                // Nor one after a two-letter word ("Mr.").
                if (!(sentences && isMark(end) && (!isBreak(end + 1) || isBlank(end, 3)))) break;
            }
            ++end;
        }
        // A closing mark belongs to the sentence. For example, with "It rained. Then" the after
        // text ends with the full stop.
        if (sentences && end < text.size() && isMark(end)) ++end;
    }
    RecordContext r;
    r.found = true;
    r.before = text.substr(start, c - start);
    // A single leading space is dropped from the before text.
    if (!r.before.empty() && r.before.front() == ' ') r.before.erase(0, 1);
    r.after = text.substr(e, end - e);
    return r;
}

void KwicPage::WriteReport(ReportWindow& report)
{
    const engine::KwicList& list = search_.List();
    const int rows = list.RowCount();
    const KwicDelimiter delimiter = currentChoice(*delimiterCombo_, KwicDelimiter::None);
    engine::RunView* meter = session_.runControl().view();
    report.ClearText();
    for (int r = 0; r < rows; ++r) {
        // The meter shows the share of rows written. For example, the 200th of 400 rows shows 50.
        if (meter) meter->showMeter(true, static_cast<int>(std::nearbyint(100.0 * (r + 1) / rows)));
        report.AddText("", 100);
        std::string header = "[Case #" + list.Cell(0, r);
        // The header holds the case number, then each variable column as "name = value".
        for (int c = 4; c < list.ColumnCount(); ++c) header += "  " + list.Header(c) + " = " + list.Cell(c, r);
        report.AppendText(header + "]", 1);
        report.AddText("", 300);
        const engine::KwicRow& row = list.Row(r);
        // Long contexts are taken again from the row's own text field; where
        // the keyword is not found there, the list's own context stays.
        RecordContext context;
        // Only when either stored context is longer than 230 characters is the record text read
        // again.
        if (characters(row.Before) > 230 || characters(row.After) > 230)
            context = ContextFromRecord(recordText(r), row.Keyword, row.After, delimiter);
        if (!context.found) {
            if (!row.Before.empty()) report.AppendText(row.Before + " ", 2);
            report.AppendText(row.Keyword, 3);
            if (!row.After.empty()) {
                // An after text that starts with , . : ; or ? follows the keyword without a space.
                const bool tight = std::string_view(",.:;?").find(row.After.front()) != std::string_view::npos;
                report.AppendText((tight ? "" : " ") + row.After, 2);
            }
        } else {
            // Each occurrence stays on one line of the report.
            const bool marks = search_.Context.paragraphMarks;
            context.before = engine::ShowParagraphMarks(context.before, marks);
            context.after = engine::ShowParagraphMarks(context.after, marks);
            // A before text of one character or less is left out.
            if (characters(context.before) > 1) report.AppendText(context.before, 2);
            report.AppendText(row.Keyword, 3);
            report.AppendText(context.after, 2);
        }
        report.AddText("", 300);
    }
    if (meter) meter->showMeter(false, 0);
}

void KwicPage::ReportBTNClick()
{
    // The report is written under a wait cursor and then shown modally.
    ReportWindow report(host_.hostWindow());
    {
        const WaitCursor wait;
        WriteReport(report);
    }
    platform::prompter().runModal(report);
}

void KwicPage::ContextDelimitorChange()
{
    // updateButtons enables the button again while there are rows.
    reportButton_->setEnabled(false);
    KwicWindow& window = windowSettings();
    engine::Options& o = session_.options();
    // The window starts from the current word count and sentence setting. It is shown only for the
    // word window, but its choice is always copied back into both pairs of options.
    window.setChoice({o.NbWords, o.WithinSentence});
    if (currentChoice(*delimiterCombo_, KwicDelimiter::None) == KwicDelimiter::WordWindow)
        platform::prompter().runModal(window);
    const KwicWindow::Choice chosen = window.choice();
    o.NbWords = chosen.words;
    o.WithinSentence = chosen.withinSentence;
    o.KwicWindowWords = o.NbWords;
    o.KwicWithinSentence = o.WithinSentence;
}

void KwicPage::printList()
{
    // The title names the last keyword searched and the sort order's caption.
    const std::string title = "Key-Word-in-context for " + search_.KwicKeyword + " sorted by " + sortCaption();
    host_.printSave().PrintTheGrid(title, table(), KwicGridPrintSettings());
}

void KwicPage::saveList() { SaveGridToDisk(host_.forms(), "Save KWIC list", table()); }

// ---------------------------------------------------------------- entries

void KwicPage::chooseList(KwicChoice list)
{
    // Through the options model, which shows it without the list's own handler.
    session_.optionsModel().set(&engine::Options::KWICList, static_cast<int>(list));
}

void KwicPage::bringToFront()
{
    // When showPage returns false, the word box is refilled here.
    if (!host_.showPage(page_)) KWICListChange();
}

void KwicPage::ShowKeyword(const std::string& Word, KwicChoice list)
{
    chooseList(list);
    bringToFront();
    // Only an exact, case-sensitive match in the word box is searched for. An absent word leaves
    // the page as it is.
    const int at = wordCombo_->findText(QString::fromStdString(Word), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) return;
    {
        const QSignalBlocker quiet(wordCombo_);
        // The word is chosen without signals, and the search is then started once, explicitly.
        wordCombo_->setCurrentIndex(at);
    }
    GetKwicClick();
}

void KwicPage::ShowLeftoverOrUserWord(const std::string& Word)
{
    ShowKeyword(Word, KwicChoice::Leftover);
    // The word was found in the Leftover list and searched. Otherwise the page falls back to the
    // User defined list, with the word normalized as if typed, and searches again.
    if (current(wordCombo_) == Word && currentList(*listCombo_) == KwicChoice::Leftover) return;
    chooseList(KwicChoice::UserDefined);
    // chooseList does not run the list's handler, so it is called here to show the user word box.
    KWICListChange();
    userWordEdit_->setText(QString::fromStdString(Word));
    KwicUserWordEdited();
    GetKwicClick();
}

void KwicPage::showUserWord(const std::string& Word)
{
    chooseList(KwicChoice::UserDefined);
    bringToFront(); // the user word box shows
    userWordEdit_->setText(QString::fromStdString(Word));
    GetKwicClick();
}

void KwicPage::setUserWord(const std::string& Word)
{
    chooseList(KwicChoice::UserDefined);
    userWordEdit_->setText(QString::fromStdString(Word));
    KwicUserWordEdited();
}

void KwicPage::searchUserWord()
{
    chooseList(KwicChoice::UserDefined);
    KWICListChange();
    GetKwicClick();
}

void KwicPage::showFrequencyWord(const std::string& Word, FrequencyShow shown)
{
    if (!session_.counter()) return;
    // The All case picks Included when the word is in the keyword list, and Leftover otherwise.
    KwicChoice list = KwicChoice::Included;
    switch (shown) {
    case FrequencyShow::Included: list = KwicChoice::Included; break;
    case FrequencyShow::Leftover: list = KwicChoice::Leftover; break;
    case FrequencyShow::All:
        list = session_.counter()->KeywordList.IndexOf(Word) >= 0 ? KwicChoice::Included : KwicChoice::Leftover;
        break;
    }
    ShowKeyword(Word, list);
}

// ---------------------------------------------------------------- what others read

std::vector<std::string> KwicPage::includedKeywords()
{
    // The page is switched to the Included list so that the word box holds the included keywords
    // to read.
    chooseList(KwicChoice::Included);
    KWICListChange();
    std::vector<std::string> words;
    for (int i = 0; i < wordCombo_->count(); ++i) words.push_back(wordCombo_->itemText(i).toStdString());
    return words;
}

const QAbstractItemModel& KwicPage::table() const { return *grid_->model(); }

// The grid is taken to have rows when the first cell of its model holds text.
bool KwicPage::hasRows() const { return !table().index(0, 0).data().toString().isEmpty(); }

int KwicPage::currentRow() const { return grid_->currentIndex().row(); }

std::string KwicPage::chosenKeyword() const
{
    return currentList(*listCombo_) == KwicChoice::Included ? current(wordCombo_) : std::string();
}

std::string KwicPage::sortCaption() const { return current(sortCombo_); }

void KwicPage::showGrid(bool shown) { grid_->setVisible(shown); }

} // namespace app
