// One case of 5 MB in a memo (and a small case beside it) in the main window:
// a click on a row of the KWIC list of a frequent word (about 40,000 rows in
// that case) until the record text under the list is painted at the row's
// occurrence, within the case shown and from another case (target: under
// 100 ms); and the text editor opened on the case until its memo is painted
// (target: under 1 s). "longest_step_ms" is the longest time the window's
// event loop was held at once while the editor finished its work afterwards.
#include "bench/common/QtBench.h"

#include "app/editor/FieldEditor.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/KwicPage.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;

constexpr int kKwicPage = 4;
constexpr int kFrequenciesPage = 2;

// About 5 MB of English-like text in paragraphs of about 600 bytes; "the"
// is about one word in twenty.
std::string bigText()
{
    static const char* common[] = {"the",  "of", "and", "to", "in",  "a",  "is",   "that", "for", "it",  "as",   "was",
                                   "with", "be", "by",  "on", "not", "he", "this", "are",  "or",  "his", "from", "at"};
    std::mt19937 rng(5);
    std::vector<std::string> rare;
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        const int n = 3 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) w += static_cast<char>('a' + rng() % 26);
        rare.push_back(w);
    }
    std::string text, paragraph;
    text.reserve(5'100'000);
    while (text.size() < 5'000'000) {
        const unsigned r = rng() % 100;
        if (r < 5) paragraph += "the";
        else if (r < 40) paragraph += common[1 + rng() % 23];
        else paragraph += rare[rng() % rare.size()];
        paragraph += rng() % 15 == 0 ? ". " : " ";
        if (paragraph.size() > 600) {
            paragraph.back() = '.';
            text += paragraph + "\r\n";
            paragraph.clear();
        }
    }
    return text;
}

// The main window on BIG.DBF: case 1 the big text, case 2 a short one; the
// dictionary of the frequent words chosen; the KWIC list of ARTICLE (THE)
// shown with the record text under it.
struct Window {
    platform::ScopedScriptedPrompter prompter;
    engine::RunControl run;
    std::unique_ptr<engine::Settings> settings;
    std::unique_ptr<MainWindow> form;
    widgets::StringGrid* grid = nullptr;
    QPlainTextEdit* recordText = nullptr;
    int bigRows = 0; // rows 0 .. bigRows - 1 are the big case's (by case number)

    Window()
    {
        const fs::path folder = platform::folders::tempFolder() / "bigtext";
        const fs::path table = folder / "BIG.DBF";
        fs::create_directories(folder / "win");
        if (!fs::exists(table)) {
            platform::DbfTable::create(table, {{"TEXT", 'M', 10, 0}});
            platform::DbfTable t;
            t.open(table);
            t.append();
            t.setText("TEXT", bigText());
            t.append();
            t.setText("TEXT", "Only the one short answer.");
            t.post();
        }
        // A dictionary of the frequent words: ARTICLE (THE) and COMMON (the others).
        std::string cat = "ARTICLE\r\n\tTHE (1)\r\nCOMMON\r\n";
        for (const char* w : {"OF", "AND", "TO", "IN", "IS", "THAT", "FOR", "WITH", "THIS", "FROM"})
            cat += std::string("\t") + w + " (1)\r\n";
        std::ofstream(folder / "BIG.CAT", std::ios::binary) << cat;
        std::ofstream(folder / "BIG.OPT", std::ios::binary)
            << "[Lexitrak]\r\nCategory List=" << (folder / "BIG.CAT").string() << "\r\nCustom Colors=1\r\n";
        setenv("LEXITRAK_WINDIR", (folder / "win").c_str(), 1);
        settings = std::make_unique<engine::Settings>(folder);
        form = std::make_unique<MainWindow>(session::CommandLine{{table.string(), "TEXT"}}, *settings, run);
        form->onHalt = [](int) {};
        form->FormActivate();
        form->resize(1000, 700);
        form->show();
        form->findChild<QCheckBox*>("ViewText")->setChecked(true);
        form->Notebook->setCurrentIndex(kFrequenciesPage); // counts
        form->Notebook->setCurrentIndex(kKwicPage);
        form->Kwic->ShowKeyword("ARTICLE", engine::KwicChoice::Included);
        grid = form->findChild<widgets::StringGrid*>("KwicGrid");
        recordText = form->findChild<QPlainTextEdit*>("KwicMemo");
        const QAbstractItemModel* m = grid->model();
        while (bigRows < m->rowCount() && m->index(bigRows, 0).data().toString() == "1") ++bigRows;
        QApplication::processEvents();
    }

    // Chooses a row and paints the record text.
    void click(int row)
    {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QApplication::processEvents();
        benchmark::DoNotOptimize(recordText->viewport()->grab());
    }
};

// Made by the first benchmark that needs it, closed before the application object.
std::unique_ptr<Window> theWindow;

Window& window()
{
    if (!theWindow) theWindow = std::make_unique<Window>();
    return *theWindow;
}

// Rows of the big case one after the other, scattered over its text.
void KwicClickInTheCaseShown(benchmark::State& state)
{
    Window& w = window();
    w.click(0);
    int step = 1;
    for (auto _ : state) w.click((step++ * 7919) % w.bigRows);
    state.counters["rows"] = w.bigRows;
}
BENCHMARK(KwicClickInTheCaseShown)->Unit(benchmark::kMillisecond)->Iterations(5);

// A row of the big case after a row of the small one.
void KwicClickFromAnotherCase(benchmark::State& state)
{
    Window& w = window();
    int step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.click(w.bigRows); // the small case
        state.ResumeTiming();
        w.click((step++ * 7919) % w.bigRows);
    }
}
BENCHMARK(KwicClickFromAnotherCase)->Unit(benchmark::kMillisecond)->Iterations(3);

// A row of the big case as the first one shown after a search.
void KwicClickAfterASearch(benchmark::State& state)
{
    Window& w = window();
    int step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.form->Kwic->GetKwicClick();
        QApplication::processEvents();
        state.ResumeTiming();
        w.click((step++ * 7919) % w.bigRows);
    }
}
BENCHMARK(KwicClickAfterASearch)->Unit(benchmark::kMillisecond)->Iterations(3);

// The editor opened from a row of the big case, until its memo is painted;
// then the longest hold of the event loop while it finishes in the background.
void EditorOpen(benchmark::State& state)
{
    Window& w = window();
    w.click(w.bigRows / 2);
    qint64 longest = 0;
    for (auto _ : state) {
        w.prompter->dialogs.push_back([&](QDialog& d) {
            auto& editor = dynamic_cast<app::FieldEditor&>(d);
            editor.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(editor.findChild<QPlainTextEdit*>("Fmemo")->viewport()->grab());
            state.PauseTiming();
            QElapsedTimer total;
            total.start();
            while (total.elapsed() < 3000) {
                QElapsedTimer step;
                step.start();
                QApplication::processEvents();
                longest = std::max(longest, step.elapsed());
            }
            state.ResumeTiming();
            return 2;
        });
        w.form->editRecord();
    }
    state.counters["longest_step_ms"] = static_cast<double>(longest);
}
BENCHMARK(EditorOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
