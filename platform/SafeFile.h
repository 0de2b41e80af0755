#pragma once
// Writing a user's file so that it is never left half-written: the bytes go
// to a temporary file in the same folder, which is renamed over the target
// only when everything was written and flushed.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::files {

struct WriteResult {
    bool ok = false;
    std::string error; // a short English sentence when !ok
};

WriteResult writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// A name for a temporary file beside `target` that does not exist yet.
std::filesystem::path temporarySibling(const std::filesystem::path& target);

// Temporary names for a group of files written together beside `target`:
// ".<stem>.tmp<pid>_<n><extension>" (leftovers are found by the same form).
class TemporaryName {
public:
    explicit TemporaryName(const std::filesystem::path& target);
    std::filesystem::path path(const std::string& extension) const { return folder_ / (base_ + extension); }

private:
    std::filesystem::path folder_;
    std::string base_;
};

// Renames `from` over `to` (same folder). On failure `from` is removed.
WriteResult commitReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace platform::files
