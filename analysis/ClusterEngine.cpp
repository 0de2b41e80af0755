#include "analysis/ClusterEngine.h"

#include "engine/CaseData.h"
#include "engine/RunControl.h"
#include "foundation/WordList.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <limits>
#include <numeric>
#include <thread>
#include <unordered_map>

namespace analysis {

// ---- the per-case data ------------------------------------------------------

void CaseWordsList::addCase(std::int64_t record, double words, std::vector<Entry> entries)
{
    cases_.push_back({record, words, std::move(entries)});
}

void CaseWordsList::forEachCase(const std::function<bool(const CaseWords&)>& visit) const
{
    std::vector<CaseWordEntry> entries;
    for (const Case& c : cases_) {
        entries.clear();
        for (const Entry& e : c.entries)
            entries.push_back({e.word, e.unit, e.weight});
        if (!visit({c.record, c.words, entries}))
            return;
    }
}

std::int64_t CountedCaseWords::caseCount() const { return data_.caseCount(); }

void CountedCaseWords::forEachCase(const std::function<bool(const CaseWords&)>& visit) const
{
    std::vector<CaseWordEntry> entries;
    data_.forEachCase([&](const engine::CaseView& c) {
        entries.clear();
        for (const engine::CaseEntry& e : c.entries)
            entries.push_back({data_.word(e), e.unit, e.weight});
        return visit({c.recNo, static_cast<double>(c.wordCount), entries});
    });
}

const std::vector<std::string>& coefficientNames()
{
    static const std::vector<std::string> names = {
        "Jaccard's coefficient (occurrence)", "Sorensen's coefficient (occurrence)",
        "Ochiai's coefficient (occurrence)",  "Cosine theta (frequency)",
        "Inclusion index (occurrence)",
    };
    return names;
}

// ---- similarities -------------------------------------------------------------

double OccurrenceSimilarity(int code, double a, double di, double dj)
{
    const double b = di - a;
    const double c = dj - a;
    double numerator = a;
    double denominator = 0;
    switch (code) {
    case Jaccard:
        denominator = a + b + c;
        break;
    case Sorensen:
        numerator = 2 * a;
        denominator = 2 * a + b + c;
        break;
    case Ochiai:
        denominator = std::sqrt((a + b) * (a + c));
        break;
    case Inclusion:
        denominator = std::min(a + b, a + c);
        break;
    default:
        return 0;
    }
    return denominator > 0 ? numerator / denominator : 0;
}

CooccurrenceCounter::CooccurrenceCounter(TSingleMatrix& counts, int window, bool cosine)
    : counts_(counts), window_(std::max(0, window)), cosine_(cosine),
      seen_(static_cast<std::size_t>(counts.RowCount()) + 1, -1),
      sums_(static_cast<std::size_t>(counts.RowCount()) + 1, 0.0)
{
}

void CooccurrenceCounter::addCase(std::vector<Entry> entries)
{
    // One entry per item and unit (an item met in two text fields of a case
    // has two entries under the same unit).
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
        return x.unit != y.unit ? x.unit < y.unit : x.item < y.item;
    });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (kept > 0 && entries[kept - 1].unit == entries[k].unit && entries[kept - 1].item == entries[k].item)
            entries[kept - 1].weight += entries[k].weight;
        else
            entries[kept++] = entries[k];
    }
    entries.resize(kept);
    const auto cell = [this](int i, int j) -> float& { return counts_.RowCells(i)[static_cast<std::size_t>(j - 1)]; };
    const auto unit = [&](std::size_t k) { return static_cast<std::int64_t>(entries[k].unit); };

    if (!cosine_) {
        // Every entry counts once on its item's diagonal, and once towards
        // each other item met within the window.
        std::size_t lo = 0;
        std::size_t hi = 0;
        for (std::size_t p = 0; p < entries.size(); ++p) {
            const int i = entries[p].item;
            cell(i, i) += 1;
            while (unit(lo) < unit(p) - window_)
                ++lo;
            while (hi + 1 < entries.size() && unit(hi + 1) <= unit(p) + window_)
                ++hi;
            ++stamp_;
            auto row = counts_.RowCells(i);
            for (std::size_t q = lo; q <= hi; ++q) {
                const int j = entries[q].item;
                if (j != i && seen_[static_cast<std::size_t>(j)] != stamp_) {
                    seen_[static_cast<std::size_t>(j)] = stamp_;
                    row[static_cast<std::size_t>(j - 1)] += 1;
                }
            }
        }
        return;
    }

    // Cosine: the items' weights summed per window of window + 1 units
    // (every window holding an entry), multiplied in pairs.
    std::vector<std::int64_t> starts;
    for (std::size_t k = 0; k < entries.size(); ++k)
        for (std::int64_t s = unit(k) - window_; s <= unit(k); ++s)
            starts.push_back(s);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<int> touched;
    std::size_t lo = 0;
    for (const std::int64_t s : starts) {
        while (lo < entries.size() && unit(lo) < s)
            ++lo;
        touched.clear();
        ++stamp_;
        for (std::size_t q = lo; q < entries.size() && unit(q) <= s + window_; ++q) {
            const auto j = static_cast<std::size_t>(entries[q].item);
            if (seen_[j] != stamp_) {
                seen_[j] = stamp_;
                sums_[j] = 0;
                touched.push_back(entries[q].item);
            }
            sums_[j] += entries[q].weight;
        }
        for (const int i : touched) {
            const double wi = sums_[static_cast<std::size_t>(i)];
            auto row = counts_.RowCells(i);
            for (const int j : touched)
                row[static_cast<std::size_t>(j - 1)] += static_cast<float>(wi * sums_[static_cast<std::size_t>(j)]);
        }
    }
}

// ---- agglomeration --------------------------------------------------------------

MergeSteps Agglomerate(TSingleMatrix& similarity, int n, const std::function<bool(int, int)>& step)
{
    MergeSteps merges;
    if (n < 2)
        return merges;
    constexpr double floor = -10000;
    std::vector<float*> row(static_cast<std::size_t>(n) + 1, nullptr);
    for (int i = 1; i <= n; ++i)
        row[static_cast<std::size_t>(i)] = similarity.RowCells(i).data() - 1; // row[i][j], j from 1
    // Live clusters in ascending order of their representatives.
    std::vector<int> next(static_cast<std::size_t>(n) + 2);
    std::vector<int> prev(static_cast<std::size_t>(n) + 2);
    std::iota(next.begin(), next.end(), 1);
    std::iota(prev.begin(), prev.end(), -1);
    const int first = 1; // item 1 is never merged away
    std::vector<int> size(static_cast<std::size_t>(n) + 1, 1);
    // Per row the best cell to its right: the last of the largest values.
    std::vector<int> best(static_cast<std::size_t>(n) + 1, 0);
    std::vector<double> bestValue(static_cast<std::size_t>(n) + 1, floor);
    const auto at = [](std::vector<int>& v, int k) -> int& { return v[static_cast<std::size_t>(k)]; };
    const auto rescan = [&](int i) {
        int b = 0;
        double value = floor;
        const float* cells = row[static_cast<std::size_t>(i)];
        for (int j = at(next, i); j <= n; j = at(next, j))
            if (cells[j] >= value) {
                value = cells[j];
                b = j;
            }
        at(best, i) = b;
        bestValue[static_cast<std::size_t>(i)] = value;
    };
    for (int i = 1; i <= n; ++i)
        rescan(i);

    const int steps = n - 1;
    for (int s = 1; s <= steps; ++s) {
        if (step && step(s, steps))
            break;
        int a = 0;
        double value = floor;
        for (int i = first; i <= n; i = at(next, i))
            if (at(best, i) > 0 && bestValue[static_cast<std::size_t>(i)] >= value) {
                value = bestValue[static_cast<std::size_t>(i)];
                a = i;
            }
        int b = a > 0 ? at(best, a) : 0;
        if (a == 0) { // no comparable value left: join the first two
            a = first;
            b = at(next, first);
            value = row[static_cast<std::size_t>(a)][b];
        }
        merges.value.push_back(value);
        merges.left.push_back(a);
        merges.right.push_back(b);

        const double na = at(size, a);
        const double nb = at(size, b);
        float* rowA = row[static_cast<std::size_t>(a)];
        const float* rowB = row[static_cast<std::size_t>(b)];
        for (int k = first; k <= n; k = at(next, k)) {
            if (k == a || k == b)
                continue;
            const auto merged = static_cast<float>((rowA[k] * na + rowB[k] * nb) / (na + nb));
            rowA[k] = merged;
            row[static_cast<std::size_t>(k)][a] = merged;
        }
        at(size, a) += at(size, b);
        // b leaves the live list.
        at(next, at(prev, b)) = at(next, b);
        at(prev, at(next, b)) = at(prev, b);

        for (int k = first; k <= n; k = at(next, k)) {
            if (k < a) {
                const int kb = at(best, k);
                if (kb == a || kb == b || kb == 0) {
                    rescan(k);
                } else {
                    const double v = row[static_cast<std::size_t>(k)][a];
                    if (v > bestValue[static_cast<std::size_t>(k)] ||
                        (v == bestValue[static_cast<std::size_t>(k)] && a > kb)) {
                        at(best, k) = a;
                        bestValue[static_cast<std::size_t>(k)] = v;
                    }
                }
            } else if (k == a) {
                rescan(k);
            } else if (k < b) {
                if (at(best, k) == b)
                    rescan(k);
            } else {
                break;
            }
        }
    }
    return merges;
}

std::vector<int> OrderLeaves(const MergeSteps& merges, int n)
{
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    std::vector<int> length(static_cast<std::size_t>(n) + 1, 1);
    for (std::size_t s = 0; s < merges.left.size(); ++s) {
        const int a = merges.left[s];
        const int b = merges.right[s];
        const auto pa = std::find(order.begin(), order.end(), a);
        if (pa == order.end())
            continue;
        const auto pb = std::find(pa, order.end(), b);
        const auto na = length[static_cast<std::size_t>(a)];
        const auto nb = length[static_cast<std::size_t>(b)];
        if (pb == order.end() || pb - pa < na || order.end() - pb < nb)
            continue;
        std::rotate(pa + na, pb, pb + nb);
        length[static_cast<std::size_t>(a)] = na + nb;
    }
    return order;
}

int AutomaticClusterCount(const std::vector<double>& mergeValues, int n)
{
    if (n < 2 || mergeValues.empty())
        return 0;
    const double threshold = 0.4 * std::fabs(mergeValues.front() - mergeValues.back());
    const int below = static_cast<int>(
        std::count_if(mergeValues.begin(), mergeValues.end(), [&](double v) { return v < threshold; }));
    return std::min(below, n / 4);
}

std::vector<int> ClusterNumbers(int n, const std::vector<std::pair<int, int>>& merges,
                                const std::vector<int>& leafOrder, int k)
{
    // Union of the first n - k merges; a cluster is named by its smallest item.
    std::vector<int> parent(static_cast<std::size_t>(n) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int x) {
        while (parent[static_cast<std::size_t>(x)] != x)
            x = parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        return x;
    };
    if (k >= 1 && k < n) {
        const std::size_t joins = std::min(merges.size(), static_cast<std::size_t>(n - k));
        for (std::size_t s = 0; s < joins; ++s) {
            const int l = merges[s].first;
            const int r = merges[s].second;
            if (l < 1 || l > n || r < 1 || r > n)
                continue;
            const int a = root(l);
            const int b = root(r);
            if (a != b)
                parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    // Numbered at their first leaf.
    std::vector<int> number(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> result(static_cast<std::size_t>(n), 0);
    int next = 0;
    for (const int leaf : leafOrder) {
        if (leaf < 1 || leaf > n)
            continue;
        int& c = number[static_cast<std::size_t>(root(leaf))];
        if (c == 0)
            c = ++next;
    }
    for (int i = 1; i <= n; ++i) {
        int& c = number[static_cast<std::size_t>(root(i))];
        if (c == 0)
            c = ++next; // an item missing from the leaf order
        result[static_cast<std::size_t>(i - 1)] = c;
    }
    return result;
}

// ---- runs ---------------------------------------------------------------------

namespace {

// False, with the outcome set, when `n` items are too many or too few to cluster.
bool clusterable(std::int64_t n, ClusterOutcome& outcome)
{
    if (n > MaxClusterItems) {
        outcome = ClusterOutcome::TooManyItems;
        return false;
    }
    if (n < 2) {
        outcome = ClusterOutcome::TooFewItems;
        return false;
    }
    return true;
}

// Status, stop button, meter and the end-of-run steps of a run.
class RunFrame {
public:
    explicit RunFrame(const ClusterFeedback& feedback) : feedback_(feedback)
    {
        feedback_.control.clearStop();
    }
    ~RunFrame()
    {
        if (started_)
            feedback_.control.hideStopButton();
        status("");
        feedback_.control.setClusterProgress(0);
    }
    void start()
    {
        started_ = true;
        feedback_.control.showStopButton();
        status("Computing similarity matrix");
        feedback_.control.setClusterProgress(1);
        feedback_.control.processEvents();
    }
    void status(const std::string& text) const
    {
        if (feedback_.status)
            feedback_.status(text);
    }
    // Lets messages through, moves the meter; true when the run is to stop.
    bool progress(double done, double total) const
    {
        feedback_.control.processEvents();
        if (total > 0)
            feedback_.control.setClusterProgress(std::max(1.0, done * 100.0 / total));
        return feedback_.control.stopRequested();
    }

private:
    const ClusterFeedback& feedback_;
    bool started_ = false;
};

// Thrown out of a pass that was stopped.
struct RunStopped {};

std::int64_t roundCount(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }

// Rows [0, rows) of a file, each made by `makeRow(row, text)` (lines ended by
// CR LF appended to `text`) on several threads a batch at a time, written in
// row order; `prepare(first, count)` (optional) runs before each batch. `stop(rowsDone)` is asked on this thread after every batch (it
// lets messages through) and returns true to stop: RunStopped is thrown.
// `makeRow` may only write to what belongs to its own row.
void writeRows(LineFileWriter& file, int rows, const std::function<void(int, std::string&)>& makeRow,
               const std::function<bool(int)>& stop, const std::function<void(int, int)>& prepare = {})
{
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    constexpr int RowsPerPart = 16;
    std::vector<std::string> parts(static_cast<std::size_t>(threads));
    for (int first = 0; first < rows;) {
        const int batch = std::min(rows - first, threads * RowsPerPart);
        const int used = (batch + RowsPerPart - 1) / RowsPerPart;
        if (prepare)
            prepare(first, batch);
        const auto makePart = [&](int t) {
            std::string& text = parts[static_cast<std::size_t>(t)];
            text.clear();
            const int from = first + t * RowsPerPart;
            const int to = std::min(first + batch, from + RowsPerPart);
            for (int row = from; row < to; ++row)
                makeRow(row, text);
        };
        std::vector<std::thread> workers;
        for (int t = 1; t < used; ++t)
            workers.emplace_back(makePart, t);
        makePart(0);
        for (auto& w : workers)
            w.join();
        for (int t = 0; t < used; ++t)
            file.lines(parts[static_cast<std::size_t>(t)]);
        first += batch;
        if (stop(first))
            throw RunStopped();
    }
}

// Runs `work(from, to)` over [0, count) split among several threads.
void inParallel(int count, const std::function<void(int, int)>& work)
{
    const int threads = std::clamp(std::min(static_cast<int>(std::thread::hardware_concurrency()), count / 64), 1, 8);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work, count * t / threads, count * (t + 1) / threads);
    work(0, count / threads);
    for (auto& w : workers)
        w.join();
}

// The similarity of a keyword pair from the counts (the same value whichever
// way round the pair is taken).
double keywordSimilarity(TSingleMatrix& s, int code, int i, int j)
{
    if (i > j)
        std::swap(i, j);
    const double di = s.RowCells(i)[static_cast<std::size_t>(i - 1)];
    const double dj = s.RowCells(j)[static_cast<std::size_t>(j - 1)];
    if (code == CosineTheta) {
        const double norms = std::sqrt(di * dj);
        return norms > 0 ? std::min(1.0, s.RowCells(i)[static_cast<std::size_t>(j - 1)] / norms) : 0;
    }
    const double a = std::nearbyint(std::min(s.RowCells(i)[static_cast<std::size_t>(j - 1)],
                                             s.RowCells(j)[static_cast<std::size_t>(i - 1)]));
    return OccurrenceSimilarity(code, a, std::nearbyint(di), std::nearbyint(dj));
}

// "DATA.MAP", the agglomeration, "LEXITRAK.CL3" and "DATA.CLU": the steps
// after "CROSS.DAT", over the similarities in `s`.
ClusterOutcome clusterAndWrite(TSingleMatrix& s, const std::vector<std::string>& labels, const ClusterOptions& options,
                               ClusterState& state, const RunFrame& frame)
{
    const int n = static_cast<int>(labels.size());
    frame.status("Save map list");
    {
        LineFileWriter map(options.folders.mapFile());
        map.line(std::to_string(n));
        for (const std::string& label : labels)
            map.line(label);
        writeRows(
            map, n - 1,
            [&](int row, std::string& text) {
                const int i = row + 1;
                const auto cells = s.RowCells(i);
                const std::string& sep = foundation::decimalSeparator();
                std::vector<char> line(GeneralTextMax + sep.size() + 2);
                for (int j = i + 1; j <= n; ++j) {
                    char* end = writeGeneral(line.data(), 1.0 - static_cast<double>(cells[static_cast<std::size_t>(j - 1)]), sep);
                    *end++ = '\r';
                    *end++ = '\n';
                    text.append(line.data(), end);
                }
            },
            [](int) { return false; });
        map.commit();
    }

    frame.status("Computing cluster analysis");
    bool stopped = false;
    const MergeSteps merges = Agglomerate(s, n, [&](int step, int steps) {
        stopped = frame.progress(step, steps);
        return stopped;
    });
    if (stopped)
        return ClusterOutcome::Stopped;

    frame.status("Sorting dendrogram");
    const std::vector<int> leaves = OrderLeaves(merges, n);
    if (state.ClusterCount == 0)
        state.ClusterCount = AutomaticClusterCount(merges.value, n);
    std::vector<std::string> mergeLines;
    mergeLines.reserve(merges.value.size());
    for (std::size_t k = 0; k < merges.value.size(); ++k) {
        double value = merges.value[k];
        if (state.CoefficientCode != CosineTheta)
            value = std::min(value, 1.0);
        mergeLines.push_back(labels[static_cast<std::size_t>(merges.left[k] - 1)] + '\t' +
                             labels[static_cast<std::size_t>(merges.right[k] - 1)] + '\t' + formatFixed(value, 3));
    }
    {
        LineFileWriter tree(options.folders.mergeFile());
        for (const std::string& line : mergeLines)
            tree.line(line);
        tree.commit();
    }
    state.MergeList = std::move(mergeLines);

    LineFileWriter clu(options.folders.treeFile());
    clu.line(std::to_string(n));
    for (const int leaf : leaves)
        clu.line(labels[static_cast<std::size_t>(leaf - 1)]);
    for (std::size_t k = 0; k < merges.left.size(); ++k)
        clu.line(std::to_string(merges.left[k]) + ' ' + std::to_string(merges.right[k]));
    clu.commit();
    return ClusterOutcome::Done;
}

// The common end of both runs: "CROSS.DAT" (by `writeCross`), the other
// files and the state.
ClusterRunResult finishRun(const std::function<void(TSingleMatrix&, const RunFrame&)>& writeCross,
                           const std::vector<std::string>& labels, TSingleMatrix& s, const ClusterOptions& options,
                           ClusterState& state, const RunFrame& frame)
{
    ClusterRunResult result;
    try {
        state.ClusterValid = false;
        state.MapValid = false;
        writeCross(s, frame);
        result.outcome = frame.progress(0, 0) ? ClusterOutcome::Stopped
                                              : clusterAndWrite(s, labels, options, state, frame);
        if (result.outcome == ClusterOutcome::Done)
            state.ClusterValid = true;
    } catch (const ClusterFileError& e) {
        result.outcome = ClusterOutcome::Failed;
        result.error = e.what();
    } catch (const RunStopped&) {
        result.outcome = ClusterOutcome::Stopped;
    }
    result.labels = labels;
    return result;
}

} // namespace

ClusterRunResult ClusterWords(const TN_StringList& KeywordList, const CaseWordsSource& data,
                              const ClusterOptions& options, ClusterState& state, const ClusterFeedback& feedback)
{
    RunFrame frame(feedback);
    ClusterRunResult result;
    if (KeywordList.Empty())
        return result;
    frame.start();
    DropLeadingZero = false;
    const int code = state.CoefficientCode;
    const int window = options.Occurrence == WordWindow ? options.WindowWord - 1 : 0;
    const int itemColumn = code == CosineTheta ? 1 : 2;

    std::vector<std::string> labels;
    for (int k = 0; k < KeywordList.Count(); ++k)
        if (KeywordList.GetField(k, itemColumn) > 0)
            labels.push_back(KeywordList[k]);
    std::sort(labels.begin(), labels.end(), foundation::WordLess());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    const int n = static_cast<int>(labels.size());
    result.labels = labels;
    if (!clusterable(n, result.outcome))
        return result;
    std::unordered_map<std::string_view, int> itemOf;
    for (int i = 0; i < n; ++i)
        itemOf.emplace(labels[static_cast<std::size_t>(i)], i + 1);

    TSingleMatrix s(n, n);
    {
        CooccurrenceCounter counter(s, window, code == CosineTheta);
        const auto total = static_cast<double>(data.caseCount());
        std::int64_t done = 0;
        bool stopped = false;
        std::vector<CooccurrenceCounter::Entry> entries;
        data.forEachCase([&](const CaseWords& c) {
            entries.clear();
            for (const CaseWordEntry& e : c.entries)
                if (const auto it = itemOf.find(e.word); it != itemOf.end())
                    entries.push_back({it->second, e.unit, e.weight});
            counter.addCase(entries);
            if (++done % 50 == 0 && frame.progress(static_cast<double>(done), total))
                stopped = true;
            return !stopped;
        });
        if (stopped) {
            result.outcome = ClusterOutcome::Stopped;
            return result;
        }
    }

    const auto writeCross = [&](TSingleMatrix& m, const RunFrame& f) {
        f.status("Storing matrix");
        LineFileWriter cross(options.folders.crossFile());
        cross.line(std::to_string(n));
        for (const std::string& label : labels)
            cross.line(label);
        // The diagonal, and for each batch of rows the cells of their
        // columns, gathered once so that the rows read them in order.
        std::vector<double> diagonal(static_cast<std::size_t>(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            diagonal[static_cast<std::size_t>(i)] = m.RowCells(i)[static_cast<std::size_t>(i - 1)];
        std::vector<float> columns;
        int batchFirst = 0;
        writeRows(
            cross, n,
            [&](int row, std::string& text) {
                const int i = row + 1;
                const float* own = m.RowCells(i).data();
                const float* column = columns.data() + static_cast<std::size_t>(row - batchFirst) * static_cast<std::size_t>(n);
                const std::string& sep = foundation::decimalSeparator();
                std::vector<char> line(GeneralTextMax + sep.size() + 32);
                for (int j = 1; j <= n; ++j) {
                    char* end = line.data();
                    if (i == j) {
                        end = std::to_chars(end, end + 24, roundCount(diagonal[static_cast<std::size_t>(i)])).ptr;
                        *end++ = '\t';
                        *end++ = '1';
                    } else {
                        // Cell (i, j) and cell (j, i); the pair taken with its smaller item first.
                        const double ij = own[j - 1];
                        const double ji = column[j - 1];
                        const double upper = i < j ? ij : ji;
                        const double lower = i < j ? ji : ij;
                        const double di = diagonal[static_cast<std::size_t>(std::min(i, j))];
                        const double dj = diagonal[static_cast<std::size_t>(std::max(i, j))];
                        double a = 0;
                        double similarity = 0;
                        if (code == CosineTheta) {
                            a = upper;
                            const double norms = std::sqrt(di * dj);
                            similarity = norms > 0 ? std::min(1.0, upper / norms) : 0;
                        } else {
                            a = std::min(ij, ji);
                            similarity = OccurrenceSimilarity(code, std::nearbyint(std::min(upper, lower)),
                                                              std::nearbyint(di), std::nearbyint(dj));
                        }
                        end = std::to_chars(end, end + 24, roundCount(a)).ptr;
                        *end++ = '\t';
                        end = writeGeneral(end, similarity, sep);
                    }
                    *end++ = '\r';
                    *end++ = '\n';
                    text.append(line.data(), end);
                }
            },
            [&](int done) { return f.progress(done, n); },
            [&](int first, int count) {
                batchFirst = first;
                columns.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(n));
                for (int j = 1; j <= n; ++j) {
                    const float* rowJ = m.RowCells(j).data();
                    for (int k = 0; k < count; ++k)
                        columns[static_cast<std::size_t>(k) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j - 1)] =
                            rowJ[first + k];
                }
            });
        cross.commit();
        // The similarities replace the counts; the diagonal keeps them. Each
        // row's cells right of the diagonal first (they read only their own
        // row's cells and those left of the diagonal), then the mirror.
        inParallel(n, [&](int from, int to) {
            for (int i = from + 1; i <= to; ++i)
                for (int j = i + 1; j <= n; ++j)
                    m.RowCells(i)[static_cast<std::size_t>(j - 1)] =
                        static_cast<float>(keywordSimilarity(m, code, i, j));
        });
        inParallel(n, [&](int from, int to) {
            for (int j = from + 1; j <= to; ++j)
                for (int i = 1; i < j; ++i)
                    m.RowCells(j)[static_cast<std::size_t>(i - 1)] = m.RowCells(i)[static_cast<std::size_t>(j - 1)];
        });
    };
    return finishRun(writeCross, labels, s, options, state, frame);
}

ClusterRunResult ClusterCases(const TN_StringList& KeywordList, const CaseWordsSource& data,
                              const CaseLabeler& label, const ClusterOptions& options, ClusterState& state,
                              const ClusterFeedback& feedback)
{
    RunFrame frame(feedback);
    ClusterRunResult result;
    if (KeywordList.Empty())
        return result;
    frame.start();
    DropLeadingZero = false;
    const std::int64_t cases = data.caseCount();
    if (cases > MaxClusterItems) {
        result.outcome = ClusterOutcome::TooManyItems;
        return result;
    }
    std::unordered_map<std::string_view, int> columnOf;
    for (int k = 0; k < KeywordList.Count(); ++k)
        columnOf.emplace(KeywordList[k], k);

    // Each case's keyword frequencies, as (keyword, frequency) in keyword order.
    struct Cell {
        int keyword;
        double frequency;
    };
    std::vector<std::vector<Cell>> vectors;
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::size_t> labelIndex;
    std::vector<std::int64_t> records;
    bool stopped = false;
    data.forEachCase([&](const CaseWords& c) {
        std::vector<Cell> cells;
        for (const CaseWordEntry& e : c.entries)
            if (const auto it = columnOf.find(e.word); it != columnOf.end())
                cells.push_back({it->second, e.weight});
        std::sort(cells.begin(), cells.end(), [](const Cell& x, const Cell& y) { return x.keyword < y.keyword; });
        std::size_t kept = 0;
        for (const Cell& cell : cells) {
            if (kept > 0 && cells[kept - 1].keyword == cell.keyword)
                cells[kept - 1].frequency += cell.frequency;
            else
                cells[kept++] = cell;
        }
        cells.resize(kept);
        vectors.push_back(std::move(cells));

        // Labels stay apart: a label met again gets the record number, and so
        // does the item that had it.
        const std::string record = std::to_string(c.record);
        std::string text = label ? label(c.record) : "#" + record;
        if (const auto same = labelIndex.find(text); same != labelIndex.end()) {
            const std::size_t other = same->second;
            labelIndex.erase(same);
            labels[other] += " #" + std::to_string(records[other]);
            labelIndex.emplace(labels[other], other);
            text += " #" + record;
        }
        labelIndex.emplace(text, labels.size());
        labels.push_back(std::move(text));
        records.push_back(c.record);
        if (labels.size() % 50 == 0 && frame.progress(static_cast<double>(labels.size()), static_cast<double>(cases)))
            stopped = true;
        return !stopped;
    });
    result.labels = labels;
    if (stopped) {
        result.outcome = ClusterOutcome::Stopped;
        return result;
    }
    const int n = static_cast<int>(labels.size());
    if (!clusterable(n, result.outcome))
        return result;

    // Cosines through the cases holding each keyword; a case without
    // keywords is similar to none (0).
    std::vector<std::vector<std::pair<int, double>>> postings(static_cast<std::size_t>(KeywordList.Count()));
    std::vector<double> squares(static_cast<std::size_t>(n), 0.0);
    for (int c = 0; c < n; ++c)
        for (const Cell& cell : vectors[static_cast<std::size_t>(c)]) {
            postings[static_cast<std::size_t>(cell.keyword)].emplace_back(c, cell.frequency);
            squares[static_cast<std::size_t>(c)] += cell.frequency * cell.frequency;
        }
    TSingleMatrix s(n, n);
    const auto writeCross = [&](TSingleMatrix& m, const RunFrame& f) {
        LineFileWriter cross(options.folders.crossFile());
        cross.line(std::to_string(n));
        for (const std::string& text : labels)
            cross.line(text);
        writeRows(
            cross, n,
            [&](int i, std::string& text) {
                std::vector<double> dot(static_cast<std::size_t>(n), 0.0);
                for (const Cell& cell : vectors[static_cast<std::size_t>(i)])
                    for (const auto& [other, frequency] : postings[static_cast<std::size_t>(cell.keyword)])
                        dot[static_cast<std::size_t>(other)] += cell.frequency * frequency;
                auto cells = m.RowCells(i + 1);
                const std::string& sep = foundation::decimalSeparator();
                std::vector<char> line(GeneralTextMax + sep.size() + 8);
                for (int j = 0; j < n; ++j) {
                    char* end = line.data();
                    if (i == j) {
                        cells[static_cast<std::size_t>(j)] = 1;
                        text += "1\t1\r\n";
                        continue;
                    }
                    const double norms = std::sqrt(squares[static_cast<std::size_t>(std::min(i, j))] *
                                                   squares[static_cast<std::size_t>(std::max(i, j))]);
                    const double cosine = norms > 0 ? std::min(1.0, dot[static_cast<std::size_t>(j)] / norms) : 0;
                    cells[static_cast<std::size_t>(j)] = static_cast<float>(cosine);
                    *end++ = cosine == 0 ? '0' : '1';
                    *end++ = '\t';
                    end = writeGeneral(end, cosine, sep);
                    *end++ = '\r';
                    *end++ = '\n';
                    text.append(line.data(), end);
                }
            },
            [&](int done) { return f.progress(done, n); });
        cross.commit();
    };
    return finishRun(writeCross, labels, s, options, state, frame);
}

} // namespace analysis
