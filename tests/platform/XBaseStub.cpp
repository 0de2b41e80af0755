// Temporary stand-in for the expression evaluator: just the forms the table
// tests use. Removed when the evaluator is merged.
#include "platform/XBaseExpr.h"

#include <functional>

namespace platform::xbase {
namespace {

// Strips only space characters from both ends, so tabs stay, and an input made only of spaces
// gives an empty view.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Wraps a closure the parser builds once: resultType reports the type fixed at parse time, and
// evaluate runs the closure on each record.
class Stub final : public Expression {
public:
    Stub(std::string_view text, ValueType type, std::function<Value(const RecordView&)> fn) : type_(type), fn_(std::move(fn))
    {
        text_ = std::string(text);
    }
    ValueType resultType() const override { return type_; }
    Value evaluate(const RecordView& r) const override { return fn_(r); }

private:
    ValueType type_;
    std::function<Value(const RecordView&)> fn_;
};

using Fn = std::function<Value(const RecordView&)>;

// Parses one operand into a closure and its result type. The forms are tried in a fixed order: the
// two function calls, a leading ! that negates the atom after it, a text wrapped in parentheses, a
// single-quoted string, a number starting with a digit or minus, and last a field name looked up
// in the catalog. It returns false only when that field lookup fails, directly or inside a nested
// atom.
bool atom(std::string_view t, const FieldCatalog& fields, Fn& fn, ValueType& type)
{
    t = trimmed(t);
    if (t == "RECNO()") { fn = [](const RecordView& r) { return Value::ofNumber(double(r.recNo())); }; type = ValueType::Number; return true; }
    if (t == "DELETED()") { fn = [](const RecordView& r) { return Value::ofLogical(r.deleted()); }; type = ValueType::Logical; return true; }
    if (!t.empty() && (t[0] == '!')) {
        Fn inner; ValueType it;
        if (!atom(t.substr(1), fields, inner, it)) return false;
        // The negation reads the inner value's logical member whatever its type, and the result is
        // always Logical.
        fn = [inner](const RecordView& r) { return Value::ofLogical(!inner(r).logical); };
        type = ValueType::Logical;
        return true;
    }
    // Only parentheses that open and close the whole text are removed, and the inside is parsed as
    // another atom rather than as a full expression.
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') return atom(t.substr(1, t.size() - 2), fields, fn, type);
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
        // The quotes are dropped and the text is captured by value, so 'Ann' always yields the
        // string Ann.
        std::string s(t.substr(1, t.size() - 2));
        fn = [s](const RecordView&) { return Value::ofString(s); };
        type = ValueType::String;
        return true;
    }
    if (!t.empty() && (isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-')) {
        const double v = std::stod(std::string(t));
        fn = [v](const RecordView&) { return Value::ofNumber(v); };
        type = ValueType::Number;
        return true;
    }
    const int i = fields.fieldIndex(t);
    if (i < 0) return false;
    fn = [i](const RecordView& r) { return r.fieldValue(i); };
    // The result type is the field's type in the catalog.
    type = fields.field(i).type;
    return true;
}

// Parses a whole expression by trying three things in turn. It first splits at the first top-level
// .AND. (then at plain AND) and parses both halves recursively. Failing that, it splits at a
// comparison operator into two atoms. Otherwise it falls back to a single atom.
bool expr(std::string_view t, const FieldCatalog& fields, Fn& fn, ValueType& type)
{
    for (std::string_view andOp : {" .AND. ", " AND "}) {
        // depth counts open parentheses, so an AND inside them is never a split point. In (A AND
        // B) AND C only the second AND is at depth 0.
        int depth = 0;
        for (size_t k = 0; k + andOp.size() <= t.size(); ++k) {
            if (t[k] == '(') ++depth;
            if (t[k] == ')') --depth;
            if (depth == 0 && t.substr(k, andOp.size()) == andOp) {
                Fn a, b; ValueType ta, tb;
                if (!expr(t.substr(0, k), fields, a, ta) || !expr(t.substr(k + andOp.size()), fields, b, tb)) return false;
                // && short-circuits, so b is not evaluated for a record where a is false.
                fn = [a, b](const RecordView& r) { return Value::ofLogical(a(r).logical && b(r).logical); };
                type = ValueType::Logical;
                return true;
            }
        }
    }
    // The two-character operators are tried first, so A>=1 splits at >= and not at = with A> on
    // its left.
    for (std::string_view op : {">=", "<=", "<>", "=", ">", "<"}) {
        const size_t k = t.find(op);
        // When a parenthesis opens before the operator, this operator is skipped, so a
        // parenthesised operand is not cut open at it.
        if (k == std::string_view::npos || t.find('(') < k) continue;
        Fn a, b; ValueType ta, tb;
        if (!atom(t.substr(0, k), fields, a, ta) || !atom(t.substr(k + op.size()), fields, b, tb)) return false;
        const std::string o(op);
        fn = [a, b, o](const RecordView& r) {
            const Value x = a(r), y = b(r);
            int c = 0;
            // The left operand's type picks the ordering. Strings are compared after trimming
            // spaces, so 'Ann ' equals 'Ann'; anything else is compared as a number.
            if (x.type == ValueType::String) {
                std::string xs(trimmed(x.text)), ys(trimmed(y.text));
                c = xs < ys ? -1 : xs > ys;
            } else {
                c = x.number < y.number ? -1 : x.number > y.number;
            }
            // c is -1, 0 or 1. For 3 <= 5, c is -1 and <= yields true; the final else branch
            // serves >=.
            bool res = o == "=" ? c == 0 : o == "<>" ? c != 0 : o == "<" ? c < 0 : o == ">" ? c > 0 : o == "<=" ? c <= 0 : c >= 0;
            return Value::ofLogical(res);
        };
        type = ValueType::Logical;
        return true;
    }
    return atom(t, fields, fn, type);
}

} // namespace

// Trims the text for parsing but stores it untrimmed in the Stub. Any failure reports the fixed
// message at position 0 and returns null.
std::unique_ptr<Expression> Expression::parse(std::string_view text, const FieldCatalog& fields, ParseError* error)
{
    Fn fn;
    ValueType type;
    if (!expr(trimmed(text), fields, fn, type)) {
        if (error) *error = {"Invalid expression", 0};
        return nullptr;
    }
    return std::make_unique<Stub>(text, type, fn);
}

bool Expression::test(const RecordView& record) const
{
    const Value v = evaluate(record);
    // Only a Logical true passes; a Number or String result never does.
    return v.type == ValueType::Logical && v.logical;
}

} // namespace platform::xbase
