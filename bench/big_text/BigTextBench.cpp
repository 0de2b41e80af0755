// Big cases in the main window, at 5 MB and at 20 MB a case (the argument):
// three big cases in a memo and a small case after them. A click on a row of
// the KWIC list of a frequent word (about 40,000 rows in a 5 MB case) until
// the record text under the list is painted at the row's occurrence: within
// the case shown, from another case, as the first click after a search, on
// the three big cases in turn, and on a big case whose text is not kept
// (the table changed since it was shown) — target: every click under
// 100 ms. Then the text editor opened on a big case until its memo is
// painted (target: under 1 s); "longest_step_ms" is the longest time the
// window's event loop was held at once while the editor finished its work
// afterwards.
//
// Memory: "peak_bytes_per_byte" is the growth of the process's peak
// resident memory while a big case's text is read and shown (or the editor
// opened on it), over the bytes of that text (target: under 5); the memory
// freed before is given back to the system first, so that the growth is
// what the step takes.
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

#include <malloc.h>

#include <algorithm>
#include <array>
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
constexpr int kBigCases = 3;

// About `bytes` of English-like text in paragraphs of about 600 bytes; "the"
// is about one word in twenty.
std::string bigText(std::size_t bytes, unsigned seed)
{
    static const char* common[] = {"the",  "of", "and", "to", "in",  "a",  "is",   "that", "for", "it",  "as",   "was",
                                   "with", "be", "by",  "on", "not", "he", "this", "are",  "or",  "his", "from", "at"};
    std::mt19937 rng(seed);
    std::vector<std::string> rare;
    for (int i = 0; i < 5000; ++i) {
        std::string w;
        const int n = 3 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n; ++k) w += static_cast<char>('a' + rng() % 26);
        rare.push_back(w);
    }
    std::string text, paragraph;
    text.reserve(bytes + 1000);
    while (text.size() < bytes) {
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

// The process's resident memory and its peak, in bytes.
std::array<double, 2> residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::array<double, 2> r{0, 0};
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) r[0] = std::stod(line.substr(6)) * 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) r[1] = std::stod(line.substr(6)) * 1024.0;
    }
    return r;
}

// Starts the peak over from the memory the process holds now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The main window on BIG<mb>.DBF: cases 1-3 big texts, case 4 a short one;
// the dictionary of the frequent words chosen; the KWIC list of ARTICLE
// (THE) shown with the record text under it.
struct Window {
    int megabytes = 0;
    platform::ScopedScriptedPrompter prompter;
    engine::RunControl run;
    std::unique_ptr<engine::Settings> settings;
    std::unique_ptr<MainWindow> form;
    widgets::StringGrid* grid = nullptr;
    QPlainTextEdit* recordText = nullptr;
    std::array<int, kBigCases + 1> firstRow{}; // the first row of each case (by case number), and the end
    std::size_t caseBytes = 0;

    explicit Window(int mb) : megabytes(mb)
    {
        const fs::path folder = platform::folders::tempFolder() / ("bigtext" + std::to_string(mb));
        const fs::path table = folder / "BIG.DBF";
        fs::create_directories(folder / "win");
        if (!fs::exists(table)) {
            platform::DbfTable::create(table, {{"TEXT", 'M', 10, 0}});
            platform::DbfTable t;
            t.open(table);
            for (int c = 0; c < kBigCases; ++c) {
                t.append();
                t.setText("TEXT", bigText(static_cast<std::size_t>(mb) << 20, 5 + c));
            }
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
        int row = 0;
        for (int c = 0; c < kBigCases; ++c) {
            firstRow[static_cast<std::size_t>(c)] = row;
            while (row < m->rowCount() && m->index(row, 0).data().toString() == QString::number(c + 1)) ++row;
        }
        firstRow[kBigCases] = row;
        form->table()->go(1);
        caseBytes = form->table()->text(0).size();
        QApplication::processEvents();
    }

    // Row `k` (scattered) of big case `c` (from 0).
    int rowOf(int c, int k) const
    {
        const int first = firstRow[static_cast<std::size_t>(c)];
        const int rows = firstRow[static_cast<std::size_t>(c) + 1] - first;
        return first + (k * 7919) % rows;
    }
    int smallRow() const { return firstRow[kBigCases]; }

    // Chooses a row and paints the record text.
    void click(int row)
    {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QApplication::processEvents();
        benchmark::DoNotOptimize(recordText->viewport()->grab());
    }

    // The table changes (the small case is written again as it is): no
    // text read before is kept.
    void touchTable()
    {
        platform::DbfTable& t = *form->table();
        t.go(kBigCases + 1);
        t.edit();
        t.post();
    }
};

// One window at a time, made by the first benchmark that needs its size,
// closed before the application object.
std::unique_ptr<Window> theWindow;

Window& window(const benchmark::State& state)
{
    const int mb = static_cast<int>(state.range(0));
    if (!theWindow || theWindow->megabytes != mb) {
        theWindow.reset();
        theWindow = std::make_unique<Window>(mb);
    }
    return *theWindow;
}

// Rows of a big case one after the other, scattered over its text.
void KwicClickInTheCaseShown(benchmark::State& state)
{
    Window& w = window(state);
    w.click(w.rowOf(0, 0));
    int step = 1;
    for (auto _ : state) w.click(w.rowOf(0, step++));
    state.counters["rows"] = w.firstRow[1];
}

// A row of a big case after a row of the small one.
void KwicClickFromAnotherCase(benchmark::State& state)
{
    Window& w = window(state);
    int step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.click(w.smallRow());
        state.ResumeTiming();
        w.click(w.rowOf(0, step++));
    }
}

// A row of a big case as the first one shown after a search.
void KwicClickAfterASearch(benchmark::State& state)
{
    Window& w = window(state);
    int step = 1;
    for (auto _ : state) {
        state.PauseTiming();
        w.form->Kwic->GetKwicClick();
        QApplication::processEvents();
        state.ResumeTiming();
        w.click(w.rowOf(0, step++));
    }
}

// A row of each big case in turn, twice round.
void KwicWalkOverThreeCases(benchmark::State& state)
{
    Window& w = window(state);
    int step = 1;
    for (auto _ : state) {
        w.click(w.rowOf(step % kBigCases, step));
        ++step;
    }
}

// A row of a big case whose text is not kept: it is read from the table and
// laid out anew; the peak memory of doing so.
void KwicClickOnACaseNotKept(benchmark::State& state)
{
    Window& w = window(state);
    int step = 1;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.click(w.smallRow());
        w.touchTable();
        w.click(w.smallRow()); // the texts read before the change go
        malloc_trim(0);
        const double before = residentBytes()[0];
        resetPeak();
        state.ResumeTiming();
        w.click(w.rowOf(step % kBigCases, step));
        ++step;
        state.PauseTiming();
        peak = std::max(peak, residentBytes()[1] - before);
        state.ResumeTiming();
    }
    state.counters["peak_bytes_per_byte"] = peak / static_cast<double>(w.caseBytes);
}

// The editor opened from a row of a big case, until its memo is painted;
// then the longest hold of the event loop while it finishes in the
// background.
void EditorOpen(benchmark::State& state)
{
    Window& w = window(state);
    w.click(w.rowOf(0, 0));
    qint64 longest = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = residentBytes()[0];
        resetPeak();
        state.ResumeTiming();
        w.prompter->dialogs.push_back([&](QDialog& d) {
            auto& editor = dynamic_cast<app::FieldEditor&>(d);
            editor.show();
            QApplication::processEvents();
            benchmark::DoNotOptimize(editor.findChild<QPlainTextEdit*>("Fmemo")->viewport()->grab());
            state.PauseTiming();
            peak = std::max(peak, residentBytes()[1] - before);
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
    state.counters["peak_bytes_per_byte"] = peak / static_cast<double>(w.caseBytes);
}

// Every benchmark at one size, then at the next, so that each window is made once.
void registerAll()
{
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
        int iterations;
    } benchmarks[] = {
        {"KwicClickInTheCaseShown", KwicClickInTheCaseShown, 8},
        {"KwicClickFromAnotherCase", KwicClickFromAnotherCase, 5},
        {"KwicClickAfterASearch", KwicClickAfterASearch, 5},
        {"KwicWalkOverThreeCases", KwicWalkOverThreeCases, 2 * kBigCases},
        {"KwicClickOnACaseNotKept", KwicClickOnACaseNotKept, 3},
        {"EditorOpen", EditorOpen, 2},
    };
    for (const int mb : {5, 20})
        for (const auto& b : benchmarks)
            benchmark::RegisterBenchmark(b.name, b.run)
                ->Arg(mb)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(b.iterations);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theWindow.reset();
    return 0;
}
