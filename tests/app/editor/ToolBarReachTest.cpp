// The tool bars of the text editor and of "Data Editing": at the size each
// window opens with and at its minimum size, in plain and rich mode (and in
// the editor with and without the variable grid), every command is either
// shown on its bar or offered by the bar's overflow menu, and a command
// taken from that menu does its work. With LEXITRAK_PICTURES naming a
// folder, the windows are also saved there as PNG pictures.
#include "app/editor/DataEditDialog.h"
#include "app/editor/FieldEditor.h"
#include "app/editor/RichTextTools.h"
#include "engine/Settings.h"
#include "foundation/WordList.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "tests/app/editor/EditorControls.h"
#include "widgets/FindReplaceDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using app::DataEditDialog;
using app::FieldEditor;

QToolButton* overflowButton(QToolBar& bar)
{
    return bar.findChild<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly);
}

bool shownOnBar(QToolBar& bar, QAction* action)
{
    const QWidget* w = bar.widgetForAction(action);
    return w && w->isVisible() && bar.rect().contains(w->geometry());
}

// The control the overflow menu shows for a box of the bar (a copy of it,
// under the box's caption); nullptr when the menu has none.
QWidget* menuControl(QMenu& menu, QAction* action)
{
    for (QLabel* label : menu.findChildren<QLabel*>())
        if (label->text() == action->text() && label->buddy()) return label->buddy();
    return nullptr;
}

// The commands of `bar` that can be reached neither on the bar nor through
// its overflow menu, by name.
std::string unreachable(QToolBar& bar)
{
    std::string lost;
    for (QAction* a : bar.actions()) {
        if (a->isSeparator() || !a->isVisible() || qobject_cast<QLabel*>(bar.widgetForAction(a))) continue;
        const std::string name = a->objectName().toStdString() + " ";
        if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(a)); button && button->defaultAction() != a) {
            lost += name; // a button of its own: the overflow menu could not run it
            continue;
        }
        if (shownOnBar(bar, a)) continue;
        QToolButton* more = overflowButton(bar);
        if (!more || !more->isVisible() || !more->isEnabled() || !more->menu() ||
            !more->menu()->actions().contains(a)) {
            lost += name;
            continue;
        }
        if (qobject_cast<QWidgetAction*>(a) && !menuControl(*more->menu(), a)) lost += name;
    }
    return lost;
}

// Saves the window as build/pictures/<name>.png when LEXITRAK_PICTURES names a folder.
void savePicture(QWidget& window, const std::string& name)
{
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const char* folder = std::getenv("LEXITRAK_PICTURES");
    if (!folder || !*folder || name.empty()) return;
    fs::create_directories(folder);
    EXPECT_TRUE(picture.save(QString::fromStdString((fs::path(folder) / (name + ".png")).string())));
}

// Runs `action` as a user would from the overflow menu: the menu shown (its
// picture saved as `picture`), the entry clicked.
void clickInOverflowMenu(QToolBar& bar, QAction* action, const std::string& picture)
{
    QMenu* menu = overflowButton(bar)->menu();
    menu->popup(bar.mapToGlobal(QPoint(0, bar.height())));
    savePicture(*menu, picture);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QApplication::processEvents();
    menu->hide();
}

QAction* action(QToolBar& bar, const char* name)
{
    for (QAction* a : bar.actions())
        if (a->objectName() == name) return a;
    throw std::runtime_error(std::string("no command ") + name);
}

struct Case {
    bool rich;
    bool grid; // the editor's variable grid ("Show all variables")
    bool minimum;
};

std::string caseName(const Case& c)
{
    return std::string(c.rich ? "Rich" : "Plain") + (c.grid ? "WithGrid" : "") +
           (c.minimum ? "AtMinimumSize" : "AtOpeningSize");
}

// The window brought to its minimum size as a user would drag it down.
void shrink(QWidget& window)
{
    window.resize(1, 1);
    QApplication::processEvents();
    ASSERT_EQ(window.size(), window.minimumSize().expandedTo(window.minimumSizeHint()));
}

class EditorToolBarsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        folder = fs::path(dir.path().toStdString());
        const fs::path file = folder / "NOTES.DBF";
        platform::DbfTable::create(file, {{"NOTE", 'M', 10, 0}, {"DOC", 'W', 4, 0}, {"AGE", 'N', 3, 0}});
        table.open(file);
        table.append();
        table.setText("NOTE", "good food and good wine");
        table.setBytes(table.fieldIndex("DOC"), "{\\rtf1 good food and good wine}");
        table.post();
        table.first();
        settings = std::make_unique<engine::Settings>(folder);
        settings->setDataFilePath(file);
        settings->options().ShowRecordText = GetParam().grid;
        for (const char* k : {"MEAL", "SERVICE"}) keywords.Add(k);
        FieldEditor::EditorWidth = FieldEditor::EditorHeight = 0; // the default size
    }
    app::FieldEditorContext context()
    {
        app::FieldEditorContext c;
        c.table = &table;
        c.textFields = {GetParam().rich ? "DOC" : "NOTE"};
        c.DictionaryEntries = &entries;
        c.KeywordList = &keywords;
        c.settings = settings.get();
        return c;
    }
    QTemporaryDir dir;
    fs::path folder;
    platform::DbfTable table;
    std::unique_ptr<engine::Settings> settings;
    TN_StringList entries{false, TDuplicates::dupAccept};
    TN_StringList keywords{false};
    platform::ScopedScriptedPrompter prompter;
};

TEST_P(EditorToolBarsTest, EveryCommandIsOnItsBarOrInTheOverflowMenu)
{
    const Case c = GetParam();
    FieldEditor editor(context());
    const apptest::FieldEditorControls ui(editor);
    editor.show();
    QApplication::processEvents();
    ASSERT_EQ(editor.richMode(), c.rich);
    ASSERT_EQ(ui.variables->isVisible(), c.grid);
    const int screenWidth = editor.screen()->availableGeometry().width();
    if (c.minimum) {
        shrink(editor);
    } else {
        EXPECT_GE(editor.width(), 640);
    }

    // The plain commands belong to a plain text; a rich text has its own on the edit page.
    EXPECT_EQ(ui.plainBar->isVisible(), !c.rich);
    const auto expectReachable = [&](QToolBar* bar) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(unreachable(*bar), "");
        // Opened at the default size, the window shows every command when the screen is wide enough.
        if (!c.minimum && editor.width() < screenWidth) {
            EXPECT_FALSE(overflowButton(*bar)->isVisible());
        }
    };
    expectReachable(ui.categoryBar);
    if (!c.rich) expectReachable(ui.plainBar);
    if (c.rich) {
        savePicture(editor, std::string("editor-rich-highlight") + (c.grid ? "-grid" : "") +
                                (c.minimum ? "-minimum" : "-open"));
        ui.pages->setCurrentIndex(1);
        QApplication::processEvents();
        expectReachable(ui.formatBar);
        expectReachable(ui.richBar);
    }
    savePicture(editor, std::string("editor-") + (c.rich ? "rich" : "plain") + (c.grid ? "-grid" : "") +
                            (c.minimum ? "-minimum" : "-open"));
    if (!c.minimum) return;

    // Taken from the overflow menu, a command does what its button does.
    QToolBar& bar = c.rich ? *ui.formatBar : *ui.plainBar;
    QAction* command = action(bar, c.rich ? "SubscriptBtn" : "FindBtn");
    if (shownOnBar(bar, command)) return;
    QTextCursor cursor(c.rich ? ui.richMemo->document() : ui.memo->document());
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    if (c.rich) ui.richMemo->setTextCursor(cursor);
    else ui.memo->setTextCursor(cursor);
    clickInOverflowMenu(bar, command,
                        std::string("editor-") + (c.rich ? "rich" : "plain") + (c.grid ? "-grid" : "") +
                            "-minimum-overflow");
    if (c.rich) {
        EXPECT_EQ(ui.richMemo->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
        EXPECT_TRUE(command->isChecked());
    } else {
        EXPECT_TRUE(ui.find->isVisible());
        EXPECT_EQ(ui.find->findText(), "food");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EditorToolBarsTest,
                         ::testing::Values(Case{false, false, false}, Case{false, false, true},
                                           Case{false, true, false}, Case{false, true, true}, Case{true, false, false},
                                           Case{true, false, true}, Case{true, true, false}, Case{true, true, true}),
                         [](const auto& info) { return caseName(info.param); });

class DataEditToolBarsTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        DataEditDialog::TextDialogWidth = 500; // as at start-up
        DataEditDialog::TextDialogHeight = 400;
        DataEditDialog::TextSizeChosen = false;
    }
    platform::ScopedScriptedPrompter prompter;
};

TEST_P(DataEditToolBarsTest, EveryCommandIsOnItsBarOrInTheOverflowMenu)
{
    const Case c = GetParam();
    DataEditDialog dialog;
    const apptest::DataEditControls ui(dialog);
    dialog.prepareText("NOTE", c.rich ? "{\\rtf1 good food and good wine}" : "good food and good wine", c.rich);
    dialog.show();
    QApplication::processEvents();
    const int screenWidth = dialog.screen()->availableGeometry().width();
    if (c.minimum) {
        shrink(dialog);
    } else {
        EXPECT_GE(dialog.width(), 500);
    }

    std::vector<QToolBar*> bars;
    if (c.rich) bars = {ui.formatBar, ui.richCommandBar};
    else bars = {ui.plainBar};
    for (QToolBar* bar : bars) {
        SCOPED_TRACE(bar->objectName().toStdString());
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(unreachable(*bar), "");
        if (!c.minimum && dialog.width() < screenWidth) { // opened wide enough for every command
            EXPECT_FALSE(overflowButton(*bar)->isVisible());
        }
    }
    savePicture(dialog, std::string("dataedit-") + (c.rich ? "rich" : "plain") + (c.minimum ? "-minimum" : "-open"));
    if (!c.minimum) return;

    // Taken from the overflow menu: zoom and search; in rich text the font size of the selection.
    QTextCursor cursor(ui.text->document());
    cursor.setPosition(5);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    ui.text->setTextCursor(cursor);
    QToolBar& commands = c.rich ? *ui.richCommandBar : *ui.plainBar;
    QAction* find = action(commands, "FindBtn");
    ASSERT_FALSE(shownOnBar(commands, find));
    clickInOverflowMenu(commands, find, std::string("dataedit-") + (c.rich ? "rich" : "plain") + "-minimum-overflow");
    EXPECT_TRUE(ui.find->isVisible());
    EXPECT_EQ(ui.find->findText(), "food");
    ui.find->hide();
    const double fontSize = ui.text->font().pointSizeF();
    const double zoom = dialog.richZoom();
    QAction* zoomIn = action(commands, "ZoomInBtn");
    ASSERT_FALSE(shownOnBar(commands, zoomIn));
    clickInOverflowMenu(commands, zoomIn, {});
    if (c.rich) EXPECT_GT(dialog.richZoom(), zoom);
    else EXPECT_GT(ui.text->font().pointSizeF(), fontSize);
    if (!c.rich) return;

    QAction* size = action(*ui.formatBar, "FontSize");
    ASSERT_FALSE(shownOnBar(*ui.formatBar, size));
    QMenu& menu = *overflowButton(*ui.formatBar)->menu();
    menu.popup(ui.formatBar->mapToGlobal(QPoint(0, 0)));
    savePicture(menu, "dataedit-rich-minimum-format-overflow");
    auto* copy = qobject_cast<QSpinBox*>(menuControl(menu, size));
    ASSERT_NE(copy, nullptr);
    copy->setValue(18);
    menu.hide();
    EXPECT_EQ(apptest::control<QSpinBox>(*ui.formatBar, "FontSize")->value(), 18);
    EXPECT_EQ(ui.text->textCursor().charFormat().fontPointSize(), 18);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataEditToolBarsTest,
                         ::testing::Values(Case{false, false, false}, Case{false, false, true},
                                           Case{true, false, false}, Case{true, false, true}),
                         [](const auto& info) { return caseName(info.param); });

// A box of a bar too narrow for it: the overflow menu's copy lists the same
// items, sets the box and follows it.
TEST(ToolBarControl, TheOverflowMenusCopyOfABoxSetsItAndFollowsIt)
{
    QWidget window;
    auto* bar = new QToolBar(&window);
    QAction* command = app::addToolAction(*bar, "WideBtn", "A wide command caption", "Wide");
    auto* box = new QComboBox(bar);
    box->setObjectName("Box");
    box->addItems({"first", "second", "third"});
    QAction* boxAction = app::addToolControl(*bar, box, box, "Choice:");
    bar->setGeometry(0, 0, 60, 30);
    window.resize(60, 30);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(unreachable(*bar), "");
    ASSERT_FALSE(shownOnBar(*bar, boxAction));
    QMenu& menu = *overflowButton(*bar)->menu();
    EXPECT_TRUE(shownOnBar(*bar, command) || menu.actions().contains(command));
    auto* copy = qobject_cast<QComboBox*>(menuControl(menu, boxAction));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count(), 3);
    EXPECT_EQ(copy->itemText(2), "third");
    copy->setCurrentIndex(2); // as a choice in the list makes it
    emit copy->activated(2);
    EXPECT_EQ(box->currentIndex(), 2);
    box->setCurrentIndex(1);
    EXPECT_EQ(copy->currentIndex(), 1);
}

} // namespace
