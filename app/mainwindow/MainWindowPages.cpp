// The main window's pages and options: page changes that recount stale
// results, the option controls and their common rule (a change makes the
// results stale), the Recount and Stop buttons, and the bridge between the
// controls and the options snapshot.
#include "app/mainwindow/MainWindow.h"

#include "app/language/LemmaBenchDialog.h"
#include "app/language/UnknownWordsDialog.h"

#include "app/pages/CrosstabModel.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/multivariate/DiscriminantDialog.h"
#include "app/pages/FrequenciesPage.h"
#include "app/common/Help.h"
#include "app/pages/KwicPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PageControls.h"
#include "app/common/PrintSave.h"
#include "app/mainwindow/ProgramForms.h"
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
using namespace app::controls;

namespace {

// A run's progress repaints the status line and the meter at most this often.
constexpr qint64 kRepaintMs = 100;
// And lets pending messages through at most this often.
constexpr qint64 kEventsMs = 5;

enum Page { DictionariesPage, OptionsPage, FrequenciesPage, CrosstabPage, KwicPage, PhrasePage };

bool fileExists(const QString& path)
{
    if (path.trimmed().isEmpty()) return false;
    std::error_code ec;
    return fs::is_regular_file(platform::folders::resolveNoCase(path.trimmed().toStdString()), ec);
}

// The text of a grid cell, row 0 being the header row (any model).
QString cellText(const QAbstractItemView* grid, int col, int row)
{
    const QAbstractItemModel* m = grid->model();
    if (!m) return {};
    if (row == 0) return m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return m->index(row - 1, col).data().toString();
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
    connect(Recount, &QPushButton::clicked, this, &MainWindow::RecountClick);
    connect(StopButton, &QPushButton::clicked, this, &MainWindow::StopButtonClick);
    // Esc presses the Stop button while a run shows it.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] {
        if (StopButton->isVisible()) StopButton->click();
    });
    connect(BitBtn2, &QPushButton::clicked, this, &MainWindow::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &MainWindow::CancelBtnClick);
    connect(BitBtn4, &QPushButton::clicked, this, &MainWindow::BitBtn4Click);
    connect(EditBtn, &QPushButton::clicked, this, &MainWindow::EditButtonClick);
    connect(DiscriminantBtn, &QToolButton::clicked, this, &MainWindow::DiscriminantBtnClick);

    connect(SubstitutionActive, &QCheckBox::clicked, this, &MainWindow::SubstitutionActiveClick);
    connect(IncludeLevel, &QSpinBox::valueChanged, this, &MainWindow::IncludeLevelChange);
    connect(CanSelect, &QCheckBox::clicked, this, &MainWindow::CanSelectClick);
    ListBox->OnChecked = [this](int) { ListBoxChecked(); };
    connect(EditStemming, &QPushButton::clicked, this, &MainWindow::EditStemmingClick);
    connect(optionsPage_, &app::OptionsPage::misspelledWordsRequested, this, &MainWindow::MetaSpellBtnClick);
    connect(optionsPage_, &app::OptionsPage::crosstabDisabledChanged, this, [this](bool disabled) {
        TreeButton->setEnabled(!disabled);
        Notebook->setTabEnabled(CrosstabPage, !disabled);
    });
    connect(optionsPage_, &app::OptionsPage::kwicTextToggled, KwicMemo, &QWidget::setVisible);

    // Every other option makes the results stale.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ExclusionActive, Collapse, CatOnly, StemmingActive, Overlap})
        connect(b, &QAbstractButton::clicked, this, &MainWindow::SimplyReActivate);
    connect(StemmingList, &QComboBox::activated, this, &MainWindow::SimplyReActivate);
    for (QLineEdit* e : {ChangeL, ExclusionL}) connect(e, &QLineEdit::textEdited, this, &MainWindow::SimplyReActivate);

    connect(PrintCrossBtn, &QToolButton::clicked, this, &MainWindow::PrintCrossBtnClick);
    connect(PrintKwicBtn, &QToolButton::clicked, this, &MainWindow::PrintKwicBtnClick);
    connect(optionsPage_, &app::OptionsPage::decimalsChanged, frequenciesPage_, &app::FrequenciesPage::decimalsChange);
}

void MainWindow::SimplyReActivate()
{
    QPalette palette = ExclusionL->palette();
    if (fileExists(ExclusionL->text())) {
        palette.setColor(QPalette::Text, Qt::black);
    } else {
        setChecked(ExclusionActive, false);
        palette.setColor(QPalette::Text, Qt::red);
    }
    ExclusionL->setPalette(palette);
    run_.markRecountNeeded();
}

void MainWindow::CanSelectClick()
{
    ListBox->SetShowCheckBox(CanSelect->isChecked());
    ListBox->setContextMenuPolicy(CanSelect->isChecked() ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    SimplyReActivate();
}

void MainWindow::ListBoxChecked()
{
    try {
        SimplyReActivate();
    } catch (...) {
    }
}

void MainWindow::SubstitutionActiveClick()
{
    if (!fileExists(ChangeL->text())) setChecked(SubstitutionActive, false);
    SimplyReActivate();
    applyDependentControls();
}

void MainWindow::IncludeLevelChange()
{
    SimplyReActivate();
    applyDependentControls();
}

void MainWindow::EditStemmingClick()
{
    LemmaBenchDialog dialog(settings_.programFolder(), StemmingList->currentText().toStdString(), this);
    platform::prompter().runModal(dialog);
}

void MainWindow::MetaSpellBtnClick()
{
    UnknownWordsDialog dialog(app::metaSpellHost(*this), this);
    platform::prompter().runModal(dialog);
}

void MainWindow::DiscriminantBtnClick()
{
    if (!Crosstab || running() || Crosstab->busy()) return;
    const int variable = Crosstab->chosenVariable();
    if (variable < -1) return;
    std::string variableName;
    if (variable >= 0) {
        const std::vector<std::string> names = commandLine_.crosstabVariables();
        if (variable < static_cast<int>(names.size())) variableName = names[static_cast<std::size_t>(variable)];
    }
    app::DiscriminantSource source;
    source.groupingVariable = CrossWith->currentText().toStdString();
    source.build = [this, variable, variableName] {
        const analysis::PerCaseData* data = Crosstab->caseData();
        if (!data) throw std::runtime_error("There are no counted cases: count the words first.");
        engine::VariableInfos* infos = VariableInfos.get();
        const int index = infos && !variableName.empty() ? infos->FindVariable(variableName) : -1;
        // The host's missing values of the grouping variable.
        const auto isMissing = [infos, index](double x) { return infos && infos->IsMissingValue(index, x); };
        return analysis::BuildDiscriminantCases(*data, variable, isMissing);
    };
    DiscriminantDialog dialog(std::move(source), this);
    platform::prompter().runModal(dialog);
}

void MainWindow::BitBtn4Click()
{
    app::showHelp(app::help::FirstPage + Notebook->currentIndex());
}

void MainWindow::applyDependentControls()
{
    engine::Options o;
    o.SubstitutionActive = SubstitutionActive->isChecked();
    o.IncludeLevel = IncludeLevel->value();
    const engine::DependentControls d = engine::dependentControls(o);
    optionsPage_->showAddWords(o.SubstitutionActive);
    IncludeLevelLabel->setVisible(d.includeLevelVisible);
    IncludeLevel->setVisible(d.includeLevelVisible);
    Collapse->setVisible(d.collapseVisible);
    CatOnly->setVisible(d.collapseVisible);
}

// ---------------------------------------------------------------- pages

void MainWindow::NotebookPageChanged(int page)
{
    EditBtn->show();
    SaveBtn->setEnabled(page >= FrequenciesPage && page <= PhrasePage);
    Panel2->show();

    switch (page) {
    case DictionariesPage:
    case OptionsPage:
        if (run_.recountNeeded()) (ShowExclusion->isChecked() ? static_cast<QWidget*>(EListBox) : ListBox)->update();
        if (page == OptionsPage) optionsPage_->showFirstTab();
        break;
    case FrequenciesPage:
        if (run_.recountNeeded()) CountWords(FirstTextField());
        break;
    case CrosstabPage:
        if (optionsPage_->crosstabDisabled()) {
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
        RemoveEndWithStop->setEnabled(ExclusionActive->isChecked());
        RemoveInCat->setEnabled(SubstitutionActive->isChecked());
        break;
    default:
        break;
    }
    UpdateTableButtons();
}

void MainWindow::RecountClick()
{
    // The crosstab counts and builds its table again; every other page counts
    // the words, so that the results are fresh when a result page is opened.
    if (Notebook->currentIndex() == CrosstabPage)
        Crosstab->RecountClick();
    else
        CountWords(FirstTextField());
}

void MainWindow::StopButtonClick()
{
    run_.requestStop();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    StopButton->hide();
}

int MainWindow::FirstTextField() const
{
    const std::vector<std::string> fields = commandLine_.textFields();
    if (!Table1 || !Table1->isOpen() || fields.empty()) return -1;
    return Table1->fieldIndex(fields.front());
}

void MainWindow::CountWords(int FirstField)
{
    if (running_ || run_.busy() || destroyed_ || !Counter || !Table1 || !Table1->isOpen() || Crosstab->busy())
        return;
    running_ = true;
    eventsClock_.invalidate();
    struct Done {
        MainWindow* form;
        ~Done() { form->running_ = false; }
    } done{this};

    setIndex(StatType, 0);
    for (QWidget* w : {static_cast<QWidget*>(FreqPanel), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(OneTail), static_cast<QWidget*>(TwoTails)})
        w->hide();
    frequenciesPage_->beginCount();
    CrossGrid->SetItalic(false);

    settings_.collect();
    engine::Options& options = settings_.options();
    const bool overlapBefore = options.Overlap;
    try {
        const engine::BusyGuard busy(run_); // the count itself: the pages refuse to start their runs meanwhile
        const std::unique_ptr<engine::DbfRecordSource> source = caseSource();
        engine::CountRequest request;
        request.FirstField = FirstField;
        request.buildDictionary = [this](engine::Options& run) {
            const bool go = Dictionaries->BuildDictionary();
            run.Overlap = settings_.options().Overlap; // the overlap question may have ticked it
            return go;
        };
        Counter->CountWords(options, *source, request);
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
    optionsToControls(options); // switches unticked for missing files, overlaps allowed
    // Overlaps allowed by the answer to the overlap question go with the
    // dictionary, so that the next session does not ask again.
    if (options.Overlap && !overlapBefore) dictionariesPage().SaveDictInfo();
    frequenciesPage_->endCount();
    frequenciesPage_->fillGrid();
    TreeButton->setEnabled(Counter->state.TreeButtonEnabled && !optionsPage_->crosstabDisabled());
    if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
}

app::PrintSave& MainWindow::printSave()
{
    if (!printSave_) printSave_ = std::make_unique<app::PrintSave>();
    return *printSave_;
}

void MainWindow::PrintCrossBtnClick()
{
    // The column last sorted by a header click names the order, else the sort choice.
    const int sorted = Crosstab->model().sortColumn();
    const QString order = sorted >= 0 ? CrossGrid->model()->headerData(sorted, Qt::Horizontal).toString()
                                      : SortTableList->currentText().toLower();
    const QString title = DisplayStat->currentText() + " of " + Lexitrak->currentText().toLower() + " by " +
                          CrossWith->currentText() + " (sorted by " + order + ")";
    printSave().PrintTheGrid(title.toStdString(), *CrossGrid->model(), app::CrossGridPrintSettings());
}

void MainWindow::PrintKwicBtnClick()
{
    const std::string title =
        "Key-Word-in-context for " + Kwic->search().KwicKeyword + " sorted by " + KWICSort->currentText().toStdString();
    printSave().PrintTheGrid(title, *KwicGrid->model(), app::KwicGridPrintSettings());
}

void MainWindow::UpdateTableButtons()
{
    const bool phrases = !cellText(PhraseGrid, 1, 1).isEmpty();
    for (QToolButton* b : {SavePhrasesBtn, PrintPhrasesBtn, AddPhraseToListBtn}) b->setEnabled(phrases);
    const bool kwic = !cellText(KwicGrid, 0, 1).isEmpty();
    for (QToolButton* b : {SaveKWICBtn, PrintKwicBtn, ReportBTN}) b->setEnabled(kwic);
    const bool cross = !cellText(CrossGrid, 0, 1).isEmpty();
    for (QToolButton* b : {SaveCrossBtn, PrintCrossBtn}) b->setEnabled(cross);
    frequenciesPage_->updateButtons();
}

void MainWindow::FitComboDropWidth(QComboBox* combo)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
    const int scrollBar = combo->count() > combo->maxVisibleItems() ? 20 : 8;
    combo->view()->setMinimumWidth(std::max(widest + scrollBar, combo->width()));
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
    if (visible == Gauge1->isHidden()) { // shown or hidden: at once
        Gauge1->setValue(percent);
        Gauge1->setVisible(visible);
        meterClock_.start();
        pendingMeter_ = -1;
        return;
    }
    if (!visible || percent == Gauge1->value()) {
        pendingMeter_ = -1;
    } else if (due(meterClock_)) {
        Gauge1->setValue(percent);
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
    if (statusKey(status) != statusKey(Info->text()) || due(statusClock_)) {
        statusPending_ = false;
        if (status == Info->text()) return;
        Info->setText(status);
        Info->repaint();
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
    Info->setText(QString::fromStdString(text));
    Info->repaint();
    statusClock_.start();
}

void MainWindow::flushRunView()
{
    if (statusPending_) {
        statusPending_ = false;
        Info->setText(pendingStatus_);
        Info->repaint();
        statusClock_.start();
    }
    if (pendingMeter_ >= 0 && !Gauge1->isHidden()) {
        Gauge1->setValue(pendingMeter_);
        meterClock_.start();
    }
    pendingMeter_ = -1;
}

void MainWindow::setRecountEnabled(bool enabled)
{
    Recount->setEnabled(enabled);
}

void MainWindow::showStopButton(bool shown)
{
    CommandStack->setCurrentIndex(shown ? 1 : 0);
    StopButton->setVisible(shown);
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
    o.ChangeL = text(ChangeL);
    o.SubstitutionActive = SubstitutionActive->isChecked();
    o.IncludeLevel = IncludeLevel->value();
    o.StemmingActive = StemmingActive->isChecked();
    o.StemmingList = choiceOf(StemmingList);
    o.ExclusionL = text(ExclusionL);
    o.ExclusionActive = ExclusionActive->isChecked();
    o.Collapse = Collapse->isChecked();
    o.CatOnly = CatOnly->isChecked();
    o.CanSelect = CanSelect->isChecked();
    o.Overlap = Overlap->isChecked();

    optionsPage_->toOptions(o);

    o.MinFreqPhrase = MinFreqPhrase->value();
    o.MinWords = MinWords->value();
    o.RemoveEndWithStop = RemoveEndWithStop->isChecked();
    o.RemoveInCat = RemoveInCat->isChecked();
    o.SortPhraseBy = SortPhraseBy->currentIndex();

    frequenciesPage_->toOptions(o);
    o.Lexitrak = Lexitrak->currentIndex();
    o.DisplayStat = DisplayStat->currentIndex();
    o.SortTableList = SortTableList->currentIndex();
    o.StatType = StatType->currentIndex();
    o.AgreeType = AgreeType->currentIndex();
    o.KWICList = KWICList->currentIndex();
    o.KWICSort = KWICSort->currentIndex();
    o.KwicUserWord = text(KwicUserWord);
    o.ContextDelimitor = ContextDelimitor->currentIndex();
    if (const QList<int> sizes = Splitter2->sizes(); sizes.size() > 1 && sizes[1] > 0) o.KwicMemo = sizes[1];
    o.OneTail = OneTail->isChecked();
    o.RelFreq = RelFreq->isChecked();
}

void MainWindow::optionsToControls(const engine::Options& o)
{
    if (o.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (o.Width > 0 && o.Height > 0) {
        resize(o.Width, o.Height);
        move(o.Left, o.Top);
    }
    setText(ChangeL, o.ChangeL);
    setChecked(SubstitutionActive, o.SubstitutionActive);
    // The stored level may be deeper than the range of the dictionary shown
    // so far: loading the dictionary brings it within that one's depth.
    IncludeLevel->setMaximum(std::max(IncludeLevel->maximum(), std::min(o.IncludeLevel, engine::MaxDictionaryLevels)));
    setValue(IncludeLevel, std::max(o.IncludeLevel, 1));
    setChecked(StemmingActive, o.StemmingActive && StemmingActive->isEnabled());
    setIndex(StemmingList, o.StemmingList.index);
    setText(ExclusionL, o.ExclusionL);
    setChecked(ExclusionActive, o.ExclusionActive);
    setChecked(Collapse, o.Collapse);
    setChecked(CatOnly, o.CatOnly);
    setChecked(CanSelect, o.CanSelect);
    ListBox->SetShowCheckBox(o.CanSelect);
    setChecked(Overlap, o.Overlap);

    optionsPage_->fromOptions(o);
    TreeButton->setEnabled(!o.CrossInfo);
    Notebook->setTabEnabled(CrosstabPage, !o.CrossInfo);

    setValue(MinFreqPhrase, o.MinFreqPhrase);
    setValue(MinWords, o.MinWords);
    setChecked(RemoveEndWithStop, o.RemoveEndWithStop);
    setChecked(RemoveInCat, o.RemoveInCat);
    setIndex(SortPhraseBy, o.SortPhraseBy);

    frequenciesPage_->fromOptions(o);
    setIndex(Lexitrak, o.Lexitrak);
    setIndex(DisplayStat, o.DisplayStat);
    setIndex(SortTableList, o.SortTableList);
    setIndex(StatType, o.StatType);
    setIndex(AgreeType, o.AgreeType);
    setIndex(KWICList, o.KWICList);
    setIndex(KWICSort, o.KWICSort);
    setText(KwicUserWord, o.KwicUserWord);
    setIndex(ContextDelimitor, o.ContextDelimitor);
    KwicMemo->setVisible(o.ViewText);
    if (o.KwicMemo > 0) Splitter2->setSizes({std::max(Splitter2->height() - o.KwicMemo, 100), o.KwicMemo});
    setChecked(OneTail, o.OneTail);
    setChecked(TwoTails, !o.OneTail);
    setChecked(RelFreq, o.RelFreq);
    setChecked(AbsFreq, !o.RelFreq);

    applyDependentControls();
    frequenciesPage_->updateSortCaptions();
}
