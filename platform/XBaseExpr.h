#pragma once
// xBase expressions: index keys, index conditions and case filters.
// An expression is parsed once against a field catalogue and evaluated per
// record. Evaluation has no side effects: no macro expansion, no file or
// command functions. Nesting depth and text length are bounded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xbase {

enum class ValueType { Null, Number, String, Logical, Date };

struct Value {
    ValueType type = ValueType::Null;
    double number = 0;   // Number; Date as a Julian day number (0 for an empty date)
    std::string text;    // String (UTF-8)
    bool logical = false;

    static Value ofNumber(double d) { Value v; v.type = ValueType::Number; v.number = d; return v; }
    static Value ofString(std::string s) { Value v; v.type = ValueType::String; v.text = std::move(s); return v; }
    static Value ofLogical(bool b) { Value v; v.type = ValueType::Logical; v.logical = b; return v; }
    static Value ofDate(double julianDay) { Value v; v.type = ValueType::Date; v.number = julianDay; return v; }
};

// What a table tells the parser about its fields.
struct FieldInfo {
    std::string name;   // upper case, as stored in the table
    ValueType type = ValueType::String;
    int width = 0;      // display width (character and numeric fields)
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
    virtual std::int64_t recNo() const = 0;    // 1-based physical record number
    virtual bool deleted() const = 0;
    virtual std::int64_t recCount() const = 0;
};

struct ParseError {
    std::string message; // a short English sentence, e.g. "Invalid expression"
    int position = 0;    // byte offset in the text
};

class Expression {
public:
    // Parses `text`; on failure returns nullptr and fills `error`.
    static std::unique_ptr<Expression> parse(std::string_view text, const FieldCatalog& fields,
                                             ParseError* error = nullptr);
    virtual ~Expression() = default;
    virtual ValueType resultType() const = 0;
    virtual Value evaluate(const RecordView& record) const = 0;
    // For a logical expression: its value; a Null result counts as false.
    bool test(const RecordView& record) const;
    const std::string& text() const { return text_; }

protected:
    std::string text_;
};

} // namespace platform::xbase
