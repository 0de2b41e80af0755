#pragma once
// The main window's speller (one per run) and its set-up from the spelling
// options: the ticked spelling dictionaries (hunspell ".dic"/".aff" pairs in
// the Proof folder or the system's hunspell folder) and the personal word
// list Proof/CUSTOM.DIC. Shared by the suggestions, the unknown-word finder
// and the definitions window.

#include "platform/Speller.h"

#include <filesystem>
#include <string>

namespace engine {
struct Options;
}

namespace app {

// The speller of the run.
platform::Speller& AddictSpell();
// True when every requested dictionary was found at the last ConfigureSpeller.
bool& SpellerReady();

// The dictionary used when none is ticked.
inline constexpr const char* kDefaultSpellDictionary = "en_US";

// The ".dic" file of a spelling dictionary named as the options list it
// ("en_US", or a file name): in the Proof folder, else in `systemFolder`;
// nullopt-like empty path when there is none.
std::filesystem::path spellDictionaryFile(const std::string& name, const std::filesystem::path& programFolder,
                                          const std::filesystem::path& systemFolder = "/usr/share/hunspell");

// Adds one main dictionary; when it is missing shows "Dictionary not found!"
// (after a beep) and gives false.
bool AddSpellDictionary(platform::Speller& Speller, const std::string& Name,
                        const std::filesystem::path& programFolder);

// (Re)configures the speller from the options; Ready is false when a
// requested dictionary was missing. Returns Ready.
bool ConfigureSpeller(platform::Speller& Speller, bool& Ready, const engine::Options& o,
                      const std::filesystem::path& programFolder);

} // namespace app
