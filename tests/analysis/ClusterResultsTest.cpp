// Whole clustering runs on random per-case data over a table of options:
// the exchange files against a plain, slow computation of every step (pair
// counts, similarities, merges, leaf order), and against the bytes the
// one-row-at-a-time version of the program wrote for the same inputs.
#include "analysis/ClusterEngine.h"

#include "ClusterFixture.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace analysis;
using clusterfixture::ClusterRun;

namespace fs = std::filesystem;

namespace {

// How randomCases draws each entry's weight: Whole gives 1, 2 or 3, Halves gives 0.5 to 2.5 in
// steps of 0.5, and Tenths gives 0.1 to 0.9 in steps of 0.1.
enum class Weights { Whole, Halves, Tenths };

// `cases` cases of up to `maxEntries` entries (some none) over `vocabulary`
// words of falling frequency; unit keys rise by 0, 1 or 2 from entry to entry
// (a word may come twice in one unit) unless `units` is false (all 1).
CaseWordsList randomCases(std::uint32_t seed, int cases, int vocabulary, int maxEntries, bool units, Weights weights)
{
    // A fixed seed gives the same cases on every run, which the byte hashes of the golden table
    // depend on.
    std::mt19937 rng(seed);
    CaseWordsList data;
    const auto v = static_cast<unsigned>(vocabulary);
    for (int c = 1; c <= cases; ++c) {
        // The entry count is drawn from 0 to maxEntries inclusive, so some cases have no entries
        // at all.
        const int count = static_cast<int>(rng() % static_cast<unsigned>(maxEntries + 1));
        std::vector<CaseWordsList::Entry> entries;
        std::uint32_t unit = 1;
        for (int e = 0; e < count; ++e) {
            // The word is the product of two uniform draws scaled back by v, so low indices come
            // up more often; for example v = 70, r = 35 and a second draw of 10 give word 5. Both
            // factors are below v, so the product stays below v squared.
            const unsigned r = rng() % v;
            const unsigned word = r * (rng() % v) / v;
            // A step of 0 keeps the entry in the previous entry's unit, which is how one unit can
            // hold the same word twice.
            if (units) unit += rng() % 3;
            // The whole-number weight is drawn for every entry, even when Halves or Tenths then
            // draw a second value, so each mode uses up the generator differently.
            double weight = 1 + rng() % 3;
            if (weights == Weights::Halves) weight = 0.5 * (1 + rng() % 5);
            else if (weights == Weights::Tenths) weight = 0.1 * (1 + rng() % 9);
            entries.push_back({"K" + std::to_string(word), unit, weight});
        }
        // The first two arguments are derived from c and count; for example, case 2 with 4 entries
        // gives 7 and 22.
        data.addCase(3 * c + 1, 5.0 * count + 2, entries);
    }
    return data;
}

// One row of an option table: byCases chooses run.cases over run.words, code is the similarity
// coefficient, occurrence is the co-occurrence mode, windowWord is the window that only WordWindow
// uses, and separator is the decimal separator set before the run.
struct Options {
    const char* name;
    bool byCases;
    int code;
    int occurrence;
    int windowWord;
    Weights weights;
    const char* separator;
};

// Text for SCOPED_TRACE. Weights and separator are left out, so rows that differ only in those
// print the same.
std::string optionsText(const Options& o)
{
    return std::string(o.name) + (o.byCases ? " cases" : " keywords") + " code " + std::to_string(o.code) +
           " occurrence " + std::to_string(o.occurrence) + " window " + std::to_string(o.windowWord);
}

std::vector<std::string> lines(const fs::path& file)
{
    return platform::text::splitLines(clusterfixture::readBytes(file));
}

// The separator and both option fields are written before every run, so each table row runs with
// its own settings and not the previous row's.
ClusterRunResult runWith(ClusterRun& run, const Options& o, const TN_StringList& keywords, const CaseWordsList& data,
                         const CaseLabeler& label = {})
{
    foundation::setDecimalSeparator(o.separator);
    run.state.CoefficientCode = o.code;
    run.options.Occurrence = o.occurrence;
    run.options.WindowWord = o.windowWord;
    return o.byCases ? run.cases(keywords, data, label) : run.words(keywords, data);
}

// ---- the plain computation -------------------------------------------------

// The n x n similarities (row-major, items from 0) and the "CROSS.DAT" line of
// every pair, computed pair by pair from the definitions.
struct Expected {
    std::vector<double> similarity;
    std::vector<std::string> cross;
};

// Builds the expected pairs for a keyword run, item by item in the engine's label order. w is the
// number of units two entries may lie apart and still meet: a window of 2 gives w = 1, so units 4
// and 5 meet but 4 and 6 do not. Every other mode gives w = 0, meaning the same unit only.
Expected expectedKeywordPairs(const Options& o, const std::vector<std::string>& items, const CaseWordsList& data)
{
    const std::size_t n = items.size();
    const std::int64_t w = o.occurrence == WordWindow ? o.windowWord - 1 : 0;
    std::map<std::string, std::size_t> item;
    for (std::size_t k = 0; k < n; ++k) item[items[k]] = k;
    // Accumulated in float; with whole and half weights every partial sum stays exact.
    std::vector<float> counts(n * n, 0.0f);
    data.forEachCase([&](const CaseWords& c) {
        // One entry per unit and item, the weights summed.
        std::map<std::pair<std::int64_t, std::size_t>, double> entries;
        for (const CaseWordEntry& e : c.entries)
            if (const auto it = item.find(std::string(e.word)); it != item.end())
                entries[{e.unit, it->second}] += e.weight;
        // A case with none of the items adds nothing to any count.
        if (entries.empty()) return true;
        // For the count-based coefficients, weights are ignored. The diagonal counts the (unit,
        // item) entries, and cell (i, j) counts the entries of i that have some entry of j within
        // w units, at most once each. The table can therefore be asymmetric, and the pair value
        // later takes the smaller direction.
        if (o.code != CosineTheta) {
            for (const auto& [key, weight] : entries) {
                const auto [unit, i] = key;
                counts[i * n + i] += 1;
                std::vector<bool> met(n, false);
                for (const auto& [other, ignored] : entries)
                    if (other.second != i && std::llabs(other.first - unit) <= w) met[other.second] = true;
                for (std::size_t j = 0; j < n; ++j)
                    if (met[j]) counts[i * n + j] += 1;
            }
            return true;
        }
        // Every window of w + 1 units: the items' weights in it, multiplied in pairs.
        const std::int64_t first = entries.begin()->first.first;
        const std::int64_t last = entries.rbegin()->first.first;
        // Windows start from first - w, so the first unit is also covered at the end of a window.
        // For example, w = 1 with units 3 and 4 gives the windows [2,3], [3,4] and [4,5]. Both
        // orders of each pair are added, and the diagonal gets the squared sums.
        for (std::int64_t s = first - w; s <= last; ++s) {
            std::map<std::size_t, double> sums;
            for (const auto& [key, weight] : entries)
                if (key.first >= s && key.first <= s + w) sums[key.second] += weight;
            for (const auto& [i, wi] : sums)
                for (const auto& [j, wj] : sums) counts[i * n + j] += static_cast<float>(wi * wj);
        }
        return true;
    });

    Expected out;
    out.similarity.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            // lo and hi make the diagonal terms, and the cosine's off-diagonal cell, the same for
            // (i, j) and (j, i).
            const std::size_t lo = std::min(i, j);
            const std::size_t hi = std::max(i, j);
            const double di = counts[lo * n + lo];
            const double dj = counts[hi * n + hi];
            if (i == j) {
                // A diagonal line holds the item's rounded own count, then 1.
                out.cross.push_back(std::to_string(static_cast<long long>(std::nearbyint(di))) + "\t1");
                continue;
            }
            double a = 0;
            double similarity = 0;
            if (o.code == CosineTheta) {
                a = counts[lo * n + hi];
                // The cosine is capped at 1, and an item with a zero diagonal gives 0.
                similarity = di * dj > 0 ? std::min(1.0, a / std::sqrt(di * dj)) : 0;
            } else {
                // Worked example with ni = 4, nj = 6 and a = 3: Jaccard gives 3/7, Sorensen 6/10,
                // Ochiai 3/sqrt(24), which is about 0.612, and the remaining code gives 3/4. A
                // zero denominator gives 0.
                a = std::nearbyint(std::min(counts[i * n + j], counts[j * n + i]));
                const double ni = std::nearbyint(di);
                const double nj = std::nearbyint(dj);
                const double denominator = o.code == Jaccard    ? ni + nj - a
                                           : o.code == Sorensen ? ni + nj
                                           : o.code == Ochiai   ? std::sqrt(ni * nj)
                                                                : std::min(ni, nj);
                similarity = denominator > 0 ? (o.code == Sorensen ? 2 * a : a) / denominator : 0;
            }
            out.similarity[i * n + j] = similarity;
            out.cross.push_back(std::to_string(static_cast<long long>(std::nearbyint(a))) + "\t" +
                                formatGeneral(similarity));
        }
    return out;
}

// Expected pairs for a case run. Each case, including an empty one, is a row of summed weights in
// keyword-list order, and every pair of rows is compared by cosine.
Expected expectedCasePairs(const TN_StringList& keywords, const CaseWordsList& data)
{
    std::vector<std::vector<double>> rows;
    data.forEachCase([&](const CaseWords& c) {
        std::vector<double> row(static_cast<std::size_t>(keywords.Count()), 0.0);
        for (const CaseWordEntry& e : c.entries)
            for (int k = 0; k < keywords.Count(); ++k)
                if (keywords[k] == e.word) row[static_cast<std::size_t>(k)] += e.weight;
        rows.push_back(row);
        return true;
    });
    const std::size_t n = rows.size();
    Expected out;
    out.similarity.assign(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (i == j) {
                out.cross.push_back("1\t1");
                continue;
            }
            double dot = 0, pp = 0, qq = 0;
            for (std::size_t k = 0; k < rows[i].size(); ++k) {
                dot += rows[i][k] * rows[j][k];
                // The norms come from the lower and the higher index, so (i, j) and (j, i) do the
                // same arithmetic.
                pp += rows[std::min(i, j)][k] * rows[std::min(i, j)][k];
                qq += rows[std::max(i, j)][k] * rows[std::max(i, j)][k];
            }
            const double norms = std::sqrt(pp * qq);
            const double cosine = norms > 0 ? std::min(1.0, dot / norms) : 0;
            out.similarity[i * n + j] = cosine;
            // The first field is 1 for any nonzero cosine and 0 otherwise, and the diagonal is
            // always "1\t1".
            out.cross.push_back(std::string(cosine == 0 ? "0" : "1") + "\t" + formatGeneral(cosine));
        }
    return out;
}

// Every file of the run against the expected pairs, merges and leaf order.
void checkFiles(const ClusterRun& run, const Options& o, const std::vector<std::string>& labels, const Expected& e)
{
    const std::size_t n = labels.size();
    // The layout is a count line, n label lines that are not compared here, then the n*n pair
    // lines in row order.
    const auto cross = lines(run.options.folders.crossFile());
    ASSERT_EQ(cross.size(), 1 + n + n * n);
    ASSERT_EQ(cross[0], std::to_string(n));
    for (std::size_t k = 0; k < n * n; ++k)
        ASSERT_EQ(cross[1 + n + k], e.cross[k]) << "pair " << k / n + 1 << " " << k % n + 1;

    const auto map = lines(run.options.folders.mapFile());
    // The map holds only the pairs with i < j; for example n = 4 gives 1 + 4 + 6 = 11 lines.
    ASSERT_EQ(map.size(), 1 + n + n * (n - 1) / 2);
    TSingleMatrix s(static_cast<int>(n), static_cast<int>(n));
    std::size_t line = 1 + n;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            // The similarity is rounded to float before 1 - value is formatted, the same rounding
            // the matrix cells get.
            const auto cell = static_cast<float>(e.similarity[i * n + j]);
            s.Put(static_cast<int>(i + 1), static_cast<int>(j + 1), cell);
            s.Put(static_cast<int>(j + 1), static_cast<int>(i + 1), cell);
            ASSERT_EQ(map[line++], formatGeneral(1.0 - static_cast<double>(cell))) << i + 1 << " " << j + 1;
        }

    // The merges use 1-based cluster numbers: the right cluster's members are moved after the
    // left's, and the right list is emptied.
    const MergeSteps merges = clusterfixture::referenceAgglomerate(s, static_cast<int>(n));
    // Leaf order: each cluster's members, the left one's before the right one's.
    std::vector<std::vector<int>> members(n + 1);
    for (std::size_t k = 1; k <= n; ++k) members[k] = {static_cast<int>(k)};
    std::vector<std::string> cl3;
    for (std::size_t k = 0; k < merges.left.size(); ++k) {
        auto& a = members[static_cast<std::size_t>(merges.left[k])];
        auto& b = members[static_cast<std::size_t>(merges.right[k])];
        a.insert(a.end(), b.begin(), b.end());
        b.clear();
        // Only count-based coefficients are capped at 1 in the merge list, and values print with 3
        // decimals.
        const double value = o.code == CosineTheta ? merges.value[k] : std::min(merges.value[k], 1.0);
        cl3.push_back(labels[static_cast<std::size_t>(merges.left[k] - 1)] + "\t" +
                      labels[static_cast<std::size_t>(merges.right[k] - 1)] + "\t" + formatFixed(value, 3));
    }
    EXPECT_EQ(lines(run.options.folders.mergeFile()), cl3);
    EXPECT_EQ(run.state.MergeList, cl3);
    // The tree file is n, then the leaves as listed in cluster 1's members after every merge, then
    // each merge's pair of numbers.
    std::vector<std::string> clu = {std::to_string(n)};
    for (const int leaf : members[1]) clu.push_back(labels[static_cast<std::size_t>(leaf - 1)]);
    for (std::size_t k = 0; k < merges.left.size(); ++k)
        clu.push_back(std::to_string(merges.left[k]) + " " + std::to_string(merges.right[k]));
    EXPECT_EQ(lines(run.options.folders.treeFile()), clu);
}

} // namespace

// The fast run (sparse pair counts, rows on several threads, files written in
// blocks) against the plain computation; weights in halves keep every sum
// exact, whatever order it is taken in.
TEST(ClusterResults, RunsMatchAPlainComputation)
{
    // The rows with ',' run with a comma as decimal separator. The expected lines are formatted
    // after runWith has set it, so both sides use the same separator.
    const Options table[] = {
        {"by case", false, Jaccard, ByCase, 5, Weights::Whole, "."},
        {"by case", false, Sorensen, ByCase, 5, Weights::Whole, "."},
        {"by case", false, Ochiai, ByCase, 5, Weights::Whole, ","},
        {"by case", false, CosineTheta, ByCase, 5, Weights::Halves, "."},
        {"by case", false, Inclusion, ByCase, 5, Weights::Whole, "."},
        {"sentence", false, Jaccard, SameSentence, 5, Weights::Whole, "."},
        {"sentence", false, Ochiai, SameSentence, 5, Weights::Whole, "."},
        {"sentence", false, CosineTheta, SameSentence, 5, Weights::Halves, "."},
        {"window 2", false, Sorensen, WordWindow, 2, Weights::Whole, "."},
        {"window 2", false, CosineTheta, WordWindow, 2, Weights::Halves, "."},
        {"window 4", false, Inclusion, WordWindow, 4, Weights::Whole, "."},
        {"window 4", false, CosineTheta, WordWindow, 4, Weights::Halves, ","},
        {"cases", true, Jaccard, ByCase, 5, Weights::Halves, "."},
        {"cases", true, CosineTheta, ByCase, 5, Weights::Halves, ","},
    };
    // The seed is incremented before each use, so every row gets its own data starting from seed
    // 41.
    std::uint32_t seed = 40;
    for (const Options& o : table) {
        SCOPED_TRACE(optionsText(o));
        // Only modes other than ByCase get rising units; ByCase data keeps every entry in unit 1.
        const bool units = o.occurrence != ByCase;
        const CaseWordsList data = o.byCases ? randomCases(++seed, 150, 40, 12, false, o.weights)
                                             : randomCases(++seed, 120, 70, 14, units, o.weights);
        TN_StringList keywords(true);
        clusterfixture::fillFrom(keywords, data);
        ClusterRun run;
        const ClusterRunResult result = runWith(run, o, keywords, data);
        ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
        // Keyword expectations follow result.labels, the engine's item order, not the keyword
        // list's order.
        const Expected e = o.byCases ? expectedCasePairs(keywords, data) : expectedKeywordPairs(o, result.labels, data);
        checkFiles(run, o, result.labels, e);
    }
    // One run with rows enough for many blocks on every thread.
    const Options big = {"big", false, Ochiai, ByCase, 5, Weights::Whole, "."};
    // 600 cases over 700 words; the assertion on more than 400 labels makes sure the matrix really
    // is large.
    const CaseWordsList data = randomCases(7, 600, 700, 20, false, Weights::Whole);
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    ClusterRun run;
    const ClusterRunResult result = runWith(run, big, keywords, data);
    ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
    ASSERT_GT(result.labels.size(), 400u);
    checkFiles(run, big, result.labels, expectedKeywordPairs(big, result.labels, data));
}

namespace {

// 64-bit hash of the bytes: each byte is XORed in, then the hash is multiplied by a fixed prime.
std::uint64_t fnv1a(const std::string& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

// The exchange files byte for byte (a hash of each) as the version that made
// and wrote every row on its own wrote them, over the same table of options
// with weights in tenths (sums that round) and labels that repeat.
TEST(ClusterResults, ExchangeFilesKeepTheirBytes)
{
    // An option row with the hash expected for each of the four exchange files.
    struct Golden {
        Options options;
        std::uint64_t cross, map, tree, merge;
    };
    const Golden table[] = {
#include "ClusterGoldenHashes.inc"
    };
    // Gathers one line per run in the same source form as the table rows, printed if anything
    // fails.
    std::string actual;
    // Every thread count gives the same bytes.
    for (const int threads : {0, 1, 3}) {
        setClusterThreads(threads);
        // The seed is reset for each thread count, so every pass builds identical data.
        std::uint32_t seed = 500;
        for (const Golden& g : table) {
            const Options& o = g.options;
            SCOPED_TRACE(optionsText(o) + " threads " + std::to_string(threads));
            const bool units = o.occurrence != ByCase;
            const CaseWordsList data = o.byCases ? randomCases(++seed, 260, 60, 16, false, o.weights)
                                                 : randomCases(++seed, 500, 340, 22, units, o.weights);
            TN_StringList keywords(true);
            clusterfixture::fillFrom(keywords, data);
            ClusterRun run;
            // record % 37 makes many cases share a label, which tests repeated labels in the
            // files.
            const auto label = [](std::int64_t record) { return "L" + std::to_string(record % 37); };
            const ClusterRunResult result = runWith(run, o, keywords, data, label);
            ASSERT_EQ(result.outcome, ClusterOutcome::Done) << result.error;
            const auto& f = run.options.folders;
            const std::uint64_t h[4] = {fnv1a(run.file(f.crossFile())), fnv1a(run.file(f.mapFile())),
                                        fnv1a(run.file(f.treeFile())), fnv1a(run.file(f.mergeFile()))};
            // snprintf cuts the line at 399 characters rather than overrunning the buffer.
            char text[400];
            std::snprintf(text, sizeof text,
                          "{{\"%s\", %s, %d, %d, %d, Weights::%s, \"%s\"}, 0x%016llxull, 0x%016llxull, 0x%016llxull, "
                          "0x%016llxull},\n",
                          o.name, o.byCases ? "true" : "false", o.code, o.occurrence, o.windowWord,
                          o.weights == Weights::Whole    ? "Whole"
                          : o.weights == Weights::Halves ? "Halves"
                                                         : "Tenths",
                          o.separator, static_cast<unsigned long long>(h[0]), static_cast<unsigned long long>(h[1]),
                          static_cast<unsigned long long>(h[2]), static_cast<unsigned long long>(h[3]));
            actual += text;
            EXPECT_EQ(h[0], g.cross) << "CROSS.DAT";
            EXPECT_EQ(h[1], g.map) << "DATA.MAP";
            EXPECT_EQ(h[2], g.tree) << "DATA.CLU";
            EXPECT_EQ(h[3], g.merge) << "LEXITRAK.CL3";
        }
    }
    // Resets the thread count so later tests do not inherit 3.
    setClusterThreads(0);
    // HasFailure sees every failure in this test so far, including a wrong hash.
    if (::testing::Test::HasFailure()) std::printf("The files' hashes of this build:\n%s", actual.c_str());
}

// Stop pressed while the matrix files are being made, on one thread and on
// several: the run ends stopped, leaves no file behind and keeps the old ones.
TEST(ClusterResults, StopWhileWritingTheMatrixKeepsTheOldFiles)
{
    // Counts the view's processEvents calls and requests Stop on call number stopAt.
    struct Stopper : engine::RunView {
        engine::RunControl* control = nullptr;
        int calls = 0;
        int stopAt = 0;
        void processEvents() override
        {
            if (++calls == stopAt) control->requestStop();
        }
    };
    const int caseCount = 300;
    const CaseWordsList words = randomCases(3, caseCount, 320, 20, false, Weights::Whole);
    const CaseWordsList cases = randomCases(4, caseCount, 50, 12, false, Weights::Whole);
    for (const int threads : {1, 0}) {
        setClusterThreads(threads);
        for (const bool byCases : {false, true}) {
            SCOPED_TRACE((byCases ? "cases, threads " : "keywords, threads ") + std::to_string(threads));
            const CaseWordsList& data = byCases ? cases : words;
            TN_StringList keywords(true);
            clusterfixture::fillFrom(keywords, data);
            ClusterRun run;
            const auto& f = run.options.folders;
            // Each output file is filled with the text "old" beforehand, so the test can tell
            // whether anything was replaced.
            for (const fs::path& file : {f.crossFile(), f.mapFile(), f.treeFile(), f.mergeFile()})
                std::ofstream(file, std::ios::binary) << "old";
            // Set true here so that clearing it can only be the stopped run's doing.
            run.state.ClusterValid = true;
            // One call as the run starts, one per 50 cases read, then one per
            // block of rows: stopped after the third block.
            Stopper stopper;
            stopper.control = &run.control;
            // With 300 cases this is 1 + 6 + 3 = 10 calls.
            stopper.stopAt = 1 + caseCount / 50 + 3;
            run.control.setView(&stopper);
            const ClusterRunResult result = byCases ? run.cases(keywords, data) : run.words(keywords, data);
            EXPECT_EQ(result.outcome, ClusterOutcome::Stopped);
            EXPECT_EQ(stopper.calls, stopper.stopAt); // stopped at the Stop, not before or later
            EXPECT_FALSE(run.state.ClusterValid);
            // Keyword runs show "Storing matrix" once before being stopped; case runs never show
            // it, and neither kind reaches "Save map list".
            EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "Storing matrix"), byCases ? 0 : 1);
            EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "Save map list"), 0);
            for (const fs::path& folder : {f.temp, f.work})
                for (const auto& entry : fs::directory_iterator(folder))
                    EXPECT_EQ(run.file(entry.path()), "old") << entry.path();
            // With exactly two entries per folder, both reading "old", no new or temporary file
            // was left beside the old ones.
            EXPECT_EQ(std::distance(fs::directory_iterator(f.temp), fs::directory_iterator()), 2);
            EXPECT_EQ(std::distance(fs::directory_iterator(f.work), fs::directory_iterator()), 2);
        }
    }
    setClusterThreads(0);
}

// A matrix file that cannot be written to the end (here: beyond the largest
// file the process may write) ends the run with the file's name, on one
// thread and on several, and leaves the old files and no temporary ones.
TEST(ClusterResults, AFailedWriteEndsTheRunAndKeepsTheOldFiles)
{
    const CaseWordsList data = randomCases(5, 500, 400, 20, false, Weights::Whole);
    TN_StringList keywords(true);
    clusterfixture::fillFrom(keywords, data);
    // The original limit is kept so it can be put back after each run.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead
    for (const int threads : {1, 0}) {
        setClusterThreads(threads);
        SCOPED_TRACE("threads " + std::to_string(threads));
        ClusterRun run;
        const auto& f = run.options.folders;
        for (const fs::path& file : {f.crossFile(), f.mapFile(), f.treeFile(), f.mergeFile()})
            std::ofstream(file, std::ios::binary) << "old";
        rlimit small = before;
        // 256 KiB.
        small.rlim_cur = 256 * 1024; // "CROSS.DAT" of these keywords is some megabytes
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const ClusterRunResult result = run.words(keywords, data);
        // The limit is restored right after the run, so the checks below and later tests can read
        // and write freely.
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_EQ(result.outcome, ClusterOutcome::Failed);
        // Both files are written at once (each on its own thread): either may fail first.
        EXPECT_TRUE(
            result.error.rfind("Unable to write ", 0) == 0 &&
            (result.error.find("CROSS.DAT") != std::string::npos || result.error.find("DATA.MAP") != std::string::npos))
            << result.error;
        EXPECT_FALSE(run.state.ClusterValid);
        // Each folder must still hold just its two old files, unchanged.
        for (const fs::path& folder : {f.temp, f.work}) {
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_EQ(run.file(entry.path()), "old") << entry.path();
        }
    }
    // Restores the earlier SIGXFSZ handler and the default thread count for the tests that follow.
    std::signal(SIGXFSZ, oldSignal);
    setClusterThreads(0);
}
