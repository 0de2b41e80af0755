// The crosstab over the per-case data of a real counting run, in memory and
// in the work table: three cases, two text fields, one crosstab variable.
#include "analysis/Association.h"
#include "analysis/CaseRecordsSource.h"
#include "analysis/CrosstabBuilder.h"
#include "engine/CountWords.h"
#include "tests/engine/CountTestSupport.h"

#include <gtest/gtest.h>

namespace {

using analysis::CrossKind;
using Cells = std::vector<std::vector<double>>;

// Record 1 holds APPLE twice in field 1 (two sentences, so two entries of
// one field) and once in field 2; the values sort as numbers: -1.5, 2, 10.
std::vector<counttest::Record> records()
{
    return {
        {1, {"apple. apple pear", "apple"}, {" 10"}}, {2, {"pear", "plum pear"}, {"-1.5"}}, {3, {"plum", ""}, {"2"}}};
}

struct Expected {
    const char* name;
    CrossKind kind;
    bool caseOccurrence;
    std::vector<std::string> columns;
    Cells cells; // rows APPLE, PEAR, PLUM
};

const std::vector<Expected> Tables = {
    {"cases by frequency", CrossKind::CaseNumbers, false, {"1", "2", "3"}, {{3, 0, 0}, {1, 2, 0}, {0, 1, 1}}},
    {"cases by occurrence", CrossKind::CaseNumbers, true, {"1", "2", "3"}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 1}}},
    {"values by frequency", CrossKind::Variable, false, {"-1.5", "2", "10"}, {{0, 0, 3}, {2, 0, 1}, {1, 1, 0}}},
    {"values by occurrence", CrossKind::Variable, true, {"-1.5", "2", "10"}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 0}}},
    {"fields by frequency", CrossKind::TextFields, false, {"1", "2"}, {{2, 1}, {2, 1}, {1, 1}}},
    {"fields by occurrence", CrossKind::TextFields, true, {"1", "2"}, {{1, 1}, {2, 1}, {1, 1}}},
    {"keywords by frequency",
     CrossKind::OtherKeywords,
     false,
     {"APPLE", "PEAR", "PLUM"},
     {{9, 3, 0}, {3, 5, 2}, {0, 2, 2}}},
    {"keywords by occurrence",
     CrossKind::OtherKeywords,
     true,
     {"APPLE", "PEAR", "PLUM"},
     {{1, 1, 0}, {1, 2, 1}, {0, 1, 2}}},
};

// A counting run of the records, in memory or (parameter) in the work table,
// without exclusion list or dictionary.
class CountedRun : public ::testing::TestWithParam<bool> {
protected:
    void count(const char* folder, engine::Options options, counttest::ListSource& source)
    {
        counter.setWorkFolder(counttest::freshFolder(folder));
        options.WorkOnDisk = GetParam();
        options.SubstitutionActive = false;
        options.ExclusionActive = false;
        engine::CountRequest request;
        request.sampleSeed = 1;
        ASSERT_EQ(counter.CountWords(options, source, request), engine::CountResult::Completed);
    }

    std::vector<std::string> keywords() const
    {
        std::vector<std::string> list;
        for (int i = 0; i < counter.KeywordList.Count(); ++i) list.push_back(counter.KeywordList[i]);
        return list;
    }

    engine::RunControl control;
    engine::WordCounter counter{control};
};

class CountedCrosstab : public CountedRun {
protected:
    void SetUp() override
    {
        engine::Options options;
        options.MinStat = 1;
        options.OccIndicator = 2; // by sentence: several entries of a word in one field
        counttest::ListSource source(records(), 2, {{"SCORE", 'C', 5, 0}});
        count("crosstab_count_work", options, source);
    }
};

TEST_P(CountedCrosstab, GivesTheExpectedCellsForEveryChoice)
{
    const engine::CaseData& stored = counter.CaseRecords();
    const analysis::CaseRecordsSource source(stored);
    EXPECT_EQ(source.size(), 3u + 8u); // three headers, eight entries (APPLE twice in field 1 of record 1)

    const std::vector<std::string> keywords = this->keywords();
    ASSERT_EQ(keywords, (std::vector<std::string>{"APPLE", "PEAR", "PLUM"}));
    const analysis::PerCaseData data(source, keywords, 1, 2);
    ASSERT_EQ(data.caseCount(), 3);
    EXPECT_EQ(data.caseAt(0).words, 4);
    EXPECT_EQ(data.caseAt(2).values, std::vector<std::string>{"2"});

    for (const Expected& e : Tables) {
        SCOPED_TRACE(e.name);
        analysis::CrossOptions options;
        options.kind = e.kind;
        options.caseOccurrence = e.caseOccurrence;
        const analysis::CrosstabMatrix table = analysis::buildCrosstab(data, keywords, options);
        std::vector<std::string> columns;
        for (const auto& c : table.columns()) columns.push_back(c.text);
        EXPECT_EQ(columns, e.columns);
        Cells cells(3);
        for (int r = 1; r <= table.rowCount(); ++r)
            for (int c = 1; c <= table.columnCount(); ++c)
                cells[static_cast<std::size_t>(r - 1)].push_back(table.get(r, c));
        EXPECT_EQ(cells, e.cells);
    }

    // Column totals for the percentages: cases and words of each value.
    analysis::CrossOptions byValue;
    byValue.kind = CrossKind::Variable;
    const auto values = analysis::crosstabColumns(data, keywords, byValue);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].words, 3);
    EXPECT_EQ(values[1].words, 1);
    EXPECT_EQ(values[2].words, 4);
    EXPECT_EQ(values[2].cases, 1);
}

// Eight cases, three of which hold only a word too rare to be kept (GAMMA,
// DELTA, EPSILON once each): the cleaning step leaves them without an entry,
// yet they were counted and enter every statistic with frequency 0.
class StatisticsOverEveryCase : public CountedRun {
protected:
    void SetUp() override
    {
        engine::Options options;
        options.MinStat = 2;
        counttest::ListSource source({{1, {"alpha alpha beta"}, {"1"}},
                                      {2, {"alpha beta beta beta"}, {"2"}},
                                      {3, {"gamma"}, {"3"}},
                                      {4, {"alpha"}, {"1"}},
                                      {5, {"delta"}, {"2"}},
                                      {6, {"beta beta alpha"}, {"3"}},
                                      {7, {"epsilon"}, {"3"}},
                                      {8, {"alpha alpha alpha beta"}, {"2"}}},
                                     1, {{"SCORE", 'N', 3, 0}});
        count("crosstab_statistics_work", options, source);
    }
};

TEST_P(StatisticsOverEveryCase, CasesWithoutAKeptKeywordCountWithFrequencyZero)
{
    const std::vector<std::string> keywords = this->keywords();
    ASSERT_EQ(keywords, (std::vector<std::string>{"ALPHA", "BETA"}));
    const analysis::CaseRecordsSource source(counter.CaseRecords());
    const analysis::PerCaseData data(source, keywords, 1, 1);
    ASSERT_EQ(data.caseCount(), 8);
    EXPECT_EQ(data.caseAt(2).words, 1);
    EXPECT_EQ(data.caseAt(2).values, std::vector<std::string>{"3"});

    analysis::CrossOptions byScore;
    byScore.kind = CrossKind::Variable;
    const analysis::CrosstabMatrix table = analysis::buildCrosstab(data, keywords, byScore);
    ASSERT_EQ(table.columnCount(), 3);
    // The frequencies themselves are those of the kept cases.
    EXPECT_EQ(table.get(1, 1), 3);
    EXPECT_EQ(table.get(1, 2), 4);
    EXPECT_EQ(table.get(1, 3), 1);

    // scipy.stats over all eight cases: chisquare(observed, total x case
    // share of the value), f_oneway and pearsonr of SCORE against the
    // keyword's frequency per word of the case.
    struct Reference {
        int code;
        double alpha, alphaP, beta, betaP;
    };
    const Reference references[] = {
        {analysis::StatChiSquare, 2.1666666666666665, 0.33846542510674216, 1.1904761904761905, 0.551431257080004},
        {analysis::StatF, 3.763736263736264, 0.10063901171361454, 0.14388489208633098, 0.8694481020222377},
        // One-tailed: half of pearsonr's two-tailed value.
        {analysis::StatPearson, -0.753086317329911, 0.031008549147356654 / 2, 0.045750901087167686,
         0.9143366893786375 / 2},
    };
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.code);
        analysis::AssociationOptions options;
        options.statType = ref.code;
        const analysis::CrosstabStatistics stats = analysis::ComputeAssociation(table, data, options);
        ASSERT_EQ(stats.size(), 2u);
        EXPECT_NEAR(stats.at(0).value, ref.alpha, 1e-9);
        EXPECT_NEAR(stats.at(0).probability, ref.alphaP, 1e-6);
        EXPECT_NEAR(stats.at(1).value, ref.beta, 1e-9);
        EXPECT_NEAR(stats.at(1).probability, ref.betaP, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, StatisticsOverEveryCase, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

INSTANTIATE_TEST_SUITE_P(Storage, CountedCrosstab, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

} // namespace
