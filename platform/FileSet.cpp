#include "platform/FileSet.h"

#include "platform/Prompter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace fs = std::filesystem;
namespace {

// A journal or pointer written by another version, or by anything else, does
// not read as one: it is left alone and named to the user.
constexpr std::string_view kJournalHeader = "LEXITRAK REPLACE 2";
constexpr const char* kJournalSuffix = ".replacing";
// A set whose files lie in several folders keeps its journal beside the first
// file; each other folder holds a pointer to it, so that recovering either
// folder finishes or undoes the whole set.
constexpr const char* kPointerSuffix = ".elsewhere.replacing";
// What a journal this code writes stays well within (a set has a handful of
// files); anything longer is not read at all.
constexpr std::size_t kMostBytes = 512 * 1024;
constexpr std::size_t kMostEntries = 64;

// What tells the new file a writer made from any other file at its name:
// the number of its node and its size and time, which a rename keeps.
struct Identity {
    unsigned long long node = 0, size = 0;
    long long time = 0; // of its last change, in nanoseconds
    bool operator==(const Identity&) const = default;
};

// The identity of a plain file at `p` (a link is not followed).
std::optional<Identity> identityOf(const fs::path& p)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
                    static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

enum class Kind { Absent, Plain, Other };

Kind kindOf(const fs::path& p)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Absent : Kind::Other;
    return S_ISREG(st.st_mode) ? Kind::Plain : Kind::Other;
}

enum class State { New, Undo, Done };

struct Journal {
    long pid = 0;
    // New: the new files are being written, nothing has moved; Undo: the old
    // files are moving out and the new ones in; Done: the new group is in place.
    State state = State::New;
    struct Entry {
        fs::path target, backup, replacement;
        std::optional<Identity> newFile; // of the replacement, once it was written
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

std::string backupName(const fs::path& target, long pid, std::size_t n)
{
    return "." + target.filename().string() + ".old" + std::to_string(pid) + "_" + std::to_string(n);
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
    std::string s = std::string(kJournalHeader) + "\nPID " + std::to_string(j.pid) + "\nSTATE " +
                    (j.state == State::New    ? "new"
                     : j.state == State::Undo ? "undo"
                                              : "done") +
                    "\n";
    for (const auto& e : j.entries) {
        s += (e.target.parent_path() == journalFolder ? e.target.filename() : e.target).string() + "\t" +
             e.backup.filename().string() + "\t" + e.replacement.filename().string() + "\t";
        if (e.newFile)
            s += std::to_string(e.newFile->node) + " " + std::to_string(e.newFile->size) + " " +
                 std::to_string(e.newFile->time);
        s += "\n";
    }
    return s;
}

std::string pointerText(const fs::path& journal)
{
    return std::string(kJournalHeader) + "\nJOURNAL " + journal.string() + "\n";
}

// ---- reading what may be hostile ----------------------------------------------

// A journal or pointer as read: only a plain file is opened (never through a
// link, never waiting on a pipe or device), and only up to a bound.
struct SmallFile {
    enum Status { Read, Missing, Refused } status = Refused;
    std::string bytes;
    std::string why; // when refused
    dev_t device = 0;
    ino_t node = 0;
};

SmallFile readSmallFile(const fs::path& p)
{
    SmallFile f;
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) f.status = SmallFile::Missing;
        f.why = errno == ELOOP ? "it is a symbolic link" : std::string("it cannot be opened: ") + std::strerror(errno);
        return f;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        f.why = "it is not a plain file";
        return f;
    }
    f.device = st.st_dev;
    f.node = st.st_ino;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            f.why = std::string("it cannot be read: ") + std::strerror(errno);
            ::close(fd);
            return f;
        }
        if (n == 0) break;
        f.bytes.append(buffer, static_cast<std::size_t>(n));
        if (f.bytes.size() > kMostBytes) {
            f.why = "it is far longer than any this program writes";
            ::close(fd);
            return f;
        }
    }
    ::close(fd);
    f.status = SmallFile::Read;
    return f;
}

// The lines of a text every line of which ends with a line feed, holding no
// NUL or carriage return; nullopt for any other text.
std::optional<std::vector<std::string_view>> wholeLines(std::string_view text)
{
    if (text.empty() || text.back() != '\n' || text.find_first_of(std::string_view("\0\r", 2)) != std::string::npos)
        return std::nullopt;
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::vector<std::string> fieldsOf(std::string_view line)
{
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        fields.emplace_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

bool allDigits(std::string_view s, std::size_t most)
{
    return !s.empty() && s.size() <= most &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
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

bool plainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Reads a journal as this code writes it, and nothing else: every name of a
// backup or new file is one its writer makes, beside its file; a file of
// another folder is named in full and plainly. `why` tells what is wrong.
bool parseJournal(std::string_view text, const fs::path& folder, Journal& j, std::string& why)
{
    why = "it is not one this program wrote";
    const auto lines = wholeLines(text);
    if (!lines || lines->size() < 4 || (*lines)[0] != kJournalHeader) return false;
    const std::string_view pid = (*lines)[1];
    if (!pid.starts_with("PID ") || !allDigits(pid.substr(4), 9)) return false;
    j.pid = std::stol(std::string(pid.substr(4)));
    if (j.pid <= 0) return false;
    const std::string_view state = (*lines)[2];
    if (state == "STATE new") j.state = State::New;
    else if (state == "STATE undo") j.state = State::Undo;
    else if (state == "STATE done") j.state = State::Done;
    else return false;
    if (lines->size() - 3 > kMostEntries) {
        why = "it names far more files than any this program writes";
        return false;
    }
    std::set<std::string> targets, temporaries;
    for (std::size_t i = 3; i < lines->size(); ++i) {
        const std::vector<std::string> f = fieldsOf((*lines)[i]);
        if (f.size() != 4) return false;
        const std::string &target = f[0], &backup = f[1], &replacement = f[2];
        fs::path targetPath;
        if (target.find('/') == std::string::npos) {
            if (!plainName(target)) return false;
            targetPath = folder / target;
        } else {
            targetPath = target;
            if (!targetPath.is_absolute() || targetPath.lexically_normal().string() != target ||
                !plainName(targetPath.filename().string()))
                return false;
        }
        if (!backup.empty() && backup != backupName(targetPath, j.pid, i - 3)) return false;
        if (!replacement.empty() && (!plainName(replacement) || temporaryWriter(replacement) != j.pid)) return false;
        if (!targets.insert(targetPath.string()).second) return false;
        for (const std::string& t : {backup, replacement})
            if (!t.empty() && !temporaries.insert((targetPath.parent_path() / t).string()).second) return false;
        std::optional<Identity> newFile;
        if (!f[3].empty()) {
            const std::size_t a = f[3].find(' '), b = a == std::string::npos ? a : f[3].find(' ', a + 1);
            if (b == std::string::npos) return false;
            const std::string node = f[3].substr(0, a), size = f[3].substr(a + 1, b - a - 1), time = f[3].substr(b + 1);
            if (!allDigits(node, 19) || !allDigits(size, 19) || !allDigits(time, 19)) return false;
            newFile = Identity{std::stoull(node), std::stoull(size), std::stoll(time)};
        }
        if (newFile.has_value() != (j.state != State::New && !replacement.empty())) return false;
        const fs::path beside = targetPath.parent_path();
        j.entries.push_back({targetPath, backup.empty() ? fs::path() : beside / backup,
                             replacement.empty() ? fs::path() : beside / replacement, newFile});
    }
    return true;
}

// The journal a pointer names; empty when the text is no pointer.
fs::path pointedJournal(std::string_view text)
{
    const auto lines = wholeLines(text);
    if (!lines || lines->size() != 2 || (*lines)[0] != kJournalHeader || !(*lines)[1].starts_with("JOURNAL "))
        return {};
    const std::string path(lines->at(1).substr(8));
    const fs::path journal = path;
    const std::string name = journal.filename().string();
    if (!journal.is_absolute() || journal.lexically_normal().string() != path || name.size() < 2 || name[0] != '.' ||
        !name.ends_with(kJournalSuffix) || name.ends_with(kPointerSuffix))
        return {};
    return journal;
}

bool running(long pid)
{
    // This process is called at its start, before it writes anything: what
    // carries its own number was left by an earlier process of that number.
    if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// ---- finishing or undoing a set -----------------------------------------------

struct Step {
    enum What { PutBack, PutBackOverNew, Remove } what;
    fs::path from, to; // Remove: `from`
};

// What finishing or undoing the set takes, worked out before anything is
// touched; false (with `why`) when the files are not in a state its writer
// can have left them in, or when a step would touch a folder for which
// `mayAct` says no.
bool planRecovery(const Journal& j, const std::function<bool(const fs::path&)>& mayAct, std::vector<Step>& steps,
                  std::string& why)
{
    steps.clear();
    for (auto it = j.entries.rbegin(); it != j.entries.rend(); ++it) {
        const auto& e = *it;
        std::vector<Step> mine;
        if (j.state == State::Undo) {
            const Kind target = kindOf(e.target);
            const bool isNew = target == Kind::Plain && e.newFile && identityOf(e.target) == e.newFile;
            const Kind backup = e.backup.empty() ? Kind::Absent : kindOf(e.backup);
            if (backup == Kind::Other) {
                why = e.backup.string() + " is not a plain file";
                return false;
            }
            if (backup == Kind::Plain) {
                if (target != Kind::Absent && !isNew) {
                    why = e.target.string() + " is not the file its writer put there";
                    return false;
                }
                mine.push_back({isNew ? Step::PutBackOverNew : Step::PutBack, e.backup, e.target});
            } else if (isNew) {
                if (!e.backup.empty()) {
                    why = "the old " + e.target.string() + " is missing";
                    return false;
                }
                mine.push_back({Step::Remove, e.target, {}}); // there was no old file: the new one goes
            } else if (e.backup.empty() && target != Kind::Absent) {
                why = e.target.string() + " is not the file its writer put there";
                return false;
            }
        } else if (j.state == State::Done && kindOf(e.backup) == Kind::Plain) {
            mine.push_back({Step::Remove, e.backup, {}});
        }
        if (!e.replacement.empty() && kindOf(e.replacement) == Kind::Plain)
            mine.push_back({Step::Remove, e.replacement, {}});
        if (!mine.empty() && !mayAct(e.target.parent_path())) {
            why = "it names files in " + e.target.parent_path().string() + ", which holds no record of it";
            return false;
        }
        steps.insert(steps.end(), mine.begin(), mine.end());
    }
    return true;
}

void takeSteps(const std::vector<Step>& steps)
{
    std::error_code ec;
    for (const Step& s : steps) {
        switch (s.what) {
        case Step::PutBack: renameNoReplace(s.from, s.to); break;
        case Step::PutBackOverNew: fs::rename(s.from, s.to, ec); break;
        case Step::Remove: fs::remove(s.from, ec); break;
        }
    }
}

// Each journal or pointer refused is named to the user once in a run.
void tellRefused(const fs::path& file, const std::string& why)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    std::error_code ec;
    const fs::path whole = fs::absolute(file, ec).lexically_normal();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!told.insert(whole.string()).second) return;
    }
    const std::string name = whole.filename().string();
    prompter().warning("The folder " + whole.parent_path().string() + " holds the hidden file " + name +
                           ", which looks like the record of a save that did not finish, but it was not used (" + why +
                           "). Nothing was changed. Check that the files of that folder are as they should be "
                           "(restore them from a copy if not), then delete " +
                           name + ".",
                       "Unfinished save");
}

} // namespace

namespace {

struct FileId {
    dev_t device = 0;
    ino_t node = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileIdOf(const fs::path& p)
{
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Writes a set's first journal or a pointer as a new file that appears
// whole at its name or not at all (written unnamed, then linked there), so
// that a writer killed while making it leaves nothing, not even a temporary
// file; where that cannot be done, in one write (a kill leaves nothing or an
// empty file, which recovery removes); over an old file with writeFileAtomic.
// Unsynced, the journal and pointers of a set are made one right after the
// other (they are synced before anything moves).
// A file of `text` without a name yet, in the folder of `file` (to be named
// by nameUnnamed()); -1 where the file system cannot make one.
int unnamedFile(const fs::path& file, const std::string& text, bool sync = false)
{
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && (!sync || ::fsync(fd) == 0))
        return fd;
    ::close(fd);
    return -1;
}

// Gives an unnamed file its name; false when the name is taken or it fails.
bool nameUnnamed(int fd, const fs::path& file)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

WriteResult writeNewSmallFile(const fs::path& file, const std::string& text, bool sync = true)
{
    if (const int fd = unnamedFile(file, text, sync); fd >= 0) {
        const bool named = nameUnnamed(fd, file);
        const int why = errno;
        ::close(fd);
        if (named) return {true, {}};
        if (why == EEXIST) return writeFileAtomic(file, text);
    }
    std::string error;
    const int fd = createNewFile(file, error);
    if (fd < 0) return writeFileAtomic(file, text);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool synced = !sync || ::fsync(fd) == 0;
    if (::close(fd) == 0 && written && synced) return {true, {}};
    std::error_code ec;
    fs::remove(file, ec);
    return {false, "Cannot write " + file.string()};
}

WriteResult replaceGroup(const std::vector<SetMember>& members, const std::vector<const std::string*>& contents,
                         const StepHook& beforeStep)
{
    if (members.empty()) return {true, {}};
    int step = 0;
    const auto go = [&] { return !beforeStep || beforeStep(step++); };
    Journal j;
    j.pid = static_cast<long>(getpid());
    std::vector<fs::path> targets;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const SetMember& m = members[i];
        if (!m.replacement.empty() && !contents[i] && !present(m.replacement))
            return {false, "The new file " + m.replacement.string() + " is missing"};
        j.entries.push_back({m.target,
                             present(m.target) ? m.target.parent_path() / backupName(m.target, j.pid, i) : fs::path(),
                             m.replacement,
                             {}});
        targets.push_back(m.target);
    }
    const fs::path journal = journalFor(members.front().target);
    const fs::path journalFolder = journal.parent_path();
    // The journal is made before the other folders' pointers and removed
    // after them; the new files are written once both are there, so that the
    // recovery of any one folder finds whatever a writer killed at any moment
    // left in every folder of the set.
    std::vector<fs::path> pointers;
    for (const fs::path& first : firstTargetsElsewhere(journalFolder, targets)) pointers.push_back(pointerFor(first));
    if (!pointers.empty() && !journal.is_absolute())
        return {false, "Cannot replace " + members.front().target.string() + ": its folder is not named in full"};
    // What is still at a journal's or pointer's name after recovery belongs
    // to a writer that runs, or was refused (and named to the user): it stays.
    std::vector<fs::path> records = pointers;
    records.push_back(journal);
    for (const fs::path& p : records)
        if (present(p))
            return {false, "Cannot replace " + members.front().target.string() + ": " + p.string() +
                               ", the record of another save that did not finish, is in the way"};
    const auto removeJournal = [&] {
        std::error_code ec;
        for (const fs::path& p : pointers) fs::remove(p, ec);
        fs::remove(journal, ec);
    };
    const auto fail = [&](const std::string& why) {
        std::vector<Step> steps;
        std::string ignored;
        if (j.state == State::Undo && planRecovery(
                                          j, [](const fs::path&) { return true; }, steps, ignored))
            takeSteps(steps);
        std::error_code ec;
        for (const auto& e : j.entries)
            if (!e.replacement.empty()) fs::remove(e.replacement, ec);
        removeJournal();
        return WriteResult{false, why};
    };

    if (!pointers.empty()) {
        if (!go()) return {true, {}};
        // All written unnamed first, then named one right after the other.
        std::vector<std::pair<fs::path, int>> unnamed = {
            {journal, unnamedFile(journal, journalText(j, journalFolder))}};
        for (const fs::path& p : pointers) unnamed.emplace_back(p, unnamedFile(p, pointerText(journal)));
        const bool allWritten =
            std::all_of(unnamed.begin(), unnamed.end(), [](const auto& u) { return u.second >= 0; });
        std::string error;
        for (const auto& [file, fd] : unnamed) {
            if (allWritten && error.empty() && !nameUnnamed(fd, file)) error = "Cannot write " + file.string();
            if (fd >= 0) ::close(fd);
        }
        if (!error.empty()) return fail(error);
        if (!allWritten) {
            if (const WriteResult r = writeNewSmallFile(journal, journalText(j, journalFolder), false); !r.ok)
                return fail(r.error);
            for (const fs::path& p : pointers)
                if (const WriteResult r = writeNewSmallFile(p, pointerText(journal), false); !r.ok)
                    return fail(r.error);
        }
    }
    if (!go()) return {true, {}};
    for (std::size_t i = 0; i < members.size(); ++i)
        if (contents[i])
            if (const WriteResult r = writeFileAtomic(members[i].replacement, *contents[i]); !r.ok)
                return fail(r.error);
    for (auto& e : j.entries) {
        if (e.replacement.empty()) continue;
        e.newFile = identityOf(e.replacement);
        if (!e.newFile) return fail("The new file " + e.replacement.string() + " is missing");
    }
    for (const fs::path& p : pointers) {
        if (const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        syncFolder(p.parent_path());
    }
    Journal undo = j;
    undo.state = State::Undo;
    const std::string undoText = journalText(undo, journalFolder);
    if (const WriteResult r =
            pointers.empty() ? writeNewSmallFile(journal, undoText) : writeFileAtomic(journal, undoText);
        !r.ok)
        return fail(r.error);
    j.state = State::Undo;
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
    Journal done = j;
    done.state = State::Done;
    if (const WriteResult r = writeFileAtomic(journal, journalText(done, journalFolder)); !r.ok) return fail(r.error);
    if (!go()) return {true, {}};
    std::error_code ec;
    for (const auto& e : j.entries)
        if (!e.backup.empty()) fs::remove(e.backup, ec);
    if (!pointers.empty()) {
        if (!go()) return {true, {}};
        for (const fs::path& p : pointers) fs::remove(p, ec);
    }
    if (!go()) return {true, {}};
    fs::remove(journal, ec);
    return {true, {}};
}

} // namespace

WriteResult replaceSet(const std::vector<SetMember>& members, const StepHook& beforeStep)
{
    return replaceGroup(members, std::vector<const std::string*>(members.size(), nullptr), beforeStep);
}

WriteResult writeSet(const std::vector<NewContent>& files, const StepHook& beforeStep)
{
    std::vector<SetMember> members;
    std::vector<const std::string*> contents;
    for (const NewContent& f : files) {
        members.push_back({f.target, f.bytes ? temporarySibling(f.target) : fs::path()});
        contents.push_back(f.bytes ? &*f.bytes : nullptr);
    }
    return replaceGroup(members, contents, beforeStep);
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

enum class Outcome { Dealt, WriterRunning, Refused };

struct Recovery {
    Outcome outcome = Outcome::Refused;
    std::string why;
    std::vector<FileId> pointers; // of the other folders, which named the journal
};

// Finishes or undoes the set of one journal, in every folder it has files in:
// its own and each other one that holds the pointer naming it.
Recovery recoverJournal(const fs::path& journal)
{
    const SmallFile file = readSmallFile(journal);
    if (file.status != SmallFile::Read) return {Outcome::Refused, file.why, {}};
    const fs::path folder = journal.parent_path();
    Journal j;
    Recovery result;
    if (!parseJournal(file.bytes, folder, j, result.why)) return result;
    if (running(j.pid)) return {Outcome::WriterRunning, {}, {}};

    std::vector<fs::path> targets, pointers;
    for (const auto& e : j.entries) targets.push_back(e.target);
    std::set<fs::path> vouching;
    for (const fs::path& first : firstTargetsElsewhere(folder, targets)) {
        const fs::path pointer = pointerFor(first);
        const SmallFile p = readSmallFile(pointer);
        if (p.status != SmallFile::Read) continue;
        if (p.bytes.empty() && j.state == State::New) {
            pointers.push_back(pointer); // its writer was killed making it
            continue;
        }
        const fs::path named = pointedJournal(p.bytes);
        if (named.empty() || fileIdOf(named) != FileId{file.device, file.node}) continue;
        vouching.insert(first.parent_path());
        pointers.push_back(pointer);
        result.pointers.push_back({p.device, p.node});
    }
    std::vector<Step> steps;
    if (!planRecovery(
            j, [&](const fs::path& f) { return f == folder || vouching.count(f) != 0; }, steps, result.why))
        return result;
    takeSteps(steps);
    std::error_code ec;
    for (const fs::path& p : pointers) fs::remove(p, ec);
    fs::remove(journal, ec);
    removeLeftovers(folder);
    for (const fs::path& f : vouching) removeLeftovers(f);
    result.outcome = Outcome::Dealt;
    return result;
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
        if (kindOf(file) == Kind::Plain && fs::file_size(file, ec) == 0 && !ec) {
            fs::remove(file, ec); // its writer was killed making it, before it wrote anything else
            ++dealt;
            continue;
        }
        if (!file.filename().string().ends_with(kPointerSuffix)) {
            const Recovery r = recoverJournal(file);
            if (r.outcome == Outcome::Refused) tellRefused(file, r.why);
            dealt += r.outcome == Outcome::Dealt;
            continue;
        }
        // A set's file in this folder: its journal is in another one.
        const SmallFile p = readSmallFile(file);
        if (p.status == SmallFile::Missing) continue; // dealt with by a journal of this folder
        const fs::path journal = p.status == SmallFile::Read ? pointedJournal(p.bytes) : fs::path();
        if (journal.empty()) {
            tellRefused(file, p.status == SmallFile::Read ? "it is not one this program wrote" : p.why);
            continue;
        }
        const Recovery r = recoverJournal(journal);
        if (r.outcome == Outcome::WriterRunning) continue;
        if (r.outcome == Outcome::Refused) {
            tellRefused(present(journal) ? journal : file, present(journal) ? r.why : "the record it names is missing");
            continue;
        }
        ++dealt;
        if (std::find(r.pointers.begin(), r.pointers.end(), FileId{p.device, p.node}) == r.pointers.end())
            tellRefused(file, "the record it names does not name this folder");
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
