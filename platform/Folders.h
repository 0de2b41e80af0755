#pragma once
// The folders the program works in, and file lookups that ignore the case of
// names (files named by the user or by the host may differ in case on disk).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::folders {

// The program folder: LEXITRAK_HOME when set, else the executable's folder.
std::filesystem::path programFolder();
// Overrides the program folder for this process (tests, tools).
void setProgramFolder(const std::filesystem::path& folder);

// The stand-in for the Windows folder, where the host's settings file and the
// window-geometry file live: LEXITRAK_WINDIR, else $XDG_CONFIG_HOME/lexitrak
// (~/.config/lexitrak). Created on first use.
std::filesystem::path windowsFolder();

// A folder private to this run (mode 0700), made on first use and removed when
// the process ends normally. The run holds a lock on a file in it while it
// lives; on first use the folders of runs that ended without removing theirs
// (killed) are removed first.
std::filesystem::path tempFolder();

// Makes a folder "lexitrak-XXXXXX" in `base` for a run and locks it for as
// long as this process lives; empty when it cannot be made.
std::filesystem::path makeRunFolder(const std::filesystem::path& base);

// Removes the folders of `base` made by makeRunFolder() whose runs ended:
// only folders of that name form, not links, owned by this user, mode 0700,
// holding the run's lock file, which no living run holds. Returns how many.
int removeFoldersOfEndedRuns(const std::filesystem::path& base);

// True when a new file can be made in `folder` (one is made and removed again):
// false for a folder that is missing, read-only, on a read-only file system,
// or not writable for this user.
bool canWriteIn(const std::filesystem::path& folder);

// The entry of `folder` whose name equals `name` without regard to case; an
// exact match wins. std::nullopt when there is none.
std::optional<std::filesystem::path> findNoCase(const std::filesystem::path& folder, std::string_view name);

// `file` itself when it exists; else the entry of its folder that matches its
// name without regard to case; else `file` unchanged (for creating it).
std::filesystem::path resolveNoCase(const std::filesystem::path& file);

// Case-insensitive comparison of file names (ASCII letters only, as the
// original file system did for the names this program uses); the tables'
// field and tag names compare the same way.
bool sameNameNoCase(std::string_view a, std::string_view b);

} // namespace platform::folders
