#include "app/pages/PhrasePage.h"

#include "widgets/WaitCursor.h"

#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/common/CurrentRow.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/KwicPage.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/OptionsPage.h"
#include "app/common/PrintSave.h"
#include "engine/CaseSample.h"
#include "engine/FrequencyTable.h"
#include "engine/Lemmatizer.h"
#include "engine/RecordSource.h"
#include "engine/Tokenizer.h"
#include "foundation/Blanks.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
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
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace app {

namespace {

constexpr int kKwicPage = 4;

} // namespace

// ---------------------------------------------------------------- the model

void PhraseModel::setPhrases(std::vector<engine::Phrase> phrases, std::int64_t casesRead, int percentDecimals)
{
    beginResetModel();
    phrases_ = std::move(phrases);
    casesRead_ = casesRead;
    decimals_ = std::clamp(percentDecimals, 1, 3);
    shown_ = true;
    endResetModel();
}

void PhraseModel::sortBy(int column, bool ascending)
{
    if (phrases_.size() < 2) return;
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
            const int c = QString::localeAwareCompare(QString::fromStdString(a.Text), QString::fromStdString(b.Text));
            return ascending ? c < 0 : c > 0;
        });
    else
        std::stable_sort(phrases_.begin(), phrases_.end(), [&](const auto& a, const auto& b) {
            return ascending ? key(a) < key(b) : key(a) > key(b);
        });
    endResetModel();
}

void PhraseModel::sort(int column, Qt::SortOrder order) { sortBy(column, order == Qt::AscendingOrder); }

int PhraseModel::removeIf(const std::function<bool(const engine::Phrase&)>& remove)
{
    const std::size_t before = phrases_.size();
    beginResetModel();
    phrases_.erase(std::remove_if(phrases_.begin(), phrases_.end(), remove), phrases_.end());
    endResetModel();
    return static_cast<int>(before - phrases_.size());
}

void PhraseModel::removeRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    beginResetModel();
    for (const int r : rows)
        if (r >= 0 && r < phraseCount()) phrases_.erase(phrases_.begin() + r);
    endResetModel();
}

int PhraseModel::rowCount(const QModelIndex& parent) const
{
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
    if (role == Qt::BackgroundRole && col == 0) return QApplication::palette().button();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.row() >= phraseCount()) return QString();
    const engine::Phrase& p = phrases_[static_cast<std::size_t>(index.row())];
    switch (col) {
    case 0: return QString::fromStdString(p.Text);
    case 1: return QString::number(p.Frequency);
    case 2: return QString::number(p.Cases);
    case 3: {
        const double percent = casesRead_ > 0 ? 100.0 * static_cast<double>(p.Cases) / static_cast<double>(casesRead_) : 0;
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headers[] = {"", "FREQUENCY", "NB CASES", "% CASES", "LENGTH"};
    return section >= 0 && section < 5 ? QString::fromLatin1(headers[section]) : QVariant();
}

// ---------------------------------------------------------------- the page

PhrasePage::PhrasePage(MainWindow& form) : QObject(&form), form_(form), model_(new PhraseModel(this))
{
    MainWindow& f = form_;
    platform::StringGrid* grid = f.PhraseGrid;
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    app::keepCurrentRow(*grid);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Dark)); // the button shadow
    palette.setColor(QPalette::HighlightedText, Qt::white);
    grid->setPalette(palette);
    grid->setColumnWidth(0, 125);
    grid->installEventFilter(this);
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        if (!PhrasesReady) return;
        // Text ascending first, numbers descending first; a second click turns the order.
        const bool sameColumn = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
        bool ascending = column == 0;
        if (sameColumn) ascending = header->sortIndicatorOrder() != Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        model_->sortBy(column, ascending);
        selectFirstRow();
    });

    PhraseGridPopup = new QMenu(grid);
    PhraseGridPopup->setObjectName("PhraseGridPopup");
    ToDictionary = PhraseGridPopup->addAction("To categorization dictionary...", this, &PhrasePage::Pha);
    ToExclusion = PhraseGridPopup->addAction("To exclusion list", this, &PhrasePage::ToExclusion2Click);
    DragPhrase = PhraseGridPopup->addAction("Drag && drop editor...", this, &PhrasePage::DragPhraseBtnClick);
    DragPhrase->setObjectName("DragPhraseBtn");
    DragPhrase->setVisible(false); // until the program gives the editor
    PhraseGridPopup->addSeparator();
    PhraseKwic = PhraseGridPopup->addAction("Key-Word-In-Context", this, &PhrasePage::ShowPhraseKwic);
    connect(PhraseGridPopup, &QMenu::aboutToShow, this, &PhrasePage::PhraseGridPopupPopup);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PhraseGridPopup->popup(grid->viewport()->mapToGlobal(at)); });

    connect(f.FindPhrasesBtn, &QToolButton::clicked, this, &PhrasePage::FindPhrasesBtnClick);
    connect(f.AddPhraseToListBtn, &QToolButton::clicked, this, &PhrasePage::AddPhraseToListBtnClick);
    connect(f.PrintPhrasesBtn, &QToolButton::clicked, this, &PhrasePage::PrintPhrasesBtnClick);
    connect(f.SortPhraseBy, &QComboBox::activated, this, &PhrasePage::SortPhraseByChange);
    connect(f.MinFreqPhrase, &QSpinBox::valueChanged, this, &PhrasePage::MinFreqPhraseChange);
    connect(f.MinWords, &QSpinBox::valueChanged, this, &PhrasePage::MinWordsChange);
    connect(f.MaxWords, &QSpinBox::valueChanged, this, &PhrasePage::MaxWordsChange);
    f.MaxWords->setMinimum(f.MinWords->value());
    f.MinWords->setMaximum(f.MaxWords->value());
}

PhrasePage::~PhrasePage() = default;

void PhrasePage::setDragDropEditor(std::function<void()> open)
{
    openDragDropEditor = std::move(open);
    DragPhrase->setVisible(static_cast<bool>(openDragDropEditor));
    DragPhrase->setEnabled(static_cast<bool>(openDragDropEditor));
}

void PhrasePage::FindPhrasesBtnClick()
{
    MainWindow& f = form_;
    if (busy_ || f.running() || f.runControl().busy() || !f.table() || !f.table()->isOpen()) return;
    const engine::BusyGuard guard(f.runControl());
    busy_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{busy_};

    f.settings().collect();
    const engine::Options options = f.settings().options();
    engine::PhraseSettings settings = engine::PhraseSettingsFrom(options, f.MaxWords->value());
    settings.MinWords = f.MinWords->value();
    settings.MinFreq = f.MinFreqPhrase->value();
    settings.RemoveEndWithStop = f.RemoveEndWithStop->isChecked();
    settings.SampleSeed = engine::CaseSample::clockSeed();

    const std::unique_ptr<TLemmatizer> lemmatizer = engine::makeLemmatizer(options);
    engine::ExclusionTest excluded;
    if (settings.ExclusionActive && f.Counter && !f.Counter->ExclusionWords.Empty())
        excluded = engine::MakeExclusionTest(f.Counter->ExclusionWords, options, lemmatizer.get());
    engine::DictionaryPhraseTest inDictionary;
    if (f.RemoveInCat->isChecked() && f.Counter) {
        const TN_StringList& entries = f.Counter->PhraseEntries;
        inDictionary = [&entries](std::string_view phrase) { return entries.IndexOf(phrase) >= 0; };
    }

    engine::PhraseResult result;
    {
        const engine::RunScope scope(f.runControl(), true);
        const WaitCursor wait;
        try {
            engine::DbfRecordSource source(*f.table(), f.commandLine().textFields(), {}, f.VariableInfos.get());
            source.startRun(options);
            result = engine::FindPhrases(source, settings, excluded, lemmatizer.get(), inDictionary, f.runControl());
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    model_->setPhrases(std::move(result.Phrases), result.CasesRead, f.optionsPage().percentDecimals());
    f.showStatusNow(std::to_string(model_->phraseCount()) + " phrases");

    platform::StringGrid* grid = f.PhraseGrid;
    grid->resizeColumnToContents(0);
    if (grid->columnWidth(0) > grid->width() / 2) grid->setColumnWidth(0, std::max(125, grid->width() / 2));
    PhrasesReady = true;
    SortPhraseByChange();
    f.UpdateTableButtons();
    selectFirstRow();
}

void PhrasePage::selectFirstRow()
{
    if (model_->rowCount() == 0) return;
    form_.PhraseGrid->setCurrentIndex(model_->index(0, 0));
    form_.PhraseGrid->selectRow(0);
}

void PhrasePage::SortPhraseByChange()
{
    if (!PhrasesReady) return;
    form_.PhraseGrid->horizontalHeader()->setSortIndicatorShown(false);
    switch (currentChoice(*form_.SortPhraseBy, PhraseOrder::Phrase)) {
    case PhraseOrder::Phrase: model_->sortBy(0, true); break;
    case PhraseOrder::Frequency: model_->sortBy(1, false); break;
    case PhraseOrder::Cases: model_->sortBy(2, false); break;
    case PhraseOrder::Length: model_->sortBy(4, false); break;
    }
    selectFirstRow();
}

void PhrasePage::trimmed()
{
    form_.showStatusNow(std::to_string(model_->phraseCount()) + " phrases");
    form_.UpdateTableButtons();
}

void PhrasePage::MinFreqPhraseChange()
{
    if (!PhrasesReady) return;
    const std::int64_t least = form_.MinFreqPhrase->value();
    model_->removeIf([least](const engine::Phrase& p) { return p.Frequency < least; });
    trimmed();
}

void PhrasePage::MinWordsChange()
{
    form_.MaxWords->setMinimum(form_.MinWords->value());
    if (!PhrasesReady) return;
    const int least = form_.MinWords->value();
    model_->removeIf([least](const engine::Phrase& p) { return p.Length < least; });
    trimmed();
}

void PhrasePage::MaxWordsChange()
{
    form_.MinWords->setMaximum(form_.MaxWords->value());
    if (!PhrasesReady) return;
    const int most = form_.MaxWords->value();
    model_->removeIf([most](const engine::Phrase& p) { return p.Length > most; });
    trimmed();
}

bool PhrasePage::PhraseGridKeyDown(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Delete || !(key.modifiers() & Qt::ControlModifier)) return false;
    if (form_.frequenciesPage().shown() != FrequencyShow::Included) return true;
    const QModelIndex current = form_.PhraseGrid->currentIndex();
    if (current.isValid() && current.row() < model_->phraseCount()) {
        model_->removeRows({current.row()});
        trimmed();
    }
    return true;
}

bool PhrasePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.PhraseGrid && event->type() == QEvent::KeyPress &&
        PhraseGridKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void PhrasePage::PrintPhrasesBtnClick()
{
    const std::string title = "Phrase list sorted by " + form_.SortPhraseBy->currentText().toStdString();
    form_.printSave().PrintTheGrid(title, *model_, WordGridPrintSettings());
}

// ---------------------------------------------------------------- the menu

void PhrasePage::AddPhraseToListBtnClick()
{
    QToolButton* b = form_.AddPhraseToListBtn;
    PhraseGridPopup->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void PhrasePage::PhraseGridPopupPopup()
{
    const DictionaryLocks& locks = form_.dictionariesPage().info().locks;
    ToDictionary->setEnabled(!locks.Inclusion);
    ToExclusion->setEnabled(!locks.Exclusion);
    DragPhrase->setEnabled(openDragDropEditor && !locks.Inclusion && !locks.Exclusion);
    // The phrase commands need a phrase (none before a search, or none found).
    if (!form_.PhraseGrid->currentIndex().isValid() || model_->phraseCount() == 0)
        for (QAction* a : {ToDictionary, ToExclusion, PhraseKwic}) a->setEnabled(false);
}

std::vector<int> PhrasePage::selectedRowsLastFirst() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : form_.PhraseGrid->selectionModel()->selectedRows())
        if (i.row() < model_->phraseCount()) rows.push_back(i.row());
    if (rows.empty() && form_.PhraseGrid->currentIndex().isValid() &&
        form_.PhraseGrid->currentIndex().row() < model_->phraseCount())
        rows.push_back(form_.PhraseGrid->currentIndex().row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    return rows;
}

void PhrasePage::Pha()
{
    MainWindow& f = form_;
    AddWordsDialog& dialog = f.dictionariesPage().changeToDlg();
    const bool upper = !f.optionsPage().caseSensitive();
    std::vector<int> added;
    for (const int row : selectedRowsLastFirst()) {
        const std::string& text = model_->phrases()[static_cast<std::size_t>(row)].Text;
        const std::string phrase = engine::FoldCase(engine::BlanksToUnderscores(foundation::trimBlanks(text)), upper);
        dialog.Words->setChecked(true);
        dialog.FromStr->setText(QString::fromStdString(phrase));
        if (dialog.ShowForm(true, true) != 1) continue;
        const std::string words = dialog.FromStr->text().trimmed().toStdString();
        if (words.empty()) continue;
        f.AddAllInclusionWOrds(words, dialog.LastCategory);
        added.push_back(row);
    }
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
    model_->removeRows(rows);
    trimmed();
    form_.dictionariesPage().AddExclusionWords(phrases);
}

void PhrasePage::DragPhraseBtnClick()
{
    if (openDragDropEditor) openDragDropEditor();
}

void PhrasePage::ShowPhraseKwic()
{
    MainWindow& f = form_;
    const QModelIndex current = f.PhraseGrid->currentIndex();
    if (!current.isValid() || current.row() >= model_->phraseCount() || !f.Kwic) return;
    const std::string_view text = model_->phrases()[static_cast<std::size_t>(current.row())].Text;
    const std::string word = engine::BlanksToUnderscores(foundation::trimBlanks(text));
    {
        const QSignalBlocker quiet(f.KWICList);
        setCurrentChoice(*f.KWICList, engine::KwicChoice::UserDefined);
    }
    if (f.Notebook->currentIndex() == kKwicPage) f.Kwic->KWICListChange();
    else f.Notebook->setCurrentIndex(kKwicPage); // the page change shows the user word box
    f.KwicUserWord->setText(QString::fromStdString(word));
    f.Kwic->GetKwicClick();
}

} // namespace app
