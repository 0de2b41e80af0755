#pragma once
// INI profile files with the rules of the Windows profile functions that the
// program's settings files were written under:
// - sections and keys match without regard to case (the stored spelling of a
//   key is kept when its value is replaced);
// - a missing file, section or key, or a number that does not parse, yields
//   the caller's default; Booleans are written as 1 or 0 and read as true for
//   any non-zero integer;
// - the order of the file and every line the class does not understand
//   (comments, foreign lines, blank lines) are kept as they stand;
// - keys may hold blanks and "\" (category paths are used as keys); names and
//   values are trimmed of blanks and tabs at both ends, as the profile
//   functions do;
// - the file is read as UTF-8 with a cp1252 fallback and any line ending, and
//   written with CR LF in the encoding it was read in (cp1252 stays cp1252
//   while every character fits; a new file is UTF-8).
//
// The file is read once when the object is made; writes change the copy in
// memory and save() writes it back through a temporary file and a rename.
// Changes not saved when the object is destroyed are saved then, and a failure
// at that point is reported through the prompter, so that no write is lost
// without a word.

#include "platform/SafeFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class IniFile {
public:
    // Reads `file` (matched without regard to case in its folder) when it
    // exists. A file that exists but cannot be read reads as empty and is
    // never overwritten (save() fails).
    explicit IniFile(std::filesystem::path file);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::filesystem::path& fileName() const { return file_; }
    // False when the file exists but could not be read.
    bool readable() const { return readError_.empty(); }

    std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
    // Decimal, or hexadecimal with "$" or "0x"; out of the 32-bit range or
    // anything else gives `def`.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    bool readBool(std::string_view section, std::string_view key, bool def) const;
    // "." or "," as the decimal separator.
    double readFloat(std::string_view section, std::string_view key, double def) const;

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Section names in file order, each once.
    std::vector<std::string> sectionNames() const;
    // Keys of a section in file order, each once, as stored.
    std::vector<std::string> keyNames(std::string_view section) const;
    // Keys with their values, in file order.
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section) const;

    // A write creates the section and the key when needed. It returns false,
    // and changes nothing, when the name or value cannot be held on one INI
    // line: an empty section or key, a section holding "]", a key holding "="
    // or starting with "[" or ";", or a line break anywhere.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, int value);
    bool writeBool(std::string_view section, std::string_view key, bool value);
    bool writeFloat(std::string_view section, std::string_view key, double value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

    // Writes the file in cp1252 while every character fits, whatever it was
    // read in (files whose layout is cp1252; a file with a byte-order mark
    // stays UTF-8).
    void writeCp1252() { cp1252_ = !bom_; }
    // True when there are changes that save() has not written yet.
    bool modified() const { return modified_; }
    // Writes the file when it was changed. After a failure the changes stay in
    // memory (a later save() tries again) but the destructor does not repeat
    // the attempt: the caller has been told.
    files::WriteResult save();

    // The file's text as save() would write it (UTF-8, CR LF).
    std::string text() const;
    // The bytes save() writes: that text in the file's encoding, after the
    // byte order mark the file began with.
    std::string bytes() const;

private:
    struct Line {
        std::string raw; // the line as read or last written
        std::string key; // empty for a line that holds no key
        std::string value;
    };
    struct Section {
        std::string name; // empty for the lines before the first header
        std::string fold;
        std::vector<Line> lines;                            // lines[0] is the header, except in the lead
        std::unordered_map<std::string, std::size_t> index; // folded key -> first line
        bool hasHeader = true;
    };

    void parse(const std::string& text);
    void reindex(Section& s);
    void reindexSections();
    const Section* findSection(std::string_view section) const;
    Section* findSection(std::string_view section);
    const Line* findLine(std::string_view section, std::string_view key) const;
    void touch();

    std::filesystem::path file_;
    std::string readError_;
    bool cp1252_ = false;
    bool bom_ = false;
    bool modified_ = false;
    bool unsavedSinceAttempt_ = false;
    std::vector<Section> sections_; // sections_[0] holds the lines before the first header
    std::unordered_map<std::string, std::size_t> sectionIndex_;
};

// Name comparison of the profile functions: without regard to case (Unicode
// case folding).
std::string iniFoldName(std::string_view name);

} // namespace platform
