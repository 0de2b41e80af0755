// The Options page on its own, without the main window: its controls given
// the options and read back, the switches that make the results stale, the
// greyed "Add words with:", and the options a dictionary locks.
#include "app/pages/OptionsPage.h"
#include "app/common/PrintSave.h"
#include "engine/Options.h"
#include "engine/RecordSource.h"
#include "session/DictionaryInfo.h"
#include "session/Session.h"
#include "tests/app/pages/TestPageHost.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>

namespace {

// Counts the session's stale marks.
class HostStub : public apptest::TestPageHost {
public:
    // Every resultsStale the session emits after this adds one to stale; the tests compare exact
    // counts, so each change they make must mark the results stale exactly once.
    explicit HostStub(session::Session& session)
    {
        QObject::connect(&session, &session::Session::resultsStale, [this] { ++stale; });
    }
    QWidget* hostWindow() override { return nullptr; }
    void showStatusNow(const std::string&) override {}
    void updateTableButtons() override {}
    // The only host answer that returns a real object: the stub owns a PrintSave, so the page gets
    // a reference that stays valid as long as the stub.
    app::PrintSave& printSave() override { return printSave_; }

    int stale = 0;

private:
    app::PrintSave printSave_;
};

class OptionsPageTest : public ::testing::Test {
protected:
    // Finds a child of the page by its object name; a missing one records a non-fatal failure that
    // names the control and returns nullptr.
    template <class W>
    W* control(const char* name)
    {
        W* w = page.findChild<W*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no control " << name;
        return w;
    }

    // Declared in the order they must be built: the session takes settings and run, the host
    // connects to the session, and the page takes both the session and the host.
    engine::Settings settings;
    engine::RunControl run;
    session::Session session{session::CommandLine{}, settings, run};
    HostStub host{session};
    app::OptionsPage page{session, host};
};

TEST_F(OptionsPageTest, OptionsComeBackAsGiven)
{
    page.setSpellingDictionaries({"en_US", "fr_FR", "de_DE"});
    using O = engine::Options;
    // Pointers to the bool members the page shows as switches, so one loop can flip them all and
    // another can compare them all.
    const std::initializer_list<bool O::*> switches = {
        &O::InBraces,      &O::InBracket,     &O::IgnoreBracket,   &O::ProcessNumeric, &O::SampleOnly,
        &O::CaseSensitive, &O::ForceInclude,  &O::MinStatF,        &O::ForceExclude,   &O::MinStatF2,
        &O::ExcludeCName,  &O::CrossInfo,     &O::UncodedInfo,     &O::WorkOnDisk,     &O::NoThesaurus,
        &O::ConfirmAdd,    &O::IgnoreNumbers, &O::IgnoreUppercase, &O::ViewText};
    // Each option of the page away from its default (and within its control's range).
    O given;
    // Every switch is flipped from its default, so a control that never passes its option on would
    // read back the default and fail.
    for (bool O::*s : switches) given.*s = !(given.*s);
    // Folding is set opposite to case sensitivity, the pairing the next test shows the page keeps
    // when CaseSensitive is ticked.
    given.FoldToUpper = !given.CaseSensitive;
    given.SkipSize = 17;
    given.MinStat = 44;
    given.MinStat2 = 9;
    given.ValidChar2 = "#_";
    given.PctDecimals = 3;
    given.FreqDecimals = 0;
    given.NoteFields.index = 0;
    // Index 1 exists only because setSpellingDictionaries gave three names first; this ticks the
    // second of them.
    given.DictionaryList.setChecked(1, true);
    page.fromOptions(given);

    O read;
    page.toOptions(read);
    int at = 0;
    // at numbers each switch in the failure message, in the order of the list above.
    for (bool O::*s : switches) EXPECT_EQ(read.*s, given.*s) << "switch " << at++;
    EXPECT_EQ(read.FoldToUpper, given.FoldToUpper);
    for (int O::*n : {&O::SkipSize, &O::MinStat, &O::MinStat2, &O::PctDecimals, &O::FreqDecimals})
        EXPECT_EQ(read.*n, given.*n);
    EXPECT_EQ(read.ValidChar2, "#_");
    EXPECT_EQ(read.NoteFields.items, std::vector<std::string>{"<none>"});
    EXPECT_EQ(read.NoteFields.index, 0);
    EXPECT_EQ(read.DictionaryList.items, (std::vector<std::string>{"en_US", "fr_FR", "de_DE"}));
    EXPECT_EQ(read.DictionaryList.checked, (std::vector<bool>{false, true, false}));
    // What other pages ask of it follows the options.
    EXPECT_EQ(page.caseSensitive(), given.CaseSensitive);
    EXPECT_EQ(page.crosstabDisabled(), given.CrossInfo);
    EXPECT_EQ(page.kwicTextShown(), given.ViewText);
    EXPECT_EQ(page.thesaurusDisabled(), given.NoThesaurus);
    EXPECT_EQ(page.percentDecimals(), 3);
    EXPECT_EQ(page.frequencyDecimals(), 0);
    EXPECT_EQ(host.stale, 0); // given quietly: nothing made stale
}

TEST_F(OptionsPageTest, ChangesMakeTheResultsStale)
{
    control<QCheckBox>("CaseSensitive")->click();
    EXPECT_EQ(host.stale, 1);
    // The session's options change on the click itself, with no toOptions call.
    EXPECT_FALSE(session.options().FoldToUpper); // the counting folds no more at once
    control<QSpinBox>("SkipSize")->setValue(9);
    EXPECT_EQ(host.stale, 2);
    bool disabled = false;
    // Connected only now, so the earlier changes report nothing here.
    QObject::connect(&page, &app::OptionsPage::crosstabDisabledChanged, [&](bool d) { disabled = d; });
    control<QCheckBox>("CrossInfo")->click();
    EXPECT_TRUE(disabled);
    EXPECT_EQ(host.stale, 3);
    int decimals = 0;
    QObject::connect(&page, &app::OptionsPage::decimalsChanged, [&] { ++decimals; });
    control<QSpinBox>("FreqDecimals")->setValue(2);
    control<QSpinBox>("PctDecimals")->setValue(2);
    // Each decimals box emits decimalsChanged once: two signals for the two boxes.
    EXPECT_EQ(decimals, 2);
    EXPECT_EQ(host.stale, 3); // the decimals only show the table again
}

TEST_F(OptionsPageTest, AddWordsIsGreyedWhileCategorisationIsOff)
{
    auto* addWords = control<QCheckBox>("ForceInclude");
    // With showAddWords(false) the box shows the partial state in place of its tick.
    page.showAddWords(false);
    EXPECT_EQ(addWords->checkState(), Qt::PartiallyChecked);
    addWords->click(); // its own tick changes; it stays greyed
    EXPECT_EQ(addWords->checkState(), Qt::PartiallyChecked);
    // addWordsInForce stays false while the box is greyed, even though its hidden tick is set.
    EXPECT_FALSE(page.addWordsInForce());
    engine::Options o;
    page.toOptions(o);
    // toOptions reports the hidden tick, turned on by the click above, not the greyed display.
    EXPECT_TRUE(o.ForceInclude);
    page.showAddWords(true);
    EXPECT_EQ(addWords->checkState(), Qt::Checked);
    EXPECT_TRUE(page.addWordsInForce());
}

// The letters of every script are word characters already; apostrophes,
// marks of punctuation and digits may be added.
TEST_F(OptionsPageTest, ValidCharactersRefuseTheLettersOfEveryScript)
{
    // The line edit must carry a validator; ASSERT ends the test if it has none.
    const QValidator* validator = control<QLineEdit>("ValidChar2")->validator();
    ASSERT_NE(validator, nullptr);
    const struct {
        QString text;
        bool accepted;
    } cases[] = {
        {QString::fromUtf8("_'-"), true},     {QString::fromUtf8("#\u2019\u02BC"), true},
        {QString::fromUtf8("0\u0663"), true}, {QString::fromUtf8("a"), false},
        {QString::fromUtf8("\u00DF"), false}, {QString::fromUtf8("\u0416"), false},
        {QString::fromUtf8("\u0131"), false}, {QString::fromUtf8("\u03C3"), false},
        {QString::fromUtf8("- "), false},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        int pos = 0;
        // text is copied because validate takes it by non-const reference; only Acceptable counts
        // as accepted, so an Intermediate answer counts as refused.
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.accepted) << c.text.toStdString();
    }
}

TEST_F(OptionsPageTest, TheDictionaryLocksItsOptions)
{
    // Only the two options set true are locked, so ValidChar2 and ExcludeCName stay enabled;
    // default locks, with nothing set, enable CaseSensitive again.
    session::DictionaryLocks locks;
    locks.ProcessNumeric = true;
    locks.CaseSensitive = true;
    page.applyLocks(locks);
    EXPECT_FALSE(control<QCheckBox>("ProcessNumeric")->isEnabled());
    EXPECT_FALSE(control<QCheckBox>("CaseSensitive")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>("ValidChar2")->isEnabled());
    EXPECT_TRUE(control<QCheckBox>("ExcludeCName")->isEnabled());
    page.applyLocks(session::DictionaryLocks{});
    EXPECT_TRUE(control<QCheckBox>("CaseSensitive")->isEnabled());
}

} // namespace
