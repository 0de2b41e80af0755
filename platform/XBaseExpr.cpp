/*
 * Compiles an xBase expression into a tree of typed nodes and evaluates that tree against records.
 * The Lexer turns the text into tokens ending in an End token; the Parser descends by precedence,
 * checks operand types while building and picks the node class from those types, so a node's type
 * is fixed when it is made and evaluation calls only the matching accessor. Errors travel as a
 * thrown Failure holding a byte position, which Expression::parse turns into a ParseError. Node
 * depth and parser recursion are both bounded by kMaxNestingDepth.
 */
#include "platform/XBaseExpr.h"

#include "platform/XBaseNodes.h"
#include "platform/XBaseText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

namespace platform::xbase {

namespace detail {

Value Node::value(const RecordView& record) const
{
    // The node's own type picks the accessor; dates travel as numbers, and a Null node gives a
    // default Value.
    switch (type_) {
    case ValueType::Number: return Value::ofNumber(number(record));
    case ValueType::Date: return Value::ofDate(number(record));
    case ValueType::String: return Value::ofString(string(record));
    case ValueType::Logical: return Value::ofLogical(logical(record));
    case ValueType::Null: break;
    }
    return {};
}

} // namespace detail

namespace {

using namespace detail;

// ---------------------------------------------------------------- tokens

enum class Tok {
    End,
    Number,
    String,
    Date,
    Logical,
    Name,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Contains,
    And,
    Or,
    Not
};

struct Token {
    Tok kind = Tok::End;
    // A byte offset into the text; ParseError::describe turns it into a character position.
    int position = 0;
    std::string text; // the name, the string literal or the operator as written
    double number = 0;
    bool logical = false;
};

// Thrown inside the parser only; Expression::parse turns it into a ParseError.
struct Failure {
    std::string message;
    int position;
};

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Lexer {
public:
    explicit Lexer(std::string_view text) : s_(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        for (;;) {
            while (i_ < s_.size() && std::string_view(" \t\r\n").find(s_[i_]) != std::string_view::npos) ++i_;
            Token t = next();
            const bool end = t.kind == Tok::End;
            tokens.push_back(std::move(t));
            // The list always ends with exactly one End token, which the parser's take relies on
            // to never run past the end.
            if (end) return tokens;
        }
    }

private:
    [[noreturn]] void fail(std::string message, std::size_t at) const
    {
        throw Failure{std::move(message), static_cast<int>(at)};
    }

    Token make(Tok kind, std::size_t start, std::size_t length)
    {
        // Moves the read position past the token; text keeps the raw slice.
        i_ = start + length;
        Token t;
        t.kind = kind;
        t.position = static_cast<int>(start);
        t.text = std::string(s_.substr(start, length));
        return t;
    }

    // AND, OR and NOT with or without dots.
    static Tok wordOperator(std::string_view word, Tok otherwise)
    {
        const std::string upper = toUpper(word);
        // Case-insensitive, so "and", "And" and "AND" all become Tok::And.
        return upper == "AND" ? Tok::And : upper == "OR" ? Tok::Or : upper == "NOT" ? Tok::Not : otherwise;
    }

    bool at(std::string_view op) const { return s_.substr(i_, op.size()) == op; }

    Token next()
    {
        const std::size_t start = i_;
        if (i_ >= s_.size()) return make(Tok::End, start, 0);
        const char c = s_[i_];
        // A point followed by a digit starts a number, so ".5" is a number while ".T." goes to
        // dotted.
        if (isDigit(c) || (c == '.' && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) return number();
        if (isLetter(c)) return name();
        if (c == '.') return dotted();
        if (c == '\'' || c == '"' || c == '[') return string(c == '[' ? ']' : c);
        if (c == '{') return date();
        // Two-character operators come before their one-character prefixes, so "<=" is not read as
        // "<" then "=", and "**" is not read as two "*".
        static constexpr std::pair<std::string_view, Tok> kOperators[] = {
            {"**", Tok::Power},   {"==", Tok::ExactEq}, {"<>", Tok::Ne},   {"!=", Tok::Ne},    {"<=", Tok::Le},
            {">=", Tok::Ge},      {"=", Tok::Eq},       {"#", Tok::Ne},    {"<", Tok::Lt},     {">", Tok::Gt},
            {"$", Tok::Contains}, {"+", Tok::Plus},     {"-", Tok::Minus}, {"*", Tok::Star},   {"/", Tok::Slash},
            {"%", Tok::Percent},  {"^", Tok::Power},    {"!", Tok::Not},   {"(", Tok::LParen}, {")", Tok::RParen},
            {",", Tok::Comma},
        };
        for (const auto& [op, kind] : kOperators)
            if (at(op)) return make(kind, start, op.size());
        if (c == '&') fail("Macro substitution (&) is not allowed", start);
        fail("Invalid character '" +
                 std::string(s_.substr(start, std::max<std::size_t>(byteOffset(s_.substr(start), 1), 1))) + "'",
             start);
    }

    Token number()
    {
        const std::size_t start = i_;
        std::size_t j = i_;
        while (j < s_.size() && isDigit(s_[j])) ++j;
        // "1.5" and "1." are numbers; in "1.AND." the point starts the operator.
        if (j < s_.size() && s_[j] == '.' && !(j + 1 < s_.size() && isLetter(s_[j + 1])))
            for (++j; j < s_.size() && isDigit(s_[j]); ++j) {}
        Token t = make(Tok::Number, start, j - start);
        // Parses the consumed digits as fixed notation; a value that does not fit fails at the
        // number's start.
        if (std::from_chars(s_.data() + start, s_.data() + j, t.number, std::chars_format::fixed).ec != std::errc())
            fail("Number out of range", start);
        return t;
    }

    Token name()
    {
        const std::size_t start = i_;
        std::size_t j = i_;
        while (j < s_.size() && (isLetter(s_[j]) || isDigit(s_[j]))) ++j;
        Token t = make(Tok::Name, start, j - start);
        // AND, OR and NOT become operators here, so a field with one of those names cannot be
        // reached by name.
        t.kind = wordOperator(t.text, Tok::Name);
        return t;
    }

    Token dotted() // .AND. .OR. .NOT. .T. .F. .Y. .N.
    {
        const std::size_t start = i_;
        std::size_t j = start + 1;
        while (j < s_.size() && isLetter(s_[j])) ++j;
        // Needs at least one letter and a closing point; ".5" never gets here and "." alone fails.
        if (j == start + 1 || j >= s_.size() || s_[j] != '.') fail("Invalid character '.'", start);
        Token t = make(Tok::Logical, start, j + 1 - start);
        const std::string word = toUpper(s_.substr(start + 1, j - start - 1));
        t.kind = wordOperator(word, Tok::Logical);
        if (t.kind != Tok::Logical) return t;
        // T and Y are true, F and N false, in any case; any other word such as ".X." is rejected.
        if (word == "T" || word == "Y") t.logical = true;
        else if (word != "F" && word != "N") fail("Unknown operator " + t.text, start);
        return t;
    }

    Token string(char close)
    {
        const std::size_t start = i_;
        // No escapes: the string ends at the first closing character, the same quote or "]" for
        // "[", and text keeps only what lies between.
        const std::size_t end = s_.find(close, start + 1);
        if (end == std::string_view::npos) fail("Unterminated string", start);
        Token t = make(Tok::String, start, end + 1 - start);
        t.text = std::string(s_.substr(start + 1, end - start - 1));
        return t;
    }

    Token date() // {^2024-03-01}, {03/01/2024}, {} (empty)
    {
        const std::size_t start = i_;
        const std::size_t end = s_.find('}', start + 1);
        if (end == std::string_view::npos) fail("Unterminated date", start);
        Token t = make(Tok::Date, start, end + 1 - start);
        std::string_view inside = trimLeft(trimRight(s_.substr(start + 1, end - start - 1)));
        // Empty braces leave number at 0, the empty date.
        if (inside.empty()) return t;
        const bool strict = inside[0] == '^';
        if (strict) inside.remove_prefix(1);
        t.number = dateFromText(inside);
        // A zero result counts as invalid; with "^" the first separator must sit at index 4, so
        // "^2024-03-01" passes and "^03/01/2024" fails.
        if (t.number == 0 || (strict && inside.find_first_of("/-.") != 4))
            fail("Invalid date " + std::string(s_.substr(start, end + 1 - start)), start);
        return t;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// ---------------------------------------------------------------- nodes

int deepest(std::initializer_list<const Node*> children)
{
    // One more than the deepest child, so a leaf has depth 0 as the base Node sets it and each
    // operator adds one.
    int d = 0;
    for (const Node* c : children) d = std::max(d, c->depth());
    return d + 1;
}

class ConstantNode final : public Node {
public:
    explicit ConstantNode(Value v) : Node(v.type), v_(std::move(v)) {}
    double number(const RecordView&) const override { return v_.number; }
    bool logical(const RecordView&) const override { return v_.logical; }
    std::string string(const RecordView&) const override { return v_.text; }

private:
    Value v_;
};

// A blank field reads as the empty value of its type; a character field is
// padded to its width as it is stored.
class FieldNode final : public Node {
public:
    // A field of Null type is read as a string; only strings keep a width, and a negative width
    // counts as 0.
    FieldNode(int index, const FieldInfo& info)
        : Node(info.type == ValueType::Null ? ValueType::String : info.type), index_(index),
          width_(type() == ValueType::String ? static_cast<std::size_t>(std::max(info.width, 0)) : 0)
    {
    }

    double number(const RecordView& r) const override
    {
        const Value v = r.fieldValue(index_);
        switch (v.type) {
        case ValueType::Number:
        case ValueType::Date: return v.number;
        case ValueType::Logical: return v.logical ? 1 : 0;
        case ValueType::String:
            // A date field read from text tries dateFromDtos first and falls back to dateFromText
            // when that gives 0.
            if (type() == ValueType::Date) {
                const double d = dateFromDtos(v.text);
                return d != 0 ? d : dateFromText(v.text);
            }
            return parseNumber(v.text);
        case ValueType::Null: break;
        }
        return 0;
    }

    bool logical(const RecordView& r) const override
    {
        const Value v = r.fieldValue(index_);
        switch (v.type) {
        case ValueType::Logical: return v.logical;
        case ValueType::Number: return v.number != 0;
        case ValueType::String:
            // Only text starting with T, t, Y or y is true.
            return !v.text.empty() && std::string_view("TtYy").find(v.text[0]) != std::string_view::npos;
        default: return false;
        }
    }

    std::string string(const RecordView& r) const override
    {
        Value v = r.fieldValue(index_);
        std::string s;
        switch (v.type) {
        case ValueType::String: s = std::move(v.text); break;
        case ValueType::Number: s = plainNumber(v.number); break;
        case ValueType::Date: s = dateToDtos(v.number); break;
        case ValueType::Logical: s = v.logical ? "T" : "F"; break;
        case ValueType::Null: break;
        }
        // Pads with blanks until charCount reaches the width; longer text is never cut.
        if (s.size() < width_) {
            const std::size_t length = charCount(s);
            if (length < width_) s.append(width_ - length, ' ');
        }
        return s;
    }

private:
    int index_;
    std::size_t width_;
};

class NegateNode final : public Node {
public:
    explicit NegateNode(NodePtr operand) : Node(ValueType::Number), a_(std::move(operand))
    {
        setDepth(deepest({a_.get()}));
    }
    double number(const RecordView& r) const override { return -a_->number(r); }

private:
    NodePtr a_;
};

class ArithmeticNode final : public Node {
public:
    ArithmeticNode(Tok op, NodePtr a, NodePtr b) : Node(ValueType::Number), op_(op), a_(std::move(a)), b_(std::move(b))
    {
        setDepth(deepest({a_.get(), b_.get()}));
    }

    double number(const RecordView& r) const override
    {
        const double x = a_->number(r);
        const double y = b_->number(r);
        switch (op_) {
        case Tok::Plus: return x + y;
        case Tok::Minus: return x - y;
        case Tok::Star: return x * y;
        // Division by zero gives 0 rather than infinity or NaN.
        case Tok::Slash: return y == 0 ? 0 : x / y;
        // Floored modulo takes the sign of the divisor: -7 % 3 is -7 - 3 * floor(-2.33) = -7 + 9 =
        // 2.
        case Tok::Percent: return y == 0 ? 0 : x - y * std::floor(x / y);
        default: {
            // Only Power reaches here; a NaN such as (-8) ^ 0.5 becomes 0.
            const double p = std::pow(x, y);
            return std::isnan(p) ? 0 : p;
        }
        }
    }

private:
    Tok op_;
    NodePtr a_, b_;
};

// date + days, days + date, date - days; the empty date stays empty.
class DateShiftNode final : public Node {
public:
    DateShiftNode(NodePtr date, NodePtr days, double sign)
        : Node(ValueType::Date), date_(std::move(date)), days_(std::move(days)), sign_(sign)
    {
        setDepth(deepest({date_.get(), days_.get()}));
    }

    double number(const RecordView& r) const override
    {
        const double d = date_->number(r);
        // Days are truncated toward zero, so adding 2.9 adds 2.
        const double n = std::trunc(days_->number(r));
        return d == 0 ? 0 : d + sign_ * n;
    }

private:
    NodePtr date_, days_;
    double sign_;
};

// date - date in days; 0 when either is empty.
class DateDifferenceNode final : public Node {
public:
    DateDifferenceNode(NodePtr a, NodePtr b) : Node(ValueType::Number), a_(std::move(a)), b_(std::move(b))
    {
        setDepth(deepest({a_.get(), b_.get()}));
    }

    double number(const RecordView& r) const override
    {
        const double x = a_->number(r);
        const double y = b_->number(r);
        return x == 0 || y == 0 ? 0 : x - y;
    }

private:
    NodePtr a_, b_;
};

// "+" joins two strings; "-" joins them with the trailing blanks of the
// first moved to the end.
class ConcatNode final : public Node {
public:
    ConcatNode(bool moveBlanks, NodePtr a, NodePtr b)
        : Node(ValueType::String), moveBlanks_(moveBlanks), a_(std::move(a)), b_(std::move(b))
    {
        setDepth(deepest({a_.get(), b_.get()}));
    }

    std::string string(const RecordView& r) const override
    {
        std::string s = a_->string(r);
        // For "-", "ab  " - "cd" gives "abcd  ": the two trailing blanks are removed first and
        // appended after the second string.
        const std::size_t blanks = moveBlanks_ ? s.size() - trimRight(s).size() : 0;
        s.resize(s.size() - blanks);
        appendCapped(s, b_->string(r));
        appendCapped(s, std::string(blanks, ' '));
        return s;
    }

private:
    bool moveBlanks_;
    NodePtr a_, b_;
};

class CompareNode final : public Node {
public:
    CompareNode(Tok op, NodePtr a, NodePtr b)
        : Node(ValueType::Logical), op_(op), operands_(a->type()), a_(std::move(a)), b_(std::move(b))
    {
        setDepth(deepest({a_.get(), b_.get()}));
    }

    bool logical(const RecordView& r) const override
    {
        int c = 0;
        switch (operands_) {
        case ValueType::String: {
            const std::string x = a_->string(r);
            const std::string y = b_->string(r);
            // Only == compares strings byte for byte; the other string comparisons go through
            // compareOff.
            if (op_ == Tok::ExactEq) return x == y;
            c = compareOff(x, y);
            break;
        }
        case ValueType::Logical: c = static_cast<int>(a_->logical(r)) - static_cast<int>(b_->logical(r)); break;
        default: {
            const double x = a_->number(r);
            const double y = b_->number(r);
            // Numbers and dates compare numerically; for logicals false sorts before true.
            c = x < y ? -1 : (y < x ? 1 : 0);
            break;
        }
        }
        switch (op_) {
        case Tok::Ne: return c != 0;
        case Tok::Lt: return c < 0;
        case Tok::Le: return c <= 0;
        case Tok::Gt: return c > 0;
        case Tok::Ge: return c >= 0;
        // Eq and ExactEq both land here for non-string operands.
        default: return c == 0;
        }
    }

private:
    Tok op_;
    ValueType operands_;
    NodePtr a_, b_;
};

// a $ b: a occurs in b (an empty a occurs nowhere).
class ContainsNode final : public Node {
public:
    ContainsNode(NodePtr a, NodePtr b) : Node(ValueType::Logical), a_(std::move(a)), b_(std::move(b))
    {
        setDepth(deepest({a_.get(), b_.get()}));
    }

    bool logical(const RecordView& r) const override
    {
        const std::string needle = a_->string(r);
        return !needle.empty() && b_->string(r).find(needle) != std::string::npos;
    }

private:
    NodePtr a_, b_;
};

class NotNode final : public Node {
public:
    explicit NotNode(NodePtr a) : Node(ValueType::Logical), a_(std::move(a)) { setDepth(deepest({a_.get()})); }
    bool logical(const RecordView& r) const override { return !a_->logical(r); }

private:
    NodePtr a_;
};

// A run of AND (or of OR), evaluated left to right until the outcome is settled.
class JunctionNode final : public Node {
public:
    JunctionNode(bool isAnd, std::vector<NodePtr> terms)
        : Node(ValueType::Logical), isAnd_(isAnd), terms_(std::move(terms))
    {
        int d = 0;
        for (const auto& t : terms_) d = std::max(d, t->depth());
        setDepth(d + 1);
    }

    bool logical(const RecordView& r) const override
    {
        for (const auto& t : terms_)
            if (t->logical(r) != isAnd_) return !isAnd_;
        return isAnd_;
    }

private:
    bool isAnd_;
    std::vector<NodePtr> terms_;
};

// ---------------------------------------------------------------- parser

bool isComparison(Tok k)
{
    switch (k) {
    case Tok::Eq:
    case Tok::ExactEq:
    case Tok::Ne:
    case Tok::Lt:
    case Tok::Le:
    case Tok::Gt:
    case Tok::Ge:
    case Tok::Contains: return true;
    default: return false;
    }
}

// Precedence, lowest first: OR; AND; NOT; comparisons and $; + -; * / %;
// ^ **; unary minus and plus.
class Parser {
public:
    Parser(std::string_view text, const FieldCatalog& fields) : fields_(fields)
    {
        // The length is counted in characters before lexing; the error points at the byte where
        // the limit is reached.
        if (charCount(text) > static_cast<std::size_t>(kMaxExpressionLength))
            throw Failure{"Expression too long: at most " + std::to_string(kMaxExpressionLength) + " characters",
                          static_cast<int>(byteOffset(text, kMaxExpressionLength))};
        tokens_ = Lexer(text).run();
    }

    NodePtr parse()
    {
        NodePtr root = parseOr();
        const Token& t = peek();
        // parseOr stops at an unmatched ")", so a leftover one is reported as unbalanced.
        if (t.kind == Tok::RParen) fail("Unbalanced parenthesis", t);
        if (t.kind != Tok::End) fail("Operator expected", t);
        return root;
    }

private:
    // Bounds the recursion of the parser itself: one level per bracket,
    // function call and unary operator.
    class Nesting {
    public:
        Nesting(Parser& p, const Token& at) : p_(p)
        {
            // Throws before incrementing, so a rejected level never needs the destructor's
            // decrement.
            if (p_.nesting_ >= kMaxNestingDepth) p_.tooDeep(at);
            ++p_.nesting_;
        }
        ~Nesting() { --p_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    [[noreturn]] static void fail(std::string message, const Token& at)
    {
        throw Failure{std::move(message), at.position};
    }
    [[noreturn]] void tooDeep(const Token& at) const
    {
        fail("Expression nested too deeply: at most " + std::to_string(kMaxNestingDepth) + " levels", at);
    }

    const Token& peek() const { return tokens_[next_]; }
    // Never advances past the last token, End, so reading at the end keeps returning End.
    const Token& take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

    NodePtr checked(NodePtr node, const Token& at) const
    {
        // Also bounds chains that build depth without recursing, such as a+b+c+... built by a
        // loop.
        if (node->depth() > kMaxNestingDepth) tooDeep(at);
        return node;
    }

    [[noreturn]] static void mismatch(const Node& a, const Token& op, const Node& b)
    {
        fail("Type mismatch: " + std::string(typeName(a.type())) + " " + op.text + " " +
                 std::string(typeName(b.type())),
             op);
    }

    static void requireLogical(const Node& n, const Token& op, std::string_view what)
    {
        if (n.type() != ValueType::Logical) fail("Type mismatch: " + std::string(what) + " needs logical operands", op);
    }

    NodePtr parseOr() { return parseJunction(false); }

    NodePtr parseJunction(bool isAnd)
    {
        const Tok op = isAnd ? Tok::And : Tok::Or;
        // OR terms are AND runs and AND terms are NOT expressions; each run of one operator
        // becomes one flat node, adding one level of depth however long it is.
        NodePtr left = isAnd ? parseNot() : parseJunction(true);
        if (peek().kind != op) return left;
        std::vector<NodePtr> terms;
        // Errors about a term point at the operator just before it.
        const Token* opToken = &peek();
        requireLogical(*left, *opToken, isAnd ? "AND" : "OR");
        terms.push_back(std::move(left));
        while (peek().kind == op) {
            opToken = &take();
            NodePtr term = isAnd ? parseNot() : parseJunction(true);
            requireLogical(*term, *opToken, isAnd ? "AND" : "OR");
            terms.push_back(std::move(term));
        }
        return checked(std::make_unique<JunctionNode>(isAnd, std::move(terms)), *opToken);
    }

    NodePtr parseNot()
    {
        // NOT here binds looser than comparisons, so "NOT a = b" negates the whole comparison.
        if (peek().kind != Tok::Not) return parseComparison();
        const Token& op = take();
        Nesting nesting(*this, op);
        NodePtr operand = parseNot();
        requireLogical(*operand, op, "NOT");
        return checked(std::make_unique<NotNode>(std::move(operand)), op);
    }

    NodePtr parseComparison()
    {
        NodePtr left = parseSum();
        while (isComparison(peek().kind)) {
            const Token& op = take();
            NodePtr right = parseSum();
            // Both sides must share a type; since a comparison yields a logical, "a < b < c" fails
            // unless c is logical. $ also requires strings.
            if (left->type() != right->type() || (op.kind == Tok::Contains && left->type() != ValueType::String))
                mismatch(*left, op, *right);
            if (op.kind == Tok::Contains)
                left = checked(std::make_unique<ContainsNode>(std::move(left), std::move(right)), op);
            else left = checked(std::make_unique<CompareNode>(op.kind, std::move(left), std::move(right)), op);
        }
        return left;
    }

    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            const Token& op = take();
            NodePtr right = parseProduct();
            left = checked(additive(op, std::move(left), std::move(right)), op);
        }
        return left;
    }

    static NodePtr additive(const Token& op, NodePtr a, NodePtr b)
    {
        const bool plus = op.kind == Tok::Plus;
        const ValueType x = a->type();
        const ValueType y = b->type();
        using enum ValueType;
        // Type table: number +- number is arithmetic, string +- string concatenates, date +-
        // number and number + date shift a date, date - date counts days; any other pair, such as
        // number - date, is a mismatch.
        if (x == Number && y == Number) return std::make_unique<ArithmeticNode>(op.kind, std::move(a), std::move(b));
        if (x == String && y == String) return std::make_unique<ConcatNode>(!plus, std::move(a), std::move(b));
        if (x == Date && y == Number)
            return std::make_unique<DateShiftNode>(std::move(a), std::move(b), plus ? 1.0 : -1.0);
        if (plus && x == Number && y == Date) return std::make_unique<DateShiftNode>(std::move(b), std::move(a), 1.0);
        if (!plus && x == Date && y == Date) return std::make_unique<DateDifferenceNode>(std::move(a), std::move(b));
        mismatch(*a, op, *b);
    }

    NodePtr parseProduct()
    {
        NodePtr left = parsePower();
        while (peek().kind == Tok::Star || peek().kind == Tok::Slash || peek().kind == Tok::Percent) {
            const Token& op = take();
            NodePtr right = parsePower();
            left = checked(numeric(op, std::move(left), std::move(right)), op);
        }
        return left;
    }

    NodePtr parsePower()
    {
        NodePtr left = parseUnary();
        // Left-associative: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
        while (peek().kind == Tok::Power) {
            const Token& op = take();
            NodePtr right = parseUnary();
            left = checked(numeric(op, std::move(left), std::move(right)), op);
        }
        return left;
    }

    static NodePtr numeric(const Token& op, NodePtr a, NodePtr b)
    {
        if (a->type() != ValueType::Number || b->type() != ValueType::Number) mismatch(*a, op, *b);
        return std::make_unique<ArithmeticNode>(op.kind, std::move(a), std::move(b));
    }

    NodePtr parseUnary()
    {
        const Token& op = peek();
        // NOT is also accepted in operand position, as in "l1 = !l2", where it binds tighter than
        // the comparison.
        if (op.kind != Tok::Minus && op.kind != Tok::Plus && op.kind != Tok::Not) return parsePrimary();
        take();
        Nesting nesting(*this, op);
        // Unary operators bind tighter than power: -2 ^ 2 is (-2) ^ 2 = 4.
        NodePtr operand = parseUnary();
        if (op.kind == Tok::Not) {
            requireLogical(*operand, op, "NOT");
            return checked(std::make_unique<NotNode>(std::move(operand)), op);
        }
        if (operand->type() != ValueType::Number) fail("Type mismatch: " + op.text + " needs a number", op);
        // Unary plus adds no node once the operand is known to be a number.
        if (op.kind == Tok::Plus) return operand;
        return checked(std::make_unique<NegateNode>(std::move(operand)), op);
    }

    NodePtr parsePrimary()
    {
        const Token& t = take();
        switch (t.kind) {
        case Tok::Number: return std::make_unique<ConstantNode>(Value::ofNumber(t.number));
        case Tok::String: return std::make_unique<ConstantNode>(Value::ofString(t.text));
        case Tok::Date: return std::make_unique<ConstantNode>(Value::ofDate(t.number));
        case Tok::Logical: return std::make_unique<ConstantNode>(Value::ofLogical(t.logical));
        case Tok::LParen: {
            Nesting nesting(*this, t);
            NodePtr inner = parseOr();
            if (peek().kind != Tok::RParen) fail("Missing closing parenthesis", peek());
            take();
            // The parentheses add no node, so they do not add depth; Nesting bounds only the
            // recursion.
            return inner;
        }
        // A name directly followed by "(" is a function call; otherwise it must be a field.
        case Tok::Name: return peek().kind == Tok::LParen ? call(t) : field(t);
        case Tok::End: fail("Incomplete expression", t);
        default: fail("Expression expected before " + t.text, t);
        }
    }

    NodePtr field(const Token& name) const
    {
        const int index = fields_.fieldIndex(name.text);
        if (index < 0) fail("Unknown field " + name.text, name);
        return std::make_unique<FieldNode>(index, fields_.field(index));
    }

    NodePtr call(const Token& name)
    {
        const FunctionSpec* function = findFunction(name.text);
        if (!function) fail("Unknown function " + name.text + "()", name);
        Nesting nesting(*this, name);
        take(); // (
        std::vector<NodePtr> arguments;
        // Remembers where each argument starts so an error that makeCall reports for one argument
        // points there.
        std::vector<const Token*> starts;
        if (peek().kind != Tok::RParen) {
            for (;;) {
                starts.push_back(&peek());
                arguments.push_back(parseOr());
                if (peek().kind != Tok::Comma) break;
                take();
            }
        }
        if (peek().kind != Tok::RParen) fail("Missing closing parenthesis", peek());
        take();
        CallError error;
        NodePtr node = makeCall(*function, std::move(arguments), error);
        // A negative argument index means the error is about the call as a whole, so it points at
        // the function name.
        if (!node) fail(error.message, error.argument >= 0 ? *starts[static_cast<std::size_t>(error.argument)] : name);
        return checked(std::move(node), name);
    }

    const FieldCatalog& fields_;
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
    int nesting_ = 0;
};

class ParsedExpression final : public Expression {
public:
    ParsedExpression(std::string_view text, NodePtr root) : root_(std::move(root)) { text_ = std::string(text); }
    ValueType resultType() const override { return root_->type(); }
    Value evaluate(const RecordView& record) const override { return root_->value(record); }

protected:
    bool testRecord(const RecordView& record) const override
    {
        // A root that is not logical tests false for every record.
        return root_->type() == ValueType::Logical && root_->logical(record);
    }

private:
    NodePtr root_;
};

} // namespace

int compareValues(const Value& a, const Value& b)
{
    // Values of different types order by the enum's numbers; equal types compare by content,
    // strings byte by byte.
    if (a.type != b.type) return static_cast<int>(a.type) < static_cast<int>(b.type) ? -1 : 1;
    switch (a.type) {
    case ValueType::Null: return 0;
    case ValueType::String: {
        const int c = std::string_view(a.text).compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case ValueType::Logical: return static_cast<int>(a.logical) - static_cast<int>(b.logical);
    case ValueType::Number:
    case ValueType::Date: return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    }
    return 0;
}

std::string ParseError::describe(std::string_view text) const
{
    // The position is clamped into the text and turned from a byte offset into a one-based
    // character count: position 0 reads "(position 1)".
    const auto upTo = text.substr(0, std::min<std::size_t>(std::max(position, 0), text.size()));
    return message + " (position " + std::to_string(detail::charCount(upTo) + 1) + ")";
}

std::unique_ptr<Expression> Expression::parse(std::string_view text, const FieldCatalog& fields, ParseError* error)
{
    // Only Failure is caught; the caller gets nullptr, and error is filled only when given.
    try {
        Parser parser(text, fields);
        return std::make_unique<ParsedExpression>(text, parser.parse());
    } catch (const Failure& failure) {
        if (error) *error = ParseError{failure.message, failure.position};
        return nullptr;
    }
}

std::unique_ptr<Expression> Expression::parseCondition(std::string_view text, const FieldCatalog& fields,
                                                       ParseError* error)
{
    auto expression = parse(text, fields, error);
    // A parse error is already in error; a well-formed expression that is not logical is rejected
    // at position 0.
    if (expression && expression->resultType() != ValueType::Logical) {
        if (error) *error = ParseError{"Invalid expression", 0};
        return nullptr;
    }
    return expression;
}

bool Expression::testRecord(const RecordView& record) const
{
    const Value v = evaluate(record);
    return v.type == ValueType::Logical && v.logical;
}

} // namespace platform::xbase
