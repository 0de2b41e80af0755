// The status line and the main window's width as the pages come and go: what
// a page says there is its own, and a longer text on a page never widens the
// window.
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

// The KWIC list's size and the phrases found stay on the status line only
// while their page is shown.
TEST_F(MainFormTest, APagesStatusTextGoesWhenThePageIsLeft)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    f.show();
    QTabWidget* pages = f.Notebook;
    const auto pageNamed = [&](const QString& name) {
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->objectName() == name) return i;
        ADD_FAILURE() << "no page " << name.toStdString();
        return 0;
    };
    const struct {
        const char* page;
        const char* status;
    } cases[] = {{"TabKwic", "Number of items: 3"}, {"TabPhrases", "12 phrases"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        pages->setCurrentIndex(pageNamed(c.page));
        QApplication::processEvents();
        f.showStatusNow(c.status);
        pages->setCurrentIndex(0); // the Dictionaries page
        QApplication::processEvents();
        EXPECT_EQ(apptest::control<QLabel>(f, "Info")->text(), "");
    }
}

// A stopped phrase search says so beside its count: the window keeps its width.
TEST_F(MainFormTest, ThePhraseCountNeverWidensTheMainWindow)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    f.show();
    for (int i = 0; i < f.Notebook->count(); ++i)
        if (f.Notebook->widget(i)->objectName() == "TabPhrases") f.Notebook->setCurrentIndex(i);
    QApplication::processEvents();
    f.resize(f.minimumSizeHint().width(), f.height());
    QApplication::processEvents();
    const int width = f.width();
    const int least = f.minimumSizeHint().width();
    apptest::control<QLabel>(f, "PhraseCount")->setText("123456 phrases (stopped: the list is incomplete)");
    // A layout request climbs one window level per round of events.
    for (int round = 0; round < 10; ++round) QApplication::processEvents();
    EXPECT_EQ(f.width(), width);
    EXPECT_EQ(f.minimumSizeHint().width(), least);
}

} // namespace
