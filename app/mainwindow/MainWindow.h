#pragma once
// The main window: a notebook of six pages (dictionaries, options and the four
// result pages) over a bottom bar with the status text, the progress meter and
// the command buttons. Its session does the work (the table, the count, the
// filters); the window starts it on the table the command line names, binds
// the option controls to the options snapshot of the settings, shows the
// progress of long runs, and has the session count again when a result page
// is opened while the results are stale.

#include "app/mainwindow/ProgramForms.h"
#include "app/mainwindow/PrompterDecisions.h"
#include "app/pages/PageHost.h"
#include "engine/CountWords.h"
#include "engine/Dictionary.h"
#include "engine/KeywordFilter.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/VarInfo.h"
#include "foundation/WordList.h"
#include "session/HostIndex.h"
#include "session/Session.h"
#include "session/Startup.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
namespace widgets {
class OutlineControl;
}
namespace widgets {
class CheckOutlineControl;
}

namespace app {
class CaseFilterDialog;
class CrosstabPage;
class ExportDialog;
class DictionariesPage;
class KwicPage;
class OptionsPage;
class PhrasePage;
class FrequenciesPage;
class PrintSave;
} // namespace app
namespace platform {
class DbfTable;
}
namespace widgets {
class StringGrid;
}

namespace app {

class MainWindow : public QMainWindow, public engine::OptionsBinding, public engine::RunView, public app::PageHost {
    Q_OBJECT

public:
    // Runs FormCreate: with a table and a text field on the command line the
    // table is opened with its host index. `settings` and `run` are the
    // program's unless a test gives its own.
    explicit MainWindow(session::CommandLine commandLine, engine::Settings& settings = engine::settings(),
                        engine::RunControl& run = engine::runControl(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- Lifecycle -------------------------------------------------------
    void FormCreate();
    // The first activation (once, and only when started by the host).
    void FormActivate();
    // The first paint: ends the program when it was not started by the host.
    void FormPaint();
    // Saves the options to the table's options file; never refuses.
    bool FormCloseQuery();
    // Releases the lists and closes the table. Runs once; later calls do nothing.
    void FormDestroy();
    void cancelClick();
    void closeWithOutputClick();

    // How the program ends (Halt): the default leaves the message loop with
    // the code. Tests replace it.
    std::function<void(int)> onHalt;
    bool halted() const { return halted_; }

    // --- Pages, options and recount ------------------------------------------
    void NotebookPageChanged(int page);
    void recountClick();
    void stopClick();
    void SimplyReActivate();
    // "Find/Replace all misspelled words" on the Options page.
    void MetaSpellBtnClick();
    // Help on the page shown.
    void helpClick();
    void UpdateTableButtons();
    // "n/m records (filter texts)" in `recordStatusLabel` and its hint.
    void ShowRecordStatus();

    // --- Record filter (app/mainwindow/MainWindowFilter.cpp) -----------------------------
    // The Filter button: the case filter dialog, filled with the filter in
    // force; on Apply or Ignore the session rebuilds the record index.
    void filterClick(app::CaseFilterDialog& dialog);
    // The session rebuilds the table's record index from the filters in
    // force; its errors are told.
    void ApplyKeywordFilter();
    // The printing and picture saving shared by the main window and the analysis windows.
    app::PrintSave& printSave() override;

    // --- The text editor (app/mainwindow/MainWindowEditor.cpp) ------------------------------
    // The Edit button (and a double click on the KWIC grid): the text editor
    // on the chosen KWIC row's case, else on the first case.
    void editTextClick();

    // --- Export and grid saving (app/mainwindow/MainWindowExport.cpp) ----------------------
    // The Export button: the export dialog's SaveFile.
    void exportClick();

    // The session's counting run over the table from text field FirstField
    // (0-based field number; -1 when the field does not exist), its error
    // told and the options it changed shown. Does nothing while a run is going on.
    void CountWords(int FirstField);
    // The field number of the first text field, -1 when the table lacks it.
    int FirstTextField() const;
    bool running() const { return session_.counting(); }

    // --- Dictionaries page (app/pages/DictionariesPage.cpp) ------------------------
    app::DictionariesPage& dictionariesPage() override { return *dictionariesPage_; }
    // Adds Word (or the blank-separated Words) with the add dialog's weight
    // under the category at path Category ("" the top level).
    void AddInclusionWord(const std::string& Word, const std::string& Category);
    void AddAllInclusionWOrds(const std::string& Words, const std::string& Category);
    // The dictionary information dialog, then its file written.
    void ShowDefinition();

    // --- Options page (app/pages/OptionsPage.cpp) ------------------------------
    app::OptionsPage& optionsPage() { return *optionsPage_; }
    const app::OptionsPage& optionsPage() const { return *optionsPage_; }

    // --- Frequencies page (app/pages/FrequenciesPage.cpp) --------------------------
    app::FrequenciesPage& frequenciesPage() { return *frequenciesPage_; }
    const app::FrequenciesPage& frequenciesPage() const { return *frequenciesPage_; }

    // --- app::PageHost ----------------------------------------------------
    QWidget* hostWindow() override { return this; }
    void updateTableButtons() override { UpdateTableButtons(); }
    bool showPage(QWidget* page) override;
    // Turns to the page at `index` of the notebook (0 Dictionaries .. 5 Phrase Finder).
    void showPageAt(int index);
    bool paragraphMarksShown() const override;
    void showEditButton() override;
    void editRecord() override;
    bool foldsToUpper() const override;
    bool includedWordsShown() const override;
    int percentDecimals() const override;
    int frequencyDecimals() const override;
    app::ProgramForms* forms() override { return forms_; }
    // The long-lived forms of the run (their maker hands them over; nullptr: none).
    void setForms(app::ProgramForms* forms) { forms_ = forms; }

    // --- engine::OptionsBinding -------------------------------------------
    void controlsToOptions(engine::Options& o) const override;
    void optionsToControls(const engine::Options& o) override;

    // --- engine::RunView --------------------------------------------------
    void showMeter(bool visible, int percent) override;
    void showStatus(const std::string& text) override;
    // The status text at once, replacing any still waiting to be shown (the
    // result of a command, as opposed to the progress of a run).
    void showStatusNow(const std::string& text) override;
    void setRecountEnabled(bool enabled) override;
    void showStopButton(bool shown) override;
    void processEvents() override;

    // --- State ------------------------------------------------------------
private:
    session::Session session_;
    // The session's settings and run control, and its table (the window's own names).
    engine::Settings& settings_ = session_.settings();
    engine::RunControl& run_ = session_.runControl();
    const session::CommandLine& commandLine_ = session_.commandLine();

public:
    const session::CommandLine& commandLine() const { return session_.commandLine(); }
    engine::Settings& settings() { return session_.settings(); }
    engine::RunControl& runControl() { return session_.runControl(); }
    platform::DbfTable* table() const { return session_.table(); }

    // The session this window shows: the table, the counting run, the
    // dictionaries, the filters and the state of the run.
    session::Session& session() { return session_; }

    // The Crosstab page: its choices, table and statistics.
    std::unique_ptr<app::CrosstabPage> Crosstab;
    // The Key-Word-In-Context page.
    std::unique_ptr<app::KwicPage> Kwic;
    // The Phrase Finder page.
    std::unique_ptr<app::PhrasePage> Phrases;

    // --- Controls (owned by the window) -------------------------------------
    QTabWidget* Notebook = nullptr;

    // Bottom bar
    QFrame* bottomBar = nullptr;
    QLabel* infoLabel = nullptr;
    QLabel* recordStatusLabel = nullptr;
    QProgressBar* progressBar = nullptr;
    QStackedWidget* commandStack = nullptr;
    QFrame* commandButtons = nullptr;
    QPushButton* closeWithOutputButton = nullptr;
    QPushButton* recountButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;
    QPushButton* editTextButton = nullptr;
    QPushButton* filterButton = nullptr;
    QPushButton* stopButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Widgets (MainWindowLayout.cpp)
    void buildWindow();
    QWidget* buildBottomBar();
    void connectHandlers();
    // The smallest size at which every page keeps its controls usable (again
    // whenever the layouts ask for more, as when a list gets longer items).
    void fitMinimumSize();

    // Start-up steps
    void openTable();
    void readGeometry();
    void setUpVariables();
    void setUpGrids();
    void applyDependentControls();
    // The window's part of a count: its error told, the options it changed shown.
    void settleCount(const session::Session::CountOutcome& counted);
    void Halt(int code);

    std::unique_ptr<app::PrintSave> printSave_;
    app::ProgramForms* forms_ = nullptr;
    // The export dialog of the forms (nullptr without them).
    app::ExportDialog* exportDialog() const;
    std::unique_ptr<app::DictionariesPage> dictionariesPage_;
    app::OptionsPage* optionsPage_ = nullptr;         // in the notebook
    app::FrequenciesPage* frequenciesPage_ = nullptr; // in the notebook
    // The runs' errors and questions, asked through the prompter (given to the
    // run controls that have no decisions of their own).
    app::PrompterDecisions decisions_;

    std::string startupProblem_;         // why the table could not be opened
    bool programFolderReadOnly_ = false; // the report for the host cannot be saved there (told at the first paint)
    // The status line and the meter are repainted at most about ten times a
    // second while a run sends them its progress (MainWindowPages.cpp).
    void flushRunView();
    QElapsedTimer statusClock_;
    QElapsedTimer meterClock_;
    QElapsedTimer eventsClock_;
    QString pendingStatus_;
    int pendingMeter_ = -1;
    bool statusPending_ = false;
    QTimer* runViewTimer_ = nullptr;

    bool firstActivation_ = true;
    bool geometryPending_ = true;
    bool firstPaint_ = true;
    bool shownOnce_ = false;
    bool closeAfterRun_ = false;
    bool destroyed_ = false;
    bool halted_ = false;
};

} // namespace app
