#pragma once
// `lexitrak-host import`: a CSV or TSV file (the first row names the columns),
// or a folder of text files (one case each), becomes a table with a memo field
// per text column, and the host's description files beside it: ".STR" (one
// line per variable, its label) and ".VLB" (the value labels of coded columns).

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct ImportOptions {
    std::filesystem::path source;          // a .csv/.tsv/.tab file or a folder of .txt files
    std::filesystem::path table;           // the table to write (".DBF")
    std::vector<std::string> textColumns;  // become memo fields
    std::vector<std::string> codedColumns; // become codes 1, 2, ... with value labels (numbers in numeric order)
    bool replace = false;                  // an existing table may be replaced
    // The encoding of the data (see platform::text::decodeTextAs); empty: it
    // is decided on the evidence of the bytes, and bytes that do not fit the
    // encoding decided stop the import.
    std::string encoding{};
    // Characters that the table's code page cannot hold are stored as "?"
    // (and listed in the notes); otherwise they stop the import.
    bool acceptLoss = false;
    // The table's character and memo fields hold UTF-8, which holds every
    // character (a ".CPG" file beside the table says so); else cp1252.
    bool utf8Table = false;
    // Called before each step of replacing the files (tests: false stops
    // there, as a kill would).
    std::function<bool(int step)> beforeReplaceStep{};
    // What separates the fields of a delimited file (',', ';', '\t' or '|');
    // 0: a tab for a .tsv or .tab file, else the one found in the first row.
    char delimiter = 0;
};

struct ImportedField {
    std::string column; // the column's name in the data (the variable label)
    std::string name;   // the field name
    char type = 'C';
    int length = 0;
    int decimals = 0;
    std::vector<std::string> labels; // coded columns: the text of code 1, 2, ... (numbers by value, then texts)
};

struct ImportResult {
    std::vector<ImportedField> fields;
    int records = 0;
    std::string encoding;           // that the data file was read in (empty for a folder)
    std::vector<std::string> notes; // what the user should know of the reading and storing
};

// Throws std::runtime_error (or a subclass) with a message for the user; the
// table and its files are only replaced when everything was written.
ImportResult importTable(const ImportOptions& options);

// Field names from column names: upper case, "_" for other characters, a
// letter first, at most 10 characters, each name once.
std::vector<std::string> fieldNamesFor(const std::vector<std::string>& columns);

} // namespace host
