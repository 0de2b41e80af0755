// The main window's pages and options: page changes that recount stale
// results, the option controls and their common rule (a change makes the
// results stale), the recountButton and Stop buttons, and the bridge between the
// controls and the options snapshot.
#include "app/mainwindow/MainWindow.h"

#include "app/dictionary/SuggestDialog.h"
#include "app/language/UnknownWordsDialog.h"
#include "app/mainwindow/SuggestMainHost.h"
#include "app/mainwindow/UnknownWordsMainHost.h"

#include "app/charts/ChartWindow.h"
#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/common/Help.h"
#include "app/common/PrintSave.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/KwicPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PhrasePage.h"
#include "engine/Dictionary.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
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

namespace app {

namespace fs = std::filesystem;
using namespace app::controls;

namespace {

// A run's progress repaints the status line and the meter at most this often.
constexpr qint64 kRepaintMs = 100;
// And lets pending messages through at most this often.
constexpr qint64 kEventsMs = 5;

enum Page { DictionariesTab, OptionsTab, FrequenciesTab, CrosstabTab, KwicTab, PhraseTab };

} // namespace

// ---------------------------------------------------------------- handlers

void MainWindow::connectHandlers()
{
    runViewTimer_ = new QTimer(this);
    runViewTimer_->setSingleShot(true);
    runViewTimer_->setInterval(static_cast<int>(kRepaintMs));
    connect(runViewTimer_, &QTimer::timeout, this, &MainWindow::flushRunView);
    // A count: the run view lets messages through at once, and a close asked
    // for meanwhile follows its end.
    connect(&session_, &session::Session::countStarted, this, [this] { eventsClock_.invalidate(); });
    connect(&session_, &session::Session::counted, this, [this] {
        if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
    });
    // What the Dictionaries page tells the window.
    app::DictionariesPage* dictionaries = dictionariesPage_.get();
    connect(dictionaries, &app::DictionariesPage::optionsSnapshotChanged, this, [this] {
        optionsToControls(settings_.options());
        session_.optionsModel().changedElsewhere();
    });
    connect(dictionaries, &app::DictionariesPage::locksChanged, optionsPage_, &app::OptionsPage::applyLocks);
    connect(dictionaries, &app::DictionariesPage::categorizationChanged, this, [this] { applyDependentControls(); });
    connect(dictionaries, &app::DictionariesPage::viewerEnlarged, this,
            [this](bool enlarged) { bottomBar->setVisible(!enlarged); });
    connect(dictionaries, &app::DictionariesPage::enteredAgain, this, [this] { NotebookPageChanged(DictionariesTab); });
    connect(dictionaries, &app::DictionariesPage::suggestDialogMade, this, [this](app::SuggestDialog* dialog) {
        app::bindSuggestDialog(session_, std::make_unique<app::SuggestMainHost>(*this), *dialog);
    });
    // The record status follows the filters in force and the table opened again.
    connect(&session_, &session::Session::filterChanged, this, &MainWindow::ShowRecordStatus);
    connect(&session_, &session::Session::tableReopened, this, &MainWindow::ShowRecordStatus);
    // What the KWIC and phrase pages say on the status line (the list's size,
    // the phrases found) is theirs: it goes when the page is left.
    connect(Notebook, &QTabWidget::currentChanged, this, [this, shown = Notebook->currentIndex()](int page) mutable {
        if (shown == KwicTab || shown == PhraseTab) showStatusNow({});
        shown = page;
    });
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
    connect(editTextButton, &QPushButton::clicked, this, &MainWindow::editTextClick);

    connect(optionsPage_, &app::OptionsPage::misspelledWordsRequested, this, &MainWindow::MetaSpellBtnClick);
    connect(optionsPage_, &app::OptionsPage::crosstabDisabledChanged, this, [this](bool disabled) {
        Crosstab->setDendrogramEnabled(!disabled);
        Notebook->setTabEnabled(CrosstabTab, !disabled);
    });
    connect(optionsPage_, &app::OptionsPage::kwicTextToggled, this,
            [this](bool shown) { Kwic->showRecordText(shown); });

    connect(optionsPage_, &app::OptionsPage::decimalsChanged, frequenciesPage_, &app::FrequenciesPage::decimalsChange);
}

void MainWindow::SimplyReActivate() { session_.markResultsStale(); }

void MainWindow::MetaSpellBtnClick()
{
    app::UnknownWordsDialog dialog(app::metaSpellHost(*this), run_, this);
    platform::prompter().runModal(dialog);
}

void MainWindow::helpClick() { app::showHelp(app::help::FirstPage + Notebook->currentIndex()); }

void MainWindow::applyDependentControls()
{
    optionsPage_->showAddWords(dictionariesPage_->categorizationActive());
    dictionariesPage_->showLevelControls();
}

// ---------------------------------------------------------------- pages

void MainWindow::NotebookPageChanged(int page)
{
    editTextButton->show();
    exportButton->setEnabled(page >= FrequenciesTab && page <= PhraseTab);
    bottomBar->show();

    switch (page) {
    case DictionariesTab:
    case OptionsTab:
        if (run_.recountNeeded()) dictionariesPage_->repaintShownList();
        if (page == OptionsTab) optionsPage_->showFirstTab();
        break;
    case FrequenciesTab:
        if (run_.recountNeeded()) CountWords(FirstTextField());
        break;
    case CrosstabTab:
        if (optionsPage_->crosstabDisabled()) {
            platform::prompter().error("Crosstabulation disabled");
            Notebook->setCurrentIndex(DictionariesTab);
            return;
        }
        Crosstab->PageEntered();
        break;
    case KwicTab:
        if (run_.recountNeeded()) CountWords(FirstTextField());
        Kwic->PageEntered();
        break;
    case PhraseTab:
        Phrases->PageEntered(dictionariesPage_->exclusionActive(), dictionariesPage_->categorizationActive());
        break;
    default: break;
    }
    UpdateTableButtons();
}

void MainWindow::recountClick()
{
    if (session_.busy()) return;
    // The crosstab counts and builds its table again; every other page counts
    // the words, so that the results are fresh when a result page is opened.
    if (Notebook->currentIndex() == CrosstabTab) Crosstab->RecountClick();
    else CountWords(FirstTextField());
}

void MainWindow::stopClick()
{
    run_.requestStop();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    stopButton->hide();
}

int MainWindow::FirstTextField() const { return session_.firstTextField(); }

void MainWindow::CountWords(int FirstField)
{
    if (destroyed_) return;
    session_.count(FirstField); // refused while the session is busy
}

void MainWindow::settleCount(const session::Session::CountOutcome& counted)
{
    if (!counted.error.empty()) platform::prompter().error(counted.error);
    optionsToControls(settings_.options()); // switches unticked for missing files, overlaps allowed
    // Overlaps allowed by the answer to the overlap question go with the
    // dictionary, so that the next session does not ask again.
    if (counted.overlapsAllowed) dictionariesPage().SaveDictInfo();
}

app::PrintSave& MainWindow::printSave()
{
    if (!printSave_) printSave_ = std::make_unique<app::PrintSave>();
    return *printSave_;
}

bool MainWindow::includedWordsShown() const { return frequenciesPage_->shown() == session::FrequencyShow::Included; }

int MainWindow::percentDecimals() const { return optionsPage_->percentDecimals(); }

int MainWindow::frequencyDecimals() const { return optionsPage_->frequencyDecimals(); }

void MainWindow::UpdateTableButtons()
{
    Phrases->updateButtons();
    Kwic->updateButtons();
    Crosstab->updateTableButtons();
    frequenciesPage_->updateButtons();
}

void MainWindow::showPageAt(int index) { Notebook->setCurrentIndex(index); }

bool MainWindow::showPage(QWidget* page)
{
    const int at = Notebook->indexOf(page);
    if (at < 0 || Notebook->currentIndex() == at) return false;
    Notebook->setCurrentIndex(at); // the page change runs the page's entry
    return true;
}

bool MainWindow::paragraphMarksShown() const { return optionsPage_->paragraphMarksShown(); }

void MainWindow::showEditButton() { editTextButton->show(); }

void MainWindow::editRecord() { editTextButton->click(); }

// ---------------------------------------------------------------- run view

namespace {

bool due(const QElapsedTimer& clock) { return !clock.isValid() || clock.elapsed() >= kRepaintMs; }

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

void MainWindow::setRecountEnabled(bool enabled) { recountButton->setEnabled(enabled); }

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
    if (session_.counting() && eventsClock_.isValid() && eventsClock_.elapsed() < kEventsMs) return;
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

    optionsPage_->toOptions(o);

    Kwic->toOptions(o);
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

    optionsPage_->fromOptions(o);
    Crosstab->setDendrogramEnabled(!o.CrossInfo);
    Notebook->setTabEnabled(CrosstabTab, !o.CrossInfo);

    Kwic->fromOptions(o);

    applyDependentControls();
    frequenciesPage_->updateSortCaptions();
}

// ---------------------------------------------------------------- what the Dictionaries page asks of the window

bool MainWindow::foldsToUpper() const { return !optionsPage_->caseSensitive(); }

} // namespace app
