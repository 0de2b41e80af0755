/*
 * Reads and writes the memo blocks of a table in the three layouts of MemoKind. The constructor
 * takes the next free block and the block size from the header, then moves the next free block
 * past the header and past the file's end. extent() finds where a memo's bytes lie from its block
 * header, or reports a mark-ended text that readDBase3() then scans. Reads of a read-only file go
 * through an in-memory window of kWindow bytes shared by readAt, appendAt and view. write() either
 * overwrites an old memo whose blocks suffice or appends whole blocks at the next free block and
 * stores the new next free block in the header.
 */
#include "platform/DbfMemo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::dbf {
namespace {

constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint32_t kFoxProBlockSize = 64;
constexpr unsigned char kDBase4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};

std::string damaged(const std::filesystem::path& file, const std::string& what)
{
    return "The memo file " + file.string() + " is damaged: " + what;
}

} // namespace

MemoFile::MemoFile(const std::filesystem::path& file, MemoKind kind, bool writable)
    : file_(RawFile::open(file, writable)), kind_(kind), writable_(writable)
{
    size_ = file_.size();
    unsigned char h[32] = {};
    // The file must be at least one whole header long, and its first 32 bytes must be readable.
    if (size_ < kHeaderSize || file_.readAt(h, sizeof h, 0) != sizeof h)
        throw DbfError(damaged(file, "its header is incomplete"));
    if (kind_ == MemoKind::FoxPro) {
        // FoxPro keeps the next free block big-endian at byte 0 and the block size big-endian in
        // bytes 6 and 7. A zero size falls back to 64.
        nextFree_ = readU32BigEndian(h);
        blockSize_ = static_cast<std::uint32_t>((h[6] << 8) | h[7]);
        if (blockSize_ == 0) blockSize_ = kFoxProBlockSize;
    } else {
        nextFree_ = readU32(h);
        // dBase keeps the next free block little-endian. Only dBase IV stores a block size, at
        // byte 20; dBase III always uses 512.
        blockSize_ = kind_ == MemoKind::DBase4 ? readU16(h + 20) : 512;
        if (blockSize_ == 0) blockSize_ = 512;
    }
    // Never hand out a block inside the header or before the end of the file.
    // A next free block past the file's end is a damaged header: writing
    // there would make a file of any size (it is refused by write()).
    const std::uint64_t end = (size_ + blockSize_ - 1) / blockSize_;
    // With 64-byte blocks and a 1000-byte file, end is (1000 + 63) / 64 = 16. A next free block of
    // 20 lies past it and is recorded, which makes write() refuse to write.
    if (nextFree_ > end) damagedNextFree_ = nextFree_;
    const std::uint32_t firstData = (kHeaderSize + blockSize_ - 1) / blockSize_;
    // A next free block below the header or below the file's end is raised to the larger of the
    // two. With 64-byte blocks firstData is 8, so a next free block of 3 becomes 16 in a 1000-byte
    // file.
    if (nextFree_ < firstData || nextFree_ < end)
        nextFree_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(firstData, end));
}

void MemoFile::create(const std::filesystem::path& file, MemoKind kind, std::string_view tableBaseName)
{
    unsigned char h[kHeaderSize] = {};
    switch (kind) {
    case MemoKind::FoxPro:
        // The first free block is the first one after the header: 512 / 64 = 8.
        writeU32BigEndian(h, kHeaderSize / kFoxProBlockSize);
        h[6] = 0;
        h[7] = kFoxProBlockSize;
        break;
    case MemoKind::DBase3:
        // dBase files start at block 1, the first 512-byte block after the header.
        writeU32(h, 1);
        h[16] = 0x03;
        break;
    case MemoKind::DBase4:
        writeU32(h, 1);
        // At most the first 8 bytes of the base name are copied; the rest of the header stays
        // zero.
        for (size_t i = 0; i < 8 && i < tableBaseName.size(); ++i)
            h[8 + i] = static_cast<unsigned char>(tableBaseName[i]);
        writeU16(h + 20, 512);
        break;
    }
    RawFile f = RawFile::create(file);
    f.writeAt(h, sizeof h, 0);
    f.sync();
}

void MemoFile::checkBlock(std::uint32_t block) const
{
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    // With 64-byte FoxPro blocks, block 4 starts at 256, inside the 512-byte header, and is
    // refused. dBase III is exempt because its blocks are always 512 bytes, so only block 0 could
    // lie there, and the next test catches it.
    if (offset < kHeaderSize && kind_ != MemoKind::DBase3)
        throw DbfError(damaged(path(), "a memo points into its header (block " + std::to_string(block) + ")"));
    // offset < blockSize_ refuses block 0; an offset at or past size_ lies after the last byte.
    if (offset < blockSize_ || offset >= size_)
        throw DbfError(damaged(path(), "a memo points past its end (block " + std::to_string(block) + ")"));
}

std::string MemoFile::readDBase3(std::uint64_t offset) const
{
    // Text up to the first 1Ah. Text without one is damaged: the part of the
    // file found to hold no end mark is remembered, so that the records that
    // point into it are refused at once instead of each reading to the end.
    const std::uint64_t start = offset;
    // Builds the error and also lowers unmarkedFrom_ to this memo's start, since no mark lies from
    // there to the end.
    const auto unterminated = [&] {
        unmarkedFrom_ = std::min(unmarkedFrom_, start);
        return DbfError(damaged(path(), "a memo has no end mark (block " + std::to_string(start / blockSize_) + ")"));
    };
    std::string out;
    std::vector<char> buf(4096);
    while (offset < size_) {
        if (offset >= unmarkedFrom_) throw unterminated();
        // Reads stop at unmarkedFrom_. A memo that runs into the region already known to hold no
        // mark therefore fails on the next pass without reading that region again.
        const std::uint64_t limit = std::min(size_, unmarkedFrom_);
        const size_t n = readAt(buf.data(), std::min<std::uint64_t>(buf.size(), limit - offset), offset);
        // A read of zero bytes leaves nothing to scan, and the loop ends without finding a mark.
        if (n == 0) break;
        const auto* end = std::find(buf.data(), buf.data() + n, '\x1A');
        out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
        // Bytes before the first 1Ah are kept; the mark and anything after it are not.
        if (end != buf.data() + n) return out;
        offset += n;
    }
    throw unterminated();
}

std::string_view MemoFile::windowAt(std::uint64_t offset, std::size_t n) const
{
    // The window is reloaded at offset when it does not hold all n bytes: a window from 0 covers
    // 262144 bytes, so a request for 1000 bytes at 262000 moves it to 262000. Near the file's end
    // the reload holds fewer than kWindow bytes, and the view returned is then shorter than n.
    if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
        window_.resize(kWindow);
        windowStart_ = offset;
        window_.resize(file_.readAt(window_.data(), kWindow, offset));
    }
    const std::size_t from = static_cast<std::size_t>(offset - windowStart_);
    return {reinterpret_cast<const char*>(window_.data()) + from, std::min(n, window_.size() - from)};
}

std::size_t MemoFile::readAt(void* buffer, std::size_t n, std::uint64_t offset) const
{
    // A writable file skips the window, because its own writes would leave the window's copy out
    // of date. Reads above a quarter of the window go straight to the file, so a large memo does
    // not push out the window.
    if (writable_ || n > kWindow / 4) return file_.readAt(buffer, n, offset);
    const std::string_view bytes = windowAt(offset, n);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return bytes.size();
}

std::size_t MemoFile::appendAt(std::string& out, std::size_t n, std::uint64_t offset) const
{
    if (writable_ || n > kWindow / 4) {
        const std::size_t before = out.size();
        // The string is grown by n, filled from the file, and cut back to the bytes actually read.
        out.resize(before + n);
        const std::size_t got = file_.readAt(out.data() + before, n, offset);
        out.resize(before + got);
        return got;
    }
    const std::string_view bytes = windowAt(offset, n);
    out.append(bytes);
    return bytes.size();
}

std::string MemoFile::read(std::uint32_t block) const
{
    std::string out;
    readInto(block, out);
    return out;
}

bool MemoFile::extent(std::uint32_t block, std::uint64_t& at, std::size_t& n) const
{
    checkBlock(block);
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    at = offset;
    // The window usually holds the block header and the whole memo.
    unsigned char first[8];
    // At most 8 bytes are read, and fewer when the block starts within 8 bytes of the file's end.
    const size_t got =
        readAt(first, static_cast<size_t>(std::min<std::uint64_t>(sizeof first, size_ - offset)), offset);
    const bool dBase4Block = got >= 8 && std::equal(kDBase4Marker, kDBase4Marker + 4, first);
    // A dBase IV block without the marker is read like dBase III, up to its end mark, and at stays
    // at the block's start.
    if (kind_ == MemoKind::DBase3 || (kind_ == MemoKind::DBase4 && !dBase4Block)) return false;
    if (got < 8)
        throw DbfError(damaged(path(), "a memo's header lies past its end (block " + std::to_string(block) + ")"));

    std::uint64_t length = 0;
    if (kind_ == MemoKind::FoxPro) {
        length = readU32BigEndian(first + 4);
    } else {
        length = readU32(first + 4);
        // The dBase IV length counts the 8-byte block header, so a stored value of 108 gives 100
        // bytes of text. A value below 8 is damaged.
        if (length < 8)
            throw DbfError(damaged(path(), "a memo has an invalid length (block " + std::to_string(block) + ")"));
        length -= 8; // the dBase IV length counts the block header
    }
    // length fits in 32 bits, so this sum cannot overflow 64 bits.
    if (offset + 8 + length > size_)
        throw DbfError(damaged(path(), "a memo runs past its end (block " + std::to_string(block) + ")"));
    at = offset + 8;
    n = static_cast<std::size_t>(length);
    return true;
}

namespace {

DbfError runsPast(const std::filesystem::path& file, std::uint32_t block)
{
    return DbfError(damaged(file, "a memo runs past its end (block " + std::to_string(block) + ")"));
}

} // namespace

void MemoFile::readInto(std::uint32_t block, std::string& out) const
{
    out.clear();
    // Block 0 is the empty memo and is not checked.
    if (block == 0) return;
    std::uint64_t at = 0;
    std::size_t n = 0;
    if (!extent(block, at, n)) {
        out = readDBase3(at);
        return;
    }
    // A short read means the file ended before the memo's stated length.
    if (appendAt(out, n, at) != n) throw runsPast(path(), block);
}

std::string_view MemoFile::view(std::uint32_t block, std::string& scratch) const
{
    if (block == 0) return {};
    std::uint64_t at = 0;
    std::size_t n = 0;
    // Only a read-only file's memo that fits in a quarter of the window is viewed in place. The
    // view points into window_ and is lost when the next read moves the window.
    if (extent(block, at, n) && !writable_ && n <= kWindow / 4) {
        const std::string_view bytes = windowAt(at, n);
        // windowAt can give fewer bytes near the file's end; the memo is then cut short and
        // treated as damaged.
        if (bytes.size() != n) throw runsPast(path(), block);
        return bytes;
    }
    readInto(block, scratch);
    return scratch;
}

std::uint32_t MemoFile::blocksUsed(std::uint32_t block) const
{
    try {
        if (block == 0) return 0;
        // Counts the space the way write() lays a memo out: dBase III adds its two end marks, the
        // other kinds an 8-byte header. A 600-byte dBase III text takes (602 + 511) / 512 = 2
        // blocks.
        const std::uint64_t bytes = kind_ == MemoKind::DBase3 ? read(block).size() + 2 : read(block).size() + 8;
        return static_cast<std::uint32_t>((bytes + blockSize_ - 1) / blockSize_);
    } catch (const DbfError&) {
        return 0; // a damaged old memo is simply not reused
    }
}

std::uint32_t MemoFile::write(std::string_view data, bool binary, std::uint32_t oldBlock)
{
    // Refused before anything else, even for empty data.
    if (damagedNextFree_)
        throw DbfError(damaged(path(), "its header names block " + std::to_string(damagedNextFree_) +
                                           " as the next free one, past its end; it is not written to"));
    // Empty data is stored as block 0 and leaves oldBlock's space untouched.
    if (data.empty()) return 0;
    std::string bytes;
    bytes.reserve(data.size() + 8);
    unsigned char head[8] = {};
    switch (kind_) {
    case MemoKind::FoxPro:
        // The first FoxPro word is 0 for binary data and 1 for text. The length word excludes the
        // 8-byte header.
        writeU32BigEndian(head, binary ? 0 : 1);
        writeU32BigEndian(head + 4, static_cast<std::uint32_t>(data.size()));
        bytes.append(reinterpret_cast<const char*>(head), 8).append(data);
        break;
    case MemoKind::DBase4:
        std::copy(kDBase4Marker, kDBase4Marker + 4, head);
        writeU32(head + 4, static_cast<std::uint32_t>(data.size() + 8));
        bytes.append(reinterpret_cast<const char*>(head), 8).append(data);
        break;
    case MemoKind::DBase3: bytes.append(data).append("\x1A\x1A"); break;
    }
    // Keeps the length and any block count computed from it within 32 bits.
    if (bytes.size() > 0xFFFFFFF0u) throw DbfError("A memo is too large for " + path().string());
    const auto blocks = static_cast<std::uint32_t>((bytes.size() + blockSize_ - 1) / blockSize_);

    // Reusing the old space needs at least as many old blocks as new ones. Only the memo's own
    // bytes are written, without padding, and the next free block is unchanged. For example, 100
    // bytes of FoxPro data take 108 bytes, or 2 blocks of 64, and reuse an old memo that took 2 or
    // more.
    if (oldBlock != 0 && blocks <= blocksUsed(oldBlock)) {
        file_.writeAt(bytes.data(), bytes.size(), static_cast<std::uint64_t>(oldBlock) * blockSize_);
        return oldBlock;
    }
    const std::uint32_t block = nextFree_;
    // The last block of the new memo must still have a 32-bit number.
    if (static_cast<std::uint64_t>(block) + blocks > 0xFFFFFFFFull)
        throw DbfError("The memo file " + path().string() + " is full");
    bytes.resize(static_cast<size_t>(blocks) * blockSize_, '\0'); // whole blocks keep the next block aligned
    const std::uint64_t offset = static_cast<std::uint64_t>(block) * blockSize_;
    file_.writeAt(bytes.data(), bytes.size(), offset);
    // With 64-byte blocks, a 108-byte memo placed at block 8 is padded to 128 bytes, and the next
    // free block becomes 10.
    nextFree_ = block + blocks;
    size_ = std::max(size_, offset + bytes.size());
    unmarkedFrom_ = UINT64_MAX; // the new memo lies past it, with its end mark
    unsigned char next[4];
    if (kind_ == MemoKind::FoxPro) writeU32BigEndian(next, nextFree_);
    else writeU32(next, nextFree_);
    // Both layouts keep the next free block in the header's first four bytes, each in its own byte
    // order.
    file_.writeAt(next, 4, 0);
    return block;
}

} // namespace platform::dbf
