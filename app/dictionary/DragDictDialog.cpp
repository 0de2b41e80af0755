#include "app/dictionary/DragDictDialog.h"
#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/common/DialogResult.h"
#include "widgets/WaitCursor.h"
#include "app/pages/PhrasePage.h"
#include "app/pages/FrequencyCommands.h"

#include "app/dictionary/DefinitionsWindow.h"
#include "app/pages/DictionariesPage.h"
#include "app/common/Help.h"
#include "app/pages/KwicPage.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "engine/Dictionary.h"
#include "widgets/CheckOutlineControl.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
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
#include <QPointer>
#include <QMimeData>
#include <QPainter>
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

namespace fs = std::filesystem;

DragDictDialog* DragDictDlg = nullptr;

namespace app {

// Helpers of this file.
namespace {

constexpr const char* kRowsMime = "application/x-lexitrak-dragdict-rows";
constexpr const char* kPlacement = "DragDictDlg"; // the section of the ".CFG" file

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Column 0 of the selected rows on the button-shadow colour with the
// highlighted-text colour.
class FirstColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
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
    explicit WordTableModel(const DragDictDialog* owner, QObject* parent) : QAbstractTableModel(parent), owner_(owner) {}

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
        std::erase_if(rows_, [&](const QStringList& r) { return !r.isEmpty() && words.count(r[0].toStdString()); });
        endResetModel();
    }
    QString header(int column) const { return column < header_.size() ? header_[column] : QString(); }
    QString cell(int column, int row) const
    {
        const QStringList& r = rows_[static_cast<std::size_t>(row)];
        return column < r.size() ? r[column] : QString();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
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
        return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    QStringList mimeTypes() const override { return {kRowsMime}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        // The rows travel by the editor's selection; the payload names the editor.
        auto* mime = new QMimeData;
        QStringList words;
        for (const QModelIndex& i : indexes)
            if (i.column() == 0) words << cell(0, i.row());
        mime->setData(kRowsMime, QByteArray::number(reinterpret_cast<quintptr>(owner_)));
        mime->setText(words.join('\n'));
        return mime;
    }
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
    WordTableFilter(const PendingMoveList& pending, QObject* parent) : QSortFilterProxyModel(parent), pending_(pending) {}
    void refilter() { invalidateRowsFilter(); }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const auto* table = static_cast<const WordTableModel*>(sourceModel());
        return !pending_.IsPending(table->cell(0, row).toStdString());
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override
    {
        const auto* table = static_cast<const WordTableModel*>(sourceModel());
        const int column = a.column();
        return CompareCells(table->cell(column, a.row()).toStdString(), table->cell(column, b.row()).toStdString(),
                            column, table->header(column).toStdString()) < 0;
    }

private:
    const PendingMoveList& pending_;
};

bool WordGridDragEnabled(int show, bool forceInclude, bool dictionaryActive, bool lockInclusion, bool lockExclusion)
{
    if (lockInclusion && lockExclusion) return false;
    return !(show == 1 && !forceInclude && dictionaryActive);
}

} // namespace app

using app::PendingMoveList;
using app::WaitCursor;
using app::qs;

// ---------------------------------------------------------------- the window

DragDictDialog::DragDictDialog(MainWindow& main) : QDialog(&main), main_(main)
{
    DragDictDlg = this;
    setObjectName("DragDictDlg");
    setWindowTitle("Drag and drop dictionary editor");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    buildWindow();
}

DragDictDialog::~DragDictDialog()
{
    if (DragDictDlg == this) DragDictDlg = nullptr;
}

void DragDictDialog::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    // The panel over the tree and the table: Undo and Add on the left, the
    // move button over the splitter and the source list beside it.
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    const auto tool = [this](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(false);
        b->setFixedSize(34, 26);
        return b;
    };
    UndoBtn = tool("UndoBtn", "\u21B6", "Undo");
    UndoBtn->setEnabled(false);
    AddCat = tool("AddCat", "+", "Add word or category");
    MoveToDict = tool("MoveToDict", "\u25C0", "Move to list");
    LoadWhat = new QComboBox(Panel1);
    LoadWhat->setObjectName("LoadWhat");
    LoadWhat->addItems({"All words", "Included words", "Leftover words", "Phrases", "Dictionary file"});
    LoadWhat->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SetPhraseFinder({}); // "Phrases" waits for the phrase finder
    Panel1->setFixedHeight(30);
    layout->addWidget(Panel1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName("Splitter1");
    AllCat = new CheckOutlineControl(Splitter1);
    AllCat->setObjectName("AllCat");
    AllCat->SetStyle(TOutlineType::otOwnerDraw); // rows of a fixed height, drawn the standard way
    AllCat->SetItemHeight(20);
    AllCat->SetItemSeparator("\\");
    AllCat->viewport()->setAcceptDrops(true);
    AllCat->viewport()->installEventFilter(this);
    // The exclusion list has a picture of its own.
    AllCat->OnGetBitmap = [this](TOutlineNodePlus& node, TOutlineBitmap, QPixmap& bitmap) {
        if (node.Text() != app::kExclusionNode || node.Parent() != &AllCat->RootNode()) return;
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

    table_ = new app::WordTableModel(this, this);
    shown_ = new app::WordTableFilter(PendingMoves, this);
    shown_->setSourceModel(table_);
    WGrid = new QTableView(Splitter1);
    WGrid->setObjectName("WGrid");
    WGrid->setModel(shown_);
    WGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    WGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    WGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WGrid->setDragEnabled(true);
    WGrid->setDragDropMode(QAbstractItemView::DragOnly);
    WGrid->setDefaultDropAction(Qt::CopyAction);
    WGrid->setSortingEnabled(true);
    WGrid->sortByColumn(-1, Qt::AscendingOrder); // the source's order until a header is clicked
    WGrid->setItemDelegate(new app::FirstColumnDelegate(WGrid));
    WGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    WGrid->verticalHeader()->setDefaultSectionSize(WGrid->fontMetrics().height() + 6);
    WGrid->verticalHeader()->hide();
    WGrid->horizontalHeader()->setResizeContentsPrecision(200);
    QFont bold = WGrid->horizontalHeader()->font();
    bold.setBold(true);
    WGrid->horizontalHeader()->setFont(bold);
    WGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    Splitter1->addWidget(AllCat);
    Splitter1->addWidget(WGrid);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    layout->addWidget(Splitter1, 1);

    PopupMenu1 = new QMenu(WGrid);
    PopupMenu1->setObjectName("PopupMenu1");
    Keywordincontext1 = PopupMenu1->addAction("Keyword in context");
    Keywordincontext1->setObjectName("Keywordincontext1");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn2 = new QPushButton("OK", this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setToolTip("Save changes and close dialog");
    BitBtn2->setDefault(true);
    BitBtn3 = new QPushButton("Cancel", this);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setToolTip("Close dialog without any change");
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    layout->addWidget(StatusBar1);

    connect(UndoBtn, &QToolButton::clicked, this, &DragDictDialog::UndoBtnClick);
    connect(AddCat, &QToolButton::clicked, this, &DragDictDialog::AddCatClick);
    connect(MoveToDict, &QToolButton::clicked, this, &DragDictDialog::MoveToDictClick);
    connect(LoadWhat, &QComboBox::activated, this, &DragDictDialog::LoadWhatClick);
    connect(BitBtn2, &QPushButton::clicked, this, &DragDictDialog::BitBtn7Click);
    connect(BitBtn3, &QPushButton::clicked, this, &DragDictDialog::BitBtn3Click);
    connect(Keywordincontext1, &QAction::triggered, this, &DragDictDialog::Keywordincontext1Click);
    // The word under the menu is the current row: none, no command.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { Keywordincontext1->setEnabled(!currentWord().empty()); });
    connect(WGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(WGrid->viewport()->mapToGlobal(at)); });
    connect(WGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DragDictDialog::WGridSelectCell);
    connect(AllCat, &OutlineControl::clicked, this, &DragDictDialog::ShowCatHint);
    connect(Splitter1, &QSplitter::splitterMoved, this, &DragDictDialog::Splitter1Moved);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { app::showHelp(app::help::DragDropEditor); });
}

void DragDictDialog::SetPhraseFinder(std::function<void()> findPhrases)
{
    findPhrases_ = std::move(findPhrases);
    auto* items = qobject_cast<QStandardItemModel*>(LoadWhat->model());
    if (QStandardItem* item = items ? items->item(Phrases) : nullptr) {
        item->setEnabled(static_cast<bool>(findPhrases_));
    }
    // Without a phrase finder the choice is not offered.
    if (auto* list = qobject_cast<QListView*>(LoadWhat->view())) list->setRowHidden(Phrases, !findPhrases_);
}

// ---------------------------------------------------------------- opening

void DragDictDialog::OpenFor(const QAbstractItemModel& grid, int loadWhat)
{
    if (!isVisible()) {
        const QSignalBlocker quiet(LoadWhat);
        LoadWhat->setCurrentIndex(std::clamp(loadWhat, 0, LoadWhat->count() - 1));
    }
    LoadGrid(grid);
    show();
    raise();
    activateWindow();
}

void DragDictDialog::FormActivate()
{
    // The undo steps go on from the newest pending step: nothing to reset.
    UndoBtn->setEnabled(!PendingMoves.empty());
    UpdateUndoHint();
}

bool DragDictDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(event);
}

// ---------------------------------------------------------------- the tree and the table

void DragDictDialog::LoadDict()
{
    const app::DictionaryLocks& locks = main_.dictionariesPage().info().locks;
    foundation::OutlineModel dictionary;
    bool read = false;
    const std::string name = main_.ChangeL->text().trimmed().toStdString();
    if (!locks.Inclusion && !name.empty()) {
        const fs::path file = platform::folders::resolveNoCase(name);
        std::error_code ec;
        // A missing or unreadable file gives a tree without categories.
        read = fs::is_regular_file(file, ec) && app::ReadDictionaryFile(file, dictionary).empty();
    }
    app::BuildCategoryTree(*AllCat, read ? &dictionary : nullptr, locks.Inclusion, locks.Exclusion);
}

void DragDictDialog::LoadGrid(const QAbstractItemModel& source)
{
    const WaitCursor wait;
    LoadDict();
    const int columns = source.columnCount();
    const int rows = source.rowCount();
    QStringList header;
    for (int c = 0; c < columns; ++c) header << source.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    std::vector<std::string> words;
    words.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) words.push_back(source.index(r, 0).data().toString().toStdString());
    std::vector<QStringList> copied;
    for (const int r : app::RowsToCopy(words, *AllCat)) {
        QStringList row;
        for (int c = 0; c < columns; ++c) row << source.index(r, c).data().toString();
        copied.push_back(std::move(row));
    }
    WGrid->sortByColumn(-1, Qt::AscendingOrder);
    table_->reset(std::move(header), std::move(copied), false);
    fitColumns();
}

void DragDictDialog::fitColumns()
{
    WGrid->resizeColumnsToContents();
    const int half = std::max(40, WGrid->viewport()->width() / 2);
    if (WGrid->columnWidth(0) > half) WGrid->setColumnWidth(0, half);
}

void DragDictDialog::BitBtn1Click()
{
    const std::string start = main_.ChangeL->text().trimmed().toStdString();
    const auto name = platform::prompter().openFile(
        "Open", start.empty() ? std::string() : platform::folders::resolveNoCase(start).parent_path().string(),
        "Categorization list (*.CAT *.cat *.SUB *.sub)");
    if (!name) return;
    foundation::OutlineModel dictionary;
    if (const std::string problem = app::ReadDictionaryFile(*name, dictionary); !problem.empty()) {
        platform::prompter().error(problem);
        return;
    }
    const WaitCursor wait;
    std::vector<QStringList> rows;
    for (const app::WordPathRow& r : app::DictionaryWordRows(dictionary)) rows.push_back({qs(r.word), qs(r.path)});
    WGrid->sortByColumn(-1, Qt::AscendingOrder);
    table_->reset({"Word", "Path"}, std::move(rows), true);
    fitColumns();
}

void DragDictDialog::LoadWhatClick()
{
    const int source = LoadWhat->currentIndex();
    if (source == DictionaryFile) {
        BitBtn1Click();
        return;
    }
    if (source == Phrases) {
        if (!findPhrases_) return;
        const QAbstractItemModel* phrases = main_.PhraseGrid->model();
        if (phrases->rowCount() == 0 || phrases->index(0, 1).data().toString().isEmpty()) findPhrases_();
        LoadGrid(*main_.PhraseGrid->model());
        return;
    }
    // The word lists are the frequency table's display choices.
    static_assert(AllWords == static_cast<int>(app::FrequencyShow::All) &&
                  IncludedWords == static_cast<int>(app::FrequencyShow::Included) &&
                  LeftoverWords == static_cast<int>(app::FrequencyShow::Leftover));
    const auto shown = static_cast<app::FrequencyShow>(source);
    main_.frequenciesPage().showWords(shown);
    LoadGrid(*main_.frequenciesPage().grid().model());
}

// ---------------------------------------------------------------- moves

void DragDictDialog::MoveToDictClick()
{
    const int item = AllCat->ItemCount() > 0 ? AllCat->SelectedItem() : 0;
    QModelIndexList selected = WGrid->selectionModel()->selectedRows(0);
    if (item <= 0 || selected.isEmpty()) {
        StatusBar1->showMessage(" Select the words to move, and the category to move them to.");
        return;
    }
    const std::string target = app::MoveTarget(AllCat->Items(item));
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    std::vector<std::string> words;
    for (const QModelIndex& i : selected) words.push_back(i.data().toString().toStdString());
    if (PendingMoves.Move(words, target) == 0) return;
    WGrid->clearSelection();
    shown_->refilter();
    UndoBtn->setEnabled(true);
    UpdateUndoHint();
}

void DragDictDialog::UndoBtnClick()
{
    const PendingMoveList::Undone undone = PendingMoves.Undo();
    if (undone.step == 0) return;
    shown_->refilter();
    for (int r = 0; r < shown_->rowCount(); ++r)
        if (shown_->index(r, 0).data().toString().toStdString() == undone.lastWord) {
            WGrid->setCurrentIndex(shown_->index(r, 0));
            break;
        }
    UndoBtn->setEnabled(!PendingMoves.empty());
    UpdateUndoHint();
}

void DragDictDialog::UpdateUndoHint()
{
    UndoBtn->setToolTip(qs(PendingMoves.UndoHint()));
}

void DragDictDialog::AddCatClick()
{
    main_.dictionariesPage().AddFromEditor();
    LoadDict();
}

void DragDictDialog::dropRows(const std::vector<std::string>& words)
{
    if (words.empty()) return;
    table_->removeWords(std::unordered_set<std::string>(words.begin(), words.end()));
}

void DragDictDialog::BitBtn7Click()
{
    app::ApplyOutcome outcome;
    std::vector<std::string> applied;
    {
        const WaitCursor wait;
        main_.settings().collect();
        app::DictionariesPage& page = main_.dictionariesPage();
        engine::Dictionaries* d = main_.Dictionaries.get();
        app::DictionaryModel* model = d && !d->dictionaryFile().empty() ? &page.model() : nullptr;
        std::function<bool(const std::vector<std::string>&)> exclude;
        if (d && !main_.ExclusionL->text().trimmed().isEmpty())
            exclude = [d, &page](const std::vector<std::string>& words) {
                page.keepExclusionUndoCopy();
                return d->AddExclusionWords(words);
            };
        app::WriteGathering together;
        if (d)
            together = {[d] { d->beginFileSet(); }, [d](bool write) { return d->endFileSet(write); }};
        app::DictionaryMoveSink sink(model, page.entryPolicy(), std::move(exclude), std::move(together));
        const std::vector<app::PendingMove> before = PendingMoves.moves();
        outcome = PendingMoves.Apply(sink);
        for (std::size_t i = 0; i < outcome.applied; ++i) applied.push_back(before[i].word);
        // Whatever happened, the results no longer match.
        main_.runControl().markRecountNeeded();
        main_.ListBox->viewport()->update();
        page.LockComponents();
    }
    dropRows(applied);
    shown_->refilter();
    UndoBtn->setEnabled(!PendingMoves.empty());
    UpdateUndoHint();
    if (!outcome.error.empty()) {
        platform::prompter().error(outcome.error);
        return;
    }
    app::finish(*this, app::DialogResult::Ok);
}

void DragDictDialog::BitBtn3Click()
{
    PendingMoves.Clear();
    shown_->refilter();
    UndoBtn->setEnabled(false);
    UpdateUndoHint();
    app::finish(*this, app::DialogResult::Cancel);
}

// ---------------------------------------------------------------- words and categories

std::string DragDictDialog::currentWord() const
{
    const QModelIndex current = WGrid->currentIndex();
    return current.isValid() ? shown_->index(current.row(), 0).data().toString().toStdString() : std::string();
}

void DragDictDialog::Keywordincontext1Click()
{
    const std::string word = currentWord();
    if (word.empty() || !main_.Kwic) return;
    main_.Kwic->ShowLeftoverOrUserWord(app::UnderscoreBlanks(word));
    if (isMaximized()) showNormal();
}

void DragDictDialog::ShowCatHint()
{
    const int item = AllCat->ItemCount() > 0 ? AllCat->SelectedItem() : 0;
    if (item <= 0) return;
    const std::string path = AllCat->Items(item).FullPath();
    const std::string prefix = std::string(app::kRootNode) + AllCat->ItemSeparator();
    if (!path.starts_with(prefix)) { // the top-level nodes have no description
        StatusBar1->clearMessage();
        StatusBar1->setToolTip({});
        return;
    }
    const std::string category = path.substr(prefix.size());
    const std::string description = main_.dictionariesPage().info().GetCategoryDescription(category);
    QString line = qs(description);
    line.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    StatusBar1->showMessage(" " + line);
    StatusBar1->setToolTip(qs(description));
    if (main_.ViewDef->isChecked() && ::DefWindow) {
        app::ShowCategoryDefinition(*::DefWindow, category, description);
        ::DefWindow->activateWindow();
    }
}

void DragDictDialog::WGridSelectCell()
{
    if (!::DefWindow) return;
    if (!main_.ViewDef->isChecked()) {
        if (::DefWindow->isVisible()) ::DefWindow->hide();
        return;
    }
    const std::string word = currentWord();
    if (!word.empty()) app::ShowWordDefinition(*::DefWindow, word);
}

// ---------------------------------------------------------------- the table as shown

int DragDictDialog::shownRows() const
{
    return shown_->rowCount();
}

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
    WGrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool DragDictDialog::selectNode(const std::string& path)
{
    for (int i = 1; i <= AllCat->ItemCount(); ++i)
        if (AllCat->Items(i).FullPath() == path) {
            AllCat->SetSelectedItem(i);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- drag and drop

bool DragDictDialog::dragEvent(QEvent* event)
{
    const auto ours = [this](const QMimeData* mime) {
        return mime && mime->hasFormat(app::kRowsMime) &&
               mime->data(app::kRowsMime) == QByteArray::number(reinterpret_cast<quintptr>(this));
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
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint at = e->position().toPoint();
        const int item = ours(e->mimeData()) ? AllCat->GetItemAt(at.x(), at.y()) : 0;
        if (item > 0) {
            if (AllCat->SelectedItem() != item) {
                AllCat->SetSelectedItem(item);
                ShowCatHint();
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
        const int item = ours(e->mimeData()) ? AllCat->GetItemAt(at.x(), at.y()) : 0;
        if (item <= 0) {
            e->ignore();
            return true;
        }
        AllCat->SetSelectedItem(item);
        MoveToDictClick();
        e->setDropAction(Qt::CopyAction);
        e->accept();
        return true;
    }
    default:
        return false;
    }
}

bool DragDictDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == AllCat->viewport()) return dragEvent(event);
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- placement

void DragDictDialog::Splitter1Moved()
{
    const int handle = AllCat->width() + Splitter1->handleWidth() / 2 + Splitter1->x() - Panel1->x();
    const int left = AddCat->geometry().right() + 12;
    UndoBtn->move(4, 2);
    AddCat->move(UndoBtn->geometry().right() + 4, 2);
    const int x = std::max(left, handle - MoveToDict->width() / 2);
    MoveToDict->move(x, 2);
    const int listLeft = x + MoveToDict->width() * 13 / 10;
    LoadWhat->move(listLeft, 2);
    LoadWhat->resize(std::max(LoadWhat->sizeHint().width(), 140), 26);
}

void DragDictDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Splitter1Moved();
}

void DragDictDialog::restorePlacement()
{
    const QRect owner = main_.frameGeometry();
    QRect place(0, 0, owner.width() * 9 / 10, owner.height() * 9 / 10);
    place.moveCenter(owner.center());
    bool maximized = false;
    if (!main_.ConfigFile.empty()) {
        const platform::IniFile cfg(main_.ConfigFile);
        if (cfg.valueExists(app::kPlacement, "Width")) {
            place = QRect(cfg.readInteger(app::kPlacement, "Left", place.left()),
                          cfg.readInteger(app::kPlacement, "Top", place.top()),
                          std::max(200, cfg.readInteger(app::kPlacement, "Width", place.width())),
                          std::max(150, cfg.readInteger(app::kPlacement, "Height", place.height())));
            maximized = cfg.readInteger(app::kPlacement, "State", 0) == 2;
        }
    }
    resize(place.size().expandedTo(QSize(400, 250)));
    move(place.topLeft());
    if (maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void DragDictDialog::savePlacement() const
{
    if (main_.ConfigFile.empty()) return;
    platform::IniFile cfg(main_.ConfigFile);
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    cfg.writeInteger(app::kPlacement, "Left", normal.left());
    cfg.writeInteger(app::kPlacement, "Top", normal.top());
    cfg.writeInteger(app::kPlacement, "Width", normal.width());
    cfg.writeInteger(app::kPlacement, "Height", normal.height());
    cfg.writeInteger(app::kPlacement, "State", isMaximized() ? 2 : 0);
    cfg.save();
}

void DragDictDialog::showEvent(QShowEvent* event)
{
    if (!placed_) {
        placed_ = true;
        restorePlacement();
    }
    QDialog::showEvent(event);
    Splitter1Moved();
}

void DragDictDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) savePlacement();
}

// ---------------------------------------------------------------- the main window's grids

namespace app {

void InstallGridMenus(MainWindow& f, DragDictDialog& editor)
{
    // The grids' menus are the main window's (FrequencyCommands, PhrasePage);
    // their drag-and-drop commands open this editor while it exists.
    const QPointer<DragDictDialog> live(&editor);
    f.frequenciesPage().commands().setDragDropEditor([&f, live](bool crosstab, int source) {
        if (live) live->OpenFor(crosstab ? *f.CrossGrid->model() : *f.frequenciesPage().grid().model(), source);
    });
    if (f.Phrases)
        f.Phrases->setDragDropEditor([&f, live] {
            if (live) live->OpenFor(*f.PhraseGrid->model(), DragDictDialog::IncludedWords);
        });
    editor.SetPhraseFinder([&f] {
        if (f.Phrases) f.Phrases->FindPhrasesBtnClick();
    });
}

} // namespace app
