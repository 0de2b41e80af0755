// The case filter dialog: inserting tokens at the caret, the variable list by
// type, Apply's check of the condition, the history in the options file, the
// code lists and Ignore; and the main window's Filter command with the record
// status, the count and the KWIC list under the filter, and a restart.
#include "app/mainwindow/CaseFilterDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/KwicPage.h"
#include "engine/TextUtils.h"
#include "foundation/Locale.h"
#include "platform/DbfTable.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "session/HostIndex.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "tests/common/TestFiles.h"
#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>

using app::MainWindow;

namespace {

using apptest::KwicControls;

namespace fs = std::filesystem;
using app::CaseFilterDialog;

QStringList items(const QListWidget* list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i) r << list->item(i)->text();
    return r;
}

QStringList items(const QComboBox* combo)
{
    QStringList r;
    for (int i = 0; i < combo->count(); ++i) r << combo->itemText(i);
    return r;
}

// The dialog's controls, by the names the help and the tests know them by.
struct FilterControls {
    explicit FilterControls(const QObject& dialog)
        : condition(apptest::control<QLineEdit>(dialog, "Condition1")),
          history(apptest::control<QComboBox>(dialog, "Condition")),
          fieldType(apptest::control<QComboBox>(dialog, "ListType")),
          fields(apptest::control<QListWidget>(dialog, "FieldList")),
          sorted(apptest::control<QCheckBox>(dialog, "Sorted")),
          functions(apptest::control<QListWidget>(dialog, "FunctionList")),
          contains(apptest::control<QRadioButton>(dialog, "Contains")),
          doesNotContain(apptest::control<QRadioButton>(dialog, "DoNotContains")),
          firstCode(apptest::control<QComboBox>(dialog, "CodeList1")),
          secondCode(apptest::control<QComboBox>(dialog, "CodeList2")),
          codeOperator(apptest::control<QComboBox>(dialog, "CodeBoolean")), dialog_(dialog)
    {
    }
    // The operator, bracket and digit buttons by their number.
    QToolButton* button(int number) const
    {
        return apptest::control<QToolButton>(dialog_, QString("SpeedButton%1").arg(number).toLatin1().constData());
    }

    QLineEdit* condition;
    QComboBox* history;
    QComboBox* fieldType;
    QListWidget* fields;
    QCheckBox* sorted;
    QListWidget* functions;
    QRadioButton* contains;
    QRadioButton* doesNotContain;
    QComboBox* firstCode;
    QComboBox* secondCode;
    QComboBox* codeOperator;

private:
    const QObject& dialog_;
};

// A table with a field of every kind the variable list sorts out.
class CaseFilterDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testfiles::freshFolder();
        table = folder / "PEOPLE.DBF";
        platform::DbfTable::create(table, {{"NAME", 'C', 20, 0},
                                           {"AGE", 'N', 3, 0},
                                           {"NOTE", 'M', 10, 0},
                                           {"BORN", 'D', 8, 0},
                                           {"SEEN", 'T', 8, 0},
                                           {"OK", 'L', 1, 0},
                                           {"INCOME", 'B', 8, 0}});
        t.open(table);
        for (int age : {10, 20, 30}) {
            t.append();
            t.setText("NAME", "P" + std::to_string(age));
            t.setNumber("AGE", age);
        }
        t.post();
        t.first();
        dialog.setTable(&t);
        dialog.setOptionsFile(folder / "PEOPLE.OPT");
    }

    // Applies `text` as the user would; the modal result (0: the dialog stays open).
    int apply(const QString& text)
    {
        dialog.setResult(0);
        controls.condition->setText(text);
        dialog.applyClick();
        return dialog.result();
    }

    fs::path folder, table;
    platform::DbfTable t;
    platform::ScopedScriptedPrompter prompter;
    CaseFilterDialog dialog;
    const FilterControls controls{dialog};
};

TEST_F(CaseFilterDialogTest, InsertsTokensAtTheCaret)
{
    const QString sep = QString::fromStdString(foundation::decimalSeparator());
    const QString long300 = "NAME = '" + QString(291, 'x') + "'";
    ASSERT_EQ(long300.size(), 300);
    struct Step {
        bool digit;
        QString token;
    };
    const struct {
        QString text;
        int selStart, selLength; // the caret when selLength is 0
        std::vector<Step> steps;
        QString expected;
        int caret;        // selection start (or the caret)
        QString selected; // what ends up selected
    } cases[] = {
        {"", 0, 0, {{false, " AGE"}, {false, " >"}, {true, "1"}, {true, "2"}}, "AGE > 12", 8, ""},
        {"AGE", 3, 0, {{true, "1"}, {true, sep}, {true, "5"}}, "AGE 1" + sep + "5", 7, ""},
        {"", 0, 0, {{true, "7"}}, "7", 1, ""},
        {"AGE > 12", 0, 8, {{false, " ( )"}}, "(AGE > 12)", 10, ""},
        {"", 0, 0, {{false, " ( )"}}, "( )", 3, ""},
        {"AGE", 3, 0, {{false, " ( )"}}, "AGE ( )", 5, " "},
        {"NAME =", 6, 0, {{false, " ''"}}, "NAME = ''", 8, ""},
        {"NAME = abc", 7, 3, {{false, " ''"}}, "NAME = 'abc'", 12, ""},
        {"NAME =abc", 6, 3, {{false, " ''"}}, "NAME = 'abc'", 8, "abc"},
        {"", 0, 0, {{false, " SUBSTR(string,start,length)"}}, "SUBSTR(string,start,length)", 7, "string,start,length"},
        {"AGE >", 5, 0, {{false, " LEN(expression)"}}, "AGE > LEN(expression)", 10, "expression"},
        {"", 0, 0, {{false, " DATE()"}}, "DATE()", 5, ""},
        {"AGE > 1", 7, 0, {{false, " AND"}, {false, " NAME"}}, "AGE > 1 AND NAME", 16, ""},
        // Beyond 255 characters the caret and the selection still fit.
        {long300,
         300,
         0,
         {{false, " AND"}, {false, " AGE"}, {false, " >"}, {true, "1"}},
         long300 + " AND AGE > 1",
         312,
         ""},
        {long300,
         270,
         20,
         {{false, " ( )"}},
         long300.left(270) + " (" + long300.mid(270, 20) + ")" + long300.mid(290),
         270 + 2,
         long300.mid(270, 20)},
    };
    for (const auto& c : cases) {
        controls.condition->setText(c.text);
        if (c.selLength) controls.condition->setSelection(c.selStart, c.selLength);
        else controls.condition->setCursorPosition(c.selStart);
        for (const Step& s : c.steps) {
            if (s.digit) dialog.InsertFilterDigit(s.token);
            else dialog.InsertFilterText(s.token);
        }
        const QLineEdit* e = controls.condition;
        EXPECT_EQ(e->text(), c.expected) << c.text.left(40).toStdString();
        EXPECT_EQ(e->selectedText(), c.selected) << c.text.left(40).toStdString();
        EXPECT_EQ(e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(), c.caret)
            << c.text.left(40).toStdString();
    }
}

TEST_F(CaseFilterDialogTest, ButtonsListsAndTheKeptSelection)
{
    // A variable, then the ">" and digit buttons, as clicked.
    dialog.ResetVarList();
    const QList<QListWidgetItem*> age = controls.fields->findItems("AGE", Qt::MatchExactly);
    ASSERT_EQ(age.size(), 1);
    dialog.fieldListClick(age.front());
    EXPECT_TRUE(controls.fields->selectedItems().isEmpty());
    controls.button(1)->click();  // ">"
    controls.button(11)->click(); // "1"
    controls.button(12)->click(); // "2"
    EXPECT_EQ(controls.condition->text(), "AGE > 12");
    controls.button(8)->click(); // ".AND." inserts AND without dots
    EXPECT_EQ(controls.condition->text(), "AGE > 12 AND");
    EXPECT_EQ(controls.button(8)->toolTip(), "both expressions are true");

    // The function list: 33 functions; a click selects the placeholder.
    ASSERT_EQ(controls.functions->count(), 33);
    EXPECT_EQ(controls.functions->item(0)->text(), "ALLTRIM(string)");
    EXPECT_EQ(controls.functions->item(32)->text(), "YEAR(date)");
    controls.condition->clear();
    dialog.functionListClick(controls.functions->item(26));
    EXPECT_EQ(controls.condition->text(), "SUBSTR(string,start,length)");
    EXPECT_EQ(controls.condition->selectedText(), "string,start,length");

    // The selection the edit had when it lost the focus to a list comes back for the token.
    controls.condition->setText("AGE > 12");
    controls.condition->setSelection(0, 8);
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(controls.condition, &out);
    EXPECT_EQ(dialog.FilterSelStart, 0);
    EXPECT_EQ(dialog.FilterSelLength, 8);
    controls.condition->deselect();
    dialog.InsertFilterText(" ( )");
    EXPECT_EQ(controls.condition->text(), "(AGE > 12)");
}

TEST_F(CaseFilterDialogTest, VariableListByType)
{
    const struct {
        int type;
        QStringList fields;
    } cases[] = {
        {0, {"NAME", "AGE", "NOTE", "BORN", "SEEN", "OK", "INCOME"}},
        {1, {"AGE", "INCOME"}},
        {2, {"NAME"}}, // no memo field
        {3, {"BORN", "SEEN"}},
        {4, {"OK"}},
    };
    for (const auto& c : cases) {
        controls.fieldType->setCurrentIndex(c.type);
        dialog.fieldTypeChange();
        EXPECT_EQ(items(controls.fields), c.fields) << c.type;
    }
    controls.fieldType->setCurrentIndex(0);
    controls.sorted->setChecked(true);
    dialog.sortedClick();
    EXPECT_EQ(items(controls.fields), (QStringList{"AGE", "BORN", "INCOME", "NAME", "NOTE", "OK", "SEEN"}));
    controls.sorted->setChecked(false);
    dialog.sortedClick();
    EXPECT_EQ(items(controls.fields).front(), "NAME");
}

TEST_F(CaseFilterDialogTest, ApplyChecksTheCondition)
{
    // A number is no condition; the dialog stays open and nothing changes.
    dialog.CaseFilterText = "OLD";
    EXPECT_EQ(apply("AGE + 1"), 0);
    EXPECT_EQ(prompter->count("error"), 1);
    EXPECT_EQ(prompter->lastText(), "Invalid expression");
    EXPECT_EQ(dialog.CaseFilterText, "OLD");
    EXPECT_FALSE(dialog.CaseFilterActive);
    EXPECT_EQ(controls.history->count(), 0);

    // An expression the engine cannot read: its own message.
    EXPECT_EQ(apply("AGE >"), 0);
    EXPECT_EQ(prompter->count("error"), 2);
    EXPECT_NE(prompter->lastText(), "");
    EXPECT_EQ(apply("NOSUCH = 1"), 0);
    EXPECT_EQ(dialog.CaseFilterText, "OLD");

    // Comparisons, with AND / OR / NOT as the buttons insert them.
    for (const char* good :
         {"AGE > 1", "  AGE > 1 AND NAME = 'P1'  ", "NOT (AGE > 1) OR OK", "AGE > 1 .AND. .NOT. OK"}) {
        EXPECT_EQ(apply(good), 1) << good;
        EXPECT_EQ(dialog.CaseFilterText, engine::TrimBlanks(good));
        EXPECT_TRUE(dialog.CaseFilterActive);
    }
    EXPECT_EQ(controls.condition->text(), "AGE > 1 .AND. .NOT. OK");
    EXPECT_EQ(prompter->count("error"), 3);

    // An empty condition is taken as it is and leaves the history alone.
    const QStringList history = items(controls.history);
    dialog.CaseFilterActive = false;
    EXPECT_EQ(apply("   "), 1);
    EXPECT_EQ(dialog.CaseFilterText, "");
    EXPECT_TRUE(dialog.CaseFilterActive);
    EXPECT_EQ(items(controls.history), history);
}

TEST_F(CaseFilterDialogTest, HistoryInTheOptionsFile)
{
    const fs::path options = folder / "PEOPLE.OPT";
    ASSERT_EQ(apply("AGE > 1"), 1);
    ASSERT_EQ(apply("AGE > 2"), 1);
    ASSERT_EQ(apply("AGE > 1"), 1); // to the top, not twice
    EXPECT_EQ(items(controls.history), (QStringList{"AGE > 1", "AGE > 2"}));
    {
        const platform::IniFile ini(options);
        EXPECT_EQ(ini.readString("Lexitrak Filter", "Filter1"), "AGE > 1");
        EXPECT_EQ(ini.readString("Lexitrak Filter", "Filter2"), "AGE > 2");
        EXPECT_EQ(ini.keyNames("Lexitrak Filter").size(), 2u);
    }

    for (int i = 3; i <= 21; ++i) ASSERT_EQ(apply(QString("AGE > %1").arg(i)), 1);
    ASSERT_EQ(controls.history->count(), 20);
    EXPECT_EQ(controls.history->itemText(0), "AGE > 21");
    EXPECT_EQ(controls.history->itemText(19), "AGE > 1");
    EXPECT_EQ(controls.history->findText("AGE > 2"), -1); // the oldest, gone
    {
        const platform::IniFile ini(options);
        const std::vector<std::string> keys = ini.keyNames("Lexitrak Filter");
        ASSERT_EQ(keys.size(), 20u);
        for (int i = 1; i <= 20; ++i) EXPECT_TRUE(ini.valueExists("Lexitrak Filter", "Filter" + std::to_string(i)));
    }

    // Read back by a new dialog, in order; a 21st key written by hand is read, an empty one skipped.
    {
        platform::IniFile ini(options);
        ini.writeString("Lexitrak Filter", "Filter5", "");
        ini.writeString("Lexitrak Filter", "Filter21", "OK");
        ini.writeString("Lexitrak Filter", "Filter22", "NOT OK");
    }
    CaseFilterDialog again;
    again.setOptionsFile(options);
    const QStringList read = items(FilterControls(again).history);
    ASSERT_EQ(read.size(), 20);
    EXPECT_EQ(read.front(), "AGE > 21");
    EXPECT_FALSE(read.contains("AGE > 17")); // Filter5
    EXPECT_EQ(read.back(), "OK");
    EXPECT_EQ(FilterControls(again).condition->text(), "");

    // A history entry picked fills the edit.
    FilterControls(again).history->setCurrentIndex(1);
    again.historyChange(1);
    EXPECT_EQ(FilterControls(again).condition->text(), read[1]);

    // A missing options file: an empty history, and a file made on Apply.
    CaseFilterDialog fresh;
    fresh.setTable(&t);
    fresh.setOptionsFile(folder / "NEW.OPT");
    EXPECT_EQ(FilterControls(fresh).history->count(), 0);
    FilterControls(fresh).condition->setText("OK");
    fresh.applyClick();
    EXPECT_EQ(platform::IniFile(folder / "NEW.OPT").readString("Lexitrak Filter", "Filter1"), "OK");
}

TEST_F(CaseFilterDialogTest, CodeListsAndIgnore)
{
    dialog.FilterCode1 = "GOOD";
    dialog.FilterCode2 = "";
    dialog.prepare("AGE > 1", {"SLOW", "GOOD", "COLD"});
    EXPECT_EQ(items(controls.firstCode), (QStringList{"", "COLD", "GOOD", "SLOW"}));
    EXPECT_EQ(items(controls.secondCode), items(controls.firstCode));
    EXPECT_EQ(controls.firstCode->currentText(), "GOOD");
    EXPECT_EQ(controls.secondCode->currentIndex(), -1);
    EXPECT_EQ(controls.condition->text(), "AGE > 1");
    EXPECT_FALSE(controls.secondCode->isHidden());
    EXPECT_TRUE(controls.contains->isChecked());

    controls.secondCode->setCurrentIndex(3);
    dialog.secondCodeChange(3);
    controls.codeOperator->setCurrentIndex(2);
    controls.doesNotContain->setChecked(true);
    engine::KeywordFilterChoice c = dialog.keywordChoice();
    EXPECT_EQ(c.FilterCode1, "GOOD");
    EXPECT_EQ(c.FilterCode2, "SLOW");
    EXPECT_EQ(c.Combine, engine::CodeBoolean::Not);
    EXPECT_TRUE(c.DoNotContains);

    // The empty item hides the second list and empties it; its code stays.
    controls.firstCode->setCurrentIndex(0);
    dialog.firstCodeChange(0);
    EXPECT_TRUE(controls.secondCode->isHidden());
    EXPECT_TRUE(controls.codeOperator->isHidden());
    EXPECT_EQ(controls.secondCode->currentIndex(), 0);
    EXPECT_EQ(dialog.FilterCode2, "SLOW");
    EXPECT_EQ(dialog.keywordChoice().FilterCode1, "");
    // Back to a keyword: the second list stays empty, and an old code is not used.
    controls.firstCode->setCurrentIndex(1);
    dialog.firstCodeChange(1);
    EXPECT_EQ(dialog.keywordChoice().FilterCode1, "COLD");
    EXPECT_EQ(dialog.keywordChoice().FilterCode2, "");

    // Ignore: no filter for the next rebuild, but the codes are offered again.
    controls.secondCode->setCurrentIndex(3);
    dialog.secondCodeChange(3);
    dialog.CaseFilterActive = true;
    dialog.setResult(0);
    dialog.ignoreClick();
    EXPECT_EQ(dialog.result(), static_cast<int>(CaseFilterDialog::Result::Ignore));
    EXPECT_FALSE(dialog.CaseFilterActive);
    EXPECT_EQ(dialog.keywordChoice().FilterCode1, "");
    EXPECT_EQ(dialog.FilterCode1, "COLD");
    dialog.prepare("AGE > 1", {"SLOW", "GOOD", "COLD"});
    EXPECT_EQ(controls.firstCode->currentText(), "COLD");
    EXPECT_EQ(controls.secondCode->currentText(), "SLOW");
}

TEST_F(CaseFilterDialogTest, Picture)
{
    dialog.FilterCode1 = "GOOD";
    dialog.prepare("AGE > 12 AND NAME = 'P1'", {"GOOD", "SLOW"});
    dialog.show();
    EXPECT_EQ(controls.fields->count(), 7); // FormActivate lists the variables
    EXPECT_EQ(dialog.windowTitle(), "Case Filter");
    EXPECT_EQ(controls.button(21)->text(), QString::fromStdString(foundation::decimalSeparator()));
    const QImage picture = dialog.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR).parent_path() / "screenshots" / "CaseFilter.png";
    fs::create_directories(file.parent_path());
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
    dialog.hide();
}

// ---------------------------------------------------------------- the main window

class FilterCommandTest : public apptest::MainFormTest {
protected:
    // Scripts the dialog: `condition` applied, keyword 1 `code` chosen.
    void answerApply(const QString& condition, const QString& code = {})
    {
        prompter->dialogs.push_back([condition, code](QDialog& d) {
            auto& f = dynamic_cast<CaseFilterDialog&>(d);
            const FilterControls c(f);
            if (!code.isEmpty()) {
                const int at = c.firstCode->findText(code);
                EXPECT_GT(at, 0) << code.toStdString();
                c.firstCode->setCurrentIndex(at);
                f.firstCodeChange(at);
            }
            f.setResult(0);
            c.condition->setText(condition);
            f.applyClick();
            return f.result();
        });
    }
    std::set<std::int64_t> kwicRecords(MainWindow& f, const std::string& word)
    {
        f.Kwic->ShowKeyword(word, engine::KwicChoice::Included);
        std::set<std::int64_t> r;
        const QAbstractItemModel* m = KwicControls(f).grid->model();
        for (int i = 0; i < m->rowCount(); ++i) r.insert(m->index(i, 0).data().toLongLong());
        return r;
    }
    platform::ScopedScriptedPrompter prompter;
};

// Filter first takes the focus to the status line: a dictionary path being
// typed is dealt with (here offered for creation) before the filter dialog.
TEST_F(FilterCommandTest, FilterTakesAPathBeingTypedFirst)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Notebook->setCurrentIndex(0);
    apptest::control<QLineEdit>(f, "ChangeL")->setFocus();
    QTest::keyClicks(apptest::control<QLineEdit>(f, "ChangeL"), "NEWDICT");
    ASSERT_TRUE(apptest::control<QLineEdit>(f, "ChangeL")->hasFocus());
    f.filterButton->click();
    const auto at = [&](const std::string& kind) {
        for (std::size_t i = 0; i < prompter->shown.size(); ++i)
            if (prompter->shown[i].kind == kind) return static_cast<int>(i);
        return -1;
    };
    ASSERT_GE(at("confirm"), 0);
    EXPECT_NE(prompter->shown[static_cast<std::size_t>(at("confirm"))].text.find("new categorization dictionary"),
              std::string::npos);
    EXPECT_LT(at("confirm"), at("dialog"));
}

TEST_F(FilterCommandTest, FiltersCountsAndSurvivesARestart)
{
    {
        MainWindow& f = startFromHost();
        const app::ProgramForms forms(f);
        ASSERT_NE(dynamic_cast<CaseFilterDialog*>(forms.find("OpFilter")), nullptr);
        EXPECT_EQ(f.recordStatusLabel->text(), "4/4 records");
        EXPECT_TRUE(f.filterButton->isEnabled());
        EXPECT_EQ(f.filterButton->toolTip(), "Select cases");

        // A case filter.
        answerApply("GROUP = 2");
        f.filterButton->click();
        EXPECT_EQ(prompter->count("dialog"), 1);
        EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (GROUP = 2)");
        EXPECT_TRUE(f.recountButton->isEnabled());
        f.CountWords(f.FirstTextField());
        EXPECT_EQ(f.session().counter()->state.CaseCount, 2);
        KwicControls(f).list->setCurrentIndex(0);
        EXPECT_EQ(kwicRecords(f, "GOOD"), (std::set<std::int64_t>{4}));

        // And a keyword (a word: there is no dictionary), offered from the last count.
        answerApply("GROUP = 2", "COLD");
        f.filterButton->click();
        EXPECT_EQ(f.recordStatusLabel->text(), "1/4 records (GROUP = 2 & COLD)");
        EXPECT_EQ(f.recordStatusLabel->toolTip(), " 1/4 records (GROUP = 2 & COLD) ");
        f.CountWords(f.FirstTextField());
        EXPECT_EQ(f.session().counter()->state.CaseCount, 1);
        EXPECT_EQ(kwicRecords(f, "FOOD"), (std::set<std::int64_t>{2}));

        // Close: nothing happens.
        f.filterButton->click();
        EXPECT_EQ(f.recordStatusLabel->text(), "1/4 records (GROUP = 2 & COLD)");
        f.FormCloseQuery();
    }

    // Started again by the host: the same records and the same case filter.
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    EXPECT_EQ(f.session().caseFilterText(), "GROUP = 2");
    EXPECT_TRUE(f.session().caseFilterActive());
    EXPECT_EQ(f.recordStatusLabel->text(), "1/4 records (GROUP = 2 & COLD)");
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 1);

    // Ignore: every record again; the dialog shows the last condition.
    prompter->dialogs.push_back([](QDialog& d) {
        auto& dlg = dynamic_cast<CaseFilterDialog&>(d);
        EXPECT_EQ(FilterControls(dlg).condition->text(), "GROUP = 2");
        EXPECT_EQ(FilterControls(dlg).history->itemText(0), "GROUP = 2"); // the history of the options file
        dlg.ignoreClick();
        return dlg.result();
    });
    f.filterButton->click();
    EXPECT_EQ(f.recordStatusLabel->text(), "4/4 records");
    EXPECT_FALSE(f.session().caseFilterActive());
    EXPECT_EQ(f.session().caseFilterText(), "GROUP = 2");
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    EXPECT_EQ(app::savedKeywordFilter(table), "");
}

TEST_F(FilterCommandTest, KeywordFilterAloneSurvivesARestart)
{
    {
        MainWindow& f = startFromHost();
        const app::ProgramForms forms(f);
        f.CountWords(f.FirstTextField());
        answerApply("", "WAIT");
        f.filterButton->click();
        EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (WAIT)");
        // The history keeps its section with the keywords.
        answerApply("GROUP = 2");
        f.filterButton->click();
        EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (GROUP = 2)");
        f.CountWords(f.FirstTextField()); // the words offered are those of the last count
        answerApply("", "WAIT");
        f.filterButton->click();
        EXPECT_EQ(platform::IniFile(table.parent_path() / "SURVEY.OPT").readString("Lexitrak Filter", "Filter1"),
                  "GROUP = 2");
        f.FormCloseQuery();
    }
    MainWindow& f = startFromHost();
    EXPECT_TRUE(f.session().caseFilterActive());
    EXPECT_EQ(f.session().caseFilterText(), "");
    EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (WAIT)");
}

} // namespace

namespace {

TEST_F(FilterCommandTest, AFailedRebuildKeepsTheIndexAsItWas)
{
    MainWindow& f = startFromHost();
    answerApply("GROUP = 1");
    const app::ProgramForms forms(f);
    f.filterButton->click();
    ASSERT_EQ(f.recordStatusLabel->text(), "2/4 records (GROUP = 1)");
    // A condition the table cannot hold (a field that is not there).
    f.session().setCaseFilter("NOSUCH = 1", f.session().caseFilterActive());
    f.ApplyKeywordFilter();
    EXPECT_EQ(prompter->count("error"), 1);
    f.ShowRecordStatus();
    EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (GROUP = 1)");
    EXPECT_EQ(f.session().caseFilterText(), "GROUP = 1");
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 2);
}

} // namespace

namespace {

// A run in another window (the dendrogram window's clustering, say) holds the
// program: Filter does not change what the runs read meanwhile, and the
// session refuses a filter with the reason; once the run is over both work.
TEST_F(FilterCommandTest, WhileAnotherRunHoldsTheProgramTheFilterInForceStays)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    ASSERT_EQ(f.recordStatusLabel->text(), "4/4 records");
    answerApply("GROUP = 2");
    {
        const engine::BusyGuard otherRun(f.runControl());
        f.filterButton->click();
        EXPECT_EQ(prompter->count("dialog"), 0);
        const std::vector<std::string> errors = f.session().applyFilter("GROUP = 2", true, {});
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors.front().find("another run is going on"), std::string::npos) << errors.front();
        EXPECT_EQ(f.session().caseFilterText(), "");
        EXPECT_FALSE(f.session().caseFilterActive());
        EXPECT_EQ(f.recordStatusLabel->text(), "4/4 records");
    }
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 4);
    f.filterButton->click();
    EXPECT_EQ(prompter->count("dialog"), 1);
    EXPECT_EQ(f.recordStatusLabel->text(), "2/4 records (GROUP = 2)");
    f.CountWords(f.FirstTextField());
    EXPECT_EQ(f.session().counter()->state.CaseCount, 2);
}

} // namespace
