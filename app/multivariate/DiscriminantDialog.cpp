/*
 * Builds a three-tab dialog (analysis options, text report, rules grid) over cases taken from a
 * DiscriminantSource, and runs analysis::ComputeDF on the checked predictors. The cases are read
 * and the predictor list is filled only on the first show: showEvent calls FormActivate. After
 * that, two things start ComputeDF: switching to the Results tab while ResultsCurrent is false, or
 * changing the predictor checks while Auto is checked. Every option click only clears
 * ResultsCurrent. During a run the step callback updates the meter, processes events and returns
 * stopRequested_, so Stop and close requests are seen mid-run. A close asked for during a run is
 * carried out after ComputeDF finishes. The global DropLeadingZero is set at activation and
 * restored by the destructor.
 */
#include "app/multivariate/DiscriminantDialog.h"
#include "app/common/CommandIcons.h"
#include "app/common/Controls.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"
#include "widgets/WaitCursor.h"

#include "foundation/NumberFormat.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <numeric>
#include <optional>

using namespace widgets;

namespace app {

namespace {

// The index of the "Results" tab in the order the constructor adds the tabs; ResultChange compares
// the current index with it, so reordering the addTab calls means changing this value.
constexpr int kResultsPage = 1;

using controls::checkBox;

} // namespace

// programRun_ is initialised from the member source_, which is declared before it and so already
// holds the moved-in source. savedDropLeadingZero_ takes the global's value before FormActivate
// changes it.
DiscriminantDialog::DiscriminantDialog(DiscriminantSource source, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), savedDropLeadingZero_(DropLeadingZero),
      programRun_(source_.programRun ? *source_.programRun : engine::runControl())
{
    setObjectName(QStringLiteral("DiscriminantDlg"));
    setWindowTitle(QStringLiteral("Classification analysis"));
    resize(771, 550);

    auto* layout = new QVBoxLayout(this);
    Result = new QTabWidget(this);
    Result->setObjectName(QStringLiteral("Result"));
    layout->addWidget(Result, 1);
    OptionsPage = new QWidget;
    OptionsPage->setObjectName(QStringLiteral("OptionsPage"));
    Classification = new QWidget;
    Classification->setObjectName(QStringLiteral("Classification"));
    rulesPage = new QWidget;
    rulesPage->setObjectName(QStringLiteral("rulesPage"));
    Result->addTab(OptionsPage, QStringLiteral("Analysis"));
    Result->addTab(Classification, QStringLiteral("Results"));
    Result->addTab(rulesPage, QStringLiteral("Rules"));
    buildOptionsPage();
    buildResultsPage();
    buildRulesPage();

    // Status text, meter and Stop under the pages.
    Info = new QFrame(this);
    Info->setObjectName(QStringLiteral("Info"));
    Info->setFrameShape(QFrame::StyledPanel);
    auto* info = new QHBoxLayout(Info);
    info->setContentsMargins(4, 2, 4, 2);
    InfoText = new QLabel(Info);
    InfoText->setObjectName(QStringLiteral("InfoText"));
    Progress = new QProgressBar(Info);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setRange(0, 100);
    Progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    Progress->hide();
    StopBtn = new QPushButton(QStringLiteral("Stop"), Info);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->hide();
    info->addWidget(InfoText, 1);
    info->addWidget(Progress, 1);
    info->addWidget(StopBtn);
    layout->addWidget(Info);

    connect(Result, &QTabWidget::currentChanged, this, [this] { ResultChange(); });
    // Stop only raises a flag; ComputeDF's step callback reads it the next time it runs, because
    // that callback processes events.
    connect(StopBtn, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    // FormCreate leaves FirstActivation true, so the first showEvent reads the cases.
    FormCreate();
}

DiscriminantDialog::~DiscriminantDialog()
{
    // The leading-zero setting is the dialog's own while it is open.
    DropLeadingZero = savedDropLeadingZero_;
}

void DiscriminantDialog::buildOptionsPage()
{
    auto* page = new QVBoxLayout(OptionsPage);
    auto* bar = new QToolBar(OptionsPage);
    bar->addWidget(new QLabel(QStringLiteral("Analysis: "), bar));
    AnalType = new QComboBox(bar);
    AnalType->setObjectName(QStringLiteral("AnalType"));
    AnalType->addItem(QStringLiteral("Discriminant analysis"));
    bar->addWidget(AnalType);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    closeOptionsButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), bar);
    closeOptionsButton->setObjectName(QStringLiteral("closeOptionsButton"));
    bar->addWidget(closeOptionsButton);
    page->addWidget(bar);
    // Close goes through close(), so closeEvent can defer it while an analysis runs.
    connect(closeOptionsButton, &QPushButton::clicked, this, [this] { CloseDlg(); });

    auto* body = new QHBoxLayout;
    page->addLayout(body, 1);
    Predictors = new QGroupBox(QStringLiteral("Predictors"), OptionsPage);
    Predictors->setObjectName(QStringLiteral("Predictors"));
    auto* predictors = new QVBoxLayout(Predictors);
    PredList = new QListWidget(Predictors);
    PredList->setObjectName(QStringLiteral("PredList"));
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPointSize(12);
    PredList->setFont(listFont);
    // The two actions added below become PredList's right-click menu.
    PredList->setContextMenuPolicy(Qt::ActionsContextMenu);
    Selectall1 = new QAction(QStringLiteral("Select all"), PredList);
    Selectall1->setObjectName(QStringLiteral("Selectall1"));
    Deselectall1 = new QAction(QStringLiteral("Deselect all"), PredList);
    Deselectall1->setObjectName(QStringLiteral("Deselectall1"));
    PredList->addAction(Selectall1);
    PredList->addAction(Deselectall1);
    predictors->addWidget(PredList);
    body->addWidget(Predictors, 1);
    connect(Selectall1, &QAction::triggered, this, [this] { Selectall1Click(); });
    connect(Deselectall1, &QAction::triggered, this, [this] { Deselectall1Click(); });
    // itemChanged also fires when code sets a check state. While filling_ is set (filling the
    // list, select all, deselect all) those signals are ignored, so a bulk change gives at most
    // one call, made explicitly by the caller.
    connect(PredList, &QListWidget::itemChanged, this, [this] {
        if (!filling_) PredListClickCheck();
    });

    auto* right = new QVBoxLayout;
    body->addLayout(right, 1);
    auto* priors = new QGroupBox(QStringLiteral("Prior proportions"), OptionsPage);
    auto* priorLayout = new QVBoxLayout(priors);
    PriorEqual = new QRadioButton(QStringLiteral("Equal proportions"), priors);
    PriorEqual->setObjectName(QStringLiteral("PriorEqual"));
    PriorEqual->setChecked(true);
    PriorAsData = new QRadioButton(QStringLiteral("Same as data"), priors);
    PriorAsData->setObjectName(QStringLiteral("PriorAsData"));
    priorLayout->addWidget(PriorEqual);
    priorLayout->addWidget(PriorAsData);
    right->addWidget(priors);

    auto* output = new QGroupBox(QStringLiteral("Output:"), OptionsPage);
    auto* outputLayout = new QVBoxLayout(output);
    AnovaChk = checkBox(output, "AnovaChk", "Univariate ANOVAs", false);
    PCovChk = checkBox(output, "PCovChk", "Pooled within covariance matrix", false);
    TotCova = checkBox(output, "TotCova", "Total covariance matrix", false);
    ClassTbl = checkBox(output, "ClassTbl", "Classification table", true);
    ClassCases = checkBox(output, "ClassCases", "Classification of cases", false);
    ClassCoeff = checkBox(output, "ClassCoeff", "Classification coefficients", true);
    RawCoeff = checkBox(output, "RawCoeff", "Unstandardized coefficients", false);
    StandardCoeff = checkBox(output, "StandardCoeff", "Standardized coefficients", false);
    Correl = checkBox(output, "Correl", "Variables x functions correlations", false);
    for (QCheckBox* box :
         {AnovaChk, PCovChk, TotCova, ClassTbl, ClassCases, ClassCoeff, RawCoeff, StandardCoeff, Correl}) {
        outputLayout->addWidget(box);
        // Option changes only mark the results stale. Unlike predictor changes, they never compute
        // at once, even with Auto checked.
        connect(box, &QCheckBox::clicked, this, [this] { settingModified(); });
    }
    for (QRadioButton* b : {PriorEqual, PriorAsData})
        connect(b, &QRadioButton::clicked, this, [this] { settingModified(); });
    right->addWidget(output);
    // Auto is not connected to settingModified, so toggling it leaves ResultsCurrent as it is.
    Auto = checkBox(OptionsPage, "Auto", "Automatic computation", false);
    right->addWidget(Auto);
    right->addStretch(1);
}

void DiscriminantDialog::buildResultsPage()
{
    auto* page = new QVBoxLayout(Classification);
    auto* bar = new QToolBar(Classification);
    CopyBtn = new QToolButton(bar);
    CopyBtn->setObjectName(QStringLiteral("CopyBtn"));
    CopyBtn->setIcon(controls::copyIcon());
    CopyBtn->setText(QStringLiteral("Copy"));
    CopyBtn->setToolTip(QStringLiteral("Copy to clipboard"));
    PrintBtn = new QToolButton(bar);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setIcon(controls::printIcon());
    PrintBtn->setText(QStringLiteral("Print"));
    PrintBtn->setToolTip(QStringLiteral("Print"));
    bar->addWidget(CopyBtn);
    bar->addWidget(PrintBtn);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    closeResultsButton =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close"), bar);
    closeResultsButton->setObjectName(QStringLiteral("closeResultsButton"));
    bar->addWidget(closeResultsButton);
    page->addWidget(bar);
    connect(CopyBtn, &QToolButton::clicked, this, [this] { CopyBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    connect(closeResultsButton, &QPushButton::clicked, this, [this] { CloseDlg(); });

    ClassificationEdit = new PlainTextEdit(Classification);
    ClassificationEdit->setObjectName(QStringLiteral("ClassificationEdit"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPixelSize(12);
    // If Courier New does not resolve to a fixed-pitch font, the system fixed font at the same
    // pixel size is used, so the report's columns still line up.
    if (!QFontInfo(mono).fixedPitch()) {
        const int size = mono.pixelSize();
        mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPixelSize(size);
    }
    ClassificationEdit->setFont(mono);
    ClassificationEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    ClassificationEdit->setReadOnly(true);
    ClassificationEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ClassificationEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page->addWidget(ClassificationEdit, 1);
}

void DiscriminantDialog::buildRulesPage()
{
    auto* page = new QVBoxLayout(rulesPage);
    RulesGrid = new QTableWidget(1, 3, rulesPage);
    RulesGrid->setObjectName(QStringLiteral("RulesGrid"));
    RulesGrid->setHorizontalHeaderLabels(
        {QStringLiteral("RULE NAME"), QStringLiteral("TYPE"), QStringLiteral("FORMULA")});
    RulesGrid->horizontalHeader()->setStretchLastSection(true);
    RulesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(RulesGrid, 1);
}

void DiscriminantDialog::FormCreate()
{
    // While FirstActivation is true, ComputeDF refuses to run and the next showEvent reads the
    // cases.
    FirstActivation = true;
    AnalType->setCurrentIndex(0);
}

void DiscriminantDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show; the flag limits reading the cases to the first one.
    if (FirstActivation) FormActivate();
}

void DiscriminantDialog::FormActivate()
{
    if (!FirstActivation) return;
    // This value reaches the report through options(); the destructor puts back the value saved at
    // construction.
    DropLeadingZero = true;
    ResultsCurrent = false;
    WaitCursor wait;
    // Lets the wait cursor and the dialog appear before the build, which may take a while.
    QCoreApplication::processEvents();
    Result->setCurrentIndex(0);
    filling_ = true;
    PredList->clear();
    GroupingVariable = source_.groupingVariable;
    // A missing build function gives empty cases. An exception also gives empty cases, with its
    // message shown; the dialog still opens, with an empty predictor list.
    try {
        cases_ = source_.build ? source_.build() : analysis::DiscriminantCases();
    } catch (const std::exception& e) {
        cases_ = analysis::DiscriminantCases();
        platform::prompter().error(e.what(), "Classification analysis");
    }
    // The keywords in word order, each item knowing its keyword's index.
    const auto& keywords = cases_.keywords();
    // Keyword indexes are sorted by compareWords; the stable sort keeps the original order among
    // words that compare equal. For keywords {"b","a","c"}, order becomes {1,0,2}.
    std::vector<int> order(keywords.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return foundation::compareWords(keywords[static_cast<std::size_t>(a)], keywords[static_cast<std::size_t>(b)]) <
               0;
    });
    for (int k : order) {
        auto* item = new QListWidgetItem(QString::fromStdString(keywords[static_cast<std::size_t>(k)]), PredList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
        // UserRole keeps the keyword's own index, so SelectedPredictors reports keyword indexes,
        // not list rows. In the example the rows a,b,c carry 1,0,2.
        item->setData(Qt::UserRole, k);
    }
    controls::fitToNames(*PredList);
    filling_ = false;
    InfoText->setText(
        QString::fromStdString(" " + std::to_string(cases_.caseCount()) + " cases, grouped by " + GroupingVariable));
    // Cleared only after the list is filled. The setCurrentIndex(0) above therefore cannot start a
    // computation, even if it moves to another tab.
    FirstActivation = false;
}

// Walks the list in display (sorted) order and returns the stored keyword indexes of checked
// items. With all checked in the example this gives {1,0,2}; with none checked it is empty.
std::vector<int> DiscriminantDialog::SelectedPredictors() const
{
    std::vector<int> selected;
    for (int i = 0; i < PredList->count(); ++i) {
        const QListWidgetItem* item = PredList->item(i);
        if (item->checkState() == Qt::Checked) selected.push_back(item->data(Qt::UserRole).toInt());
    }
    return selected;
}

// Read from the controls at the moment of the call; ComputeDF takes it once at the start of a run.
analysis::DiscriminantOptions DiscriminantDialog::options() const
{
    analysis::DiscriminantOptions o;
    o.priorsAsData = PriorAsData->isChecked();
    o.anova = AnovaChk->isChecked();
    o.pooledCovariance = PCovChk->isChecked();
    o.totalCovariance = TotCova->isChecked();
    o.classificationTable = ClassTbl->isChecked();
    o.classificationOfCases = ClassCases->isChecked();
    o.classificationCoefficients = ClassCoeff->isChecked();
    o.rawCoefficients = RawCoeff->isChecked();
    o.standardizedCoefficients = StandardCoeff->isChecked();
    o.correlations = Correl->isChecked();
    o.dropLeadingZero = DropLeadingZero;
    return o;
}

// Disables the options page and the tab bar, so neither the settings nor the page can change
// mid-run. Stop, in the Info frame, stays usable. The meter restarts at 0 on entering and leaving
// a run.
void DiscriminantDialog::showRunning(bool busy)
{
    OptionsPage->setEnabled(!busy);
    closeResultsButton->setEnabled(!busy);
    CopyBtn->setEnabled(!busy);
    PrintBtn->setEnabled(!busy);
    Result->tabBar()->setEnabled(!busy);
    Progress->setValue(0);
    Progress->setVisible(busy);
    StopBtn->setVisible(busy);
}

void DiscriminantDialog::ComputeDF()
{
    // Returns quietly while another run holds the program's busy state, or before the cases are
    // read. ResultsCurrent stays false, so the next visit to Results tries again.
    if (programRun_.busy() || FirstActivation) return; // one run at a time
    WaitCursor wait;
    QCoreApplication::processEvents();
    ClassificationEdit->clear();
    stopRequested_ = false;
    // The scope is kept in an optional so it can be ended explicitly at run.reset(), before the
    // result is shown and before any deferred close.
    std::optional<OwnRun::Scope> run(std::in_place, run_, programRun_);
    showRunning(true);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The percentage is round(100·done/total): 3 of 8 gives 37.5, which rounds to 38; a total of 0
    // gives 0. Events are processed at most every 50 ms; that is the only path by which Stop or a
    // close request changes stopRequested_ mid-run. Returning true asks the analysis to stop.
    const analysis::StepCheck step = [this, &sinceEvents](std::size_t done, std::size_t total) {
        Progress->setValue(
            total > 0 ? static_cast<int>(std::lround(100.0 * static_cast<double>(done) / static_cast<double>(total)))
                      : 0);
        if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
        return stopRequested_;
    };
    // result_ is replaced on every run. The predictors and options are fixed at this call.
    result_ = analysis::ComputeDF(cases_, SelectedPredictors(), options(), step);
    showRunning(false);
    run.reset();
    // After a stop or an error, the report stays cleared and ResultsCurrent stays false. Only a
    // complete run marks the results current.
    if (result_.stopped) {
        InfoText->setText(QStringLiteral(" Stopped"));
    } else if (!result_.error.empty()) {
        InfoText->clear();
        platform::prompter().warning(result_.error, "Classification analysis");
    } else {
        QString text;
        for (const std::string& line : result_.lines) {
            text += QString::fromStdString(line);
            text += QLatin1Char('\n');
        }
        ClassificationEdit->setPlainText(text);
        InfoText->setText(QString::fromStdString(result_.status));
        ResultsCurrent = true;
    }
    // closeRequested_ is set by closeEvent or reject during a run. Calling the base reject
    // directly closes the dialog without going back through the override.
    if (closeRequested_) {
        closeRequested_ = false;
        QDialog::reject();
    }
}

void DiscriminantDialog::ResultChange()
{
    QCoreApplication::processEvents();
    // Only switching to Results with stale results computes; switching to the other tabs does
    // nothing.
    if (Result->currentIndex() == kResultsPage && !ResultsCurrent) ComputeDF();
}

void DiscriminantDialog::settingModified() { ResultsCurrent = false; }

// With Auto checked this computes at once, even while the Analysis tab is showing.
void DiscriminantDialog::PredListClickCheck()
{
    settingModified();
    if (Auto->isChecked()) ComputeDF();
}

// Sets every check with itemChanged suppressed, then makes one PredListClickCheck. The results are
// marked stale even if no check actually changed.
void DiscriminantDialog::Selectall1Click()
{
    filling_ = true;
    for (int i = 0; i < PredList->count(); ++i) PredList->item(i)->setCheckState(Qt::Checked);
    filling_ = false;
    PredListClickCheck();
}

void DiscriminantDialog::Deselectall1Click()
{
    filling_ = true;
    for (int i = 0; i < PredList->count(); ++i) PredList->item(i)->setCheckState(Qt::Unchecked);
    filling_ = false;
    PredListClickCheck();
}

void DiscriminantDialog::CloseDlg() { close(); }

// Ignoring the event keeps the dialog open; ComputeDF calls the base reject once the run has
// ended.
void DiscriminantDialog::closeEvent(QCloseEvent* event)
{
    if (run_.running()) {
        // Stop first; the dialog closes when the analysis has ended.
        stopRequested_ = true;
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape comes here rather than through closeEvent, so it needs the same deferral.
void DiscriminantDialog::reject()
{
    if (run_.running()) {
        stopRequested_ = true;
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

// Copies the report as displayed; after a stopped or failed run that is empty text.
void DiscriminantDialog::CopyBtnClick() { QApplication::clipboard()->setText(ClassificationEdit->toPlainText()); }

void DiscriminantDialog::PrintBtnClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Classification analysis"));
    QPrintDialog dialog(&printer, this);
    // Any answer other than Ok abandons printing.
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok) return;
    ClassificationEdit->document()->print(&printer);
}

} // namespace app
