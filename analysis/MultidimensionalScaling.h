#pragma once
// Multidimensional scaling for the concept maps: n items placed in two or
// three dimensions so that their distances reproduce the dissimilarities.
// A random or classical start, the majorization of the stress (SMACOF) with an
// optional isotonic (ordinal) fit, the stress and the correlation R between
// dissimilarities and map distances, and the "RSQ" climb that moves one point
// at a time to raise R.
//
// Everything here takes explicit inputs and a feedback sink, so it runs and is
// tested without a window. Memory is kept to the n(n - 1)/2 pairs: no n x n
// matrix is built except for the classical start.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace analysis {

// The dissimilarities of the pairs i > j (0-based), in the order i = 1..n-1,
// j = 0..i-1.
class Dissimilarities {
public:
    Dissimilarities() = default;
    explicit Dissimilarities(int n);
    // From the upper triangle i < j row by row, as "DATA.MAP" stores it; the
    // absolute value of each.
    static Dissimilarities fromUpperRows(int n, const std::vector<double>& values);

    int items() const { return n_; }
    std::size_t pairCount() const { return values_.size(); }
    static std::size_t index(int i, int j) // i > j
    {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 + static_cast<std::size_t>(j);
    }
    double get(int i, int j) const { return i == j ? 0.0 : values_[i > j ? index(i, j) : index(j, i)]; }
    void set(int i, int j, double value) { values_[i > j ? index(i, j) : index(j, i)] = value; }
    const std::vector<double>& pairs() const { return values_; }

private:
    int n_ = 0;
    std::vector<double> values_;
};

// The largest dissimilarity a map takes: the sums of squared distances over
// all pairs must stay finite.
inline constexpr double kLargestDissimilarity = 1e100;

// Empty when every dissimilarity is a finite number below
// kLargestDissimilarity in magnitude; otherwise the message naming the first
// pair (items from 1) that is not.
std::string CheckDissimilarities(const Dissimilarities& delta);

// n items by dims coordinates, row by row.
struct Configuration {
    int items = 0;
    int dims = 2;
    std::vector<double> x;

    Configuration() = default;
    Configuration(int n, int d) : items(n), dims(d), x(static_cast<std::size_t>(n) * static_cast<std::size_t>(d), 0.0)
    {
    }
    double& at(int i, int k)
    {
        return x[static_cast<std::size_t>(i) * static_cast<std::size_t>(dims) + static_cast<std::size_t>(k)];
    }
    double at(int i, int k) const
    {
        return x[static_cast<std::size_t>(i) * static_cast<std::size_t>(dims) + static_cast<std::size_t>(k)];
    }
    double distance(int i, int j) const;
};

// The generator of the random start: std::mt19937 with its own mapping to
// [0, 1), so that a seed gives the same numbers on every machine.
class MapRandom {
public:
    explicit MapRandom(std::int32_t seed = 0) { reseed(seed); }
    void reseed(std::int32_t seed)
    {
        seed_ = seed;
        engine_.seed(static_cast<std::uint32_t>(seed));
    }
    std::int32_t seed() const { return seed_; }
    double next() { return engine_() / 4294967296.0; } // [0, 1)
    // A seed from the clock.
    static std::int32_t clockSeed();

private:
    std::int32_t seed_ = 0;
    std::mt19937 engine_;
};

// What a long run reports and how it is stopped. Every member may be empty.
struct ScalingFeedback {
    std::function<bool()> stopRequested;
    // The status line; `paint` asks for it to be shown at once.
    std::function<void(const std::string& text, bool paint)> status;
    // Redraws the maps from the configuration (and lets messages through).
    std::function<void()> display;
    // The eigen solver's progress: "Dimension: d     Iteration: i".
    std::function<void()> processEvents;
};

enum class FitMode { Isotonic = 0, None = 2 };

struct SmacofResult {
    double stress = 0;
    int iterations = 0;
    bool stopped = false;
    std::string error; // "Negative DHat!", or what CheckDissimilarities says
};

// Stress of a configuration against disparities: sqrt(sum (d - dhat)^2 / sum d^2)
// over the pairs; 0 when every distance is 0.
double Stress(const Dissimilarities& dhat, const Configuration& x);

// Pool-adjacent-violators on y (in place): the closest non-decreasing sequence.
void PoolAdjacentViolators(std::vector<double>& y);

// Iterates on X in place. MaxIter 0 leaves X as it is (the stress is that of
// X against the raw dissimilarities); MaxIter 1 runs one iteration. From the
// second iteration on, a change of the stress below `tolerance` ends the run.
// `decimals` is the tolerance exponent, for the status line.
SmacofResult Smacof(const Dissimilarities& delta, Configuration& x, int maxIter, double tolerance, int decimals,
                    FitMode fit, bool animation, const ScalingFeedback& feedback = {});

// X[i, k] := 10 * random - 5, item by item.
void RandomStart(Configuration& x, MapRandom& random);

// Classical scaling: the leading eigenvectors of the double-centred matrix of
// -delta^2 / 2, each scaled to a largest component of 1; a dimension whose
// eigenvalue is 0 (not found) gets 10 * random. False when stopped.
bool ClassicalStart(const Dissimilarities& delta, Configuration& x, int maxIter, double tolerance, MapRandom& random,
                    const ScalingFeedback& feedback = {});

// Pearson's R between the dissimilarities and the map distances over the real
// pairs; nullopt when it is not defined (no spread in either).
std::optional<double> MapCorrelation(const Dissimilarities& delta, const Configuration& x);

// "0.1234", or "n/a" for an undefined correlation: R squared for the status line.
std::string RSquaredText(std::optional<double> r, int decimals);

// ---- the RSQ climb ------------------------------------------------------------------

// Keeps the sums of R over the pairs, so that moving one point costs O(n).
class RsqClimb {
public:
    RsqClimb(const Dissimilarities& delta, Configuration& x);

    // R now (-infinity while undefined).
    double r() const { return best_; }
    // Recomputes the sums from scratch (also done at the start of every pass).
    void resync();
    // One point step: each coordinate tried at +s, then -s; a move that raises
    // R is kept. Returns true when R rose.
    bool pointStep(int item, double step);
    // Passes over all items until R gains less than `gain` in a pass or a stop
    // is asked for; then centres the configuration. `moves` counts the point steps.
    // `improved` is called after every point step that raised R.
    void pass(double step, double gain, std::int32_t& moves, const ScalingFeedback& feedback,
              const std::function<void()>& improved = {});
    // Each dimension shifted so that its (max + min) / 2 is 0.
    static void centre(Configuration& x);

private:
    struct Sums {
        double d = 0, dd = 0, sd = 0;
    };
    double correlation(const Sums& s) const;

    // The change of the sums when `item` moves to `at`; its new distances go
    // to `moved`.
    Sums trial(int item, const double* at, std::vector<double>& moved) const;

    const Dissimilarities& delta_;
    Configuration& x_;
    double m_ = 0;
    double s_ = 0, ss_ = 0; // of the dissimilarities
    Sums sums_;
    double best_ = 0;
    // Working rows of a point step, padded to whole blocks of four: the
    // coordinates by dimension, the moving item's dissimilarities and
    // distances to every item.
    std::vector<double> cols_;
    std::vector<double> row_;
    std::vector<double> now_;
    std::size_t stride_ = 0;
};

// The passes of the climb: {step, gain}.
struct RsqPass {
    double step;
    double gain;
};
std::vector<RsqPass> RsqPasses2D(double maxRadius, int items);
std::vector<RsqPass> RsqPasses3D(double largestAxisRange, int items);

// ---- a whole map --------------------------------------------------------------------

struct MapOptions {
    int dims = 2;
    int toleranceExponent = 6; // tolerance 10^-v
    int maxIterations = 500;
    bool classic = false;
    std::optional<std::int32_t> seed; // typed seed for the random start
    bool animation = false;
    bool isotonic = false; // "Isotonic regression"
};

struct MapResult {
    Configuration config;
    double stress = 0;
    int iterations = 0;
    std::optional<double> r;
    std::int32_t seedUsed = 0;
    double seconds = 0;
    bool ok = false;
    std::string error;
    std::string statusLine;  // "Stress = ...    R² = ...  Time: ..."
    std::string historyLine; // "2D - Stress: ...  Seed: ..."
};

// The start (random, then classical when asked for) and SMACOF. `config`
// receives every intermediate configuration before `feedback.display` is called.
// Dissimilarities that CheckDissimilarities refuses give its message and no map.
MapResult ComputeMap(const Dissimilarities& delta, const MapOptions& options, MapRandom& random, Configuration& config,
                     const ScalingFeedback& feedback = {});

} // namespace analysis
