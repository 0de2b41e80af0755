#pragma once
// `lexitrak-host run`: writes the host index of the table (when it has none)
// and the host settings file naming it, starts the program with the command
// line of the host (table, text fields, "/", variables), waits for it, and
// says where its report is.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

struct RunOptions {
    std::filesystem::path table;
    std::vector<std::string> textFields;
    std::vector<std::string> variables;
};

// Checks the fields against the table, writes the host index beside the table
// when it is missing or unreadable ("RECNO()" for every undeleted record) and
// "Numer32.ini" in the Windows folder. Returns the index file.
std::filesystem::path prepareHostFiles(const RunOptions& options);

// The program's parameters: the table's absolute path, the text fields, and
// "/" with the variables when there are any.
std::vector<std::string> programArguments(const RunOptions& options);

// Prepares the files, runs `program` and waits; tells `out` where the report
// is. Returns the program's exit status.
int runProgram(const RunOptions& options, const std::filesystem::path& program, std::ostream& out);

} // namespace host
