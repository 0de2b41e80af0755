// The Dictionaries page on a host of the test's own, without the main window:
// its options into the snapshot and back, the exclusion list's name checked,
// the locks handed on to the host, and the viewer enlarged over the bottom bar.
#include "app/common/PrintSave.h"
#include "app/pages/DictionariesPage.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/Prompter.h"
#include "session/Session.h"
#include "tests/app/pages/PageControls.h"
#include "tests/app/pages/TestPageHost.h"
#include "widgets/CheckOutlineControl.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// What the page asks of its window and tells it (and the session), written down.
class RecordingHost : public apptest::TestPageHost {
public:
    // This window also becomes the parent of the page's widget in the fixture, so tests find the
    // page's controls under host.window.
    QWidget* hostWindow() override { return &window; }
    // These two are no-ops: no test here checks the status text or the table buttons.
    void showStatusNow(const std::string&) override {}
    void updateTableButtons() override {}
    app::PrintSave& printSave() override { return printSave_; }

    // Listens to what `page` and `session` tell.
    void listen(app::DictionariesPage& page, session::Session& session)
    {
        // staleMarks counts every resultsStale from the session, so tests can check that
        // fromOptions sets none and a categorization click sets exactly one.
        QObject::connect(&session, &session::Session::resultsStale, [this] { ++staleMarks; });
        QObject::connect(&page, &app::DictionariesPage::optionsSnapshotChanged, [this] { ++optionsShown; });
        // Each locksChanged overwrites the whole copy, so after several emissions only the last
        // set of locks is kept.
        QObject::connect(&page, &app::DictionariesPage::locksChanged,
                         [this](const session::DictionaryLocks& l) { locks = l; });
        QObject::connect(&page, &app::DictionariesPage::categorizationChanged, [this] { ++categorizationChanges; });
        // bottomBarShown is the inverse of the last viewerEnlarged argument. Before any signal it
        // stays true, matching a reduced viewer.
        QObject::connect(&page, &app::DictionariesPage::viewerEnlarged,
                         [this](bool enlarged) { bottomBarShown = !enlarged; });
    }

    QWidget window;
    int staleMarks = 0;
    int optionsShown = 0;
    int categorizationChanges = 0;
    bool bottomBarShown = true;
    session::DictionaryLocks locks;

private:
    app::PrintSave printSave_;
};

class DictionariesPageHostTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not initializer order: settings needs folder's path,
    // session needs settings and run, and page needs session and host. Moving a declaration would
    // hand a reference to an object not yet built.
    DictionariesPageHostTest()
        : settings(fs::path(folder.path().toStdString())), session({}, settings, run), page(session, host)
    {
        page.widget()->setParent(&host.window);
        // Listening starts only after the page is built, so anything the page emits while
        // constructing is not counted.
        host.listen(page, session);
    }

    fs::path file(const char* name) const { return fs::path(folder.path().toStdString()) / name; }

    QTemporaryDir folder;
    platform::ScopedScriptedPrompter prompts;
    engine::Settings settings;
    engine::RunControl run;
    session::Session session;
    RecordingHost host;
    app::DictionariesPage page;
};

TEST_F(DictionariesPageHostTest, TheOptionsGoIntoTheControlsQuietlyAndComeBack)
{
    // The rule files must exist under the settings folder before fillStemmingList reads it. The
    // file contents do not matter, only their names.
    fs::create_directories(file("Proof"));
    for (const char* rules : {"Small.lem", "Large.lem"}) std::ofstream(file("Proof") / rules) << "";
    page.fillStemmingList();

    engine::Options in;
    in.ChangeL = "/data/SURVEY.CAT";
    in.SubstitutionActive = false;
    in.IncludeLevel = 3;
    in.StemmingActive = true;
    in.StemmingList.index = 1;
    in.ExclusionL = "/data/SURVEY.EXC";
    in.ExclusionActive = false;
    in.Collapse = true;
    in.CatOnly = true;
    in.CanSelect = true;
    in.Overlap = true;
    page.fromOptions(in);
    EXPECT_EQ(host.staleMarks, 0); // set without running the change handlers
    EXPECT_TRUE(page.tree().ShowCheckBox());

    engine::Options out;
    page.toOptions(out);
    EXPECT_EQ(out.ChangeL, in.ChangeL);
    EXPECT_EQ(out.SubstitutionActive, in.SubstitutionActive);
    EXPECT_EQ(out.IncludeLevel, 3); // deeper than any dictionary shown so far
    EXPECT_TRUE(out.StemmingActive);
    EXPECT_EQ(out.StemmingList.index, 1);
    // The rule files of Proof/ first, then the Snowball stemmers.
    ASSERT_GT(out.StemmingList.items.size(), 2u);
    // Small.lem is written before Large.lem, yet Large comes first: the list is expected in name
    // order, without the extension.
    EXPECT_EQ(out.StemmingList.items[0], "Large");
    EXPECT_EQ(out.StemmingList.items[1], "Small");
    EXPECT_NE(out.StemmingList.items[2].find("(Snowball)"), std::string::npos);
    EXPECT_EQ(out.ExclusionL, in.ExclusionL);
    EXPECT_EQ(out.ExclusionActive, in.ExclusionActive);
    EXPECT_EQ(out.Collapse, in.Collapse);
    EXPECT_EQ(out.CatOnly, in.CatOnly);
    EXPECT_EQ(out.CanSelect, in.CanSelect);
    EXPECT_EQ(out.Overlap, in.Overlap);
}

TEST_F(DictionariesPageHostTest, WithoutRuleFilesTheSnowballStemmersAreOffered)
{
    page.fillStemmingList(); // no "Proof" folder
    auto* rules = apptest::control<QComboBox>(host.window, "StemmingList");
    EXPECT_NE(rules->findText("German (Snowball)"), -1);
    EXPECT_TRUE(apptest::control<QCheckBox>(host.window, "StemmingActive")->isEnabled());

    // A Snowball choice is kept in the options and comes back.
    engine::Options in;
    in.StemmingActive = true;
    // The index is taken from the combo itself, so the test does not depend on where the Snowball
    // stemmers sit after the rule files.
    in.StemmingList.index = rules->findText("German (Snowball)");
    page.fromOptions(in);
    engine::Options out;
    page.toOptions(out);
    EXPECT_TRUE(out.StemmingActive);
    EXPECT_EQ(out.StemmingList.text(), "German (Snowball)");
}

TEST_F(DictionariesPageHostTest, AMissingExclusionListIsShownRedAndSwitchedOff)
{
    auto* path = apptest::control<QLineEdit>(host.window, "ExclusionL");
    auto* active = apptest::control<QCheckBox>(host.window, "ExclusionActive");
    const struct {
        bool exists;
        bool activeAfter;
        QColor colour;
    } cases[] = {{true, true, Qt::black}, {false, false, Qt::red}};
    for (const auto& c : cases) {
        const fs::path list = file(c.exists ? "STOP.EXC" : "NONE.EXC");
        if (c.exists) std::ofstream(list) << "THE\r\n";
        engine::Options o;
        o.ExclusionL = list.string();
        o.ExclusionActive = true;
        page.fromOptions(o);
        // fromOptions sets the controls without running the change handlers, so the check must be
        // called explicitly to colour the path and switch the list off.
        page.checkExclusionFile();
        // Streaming the path names the failing case in the test output.
        EXPECT_EQ(active->isChecked(), c.activeAfter) << list;
        EXPECT_EQ(path->palette().color(QPalette::Text), c.colour) << list;
    }
}

TEST_F(DictionariesPageHostTest, TheLocksReachTheHostAndThePagesControls)
{
    // The locks are set on the page's information directly, then LockComponents hands them on. The
    // host receives a copy through locksChanged, and ProcessNumeric, never set, stays false.
    page.info().locks.CaseSensitive = true;
    page.info().locks.Stemming = true;
    page.info().locks.Inclusion = true;
    page.LockComponents();
    EXPECT_TRUE(host.locks.CaseSensitive);
    EXPECT_TRUE(host.locks.Stemming);
    EXPECT_FALSE(host.locks.ProcessNumeric);
    EXPECT_FALSE(apptest::control<QComboBox>(host.window, "StemmingList")->isEnabled());
    EXPECT_FALSE(apptest::control<QWidget>(host.window, "AddBtn")->isEnabled());
}

TEST_F(DictionariesPageHostTest, CategorizationWithoutADictionaryFileIsSwitchedOffAgain)
{
    auto* categorization = apptest::control<QCheckBox>(host.window, "SubstitutionActive");
    engine::Options o;
    o.SubstitutionActive = false;
    page.fromOptions(o);
    // With no dictionary path the click is undone by the page, yet it still marks the results
    // stale once and reports one categorization change.
    categorization->click();
    EXPECT_FALSE(categorization->isChecked());
    EXPECT_EQ(host.staleMarks, 1);
    EXPECT_EQ(host.categorizationChanges, 1);
}

TEST_F(DictionariesPageHostTest, TheEnlargedViewerHidesTheBottomBarUntilReduced)
{
    // A widget of a hidden window is never visible, so the window must be shown for GroupBox1's
    // visibility to mean anything.
    host.window.show();
    apptest::control<QToolButton>(host.window, "MaxButton")->click();
    EXPECT_FALSE(host.bottomBarShown);
    EXPECT_TRUE(page.viewerMaximized());
    EXPECT_FALSE(apptest::control<QWidget>(host.window, "GroupBox1")->isVisible());
    page.reduceViewer(); // another page opened
    EXPECT_TRUE(host.bottomBarShown);
    EXPECT_FALSE(page.viewerMaximized());
    page.reduceViewer(); // already reduced: nothing happens
    EXPECT_TRUE(host.bottomBarShown);
    EXPECT_TRUE(apptest::control<QWidget>(host.window, "GroupBox1")->isVisible());
}

} // namespace
