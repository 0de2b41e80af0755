#pragma once
// Replacing a group of files that belong together (a table, its memo file and
// its description files) so that an interruption at any moment leaves either
// the whole old group or the whole new group.
//
// The new files are written first under temporary names. A journal beside
// them then names each member, the backup name its old file moves to and its
// new file; the old files move to their backups, the new files to their
// names, the journal is marked done and the backups are removed. A run that
// was killed part way is finished or undone by recoverFolder() at the next
// start: before the journal is marked done the old group comes back, after it
// the new group stays. The files may lie in several folders: the journal is
// then kept beside the first, and each other folder holds a pointer to it, so
// that recovering any of the folders deals with the whole group.
//
// A folder may come from anyone, and the journal is a file in it: recovery
// trusts nothing it reads. It acts in another folder only when that folder
// holds the pointer naming the journal, moves and removes only backups and
// new files of its writer's names, removes a file at a member's name only when
// it is the new file its writer made, and reads only plain files, up to a
// bound. A journal or pointer it cannot use is left where it is and named to
// the user once (through the prompter).

#include "platform/SafeFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::files {

struct SetMember {
    std::filesystem::path target;      // the file of the group
    std::filesystem::path replacement; // its new content, a file in the same folder; empty: the target goes
};

// Called before each step with the step's number (from 0); returning false
// ends the replacement there, as if the process had been killed (tests).
using StepHook = std::function<bool(int step)>;

// Replaces the group. Every replacement file must exist, beside its target;
// a group in several folders names them in full. On an error the old group is
// put back and the replacement files are removed.
WriteResult replaceSet(const std::vector<SetMember>& members, const StepHook& beforeStep = {});

struct NewContent {
    std::filesystem::path target;     // the file of the group
    std::optional<std::string> bytes; // its new content; none: the target goes
};

// Writes the new contents beside their targets and replaces the group with
// them, as replaceSet() does; a group in several folders names them in full.
// The journal is there before any new file is written, so that a writer killed
// at any moment leaves nothing that the recovery of one of the folders does
// not find, in every folder of the group.
WriteResult writeSet(const std::vector<NewContent>& files, const StepHook& beforeStep = {});

// Finishes or undoes the replacements in `folder` whose writer is no longer
// running, and removes the temporary files that writers no longer running
// left there (names made by temporarySibling()). Called at a start, before
// this process writes there. Returns how many journals and files it dealt
// with.
int recoverFolder(const std::filesystem::path& folder);

// Removes the temporary files that writers no longer running left in
// `folder` (names made by temporarySibling() or TemporaryName), and nothing
// else; recoverFolder() does this too. Returns how many it removed.
int removeLeftovers(const std::filesystem::path& folder);

// Creates `file` for writing as a new file only: never through a symbolic
// link or over anything at its name. The descriptor, or -1 with `error` set.
int createNewFile(const std::filesystem::path& file, std::string& error);

// Renames `from` to `to` (same file system) only when nothing is at `to`,
// not even a dangling symbolic link; `taken` tells that case from others.
WriteResult renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool* taken = nullptr);

} // namespace platform::files
