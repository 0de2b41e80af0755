// The options file a session leaves is the same, byte for byte, for the same
// choices: the choices made through the controls of every page, saved on close,
// give the file below (written by the program before its options became the
// session's model), and a session that reads it and closes without a change
// writes it again unchanged.
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/common/TestFiles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using app::MainWindow;
namespace fs = std::filesystem;

// One choice made the way the user makes it: on a page, in the control named.
struct Choice {
    // Notebook index to select before the control is touched.
    int page;
    const char* control;
    // Acts on the control found by name; each maker casts to the control's real type, so a wrong
    // pairing throws std::bad_cast.
    std::function<void(QWidget&)> make;
};

void click(QWidget& w) { dynamic_cast<QAbstractButton&>(w).click(); }
std::function<void(QWidget&)> value(int v)
{
    return [v](QWidget& w) { dynamic_cast<QSpinBox&>(w).setValue(v); };
}
std::function<void(QWidget&)> entry(int at)
{
    return [at](QWidget& w) { dynamic_cast<QComboBox&>(w).setCurrentIndex(at); };
}
std::function<void(QWidget&)> typed(const char* text)
{
    // Selects all and types key by key, so the text goes through the field's own key handling,
    // then drops focus as a user leaving the field would.
    return [text](QWidget& w) {
        auto& edit = dynamic_cast<QLineEdit&>(w);
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
        edit.clearFocus();
    };
}

// Taken in order page by page; for example, SkipSize set to 17 on page 1 is saved as "Nb Records
// to skip=17" below.
const Choice kChoices[] = {
    {0, "CanSelect", click},       {0, "Collapse", click},         {1, "SkipSize", value(17)},
    {1, "SampleOnly", click},      {1, "CaseSensitive", click},    {1, "MinStat", value(12)},
    {1, "WorkOnDisk", click},      {1, "ValidChar2", typed("_-")}, {1, "PctDecimals", value(2)},
    {1, "FreqDecimals", value(0)}, {2, "Show", entry(2)},          {2, "SortWordList", entry(1)},
    {3, "DisplayStat", entry(1)},  {3, "SortTableList", entry(2)}, {3, "TwoTails", click},
    {3, "AbsFreq", click},         {4, "KWICSort", entry(2)},      {4, "ContextDelimitor", entry(1)},
    {5, "MinWords", value(4)},     {5, "MinFreqPhrase", value(5)}, {5, "RemoveInCat", click},
    {5, "SortPhraseBy", entry(2)},
};

// The file the choices above give (its lines end in CR LF).
const std::string kExpected = "[Lexitrak]\r\n"
                              "Maximized=0\r\n"
                              "Width=900\r\n"
                              "Height=600\r\n"
                              "Top=30\r\n"
                              "Left=20\r\n"
                              "Category List=\r\n"
                              "Categorize=0\r\n"
                              "Level=1\r\n"
                              "Stemming=0\r\n"
                              // No rule file in the program folder: the first stemmer is the English Snowball one.
                              "Stemming type=English (Snowball)\r\n"
                              "Exclusion List=\r\n"
                              "Exclusion=0\r\n"
                              "InBraces=0\r\n"
                              "InBracket=0\r\n"
                              "Ignore Brackets=0\r\n"
                              "Full path=1\r\n"
                              "Last Category=1\r\n"
                              "Select=1\r\n"
                              "Process Numeric=0\r\n"
                              "Nb Records to skip=17\r\n"
                              "Sample Only=1\r\n"
                              "Case sensitive=1\r\n"
                              "Overlap=0\r\n"
                              "Phrase frequency=5\r\n"
                              "Phrase length=4\r\n"
                              "Remove end stop=1\r\n"
                              "Remove in dictionary=0\r\n"
                              "Phrase sort=2\r\n"
                              "PCT Decimals=2\r\n"
                              "Freq Decimals=0\r\n"
                              "KWIC Highlight=1\r\n"
                              "Minimum frequency=12\r\n"
                              "MinStatF=1\r\n"
                              "Add frequent words=0\r\n"
                              "MinFreq2=5\r\n"
                              "MinStat2=0\r\n"
                              "Remove words=0\r\n"
                              "Exclude Category Names=1\r\n"
                              "KWIC Window=5\r\n"
                              "KWIC Sentence=0\r\n"
                              "KWIC memo=13\r\n"
                              "Dendrogram=70\r\n"
                              "Dendrogram font=9\r\n"
                              "MDS Tolerance=6\r\n"
                              "MDS Iterations=500\r\n"
                              "MDS Animation=0\r\n"
                              "MDS Metric=1\r\n"
                              "Sort words by=1\r\n"
                              "Tabulate=0\r\n"
                              "Display=1\r\n"
                              "Sort by=2\r\n"
                              "Keyword List=0\r\n"
                              "Keyword Sort=2\r\n"
                              "User Keyword=\r\n"
                              "Custom Colors=0\r\n"
                              "Occurrence=0\r\n"
                              "WindowNWord=5\r\n"
                              "ClusterWord=1\r\n"
                              "Case Desc=<none>\r\n"
                              "Show Record=0\r\n"
                              "Record window=200\r\n"
                              "Disable Thesaurus=0\r\n"
                              "Probability=2\r\n"
                              "RelativeFreq=0\r\n"
                              "Append to file=0\r\n"
                              "Type of data=0\r\n"
                              "Vertical Lines=0\r\n"
                              "Use prefix=1\r\n"
                              "Save Words=1\r\n"
                              "Save KWIC=1\r\n"
                              "KWIC all=0\r\n"
                              "KWIC delimitor=1\r\n"
                              "Disable crosstab=0\r\n"
                              "Note=<none>\r\n"
                              "Use Disk=1\r\n"
                              "Variable prefix=WORD\r\n"
                              "Characters=_-\r\n"
                              "Show words=1\r\n"
                              "\r\n"
                              "[Spelling]\r\n"
                              "Dictionaries=\r\n"
                              "Confirm Add=1\r\n"
                              "Ignore Words with numbers=1\r\n"
                              "Ignore Words in Uppercase=1\r\n";

// Adds a prompter for the whole test, so any prompt from either session is recorded and checked at
// the end.
class OptionsFileTest : public apptest::MainFormTest {
protected:
    // The options file with the test's folder named "<root>".
    std::string optionsFileText()
    {
        // Read as raw bytes so the CR LF line ends are kept for the comparison.
        std::string text = testfiles::readBytes(table.parent_path() / "SURVEY.OPT");
        const std::string folder = root.string();
        // The temporary folder differs on each run, so each place it appears is replaced with a
        // fixed marker before comparing.
        for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.replace(at, folder.size(), "<root>");
        return text;
    }
    platform::ScopedScriptedPrompter prompts;
};

TEST_F(OptionsFileTest, TheSameChoicesWriteTheSameBytes)
{
    {
        MainWindow& f = startFromHost();
        // Fixed size and position, so the Width, Height, Top and Left lines come out as 900, 600,
        // 30 and 20.
        f.resize(900, 600);
        f.move(20, 30);
        for (const Choice& c : kChoices) {
            // Names the control in any failure inside the loop.
            SCOPED_TRACE(c.control);
            // Each control's page is selected first, as the user would before using it.
            f.Notebook->setCurrentIndex(c.page);
            QWidget* control = apptest::control<QWidget>(f, c.control);
            ASSERT_NE(control, nullptr);
            c.make(*control);
        }
        f.close();
        ASSERT_TRUE(f.isHidden());
    }
    const std::string written = optionsFileText();
    // With LEXITRAK_OPTIONS_FILE_OUT set, the text is also written to that path, so the bytes can
    // be looked at when they differ.
    if (const char* keep = std::getenv("LEXITRAK_OPTIONS_FILE_OUT")) std::ofstream(keep, std::ios::binary) << written;
    EXPECT_EQ(written, kExpected);

    // Read and written again without a change: the same bytes.
    form.reset();
    // The second session reads the saved file and closes without a change.
    MainWindow& again = startFromHost();
    again.close();
    ASSERT_TRUE(again.isHidden());
    // Compared with the first write rather than kExpected, so rewriting unchanged is checked on
    // its own.
    EXPECT_EQ(optionsFileText(), written);
    // Neither session showed a prompt.
    EXPECT_TRUE(prompts->shown.empty());
}

} // namespace
