/*
 * Turns the host's command-line parameters into what the main window shows. The data file comes
 * first, and the text fields and crosstab variables are split at the 1-based position
 * engine::TextFieldParamEnd reports. From the variables and the text-field count it builds the
 * crosstab choices, the KWIC grid columns and the sort orders, and it lists the installed spelling
 * dictionaries. Every function returns fresh values and keeps no state.
 */
#include "session/Startup.h"

#include "engine/VarInfo.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <system_error>

namespace session {
namespace fs = std::filesystem;

fs::path CommandLine::dataFilePath() const { return params.empty() ? fs::path() : fs::path(params[0]); }

// A negative count from the engine becomes 0, so callers can compare it with 1 directly.
int CommandLine::textFieldCount() const { return std::max(0, engine::TextFieldCount(params)); }

std::vector<std::string> CommandLine::textFields() const
{
    // Parameters 2 up to the one before the "/" (or the last), 1-based.
    const int last = std::min(engine::TextFieldParamEnd(params) - 2, static_cast<int>(params.size()));
    std::vector<std::string> fields;
    for (int i = 2; i <= last; ++i) fields.push_back(params[static_cast<size_t>(i - 1)]);
    return fields;
}

std::vector<std::string> CommandLine::crosstabVariables() const
{
    // Everything from the 1-based position the engine gives through the last parameter is a
    // variable; an end past the size gives none.
    const int end = engine::TextFieldParamEnd(params);
    std::vector<std::string> vars;
    for (int i = end; i <= static_cast<int>(params.size()); ++i) vars.push_back(params[static_cast<size_t>(i - 1)]);
    return vars;
}

std::vector<std::string> crossWithItems(const std::vector<std::string>& variables, int textFieldCount)
{
    std::vector<std::string> items{kOtherKeywords, kCasesNumber};
    items.insert(items.end(), variables.begin(), variables.end());
    if (textFieldCount > 1) items.emplace_back(kVariables);
    return items;
}

// Index 2 is the first entry after the two fixed ones: the first variable, or "<variables>" when
// there are no variables but several text fields.
int initialCrossWith(const std::vector<std::string>& items) { return items.size() <= 2 ? 0 : 2; }

std::vector<GridColumn> kwicColumns(const std::vector<std::string>& variables, int textFieldCount)
{
    std::vector<GridColumn> columns{{"RECNO", 46}, {"", -1}, {"KEYWORD", -1}, {"", -1}};
    for (const std::string& v : variables) columns.push_back({v, 45});
    if (textFieldCount > 1) columns.push_back({"VARIABLE", 57});
    return columns;
}

std::vector<std::string> kwicSortItems(const std::vector<std::string>& variables, int textFieldCount)
{
    std::vector<std::string> items{"Case number", "Keyword & Before", "Keyword & After"};
    for (const std::string& v : variables) items.push_back("Keyword & " + v);
    if (textFieldCount > 1) items.emplace_back("Keyword & VARIABLE");
    for (const std::string& v : variables) items.push_back(v + " & Keyword");
    if (textFieldCount > 1) items.emplace_back("VARIABLE & Keyword");
    return items;
}

std::vector<std::string> spellingDictionaries(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder ends the loop through ec, giving an empty or partial list
    // instead of an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == ".dic") names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace session
