#pragma once
// Host variable descriptions: the ".STR" file beside a data table (one line
// per variable: missing values and where its value labels are) and the ".VLB"
// file (blocks of value labels), read once per table and indexed by name; the
// questions the program asks of them; and the split of the command line into
// text fields and crosstab variables.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// The system-wide missing values of host data.
inline constexpr double MissingReal = -1.66E+308;
inline constexpr double MissingInteger = -214748364;

struct VariableInfo {
    std::string Name;        // at most 10 characters
    std::uint8_t Field5 = 0; // field 5 of the ".STR" line (0 counts, 2 percentages)
    std::string Missing1;    // missing values as text, at most 20 characters each
    std::string Missing2;
    std::string Missing3;
    bool LowRange = true;  // every value below Missing2 is missing too
    bool HighRange = true; // every value above Missing3 is missing too
    std::string VarLabel;
    std::vector<std::string> ValueLabelLines; // "value = 'label'", as stored
    std::int32_t LabelLine = -1; // -1: own labels; else the position of the variable whose labels it shares
    std::uint8_t Field12 = 0;
};

// A value-label line cut at its first " = ": the value text, and the label
// (at most 255 characters, one leading and one trailing single quote removed).
struct ValueLabel {
    std::string value;
    std::string label;
};
ValueLabel splitLabelLine(std::string_view line);

// The current record's fields, as the table engine gives them.
class RecordFields {
public:
    virtual ~RecordFields() = default;
    // The text of the field named `name`; std::nullopt when it cannot be read.
    virtual std::optional<std::string> fieldText(std::string_view name) const = 0;
};

class VariableInfos {
public:
    // Reads the description files of `tablePath` (its path with the extensions
    // ".STR" and ".VLB"); missing files describe nothing. A file that is UTF-8
    // (a byte-order mark, or valid UTF-8) is read as UTF-8; any other in the
    // table's code page `codePage` (empty: the code page the table's header
    // names, cp1252 when it cannot be read).
    void readDescriptions(const std::filesystem::path& tablePath, std::string_view codePage = {});

    // Builds the record of `varName` and appends it.
    const VariableInfo& LoadVariableInfo(std::string_view varName);
    // Position of the first record whose name equals `varName` exactly, or -1.
    int FindVariable(std::string_view varName) const;

    int size() const { return static_cast<int>(records_.size()); }
    // The record at `index`, or nullptr when out of range.
    const VariableInfo* at(int index) const;
    // The record last loaded or looked up by IsMissingValue (nullptr when none).
    const VariableInfo* CurrentVariableInfo() const { return at(current_); }
    void clear();

    // The label of a numeric value (the last matching line), or the value itself.
    std::string ValueToLabel(std::string_view value, std::string_view varName) const;
    // The value of a label, as the shortest real text, or the label itself
    // (also for a variable that is not in the list).
    std::string LabelToValue(std::string_view labelText, std::string_view varName) const;
    // The variable's labels alone, in file order; empty for an unknown variable.
    std::vector<std::string> ValueLabels(std::string_view varName) const;

    // Whether `x` is missing for the record at `index`. An index out of range
    // has no missing values but the system-wide ones; a missing-value text that
    // is not a number is ignored.
    bool IsMissingValue(int index, double x);
    // Whether every crosstab variable of the current record holds a present,
    // non-missing value. Variables are found by name; a value that is not a
    // number is present unless it equals one of the variable's missing-value
    // texts; a value of 30 characters or more is present.
    bool CaseIsComplete(const RecordFields& record, const std::vector<std::string>& crosstabVariables);

private:
    std::vector<std::string> strLines_;                     // variable lines (the header dropped)
    std::unordered_map<std::string, std::size_t> strIndex_; // name -> first variable line
    std::vector<std::string> vlbLines_;
    std::unordered_map<std::string, std::size_t> vlbIndex_; // header name -> first header line
    std::vector<VariableInfo> records_;
    int current_ = -1;
};

// The crosstab variables among the entries of the `CrossWith` list: from its
// third entry on, less its last entry when several text fields are analysed.
std::vector<std::string> crosstabVariables(const std::vector<std::string>& crossWithItems, int textFieldCount);

// Command line (table, text fields, "/", variables; without the program name):
// the 1-based position of the first crosstab variable. The last "/" at
// position 3 or later ends the text fields; without one every parameter from
// the second on is a text field.
int TextFieldParamEnd(const std::vector<std::string>& params);
inline int TextFieldCount(const std::vector<std::string>& params) { return TextFieldParamEnd(params) - 3; }

// A ".STR" variable line as the export writes it: counts (field 5 = 0) or
// percentages (field 5 = 2).
std::string strVariableLine(std::string_view name, std::string_view label, bool percentages);

// A real as the shortest general text (at most 15 significant digits, no
// trailing zeros): 1 gives "1", 0.5 "0.5", 1E20 "1E20".
std::string realToText(double value);

} // namespace engine
