#pragma once
// Where a counting run (and every later walk over the cases) takes its
// records from: the data table in its index order, which the case filter has
// already limited, the text of the text fields, the values of the crosstab
// variables and whether a record counts as a complete case.

#include "engine/Options.h"
#include "engine/VarInfo.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DbfTable;
}

namespace engine {

class CaseSample;

// A crosstab variable as the data table defines it.
struct CrosstabField {
    std::string name;
    char type = 'C'; // the table's field type letter
    int length = 10; // bytes in the table
    int decimals = 0;
};

class RecordSource {
public:
    virtual ~RecordSource() = default;

    virtual int textFieldCount() const = 0;
    // Whether text field `k` is a memo or blob field (texts with paragraphs).
    virtual bool textFieldIsMemo(int /*k*/) const { return false; }
    virtual const std::vector<CrosstabField>& crosstabFields() const = 0;
    // The code page the table's texts are stored in (for work tables).
    virtual std::string codePage() const { return "cp1252"; }
    // A run begins, with these options (the text of coded documents follows them).
    virtual void startRun(const Options& /*options*/) {}

    // Records in the walk order (for the progress meter).
    virtual std::int64_t recordCount() const = 0;
    // To the first record of the order; false when there is none.
    virtual bool first() = 0;
    // Forward by `n` records (n >= 1); false when that passes the last one.
    virtual bool skip(std::int64_t n) = 0;

    // The current record: its physical number, its 1-based place in the
    // order (0 when it cannot be told), whether every crosstab variable holds
    // a present value, the value of crosstab variable `j` (0-based) as text
    // and the text of text field `k` (0-based).
    virtual std::int64_t recNo() const = 0;
    virtual std::int64_t position() const = 0;
    virtual bool caseIsComplete() = 0;
    virtual std::string crosstabValue(int j) = 0;
    virtual void recordText(int k, std::string& out) = 0;
    // The same without a copy where the source can give one: a view valid
    // until the next call on the source; `scratch` holds the text when it
    // must be made.
    virtual std::string_view recordTextView(int k, std::string& scratch)
    {
        recordText(k, scratch);
        return scratch;
    }
};

// The data table walked in its active order.
class DbfRecordSource final : public RecordSource, private RecordFields {
public:
    // The text of a text field of the current record.
    // The text of field number `field` (-1: a field the table lacks): a view
    // valid until the next read of the table, or of `scratch`, which holds
    // the text when it must be made.
    using TextReader = std::function<std::string_view(platform::DbfTable&, int field, std::string& scratch)>;

    // `textFields` and `crosstabVariables` are field names of `table`;
    // `descriptions` (optional, not owned) holds the variables' missing
    // values. `readText` defaults to GetRecordTextView under the run's options.
    DbfRecordSource(platform::DbfTable& table, std::vector<std::string> textFields,
                    std::vector<std::string> crosstabVariables, VariableInfos* descriptions = nullptr,
                    TextReader readText = {});

    int textFieldCount() const override { return static_cast<int>(textFields_.size()); }
    bool textFieldIsMemo(int k) const override;
    const std::vector<CrosstabField>& crosstabFields() const override { return crosstab_; }
    std::string codePage() const override;
    void startRun(const Options& options) override { options_ = options; }
    std::int64_t recordCount() const override;
    bool first() override;
    bool skip(std::int64_t n) override;
    std::int64_t recNo() const override;
    std::int64_t position() const override;
    bool caseIsComplete() override;
    std::string crosstabValue(int j) override;
    void recordText(int k, std::string& out) override;
    std::string_view recordTextView(int k, std::string& scratch) override;

private:
    std::optional<std::string> fieldText(std::string_view name) const override;

    platform::DbfTable& table_;
    std::vector<std::string> textFields_;
    std::vector<int> textIndex_; // their numbers in the table (-1: none)
    std::vector<std::string> crosstabNames_;
    std::vector<CrosstabField> crosstab_;
    std::vector<int> crosstabIndex_;
    VariableInfos* descriptions_;
    TextReader readText_;
    Options options_;
};

// Walks the cases of `source` in its order: every complete record, or with
// `sample` a random sample (before each case a random number of records is
// skipped, then the record reached is tested for completeness). `visit` is
// called on each case and returns false to end the walk.
void walkCases(RecordSource& source, CaseSample* sample, const std::function<bool()>& visit);

} // namespace engine
