// What a new user meets first: no button that does nothing, the help in a
// window of the program's own, a main window that keeps its controls usable
// at its smallest size, and a status line that a run does not repaint at
// every step.
#include "app/cluster/DendrogramWindow.h"
#include "app/common/Help.h"
#include "app/common/HelpWindow.h"
#include "app/common/PrintSave.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PhrasePage.h"
#include "tests/app/mainwindow/CommandButtons.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/CrosstabControls.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <set>

using app::MainWindow;

namespace {

using apptest::KwicControls;
using apptest::PhraseControls;

namespace fs = std::filesystem;
using apptest::MainFormTest;

// Whether anything listens to a signal of an object.
struct Listeners : QObject {
    template <typename Signal>
    static bool any(const QObject* o, Signal signal)
    {
        return (o->*(&Listeners::isSignalConnected))(QMetaMethod::fromSignal(signal));
    }
};

bool handled(const QAbstractButton* b)
{
    if (const auto* tool = qobject_cast<const QToolButton*>(b); tool && (tool->menu() || tool->defaultAction()))
        return true;
    return Listeners::any(b, &QAbstractButton::clicked) || Listeners::any(b, &QAbstractButton::pressed) ||
           Listeners::any(b, &QAbstractButton::released) || Listeners::any(b, &QAbstractButton::toggled);
}

using apptest::isCommand;

// Every enabled command button and menu command under `root` is wired.
void expectNoDeadCommand(QWidget& root, const std::string& when)
{
    int wired = 0;
    for (const QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
        if (!isCommand(b)) continue;
        if (!b->isEnabled()) continue;
        EXPECT_TRUE(handled(b)) << when << ": " << b->objectName().toStdString() << " \"" << b->text().toStdString()
                                << "\" is enabled and does nothing";
        ++wired;
    }
    for (const QAction* a : root.findChildren<QAction*>()) {
        if (a->text().isEmpty() || a->isSeparator() || a->menu() || !a->isEnabled() ||
            a->objectName().startsWith("qt_"))
            continue;
        EXPECT_TRUE(Listeners::any(a, &QAction::triggered) || Listeners::any(a, &QAction::toggled))
            << when << ": the command \"" << a->text().toStdString() << "\" does nothing";
    }
    EXPECT_GT(wired, 0) << when;
}

class FirstHourTest : public MainFormTest {
protected:
    platform::ScopedScriptedPrompter prompter;
};

TEST_F(FirstHourTest, EveryEnabledButtonOfTheMainWindowDoesSomething)
{
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    const PhraseControls phrase(f);
    const app::ProgramForms forms(f);
    expectNoDeadCommand(f, "at start-up");
    // Every page in turn (the result pages count and fill their grids, which
    // enables their buttons); then a KWIC list.
    for (int page = 0; page < f.Notebook->count(); ++page) {
        apptest::control<QCheckBox>(f.optionsPage(), "CrossInfo")->setChecked(false);
        f.Notebook->setCurrentIndex(page);
        expectNoDeadCommand(f, "on page " + f.Notebook->tabText(page).toStdString());
    }
    f.Notebook->setCurrentIndex(4);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    ASSERT_GT(kwic.grid->model()->rowCount(), 0);
    expectNoDeadCommand(f, "with a KWIC list");
    EXPECT_TRUE(kwic.print->isEnabled());
    // The heat map is built: its button is live on a variable's columns.
    EXPECT_TRUE(apptest::crosstab(f).heatMapButton()->isEnabled());
    EXPECT_TRUE(handled(apptest::crosstab(f).heatMapButton()));
    // The case filter is built: its button is live.
    EXPECT_TRUE(f.filterButton->isEnabled());
    EXPECT_TRUE(handled(f.filterButton));
    // The phrase finder is built: a run fills its grid and enables Save.
    f.Notebook->setCurrentIndex(5);
    phrase.minWords->setValue(2);
    phrase.minFrequency->setValue(2);
    phrase.go->click();
    EXPECT_TRUE(f.Phrases->phrasesReady());
    EXPECT_TRUE(phrase.save->isEnabled());
    expectNoDeadCommand(f, "with a phrase list");
    // Export and the grids' Save are built: enabled with results to save.
    EXPECT_TRUE(f.exportButton->isEnabled());
    EXPECT_TRUE(kwic.save->isEnabled());

    // The dendrogram window: every page is there, the map pages included, and
    // their chart options buttons open the chart options dialog.
    auto* dendrogram = dynamic_cast<app::DendrogramWindow*>(forms.find("Dendrogram"));
    ASSERT_NE(dendrogram, nullptr);
    expectNoDeadCommand(*dendrogram, "in the dendrogram window");
    QTabWidget* pages = apptest::control<QTabWidget>(*dendrogram, "pageTabs");
    for (int tab = 0; tab < pages->count(); ++tab) EXPECT_TRUE(pages->isTabEnabled(tab)) << tab;
    for (const char* options : {"chartOptions3DButton", "chartOptions2DButton"})
        EXPECT_TRUE(apptest::control<QToolButton>(*dendrogram, options)->isEnabled()) << options;
    ASSERT_NE(forms.find("OpChartDlg"), nullptr);
    expectNoDeadCommand(*forms.find("OpChartDlg"), "in the chart options");
    ASSERT_NE(forms.find("DataEdit"), nullptr);
    expectNoDeadCommand(*forms.find("DataEdit"), "in the data editing dialog");

    // Edit opens the text editor (wired, no longer listed as not available);
    // its commands are live, and those of its colour codes dialog.
    EXPECT_TRUE(f.editTextButton->isEnabled());
    EXPECT_TRUE(handled(f.editTextButton));
    bool opened = false;
    prompter->dialogs.push_back([&](QDialog& editor) {
        opened = true;
        editor.show();
        expectNoDeadCommand(editor, "in the text editor");
        EXPECT_FALSE(editor.grab().toImage().isNull());
        auto* spell = editor.findChild<QToolButton*>("SpellDocumentBtn");
        EXPECT_TRUE(spell && spell->isEnabled());
        prompter->dialogs.push_back([&](QDialog& colours) {
            colours.show();
            expectNoDeadCommand(colours, "in the colour codes");
            EXPECT_FALSE(colours.grab().toImage().isNull());
            return 2;
        });
        if (auto* categories = editor.findChild<QComboBox*>("CategoryBox"))
            categories->setCurrentIndex(0); // all categories
        auto* colourButton = editor.findChild<QToolButton*>("ColorBtn");
        EXPECT_TRUE(colourButton && colourButton->isEnabled());
        if (colourButton) colourButton->click();
        return 2;
    });
    f.editTextButton->click();
    EXPECT_TRUE(opened);
}

TEST_F(FirstHourTest, TheDragAndDropEditorOpensFromTheWordGridWithEveryCommandWired)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.Notebook->setCurrentIndex(2);
    auto* menu = f.frequenciesPage().grid().findChild<QMenu*>("wordGridMenu");
    ASSERT_NE(menu, nullptr);
    auto* drag = menu->findChild<QAction*>("DragWordBtn");
    ASSERT_NE(drag, nullptr);
    drag->trigger();
    QDialog* editor = forms.find("DragDictDlg");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->metaObject()->className(), std::string("app::DragDictDialog"));
    QApplication::processEvents();
    EXPECT_FALSE(editor->grab().toImage().isNull());
    expectNoDeadCommand(*editor, "in the drag-and-drop editor");
    expectNoDeadCommand(f, "with the grids' menus");
}

TEST_F(FirstHourTest, PrintIconsLookDisabledWhenDisabled)
{
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    const PhraseControls phrase(f);
    for (QToolButton* b : {apptest::control<QToolButton>(f.frequenciesPage(), "PrintWordBtn"),
                           apptest::crosstab(f).printButton(), kwic.print, phrase.print}) {
        const QImage normal = b->icon().pixmap(16, QIcon::Normal).toImage();
        const QImage disabled = b->icon().pixmap(16, QIcon::Disabled).toImage();
        ASSERT_FALSE(normal.isNull());
        EXPECT_NE(normal, disabled) << b->objectName().toStdString();
    }
}

TEST_F(FirstHourTest, PrintingAResultGridAsksForItsTitle)
{
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    f.Notebook->setCurrentIndex(2);
    ASSERT_TRUE(apptest::control<QToolButton>(f.frequenciesPage(), "PrintWordBtn")->isEnabled());
    apptest::control<QToolButton>(f.frequenciesPage(), "PrintWordBtn")->click(); // the title cancelled: nothing printed
    ASSERT_EQ(prompter->count("input"), 1);
    EXPECT_EQ(f.printSave().PrintTitle, "Included words sorted by keyword");

    f.Notebook->setCurrentIndex(3);
    ASSERT_TRUE(apptest::crosstab(f).printButton()->isEnabled());
    apptest::crosstab(f).printButton()->click();
    EXPECT_EQ(f.printSave().PrintTitle, "Count of keyword frequency by GROUP (sorted by keyword)");

    f.Notebook->setCurrentIndex(4);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    ASSERT_TRUE(kwic.print->isEnabled());
    kwic.print->click();
    EXPECT_EQ(f.printSave().PrintTitle, "Key-Word-in-context for GOOD sorted by Case number");
    EXPECT_EQ(prompter->count("input"), 3);
}

TEST_F(FirstHourTest, AKwicSearchThatFindsNothingClearsTheRecordText)
{
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    f.Notebook->setCurrentIndex(4);
    apptest::control<QCheckBox>(f.optionsPage(), "ViewText")->setChecked(true);
    f.Kwic->ShowKeyword("GOOD", engine::KwicChoice::Included);
    ASSERT_GT(kwic.grid->model()->rowCount(), 1);
    kwic.grid->setCurrentIndex(kwic.grid->model()->index(1, 0));
    ASSERT_FALSE(kwic.recordText->toPlainText().isEmpty());
    kwic.list->setCurrentIndex(2);
    f.Kwic->KWICListChange();
    kwic.userWord->setText("NOWHERE");
    f.Kwic->GetKwicClick();
    EXPECT_EQ(kwic.grid->model()->rowCount(), 0);
    EXPECT_TRUE(kwic.recordText->toPlainText().isEmpty());
}

TEST_F(FirstHourTest, KwicVariableHeadersAreNotClipped)
{
    MainWindow& f = startFromHost();
    const KwicControls kwic(f);
    const QFontMetrics metrics(kwic.grid->horizontalHeader()->font());
    for (int c = 0; c < kwic.grid->model()->columnCount(); ++c) {
        const QString header = kwic.grid->model()->headerData(c, Qt::Horizontal).toString();
        if (header.isEmpty()) continue;
        EXPECT_GE(kwic.grid->columnWidth(c), metrics.horizontalAdvance(header)) << header.toStdString();
    }
}

// ---------------------------------------------------------------- help

TEST_F(FirstHourTest, HelpOpensInTheProgramsOwnWindowAtItsContext)
{
    MainWindow& f = startFromHost();
    const fs::path folder = platform::folders::programFolder();
    platform::folders::setProgramFolder(LEXITRAK_PROGRAM_DIR); // where the help is laid out
    struct Back {
        fs::path folder;
        ~Back() { platform::folders::setProgramFolder(folder); }
    } back{folder};
    f.show();
    f.Notebook->setCurrentIndex(1);
    f.helpButton->click(); // the Options page's help
    auto* window = f.findChild<app::HelpWindow*>("HelpWindow");
    ASSERT_NE(window, nullptr) << prompter->lastText();
    EXPECT_TRUE(window->isVisible());
    auto* browser = window->findChild<QTextBrowser*>("Browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fragment(), "context-6");
    EXPECT_EQ(prompter->count("error"), 0);

    // A context far down the page scrolls there; Back returns to the one before.
    app::showHelp(app::help::XBaseFunctions);
    EXPECT_EQ(f.findChildren<app::HelpWindow*>().size(), 1); // one window, reused
    EXPECT_EQ(browser->source().fragment(), "context-168");
    const int far = browser->verticalScrollBar()->value();
    EXPECT_GT(far, 0);
    auto* backButton = window->findChild<QToolButton*>("BackBtn");
    ASSERT_NE(backButton, nullptr);
    EXPECT_TRUE(backButton->isEnabled());
    backButton->click();
    EXPECT_EQ(browser->source().fragment(), "context-6");
    EXPECT_LT(browser->verticalScrollBar()->value(), far);
    EXPECT_FALSE(window->grab().toImage().isNull());
    expectNoDeadCommand(*window, "in the help window");
}

// Help opened from a modal dialog is a window that dialog does not block: it
// scrolls, Contents goes back to the top, and Escape or Close closes the help
// and leaves the dialog open. Input goes through the windows as a user's
// does, so that a blocked window receives none.
TEST_F(FirstHourTest, HelpOpenedFromAModalDialogCanBeReadAndClosed)
{
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    const fs::path folder = platform::folders::programFolder();
    platform::folders::setProgramFolder(LEXITRAK_PROGRAM_DIR); // where the help is laid out
    struct Back {
        fs::path folder;
        ~Back() { platform::folders::setProgramFolder(folder); }
    } back{folder};
    f.show();
    const auto click = [](QWidget* target) {
        QWidget* window = target->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
    };
    for (const char* name : {"OpFilter", "DictInfo", "ChangeToDlg", "SaveInfoDlg"}) {
        SCOPED_TRACE(name);
        QDialog* dialog = forms.find(name);
        ASSERT_NE(dialog, nullptr);
        QPushButton* helpButton = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove('&').trimmed() == "Help") helpButton = b;
        ASSERT_NE(helpButton, nullptr);
        bool walked = false;
        QTimer::singleShot(0, dialog, [&] {
            struct Done { // the dialog closes however the walk ends
                QDialog* dialog;
                ~Done() { dialog->reject(); }
            } done{dialog};
            click(helpButton);
            auto* help = f.findChild<app::HelpWindow*>("HelpWindow");
            ASSERT_NE(help, nullptr);
            ASSERT_TRUE(help->isVisible());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
            auto* browser = help->findChild<QTextBrowser*>("Browser");
            auto* contents = help->findChild<QToolButton*>("ContentsBtn");
            auto* closeButton = help->findChild<QToolButton*>("CloseBtn");
            ASSERT_TRUE(browser && contents && closeButton);
            QScrollBar* bar = browser->verticalScrollBar();
            ASSERT_GT(bar->maximum(), 0);
            // A press low in the scroll bar's track pages down; Contents goes to the top.
            bar->setValue(0);
            const QPoint low(bar->width() / 2, bar->height() - 2 * bar->width());
            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, bar->mapTo(help, low));
            EXPECT_GT(bar->value(), 0);
            click(contents);
            EXPECT_EQ(bar->value(), 0);
            EXPECT_TRUE(browser->source().fragment().isEmpty());
            // Escape closes the help, not the dialog.
            browser->setFocus();
            QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
            EXPECT_FALSE(help->isVisible());
            EXPECT_TRUE(dialog->isVisible());
            // Close too.
            click(helpButton);
            ASSERT_TRUE(help->isVisible());
            click(closeButton);
            EXPECT_FALSE(help->isVisible());
            EXPECT_TRUE(dialog->isVisible());
            // Left open when the dialog closes, it stays open.
            click(helpButton);
            walked = true;
        });
        dialog->exec();
        EXPECT_TRUE(walked);
        auto* help = f.findChild<app::HelpWindow*>("HelpWindow");
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        help->close();
    }
}

// ---------------------------------------------------------------- size

// The controls a user works with, visible on the shown page.
std::vector<QWidget*> controlsShown(QWidget& page)
{
    std::vector<QWidget*> shown;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty());
        if (!control || !w->isVisible() || w->objectName().startsWith("qt_")) continue;
        bool inner = false; // a part of another control (a spin box's editor, a tab bar's arrows)
        for (QWidget* p = w->parentWidget(); p && p != &page; p = p->parentWidget())
            inner =
                inner || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QTabBar*>(p);
        if (!inner) shown.push_back(w);
    }
    return shown;
}

void expectUsable(QWidget& window, QWidget& page, const std::string& where)
{
    const std::vector<QWidget*> shown = controlsShown(page);
    EXPECT_FALSE(shown.empty()) << where;
    const QRect inside = window.rect();
    std::vector<std::pair<QWidget*, QRect>> places;
    for (QWidget* w : shown) {
        const QRect place(w->mapTo(&window, QPoint(0, 0)), w->size());
        const std::string name = where + ": " + w->metaObject()->className() + " " + w->objectName().toStdString();
        EXPECT_TRUE(inside.contains(place)) << name << " lies outside the window";
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << " is crushed";
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name << " is crushed";
        // A list that fits its contents is not squeezed below them: Qt widens
        // it to its contents a moment after its items change, over whatever
        // lies beside it, until the next layout pass.
        if (const auto* list = qobject_cast<const QComboBox*>(w);
            list && list->sizeAdjustPolicy() == QComboBox::AdjustToContents) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << name << " cuts its items";
        }
        places.emplace_back(w, place);
    }
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            QWidget* a = places[i].first;
            QWidget* b = places[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            EXPECT_FALSE(places[i].second.intersects(places[j].second))
                << where << ": " << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
        }
}

TEST_F(FirstHourTest, AtItsMinimumSizeEveryControlStaysUsable)
{
    MainWindow& f = startFromHost();
    f.show();
    f.resize(f.minimumSize());
    QApplication::processEvents();
    EXPECT_GE(f.minimumWidth(), 710);
    EXPECT_GE(f.minimumHeight(), 315);
    EXPECT_EQ(f.size(), f.minimumSize());
    QTabWidget* optionTabs = apptest::control<QTabWidget>(f.optionsPage(), "tabs");
    for (int page = 0; page < f.Notebook->count(); ++page) {
        if (page == 3) apptest::control<QCheckBox>(f.optionsPage(), "CrossInfo")->setChecked(false);
        f.Notebook->setCurrentIndex(page);
        const int inner = page == 1 ? optionTabs->count() : 1;
        for (int tab = 0; tab < inner; ++tab) {
            if (page == 1) optionTabs->setCurrentIndex(tab);
            QApplication::processEvents();
            EXPECT_FALSE(f.grab().toImage().isNull());
            const std::string where = f.Notebook->tabText(page).toStdString() +
                                      (page == 1 ? " / " + optionTabs->tabText(tab).toStdString() : "");
            expectUsable(f, *f.Notebook->currentWidget(), where);
            expectUsable(f, *f.bottomBar, where + " (bottom bar)");
        }
    }
}

// ---------------------------------------------------------------- status line

TEST_F(FirstHourTest, ARunsProgressRepaintsTheStatusAtMostTenTimesASecond)
{
    MainWindow& f = startFromHost();
    f.showStatus("Words processed: 100  Case #1 ");
    EXPECT_EQ(f.infoLabel->text(), "Words processed: 100  Case #1 ");
    // The same message with new numbers right after: kept until it is due.
    for (int i = 2; i <= 50; ++i)
        f.showStatus("Words processed: " + std::to_string(i * 100) + "  Case #" + std::to_string(i) + " ");
    EXPECT_EQ(f.infoLabel->text(), "Words processed: 100  Case #1 ");
    // A new message shows at once.
    f.showStatus("Sorting word list");
    EXPECT_EQ(f.infoLabel->text(), "Sorting word list");
    f.showStatus("CASE #5");
    EXPECT_EQ(f.infoLabel->text(), "CASE #5");
    f.showStatus("CASE #6");
    EXPECT_EQ(f.infoLabel->text(), "CASE #5"); // same message, new number: waits
    // What waited shows when the window gets its messages again.
    QTest::qWait(150);
    EXPECT_EQ(f.infoLabel->text(), "CASE #6");

    // The meter: shown at once, moved when due, hidden at once.
    f.showMeter(true, 1);
    EXPECT_FALSE(f.progressBar->isHidden());
    EXPECT_EQ(f.progressBar->value(), 1);
    f.showMeter(true, 40);
    EXPECT_EQ(f.progressBar->value(), 1);
    QTest::qWait(150);
    EXPECT_EQ(f.progressBar->value(), 40);
    f.showMeter(true, 60);
    f.showMeter(false, 0);
    EXPECT_TRUE(f.progressBar->isHidden());
    QTest::qWait(150);
    EXPECT_TRUE(f.progressBar->isHidden());
}

} // namespace
