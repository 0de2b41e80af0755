// count-run TABLE.DBF FIELD... [--dict FILE.CAT] [--exclude FILE] [--disk] [--threads N [--chunk BYTES]] [--list]
//           [--work FOLDER] [--cases FILE]
// Counts the words of the text fields of a table without a window and prints
// the cases, words, unique words, seconds and peak memory; with --list the
// frequency table as tab-separated word, frequency and cases. It counts on
// one thread unless --threads says how many (0: one per core). --work keeps
// the work table WORDREC.DBF (disk mode) in FOLDER; --cases writes every
// case's header and entries (item text and column 1) to FILE after the
// timing, so that two runs or the two storage modes can be compared.

#include "CountRun.h"

#include "engine/RunControl.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    countbench::CountJob job;
    bool list = false;
    std::string casesFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--dict" || a == "--exclude") && i + 1 < argc)
            (a == "--dict" ? job.dictionary : job.exclusion) = argv[++i];
        else if (a == "--disk") job.onDisk = true;
        else if (a == "--threads" && i + 1 < argc) job.threads = std::atoi(argv[++i]);
        else if (a == "--chunk" && i + 1 < argc) job.chunkBytes = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--work" && i + 1 < argc) job.workFolder = argv[++i];
        else if (a == "--cases" && i + 1 < argc) casesFile = argv[++i];
        else if (a == "--list") list = true;
        else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "count-run: unknown option %s\n", a.c_str());
            return 2;
        } else if (job.table.empty()) job.table = a;
        else job.fields.push_back(a);
    }
    if (job.table.empty() || job.fields.empty()) {
        std::fprintf(stderr, "usage: count-run TABLE.DBF FIELD... [--dict FILE.CAT] [--exclude FILE] [--disk] "
                             "[--threads N [--chunk BYTES]] [--list] [--work FOLDER] [--cases FILE]\n");
        return 2;
    }

    // No window: what a run reports is kept, and questions take their safe answer.
    engine::DecisionLog told;
    engine::runControl().setDecisions(&told);
    int status = 0;
    try {
        countbench::CountSession session(job);
        const auto cpu = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpu();
        const engine::CountResult result = session.run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuSeconds = cpu() - cpuStart;
        const engine::WordCounter& c = session.counter();
        if (list) {
            const engine::FrequencyGrid& grid = c.frequencyGrid();
            for (const int i : grid.wordIndex)
                if (i >= 0)
                    std::printf("%s\t%g\t%g\n", c.WordList[i].c_str(), c.WordList.GetField(i, 1),
                                c.WordList.GetField(i, 2));
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double mb = session.textBytes() / 1e6;
        std::fprintf(list ? stderr : stdout,
                     "threads\t%d\ncases\t%lld\nwords\t%lld\nunique\t%d\nkeywords\t%d\ntext MB\t%.1f\nseconds\t%.3f\n"
                     "CPU seconds\t%.3f\nMB/s\t%.1f\npeak memory MB\t%.1f\n",
                     job.threads, static_cast<long long>(c.state.CaseCount),
                     static_cast<long long>(c.state.WordsProcessed), c.WordList.Count(), c.KeywordList.Count(), mb,
                     seconds, cpuSeconds, seconds > 0 ? mb / seconds : 0.0,
                     usage.ru_maxrss * 1024.0 / 1e6); // MB of 10^6 bytes, as the text's
        if (!casesFile.empty()) {
            std::ofstream out(casesFile, std::ios::binary);
            const engine::CaseData& data = c.CaseRecords();
            data.forEachCase([&](const engine::CaseView& view) {
                out << data.headerText(view) << '\t' << view.wordCount << '\n';
                for (const engine::CaseEntry& e : view.entries)
                    out << data.entryText(view, e) << '\t' << e.weight << '\n';
                return true;
            });
            out << "cases " << data.caseCount() << " items " << data.itemCount() << '\n';
            if (!out) {
                std::fprintf(stderr, "count-run: %s could not be written\n", casesFile.c_str());
                status = 1;
            }
        }
        if (result != engine::CountResult::Completed) {
            std::fprintf(stderr, "count-run: the run did not complete\n");
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "count-run: %s\n", e.what());
        status = 1;
    }
    engine::runControl().setDecisions(nullptr);
    for (const auto& shown : told.shown) std::fprintf(stderr, "%s: %s\n", shown.kind.c_str(), shown.text.c_str());
    return status;
}
