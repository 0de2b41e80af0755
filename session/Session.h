#pragma once
// What one run of the program works on: the data table named by the host with
// its record index and filters, the variable descriptions, the counting run
// with its shared lists, the dictionary and the exclusion list, the options
// (through the settings) and the state of the run. The main window owns one;
// the pages and dialogs take it (or a small host interface) instead of the
// window. It holds no widgets.

#include "engine/CountWords.h"
#include "engine/Dictionary.h"
#include "engine/KeywordFilter.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "session/Startup.h"

#include <filesystem>
#include <memory>
#include <string>

namespace session {

class Session {
public:
    Session(app::CommandLine commandLine, engine::Settings& settings, engine::RunControl& run)
        : commandLine_(std::move(commandLine)), settings_(settings), run_(run)
    {
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const app::CommandLine& commandLine() const { return commandLine_; }
    engine::Settings& settings() { return settings_; }
    const engine::Settings& settings() const { return settings_; }
    engine::Options& options() { return settings_.options(); }
    engine::RunControl& runControl() { return run_; }
    // The data table (nullptr before it is opened and after the end).
    platform::DbfTable* table() const { return Table.get(); }

    // --- The data table and its files ---------------------------------------
    std::unique_ptr<platform::DbfTable> Table;
    std::filesystem::path DataFilePath;
    std::filesystem::path OutputFileName;
    std::filesystem::path IndexFileName;
    // The program's ".CFG" store, where the drag-and-drop editor keeps its placement.
    std::filesystem::path ConfigFile;
    int TextFieldCount = 0;
    int CrossVarCount = 0;
    std::unique_ptr<engine::VariableInfos> VariableInfos;

    // --- The filters in force --------------------------------------------------
    std::string CaseFilterText;
    bool CaseFilterActive = false;
    std::string KeywordFilterText;
    engine::KeywordFilterChoice KeywordFilterCodes; // the code filter of the last Apply or Ignore

    // --- The counting run and the word lists -------------------------------------
    // The counting run with the shared lists (made at the first activation,
    // freed when the window ends).
    std::unique_ptr<engine::WordCounter> Counter;
    // The dictionary and the exclusion list with their trees and lists.
    std::unique_ptr<engine::Dictionaries> Dictionaries;
    double NonExcludedTotal = 0;
    // A counting run is going on.
    bool running = false;

private:
    app::CommandLine commandLine_;
    engine::Settings& settings_;
    engine::RunControl& run_;
};

} // namespace session
