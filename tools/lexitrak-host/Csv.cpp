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
                if (c == '\n') ++line;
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
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    return first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos ? '\t' : ',';
}

} // namespace host
