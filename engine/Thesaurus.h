#pragma once
// The thesaurus file "English.Ths": a compact synonym list read by the
// suggestion run. The file is written by data/generators/thsgen.cpp (the
// layout is described there in full) and read here.
//
// In short: a text banner ended by byte 1Ah, the magic FE09h, a 26 x 26 index
// of 16-bit record numbers (row = first letter, column = second letter), then
// entries in alphabetical order, each starting at a record (byte offset 6 x r):
// headword (length byte, bytes; bytes of 80h or more stand for the letter
// groups below), synonym count, flag byte, then 16-bit record numbers of the
// synonyms' own entries. All integers little-endian.
//
// The reader loads the whole file (at most 6 x 65535 bytes) and checks every
// offset and count against its size when it opens it: a damaged file is an
// error message, never a read past its end.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::thesaurus {

inline constexpr std::uint16_t kMagic = 0xFE09;
inline constexpr std::size_t kIndexSlots = 26 * 26;
inline constexpr std::size_t kMaxSynonyms = 90;
inline constexpr std::size_t kMaxWord = 21;
inline constexpr std::size_t kRecord = 6;

// The 128 letter groups, for the byte values 80h to FFh.
const std::array<std::string_view, 128>& letterGroups();

// A word (upper-case A-Z) as stored: letter groups replace runs of letters.
std::string encodeWord(std::string_view word);
// A stored word expanded, cut to 21 characters.
std::string expandWord(std::string_view stored);

// One entry to write: the headword (upper-case A-Z, at most 21 letters) and
// the headwords of its synonyms, each of which must be an entry itself.
struct WriterEntry {
    std::string headword;
    std::vector<std::string> synonyms;
};

// The bytes of a thesaurus file for the entries (any order; sorted and
// checked here). Throws std::runtime_error when a synonym is not an entry,
// a word is not A-Z or the file would exceed 65535 records.
std::string writeFile(std::vector<WriterEntry> entries, std::string_view banner);

// The letter case of `word` after a query: letters A-Z become lower case;
// when `query` has a lower-case letter, every position where it has a
// capital gets the word's letter upper-cased.
std::string applyQueryCase(std::string_view word, std::string_view query);

class Thesaurus {
public:
    // Opens a file; false with error() set when it cannot be read, is no
    // thesaurus file or is damaged.
    bool open(const std::filesystem::path& file);
    // The same for bytes in memory.
    bool openBytes(std::string bytes);
    bool isOpen() const { return open_; }
    const std::string& error() const { return error_; }

    // The synonyms of `query` in its letter case, alphabetically, each once,
    // markers ("[", "{") left out; empty when the query has no entry.
    std::vector<std::string> lookup(std::string_view query) const;

private:
    struct Entry {
        std::size_t offset = 0;
        std::string headword; // expanded
        std::uint8_t count = 0;
        std::uint8_t flag = 0;
        std::size_t refs = 0; // offset of the references
        std::size_t next = 0; // offset of the next entry
    };
    // Reads the entry at `offset`; false when it does not fit in the file.
    bool readEntry(std::size_t offset, Entry& e) const;
    bool fail(std::string message);

    std::string bytes_;
    std::array<std::uint16_t, kIndexSlots> index_{};
    std::size_t firstEntry_ = 0;   // offset of the first entry
    std::vector<bool> entryStart_; // by record number: an entry begins there
    bool open_ = false;
    std::string error_;
};

} // namespace engine::thesaurus
