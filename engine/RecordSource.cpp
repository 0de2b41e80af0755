/*
 * Adapts the data table to the RecordSource walk that counting runs use, and provides walkCases,
 * the loop over the cases that every run shares. DbfRecordSource resolves its field names to
 * numbers once, at construction, then moves the table through its index order and reads text and
 * crosstab values of the current record by number. Text is read through a TextReader, which by
 * default applies the options given last to startRun. walkCases calls first, then skip, optionally
 * with sampling, and hands each complete case to the visitor.
 */
#include "engine/RecordSource.h"

#include "engine/CaseSample.h"
#include "engine/RecordText.h"
#include "platform/DbfTable.h"

namespace engine {

DbfRecordSource::DbfRecordSource(platform::DbfTable& table, std::vector<std::string> textFields,
                                 std::vector<std::string> crosstabVariables, VariableInfos* descriptions,
                                 TextReader readText)
    : table_(table), textFields_(std::move(textFields)), crosstabNames_(std::move(crosstabVariables)),
      descriptions_(descriptions), readText_(std::move(readText))
{
    // Crosstab variables go through requireField, while text fields use fieldIndex. A text field
    // the table lacks keeps -1, which the default reader turns into an empty text.
    for (const std::string& name : crosstabNames_) {
        const int index = table_.requireField(name);
        const platform::DbfFieldDef& def = table_.fieldDef(index);
        crosstab_.push_back({def.name, def.type, def.length, def.decimals});
        crosstabIndex_.push_back(index);
    }
    for (const std::string& name : textFields_) textIndex_.push_back(table_.fieldIndex(name));
    // The default reader reads options_ through this at call time, so it sees whatever startRun
    // stored before the walk began.
    if (!readText_)
        readText_ = [this](platform::DbfTable& t, int field, std::string& scratch) {
            return GetRecordTextView(t, field, options_, scratch);
        };
}

bool DbfRecordSource::textFieldIsMemo(int k) const
{
    // An index out of range, or a field missing from the table, counts as not memo.
    if (k < 0 || k >= textFieldCount()) return false;
    const int index = textIndex_[static_cast<std::size_t>(k)];
    return index >= 0 && table_.isMemoField(index);
}

std::string DbfRecordSource::codePage() const { return table_.codePage(); }

std::int64_t DbfRecordSource::recordCount() const { return table_.keyCount(); }

bool DbfRecordSource::first()
{
    table_.first();
    return !table_.eof();
}

bool DbfRecordSource::skip(std::int64_t n)
{
    table_.moveBy(n);
    return !table_.eof();
}

std::int64_t DbfRecordSource::recNo() const { return table_.recNo(); }

std::int64_t DbfRecordSource::position() const { return table_.keyPosition(); }

std::optional<std::string> DbfRecordSource::fieldText(std::string_view name) const
{
    const int index = table_.fieldIndex(name);
    if (index < 0) return std::nullopt;
    return table_.text(index);
}

bool DbfRecordSource::caseIsComplete()
{
    if (crosstabNames_.empty()) return true;
    // Without descriptions an empty VariableInfos is used, so no variable has declared missing
    // values. This object is passed as the RecordFields whose fieldText gives the values by name.
    if (!descriptions_) {
        VariableInfos none;
        return none.CaseIsComplete(*this, crosstabNames_);
    }
    return descriptions_->CaseIsComplete(*this, crosstabNames_);
}

std::string DbfRecordSource::crosstabValue(int j)
{
    return table_.text(crosstabIndex_.at(static_cast<std::size_t>(j)));
}

void DbfRecordSource::recordText(int k, std::string& out)
{
    const std::string_view text = recordTextView(k, out);
    // When the reader has already written the text into out at full length, the copy is skipped.
    // Otherwise the view's text is copied into out.
    if (text.data() != out.data() || text.size() != out.size()) out.assign(text);
}

std::string_view DbfRecordSource::recordTextView(int k, std::string& scratch)
{
    return readText_(table_, textIndex_.at(static_cast<std::size_t>(k)), scratch);
}

void walkCases(RecordSource& source, CaseSample* sample, const std::function<bool()>& visit)
{
    // With a sample, the records returned by nextSkip are passed over before each test. For
    // example, a skip of 3 from record 1 tests record 4, and the next round starts from record 5.
    // A skip past the last record ends the walk without visiting.
    for (bool more = source.first(); more; more = source.skip(1)) {
        if (sample) {
            const int skip = sample->nextSkip();
            if (skip > 0 && !source.skip(skip)) return;
        }
        if (source.caseIsComplete() && !visit()) return;
    }
}

} // namespace engine
