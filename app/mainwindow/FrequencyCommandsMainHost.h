#pragma once
// The word and crosstab grids' commands' view of the main window: the
// crosstab page's grid and rows, keyword-in-context, the dictionaries page
// and its tree, and the definitions window.

#include "app/pages/FrequencyCommands.h"

namespace app {
class MainWindow;
}

namespace app {

class FrequencyCommandsMainHost : public FrequencyCommandsHost {
public:
    explicit FrequencyCommandsMainHost(MainWindow& form) : form_(form) {}

    widgets::StringGrid& crosstabGrid() override;
    void removeCrosstabRows(const std::vector<int>& rows) override;
    void chartCrosstabRows() override;
    void kwicOfWord() override;
    void kwicOfCrosstabRow() override;
    DictionariesPage& dictionariesPage() override;
    widgets::CheckOutlineControl& dictionaryTree() override;
    void addDictionaryWords(const std::string& words, const std::string& category) override;
    bool categorisationOn() const override;
    bool definitionsShown() const override;
    DefinitionsWindow* definitionsWindow() override;
    const OptionsPage& optionsPage() const override;

private:
    MainWindow& form_;
};

} // namespace app
