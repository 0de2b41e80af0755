// The phrase finder (2 to 5 words, minimum frequency 2, the default exclusion
// list) over a generated table of English-like text, beside a plain hash of
// word-id tuples over the same words: every run counted in one hash table,
// the shorter phrases removed by looking up every run they hold. Both give
// the same phrases and counts (checked; the benchmark fails otherwise).
//
// By default a table of 20,000 cases of about 1,000 bytes is made;
// LEXITRAK_PHRASE_TABLE names a table made by count-gen instead (count-gen
// DIR gives the 100,000-case, ~105 MB one: LEXITRAK_PHRASE_TABLE=DIR/BENCH.DBF,
// with DIR/BENCH.EXC). The counters show the text read, the phrases, and the
// memory the run took above what the process held before it (peak resident
// size), also as a multiple of the text.

#include "Corpus.h"
#include "CountRun.h"

#include "engine/PhraseFinder.h"
#include "engine/RecordSource.h"
#include "engine/RecordText.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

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

// A value of /proc/self/status in kB.
double statusKb(const std::string& key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1);
    return 0;
}

// The peak resident size reached after construction, above the size then.
class MemoryMeter {
public:
    MemoryMeter()
    {
        malloc_trim(0);                                // the heap's free pages go back first
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
        start_ = statusKb("VmRSS");
    }
    double usedMb() const { return (statusKb("VmHWM") - start_) / 1024.0; }

private:
    double start_ = 0;
};

// The phrase found: text -> frequency, cases.
using Found = std::map<std::string, std::pair<std::int64_t, std::int64_t>>;

Found asFound(const engine::PhraseResult& r)
{
    Found found;
    for (const engine::Phrase& p : r.Phrases) found[p.Text] = {p.Frequency, p.Cases};
    return found;
}

// The measuring stick: every counted run of the text in one hash table keyed
// by its word ids (the key points into the text), then the same removal.
Found plainTupleHash(const engine::PhraseText& t)
{
    const engine::PhraseWords& w = t.words;
    struct Key {
        std::uint32_t at;
        std::uint32_t length;
    };
    struct Stat {
        std::uint32_t frequency = 0, cases = 0, lastCase = 0xFFFFFFFFu;
    };
    auto hash = [&w](const Key& k) {
        std::uint64_t h = k.length;
        for (std::uint32_t i = 0; i < k.length; ++i) h = (h ^ w[k.at + i]) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    };
    auto equal = [&w](const Key& a, const Key& b) {
        if (a.length != b.length) return false;
        for (std::uint32_t i = 0; i < a.length; ++i)
            if (w[a.at + i] != w[b.at + i]) return false;
        return true;
    };
    std::unordered_map<Key, Stat, decltype(hash), decltype(equal)> runs(1024, hash, equal);
    const auto minWords = static_cast<std::uint32_t>(t.settings.MinWords);
    const auto maxWords = static_cast<std::uint32_t>(t.settings.MaxWords);
    std::size_t c = 0;
    for (std::uint32_t i = 0, end = 0; i < w.size(); ++i) {
        if (w[i] == engine::PhraseText::End) continue;
        while (c + 1 < t.caseStart.size() && t.caseStart[c + 1] <= i) ++c;
        if (end <= i) end = static_cast<std::uint32_t>(w.segmentEnd(i));
        if (!t.startable[w[i]]) continue;
        for (std::uint32_t n = minWords; n <= std::min(maxWords, end - i); ++n) {
            if (!t.endable[w[i + n - 1]]) continue;
            Stat& s = runs[{i, n}];
            ++s.frequency;
            if (s.lastCase != c) {
                ++s.cases;
                s.lastCase = static_cast<std::uint32_t>(c);
            }
        }
    }
    const auto minFreq = static_cast<std::uint32_t>(std::max(1, t.settings.MinFreq));
    std::unordered_map<Key, bool, decltype(hash), decltype(equal)> removed(1024, hash, equal);
    for (const auto& [k, s] : runs) {
        if (s.frequency < minFreq) continue;
        removed.try_emplace(k, false);
        for (std::uint32_t j = 0; j < k.length; ++j)
            for (std::uint32_t n = minWords; j + n <= k.length; ++n) {
                if (n == k.length) continue;
                const auto inner = runs.find({k.at + j, n});
                if (inner != runs.end() && inner->second.frequency >= minFreq && inner->second.frequency <= s.frequency)
                    removed[inner->first] = true;
            }
    }
    Found found;
    for (const auto& [k, gone] : removed) {
        if (gone) continue;
        std::string text;
        for (std::uint32_t i = 0; i < k.length; ++i) (text += i ? " " : "") += t.wordText[w[k.at + i]];
        const Stat& s = runs.at(k);
        found[text] = {s.frequency, s.cases};
    }
    return found;
}

struct Setup {
    countbench::Corpus corpus = ::corpus();
    countbench::CountSession session{{corpus.table, {"TEXT"}, "", corpus.exclusion, false, {}}};
    engine::Options options;
    engine::ExclusionTest excluded;
    engine::PhraseSettings settings;
    platform::DbfTable table;
    std::uint64_t bytes = 0;
    std::unique_ptr<engine::DbfRecordSource> source;
    Found reference; // from the plain hash

    Setup()
    {
        // The exclusion list loaded as the program loads it.
        options = session.options();
        options.ExclusionActive = true;
        excluded = engine::MakeExclusionTest(session.counter().ExclusionWords, options, nullptr);
        settings = engine::PhraseSettingsFrom(options, 5);
        settings.MinWords = 2;
        settings.MinFreq = 2;
        table.open(corpus.table, platform::DbfOpenMode::ReadOnly);
        source = std::make_unique<engine::DbfRecordSource>(
            table, std::vector<std::string>{"TEXT"}, std::vector<std::string>{}, nullptr,
            [this](platform::DbfTable& t, int field, std::string& scratch) {
                const std::string_view text = engine::GetRecordTextView(t, field, options, scratch);
                bytes += text.size();
                return text;
            });
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void report(benchmark::State& state, const Setup& s, std::size_t phrases, double usedMb)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes));
    state.counters["MB_text"] = static_cast<double>(s.bytes) / 1e6;
    state.counters["phrases"] = static_cast<double>(phrases);
    state.counters["run_MB"] = usedMb;
    state.counters["run_MB_per_text_MB"] = usedMb / (static_cast<double>(s.bytes) / (1024.0 * 1024.0));
}

// The stick first, so that its phrases are there to compare with.
void BM_PlainTupleHash(benchmark::State& state)
{
    Setup& s = setup();
    engine::RunControl control;
    double used = 0;
    for (auto _ : state) {
        s.bytes = 0;
        const MemoryMeter meter;
        const engine::PhraseText text = engine::ReadPhraseText(*s.source, s.settings, s.excluded, nullptr, control);
        s.reference = plainTupleHash(text);
        used = meter.usedMb();
    }
    report(state, s, s.reference.size(), used);
}
BENCHMARK(BM_PlainTupleHash)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindPhrases(benchmark::State& state)
{
    Setup& s = setup();
    engine::RunControl control;
    engine::PhraseResult result;
    double used = 0;
    for (auto _ : state) {
        s.bytes = 0;
        const MemoryMeter meter;
        result = engine::FindPhrases(*s.source, s.settings, s.excluded, nullptr, {}, control);
        used = meter.usedMb();
        benchmark::DoNotOptimize(result.Phrases.data());
    }
    report(state, s, result.Phrases.size(), used);
    state.counters["cases"] = static_cast<double>(result.CasesRead);
    state.counters["occurrences"] = static_cast<double>(result.Occurrences);
    state.counters["trie_nodes"] = static_cast<double>(result.Distinct);
    if (!s.reference.empty() && asFound(result) != s.reference)
        state.SkipWithError("the phrases differ from the plain hash's");
}
BENCHMARK(BM_FindPhrases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
