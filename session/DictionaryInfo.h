#pragma once
// The information file of a categorisation dictionary: an INI file beside it
// with the extension ".NFO", holding a description shown when the dictionary
// is opened, locks that protect the dictionary, the exclusion list and chosen
// options from changes, the option values that go with the dictionary, and a
// description per category keyed by the category's full path ("FOOD\FRUIT").
//
// Sections, keys written in this order:
//   [PROTECTION]  Stemming, Exclusion List, Include Level, Overlap,
//                 Category only, Exclude word, Process numeric, Valid char,
//                 Case sensitive, Exclusion, Inclusion        (1 or 0)
//   [DESCRIPTION] Show (1 or 0), TEXT (the lines joined by "^p")
//   [Lexitrak]    Level, Stemming, Stemming type, Exclusion, Exclusion List,
//                 Last Category, Process Numeric, Exclude Category Names,
//                 Characters, Case sensitive, Overlap
//   [CATEGORIES]  category path = description, its line breaks stored as "¶"
//
// A "^" typed in a text is stored as "^^", and a typed "¶" in a category
// description as "^¶", so that neither turns into a line break when the file
// is read again. Files without these escapes read as before.

#include "engine/Options.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace session {

struct DictionaryLocks {
    bool Stemming = false;       // the stemming options
    bool ExclusionList = false;  // the exclusion-list switch and file
    bool IncludeLevel = false;   // the level of analysis
    bool Overlap = false;        // "Allow overlaps"
    bool CatOnly = false;        // "Categories only"
    bool ExcludeWord = false;    // excluding words equal to category names
    bool ProcessNumeric = false; // numeric characters
    bool ValidChar = false;      // the valid characters
    bool CaseSensitive = false;  // case sensitivity
    bool Exclusion = false;      // no changes to the exclusion list
    bool Inclusion = false;      // no changes to the categorisation dictionary
    bool operator==(const DictionaryLocks&) const = default;
};

// A category description (line breaks CR LF, CR or LF) as one INI value, and back
// (line breaks come back as CR LF).
std::string EncodeDescription(std::string_view text);
std::string DecodeDescription(std::string_view stored);

// The dictionary description's lines as one INI value ("^p" between them), and
// back; a non-empty rest after the last "^p" is the last line.
std::string JoinDescriptionLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitDescriptionLines(std::string_view stored);

class DictionaryInfo {
public:
    DictionaryLocks locks;
    bool ShowDescription = false;
    std::vector<std::string> Description; // the dictionary's description, a line an item

    // The information file of a dictionary: its path with the extension ".NFO".
    static std::filesystem::path nfoFileFor(const std::filesystem::path& dictionary);
    // The file last loaded (empty without a dictionary).
    const std::filesystem::path& NfoFileName() const { return nfoFile_; }
    // Names another file to save to, keeping what is in memory.
    void setNfoFileName(std::filesystem::path file) { nfoFile_ = std::move(file); }

    // Reads the information file of `dictionary` (a missing file reads as
    // empty) and applies the option values whose lock is set to `options`;
    // "Overlap" is applied in any case. A file that cannot be read is
    // reported and leaves everything but the file name as it was.
    bool LoadDictInfo(const std::filesystem::path& dictionary, engine::Options& options);
    // Writes the file named NfoFileName (nothing without one) with the option
    // values of `options`; a failure is reported.
    bool SaveDictInfo(const engine::Options& options) const;

    // Category descriptions, keyed by full path (compared exactly).
    std::string GetCategoryDescription(std::string_view path) const;
    // An empty description removes the entry.
    void SetCategoryDescription(const std::string& path, const std::string& description);
    void DeleteCategoryDescription(std::string_view path);
    // The entry of `path` and those of its subcategories ("path\..."); true
    // when any was there.
    bool DeleteCategoryDescriptions(std::string_view path);
    // The entry of OldPath and those of its subcategories get NewPath in place
    // of OldPath (a category "OldPath..." that is no subcategory keeps its
    // key); true when any entry moved.
    bool RenameCategoryDescriptions(std::string_view OldPath, std::string_view NewPath);
    const std::map<std::string, std::string>& CategoryDescriptions() const { return descriptions_; }

private:
    std::filesystem::path nfoFile_;
    std::map<std::string, std::string> descriptions_;
};

} // namespace session
