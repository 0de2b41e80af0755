#pragma once
// The export dialog's view of the main window: the keywords and per-case data
// of its counting run, the data table (closed and opened again around a
// rewrite, with its host index and filter), and the KWIC page.

#include "app/output/ExportDialog.h"

namespace app {
class MainWindow;
}

namespace app {

class ExportMainHost : public ExportHost {
public:
    explicit ExportMainHost(MainWindow& form) : form_(form) {}

    std::vector<std::string> keywords() const override;
    const engine::CaseData* caseData() const override;
    std::filesystem::path dataFile() const override;
    std::vector<platform::DbfFieldDef> tableFields() const override;
    std::filesystem::path indexFile() const override;
    std::vector<std::string> crosstabVariables() const override;
    std::vector<bool> recordsInOrder() override;
    void closeTable() override;
    void reopenTable() override;
    platform::DbfTable* table() override;
    const engine::KwicList* kwicList() const override;
    std::string kwicKeyword() const override;
    std::vector<std::string> kwicKeywords() override;
    bool searchKwic(int item) override;
    void showKwicGrid(bool shown) override;

private:
    MainWindow& form_;
};

} // namespace app
