/*
 * Writes a file by way of a fresh temporary file beside it, which is then renamed over the target.
 * Temporary names carry the process id and a counter shared by both name makers, and each name is
 * checked against the folder before it is used. On any failure the temporary file is removed and a
 * WriteResult carries the reason.
 */
#include "platform/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform::files {
namespace fs = std::filesystem;

namespace {
std::atomic<unsigned> counter{0};
}

TemporaryName::TemporaryName(const fs::path& target) : folder_(target.parent_path())
{
    for (;;) {
        // Tries the next counter value while any file in the folder starts with this base and a
        // dot; a folder that cannot be listed leaves the first name.
        base_ = "." + target.stem().string() + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        bool taken = false;
        std::error_code ec;
        for (fs::directory_iterator it(folder_.empty() ? fs::path(".") : folder_, ec), end; !ec && it != end;
             it.increment(ec))
            if (it->path().filename().string().starts_with(base_ + ".")) taken = true;
        if (!taken) return;
    }
}

fs::path temporarySibling(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    for (;;) {
        const std::string name =
            "." + target.filename().string() + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        fs::path candidate = folder / name;
        std::error_code ec;
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

WriteResult commitReplace(const fs::path& from, const fs::path& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // errno is saved before remove, which may change it.
        const std::string why = std::strerror(errno);
        std::error_code ec;
        fs::remove(from, ec);
        return {false, "Cannot replace " + to.string() + ": " + why};
    }
    return {true, {}};
}

WriteResult writeFileAtomic(const fs::path& target, std::string_view bytes)
{
    const fs::path tmp = temporarySibling(target);
    // O_EXCL fails rather than reuse a file created since the name was picked; an existing
    // target's mode is copied later.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return {false, "Cannot write " + target.string() + ": " + std::strerror(errno)};
    size_t done = 0;
    // write may take fewer bytes than asked or be interrupted, so the loop goes on from done until
    // every byte is written.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string why = std::strerror(errno);
            ::close(fd);
            std::error_code ec;
            fs::remove(tmp, ec);
            return {false, "Cannot write " + target.string() + ": " + why};
        }
        done += static_cast<size_t>(n);
    }
    // Data is flushed to disk before the rename, so the target is only ever replaced by complete
    // contents.
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        const std::string why = std::strerror(errno);
        std::error_code ec;
        fs::remove(tmp, ec);
        return {false, "Cannot write " + target.string() + ": " + why};
    }
    // Keep the mode of an existing file.
    std::error_code ec;
    if (fs::exists(target, ec)) fs::permissions(tmp, fs::status(target, ec).permissions(), ec);
    return commitReplace(tmp, target);
}

} // namespace platform::files
