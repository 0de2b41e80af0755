/*
 * Exports a grid to a text, tab-delimited, comma-delimited, HTML or xlsx file. A GridSource gives
 * cells by column and row, with row 0 as the header: StringTable holds rows itself, and ModelTable
 * reads a Qt model with its horizontal header as row 0. ChooseGridFile maps the chosen name's
 * extension, or the filter index, to a format and corrects the path. WriteGridFile builds the text
 * formats in memory through GridText, while xlsx is written by libxlsxwriter to a temporary
 * sibling that then replaces the target. In every format, a cell below the header that passes
 * IsPlainNumber is treated as a number: right-aligned in text and HTML, and written as a numeric
 * cell in xlsx.
 */
#include "session/GridExport.h"

#include "foundation/Utf8.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"

#include <QAbstractItemModel>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace session {
namespace fs = std::filesystem;

// ---------------------------------------------------------------- sources

StringTable::StringTable(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows))
{
    // The column count is that of the longest row; shorter rows read as empty cells.
    for (const auto& r : rows_) cols_ = std::max(cols_, static_cast<int>(r.size()));
}

void StringTable::AddRow(std::vector<std::string> row)
{
    cols_ = std::max(cols_, static_cast<int>(row.size()));
    rows_.push_back(std::move(row));
}

std::string StringTable::Cell(int col, int row) const
{
    // A row or column outside the table gives "" instead of failing.
    if (row < 0 || row >= RowCount() || col < 0) return {};
    const auto& r = rows_[static_cast<std::size_t>(row)];
    return col < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(col)] : std::string();
}

// Row 0 is the model's header, so the table has one row more than the model, and row r reads model
// row r - 1.
int ModelTable::RowCount() const { return model_.rowCount() + 1; }
int ModelTable::ColCount() const { return model_.columnCount(); }

std::string ModelTable::Cell(int col, int row) const
{
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return {};
    const QVariant v = row == 0 ? model_.headerData(col, Qt::Horizontal, Qt::DisplayRole)
                                : model_.index(row - 1, col).data(Qt::DisplayRole);
    return v.toString().toStdString();
}

// ---------------------------------------------------------------- choices

std::string GridSaveFilter()
{
    return "ASCII file (*.txt);;Tab delimited (*.tab);;Comma delimited (*.csv);;HTML file (*.htm *.html);;"
           "Excel workbook (*.xlsx)";
}

namespace {

std::string upper(std::string s)
{
    // Only ASCII letters change, which is all that the extension comparison needs.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

const char* extensionOf(GridFileFormat f)
{
    switch (f) {
    case GridFileFormat::Text: return ".txt";
    case GridFileFormat::Tab: return ".tab";
    case GridFileFormat::Csv: return ".csv";
    case GridFileFormat::Html: return ".htm";
    case GridFileFormat::Xlsx: return ".xlsx";
    }
    return ".txt";
}

} // namespace

GridFileChoice ChooseGridFile(const fs::path& chosen, int filterIndex)
{
    GridFileChoice c;
    c.Path = chosen;
    // The extension is compared without regard to case: "a.Csv" and "a.CSV" both give Csv.
    const std::string ext = upper(chosen.extension().string());
    if (ext == ".TXT") c.Format = GridFileFormat::Text;
    else if (ext == ".TAB") c.Format = GridFileFormat::Tab;
    else if (ext == ".CSV") c.Format = GridFileFormat::Csv;
    else if (ext == ".HTM" || ext == ".HTML") c.Format = GridFileFormat::Html;
    else if (ext == ".XLSX") c.Format = GridFileFormat::Xlsx;
    else if (ext == ".XLS") {
        c.Format = GridFileFormat::Xlsx;
        // An ".xls" name becomes .xlsx, in upper case only when it was exactly ".XLS": "a.XLS"
        // gives "a.XLSX", but "a.Xls" gives "a.xlsx".
        c.Path.replace_extension(chosen.extension().string() == ".XLS" ? ".XLSX" : ".xlsx");
    } else {
        // For any other or missing extension, a filter index from 1 to 5 is cast to the format and
        // anything else gives Text. That format's extension then replaces or is added to the path,
        // so "out.dat" with an out-of-range index becomes "out.txt".
        c.Format =
            filterIndex >= 1 && filterIndex <= 5 ? static_cast<GridFileFormat>(filterIndex) : GridFileFormat::Text;
        c.Path.replace_extension(extensionOf(c.Format));
    }
    return c;
}

// ---------------------------------------------------------------- text formats

bool IsPlainNumber(const std::string& t)
{
    // Accepts an optional "-", integer digits with no leading zero unless the whole part is just
    // "0", and an optional "." with at least one digit: "-0.25" passes, while "007", ".5", "5.",
    // "+1" and "1e3" fail.
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    const std::size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0')) return false;
    std::size_t fracDigits = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++fracDigits;
        if (fracDigits == 0) return false;
    }
    // At most 15 digits in all, which a double holds exactly, so the number written keeps the
    // digits shown.
    return i == t.size() && intDigits + fracDigits <= 15;
}

namespace {

// A cell without the blanks the grid pads its numbers with.
std::string cellAt(const GridSource& g, int col, int row)
{
    // Only blanks are trimmed, from both ends; a cell of nothing but blanks gives "".
    std::string s = g.Cell(col, row);
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// "12.5%" -> 12.5 and its decimals, for a spreadsheet's percent cells.
bool percentCell(const std::string& s, double& value, int& decimals)
{
    // At least one character must come before "%" and pass IsPlainNumber, so "%" alone or "1,5%"
    // is not a percent.
    if (s.size() < 2 || s.back() != '%') return false;
    const std::string number = s.substr(0, s.size() - 1);
    if (!IsPlainNumber(number)) return false;
    value = std::strtod(number.c_str(), nullptr);
    const std::size_t dot = number.find('.');
    // Example: "12.50%" gives 12.5 with 2 decimals.
    decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
    return true;
}

std::size_t charCount(const std::string& s)
{
    std::size_t n = 0;
    // Counts UTF-8 sequences, so columns are padded by characters, not bytes; "é" counts as 1.
    for (std::size_t i = 0; i < s.size(); i += foundation::utf8SequenceLength(s, i)) ++n;
    return n;
}

std::string flattened(std::string s)
{
    // Tabs and line breaks inside a cell become blanks, so a cell never breaks a line of the text
    // file or adds a field to a tab-delimited one.
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

std::string csvCell(const std::string& s)
{
    // The cell is quoted when it holds a comma, a quote or a line break, or begins or ends with a
    // blank; quotes inside are doubled, so a"b becomes "a""b".
    const bool quote =
        s.find_first_of(",\"\r\n") != std::string::npos || (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string htmlEscaped(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        switch (s[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\r':
            // A CR LF pair gives one <br>, and a lone CR or a lone LF also gives one.
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            out += "<br>";
            break;
        case '\n': out += "<br>"; break;
        default: out += s[i];
        }
    }
    return out;
}

std::string plainText(const GridSource& g)
{
    const int rows = g.RowCount();
    const int cols = g.ColCount();
    // Works in two passes: the first finds each column's widest cell, in characters, over all rows
    // including the header; the second pads.
    std::vector<std::size_t> width(static_cast<std::size_t>(cols), 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            width[static_cast<std::size_t>(c)] =
                std::max(width[static_cast<std::size_t>(c)], charCount(flattened(cellAt(g, c, r))));
    std::string out;
    for (int r = 0; r < rows; ++r) {
        std::string line;
        for (int c = 0; c < cols; ++c) {
            const std::string cell = flattened(cellAt(g, c, r));
            const std::size_t pad = width[static_cast<std::size_t>(c)] - charCount(cell);
            if (c > 0) line += "  ";
            // Numbers below the header are right-aligned and everything else is left-aligned: "12"
            // in a column 5 wide becomes three blanks then "12".
            if (r > 0 && IsPlainNumber(cell)) line.append(pad, ' ').append(cell);
            else line.append(cell).append(pad, ' ');
        }
        // Trailing blanks are cut, so an all-blank line becomes empty; lines end in CR LF.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\r\n";
    }
    return out;
}

std::string delimited(const GridSource& g, char delimiter)
{
    std::string out;
    for (int r = 0; r < g.RowCount(); ++r) {
        for (int c = 0; c < g.ColCount(); ++c) {
            if (c > 0) out += delimiter;
            // Only the comma format quotes; the tab format flattens tabs and line breaks instead.
            out += delimiter == ',' ? csvCell(cellAt(g, c, r)) : flattened(cellAt(g, c, r));
        }
        out += "\r\n";
    }
    return out;
}

std::string html(const GridSource& g, const std::string& title)
{
    std::string out = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" +
                      htmlEscaped(title) + "</title>\r\n</head>\r\n<body>\r\n";
    // The escaped title appears as a heading only when it is not empty.
    if (!title.empty()) out += "<h3>" + htmlEscaped(title) + "</h3>\r\n";
    out += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n";
    for (int r = 0; r < g.RowCount(); ++r) {
        const char* tag = r == 0 ? "th" : "td";
        out += "<tr>";
        for (int c = 0; c < g.ColCount(); ++c) {
            const std::string cell = cellAt(g, c, r);
            // Header cells are th; numbers below the header are right-aligned, as in the text
            // format.
            out += std::string("<") + tag + (r > 0 && IsPlainNumber(cell) ? " align=\"right\"" : "") + ">" +
                   htmlEscaped(cell) + "</" + tag + ">";
        }
        out += "</tr>\r\n";
    }
    return out + "</table>\r\n</body>\r\n</html>\r\n";
}

// A spreadsheet cell holds at most 32,767 characters; kept below in bytes.
constexpr std::size_t kMaxCellBytes = 32767;

void writeXlsx(const GridSource& g, const fs::path& file)
{
    // A table beyond the library's row or column limits is refused before any file is made.
    if (g.RowCount() > static_cast<int>(LXW_ROW_MAX) || g.ColCount() > static_cast<int>(LXW_COL_MAX))
        throw std::runtime_error("The table is too large for a spreadsheet");
    std::string tmpdir = platform::folders::tempFolder().string();
    lxw_workbook_options options{};
    // In constant-memory mode the library writes each row as it goes, so cells must come row by
    // row in increasing order, which the loops below keep.
    options.constant_memory = LXW_TRUE;
    // `tmpdir` is a local string that outlives the workbook, which the stored pointer needs.
    options.tmpdir = tmpdir.data();
    options.use_zip64 = LXW_TRUE;
    const std::string name = file.string();
    lxw_workbook* book = workbook_new_opt(name.c_str(), &options);
    if (!book) throw std::runtime_error("The spreadsheet " + name + " could not be started");
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* percent[4] = {};
    // Index d is the number of decimals, so a percent with 0 to 3 decimals gets the matching
    // format.
    const char* percentFormats[4] = {"0%", "0.0%", "0.00%", "0.000%"};
    for (int d = 0; d < 4; ++d) {
        percent[d] = workbook_add_format(book);
        format_set_num_format(percent[d], percentFormats[d]);
    }
    // A number keeps the decimals the grid shows ("9.0", "0.300"): its cell
    // gets a format with that many; whole numbers stay in the general format.
    std::map<std::size_t, lxw_format*> decimalFormats;
    const auto decimalFormat = [&](const std::string& number) -> lxw_format* {
        const std::size_t dot = number.find('.');
        const std::size_t decimals = dot == std::string::npos ? 0 : number.size() - dot - 1;
        if (decimals == 0) return nullptr;
        // One format per decimal count is created on first use and then reused through the map;
        // "0.300" gets "0.000".
        lxw_format*& f = decimalFormats[decimals];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, ("0." + std::string(decimals, '0')).c_str());
        }
        return f;
    };
    // A missing worksheet sets err, so the loops write nothing, but the workbook is still closed
    // below.
    lxw_error err = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (int r = 0; r < g.RowCount() && err == LXW_NO_ERROR; ++r) {
        for (int c = 0; c < g.ColCount() && err == LXW_NO_ERROR; ++c) {
            std::string cell = cellAt(g, c, r);
            if (cell.empty()) continue;
            double value = 0;
            int decimals = 0;
            // Example: "12.5%" is written as 0.125 with format "0.0%". A percent with 4 or more
            // decimals falls through to text, because "%" fails IsPlainNumber.
            if (r > 0 && percentCell(cell, value, decimals) && decimals < 4) {
                err = worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), value / 100.0,
                                             percent[decimals]);
            } else if (r > 0 && IsPlainNumber(cell)) {
                err = worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                             std::strtod(cell.c_str(), nullptr), decimalFormat(cell));
            } else {
                // A longer text is cut at the last whole UTF-8 sequence that fits, so no character
                // is split.
                if (cell.size() > kMaxCellBytes) {
                    std::size_t cut = 0;
                    while (cut < cell.size()) {
                        const std::size_t n = foundation::utf8SequenceLength(cell, cut);
                        if (cut + n > kMaxCellBytes) break;
                        cut += n;
                    }
                    cell.resize(cut);
                }
                err = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell.c_str(),
                                             r == 0 ? bold : nullptr);
            }
        }
    }
    // The workbook is always closed, even after an error; an error from closing is reported only
    // when writing had none.
    const lxw_error closed = workbook_close(book);
    if (err == LXW_NO_ERROR) err = closed;
    if (err != LXW_NO_ERROR)
        throw std::runtime_error("The spreadsheet " + name + " could not be written: " + lxw_strerror(err));
}

} // namespace

std::string GridText(const GridSource& grid, GridFileFormat format, const std::string& title)
{
    switch (format) {
    case GridFileFormat::Text: return plainText(grid);
    case GridFileFormat::Tab: return delimited(grid, '\t');
    case GridFileFormat::Csv: return delimited(grid, ',');
    case GridFileFormat::Html: return html(grid, title);
    case GridFileFormat::Xlsx: break;
    }
    // Xlsx has no text form; WriteGridFile handles it separately.
    throw std::invalid_argument("A spreadsheet is not a text file");
}

void WriteGridFile(const GridSource& grid, const fs::path& file, GridFileFormat format, const std::string& title)
{
    if (format != GridFileFormat::Xlsx) {
        // Text formats are built whole in memory and written in one call, whose failure becomes an
        // exception.
        const auto r = platform::files::writeFileAtomic(file, GridText(grid, format, title));
        if (!r.ok) throw std::runtime_error(r.error);
        return;
    }
    // The library writes its own file: give it a temporary name beside the target.
    fs::path tmp = platform::files::temporarySibling(file);
    tmp += ".xlsx";
    try {
        // On failure the partial temporary file is removed, any removal error is ignored, and the
        // original error is rethrown; the target has not been touched.
        writeXlsx(grid, tmp);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    // Only a finished workbook reaches commitReplace, which puts it in place of the target.
    if (const auto r = platform::files::commitReplace(tmp, file); !r.ok) throw std::runtime_error(r.error);
}

} // namespace session
