#pragma once
// The per-case data of the last count, read for the crosstab: the counting
// run's memory list or its work table WORDREC.DBF, whichever that run used.

#include "analysis/PerCaseData.h"
#include "engine/CaseData.h"

namespace analysis {

class CaseRecordsSource final : public PerCaseSource {
public:
    // `records` must outlive the source and must not change while it is read.
    explicit CaseRecordsSource(const engine::CaseData& records) : records_(records) {}

    std::size_t size() const override;
    // Every case in case order: its header, then its entries.
    void forEach(const std::function<bool(const PerCaseItem&)>& visit) const override;

private:
    const engine::CaseData& records_;
};

} // namespace analysis
