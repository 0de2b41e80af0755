/*
 * Builds the non-modal drag-and-drop dictionary editor: a category tree on the left, a word table
 * on the right, a strip of tool buttons above, and OK, Cancel and a status bar below. The table is
 * filled from one of the host's word tables, its phrase table, or a dictionary file. Words dragged
 * onto a tree node, or moved with the arrow button, become pending moves in PendingMoves, and the
 * filter model hides them until they are undone or applied. OK writes the pending moves through a
 * DictionaryMoveSink, removes the applied words from the table and closes; Cancel discards them.
 * The window's placement is kept in the session's configuration file.
 */
#include "app/dictionary/DragDictDialog.h"
#include "app/common/ComboChoice.h"
#include "app/common/DialogResult.h"
#include "session/Choices.h"
#include "widgets/WaitCursor.h"

#include "app/common/Help.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "engine/Dictionary.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "session/Session.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/StringGrid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

using namespace session;
using namespace widgets;

namespace fs = std::filesystem;

namespace app {

// Helpers of this file.
namespace {

// MIME type of the dragged rows. Its data is the address of the dialog the drag started in, and
// dragEvent accepts a drop only when that address is its own.
constexpr const char* kRowsMime = "application/x-lexitrak-dragdict-rows";
constexpr const char* kPlacement = "DragDictDlg"; // the section of the ".CFG" file

// Short conversion helper for the many std::string to QString calls below.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Column 0 of the selected rows on the button-shadow colour with the
// highlighted-text colour.
class FirstColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the Highlight role is changed, and only for column 0; the other columns of a selected
    // row keep the normal highlight.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0 && (option->state & QStyle::State_Selected))
            option->palette.setColor(QPalette::Highlight, option->palette.color(QPalette::Dark));
    }
};

} // namespace

// The word table: a header and rows of texts.
class WordTableModel : public QAbstractTableModel {
public:
    // owner_ is used only as the identity written into the drag data.
    explicit WordTableModel(const DragDictDialog* owner, QObject* parent) : QAbstractTableModel(parent), owner_(owner)
    {
    }

    // Header, rows and the path-view flag are replaced in a single model reset, so the proxy and
    // the view re-read everything.
    void reset(QStringList header, std::vector<QStringList> rows, bool pathView)
    {
        beginResetModel();
        header_ = std::move(header);
        rows_ = std::move(rows);
        pathView_ = pathView;
        endResetModel();
    }
    // Removes the rows whose word is in `words`.
    void removeWords(const std::unordered_set<std::string>& words)
    {
        beginResetModel();
        // Matching is exact on the column 0 text, and rows with no cells are never removed.
        std::erase_if(rows_, [&](const QStringList& r) { return !r.isEmpty() && words.count(r[0].toStdString()); });
        endResetModel();
    }
    // A column past the header, or past a short row, reads as an empty string.
    QString header(int column) const { return column < header_.size() ? header_[column] : QString(); }
    QString cell(int column, int row) const
    {
        // `row` must index rows_; only the column is range-checked.
        const QStringList& r = rows_[static_cast<std::size_t>(row)];
        return column < r.size() ? r[column] : QString();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: no index has child rows.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(header_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        if (role == Qt::DisplayRole) return cell(index.column(), index.row());
        if (role == Qt::TextAlignmentRole) {
            // Column 0 is left-aligned, and so is column 1 in path view (the "Path" column of a
            // dictionary file). Every other column is centred.
            const bool left = index.column() == 0 || (index.column() == 1 && pathView_);
            return int((left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return header(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every cell can start a drag; the view drags its selected rows.
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {kRowsMime}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // The rows travel by the editor's selection; the payload names the editor.
        auto* mime = new QMimeData;
        QStringList words;
        // Only column 0 indexes add a word, so a row selected across several columns contributes
        // its word once.
        for (const QModelIndex& i : indexes)
            if (i.column() == 0) words << cell(0, i.row());
        mime->setData(kRowsMime, QByteArray::number(reinterpret_cast<quintptr>(owner_)));
        mime->setText(words.join('\n'));
        return mime;
    }
    // Offering copy only means the view never removes dragged rows itself. Rows are hidden through
    // PendingMoves and the filter.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    const DragDictDialog* owner_;
    QStringList header_;
    std::vector<QStringList> rows_;
    bool pathView_ = false;
};

// The rows shown: those whose word has no pending move, in the order of the
// column last clicked.
class WordTableFilter : public QSortFilterProxyModel {
public:
    WordTableFilter(const PendingMoveList& pending, QObject* parent) : QSortFilterProxyModel(parent), pending_(pending)
    {
    }
    // Re-runs filterAcceptsRow on every row after PendingMoves changes; the proxy cannot notice
    // such a change on its own.
    void refilter() { invalidateRowsFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const auto* table = static_cast<const WordTableModel*>(sourceModel());
        // A row is hidden while its word has a pending move.
        return !pending_.IsPending(table->cell(0, row).toStdString());
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override
    {
        const auto* table = static_cast<const WordTableModel*>(sourceModel());
        const int column = a.column();
        // The order is decided by CompareCells, which is given the column and its header text as
        // well as the two cells.
        return CompareCells(table->cell(column, a.row()).toStdString(), table->cell(column, b.row()).toStdString(),
                            column, table->header(column).toStdString()) < 0;
    }

private:
    // Refers to the dialog's PendingMoves, which is a member of the dialog, the filter's parent.
    const PendingMoveList& pending_;
};

bool WordGridDragEnabled(int show, bool forceInclude, bool dictionaryActive, bool lockInclusion, bool lockExclusion)
{
    // When both locks are set, dragging is off. Otherwise dragging is off only when show is 1,
    // forceInclude is false and a dictionary is active; show 0 gives true.
    if (lockInclusion && lockExclusion) return false;
    return !(show == 1 && !forceInclude && dictionaryActive);
}

// ---------------------------------------------------------------- the window

DragDictDialog::DragDictDialog(session::Session& session, DragDictHost& host, QWidget* parent)
    : QDialog(parent), session_(session), host_(host)
{
    // The same name is used as the placement section of the configuration file.
    setObjectName("DragDictDlg");
    setWindowTitle("Drag and drop dictionary editor");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    buildWindow();
}

DragDictDialog::~DragDictDialog() = default;

void DragDictDialog::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    // The panel over the tree and the table: Undo and Add on the left, the
    // move button over the splitter and the source list beside it.
    toolPanel = new QWidget(this);
    toolPanel->setObjectName("toolPanel");
    // The tool buttons have a fixed size and no layout; placeToolButtons positions them absolutely
    // inside toolPanel.
    const auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(toolPanel);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(false);
        b->setFixedSize(34, 26);
        return b;
    };
    // Undo starts disabled and is enabled by the first move.
    undoButton = tool("UndoBtn", "\u21B6", "Undo");
    undoButton->setEnabled(false);
    addButton = tool("AddCat", "+", "Add word or category");
    moveButton = tool("MoveToDict", "\u25C0", "Move to list");
    sourceCombo = new QComboBox(toolPanel);
    sourceCombo->setObjectName("LoadWhat");
    addChoices<Source>(*sourceCombo, {{"All words", AllWords},
                                      {"Included words", IncludedWords},
                                      {"Leftover words", LeftoverWords},
                                      {"Phrases", Phrases},
                                      {"Dictionary file", DictionaryFile}});
    sourceCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // This must come after addChoices, because SetPhraseFinder looks up the item by the Phrases
    // index.
    SetPhraseFinder({}); // "Phrases" waits for the phrase finder
    // Holds the 26-pixel buttons that are placed at y 2.
    toolPanel->setFixedHeight(30);
    layout->addWidget(toolPanel);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter1");
    categoryTree = new CheckOutlineControl(splitter);
    categoryTree->setObjectName("AllCat");
    categoryTree->SetStyle(TOutlineType::otOwnerDraw); // rows of a fixed height, drawn the standard way
    categoryTree->SetItemHeight(20);
    // Full node paths are joined with "\\". showCategoryHint and selectNode both build and compare
    // paths with this separator.
    categoryTree->SetItemSeparator("\\");
    // Drops onto the tree reach dragEvent through this event filter on its viewport.
    categoryTree->viewport()->setAcceptDrops(true);
    categoryTree->viewport()->installEventFilter(this);
    // The exclusion list has a picture of its own.
    categoryTree->OnGetBitmap = [this](TOutlineNodePlus& node, TOutlineBitmap, QPixmap& bitmap) {
        // Only the top-level node named kExclusionNode gets the picture; every other node keeps
        // its usual bitmap.
        if (node.Text() != kExclusionNode || node.Parent() != &categoryTree->RootNode()) return;
        // The picture is drawn once and reused for every paint.
        static const QPixmap excluded = [] {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(176, 0, 0), 2));
            painter.drawEllipse(QRectF(2, 2, 12, 12));
            painter.drawLine(QPointF(4.5, 11.5), QPointF(11.5, 4.5));
            return p;
        }();
        bitmap = excluded;
    };

    table_ = new WordTableModel(this, this);
    // The filter reads PendingMoves by reference, so it must be refiltered after every change to
    // it.
    shown_ = new WordTableFilter(PendingMoves, this);
    shown_->setSourceModel(table_);
    wordGrid = new QTableView(splitter);
    wordGrid->setObjectName("WGrid");
    wordGrid->setModel(shown_);
    wordGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    wordGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    wordGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wordGrid->setDragEnabled(true);
    wordGrid->setDragDropMode(QAbstractItemView::DragOnly);
    wordGrid->setDefaultDropAction(Qt::CopyAction);
    wordGrid->setSortingEnabled(true);
    // Column -1 keeps the rows in the order the source gave them.
    wordGrid->sortByColumn(-1, Qt::AscendingOrder); // the source's order until a header is clicked
    wordGrid->setItemDelegate(new FirstColumnDelegate(wordGrid));
    wordGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height, a few pixels above the font height.
    wordGrid->verticalHeader()->setDefaultSectionSize(wordGrid->fontMetrics().height() + 6);
    wordGrid->verticalHeader()->hide();
    // Sizing to contents measures at most 200 rows.
    wordGrid->horizontalHeader()->setResizeContentsPrecision(200);
    QFont bold = wordGrid->horizontalHeader()->font();
    bold.setBold(true);
    wordGrid->horizontalHeader()->setFont(bold);
    wordGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->addWidget(categoryTree);
    splitter->addWidget(wordGrid);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    // Neither side can be dragged or shrunk away: the tree keeps room for its
    // categories, the grid for a word column and a count beside it.
    splitter->setChildrenCollapsible(false);
    categoryTree->setMinimumSize(180, 200);
    wordGrid->setMinimumSize(280, 200);
    layout->addWidget(splitter, 1);

    wordMenu = new QMenu(wordGrid);
    wordMenu->setObjectName("wordMenu");
    kwicAction = wordMenu->addAction("Keyword in context");
    kwicAction->setObjectName("kwicAction");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("okButton");
    okButton->setToolTip("Save changes and close dialog");
    okButton->setDefault(true);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");
    cancelButton->setToolTip("Close dialog without any change");
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    statusBar = new QStatusBar(this);
    statusBar->setObjectName("statusBar");
    statusBar->setSizeGripEnabled(true);
    layout->addWidget(statusBar);

    connect(undoButton, &QToolButton::clicked, this, &DragDictDialog::undo);
    connect(addButton, &QToolButton::clicked, this, &DragDictDialog::addWordOrCategory);
    connect(moveButton, &QToolButton::clicked, this, &DragDictDialog::moveSelected);
    connect(sourceCombo, &QComboBox::activated, this, &DragDictDialog::sourceChosen);
    connect(okButton, &QPushButton::clicked, this, &DragDictDialog::okClick);
    connect(cancelButton, &QPushButton::clicked, this, &DragDictDialog::cancelClick);
    connect(kwicAction, &QAction::triggered, this, &DragDictDialog::showKwic);
    // The word under the menu is the current row: none, no command.
    connect(wordMenu, &QMenu::aboutToShow, this, [this] { kwicAction->setEnabled(!currentWord().empty()); });
    connect(wordGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { wordMenu->popup(wordGrid->viewport()->mapToGlobal(at)); });
    // Changing the current row updates the definitions window through wordChosen.
    connect(wordGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DragDictDialog::wordChosen);
    connect(categoryTree, &OutlineControl::clicked, this, &DragDictDialog::showCategoryHint);
    // Moving the splitter re-centres the move button over the handle.
    connect(splitter, &QSplitter::splitterMoved, this, &DragDictDialog::placeToolButtons);
    // F1 opens the help topic for this editor.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { showHelp(help::DragDropEditor); });
}

void DragDictDialog::SetPhraseFinder(std::function<void()> findPhrases)
{
    findPhrases_ = std::move(findPhrases);
    auto* items = qobject_cast<QStandardItemModel*>(sourceCombo->model());
    // The lookup is guarded in case the combo's model is not a QStandardItemModel.
    if (QStandardItem* item = items ? items->item(Phrases) : nullptr) {
        // The choice is enabled again, and its row shown again, as soon as a finder is given.
        item->setEnabled(static_cast<bool>(findPhrases_));
    }
    // Without a phrase finder the choice is not offered.
    if (auto* list = qobject_cast<QListView*>(sourceCombo->view())) list->setRowHidden(Phrases, !findPhrases_);
}

// ---------------------------------------------------------------- opening

DragDictDialog::Source DragDictDialog::source() const { return currentChoice(*sourceCombo, AllWords); }

void DragDictDialog::OpenFor(const QAbstractItemModel& grid, Source source)
{
    // The source choice is set only while the window is hidden; an open window keeps the user's
    // choice while `grid` is reloaded. Blocking signals keeps sourceChosen from loading a second
    // table.
    if (!isVisible()) {
        const QSignalBlocker quiet(sourceCombo);
        setCurrentChoice(*sourceCombo, source);
    }
    loadTable(grid);
    show();
    raise();
    activateWindow();
}

void DragDictDialog::activated()
{
    // The undo steps go on from the newest pending step: nothing to reset.
    undoButton->setEnabled(!PendingMoves.empty());
    updateUndoHint();
}

bool DragDictDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) activated();
    return QDialog::event(event);
}

// ---------------------------------------------------------------- the tree and the table

void DragDictDialog::loadDictionary()
{
    const DictionaryLocks& locks = host_.dictionaryInfo().locks;
    foundation::OutlineModel dictionary;
    bool read = false;
    const std::string name = host_.dictionaryName();
    // With Inclusion locked, or no dictionary name, the tree gets no dictionary categories. An
    // empty string from ReadDictionaryFile means the read succeeded.
    if (!locks.Inclusion && !name.empty()) {
        const fs::path file = platform::folders::resolveNoCase(name);
        std::error_code ec;
        // A missing or unreadable file gives a tree without categories.
        read = fs::is_regular_file(file, ec) && ReadDictionaryFile(file, dictionary).empty();
    }
    BuildCategoryTree(*categoryTree, read ? &dictionary : nullptr, locks.Inclusion, locks.Exclusion);
}

void DragDictDialog::loadTable(const QAbstractItemModel& source)
{
    const WaitCursor wait;
    // The tree is rebuilt first because RowsToCopy checks the words against it.
    loadDictionary();
    const int columns = source.columnCount();
    const int rows = source.rowCount();
    QStringList header;
    for (int c = 0; c < columns; ++c) header << source.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) words.push_back(source.index(r, 0).data().toString().toStdString());
    std::vector<QStringList> copied;
    // RowsToCopy gives the source row numbers to copy; each chosen row is copied with all its
    // columns.
    for (const int r : RowsToCopy(words, *categoryTree)) {
        QStringList row;
        for (int c = 0; c < columns; ++c) row << source.index(r, c).data().toString();
        copied.push_back(std::move(row));
    }
    // The sort is reset so the fresh rows appear in source order.
    wordGrid->sortByColumn(-1, Qt::AscendingOrder);
    table_->reset(std::move(header), std::move(copied), false);
    fitColumns();
}

void DragDictDialog::fitColumns()
{
    wordGrid->resizeColumnsToContents();
    // The word column is capped at half the viewport width, but the cap is never below 40: a 500
    // wide viewport caps it at 250, a 60 wide one at 40.
    const int half = std::max(40, wordGrid->viewport()->width() / 2);
    if (wordGrid->columnWidth(0) > half) wordGrid->setColumnWidth(0, half);
}

void DragDictDialog::openDictionaryFile()
{
    const std::string start = host_.dictionaryName();
    // The file dialog starts in the folder of the current dictionary, or with no folder when there
    // is none.
    const auto name = platform::prompter().openFile(
        "Open", start.empty() ? std::string() : platform::folders::resolveNoCase(start).parent_path().string(),
        "Categorization list (*.CAT *.cat *.SUB *.sub)");
    if (!name) return;
    foundation::OutlineModel dictionary;
    // On a read error the message is shown and the table is left as it was.
    if (const std::string problem = ReadDictionaryFile(*name, dictionary); !problem.empty()) {
        platform::prompter().error(problem);
        return;
    }
    const WaitCursor wait;
    std::vector<QStringList> rows;
    for (const WordPathRow& r : DictionaryWordRows(dictionary)) rows.push_back({qs(r.word), qs(r.path)});
    wordGrid->sortByColumn(-1, Qt::AscendingOrder);
    // Path view, so the "Path" column is left-aligned.
    table_->reset({"Word", "Path"}, std::move(rows), true);
    fitColumns();
}

void DragDictDialog::sourceChosen()
{
    const Source chosen = source();
    if (chosen == DictionaryFile) {
        openDictionaryFile();
        return;
    }
    if (chosen == Phrases) {
        if (!findPhrases_) return;
        const QAbstractItemModel* phrases = &host_.phraseTable();
        // Phrases are searched for only when the phrase table is empty or the second column of its
        // first row is empty.
        if (phrases->rowCount() == 0 || phrases->index(0, 1).data().toString().isEmpty()) findPhrases_();
        loadTable(host_.phraseTable());
        return;
    }
    // The word lists are the frequency table's display choices.
    static_assert(AllWords == static_cast<int>(FrequencyShow::All) &&
                  IncludedWords == static_cast<int>(FrequencyShow::Included) &&
                  LeftoverWords == static_cast<int>(FrequencyShow::Leftover));
    // The static_assert above guarantees that this cast maps each word choice onto the matching
    // FrequencyShow.
    loadTable(host_.wordTable(static_cast<FrequencyShow>(chosen)));
}

// ---------------------------------------------------------------- moves

void DragDictDialog::moveSelected()
{
    // Tree items are numbered from 1, and 0 means no item; moving needs both a selected category
    // and selected rows.
    const int item = categoryTree->ItemCount() > 0 ? categoryTree->SelectedItem() : 0;
    QModelIndexList selected = wordGrid->selectionModel()->selectedRows(0);
    if (item <= 0 || selected.isEmpty()) {
        statusBar->showMessage(" Select the words to move, and the category to move them to.");
        return;
    }
    const std::string target = MoveTarget(categoryTree->Items(item));
    // The words go to Move in descending row order, last row first.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    std::vector<std::string> words;
    for (const QModelIndex& i : selected) words.push_back(i.data().toString().toStdString());
    // Move returns how many words it took. With 0, nothing in the view changes.
    if (PendingMoves.Move(words, target) == 0) return;
    wordGrid->clearSelection();
    shown_->refilter();
    undoButton->setEnabled(true);
    updateUndoHint();
}

void DragDictDialog::undo()
{
    // A step of 0 means there was nothing to undo. lastWord is the word whose row is made current
    // again.
    const PendingMoveList::Undone undone = PendingMoves.Undo();
    if (undone.step == 0) return;
    shown_->refilter();
    for (int r = 0; r < shown_->rowCount(); ++r)
        if (shown_->index(r, 0).data().toString().toStdString() == undone.lastWord) {
            wordGrid->setCurrentIndex(shown_->index(r, 0));
            break;
        }
    undoButton->setEnabled(!PendingMoves.empty());
    updateUndoHint();
}

void DragDictDialog::updateUndoHint() { undoButton->setToolTip(qs(PendingMoves.UndoHint())); }

void DragDictDialog::addWordOrCategory()
{
    host_.addWordOrCategory();
    // The tree is rebuilt so that a category the host added appears in it; the table is left as it
    // is.
    loadDictionary();
}

void DragDictDialog::dropRows(const std::vector<std::string>& words)
{
    if (words.empty()) return;
    // This removes the words from the table itself, whereas pending moves only hide them.
    table_->removeWords(std::unordered_set<std::string>(words.begin(), words.end()));
}

void DragDictDialog::okClick()
{
    ApplyOutcome outcome;
    std::vector<std::string> applied;
    {
        const WaitCursor wait;
        session_.settings().collect();
        engine::Dictionaries* d = session_.dictionaries();
        // The dictionary model is used only when a dictionary file is set. The exclusion writer
        // exists only when an exclusion list is named, and it keeps an undo copy before each
        // write.
        DictionaryModel* model = d && !d->dictionaryFile().empty() ? &host_.dictionaryModel() : nullptr;
        std::function<bool(const std::vector<std::string>&)> exclude;
        if (d && !host_.exclusionListName().empty())
            exclude = [d, this](const std::vector<std::string>& words) {
                host_.keepExclusionUndoCopy();
                return d->AddExclusionWords(words);
            };
        WriteGathering together;
        // Writes from one Apply are bracketed by beginFileSet and endFileSet.
        if (d) together = {[d] { d->beginFileSet(); }, [d](bool write) { return d->endFileSet(write); }};
        DictionaryMoveSink sink(model, host_.entryPolicy(), std::move(exclude), std::move(together));
        const std::vector<PendingMove> before = PendingMoves.moves();
        outcome = PendingMoves.Apply(sink);
        // The words of the first outcome.applied moves in the copy taken before Apply are treated
        // as the written ones.
        for (std::size_t i = 0; i < outcome.applied; ++i) applied.push_back(before[i].word);
        // Whatever happened, the results no longer match.
        session_.runControl().markRecountNeeded();
        host_.dictionaryWritten();
    }
    // Applied words leave the table. Moves that were not applied stay pending, hidden, and can
    // still be undone.
    dropRows(applied);
    shown_->refilter();
    undoButton->setEnabled(!PendingMoves.empty());
    updateUndoHint();
    // On an error the message is shown and the dialog stays open.
    if (!outcome.error.empty()) {
        platform::prompter().error(outcome.error);
        return;
    }
    finish(*this, DialogResult::Ok);
}

void DragDictDialog::cancelClick()
{
    // Clearing the pending moves shows every hidden word again before the dialog closes.
    PendingMoves.Clear();
    shown_->refilter();
    undoButton->setEnabled(false);
    updateUndoHint();
    finish(*this, DialogResult::Cancel);
}

// ---------------------------------------------------------------- words and categories

std::string DragDictDialog::currentWord() const
{
    const QModelIndex current = wordGrid->currentIndex();
    // The current row belongs to the proxy, so column 0 of that same proxy row gives its word.
    return current.isValid() ? shown_->index(current.row(), 0).data().toString().toStdString() : std::string();
}

void DragDictDialog::showKwic()
{
    const std::string word = currentWord();
    if (word.empty()) return;
    // Blanks in the word become underscores for the KWIC view, and a maximized window is restored
    // to its normal size.
    host_.showKwic(UnderscoreBlanks(word));
    if (isMaximized()) showNormal();
}

void DragDictDialog::showCategoryHint()
{
    const int item = categoryTree->ItemCount() > 0 ? categoryTree->SelectedItem() : 0;
    if (item <= 0) return;
    const std::string path = categoryTree->Items(item).FullPath();
    const std::string prefix = std::string(kRootNode) + categoryTree->ItemSeparator();
    // For a node whose path is kRootNode + "\\" + "Animals\\Dog", the category looked up is
    // "Animals\\Dog". Any other path clears both the message and the tooltip.
    if (!path.starts_with(prefix)) { // the top-level nodes have no description
        statusBar->clearMessage();
        statusBar->setToolTip({});
        return;
    }
    const std::string category = path.substr(prefix.size());
    const std::string description = host_.dictionaryInfo().GetCategoryDescription(category);
    QString line = qs(description);
    // The status line shows the description on one line with its breaks turned into blanks; the
    // tooltip keeps the full text.
    line.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    statusBar->showMessage(" " + line);
    statusBar->setToolTip(qs(description));
    DefinitionsWindow* definitions = host_.definitionsWindow();
    if (definitions && host_.viewDefinitions()) {
        ShowCategoryDefinition(*definitions, category, description);
        definitions->activateWindow();
    }
}

void DragDictDialog::wordChosen()
{
    DefinitionsWindow* definitions = host_.definitionsWindow();
    if (!definitions) return;
    // With definition viewing off, a visible definitions window is hidden instead of updated.
    if (!host_.viewDefinitions()) {
        if (definitions->isVisible()) definitions->hide();
        return;
    }
    const std::string word = currentWord();
    if (!word.empty()) ShowWordDefinition(*definitions, word);
}

// ---------------------------------------------------------------- the table as shown

int DragDictDialog::shownRows() const { return shown_->rowCount(); }

std::string DragDictDialog::shownCell(int column, int row) const
{
    return shown_->index(row, column).data().toString().toStdString();
}

void DragDictDialog::selectWords(const std::vector<std::string>& words)
{
    const std::unordered_set<std::string> wanted(words.begin(), words.end());
    QItemSelection selection;
    for (int r = 0; r < shown_->rowCount(); ++r)
        if (wanted.count(shownCell(0, r)))
            selection.select(shown_->index(r, 0), shown_->index(r, std::max(0, shown_->columnCount() - 1)));
    // The new selection replaces the old one and covers whole rows. Words that are not shown are
    // ignored.
    wordGrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool DragDictDialog::selectNode(const std::string& path)
{
    // The first node whose full path matches is selected; false when there is none.
    for (int i = 1; i <= categoryTree->ItemCount(); ++i)
        if (categoryTree->Items(i).FullPath() == path) {
            categoryTree->SetSelectedItem(i);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- drag and drop

bool DragDictDialog::dragEvent(QEvent* event)
{
    const auto ours = [this](const QMimeData* mime) {
        // Only drags started in this same dialog are accepted, because the data must equal its own
        // address.
        return mime && mime->hasFormat(kRowsMime) &&
               mime->data(kRowsMime) == QByteArray::number(reinterpret_cast<quintptr>(this));
    };
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (ours(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        // Returning true stops the viewport from handling drag events itself.
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint at = e->position().toPoint();
        // While a drag passes over the tree, the node under the cursor is selected and its hint
        // shown; over empty space the drag is refused.
        const int item = ours(e->mimeData()) ? categoryTree->GetItemAt(at.x(), at.y()) : 0;
        if (item > 0) {
            if (categoryTree->SelectedItem() != item) {
                categoryTree->SetSelectedItem(item);
                showCategoryHint();
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QPoint at = e->position().toPoint();
        const int item = ours(e->mimeData()) ? categoryTree->GetItemAt(at.x(), at.y()) : 0;
        if (item <= 0) {
            e->ignore();
            return true;
        }
        categoryTree->SetSelectedItem(item);
        // The drop only picks the target. moveSelected moves the grid's current selection, not the
        // words in the MIME text.
        moveSelected();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    default: return false;
    }
}

bool DragDictDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == categoryTree->viewport()) return dragEvent(event);
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- placement

void DragDictDialog::placeToolButtons()
{
    // The handle's x position in toolPanel coordinates: the tree width, plus half the handle
    // width, plus the splitter's offset, minus the panel's offset.
    const int handle = categoryTree->width() + splitter->handleWidth() / 2 + splitter->x() - toolPanel->x();
    const int left = addButton->geometry().right() + 12;
    undoButton->move(4, 2);
    addButton->move(undoButton->geometry().right() + 4, 2);
    // The move button is centred over the handle but kept at least 12 to the right of Add. With
    // Add's right edge at 72 it stays at or past 84, and a handle at 300 puts a 34 wide button at
    // 283.
    const int x = std::max(left, handle - moveButton->width() / 2);
    moveButton->move(x, 2);
    // The combo starts 1.3 button widths past the move button; for x 283 that is 327.
    const int listLeft = x + moveButton->width() * 13 / 10;
    sourceCombo->move(listLeft, 2);
    sourceCombo->resize(std::max(sourceCombo->sizeHint().width(), 140), 26);
}

void DragDictDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeToolButtons();
}

void DragDictDialog::restorePlacement()
{
    const QRect owner = parentWidget() ? parentWidget()->frameGeometry() : screen()->availableGeometry();
    // The default is 90% of the parent's frame, centred on it, or 90% of the screen when there is
    // no parent. Stored values replace it once "Width" exists, with a minimum of 200x150, and
    // State 2 means maximized.
    QRect place(0, 0, owner.width() * 9 / 10, owner.height() * 9 / 10);
    place.moveCenter(owner.center());
    bool maximized = false;
    if (!session_.configFile().empty()) {
        const platform::IniFile cfg(session_.configFile());
        if (cfg.valueExists(kPlacement, "Width")) {
            place = QRect(cfg.readInteger(kPlacement, "Left", place.left()),
                          cfg.readInteger(kPlacement, "Top", place.top()),
                          std::max(200, cfg.readInteger(kPlacement, "Width", place.width())),
                          std::max(150, cfg.readInteger(kPlacement, "Height", place.height())));
            maximized = cfg.readInteger(kPlacement, "State", 0) == 2;
        }
    }
    // The size is then raised to at least 400x250.
    resize(place.size().expandedTo(QSize(400, 250)));
    move(place.topLeft());
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void DragDictDialog::savePlacement() const
{
    if (session_.configFile().empty()) return;
    platform::IniFile cfg(session_.configFile());
    // A maximized window stores its normal geometry, so restoring it does not give a screen-sized
    // normal window.
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    cfg.writeInteger(kPlacement, "Left", normal.left());
    cfg.writeInteger(kPlacement, "Top", normal.top());
    cfg.writeInteger(kPlacement, "Width", normal.width());
    cfg.writeInteger(kPlacement, "Height", normal.height());
    cfg.writeInteger(kPlacement, "State", isMaximized() ? 2 : 0);
    cfg.save();
}

void DragDictDialog::showEvent(QShowEvent* event)
{
    // Placement is restored only on the first show, before the base class shows the window.
    if (!placed_) {
        placed_ = true;
        restorePlacement();
    }
    QDialog::showEvent(event);
    placeToolButtons();
}

void DragDictDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Spontaneous hides, which come from the window system, do not save the placement.
    if (!event->spontaneous()) savePlacement();
}

} // namespace app
