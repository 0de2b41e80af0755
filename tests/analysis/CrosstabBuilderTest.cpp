/*
 * Tests parsing of per-case record lines, the PerCaseData built from them, and the crosstabs, cell
 * storage and percentages computed from that data. A shared fixture of four cases and six keyword
 * entries is built once in case order and once in text order; every kind of table must come out
 * the same from both orders and in both storages. buildCrosstab takes the data, the row keywords
 * in the order they should appear, and an options tuple of kind, 0, a case-occurrence flag and a
 * storage. The tables are then read back cell by cell through CrosstabMatrix's 1-based accessors,
 * and their column metadata feeds CellPercentages.
 */
#include "analysis/CrosstabBuilder.h"

#include "PerCaseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using analysis::CellDisplay;
using analysis::ColumnValue;
using analysis::CrossKind;
using analysis::CrosstabMatrix;
using analysis::PerCaseData;

TEST(CaseRecordText, ReadsHeadersAndEntriesByPosition)
{
    // The frequency comes from the second argument, not the text; with the last argument 1 the
    // line carries no field column and the field comes out as 1.
    const auto header = analysis::parseCaseRecord("!!!!!!\t17\tM", 25, 1, 1);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->header);
    EXPECT_EQ(header->recordNumber, 17);
    EXPECT_EQ(header->values, std::vector<std::string>{"M"});
    EXPECT_EQ(header->textField, 1);
    EXPECT_EQ(header->frequency, 25);

    // With the last argument 2 the field is read from the text (2 here). The third argument 2
    // takes two values after the record number, and the trailing 4 does not land in values.
    const auto entry = analysis::parseCaseRecord("CAT\t17\tM\t3.5\t2\t4", 1.5, 2, 2);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->header);
    EXPECT_EQ(entry->word, "CAT");
    EXPECT_EQ(entry->values, (std::vector<std::string>{"M", "3.5"}));
    EXPECT_EQ(entry->textField, 2);
    EXPECT_EQ(entry->frequency, 1.5);

    // An empty column between tabs still counts as the one value asked for.
    const auto oneField = analysis::parseCaseRecord("CAT\t17\t\t1", 1, 1, 1); // unit key, empty value
    ASSERT_TRUE(oneField);
    EXPECT_EQ(oneField->values, std::vector<std::string>{""});
    EXPECT_EQ(oneField->textField, 1);

    // No record comes back for a non-numeric record number, a line ending after the record number,
    // or a non-numeric field column when fields are read.
    EXPECT_FALSE(analysis::parseCaseRecord("CAT\tx\tM\t1", 1, 1, 1));
    EXPECT_FALSE(analysis::parseCaseRecord("CAT\t17", 1, 1, 1));
    EXPECT_FALSE(analysis::parseCaseRecord("CAT\t17\tM\tfield", 1, 1, 2));
}

namespace {

// Four cases, two text fields, one crosstab variable. Record 11 holds no
// keyword, so its value -3.5 gets no variable column. A occurs in both
// fields of record 5 and twice (two counting units) in field 1 of record 7.
const std::vector<fixture::Case> Cases = {{5, {"10"}, 20}, {7, {"2"}, 10}, {9, {"1"}, 8}, {11, {"-3.5"}, 6}};
// Fields are word, record, text field and frequency. Per case, A totals 3 in record 5 and 1+1=2 in
// record 7, and B totals 3 in record 5 and 4 in record 9. These totals feed most expected cells
// below.
const std::vector<fixture::Entry> Entries = {{"A", 5, 1, 2}, {"A", 5, 2, 1}, {"B", 5, 1, 3},
                                             {"A", 7, 1, 1}, {"A", 7, 1, 1}, {"B", 9, 2, 4}};
// C has no entries, so its row stays zero in every table.
const std::vector<std::string> Rows = {"A", "B", "C"};

using Cells = std::vector<std::vector<double>>;

// Reads every cell through the 1-based get into a 0-based grid, so dense and sparse tables are
// compared the same way.
Cells cellsOf(const CrosstabMatrix& table)
{
    Cells cells(static_cast<std::size_t>(table.rowCount()));
    for (int r = 1; r <= table.rowCount(); ++r)
        for (int c = 1; c <= table.columnCount(); ++c)
            cells[static_cast<std::size_t>(r - 1)].push_back(table.get(r, c));
    return cells;
}

std::vector<std::string> headers(const CrosstabMatrix& table)
{
    std::vector<std::string> texts;
    for (const auto& column : table.columns()) texts.push_back(column.text);
    return texts;
}

// The memory list: every item as its text and column 1, in text order.
analysis::PerCaseItems memoryList(const std::vector<analysis::PerCaseItem>& items)
{
    std::vector<std::pair<std::string, double>> texts;
    for (const auto& item : items) {
        // Header lines start with CaseHeaderWord in place of a keyword, so they sort by that word
        // like any entry.
        std::string text = item.header ? std::string(analysis::CaseHeaderWord) : item.word;
        text += "\t" + std::to_string(item.recordNumber);
        for (const auto& value : item.values) text += "\t" + value;
        text += "\t" + std::to_string(item.textField);
        // Entries take a trailing unit key of 1, as parsing with two fields expects; headers get
        // none.
        if (!item.header) text += "\t1"; // unit key
        texts.emplace_back(text, item.frequency);
    }
    // Sorting the whole lines puts items in text order, so entries of one case no longer sit
    // together: A of record 7 falls between A and B of record 5.
    std::sort(texts.begin(), texts.end());
    analysis::PerCaseItems list;
    // column1 is the item's frequency, passed back as the parse's second argument; 1 and 2 ask for
    // one value and a field column.
    for (const auto& [text, column1] : texts) list.add(*analysis::parseCaseRecord(text, column1, 1, 2));
    return list;
}

} // namespace

TEST(CrosstabBuilder, FixtureTablesInBothStorageOrders)
{
    // Variable columns are record values in numeric order, so column 1 is record 9 (value 1), and
    // A under 10 is record 5's 2+1=3. OtherKeywords sums, per case, the product of the two
    // keywords' totals: A with A is 3×3 in record 5 plus 2×2 in record 7, which is 13.
    struct Expected {
        CrossKind kind;
        bool caseOccurrence;
        std::vector<std::string> columns;
        Cells cells;
    } expected[] = {
        {CrossKind::Variable, false, {"1", "2", "10"}, {{0, 2, 3}, {4, 0, 3}, {0, 0, 0}}},
        {CrossKind::Variable, true, {"1", "2", "10"}, {{0, 1, 1}, {1, 0, 1}, {0, 0, 0}}},
        {CrossKind::CaseNumbers, false, {"5", "7", "9", "11"}, {{3, 2, 0, 0}, {3, 0, 4, 0}, {0, 0, 0, 0}}},
        {CrossKind::CaseNumbers, true, {"5", "7", "9", "11"}, {{1, 1, 0, 0}, {1, 0, 1, 0}, {0, 0, 0, 0}}},
        {CrossKind::TextFields, false, {"1", "2"}, {{4, 1}, {3, 4}, {0, 0}}},
        // Once per keyword, case and column: A counts in both fields of record 5.
        {CrossKind::TextFields, true, {"1", "2"}, {{2, 1}, {1, 1}, {0, 0}}},
        {CrossKind::OtherKeywords, false, {"A", "B", "C"}, {{13, 9, 0}, {9, 25, 0}, {0, 0, 0}}},
        {CrossKind::OtherKeywords, true, {"A", "B", "C"}, {{2, 1, 0}, {1, 2, 0}, {0, 0, 0}}},
    };
    const auto items = fixture::items(Cases, Entries);
    // The work table comes in case order, the memory list in text order.
    const PerCaseData onDisk(analysis::PerCaseItems(items), Rows, 1, 2);
    const PerCaseData inMemory(memoryList(items), Rows, 1, 2);
    for (const Expected& e : expected) {
        // Each expectation is checked from both item orders and in both storages, which makes 32
        // tables.
        for (const PerCaseData* data : {&onDisk, &inMemory}) {
            for (auto storage : {CrosstabMatrix::Storage::Dense, CrosstabMatrix::Storage::Sparse}) {
                const CrosstabMatrix table =
                    analysis::buildCrosstab(*data, Rows, {e.kind, 0, e.caseOccurrence, storage});
                SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(e.kind) << " occurrence "
                                                << e.caseOccurrence << " memory " << (data == &inMemory));
                EXPECT_EQ(headers(table), e.columns);
                EXPECT_EQ(cellsOf(table), e.cells);
                EXPECT_EQ(table.rowNames(), Rows);
            }
        }
    }
}

TEST(CrosstabBuilder, ColumnCountsAndDefaultStorage)
{
    const PerCaseData data = fixture::data(Cases, Entries, Rows, 2);
    // With storage left empty a variable table is dense and a case table sparse. Column words are
    // the case's third fixture member: 20 for record 5 and 8 for record 9.
    const auto variable = analysis::buildCrosstab(data, Rows, {CrossKind::Variable, 0, false, {}});
    EXPECT_EQ(variable.storage(), CrosstabMatrix::Storage::Dense);
    EXPECT_EQ(variable.column(3).cases, 1);
    EXPECT_EQ(variable.column(3).words, 20);
    EXPECT_EQ(variable.column(1).words, 8);

    const auto cases = analysis::buildCrosstab(data, Rows, {CrossKind::CaseNumbers, 0, false, {}});
    EXPECT_EQ(cases.storage(), CrosstabMatrix::Storage::Sparse);
    EXPECT_EQ(cases.column(4).words, 6);
    EXPECT_EQ(cases.column(4).number, 11);

    // A text-field column counts all four cases but keeps no words.
    const auto fields = analysis::buildCrosstab(data, Rows, {CrossKind::TextFields, 0, false, {}});
    EXPECT_EQ(fields.column(2).cases, 4);
    EXPECT_EQ(fields.column(2).words, 0);
}

TEST(CrosstabBuilder, KeywordPairsOfOneCase)
{
    // One case with a totalling 2 and b totalling 3 gives products 2×2, 2×3 and 3×3; with case
    // occurrence each pair counts once.
    const PerCaseData data = fixture::data({{1, {}, 5}}, {{"a", 1, 1, 2}, {"b", 1, 1, 3}}, {"a", "b"});
    EXPECT_EQ(cellsOf(analysis::buildCrosstab(data, data.keywords(), {CrossKind::OtherKeywords, 0, false, {}})),
              (Cells{{4, 6}, {6, 9}}));
    EXPECT_EQ(cellsOf(analysis::buildCrosstab(data, data.keywords(), {CrossKind::OtherKeywords, 0, true, {}})),
              (Cells{{1, 1}, {1, 1}}));
}

TEST(CrosstabBuilder, RowsFollowTheOrderGivenAndKeepTheirNames)
{
    const PerCaseData data = fixture::data(Cases, Entries, Rows, 2);
    const std::vector<std::string> byFrequency = {"B", "A"};
    // Rows follow the list passed in, not the data's keyword order, so B's cells come first.
    const auto table = analysis::buildCrosstab(data, byFrequency, {CrossKind::Variable, 0, false, {}});
    EXPECT_EQ(table.rowName(1), "B");
    EXPECT_EQ(cellsOf(table), (Cells{{4, 0, 3}, {0, 2, 3}}));
}

TEST(CrosstabBuilder, VariableValuesInNumericOrderOnlyWhereKeywordsOccur)
{
    // Case 4 (-7) has no keyword and gets no column. The non-numeric M sorts after the numeric
    // values, and 10 comes after 2 as a number.
    const PerCaseData data =
        fixture::data({{1, {"2"}, 1}, {2, {"10"}, 1}, {3, {"1"}, 1}, {4, {"-7"}, 1}, {5, {"M"}, 1}},
                      {{"a", 1, 1, 1}, {"a", 2, 1, 1}, {"a", 3, 1, 1}, {"a", 5, 1, 1}}, {"a"});
    EXPECT_EQ(headers(analysis::buildCrosstab(data, data.keywords(), {CrossKind::Variable, 0, false, {}})),
              (std::vector<std::string>{"1", "2", "10", "M"}));
}

TEST(CrosstabBuilder, WideCaseTableIsSparse)
{
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    std::vector<std::string> keywords;
    for (int k = 0; k < 1000; ++k) keywords.push_back("K" + std::to_string(k));
    // Each case holds one entry of keyword c % 1000, so there are exactly 100 000 nonzero cells
    // and a sparse table stores only those.
    for (int c = 1; c <= 100'000; ++c) {
        cases.push_back({c, {}, 10});
        entries.push_back({keywords[static_cast<std::size_t>(c % 1000)], c, 1, 1});
    }
    const PerCaseData data = fixture::data(cases, entries, keywords);
    const auto table = analysis::buildCrosstab(data, keywords, {CrossKind::CaseNumbers, 0, false, {}});
    EXPECT_EQ(table.storage(), CrosstabMatrix::Storage::Sparse);
    EXPECT_EQ(table.columnCount(), 100'000);
    EXPECT_EQ(table.storedCells(), 100'000u);
    // Column 1000 is record 1000, and 1000 % 1000 = 0 picks K0, which is row 1.
    EXPECT_EQ(table.get(1, 1000), 1); // K0 in record 1000
}

// The case table against a plain sum over the entries, on random data with
// several text fields, repeated units, a keyword listed twice among the rows
// and a row without data, in both storages.
TEST(CrosstabBuilder, CaseTableMatchesPlainSumsOnRandomData)
{
    std::mt19937 rng(7);
    const std::vector<std::string> keywords = {"A", "B", "C", "D"};
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    std::vector<std::int64_t> records;
    // Records start at 3 and step by 1 to 3, so some record numbers are skipped and columns must
    // follow the actual records.
    for (std::int64_t record = 3; record < 400; record += 1 + static_cast<std::int64_t>(rng() % 3)) {
        records.push_back(record);
        cases.push_back({record, {}, 10});
        for (int e = static_cast<int>(rng() % 6); e > 0; --e)
            entries.push_back(
                {keywords[rng() % 3], record, 1 + static_cast<int>(rng() % 2), 1.0 + static_cast<double>(rng() % 4)});
    }
    // Shuffling keeps the builder from relying on entries arriving grouped by case.
    std::shuffle(entries.begin(), entries.end(), rng);
    const PerCaseData data = fixture::data(cases, entries, keywords, 2);
    const std::vector<std::string> rows = {"B", "A", "D", "B", "C"};
    for (const bool occurrence : {false, true}) {
        for (auto storage : {CrosstabMatrix::Storage::Dense, CrosstabMatrix::Storage::Sparse}) {
            const auto table = analysis::buildCrosstab(data, rows, {CrossKind::CaseNumbers, 0, occurrence, storage});
            Cells expected(rows.size(), std::vector<double>(records.size(), 0.0));
            for (std::size_t r = 0; r < rows.size(); ++r) {
                if (r == 3) continue; // a keyword's second row stays empty
                for (std::size_t c = 0; c < records.size(); ++c) {
                    double sum = 0;
                    for (const auto& e : entries)
                        if (e.word == rows[r] && e.record == records[c]) sum += e.frequency;
                    // With case occurrence a cell is 1 whenever the keyword's summed frequency in
                    // that case is positive.
                    expected[r][c] = occurrence ? (sum > 0 ? 1.0 : 0.0) : sum;
                }
            }
            SCOPED_TRACE(testing::Message() << "occurrence " << occurrence);
            EXPECT_EQ(cellsOf(table), expected);
            ASSERT_EQ(table.columnCount(), static_cast<int>(records.size()));
            // The last column is the highest record, so columns ascend by record number.
            EXPECT_EQ(table.column(table.columnCount()).number, static_cast<double>(records.back()));
        }
    }
}

TEST(CrosstabMatrix, SetRowKeepsColumnsInOrderAndInside)
{
    CrosstabMatrix table({"A"}, {{"1", 1, 0, 0}, {"2", 2, 0, 0}, {"3", 3, 0, 0}}, CrosstabMatrix::Storage::Sparse);
    // setRow replaces the row with (column, value) pairs; column 2 is left out and reads 0.
    table.setRow(1, {{1, 2.0}, {3, 5.0}});
    EXPECT_EQ(cellsOf(table), (Cells{{2, 0, 5}}));
    // add sums onto the existing cell, turning column 2 from 0 into 1.
    table.add(1, 2, 1.0);
    EXPECT_EQ(cellsOf(table), (Cells{{2, 1, 5}}));
    // Columns within a row must ascend, and both the column and the row must lie inside the table.
    EXPECT_THROW(table.setRow(1, {{3, 1.0}, {1, 1.0}}), std::invalid_argument);
    EXPECT_THROW(table.setRow(1, {{4, 1.0}}), std::out_of_range);
    EXPECT_THROW(table.setRow(2, {}), std::out_of_range);
}

TEST(CellPercentages, BasesOfEveryDisplay)
{
    const PerCaseData data = fixture::data(Cases, Entries, Rows, 2);
    const auto table = analysis::buildCrosstab(data, Rows, {CrossKind::Variable, 0, false, {}});
    // A: 0 2 3   B: 4 0 3; column words 8 10 20, cases 1 each.
    struct Case {
        CellDisplay display;
        int row, col;
        std::optional<double> percent;
    } cases[] = {
        {CellDisplay::Count, 1, 2, {}},
        {CellDisplay::RowPercent, 1, 2, 40},
        {CellDisplay::ColumnPercent, 1, 3, 50},
        {CellDisplay::TotalPercent, 2, 1, 100.0 * 4 / 12},
        {CellDisplay::WordPercent, 1, 3, 15},
        {CellDisplay::CasePercent, 2, 1, 100},
        {CellDisplay::CategoryPercent, 1, 2, 200},
        {CellDisplay::RowPercent, 1, 1, {}}, // empty cell
    };
    // Worked bases: row 2/(2+3)=40, column 3/(3+3)=50, total 4 over the 12 in all cells, and word
    // 3 over column 3's 20 words = 15. Count display and the empty cell give no percent.
    for (const Case& c : cases) {
        const analysis::CellPercentages percentages(table, c.display, 4);
        const auto p = percentages.percent(c.row, c.col);
        ASSERT_EQ(p.has_value(), c.percent.has_value()) << static_cast<int>(c.display);
        if (p) {
            EXPECT_DOUBLE_EQ(*p, *c.percent) << static_cast<int>(c.display);
        }
    }

    // Row percent divides by the row's own sum; a cell rounding to 0 stays empty.
    CrosstabMatrix weights({"W"}, table.columns(), CrosstabMatrix::Storage::Dense);
    // The row sums to 0.6+1.4+0.4 = 2.4, so cell 1 is 25 percent.
    weights.add(1, 1, 0.6);
    weights.add(1, 2, 1.4);
    weights.add(1, 3, 0.4);
    const analysis::CellPercentages row(weights, CellDisplay::RowPercent, 4);
    EXPECT_DOUBLE_EQ(*row.percent(1, 1), 100 * 0.6 / 2.4);
    // 0.4 rounds to 0 and gets no percent, even though it still counts in the 2.4 base.
    EXPECT_FALSE(row.percent(1, 3));
    // No words kept for text fields: no base.
    const auto fields = analysis::buildCrosstab(data, Rows, {CrossKind::TextFields, 0, false, {}});
    EXPECT_FALSE(analysis::CellPercentages(fields, CellDisplay::WordPercent, 4).percent(1, 1));
}

TEST(PerCaseData, StopKeepsWhatWasReadAndIsIncomplete)
{
    std::vector<fixture::Case> cases;
    std::vector<fixture::Entry> entries;
    for (int c = 1; c <= 200; ++c) {
        cases.push_back({c, {}, 1});
        entries.push_back({"a", c, 1, 1});
    }
    std::size_t calls = 0;
    // The callback sees a total of 400, one item for each of the 200 cases and each of the 200
    // entries.
    const PerCaseData data(analysis::PerCaseItems(fixture::items(cases, entries)), {"a"}, 0, 1,
                           [&](std::size_t done, std::size_t total) {
                               EXPECT_EQ(total, 400u);
                               ++calls;
                               // Returning true asks the reading to stop once 250 items are done.
                               return done >= 250;
                           });
    // A stopped read reports itself incomplete but keeps the cases and occurrences already read.
    EXPECT_FALSE(data.complete());
    EXPECT_EQ(calls, 5u);
    EXPECT_EQ(data.caseCount(), 200);
    EXPECT_EQ(data.occurrences(0).size(), 49u);
}

TEST(PerCaseData, MeasuresSumEntriesOfOneCase)
{
    const PerCaseData data = fixture::data(Cases, Entries, Rows, 2);
    // A's totals per case are 3, 2, 0 and 0. The third flag divides them by the case words 20 and
    // 10; with the second flag set, each case counts 1 whatever the third.
    EXPECT_EQ(data.caseMeasures(0, false, false), (std::vector<double>{3, 2, 0, 0}));
    EXPECT_EQ(data.caseMeasures(0, false, true), (std::vector<double>{3.0 / 20, 2.0 / 10, 0, 0}));
    EXPECT_EQ(data.caseMeasures(0, true, true), (std::vector<double>{1, 1, 0, 0}));
    // 5 is 3+2 summed over cases, and 2 is the number of cases holding A.
    EXPECT_EQ(data.keywordTotal(0, false), 5);
    EXPECT_EQ(data.keywordTotal(0, true), 2);
    EXPECT_EQ(data.keywordTotal(2, false), 0);
    // Numeric variable values come back as numbers in case order.
    EXPECT_EQ(data.variableScores(0), (std::vector<double>{10, 2, 1, -3.5}));

    // With non-numeric values each case scores the rank of its value: the empty value 1, then 2, F
    // and M.
    const PerCaseData text = fixture::data({{1, {"M"}, 1}, {2, {"F"}, 1}, {3, {"2"}, 1}, {4, {""}, 1}}, {}, {});
    EXPECT_EQ(text.variableScores(0), (std::vector<double>{4, 3, 2, 1})); // -9, 2, F, M
}

// Entries weighted 0.5 give cells with halves: each row's percentages are its
// cells over the row's own sum and add up to 100, in a table of one column as
// in a wider one (the expected shares are worked out by hand).
TEST(CellPercentages, RowPercentOfHalfWeightedCellsAddsUpTo100)
{
    struct Case {
        const char* name;
        std::vector<double> cells;
        std::vector<double> percents; // by hand: 100 x cell / (sum of the cells)
    } cases[] = {
        {"one column", {2.5}, {100}},
        {"one column, a whole count", {3.0}, {100}},
        {"halves that round up", {1.5, 1.5}, {50, 50}},
        {"halves both ways", {1.5, 2.5, 3.5}, {100 * 3 / 15.0, 100 * 5 / 15.0, 100 * 7 / 15.0}},
        {"a half beside whole counts", {4.0, 0.0, 3.5}, {100 * 8 / 15.0, 0, 100 * 7 / 15.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ColumnValue> columns;
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            columns.push_back({std::to_string(i + 1), static_cast<double>(i + 1), 10, 1});
        // Row 2 gets twice each cell of row 1, so both rows must give the same shares.
        CrosstabMatrix table({"ANIMALS", "DEATH"}, columns, CrosstabMatrix::Storage::Sparse);
        for (std::size_t i = 0; i < c.cells.size(); ++i) {
            table.add(1, static_cast<int>(i) + 1, c.cells[i]);
            table.add(2, static_cast<int>(i) + 1, 2 * c.cells[i]); // the same shares twice the size
        }
        // Example: cells 1.5, 2.5 and 3.5 sum to 7.5, so 1.5 gives 20 percent, the 3/15 listed
        // above.
        const analysis::CellPercentages percentages(table, CellDisplay::RowPercent, 4);
        for (int r = 1; r <= 2; ++r) {
            double sum = 0;
            for (std::size_t i = 0; i < c.cells.size(); ++i) {
                const auto p = percentages.percent(r, static_cast<int>(i) + 1);
                // A zero cell gets no percent, and every other cell here is at least 1.5.
                ASSERT_EQ(p.has_value(), c.cells[i] != 0) << "row " << r << " column " << i + 1;
                if (!p) continue;
                EXPECT_NEAR(*p, c.percents[i], 1e-12) << "row " << r << " column " << i + 1;
                sum += *p;
            }
            // The shares of one row add up to 100 whatever the column count.
            EXPECT_NEAR(sum, 100, 1e-12) << "row " << r;
        }
    }
}
