// The phrase finder (2 to 5 words, minimum frequency 2, the default exclusion
// list) over a generated table of English-like text. By default a table of
// 20,000 cases of about 1,000 bytes is made; LEXITRAK_PHRASE_TABLE names a
// table made by count-gen instead (count-gen DIR gives the 100,000-case,
// ~105 MB one: LEXITRAK_PHRASE_TABLE=DIR/BENCH.DBF, with DIR/BENCH.EXC).
// The counters show the text read, the distinct phrases and the peak memory.

#include "Corpus.h"
#include "CountRun.h"

#include "engine/PhraseFinder.h"
#include "engine/RecordSource.h"
#include "engine/RecordText.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

countbench::Corpus corpus()
{
    if (const char* table = std::getenv("LEXITRAK_PHRASE_TABLE"); table && *table) {
        countbench::Corpus c;
        c.table = table;
        c.exclusion = std::filesystem::path(table).replace_extension(".EXC");
        return c;
    }
    const countbench::WordModel model;
    return countbench::makeCorpus(model, platform::folders::tempFolder() / "phrasebench", 20000, 1000, 1,
                                  std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "Dict" / "Default.exc");
}

void BM_FindPhrases(benchmark::State& state)
{
    static const countbench::Corpus c = corpus();
    // The exclusion list loaded as the program loads it.
    countbench::CountSession session({c.table, {"TEXT"}, "", c.exclusion, false, {}});
    engine::Options options = session.options();
    options.ExclusionActive = true;
    const engine::ExclusionTest excluded =
        engine::MakeExclusionTest(session.counter().ExclusionWords, options, nullptr);
    engine::PhraseSettings settings = engine::PhraseSettingsFrom(options, 5);
    settings.MinWords = 2;
    settings.MinFreq = 2;

    platform::DbfTable table;
    table.open(c.table, platform::DbfOpenMode::ReadOnly);
    std::uint64_t bytes = 0;
    engine::DbfRecordSource source(table, {"TEXT"}, {}, nullptr,
                                   [&](platform::DbfTable& t, const std::string& field) {
                                       std::string text = engine::GetRecordText(t, field, options);
                                       bytes += text.size();
                                       return text;
                                   });
    engine::RunControl control;
    engine::PhraseResult result;
    for (auto _ : state) {
        bytes = 0;
        result = engine::FindPhrases(source, settings, excluded, nullptr, {}, control);
        benchmark::DoNotOptimize(result.Phrases.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB_text"] = static_cast<double>(bytes) / 1e6;
    state.counters["cases"] = static_cast<double>(result.CasesRead);
    state.counters["occurrences"] = static_cast<double>(result.Occurrences);
    state.counters["trie_nodes"] = static_cast<double>(result.Distinct);
    state.counters["phrases"] = static_cast<double>(result.Phrases.size());
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_FindPhrases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
