/*
 * Keeps a dictionary's companion ".NFO" ini file, which holds lock flags, a shown description,
 * descriptions per category and option values. LoadDictInfo finds the file beside the dictionary
 * and reads the locks, Description and the map of category descriptions keyed by path. It copies
 * option values into the caller's Options only where the matching lock is set. SaveDictInfo writes
 * everything back to the file that the last LoadDictInfo chose. Texts are escaped with "^" so that
 * line breaks fit in one ini value. Deleting or renaming a category path also covers every path
 * below it.
 */
#include "session/DictionaryInfo.h"

#include "platform/IniFile.h"
#include "platform/Prompter.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace session {
namespace {

// In category descriptions the pilcrow is both the escaped sequence and the line-break mark. A
// pilcrow in the text is stored as "^¶", so it is not read back as a break.
constexpr std::string_view kPilcrow = "\xC2\xB6"; // "¶", byte B6 in cp1252
// Separates the lines of the main description. A literal "^p" in a line is stored as "^^p",
// because every "^" is doubled.
constexpr std::string_view kLineMark = "^p";

constexpr const char* kProtection = "PROTECTION";
constexpr const char* kDescription = "DESCRIPTION";
constexpr const char* kOptions = "Lexitrak";
constexpr const char* kCategories = "CATEGORIES";

// The lock keys in the order they are written.
struct LockKey {
    const char* key;
    // A pointer to member lets one table drive both the reading and the writing of the locks.
    bool DictionaryLocks::*lock;
};
constexpr LockKey kLockKeys[] = {
    {"Stemming", &DictionaryLocks::Stemming},
    {"Exclusion List", &DictionaryLocks::ExclusionList},
    {"Include Level", &DictionaryLocks::IncludeLevel},
    {"Overlap", &DictionaryLocks::Overlap},
    {"Category only", &DictionaryLocks::CatOnly},
    {"Exclude word", &DictionaryLocks::ExcludeWord},
    {"Process numeric", &DictionaryLocks::ProcessNumeric},
    {"Valid char", &DictionaryLocks::ValidChar},
    {"Case sensitive", &DictionaryLocks::CaseSensitive},
    {"Exclusion", &DictionaryLocks::Exclusion},
    {"Inclusion", &DictionaryLocks::Inclusion},
};

// The text with "^" doubled and `escaped` preceded by "^", line breaks (CR LF,
// CR, LF) replaced by `lineMark`.
std::string escape(std::string_view text, std::string_view escaped, std::string_view lineMark)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += lineMark;
            // CR LF counts as one break: the LF is skipped so that it gives no second mark. For
            // example, "a\r\nb" with mark "¶" gives "a¶b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '^') {
            out += "^^";
        } else if (!escaped.empty() && text.substr(i).starts_with(escaped)) {
            (out += '^') += escaped;
            // Skips the rest of the escaped sequence. The branch needs a non-empty `escaped`, so
            // the subtraction cannot wrap.
            i += escaped.size() - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// The reverse of escape: "^^" and "^" + `escaped` give themselves, `lineMark`
// a line break; any other "^" stands for itself.
std::string unescape(std::string_view stored, std::string_view escaped, std::string_view lineMark,
                     std::string_view lineBreak)
{
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size();) {
        const std::string_view rest = stored.substr(i);
        // Tested before the other cases, so "^^¶" decodes to "^" followed by a line break, which
        // is what escape made of "^" + CR LF.
        if (rest.starts_with("^^")) {
            out += '^';
            i += 2;
        } else if (!escaped.empty() && rest.size() > 1 && rest[0] == '^' && rest.substr(1).starts_with(escaped)) {
            out += escaped;
            i += 1 + escaped.size();
        } else if (rest.starts_with(lineMark)) {
            out += lineBreak;
            i += lineMark.size();
        } else {
            // A "^" followed by neither "^" nor `escaped` is kept as it stands, as is any other
            // byte.
            out += stored[i++];
        }
    }
    return out;
}

// True for the path itself or one below it after a backslash: "A\B" is under "A", but "AB" is not.
bool isSubPath(std::string_view path, std::string_view of)
{
    return path == of || (path.size() > of.size() && path.starts_with(of) && path[of.size()] == '\\');
}

} // namespace

std::string EncodeDescription(std::string_view text) { return escape(text, kPilcrow, kPilcrow); }

// Every stored break comes back as CR LF, so a lone CR or LF in the text returns as CR LF.
std::string DecodeDescription(std::string_view stored) { return unescape(stored, kPilcrow, kPilcrow, "\r\n"); }

std::string JoinDescriptionLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += kLineMark;
        // A line that contains breaks itself becomes several lines. For example, {"a", "b^"} gives
        // "a^pb^^".
        out += escape(lines[i], {}, kLineMark);
    }
    return out;
}

std::vector<std::string> SplitDescriptionLines(std::string_view stored)
{
    std::vector<std::string> lines;
    std::string line;
    const std::string text = unescape(stored, {}, kLineMark, "\n");
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    // Only a final empty piece is dropped. "a^p" gives {"a"}, while "a^p^pb" keeps the middle
    // empty line: {"a", "", "b"}.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

fs::path DictionaryInfo::nfoFileFor(const fs::path& dictionary)
{
    if (dictionary.empty()) return {};
    fs::path file = dictionary;
    // Only the extension changes: "dict.dat" gives "dict.NFO". An empty dictionary gives an empty
    // path, which LoadDictInfo treats as no dictionary.
    return file.replace_extension(".NFO");
}

bool DictionaryInfo::LoadDictInfo(const fs::path& dictionary, engine::Options& options)
{
    nfoFile_ = nfoFileFor(dictionary);
    if (nfoFile_.empty()) { // no dictionary: nothing locked, nothing described
        locks = {};
        ShowDescription = false;
        Description.clear();
        descriptions_.clear();
        // Without a file, Overlap is off and the load still counts as a success.
        options.Overlap = false;
        return true;
    }
    const platform::IniFile ini(nfoFile_);
    // nfoFile_ is already set here, but the earlier locks, description and category map stay as
    // they were.
    if (!ini.readable()) {
        platform::prompter().error("The dictionary information file " + nfoFile_.string() + " cannot be read.");
        return false;
    }
    descriptions_.clear();
    // The locks are read before the options, since each option below is applied only when its lock
    // is set; a missing key gives false.
    for (const LockKey& k : kLockKeys) locks.*k.lock = ini.readBool(kProtection, k.key, false);
    ShowDescription = ini.readBool(kDescription, "Show", false);
    Description = SplitDescriptionLines(ini.readString(kDescription, "TEXT"));
    // Empty values are skipped, so a category without a description has no entry, as
    // SetCategoryDescription also keeps it.
    for (const auto& [path, value] : ini.sectionValues(kCategories))
        if (!value.empty()) descriptions_[path] = DecodeDescription(value);

    // The option values that go with the dictionary, where they are locked.
    engine::Options& o = options;
    // Each read defaults to the current value, so a missing key leaves the option unchanged.
    if (locks.IncludeLevel) o.IncludeLevel = ini.readInteger(kOptions, "Level", o.IncludeLevel);
    if (locks.Stemming) o.StemmingActive = ini.readBool(kOptions, "Stemming", o.StemmingActive);
    if (locks.ExclusionList) {
        o.ExclusionActive = ini.readBool(kOptions, "Exclusion", o.ExclusionActive);
        o.ExclusionL = ini.readString(kOptions, "Exclusion List", o.ExclusionL);
    }
    if (locks.CatOnly) o.CatOnly = ini.readBool(kOptions, "Last Category", o.CatOnly);
    if (locks.ProcessNumeric) o.ProcessNumeric = ini.readBool(kOptions, "Process Numeric", o.ProcessNumeric);
    if (locks.ExcludeWord) o.ExcludeCName = ini.readBool(kOptions, "Exclude Category Names", o.ExcludeCName);
    if (locks.ValidChar) o.ValidChar2 = ini.readString(kOptions, "Characters", o.ValidChar2);
    if (locks.CaseSensitive) {
        o.CaseSensitive = ini.readBool(kOptions, "Case sensitive", o.CaseSensitive);
        // Folding to upper case always follows the opposite of case sensitivity.
        o.FoldToUpper = !o.CaseSensitive;
    }
    // Overlap is taken from the file whatever its lock says, and is false when missing.
    o.Overlap = ini.readBool(kOptions, "Overlap", false);
    return true;
}

bool DictionaryInfo::SaveDictInfo(const engine::Options& o) const
{
    if (nfoFile_.empty()) return true;
    platform::IniFile ini(nfoFile_);
    // The file is opened from its existing content first; when that cannot be read, nothing is
    // written.
    if (!ini.readable()) {
        platform::prompter().error("The dictionary information file " + nfoFile_.string() +
                                   " cannot be read, so it was not written.");
        return false;
    }
    ini.writeCp1252(); // the layout's code page: the line-break mark is the single byte B6
    for (const LockKey& k : kLockKeys) ini.writeBool(kProtection, k.key, locks.*k.lock);
    ini.writeBool(kDescription, "Show", ShowDescription);
    ini.writeString(kDescription, "TEXT", JoinDescriptionLines(Description));
    ini.writeInteger(kOptions, "Level", o.IncludeLevel);
    ini.writeBool(kOptions, "Stemming", o.StemmingActive);
    ini.writeString(kOptions, "Stemming type", o.StemmingList.text());
    ini.writeBool(kOptions, "Exclusion", o.ExclusionActive);
    ini.writeString(kOptions, "Exclusion List", o.ExclusionL);
    ini.writeBool(kOptions, "Last Category", o.CatOnly);
    ini.writeBool(kOptions, "Process Numeric", o.ProcessNumeric);
    ini.writeBool(kOptions, "Exclude Category Names", o.ExcludeCName);
    ini.writeString(kOptions, "Characters", o.ValidChar2);
    ini.writeBool(kOptions, "Case sensitive", o.CaseSensitive);
    ini.writeBool(kOptions, "Overlap", o.Overlap);
    // The section is emptied first, so that categories removed from the map also disappear from
    // the file.
    ini.eraseSection(kCategories);
    std::vector<std::string> refused;
    for (const auto& [path, description] : descriptions_)
        if (!ini.writeString(kCategories, path, EncodeDescription(description))) refused.push_back(path);

    const platform::files::WriteResult r = ini.save();
    if (!r.ok) {
        platform::prompter().error("The dictionary information file could not be saved.\r\n\r\n" + r.error);
        return false;
    }
    // Reports failure even though the file was saved, so that the caller knows some descriptions
    // were lost.
    if (!refused.empty()) {
        std::string names;
        for (const std::string& p : refused) names += "\r\n" + p;
        platform::prompter().error("The descriptions of these categories cannot be stored in " + nfoFile_.string() +
                                   ":" + names);
        return false;
    }
    return true;
}

std::string DictionaryInfo::GetCategoryDescription(std::string_view path) const
{
    const auto it = descriptions_.find(std::string(path));
    return it == descriptions_.end() ? std::string() : it->second;
}

void DictionaryInfo::SetCategoryDescription(const std::string& path, const std::string& description)
{
    if (description.empty()) descriptions_.erase(path);
    else descriptions_[path] = description;
}

void DictionaryInfo::DeleteCategoryDescription(std::string_view path) { descriptions_.erase(std::string(path)); }

bool DictionaryInfo::DeleteCategoryDescriptions(std::string_view path)
{
    // The number removed is returned, so the result tells whether anything under the path existed.
    return std::erase_if(descriptions_, [&](const auto& entry) { return isSubPath(entry.first, path); }) > 0;
}

bool DictionaryInfo::RenameCategoryDescriptions(std::string_view OldPath, std::string_view NewPath)
{
    if (OldPath == NewPath) return false;
    std::vector<std::pair<std::string, std::string>> moved;
    // Matches are collected and reinserted only after the loop. A new key can sort after the
    // iterator, for example when renaming "A" to "A\Z", and it would otherwise be visited and
    // moved again.
    for (auto it = descriptions_.begin(); it != descriptions_.end();) {
        if (isSubPath(it->first, OldPath)) {
            // The new key is NewPath plus the remainder after OldPath: renaming "A" to "X" turns
            // "A\B\C" into "X\B\C".
            moved.emplace_back(std::string(NewPath) + it->first.substr(OldPath.size()), std::move(it->second));
            it = descriptions_.erase(it);
        } else {
            ++it;
        }
    }
    // Overwrites any description already stored under the new path.
    for (auto& [path, description] : moved) descriptions_[path] = std::move(description);
    return !moved.empty();
}

} // namespace session
