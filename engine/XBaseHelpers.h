#pragma once
// Helpers for the tables the program writes: field lists for new tables,
// valid field names, setting a group of fields, closing indexes, and adding
// fields to an existing table file by rewriting it.

#include "platform/DbfTable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Field definitions collected for the next table creation: per field its
// name, type text, length and decimals separated by "," and followed by ";".
struct FieldDefs {
    std::string text;
};

void ClearFieldDefs(FieldDefs& defs);
// "B" becomes an 8-byte "DOUBLE", "I" a numeric field of width 6; any other
// type text is kept with the length and decimals given.
void AddFieldDef(FieldDefs& defs, std::string_view name, std::string_view typeText, int length, int decimals);
// Creates the table `fileName` with the collected fields (cp1252) and empties
// the list. DbfError when the table cannot be created.
void ApplyFieldDefs(FieldDefs& defs, const std::filesystem::path& fileName);
// The definitions of a field list text; DbfError for a malformed one.
std::vector<platform::DbfFieldDef> ParseFieldDefs(std::string_view text);

// Selects the physical order and closes all indexes; errors are ignored.
void CloseIndexes(platform::DbfTable& table);

// Cuts `name` to 10 characters and replaces every character after the first
// that is not A-Z or 0-9 by "_". True when the result is not empty and
// begins with a capital letter A-Z.
bool ValidDbfFieldName(std::string& name);

// Sets each named field of the current record to `value` in one edit.
void SetRecordFields(platform::DbfTable& table, const std::vector<std::string>& names, int value);

// Progress of a long run in percent; 0 ends it. It may throw to stop the run.
using ProgressSink = std::function<void(int percent)>;

// Appends one field per name (all of type `typeLetter`, `length` and
// `decimals`; "I" takes 4 bytes and "B" 8) to the closed table `fileName`.
// The widened table is written beside it, checked, and renamed over it; on
// any failure the table is left as it was and DbfError says why. New binary
// fields ("I", "B") are zero-filled, the others blank-filled. Only dBase III,
// dBase IV and FoxPro tables (version bytes 03h, 83h, 8Bh, E5h, F5h) are
// widened; their memo files stay as they are.
void AddDbfFields(const std::filesystem::path& fileName, const std::vector<std::string>& names, char typeLetter,
                  std::uint8_t length, std::uint8_t decimals, const ProgressSink& progress = {});

// The same widening, written to `target` (a new file; the table itself is not
// touched) and checked there; with no names an unchanged copy. On failure
// `target` is removed and DbfError says why.
void WriteWidenedTable(const std::filesystem::path& fileName, const std::filesystem::path& target,
                       const std::vector<std::string>& names, char typeLetter, std::uint8_t length,
                       std::uint8_t decimals, const ProgressSink& progress = {});

// The record layout of a closed dBase III / IV or FoxPro table, read from its
// header: for writing fields of many records directly. DbfError when the
// header is damaged or of another version.
struct DbfLayout {
    struct Field {
        std::string name; // upper case
        char type = 'C';
        int length = 0;
        int decimals = 0;
        std::uint32_t offset = 0; // in the record, after the deletion mark
    };
    std::vector<Field> fields;
    std::uint32_t count = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    int fieldIndex(std::string_view name) const; // -1 when absent; case is ignored
};
DbfLayout ReadDbfLayout(const std::filesystem::path& fileName);

} // namespace engine
