#include "session/HostIndex.h"

#include "foundation/Blanks.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <cctype>
#include <system_error>

namespace session {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotDeleted = "!DELETED()";

bool endsWithNoCase(std::string_view s, std::string_view tail)
{
    if (s.size() < tail.size()) return false;
    return platform::folders::sameNameNoCase(s.substr(s.size() - tail.size()), tail);
}

enum class DeletedTail { None, Host, Filter };

// `s` without a trailing "<blank> .AND. !DELETED()" (the host's form) or
// "<blank> AND !DELETED()" (the form the record filter writes); which one it
// was, or None when it does not end so.
DeletedTail cutNotDeletedTail(std::string_view& s)
{
    if (!endsWithNoCase(s, kNotDeleted)) return DeletedTail::None;
    std::string_view rest = foundation::trimBlanks(s.substr(0, s.size() - kNotDeleted.size()), foundation::kWhiteSpace);
    DeletedTail form = DeletedTail::Host;
    if (endsWithNoCase(rest, ".AND.")) {
        rest.remove_suffix(5);
    } else if (endsWithNoCase(rest, "AND") && rest.size() > 3 &&
               (rest[rest.size() - 4] == ' ' || rest[rest.size() - 4] == ')')) {
        rest.remove_suffix(3);
        form = DeletedTail::Filter;
    } else {
        return DeletedTail::None;
    }
    s = foundation::trimBlanks(rest, foundation::kWhiteSpace);
    return form;
}

// The first character opens a bracket that the last one closes (brackets
// inside string literals, '..', ".." or [..], do not count).
bool enclosedInParentheses(std::string_view s)
{
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            quote = ']';
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0 && i + 1 < s.size()) return false;
        }
    }
    return depth == 0;
}

} // namespace

fs::path resolveIndexFile(const fs::path& table, std::string_view hostIndexName)
{
    fs::path own = table;
    own.replace_extension(".IDX");
    own = platform::folders::resolveNoCase(own);

    // Only the name of the host's file counts (after the last "/" or "\"):
    // the index lies beside the table.
    std::string_view given = foundation::trimBlanks(hostIndexName, foundation::kWhiteSpace);
    if (const auto cut = given.find_last_of("/\\"); cut != std::string_view::npos) given.remove_prefix(cut + 1);
    fs::path name{std::string(given)};
    if (name.empty() || name == "." || name == "..") return own;
    name.replace_extension(".IDX");
    if (name.stem().empty()) return own;
    if (const auto found = platform::folders::findNoCase(
            table.parent_path().empty() ? fs::path(".") : table.parent_path(), name.string()))
        return table.parent_path() / found->filename();
    return own;
}

fs::path hostIndexFile(const fs::path& table)
{
    const platform::IniFile host(platform::folders::windowsFolder() / std::string(kHostSettingsFile));
    return resolveIndexFile(table, host.readString("Lexitrak", "IndexName"));
}

CaseFilter caseFilterFromCondition(std::string_view condition)
{
    std::string_view t = foundation::trimBlanks(condition, foundation::kWhiteSpace);
    if (t.empty() || platform::folders::sameNameNoCase(t, kNotDeleted)) return {};
    switch (cutNotDeletedTail(t)) {
    case DeletedTail::None:
        if (t.size() > 15 && enclosedInParentheses(t))
            t = foundation::trimBlanks(t.substr(1, t.size() - 2), foundation::kWhiteSpace);
        break;
    case DeletedTail::Host: break;
    case DeletedTail::Filter:
        // The record filter writes "(" + text + ") AND !DELETED()": exactly
        // that pair comes off, so a restart keeps the text as it was applied.
        if (enclosedInParentheses(t)) t = t.substr(1, t.size() - 2);
        break;
    }
    return {std::string(t), !t.empty()};
}

HostIndex OpenHostIndex(platform::DbfTable& table, const fs::path& indexFile)
{
    HostIndex result{indexFile, {}, {}};
    const platform::DbfIndexSpec main{"MAIN", "RECNO()", std::string(kNotDeleted), false};
    std::error_code ec;
    if (fs::exists(indexFile, ec)) {
        try {
            table.openIndex(indexFile);
        } catch (const std::exception& e) {
            // The host's file is kept as it is; this run works on an index of its own.
            result.problem = "The index file " + indexFile.filename().string() + " cannot be used (" + e.what() +
                             "). All records are analysed.";
            table.closeIndexes();
            result.file = platform::folders::tempFolder() / indexFile.filename();
            table.createIndex(result.file, main);
        }
    } else {
        table.createIndex(indexFile, main);
    }
    table.reindex();
    table.setOrder(1);
    if (const platform::DbfIndexSpec* active = table.activeIndex())
        result.filter = caseFilterFromCondition(active->condition);
    return result;
}

} // namespace session
