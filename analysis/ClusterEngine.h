#pragma once
// Hierarchical clustering of the keywords or of the cases of the last count.
//
// A keyword run measures how often keywords occur together in the per-case
// data (in the same case, paragraph, sentence or section, or within a window
// of words) with one of five coefficients; a case run measures the cosine of
// the cases' keyword frequencies. Both merge the two most similar clusters
// step by step (size-weighted average linkage) until one is left, order the
// leaves so that every cluster is contiguous, and write the exchange files of
// ClusterFiles.h, which the dendrogram window, the drawing and the report
// read back.
//
// Runs take explicit inputs (keyword list, per-case data, options, run
// control) and keep their results in a ClusterState. The pair counts, the
// similarities and the files "CROSS.DAT" and "DATA.MAP" are made on every
// core (the calling thread writes "CROSS.DAT" and lets messages through);
// results and files do not depend on the number of threads.

#include "analysis/ClusterFiles.h"
#include "foundation/Matrices.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TN_StringList;

namespace engine {
class CaseData;
class RunControl;
} // namespace engine

namespace analysis {

// The window clusters at most this many items.
inline constexpr int MaxClusterItems = 5000;

// The header word of a case in the per-case data.
inline constexpr std::string_view ClusterCaseHeader = "!!!!!!";

// ---- the per-case data as the clustering reads it ---------------------------

struct CaseWordEntry {
    std::string_view word;
    std::uint32_t unit = 1; // unit key: paragraph, sentence, section or word number; 1 by case
    double weight = 0;      // sum of the weights of the occurrences
};

struct CaseWords {
    std::int64_t record = 0;
    double words = 0; // words read in the case
    std::span<const CaseWordEntry> entries;
};

class CaseWordsSource {
public:
    virtual ~CaseWordsSource() = default;
    virtual std::int64_t caseCount() const = 0;
    // Visits the cases in case order; `visit` returns false to stop.
    virtual void forEachCase(const std::function<bool(const CaseWords&)>& visit) const = 0;
};

// Cases held in vectors (tests, tools).
class CaseWordsList : public CaseWordsSource {
public:
    struct Entry {
        std::string word;
        std::uint32_t unit = 1;
        double weight = 1;
    };
    void addCase(std::int64_t record, double words, std::vector<Entry> entries);
    std::int64_t caseCount() const override { return static_cast<std::int64_t>(cases_.size()); }
    void forEachCase(const std::function<bool(const CaseWords&)>& visit) const override;

private:
    struct Case {
        std::int64_t record;
        double words;
        std::vector<Entry> entries;
    };
    std::vector<Case> cases_;
};

// The per-case data of the last count (in memory or in the work table).
class CountedCaseWords : public CaseWordsSource {
public:
    explicit CountedCaseWords(const engine::CaseData& data) : data_(data) {}
    std::int64_t caseCount() const override;
    void forEachCase(const std::function<bool(const CaseWords&)>& visit) const override;

private:
    const engine::CaseData& data_;
};

// ---- options and state ------------------------------------------------------

// The "Occurrence:" choices.
enum OccurrenceChoice { ByCase = 0, SameParagraph, SameSentence, UserSection, WordWindow };

// The "Index:" choices (CoefficientCode).
enum CoefficientChoice { Jaccard = 1, Sorensen, Ochiai, CosineTheta, Inclusion };

// The "Index:" texts, by CoefficientCode - 1.
const std::vector<std::string>& coefficientNames();

struct ClusterOptions {
    int Occurrence = ByCase; // OccIndicator
    int WindowWord = 5;      // "Number of words:", 2..50
    ClusterFolders folders;
};

// What outlasts a run.
struct ClusterState {
    int ClusterCount = 0;               // clusters shown; 0: chosen by the next run
    int CoefficientCode = 1;            // CoefficientChoice
    bool ClusterValid = false;          // the exchange files are those of the current options
    bool MapValid = false;              // the 2D map is current
    std::vector<std::string> MergeList; // the lines of "LEXITRAK.CL3"
};

enum class ClusterOutcome {
    Done,
    NoKeywords,   // an empty keyword list: nothing happened
    TooFewItems,  // fewer than 2 items: nothing was written
    TooManyItems, // more than MaxClusterItems: nothing was written
    Stopped,      // stopped: ClusterValid stays false
    Failed,       // a file could not be written (message in `error`)
};

struct ClusterRunResult {
    ClusterOutcome outcome = ClusterOutcome::NoKeywords;
    std::vector<std::string> labels; // the items (also after a stop)
    std::string error;
};

// How a run reports: progress, stop flag and message pump of the run
// control (the dendrogram window's meter), and the window's status line.
struct ClusterFeedback {
    engine::RunControl& control;
    std::function<void(const std::string&)> status;
};

// The label of a case from its record number (the "Case label:" variable's
// value label); not given: "#" and the record number.
using CaseLabeler = std::function<std::string(std::int64_t record)>;

// Keyword run: the items are the keywords whose frequency (coefficient 4) or
// number of cases (the others) is above 0, in word order.
ClusterRunResult ClusterWords(const TN_StringList& KeywordList, const CaseWordsSource& data,
                              const ClusterOptions& options, ClusterState& state, const ClusterFeedback& feedback);

// Case run: the items are the cases of the per-case data, in case order,
// with the keywords of KeywordList as their variables.
ClusterRunResult ClusterCases(const TN_StringList& KeywordList, const CaseWordsSource& data, const CaseLabeler& label,
                              const ClusterOptions& options, ClusterState& state, const ClusterFeedback& feedback);

// ---- the steps, for tests and for the heat map --------------------------------

// Occurrence coefficient `code` (1, 2, 3 or 5) of two items met d_i and d_j
// times, a times together; 0 where the coefficient has no value.
double OccurrenceSimilarity(int code, double a, double di, double dj);

// Pair counts of a keyword run: item i's entries on the diagonal; off the
// diagonal, cell (i, j) counts the entries of i that have an entry of j in
// the same unit (or, with a window, within `window` units); item pairs
// therefore meet min(cell (i, j), cell (j, i)) times. With `cosine`, the
// cells hold the sums of products of the items' weights over the units (with
// a window: over every window of window + 1 consecutive units), the diagonal
// the sums of squares.
class CooccurrenceCounter {
public:
    CooccurrenceCounter(TSingleMatrix& counts, int window, bool cosine);
    struct Entry {
        int item; // from 1
        std::uint32_t unit;
        double weight;
    };
    // One case's entries of items (entries of one item in one unit may repeat).
    void addCase(std::vector<Entry> entries);
    // Sorts one case's entries by unit and item and joins the entries of one
    // item in one unit (weights summed); returns how many are left in front.
    static std::size_t prepare(std::span<Entry> entries);
    // One case's entries as prepare() leaves them, counted into the rows of
    // items firstItem..lastItem only. Counters that share the matrix may add
    // to disjoint row ranges at the same time; each cell receives its sums in
    // case order, as with addCase().
    void addPrepared(std::span<const Entry> entries, int firstItem, int lastItem);

private:
    TSingleMatrix& counts_;
    std::int64_t window_;
    bool cosine_;
    std::vector<std::int64_t> seen_;
    std::int64_t stamp_ = 0;
    std::vector<double> sums_;
    std::vector<std::int64_t> starts_;
    std::vector<int> touched_;
};

// The number of threads the runs use (0, the default: one per core). For
// tests, which compare one thread with several.
void setClusterThreads(int threads);

// The merge steps of an agglomeration: step s (from 0) joined the clusters
// represented by items left[s] < right[s] at similarity value[s].
struct MergeSteps {
    std::vector<double> value;
    std::vector<int> left;
    std::vector<int> right;
};

// Average linkage over the n x n similarity matrix (symmetric; only the
// cells above the diagonal are read), which it overwrites. The most similar
// pair merges first; among equal values the pair met last row by row.
// `step` (every step; may be empty) is given the step and the number of
// steps and returns true to stop; then the steps so far are returned.
MergeSteps Agglomerate(TSingleMatrix& similarity, int n, const std::function<bool(int step, int steps)>& step = {});
// The same in double precision over an n x n matrix stored row by row (item
// i + 1 in row i): every average is rounded to about 1e-16 of its value,
// where the single-precision matrix rounds it (and every value it starts
// from) to about 6e-8.
MergeSteps Agglomerate(std::vector<double>& similarity, int n,
                       const std::function<bool(int step, int steps)>& step = {});

// The items (from 1) in dendrogram order.
std::vector<int> OrderLeaves(const MergeSteps& merges, int n);

// The automatic number of clusters: the merges whose value is below 0.4 x
// the range of the merge values, at most n / 4.
int AutomaticClusterCount(const std::vector<double>& mergeValues, int n);

// The cluster number of every item (from 1) when the first n - k merges are
// made: clusters numbered 1, 2, ... in leaf order. k = 1: all 1; k <= 0 or
// k >= n: every item its own cluster.
std::vector<int> ClusterNumbers(int n, const std::vector<std::pair<int, int>>& merges,
                                const std::vector<int>& leafOrder, int k);

} // namespace analysis
