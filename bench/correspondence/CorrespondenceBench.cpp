// Speed of the correspondence analysis beside a plain computation of the
// same numbers: the singular value decomposition of the standardised
// residuals (p_ij - r_i c_j) / sqrt(r_i c_j) with Eigen's BDCSVD, squared
// singular values as roots, singular vectors over the square roots of the
// masses as standard coordinates. Before timing, each size checks that the
// two agree to 1e-8 (roots, and coordinates up to one sign per axis).
//
// Sizes: few keywords by many groups (50 x 2,000, 100 x 3,000), the
// crosstab page's limit of 10,000 keywords by 20 groups, and a crosstab by
// case number (400 keywords by 6,000 cases, one case a group).
#include "analysis/CorrespondenceAnalysis.h"
#include "analysis/CrosstabMatrix.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>

namespace {

struct Sample {
    analysis::CrosstabMatrix table;
    Eigen::MatrixXd counts;
    std::vector<std::string> labels;
};

// About a third of the cells filled (one in ten for a crosstab by case), none
// of the rows or columns empty.
Sample sample(int keywords, int groups)
{
    std::mt19937 rng(7);
    const unsigned fill = groups > 5000 ? 10 : 3;
    std::vector<std::string> rows;
    for (int i = 1; i <= keywords; ++i) rows.push_back("KEYWORD" + std::to_string(i));
    std::vector<analysis::ColumnValue> columns;
    for (int j = 1; j <= groups; ++j) columns.push_back(analysis::makeColumnValue(std::to_string(j)));
    Eigen::MatrixXd counts = Eigen::MatrixXd::Zero(keywords, groups);
    for (int i = 0; i < keywords; ++i) {
        for (int j = 0; j < groups; ++j)
            if (rng() % fill == 0) counts(i, j) += 1 + rng() % 40;
        counts(i, static_cast<int>(rng() % static_cast<unsigned>(groups))) += 1;
    }
    for (int j = 0; j < groups; ++j) counts(static_cast<int>(rng() % static_cast<unsigned>(keywords)), j) += 1;
    analysis::CrosstabMatrix table(rows, columns, analysis::CrosstabMatrix::Storage::Dense);
    for (int i = 0; i < keywords; ++i)
        for (int j = 0; j < groups; ++j)
            if (counts(i, j) != 0) table.add(i + 1, j + 1, counts(i, j));
    std::vector<std::string> labels;
    for (int j = 1; j <= groups; ++j) labels.push_back("Group " + std::to_string(j));
    return {std::move(table), std::move(counts), std::move(labels)};
}

// The plain computation: roots of the first three axes and the standard
// coordinates on them.
struct Plain {
    Eigen::VectorXd roots;
    Eigen::MatrixXd keywords;
    Eigen::MatrixXd groups;
};

Plain plainSvd(const Eigen::MatrixXd& counts)
{
    const Eigen::MatrixXd p = counts / counts.sum();
    const Eigen::VectorXd r = p.rowwise().sum();
    const Eigen::VectorXd c = p.colwise().sum().transpose();
    const Eigen::MatrixXd s =
        r.cwiseSqrt().cwiseInverse().asDiagonal() * (p - r * c.transpose()) * c.cwiseSqrt().cwiseInverse().asDiagonal();
    Eigen::BDCSVD<Eigen::MatrixXd> svd(s, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::Index axes = std::min<Eigen::Index>(3, std::min(counts.rows(), counts.cols()) - 1);
    Plain plain;
    plain.roots = svd.singularValues().head(axes).cwiseAbs2();
    plain.keywords = r.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixU().leftCols(axes);
    plain.groups = c.cwiseSqrt().cwiseInverse().asDiagonal() * svd.matrixV().leftCols(axes);
    return plain;
}

// The largest difference between the two, coordinates up to one sign per axis.
double difference(const analysis::CorrespondenceResult& got, const Plain& plain)
{
    double largest = 0;
    for (Eigen::Index a = 0; a < plain.roots.size(); ++a) {
        largest = std::max(largest, std::fabs(got.roots[static_cast<std::size_t>(a)] - plain.roots(a)));
        const auto compare = [&](const std::vector<std::array<double, 3>>& coords, const Eigen::MatrixXd& ref) {
            Eigen::Index far = 0;
            ref.col(a).cwiseAbs().maxCoeff(&far);
            const double sign = coords[static_cast<std::size_t>(far)][a] * ref(far, a) < 0 ? -1.0 : 1.0;
            for (Eigen::Index i = 0; i < ref.rows(); ++i)
                largest = std::max(largest, std::fabs(coords[static_cast<std::size_t>(i)][a] - sign * ref(i, a)));
        };
        compare(got.keywordCoords, plain.keywords);
        compare(got.groupCoords, plain.groups);
    }
    return largest;
}

const Sample& cached(int keywords, int groups)
{
    static std::map<std::pair<int, int>, Sample> samples;
    auto found = samples.find({keywords, groups});
    if (found == samples.end()) found = samples.emplace(std::pair{keywords, groups}, sample(keywords, groups)).first;
    return found->second;
}

void analyse(benchmark::State& state)
{
    const Sample& s = cached(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const double gap = difference(analysis::RunCorrespondence(s.table, s.labels), plainSvd(s.counts));
    if (!(gap <= 1e-8)) state.SkipWithError(("differs from the plain computation by " + std::to_string(gap)).c_str());
    state.counters["difference"] = gap;
    for (auto _ : state) {
        const analysis::CorrespondenceResult result = analysis::RunCorrespondence(s.table, s.labels);
        if (result.status != analysis::CorrespondenceResult::Status::Done) state.SkipWithError("analysis refused");
        benchmark::DoNotOptimize(result.report.size());
    }
}

void plain(benchmark::State& state)
{
    const Sample& s = cached(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        const Plain result = plainSvd(s.counts);
        benchmark::DoNotOptimize(result.roots.data());
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({50, 2'000})->Args({100, 3'000})->Args({10'000, 20})->Args({400, 6'000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(analyse)->Apply(sizes);
BENCHMARK(plain)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
