/*
 * Checks that the Frequencies page's Save button and the main window's Export button both go
 * through one export dialog. A count runs first; a scripted prompter then supplies the file paths,
 * the dialog's choices and a Yes answer. The test reads back the saved web page, the reopened data
 * table with its added fields, the description file, and the KWIC table.
 */
#include "MainWindowFixture.h"

#include "app/mainwindow/ProgramForms.h"
#include "app/output/ExportDialog.h"
#include "common/TestFiles.h"
#include "session/DataExport.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using app::MainWindow;

namespace {

using apptest::KwicControls;

using apptest::MainFormTest;
namespace fs = std::filesystem;

TEST_F(MainFormTest, SaveButtonsAndExportGoThroughTheExportDialog)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    auto* dialog = dynamic_cast<app::ExportDialog*>(forms.find("SaveInfoDlg"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(f.forms()->formOf<app::ExportDialog>(), dialog); // the pages' Save buttons reach it so
    // Counting first fills the keyword list that both saves write out.
    f.CountWords(f.FirstTextField());
    ASSERT_GT(f.session().counter()->KeywordList.Count(), 0);

    platform::ScopedScriptedPrompter script;
    // The frequency grid as a web page.
    ASSERT_TRUE(apptest::control<QToolButton>(f.frequenciesPage(), "SaveWordBtn")->isEnabled());
    // Queued texts answer the file-name prompts in order, so the grid is written to this path.
    script->texts.push_back((root / "words.html").string());
    apptest::control<QToolButton>(f.frequenciesPage(), "SaveWordBtn")->click();
    const std::string html = testfiles::readBytes(root / "words.html");
    EXPECT_NE(html.find("<title>Save Word count table</title>"), std::string::npos);
    EXPECT_NE(html.find("<td>GOOD</td>"), std::string::npos) << html;

    // Keyword frequencies added to the data table; the KWIC list of every keyword.
    script->dialogs.push_back([](QDialog& d) {
        apptest::control<QRadioButton>(d, "AppendTo")->setChecked(true);
        apptest::control<QRadioButton>(d, "AllWords")->setChecked(true);
        // Returning 1 accepts the dialog with appending to the table and all words chosen.
        return 1;
    });
    script->answers.push_back(platform::Answer::Yes);
    script->texts.push_back((root / "KWIC.DBF").string());
    const int keywords = f.session().counter()->KeywordList.Count();
    // Enabled by hand so the click reaches the export whatever the button's state.
    f.exportButton->setEnabled(true);
    f.exportButton->click();
    EXPECT_EQ(script->count("error"), 0) << script->lastText();
    ASSERT_TRUE(f.table() && f.table()->isOpen()); // opened again after the rewrite
    // Three fields plus one for each keyword.
    EXPECT_EQ(f.table()->fieldCount(), 3 + keywords);
    const auto str = session::ReadDescriptionFile(root / "data" / "SURVEY.STR");
    int good = -1;
    for (int i = 0; i < keywords; ++i)
        if (f.session().counter()->KeywordList[i] == "GOOD") good = i;
    ASSERT_GE(good, 0);
    // Fields are named by the keyword's one-based position in the list: GOOD at index 2 gives
    // WORD3.
    const std::string name = "WORD" + std::to_string(good + 1);
    EXPECT_NE(session::FindDescriptionLine(str, name), -1);
    f.table()->go(3); // "Good food, good wine, good company" and "good"
    EXPECT_EQ(f.table()->text(name), "4");

    platform::DbfTable kwic;
    kwic.open(root / "KWIC.DBF", platform::DbfOpenMode::ReadOnly);
    // At least as many rows as keywords.
    EXPECT_GT(kwic.recordCount(), keywords - 1);
    int goodRows = 0;
    for (kwic.first(); !kwic.eof(); kwic.next()) goodRows += kwic.text("CATEGORY") == "GOOD";
    // Seven, as the Frequencies page counts for GOOD.
    EXPECT_EQ(goodRows, 7);
    EXPECT_TRUE(KwicControls(f).grid->isVisibleTo(&f) || !f.isVisible());
}

} // namespace
