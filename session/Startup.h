#pragma once
// What the command line gives the main window, and the choice lists and grid
// columns that follow from it. No widgets here: the window fills its
// controls from these.

#include <filesystem>
#include <string>
#include <vector>

namespace session {

// The command line without the program name: the data table, its text
// fields, then optionally "/" and the crosstab variables.
struct CommandLine {
    std::vector<std::string> params;

    // The program was started by the host: a table and at least one text field.
    bool startedFromHost() const { return params.size() >= 2; }
    std::filesystem::path dataFilePath() const;
    int textFieldCount() const;                         // TextFieldParamEnd - 3
    std::vector<std::string> textFields() const;        // parameters 2 .. TextFieldParamEnd - 1
    std::vector<std::string> crosstabVariables() const; // from TextFieldParamEnd on
};

// The two fixed entries of the crosstab column choice.
inline constexpr const char* kOtherKeywords = "<other keywords>";
inline constexpr const char* kCasesNumber = "<cases number>";
inline constexpr const char* kVariables = "<variables>";

// `CrossWith`: the two fixed entries, the variables, and "<variables>" with
// more than one text field.
std::vector<std::string> crossWithItems(const std::vector<std::string>& variables, int textFieldCount);
// The entry `CrossWith` starts on: the first variable when there is one, else 0.
int initialCrossWith(const std::vector<std::string>& items);

struct GridColumn {
    std::string header;
    int width = -1; // pixels; -1 keeps the grid's default
};
// `KwicGrid`: RECNO, the text before, KEYWORD, the text after, a column per
// variable and, with several text fields, VARIABLE.
std::vector<GridColumn> kwicColumns(const std::vector<std::string>& variables, int textFieldCount);
// `KWICSort`: the three fixed orders, then "Keyword & " + each variable
// (and VARIABLE), then each variable (and VARIABLE) + " & Keyword".
std::vector<std::string> kwicSortItems(const std::vector<std::string>& variables, int textFieldCount);

// The spelling dictionaries installed for the speller (hunspell ".dic" files), by name.
std::vector<std::string> spellingDictionaries(const std::filesystem::path& folder = "/usr/share/hunspell");

} // namespace session
