/*
 * Adapts the session and the page host to the dendrogram's host interface. The keywords, per-case
 * data and dictionary entries come from the session's counter, and case labels are read from the
 * data table and turned into value labels. Printing and table saving go to the page host's
 * services. Each call falls back to an empty answer or to the DendrogramHost default when the
 * counter, table or form is missing.
 */
#include "app/mainwindow/DendrogramMainHost.h"

#include "app/mainwindow/ProgramForms.h"
#include "app/output/ExportDialog.h"
#include "app/pages/PageHost.h"
#include "platform/DbfTable.h"
#include "session/Session.h"

namespace app {

DendrogramMainHost::DendrogramMainHost(session::Session& session, PageHost& host) : host_(host), session_(session) {}

DendrogramMainHost::~DendrogramMainHost() = default;

const TN_StringList& DendrogramMainHost::keywordList() const
{
    // Without a counter the empty member list is returned, so the reference stays valid.
    return session_.counter() ? session_.counter()->KeywordList : noKeywords_;
}

const analysis::CaseWordsSource* DendrogramMainHost::caseData() const
{
    // While a count runs its per-case data is being filled (on other threads).
    if (!session_.counter() || session_.counter()->running()) return nullptr;
    const engine::CaseData& store = session_.counter()->CaseRecords();
    // The wrapper is rebuilt only when the counter hands out a different store; the same store
    // reuses the cached data_.
    if (&store != store_) {
        store_ = &store;
        data_ = std::make_unique<analysis::CountedCaseWords>(store);
    }
    return data_.get();
}

PrintSave& DendrogramMainHost::printSave() { return host_.printSave(); }

void DendrogramMainHost::recount() { session_.count(session_.firstTextField()); }

std::uint64_t DendrogramMainHost::countNumber() const
{
    return session_.counter() ? session_.counter()->countNumber() : 0;
}

std::vector<std::string> DendrogramMainHost::caseLabelFields() const
{
    // Numbers, texts, doubles and integers.
    std::vector<std::string> fields;
    const platform::DbfTable* table = session_.table();
    if (!table || !table->isOpen()) return fields;
    for (int i = 0; i < table->fieldCount(); ++i) {
        const auto& def = table->fieldDef(i);
        if (std::string_view("NFCBIO").find(def.type) != std::string_view::npos) fields.push_back(def.name);
    }
    return fields;
}

std::string DendrogramMainHost::caseLabel(std::int64_t record, const std::string& field) const
{
    platform::DbfTable* table = session_.table();
    if (!table || !table->isOpen() || table->fieldIndex(field) < 0) return DendrogramHost::caseLabel(record, field);
    // The current record is remembered and restored after reading, so callers keep their position;
    // 0 means no current record, so nothing is restored.
    const std::int64_t current = table->recNo();
    std::string value;
    if (table->go(record)) {
        value = table->text(field);
        // Trims blanks on both sides: "  12 " becomes "12", and an all-blank value becomes empty.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
    }
    if (current > 0) table->go(current);
    return session_.variableInfos() ? session_.variableInfos()->ValueToLabel(value, field) : value;
}

void DendrogramMainHost::loadVariableInfo(const std::string& field)
{
    // A field's variable info is loaded only when it is not already known.
    if (session_.variableInfos() && session_.variableInfos()->FindVariable(field) < 0)
        session_.variableInfos()->LoadVariableInfo(field);
}

const TN_StringList* DendrogramMainHost::dictionaryEntries() const
{
    return session_.counter() ? &session_.counter()->DictionaryEntries : nullptr;
}

std::filesystem::path DendrogramMainHost::dictionaryFolder() const
{
    if (session_.dictionaries() && !session_.dictionaries()->dictionaryFile().empty())
        return session_.dictionaries()->dictionaryFile().parent_path();
    // Without a dictionary file, the data file's folder is used.
    return session_.dataFile().parent_path();
}

void DendrogramMainHost::saveTable(const std::string& title, const QAbstractItemModel& grid)
{
    if (ExportDialog* dialog = host_.forms() ? host_.forms()->formOf<ExportDialog>() : nullptr)
        dialog->SaveTableToDisk(true, title, grid);
    else DendrogramHost::saveTable(title, grid);
}

} // namespace app
