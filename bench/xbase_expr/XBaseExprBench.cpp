// Parse once, evaluate per record: a case filter and an index key over
// 100,000 records held in memory.
#include "platform/XBaseExpr.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace platform::xbase;

namespace {

// Benchmarks an xBase expression engine by parsing each expression once against an in-memory table
// of generated records, then evaluating it on every record per iteration. Records serves as the
// field catalog for parsing and as the record view for evaluation. go() selects the row that
// fieldValue, recNo and deleted read. filter counts the records a condition passes; key evaluates
// an expression for each record.
constexpr int kRecords = 100000;

class Records : public FieldCatalog, public RecordView {
public:
    Records()
    {
        fields_ = {
            {"NAME", ValueType::String, 20, 0}, {"AGE", ValueType::Number, 3, 0}, {"BORN", ValueType::Date, 8, 0}};
        const char* names[] = {"Smith", "Jones", "Miller", "Brown", "Wilson"};
        // Each row is derived from its index, so names cycle through five values padded with 15
        // blanks. For i = 17 this gives "Miller", age 17, born 1947-06-18, and marked deleted.
        // Days stop at 28, so every date is valid in any month.
        for (int i = 0; i < kRecords; ++i)
            rows_.push_back({names[i % 5] + std::string(15, ' '), static_cast<double>(i % 90),
                             julianDay(1930 + i % 80, 1 + i % 12, 1 + i % 28), i % 17 == 0});
    }

    // Linear search over the three fields, returning -1 for an unknown name.
    int fieldIndex(std::string_view name) const override
    {
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const FieldInfo& field(int index) const override { return fields_[static_cast<std::size_t>(index)]; }
    Value fieldValue(int index) const override
    {
        const Row& r = rows_[current_];
        // The indexes follow fields_ order, and any index past 1 reads BORN.
        switch (index) {
        case 0: return Value::ofString(r.name);
        case 1: return Value::ofNumber(r.age);
        default: return Value::ofDate(r.born);
        }
    }
    // Record numbers are 1-based, one above the row index.
    std::int64_t recNo() const override { return static_cast<std::int64_t>(current_) + 1; }
    bool deleted() const override { return rows_[current_].deleted; }
    std::int64_t recCount() const override { return kRecords; }

    void go(std::size_t row) { current_ = row; }

private:
    struct Row {
        std::string name;
        double age;
        double born;
        bool deleted;
    };
    std::vector<FieldInfo> fields_;
    std::vector<Row> rows_;
    std::size_t current_ = 0;
};

void filter(benchmark::State& state, const char* text)
{
    Records records;
    const auto e = Expression::parseCondition(text, records);
    // A failed parse skips the benchmark, so no timing is reported for it.
    if (!e) {
        state.SkipWithError("parse failed");
        return;
    }
    for (auto _ : state) {
        int passed = 0;
        for (std::size_t i = 0; i < kRecords; ++i) {
            records.go(i);
            passed += e->test(records) ? 1 : 0;
        }
        // Keeps the pass count live so the tests are not optimised away.
        benchmark::DoNotOptimize(passed);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void key(benchmark::State& state, const char* text)
{
    Records records;
    const auto e = Expression::parse(text, records);
    for (auto _ : state) {
        for (std::size_t i = 0; i < kRecords; ++i) {
            records.go(i);
            benchmark::DoNotOptimize(e->evaluate(records));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

} // namespace

BENCHMARK_CAPTURE(filter, numeric, "(AGE > 30 .AND. AGE < 60) AND !DELETED()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter, string, "NAME = 'Mil' .OR. 'ith' $ NAME")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter, functions, "YEAR(BORN) >= 1980 .AND. UPPER(LEFT(NAME, 2)) = 'SM'")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key, recno, "RECNO()")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(key, text, "NAME + DTOS(BORN) + STR(AGE, 3)")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
