// Every window and dialog of the program is shown, painted (grabbed to an
// image) and closed offscreen: a window that crashes on its first paint never
// passes the suite. The windows come from the program's own lists (the
// long-lived forms and the main window's other dialogs), so a window added
// there is covered here without a new test.
#include "app/mainwindow/ProgramForms.h"
#include "app/output/ReportWindow.h"
#include "tests/app/common/FormatlessPaste.h"
#include "tests/app/mainwindow/MainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTabWidget>

#include <cstdlib>
#include <set>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

// With LEXITRAK_PICTURES set, each picture is also saved there as NAME.png,
// to compare the windows before and after a change (scripts/window-pictures).
void keepPicture(const QImage& picture, const std::string& name)
{
    const char* folder = std::getenv("LEXITRAK_PICTURES");
    if (!folder || !*folder) return;
    EXPECT_TRUE(picture.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(name) + ".png")))
        << name;
}

// Shows, paints and closes one window; the picture must hold more than one colour.
void showPaintClose(QWidget& window, const std::string& name)
{
    SCOPED_TRACE(name);
    window.resize(window.sizeHint().expandedTo(QSize(320, 200)));
    window.show();
    QApplication::processEvents();
    const QImage picture = window.grab().toImage();
    keepPicture(picture, name);
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_GT(picture.width(), 0);
    bool varied = false;
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height() && !varied; y += 3)
        for (int x = 0; x < picture.width() && !varied; x += 3) varied = picture.pixel(x, y) != first;
    EXPECT_TRUE(varied) << name << " painted nothing";
    window.close();
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible()) << name;
}

TEST_F(MainFormTest, EveryWindowAndDialogShowsPaintsAndCloses)
{
    platform::ScopedScriptedPrompter prompter; // no window may wait for an answer
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);

    // The main window on each of its pages.
    f.show();
    for (int page = 0; page < f.Notebook->count(); ++page) {
        f.Notebook->setCurrentIndex(page);
        QApplication::processEvents();
        const QImage picture = f.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        keepPicture(picture, "main-page-" + std::to_string(page));
        // A page's own tabs, each in turn.
        int tabs = 0;
        for (QTabWidget* tab : f.Notebook->widget(page)->findChildren<QTabWidget*>()) {
            for (int t = 0; t < tab->count(); ++t) {
                tab->setCurrentIndex(t);
                QApplication::processEvents();
                keepPicture(f.grab().toImage(), "main-page-" + std::to_string(page) + "-tab-" + std::to_string(tabs++));
            }
            tab->setCurrentIndex(0);
        }
    }

    std::set<std::string> painted;
    // The long-lived forms, in the order the program block makes them.
    ASSERT_EQ(forms.all().size(), app::longLivedForms().size());
    for (QDialog* form : forms.all()) {
        showPaintClose(*form, form->objectName().toStdString());
        painted.insert(form->objectName().toStdString());
    }
    // Dialogs the main window made for itself (commands that create a form on demand).
    for (QDialog* dialog : f.findChildren<QDialog*>()) {
        const std::string name = dialog->objectName().toStdString();
        if (painted.count(name) || dialog->parent() != &f) continue;
        showPaintClose(*dialog, name.empty() ? dialog->metaObject()->className() : name);
        painted.insert(name);
    }
    // The dialogs made for one command and gone when closed.
    for (const app::DialogSpec& entry : app::mainWindowDialogs()) {
        std::unique_ptr<QDialog> dialog = entry.make(f);
        ASSERT_TRUE(dialog) << entry.name;
        EXPECT_EQ(dialog->objectName().toStdString(), entry.name);
        showPaintClose(*dialog, entry.name);
        painted.insert(entry.name);
    }
    EXPECT_GE(painted.size(), app::longLivedForms().size() + app::mainWindowDialogs().size());
    f.close();
    EXPECT_EQ(prompter->shown.size(), 0u) << prompter->lastText();
}

// Clipboard data without any format (what some programs leave there) is
// pasted nowhere: every window of the program stays standing, its texts as
// they were.
TEST_F(MainFormTest, ClipboardDataWithoutFormatsIsPastedNowhere)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.show();
    int edits = apptest::pasteFormatlessData(f);
    for (QDialog* form : forms.all()) {
        form->show();
        edits += apptest::pasteFormatlessData(*form);
        EXPECT_TRUE(form->isVisible()) << form->objectName().toStdString();
        form->close();
    }
    for (const app::DialogSpec& entry : app::mainWindowDialogs()) {
        std::unique_ptr<QDialog> dialog = entry.make(f);
        dialog->show();
        edits += apptest::pasteFormatlessData(*dialog);
        EXPECT_TRUE(dialog->isVisible()) << entry.name;
    }
    EXPECT_GE(edits, 5);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainFormTest, TheReportWindowPaintsItsRulerBesideItsText)
{
    // The ruler follows the text's left edge, which lies in another branch
    // of the window.
    MainWindow& f = startFromHost();
    ReportWindow report(&f);
    report.AppendText("A line of the report", 0);
    report.resize(640, 480);
    report.show();
    QApplication::processEvents();
    const QImage ruler = apptest::control<QWidget>(report, "centimetreRuler")->grab().toImage();
    ASSERT_FALSE(ruler.isNull());
    // Tick marks: pixels of the text colour on the ruler's base.
    const QRgb base = ruler.pixel(ruler.width() - 1, 1);
    int marks = 0;
    for (int x = 0; x < ruler.width(); ++x) marks += ruler.pixel(x, ruler.height() - 2) != base;
    EXPECT_GT(marks, 5);
    report.close();
}

} // namespace
