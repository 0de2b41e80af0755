/*
 * Reads the variable descriptions kept beside a data table, a TAB-separated .STR file of variable
 * lines and a .VLB file of value-label blocks, and answers questions about them. readDescriptions
 * loads and indexes both files; LoadVariableInfo then builds one VariableInfo from those lines per
 * call and appends it to records_. FindVariable, ValueToLabel, LabelToValue, IsMissingValue and
 * CaseIsComplete work on the records loaded this way. The free functions build STR lines, pick
 * crosstab variables and parameter positions, and print numbers as text.
 */
#include "engine/VarInfo.h"

#include "foundation/Blanks.h"
#include "platform/DbfFormat.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace fs = std::filesystem;

namespace {

// The whole trimmed text must be a number, with an optional "+"; "inf", "nan" and out-of-range
// values are rejected, so " +2.5 " gives 2.5 and "2.5x" gives nothing.
std::optional<double> parseReal(std::string_view text)
{
    std::string_view s = foundation::trimBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Same rules for whole numbers; a value beyond long long fails from_chars and gives nothing.
std::optional<long long> parseInt(std::string_view text)
{
    std::string_view s = foundation::trimBlanks(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// The first `n` characters (code points) of UTF-8 text.
std::string leftChars(std::string_view s, int n)
{
    // QString::left counts UTF-16 units, so a character beyond U+FFFF uses two of the n.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).left(n).toStdString();
}

// Field `k` (1-based) of a TAB-separated line; empty past the last TAB.
std::string_view field(std::string_view line, int k)
{
    // Example: in "a\tb\tc" field 2 is "b", field 3 is "c", field 4 is empty.
    for (int i = 1; i < k; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return {};
        line.remove_prefix(tab + 1);
    }
    return line.substr(0, line.find('\t'));
}

// Everything after the 13th TAB.
std::string_view afterField13(std::string_view line)
{
    // The rest keeps any TABs in it, so a variable label may itself hold TABs; it is empty when
    // there are fewer than 13 TABs.
    for (int i = 0; i < 13; ++i) {
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return {};
        line.remove_prefix(tab + 1);
    }
    return line;
}

// The lines of a description file: UTF-8 when it is (see decodeText), else in `codePage`.
std::vector<std::string> readLines(const fs::path& file, std::string_view codePage)
{
    // resolveNoCase lets the file name differ in case; a file that cannot be opened or read gives
    // no lines.
    std::ifstream in(platform::folders::resolveNoCase(file), std::ios::binary);
    if (!in) return {};
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return {};
    // Plain ASCII is valid UTF-8 and takes this path too, as do texts with a UTF-16 byte-order
    // mark.
    const bool utf8 = bytes.starts_with("\xEF\xBB\xBF") || platform::text::isValidUtf8(bytes) ||
                      bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    return platform::text::splitLines(utf8 ? platform::text::decodeText(bytes)
                                           : platform::dbf::decode(bytes, codePage));
}

// The code page of the table's language-driver byte; cp1252 when it cannot be read.
std::string tableCodePage(const fs::path& table)
{
    std::ifstream in(table, std::ios::binary);
    char header[32];
    if (!in.read(header, sizeof header)) return "cp1252";
    // Byte 29 of a dBASE header is the language driver byte; a header shorter than 32 bytes gives
    // cp1252.
    return platform::dbf::codePageOfDriver(static_cast<std::uint8_t>(header[29]));
}

// A missing-value text as a number: `empty` when it is empty or not a number.
double missingBound(const std::string& text, double empty) { return parseReal(text).value_or(empty); }

} // namespace

ValueLabel splitLabelLine(std::string_view line)
{
    ValueLabel out;
    // Only the first " = " splits; without one the value is empty and the whole line is the label.
    // Example: "1 = 'Yes'" gives value "1" and label "Yes".
    const size_t eq = line.find(" = ");
    std::string_view label = line;
    if (eq != std::string_view::npos) {
        out.value = std::string(line.substr(0, eq));
        label = line.substr(eq + 3);
    }
    // The label is cut to 255 units before one quote is stripped at each end, so a longer quoted
    // label keeps its closing quote.
    std::string text = leftChars(label, 255);
    if (!text.empty() && text.front() == '\'') text.erase(0, 1);
    if (!text.empty() && text.back() == '\'') text.pop_back();
    out.label = std::move(text);
    return out;
}

void VariableInfos::readDescriptions(const fs::path& tablePath, std::string_view codePage)
{
    const std::string tablePage = codePage.empty() ? tableCodePage(tablePath) : std::string(codePage);
    strLines_ = readLines(fs::path(tablePath).replace_extension(".STR"), tablePage);
    // With the header gone, index i is the variable's 0-based position, which field 11 of a line
    // refers to for shared labels.
    if (!strLines_.empty()) strLines_.erase(strLines_.begin()); // the header
    strIndex_.clear();
    // emplace keeps the first line for a name given twice.
    for (size_t i = 0; i < strLines_.size(); ++i) strIndex_.emplace(std::string(field(strLines_[i], 1)), i);

    // Every line whose text before a TAB matches is a possible block header,
    // label lines included, as the host's own reader takes them.
    vlbLines_ = readLines(fs::path(tablePath).replace_extension(".VLB"), tablePage);
    vlbIndex_.clear();
    for (size_t i = 0; i < vlbLines_.size(); ++i) {
        const size_t tab = vlbLines_[i].find('\t');
        // Lines without a TAB are not indexed; for a repeated key the first line wins.
        if (tab != std::string::npos) vlbIndex_.emplace(vlbLines_[i].substr(0, tab), i);
    }
}

const VariableInfo& VariableInfos::LoadVariableInfo(std::string_view varName)
{
    VariableInfo v;
    // Name is cut to 10 units, the dBASE field-name length, and FindVariable compares with this
    // cut name.
    v.Name = leftChars(varName, 10);
    std::string labelName(varName);

    // Only the full name as given is looked up; a field that does not parse as an integer leaves
    // its default.
    if (const auto it = strIndex_.find(std::string(varName)); it != strIndex_.end()) {
        const std::string_view line = strLines_[it->second];
        const auto intField = [&](int k) { return parseInt(field(line, k)); };
        if (const auto f = intField(5)) v.Field5 = static_cast<std::uint8_t>(*f);
        v.Missing1 = leftChars(field(line, 6), 20);
        if (const auto f = intField(7)) v.LowRange = *f != 0;
        v.Missing2 = leftChars(field(line, 8), 20);
        if (const auto f = intField(9)) v.HighRange = *f != 0;
        v.Missing3 = leftChars(field(line, 10), 20);
        if (const auto f = intField(11); f && *f >= INT32_MIN && *f <= INT32_MAX)
            v.LabelLine = static_cast<std::int32_t>(*f);
        if (const auto f = intField(12)) v.Field12 = static_cast<std::uint8_t>(*f);
        v.VarLabel = std::string(afterField13(line));
        // A variable found in the STR file looks up its labels by its cut name; one not found uses
        // the name as given.
        labelName = v.Name;
        // Shared labels: the block of the variable at that position (a position
        // outside the file keeps the variable's own name).
        if (v.LabelLine >= 0 && static_cast<size_t>(v.LabelLine) < strLines_.size())
            labelName = std::string(field(strLines_[static_cast<size_t>(v.LabelLine)], 1));
    }

    if (const auto it = vlbIndex_.find(labelName); it != vlbIndex_.end()) {
        const std::string& header = vlbLines_[it->second];
        const auto count = parseInt(std::string_view(header).substr(header.find('\t') + 1));
        if (count && *count > 0)
            for (size_t i = it->second + 1; i < vlbLines_.size() && i <= it->second + static_cast<size_t>(*count); ++i)
                v.ValueLabelLines.push_back(vlbLines_[i]);
    }

    // Each call appends a record, even for a name found in neither file, and makes it current; a
    // name loaded twice gives two records and FindVariable returns the first.
    records_.push_back(std::move(v));
    current_ = size() - 1;
    return records_.back();
}

int VariableInfos::FindVariable(std::string_view varName) const
{
    // Linear search in load order; -1 when absent, which at() turns into nullptr.
    for (int i = 0; i < size(); ++i)
        if (records_[static_cast<size_t>(i)].Name == varName) return i;
    return -1;
}

const VariableInfo* VariableInfos::at(int index) const
{
    return index >= 0 && index < size() ? &records_[static_cast<size_t>(index)] : nullptr;
}

void VariableInfos::clear()
{
    records_.clear();
    current_ = -1;
}

std::string VariableInfos::ValueToLabel(std::string_view value, std::string_view varName) const
{
    std::string result(value);
    const VariableInfo* v = at(FindVariable(varName));
    // Values compare as numbers, so "1.0" finds the label of "1"; a non-numeric value or an
    // unknown variable returns the value as given. The loop does not stop, so the last matching
    // line wins.
    const auto x = parseReal(value);
    if (!v || !x) return result;
    for (const std::string& line : v->ValueLabelLines) {
        const ValueLabel vl = splitLabelLine(line);
        if (parseReal(vl.value) == x) result = vl.label;
    }
    return result;
}

std::string VariableInfos::LabelToValue(std::string_view labelText, std::string_view varName) const
{
    std::string result(labelText);
    const VariableInfo* v = at(FindVariable(varName));
    if (!v) return result;
    for (const std::string& line : v->ValueLabelLines) {
        const ValueLabel vl = splitLabelLine(line);
        // Labels compare exactly, case kept; the value is normalized by realToText, so "01" comes
        // back as "1", and as with values the last match wins.
        if (vl.label != labelText) continue;
        if (const auto x = parseReal(vl.value)) result = realToText(*x);
    }
    return result;
}

std::vector<std::string> VariableInfos::ValueLabels(std::string_view varName) const
{
    std::vector<std::string> labels;
    if (const VariableInfo* v = at(FindVariable(varName)))
        for (const std::string& line : v->ValueLabelLines) labels.push_back(splitLabelLine(line).label);
    return labels;
}

bool VariableInfos::IsMissingValue(int index, double x)
{
    // The two sentinel values count as missing for any variable, known or not.
    if (x == MissingReal || x == MissingInteger) return true;
    const VariableInfo* v = at(index);
    if (!v) return false;
    // current_ moves only for a known variable.
    current_ = index;
    // Blank or non-numeric missing texts fall back to fixed bounds. Example: Missing2 "0" with
    // LowRange makes 0 and every negative value missing.
    const double m1 = missingBound(v->Missing1, MissingReal);
    const double m2 = missingBound(v->Missing2, -1.6E+307);
    const double m3 = missingBound(v->Missing3, 1.7E+308);
    // x equal to m2 or m3 is missing whether the ranges are on or off.
    return x == m1 || (v->LowRange && x < m2) || x == m2 || (v->HighRange && x > m3) || x == m3;
}

bool VariableInfos::CaseIsComplete(const RecordFields& record, const std::vector<std::string>& crosstabVars)
{
    for (const std::string& name : crosstabVars) {
        // A field the record lacks reads as empty, and an empty value makes the case incomplete.
        const std::string value(foundation::trimBlanks(record.fieldText(name).value_or(std::string())));
        if (value.empty()) return false;
        // Values of 30 or more UTF-16 units pass without any missing-value check.
        if (QString::fromStdString(value).size() >= 30) continue;
        const int index = FindVariable(name);
        if (const auto x = parseReal(value)) {
            if (IsMissingValue(index, *x)) return false;
        } else if (const VariableInfo* v = at(index)) {
            for (const std::string* m : {&v->Missing1, &v->Missing2, &v->Missing3})
                if (!m->empty() && foundation::trimBlanks(*m) == value) return false;
        }
    }
    return true;
}

std::vector<std::string> crosstabVariables(const std::vector<std::string>& crossWithItems, int textFieldCount)
{
    std::vector<std::string> vars;
    size_t end = crossWithItems.size();
    // Example: {a, b, x, y, "<variables>"} with textFieldCount 2 gives {x, y}; the first two items
    // are never variables.
    if (textFieldCount > 1 && end > 0) --end; // "<variables>" is no variable
    for (size_t i = 2; i < end; ++i) vars.push_back(crossWithItems[i]);
    return vars;
}

int TextFieldParamEnd(const std::vector<std::string>& params)
{
    const int count = static_cast<int>(params.size());
    // With no "/" the result is count + 2; otherwise it is one past the 1-based position of the
    // last "/" from position 3 on, so {p, q, r, "/", s} gives 5.
    int result = count + 2;
    for (int i = 3; i <= count; ++i)
        if (params[static_cast<size_t>(i - 1)] == "/") result = i + 1;
    return result;
}

std::string strVariableLine(std::string_view name, std::string_view label, bool percentages)
{
    // The 12 fixed fields put 13 TABs before the label, so afterField13 reads it back; through
    // LoadVariableInfo, field 5 is 2 with percentages and 0 without, both ranges are on with blank
    // missing texts, and field 11 of -1 keeps the variable's own label block.
    return std::string(name) +
           (percentages ? "\t1\t0\t5\t2\t\t1\t\t1\t\t-1\t0\t0\t" : "\t1\t0\t2\t0\t\t1\t\t1\t\t-1\t0\t0\t") +
           std::string(label);
}

std::string realToText(double value)
{
    // Zero, negative zero included, prints as "0".
    if (value == 0) return "0";
    char buf[64];
    // %.14E gives 15 significant digits and the decimal exponent that picks the format.
    std::snprintf(buf, sizeof buf, "%.14E", value);
    const int exponent = std::atoi(std::strchr(buf, 'E') + 1);
    std::string out;
    // Outside exponents -5 to 14 the mantissa loses trailing zeros and the exponent is unpadded:
    // 1.5E-7 gives "1.5E-7", 1E15 gives "1E15".
    if (exponent < -5 || exponent >= 15) {
        std::string mantissa(buf, std::strchr(buf, 'E'));
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        out = mantissa + "E" + std::to_string(exponent);
    } else {
        // Fixed notation with 14 - exponent decimals keeps the same 15 significant digits: 0.1 has
        // exponent -1, prints as "0.100000000000000" and trims to "0.1".
        std::snprintf(buf, sizeof buf, "%.*f", std::max(0, 14 - exponent), value);
        out = buf;
        if (out.find('.') != std::string::npos) {
            while (out.back() == '0') out.pop_back();
            if (out.back() == '.') out.pop_back();
        }
    }
    return out;
}

} // namespace engine
