// The correspondence-analysis dialog: the analysis at its first showing, the
// report in the memo, refused tables, and the dialog opened from the
// Crosstab page's Map button.
#include "analysis/CrosstabMatrix.h"
#include "app/CorrespondenceDialog.h"
#include "app/CrosstabPage.h"
#include "platform/Prompter.h"
#include "tests/app/MainFormFixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Builds a dense crosstab with one named row per inner vector and one column per cell of the first
// row, with columns labelled "1", "2" and so on. The first row sets the column count, so cells
// must not be empty. Only non-zero cells are added, at 1-based positions. For Smoking this gives a
// 5 x 4 table with 20 filled cells.
analysis::CrosstabMatrix makeTable(const std::vector<std::vector<double>>& cells, std::vector<std::string> rows)
{
    std::vector<analysis::ColumnValue> columns;
    for (std::size_t j = 0; j < cells.front().size(); ++j)
        columns.push_back(analysis::makeColumnValue(std::to_string(j + 1)));
    analysis::CrosstabMatrix table(std::move(rows), columns, analysis::CrosstabMatrix::Storage::Dense);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells[i].size(); ++j)
            if (cells[i][j] != 0) table.add(static_cast<int>(i + 1), static_cast<int>(j + 1), cells[i][j]);
    return table;
}

// Shows the dialog and lets its first activation run the analysis.
void showAndRun(TPcoDLG& dialog)
{
    dialog.show();
    // Waits up to five seconds until the result is not refused or carries a message, because a
    // refused result with an empty message means the analysis has not run yet. It then processes
    // pending events so the report and tabs are laid out before the test reads them.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.result().status != analysis::CorrespondenceResult::Status::Refused ||
                                 !dialog.result().message.empty(),
                             5000);
    QCoreApplication::processEvents();
}

// Five rows of four counts. The first test names the rows SM, JM, SE, JE and SC, and the columns
// None to Heavy.
const std::vector<std::vector<double>> Smoking = {
    {4, 2, 3, 2}, {4, 3, 7, 4}, {25, 10, 12, 4}, {18, 24, 33, 13}, {10, 6, 7, 2}};

} // namespace

TEST(CorrespondenceDialog, FirstShowingRunsTheAnalysisAndWritesTheReport)
{
    platform::ScopedScriptedPrompter prompts;
    const analysis::CrosstabMatrix table = makeTable(Smoking, {"SM", "JM", "SE", "JE", "SC"});
    TPcoDLG dialog(table, {"None", "Light", "Medium", "Heavy"});
    EXPECT_EQ(dialog.windowTitle(), "Correspondence Analysis");
    showAndRun(dialog);
    ASSERT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Done);
    // A successful run shows no prompt of any kind.
    EXPECT_EQ(prompts->shown.size(), 0u);

    const QStringList lines = dialog.Memo1->toPlainText().split('\n');
    ASSERT_GE(lines.size(), 27);
    EXPECT_EQ(lines[1], "EIGENVALUES");
    EXPECT_TRUE(lines[5].startsWith("       0.075"));
    EXPECT_EQ(lines[9], "VARIABLES COORDINATES");
    EXPECT_TRUE(lines[13].startsWith("   None              "));
    EXPECT_EQ(lines[18], "WORDS/CATEGORIES COORDINATES");
    EXPECT_TRUE(lines[26].startsWith("   SC                "));
    // The cursor is left at the start, so the report opens at its top. The fixed-pitch font keeps
    // the padded columns lined up.
    EXPECT_EQ(dialog.Memo1->textCursor().position(), 0);
    EXPECT_TRUE(dialog.Memo1->font().fixedPitch() || dialog.Memo1->font().styleHint() == QFont::TypeWriter);

    // The maps wait for their charts: disabled, with the notice; the report shows.
    EXPECT_EQ(dialog.OvcNotebook1->currentWidget(), dialog.StatisticsPage);
    EXPECT_FALSE(dialog.OvcNotebook1->isTabEnabled(0));
    EXPECT_EQ(dialog.OvcNotebook1->tabToolTip(0), "Not available yet");
    EXPECT_TRUE(dialog.OvcNotebook1->isTabVisible(1)); // three axes
    // Once the run has finished, the progress gauge and the stop button are hidden.
    EXPECT_FALSE(dialog.Gauge->isVisible());
    EXPECT_FALSE(dialog.StopBtn->isVisible());

    // The grabbed picture has the dialog's own size, which shows the whole dialog painted.
    const QImage picture = dialog.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), dialog.size());

    // OK closes the dialog.
    dialog.OKBtn->click();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CorrespondenceDialog, RefusedTableShowsTheNoticeAndNoReport)
{
    platform::ScopedScriptedPrompter prompts;
    // The middle row, HATE, holds only zeros. The analysis refuses such a table and names the row
    // in quotes.
    const analysis::CrosstabMatrix table = makeTable({{1, 2, 3}, {0, 0, 0}, {4, 1, 1}}, {"LOVE", "HATE", "FEAR"});
    TPcoDLG dialog(table, {"A", "B", "C"});
    showAndRun(dialog);
    EXPECT_EQ(dialog.result().status, analysis::CorrespondenceResult::Status::Refused);
    ASSERT_EQ(prompts->count("information"), 1);
    EXPECT_EQ(prompts->lastText(), "ALL VALUES IN ROW \"HATE\" ARE 0: PLS. REMOVE");
    // After a refusal the memo stays empty, but the dialog still paints.
    EXPECT_TRUE(dialog.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.grab().isNull());
}

// Adds to the fixture's table folder a structure file and a value-label file for GROUP, so its
// values 1 and 2 read as Pleased and Annoyed.
class CorrespondenceFromCrosstab : public apptest::MainFormTest {
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        // GROUP has value labels.
        apptest::writeFile(table.parent_path() / "SURVEY.STR",
                           "Variables of SURVEY\r\nGROUP\t1\t0\t2\t0\t\t\t\t\t\t\t\t0\tGroup\r\n");
        apptest::writeFile(table.parent_path() / "SURVEY.VLB", "GROUP\t2\r\n1 = 'Pleased'\r\n2 = 'Annoyed'\r\n");
    }
};

TEST_F(CorrespondenceFromCrosstab, MapButtonOpensTheAnalysisOfTheTableShown)
{
    platform::ScopedScriptedPrompter prompts;
    TForm1& f = startFromHost();
    // Tab 3 of the notebook must hold a ready crosstab crossed with GROUP, with the Map button
    // enabled.
    f.Notebook->setCurrentIndex(3);
    ASSERT_TRUE(f.Crosstab->CrosstabReady());
    ASSERT_EQ(f.CrossWith->currentText(), "GROUP");
    ASSERT_TRUE(f.PCOChart->isEnabled());

    QString report;
    bool thirdMap = true;
    QImage picture;
    // The scripted prompter gives the dialog to this handler instead of running it modally. The
    // handler runs the analysis and records the report, whether tab 1 shows and a picture. It
    // returns 2 as the dialog's result.
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& dialog = dynamic_cast<TPcoDLG&>(d);
        showAndRun(dialog);
        report = dialog.Memo1->toPlainText();
        thirdMap = dialog.OvcNotebook1->isTabVisible(1);
        picture = dialog.grab().toImage();
        return 2;
    });
    f.PCOChart->click();
    // The Map button opens exactly one dialog.
    ASSERT_EQ(prompts->count("dialog"), 1);
    // Two groups: one axis holding all the inertia, labelled by the value labels.
    EXPECT_TRUE(report.contains("100.000          100.000")) << report.toStdString();
    EXPECT_TRUE(report.contains("   Pleased           ")) << report.toStdString();
    EXPECT_TRUE(report.contains("   Annoyed           "));
    // GOOD is one of the row words of the fixture's crosstab, listed among the categories.
    EXPECT_TRUE(report.contains("   GOOD              "));
    // With only two groups there is no third axis, so tab 1 stays hidden.
    EXPECT_FALSE(thirdMap);
    EXPECT_FALSE(picture.isNull());
}
