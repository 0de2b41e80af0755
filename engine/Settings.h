#pragma once
// Settings, paths and options files.
//
// One table of key descriptors drives both loading and saving the options:
// each names its section and key, its type, its default (a fixed value, or the
// option's current value, so that a table's options file overrides the global
// settings file key by key), and how it reaches the Options snapshot.
//
// Files: the global settings file "Lexitrak.ini" in the program folder
// supplies defaults; the options file beside the data table (".XPJ" when one
// exists, else ".OPT") holds the user's choices for that table and is the only
// file options are saved to. The keyword colours live in its sections
// [BColors] and [FColors].

#include "engine/Options.h"
#include "platform/IniFile.h"
#include "platform/SafeFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using OptionValue = std::variant<bool, int, std::string>;

enum class OptionType { Bool, Int, String };

struct OptionKey {
    enum class Use { ReadWrite, ReadOnly, WriteOnly };
    enum class When { Always, NotMaximized }; // when a written key is written

    std::string_view section;
    std::string_view key;
    OptionType type;
    std::optional<OptionValue> fixedDefault; // nullopt: the option's current value
    std::function<OptionValue(const Options&)> get;
    std::function<void(Options&, const OptionValue&)> set;
    Use use = Use::ReadWrite;
    When when = When::Always;
};

// Every option key, in the order it is read.
const std::vector<OptionKey>& optionKeys();

// Reads every readable key of the table from `ini` into `o` (a missing key or
// an unparsable number gives the key's default), then brings the options that
// depend on others into line. Shows the coded-documents notice when [KXD]
// restricts the analysis.
void readOptions(const platform::IniFile& ini, Options& o);
// Writes every written key: "Maximized", the placement when not maximised,
// the other keys in table order, [Spelling] last.
void writeOptions(platform::IniFile& ini, const Options& o);

// The keyword colours: columns 3 (background) and 4 (text) of the keyword list.
inline constexpr int WindowColour = -2147483643; // the system window colour: no background colour
inline constexpr int NoTextColour = 0;
struct KeywordColour {
    std::string word;
    double background = WindowColour;
    double foreground = NoTextColour;
};
// A background of -1 or of the window colour and a text colour of 0 are "no
// colour": their keys are removed.
void writeWordColours(platform::IniFile& ini, const std::vector<KeywordColour>& words);
void readWordColours(const platform::IniFile& ini, std::vector<KeywordColour>& words);

// A form that shows option controls implements this. Before a load or a save
// the controls are copied into the snapshot; after a load they take it back.
// Each form copies only the options it shows and runs its own change
// handlers (the decimals, the dependent controls) when it takes them back.
class OptionsBinding {
public:
    virtual ~OptionsBinding() = default;
    virtual void controlsToOptions(Options& o) const = 0;
    virtual void optionsToControls(const Options& o) = 0;
};

class Settings {
public:
    // `programFolder` empty: the program's folder (platform::folders).
    explicit Settings(std::filesystem::path programFolder = {});

    // --- Paths
    const std::filesystem::path& programFolder() const { return programFolder_; }
    std::filesystem::path globalIniPath() const;
    // The user has been told that the program folder cannot be written: the
    // global settings file that cannot be saved there is not reported again.
    void programFolderReadOnlyTold() { globalWriteReported_ = true; }
    static std::filesystem::path tempFolder();
    static std::filesystem::path windowsFolder();
    // The data table (first command-line parameter).
    void setDataFilePath(std::filesystem::path table) { dataFilePath_ = std::move(table); }
    const std::filesystem::path& dataFilePath() const { return dataFilePath_; }
    // ".XPJ" or ".OPT": decided again at every loadOptions.
    const std::string& optionsFileExt() const { return optionsFileExt_; }
    // The data table's options file with the extension in use (empty without a table).
    std::filesystem::path optionsFile() const;

    // --- Options
    Options& options() { return options_; }
    const Options& options() const { return options_; }
    void bind(OptionsBinding* form);
    void unbind(OptionsBinding* form);
    bool isBound(const OptionsBinding* form) const;
    // Copies every bound form's controls into the snapshot.
    void collect();

    // Reads the global settings file when `fromGlobal` or when the table has no
    // options file, else the table's options file. Reading the global file
    // also takes "From Numeris" of [Options] and sets it to 1 again; a global
    // file that cannot be written (a read-only program folder) is reported
    // once and does not stop the program.
    void loadOptions(bool fromGlobal);
    // Writes the options to `file` (the close commands pass optionsFile()).
    platform::files::WriteResult saveOptions(const std::filesystem::path& file);

    // --- Keyword colours, in the table's options file
    void loadWordColours(std::vector<KeywordColour>& words) const;
    platform::files::WriteResult saveWordColours(const std::vector<KeywordColour>& words) const;

private:
    std::filesystem::path programFolder_;
    std::filesystem::path dataFilePath_;
    std::string optionsFileExt_ = ".OPT";
    Options options_;
    std::vector<OptionsBinding*> forms_;
    bool globalWriteReported_ = false;
};

// The program's settings.
Settings& settings();

} // namespace engine
