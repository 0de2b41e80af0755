#pragma once
// The host's index of the data table: which index file to open (the host's
// settings file names it), and the case filter that its condition holds.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {
class DbfTable;
}

namespace session {

// The host's settings file in the Windows folder, section [Lexitrak], key
// "IndexName": the index file the host wrote for the table.
inline constexpr std::string_view kHostSettingsFile = "Numer32.ini";

// The index file of `table`: the name the host gives (`hostIndexName`; only
// its file-name part counts, with the extension ".IDX") beside the table when
// that file exists, else the table's own index (its path with ".IDX"). File
// names are matched without regard to case.
std::filesystem::path resolveIndexFile(const std::filesystem::path& table, std::string_view hostIndexName);
// The same, with the name read from the host's settings file.
std::filesystem::path hostIndexFile(const std::filesystem::path& table);

// The case filter an index condition holds.
struct CaseFilter {
    std::string text; // the condition without the part that only drops deleted records
    bool active = false;
};
// "!DELETED()" (or no condition) is no filter. A trailing " .AND. !DELETED()"
// (the host's form) is cut off when the condition ends with it; the record
// filter's "(" + text + ") AND !DELETED()" gives back exactly its text;
// otherwise a long condition loses its outer parentheses when they enclose
// the whole of it. Any other condition, however short, is a filter in force.
CaseFilter caseFilterFromCondition(std::string_view condition);

// What opening the host index did.
struct HostIndex {
    std::filesystem::path file; // the index in use (IndexFileName)
    CaseFilter filter;
    std::string problem; // a damaged index file that was set aside, for the user
};
// Opens the table's index (creating "MAIN" on "RECNO()" for "!DELETED()"
// when it has none), reindexes, selects order 1 and reads the case filter. An
// index file that cannot be read is left as it is: a new index of all records
// is made in the private temporary folder and `problem` says why.
HostIndex OpenHostIndex(platform::DbfTable& table, const std::filesystem::path& indexFile);

} // namespace session
