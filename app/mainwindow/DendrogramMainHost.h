#pragma once
// The dendrogram window's view of the main window: the keyword list and the
// per-case data of its counting run, the recount, the case labels from the
// data table and its variable descriptions, the dictionary entries, and the
// printing and picture saving.
//
// The main window makes the window with it (over the page host the window
// gives its pages), binds the window to the options and opens it from its
// tree button:
//     auto host = std::make_unique<app::DendrogramMainHost>(*this);
//     auto dendrogram = std::make_unique<app::DendrogramWindow>(*host, runControl(), this);
//     settings().bind(dendrogram.get());
//     connect(TreeButton, &QToolButton::clicked, [&] { dendrogram->TreeButtonClick(); });

#include "app/cluster/DendrogramWindow.h"
#include "app/common/PrintSave.h"
#include "foundation/WordList.h"

#include <memory>

namespace session {
class Session;
}

namespace app {

class PageHost;

class DendrogramMainHost : public DendrogramHost {
public:
    DendrogramMainHost(session::Session& session, PageHost& host);
    ~DendrogramMainHost() override;

    const TN_StringList& keywordList() const override;
    const analysis::CaseWordsSource* caseData() const override;
    void recount() override;
    std::uint64_t countNumber() const override;
    PrintSave& printSave() override;
    std::vector<std::string> caseLabelFields() const override;
    std::string caseLabel(std::int64_t record, const std::string& field) const override;
    void loadVariableInfo(const std::string& field) override;
    const TN_StringList* dictionaryEntries() const override;
    std::filesystem::path dictionaryFolder() const override;
    // Through the export dialog's grid saving.
    void saveTable(const std::string& title, const QAbstractItemModel& grid) override;

private:
    PageHost& host_;
    session::Session& session_;
    TN_StringList noKeywords_{true};
    // A reader of the store the last count used (memory or work table).
    mutable const engine::CaseData* store_ = nullptr;
    mutable std::unique_ptr<analysis::CountedCaseWords> data_;
};

} // namespace app
