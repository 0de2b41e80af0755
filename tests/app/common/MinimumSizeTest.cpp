// Windows made as small as they allow: the part the user works in (a chart, a
// map, a list, a text) keeps a size to read and use, and no button or label
// is squeezed below the room its caption needs.
#include "analysis/CrosstabMatrix.h"
#include "app/cluster/DendrogramWindow.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/DragDictDialog.h"
#include "app/dictionary/OverlapList.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/multivariate/CorrespondenceDialog.h"
#include "app/output/ReportWindow.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartScatter2D.h"
#include "widgets/CheckOutlineControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

#include <functional>

using app::MainWindow;

namespace {

using apptest::MainFormTest;

struct Content {
    const char* what;
    std::function<QWidget*(QWidget& window)> widget;
    QSize least; // the smallest size at which it is still of use
};

struct WindowCase {
    const char* name;
    std::function<QWidget*(MainWindow&, const app::ProgramForms&)> window;
    int page; // the tab to show first (-1: the window's own)
    std::vector<Content> contents;
};

template <class W>
W& as(QWidget& w)
{
    return dynamic_cast<W&>(w);
}

// Shows the page without running what choosing it does (no clustering or
// scaling is wanted here, only the page laid out).
void showPage(QWidget& window, int page)
{
    if (page < 0) return;
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const QSignalBlocker quiet(tabs);
    tabs->setCurrentIndex(page);
}

// Every button and label a layout places has at least the width its caption asks for.
void expectNothingSqueezed(QWidget& window, const std::string& name)
{
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)))
            continue;
        if (!w->parentWidget()->layout()) continue; // placed and sized by hand
        const QString caption = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                                                                  : qobject_cast<QLabel*>(w)->text();
        if (caption.isEmpty()) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << ": \"" << caption.toStdString() << "\" cut";
    }
}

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

TEST_F(MainFormTest, AtTheirMinimumSizeTheWindowsKeepTheirContentUsable)
{
    platform::ScopedScriptedPrompter prompter;
    MainWindow& f = startFromHost();
    const app::ProgramForms forms(f);
    const analysis::CrosstabMatrix table = smokingTable();
    std::unique_ptr<QDialog> report;
    std::unique_ptr<app::CorrespondenceDialog> correspondence;

    const auto form = [](const char* name) {
        return [name](MainWindow&, const app::ProgramForms& all) -> QWidget* { return all.find(name); };
    };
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
        QWidget* window = c.window(f, forms);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        showPage(*window, c.page);
        window->resize(1, 1); // as small as the window lets itself be made
        QApplication::processEvents();
        EXPECT_GT(window->minimumWidth(), 1);
        for (const Content& part : c.contents) {
            const QWidget* w = part.widget(*window);
            ASSERT_NE(w, nullptr) << part.what;
            EXPECT_GE(w->width(), part.least.width()) << part.what;
            EXPECT_GE(w->height(), part.least.height()) << part.what;
        }
        expectNothingSqueezed(*window, c.name);
        window->hide();
    }
}

} // namespace
