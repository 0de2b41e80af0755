// Throughput of the text core on English text: case folding, tokenizing, and
// the two lookups the counting run makes per word (exclusion list, then
// dictionary with patterns and phrases); folding and tokenizing text in other
// scripts and languages beside English.

#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "foundation/WordList.h"
#include "platform/TextCodec.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

// About 8 MB of English: the fortune files when present, else generated words.
const std::string& sampleText()
{
    // The lambda runs once, on the first call. The .u8 fortune files are joined; if the folder is
    // missing or gives no text, about 1 MB of random words is made instead.
    static const std::string text = [] {
        std::string t;
        const std::filesystem::path dir = "/usr/share/games/fortunes";
        if (std::filesystem::is_directory(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.path().extension() == ".u8")
                    if (auto s = platform::text::readTextFile(e.path())) t += *s;
        // This also covers a folder that exists but holds no readable .u8 file.
        if (t.empty()) {
            const char* words[] = {"the", "quick", "brown", "fox",     "jumps", "over", "lazy", "dog",
                                   "and", "runs",  "away",  "happily", "into",  "New",  "York."};
            // A fixed seed, so the same words come out on every run.
            std::mt19937 rng(1);
            while (t.size() < 1 << 20) (t += words[rng() % 15]) += ' ';
        }
        // Whole copies of t are appended until the text reaches 8 MiB. A 1.05 MB t takes 8 copies,
        // so the result can go past 8 MiB by up to one copy.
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
        // The letters are the base-26 digits of i, lowest first, padded with 'A' to at least three
        // letters. i = 0 gives "AAA", i = 27 gives "BBA", and i of 17,576 or more gives four
        // letters, so no two i give the same prefix.
        for (int k = i; k > 0 || p.size() < 3; k /= 26) p += static_cast<char>('A' + k % 26);
        list->Add(p + "*");
    }
    // This suffix pattern is added after the numbered prefixes, so every list holds it whatever
    // the argument.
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
        // The folded buffer lives outside the loop and is rewritten on each pass. The byte rate is
        // taken from the unfolded input size.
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

// About 8 MB of text in other scripts and languages, made of words: 0 Russian
// and Greek, 1 German, French and Polish with typographic apostrophes, 2 the
// same with its accents decomposed (a letter and a combining mark).
const std::string& otherText(int kind)
{
    // One cached text per kind; a kind is built only on its first call, and each later call
    // returns the same string. The kind must be 0, 1 or 2.
    static std::string texts[3];
    std::string& t = texts[kind];
    if (!t.empty()) return t;
    const std::vector<const char*> nonLatin = {
        "\u041C\u043E\u0441\u043A\u0432\u0430", "\u0438",
        "\u043F\u0440\u0438\u0432\u0435\u0442", "\u0434\u043E\u043C",
        "\u0395\u03BB\u03BB\u03AC\u03B4\u03B1", "\u03BA\u03B1\u03B9",
        "\u03C3\u03BF\u03C6\u03AF\u03B1.",      "\u0433\u043E\u0440\u043E\u0434,"};
    const std::vector<const char*> latin = {
        "Stra\u00DFe", "gro\u00DFartige", "l\u2019\u00E9quipe", "caf\u00E9",    "\u0141\u00F3d\u017A", "und",
        "der",         "\u00E9t\u00E9,",  "don\u2019t",         "M\u00FCnchen."};
    const std::vector<const char*> decomposed = {
        "Stra\u00DFe", "gro\u00DFartige",  "l\u2019e\u0301quipe", "cafe\u0301",    "L\u0301o\u0301dz\u0301", "und",
        "der",         "e\u0301te\u0301,", "don\u2019t",          "Mu\u0308nchen."};
    const auto& words = kind == 0 ? nonLatin : kind == 1 ? latin : decomposed;
    std::mt19937 rng(1);
    while (t.size() < (8u << 20)) (t += words[rng() % words.size()]) += ' ';
    return t;
}

// Folding and tokenizing as the count does, in bytes per second: English
// (the argument 0, ASCII), and the texts of otherText (1 to 3).
void BM_FoldAndTokenizeScripts(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    // An argument of 0 reuses the English sample, and arguments 1 to 3 map to otherText kinds 0 to
    // 2.
    const std::string& text = kind == 0 ? sampleText() : otherText(kind - 1);
    engine::Tokenizer tok;
    std::string buffer;
    for (auto _ : state) {
        // FoldText is given buffer to fold into, and the cursor reads what it returns.
        engine::TextCursor cur(engine::FoldText(text, true, buffer));
        engine::TokenizerState st;
        engine::WordSpan spans[256];
        std::size_t n = 0;
        while (const std::size_t k = tok.NextWords(cur, st, spans, 256)) n += k;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FoldAndTokenizeScripts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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
    // Folding happens once, before timing, so only tokenizing and the two lookups are measured.
    engine::upperCaseInto(text, folded);
    for (auto _ : state) {
        engine::TextCursor cur(folded);
        engine::TokenizerState st;
        std::string_view w;
        std::size_t hits = 0;
        while (tok.NextToken(cur, st, w)) {
            // The lookahead carries the cursor just past this token and the bracket state, which
            // the lookups receive along with the word.
            const engine::Lookahead ahead{cur, st.brackets};
            // A word the exclusion list finds (a result of 0 or more) never reaches the
            // dictionary, so hits counts only words that are not excluded.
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
    // The rules file is generated separately; when it is absent, this benchmark reports an error
    // and the others still run.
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
    // Unlike the other benchmarks, the rate here uses the size of the folded text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * folded.size()));
}
BENCHMARK(BM_TokenizeWithStemming)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
