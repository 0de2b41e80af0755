#pragma once
// Small record sources and run views for the tests of the counting run.

#include "engine/CountWords.h"
#include "platform/Folders.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace counttest {

struct Record {
    std::int64_t recNo;
    std::vector<std::string> texts;    // one per text field
    std::vector<std::string> values{}; // one per crosstab variable
    bool complete = true;
};

// Records in a list, walked in list order.
class ListSource final : public engine::RecordSource {
public:
    ListSource(std::vector<Record> records, int textFields = 1, std::vector<engine::CrosstabField> crosstab = {})
        : records_(std::move(records)), textFields_(textFields), crosstab_(std::move(crosstab))
    {
    }
    int textFieldCount() const override { return textFields_; }
    const std::vector<engine::CrosstabField>& crosstabFields() const override { return crosstab_; }
    std::int64_t recordCount() const override { return static_cast<std::int64_t>(records_.size()); }
    bool first() override
    {
        at_ = 0;
        return !records_.empty();
    }
    bool skip(std::int64_t n) override
    {
        at_ += static_cast<std::size_t>(n);
        return at_ < records_.size();
    }
    std::int64_t recNo() const override { return records_.at(at_).recNo; }
    std::int64_t position() const override { return static_cast<std::int64_t>(at_) + 1; }
    bool caseIsComplete() override { return records_.at(at_).complete; }
    std::string crosstabValue(int j) override { return records_.at(at_).values.at(static_cast<std::size_t>(j)); }
    void recordText(int k, std::string& out) override
    {
        if (onText) onText();
        out = records_.at(at_).texts.at(static_cast<std::size_t>(k));
    }

    std::function<void()> onText;

private:
    std::vector<Record> records_;
    int textFields_;
    std::vector<engine::CrosstabField> crosstab_;
    std::size_t at_ = 0;
};

// Records what a run shows.
class WatchingView final : public engine::RunView {
public:
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void showStopButton(bool shown) override { stopButton.push_back(shown); }
    void processEvents() override
    {
        if (onEvents) onEvents();
    }

    std::vector<std::string> statuses;
    std::vector<bool> stopButton;
    std::function<void()> onEvents;
};

// A folder of its own under the run's temporary folder, emptied first.
inline std::filesystem::path freshFolder(const std::string& name)
{
    const std::filesystem::path dir = platform::folders::tempFolder() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A file that exists, for the dictionary and exclusion-list switches.
inline std::string existingFile(const std::string& name)
{
    const std::filesystem::path file = platform::folders::tempFolder() / name;
    std::ofstream(file) << "x\n";
    return file.string();
}

} // namespace counttest
