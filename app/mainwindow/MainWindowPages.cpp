// The main window's pages and options: page changes that recount stale
// results, the option controls and their common rule (a change makes the
// results stale), the recountButton and Stop buttons, and the bridge between the
// controls and the options snapshot.
#include "app/mainwindow/MainWindow.h"

#include "app/language/UnknownWordsDialog.h"
#include "app/dictionary/SuggestDialog.h"
#include "app/mainwindow/SuggestMainHost.h"
#include "app/mainwindow/UnknownWordsMainHost.h"

#include "app/pages/CrosstabPage.h"
#include "app/charts/ChartWindow.h"
#include "app/common/ComboChoice.h"
#include "session/Choices.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequencyModel.h"
#include "app/common/Help.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PhrasePage.h"
#include "app/common/PrintSave.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/mainwindow/WebUpdateDialog.h"
#include "engine/Dictionary.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// A run's progress repaints the status line and the meter at most this often.
constexpr qint64 kRepaintMs = 100;
// And lets pending messages through at most this often.
constexpr qint64 kEventsMs = 5;

enum Page { DictionariesPage, OptionsPage, FrequenciesPage, CrosstabPage, KwicPage, PhrasePage };

// The text of a grid cell, row 0 being the header row (any model).
QString cellText(const QAbstractItemView* grid, int col, int row)
{
    const QAbstractItemModel* m = grid->model();
    if (!m) return {};
    if (row == 0) return m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return m->index(row - 1, col).data().toString();
}

// Sets a control without running its change handlers.
template <class W, class F>
void quietly(W* w, F set)
{
    const QSignalBlocker block(w);
    set(w);
}

void setChecked(QAbstractButton* b, bool on)
{
    quietly(b, [on](QAbstractButton* w) { w->setChecked(on); });
}

void setIndex(QComboBox* c, int index)
{
    quietly(c, [index](QComboBox* w) { w->setCurrentIndex(index < w->count() ? index : -1); });
}

void setValue(QSpinBox* s, int value)
{
    quietly(s, [value](QSpinBox* w) { w->setValue(value); });
}

void setText(QLineEdit* e, const std::string& text)
{
    quietly(e, [&text](QLineEdit* w) { w->setText(QString::fromStdString(text)); });
}

std::string text(const QLineEdit* e)
{
    return e->text().toStdString();
}

engine::ListChoice choiceOf(const QComboBox* c)
{
    engine::ListChoice choice;
    for (int i = 0; i < c->count(); ++i) choice.items.push_back(c->itemText(i).toStdString());
    choice.index = c->currentIndex();
    return choice;
}

} // namespace

// ---------------------------------------------------------------- handlers

void MainWindow::connectHandlers()
{
    runViewTimer_ = new QTimer(this);
    runViewTimer_->setSingleShot(true);
    runViewTimer_->setInterval(static_cast<int>(kRepaintMs));
    connect(runViewTimer_, &QTimer::timeout, this, &MainWindow::flushRunView);
    connect(Notebook, &QTabWidget::currentChanged, this, &MainWindow::NotebookPageChanged);
    connect(recountButton, &QPushButton::clicked, this, &MainWindow::recountClick);
    connect(stopButton, &QPushButton::clicked, this, &MainWindow::stopClick);
    // Esc presses the Stop button while a run shows it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] {
        if (stopButton->isVisible()) stopButton->click();
    });
    connect(closeWithOutputButton, &QPushButton::clicked, this, &MainWindow::closeWithOutputClick);
    connect(cancelButton, &QPushButton::clicked, this, &MainWindow::cancelClick);
    connect(helpButton, &QPushButton::clicked, this, &MainWindow::helpClick);
    connect(Button3, &QPushButton::clicked, this, &MainWindow::Button3Click);
    connect(editTextButton, &QPushButton::clicked, this, &MainWindow::editTextClick);
    connect(Button2, &QToolButton::clicked, this, &MainWindow::Button2Click);

    connect(CaseSensitive, &QCheckBox::clicked, this, &MainWindow::CaseSensitiveClick);
    connect(UncodedInfo, &QCheckBox::clicked, this, &MainWindow::UncodedInfoClick);
    connect(InBracket, &QCheckBox::clicked, this, &MainWindow::InBracketClick);
    connect(IgnoreBracket, &QCheckBox::clicked, this, &MainWindow::IgnoreBracketClick);
    connect(CrossInfo, &QCheckBox::clicked, this, &MainWindow::CrossInfoClick);
    connect(ViewText, &QCheckBox::clicked, this, &MainWindow::ViewTextClick);
    connect(MetaSpellBtn, &QPushButton::clicked, this, &MainWindow::MetaSpellBtnClick);
    connect(ForceInclude, &QCheckBox::clicked, this, [this] {
        forceIncludeOwn_ = !forceIncludeOwn_;
        showForceInclude();
        SimplyReActivate();
    });
    ValidChar2->installEventFilter(this);

    // Every other option makes the results stale.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             MinStatF, MinStatR, ForceExclude, MinStatF2, MinStatR2, ExcludeCName, InBraces, SampleOnly, ProcessNumeric,
             WorkInMemory, WorkOnDisk})
        connect(b, &QAbstractButton::clicked, this, &MainWindow::SimplyReActivate);
    for (QSpinBox* s : {MinStat, MinStat2, SkipSize})
        connect(s, &QSpinBox::valueChanged, this, &MainWindow::SimplyReActivate);

    connect(PrintWordBtn, &QToolButton::clicked, this, &MainWindow::PrintWordBtnClick);
    connect(Show, &QComboBox::activated, this, &MainWindow::ShowChange);
    for (QSpinBox* s : {FreqDecimals, PctDecimals}) connect(s, &QSpinBox::valueChanged, this, &MainWindow::FreqDecimalsChange);
    connect(SortWordList, &QComboBox::activated, this, &MainWindow::SortWordList2Click);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Every key typed into the valid characters makes the results stale, even
    // one the field refuses.
    if (watched == ValidChar2 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty()) SimplyReActivate();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::SimplyReActivate()
{
    dictionariesPage_->checkExclusionFile();
    run_.markRecountNeeded();
}

void MainWindow::CaseSensitiveClick()
{
    settings_.options().FoldToUpper = !CaseSensitive->isChecked();
    SimplyReActivate();
}

void MainWindow::UncodedInfoClick()
{
    SimplyReActivate();
}

void MainWindow::InBracketClick()
{
    if (InBracket->isChecked()) setChecked(IgnoreBracket, false);
    SimplyReActivate();
}

void MainWindow::IgnoreBracketClick()
{
    if (IgnoreBracket->isChecked()) setChecked(InBracket, false);
    SimplyReActivate();
}

void MainWindow::CrossInfoClick()
{
    Crosstab->setDendrogramEnabled(!CrossInfo->isChecked());
    Notebook->setTabEnabled(CrosstabPage, !CrossInfo->isChecked());
    SimplyReActivate();
}

void MainWindow::ViewTextClick()
{
    Kwic->showRecordText(ViewText->isChecked());
}

void MainWindow::MetaSpellBtnClick()
{
    app::UnknownWordsDialog dialog(app::metaSpellHost(*this), run_, this);
    platform::prompter().runModal(dialog);
}

void MainWindow::helpClick()
{
    app::showHelp(app::help::FirstPage + Notebook->currentIndex());
}

void MainWindow::showForceInclude()
{
    quietly(ForceInclude, [this](QCheckBox* c) {
        c->setCheckState(!dictionariesPage_->categorizationActive() ? Qt::PartiallyChecked
                         : forceIncludeOwn_                            ? Qt::Checked
                                                                       : Qt::Unchecked);
    });
}

void MainWindow::applyDependentControls()
{
    showForceInclude();
    dictionariesPage_->showLevelControls();
}

// ---------------------------------------------------------------- pages

void MainWindow::NotebookPageChanged(int page)
{
    editTextButton->show();
    exportButton->setEnabled(page >= FrequenciesPage && page <= PhrasePage);
    bottomBar->show();

    switch (page) {
    case DictionariesPage:
    case OptionsPage:
        if (run_.recountNeeded()) dictionariesPage_->repaintShownList();
        if (page == OptionsPage) OvcNotebook1->setCurrentIndex(0);
        break;
    case FrequenciesPage:
        if (run_.recountNeeded()) CountWords(FirstTextField());
        break;
    case CrosstabPage:
        if (CrossInfo->isChecked()) {
            platform::prompter().error("Crosstabulation disabled");
            Notebook->setCurrentIndex(DictionariesPage);
            return;
        }
        Crosstab->PageEntered();
        break;
    case KwicPage:
        if (run_.recountNeeded()) CountWords(FirstTextField());
        Kwic->PageEntered();
        break;
    case PhrasePage:
        Phrases->PageEntered(dictionariesPage_->exclusionActive(), dictionariesPage_->categorizationActive());
        break;
    default:
        break;
    }
    UpdateTableButtons();
}

void MainWindow::recountClick()
{
    // The crosstab counts and builds its table again; every other page counts
    // the words, so that the results are fresh when a result page is opened.
    if (Notebook->currentIndex() == CrosstabPage)
        Crosstab->RecountClick();
    else
        CountWords(FirstTextField());
}

void MainWindow::stopClick()
{
    run_.requestStop();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    stopButton->hide();
}

int MainWindow::FirstTextField() const
{
    const std::vector<std::string> fields = commandLine_.textFields();
    if (!Table1 || !Table1->isOpen() || fields.empty()) return -1;
    return Table1->fieldIndex(fields.front());
}

void MainWindow::CountWords(int FirstField)
{
    if (running_ || run_.busy() || destroyed_ || !session_.Counter || !Table1 || !Table1->isOpen() || Crosstab->busy())
        return;
    running_ = true;
    eventsClock_.invalidate();
    struct Done {
        MainWindow* form;
        ~Done() { form->running_ = false; }
    } done{this};

    Crosstab->countStarted();
    WordGrid->SetItalic(false);
    QPalette running = WordGrid->palette();
    running.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0)); // the old table greyed while the new one is counted
    WordGrid->setPalette(running);

    settings_.collect();
    engine::Options& options = settings_.options();
    const bool overlapBefore = options.Overlap;
    try {
        const engine::BusyGuard busy(run_); // the count itself: the pages refuse to start their runs meanwhile
        const std::unique_ptr<engine::DbfRecordSource> source = caseSource();
        engine::CountRequest request;
        request.FirstField = FirstField;
        request.buildDictionary = [this](engine::Options& run) {
            const bool go = session_.Dictionaries->BuildDictionary();
            run.Overlap = settings_.options().Overlap; // the overlap question may have ticked it
            return go;
        };
        session_.Counter->CountWords(options, *source, request);
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
    optionsToControls(options); // switches unticked for missing files, overlaps allowed
    // Overlaps allowed by the answer to the overlap question go with the
    // dictionary, so that the next session does not ask again.
    if (options.Overlap && !overlapBefore) dictionariesPage().SaveDictInfo();
    WordGrid->setPalette(QPalette());
    FillFrequencyGrid();
    Crosstab->setDendrogramEnabled(session_.Counter->state.TreeButtonEnabled && !CrossInfo->isChecked());
    if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::FillFrequencyGrid()
{
    if (!session_.Counter) return;
    frequencyModel_->setTable(&session_.Counter->frequencyGrid());
    // The words' column as wide as its longest words, at most half the grid.
    const engine::FrequencyGrid& rows = session_.Counter->frequencyGrid();
    std::vector<std::size_t> longest;
    for (std::size_t r = 0; r < rows.size(); ++r) longest.push_back(r);
    const auto byLength = [&rows](std::size_t a, std::size_t b) { return rows.word(a).size() > rows.word(b).size(); };
    const std::size_t measured = std::min<std::size_t>(longest.size(), 32);
    std::partial_sort(longest.begin(), longest.begin() + static_cast<std::ptrdiff_t>(measured), longest.end(), byLength);
    const QFontMetrics metrics(WordGrid->font());
    int width = 125;
    for (std::size_t i = 0; i < measured; ++i)
        width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(std::string(rows.word(longest[i])))) + 12);
    WordGrid->setColumnWidth(0, std::min(width, std::max(125, WordGrid->viewport()->width() / 2)));
    UpdateTableButtons();
    WordGrid->setFocus();
}

void MainWindow::ShowChange()
{
    UpdateSortCaptions();
    if (!session_.Counter || running_) return;
    settings_.collect();
    session_.Counter->FillFrequencyGrid(settings_.options());
    FillFrequencyGrid();
}

void MainWindow::FreqDecimalsChange()
{
    if (!session_.Counter || running_ || session_.Counter->frequencyGrid().empty()) return;
    settings_.collect();
    session_.Counter->FillFrequencyGrid(settings_.options());
    frequencyModel_->setTable(&session_.Counter->frequencyGrid()); // the focus stays in the option
}

void MainWindow::SortWordList2Click()
{
    if (!session_.Counter || running_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    engine::SortWordList(session_.Counter->WordList, session_.Counter->KeywordList, SortWordList->currentIndex());
    QApplication::restoreOverrideCursor();
    ShowChange();
}

app::PrintSave& MainWindow::printSave()
{
    if (!printSave_) printSave_ = std::make_unique<app::PrintSave>();
    return *printSave_;
}

void MainWindow::PrintWordBtnClick()
{
    const QString title = Show->currentText() + " words sorted by " + SortWordList->currentText().toLower();
    printSave().PrintTheGrid(title.toStdString(), *WordGrid->model(), app::WordGridPrintSettings());
}

bool MainWindow::includedWordsShown() const
{
    return app::currentChoice(*Show, app::FrequencyShow::All) == app::FrequencyShow::Included;
}

int MainWindow::percentDecimals() const
{
    return PctDecimals->value();
}

int MainWindow::frequencyDecimals() const
{
    return FreqDecimals->value();
}

app::ChartWindow* MainWindow::chartWindow()
{
    return forms_ ? forms_->chartWindow() : nullptr;
}

void MainWindow::UpdateTableButtons()
{
    Phrases->updateButtons();
    Kwic->updateButtons();
    Crosstab->updateTableButtons();
    const bool words = !cellText(WordGrid, 1, 1).isEmpty();
    for (QToolButton* b : {SaveWordBtn, PrintWordBtn}) b->setEnabled(words);
}

bool MainWindow::showPage(QWidget* page)
{
    const int at = Notebook->indexOf(page);
    if (at < 0 || Notebook->currentIndex() == at) return false;
    Notebook->setCurrentIndex(at); // the page change runs the page's entry
    return true;
}

bool MainWindow::paragraphMarksShown() const { return ParagraphMarks && ParagraphMarks->isChecked(); }

void MainWindow::showEditButton() { editTextButton->show(); }

void MainWindow::editRecord() { editTextButton->click(); }

void MainWindow::UpdateSortCaptions()
{
    const auto [word, ending] = engine::UpdateSortCaptions(Show->currentIndex());
    SortWordList->setItemText(0, QString::fromStdString(word));
    SortWordList->setItemText(4, QString::fromStdString(ending));
}

// ---------------------------------------------------------------- run view

namespace {

bool due(const QElapsedTimer& clock)
{
    return !clock.isValid() || clock.elapsed() >= kRepaintMs;
}

// The part of a status text before its first digit: texts that differ only in
// their numbers are the same message in progress.
QStringView statusKey(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && !text[i].isDigit()) ++i;
    return QStringView(text).left(i);
}

} // namespace

void MainWindow::showMeter(bool visible, int percent)
{
    if (visible == progressBar->isHidden()) { // shown or hidden: at once
        progressBar->setValue(percent);
        progressBar->setVisible(visible);
        meterClock_.start();
        pendingMeter_ = -1;
        return;
    }
    if (!visible || percent == progressBar->value()) {
        pendingMeter_ = -1;
    } else if (due(meterClock_)) {
        progressBar->setValue(percent);
        meterClock_.start();
        pendingMeter_ = -1;
    } else {
        pendingMeter_ = percent;
        if (!runViewTimer_->isActive()) runViewTimer_->start();
    }
}

void MainWindow::showStatus(const std::string& text)
{
    const QString status = QString::fromStdString(text);
    // A new message shows at once; the same message with new numbers when due.
    if (statusKey(status) != statusKey(infoLabel->text()) || due(statusClock_)) {
        statusPending_ = false;
        if (status == infoLabel->text()) return;
        infoLabel->setText(status);
        infoLabel->repaint();
        statusClock_.start();
    } else {
        pendingStatus_ = status;
        statusPending_ = true;
        if (!runViewTimer_->isActive()) runViewTimer_->start();
    }
}

void MainWindow::showStatusNow(const std::string& text)
{
    statusPending_ = false;
    infoLabel->setText(QString::fromStdString(text));
    infoLabel->repaint();
    statusClock_.start();
}

void MainWindow::flushRunView()
{
    if (statusPending_) {
        statusPending_ = false;
        infoLabel->setText(pendingStatus_);
        infoLabel->repaint();
        statusClock_.start();
    }
    if (pendingMeter_ >= 0 && !progressBar->isHidden()) {
        progressBar->setValue(pendingMeter_);
        meterClock_.start();
    }
    pendingMeter_ = -1;
}

void MainWindow::setRecountEnabled(bool enabled)
{
    recountButton->setEnabled(enabled);
}

void MainWindow::showStopButton(bool shown)
{
    commandStack->setCurrentIndex(shown ? 1 : 0);
    stopButton->setVisible(shown);
}

void MainWindow::processEvents()
{
    // During a count messages go through every few milliseconds: often enough
    // for a Stop press or a repaint to be seen at once, rarely enough that a
    // count asking every hundred words does not spend its time in the event loop.
    if (running_ && eventsClock_.isValid() && eventsClock_.elapsed() < kEventsMs) return;
    QCoreApplication::processEvents();
    eventsClock_.start();
}

// ---------------------------------------------------------------- options

void MainWindow::controlsToOptions(engine::Options& o) const
{
    o.Maximized = isMaximized();
    if (!o.Maximized) {
        o.Width = width();
        o.Height = height();
        o.Top = y();
        o.Left = x();
    }
    dictionariesPage_->toOptions(o);

    o.InBraces = InBraces->isChecked();
    o.InBracket = InBracket->isChecked();
    o.IgnoreBracket = IgnoreBracket->isChecked();
    o.ProcessNumeric = ProcessNumeric->isChecked();
    o.SkipSize = SkipSize->value();
    o.SampleOnly = SampleOnly->isChecked();
    o.CaseSensitive = CaseSensitive->isChecked();
    o.FoldToUpper = !o.CaseSensitive;
    o.ForceInclude = forceIncludeOwn_;
    o.MinStatF = MinStatF->isChecked();
    o.MinStat = MinStat->value();
    o.ForceExclude = ForceExclude->isChecked();
    o.MinStatF2 = MinStatF2->isChecked();
    o.MinStat2 = MinStat2->value();
    o.ExcludeCName = ExcludeCName->isChecked();
    o.CrossInfo = CrossInfo->isChecked();
    o.UncodedInfo = UncodedInfo->isChecked();
    o.WorkOnDisk = WorkOnDisk->isChecked();
    o.ValidChar2 = text(ValidChar2);
    o.NoThesaurus = NoThesaurus->isChecked();
    o.NoteFields = choiceOf(NoteFields);
    o.PctDecimals = PctDecimals->value();
    o.FreqDecimals = FreqDecimals->value();

    o.DictionaryList.items.clear();
    o.DictionaryList.checked.clear();
    for (int i = 0; i < DictionaryList->count(); ++i) {
        o.DictionaryList.items.push_back(DictionaryList->item(i)->text().toStdString());
        o.DictionaryList.setChecked(static_cast<std::size_t>(i), DictionaryList->item(i)->checkState() == Qt::Checked);
    }
    o.ConfirmAdd = ConfirmAdd->isChecked();
    o.IgnoreNumbers = IgnoreNumbers->isChecked();
    o.IgnoreUppercase = IgnoreUppercase->isChecked();

    Phrases->toOptions(o);

    o.Show = Show->currentIndex();
    o.SortWordList = SortWordList->currentIndex();
    Crosstab->toOptions(o);
    Kwic->toOptions(o);
    o.ViewText = ViewText->isChecked();
}

void MainWindow::optionsToControls(const engine::Options& o)
{
    if (o.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (o.Width > 0 && o.Height > 0) {
        resize(o.Width, o.Height);
        move(o.Left, o.Top);
    }
    dictionariesPage_->fromOptions(o);

    setChecked(InBraces, o.InBraces);
    setChecked(InBracket, o.InBracket);
    setChecked(IgnoreBracket, o.IgnoreBracket);
    setChecked(ProcessNumeric, o.ProcessNumeric);
    setValue(SkipSize, o.SkipSize);
    setChecked(SampleOnly, o.SampleOnly);
    setChecked(CaseSensitive, o.CaseSensitive);
    forceIncludeOwn_ = o.ForceInclude;
    setChecked(MinStatF, o.MinStatF);
    setChecked(MinStatR, !o.MinStatF);
    setValue(MinStat, o.MinStat);
    setChecked(ForceExclude, o.ForceExclude);
    setChecked(MinStatF2, o.MinStatF2);
    setChecked(MinStatR2, !o.MinStatF2);
    setValue(MinStat2, o.MinStat2);
    setChecked(ExcludeCName, o.ExcludeCName);
    setChecked(CrossInfo, o.CrossInfo);
    setChecked(UncodedInfo, o.UncodedInfo);
    Crosstab->setDendrogramEnabled(!o.CrossInfo);
    Notebook->setTabEnabled(CrosstabPage, !o.CrossInfo);
    setChecked(WorkOnDisk, o.WorkOnDisk);
    setChecked(WorkInMemory, !o.WorkOnDisk);
    setText(ValidChar2, o.ValidChar2);
    setChecked(NoThesaurus, o.NoThesaurus);
    setIndex(NoteFields, o.NoteFields.index);
    NoteFields->setVisible(o.NoteFieldsVisible);
    NoteFieldsLabel->setVisible(o.NoteFieldsVisible);
    setValue(PctDecimals, o.PctDecimals);
    setValue(FreqDecimals, o.FreqDecimals);

    for (int i = 0; i < DictionaryList->count(); ++i)
        DictionaryList->item(i)->setCheckState(o.DictionaryList.isChecked(static_cast<std::size_t>(i)) ? Qt::Checked
                                                                                                     : Qt::Unchecked);
    setChecked(ConfirmAdd, o.ConfirmAdd);
    setChecked(IgnoreNumbers, o.IgnoreNumbers);
    setChecked(IgnoreUppercase, o.IgnoreUppercase);

    Phrases->fromOptions(o);

    setIndex(Show, o.Show);
    setIndex(SortWordList, o.SortWordList);
    Crosstab->fromOptions(o);
    setChecked(ViewText, o.ViewText);
    Kwic->fromOptions(o);

    applyDependentControls();
    UpdateSortCaptions();
}

void MainWindow::Button3Click()
{
    // The check downloads into the user's download folder, so the current
    // folder does not matter to it.
    app::WebUpdateDialog dialog(app::WebUpdateDialog::programSetup(settings().globalIniPath()), this);
    platform::prompter().runModal(dialog);
}

// ---------------------------------------------------------------- what the Dictionaries page asks of the window

bool MainWindow::foldsToUpper() const
{
    return !CaseSensitive->isChecked();
}

void MainWindow::lockOptionControls(const app::DictionaryLocks& locks)
{
    const struct {
        bool locked;
        QWidget* control;
    } rules[] = {{locks.ProcessNumeric, ProcessNumeric},
                 {locks.ValidChar, ValidChar2},
                 {locks.CaseSensitive, CaseSensitive},
                 {locks.ExcludeWord, ExcludeCName}};
    for (const auto& rule : rules) rule.control->setEnabled(!rule.locked);
}

void MainWindow::showBottomBar(bool shown)
{
    bottomBar->setVisible(shown);
}

void MainWindow::dictionariesPageEntered()
{
    NotebookPageChanged(DictionariesPage);
}

void MainWindow::bindSuggestDialog(app::SuggestDialog& dialog)
{
    app::bindSuggestDialog(session_, std::make_unique<app::SuggestMainHost>(*this), dialog);
}
