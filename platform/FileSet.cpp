#include "platform/FileSet.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace platform::files {
namespace fs = std::filesystem;
namespace {

constexpr const char* kJournalHeader = "LEXITRAK REPLACE 1";
constexpr const char* kJournalSuffix = ".replacing";
// A set whose files lie in several folders keeps its journal beside the first
// file; each other folder holds a pointer to it, so that recovering either
// folder finishes or undoes the whole set.
constexpr const char* kPointerSuffix = ".elsewhere.replacing";

struct Journal {
    long pid = 0;
    bool done = false;
    struct Entry {
        fs::path target, backup, replacement;
    };
    std::vector<Entry> entries;
};

fs::path journalFor(const fs::path& firstTarget)
{
    return firstTarget.parent_path() / ("." + firstTarget.filename().string() + kJournalSuffix);
}

fs::path pointerFor(const fs::path& firstTargetInFolder)
{
    return firstTargetInFolder.parent_path() / ("." + firstTargetInFolder.filename().string() + kPointerSuffix);
}

fs::path backupFor(const fs::path& target, int n)
{
    return target.parent_path() /
           ("." + target.filename().string() + ".old" + std::to_string(getpid()) + "_" + std::to_string(n));
}

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The files of a set in the folders other than the journal's: the first of
// each such folder, in the order of the set.
std::vector<fs::path> firstTargetsElsewhere(const fs::path& journalFolder, const std::vector<fs::path>& targets)
{
    std::vector<fs::path> firsts;
    for (const fs::path& t : targets)
        if (t.parent_path() != journalFolder && std::none_of(firsts.begin(), firsts.end(), [&](const fs::path& f) {
                return f.parent_path() == t.parent_path();
            }))
            firsts.push_back(t);
    return firsts;
}

// A file in the journal's folder is named by its name; one elsewhere by its
// whole path (its backup and new file by their names, beside it).
std::string journalText(const Journal& j, const fs::path& journalFolder)
{
    std::string s =
        std::string(kJournalHeader) + "\nPID " + std::to_string(j.pid) + "\nSTATE " + (j.done ? "done" : "undo") + "\n";
    for (const auto& e : j.entries)
        s += (e.target.parent_path() == journalFolder ? e.target.filename() : e.target).string() + "\t" +
             e.backup.filename().string() + "\t" + e.replacement.filename().string() + "\n";
    return s;
}

std::string pointerText(const fs::path& journal)
{
    return std::string(kJournalHeader) + "\nJOURNAL " + journal.string() + "\n";
}

// The journal a pointer names, or an empty path when the file is no pointer.
fs::path readPointer(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHeader) return {};
    if (!std::getline(in, line) || line.rfind("JOURNAL ", 0) != 0) return {};
    const fs::path journal = line.substr(8);
    const std::string name = journal.filename().string();
    if (!journal.is_absolute() || name.size() < 2 || name[0] != '.' || !name.ends_with(kJournalSuffix) ||
        name.ends_with(kPointerSuffix))
        return {};
    return journal;
}

// A journal that cannot be read as one is left alone (it was not written by
// this code, or it was never completed: its backups were not made then).
bool readJournal(const fs::path& file, Journal& j)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kJournalHeader) return false;
    if (!std::getline(in, line) || line.rfind("PID ", 0) != 0) return false;
    j.pid = std::strtol(line.c_str() + 4, nullptr, 10);
    if (!std::getline(in, line) || (line != "STATE undo" && line != "STATE done")) return false;
    j.done = line == "STATE done";
    const fs::path folder = file.parent_path();
    while (std::getline(in, line)) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) return false;
        const std::string target = line.substr(0, a), backup = line.substr(a + 1, b - a - 1),
                          replacement = line.substr(b + 1);
        // Names only, beside their file.
        for (const std::string& n : {backup, replacement})
            if (n.find('/') != std::string::npos || n == "." || n == "..") return false;
        if (target.empty() || target == "." || target == "..") return false;
        fs::path targetPath = folder / target;
        if (target.find('/') != std::string::npos) {
            // A file of another folder: only the backup and the new file this
            // writer made beside it may be moved or removed there.
            targetPath = fs::path(target).lexically_normal();
            const std::string name = targetPath.filename().string();
            const std::string backupStem = "." + name + ".old" + std::to_string(j.pid) + "_";
            if (!targetPath.is_absolute() || name.empty() || name == "." || name == "..") return false;
            if (!backup.empty() && backup.rfind(backupStem, 0) != 0) return false;
            if (!replacement.empty() && replacement.rfind("." + name + ".tmp" + std::to_string(j.pid) + "_", 0) != 0)
                return false;
        }
        const fs::path beside = targetPath.parent_path();
        j.entries.push_back({targetPath, backup.empty() ? fs::path() : beside / backup,
                             replacement.empty() ? fs::path() : beside / replacement});
    }
    return true;
}

// The process number in a name made by temporarySibling() or
// TemporaryName: ".<name>.tmp<pid>_<n>" with an extension of up to four
// letters or digits after it; 0 for any other name.
long temporaryWriter(const std::string& name)
{
    if (name.size() < 2 || name[0] != '.') return 0;
    const auto digits = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
        return at > from;
    };
    for (std::size_t tmp = name.find(".tmp", 1); tmp != std::string::npos; tmp = name.find(".tmp", tmp + 1)) {
        std::size_t at = tmp + 4;
        const std::size_t pidStart = at;
        if (!digits(at) || at >= name.size() || name[at] != '_') continue;
        const std::size_t pidEnd = at++;
        if (!digits(at)) continue;
        bool tail = at == name.size();
        if (!tail && name[at] == '.') {
            const std::size_t ext = name.size() - at - 1;
            tail = ext >= 1 && ext <= 4 &&
                   std::all_of(name.begin() + static_cast<long>(at) + 1, name.end(),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        }
        if (tail && pidEnd - pidStart <= 9) return std::stol(name.substr(pidStart, pidEnd - pidStart));
    }
    return 0;
}

bool running(long pid)
{
    // This process is called at its start, before it writes anything: what
    // carries its own number was left by an earlier process of that number.
    if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Puts the old group back; each step may be repeated (a recovery that is
// itself interrupted is simply run again).
void undo(const Journal& j)
{
    std::error_code ec;
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
        if (!it->backup.empty()) {
            if (present(it->backup)) fs::rename(it->backup, it->target, ec); // over the new file, if it was moved in
        } else {
            fs::remove(it->target, ec); // there was none: only the new one can be there
        }
        if (!it->replacement.empty()) fs::remove(it->replacement, ec);
    }
}

void finish(const Journal& j)
{
    std::error_code ec;
    for (const auto& e : j.entries) {
        if (!e.backup.empty()) fs::remove(e.backup, ec);
        if (!e.replacement.empty()) fs::remove(e.replacement, ec);
    }
}

} // namespace

WriteResult replaceSet(const std::vector<SetMember>& members, const StepHook& beforeStep)
{
    if (members.empty()) return {true, {}};
    int step = 0;
    const auto go = [&] { return !beforeStep || beforeStep(step++); };
    Journal j;
    j.pid = static_cast<long>(getpid());
    std::vector<fs::path> targets;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const SetMember& m = members[i];
        if (!m.replacement.empty() && !present(m.replacement))
            return {false, "The new file " + m.replacement.string() + " is missing"};
        j.entries.push_back(
            {m.target, present(m.target) ? backupFor(m.target, static_cast<int>(i)) : fs::path(), m.replacement});
        targets.push_back(m.target);
    }
    const fs::path journal = journalFor(members.front().target);
    const fs::path journalFolder = journal.parent_path();
    // The other folders' pointers are written before the journal and removed
    // after it: a pointer without its journal is a set begun or ended.
    std::vector<fs::path> pointers;
    for (const fs::path& first : firstTargetsElsewhere(journalFolder, targets)) pointers.push_back(pointerFor(first));
    if (!pointers.empty() && !journal.is_absolute())
        return {false, "Cannot replace " + members.front().target.string() + ": its folder is not named in full"};
    const auto removePointers = [&] {
        std::error_code ec;
        for (const fs::path& p : pointers) fs::remove(p, ec);
    };
    const auto fail = [&](const std::string& why) {
        undo(j);
        std::error_code ec;
        fs::remove(journal, ec);
        removePointers();
        return WriteResult{false, why};
    };

    for (const fs::path& p : pointers) {
        if (!go()) return {true, {}};
        if (const WriteResult r = writeFileAtomic(p, pointerText(journal)); !r.ok) return fail(r.error);
    }
    if (!go()) return {true, {}};
    if (const WriteResult r = writeFileAtomic(journal, journalText(j, journalFolder)); !r.ok) return fail(r.error);
    for (const auto& e : j.entries) {
        if (e.backup.empty()) continue;
        if (!go()) return {true, {}};
        std::error_code ec;
        fs::rename(e.target, e.backup, ec);
        if (ec) return fail("Cannot replace " + e.target.string() + ": " + ec.message());
    }
    for (const auto& e : j.entries) {
        if (e.replacement.empty()) continue;
        if (!go()) return {true, {}};
        std::error_code ec;
        fs::rename(e.replacement, e.target, ec);
        if (ec) return fail("Cannot replace " + e.target.string() + ": " + ec.message());
    }
    syncFolder(journalFolder);
    for (const fs::path& p : pointers) syncFolder(p.parent_path());
    if (!go()) return {true, {}};
    j.done = true;
    if (const WriteResult r = writeFileAtomic(journal, journalText(j, journalFolder)); !r.ok) return fail(r.error);
    if (!go()) return {true, {}};
    finish(j);
    if (!go()) return {true, {}};
    std::error_code ec;
    fs::remove(journal, ec);
    if (!pointers.empty()) {
        if (!go()) return {true, {}};
        removePointers();
    }
    return {true, {}};
}

namespace {

int removeTemporaries(const std::vector<fs::path>& temporaries)
{
    int removed = 0;
    for (const fs::path& file : temporaries) {
        std::error_code ignored;
        if (fs::is_regular_file(fs::symlink_status(file, ignored)) && fs::remove(file, ignored)) ++removed;
    }
    return removed;
}

} // namespace

namespace {

enum class RecoveryResult { Dealt, WriterRunning, Unreadable };

// Finishes or undoes the set of one journal, in every folder it has files in.
RecoveryResult recoverJournal(const fs::path& journal)
{
    Journal j;
    if (!readJournal(journal, j)) return RecoveryResult::Unreadable;
    if (running(j.pid)) return RecoveryResult::WriterRunning;
    if (j.done) finish(j);
    else undo(j);
    std::error_code ec;
    fs::remove(journal, ec);
    std::vector<fs::path> targets;
    for (const auto& e : j.entries) targets.push_back(e.target);
    for (const fs::path& first : firstTargetsElsewhere(journal.parent_path(), targets))
        fs::remove(pointerFor(first), ec);
    return RecoveryResult::Dealt;
}

} // namespace

int recoverFolder(const fs::path& folder)
{
    int dealt = 0;
    std::error_code ec;
    std::vector<fs::path> journals, temporaries;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 1 && name[0] == '.' && name.ends_with(kJournalSuffix)) journals.push_back(it->path());
        if (const long writer = temporaryWriter(name); writer > 0 && !running(writer))
            temporaries.push_back(it->path());
    }
    for (const fs::path& file : journals) {
        if (file.filename().string().ends_with(kPointerSuffix)) {
            // A set's file in this folder: its journal is in another one.
            const fs::path journal = readPointer(file);
            if (journal.empty()) continue;
            const RecoveryResult r = recoverJournal(journal);
            if (r == RecoveryResult::WriterRunning) continue;
            if (r == RecoveryResult::Unreadable && present(journal)) continue;
            fs::remove(file, ec); // the set is dealt with, or was ended or never begun
            ++dealt;
            continue;
        }
        if (recoverJournal(file) == RecoveryResult::Dealt) ++dealt;
    }
    return dealt + removeTemporaries(temporaries);
}

int removeLeftovers(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> temporaries;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (const long writer = temporaryWriter(it->path().filename().string()); writer > 0 && !running(writer))
            temporaries.push_back(it->path());
    return removeTemporaries(temporaries);
}

int createNewFile(const fs::path& file, std::string& error)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) error = "Cannot create " + file.string() + ": " + std::strerror(errno);
    return fd;
}

WriteResult renameNoReplace(const fs::path& from, const fs::path& to, bool* taken)
{
    if (taken) *taken = false;
    int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without it: a new hard link fails as well on any name
        // that exists, link or not.
        result = ::link(from.c_str(), to.c_str());
        if (result == 0) ::unlink(from.c_str());
    }
    if (result == 0) return {true, {}};
    if (taken) *taken = errno == EEXIST;
    return {false, "Cannot save " + to.string() + ": " + std::strerror(errno)};
}

} // namespace platform::files
