/*
 * Finds and opens the memo file beside the table, reads and writes the memo block numbers stored
 * in record fields, and fetches memo contents. openMemo chooses an .FPT or .DBT file (matched
 * case-insensitively) from what exists and the header version byte. A block number is stored
 * either as 4 binary bytes or as right-aligned decimal text, and 0 means the record has no memo.
 * Reads consult unposted memo contents, keyed by field index, before the stored blocks.
 */
#include "platform/DbfTableImpl.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

bool isVisualFoxPro(std::uint8_t v) { return v == 0x30 || v == 0x31 || v == 0x32; }

} // namespace

void DbfTable::Impl::openMemo()
{
    // A table without memo fields needs no memo file.
    if (std::none_of(fields.begin(), fields.end(), [](const Field& f) { return isMemoKind(f.kind); })) return;
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string stem = path.stem().string();
    const auto fpt = folders::findNoCase(folder, stem + ".FPT");
    const auto dbt = folders::findNoCase(folder, stem + ".DBT");
    const bool foxPro = isVisualFoxPro(version) || version == 0xF5 || version == 0xFB || version == 0x02;
    dbf::MemoKind kind = dbf::MemoKind::DBase4;
    std::optional<fs::path> file;
    // The .FPT file is used when it exists and either the version is one of those listed or there
    // is no .DBT. Otherwise a .DBT is used, with the DBase3 kind only for version 0x83.
    if ((foxPro || !dbt) && fpt) {
        kind = dbf::MemoKind::FoxPro;
        file = fpt;
    } else if (dbt) {
        kind = version == 0x83 ? dbf::MemoKind::DBase3 : dbf::MemoKind::DBase4;
        file = dbt;
    }
    if (!file)
        throw DbfError("The memo file of the table " + path.string() + " (" + stem + (foxPro ? ".FPT" : ".DBT") +
                       ") is missing");
    memo = std::make_unique<dbf::MemoFile>(*file, kind, writable);
}

std::uint32_t DbfTable::Impl::memoPointer(std::string_view row, const Field& f, std::uint32_t recNo) const
{
    const std::string_view bytes = raw(row, f);
    // A 4-byte field holds the block number in binary.
    if (f.def.length == 4) return dbf::readU32(reinterpret_cast<const unsigned char*>(bytes.data()));
    // The text form is trimmed digits; "       123" gives 123 and an all-space field gives 0. The
    // pre-multiply check stops the 64-bit value from wrapping, and the check after the loop
    // rejects values above 32 bits, such as 4294967299.
    const std::string_view digits = trim(bytes);
    std::uint64_t block = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9' || block > 0xFFFFFFFFull / 10)
            damaged("record " + std::to_string(recNo) + " holds no memo block number in field " + f.def.name);
        block = block * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (block > 0xFFFFFFFFull)
        damaged("record " + std::to_string(recNo) + " has a bad memo block in field " + f.def.name);
    return static_cast<std::uint32_t>(block);
}

void DbfTable::Impl::setMemoPointer(std::string& row, const Field& f, std::uint32_t block) const
{
    char* p = row.data() + f.offset;
    // The binary form mirrors memoPointer's 4-byte case.
    if (f.def.length == 4) {
        dbf::writeU32(reinterpret_cast<unsigned char*>(p), block);
        return;
    }
    // Block 0 is written as all spaces. Otherwise digits are right-aligned: block 42 in a 10-byte
    // field becomes eight spaces then "42". More digits than the field holds throws.
    std::string digits = block == 0 ? std::string() : std::to_string(block);
    if (static_cast<int>(digits.size()) > f.def.length)
        throw DbfError("The memo file of " + path.string() + " is full");
    digits.insert(0, static_cast<std::size_t>(f.def.length) - digits.size(), ' ');
    std::memcpy(p, digits.data(), digits.size());
}

std::string DbfTable::Impl::memoBytes(std::string_view row, int index, const std::map<int, std::string>* memos,
                                      std::uint32_t recNo) const
{
    std::string out;
    memoBytesInto(row, index, memos, recNo, out);
    return out;
}

std::string_view DbfTable::Impl::memoBytesView(std::string_view row, int index, const std::map<int, std::string>* memos,
                                               std::uint32_t recNo, std::string& scratch) const
{
    // An edited, unposted memo for this field index takes precedence over the stored one.
    if (memos) {
        const auto it = memos->find(index);
        if (it != memos->end()) return it->second;
    }
    const Field& f = fields[static_cast<std::size_t>(index)];
    const std::uint32_t block = memoPointer(row, f, recNo);
    // Block 0 means no memo, so the result is an empty view.
    if (block == 0) return {};
    try {
        // The returned view may refer to scratch or to storage held by the memo file, so it is
        // valid only until either changes.
        return memo->view(block, scratch);
    } catch (const DbfError& e) {
        // The memo file's error is rethrown with the record and field appended.
        throw DbfError(std::string(e.what()) + "; record " + std::to_string(recNo) + ", field " + f.def.name);
    }
}

void DbfTable::Impl::memoBytesInto(std::string_view row, int index, const std::map<int, std::string>* memos,
                                   std::uint32_t recNo, std::string& out) const
{
    const std::string_view bytes = memoBytesView(row, index, memos, recNo, out);
    // Copies only when the view does not already cover exactly out's contents.
    if (bytes.data() != out.data() || bytes.size() != out.size()) out.assign(bytes);
}

} // namespace platform
