#pragma once
// A counting run over a table without a window: the table walked in physical
// order, the dictionary and exclusion list loaded from files when given, every
// other option at its default.

#include "engine/CountWords.h"
#include "engine/Dictionary.h"
#include "foundation/OutlineModel.h"
#include "platform/DbfTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace countbench {

struct CountJob {
    std::filesystem::path table;
    std::vector<std::string> fields;
    std::filesystem::path dictionary; // empty: none
    std::filesystem::path exclusion;  // empty: none
    bool onDisk = false;
    std::filesystem::path workFolder;          // empty: a folder of the run's own
    int threads = 1;                           // counting threads; 0: one per core
    std::size_t chunkBytes = 0;                // text per chunk with threads; 0: the counter's choice
    std::vector<std::string> crosstab{};       // crosstab variables
    std::optional<std::uint32_t> sampleSeed{}; // of a random sample; else from the clock
};

class CountSession {
public:
    // std::runtime_error when a dictionary or exclusion list the job names
    // cannot be loaded: a count without it would pass for one with it.
    explicit CountSession(const CountJob& job);

    // Counts; returns the result of the run.
    engine::CountResult run();

    engine::WordCounter& counter() { return counter_; }
    engine::Options& options() { return options_; }
    // Bytes of text read by the last run.
    std::uint64_t textBytes() const { return textBytes_; }

private:
    CountJob job_;
    engine::RunControl control_;
    engine::Options options_;
    engine::WordCounter counter_{control_};
    foundation::OutlineModel tree_;
    foundation::OutlineModel exclusionTree_;
    engine::Dictionaries dictionaries_;
    platform::DbfTable table_;
    std::uint64_t textBytes_ = 0;
};

} // namespace countbench
