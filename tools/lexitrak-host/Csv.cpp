#include "tools/lexitrak-host/Csv.h"

namespace host {

std::vector<CsvRow> parseCsv(std::string_view text, char delimiter, std::vector<std::vector<std::size_t>>* fieldLines)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;       // inside a quoted field
    bool fieldStarted = false; // the record has content (so a line break ends a record)
    std::size_t line = 1;
    std::size_t quoteLine = 0;
    std::size_t fieldLine = 1; // where the field being read begins
    std::vector<std::size_t> lines;
    auto endField = [&] {
        row.push_back(std::move(field));
        field.clear();
        lines.push_back(fieldLine);
        fieldLine = line;
    };
    auto endRecord = [&] {
        endField();
        rows.push_back(std::move(row));
        row.clear();
        if (fieldLines) fieldLines->push_back(std::move(lines));
        lines.clear();
        fieldStarted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // CR, LF and CR LF each end a line, as everywhere a place is named.
                if (c == '\r' || (c == '\n' && (i == 0 || text[i - 1] != '\r'))) ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else if (c == delimiter) {
            endField();
            fieldStarted = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
            if (fieldStarted || !field.empty() || !row.empty()) endRecord();
            else { // an empty line is a record with no fields
                rows.emplace_back();
                if (fieldLines) fieldLines->emplace_back();
                fieldLine = line;
            }
        } else {
            field += c; // a quote inside an unquoted field is taken as it stands
            fieldStarted = true;
        }
    }
    if (quoted) throw CsvError("A quoted field that begins on line " + std::to_string(quoteLine) + " is not closed");
    if (fieldStarted || !field.empty() || !row.empty()) endRecord();
    return rows;
}

char guessDelimiter(std::string_view text)
{
    // The header row, quoted names and all: the delimiter that occurs most
    // often outside quotes; on a tie, the first of the order below.
    constexpr std::string_view kCandidates = ",;\t|";
    std::size_t counts[kCandidates.size()] = {};
    bool quoted = false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n')) break;
        else if (!quoted)
            if (const std::size_t k = kCandidates.find(c); k != std::string_view::npos) ++counts[k];
    }
    std::size_t best = 0;
    for (std::size_t k = 1; k < kCandidates.size(); ++k)
        if (counts[k] > counts[best]) best = k;
    return kCandidates[best];
}

std::string delimiterName(char delimiter)
{
    switch (delimiter) {
    case ',': return "commas";
    case ';': return "semicolons";
    case '\t': return "tabs";
    case '|': return "pipes (|)";
    default: return std::string("\"") + delimiter + "\"";
    }
}

} // namespace host
