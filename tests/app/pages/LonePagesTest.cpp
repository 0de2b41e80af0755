// The KWIC and Phrase Finder pages without a main window: each stands on the
// session and a page host, keeps its choices in the options and takes them
// back, and goes to the front through the host.
#include "app/common/PrintSave.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PhrasePage.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "session/Session.h"
#include "tests/app/pages/PageControls.h"
#include "tests/app/pages/TestPageHost.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace {

using apptest::KwicControls;
using apptest::PhraseControls;

// A host that is no window: it records what the pages ask of it.
class LonePageHost : public apptest::TestPageHost {
public:
    QWidget* hostWindow() override { return nullptr; }
    void showStatusNow(const std::string& text) override { status = text; }
    void updateTableButtons() override {}
    app::PrintSave& printSave() override { return print_; }
    bool showPage(QWidget* page) override
    {
        shown = page;
        return true;
    }
    app::DictionariesPage& dictionariesPage() override { throw std::logic_error("no dictionary page"); }

    QWidget* shown = nullptr;
    std::string status;

private:
    app::PrintSave print_;
};

class LonePagesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    engine::Settings settings{dir.path().toStdString()};
    engine::RunControl run;
    // SURVEY.DBF (not opened) with two text fields and the variable GROUP.
    session::Session session{session::CommandLine{{"SURVEY.DBF", "ANSWER", "REMARK", "/", "GROUP"}}, settings, run};
    LonePageHost host;
    app::KwicPage kwic{session, host};
    app::PhrasePage phrases{session, host, kwic};
};

TEST_F(LonePagesTest, KwicChoicesShowTheOptionsModelAndWriteIntoIt)
{
    kwic.setUpSortOrders({"GROUP"}, 2, 0);
    const KwicControls c(*kwic.widget());
    session::OptionsModel& model = session.optionsModel();
    model.set(&engine::Options::KWICList, 2);
    model.set(&engine::Options::KWICSort, 3);
    model.set(&engine::Options::KwicUserWord, std::string("LONG_WAIT"));
    model.set(&engine::Options::ContextDelimitor, 4);
    EXPECT_EQ(c.list->currentText(), "User defined");
    EXPECT_EQ(c.sort->currentText(), "Keyword & GROUP");
    EXPECT_EQ(c.delimiter->currentText(), "Window of n words");
    EXPECT_EQ(c.userWord->text(), "LONG_WAIT");
    engine::Options hidden;
    hidden.ViewText = false;
    kwic.fromOptions(hidden);
    EXPECT_TRUE(c.recordText->isHidden());

    // The user's changes written into it.
    c.sort->setCurrentIndex(1);
    c.userWord->setText("SHORT_WAIT");
    EXPECT_EQ(model.values().KWICSort, 1);
    EXPECT_EQ(model.values().KwicUserWord, "SHORT_WAIT");

    // A stored choice the lists lack chooses nothing, and is kept so.
    model.set(&engine::Options::KWICSort, 7);
    model.set(&engine::Options::ContextDelimitor, 5);
    EXPECT_EQ(model.values().KWICSort, -1);
    EXPECT_EQ(model.values().ContextDelimitor, -1);
    EXPECT_EQ(kwic.sortCaption(), "");
}

TEST_F(LonePagesTest, KwicEntriesComeToTheFrontThroughTheHost)
{
    const KwicControls c(*kwic.widget());
    kwic.showUserWord("RED_FOX"); // no count yet: no search, but the page and the word
    EXPECT_EQ(host.shown, kwic.widget());
    EXPECT_EQ(c.list->currentText(), "User defined");
    EXPECT_EQ(c.userWord->text(), "RED_FOX");
    EXPECT_FALSE(kwic.hasRows());
    EXPECT_EQ(kwic.chosenKeyword(), "");
    kwic.updateButtons();
    for (QToolButton* b : {c.save, c.print, c.report}) EXPECT_FALSE(b->isEnabled());
}

TEST_F(LonePagesTest, PhraseChoicesShowTheOptionsModelAndWriteIntoIt)
{
    const PhraseControls c(*phrases.widget());
    session::OptionsModel& model = session.optionsModel();
    // The model's values shown, whoever set them.
    model.set(&engine::Options::MinFreqPhrase, 7);
    model.set(&engine::Options::MinWords, 3);
    model.set(&engine::Options::RemoveEndWithStop, false);
    model.set(&engine::Options::RemoveInCat, true);
    model.set(&engine::Options::SortPhraseBy, 3);
    EXPECT_EQ(c.minFrequency->value(), 7);
    EXPECT_EQ(c.minWords->value(), 3);
    EXPECT_FALSE(c.dropExcludedEndings->isChecked());
    EXPECT_TRUE(c.dropDictionaryPhrases->isChecked());
    EXPECT_EQ(c.sort->currentText(), "Phrase length");
    // The user's changes written into it.
    c.minFrequency->setValue(9);
    c.dropExcludedEndings->click();
    c.sort->setCurrentIndex(1);
    EXPECT_EQ(model.values().MinFreqPhrase, 9);
    EXPECT_TRUE(model.values().RemoveEndWithStop);
    EXPECT_EQ(model.values().SortPhraseBy, 1);
    // A choice the list lacks chooses nothing, and is kept so.
    model.set(&engine::Options::SortPhraseBy, 7);
    EXPECT_EQ(c.sort->currentIndex(), -1);
    EXPECT_EQ(model.values().SortPhraseBy, -1);

    phrases.resetOrder();
    EXPECT_EQ(c.sort->currentText(), "Phrases");
    EXPECT_EQ(model.values().SortPhraseBy, 0);
    phrases.PageEntered(false, true);
    EXPECT_FALSE(c.dropExcludedEndings->isEnabled());
    EXPECT_TRUE(c.dropDictionaryPhrases->isEnabled());
    // No table: the search does nothing and leaves no list.
    c.go->click();
    EXPECT_FALSE(phrases.phrasesReady());
    EXPECT_EQ(host.status, "");
}

} // namespace
