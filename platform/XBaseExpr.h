#pragma once
// xBase expressions: index keys, index conditions and case filters.
// An expression is parsed once against a field catalogue and evaluated per
// record. Evaluation has no side effects: no macro expansion, no file or
// command functions. Nesting depth and text length are bounded.
//
// Language: fields (by name, any case), numbers (123, 1.5, .5), strings
// ('..', "..", [..]), dates ({^2024-03-01}, {} for the empty date), logicals
// (.T. .F. .Y. .N.); + - * / % ^ ** and unary minus; = == <> # != < <= > >= $;
// .NOT. ! .AND. .OR. and NOT AND OR without dots; parentheses; the functions
// ABS ALLTRIM ASC AT CHR CTOD DATE DAY DELETED DESCEND DTOC DTOS EMPTY IF IIF
// INT LEFT LEN LOWER LTRIM MAX MIN MOD MONTH ORDER PADC PADL PADR RAT RECCOUNT
// RECNO REPLICATE RIGHT ROUND RTRIM SPACE STOD STR STRZERO SUBSTR TIME
// TRANSFORM TRIM UPPER VAL YEAR (a name may be cut to four letters or more).
//
// Semantics worth knowing:
// - Strings compare byte by byte, case-sensitively. "=", "<>" and the
//   orderings compare as SET EXACT OFF does: trailing blanks of the right
//   operand are ignored and the left one is compared on the length of the
//   right one ("Smith   " = "Sm" is true, anything = "" is true). "==" is an
//   exact comparison of the two strings.
// - String positions and lengths (LEN, SUBSTR, AT, PADL, ...) count characters.
// - A character field shorter than its width is padded with blanks, as stored.
// - A blank field reads as the empty value of its type: 0, "", .F. or the
//   empty date; so a blank numeric field is 0 and EMPTY() is true for it.
// - Division or modulo by zero gives 0; arithmetic on an empty date keeps it
//   empty.
// - Dates are American with the century: DTOC gives "MM/DD/YYYY"; CTOD reads
//   that form, "MM/DD/YY" (years below 50 are 20xx) and "YYYY-MM-DD".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xbase {

inline constexpr int kMaxExpressionLength = 4000; // characters
inline constexpr int kMaxNestingDepth = 100;

enum class ValueType { Null, Number, String, Logical, Date };

struct Value {
    ValueType type = ValueType::Null;
    double number = 0; // Number; Date as a Julian day number (0 for an empty date)
    std::string text;  // String (UTF-8)
    bool logical = false;

    static Value ofNumber(double d)
    {
        Value v;
        v.type = ValueType::Number;
        v.number = d;
        return v;
    }
    static Value ofString(std::string s)
    {
        Value v;
        v.type = ValueType::String;
        v.text = std::move(s);
        return v;
    }
    static Value ofLogical(bool b)
    {
        Value v;
        v.type = ValueType::Logical;
        v.logical = b;
        return v;
    }
    static Value ofDate(double julianDay)
    {
        Value v;
        v.type = ValueType::Date;
        v.number = julianDay;
        return v;
    }
};

// Total order for index keys: Null first, then by type (Number, String,
// Logical, Date); strings byte by byte (exact, like "=="), numbers and dates by
// value, .F. before .T. Returns <0, 0 or >0.
int compareValues(const Value& a, const Value& b);

// Dates. A Julian day number of 0 is the empty date.
// Julian day number of a Gregorian date (years 1-9999), 0 when not a valid date.
double julianDay(int year, int month, int day);
// Year, month and day of a Julian day number; false for the empty date.
bool calendarDate(double julianDay, int& year, int& month, int& day);
// "YYYYMMDD" (how DBF tables store dates); 8 blanks for the empty date.
std::string dateToDtos(double julianDay);
// Reads "YYYYMMDD"; 0 (the empty date) when blank or not a valid date.
double dateFromDtos(std::string_view text);

// What a table tells the parser about its fields.
struct FieldInfo {
    std::string name;                   // upper case, as stored in the table
    ValueType type = ValueType::String; // Null (no usable type) is read as String
    int width = 0;                      // display width (character and numeric fields); 0 for memos
    int decimals = 0;
};

class FieldCatalog {
public:
    virtual ~FieldCatalog() = default;
    // Index of the field named `name` (compared without regard to case), or -1.
    virtual int fieldIndex(std::string_view name) const = 0;
    virtual const FieldInfo& field(int index) const = 0;
};

// The current record, as the evaluator sees it.
class RecordView {
public:
    virtual ~RecordView() = default;
    virtual Value fieldValue(int index) const = 0;
    virtual std::int64_t recNo() const = 0; // 1-based physical record number
    virtual bool deleted() const = 0;
    virtual std::int64_t recCount() const = 0;
    // Tag name of the controlling index, for ORDER(); empty for none.
    virtual std::string orderName() const { return {}; }
};

struct ParseError {
    std::string message; // a short English sentence, e.g. "Invalid expression"
    int position = 0;    // byte offset in the text

    // The message with the character position (1-based) for a message box.
    std::string describe(std::string_view text) const;
};

class Expression {
public:
    // Parses `text`; on failure returns nullptr and fills `error`.
    static std::unique_ptr<Expression> parse(std::string_view text, const FieldCatalog& fields,
                                             ParseError* error = nullptr);
    // As parse, and the result must be logical (an index or filter condition);
    // otherwise the error is "Invalid expression".
    static std::unique_ptr<Expression> parseCondition(std::string_view text, const FieldCatalog& fields,
                                                      ParseError* error = nullptr);
    virtual ~Expression() = default;
    virtual ValueType resultType() const = 0;
    virtual Value evaluate(const RecordView& record) const = 0;
    // For a logical expression: its value; a Null result counts as false.
    bool test(const RecordView& record) const { return testRecord(record); }
    const std::string& text() const { return text_; }

protected:
    virtual bool testRecord(const RecordView& record) const;

    std::string text_;
};

} // namespace platform::xbase
