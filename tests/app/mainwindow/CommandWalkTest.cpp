// A walk over the program as a user meets it: every page of the main window,
// its menus, and every window and dialog a press opens. Each enabled command is
// pressed and must change something that can be seen (a window or dialog
// opens, a grid or control changes, a question is asked, a file is written,
// the clipboard is filled); modal dialogs and message boxes go through a
// scripted prompter, so nothing waits for a user. No control offers a
// command that "is not available", and none stops the walk by opening a
// modal window of its own.
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"
#include "tests/app/mainwindow/CommandButtons.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "widgets/CheckOutlineControl.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <map>
#include <set>
#include <sstream>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;

// Where a finding was made: the window, the page and the control.
std::string describe(const QObject* o)
{
    std::string text;
    if (const auto* b = qobject_cast<const QAbstractButton*>(o)) text = b->text().toStdString();
    if (const auto* a = qobject_cast<const QAction*>(o)) text = a->text().toStdString();
    return std::string(o->metaObject()->className()) + " " + o->objectName().toStdString() + " \"" + text + "\"";
}

bool saysNotAvailable(const QString& text) { return text.contains("not available", Qt::CaseInsensitive); }

using apptest::isCommand;

// ---------------------------------------------------------------- mnemonics

// The Alt+letter keys of what a window shows now, each with the controls that
// carry it.
std::map<QString, std::vector<std::string>> mnemonicsShown(QWidget& window)
{
    std::map<QString, std::vector<std::string>> keys;
    const auto add = [&](const QString& text, const std::string& who) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) keys[key.toString()].push_back(who + " \"" + text.toStdString() + "\"");
    };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != &window) continue;
        const std::string who = w->objectName().toStdString();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text(), who);
        if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) add(l->text(), who);
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->isCheckable()) add(g->title(), who);
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) add(t->tabText(i), who + " tab");
    }
    return keys;
}

// The Alt+letter keys that more than one control of the window carries now.
std::vector<std::string> sharedMnemonics(QWidget& window, const std::string& where)
{
    std::vector<std::string> shared;
    for (const auto& [key, owners] : mnemonicsShown(window)) {
        if (owners.size() < 2) continue;
        std::string list;
        for (const std::string& o : owners) list += " " + o;
        shared.push_back(where + ": " + key.toStdString() + " is shared by" + list);
    }
    return shared;
}

void expectUniqueMnemonics(QWidget& window, const std::string& where)
{
    for (const std::string& s : sharedMnemonics(window, where)) ADD_FAILURE() << s;
}

// Each notebook page of a window in turn (the pages of its notebooks inside).
void expectUniqueMnemonicsOnEveryPage(QWidget& window, const std::string& where)
{
    expectUniqueMnemonics(window, where);
    for (QTabWidget* t : window.findChildren<QTabWidget*>()) {
        if (t->window() != &window) continue;
        for (int tab = 0; tab < t->count(); ++tab) {
            if (!t->isTabEnabled(tab)) continue;
            t->setCurrentIndex(tab);
            if (!t->isVisible()) continue;
            for (QTabWidget* inner : t->currentWidget()->findChildren<QTabWidget*>())
                for (int i = 0; i < inner->count(); ++i) {
                    inner->setCurrentIndex(i);
                    expectUniqueMnemonics(window, where + " / " + t->tabText(tab).toStdString() + " / " +
                                                      inner->tabText(i).toStdString());
                }
            expectUniqueMnemonics(window, where + " / " + t->tabText(tab).toStdString());
        }
    }
}

// Runs every dialog of the prompter through the walk (to the depth given),
// then answers as a user closing it would.
class WalkPrompter : public platform::ScriptedPrompter {
public:
    std::function<void(QDialog&)> onDialog;
    int runDialog(QDialog& dialog, const std::string& title, const std::string& name) override
    {
        const int result = ScriptedPrompter::runDialog(dialog, title, name);
        if (onDialog) onDialog(dialog);
        dialog.hide();
        return result;
    }
};

class CommandWalk {
public:
    CommandWalk(MainWindow& main, WalkPrompter& prompter, fs::path folder)
        : main_(main), prompter_(prompter), folder_(std::move(folder))
    {
        prompter_.onDialog = [this](QDialog& dialog) {
            ++opened_;
            if (depth_ < 2 &&
                walked_.insert(dialog.objectName().toStdString() + dialog.metaObject()->className()).second) {
                dialog.show();
                walkWindow(dialog, dialog.windowTitle().toStdString());
            }
        };
        // A window that runs its own modal loop past the prompter would stop
        // the walk: it is closed and reported.
        watchdog_.setInterval(25);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++opened_;
                popup->close();
            }
            if (QWidget* modal = QApplication::activeModalWidget()) {
                findings.push_back("a modal window past the prompter: " + describe(modal));
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
                else modal->close();
            }
        });
        watchdog_.start();
    }

    std::vector<std::string> findings;
    int pressed = 0;
    std::size_t windowsWalked() const { return walked_.size(); }

    // Every page of the main window (and of its option pages), its menus and
    // what they open.
    void walkMain()
    {
        QTabWidget* pages = main_.Notebook;
        for (int page = 0; page < pages->count(); ++page) {
            apptest::control<QCheckBox>(main_.optionsPage(), "CrossInfo")->setChecked(false);
            pages->setCurrentIndex(page);
            if (pages->currentIndex() != page) continue;
            walkWindow(main_, "main window, page " + pages->tabText(page).toStdString());
        }
    }

    // The buttons of a window, each of its notebook pages in turn, then its
    // menus; windows that open are walked in their turn.
    void walkWindow(QWidget& window, const std::string& where)
    {
        ++depth_;
        checkTexts(window, where);
        for (std::string& s : sharedMnemonics(window, where)) findings.push_back(std::move(s));
        std::vector<QTabWidget*> notebooks;
        for (QTabWidget* t : window.findChildren<QTabWidget*>())
            if (t->window() == &window && t != main_.Notebook) notebooks.push_back(t);
        walkButtons(window, where);
        for (QTabWidget* t : notebooks) {
            for (int tab = 0; tab < t->count(); ++tab) {
                if (!t->isTabEnabled(tab) || !t->isVisible()) continue;
                t->setCurrentIndex(tab);
                const std::string page = where + " / " + t->tabText(tab).toStdString();
                for (std::string& s : sharedMnemonics(window, page)) findings.push_back(std::move(s));
                walkButtons(window, page);
            }
        }
        walkMenus(window, where);
        --depth_;
    }

private:
    void walkButtons(QWidget& window, const std::string& where)
    {
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
            QPointer<QAbstractButton> button(b);
            if (!isCommand(b) || b->window() != &window || pressedOnce_.count(b)) continue;
            if (saysNotAvailable(b->toolTip()) || saysNotAvailable(b->text()))
                findings.push_back(where + ": " + describe(b) + " says it is not available");
            if (!b->isVisibleTo(&window) || !b->isEnabled() || endsTheProgram(b)) continue;
            pressedOnce_.insert(b);
            press(window, where, b, [button] {
                if (button) button->click();
            });
        }
    }

    // Opens the menu as a user would (its own handler sets what it offers) and closes it.
    static void openAndClose(QMenu* menu, QWidget& window)
    {
        if (!menu) return;
        menu->popup(window.mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        menu->close();
    }

    void walkMenus(QWidget& window, const std::string& where)
    {
        std::vector<std::pair<QMenu*, QAction*>> actions;
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            // A menu of a control on another page is walked with that page.
            QWidget* owner = menu->parentWidget();
            if (menu->objectName().startsWith("qt_") || !owner || !owner->isVisible()) continue;
            for (QAction* a : menu->actions()) actions.emplace_back(menu, a);
        }
        for (QWidget* w : window.findChildren<QWidget*>())
            if (w->contextMenuPolicy() == Qt::ActionsContextMenu && w->isVisible())
                for (QAction* a : w->actions()) actions.emplace_back(nullptr, a);
        for (auto [menu, a] : actions) {
            if (a->isSeparator() || a->menu() || a->text().isEmpty() || pressedOnce_.count(a)) continue;
            openAndClose(menu, window);
            if (saysNotAvailable(a->toolTip()) || saysNotAvailable(a->text()))
                findings.push_back(where + ": " + describe(a) + " says it is not available");
            if (!a->isVisible() || !a->isEnabled()) continue;
            pressedOnce_.insert(a);
            QPointer<QAction> action(a);
            press(window, where + " (menu)", a, [action] {
                if (action) action->trigger();
            });
        }
    }

    template <class Press>
    void press(QWidget& window, const std::string& where, QObject* control, Press doPress)
    {
        const std::string name = describe(control);
        giveTextToWorkOn(window);
        const std::string before = fingerprint(window);
        const std::set<QWidget*> shownBefore = topLevelsShown();
        doPress();
        ++pressed;
        QApplication::processEvents();
        // Windows the press opened are walked, then closed.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || shownBefore.count(w) || w == &window || qobject_cast<QMenu*>(w)) continue;
            ++opened_;
            if (depth_ < 2 && walked_.insert(w->objectName().toStdString() + w->metaObject()->className()).second)
                walkWindow(*w, w->windowTitle().toStdString());
            w->close();
        }
        if (fingerprint(window) == before && !noEffectHere(control))
            findings.push_back(where + ": " + name + " does nothing");
        if (!window.isVisible() && &window != &main_) window.show(); // a dialog's OK or Close
    }

    // Editing commands have text to work on: an empty editor gets some, all
    // of it selected, and the clipboard holds other text to paste.
    template <class Editor>
    static void giveText(QWidget& window)
    {
        for (Editor* e : window.findChildren<Editor*>()) {
            if (!e->isVisible() || e->isReadOnly()) continue;
            if (e->toPlainText().isEmpty()) e->setPlainText("walk text");
            if (!e->textCursor().hasSelection()) e->selectAll();
        }
    }
    static void giveTextToWorkOn(QWidget& window)
    {
        QApplication::clipboard()->setText("pasted");
        giveText<QPlainTextEdit>(window);
        giveText<QTextEdit>(window);
    }

    // Commands whose effect the walk's state does not show, each with the
    // effect it has.
    static bool noEffectHere(const QObject* control)
    {
        static const std::map<std::string, std::string> documented = {
            // Resets a zoom of the map; the walk has not zoomed it.
            {"Zoom Reset", "app::CorrespondenceDialog"},
            // Copy the map of the map page the copy button opened the menu on;
            // walked from the report page, there is no map to copy.
            {"Copy as bitmap", "app::CorrespondenceDialog"},
            {"Copy as Metafile", "app::CorrespondenceDialog"},
            // Turns the blanks of the selected text into hyphens; the walk's
            // selection is one word by then.
            {"Join words with hyphens", "app::FieldEditor"},
        };
        QString text;
        if (const auto* b = qobject_cast<const QAbstractButton*>(control)) text = b->text();
        if (const auto* a = qobject_cast<const QAction*>(control)) text = a->text();
        const auto it = documented.find(text.toStdString());
        // The window the control belongs to (a menu's is the window it opens over).
        const QObject* o = control;
        while (o && (!o->isWidgetType() || qobject_cast<const QMenu*>(o))) o = o->parent();
        const QWidget* owner = o ? static_cast<const QWidget*>(o)->window() : nullptr;
        return it != documented.end() && owner && owner->inherits(it->second.c_str());
    }

    static bool endsTheProgram(const QAbstractButton* b)
    {
        return b->window()->inherits("app::MainWindow") &&
               (b->objectName() == "closeWithOutputButton" || b->objectName() == "cancelRunButton");
    }

    // No control of the window says that its command is not there.
    void checkTexts(QWidget& window, const std::string& where)
    {
        for (QWidget* w : window.findChildren<QWidget*>()) {
            QString text = w->toolTip();
            if (auto* l = qobject_cast<QLabel*>(w)) text += l->text();
            if (saysNotAvailable(text) && !qobject_cast<QAbstractButton*>(w))
                findings.push_back(where + ": " + describe(w) + " says something is not available");
        }
    }

    std::set<QWidget*> topLevelsShown() const
    {
        std::set<QWidget*> shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) shown.insert(w);
        return shown;
    }

    // What a user could see change: the window's controls and grids and its
    // picture, the windows shown, the questions asked, the files and the clipboard.
    std::string fingerprint(QWidget& window) const
    {
        std::ostringstream out;
        out << prompter_.shown.size() << ' ' << opened_ << ' ' << window.isVisible() << ' '
            << window.windowTitle().toStdString() << '\n';
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) out << w->objectName().toStdString() << ' ';
        for (QWidget* w : window.findChildren<QWidget*>()) {
            out << w->isVisible() << w->isEnabled();
            if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text().toStdString() << b->isChecked();
            if (auto* l = qobject_cast<QLabel*>(w)) out << l->text().toStdString();
            if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->text().toStdString();
            if (auto* e = qobject_cast<QPlainTextEdit*>(w)) out << e->toPlainText().toStdString();
            if (auto* e = qobject_cast<QTextEdit*>(w)) out << e->toPlainText().toStdString();
            if (auto* c = qobject_cast<QComboBox*>(w)) out << c->currentIndex() << c->count();
            if (auto* t = qobject_cast<QTabWidget*>(w)) out << t->currentIndex();
            if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) out << s->text().toStdString();
            if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model()) {
                const QAbstractItemModel* m = v->model();
                out << m->rowCount() << 'x' << m->columnCount() << v->currentIndex().row()
                    << (v->selectionModel() ? v->selectionModel()->selectedIndexes().size() : 0);
                for (int r = 0; r < std::min(m->rowCount(), 40); ++r)
                    for (int c = 0; c < std::min(m->columnCount(), 8); ++c)
                        out << m->index(r, c).data().toString().toStdString() << '|';
            }
            out << '\n';
        }
        const QImage picture = window.grab().toImage();
        out << QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                                                   static_cast<qsizetype>(picture.sizeInBytes())),
                                        QCryptographicHash::Md5)
                   .toHex()
                   .toStdString();
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e;
            out << it->path().string() << ' ' << (it->is_regular_file(e) ? it->file_size(e) : 0) << ' '
                << it->last_write_time(e).time_since_epoch().count() << '\n';
        }
        if (const QMimeData* clip = QApplication::clipboard()->mimeData())
            out << clip->formats().join(",").toStdString() << clip->text().size();
        return out.str();
    }

    MainWindow& main_;
    WalkPrompter& prompter_;
    fs::path folder_;
    QTimer watchdog_;
    int depth_ = 0;
    int opened_ = 0;
    std::set<QObject*> pressedOnce_;
    std::set<std::string> walked_;
};

class CommandWalkTest : public apptest::MainFormTest {};

TEST_F(CommandWalkTest, EveryEnabledCommandOfEveryWindowDoesSomething)
{
    auto owned = std::make_unique<WalkPrompter>();
    WalkPrompter& prompter = *owned;
    struct Restore {
        std::unique_ptr<platform::Prompter> previous;
        ~Restore() { platform::setPrompter(std::move(previous)); }
    } restore{platform::setPrompter(std::move(owned))};

    // A dictionary with categories and an exclusion list, so that every
    // command of the Dictionaries page has something to work on.
    const fs::path folder = table.parent_path();
    apptest::writeFile(folder / "SURVEY.CAT", "MEAL\r\n\tFOOD (1)\r\n\tWINE (1)\r\nSERVICE\r\n\tSTAFF (1)\r\n");
    apptest::writeFile(folder / "SURVEY.EXC", "THE\r\nWAS\r\n");
    apptest::writeFile(folder / "SURVEY.OPT", "[Lexitrak]\r\nCategory List=" + (folder / "SURVEY.CAT").string() +
                                                  "\r\nExclusion List=" + (folder / "SURVEY.EXC").string() + "\r\n");
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.show();
    f.dictionariesPage().tree().SetSelectedItem(1);

    CommandWalk walk(f, prompter, root);
    walk.walkMain();
    // The walk reached the dialogs and windows behind the pages: the tools of
    // the Dictionaries page, the editors, the case filter, the crosstab's
    // charts and analyses, export.
    EXPECT_GT(walk.pressed, 150);
    EXPECT_GE(walk.windowsWalked(), 12u);

    // Close and Cancel end the program: each is pressed last, on a window of its own.
    for (const char* name : {"closeWithOutputButton", "cancelRunButton"}) {
        MainWindow& last = startFromHost();
        haltCode = -1;
        auto* button = last.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        EXPECT_NE(haltCode, -1) << name;
    }
    for (const std::string& finding : walk.findings) ADD_FAILURE() << finding;
}

TEST_F(CommandWalkTest, EveryWindowsMnemonicsAreUnique)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    f.show();
    apptest::control<QCheckBox>(f.optionsPage(), "CrossInfo")->setChecked(false);
    // The Dictionaries page can be reached with a key of its own.
    EXPECT_FALSE(QKeySequence::mnemonic(f.Notebook->tabText(0)).isEmpty());
    expectUniqueMnemonicsOnEveryPage(f, "main window");
    for (QDialog* form : forms.all()) {
        form->show();
        QApplication::processEvents();
        expectUniqueMnemonicsOnEveryPage(*form, form->objectName().toStdString());
        form->hide();
    }
}

} // namespace
