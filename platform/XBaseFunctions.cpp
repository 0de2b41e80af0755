// The functions of xBase expressions: those the case filter dialog offers and
// the common core around them. None has a side effect: there is no macro
// expansion and no file, command or environment function.

#include "platform/TextCodec.h"
#include "platform/XBaseNodes.h"
#include "platform/XBaseText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace platform::xbase::detail {

namespace {

// Bundles one call's argument nodes with the current record. Each accessor evaluates its node anew
// on every call, so an argument read twice is evaluated twice. It holds references and must not
// outlive the call that built it.
struct Args {
    const std::vector<NodePtr>& nodes;
    const RecordView& record;

    std::size_t size() const { return nodes.size(); }
    double num(std::size_t i) const { return nodes[i]->number(record); }
    std::string str(std::size_t i) const { return nodes[i]->string(record); }
    bool log(std::size_t i) const { return nodes[i]->logical(record); }
    Value val(std::size_t i) const { return nodes[i]->value(record); }
    ValueType type(std::size_t i) const { return nodes[i]->type(); }
    // An argument that was left out yields `fallback`, as STR does for its optional width and
    // decimals.
    double numOr(std::size_t i, double fallback) const { return i < size() ? num(i) : fallback; }
};

// A count or a length from a number: negative and NaN give 0, huge ones are capped.
std::size_t toCount(double d)
{
    // The negated test also catches NaN, and sends everything below 1 to 0. Fractions are floored,
    // so 2.7 gives 2 and 0.5 gives 0. The cap is kMaxStringBytes.
    if (!(d >= 1)) return 0;
    return static_cast<std::size_t>(std::min(std::floor(d), static_cast<double>(kMaxStringBytes)));
}

// A width or a number of decimals within [lo, hi]; a result that is no
// number (infinity times zero) counts as 0.
int clampedInt(double d, int lo, int hi)
{
    // Clamps first, then the cast truncates toward zero: 2.9 with [0, 15] gives 2, and 20 gives
    // 15.
    if (std::isnan(d)) d = 0;
    return static_cast<int>(std::clamp(d, static_cast<double>(lo), static_cast<double>(hi)));
}

// Two overloads, so that both owned strings and views returned by the trim helpers can become a
// String value.
Value ofText(std::string s) { return Value::ofString(std::move(s)); }
Value ofText(std::string_view s) { return Value::ofString(std::string(s)); }

// The bytes of the first character, as byteOffset measures one character; empty for an empty
// string.
std::string firstChar(std::string_view s) { return std::string(s.substr(0, byteOffset(s, 1))); }

// PADL, PADC and PADR. The filler is the first character of the third argument, or a blank when it
// is missing or empty. A string at least as long as the width is cut to the width. PADC("ab", 5)
// has fill 3 and puts 1 blank before and 2 after, giving " ab  ". PADL puts all the fill before,
// PADR none.
Value pad(const Args& a, int where) // -1 left, 0 centre, 1 right
{
    const std::string s = a.str(0);
    const std::size_t width = toCount(a.num(1));
    std::string filler = a.size() > 2 ? firstChar(a.str(2)) : std::string(" ");
    if (filler.empty()) filler = " ";
    const std::size_t length = charCount(s);
    if (length >= width) return ofText(charSlice(s, 0, width));
    const std::size_t fill = width - length;
    const std::size_t before = where < 0 ? fill : (where == 0 ? fill / 2 : 0);
    std::string out = repeat(filler, static_cast<double>(before));
    appendCapped(out, s);
    appendCapped(out, repeat(filler, static_cast<double>(fill - before)));
    return ofText(std::move(out));
}

// AT and RAT return the position of the n-th occurrence (third argument, default 1), or 0 when
// there is none. An empty needle or occurrence 0 gives 0.
Value find(const Args& a, bool fromRight)
{
    const std::string needle = a.str(0);
    const std::string hay = a.str(1);
    std::size_t occurrence = a.size() > 2 ? toCount(a.num(2)) : 1;
    if (needle.empty() || occurrence == 0) return Value::ofNumber(0);
    std::size_t at = fromRight ? hay.rfind(needle) : hay.find(needle);
    // Each further search starts one byte past the last hit, or ends one byte before it for RAT,
    // so overlapping hits count: AT("aa", "aaaa", 2) finds byte offsets 0 and then 1. A RAT hit at
    // offset 0 ends the search.
    while (at != std::string::npos && --occurrence > 0)
        at = fromRight ? (at == 0 ? std::string::npos : hay.rfind(needle, at - 1)) : hay.find(needle, at + 1);
    // The byte offset of the hit becomes a character position by charPosition, so multi-byte text
    // counts characters as LEN does.
    return Value::ofNumber(at == std::string::npos ? 0 : charPosition(hay, at));
}

// Returns the cp1252 code of the first character when it has one. Otherwise it decodes the UTF-8
// bytes to the code point. An empty string gives 0.
int asc(std::string_view s)
{
    if (s.empty()) return 0;
    const std::string one = firstChar(s);
    const std::string code = text::utf8ToCp1252(one, '\0');
    // '\0' is passed as the replacement for unmappable characters, so a one-byte result of '\0'
    // means "not in cp1252". A real NUL character falls through to the default case, which returns
    // its lead byte, 0.
    if (code.size() == 1 && code[0] != '\0') return static_cast<unsigned char>(code[0]);
    // Not a cp1252 character: its code point.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(one[i]) & 0x3F; };
    const auto lead = static_cast<unsigned char>(one[0]);
    switch (one.size()) {
    case 2: return ((lead & 0x1F) << 6) | byte(1);
    case 3: return ((lead & 0x0F) << 12) | (byte(1) << 6) | byte(2);
    case 4: return ((lead & 0x07) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
    default: return lead;
    }
}

// The code is truncated and wrapped into 0..255. CHR(-1) gives fmod -1, and -1 + 256 gives 255.
// CHR(300) gives 44. An infinite or NaN code makes fmod NaN, which counts as 0.
std::string chr(double code)
{
    const double wrapped = std::fmod(std::trunc(code), 256.0);
    const int byte = std::isnan(wrapped) ? 0 : (static_cast<int>(wrapped) + 256) % 256;
    // Code 0 returns one NUL byte directly, without the cp1252 conversion.
    if (byte == 0) return std::string(1, '\0');
    return text::cp1252ToUtf8(std::string(1, static_cast<char>(byte)));
}

// SUBSTR(s, start[, count]) counts characters. A negative start counts from the end:
// SUBSTR("hello", -2) gives start -2 + 6 = 4, which is "lo". A start of 0 is raised to 1. A start
// past the end, or NaN, gives "". Without a count the slice runs to the end.
Value substr(const Args& a)
{
    const std::string s = a.str(0);
    const auto total = static_cast<double>(charCount(s));
    double start = std::trunc(a.num(1));
    if (start < 0) start += total + 1; // counts from the end
    start = std::max(start, 1.0);
    if (!(start <= total)) return ofText(std::string());
    const std::size_t count = a.size() > 2 ? toCount(a.num(2)) : static_cast<std::size_t>(total);
    return ofText(charSlice(s, static_cast<std::size_t>(start) - 1, count));
}

// makeCall has already made both arguments the same type. Both are evaluated, and on a tie the
// first argument is returned.
Value minMax(const Args& a, bool wantMax)
{
    Value x = a.val(0);
    Value y = a.val(1);
    const bool yWins = wantMax ? compareValues(y, x) > 0 : compareValues(y, x) < 0;
    return yWins ? y : x;
}

// The string case maps each byte b to (256 - b) & 0xFF, which reverses the byte order of non-zero
// bytes while 0 stays 0. Logicals are negated. Every other type, dates included, becomes the
// negated number, which is why makeCall types a non-string, non-logical DESCEND as Number.
Value descend(const Args& a)
{
    switch (a.type(0)) {
    case ValueType::String: {
        std::string s = a.str(0);
        for (char& c : s) c = static_cast<char>((256 - static_cast<unsigned char>(c)) & 0xFF);
        return ofText(std::move(s));
    }
    case ValueType::Logical: return Value::ofLogical(!a.log(0));
    default: return Value::ofNumber(-a.num(0));
    }
}

// EMPTY(): blank strings, .F., 0, the empty date (Julian day 0) and Null are empty. The last
// return covers an enum value outside the listed ones.
bool isEmptyValue(const Value& v)
{
    switch (v.type) {
    case ValueType::String: return isBlank(v.text);
    case ValueType::Logical: return !v.logical;
    case ValueType::Number:
    case ValueType::Date: return v.number == 0;
    case ValueType::Null: return true;
    }
    return true;
}

// Numeric picture: 9 and # are digits, "." the decimal point, "," a thousands
// separator shown between digits; other characters stand as they are.
std::string numberPicture(double value, std::string_view picture)
{
    // The decimal count is the number of digit slots after the first "."; when there is no "." the
    // point is the picture's end and there are no decimals.
    const auto isSlot = [](char c) { return c == '9' || c == '#'; };
    const std::size_t point = std::min(picture.find('.'), picture.size());
    const auto slotCount = [&](std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(
            std::count_if(picture.begin() + static_cast<long>(from), picture.begin() + static_cast<long>(to), isSlot));
    };
    const std::size_t decimals = slotCount(point, picture.size());
    const std::size_t intSlots = slotCount(0, point);
    // The absolute value is formatted at the picture's decimals. The sign is placed separately
    // below.
    const std::string text = formatNumber(std::abs(value), 255, static_cast<int>(decimals));
    const std::string_view digits = trimLeft(text);
    const std::size_t dot = digits.find('.');
    std::string_view whole = digits.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : digits.substr(dot + 1);
    // With no integer slots the leading zero is dropped, so 0.5 with ".99" gives ".50".
    if (whole == "0" && intSlots == 0) whole = {};
    // The sign is taken from the value rounded to the shown decimals, so -0.001 with "9.99" shows
    // no minus.
    const bool negative = roundHalfAway(value, static_cast<int>(decimals)) < 0;
    std::string out(picture);
    const bool digitsOnly = std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                            std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; });
    // Overflow, or a number text that is not plain digits (infinity, NaN), turns every slot and
    // comma into '*'. For example, 12345 with "999" gives "***", and -12 with "99" gives "**"
    // because the sign needs a slot too.
    if (digits.empty() || !digitsOnly || whole.size() + (negative ? 1 : 0) > intSlots) {
        for (char& c : out)
            if (isSlot(c) || c == ',') c = '*';
        return out;
    }
    // Integer part from the right; a comma shows only with digits on its left.
    std::size_t left = whole.size();
    bool signPending = negative;
    // Fills right to left from the point. For 12 with "9,999", the slots get 2, 1 and a blank, and
    // the comma becomes a blank, giving "   12". For -12 the first free slot takes the minus,
    // giving "  -12".
    for (std::size_t i = point; i-- > 0;) {
        char& c = out[i];
        if (isSlot(c)) {
            if (left > 0) c = whole[--left];
            else if (signPending) {
                c = '-';
                signPending = false;
            } else c = ' ';
        } else if (c == ',' && left == 0) c = ' ';
    }
    // Places past the ones the number text carries (more than 15) are zeros.
    std::size_t next = 0;
    for (std::size_t i = point; i < out.size(); ++i)
        if (isSlot(out[i])) {
            out[i] = next < fraction.size() ? fraction[next] : '0';
            ++next;
        }
    return out;
}

// Character picture: each of 9 # A N X L Y ! takes the next character ("!"
// in upper case); other characters are inserted as they are.
std::string textPicture(std::string_view text, std::string_view picture)
{
    std::string out;
    std::size_t at = 0;
    // Slot letters are matched case-insensitively, so "a" and "x" are slots too; only a literal
    // "!" upper-cases. Once the text runs out, each slot takes a blank, and text beyond the last
    // slot is dropped. For example, "ab" with "!-X" gives "A-b".
    for (char c : picture) {
        if (std::string_view("9#ANXLY!").find(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) ==
            std::string_view::npos) {
            out += c;
            continue;
        }
        const std::size_t length = byteOffset(text.substr(at), 1);
        const std::string_view one = length == 0 ? std::string_view(" ") : text.substr(at, length);
        at += length;
        out += c == '!' ? toUpper(one) : std::string(one);
    }
    return out;
}

// A picture starting with "@" carries function letters up to its first blank, and the rest is the
// layout: "@Z 999" has functions "Z" and layout "999". With no blank, the whole remainder is
// functions and there is no layout.
Value transform(const Args& a)
{
    const Value v = a.val(0);
    const std::string picture = a.size() > 1 ? a.str(1) : std::string();
    std::string_view functions;
    std::string_view layout = picture;
    if (!layout.empty() && layout[0] == '@') {
        const std::size_t blank = layout.find(' ');
        functions = layout.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
        layout = blank == std::string_view::npos ? std::string_view{} : layout.substr(blank + 1);
    }
    const auto has = [&](char f) {
        return std::any_of(functions.begin(), functions.end(),
                           [f](char c) { return std::toupper(static_cast<unsigned char>(c)) == f; });
    };
    std::string out;
    switch (v.type) {
    case ValueType::Number:
        out = layout.empty() ? plainNumber(v.number) : numberPicture(v.number, layout);
        // @Z blanks a zero but keeps its width. @B trims the leading blanks and pads on the right
        // to the same width, which left-aligns the number.
        if (has('Z') && v.number == 0) out.assign(out.size(), ' ');
        if (has('B')) {
            const std::size_t width = out.size();
            out = std::string(trimLeft(out));
            out.resize(width, ' ');
        }
        // Numbers return here, so the character picture and @! apply only to the other types.
        return ofText(std::move(out));
    case ValueType::Date: out = dateToDtoc(v.number); break;
    case ValueType::Logical: out = v.logical ? "T" : "F"; break;
    // A Null value falls here and yields its empty text.
    default: out = v.text; break;
    }
    if (!layout.empty()) out = textPicture(out, layout);
    if (has('!')) out = toUpper(out);
    return ofText(std::move(out));
}

// `which` selects 0 for the year, 1 for the month and 2 for the day. The empty date, or any number
// calendarDate rejects, gives 0.
double partOfDate(double jdn, int which)
{
    int parts[3] = {0, 0, 0};
    if (!calendarDate(jdn, parts[0], parts[1], parts[2])) return 0;
    return parts[which];
}

using Impl = Value (*)(const Args&);

} // namespace

// `arguments` has one letter per allowed argument, so its length is the maximum count, and
// `required` is the minimum. A result digit must name a required argument, since makeCall indexes
// it unchecked.
struct FunctionSpec {
    std::string_view name;
    // One letter per argument: N number, C string, D date, L logical, * any;
    // S any, all S arguments alike; M number, string or date, all M alike.
    std::string_view arguments;
    std::size_t required;
    // Result: N C D L; "1" to "3" the type of that argument; K as DESCEND.
    char result;
    Impl impl;
};

namespace {

// Kept sorted by name for findFunction's binary search. IF and IIF evaluate the condition once and
// then only the chosen branch. INT adds 0.0 so that trunc(-0.5), which is -0.0, becomes +0.0. The
// capture-less lambdas convert to Impl.
constexpr std::array kFunctions = std::to_array<FunctionSpec>({
    {"ABS", "N", 1, 'N', [](const Args& a) { return Value::ofNumber(std::abs(a.num(0))); }},
    {"ALLTRIM", "C", 1, 'C', [](const Args& a) { return ofText(trimLeft(trimRight(a.str(0)))); }},
    {"ASC", "C", 1, 'N', [](const Args& a) { return Value::ofNumber(asc(a.str(0))); }},
    {"AT", "CCN", 2, 'N', [](const Args& a) { return find(a, false); }},
    {"CHR", "N", 1, 'C', [](const Args& a) { return ofText(chr(a.num(0))); }},
    {"CTOD", "C", 1, 'D', [](const Args& a) { return Value::ofDate(dateFromText(a.str(0))); }},
    {"DATE", "", 0, 'D', [](const Args&) { return Value::ofDate(today()); }},
    {"DAY", "D", 1, 'N', [](const Args& a) { return Value::ofNumber(partOfDate(a.num(0), 2)); }},
    {"DELETED", "", 0, 'L', [](const Args& a) { return Value::ofLogical(a.record.deleted()); }},
    {"DESCEND", "*", 1, 'K', descend},
    {"DTOC", "D", 1, 'C', [](const Args& a) { return ofText(dateToDtoc(a.num(0))); }},
    {"DTOS", "D", 1, 'C', [](const Args& a) { return ofText(dateToDtos(a.num(0))); }},
    {"EMPTY", "*", 1, 'L', [](const Args& a) { return Value::ofLogical(isEmptyValue(a.val(0))); }},
    {"IF", "LSS", 3, '2', [](const Args& a) { return a.val(a.log(0) ? 1 : 2); }},
    {"IIF", "LSS", 3, '2', [](const Args& a) { return a.val(a.log(0) ? 1 : 2); }},
    {"INT", "N", 1, 'N', [](const Args& a) { return Value::ofNumber(std::trunc(a.num(0)) + 0.0); }},
    {"LEFT", "CN", 2, 'C', [](const Args& a) { return ofText(charSlice(a.str(0), 0, toCount(a.num(1)))); }},
    {"LEN", "C", 1, 'N', [](const Args& a) { return Value::ofNumber(static_cast<double>(charCount(a.str(0)))); }},
    {"LOWER", "C", 1, 'C', [](const Args& a) { return ofText(toLower(a.str(0))); }},
    {"LTRIM", "C", 1, 'C', [](const Args& a) { return ofText(trimLeft(a.str(0))); }},
    {"MAX", "MM", 2, '1', [](const Args& a) { return minMax(a, true); }},
    {"MIN", "MM", 2, '1', [](const Args& a) { return minMax(a, false); }},
    {"MOD", "NN", 2, 'N', [](const Args& a) {
         // Floored modulo, whose result takes the divisor's sign: MOD(-7, 3) is -7 - 3 *
         // floor(-2.33) = 2, and MOD(7, -3) is -2. A zero divisor gives 0.
         const double x = a.num(0), y = a.num(1);
         return Value::ofNumber(y == 0 ? 0 : x - y * std::floor(x / y));
     }},
    {"MONTH", "D", 1, 'N', [](const Args& a) { return Value::ofNumber(partOfDate(a.num(0), 1)); }},
    {"ORDER", "", 0, 'C', [](const Args& a) { return ofText(toUpper(a.record.orderName())); }},
    {"PADC", "CNC", 2, 'C', [](const Args& a) { return pad(a, 0); }},
    {"PADL", "CNC", 2, 'C', [](const Args& a) { return pad(a, -1); }},
    {"PADR", "CNC", 2, 'C', [](const Args& a) { return pad(a, 1); }},
    {"RAT", "CCN", 2, 'N', [](const Args& a) { return find(a, true); }},
    {"RECCOUNT", "", 0, 'N', [](const Args& a) { return Value::ofNumber(static_cast<double>(a.record.recCount())); }},
    {"RECNO", "", 0, 'N', [](const Args& a) { return Value::ofNumber(static_cast<double>(a.record.recNo())); }},
    {"REPLICATE", "CN", 2, 'C', [](const Args& a) { return ofText(repeat(a.str(0), a.num(1))); }},
    {"RIGHT", "CN", 2, 'C', [](const Args& a) { return ofText(lastChars(a.str(0), toCount(a.num(1)))); }},
    {"ROUND", "NN", 2, 'N', [](const Args& a) {
         // The decimals are clamped to -15..15, so a negative count rounds to tens, hundreds and
         // so on, as roundHalfAway takes it.
         return Value::ofNumber(roundHalfAway(a.num(0), clampedInt(a.num(1), -15, 15)));
     }},
    {"RTRIM", "C", 1, 'C', [](const Args& a) { return ofText(trimRight(a.str(0))); }},
    {"SPACE", "N", 1, 'C', [](const Args& a) { return ofText(repeat(" ", a.num(0))); }},
    {"STOD", "C", 1, 'D', [](const Args& a) { return Value::ofDate(dateFromDtos(trimRight(a.str(0)))); }},
    {"STR", "NNN", 1, 'C', [](const Args& a) {
         // The width defaults to 10 (clamped to 0..255) and the decimals to 0 (clamped to 0..15).
         return ofText(formatNumber(a.num(0), clampedInt(a.numOr(1, 10), 0, 255),
                                    clampedInt(a.numOr(2, 0), 0, 15)));
     }},
    {"STRZERO", "NNN", 1, 'C', [](const Args& a) {
         // The same as STR, with '0' passed as the fill character.
         return ofText(formatNumber(a.num(0), clampedInt(a.numOr(1, 10), 0, 255),
                                    clampedInt(a.numOr(2, 0), 0, 15), '0'));
     }},
    {"SUBSTR", "CNN", 2, 'C', substr},
    {"TIME", "", 0, 'C', [](const Args&) { return ofText(timeOfDay()); }},
    {"TRANSFORM", "*C", 1, 'C', transform},
    {"TRIM", "C", 1, 'C', [](const Args& a) { return ofText(trimRight(a.str(0))); }},
    {"UPPER", "C", 1, 'C', [](const Args& a) { return ofText(toUpper(a.str(0))); }},
    {"VAL", "C", 1, 'N', [](const Args& a) { return Value::ofNumber(parseNumber(a.str(0))); }},
    {"YEAR", "D", 1, 'N', [](const Args& a) { return Value::ofNumber(partOfDate(a.num(0), 0)); }},
});
// std::string_view compares byte by byte, which is the same order the upper-cased lookup in
// findFunction uses.
static_assert(std::ranges::is_sorted(kFunctions, {}, &FunctionSpec::name), "findFunction needs the names in order");

// '*', 'S', 'M', the result digits and 'K' give Null, which means no fixed type here.
ValueType typeOfLetter(char letter)
{
    switch (letter) {
    case 'N': return ValueType::Number;
    case 'C': return ValueType::String;
    case 'D': return ValueType::Date;
    case 'L': return ValueType::Logical;
    default: return ValueType::Null;
    }
}

// A function call in the tree. Its depth is one more than its deepest argument. Each typed
// accessor runs the function and reads the matching member of the resulting Value.
class CallNode final : public Node {
public:
    CallNode(ValueType type, const FunctionSpec& function, std::vector<NodePtr> arguments)
        : Node(type), function_(function), arguments_(std::move(arguments))
    {
        int deepest = 0;
        for (const auto& a : arguments_) deepest = std::max(deepest, a->depth());
        setDepth(deepest + 1);
    }
    double number(const RecordView& r) const override { return call(r).number; }
    bool logical(const RecordView& r) const override { return call(r).logical; }
    std::string string(const RecordView& r) const override { return call(r).text; }

private:
    Value call(const RecordView& r) const { return function_.impl(Args{arguments_, r}); }

    // Held by reference, so the spec must outlive the node; the entries of kFunctions have static
    // storage.
    const FunctionSpec& function_;
    std::vector<NodePtr> arguments_;
};

} // namespace

// As in xBase, a name may be cut to its first four letters or more when that
// leaves no doubt ("SUBS", "TRAN", "ALLT").
const FunctionSpec* findFunction(std::string_view name)
{
    const std::string upper = toUpper(name);
    // lower_bound lands on the first name not less than `upper`. Any names that start with `upper`
    // follow it contiguously.
    const auto it = std::lower_bound(kFunctions.begin(), kFunctions.end(), upper,
                                     [](const FunctionSpec& f, const std::string& n) { return f.name < n; });
    if (it == kFunctions.end()) return nullptr;
    if (it->name == upper) return &*it;
    const auto extends = [&](const FunctionSpec& f) { return f.name.starts_with(upper); };
    // An abbreviation needs four letters or more, and only the found name may start with it.
    // Because the extending names are contiguous, checking the next entry is enough. For example,
    // "TRAN" finds TRANSFORM, and the following TRIM does not start with "TRAN", so the match
    // stands. "ALL" is refused for being too short.
    if (upper.size() < 4 || !extends(*it) || (it + 1 != kFunctions.end() && extends(*(it + 1)))) return nullptr;
    return &*it;
}

// The phrase used in type-mismatch messages; Null reads as "no value".
std::string_view typeName(ValueType type)
{
    switch (type) {
    case ValueType::Number: return "a number";
    case ValueType::String: return "a string";
    case ValueType::Logical: return "a logical value";
    case ValueType::Date: return "a date";
    case ValueType::Null: break;
    }
    return "no value";
}

NodePtr makeCall(const FunctionSpec& function, std::vector<NodePtr> arguments, CallError& error)
{
    const std::string name(function.name);
    // The count must lie in [required, letters]. PADL reports "takes 2 to 3", and ABS reports
    // "takes 1". The count error carries -1, while type errors carry the argument's index.
    if (arguments.size() < function.required || arguments.size() > function.arguments.size()) {
        const std::string range =
            function.required == function.arguments.size()
                ? std::to_string(function.required)
                : std::to_string(function.required) + " to " + std::to_string(function.arguments.size());
        error = {"Wrong number of arguments: " + name + "() takes " + range, -1};
        return nullptr;
    }
    ValueType alike = ValueType::Null;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char letter = function.arguments[i];
        const ValueType got = arguments[i]->type();
        ValueType wanted = typeOfLetter(letter);
        // The first S or M argument fixes the type that all the later ones must match. For
        // example, IIF(.T., 1, "a") fails on argument 3, which must be a number. Only M refuses
        // logicals.
        if (letter == 'S' || letter == 'M') {
            if (letter == 'M' && got == ValueType::Logical) {
                error = {"Type mismatch: " + name + "() needs numbers, strings or dates", static_cast<int>(i)};
                return nullptr;
            }
            if (alike == ValueType::Null) alike = got;
            wanted = alike;
        }
        // A wanted type of Null, as for '*', accepts any argument.
        if (wanted != ValueType::Null && got != wanted) {
            error = {"Type mismatch: argument " + std::to_string(i + 1) + " of " + name + "() must be " +
                         std::string(typeName(wanted)),
                     static_cast<int>(i)};
            return nullptr;
        }
    }
    // A digit takes the type of that argument, so IIF(x, 1, 2) is a Number. 'K' keeps String or
    // Logical and maps every other type to Number, matching descend.
    ValueType result = typeOfLetter(function.result);
    if (function.result >= '1' && function.result <= '9')
        result = arguments[static_cast<std::size_t>(function.result - '1')]->type();
    else if (function.result == 'K') {
        const ValueType t = arguments[0]->type();
        result = t == ValueType::String || t == ValueType::Logical ? t : ValueType::Number;
    }
    return std::make_unique<CallNode>(result, function, std::move(arguments));
}

} // namespace platform::xbase::detail
