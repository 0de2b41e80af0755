/*
 * Gives the export dialog the session's counting results, the data table and the KWIC page, all
 * reached through the main window. Most accessors return an empty value or nullptr when the
 * counter, table or KWIC page is missing, so the dialog can ask at any time. closeTable and
 * reopenTable go around a rewrite of the table file, and a reopening error is shown rather than
 * returned. recordsInOrder walks the table once and then puts the cursor back.
 */
#include "app/mainwindow/ExportMainHost.h"

#include "app/mainwindow/MainWindow.h"
#include "app/pages/KwicModel.h"
#include "app/pages/KwicPage.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "session/HostIndex.h"
#include "widgets/StringGrid.h"

#include <QComboBox>

namespace app {

std::vector<std::string> ExportMainHost::keywords() const
{
    std::vector<std::string> words;
    // No counter yet gives an empty list.
    if (!form_.session().counter()) return words;
    const TN_StringList& list = form_.session().counter()->KeywordList;
    words.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) words.push_back(list[i]);
    return words;
}

const engine::CaseData* ExportMainHost::caseData() const
{
    // The dialog gets no data while a count is running or the session is busy, so it does not read
    // records that are being written.
    if (!form_.session().counter() || form_.session().counter()->running() || form_.session().busy()) return nullptr;
    const engine::CaseData& data = form_.session().counter()->CaseRecords();
    // An empty run, with no cases and no keywords, counts as no data.
    return data.caseCount() > 0 || form_.session().counter()->KeywordList.Count() > 0 ? &data : nullptr;
}

std::filesystem::path ExportMainHost::dataFile() const
{
    const platform::DbfTable* t = form_.session().table();
    // An open table's own path is preferred over the session's data file name.
    return t && t->isOpen() ? t->path() : platform::folders::resolveNoCase(form_.session().dataFile());
}

std::filesystem::path ExportMainHost::indexFile() const { return form_.session().indexFile(); }

std::vector<platform::DbfFieldDef> ExportMainHost::tableFields() const
{
    std::vector<platform::DbfFieldDef> fields;
    const platform::DbfTable* t = form_.session().table();
    if (!t || !t->isOpen()) return fields;
    for (int i = 0; i < t->fieldCount(); ++i) fields.push_back(t->fieldDef(i));
    return fields;
}

std::vector<std::string> ExportMainHost::crosstabVariables() const
{
    return form_.session().commandLine().crosstabVariables();
}

std::vector<bool> ExportMainHost::recordsInOrder()
{
    platform::DbfTable* t = form_.session().table();
    if (!t || !t->isOpen()) return {};
    // Indexed by record number, so the size is recordCount()+1 and slot 0 stays false; e.g. 3
    // records give 4 slots, and a walk that reaches records 1 and 3 marks only those two, leaving
    // record 2 false.
    std::vector<bool> visited(static_cast<std::size_t>(t->recordCount()) + 1, false);
    const std::int64_t current = t->recNo();
    for (t->first(); !t->eof(); t->next())
        if (t->recNo() > 0 && static_cast<std::size_t>(t->recNo()) < visited.size())
            visited[static_cast<std::size_t>(t->recNo())] = true;
    // Restores the cursor the walk moved; a current record of 0 or less is not restored.
    if (current > 0) t->go(current);
    return visited;
}

void ExportMainHost::closeTable() { form_.session().closeTable(); }

void ExportMainHost::reopenTable()
{
    const std::string error = form_.session().reopenTable();
    if (!error.empty()) platform::prompter().error(error);
}

platform::DbfTable* ExportMainHost::table()
{
    platform::DbfTable* t = form_.session().table();
    // A closed table is reported as nullptr, the same as no table.
    return t && t->isOpen() ? t : nullptr;
}

const engine::KwicList* ExportMainHost::kwicList() const { return form_.Kwic ? form_.Kwic->model().list() : nullptr; }

std::string ExportMainHost::kwicKeyword() const
{
    return form_.Kwic ? form_.Kwic->search().KwicKeyword : std::string();
}

std::vector<std::string> ExportMainHost::kwicKeywords()
{
    if (!form_.Kwic) return {};
    return form_.Kwic->includedKeywords();
}

// False without a KWIC page.
bool ExportMainHost::searchKwic(int item) { return form_.Kwic && form_.Kwic->SearchForExport(item); }

void ExportMainHost::showKwicGrid(bool shown)
{
    form_.Kwic->showGrid(shown);
    // Only showing the grid refreshes the table buttons.
    if (shown) form_.UpdateTableButtons();
}

} // namespace app
