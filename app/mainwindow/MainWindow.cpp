// The main window's life: creation with the data table and its host index,
// the first activation, the first paint, and the ways out.
#include "app/mainwindow/MainWindow.h"

#include "app/common/ComboChoice.h"
#include "app/mainwindow/CaseFilterDialog.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/common/Help.h"
#include "app/pages/KwicPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PhrasePage.h"
#include "app/mainwindow/FrequencyCommandsMainHost.h"
#include "app/mainwindow/OutputClose.h"
#include "app/dictionary/OverlapList.h"
#include "app/common/PrintSave.h"
#include "app/mainwindow/ProgramForms.h"
#include "engine/TextUtils.h"
#include "engine/XBaseHelpers.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <system_error>

MainWindow* Form1 = nullptr;

namespace fs = std::filesystem;

namespace {

constexpr const char* kNotStandalone =
    "Lexitrak is not a standalone application but an addon module for \r\nNumeris and Tagweaver.\r\n\r\n"
    "Click YES to obtain more information on how to run Lexitrak from either \r\none of these programs.";

void removeFile(const fs::path& file)
{
    std::error_code ec;
    fs::remove(file, ec);
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Runs one release step; a failure ends only that step.
template <class Step>
void releaseStep(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

template <class Action>
auto MainWindow::withOptions(Action action)
{
    settings_.collect();
    struct Back {
        MainWindow* form;
        ~Back() { form->optionsToControls(form->settings_.options()); }
    } back{this};
    return action();
}

MainWindow::MainWindow(app::CommandLine commandLine, engine::Settings& settings, engine::RunControl& run, QWidget* parent)
    : QMainWindow(parent), session_(std::move(commandLine), settings, run)
{
    Form1 = this;
    onHalt = [](int code) { QCoreApplication::exit(code); };
    buildWindow();
    connectHandlers();
    dictionariesPage_ = std::make_unique<app::DictionariesPage>(*this);
    Crosstab = std::make_unique<app::CrosstabPage>(*this);
    Kwic = std::make_unique<app::KwicPage>(*this);
    Phrases = std::make_unique<app::PhrasePage>(*this);
    frequenciesPage_->makeCommands(std::make_unique<app::FrequencyCommandsMainHost>(*this));
    Crosstab->onIdle = [this] {
        if (closeAfterRun_) QTimer::singleShot(0, this, [this] { close(); });
    };
    settings_.bind(this);
    run_.setView(this);
    for (engine::RunControl* r : {&run_, &engine::runControl()})
        if (!r->installedDecisions()) r->setDecisions(&decisions_);
    FormCreate();
}

MainWindow::~MainWindow()
{
    FormDestroy();
    settings_.unbind(this);
    if (run_.view() == this) run_.setView(nullptr);
    for (engine::RunControl* r : {&run_, &engine::runControl()})
        if (r->installedDecisions() == &decisions_) r->setDecisions(nullptr);
    if (Form1 == this) Form1 = nullptr;
}

void MainWindow::FormCreate()
{
    DescribeBtn->setVisible(true);
    setWindowTitle("Lexitrak v4.0.13b - ");
    move(10, 10);
    const fs::path program = QCoreApplication::applicationFilePath().toStdString();
    ConfigFile = settings_.programFolder() / program.filename().replace_extension(".CFG");

    if (commandLine_.startedFromHost()) {
        DataFilePath = commandLine_.dataFilePath();
        settings_.setDataFilePath(DataFilePath);
        OutputFileName = settings_.programFolder() / "LEXITRAK.OUT";
        removeFile(OutputFileName);
        openTable();
        optionsPage_->fillNoteFields(Table1.get());
        SortPhraseBy->setCurrentIndex(0);
    }
    ContextDelimitor->setCurrentIndex(0);
    // The spelling dictionaries of the Proof folder, then the system's.
    std::vector<std::string> spelling = app::spellingDictionaries(settings_.programFolder() / "Proof");
    for (const std::string& d : app::spellingDictionaries())
        if (std::find(spelling.begin(), spelling.end(), d) == spelling.end()) spelling.push_back(d);
    optionsPage_->setSpellingDictionaries(spelling);
}

void MainWindow::openTable()
{
    Table1 = std::make_unique<platform::DbfTable>();
    try {
        Table1->open(platform::folders::resolveNoCase(DataFilePath), platform::DbfOpenMode::Exclusive);
        OpenHostIndex();
    } catch (const std::exception& e) {
        startupProblem_ = "The data table " + DataFilePath.string() + " cannot be opened.\r\n\r\n" + e.what();
        releaseStep([&] { Table1->close(); });
    }
}

void MainWindow::OpenHostIndex()
{
    const app::HostIndex index = app::OpenHostIndex(*Table1, app::hostIndexFile(Table1->path()));
    takeFilterOf(index);
    if (!index.problem.empty()) platform::prompter().warning(index.problem);
    ShowRecordStatus();
}

void MainWindow::takeFilterOf(const app::HostIndex& index)
{
    IndexFileName = index.file;
    CaseFilterText = index.filter.text;
    CaseFilterActive = index.filter.active;
    KeywordFilterText.clear();
    if (const platform::DbfIndexSpec* active = Table1->activeIndex(); active && active->custom) {
        // A keyword filter's index from an earlier run: its records are kept,
        // and its keywords are told in the options file.
        CaseFilterActive = true;
        KeywordFilterText = app::savedKeywordFilter(DataFilePath);
    }
}

void MainWindow::FormActivate()
{
    if (!firstActivation_) return;
    firstActivation_ = false;
    if (!commandLine_.startedFromHost() || !Table1 || !Table1->isOpen()) return;

    // The dendrogram window's variable list: the numeric and string fields.
    engine::ListChoice& varList = settings_.options().VarList;
    varList.items = {"<none>"};
    for (int i = 0; i < Table1->fieldCount(); ++i)
        if (std::string_view("NFCBI").find(Table1->fieldDef(i).type) != std::string_view::npos)
            varList.items.push_back(Table1->fieldDef(i).name);
    varList.index = 0;

    VariableInfos = std::make_unique<engine::VariableInfos>();
    CrossVarCount = 0;
    removeFile(OutputFileName);
    removeFile(platform::folders::tempFolder() / "LEXITRAK.CL1");
    removeFile(platform::folders::tempFolder() / "LEXITRAK.CL2");
    TextFieldCount = commandLine_.textFieldCount();

    fillStemmingList();
    readGeometry();

    NonExcludedTotal = 0;
    for (QComboBox* c : {Lexitrak, DisplayStat, SortTableList, KWICList, KWICSort}) c->setCurrentIndex(0);
    frequenciesPage_->setDefaultChoices();

    settings_.loadOptions(true);
    ListBox->SetShowCheckBox(CanSelect->isChecked());
    optionsPage_->setTextDefaults();
    settings_.loadOptions(false);

    dictionariesPage_->LoadDictInfo();
    setWindowTitle(windowTitle() + QString::fromStdString(upper(DataFilePath.filename().string())));

    setUpVariables();
    setUpGrids();

    Counter = std::make_unique<engine::WordCounter>(run_);
    Dictionaries = std::make_unique<engine::Dictionaries>(settings_.options(), *ListBox, *EListBox,
                                                          Counter->DictionaryEntries, Counter->KeywordList,
                                                          Counter->ExclusionWords, run_);
    Dictionaries->showOverlaps = app::ShowOverlapList;

    // Without an exclusion list of its own the table gets the default one.
    if (ExclusionL->text().trimmed().isEmpty()) {
        const fs::path dict = settings_.programFolder() / "Dict";
        if (const auto defaultList = platform::folders::findNoCase(dict, "Default.exc"))
            ExclusionL->setText(QString::fromStdString(defaultList->string()));
    }
    LoadExclusionList();
    LoadDictionary(true);
    run_.markRecountNeeded();

    optionsPage_->showAddWords(SubstitutionActive->isChecked());
    frequenciesPage_->updateSortCaptions();
    fitMinimumSize();
    resize(size().expandedTo(minimumSize()));
}

void MainWindow::fillStemmingList()
{
    StemmingList->clear();
    for (const std::string& name : engine::listFileNames(settings_.programFolder() / "Proof" / "*.lem"))
        StemmingList->addItem(QString::fromStdString(name));
    if (StemmingList->count() == 0) {
        StemmingActive->setChecked(false);
        StemmingActive->setEnabled(false);
    } else {
        StemmingList->setCurrentIndex(0);
    }
}

void MainWindow::readGeometry()
{
    if (!geometryPending_) return;
    geometryPending_ = false;
    const platform::IniFile ini(platform::folders::windowsFolder() / "LEXITRAK.INI");
    const int w = ini.readInteger("Lexitrak", "Width", width());
    const int h = ini.readInteger("Lexitrak", "Height", height());
    const QSize screen = this->screen() ? this->screen()->availableGeometry().size() : QSize(w, h);
    const int top = ini.readInteger("Lexitrak", "Top", (screen.height() - h) / 2);
    const int left = ini.readInteger("Lexitrak", "Left", (screen.width() - w) / 2);
    resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
    move(std::max(left, 0), std::max(top, 0));
}

void MainWindow::setUpVariables()
{
    VariableInfos->readDescriptions(Table1->path());
    for (int i = 0; i < Table1->fieldCount(); ++i) VariableInfos->LoadVariableInfo(Table1->fieldDef(i).name);

    const std::vector<std::string> variables = commandLine_.crosstabVariables();
    CrossWith->clear();
    // The two fixed entries, the variables, then the text fields' entry.
    const std::vector<std::string> items = app::crossWithItems(variables, TextFieldCount);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const analysis::CrossKind kind = i == 0                   ? analysis::CrossKind::OtherKeywords
                                         : i == 1                 ? analysis::CrossKind::CaseNumbers
                                         : i - 2 < variables.size() ? analysis::CrossKind::Variable
                                                                  : analysis::CrossKind::TextFields;
        app::addChoice(*CrossWith, QString::fromStdString(items[i]), kind);
    }
    CrossVarCount = static_cast<int>(variables.size());

    KWICSort->clear();
    for (const std::string& item : app::kwicSortItems(variables, TextFieldCount)) KWICSort->addItem(QString::fromStdString(item));
    KWICSort->setCurrentIndex(std::clamp(settings_.options().KWICSort, 0, KWICSort->count() - 1));
}

void MainWindow::setUpGrids()
{
    frequenciesPage_->setUpGrid();
    CrossGrid->setColumnWidth(0, 125);

    const std::vector<app::GridColumn> columns = app::kwicColumns(commandLine_.crosstabVariables(), TextFieldCount);
    platform::StringGridModel* kwic = KwicGrid->Grid();
    kwic->SetColCount(static_cast<int>(columns.size()));
    // A variable's column at least as wide as its name in the header.
    const QFontMetrics header(KwicGrid->horizontalHeader()->font());
    const int margins = 2 * KwicGrid->style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        kwic->SetCell(c, 0, columns[c].header);
        const int text = c >= 4 ? header.horizontalAdvance(QString::fromStdString(columns[c].header)) + margins : 0;
        if (columns[c].width > 0) KwicGrid->setColumnWidth(c, std::max(columns[c].width, text));
    }

    std::vector<std::string> items;
    for (int i = 0; i < CrossWith->count(); ++i) items.push_back(CrossWith->itemText(i).toStdString());
    CrossWith->setCurrentIndex(app::initialCrossWith(items));
    const bool variable = app::groupsChosen(*CrossWith);
    ChartRow->setEnabled(variable);
    HeatBtn->setEnabled(variable);
    PCOChart->setEnabled(variable && CrossGrid->Grid()->RowCount() <= 10000 && CrossGrid->Grid()->ColCount() < 10000);
}


void MainWindow::LoadDictionary(bool MakeBackup)
{
    if (!Dictionaries) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int levels = withOptions([&] { return Dictionaries->LoadDictionary(MakeBackup); });
    IncludeLevel->setMaximum(std::max(1, levels));
    dictionariesPage_->ShowInclusionClick();
    QApplication::restoreOverrideCursor();
}

void MainWindow::LoadExclusionList()
{
    if (Dictionaries) withOptions([&] { return Dictionaries->LoadExclusionList(true); });
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    QTimer::singleShot(0, this, [this] {
        FormActivate();
        FormPaint();
    });
}

void MainWindow::FormPaint()
{
    if (!firstPaint_) return;
    firstPaint_ = false;
    if (!startupProblem_.empty()) {
        platform::prompter().error(startupProblem_);
        Halt(1);
        return;
    }
    switch (commandLine_.params.size()) {
    case 0:
        if (platform::prompter().confirm(kNotStandalone)) {
            app::showHelp(app::help::RunningFromHost);
            platform::prompter().information("Click OK to close the application");
        }
        Halt(0);
        return;
    case 1:
        platform::prompter().error("No variable selected");
        Halt(0);
        return;
    default:
        return;
    }
}

void MainWindow::Halt(int code)
{
    halted_ = true;
    hide();
    if (onHalt) onHalt(code);
}

bool MainWindow::FormCloseQuery()
{
    if (!Table1 || !Table1->isOpen() || halted_) return true;
    const platform::files::WriteResult r = settings_.saveOptions(settings_.optionsFile());
    if (!r.ok) platform::prompter().error("The options could not be saved.\r\n\r\n" + r.error);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (running_ || (Crosstab && Crosstab->busy())) {
        // The run stops first; the window closes when it has.
        closeAfterRun_ = true;
        run_.requestStop();
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
    FormDestroy();
}

void MainWindow::CancelBtnClick()
{
    FormDestroy();
    Halt(0);
}

void MainWindow::BitBtn2Click()
{
    // Cancel in the output dialog, or a report that could not be written, keeps the program open.
    if (!app::CloseWithOutput(*this)) return;
    FormDestroy();
    Halt(0);
}

void MainWindow::FormDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    if (running_) run_.requestStop();

    releaseStep([&] { ListBox->Clear(); });
    releaseStep([&] { removeFile(platform::folders::tempFolder() / "UNSORTED.LST"); });
    releaseStep([&] {
        frequenciesPage_->releaseTable();
        Dictionaries.reset();
        Counter.reset();
    });
    releaseStep([&] { VariableInfos.reset(); });
    // The table is closed whatever happened above.
    if (Table1) {
        releaseStep([&] { engine::CloseIndexes(*Table1); });
        releaseStep([&] { Table1->close(); });
    }
}
