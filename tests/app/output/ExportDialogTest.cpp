/*
 * Exercises the export dialog against a FakeHost that stands in for the main window: a
 * three-record data table, a keyword count for cases 1 and 3, and a one-line KWIC list. Each
 * SaveFile test queues its answers on the fixture's scripted prompter: a function that sets the
 * dialog's controls and returns 1 to accept, file paths for the save prompts, and Yes/No answers
 * for confirmations. The test then reads back the tables and description files it wrote. Other
 * tests drive the prefix box with synthetic key, paste and menu events to check its filtering.
 */
#include "app/output/ExportDialog.h"

#include "common/HeaderFieldName.h"
#include "common/TestFiles.h"
#include "engine/CaseData.h"
#include "engine/KwicList.h"
#include "engine/WordTable.h"
#include "platform/Prompter.h"
#include "session/DataExport.h"
#include "tests/app/pages/PageControls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QRadioButton>

namespace {

namespace fs = std::filesystem;
using platform::DbfTable;

// The main window as the export sees it: a data table of three records,
// a count of two keywords in records 1 and 3, and a KWIC list.
struct FakeHost : app::ExportHost {
    // Folder that holds the data table and the files the tests write beside it.
    fs::path folder;
    fs::path data;
    engine::WordTable words;
    engine::MemoryCaseStore store;
    std::vector<std::string> keywordList = {"LOVE", "MONEY"};
    // The list's crosstab variable is GROUP and its text field is ANSWER; the constructor adds the
    // one line that the KWIC table tests read back.
    engine::KwicList list{{"GROUP"}, {"ANSWER"}};
    std::string listKeyword = "LOVE";
    // The data table as the host holds it open; closeTable and reopenTable toggle it, and table()
    // reports null while it is closed.
    std::unique_ptr<DbfTable> open = std::make_unique<DbfTable>();
    // Counters the tests read to see whether an append closed and reopened the table, and how many
    // KWIC searches an all-words export ran.
    int closed = 0, reopened = 0, searches = 0;
    std::vector<std::string> searched;
    // Empty unless a test sets it; the name-clash test points it at BYGROUP.IDX so that the index
    // also counts as a file of the table.
    fs::path index;

    std::vector<std::string> variables = {"GROUP"};

    // `groupName`: GROUP's name in the header instead, in the code page of the
    // language-driver byte `driver`.
    explicit FakeHost(fs::path dir, const std::string& name = "SURVEY.DBF", const std::string& groupName = {},
                      unsigned char driver = 0x03)
        : folder(std::move(dir))
    {
        // Builds the data table first, so the header can be patched afterwards and the host can
        // open it last.
        data = folder / name;
        DbfTable::create(data, {{"ANSWER", 'C', 80, 0}, {"GROUP", 'N', 2, 0}});
        DbfTable t;
        t.open(data);
        // Three records whose GROUP equals their record number, so an exported GROUP of 3 shows
        // which record the value came from.
        for (int i = 1; i <= 3; ++i) {
            t.append();
            t.setText("ANSWER", "answer " + std::to_string(i));
            t.setNumber("GROUP", i);
        }
        t.post();
        t.close();
        // The header is patched only when a test asks for another GROUP name or another
        // language-driver byte; the default table keeps the layout that DbfTable::create wrote.
        if (!groupName.empty() || driver != 0x03)
            testfiles::setHeaderFieldName(data, 1, groupName.empty() ? "GROUP" : groupName, driver);
        const auto love = words.intern("LOVE");
        const auto money = words.intern("MONEY");
        // One run of keyword counts, with GROUP as its single variable. Case 2 is never added, so
        // record 2 has no counts.
        store.beginRun(words, 1, {{"GROUP", 'N', 2, 0}}, "cp1252");
        // Case 1 has one LOVE entry and case 3 has a LOVE and a MONEY entry; the append test reads
        // the entries' first numbers (2 and 4) back from the table.
        const std::vector<engine::CaseEntry> c1 = {{2, love, 1, 0}};
        const std::vector<engine::CaseEntry> c3 = {{1, love, 1, 0}, {4, money, 1, 0}};
        store.addCase(1, 10, {"1"}, c1);
        store.addCase(3, 8, {"3"}, c3);
        store.endRun();
        // One KWIC line from case 3, whose GROUP value the export looks up in record 3 of the data
        // table.
        list.Add({3, "before", "love", "after", {"3"}, 0});
        open->open(data);
    }

    std::vector<std::string> keywords() const override { return keywordList; }
    const engine::CaseData* caseData() const override { return &store; }
    fs::path dataFile() const override { return data; }
    std::vector<platform::DbfFieldDef> tableFields() const override
    {
        std::vector<platform::DbfFieldDef> f;
        // Field layout read from the open table, so an append sees the columns that an earlier
        // append added.
        for (int i = 0; i < open->fieldCount(); ++i) f.push_back(open->fieldDef(i));
        return f;
    }
    fs::path indexFile() const override { return index; }
    std::vector<std::string> crosstabVariables() const override { return variables; }
    // A fixed answer of four flags with only the first false.
    std::vector<bool> recordsInOrder() override { return {false, true, true, true}; }
    void closeTable() override
    {
        ++closed;
        open->close();
    }
    void reopenTable() override
    {
        ++reopened;
        open->open(data);
    }
    DbfTable* table() override { return open->isOpen() ? open.get() : nullptr; }
    const engine::KwicList* kwicList() const override { return &list; }
    std::string kwicKeyword() const override { return listKeyword; }
    std::vector<std::string> kwicKeywords() override { return keywordList; }
    // Each search replaces the list with a single line for the keyword at `item` and records the
    // keyword, so an all-words export yields one KWIC record per keyword.
    bool searchKwic(int item) override
    {
        ++searches;
        listKeyword = keywordList[static_cast<std::size_t>(item)];
        searched.push_back(listKeyword);
        list.Clear();
        list.Add({1, "b", listKeyword, "a", {"1"}, 0});
        return true;
    }
};

// The dialog's controls, by the names the help and the tests know them by.
struct ExportControls {
    // Each control is looked up by object name on the dialog or on the copy the prompter shows, so
    // the same struct serves both.
    explicit ExportControls(const QObject& dialog)
        : saveWord(apptest::control<QCheckBox>(dialog, "SaveWord")),
          appendTo(apptest::control<QRadioButton>(dialog, "AppendTo")),
          createNew(apptest::control<QRadioButton>(dialog, "CreateNew")),
          typeOfData(apptest::control<QComboBox>(dialog, "TypeOfData")),
          usePrefix(apptest::control<QRadioButton>(dialog, "UsePrefix")),
          useWord(apptest::control<QRadioButton>(dialog, "UseWord")),
          prefix(apptest::control<QLineEdit>(dialog, "VarPrefix")),
          saveKwic(apptest::control<QCheckBox>(dialog, "SaveKwic")),
          allWords(apptest::control<QRadioButton>(dialog, "AllWords")),
          currentWord(apptest::control<QRadioButton>(dialog, "CurrentWord"))
    {
    }
    QCheckBox* saveWord;
    QRadioButton* appendTo;
    QRadioButton* createNew;
    QComboBox* typeOfData;
    QRadioButton* usePrefix;
    QRadioButton* useWord;
    QLineEdit* prefix;
    QCheckBox* saveKwic;
    QRadioButton* allWords;
    QRadioButton* currentWord;
};

// The dialog's answer for appending the counts to the data table, without a KWIC table.
int appendOnly(QDialog& d)
{
    // Only two controls are set; the remaining choices keep whatever the dialog shows, such as the
    // default kind of data.
    const ExportControls s(d);
    s.appendTo->setChecked(true);
    s.saveKwic->setChecked(false);
    return 1;
}

struct ExportDialogTest : ::testing::Test {
    // Each test gets a new folder, so files from one test cannot reach another.
    fs::path dir = testfiles::freshFolder();
    engine::RunControl run;
    // Stays in place for the test's lifetime, so every prompt the dialog raises takes its answer
    // from this script's queues.
    platform::ScopedScriptedPrompter script;
};

// Checks the dialog's defaults, that it draws, and how its controls enable and hide one another,
// then checks the prefix key filter and the round trip through the options.
TEST_F(ExportDialogTest, ShowsItsControlsAndTheirRules)
{
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    const ExportControls controls(dlg);
    EXPECT_EQ(dlg.objectName(), "SaveInfoDlg");
    EXPECT_EQ(dlg.windowTitle(), "Export to data file");
    ASSERT_EQ(controls.typeOfData->count(), 3);
    EXPECT_EQ(controls.typeOfData->itemText(2), "Percent of all words");
    // The combo item carries the enum value as data, so the export reads the kind of data from the
    // item and not from its row.
    EXPECT_EQ(controls.typeOfData->itemData(2).toInt(),
              static_cast<int>(session::ExportData::Percent)); // the choice, not its place
    EXPECT_TRUE(controls.createNew->isChecked());
    EXPECT_EQ(controls.prefix->text(), "WORD");
    dlg.show();
    const QPixmap picture = dlg.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 100);

    // The prefix box is shown only while the prefix way of naming is chosen.
    controls.useWord->setChecked(true);
    EXPECT_FALSE(controls.prefix->isVisible());
    controls.usePrefix->setChecked(true);
    EXPECT_TRUE(controls.prefix->isVisible());
    // Without the keyword table, its kind of data and the append/new choice are disabled, and the
    // KWIC choices follow saveKwic in the same way.
    controls.saveWord->setChecked(false);
    EXPECT_FALSE(controls.typeOfData->isEnabled());
    EXPECT_FALSE(controls.appendTo->isEnabled());
    controls.saveWord->setChecked(true);
    EXPECT_TRUE(controls.appendTo->isEnabled());
    controls.saveKwic->setChecked(false);
    EXPECT_FALSE(controls.allWords->isEnabled());
    EXPECT_FALSE(controls.currentWord->isEnabled());

    // The prefix takes letters and "_" only, in upper case.
    const struct {
        int key;
        const char* text;
        bool passes;
    } keys[] = {{Qt::Key_A, "a", true},          {Qt::Key_Z, "Z", true},      {Qt::Key_Underscore, "_", true},
                {Qt::Key_5, "5", false},         {Qt::Key_Minus, "-", false}, {Qt::Key_Space, " ", false},
                {Qt::Key_Backspace, "\b", true}, {Qt::Key_Left, "", true}};
    // Letters pass whatever their case, because the box changes them to upper case; backspace and
    // a key with no text pass as well.
    for (const auto& k : keys) {
        const QKeyEvent e(QEvent::KeyPress, k.key, Qt::NoModifier, k.text);
        EXPECT_EQ(app::ExportDialog::VarPrefixKeyPress(e), k.passes) << k.text;
    }
    // "ab1_cdefgh" keeps only letters and "_", giving "ab_cdefgh". In upper case that is
    // "AB_CDEFGH", and cut to six characters it is "AB_CDE".
    engine::Options o;
    o.VarPrefix = "ab1_cdefgh";
    o.AppendTo = true;
    dlg.optionsToControls(o);
    EXPECT_EQ(controls.prefix->text(), "AB_CDE");
    engine::Options back;
    // Reading the controls back gives the cut prefix, not the "ab1_cdefgh" that was stored.
    dlg.controlsToOptions(back);
    EXPECT_TRUE(back.AppendTo);
    EXPECT_EQ(back.VarPrefix, "AB_CDE");
}

TEST_F(ExportDialogTest, AWorkCopyOfTheHostCannotBeAppendedTo)
{
    // The host's data table is named KXDTEMP.DBF, which the dialog treats as a work copy that
    // cannot be appended to.
    FakeHost host(dir, "KXDTEMP.DBF");
    app::ExportDialog dlg(host, run);
    const ExportControls controls(dlg);
    // The append choice is decided when the dialog resets its elements, so the test calls
    // ResetElements before checking.
    dlg.ResetElements();
    EXPECT_FALSE(controls.appendTo->isEnabled());
    EXPECT_TRUE(controls.createNew->isEnabled());
}

TEST_F(ExportDialogTest, SaveFileWritesTheKeywordTableAndTheKwicTable)
{
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back([](QDialog& d) {
        const ExportControls s(d);
        s.createNew->setChecked(true);
        // Row 1 is the second kind of data; with it, case 3's counts read 1 for each keyword,
        // where appending with the default kind writes the entries' first numbers.
        s.typeOfData->setCurrentIndex(1);
        s.currentWord->setChecked(true);
        return 1;
    });
    script->texts.push_back((dir / "COUNTS").string()); // ".DBF" added
    script->texts.push_back((dir / "KWIC.DBF").string());
    dlg.SaveFile();
    EXPECT_EQ(script->count("error"), 0) << script->lastText();

    DbfTable counts;
    counts.open(dir / "COUNTS.DBF", platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(counts.recordCount(), 2);
    // Record 2 of the new table is case 3, the second case in the run, because the table holds one
    // record per counted case and case 2 has none.
    counts.go(2);
    EXPECT_EQ(counts.number("CASENO"), 3.0);
    EXPECT_EQ(counts.number("GROUP"), 3.0);
    EXPECT_EQ(counts.number("WORD1"), 1.0); // case occurrence
    EXPECT_EQ(counts.number("WORD2"), 1.0);
    EXPECT_TRUE(fs::exists(dir / "COUNTS.STR"));

    DbfTable kwic;
    kwic.open(dir / "KWIC.DBF", platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(kwic.recordCount(), 1);
    kwic.first();
    EXPECT_EQ(kwic.text("CATEGORY"), "LOVE");
    EXPECT_EQ(kwic.number("GROUP"), 3.0); // from the data table's record 3
    EXPECT_EQ(host.closed, 0);            // a new table leaves the data table alone
}

// Appending asks one question, then closes the host's table, rewrites it with the new columns and
// reopens it.
TEST_F(ExportDialogTest, AppendAsksThenRewritesTheDataTable)
{
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back(appendOnly);
    script->answers.push_back(platform::Answer::Yes);
    dlg.SaveFile();
    ASSERT_EQ(script->count("confirm"), 1);
    // Two keywords and no existing WORD columns, so both fields are added and none replaced.
    EXPECT_EQ(script->shown.back().text, "Add 2 and replace 0 variables?\n\nAdded: WORD1, WORD2");
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(host.reopened, 1);
    ASSERT_TRUE(host.table());
    DbfTable& t = *host.table();
    // Record 1 is case 1, whose LOVE entry's first number is 2.
    t.go(1);
    EXPECT_EQ(t.text("WORD1"), "2");
    t.go(2);
    EXPECT_EQ(t.text("WORD1"), "0"); // in the table's order, not counted
    t.go(3);
    EXPECT_EQ(t.text("WORD2"), "4");

    // Answered No: nothing changes.
    const std::string before = testfiles::readBytes(host.data);
    // The second round accepts the dialog with the columns that the first append already added,
    // and answers the question No.
    script->dialogs.push_back([](QDialog&) { return 1; });
    script->answers.push_back(platform::Answer::No);
    dlg.SaveFile();
    // Still 1 after the No, so the table was not closed again.
    EXPECT_EQ(host.closed, 1);
}

namespace {

// Reads a table with python3's dbfread: the field names, then each record's
// values separated by "|". Empty when dbfread is not installed.
std::string readWithDbfread(const fs::path& file, const char* encoding)
{
    // Returns an empty string when python3 cannot import dbfread, so callers check haveDbfread
    // first.
    if (std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") != 0) return {};
    const fs::path script = file.parent_path() / "read.py";
    std::ofstream(script) << "import dbfread,sys\n"
                             "t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2])\n"
                             "print(' '.join(t.field_names))\n"
                             "for r in t: print('|'.join(str(v) for v in r.values()))\n";
    // The script writes field names on the first line, then one line per record with values joined
    // by "|".
    const auto r = testfiles::runCommand("/usr/bin/python3 " + script.string() + " " + file.string() + " " + encoding);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Callers return early, or skip the independent check, when dbfread cannot be imported.
bool haveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0; }

// Description line fields that follow a variable's name; the tests compare them byte for byte and
// never interpret them.
const std::string kGroupLayout = "\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";
const std::string kCountLayout = "\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t";

// The dialog's answers for a new keyword table without a KWIC table.
int newTableOnly(QDialog& d)
{
    const ExportControls s(d);
    s.createNew->setChecked(true);
    s.saveKwic->setChecked(false);
    return 1;
}

// The dialog's answers for a new keyword table and the KWIC table of the list shown.
int newTableAndCurrentList(QDialog& d)
{
    const ExportControls s(d);
    s.createNew->setChecked(true);
    s.currentWord->setChecked(true);
    return 1;
}

} // namespace

// The description files are written in the code page of their table: new
// lines of the data table's file in its own (before an end-of-file mark), a
// new table's file in the new table's, which is the data table's.
TEST_F(ExportDialogTest, DescriptionsAreWrittenInTheCodePageOfTheirTable)
{
    // Each case gives a driver byte and the byte strings the description files should hold in that
    // table's code page; mark is an optional end-of-file byte after the lines.
    const struct Case {
        const char* what;
        unsigned char driver;
        std::string region; // "Région" in the data table's description file
        std::string cafe;   // "CAFÉ" as appended to it
        std::string mark;
        std::string newRegion, newCafe; // the same in the new table's file
    } cases[] = {
        {"cp437", 0x01, "R\x82gion", "CAF\x90", "", "R\x82gion", "CAF\x90"},
        {"cp850", 0x02, "R\x82gion", "CAF\x90", "", "R\x82gion", "CAF\x90"},
        {"cp850, an end mark", 0x02, "R\x82gion", "CAF\x90", "\x1A", "R\x82gion", "CAF\x90"},
        {"cp1252, an end mark", 0x03, "R\xE9gion", "CAF\xC9", "\x1A", "R\xE9gion", "CAF\xC9"},
        {"a UTF-8 file beside a cp850 table", 0x02, "Région", "CAFÉ", "", "R\x82gion", "CAF\x90"},
    };
    // One subfolder per case, because each case writes COUNTS.DBF and appends to its own
    // SURVEY.DBF.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / std::to_string(++n);
        fs::create_directories(folder);
        FakeHost host(folder, "SURVEY.DBF", {}, c.driver);
        host.keywordList = {"CAFÉ", "MONEY"};
        // The data table's description file begins with the GROUP line, encoded as the case gives
        // it.
        const std::string head = "1111111\r\nGROUP" + kGroupLayout + c.region + "\r\n";
        testfiles::writeBytes(folder / "SURVEY.STR", head + c.mark);
        app::ExportDialog dlg(host, run);

        script->dialogs.push_back(newTableOnly);
        script->texts.push_back((folder / "COUNTS.DBF").string());
        dlg.SaveFile();
        EXPECT_EQ(script->count("error"), 0) << script->lastText();
        // The new table's file starts with the GROUP line, re-encoded into the new table's code
        // page even when the data table's file was UTF-8, followed by one line per keyword column.
        EXPECT_EQ(testfiles::readBytes(folder / "COUNTS.STR"),
                  "1111111\r\nGROUP" + kGroupLayout + c.newRegion + "\r\nWORD1" + kCountLayout + "Frequency of " +
                      c.newCafe + "\r\nWORD2" + kCountLayout + "Frequency of MONEY\r\n");

        script->dialogs.push_back(appendOnly);
        script->answers.push_back(platform::Answer::Yes);
        dlg.SaveFile();
        EXPECT_EQ(script->count("error"), 0) << script->lastText();
        EXPECT_EQ(script->lastText(), "Add 2 and replace 0 variables?\n\nAdded: WORD1, WORD2");
        // Appended lines take the data table's own encoding, end with four extra tabs, and go
        // before the end mark, which stays last.
        EXPECT_EQ(testfiles::readBytes(folder / "SURVEY.STR"), head + "WORD1" + kCountLayout + "Frequency of " +
                                                                   c.cafe + "\t\t\t\t\r\nWORD2" + kCountLayout +
                                                                   "Frequency of MONEY\t\t\t\t\r\n" + c.mark);
    }
}

// A character the description file's code page cannot hold is named before
// anything is written, and written as "?" only once the user agrees.
TEST_F(ExportDialogTest, CharactersADescriptionCannotHoldAreAskedAbout)
{
    // A cp850 table, whose code page the question below names; Ł is among the characters it cannot
    // hold.
    FakeHost host(dir, "SURVEY.DBF", {}, 0x02);
    host.keywordList = {"ŁUKASZ"};
    testfiles::writeBytes(dir / "SURVEY.STR", "1111111\r\n");
    app::ExportDialog dlg(host, run);

    // A new table: asked; No writes nothing, Yes writes "?".
    for (const auto answer : {platform::Answer::No, platform::Answer::Yes}) {
        script->dialogs.push_back(newTableOnly);
        script->texts.push_back((dir / "COUNTS.DBF").string());
        script->answers.push_back(answer);
        dlg.SaveFile();
        EXPECT_EQ(script->count("error"), 0) << script->lastText();
        EXPECT_NE(script->lastText().find("code page cp850, which cannot hold Ł (in 1 text)"), std::string::npos)
            << script->lastText();
        EXPECT_EQ(fs::exists(dir / "COUNTS.DBF"), answer == platform::Answer::Yes);
    }
    // This is the description file the Yes round wrote.
    EXPECT_NE(testfiles::readBytes(dir / "COUNTS.STR").find("Frequency of ?UKASZ\r\n"), std::string::npos);

    // Appending: the one question says so.
    const std::string tableBefore = testfiles::readBytes(host.data);
    script->dialogs.push_back(appendOnly);
    script->answers.push_back(platform::Answer::No);
    dlg.SaveFile();
    EXPECT_NE(script->lastText().find("code page cp850 cannot hold Ł"), std::string::npos) << script->lastText();
    EXPECT_EQ(testfiles::readBytes(host.data), tableBefore);
    EXPECT_EQ(testfiles::readBytes(dir / "SURVEY.STR"), "1111111\r\n");
    script->dialogs.push_back(appendOnly);
    script->answers.push_back(platform::Answer::Yes);
    dlg.SaveFile();
    EXPECT_EQ(script->count("error"), 0) << script->lastText();
    EXPECT_EQ(testfiles::readBytes(dir / "SURVEY.STR"),
              "1111111\r\nWORD1" + kCountLayout + "Frequency of ?UKASZ\t\t\t\t\r\n");
}

// A crosstab variable named with letters outside ASCII (GRÖßE in a cp850
// table): found by its name, and given a valid name in the new tables.
TEST_F(ExportDialogTest, VariablesNamedOutsideAsciiAreExported)
{
    // The GROUP field's header name is written as raw bytes in the table's code page, and the
    // description file names the field the same way.
    FakeHost host(dir, "SURVEY.DBF",
                  "GR\x99\xE1"
                  "E",
                  0x02);
    host.variables = {"GRÖßE"};
    testfiles::writeBytes(dir / "SURVEY.STR", "1111111\r\nGR\x99\xE1"
                                              "E" +
                                                  kGroupLayout +
                                                  "Gr\x94\xE1"
                                                  "e\r\n");
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back(newTableAndCurrentList);
    script->texts.push_back((dir / "COUNTS.DBF").string());
    script->texts.push_back((dir / "KWIC.DBF").string());
    dlg.SaveFile();
    ASSERT_EQ(script->count("error"), 0) << script->lastText();

    DbfTable counts;
    counts.open(dir / "COUNTS.DBF", platform::DbfOpenMode::ReadOnly);
    ASSERT_EQ(counts.fieldCount(), 4);
    // Each of the two non-ASCII bytes in the field name becomes "_" in the new tables, giving
    // GR__E.
    EXPECT_EQ(counts.fieldDef(1).name, "GR__E");
    counts.go(2);
    EXPECT_EQ(counts.number("GR__E"), 3.0);
    counts.close();
    // The description keeps the original label, decoded from cp850, under the new field name.
    EXPECT_EQ(session::ReadDescriptionFile(dir / "COUNTS.STR", "cp850").at(1), "GR__E" + kGroupLayout + "Größe");
    DbfTable kwic;
    kwic.open(dir / "KWIC.DBF", platform::DbfOpenMode::ReadOnly);
    kwic.first();
    EXPECT_EQ(kwic.number("GR__E"), 3.0); // from the data table's record 3
    kwic.close();

    script->dialogs.push_back(appendOnly);
    script->answers.push_back(platform::Answer::Yes);
    dlg.SaveFile();
    EXPECT_EQ(script->count("error"), 0) << script->lastText();
    ASSERT_TRUE(host.table());
    // The append finds the variable under its original name, which is still field 1 of the data
    // table.
    EXPECT_EQ(host.table()->fieldIndex("GRÖßE"), 1);

    // Independent reader: every name and value as written.
    if (!haveDbfread()) return;
    EXPECT_EQ(readWithDbfread(dir / "COUNTS.DBF", "cp850"), "CASENO GR__E WORD1 WORD2\n1|1|2|0\n3|3|1|4\n");
    EXPECT_EQ(readWithDbfread(dir / "KWIC.DBF", "cp850"),
              "CASENO CATEGORY VARIABLE BEFORE KEYWORD AFTER GR__E\n3|LOVE|ANSWER|before|love|after|3\n");
    host.closeTable();
    EXPECT_EQ(readWithDbfread(host.data, "cp850"),
              "ANSWER GRÖßE WORD1 WORD2\nanswer 1|1|2|0\nanswer 2|2|0|0\nanswer 3|3|1|4\n");
}

// The new tables of a cp850 data table are made in cp850: what it holds is
// written whole; what it cannot hold is asked about, counted in the tables'
// texts (the KWIC table too), and written as "?" only once the user agrees.
TEST_F(ExportDialogTest, NewTablesOfACp850TableAreMadeInItsCodePage)
{
    // A cp850 data table whose keywords and KWIC texts hold accented letters; the first export
    // uses only letters that cp850 holds.
    FakeHost host(dir, "SURVEY.DBF", {}, 0x02);
    host.keywordList = {"ÉLÈVE", "MONEY"};
    host.list.Clear();
    host.list.Add({3, "Yıldız", "élève", "Nørd", {"3"}, 0});
    host.listKeyword = "ÉLÈVE";
    testfiles::writeBytes(dir / "SURVEY.STR", "1111111\r\n");
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back(newTableAndCurrentList);
    script->texts.push_back((dir / "COUNTS.DBF").string());
    script->texts.push_back((dir / "KWIC.DBF").string());
    dlg.SaveFile();
    EXPECT_EQ(script->count("error"), 0) << script->lastText();
    // No question was raised, because every character fits cp850.
    EXPECT_EQ(script->count("confirm"), 0) << script->lastText(); // cp850 holds them all
    EXPECT_EQ(testfiles::readBytes(dir / "COUNTS.STR"), "1111111\r\nGROUP" + kGroupLayout + "\r\nWORD1" + kCountLayout +
                                                            "Frequency of \x90L\xD4VE\r\nWORD2" + kCountLayout +
                                                            "Frequency of MONEY\r\n");
    if (haveDbfread()) {
        EXPECT_EQ(readWithDbfread(dir / "KWIC.DBF", "cp850"),
                  "CASENO CATEGORY VARIABLE BEFORE KEYWORD AFTER GROUP\n3|ÉLÈVE|ANSWER|Yıldız|élève|Nørd|3\n");
    }

    // "ğ" and "Ł" are not in cp850: asked before the table is put in place.
    host.list.Clear();
    host.list.Add({3, "Yıldız", "élève", "değil", {"3"}, 0});
    host.listKeyword = "ŁÓDŹ";
    fs::remove(dir / "KWIC.DBF");
    for (const auto answer : {platform::Answer::No, platform::Answer::Yes}) {
        // Only the KWIC table is saved here, so one path and one answer are queued for each round.
        script->dialogs.push_back([](QDialog& d) {
            const ExportControls s(d);
            s.saveWord->setChecked(false);
            s.currentWord->setChecked(true);
            return 1;
        });
        script->texts.push_back((dir / "KWIC.DBF").string());
        script->answers.push_back(answer);
        dlg.SaveFile();
        EXPECT_EQ(script->count("error"), 0) << script->lastText();
        // Both rounds ask the same question; only the answer differs.
        EXPECT_EQ(script->lastText(), "The keyword-in-context table is made in the data table's code page cp850, "
                                      "which cannot hold ŁŹğ (in 2 texts): these characters would be written as "
                                      "\"?\".\n\nSave the table anyway?");
        EXPECT_EQ(fs::exists(dir / "KWIC.DBF"), answer == platform::Answer::Yes);
    }
    if (haveDbfread()) {
        EXPECT_EQ(readWithDbfread(dir / "KWIC.DBF", "cp850"),
                  "CASENO CATEGORY VARIABLE BEFORE KEYWORD AFTER GROUP\n3|?ÓD?|ANSWER|Yıldız|élève|de?il|3\n");
    }
}

// Crosstab variables typed in another letter case than the table's are
// found as the table finds its fields, letters outside ASCII included.
TEST_F(ExportDialogTest, CrosstabVariablesTypedInAnotherLetterCaseAreExported)
{
    // Three spellings of the table's GRÖßE field; each gets its own folder and host.
    for (const char* typed : {"größe", "Größe", "GRÖSSE"}) {
        SCOPED_TRACE(typed);
        const fs::path folder = dir / typed;
        fs::create_directories(folder);
        FakeHost host(folder, "SURVEY.DBF",
                      "GR\x99\xE1"
                      "E",
                      0x02);
        host.variables = {typed};
        app::ExportDialog dlg(host, run);
        script->dialogs.push_back(newTableAndCurrentList);
        script->texts.push_back((folder / "COUNTS.DBF").string());
        script->texts.push_back((folder / "KWIC.DBF").string());
        dlg.SaveFile();
        ASSERT_EQ(script->count("error"), 0) << script->lastText();
        // Upper-casing "GRÖSSE" cannot yield ß, so it does not match the field and the export
        // leaves the variable out of both tables.
        const bool found = std::string(typed) != "GRÖSSE"; // ß is no other letter's small form
        DbfTable counts;
        counts.open(folder / "COUNTS.DBF", platform::DbfOpenMode::ReadOnly);
        // When matched, the variable is field 1 of the counts table, after CASENO.
        EXPECT_EQ(counts.fieldIndex("GR__E"), found ? 1 : -1);
        DbfTable kwic;
        kwic.open(folder / "KWIC.DBF", platform::DbfOpenMode::ReadOnly);
        // Field 6 of the KWIC table, after CASENO, CATEGORY, VARIABLE, BEFORE, KEYWORD and AFTER.
        EXPECT_EQ(kwic.fieldIndex("GR__E"), found ? 6 : -1);
        if (!found) continue;
        counts.go(2);
        EXPECT_EQ(counts.number("GR__E"), 3.0);
        kwic.first();
        EXPECT_EQ(kwic.number("GR__E"), 3.0);
    }
}

// An export named like the data table, in any letter case, or like its index,
// is refused before anything is written: every file of the table stays as it
// was, and no other file appears.
TEST_F(ExportDialogTest, AnExportNamedLikeTheDataTableIsRefusedWhateverTheCase)
{
    // The host table's companion files are written by hand below, so that each one can be named as
    // an export target.
    FakeHost host(dir, "HOST.DBF");
    host.index = dir / "BYGROUP.IDX";
    std::ofstream(dir / "HOST.STR", std::ios::binary)
        << "1111111\r\nGROUP\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\tR\xE9gion\r\n";
    std::ofstream(dir / "HOST.VLB", std::ios::binary) << "GROUP\t1\r\n1 = 'North'\r\n";
    std::ofstream(dir / "HOST.DBT", std::ios::binary) << std::string(512, '\0');
    std::ofstream(dir / "BYGROUP.IDX", std::ios::binary) << "LEXITRAK INDEX 1\nTAG MAIN\nKEY GROUP\nEND\n";
    // Snapshot of every file in the folder, name to bytes, so that a refused export can be shown
    // to leave the folder exactly as it was.
    const auto files = [&] {
        std::map<std::string, std::string> all;
        for (const auto& e : fs::directory_iterator(dir))
            all[e.path().filename().string()] = testfiles::readBytes(e.path());
        return all;
    };
    const auto before = files();
    app::ExportDialog dlg(host, run);
    // Every letter-case and extension variant is tried both as the keyword table's path and as the
    // KWIC table's path; "Host" gets ".DBF" added and so names the data table too.
    for (const char* name : {"host.dbf", "Host", "HOST.str", "host.vlb", "Host.Dbt", "bygroup.idx"}) {
        for (const bool kwic : {false, true}) {
            SCOPED_TRACE(std::string(name) + (kwic ? ", KWIC table" : ", keyword table"));
            script->dialogs.push_back([kwic](QDialog& d) {
                const ExportControls s(d);
                s.saveWord->setChecked(!kwic);
                s.createNew->setChecked(true);
                s.saveKwic->setChecked(kwic);
                s.currentWord->setChecked(true);
                return 1;
            });
            script->texts.push_back((dir / name).string());
            const int errors = script->count("error");
            dlg.SaveFile();
            // Exactly one new error per attempt, and no file added or changed.
            ASSERT_EQ(script->count("error"), errors + 1);
            EXPECT_NE(script->lastText().find("would replace a file of the data table HOST.DBF"), std::string::npos)
                << script->lastText();
            EXPECT_EQ(files(), before);
        }
    }
}

// The confirmation of a large append stays on the screen: the count, the
// first names and how many more.
TEST_F(ExportDialogTest, TheAppendQuestionStaysSmallForManyNames)
{
    // 417 keywords, enough that listing every added name would make the question too tall.
    FakeHost host(dir);
    host.keywordList.clear();
    for (int i = 1; i <= 417; ++i) host.keywordList.push_back("KEYWORD" + std::to_string(i));
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back(appendOnly);
    script->answers.push_back(platform::Answer::No);
    dlg.SaveFile();
    ASSERT_EQ(script->count("confirm"), 1);
    const std::string question = script->lastText();
    // The first 33 characters are the whole first line: "Add 417 and replace 0 variables?" and its
    // newline.
    EXPECT_EQ(question.substr(0, 33), "Add 417 and replace 0 variables?\n");
    EXPECT_NE(question.find("Added: WORD1, WORD2, "), std::string::npos) << question;
    // After the first kQuestionNames names, the rest are counted rather than listed, so WORD417
    // does not appear.
    EXPECT_NE(question.find(" and " + std::to_string(417 - session::AppendPlan::kQuestionNames) + " more"),
              std::string::npos)
        << question;
    EXPECT_EQ(question.find("WORD417"), std::string::npos);
    // Builds the box the question would appear in and checks its height, so the check follows the
    // message text.
    QMessageBox box(QMessageBox::Question, "Lexitrak", QString::fromStdString(question),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_LT(box.sizeHint().height(), 400);
}

// Only characters are filtered: keys that type none (Delete, Ctrl+A, moves)
// reach the edit.
TEST_F(ExportDialogTest, ThePrefixFiltersCharactersNotKeys)
{
    // A key passes when it types no character, or only a control character, or when its character
    // is a letter or "_"; Delete, Ctrl+A and Ctrl+V carry control characters.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool through;
    } cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", true},  {Qt::Key_A, Qt::ControlModifier, "\x01", true},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", true}, {Qt::Key_Left, Qt::NoModifier, "", true},
        {Qt::Key_End, Qt::ShiftModifier, "", true},      {Qt::Key_V, Qt::ControlModifier, "\x16", true},
        {Qt::Key_A, Qt::NoModifier, "a", true},          {Qt::Key_Underscore, Qt::ShiftModifier, "_", true},
        {Qt::Key_1, Qt::NoModifier, "1", false},         {Qt::Key_Space, Qt::NoModifier, " ", false},
        {Qt::Key_Minus, Qt::NoModifier, "-", false},     {Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", false},
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        EXPECT_EQ(app::ExportDialog::VarPrefixKeyPress(key), c.through) << c.key << " " << c.text;
    }

    // In the dialog: Ctrl+A, then Delete, empties the box; letters come in upper case.
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    const ExportControls controls(dlg);
    dlg.show();
    controls.prefix->setFocus();
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(controls.prefix, &event);
    };
    ASSERT_EQ(controls.prefix->text(), "WORD");
    // Ctrl+A reaches the edit and selects the whole prefix, so the following Delete empties it.
    press(Qt::Key_A, Qt::ControlModifier, "\x01");
    EXPECT_EQ(controls.prefix->selectedText(), "WORD");
    press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    EXPECT_EQ(controls.prefix->text(), "");
    // Of "v1ar _", the digit and the space are dropped and the letters come in upper case, leaving
    // "VAR_".
    for (const char typed : std::string("v1ar _")) press(std::toupper(typed), Qt::NoModifier, QString(QChar(typed)));
    EXPECT_EQ(controls.prefix->text(), "VAR_");
    // Home then Delete removes the first character, because navigation keys pass the filter.
    press(Qt::Key_Home, Qt::NoModifier, "");
    press(Qt::Key_Delete, Qt::NoModifier, "\x7f");
    EXPECT_EQ(controls.prefix->text(), "AR_");

    // Pasted text keeps only the characters a prefix may hold.
    QApplication::clipboard()->setText("x1-y z");
    controls.prefix->clear();
    controls.prefix->paste();
    EXPECT_EQ(controls.prefix->text(), "XYZ");
}

// A prefix never begins with "_"; pasted text is filtered, then cut to six
// characters; every change is a step Ctrl+Z takes back.
TEST_F(ExportDialogTest, ThePrefixRefusesALeadingUnderscoreAndFiltersPastedTextBeforeCutting)
{
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    const ExportControls controls(dlg);
    dlg.show();
    QLineEdit& box = *controls.prefix;
    box.setFocus();
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(&box, &event);
    };
    const auto type = [&](const std::string& text) {
        for (const char c : text) press(std::toupper(static_cast<unsigned char>(c)), Qt::NoModifier, QString(QChar(c)));
    };
    // The four ways a case changes the box: typed keys, Ctrl+V, a direct paste() call, or Delete
    // at the cursor.
    enum Way { Typed, CtrlV, PasteCall, DeleteFirst };
    const struct Case {
        const char* before;
        int cursor; // -1: everything selected
        Way way;
        const char* input;
        const char* after;
    } cases[] = {
        {"", 0, Typed, "_", ""},
        {"WORD", 0, Typed, "_", "WORD"},
        {"WORD", 4, Typed, "_a", "WORD_A"},
        {"ABCDEF", 6, Typed, "g", "ABCDEF"},
        {"A_B", 0, DeleteFirst, "", "A_B"},
        {"", 0, CtrlV, "ab1-c d", "ABCD"},
        {"", 0, PasteCall, "ab1-c d", "ABCD"},
        {"", 0, PasteCall, "_x1_y", "X_Y"},
        {"WORD", 0, CtrlV, "_x_y", "X_WORD"},
        {"WORD", 4, CtrlV, "a-b-c-d", "WORDAB"},
        {"WORD", -1, CtrlV, "12 34", "WORD"},
        {"WORD", -1, CtrlV, "new", "NEW"},
    };
    // For example, pasting "_x_y" before "WORD" filters it to "_X_Y", drops the leading "_" to
    // give "X_Y", and cuts that to the two characters left, giving "X_WORD". Deleting the "A" of
    // "A_B" would leave a leading "_", so the box keeps "A_B".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " + " + c.input);
        box.setText(c.before);
        if (c.cursor < 0) box.selectAll();
        else box.setCursorPosition(c.cursor);
        switch (c.way) {
        case Typed: type(c.input); break;
        case DeleteFirst: press(Qt::Key_Delete, Qt::NoModifier, "\x7f"); break;
        case CtrlV:
            QApplication::clipboard()->setText(c.input);
            press(Qt::Key_V, Qt::ControlModifier, "\x16");
            break;
        case PasteCall:
            QApplication::clipboard()->setText(c.input);
            box.paste();
            break;
        }
        EXPECT_EQ(box.text().toStdString(), c.after);
    }

    // Ctrl+Z takes back what was typed, and what was pasted.
    box.setText("WORD");
    // The cursor moves to the end without a selection, so the typed "X" is appended.
    box.end(false);
    type("x");
    ASSERT_EQ(box.text(), "WORDX");
    press(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(box.text(), "WORD");
    box.selectAll();
    QApplication::clipboard()->setText("ab1-c d");
    press(Qt::Key_V, Qt::ControlModifier, "\x16");
    ASSERT_EQ(box.text(), "ABCD");
    press(Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(box.text(), "WORD");

    // The box's own menu pastes as Ctrl+V does.
    box.clear();
    QApplication::clipboard()->setText("ab1-c d");
    // The box's context menu is opened with a synthetic event and its Paste action is triggered,
    // checking the path Qt builds on its own.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&box, &menuEvent);
    auto* menu = box.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith("&Paste")) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(box.text(), "ABCD");

    // A prefix kept in the options with a leading "_" comes back without it.
    engine::Options o;
    // Stored prefixes pass the same filter when loaded: the leading "_" and the digit go, leaving
    // "KW".
    o.VarPrefix = "_k1w";
    dlg.optionsToControls(o);
    EXPECT_EQ(box.text(), "KW");
}

// The counts fail with an error, yet the KWIC table of all 2001 keywords is still written.
TEST_F(ExportDialogTest, TooManyKeywordsSkipsTheCountsButNotTheKwicList)
{
    FakeHost host(dir);
    host.keywordList.clear();
    // 2001 keywords, more than the counts accept according to the error checked below.
    for (int i = 0; i < 2001; ++i) host.keywordList.push_back("W" + std::to_string(i));
    app::ExportDialog dlg(host, run);
    script->dialogs.push_back([](QDialog& d) {
        ExportControls(d).allWords->setChecked(true);
        return 1;
    });
    script->texts.push_back((dir / "ALL.DBF").string());
    dlg.SaveFile();
    ASSERT_EQ(script->count("error"), 1);
    for (const auto& shown : script->shown) {
        if (shown.kind == "error") {
            EXPECT_EQ(shown.text, "Too many included words");
        }
    }
    // One search per keyword, because the all-words KWIC table is built from each keyword's search
    // in turn.
    EXPECT_EQ(host.searches, 2001);
    DbfTable kwic;
    kwic.open(dir / "ALL.DBF", platform::DbfOpenMode::ReadOnly);
    EXPECT_EQ(kwic.recordCount(), 2001);
    kwic.last();
    EXPECT_EQ(kwic.text("CATEGORY"), "W2000");
}

// Cancelling the dialog, or both save prompts after it, leaves only the data table in the folder.
TEST_F(ExportDialogTest, CancelWritesNothing)
{
    FakeHost host(dir);
    app::ExportDialog dlg(host, run);
    // The dialog returns 2, which cancels the export before any save prompt is shown.
    script->dialogs.push_back([](QDialog&) { return 2; });
    dlg.SaveFile();
    script->dialogs.push_back([](QDialog&) { return 1; }); // then both file choices cancelled
    dlg.SaveFile();
    // Both save prompts come from the second run, which finds no queued path for either of them.
    EXPECT_EQ(script->count("save"), 2);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    // Nothing but SURVEY.DBF, so no table or description file was started.
    EXPECT_EQ(files, 1); // the data table alone
}

} // namespace
