// The sample run, kept to compare a change that should alter nothing: the
// program on the sample table (scripts/make-sample) shows its frequencies, its
// crosstab by CATEGORY and a keyword-in-context list of LOVE, then closes with
// output. The report it leaves is copied to LEXITRAK_PICTURES. It runs only
// when LEXITRAK_SAMPLE names the sample table and LEXITRAK_PICTURES a folder
// (scripts/window-pictures sets both).
#include "app/output/OutputDialog.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QApplication>
#include <QDialog>

#include <cstdlib>
#include <filesystem>

namespace {

using apptest::MainFormTest;
namespace fs = std::filesystem;

TEST_F(MainFormTest, SampleRunLeavesItsReport)
{
    const char* sample = std::getenv("LEXITRAK_SAMPLE");
    const char* pictures = std::getenv("LEXITRAK_PICTURES");
    if (!sample || !pictures) GTEST_SKIP() << "LEXITRAK_SAMPLE and LEXITRAK_PICTURES name the sample run";
    // The program folder the sample's options name: the one beside the program.
    programFolder = fs::path(sample).parent_path().parent_path() / "bin";
    const fs::path report = programFolder / "LEXITRAK.OUT";
    fs::remove(report);

    platform::ScopedScriptedPrompter script;
    app::MainWindow& f = start({sample, "TEXT", "/", "CATEGORY", "LENGTH"});
    f.show();
    f.Notebook->setCurrentIndex(2); // Frequencies
    QApplication::processEvents();
    f.Notebook->setCurrentIndex(3); // Crosstab by CATEGORY
    QApplication::processEvents();
    apptest::KwicControls kwic(f);
    kwic.list->setCurrentIndex(2);
    kwic.userWord->setText("LOVE");
    kwic.go->click();
    QApplication::processEvents();
    ASSERT_GT(kwic.grid->model()->rowCount(), 0);

    script->dialogs.push_back([](QDialog&) { return 1; });
    f.closeWithOutputClick();
    ASSERT_EQ(haltCode, 0);
    ASSERT_TRUE(fs::exists(report));
    fs::copy_file(report, fs::path(pictures) / "LEXITRAK.OUT", fs::copy_options::overwrite_existing);
    fs::remove(report);
}

} // namespace
