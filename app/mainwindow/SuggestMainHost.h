#pragma once
// The suggestion run's view of the main window: the options as its controls
// show them, the Dictionaries page's tree and its adding of words, the
// thesaurus and definitions ticks and the definitions window.

#include "app/dictionary/SuggestDialog.h"

namespace app {
class MainWindow;
}

namespace app {

class SuggestMainHost : public SuggestHost {
public:
    explicit SuggestMainHost(MainWindow& form) : form_(form) {}

    engine::Options options() override;
    const foundation::OutlineModel& dictionaryTree() override;
    bool noThesaurus() const override;
    bool viewDefinitions() const override;
    void showDefinition(const std::string& word) override;
    void addWords(const std::string& words, const std::string& category) override;
    void afterAdd() override;

private:
    MainWindow& form_;
};

} // namespace app
