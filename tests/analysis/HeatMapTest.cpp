// The heat map's data: the percent grid, the cosine similarities, the
// clustering and its statistics, cluster numbers, the colour ramp and its
// legend, and the list of hits over a real count in memory and on disk.
#include "analysis/HeatMap.h"

#include "engine/CountWords.h"
#include "tests/engine/CountTestSupport.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace {

using analysis::ColumnValue;
using analysis::CrosstabMatrix;

// Ten keywords by three groups; group C has no word totals.
CrosstabMatrix tenByThree(double wordsC = 0)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) rows.push_back("K" + std::to_string(i));
    std::vector<ColumnValue> columns = {{"1", 1, 8, 40}, {"2", 2, 5, 20}, {"3", 3, 4, wordsC}};
    CrosstabMatrix table(rows, columns, CrosstabMatrix::Storage::Dense);
    const double cells[10][3] = {{4, 1, 0}, {3, 2, 1}, {0, 5, 2}, {1, 0, 4}, {2, 2, 2},
                                 {8, 0, 0}, {0, 0, 3}, {5, 1, 1}, {0, 3, 0}, {1, 1, 1}};
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) table.add(r + 1, c + 1, cells[r][c]);
    return table;
}

TEST(HeatMapData, PercentGridSimilaritiesAndStatisticsOfTenKeywordsByThreeGroups)
{
    const CrosstabMatrix table = tenByThree(10);
    // Case occurrence: shares of the groups' cases.
    const analysis::HeatPercentGrid cases = analysis::BuildPercentGrid(table, true);
    EXPECT_DOUBLE_EQ(cases.at(0, 0), 4.0 / 8 * 100);
    EXPECT_DOUBLE_EQ(cases.at(2, 1), 5.0 / 5 * 100);
    EXPECT_DOUBLE_EQ(cases.at(3, 2), 4.0 / 4 * 100);
    EXPECT_DOUBLE_EQ(cases.maximum, 100);
    EXPECT_EQ(cases.text(0, 0), "50.00");
    // Keyword frequency: shares of the groups' words.
    const analysis::HeatPercentGrid words = analysis::BuildPercentGrid(table, false);
    EXPECT_DOUBLE_EQ(words.at(5, 0), 8.0 / 40 * 100);
    EXPECT_DOUBLE_EQ(words.at(2, 1), 25);
    EXPECT_DOUBLE_EQ(words.maximum, 40); // K3 in group 3: 4 / 10

    // Cosines of the rows and of the columns, against Eigen.
    Eigen::MatrixXd m(10, 3);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = words.at(r, c);
    const analysis::HeatClustering rows = analysis::ClusterHeatItems(table.rowNames(), analysis::HeatRowVectors(words));
    const analysis::HeatClustering cols =
        analysis::ClusterHeatItems({"A", "B", "C"}, analysis::HeatColumnVectors(words));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const double expected = i == j ? 1 : m.row(i).dot(m.row(j)) / (m.row(i).norm() * m.row(j).norm());
            EXPECT_NEAR(rows.similarityAt(i, j), expected, 1e-6) << i << "," << j;
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double expected = i == j ? 1 : m.col(i).dot(m.col(j)) / (m.col(i).norm() * m.col(j).norm());
            EXPECT_NEAR(cols.similarityAt(i, j), expected, 1e-6);
        }
    // The first merge joins the most similar pair of rows, found here
    // independently (the last of equal values in row order).
    double best = -2;
    int bi = 0, bj = 0;
    for (int i = 0; i < 10; ++i)
        for (int j = i + 1; j < 10; ++j) {
            const double s = static_cast<float>(m.row(i).dot(m.row(j)) / (m.row(i).norm() * m.row(j).norm()));
            if (s >= best) best = s, bi = i + 1, bj = j + 1;
        }
    ASSERT_EQ(rows.merges.left.size(), 9u);
    ASSERT_EQ(cols.merges.left.size(), 2u);
    EXPECT_EQ(rows.merges.left[0], bi);
    EXPECT_EQ(rows.merges.right[0], bj);
    EXPECT_NEAR(rows.merges.value[0], best, 1e-6);

    // The leaf order is a permutation, and the tree lines follow it.
    std::vector<int> sorted = rows.leafOrder;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sorted[static_cast<std::size_t>(i)], i + 1);
    const std::vector<std::string> tree = rows.treeLines();
    ASSERT_EQ(tree.size(), 1u + 10u + 9u);
    EXPECT_EQ(tree[0], "10");
    EXPECT_EQ(tree[1], rows.names[static_cast<std::size_t>(rows.leafOrder[0] - 1)]);
    EXPECT_EQ(tree[11], std::to_string(bi) + " " + std::to_string(bj));
    EXPECT_EQ(rows.mergeLines()[0], "K" + std::to_string(bi - 1) + "\tK" + std::to_string(bj - 1) + "\t" +
                                        analysis::formatFixed(rows.merges.value[0], 3));

    // The clustering page: 9 + 2 + 8 rows.
    const auto stat = analysis::ClusteringStatistics(rows, cols);
    ASSERT_EQ(stat.size(), 19u);
    EXPECT_EQ(stat[1][0], "Clustering progress of rows");
    EXPECT_EQ(stat[3], (std::array<std::string, 4>{"Node", "Group 1", "Group 2", "Similarity"}));
    EXPECT_EQ(stat[4][0], "1");
    EXPECT_EQ(stat[4][1], " K" + std::to_string(bi - 1));
    EXPECT_EQ(stat[12][0], "9");
    EXPECT_EQ(stat[14][0], "Clustering progress of columns");
    EXPECT_EQ(stat[16][3], "Similarity");
    EXPECT_EQ(stat[17][0], "1");
    EXPECT_EQ(stat[18][0], "2");
    // The last column merge joins the cluster of the first one: " Node 1".
    const bool joinsNode = stat[18][1] == " Node 1" || stat[18][2] == " Node 1";
    EXPECT_TRUE(joinsNode);
}

TEST(HeatMapData, ColumnsWithoutDenominatorAndAllZeroVectorsHaveNoCosine)
{
    // Keyword frequency with a group that keeps no word totals.
    const analysis::HeatPercentGrid grid = analysis::BuildPercentGrid(tenByThree(0), false);
    EXPECT_FALSE(grid.isDefined(2));
    EXPECT_EQ(grid.text(3, 2), "n/a");
    EXPECT_EQ(grid.at(3, 2), 0);
    const analysis::HeatClustering cols =
        analysis::ClusterHeatItems({"A", "B", "C"}, analysis::HeatColumnVectors(grid));
    EXPECT_FALSE(cols.defined[2]);
    EXPECT_TRUE(cols.defined[0]);
    EXPECT_EQ(cols.similarityAt(0, 2), 0);
    EXPECT_EQ(cols.similarityAt(2, 1), 0);
    EXPECT_FALSE(std::isnan(cols.merges.value.back()));
    // A whole map of zeros: every cell at the bottom of the ramp, no NaN.
    const analysis::HeatLegend legend = analysis::UpdateLegend(0, 0, 0, 100);
    EXPECT_EQ(legend.ScaleFactor, 0);
    EXPECT_EQ(analysis::HeatPosition(0, legend), 0);
}

// The cosine of two vectors in long double, the way the similarities were
// once computed pair by pair.
long double longCosine(const std::vector<double>& a, const std::vector<double>& b)
{
    long double dot = 0, aa = 0, bb = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        dot += static_cast<long double>(a[k]) * b[k];
        aa += static_cast<long double>(a[k]) * a[k];
        bb += static_cast<long double>(b[k]) * b[k];
    }
    return dot / std::sqrt(aa * bb);
}

TEST(HeatMapData, CosinesAgreeWithALongDoubleReferenceOnEveryThreadCount)
{
    struct Shape {
        int items, length;
        double low, high; // values drawn from [low, high), times a random power of ten up to 10^spread
        int spread;
    };
    // Many short rows; few long columns (summed in compensated chunks), with
    // signs that cancel; values far beyond what squares in double could hold.
    for (const Shape shape : {Shape{300, 40, 0, 100, 0}, Shape{9, 5000, -1, 1, 0}, Shape{150, 700, 0, 1, 250}}) {
        SCOPED_TRACE(std::to_string(shape.items) + " x " + std::to_string(shape.length));
        std::mt19937 rng(static_cast<unsigned>(shape.items));
        std::uniform_real_distribution<double> value(shape.low, shape.high);
        std::vector<std::vector<double>> items(static_cast<std::size_t>(shape.items));
        for (auto& item : items) {
            const double scale =
                shape.spread ? std::pow(10.0, static_cast<int>(rng() % (2 * shape.spread + 1)) - shape.spread) : 1;
            for (int k = 0; k < shape.length; ++k) item.push_back(rng() % 3 == 0 ? 0.0 : value(rng) * scale);
        }
        items[3].assign(static_cast<std::size_t>(shape.length), 0.0); // no cosine
        const std::vector<double> one = analysis::CosineSimilarityValues(items, 1);
        const std::vector<double> four = analysis::CosineSimilarityValues(items, 4);
        EXPECT_EQ(one, four);
        const analysis::CosineSimilarities floats = analysis::CosineSimilarityMatrix(items, {}, 3);
        const auto n = static_cast<std::size_t>(shape.items);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                const double got = one[i * n + j];
                const double expected = i == j             ? 1
                                        : i == 3 || j == 3 ? 0
                                                           : static_cast<double>(longCosine(items[i], items[j]));
                ASSERT_NEAR(got, expected, 1e-12) << i << "," << j;
                ASSERT_EQ(floats.matrix.Get(static_cast<int>(i + 1), static_cast<int>(j + 1)), static_cast<float>(got));
            }
        EXPECT_FALSE(floats.defined[3]);
        EXPECT_TRUE(floats.defined[2]);
    }
}

TEST(HeatMapData, ItemsAndCellsThatAreNotFiniteNumbers)
{
    // An item holding a value that is not a number has no cosine.
    const std::vector<std::vector<double>> items = {{1, 2}, {HUGE_VAL, 1}, {2, 1}, {std::nan(""), 0}};
    const analysis::CosineSimilarities s = analysis::CosineSimilarityMatrix(items);
    EXPECT_EQ(s.defined, (std::vector<char>{1, 0, 1, 0}));
    EXPECT_EQ(s.matrix.Get(1, 2), 0);
    EXPECT_EQ(s.matrix.Get(4, 3), 0);
    EXPECT_FLOAT_EQ(s.matrix.Get(1, 3), 0.8f);

    // The percent grid names the first cell that cannot be shown.
    struct Case {
        double cell;
        double words;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {HUGE_VAL, 40, "The count of \"K2\" in group \"2\" is not a finite number: the heat map cannot be drawn."},
        {std::nan(""), 40, "The count of \"K2\" in group \"2\" is not a finite number: the heat map cannot be drawn."},
        {1e307, 0.5, "The share of \"K2\" in group \"2\" is too large to be shown: the heat map cannot be drawn."},
        {3, HUGE_VAL, "The number of words of group \"2\" is not a finite number: the heat map cannot be drawn."},
        {1e300, 40, ""},
    };
    for (const Case& c : cases) {
        std::vector<ColumnValue> columns = {{"1", 1, 8, 40}, {"2", 2, 5, c.words}};
        CrosstabMatrix table({"K1", "K2"}, columns, CrosstabMatrix::Storage::Sparse);
        table.add(1, 1, 3);
        table.add(2, 2, c.cell);
        table.add(2, 1, 1);
        const analysis::HeatPercentGrid grid = analysis::BuildPercentGrid(table, false);
        EXPECT_EQ(grid.problem, c.problem) << c.cell;
    }
}

TEST(HeatMapData, EqualPairsMergeTheLastFoundInRowOrderFirst)
{
    // Items 1 and 2 are as similar as 3 and 4 (cosine 1 both).
    const analysis::HeatClustering c =
        analysis::ClusterHeatItems({"a", "b", "c", "d"}, {{1, 0, 0}, {2, 0, 0}, {0, 1, 1}, {0, 3, 3}});
    ASSERT_EQ(c.merges.left.size(), 3u);
    EXPECT_EQ(c.merges.left[0], 3);
    EXPECT_EQ(c.merges.right[0], 4);
    EXPECT_EQ(c.merges.left[1], 1);
    EXPECT_EQ(c.merges.right[1], 2);
}

TEST(HeatMapData, MaximumRoundsUpAboveFiveOnly)
{
    const struct {
        double in, out;
    } cases[] = {{4.7, 4.7}, {5, 5}, {5.3, 6}, {6.01, 7}, {4.5, 4.5}, {37.2, 38}, {40, 40}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(analysis::RoundHeatMaximum(c.in), c.out) << c.in;
}

TEST(HeatMapData, LegendLabelsStepsAndScale)
{
    const struct {
        double min, max;
        int low, high;
        std::string first, second, last;
        int decimals;
    } cases[] = {
        {0, 40, 0, 100, "0.0%", "4.0%", "40.0%", 1},
        {0, 40, 20, 60, "8.0%", "9.6%", "24.0%", 1},
        {0, 3, 0, 100, "0.00%", "0.30%", "3.00%", 2},
    };
    for (const auto& c : cases) {
        const analysis::HeatLegend l = analysis::UpdateLegend(c.min, c.max, c.low, c.high);
        EXPECT_EQ(l.labels[0], c.first);
        EXPECT_EQ(l.labels[1], c.second);
        EXPECT_EQ(l.labels[10], c.last);
        EXPECT_EQ(l.decimals, c.decimals);
    }
    const analysis::HeatLegend full = analysis::UpdateLegend(0, 40, 0, 100);
    EXPECT_DOUBLE_EQ(analysis::HeatPosition(40, full), 100);
    EXPECT_DOUBLE_EQ(analysis::HeatPosition(10, full), 25);
    const analysis::HeatLegend part = analysis::UpdateLegend(0, 40, 20, 60);
    EXPECT_DOUBLE_EQ(analysis::HeatPosition(7.9, part), 0);
    EXPECT_DOUBLE_EQ(analysis::HeatPosition(24.1, part), 100);
    EXPECT_NEAR(analysis::HeatPosition(16, part), 50, 1e-9);
    for (int k = 0; k < 11; ++k) EXPECT_EQ(full.positions[static_cast<std::size_t>(k)], 10 * k);
}

// The scale of grids at the ends of the doubles: the largest cell
// subnormal, whose span is above 0 but too small to divide 100 by, and the
// largest cell near the largest double, whose labels once overflowed.
TEST(HeatMapData, ScalesOfGridsAtTheEndsOfTheDoublesStayFinite)
{
    struct Case {
        double count;
        std::string last; // the label of the top of the scale
    };
    const Case cases[] = {{2.96e-321, "0.00%"}, {1e307, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<ColumnValue> columns = {{"1", 1, 100, 100}, {"2", 2, 100, 100}};
        CrosstabMatrix table({"K1", "K2"}, columns, CrosstabMatrix::Storage::Dense);
        table.add(1, 1, c.count);
        table.add(2, 2, c.count / 3);
        const analysis::HeatPercentGrid grid = analysis::BuildPercentGrid(table, true);
        ASSERT_TRUE(grid.problem.empty()) << grid.problem;
        for (const int low : {0, 40}) {
            const analysis::HeatLegend legend = analysis::UpdateLegend(0, grid.maximum, low, 100);
            EXPECT_TRUE(std::isfinite(legend.ScaleFactor)) << legend.ScaleFactor;
            EXPECT_TRUE(std::isfinite(legend.ScaleHigh));
            for (const std::string& label : legend.labels)
                EXPECT_EQ(label.find_first_of("ni"), std::string::npos) << label;
            if (!c.last.empty()) {
                EXPECT_EQ(legend.labels[10], c.last);
            }
            for (const double v : grid.values) {
                const double x = analysis::HeatPosition(v, legend);
                EXPECT_TRUE(x >= 0 && x <= 100) << v << " at " << x;
            }
        }
    }
    // A grid near the largest double keeps the ramp's proportions.
    const analysis::HeatLegend top = analysis::UpdateLegend(0, DBL_MAX, 0, 100);
    EXPECT_NEAR(analysis::HeatPosition(DBL_MAX / 4, top), 25, 1e-9);
}

TEST(HeatMapData, ColourRampsAtTheirBoundaries)
{
    const struct {
        int scheme;
        double x;
        QColor colour;
    } cases[] = {
        {0, 0, {0, 0, 0}},        {0, 100, {255, 255, 0}},   {0, 50, {128, 128, 0}}, // 127.5 to even
        {1, 50, {255, 255, 0}},   {1, 100, {255, 255, 255}}, {1, 75, {255, 255, 128}}, {2, 25, {0, 0, 255}},
        {2, 50, {255, 255, 255}}, {2, 75, {255, 255, 0}},    {2, 100, {255, 0, 0}},    {3, 49.9, {0, 254, 1}},
        {3, 50, {255, 255, 0}},   {3, 100, {255, 0, 0}},     {4, 0, {0, 255, 0}},      {4, 50, {0, 0, 0}},
        {4, 100, {255, 0, 0}},    {5, 100, {255, 255, 255}}, {5, 20, {51, 51, 51}},    {-1, 50, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(analysis::HeatColor(c.scheme, c.x), c.colour) << c.scheme << " at " << c.x;
    EXPECT_EQ(analysis::heatSchemeNames()[1], "Monochrome (2)");
}

TEST(HeatMapData, ClusterNumbersNodeLabelsAndBordersGoByIndex)
{
    analysis::HeatClustering c;
    c.names = {"PARTY", "ART", "apple", "Apple", "zoo"};
    // Steps: PARTY+zoo, apple+Apple, ART+apple, PARTY+ART.
    c.merges.left = {1, 3, 2, 1};
    c.merges.right = {5, 4, 3, 2};
    c.merges.value = {0.9, 0.8, 0.5, 0.1};
    // Alphabetical positions without regard to case: apple 1, Apple 2, ART 3, PARTY 4, zoo 5.
    EXPECT_EQ(analysis::HeatClusterNumbers(c, 1), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(analysis::HeatClusterNumbers(c, 5), (std::vector<int>{4, 3, 1, 2, 5}));
    EXPECT_EQ(analysis::HeatClusterNumbers(c, 9), (std::vector<int>{4, 3, 1, 2, 5}));
    EXPECT_EQ(analysis::HeatClusterNumbers(c, 3), (std::vector<int>{4, 3, 1, 1, 4}));
    EXPECT_EQ(analysis::HeatClusterNumbers(c, 2), (std::vector<int>{4, 1, 1, 1, 4}));

    // ART stands in no merge before step 3, though PARTY (holding "ART") does.
    EXPECT_EQ(analysis::NodeLabel(c, 2, 3), " ART");
    EXPECT_EQ(analysis::NodeLabel(c, 1, 4), " Node 1");
    EXPECT_EQ(analysis::NodeLabel(c, 2, 4), " Node 3");
    EXPECT_EQ(analysis::NodeLabel(c, 3, 3), " Node 2");

    // Borders: between neighbours of different clusters, never before the first.
    const std::vector<int> order = {0, 4, 1, 2, 3};
    const std::vector<int> numbers = analysis::HeatClusterNumbers(c, 2);
    EXPECT_FALSE(analysis::ClusterBorderBefore(order, numbers, 0));
    EXPECT_FALSE(analysis::ClusterBorderBefore(order, numbers, 1));
    EXPECT_TRUE(analysis::ClusterBorderBefore(order, numbers, 2));
    EXPECT_FALSE(analysis::ClusterBorderBefore(order, numbers, 3));
}

// ---- hits on a real count ------------------------------------------------------

class HeatMapHits : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        counter.setWorkFolder(counttest::freshFolder("heatmap_hits_work"));
        engine::Options options;
        options.MinStat = 1;
        options.OccIndicator = 2; // by sentence: record 4 has two entries of APPLE in field 1
        options.WorkOnDisk = GetParam();
        options.SubstitutionActive = false;
        options.ExclusionActive = false;
        counttest::ListSource source({{1, {"apple pear", "apple"}, {"1"}},
                                      {2, {"Apple pear", ""}, {"2"}},
                                      {3, {"plum", "pear"}, {"1"}},
                                      {4, {"apple. apple", "plum"}, {"3"}}},
                                     2, {{"GROUP", 'C', 5, 0}});
        engine::CountRequest request;
        request.sampleSeed = 1;
        ASSERT_EQ(counter.CountWords(options, source, request), engine::CountResult::Completed);
    }

    std::vector<std::string> found(const analysis::HitQuery& query)
    {
        std::vector<std::string> lines;
        for (const analysis::HitLine& h : analysis::FindHits(counter.CaseRecords(), query))
            lines.push_back(std::to_string(h.record) + " " + h.word + " " + h.value + " " +
                            std::to_string(h.textField));
        return lines;
    }

    static analysis::HitQuery values(std::vector<std::string> keywords, std::vector<std::string> texts)
    {
        analysis::HitQuery q;
        q.keywords = std::move(keywords);
        for (const std::string& t : texts) q.values.push_back(analysis::makeColumnValue(t));
        return q;
    }

    engine::RunControl control;
    engine::WordCounter counter{control};
};

TEST_P(HeatMapHits, ListsTheEntriesOfSelectedKeywordsInSelectedColumns)
{
    using Lines = std::vector<std::string>;
    // One row, two columns: every entry once.
    EXPECT_EQ(found(values({"APPLE"}, {"1", "2"})), (Lines{"1 APPLE 1 1", "1 APPLE 1 2", "2 APPLE 2 1"}));
    // Keywords and values are gathered apart: PLUM also in group 1's cases.
    EXPECT_EQ(found(values({"APPLE", "PLUM"}, {"1"})), (Lines{"1 APPLE 1 1", "1 APPLE 1 2", "3 PLUM 1 1"}));
    // A unit finer than the case: two lines for one keyword in one case.
    EXPECT_EQ(found(values({"APPLE"}, {"3.0"})), (Lines{"4 APPLE 3 1", "4 APPLE 3 1"}));
    // The analysis is not case sensitive: any case of the keyword matches.
    EXPECT_EQ(found(values({"apple"}, {"2"})), (Lines{"2 APPLE 2 1"}));
    analysis::HitQuery exact = values({"apple"}, {"2"});
    exact.caseSensitive = true;
    EXPECT_TRUE(found(exact).empty());
    // Text-field columns ("<variables>") find their hits.
    analysis::HitQuery fields;
    fields.kind = analysis::CrossKind::TextFields;
    fields.keywords = {"PEAR", "PLUM"};
    fields.textFields = {2};
    EXPECT_EQ(found(fields), (Lines{"3 PEAR 2 2", "4 PLUM 2 2"}));
    // The stored entry, whole.
    const auto hits = analysis::FindHits(counter.CaseRecords(), values({"PEAR"}, {"2"}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].line.substr(0, 7), "PEAR\t2\t");
    EXPECT_TRUE(found(values({"FIG"}, {"1"})).empty());
}

INSTANTIATE_TEST_SUITE_P(Storage, HeatMapHits, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

// Average linkage by its definition: the similarity of two clusters is the
// mean of the similarities of their members' pairs, summed anew from the
// first matrix at every step; the most similar pair merges first. A cluster
// is named by its smallest item (from 1).
analysis::MergeSteps averageLinkageByDefinition(const std::vector<double>& s, int n)
{
    std::vector<std::vector<int>> members;
    for (int i = 0; i < n; ++i) members.push_back({i});
    analysis::MergeSteps merges;
    while (members.size() > 1) {
        double best = -2;
        std::size_t bi = 0, bj = 0;
        for (std::size_t a = 0; a < members.size(); ++a)
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                double sum = 0;
                for (const int i : members[a])
                    for (const int j : members[b]) sum += s[static_cast<std::size_t>(i * n + j)];
                const double mean = sum / static_cast<double>(members[a].size() * members[b].size());
                if (mean > best) best = mean, bi = a, bj = b;
            }
        const int left = *std::min_element(members[bi].begin(), members[bi].end()) + 1;
        const int right = *std::min_element(members[bj].begin(), members[bj].end()) + 1;
        merges.value.push_back(best);
        merges.left.push_back(std::min(left, right));
        merges.right.push_back(std::max(left, right));
        members[bi].insert(members[bi].end(), members[bj].begin(), members[bj].end());
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return merges;
}

// The heat map's merge values agree with average linkage computed by its
// definition to 1e-9 of their size, also where the cosines lie within 1e-7
// of one another and of 1 (vectors that differ in their last digits), where
// single precision would round them together.
TEST(HeatMapData, MergeValuesAgreeWithAverageLinkageByItsDefinition)
{
    const struct {
        const char* name;
        double spread; // of the items around a few common directions
    } cases[] = {{"scattered", 1.0}, {"close", 1e-3}, {"nearly parallel", 1e-5}};
    for (const auto& c : cases) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<std::vector<double>> directions(4, std::vector<double>(6));
        for (auto& d : directions)
            for (double& x : d) x = unit(rng);
        std::vector<std::vector<double>> items;
        std::vector<std::string> names;
        for (int i = 0; i < 40; ++i) {
            std::vector<double> v = directions[static_cast<std::size_t>(i) % directions.size()];
            for (double& x : v) x += c.spread * unit(rng);
            items.push_back(v);
            names.push_back("I" + std::to_string(i));
        }
        const int n = static_cast<int>(items.size());
        // The cosines from Eigen, pair by pair.
        std::vector<double> cosines(static_cast<std::size_t>(n * n));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const Eigen::Map<const Eigen::VectorXd> a(items[static_cast<std::size_t>(i)].data(), 6);
                const Eigen::Map<const Eigen::VectorXd> b(items[static_cast<std::size_t>(j)].data(), 6);
                cosines[static_cast<std::size_t>(i * n + j)] = a.dot(b) / (a.norm() * b.norm());
            }
        const analysis::MergeSteps expected = averageLinkageByDefinition(cosines, n);
        const analysis::HeatClustering got = analysis::ClusterHeatItems(names, items);
        ASSERT_EQ(got.merges.value.size(), expected.value.size()) << c.name;
        for (std::size_t s = 0; s < expected.value.size(); ++s) {
            EXPECT_EQ(got.merges.left[s], expected.left[s]) << c.name << " step " << s;
            EXPECT_EQ(got.merges.right[s], expected.right[s]) << c.name << " step " << s;
            EXPECT_NEAR(got.merges.value[s], expected.value[s], 1e-9 * std::fabs(expected.value[s]))
                << c.name << " step " << s;
            // As distances (1 - cosine), to 1e-9 of their size where they are not lost to rounding.
            const double distance = 1 - expected.value[s];
            if (distance > 1e-6)
                EXPECT_NEAR(1 - got.merges.value[s], distance, 1e-9 * distance) << c.name << " step " << s;
        }
    }
}

} // namespace
