// Throughput of the text core on English text: case folding, tokenizing, and
// the two lookups the counting run makes per word (exclusion list, then
// dictionary with patterns and phrases).

#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "foundation/WordList.h"
#include "platform/TextCodec.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

// About 8 MB of English: the fortune files when present, else generated words.
const std::string& sampleText()
{
    static const std::string text = [] {
        std::string t;
        const std::filesystem::path dir = "/usr/share/games/fortunes";
        if (std::filesystem::is_directory(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().extension() == ".u8")
                    if (auto s = platform::text::readTextFile(e.path())) t += *s;
        if (t.empty()) {
            const char* words[] = {"the", "quick", "brown", "fox",     "jumps", "over", "lazy", "dog",
                                   "and", "runs",  "away",  "happily", "into",  "New",  "York."};
            std::mt19937 rng(1);
            while (t.size() < 1 << 20) (t += words[rng() % 15]) += ' ';
        }
        std::string big;
        while (big.size() < (8u << 20)) big += t;
        return big;
    }();
    return text;
}

std::unique_ptr<TN_StringList> makeList(int patterns)
{
    auto list = std::make_unique<TN_StringList>(false, TDuplicates::dupAccept);
    const char* words[] = {"LOVE",  "MONEY", "WORK", "COMPUTER", "TIME",         "LIFE",
                           "GOD",   "WOMAN", "MAN",  "DEATH",    "TRUTH",        "WAR",
                           "PEACE", "FOOD",  "WINE", "NEW_YORK", "FALL_IN_LOVE", "HAPP*_DAY"};
    for (const char* w : words) list->Add(w);
    for (int i = 0; i < patterns; ++i) {
        std::string p;
        for (int k = i; k > 0 || p.size() < 3; k /= 26) p += static_cast<char>('A' + k % 26);
        list->Add(p + "*");
    }
    list->Add("*ING");
    list->SetSorted(true);
    return list;
}

std::unique_ptr<TN_StringList> makeExclusions()
{
    auto list = std::make_unique<TN_StringList>(true);
    for (const char* w :
         {"THE", "A",  "AN",   "AND", "OR",  "OF",  "TO",  "IN", "IS",   "IT", "THAT", "YOU", "I",  "HE",
          "SHE", "WE", "THEY", "BE",  "WAS", "ARE", "FOR", "ON", "WITH", "AS", "AT",   "BY",  "NOT"})
        list->Add(w);
    return list;
}

void BM_FoldAndTokenize(benchmark::State& state)
{
    const std::string& text = sampleText();
    engine::Tokenizer tok;
    std::string folded;
    for (auto _ : state) {
        engine::upperCaseInto(text, folded);
        engine::TextCursor cur(folded);
        engine::TokenizerState st;
        std::string_view w;
        std::size_t n = 0;
        while (tok.NextToken(cur, st, w)) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FoldAndTokenize)->Unit(benchmark::kMillisecond);

// Tokenizing with both lookups; the argument is the number of patterns.
void BM_TokenizeAndLookUp(benchmark::State& state)
{
    const std::string& text = sampleText();
    engine::Tokenizer tok;
    const auto dict = makeList(static_cast<int>(state.range(0)));
    const auto excl = makeExclusions();
    engine::WordLookup dictLookup(*dict, tok, true);
    engine::WordLookup exclLookup(*excl, tok);
    engine::LookupResult r;
    std::string folded;
    engine::upperCaseInto(text, folded);
    for (auto _ : state) {
        engine::TextCursor cur(folded);
        engine::TokenizerState st;
        std::string_view w;
        std::size_t hits = 0;
        while (tok.NextToken(cur, st, w)) {
            const engine::Lookahead ahead{cur, st.brackets};
            if (exclLookup.LookupWord(w, w, &ahead, r) >= 0) continue;
            hits += dictLookup.LookupWord(w, w, &ahead, r) >= 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeAndLookUp)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_TokenizeWithStemming(benchmark::State& state)
{
    const std::filesystem::path rules = std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "Proof" / "English.lem";
    if (!std::filesystem::exists(rules)) {
        state.SkipWithError("English.lem not generated");
        return;
    }
    const TLemmatizer lem(rules.string());
    engine::Tokenizer tok(engine::TokenizerOptions{}, &lem);
    std::string folded;
    engine::upperCaseInto(sampleText(), folded);
    for (auto _ : state) {
        engine::TextCursor cur(folded);
        engine::TokenizerState st;
        std::string_view w;
        std::size_t n = 0;
        while (tok.NextToken(cur, st, w)) n += w.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folded.size()));
}
BENCHMARK(BM_TokenizeWithStemming)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
