#pragma once
// Memo files beside a table: the dBase ".DBT" (dBase III and dBase IV block
// layouts) and the FoxPro ".FPT". A record's memo field holds the number of
// the first block of its memo; block 0 means an empty memo.

#include "platform/DbfFormat.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbf {

enum class MemoKind {
    DBase3, // 512-byte blocks, text ended by 1Ah 1Ah
    DBase4, // blocks begin FF FF 08 00 and a length (little-endian)
    FoxPro  // 512-byte header, blocks begin with a type and a length (big-endian)
};

class MemoFile {
public:
    // Opens an existing memo file; DbfError when it is missing or damaged.
    MemoFile(const std::filesystem::path& file, MemoKind kind, bool writable);

    // Writes an empty memo file (replacing one of the same name).
    static void create(const std::filesystem::path& file, MemoKind kind, std::string_view tableBaseName);

    MemoKind kind() const { return kind_; }
    std::uint32_t blockSize() const { return blockSize_; }
    const std::filesystem::path& path() const { return file_.path(); }

    // The memo starting at `block` (0 gives an empty memo). DbfError when the
    // block or the memo's length lies outside the file.
    std::string read(std::uint32_t block) const;
    // The same into `out`, whose memory is reused: a walk over the memos of
    // a table allocates and clears nothing per memo.
    void readInto(std::uint32_t block, std::string& out) const;
    // The same without a copy where the file's window holds the memo whole:
    // a view of the window, valid until the next read of this file. Any
    // other memo is read into `scratch` and viewed there.
    std::string_view view(std::uint32_t block, std::string& scratch) const;

    // Stores a memo and returns its first block (0 for empty data). The space
    // of `oldBlock` is reused when the new data fits in it.
    std::uint32_t write(std::string_view data, bool binary, std::uint32_t oldBlock);

    void sync() { file_.sync(); }

private:
    std::uint32_t blocksUsed(std::uint32_t block) const; // 0 when unknown
    // Where the bytes of the memo at `block` (not 0) lie: from `at`, `n` of
    // them, checked to lie inside the file. False for a dBase III memo,
    // which is ended by a mark: then `at` is where it begins.
    bool extent(std::uint32_t block, std::uint64_t& at, std::size_t& n) const;
    // readAt through a window of the file kept in memory: memos read in the
    // order they were written cost one system call per window, not two each.
    std::size_t readAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    // The same, appending to `out`; returns the bytes appended.
    std::size_t appendAt(std::string& out, std::size_t n, std::uint64_t offset) const;
    // The window's bytes from `offset`, up to n (at most kWindow / 4), the
    // window moved there first when it does not hold them all.
    std::string_view windowAt(std::uint64_t offset, std::size_t n) const;
    static constexpr std::size_t kWindow = 256 * 1024;
    std::string readDBase3(std::uint64_t offset) const;
    void checkBlock(std::uint32_t block) const;

    RawFile file_;
    MemoKind kind_;
    std::uint32_t blockSize_ = 512;
    std::uint32_t nextFree_ = 1;
    std::uint64_t size_ = 0;
    bool writable_ = false;
    mutable std::vector<unsigned char> window_; // file bytes from windowStart_ (read-only files)
    mutable std::uint64_t windowStart_ = 0;
    std::uint32_t damagedNextFree_ = 0; // a header's next free block past the file's end
    // From here on the file holds no dBase III end mark (found by a read).
    mutable std::uint64_t unmarkedFrom_ = UINT64_MAX;
};

} // namespace platform::dbf
