#include "platform/Folders.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace platform::folders {
namespace fs = std::filesystem;
namespace {

std::mutex g_mutex;
std::optional<fs::path> g_programFolder;
std::optional<fs::path> g_tempFolder;

struct TempRemover {
    ~TempRemover()
    {
        if (g_tempFolder) {
            std::error_code ec;
            fs::remove_all(*g_tempFolder, ec);
        }
    }
} g_tempRemover;

fs::path executableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path();
    return exe.parent_path();
}

} // namespace

fs::path programFolder()
{
    std::lock_guard lock(g_mutex);
    if (g_programFolder) return *g_programFolder;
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
    if (const char* w = std::getenv("LEXITRAK_WINDIR"); w && *w) {
        dir = w;
    } else if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) {
        dir = fs::path(x) / "lexitrak";
    } else {
        const char* home = std::getenv("HOME");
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
    std::string tmpl = (base / "lexitrak-XXXXXX").string();
    if (char* made = mkdtemp(tmpl.data())) // mkdtemp creates the folder with mode 0700
        g_tempFolder = fs::path(made);
    else g_tempFolder = base; // should not happen; keep the program usable
    return *g_tempFolder;
}

bool canWriteIn(const fs::path& folder)
{
    std::string probe = (folder / ".lexitrak-write-XXXXXX").string();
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
    if (fs::exists(exact, ec)) return exact;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (sameNameNoCase(it->path().filename().string(), name)) return folder / it->path().filename();
    }
    return std::nullopt;
}

fs::path resolveNoCase(const fs::path& file)
{
    std::error_code ec;
    if (fs::exists(file, ec)) return file;
    if (auto found = findNoCase(file.parent_path(), file.filename().string())) return *found;
    return file;
}

} // namespace platform::folders
