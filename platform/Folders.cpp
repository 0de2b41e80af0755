/*
 * Works out the folders the program uses and looks up files whose names may differ in case. The
 * program folder and this run's temporary folder are each computed once, cached under one mutex
 * and then returned as they are. The temporary folder is made lazily by makeRunFolder() and
 * removed by a static object's destructor when the process ends normally. Each run folder holds a
 * file locked with flock for the life of the process, so removeFoldersOfEndedRuns() can tell the
 * folders of killed runs, whose lock is free, from those of living runs.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::folders {
namespace fs = std::filesystem;
namespace {

// Guards g_programFolder and g_tempFolder; windowsFolder() keeps no cache and does not take it.
std::mutex g_mutex;
std::optional<fs::path> g_programFolder;
std::optional<fs::path> g_tempFolder;

// A static object whose destructor runs during normal process exit; a killed run never gets here,
// and its folder is left for removeFoldersOfEndedRuns() at a later start.
struct TempRemover {
    ~TempRemover()
    {
        if (g_tempFolder) {
            std::error_code ec;
            fs::remove_all(*g_tempFolder, ec);
        }
    }
} g_tempRemover;

// The lock a run holds on a file in its folder; the folder's name form.
constexpr const char* kRunLock = ".lexitrak-run.lock";
constexpr std::string_view kRunFolderPrefix = "lexitrak-";
// Also fixes the name length that removeFoldersOfEndedRuns() accepts, 9 + 6 = 15 characters.
constexpr std::size_t kRunFolderSuffix = 6; // mkdtemp's XXXXXX

fs::path executableFolder()
{
    std::error_code ec;
    // On Linux this link names the running executable; if it cannot be read, the current working
    // folder is used instead.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

} // namespace

fs::path programFolder()
{
    std::lock_guard lock(g_mutex);
    if (g_programFolder) return *g_programFolder;
    // An empty LEXITRAK_HOME counts as unset; a relative value is made absolute against the
    // working folder of the first call and then stays fixed.
    if (const char* home = std::getenv("LEXITRAK_HOME"); home && *home) g_programFolder = fs::absolute(home);
    else g_programFolder = executableFolder();
    return *g_programFolder;
}

void setProgramFolder(const fs::path& folder)
{
    std::lock_guard lock(g_mutex);
    g_programFolder = fs::absolute(folder);
}

fs::path windowsFolder()
{
    fs::path dir;
    // The environment is read again on each call and the folder is created each time; a creation
    // error is ignored, so the path returned may not exist.
    if (const char* w = std::getenv("LEXITRAK_WINDIR"); w && *w) {
        dir = w;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = fs::path(x) / "lexitrak";
    } else {
        const char* home = std::getenv("HOME");
        // With HOME unset or empty this becomes /tmp/.config/lexitrak.
        dir = fs::path(home && *home ? home : "/tmp") / ".config" / "lexitrak";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

fs::path tempFolder()
{
    std::lock_guard lock(g_mutex);
    if (g_tempFolder) return *g_tempFolder;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    // Old folders are removed before this run's folder exists, so the sweep can never take this
    // run's own folder.
    removeFoldersOfEndedRuns(base);
    g_tempFolder = makeRunFolder(base);
    if (g_tempFolder->empty()) g_tempFolder = base; // should not happen; keep the program usable
    return *g_tempFolder;
}

fs::path makeRunFolder(const fs::path& base)
{
    // For a base of /tmp the template is "/tmp/lexitrak-XXXXXX"; mkdtemp rewrites the X's in place
    // in the string's buffer.
    std::string tmpl = (base / (std::string(kRunFolderPrefix) + std::string(kRunFolderSuffix, 'X'))).string();
    const char* made = mkdtemp(tmpl.data()); // with mode 0700
    if (!made) return {};
    const fs::path folder = made;
    // The lock file is locked under another name and then given its own, so
    // that no other start ever finds it unlocked while this run lives. The
    // descriptor stays open (and the lock held) until the process ends.
    const fs::path making = folder / ".lexitrak-run.making";
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The folder is still returned without a lock file, and removeFoldersOfEndedRuns() skips any
    // folder that lacks one.
    if (fd < 0) return folder;
    // LOCK_NB makes flock fail at once instead of waiting. On failure the half-made file is
    // removed, so the folder carries no lock file and other starts leave it alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), (folder / kRunLock).c_str()) != 0) {
        ::close(fd);
        std::error_code ec;
        fs::remove(making, ec);
    }
    return folder;
}

int removeFoldersOfEndedRuns(const fs::path& base)
{
    int removed = 0;
    std::error_code ec;
    // Any error opening or advancing the listing ends the sweep quietly.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != kRunFolderPrefix.size() + kRunFolderSuffix || !name.starts_with(kRunFolderPrefix)) continue;
        // O_NOFOLLOW together with O_DIRECTORY rejects both symbolic links and non-folders that
        // carry a run folder's name.
        const int dir = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue; // not a folder, or a link
        struct stat st {};
        // The owner and mode are checked on the opened descriptor, not on the path, and the mode
        // must be exactly the 0700 that mkdtemp gives.
        bool ours = ::fstat(dir, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
        const int lockFd = ours ? ::openat(dir, kRunLock, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        ::close(dir);
        if (lockFd < 0) continue;
        ours = ::fstat(lockFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
        // Free: the run that held it has ended. Held while the folder goes.
        if (ours && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removing;
            fs::remove_all(it->path(), removing);
            // Counts only folders that were removed without any error.
            removed += !removing;
        }
        ::close(lockFd);
    }
    return removed;
}

bool canWriteIn(const fs::path& folder)
{
    std::string probe = (folder / ".lexitrak-write-XXXXXX").string();
    // mkstemp creates a new file under a unique name, so the probe never opens or overwrites an
    // existing file.
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        // Only A–Z are folded by adding 32; bytes of 0x80 and above must match exactly, so
        // accented letters in different cases compare unequal.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<fs::path> findNoCase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = folder / fs::path(std::string(name));
    // The exact name is tried first. Otherwise the first case-insensitive match in listing order
    // is returned, and which one that is stays unspecified when several entries differ only in
    // case.
    if (fs::exists(exact, ec)) return exact;
    // A bare file name has an empty folder, so the working folder is scanned, while the path
    // returned stays relative.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (sameNameNoCase(it->path().filename().string(), name)) return folder / it->path().filename();
    }
    return std::nullopt;
}

fs::path resolveNoCase(const fs::path& file)
{
    std::error_code ec;
    // fs::exists follows symbolic links, and an error counts as missing, which sends the lookup on
    // to the case-insensitive scan.
    if (fs::exists(file, ec)) return file;
    if (auto found = findNoCase(file.parent_path(), file.filename().string())) return *found;
    return file;
}

} // namespace platform::folders
