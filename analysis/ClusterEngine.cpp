#include "analysis/ClusterEngine.h"

#include "engine/CaseData.h"
#include "engine/RunControl.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/WordList.h"
#include "platform/Cores.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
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
        for (const Entry& e : c.entries) entries.push_back({e.word, e.unit, e.weight});
        if (!visit({c.record, c.words, entries})) return;
    }
}

std::int64_t CountedCaseWords::caseCount() const { return data_.caseCount(); }

void CountedCaseWords::forEachCase(const std::function<bool(const CaseWords&)>& visit) const
{
    std::vector<CaseWordEntry> entries;
    data_.forEachCase([&](const engine::CaseView& c) {
        entries.clear();
        for (const engine::CaseEntry& e : c.entries) entries.push_back({data_.word(e), e.unit, e.weight});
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
    case Jaccard: denominator = a + b + c; break;
    case Sorensen:
        numerator = 2 * a;
        denominator = 2 * a + b + c;
        break;
    case Ochiai: denominator = std::sqrt((a + b) * (a + c)); break;
    case Inclusion: denominator = std::min(a + b, a + c); break;
    default: return 0;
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
    const std::size_t kept = prepare(entries);
    addPrepared(std::span<const Entry>(entries.data(), kept), 1, counts_.RowCount());
}

std::size_t CooccurrenceCounter::prepare(std::span<Entry> entries)
{
    // One entry per item and unit (an item met in two text fields of a case
    // has two entries under the same unit).
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.unit != y.unit ? x.unit < y.unit : x.item < y.item; });
    std::size_t kept = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (kept > 0 && entries[kept - 1].unit == entries[k].unit && entries[kept - 1].item == entries[k].item)
            entries[kept - 1].weight += entries[k].weight;
        else entries[kept++] = entries[k];
    }
    return kept;
}

void CooccurrenceCounter::addPrepared(std::span<const Entry> entries, int firstItem, int lastItem)
{
    const auto unit = [&](std::size_t k) { return static_cast<std::int64_t>(entries[k].unit); };
    const auto mine = [&](int item) { return item >= firstItem && item <= lastItem; };

    if (!cosine_) {
        // Every entry counts once on its item's diagonal, and once towards
        // each other item met within the window.
        std::size_t lo = 0;
        std::size_t hi = 0;
        for (std::size_t p = 0; p < entries.size(); ++p) {
            const int i = entries[p].item;
            if (!mine(i)) continue;
            while (unit(lo) < unit(p) - window_) ++lo;
            if (hi < p) hi = p;
            while (hi + 1 < entries.size() && unit(hi + 1) <= unit(p) + window_) ++hi;
            ++stamp_;
            float* row = counts_.RowCells(i).data() - 1; // row[j], j from 1
            row[i] += 1;
            for (std::size_t q = lo; q <= hi; ++q) {
                const int j = entries[q].item;
                if (j != i && seen_[static_cast<std::size_t>(j)] != stamp_) {
                    seen_[static_cast<std::size_t>(j)] = stamp_;
                    row[j] += 1;
                }
            }
        }
        return;
    }

    // Cosine: the items' weights summed per window of window + 1 units
    // (every window holding an entry), multiplied in pairs.
    if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return mine(e.item); })) return;
    starts_.clear();
    for (std::size_t k = 0; k < entries.size(); ++k)
        for (std::int64_t s = unit(k) - window_; s <= unit(k); ++s) starts_.push_back(s);
    std::sort(starts_.begin(), starts_.end());
    starts_.erase(std::unique(starts_.begin(), starts_.end()), starts_.end());
    std::size_t lo = 0;
    for (const std::int64_t s : starts_) {
        while (lo < entries.size() && unit(lo) < s) ++lo;
        touched_.clear();
        ++stamp_;
        bool any = false;
        for (std::size_t q = lo; q < entries.size() && unit(q) <= s + window_; ++q) {
            const auto j = static_cast<std::size_t>(entries[q].item);
            if (seen_[j] != stamp_) {
                seen_[j] = stamp_;
                sums_[j] = 0;
                touched_.push_back(entries[q].item);
                any = any || mine(entries[q].item);
            }
            sums_[j] += entries[q].weight;
        }
        if (!any) continue;
        for (const int i : touched_) {
            if (!mine(i)) continue;
            const double wi = sums_[static_cast<std::size_t>(i)];
            float* row = counts_.RowCells(i).data() - 1;
            for (const int j : touched_) row[j] += static_cast<float>(wi * sums_[static_cast<std::size_t>(j)]);
        }
    }
}

// ---- agglomeration --------------------------------------------------------------

namespace {

// The agglomeration over rows of cells of type Cell: row[i][j] is the
// similarity of items i and j (both from 1).
template <class Cell>
MergeSteps agglomerateRows(std::vector<Cell*>& row, int n, const std::function<bool(int, int)>& step)
{
    MergeSteps merges;
    if (n < 2) return merges;
    constexpr double floor = -10000;
    // Live clusters in ascending order of their representatives (item 1 is
    // never merged away). Walked as an array, so that the loads of a walk do
    // not wait for one another.
    std::vector<int> live(static_cast<std::size_t>(n));
    std::iota(live.begin(), live.end(), 1);
    std::vector<int> size(static_cast<std::size_t>(n) + 1, 1);
    // Per row the best cell to its right: the last of the largest values.
    std::vector<int> best(static_cast<std::size_t>(n) + 1, 0);
    std::vector<double> bestValue(static_cast<std::size_t>(n) + 1, floor);
    const auto at = [](std::vector<int>& v, int k) -> int& { return v[static_cast<std::size_t>(k)]; };
    // The live clusters after cluster i.
    const auto after = [&](int i) { return std::upper_bound(live.begin(), live.end(), i); };
    const auto rescan = [&](int i) {
        int b = 0;
        double value = floor;
        const Cell* cells = row[static_cast<std::size_t>(i)];
        for (auto it = after(i); it != live.end(); ++it)
            if (cells[*it] >= value) {
                value = cells[*it];
                b = *it;
            }
        at(best, i) = b;
        bestValue[static_cast<std::size_t>(i)] = value;
    };
    for (int i = 1; i <= n; ++i) rescan(i);

    const int steps = n - 1;
    for (int s = 1; s <= steps; ++s) {
        if (step && step(s, steps)) break;
        int a = 0;
        double value = floor;
        for (const int i : live)
            if (at(best, i) > 0 && bestValue[static_cast<std::size_t>(i)] >= value) {
                value = bestValue[static_cast<std::size_t>(i)];
                a = i;
            }
        int b = a > 0 ? at(best, a) : 0;
        if (a == 0) { // no comparable value left: join the first two
            a = live[0];
            b = live[1];
            value = row[static_cast<std::size_t>(a)][b];
        }
        merges.value.push_back(value);
        merges.left.push_back(a);
        merges.right.push_back(b);

        const double na = at(size, a);
        const double nb = at(size, b);
        Cell* rowA = row[static_cast<std::size_t>(a)];
        const Cell* rowB = row[static_cast<std::size_t>(b)];
        for (const int k : live) {
            if (k == a || k == b) continue;
            const auto merged = static_cast<Cell>((rowA[k] * na + rowB[k] * nb) / (na + nb));
            rowA[k] = merged;
            row[static_cast<std::size_t>(k)][a] = merged;
        }
        at(size, a) += at(size, b);
        live.erase(std::lower_bound(live.begin(), live.end(), b)); // b leaves the live clusters

        for (const int k : live) {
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
                if (at(best, k) == b) rescan(k);
            } else {
                break;
            }
        }
    }
    return merges;
}

} // namespace

MergeSteps Agglomerate(TSingleMatrix& similarity, int n, const std::function<bool(int, int)>& step)
{
    std::vector<float*> row(static_cast<std::size_t>(std::max(n, 0)) + 1, nullptr);
    for (int i = 1; i <= n; ++i)
        row[static_cast<std::size_t>(i)] = similarity.RowCells(i).data() - 1; // row[i][j], j from 1
    return agglomerateRows(row, n, step);
}

MergeSteps Agglomerate(std::vector<double>& similarity, int n, const std::function<bool(int, int)>& step)
{
    std::vector<double*> row(static_cast<std::size_t>(std::max(n, 0)) + 1, nullptr);
    for (int i = 1; i <= n; ++i)
        row[static_cast<std::size_t>(i)] = similarity.data() + static_cast<std::ptrdiff_t>(i - 1) * n - 1;
    return agglomerateRows(row, n, step);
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
        if (pa == order.end()) continue;
        const auto pb = std::find(pa, order.end(), b);
        const auto na = length[static_cast<std::size_t>(a)];
        const auto nb = length[static_cast<std::size_t>(b)];
        if (pb == order.end() || pb - pa < na || order.end() - pb < nb) continue;
        std::rotate(pa + na, pb, pb + nb);
        length[static_cast<std::size_t>(a)] = na + nb;
    }
    return order;
}

int AutomaticClusterCount(const std::vector<double>& mergeValues, int n)
{
    if (n < 2 || mergeValues.empty()) return 0;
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
            x = parent[static_cast<std::size_t>(x)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        return x;
    };
    if (k >= 1 && k < n) {
        const std::size_t joins = std::min(merges.size(), static_cast<std::size_t>(n - k));
        for (std::size_t s = 0; s < joins; ++s) {
            const int l = merges[s].first;
            const int r = merges[s].second;
            if (l < 1 || l > n || r < 1 || r > n) continue;
            const int a = root(l);
            const int b = root(r);
            if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    // Numbered at their first leaf.
    std::vector<int> number(static_cast<std::size_t>(n) + 1, 0);
    std::vector<int> result(static_cast<std::size_t>(n), 0);
    int next = 0;
    for (const int leaf : leafOrder) {
        if (leaf < 1 || leaf > n) continue;
        int& c = number[static_cast<std::size_t>(root(leaf))];
        if (c == 0) c = ++next;
    }
    for (int i = 1; i <= n; ++i) {
        int& c = number[static_cast<std::size_t>(root(i))];
        if (c == 0) c = ++next; // an item missing from the leaf order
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
    explicit RunFrame(const ClusterFeedback& feedback) : feedback_(feedback) { feedback_.control.clearStop(); }
    ~RunFrame()
    {
        if (started_) feedback_.control.hideStopButton();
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
        if (feedback_.status) feedback_.status(text);
    }
    // Lets messages through, moves the meter; true when the run is to stop.
    bool progress(double done, double total) const
    {
        feedback_.control.processEvents();
        if (total > 0) feedback_.control.setClusterProgress(std::max(1.0, done * 100.0 / total));
        return feedback_.control.stopRequested();
    }

private:
    const ClusterFeedback& feedback_;
    bool started_ = false;
};

// Thrown out of a pass that was stopped.
struct RunStopped {};

std::int64_t roundCount(double x) { return static_cast<std::int64_t>(std::nearbyint(x)); }

std::atomic<int> threadsSet{0};

// One thread per core this process may run on, unless set.
int threadCount()
{
    if (const int set = threadsSet.load(); set > 0) return set;
    return std::min(platform::availableCores(), 64);
}

using platform::onThreads;

// Runs `work(task)` for every task in [0, tasks), each thread taking the next
// task when it is free.
void eachTask(int tasks, const std::function<void(int)>& work)
{
    if (tasks <= 0) return;
    std::atomic<int> next{0};
    onThreads(std::min(threadCount(), tasks), [&](int) {
        for (int task = next++; task < tasks; task = next++) work(task);
    });
}

// The text of one block of rows for each of the two files a pass writes,
// in buffers that are kept from block to block.
struct BlockTexts {
    std::vector<char> bytes[2];
    std::size_t size[2] = {0, 0};

    void clear() { size[0] = size[1] = 0; }
    // Where `room` more bytes of file k can be written.
    char* at(int k, std::size_t room)
    {
        std::vector<char>& b = bytes[k];
        if (b.size() < size[k] + room) b.resize(std::max(size[k] + room, 2 * b.size()));
        return b.data() + size[k];
    }
    // The bytes of file k written up to `end`.
    void done(int k, const char* end) { size[k] = static_cast<std::size_t>(end - bytes[k].data()); }
    std::string_view text(int k) const { return {bytes[k].data(), size[k]}; }
};

// Blocks [0, blocks) made by `make(block, texts)` on worker threads, while
// each taker gets them in block order: `takers[0]` on this thread, the others
// on threads of their own. A few blocks per worker at most wait to be taken.
// An exception from `make` or a taker ends the pass and is passed on.
void makeInOrder(int blocks, const std::function<void(int, BlockTexts&)>& make,
                 const std::vector<std::function<void(int, const BlockTexts&)>>& takers)
{
    const int workers = std::max(1, std::min(threadCount(), blocks));
    const int window = 2 * workers;
    const auto takerCount = static_cast<int>(takers.size());
    std::vector<BlockTexts> slots(static_cast<std::size_t>(window));
    std::vector<int> madeBlock(static_cast<std::size_t>(window), -1); // the block a slot holds, once made
    std::vector<int> takenBy(static_cast<std::size_t>(window), 0);    // takers done with it
    std::mutex mutex;
    std::condition_variable room;  // a slot was freed
    std::condition_variable ready; // a block was made
    int next = 0;                  // the next block to make
    int released = 0;              // blocks every taker is done with
    bool quit = false;
    std::exception_ptr failure;
    const auto slot = [&](int block) { return static_cast<std::size_t>(block % window); };
    const auto fail = [&] {
        const std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        quit = true;
        room.notify_all();
        ready.notify_all();
    };
    const auto work = [&] {
        for (;;) {
            int block = 0;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return quit || next >= blocks || next < released + window; });
                if (quit || next >= blocks) return;
                block = next++;
            }
            try {
                slots[slot(block)].clear();
                make(block, slots[slot(block)]);
            } catch (...) {
                fail();
                return;
            }
            const std::lock_guard lock(mutex);
            madeBlock[slot(block)] = block;
            ready.notify_all();
        }
    };
    const auto take = [&](int k) {
        try {
            for (int block = 0; block < blocks; ++block) {
                {
                    std::unique_lock lock(mutex);
                    ready.wait(lock, [&] { return quit || madeBlock[slot(block)] == block; });
                    if (quit) return;
                }
                takers[static_cast<std::size_t>(k)](block, slots[slot(block)]);
                const std::lock_guard lock(mutex);
                if (++takenBy[slot(block)] == takerCount) {
                    takenBy[slot(block)] = 0;
                    madeBlock[slot(block)] = -1;
                    released = block + 1;
                    room.notify_one();
                }
            }
        } catch (...) {
            fail();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t) threads.emplace_back(work);
    for (int k = 1; k < takerCount; ++k) threads.emplace_back(take, k);
    take(0); // then the others end once they have taken every block, or at a failure
    for (auto& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}

// Rows per block of a pass over n rows of n lines: about half a megabyte of text,
// and several blocks for every worker.
int rowsPerBlock(int n)
{
    const int bySize = (1 << 19) / (24 * std::max(n, 1));
    const int byWorkers = n / (4 * threadCount());
    return std::max(1, std::min(bySize, byWorkers));
}

// Writes the lines of "CROSS.DAT" and "DATA.MAP" after their first lines for
// the blocks of rows that `make` fills, "DATA.MAP" on a thread of its own,
// letting messages through about a hundred times (after every block when
// there are fewer; RunStopped when the run is to stop); commits both files.
void writeMatrixFiles(LineFileWriter& cross, LineFileWriter& map, int n, int rows,
                      const std::function<void(int, BlockTexts&)>& make, const RunFrame& frame)
{
    const int blocks = (n + rows - 1) / rows;
    const int every = std::max(1, blocks / 100);
    makeInOrder(blocks, make,
                {[&](int block, const BlockTexts& texts) {
                     cross.lines(texts.text(0));
                     if ((block + 1) % every == 0 && frame.progress(std::min(n, (block + 1) * rows), n))
                         throw RunStopped();
                 },
                 [&](int, const BlockTexts& texts) { map.lines(texts.text(1)); }});
    cross.commit();
    frame.status("Save map list");
    map.commit();
}

// The first lines of "CROSS.DAT" and "DATA.MAP": n and the labels.
void writeHeads(LineFileWriter& cross, LineFileWriter& map, const std::vector<std::string>& labels)
{
    for (LineFileWriter* file : {&cross, &map}) {
        file->line(std::to_string(labels.size()));
        for (const std::string& label : labels) file->line(label);
    }
}

// A line "count TAB similarity" (the similarity in the general format) at `out`.
char* pairLine(char* out, std::int64_t count, double similarity, std::string_view sep)
{
    out = std::to_chars(out, out + 24, count).ptr;
    *out++ = '\t';
    out = writeGeneral(out, similarity, sep);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// A "DATA.MAP" line: 1 - the similarity as the matrix holds it.
char* mapLine(char* out, double similarity, std::string_view sep)
{
    out = writeGeneral(out, 1.0 - static_cast<double>(static_cast<float>(similarity)), sep);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

// Room for the lines of one row of n pairs.
std::size_t rowRoom(int n, std::string_view sep)
{
    return static_cast<std::size_t>(n) * (GeneralTextMax + sep.size() + 32);
}

// The similarity of a keyword pair from its count (see pairCountsBothWays)
// and the diagonal cells of its smaller and its larger item.
double keywordSimilarity(int code, double count, double di, double dj)
{
    if (code == CosineTheta) {
        const double norms = std::sqrt(di * dj);
        return norms > 0 ? std::min(1.0, count / norms) : 0;
    }
    return OccurrenceSimilarity(code, std::nearbyint(count), std::nearbyint(di), std::nearbyint(dj));
}

// Each pair's count in both of its cells: with the occurrence coefficients
// the smaller of its two cells (the times the pair met), with the cosine the
// cell above the diagonal. Tile by tile on several threads; the diagonal
// keeps its counts.
void pairCountsBothWays(TSingleMatrix& m, int n, int code)
{
    constexpr int Tile = 64;
    const int tiles = (n + Tile - 1) / Tile;
    eachTask(tiles, [&](int tile) {
        const int i0 = tile * Tile + 1;
        const int i1 = std::min(n, i0 + Tile - 1);
        for (int j0 = i0; j0 <= n; j0 += Tile) {
            const int j1 = std::min(n, j0 + Tile - 1);
            for (int i = i0; i <= i1; ++i) {
                float* rowI = m.RowCells(i).data() - 1;
                for (int j = std::max(j0, i + 1); j <= j1; ++j) {
                    float* rowJ = m.RowCells(j).data() - 1;
                    const float count = code == CosineTheta ? rowI[j] : std::min(rowI[j], rowJ[i]);
                    rowI[j] = count;
                    rowJ[i] = count;
                }
            }
        }
    });
}

// The agglomeration, "LEXITRAK.CL3" and "DATA.CLU": the steps after
// "CROSS.DAT" and "DATA.MAP", over the similarities in `s`.
ClusterOutcome clusterAndWrite(TSingleMatrix& s, const std::vector<std::string>& labels, const ClusterOptions& options,
                               ClusterState& state, const RunFrame& frame)
{
    const int n = static_cast<int>(labels.size());
    frame.status("Computing cluster analysis");
    bool stopped = false;
    const MergeSteps merges = Agglomerate(s, n, [&](int step, int steps) {
        stopped = frame.progress(step, steps);
        return stopped;
    });
    if (stopped) return ClusterOutcome::Stopped;

    frame.status("Sorting dendrogram");
    const std::vector<int> leaves = OrderLeaves(merges, n);
    if (state.ClusterCount == 0) state.ClusterCount = AutomaticClusterCount(merges.value, n);
    std::vector<std::string> mergeLines;
    mergeLines.reserve(merges.value.size());
    for (std::size_t k = 0; k < merges.value.size(); ++k) {
        double value = merges.value[k];
        if (state.CoefficientCode != CosineTheta) value = std::min(value, 1.0);
        mergeLines.push_back(labels[static_cast<std::size_t>(merges.left[k] - 1)] + '\t' +
                             labels[static_cast<std::size_t>(merges.right[k] - 1)] + '\t' + formatFixed(value, 3));
    }
    {
        LineFileWriter tree(options.folders.mergeFile());
        for (const std::string& line : mergeLines) tree.line(line);
        tree.commit();
    }
    state.MergeList = std::move(mergeLines);

    LineFileWriter clu(options.folders.treeFile());
    clu.line(std::to_string(n));
    for (const int leaf : leaves) clu.line(labels[static_cast<std::size_t>(leaf - 1)]);
    for (std::size_t k = 0; k < merges.left.size(); ++k)
        clu.line(std::to_string(merges.left[k]) + ' ' + std::to_string(merges.right[k]));
    clu.commit();
    return ClusterOutcome::Done;
}

// The common end of both runs: "CROSS.DAT" and "DATA.MAP" (by `writeCross`),
// the other files and the state.
ClusterRunResult finishRun(const std::function<void(TSingleMatrix&, const RunFrame&)>& writeCross,
                           const std::vector<std::string>& labels, TSingleMatrix& s, const ClusterOptions& options,
                           ClusterState& state, const RunFrame& frame)
{
    ClusterRunResult result;
    try {
        state.ClusterValid = false;
        state.MapValid = false;
        writeCross(s, frame);
        result.outcome =
            frame.progress(0, 0) ? ClusterOutcome::Stopped : clusterAndWrite(s, labels, options, state, frame);
        if (result.outcome == ClusterOutcome::Done) state.ClusterValid = true;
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

void setClusterThreads(int threads) { threadsSet = std::max(0, threads); }

ClusterRunResult ClusterWords(const TN_StringList& KeywordList, const CaseWordsSource& data,
                              const ClusterOptions& options, ClusterState& state, const ClusterFeedback& feedback)
{
    RunFrame frame(feedback);
    ClusterRunResult result;
    if (KeywordList.Empty()) return result;
    frame.start();
    DropLeadingZero = false;
    const int code = state.CoefficientCode;
    const int window = options.Occurrence == WordWindow ? options.WindowWord - 1 : 0;
    const int itemColumn = code == CosineTheta ? 1 : 2;

    std::vector<std::string> labels;
    for (int k = 0; k < KeywordList.Count(); ++k)
        if (KeywordList.GetField(k, itemColumn) > 0) labels.push_back(KeywordList[k]);
    std::sort(labels.begin(), labels.end(), foundation::WordLess());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    const int n = static_cast<int>(labels.size());
    result.labels = labels;
    if (!clusterable(n, result.outcome)) return result;
    std::unordered_map<std::string_view, int> itemOf;
    for (int i = 0; i < n; ++i) itemOf.emplace(labels[static_cast<std::size_t>(i)], i + 1);

    TSingleMatrix s(n, n);
    {
        // The cases are read in turn and counted a group at a time: each
        // case's entries sorted and joined, then the rows of the matrix
        // shared out among the threads, every thread adding the group's
        // cases in order to its own rows.
        using Entry = CooccurrenceCounter::Entry;
        const bool cosine = code == CosineTheta;
        std::vector<Entry> entries;
        std::vector<std::size_t> ends; // where each case of the group ends in `entries`
        std::vector<std::size_t> kept;
        std::vector<std::size_t> perItem(static_cast<std::size_t>(n) + 1);
        const auto countGroup = [&] {
            const auto cases = static_cast<int>(ends.size());
            const auto begin = [&](int c) { return c == 0 ? std::size_t{0} : ends[static_cast<std::size_t>(c - 1)]; };
            kept.assign(ends.size(), 0);
            constexpr int CasesPerTask = 1024;
            eachTask((cases + CasesPerTask - 1) / CasesPerTask, [&](int task) {
                for (int c = task * CasesPerTask; c < std::min(cases, (task + 1) * CasesPerTask); ++c)
                    kept[static_cast<std::size_t>(c)] = CooccurrenceCounter::prepare(
                        std::span<Entry>(entries.data() + begin(c), ends[static_cast<std::size_t>(c)] - begin(c)));
            });
            // Ranges of rows holding about equal numbers of entries.
            std::fill(perItem.begin(), perItem.end(), 0);
            std::size_t total = 0;
            for (int c = 0; c < cases; ++c)
                for (std::size_t k = 0; k < kept[static_cast<std::size_t>(c)]; ++k, ++total)
                    ++perItem[static_cast<std::size_t>(entries[begin(c) + k].item)];
            const std::size_t parts = static_cast<std::size_t>(4 * threadCount());
            std::vector<int> firstRow = {1};
            std::size_t sum = 0;
            for (int i = 1; i < n; ++i) {
                sum += perItem[static_cast<std::size_t>(i)] + 1;
                if (sum * parts >= (total + static_cast<std::size_t>(n)) * firstRow.size()) firstRow.push_back(i + 1);
            }
            firstRow.push_back(n + 1);
            eachTask(static_cast<int>(firstRow.size()) - 1, [&](int range) {
                CooccurrenceCounter counter(s, window, cosine);
                const int from = firstRow[static_cast<std::size_t>(range)];
                const int to = firstRow[static_cast<std::size_t>(range) + 1] - 1;
                for (int c = 0; c < cases; ++c)
                    counter.addPrepared(
                        std::span<const Entry>(entries.data() + begin(c), kept[static_cast<std::size_t>(c)]), from, to);
            });
            entries.clear();
            ends.clear();
        };
        const auto total = static_cast<double>(data.caseCount());
        std::int64_t done = 0;
        bool stopped = false;
        data.forEachCase([&](const CaseWords& c) {
            for (const CaseWordEntry& e : c.entries)
                if (const auto it = itemOf.find(e.word); it != itemOf.end())
                    entries.push_back({it->second, e.unit, e.weight});
            ends.push_back(entries.size());
            if (entries.size() >= (std::size_t{1} << 20)) countGroup();
            if (++done % 50 == 0 && frame.progress(static_cast<double>(done), total)) stopped = true;
            return !stopped;
        });
        if (stopped) {
            result.outcome = ClusterOutcome::Stopped;
            return result;
        }
        countGroup();
    }

    const auto writeCross = [&](TSingleMatrix& m, const RunFrame& f) {
        f.status("Storing matrix");
        LineFileWriter cross(options.folders.crossFile());
        LineFileWriter map(options.folders.mapFile());
        writeHeads(cross, map, labels);
        std::vector<double> diagonal(static_cast<std::size_t>(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            diagonal[static_cast<std::size_t>(i)] = m.RowCells(i)[static_cast<std::size_t>(i - 1)];
        pairCountsBothWays(m, n, code);
        // Each row's lines from its own cells; then its similarities replace
        // its counts.
        const std::string sep = foundation::decimalSeparator();
        const int rows = rowsPerBlock(n);
        writeMatrixFiles(
            cross, map, n, rows,
            [&](int block, BlockTexts& out) {
                const int first = block * rows + 1;
                const int last = std::min(n, first + rows - 1);
                for (int i = first; i <= last; ++i) {
                    float* cells = m.RowCells(i).data() - 1; // cells[j], j from 1
                    char* c = out.at(0, rowRoom(n, sep));
                    char* p = out.at(1, rowRoom(n, sep));
                    for (int j = 1; j <= n; ++j) {
                        if (i == j) {
                            c = std::to_chars(c, c + 24, roundCount(diagonal[static_cast<std::size_t>(i)])).ptr;
                            std::memcpy(c, "\t1\r\n", 4);
                            c += 4;
                            continue;
                        }
                        const double count = cells[j];
                        const double similarity =
                            keywordSimilarity(code, count, diagonal[static_cast<std::size_t>(std::min(i, j))],
                                              diagonal[static_cast<std::size_t>(std::max(i, j))]);
                        c = pairLine(c, roundCount(count), similarity, sep);
                        if (j > i) p = mapLine(p, similarity, sep);
                        cells[j] = static_cast<float>(similarity);
                    }
                    out.done(0, c);
                    out.done(1, p);
                }
            },
            f);
    };
    return finishRun(writeCross, labels, s, options, state, frame);
}

ClusterRunResult ClusterCases(const TN_StringList& KeywordList, const CaseWordsSource& data, const CaseLabeler& label,
                              const ClusterOptions& options, ClusterState& state, const ClusterFeedback& feedback)
{
    RunFrame frame(feedback);
    ClusterRunResult result;
    if (KeywordList.Empty()) return result;
    frame.start();
    DropLeadingZero = false;
    const std::int64_t cases = data.caseCount();
    if (cases > MaxClusterItems) {
        result.outcome = ClusterOutcome::TooManyItems;
        return result;
    }
    std::unordered_map<std::string_view, int> columnOf;
    for (int k = 0; k < KeywordList.Count(); ++k) columnOf.emplace(KeywordList[k], k);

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
            if (const auto it = columnOf.find(e.word); it != columnOf.end()) cells.push_back({it->second, e.weight});
        std::sort(cells.begin(), cells.end(), [](const Cell& x, const Cell& y) { return x.keyword < y.keyword; });
        std::size_t kept = 0;
        for (const Cell& cell : cells) {
            if (kept > 0 && cells[kept - 1].keyword == cell.keyword) cells[kept - 1].frequency += cell.frequency;
            else cells[kept++] = cell;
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
    if (!clusterable(n, result.outcome)) return result;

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
        LineFileWriter map(options.folders.mapFile());
        writeHeads(cross, map, labels);
        const std::string sep = foundation::decimalSeparator();
        const int rows = rowsPerBlock(n);
        writeMatrixFiles(
            cross, map, n, rows,
            [&](int block, BlockTexts& out) {
                const int first = block * rows;
                const int last = std::min(n, first + rows) - 1;
                std::vector<double> dot(static_cast<std::size_t>(n));
                for (int i = first; i <= last; ++i) {
                    // The dot products of case i with every case, through
                    // the cases holding each of its keywords.
                    std::fill(dot.begin(), dot.end(), 0.0);
                    for (const Cell& cell : vectors[static_cast<std::size_t>(i)])
                        for (const auto& [other, frequency] : postings[static_cast<std::size_t>(cell.keyword)])
                            dot[static_cast<std::size_t>(other)] += cell.frequency * frequency;
                    float* cells = m.RowCells(i + 1).data();
                    char* c = out.at(0, rowRoom(n, sep));
                    char* p = out.at(1, rowRoom(n, sep));
                    for (int j = 0; j < n; ++j) {
                        if (i == j) {
                            cells[static_cast<std::size_t>(j)] = 1;
                            std::memcpy(c, "1\t1\r\n", 5);
                            c += 5;
                            continue;
                        }
                        const double norms = std::sqrt(squares[static_cast<std::size_t>(std::min(i, j))] *
                                                       squares[static_cast<std::size_t>(std::max(i, j))]);
                        const double cosine = norms > 0 ? std::min(1.0, dot[static_cast<std::size_t>(j)] / norms) : 0;
                        cells[static_cast<std::size_t>(j)] = static_cast<float>(cosine);
                        c = pairLine(c, cosine == 0 ? 0 : 1, cosine, sep);
                        if (j > i) p = mapLine(p, cosine, sep);
                    }
                    out.done(0, c);
                    out.done(1, p);
                }
            },
            f);
    };
    return finishRun(writeCross, labels, s, options, state, frame);
}

} // namespace analysis
