// The main window's life: creation with the data table and its host index,
// the first activation, the first paint, and the ways out.
#include "app/mainwindow/MainWindow.h"

#include "app/common/ComboChoice.h"
#include "app/common/Help.h"
#include "app/common/HelpWindow.h"
#include "app/common/PrintSave.h"
#include "app/dictionary/OverlapList.h"
#include "app/mainwindow/CaseFilterDialog.h"
#include "app/mainwindow/FrequencyCommandsMainHost.h"
#include "app/mainwindow/OutputClose.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/KwicPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PhrasePage.h"
#include "engine/TextUtils.h"
#include "engine/XBaseHelpers.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "widgets/StringGrid.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// A close asked for while another run holds the program waits this long
// between looks at whether the run has ended.
constexpr int kCloseRetryMs = 50;

// Shown at the first paint when the command line has no parameters; a Yes answer opens the help on
// running from the host.
constexpr const char* kNotStandalone =
    "Lexitrak is not a standalone application but an addon module for \r\nNumeris and Tagweaver.\r\n\r\n"
    "Click YES to obtain more information on how to run Lexitrak from either \r\none of these programs.";

// Said once at start-up when the report for the host could not be saved.
std::string readOnlyProgramFolder(const fs::path& folder)
{
    // Includes the program folder's path; shown as a warning at the first paint of a host start.
    return "The program folder cannot be written:\r\n" + folder.string() +
           "\r\n\r\nThe report for the host (LEXITRAK.OUT) is saved in that folder when you close with output, "
           "so no report can be saved this time, nor the program's settings (Lexitrak.ini). The analyses, "
           "dendrograms and concept maps work all the same.\r\n\r\nMake the folder writable, or copy it to a "
           "folder you can write and name that one in the environment variable LEXITRAK_HOME when you start the "
           "host.";
}

void removeFile(const fs::path& file)
{
    std::error_code ec;
    // The error_code overload swallows failures, so a file that does not exist is not an error.
    fs::remove(file, ec);
}

std::string upper(std::string s)
{
    // Goes through unsigned char because toupper on a negative char is undefined; it works byte by
    // byte, so only single-byte letters change.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Runs one release step; a failure ends only that step.
template <class Step>
void releaseStep(Step step)
{
    // Any exception ends only this step, so the later release steps in FormDestroy still run.
    try {
        step();
    } catch (...) {
    }
}

} // namespace

MainWindow::MainWindow(session::CommandLine commandLine, engine::Settings& settings, engine::RunControl& run,
                       QWidget* parent)
    : QMainWindow(parent), session_(std::move(commandLine), settings, run)
{
    // The keyword filter's description is kept in the table's options file.
    session_.setKeywordFilterStore(app::savedKeywordFilter, app::saveKeywordFilter);
    // Each count's outcome comes back to the window through settleCount.
    session_.setCountSettle([this](const session::Session::CountOutcome& counted) { settleCount(counted); });
    app::setHelpOwner(this);
    onHalt = [](int code) { QCoreApplication::exit(code); };
    // Kwic is made before Phrases because the phrase page takes the KWIC page by reference.
    Kwic = std::make_unique<app::KwicPage>(session_, *this, this);
    Phrases = std::make_unique<app::PhrasePage>(session_, *this, *Kwic, this);
    buildWindow();
    connectHandlers();
    // The Frequencies page exists only after buildWindow, so its commands are made here; their
    // host keeps a reference to this window.
    frequenciesPage_->makeCommands(std::make_unique<app::FrequencyCommandsMainHost>(*this));
    settings_.bind(this);
    run_.setView(this);
    // Each run control without decisions gets the prompter's; when both are the same object, the
    // second pass finds them installed and changes nothing.
    for (engine::RunControl* r : {&run_, &engine::runControl()})
        if (!r->installedDecisions()) r->setDecisions(&decisions_);
    // Runs last, once the pages, handlers and bindings exist.
    FormCreate();
}

MainWindow::~MainWindow()
{
    // Releases here if no close or cancel already did; FormDestroy returns at once on a second
    // call.
    FormDestroy();
    settings_.unbind(this);
    // Only what this window installed is removed, so a view or decisions set by another owner
    // stay.
    if (run_.view() == this) run_.setView(nullptr);
    for (engine::RunControl* r : {&run_, &engine::runControl()})
        if (r->installedDecisions() == &decisions_) r->setDecisions(nullptr);
}

void MainWindow::FormCreate()
{
    setWindowTitle("Lexitrak v4.0.13b - ");
    move(10, 10);
    const fs::path program = QCoreApplication::applicationFilePath().toStdString();
    // Named after the executable with a .CFG extension in the program folder; e.g. a program file
    // lex gives programFolder/lex.CFG.
    session_.setConfigFile(settings_.programFolder() / program.filename().replace_extension(".CFG"));

    if (commandLine_.startedFromHost()) {
        // Told once, at the first paint, for every file kept there.
        programFolderReadOnly_ = !platform::folders::canWriteIn(settings_.programFolder());
        if (programFolderReadOnly_) settings_.programFolderReadOnlyTold();
        session_.setDataFile(commandLine_.dataFilePath());
        settings_.setDataFilePath(session_.dataFile());
        session_.setOutputFile(settings_.programFolder() / "LEXITRAK.OUT");
        // A leftover report is deleted before the table opens.
        removeFile(session_.outputFile());
        openTable();
        optionsPage_->fillNoteFields(session_.table());
        Phrases->resetOrder();
    }
    Kwic->resetDelimiter();
    // The spelling dictionaries of the Proof folder, then the system's.
    std::vector<std::string> spelling = session::spellingDictionaries(settings_.programFolder() / "Proof");
    for (const std::string& d : session::spellingDictionaries())
        if (std::find(spelling.begin(), spelling.end(), d) == spelling.end()) spelling.push_back(d);
    optionsPage_->setSpellingDictionaries(spelling);
}

void MainWindow::openTable()
{
    const session::Session::TableOpening opening = session_.openTable();
    // A problem is kept for FormPaint, which reports it and halts, instead of being shown now.
    if (!opening.problem.empty()) {
        startupProblem_ = opening.problem;
        return;
    }
    // A warning alone does not stop the start-up.
    if (!opening.warning.empty()) platform::prompter().warning(opening.warning);
    ShowRecordStatus();
}

void MainWindow::FormActivate()
{
    // Runs once; later activations return here.
    if (!firstActivation_) return;
    firstActivation_ = false;
    // Without a host start and an open table nothing below is set up.
    if (!commandLine_.startedFromHost() || !session_.table() || !session_.table()->isOpen()) return;

    // The dendrogram window's variable list: the numeric and string fields.
    engine::ListChoice& varList = settings_.options().VarList;
    // Entry 0 is the none choice and index 0 selects it; fields whose type letter appears in the
    // listed set follow in table order.
    varList.items = {"<none>"};
    for (int i = 0; i < session_.table()->fieldCount(); ++i)
        if (std::string_view("NFCBI").find(session_.table()->fieldDef(i).type) != std::string_view::npos)
            varList.items.push_back(session_.table()->fieldDef(i).name);
    varList.index = 0;

    session_.prepareVariables();
    removeFile(session_.outputFile());
    removeFile(platform::folders::tempFolder() / "LEXITRAK.CL1");
    removeFile(platform::folders::tempFolder() / "LEXITRAK.CL2");

    dictionariesPage_->fillStemmingList();
    readGeometry();

    Crosstab->resetChoices();
    Kwic->resetChoices();
    frequenciesPage_->setDefaultChoices();

    // Options are loaded with true before the select boxes and text defaults are set, then with
    // false after them, so the second load is applied over those defaults.
    session_.loadOptions(true);
    dictionariesPage_->showSelectBoxes();
    optionsPage_->setTextDefaults();
    session_.loadOptions(false);

    dictionariesPage_->LoadDictInfo();
    // The title gets the data file name in upper case; e.g. notes.dbf adds NOTES.DBF.
    setWindowTitle(windowTitle() + QString::fromStdString(upper(session_.dataFile().filename().string())));

    setUpVariables();
    setUpGrids();

    // The counter is made from the dictionary tree and exclusion list; the overlap callback is
    // then set on the session's dictionaries.
    session_.makeCounter(dictionariesPage_->tree(), dictionariesPage_->exclusionList());
    session_.dictionaries()->showOverlaps = [this](const std::vector<std::string>& lines) {
        // The overlap list form is looked up at each call; without forms nullptr is passed.
        app::ShowOverlapList(forms_ ? forms_->formOf<app::OverlapList>() : nullptr, lines);
    };

    dictionariesPage_->offerDefaultExclusionList();
    dictionariesPage_->LoadExclusionList();
    dictionariesPage_->LoadDictionary(true);
    // Results are marked stale, so the first result page opened triggers a count.
    run_.markRecountNeeded();

    optionsPage_->showAddWords(dictionariesPage_->categorizationActive());
    frequenciesPage_->updateSortCaptions();
    fitMinimumSize();
    // The window grows to at least the minimum size and never shrinks here.
    resize(size().expandedTo(minimumSize()));
}

void MainWindow::readGeometry()
{
    // Runs once, guarded by geometryPending_.
    if (!geometryPending_) return;
    geometryPending_ = false;
    const platform::IniFile ini(platform::folders::windowsFolder() / "LEXITRAK.INI");
    const int w = ini.readInteger("Lexitrak", "Width", width());
    const int h = ini.readInteger("Lexitrak", "Height", height());
    const QSize screen = this->screen() ? this->screen()->availableGeometry().size() : QSize(w, h);
    // A missing position centres the window on the available screen; e.g. a 1920x1080 screen and
    // an 800x600 window give left 560 and top 240. Without a screen the centre works out to 0,0.
    const int top = ini.readInteger("Lexitrak", "Top", (screen.height() - h) / 2);
    const int left = ini.readInteger("Lexitrak", "Left", (screen.width() - w) / 2);
    // The size is clamped to the minimum and the position to non-negative values.
    resize(std::max(w, minimumWidth()), std::max(h, minimumHeight()));
    move(std::max(left, 0), std::max(top, 0));
}

void MainWindow::setUpVariables()
{
    session_.readVariableDescriptions();

    const std::vector<std::string> variables = commandLine_.crosstabVariables();
    Crosstab->setUpColumnChoices(variables, session_.textFieldCount());

    Kwic->setUpSortOrders(variables, session_.textFieldCount(), settings_.options().KWICSort);
}

void MainWindow::setUpGrids()
{
    frequenciesPage_->setUpGrid();

    Kwic->setUpColumns(commandLine_.crosstabVariables(), session_.textFieldCount());

    Crosstab->setUpGrid();
}

// ---------------------------------------------------------------- Dictionaries page services

void MainWindow::AddInclusionWord(const std::string& Word, const std::string& Category)
{
    dictionariesPage_->AddInclusionWord(Word, Category);
}

void MainWindow::AddAllInclusionWOrds(const std::string& Words, const std::string& Category)
{
    dictionariesPage_->AddAllInclusionWOrds(Words, Category);
}

void MainWindow::ShowDefinition() { dictionariesPage_->ShowDefinition(); }

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // Activation and paint run on the next event-loop pass after the first show; later shows skip
    // them.
    QTimer::singleShot(0, this, [this] {
        FormActivate();
        FormPaint();
    });
}

void MainWindow::FormPaint()
{
    if (!firstPaint_) return;
    firstPaint_ = false;
    // A table that could not be opened ends the program with code 1.
    if (!startupProblem_.empty()) {
        platform::prompter().error(startupProblem_);
        Halt(1);
        return;
    }
    // The number of command-line parameters decides: none means the program was not started by the
    // host and one means no variable was chosen, both halting with 0; two or more carry on.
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
        if (programFolderReadOnly_) platform::prompter().warning(readOnlyProgramFolder(settings_.programFolder()));
        return;
    }
}

void MainWindow::Halt(int code)
{
    // Set before hiding, so FormCloseQuery skips saving the options when a close follows the halt.
    halted_ = true;
    hide();
    if (onHalt) onHalt(code);
}

bool MainWindow::FormCloseQuery()
{
    // Nothing is saved without an open table or after a halt; the result is true in every case.
    if (!session_.table() || !session_.table()->isOpen() || halted_) return true;
    const platform::files::WriteResult r = settings_.saveOptions(settings_.optionsFile());
    if (!r.ok) platform::prompter().error("The options could not be saved.\r\n\r\n" + r.error);
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // During a run the close is refused and retried every 50 ms; each retry calls close(), which
    // comes back here, until the session is idle, and the retries stop once FormDestroy has run.
    if (session_.busy()) {
        // The run stops first; the window closes when it has (at once after
        // a count, else when the program is no longer busy).
        closeAfterRun_ = true;
        run_.requestStop();
        event->ignore();
        QTimer::singleShot(kCloseRetryMs, this, [this] {
            if (closeAfterRun_ && !destroyed_ && !session_.busy()) close();
        });
        return;
    }
    // The result is not checked, since FormCloseQuery always returns true.
    FormCloseQuery();
    event->accept();
    FormDestroy();
}

void MainWindow::cancelClick()
{
    FormDestroy();
    Halt(0);
}

void MainWindow::closeWithOutputClick()
{
    // Cancel in the output dialog, or a report that could not be written, keeps the program open.
    if (!app::CloseWithOutput(*this)) return;
    FormDestroy();
    Halt(0);
}

void MainWindow::FormDestroy()
{
    // destroyed_ makes every later call, including the destructor's, return at once.
    if (destroyed_) return;
    destroyed_ = true;
    // A running count is asked to stop before its lists are released.
    if (session_.counting()) run_.requestStop();

    // Each step is guarded on its own, so one that throws does not keep the others or
    // session_.release() from running.
    releaseStep([&] { dictionariesPage_->tree().Clear(); });
    releaseStep([&] { removeFile(platform::folders::tempFolder() / "UNSORTED.LST"); });
    releaseStep([&] { frequenciesPage_->releaseTable(); });
    session_.release();
}

} // namespace app
