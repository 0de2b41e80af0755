// Drop-down lists that carry their choices as item data: the helpers, and the
// main window's fixed lists, whose entries must stand at the positions the
// options file saves and carry the choice their caption names.
#include "analysis/CrosstabBuilder.h"
#include "app/common/ComboChoice.h"
#include "engine/KwicContext.h"
#include "engine/KwicSearch.h"
#include "session/Choices.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"

#include <QComboBox>

using app::MainWindow;

namespace {

// 3 and 7 are neither zero nor list positions, so a passing check can only have read the item
// data.
enum class Fruit { Apple = 3, Pear = 7 };

TEST(ComboChoice, ReadsAndSetsTheChoiceNotThePosition)
{
    QComboBox combo;
    // An empty list has no current entry, and the fallback passed in is returned.
    EXPECT_EQ(app::currentChoice(combo, Fruit::Apple), Fruit::Apple); // empty: nothing chosen
    combo.addItem("<none>");                                          // an entry without a choice
    app::addChoices<Fruit>(combo, {{"Pear", Fruit::Pear}, {"Apple", Fruit::Apple}});
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(app::currentChoice(combo, Fruit::Apple), Fruit::Apple);

    EXPECT_TRUE(app::setCurrentChoice(combo, Fruit::Apple));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.currentText(), "Apple");
    // Only the caption changes; the item data still says Apple, so the fallback Pear is not
    // returned.
    combo.setItemText(2, "Green apple"); // a caption changes, the choice does not
    EXPECT_EQ(app::currentChoice(combo, Fruit::Pear), Fruit::Apple);

    // 5 is no entry's choice, so setCurrentChoice reports false.
    EXPECT_FALSE(app::setCurrentChoice(combo, static_cast<Fruit>(5)));
    EXPECT_EQ(combo.currentIndex(), 2); // no such entry: the list stays as it was
}

// Starts the main window from the host fixture, whose crosstab table has the variable GROUP.
class ChoiceListsTest : public apptest::MainFormTest {};

struct ListEntry {
    const char* list; // the list's object name
    const char* caption;
    int choice; // also its position, as the options file saves it
};

TEST_F(ChoiceListsTest, FixedListsCarryTheirChoicesAtTheSavedPositions)
{
    using analysis::CellDisplay;
    using analysis::CrossKind;
    using engine::KwicChoice;
    using engine::KwicDelimiter;
    // Turns an enum choice into its int; the SortTableList constants are plain ints already.
    const auto n = [](auto choice) { return static_cast<int>(choice); };
    // Each fixed list must show the caption at the position equal to its choice and carry that
    // choice as item data, so moving an entry or renumbering a choice breaks options files already
    // saved.
    const ListEntry entries[] = {
        {"Show", "All", n(session::FrequencyShow::All)},
        {"Show", "Included", n(session::FrequencyShow::Included)},
        {"Show", "Leftover", n(session::FrequencyShow::Leftover)},
        {"Lexitrak", "Keyword frequency", n(session::Tabulate::KeywordFrequency)},
        {"Lexitrak", "Case occurrence", n(session::Tabulate::CaseOccurrence)},
        {"SortTableList", "Keyword", session::ByKeyword},
        {"SortTableList", "Keyword frequency", session::ByFrequency},
        {"SortTableList", "Case occurrence", session::ByCases},
        {"SortTableList", "Dictionary order", session::ByDictionary},
        {"DisplayStat", "Count", n(CellDisplay::Count)},
        {"DisplayStat", "Row percent", n(CellDisplay::RowPercent)},
        {"DisplayStat", "Column percent", n(CellDisplay::ColumnPercent)},
        {"DisplayStat", "Total percent", n(CellDisplay::TotalPercent)},
        {"KWICList", "Included", n(KwicChoice::Included)},
        {"KWICList", "Leftover", n(KwicChoice::Leftover)},
        {"KWICList", "User defined", n(KwicChoice::UserDefined)},
        {"SortPhraseBy", "Phrases", n(session::PhraseOrder::Phrase)},
        {"SortPhraseBy", "Frequency", n(session::PhraseOrder::Frequency)},
        {"SortPhraseBy", "Case occurrence", n(session::PhraseOrder::Cases)},
        {"SortPhraseBy", "Phrase length", n(session::PhraseOrder::Length)},
        {"ContextDelimitor", "None", n(KwicDelimiter::None)},
        {"ContextDelimitor", "Paragraph", n(KwicDelimiter::Paragraph)},
        {"ContextDelimitor", "Sentences", n(KwicDelimiter::Sentences)},
        {"ContextDelimitor", "Use defined", n(KwicDelimiter::UserDefined)},
        {"ContextDelimitor", "Window of n words", n(KwicDelimiter::WordWindow)},
    };
    MainWindow& f = startFromHost();
    for (const ListEntry& e : entries) {
        // Every failure inside the loop is labelled with the list and caption it concerns.
        SCOPED_TRACE(std::string(e.list) + ": " + e.caption);
        auto* list = f.findChild<QComboBox*>(e.list);
        ASSERT_NE(list, nullptr);
        // Checked before itemText so a list that is too short fails clearly; an ASSERT here ends
        // the test at the first bad entry.
        ASSERT_LT(e.choice, list->count());
        EXPECT_EQ(list->itemText(e.choice), e.caption);
        EXPECT_EQ(list->itemData(e.choice).toInt(), e.choice);
    }

    // "With:": the fixed entries, the table's variable, then the text fields.
    const struct {
        const char* caption;
        CrossKind kind;
    } with[] = {{"<other keywords>", CrossKind::OtherKeywords},
                {"<cases number>", CrossKind::CaseNumbers},
                {"GROUP", CrossKind::Variable},
                {"<variables>", CrossKind::TextFields}};
    // Four entries: two fixed ones, the table's variable GROUP, then the text fields.
    QComboBox* crossWith = apptest::crosstab(f).crossWith();
    ASSERT_EQ(crossWith->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(crossWith->itemText(i), with[i].caption);
        crossWith->setCurrentIndex(i);
        // Each entry chosen in turn must read back as its own kind.
        EXPECT_EQ(app::currentChoice(*crossWith, CrossKind::OtherKeywords), with[i].kind) << with[i].caption;
    }
}

} // namespace
