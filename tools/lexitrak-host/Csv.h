#pragma once
// Reading delimited text (RFC 4180): fields separated by a delimiter, records
// by CR LF, LF or CR; a field in double quotes may hold delimiters, line
// breaks and doubled quotes. Text is UTF-8 (a byte-order mark is dropped).

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CsvRow = std::vector<std::string>;

// Every record of `text`; a final line break adds no empty record. CsvError
// for a quoted field that is not closed. `fieldLines`, when given, receives
// the line (from 1) on which each field begins, record by record.
std::vector<CsvRow> parseCsv(std::string_view text, char delimiter = ',',
                             std::vector<std::vector<std::size_t>>* fieldLines = nullptr);

// The delimiter of the header row (the first record): of comma, semicolon,
// tab and pipe the one it holds most often outside quotes; comma on a tie or
// when it holds none.
char guessDelimiter(std::string_view text);

// "commas", "semicolons", "tabs", "pipes (|)".
std::string delimiterName(char delimiter);

} // namespace host
