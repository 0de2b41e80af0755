/*
 * Adapts engine::CaseData to PerCaseSource. Each case reaches visit first as a header item
 * carrying its record number, crosstab values and word count, then as one item per entry, all
 * through a single reused PerCaseItem.
 */
#include "analysis/CaseRecordsSource.h"

#include <algorithm>

namespace analysis {

std::size_t CaseRecordsSource::size() const
{
    return static_cast<std::size_t>(std::max<std::int64_t>(records_.itemCount(), 0));
}

void CaseRecordsSource::forEach(const std::function<bool(const PerCaseItem&)>& visit) const
{
    // One item is reused: the case's values are copied once per case.
    PerCaseItem item;
    records_.forEachCase([&](const engine::CaseView& c) {
        item.header = true;
        item.word.clear();
        item.recordNumber = c.recNo;
        if (c.crosstabValues) item.values = *c.crosstabValues;
        else item.values.clear();
        item.textField = 1;
        item.frequency = c.wordCount;
        if (!visit(item)) return false;
        item.header = false;
        for (const engine::CaseEntry& e : c.entries) {
            item.word = records_.word(e);
            // Entries without a positive field are filed under text field 1.
            item.textField = e.field > 0 ? e.field : 1;
            item.frequency = e.weight;
            if (!visit(item)) return false;
        }
        return true;
    });
}

} // namespace analysis
