// The classification-analysis dialog: its predictor list, options and
// report, automatic computation, refusals shown through the prompter, the
// leading-zero setting given back when it closes, Copy and Print, its pages
// painted; and the whole way from the Crosstab page's button over the count's
// per-case data in memory and on disk.
#include "app/multivariate/DiscriminantDialog.h"
#include "app/common/CommandIcons.h"
#include "app/common/Controls.h"
#include "app/pages/CrosstabPage.h"
#include "foundation/NumberFormat.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <filesystem>
#include <random>

using app::MainWindow;

using namespace app;

namespace {

namespace fs = std::filesystem;

// Three keywords over 30 cases in two groups coded 4 and 7; one case has no code.
app::DiscriminantSource source()
{
    // The grouping variable is only a name here; the cases come from the deferred build callback,
    // and the fixed seed 5 makes every run draw the same values.
    app::DiscriminantSource s;
    s.groupingVariable = "GROUP";
    s.build = [] {
        // The keywords are passed out of word order, so the dialog's sorted predictor list cannot
        // simply mirror this order; each addCase pair is a column index and its value.
        analysis::DiscriminantCases cases({"beta", "Alpha", "GAMMA"});
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 0.02);
        for (int c = 0; c < 30; ++c) {
            // Every third case, counting from 0, goes to code 7, which gives 10 cases; the other
            // 20 go to code 4. Case 7 falls in the code 4 set and loses its code, leaving 19 coded
            // 4, 10 coded 7 and 1 uncoded, as the report expects below.
            const bool first = c % 3 != 0;
            const std::optional<double> code = c == 7 ? std::nullopt : std::optional<double>(first ? 4 : 7);
            // Column 0 is raised by 0.02 for code 4 and column 2 by 0.01 for code 7, so those two
            // separate the groups; column 1 is noise alone.
            cases.addCase(code, {{0, u(rng) + (first ? 0.02 : 0)}, {1, u(rng)}, {2, u(rng) + (first ? 0 : 0.01)}});
        }
        return cases;
    };
    return s;
}

// The controls of the dialog, found by their names.
struct DiscriminantControls {
    // Each member is looked up once by object name, so a renamed widget in the dialog shows up
    // here rather than deep inside a test.
    explicit DiscriminantControls(const QObject& root)
        : pages(apptest::control<QTabWidget>(root, "Result")), optionsPage(apptest::control(root, "OptionsPage")),
          rulesPage(apptest::control(root, "rulesPage")), predictors(apptest::control<QListWidget>(root, "PredList")),
          selectAll(apptest::control<QAction>(root, "Selectall1")),
          deselectAll(apptest::control<QAction>(root, "Deselectall1")),
          priorsAsData(apptest::control<QRadioButton>(root, "PriorAsData")),
          anova(apptest::control<QCheckBox>(root, "AnovaChk")), automatic(apptest::control<QCheckBox>(root, "Auto")),
          report(apptest::control<QPlainTextEdit>(root, "ClassificationEdit")),
          closeResults(apptest::control<QPushButton>(root, "closeResultsButton")),
          copy(apptest::control<QToolButton>(root, "CopyBtn")), print(apptest::control<QToolButton>(root, "PrintBtn")),
          status(apptest::control<QLabel>(root, "InfoText")), meter(apptest::control<QProgressBar>(root, "Progress")),
          stop(apptest::control<QPushButton>(root, "StopBtn"))
    {
    }
    QTabWidget* pages;
    QWidget* optionsPage;
    QWidget* rulesPage;
    QListWidget* predictors;
    QAction* selectAll;
    QAction* deselectAll;
    QRadioButton* priorsAsData;
    QCheckBox* anova;
    QCheckBox* automatic;
    QPlainTextEdit* report;
    QPushButton* closeResults;
    QToolButton* copy;
    QToolButton* print;
    QLabel* status;
    QProgressBar* meter;
    QPushButton* stop;
};

// Reads the report widget again on each call, so it shows the dialog's current text rather than an
// earlier copy.
std::string report(const DiscriminantDialog& d)
{
    return apptest::control<QPlainTextEdit>(d, "ClassificationEdit")->toPlainText().toStdString();
}

// ASSERT_FALSE ends only this helper on a null grab, not the calling test. Pictures go to a
// screenshots folder beside the parent of the program directory, and any missing folders are
// created first.
void savePicture(QWidget& w, const std::string& name)
{
    const QImage picture = w.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR).parent_path() / "screenshots" / name;
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
}

TEST(DiscriminantDialog, PredictorsOptionsAndReport)
{
    platform::ScopedScriptedPrompter prompter;
    // The global starts false; it reads true while the dialog is shown and false again once the
    // dialog is destroyed.
    DropLeadingZero = false; // as the main window leaves it
    {
        DiscriminantDialog d(source());
        const DiscriminantControls ui(d);
        EXPECT_EQ(d.windowTitle(), "Classification analysis");
        d.show();
        // Showing the dialog runs its first-activation step, which clears this flag and turns on
        // the leading-zero dropping.
        EXPECT_FALSE(d.FirstActivation);
        EXPECT_TRUE(DropLeadingZero);
        // The keywords in word order, all checked; each knows its own column.
        ASSERT_EQ(ui.predictors->count(), 3);
        // Each neighbouring pair must compare strictly below zero, so the items are in word order
        // with no duplicates.
        for (int i = 0; i + 1 < 3; ++i)
            EXPECT_LT(foundation::compareWords(ui.predictors->item(i)->text().toStdString(),
                                               ui.predictors->item(i + 1)->text().toStdString()),
                      0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ui.predictors->item(i)->checkState(), Qt::Checked);
        std::vector<std::string> names;
        // SelectedPredictors gives column indices into the keyword list; comparing the names with
        // the item texts in order shows that each sorted item still points at its own column.
        for (int k : d.SelectedPredictors()) names.push_back(d.cases().keywords()[static_cast<std::size_t>(k)]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(names[static_cast<std::size_t>(i)], ui.predictors->item(i)->text().toStdString());
        savePicture(d, "DiscriminantDialog-Analysis.png");

        // Opening the Results page computes.
        ui.pages->setCurrentIndex(1);
        EXPECT_TRUE(d.ResultsCurrent);
        const std::string text = report(d);
        EXPECT_EQ(text.rfind("DISCRIMINANT FUNCTION ANALYSIS\n", 0), 0u);
        EXPECT_NE(text.find("Groups: 1 = code 4 (19 cases), 2 = code 7 (10 cases)"), std::string::npos);
        EXPECT_NE(text.find("Cases without a group code left out: 1"), std::string::npos);
        EXPECT_NE(text.find("CLASSIFICATION TABLE"), std::string::npos);
        EXPECT_EQ(text.find("UNIVARIATE TEST"), std::string::npos);
        // Values below 1 lose their zero in the report...
        const std::string wilks = text.substr(text.find("Sig.\n\n") + 6, 13);
        EXPECT_EQ(wilks.find("0."), std::string::npos) << wilks;
        EXPECT_NE(wilks.find(" ."), std::string::npos) << wilks;
        EXPECT_EQ(ui.status->text().toStdString(), d.lastResult().status);
        EXPECT_FALSE(ui.meter->isVisible());
        savePicture(d, "DiscriminantDialog-Results.png");

        // Copy puts the report on the clipboard; Print prints it.
        d.CopyBtnClick();
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("report.pdf");
        // The next dialog run through the prompter is handled here: its printer is turned into a
        // PDF file in the temporary folder and the dialog is accepted, so a non-empty file proves
        // the report was printed.
        prompter->dialogs.push_back([&pdf](QDialog& dialog) {
            auto& print = dynamic_cast<QPrintDialog&>(dialog);
            print.printer()->setOutputFormat(QPrinter::PdfFormat);
            print.printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        });
        d.PrintBtnClick();
        EXPECT_GT(fs::file_size(pdf.toStdString()), 0u);

        // An option only marks the results outdated; the page recomputes.
        ui.pages->setCurrentIndex(0);
        // Both clicks happen on the Options page, so nothing is recomputed yet and the report text
        // stays the same.
        ui.anova->click();
        ui.priorsAsData->click();
        EXPECT_FALSE(d.ResultsCurrent);
        EXPECT_EQ(report(d), text);
        ui.pages->setCurrentIndex(1);
        EXPECT_NE(report(d).find("UNIVARIATE TEST OF EQUALITY OF GROUP MEANS"), std::string::npos);
        // With priors taken from the data, group 1 (code 4) gets 19 of the 29 coded cases.
        EXPECT_NEAR(d.lastResult().priors[0], 19.0 / 29, 1e-15);

        // With automatic computation an unchecked keyword leaves the report at once.
        ui.pages->setCurrentIndex(0);
        // With Auto on, a change to a check mark recomputes at once, even on the Options page.
        ui.automatic->click();
        ui.predictors->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(d.ResultsCurrent);
        EXPECT_EQ(d.lastResult().predictors, 2);
        // The name is looked for with a space on each side, so it cannot match inside a longer
        // word.
        EXPECT_EQ(report(d).find(" " + ui.predictors->item(0)->text().toStdString() + " "), std::string::npos);

        // No predictor: refused with a message.
        ui.deselectAll->trigger();
        EXPECT_EQ(prompter->count("warning"), 1);
        EXPECT_NE(prompter->lastText().find("predictor"), std::string::npos);
        EXPECT_FALSE(d.ResultsCurrent);
        ui.selectAll->trigger();
        EXPECT_EQ(d.lastResult().predictors, 3);

        ui.pages->setCurrentIndex(2);
        savePicture(d, "DiscriminantDialog-Rules.png");
        // The rule commands do nothing yet: none is shown.
        EXPECT_NE(ui.rulesPage->findChild<QWidget*>("RulesGrid"), nullptr);
        for (QPushButton* b : ui.rulesPage->findChildren<QPushButton*>())
            EXPECT_FALSE(b->isVisibleTo(&d)) << b->objectName().toStdString();
    }
    // ...and the program's setting is given back when the dialog closes.
    EXPECT_FALSE(DropLeadingZero);
    // Leaves the global true for the tests that follow.
    DropLeadingZero = true;
}

TEST(DiscriminantDialog, StopEndsTheAnalysisAndAFailedReadIsShown)
{
    platform::ScopedScriptedPrompter prompter;
    app::DiscriminantSource big;
    big.groupingVariable = "G";
    // 5000 cases alternate between codes 1 and 2, enough for the run to report progress before it
    // ends.
    big.build = [] {
        analysis::DiscriminantCases cases({"A", "B"});
        for (int c = 0; c < 5000; ++c) cases.addCase(c % 2 + 1, {{0, (c % 7) / 100.0}, {1, (c % 5) / 100.0}});
        return cases;
    };
    DiscriminantDialog d(big);
    const DiscriminantControls ui(d);
    d.show();
    // The first report of progress presses Stop.
    QObject::connect(ui.meter, &QProgressBar::valueChanged, &d, [stop = ui.stop] { stop->click(); });
    ui.pages->setCurrentIndex(1);
    EXPECT_TRUE(d.lastResult().stopped);
    EXPECT_FALSE(d.ResultsCurrent);
    // The status text keeps its leading space, and the Options page is enabled again after the
    // stop.
    EXPECT_EQ(ui.status->text(), " Stopped");
    EXPECT_TRUE(ui.optionsPage->isEnabled());

    app::DiscriminantSource failing;
    // The explicit return type lets a lambda that only throws still serve as the build callback;
    // the failure appears as one error prompt and an empty predictor list.
    failing.build = []() -> analysis::DiscriminantCases { throw std::runtime_error("no cases here"); };
    DiscriminantDialog f(failing);
    const DiscriminantControls fUi(f);
    f.show();
    EXPECT_EQ(prompter->count("error"), 1);
    EXPECT_EQ(fUi.predictors->count(), 0);
}

TEST(DiscriminantDialog, AnalysisHoldsTheProgramsBusyStateAndWaitsWhileAnotherRunHoldsIt)
{
    platform::ScopedScriptedPrompter prompter;
    engine::RunControl program;
    app::DiscriminantSource busySource = source();
    busySource.programRun = &program;
    DiscriminantDialog d(busySource);
    const DiscriminantControls ui(d);
    d.show();
    {
        // While another holder has the program marked busy, ComputeDF leaves the report empty and
        // the results outdated.
        const engine::BusyGuard otherRun(program); // say, a count
        d.ComputeDF();
        EXPECT_TRUE(report(d).empty());
        EXPECT_FALSE(d.ResultsCurrent);
    }
    // Set through ||, so one progress step seen with both flags up is enough to keep it true.
    bool busyWhileRunning = false; // seen at each step of the analysis
    QObject::connect(ui.meter, &QProgressBar::valueChanged,
                     [&] { busyWhileRunning = busyWhileRunning || (program.busy() && d.computing()); });
    d.ComputeDF();
    EXPECT_TRUE(d.ResultsCurrent);
    EXPECT_FALSE(report(d).empty());
    EXPECT_TRUE(busyWhileRunning);
    // After the run, neither the program's busy state nor the dialog's computing flag is left set.
    EXPECT_FALSE(program.busy());
    EXPECT_FALSE(d.computing());
}

class DiscriminantFromCrosstab : public apptest::MainFormTest {};

TEST_F(DiscriminantFromCrosstab, TheButtonRunsTheAnalysisInEitherStorage)
{
    // An empty Discrim.on file is written into the program folder before the window starts; the
    // assertions below expect the Crosstab page's discriminant button to be shown and enabled.
    apptest::writeFile(programFolder / "Discrim.on", "");
    MainWindow& f = startFromHost();
    f.Notebook->setCurrentIndex(3);
    ASSERT_TRUE(apptest::crosstab(f).discriminantButton()->isVisibleTo(&f));
    ASSERT_TRUE(apptest::crosstab(f).discriminantButton()->isEnabled());

    platform::ScopedScriptedPrompter prompter;
    std::string memoryReport, diskReport;
    // Queues a handler for the dialog the button opens through the prompter and then presses the
    // button. The handler keeps only GOOD and WAIT, opens the Results page, keeps the report text,
    // closes the results and returns 2 as the dialog's result.
    auto run = [&](std::string& out) {
        prompter->dialogs.push_back([&out](QDialog& dialog) {
            auto& d = dynamic_cast<DiscriminantDialog&>(dialog);
            const DiscriminantControls ui(d);
            d.show();
            EXPECT_EQ(d.GroupingVariable, "GROUP");
            // GOOD and WAIT only.
            ui.deselectAll->trigger();
            for (int i = 0; i < ui.predictors->count(); ++i)
                if (ui.predictors->item(i)->text() == "GOOD" || ui.predictors->item(i)->text() == "WAIT")
                    ui.predictors->item(i)->setCheckState(Qt::Checked);
            ui.pages->setCurrentIndex(1);
            out = ui.report->toPlainText().toStdString();
            ui.closeResults->click();
            return 2;
        });
        apptest::crosstab(f).discriminantButton()->click();
    };
    run(memoryReport);
    EXPECT_NE(memoryReport.find("Groups: 1 = code 1 (2 cases), 2 = code 2 (2 cases)"), std::string::npos)
        << memoryReport;
    // Predictor names appear in the report's rows after 16 spaces.
    EXPECT_NE(memoryReport.find("                GOOD"), std::string::npos);
    EXPECT_NE(memoryReport.find("                WAIT"), std::string::npos);

    f.Notebook->setCurrentIndex(1);
    // The storage choice lives on the Options notebook page; the same analysis is then run from
    // data on disk and must give a report identical to the in-memory one.
    apptest::control<QRadioButton>(f.optionsPage(), "WorkOnDisk")->click();
    f.Notebook->setCurrentIndex(3);
    run(diskReport);
    EXPECT_EQ(diskReport, memoryReport);
    // Two dialogs in all: each press of the button opened exactly one.
    EXPECT_EQ(prompter->count("dialog"), 2);
}

} // namespace

// Each icon is rendered at 16 by 16 and compared pixel for pixel with the program's own copy and
// print pictures.
TEST(DiscriminantDialog, CopyAndPrintShowTheProgramsCopyAndPrinterPictures)
{
    platform::ScopedScriptedPrompter prompter;
    DiscriminantDialog d(source());
    const DiscriminantControls ui(d);
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_EQ(picture(ui.copy->icon()), picture(app::controls::copyIcon()));
    EXPECT_EQ(picture(ui.print->icon()), picture(app::controls::printIcon()));
}
