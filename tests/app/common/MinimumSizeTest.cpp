// Windows made as small as they allow: the part the user works in (a chart, a
// map, a list, a text) keeps a size to read and use, and no button or label
// is squeezed below the room its caption needs.
#include "analysis/CrosstabMatrix.h"
#include "app/charts/ChartSeriesEditor.h"
#include "app/charts/ChartWindowOptions.h"
#include "app/cluster/DendrogramWindow.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/DragDictDialog.h"
#include "app/dictionary/OverlapList.h"
#include "app/editor/DataEditDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/multivariate/CorrespondenceDialog.h"
#include "app/multivariate/DiscriminantDialog.h"
#include "app/output/ReportWindow.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "widgets/ChartBars.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartScatter2D.h"
#include "widgets/CheckOutlineControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <functional>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

// One part of a window that must stay usable: `widget` finds it in the window under test (usually
// by object name, and it may return null), and `least` is the size it must still have after the
// window has been resized to 1 x 1.
struct Content {
    const char* what;
    std::function<QWidget*(QWidget& window)> widget;
    QSize least; // the smallest size at which it is still of use
};

struct WindowCase {
    const char* name;
    std::function<QWidget*(MainWindow&, const app::ProgramForms&)> window;
    // Passed to showPage. The -1 leaves the tabs as the window set them; any other value is an
    // index into the window's first QTabWidget.
    int page; // the tab to show first (-1: the window's own)
    std::vector<Content> contents;
};

// Because this is the reference form of dynamic_cast, a widget of another type throws
// std::bad_cast instead of giving a null pointer.
template <class W>
W& as(QWidget& w)
{
    return dynamic_cast<W&>(w);
}

// Shows the page without running what choosing it does (no clustering or
// scaling is wanted here, only the page laid out).
void showPage(QWidget& window, int page)
{
    // A negative page keeps whatever page the window already shows, so windows without tabs need
    // no QTabWidget.
    if (page < 0) return;
    auto* tabs = window.findChild<QTabWidget*>();
    // A fatal assertion inside a void helper ends only this helper. The calling test records the
    // failure and goes on.
    ASSERT_NE(tabs, nullptr);
    // While the blocker lives, the tab set emits no signals, so no slot connected to a page change
    // runs. The blocking ends when the function returns.
    const QSignalBlocker quiet(tabs);
    tabs->setCurrentIndex(page);
}

// The room a line edit leaves for its text: its frame and inner margins aside.
int textRoom(const QLineEdit& edit)
{
    // The margins set on the line edit take room from its text as well as from its frame.
    const QMargins m = edit.textMargins();
    // A line edit without a frame loses no frame width. Otherwise the style's default frame width
    // is taken once for each side.
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    // A fixed 4 pixels is also taken off. Example: width 100, frame 2, margins 0 gives 100 - 4 - 4
    // = 92 pixels for the text.
    return edit.width() - 2 * frame - 4 - m.left() - m.right();
}

// Whether a line of a text block starts inside a word.
bool breaksAWord(const QTextBlock& block)
{
    // A block that has not been laid out has no layout, and it counts as unbroken.
    const QTextLayout* layout = block.layout();
    if (!layout) return false;
    const QString text = block.text();
    for (int i = 1; i < layout->lineCount(); ++i) {
        const int at = layout->lineAt(i).textStart();
        // Example: "staff" wrapped as "sta|ff" gives textStart 3, where text[2] 'a' and text[3]
        // 'f' are both letters, so the result is true. A wrap just after a space fails the first
        // test.
        if (at > 0 && at < text.size() && text[at - 1].isLetterOrNumber() && text[at].isLetterOrNumber()) return true;
    }
    return false;
}

bool breaksAWord(const QTextDocument& document)
{
    // At most 200 blocks are checked, which keeps long documents quick. A broken word further down
    // is not seen.
    int blocks = 0;
    for (QTextBlock b = document.begin(); b.isValid() && blocks < 200; b = b.next(), ++blocks)
        if (breaksAWord(b)) return true;
    return false;
}

// Every text a control shows is whole: a button's or a label's caption, a
// wrapped explanation's lines, the value in a spin box or a choice list, the
// short names in a list (a keyword, a series), the words of a text; and no
// control a layout places is squeezed to nothing.
void expectNothingCut(QWidget& window, const std::string& name)
{
    // findChildren searches the whole tree, so controls inside nested panels and inactive tab
    // pages are found too. Hidden ones are skipped here.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Top-level children such as owned dialogs are windows of their own, so they are checked
        // on their own and not as part of this window.
        if (!w->isVisible() || w->isWindow()) continue;
        // A widget placed by hand has no parent layout. The squeeze and caption checks below apply
        // only to widgets a layout sizes.
        const bool laidOut = w->parentWidget()->layout() != nullptr;
        const std::string what = name + ": " + w->metaObject()->className() + " " + w->objectName().toStdString();
        // A widget with a zero or invalid size hint may collapse legitimately, so only widgets
        // that ask for room must keep a positive size.
        if (laidOut && w->sizeHint().width() > 0 && w->sizeHint().height() > 0) {
            EXPECT_TRUE(w->width() > 0 && w->height() > 0) << what << " squeezed to nothing";
        }
        // A wrapped label is checked by the height its lines need at its current width, not by its
        // caption width. It then skips the caption check below, since wrapping lets it be
        // narrower.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap() && !label->text().isEmpty()) {
            if (laidOut) {
                // Example: a label 120 wide whose text needs three lines at that width must be at
                // least as high as those three lines. If it is lower, its last lines are clipped.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << what << ": lines of \"" << label->text().toStdString() << "\" cut";
            }
            continue;
        }
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
            if (!laidOut) continue; // placed and sized by hand
            // Both casts have already been shown to match one of the two types, so exactly one
            // branch gives the caption.
            const QString caption = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                                      : qobject_cast<QLabel*>(w)->text();
            if (caption.isEmpty()) continue;
            // minimumSizeHint is the width the caption needs. If a layout hands the control less,
            // the caption is cut.
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << what << ": \"" << caption.toStdString() << "\" cut";
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            // The value of a spin box is shown in the spin box's own inner QLineEdit. That edit is
            // measured here, and the plain line-edit branch below skips it.
            const QLineEdit* edit = spin->findChild<QLineEdit*>();
            if (edit && !edit->text().isEmpty()) {
                // The pixel width of the text, in the edit's own font, must fit the room textRoom
                // leaves.
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), textRoom(*edit))
                    << what << ": \"" << edit->text().toStdString() << "\" cut";
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(w);
                   edit && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                   !qobject_cast<QComboBox*>(w->parentWidget()) && !edit->text().isEmpty()) {
            // A value (a number, a short name): whole; a long text (a path) may scroll.
            if (edit->text().size() <= 12) {
                // Only texts of at most 12 characters are checked. Example: "-438.9" must fit, but
                // a long path may scroll.
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), textRoom(*edit))
                    << what << ": \"" << edit->text().toStdString() << "\" cut";
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->currentText().isEmpty()) {
            // The option is filled the way the combo box paints itself, so the style returns the
            // same edit-field rectangle the user sees.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            // The edit field excludes the arrow button, which is why the current text is measured
            // against this field and not against the whole combo box.
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            // The choices of a list of names (short): whole; a long text (a path) may be cut.
            if (combo->currentText().size() <= 24) {
                // Only current texts of at most 24 characters are checked.
                EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->currentText()), field.width())
                    << what << ": \"" << combo->currentText().toStdString() << "\" cut";
            }
        } else if (auto* list = qobject_cast<QListWidget*>(w); list && !list->wordWrap()) {
            // The view option copies the viewport's state and the list's font, so the delegate's
            // size hint matches how the items are drawn.
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            option.font = list->font();
            // An invalid icon size falls back to 16 x 16 for the decoration.
            option.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(16, 16);
            for (int i = 0; i < list->count(); ++i) {
                const QListWidgetItem* item = list->item(i);
                // Hidden items and texts over 20 characters are skipped. Only short names such as
                // keywords or series titles must fit.
                if (item->isHidden() || item->text().size() > 20) continue;
                const QModelIndex index = list->model()->index(i, 0);
                // Each item is measured through the list's own delegate at its model index, so any
                // icon or padding the delegate adds is counted.
                EXPECT_LE(list->itemDelegate()->sizeHint(option, index).width(), list->viewport()->width())
                    << what << ": \"" << item->text().toStdString() << "\" cut";
            }
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
            // QPlainTextEdit and QTextEdit are separate classes, so each reaches exactly one of
            // these two branches.
            EXPECT_FALSE(breaksAWord(*plain->document())) << what << ": a word broken across lines";
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            EXPECT_FALSE(breaksAWord(*rich->document())) << what << ": a word broken across lines";
        }
    }
}

// Every page of every tab set of the window in turn (without running what
// choosing a page does), each at the window's least size.
void expectEveryPageWhole(QWidget& window, const std::string& name)
{
    // The window is shown and events are processed so its layouts run before it is resized.
    window.show();
    QApplication::processEvents();
    // QWidget::resize never goes below the minimum size, so 1 x 1 ends up at the least size the
    // window allows.
    window.resize(1, 1);
    QApplication::processEvents();
    expectNothingCut(window, name);
    // Nested tab sets are found as well. The current page is saved first so it can be restored
    // afterwards.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int t = 0; t < tabs->count(); ++t) {
            // Hidden tabs are skipped. A tab set that is not visible is skipped as well, for
            // example when it sits on a page of an outer tab set that is not shown at that moment.
            if (!tabs->isTabVisible(t) || !tabs->isVisible()) continue;
            {
                // The inner scope ends the signal blocking before events are processed.
                const QSignalBlocker quiet(tabs);
                tabs->setCurrentIndex(t);
            }
            QApplication::processEvents();
            // The window is made small again for each page, because the page just shown may need
            // more room than the last one.
            window.resize(1, 1);
            QApplication::processEvents();
            expectNothingCut(window, name + " page " + tabs->tabText(t).toStdString());
        }
        // The saved page is restored, again without running what choosing it does.
        const QSignalBlocker quiet(tabs);
        tabs->setCurrentIndex(shown);
    }
    // The window is hidden so the next window is laid out alone.
    window.hide();
}

// A 5 x 4 table of counts. The row labels are SM to SC and the column values "1" to "4". Cells are
// added with indices starting at 1: cells[i][j] goes to row i + 1, column j + 1.
analysis::CrosstabMatrix smokingTable()
{
    const std::vector<std::vector<double>> cells = {
        {4, 2, 3, 2}, {4, 3, 7, 4}, {25, 10, 12, 4}, {18, 24, 33, 13}, {10, 6, 7, 2}};
    std::vector<analysis::ColumnValue> columns;
    for (int j = 1; j <= 4; ++j) columns.push_back(analysis::makeColumnValue(std::to_string(j)));
    analysis::CrosstabMatrix table({"SM", "JM", "SE", "JE", "SC"}, columns, analysis::CrosstabMatrix::Storage::Dense);
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = 0; j < cells[i].size(); ++j)
            table.add(static_cast<int>(i + 1), static_cast<int>(j + 1), cells[i][j]);
    return table;
}

// For each case, the window is found or made, the page is chosen, and the window is resized to 1 x
// 1. Then its named parts are measured, and everything it shows is checked to be whole.
TEST_F(MainFormTest, AtTheirMinimumSizeTheWindowsKeepTheirContentUsable)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    const analysis::CrosstabMatrix table = smokingTable();
    // Declared outside the case table, so windows made by its lambdas live until the end of the
    // test, beyond the loop step that made them.
    std::unique_ptr<QDialog> report;
    std::unique_ptr<app::CorrespondenceDialog> correspondence;

    // Looks up a form the program already has, by object name. A null result stops the test at the
    // assertion in the loop.
    const auto form = [](const char* name) {
        return [name](MainWindow&, const app::ProgramForms& all) -> QWidget* { return all.find(name); };
    };
    // Made on first use only, so the 2D and 3D cases share one dialog, first shown on page 0 and
    // then on page 1.
    const auto correspondenceDialog = [&](MainWindow&, const app::ProgramForms&) -> QWidget* {
        if (!correspondence)
            correspondence = std::make_unique<app::CorrespondenceDialog>(
                table, std::vector<std::string>{"None", "Light", "Medium", "Heavy"});
        return correspondence.get();
    };
    using app::DendrogramWindow;
    const WindowCase cases[] = {
        {"chart",
         form("GraphDlg"),
         -1,
         {{"chart", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("BarChart"); }, {400, 300}}}},
        {"2D concept map",
         form("Dendrogram"),
         DendrogramWindow::Map2DPage,
         {{"map", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("map2D"); }, {300, 220}}}},
        {"3D concept map",
         form("Dendrogram"),
         DendrogramWindow::Map3DPage,
         {{"map", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("map3D"); }, {300, 220}}}},
        {"clustering options", form("Dendrogram"), DendrogramWindow::OptionsPage, {}},
        {"drag-and-drop editor",
         form("DragDictDlg"),
         -1,
         {{"categories", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("AllCat"); }, {160, 180}},
          {"words", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("WGrid"); }, {260, 180}}}},
        {"definitions",
         form("DefWindow"),
         -1,
         {{"words", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("WordList"); }, {100, 100}},
          {"senses", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("Definition"); }, {220, 100}}}},
        {"overlaps",
         form("OverlapDlg"),
         -1,
         {{"list", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("overlapText"); }, {220, 140}}}},
        {"report",
         [&](MainWindow& main, const app::ProgramForms&) -> QWidget* {
             // Each call replaces the report made before it. The report belongs to the test and
             // not to the main window's forms.
             report = std::make_unique<ReportWindow>(&main);
             return report.get();
         },
         -1,
         {{"text", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("RtfMemo"); }, {300, 150}}}},
        {"correspondence 2D map",
         correspondenceDialog,
         0,
         {{"map", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("map2D"); }, {300, 220}}}},
        {"correspondence 3D map",
         correspondenceDialog,
         1,
         {{"map", [](QWidget& w) -> QWidget* { return w.findChild<QWidget*>("map3D"); }, {300, 220}}}},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fatal assertion in the test body ends the whole test at the first window that cannot
        // be found.
        QWidget* window = c.window(f, forms);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        showPage(*window, c.page);
        // The page is chosen before the resize, so the minimum that applies is the one for the
        // page under test.
        window->resize(1, 1); // as small as the window lets itself be made
        QApplication::processEvents();
        // A minimum width of 1 would mean the window let itself be made 1 pixel wide, so the parts
        // checked below would be measured in a window with no minimum of its own.
        EXPECT_GT(window->minimumWidth(), 1);
        for (const Content& part : c.contents) {
            // A missing part stops the test, and part.what names it.
            const QWidget* w = part.widget(*window);
            ASSERT_NE(w, nullptr) << part.what;
            EXPECT_GE(w->width(), part.least.width()) << part.what;
            EXPECT_GE(w->height(), part.least.height()) << part.what;
        }
        // The captions and texts are also checked at this least size, named by the case.
        expectNothingCut(*window, c.name);
        window->hide();
    }
}

// Every window of the program, each of its pages, made as small as it lets
// itself be: no caption, value, name or word is cut.
TEST_F(MainFormTest, EveryWindowAndEveryPageOfItKeepsItsTextsWholeAtItsLeastSize)
{
    // The scripted prompter stays in place for the whole test. No answers are scripted here.
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);

    f.show();
    // The main window's pages are switched with signals on, unlike the dialogs' tab sets. Each
    // page is checked at the least size the window allows while that page is shown.
    for (int page = 0; page < f.Notebook->count(); ++page) {
        f.Notebook->setCurrentIndex(page);
        QApplication::processEvents();
        f.resize(1, 1);
        QApplication::processEvents();
        expectNothingCut(f, "main window page " + f.Notebook->tabText(page).toStdString());
    }
    // Goes back to the first page so the forms below start from the main window's usual state.
    f.Notebook->setCurrentIndex(0);

    // Every form the program keeps is checked, with each page of each of its tab sets.
    for (QDialog* form : forms.all()) expectEveryPageWhole(*form, form->objectName().toStdString());
    for (const app::DialogSpec& entry : app::mainWindowDialogs()) {
        // Each listed dialog is made from the main window, checked, and then destroyed at the end
        // of its loop step.
        std::unique_ptr<QDialog> dialog = entry.make(f);
        expectEveryPageWhole(*dialog, entry.name);
    }

    // The windows made for one piece of work, and the forms in their other modes.
    const analysis::CrosstabMatrix table = smokingTable();
    // Four column labels, one for each column of smokingTable.
    app::CorrespondenceDialog correspondence(table, {"None", "Light", "Medium", "Heavy"});
    expectEveryPageWhole(correspondence, "correspondence");
    app::DiscriminantSource source;
    source.groupingVariable = "GROUP";
    // Twelve cases in groups c % 3 + 1, so four to a group. Example: c = 5 is in group 3 with
    // values 1.0, 1.0, 0.25 and 0.5 at positions 0 to 3.
    source.build = [] {
        analysis::DiscriminantCases cases({"CHARACTER", "PERSONALITY", "RESPONSIBILITY", "LOVE"});
        for (int c = 0; c < 12; ++c)
            cases.addCase(c % 3 + 1, {{0, c % 2 * 1.0}, {1, c % 3 * 0.5}, {2, c % 4 * 0.25}, {3, c * 0.1}});
        return cases;
    };
    app::DiscriminantDialog discriminant(source);
    expectEveryPageWhole(discriminant, "discriminant");
    ReportWindow report(&f);
    // A report with one line, so its text edit has a document whose word breaks can be checked.
    report.AppendText("A line of the report", 0);
    expectEveryPageWhole(report, "report");
    // Three series of one point each, all at 0.5, 0.5. The map is only the source of the series
    // editor made below.
    widgets::chart::ChartScatter2D map;
    for (const char* title : {"Keyword", "Category", "Groups"}) {
        platform::chart::Series series;
        series.title = title;
        series.add(0.5, 0.5, title);
        map.seriesList.push_back(series);
    }
    widgets::chart::ChartBars bars;
    // A fixed axis from -438.9 to 438.9 in steps of 43.89, which is 20 steps, instead of an
    // automatic one.
    bars.leftAxis.automatic = false;
    bars.leftAxis.minimum = -438.9;
    bars.leftAxis.maximum = 438.9;
    bars.leftAxis.increment = 43.89;
    app::ChartWindowOptions chartOptions(bars, {true, true});
    expectEveryPageWhole(chartOptions, "chart options");
    app::ChartSeriesEditor seriesEditor(map, &f);
    expectEveryPageWhole(seriesEditor, "map series");
    // The data editing form must exist among the program's forms. It is put into the mode named by
    // its label before it is checked.
    auto* dataEdit = dynamic_cast<app::DataEditDialog*>(forms.find("DataEdit"));
    ASSERT_NE(dataEdit, nullptr);
    dataEdit->prepareText("NOTE", "{\\rtf1 A rich text with {\\b bold} words}", true);
    expectEveryPageWhole(*dataEdit, "rich data editing");
    app::DefinitionsWindow* definitions = forms.definitionsWindow();
    ASSERT_NE(definitions, nullptr);
    // A long category explanation, so a wrapped label or text must keep its words whole.
    definitions->showCategory("SERVICE", "Interdisciplinary responsibilities of the staff at the counter");
    expectEveryPageWhole(*definitions, "category definition");
    // Closes the main window.
    f.close();
}

// A chart of many series: at the chart window's least size every series keeps
// its entry in the legend and the plot keeps room to be read.
TEST_F(MainFormTest, AChartOfManySeriesKeepsItsPlotAndEveryLegendEntryAtItsLeastSize)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    QWidget* window = forms.find("GraphDlg");
    ASSERT_NE(window, nullptr);
    // The chart is looked up with apptest::control, so a missing or mistyped "BarChart" fails the
    // test with its name instead of giving a null pointer.
    auto* chart = apptest::control<widgets::chart::ChartBars>(*window, "BarChart");
    // Two cases: a short legend, and one of 43 entries whose rows need far more height.
    for (const int count : {3, 43}) {
        SCOPED_TRACE(count);
        chart->seriesList.clear();
        for (int k = 0; k < count; ++k) {
            platform::chart::Series series;
            series.title = QStringLiteral("Keyword %1").arg(k + 1);
            // Four points per series, valued (k + c) % 7. Example: k = 5, c = 3 gives 1.
            for (int c = 0; c < 4; ++c) series.add(c, (k + c) % 7, QStringLiteral("Case %1").arg(c + 1));
            chart->seriesList.push_back(series);
        }
        window->show();
        // The chart is redrawn so it can work out its legend and plot from the new series before
        // the window is measured.
        chart->update();
        QApplication::processEvents();
        window->resize(1, 1);
        QApplication::processEvents();
        // Resizing a second time, after events, applies any minimum that changed while the first
        // resize was laid out.
        window->resize(1, 1);
        QApplication::processEvents();
        // The chart's own account of what it fits: the number of series, how many of them have a
        // legend row, and the plot height.
        const widgets::chart::ChartBars::Share share = chart->share();
        EXPECT_EQ(share.series, count);
        EXPECT_EQ(share.inLegend, count) << "legend rows cut at " << chart->width() << " x " << chart->height();
        EXPECT_GE(share.plotHeight, 150);
        EXPECT_GE(chart->width(), 400);
        window->hide();
    }
    // The series are emptied so the chart is left without the test's data.
    chart->seriesList.clear();
}

} // namespace
