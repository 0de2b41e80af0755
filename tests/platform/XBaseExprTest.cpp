/*
 * Tests the xBase expression parser and evaluator against one fixed record. Table is both the
 * field catalogue that Expression::parse uses to resolve names and check types before anything
 * runs, and the record that evaluate and test read. expectAll parses each text, evaluates it,
 * checks that the value has the type the parse promised, and compares the value as show prints it.
 * Later tests cover conditions, errors with their positions, the limits on depth and length, and
 * the ordering of index keys.
 */
#include "platform/XBaseExpr.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

using namespace platform::xbase;

namespace {

// A tiny table: one record of a few typed fields.
class Table : public FieldCatalog, public RecordView {
public:
    // Each field has a name, a type, a width and a count of decimals, and its value is given as a
    // record would supply it. The names are upper case, which fieldIndex relies on.
    Table()
    {
        add({"NAME", ValueType::String, 10, 0}, Value::ofString("Smith")); // shorter than its width
        add({"CITY", ValueType::String, 8, 0}, Value::ofString("Paris   "));
        add({"AGE", ValueType::Number, 3, 0}, Value::ofNumber(42));
        add({"INCOME", ValueType::Number, 10, 2}, Value::ofNumber(1234.5));
        // Dates are held as Julian day numbers.
        add({"BORN", ValueType::Date, 8, 0}, Value::ofDate(julianDay(1980, 5, 17)));
        add({"MARRIED", ValueType::Logical, 1, 0}, Value::ofLogical(true));
        add({"NOTES", ValueType::String, 0, 0}, Value::ofString("The quick brown fox"));
        add({"BLANKNUM", ValueType::Number, 5, 0}, Value{});                  // a blank numeric field
        add({"RAWDATE", ValueType::Date, 8, 0}, Value::ofString("20240301")); // as stored
    }

    // Only the query is upper-cased before it is compared, so "age" finds AGE because every stored
    // name is already upper case. An unknown name gives -1, which the parser reports as an unknown
    // field.
    int fieldIndex(std::string_view name) const override
    {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const std::string& f = fields_[i].name;
            if (f.size() == name.size() &&
                std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) { return a == std::toupper(b); }))
                return static_cast<int>(i);
        }
        return -1;
    }
    // The index must be one that fieldIndex returned; it is used unchecked.
    const FieldInfo& field(int index) const override { return fields_[static_cast<std::size_t>(index)]; }
    Value fieldValue(int index) const override { return values_[static_cast<std::size_t>(index)]; }
    // Fixed answers for RECNO(), RECCOUNT() and ORDER(). The order name is lower case here, and
    // the tests expect ORDER() to give 'MAIN'.
    std::int64_t recNo() const override { return 7; }
    bool deleted() const override { return deleted_; }
    std::int64_t recCount() const override { return 100; }
    std::string orderName() const override { return "main"; }

    // Public so ConditionsAndTest can switch the record between live and deleted.
    bool deleted_ = false;

private:
    // Keeps fields_ and values_ parallel, so one index reaches both the description and the value.
    void add(FieldInfo info, Value v)
    {
        fields_.push_back(std::move(info));
        values_.push_back(std::move(v));
    }

    std::vector<FieldInfo> fields_;
    std::vector<Value> values_;
};

// "N:7", "C:'abc'", "L:T", "D:20240301", "D:empty"
std::string show(const Value& v)
{
    // A short text form of a value, so each case can name its expected result in one string.
    switch (v.type) {
    case ValueType::Number: {
        char buf[64];
        // to_chars with no format gives the shortest text that reads back exactly. So 7 prints as
        // "7" and 2.5 as "2.5", with no trailing zeros.
        const auto r = std::to_chars(buf, buf + sizeof buf, v.number);
        return "N:" + std::string(buf, r.ptr);
    }
    case ValueType::String: return "C:'" + v.text + "'";
    case ValueType::Logical: return v.logical ? "L:T" : "L:F";
    // A date's number is its Julian day, and 0 stands for the empty date.
    case ValueType::Date: return v.number == 0 ? "D:empty" : "D:" + dateToDtos(v.number);
    case ValueType::Null: break;
    }
    return "null";
}

struct Case {
    const char* text;
    const char* expected;
};

// A single record serves every case, so the results for fields, RECNO() and DELETED() can be known
// ahead.
void expectAll(const std::vector<Case>& cases)
{
    const Table table;
    for (const Case& c : cases) {
        ParseError error;
        const auto e = Expression::parse(c.text, table, &error);
        // A failed parse stops the whole list here, and the message shows the error and where it
        // lies.
        ASSERT_TRUE(e) << c.text << ": " << error.message << " at " << error.position;
        const Value v = e->evaluate(table);
        // The type found when parsing has to match the type of the value actually made.
        EXPECT_EQ(v.type, e->resultType()) << c.text;
        EXPECT_EQ(show(v), c.expected) << c.text;
    }
}

} // namespace

TEST(XBaseExpr, PrecedenceAndArithmetic)
{
    // Division and modulo by zero give 0 rather than failing. The modulo takes the sign of the
    // divisor, so -7%3 is 2. AND, OR and NOT work with or without dots, in either case. .Y. is
    // true, and .F. sorts before .T.
    expectAll({
        {"1+2*3", "N:7"},
        {"(1+2)*3", "N:9"},
        {"10-4-3", "N:3"},
        {"10/4", "N:2.5"},
        {"-2^2", "N:4"}, // unary minus binds tighter than ^
        {"2**3", "N:8"},
        {"2^3^2", "N:64"}, // left to right
        {"2*3^2", "N:18"},
        {"7%3", "N:1"},
        {"-7%3", "N:2"},
        {"1/0", "N:0"},
        {"5%0", "N:0"},
        {".5+1.", "N:1.5"},
        {"AGE+1", "N:43"},
        {"-AGE", "N:-42"},
        {"+AGE", "N:42"},
        {"INCOME*2", "N:2469"},
        {"1=1 .AND. 2=3 .OR. 4=4", "L:T"}, // AND before OR
        {".T. .OR. .F. .AND. .F.", "L:T"},
        {"(.T. .OR. .F.) .AND. .F.", "L:F"},
        {".NOT. 1=2", "L:T"}, // NOT applies to the comparison
        {"!1=2", "L:T"},
        {"NOT .T. AND .F.", "L:F"},
        {"NOT (.T. AND .F.)", "L:T"},
        {"age > 40 and married", "L:T"},
        {"AGE>40 OR NOT MARRIED", "L:T"},
        {"AGE=42.AND.MARRIED", "L:T"},
        {"1+1 = 2 = .T.", "L:T"},
        {".Y. = .T.", "L:T"},
        {"MARRIED = .F.", "L:F"},
        {".F. < .T.", "L:T"},
    });
}

TEST(XBaseExpr, StringComparisonExactOffAgainstExact)
{
    // With = and the default setting, the right operand only has to be a prefix of the left once
    // its trailing blanks are dropped. NAME reads as "Smith" padded to 10 characters, so it equals
    // 'Smith'. With == the two strings must be identical, padding included, so only 'Smith' with
    // five blanks matches.
    expectAll({
        {"NAME = 'Smith'", "L:T"}, // the field is padded to its width
        {"NAME == 'Smith'", "L:F"},
        {"NAME == 'Smith     '", "L:T"},
        {"TRIM(NAME) == 'Smith'", "L:T"},
        {"'Smithers' = 'Smith'", "L:T"}, // the right operand is a prefix
        {"'Smith' = 'Smithers'", "L:F"},
        {"'Smith' = 'Smith   '", "L:T"}, // its trailing blanks do not count
        {"'Smith' == 'Smith   '", "L:F"},
        {"'abc' = ''", "L:T"},
        {"'abc' == ''", "L:F"},
        {"'smith' = 'Smith'", "L:F"}, // case-sensitive
        {"'abc' <> 'ab'", "L:F"},
        {"'abc' # 'abd'", "L:T"},
        {"'abc' != 'abd'", "L:T"},
        {"'a' < 'b'", "L:T"},
        {"'B' < 'a'", "L:T"},
        {"'abc' > 'ab'", "L:F"},
        {"'ab' < 'abc'", "L:T"},
        {"'abd' >= 'abc'", "L:T"},
        {"CITY = 'Paris'", "L:T"},
        {"CITY == 'Paris'", "L:F"},
    });
}

TEST(XBaseExpr, ContainsAndConcatenation)
{
    // An empty string is contained in nothing. Minus joins the strings after moving the left one's
    // trailing blanks to the end. "Smith     " - "Paris   " gives "SmithParis" followed by 5 + 3 =
    // 8 blanks, 18 characters in all, the same length as with plus.
    expectAll({
        {"'quick' $ NOTES", "L:T"},
        {"'Quick' $ NOTES", "L:F"},
        {"'' $ NOTES", "L:F"},
        {"'ar' $ CITY", "L:T"},
        {"'x' $ 'abc' .OR. 'b' $ 'abc'", "L:T"},
        {"NAME + CITY", "C:'Smith     Paris   '"},
        {"NAME - CITY", "C:'SmithParis        '"},
        {"[it's] + \"x\" + 'y'", "C:'it'sxy'"},
        {"LEN(NOTES)", "N:19"}, // a memo is not padded
        {"name", "C:'Smith     '"},
    });
}

TEST(XBaseExpr, Functions)
{
    // CTOD reads two-digit years into different centuries: 23 gives 2023 and 75 gives 1975. ROUND
    // rounds halves away from zero. STR is 10 wide by default and fills its width with '*' when
    // the number does not fit. 10^400 overflows to infinity, and times 0 gives NaN. In a TRANSFORM
    // picture, ! upper-cases one character, X copies one, and any other character is copied as it
    // stands. VAL reads no exponent and stops at the 'e'. DATE() and TIME() depend on the clock.
    expectAll({
        {"ALLTRIM('  a b  ')", "C:'a b'"},
        {"ASC('A')", "N:65"},
        {"ASC('\u00e9')", "N:233"},
        {"ASC('\u20ac')", "N:128"},
        {"ASC('\u4e2d')", "N:20013"},
        {"ASC('')", "N:0"},
        {"AT('o', 'foo boo')", "N:2"},
        {"AT('o', 'foo boo', 3)", "N:6"},
        {"AT('oo', 'oooo', 2)", "N:2"},
        {"AT('', 'abc')", "N:0"},
        {"AT('z', 'abc')", "N:0"},
        {"AT('l', 'h\u00e9llo')", "N:3"},
        {"CHR(65)", "C:'A'"},
        {"CHR(233)", "C:'\u00e9'"},
        {"CHR(128)", "C:'\u20ac'"},
        {"CTOD('05/17/1980')", "D:19800517"},
        {"CTOD('1980-05-17')", "D:19800517"},
        {"CTOD('01/02/23')", "D:20230102"},
        {"CTOD('01/02/75')", "D:19750102"},
        {"CTOD('02/30/2020')", "D:empty"},
        {"CTOD('')", "D:empty"},
        {"DAY(BORN)", "N:17"},
        {"MONTH(BORN)", "N:5"},
        {"YEAR(BORN)", "N:1980"},
        {"YEAR({})", "N:0"},
        {"DELETED()", "L:F"},
        {"DESCEND(5)", "N:-5"},
        {"DESCEND('AB')", "C:'\xBF\xBE'"},
        {"DESCEND(.T.)", "L:F"},
        {"DESCEND({^2000-01-01})", "N:-2451545"},
        {"DTOC(BORN)", "C:'05/17/1980'"},
        {"DTOC({})", "C:'  /  /    '"},
        {"DTOS(BORN)", "C:'19800517'"},
        {"DTOS({})", "C:'        '"},
        {"EMPTY(BLANKNUM)", "L:T"},
        {"EMPTY(AGE)", "L:F"},
        {"EMPTY(' \t ')", "L:T"},
        {"EMPTY(NAME)", "L:F"},
        {"EMPTY({})", "L:T"},
        {"EMPTY(.F.)", "L:T"},
        {"IF(AGE>40, 'old', 'young')", "C:'old'"},
        {"IIF(.F., 1, 2)", "N:2"},
        {"INT(-3.7)", "N:-3"},
        {"INT(3.7)", "N:3"},
        {"ABS(-3.5)", "N:3.5"},
        {"LEFT('abcdef', 3)", "C:'abc'"},
        {"LEFT('abc', -1)", "C:''"},
        {"LEFT('h\u00e9llo', 2)", "C:'h\u00e9'"},
        {"LEN(NAME)", "N:10"},
        {"LEN('h\u00e9llo')", "N:5"},
        {"LOWER('\u00c0BC')", "C:'\u00e0bc'"},
        {"UPPER('h\u00e9llo')", "C:'H\u00c9LLO'"},
        {"LTRIM('  ab ')", "C:'ab '"},
        {"RTRIM('  ab ')", "C:'  ab'"},
        {"TRIM('ab  ')", "C:'ab'"},
        {"MAX(3, 5)", "N:5"},
        {"MIN('b', 'a')", "C:'a'"},
        {"MAX({^2020-01-01}, BORN)", "D:20200101"},
        {"MOD(-7, 3)", "N:2"},
        {"MOD(7, 0)", "N:0"},
        {"ORDER()", "C:'MAIN'"},
        {"PADC('ab', 6, '*')", "C:'**ab**'"},
        {"PADC('ab', 5)", "C:' ab  '"},
        {"PADL('ab', 5)", "C:'   ab'"},
        {"PADR('ab', 4, '.')", "C:'ab..'"},
        {"PADL('abcdef', 3)", "C:'abc'"},
        {"PADL('\u00e9', 3, '\u00b7')", "C:'\u00b7\u00b7\u00e9'"},
        {"RAT('o', 'foo boo')", "N:7"},
        {"RAT('o', 'foo boo', 3)", "N:3"},
        {"RECCOUNT()", "N:100"},
        {"RECNO()", "N:7"},
        {"REPLICATE('ab', 3)", "C:'ababab'"},
        {"REPLICATE('ab', -3)", "C:''"},
        {"RIGHT('abcdef', 2)", "C:'ef'"},
        {"RIGHT('h\u00e9llo', 4)", "C:'\u00e9llo'"},
        {"ROUND(2.5, 0)", "N:3"},
        {"ROUND(-2.5, 0)", "N:-3"},
        {"ROUND(1.005, 2)", "N:1.01"},
        {"ROUND(1234, -2)", "N:1200"},
        {"ROUND(2.5, 10^400*0)", "N:3"}, // decimals that are no number count as none
        {"SPACE(3)", "C:'   '"},
        {"SPACE(-1)", "C:''"},
        {"STOD('20240301')", "D:20240301"},
        {"STOD('2024')", "D:empty"},
        {"STR(42)", "C:'        42'"},
        {"STR(3.14159, 6, 2)", "C:'  3.14'"},
        {"STR(12345, 3)", "C:'***'"},
        {"STR(3.14159, 6, 10^400*0)", "C:'     3'"},
        {"STRZERO(3.14159, 6, 10^400*0)", "C:'000003'"},
        {"STR(-2.5, 5)", "C:'   -3'"},
        {"STR(AGE, 3) + '|'", "C:' 42|'"},
        {"STRZERO(42, 5)", "C:'00042'"},
        {"STRZERO(-42, 5)", "C:'-0042'"},
        {"STRZERO(1.5, 6, 2)", "C:'001.50'"},
        {"SUBSTR('abcdef', 2, 3)", "C:'bcd'"},
        {"SUBSTR('abcdef', 4)", "C:'def'"},
        {"SUBSTR('abcdef', -2)", "C:'ef'"},
        {"SUBSTR('abc', 5)", "C:''"},
        {"SUBSTR('abc', 2, 0)", "C:''"},
        {"SUBSTR('h\u00e9llo', 2, 2)", "C:'\u00e9l'"},
        {"TRANSFORM(1234.5, '99,999.99')", "C:' 1,234.50'"},
        {"TRANSFORM(12.5, '99,999.99')", "C:'    12.50'"},
        {"TRANSFORM(-5, '999')", "C:' -5'"},
        {"TRANSFORM(12345, '999')", "C:'***'"},
        {"TRANSFORM(10^300, '999.99')", "C:'***.**'"},
        {"TRANSFORM(2.24*10^307, '9999.9')", "C:'****.*'"}, // overflows when scaled
        {"TRANSFORM(-2.24*10^307, '9999.9')", "C:'****.*'"},
        {"TRANSFORM(0.5, '9.99999999999999999999')", "C:'0.50000000000000000000'"}, // past 15 decimals
        {"LEN(TRANSFORM(0.25, '.' + REPLICATE('9', 300)))", "N:301"},
        {"RIGHT(TRANSFORM(0.25, '.' + REPLICATE('9', 300)), 3)", "C:'000'"},
        {"STR(10^300, 20, 9)", "C:'********************'"},
        {"STR(1, 20, 15)", "C:'   1.000000000000000'"},
        {"TRANSFORM(1, '9.99999999999999999999')", "C:'1.00000000000000000000'"},
        {"ROUND(-1.005, 2)", "N:-1.01"},
        {"STR(-10^300, 20, 15)", "C:'********************'"},
        {"STRZERO(10^308, 12, 2)", "C:'************'"},
        {"TRANSFORM(0.5, '.99')", "C:'.50'"},
        {"TRANSFORM(7, '@Z 999')", "C:'  7'"},
        {"TRANSFORM(0, '@Z 999')", "C:'   '"},
        {"TRANSFORM(7, '@B 999')", "C:'7  '"},
        {"TRANSFORM('abc', '@!')", "C:'ABC'"},
        {"TRANSFORM('abcd', '!X-X')", "C:'Ab-c'"},
        {"TRANSFORM(BORN)", "C:'05/17/1980'"},
        {"TRANSFORM(12.5)", "C:'12.5'"},
        {"TRANSFORM(.T.)", "C:'T'"},
        {"VAL(' 12.5abc')", "N:12.5"},
        {"VAL('-3')", "N:-3"},
        {"VAL('x')", "N:0"},
        {"VAL('1e5')", "N:1"},
        {"LEN(TIME())", "N:8"},
        {"DATE() > {^2024-01-01}", "L:T"},
        {"upper(left(name, 2))", "C:'SM'"},
        {"SUBS('abcdef', 2, 2) + TRAN(5, '99') + ALLT(' x ') + STRZ(7, 2)", "C:'bc 5x07'"}, // four-letter abbreviations
    });
}

TEST(XBaseExpr, DatesAndBlankFields)
{
    // Adding or subtracting a number moves a date by days, and two dates subtract to a count of
    // days. The empty date stays empty when a number is added, and subtracting from it gives 0. A
    // blank numeric field reads as 0, and a Date field stored as text is read as a date.
    expectAll({
        {"{^2024-03-01}", "D:20240301"},
        {"{^2024/03/01}", "D:20240301"},
        {"{03/01/2024}", "D:20240301"},
        {"{}", "D:empty"},
        {"{^2024-03-01} + 1", "D:20240302"},
        {"{^2024-03-01} - 1", "D:20240229"},
        {"1 + {^2024-12-31}", "D:20250101"},
        {"{^2024-03-01} - {^2024-01-01}", "N:60"},
        {"{} + 5", "D:empty"},
        {"{} - {^2024-01-01}", "N:0"},
        {"BORN < {^1990-01-01}", "L:T"},
        {"BORN = CTOD('05/17/1980')", "L:T"},
        {"DTOS(BORN + 15) = '19800601'", "L:T"},
        {"RAWDATE", "D:20240301"}, // a date read as its stored text
        {"BLANKNUM", "N:0"},
        {"BLANKNUM = 0", "L:T"},
        {"BLANKNUM + 1", "N:1"},
    });
}

TEST(XBaseExpr, DateConversions)
{
    // The Julian day of a date; 2000-01-01 is 2451545.
    EXPECT_EQ(julianDay(2000, 1, 1), 2451545);
    EXPECT_EQ(julianDay(1, 1, 1), 1721426);
    // Impossible dates give 0, the value of the empty date. That covers 29 February outside a leap
    // year, month 13 and year 0.
    EXPECT_EQ(julianDay(2023, 2, 29), 0);
    EXPECT_EQ(julianDay(2024, 2, 29), 2460370);
    EXPECT_EQ(julianDay(2024, 13, 1), 0);
    EXPECT_EQ(julianDay(0, 1, 1), 0);
    int y = 0, m = 0, d = 0;
    // Day 0 has no calendar date, and the outputs are not to be used when calendarDate returns
    // false.
    EXPECT_FALSE(calendarDate(0, y, m, d));
    // Every day from late 1899 to early 2101 has to round-trip. That span includes 1900 and 2100,
    // which are not leap years, and 2000, which is.
    for (double jd = julianDay(1899, 12, 25); jd < julianDay(2101, 1, 5); jd += 1) {
        ASSERT_TRUE(calendarDate(jd, y, m, d));
        ASSERT_EQ(julianDay(y, m, d), jd);
    }
    EXPECT_EQ(dateToDtos(julianDay(1980, 5, 17)), "19800517");
    // The empty date converts to eight blanks, and eight blanks convert back to 0. A wrong length
    // or an impossible date also gives 0.
    EXPECT_EQ(dateToDtos(0), "        ");
    EXPECT_EQ(dateFromDtos("19800517"), julianDay(1980, 5, 17));
    EXPECT_EQ(dateFromDtos("        "), 0);
    EXPECT_EQ(dateFromDtos("20230229"), 0);
    EXPECT_EQ(dateFromDtos("2023022"), 0);
}

TEST(XBaseExpr, ConditionsAndTest)
{
    Table table;
    struct {
        const char* text;
        bool live, deleted;
    } cases[] = {
        {"!DELETED()", true, false},
        {"(AGE>18) .AND. !DELETED()", true, false},
        {"(AGE > 50) AND !DELETED()", false, false},
        {"DELETED()", false, true},
    };
    for (const auto& c : cases) {
        // parseCondition accepts only expressions with a logical result.
        const auto e = Expression::parseCondition(c.text, table);
        ASSERT_TRUE(e) << c.text;
        // text() gives back the expression exactly as written.
        EXPECT_EQ(e->text(), c.text);
        // The same parsed condition is tested against the record while live and then while
        // deleted.
        table.deleted_ = false;
        EXPECT_EQ(e->test(table), c.live) << c.text;
        table.deleted_ = true;
        EXPECT_EQ(e->test(table), c.deleted) << c.text;
    }
    // A key expression is not a condition; testing it gives false.
    ParseError error;
    // A parse with a number result is accepted, but test() gives false for it rather than treating
    // a nonzero number as true.
    const auto key = Expression::parse("RECNO()", table, &error);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->resultType(), ValueType::Number);
    EXPECT_FALSE(key->test(table));
}

TEST(XBaseExpr, Errors)
{
    const Table table;
    struct {
        std::string text;
        const char* message; // the start of the message
        // A zero-based offset into the text. It points where the fault begins: the unknown name,
        // the operator of a type mismatch, the argument of the wrong type, or the end of the text
        // when input runs out. In "IIF(.T., 1, 'a')" it is 12, the quote of the third argument.
        int position;
    } cases[] = {
        {"AGEX > 1", "Unknown field AGEX", 0},
        {"AGE > 1 .AND. FOO(1)", "Unknown function FOO()", 14},
        {"RECNO > 1", "Unknown field RECNO", 0},
        {"(AGE > 1", "Missing closing parenthesis", 8},
        {"SUBSTR('a', 1", "Missing closing parenthesis", 13},
        {"AGE > 1)", "Unbalanced parenthesis", 7},
        {"AGE + 'x'", "Type mismatch: a number + a string", 4},
        {"NAME > 1", "Type mismatch", 5},
        {"'a' $ 1", "Type mismatch", 4},
        {"AGE $ AGE", "Type mismatch", 4},
        {"BORN * 2", "Type mismatch", 5},
        {"1 - BORN", "Type mismatch", 2},
        {"-NAME", "Type mismatch: - needs a number", 0},
        {"SUBSTR(AGE, 1)", "Type mismatch: argument 1 of SUBSTR() must be a string", 7},
        {"SUBSTR('a')", "Wrong number of arguments: SUBSTR() takes 2 to 3", 0},
        {"PAD('a', 2)", "Unknown function PAD()", 0},
        {"SUBSTRING('a', 1)", "Unknown function SUBSTRING()", 0},
        {"RECNO(1)", "Wrong number of arguments: RECNO() takes 0", 0},
        {"IIF(.T., 1, 'a')", "Type mismatch: argument 3 of IIF() must be a number", 12},
        {"MAX(.T., .F.)", "Type mismatch", 4},
        {".NOT. AGE", "Type mismatch: NOT needs logical operands", 0},
        {"AGE AND .T.", "Type mismatch: AND needs logical operands", 4},
        {".T. OR AGE", "Type mismatch: OR needs logical operands", 4},
        {"'abc", "Unterminated string", 0},
        {"[abc", "Unterminated string", 0},
        {"{^2024-02-30}", "Invalid date", 0},
        {"{^2024-02-01", "Unterminated date", 0},
        {"&macro", "Macro substitution (&) is not allowed", 0},
        {"AGE >", "Incomplete expression", 5},
        {"", "Incomplete expression", 0},
        {"AGE 12", "Operator expected", 4},
        {"AGE > * 2", "Expression expected before *", 6},
        {"AGE .XOR. 1", "Unknown operator .XOR.", 4},
        {"AGE @ 1", "Invalid character '@'", 4},
        {"AGE > 1" + std::string(400, '0'), "Number out of range", 6},
        {"AGE . 1", "Invalid character '.'", 4},
        {std::string(101, '(') + "1" + std::string(101, ')'), "Expression nested too deeply", 100},
        {std::string(150, '-') + "1", "Expression nested too deeply", 100},
        {std::string(150, '!') + ".T.", "Expression nested too deeply", 100},
    };
    // Each error also has to fill in the message and the position given to parse.
    for (const auto& c : cases) {
        ParseError error;
        EXPECT_FALSE(Expression::parse(c.text, table, &error)) << c.text;
        // Only the start of the message is fixed. rfind from 0 tests it as a prefix.
        EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << c.text << " gave " << error.message;
        EXPECT_EQ(error.position, c.position) << c.text << " gave " << error.message;
    }
}

TEST(XBaseExpr, DepthAndLengthLimits)
{
    const Table table;
    ParseError error;
    // Nesting up to the limit parses; one level more does not.
    const std::string deep = std::string(kMaxNestingDepth, '(') + "1" + std::string(kMaxNestingDepth, ')');
    // Exactly kMaxNestingDepth levels are allowed. In the errors above, 101 parentheses fail at
    // offset 100, the first one too many. Runs of unary minus or '!' count toward the same depth.
    EXPECT_TRUE(Expression::parse(deep, table, &error)) << error.message;

    // A long chain of operators makes a deep tree: refused, not a stack overflow.
    std::string chain = "1";
    // Each "+1" adds one more binary node on top of the last, so a thousand of them exceed the
    // depth limit.
    for (int i = 0; i < 1000; ++i) chain += "+1";
    EXPECT_FALSE(Expression::parse(chain, table, &error));
    EXPECT_EQ(error.message.rfind("Expression nested too deeply", 0), 0u) << error.message;

    // A long run of OR stays flat.
    std::string alternatives = "AGE = 0";
    // Three hundred ORs parse and evaluate, so OR chains do not count toward the depth. AGE = 42
    // is among them, so the test is true.
    for (int i = 1; i < 300; ++i) alternatives += " OR AGE = " + std::to_string(i);
    const auto e = Expression::parse(alternatives, table, &error);
    ASSERT_TRUE(e) << error.message;
    EXPECT_TRUE(e->test(table));

    // Length counts characters.
    std::string longest = "'" + std::string(kMaxExpressionLength - 2, 'x') + "'";
    // A quoted string that fills kMaxExpressionLength exactly is accepted.
    EXPECT_TRUE(Expression::parse(longest, table, &error));
    std::string accented = "'" + std::string(kMaxExpressionLength - 2, 'x') + "'";
    // é takes two bytes in UTF-8 but counts as one character, so this text is no longer than the
    // limit.
    accented.replace(1, 1, "\u00e9");
    EXPECT_TRUE(Expression::parse(accented, table, &error));
    // One more character goes past the limit.
    longest.insert(1, "x");
    EXPECT_FALSE(Expression::parse(longest, table, &error));
    EXPECT_EQ(error.message.rfind("Expression too long", 0), 0u);
    // The offset of the first character past the limit.
    EXPECT_EQ(error.position, kMaxExpressionLength);

    // Built strings are capped instead of exhausting memory.
    const auto huge = Expression::parse("LEN(SPACE(1000000000000)) < 1000000000000", table, &error);
    // SPACE returns a string cut short of the length it was asked for. LEN of it is below 10^12,
    // and evaluating it does not try to build a string that large.
    ASSERT_TRUE(huge);
    EXPECT_TRUE(huge->test(table));
}

TEST(XBaseExpr, NonLogicalConditionIsInvalid)
{
    const Table table;
    ParseError error;
    // Any parse that succeeds without a logical result gets this one message.
    EXPECT_FALSE(Expression::parseCondition("AGE + 1", table, &error));
    EXPECT_EQ(error.message, "Invalid expression");
    EXPECT_FALSE(Expression::parseCondition("NAME", table, &error));
    EXPECT_TRUE(Expression::parseCondition("AGE > 1", table, &error));
    // A syntax error keeps its own message.
    EXPECT_FALSE(Expression::parseCondition("AGE >", table, &error));
    // A syntax error reports its own message, not the generic one.
    EXPECT_EQ(error.message, "Incomplete expression");
    EXPECT_EQ(error.describe("AGE >"), "Incomplete expression (position 6)");
    EXPECT_EQ((ParseError{"Unknown field X", 4}.describe("\u00e9 = X")), "Unknown field X (position 4)");
}

TEST(XBaseExpr, CompareValuesOrdersIndexKeys)
{
    // The keys are listed in ascending order. Null comes first, then numbers, strings, logicals
    // and dates. Strings compare by their bytes, so "" comes first, "B" sorts before "a", and é's
    // bytes sort after "ab".
    const Value keys[] = {
        Value{},
        Value::ofNumber(-1),
        Value::ofNumber(2),
        Value::ofString(""),
        Value::ofString("B"),
        Value::ofString("a"),
        Value::ofString("ab"),
        Value::ofString("\u00e9"),
        Value::ofLogical(false),
        Value::ofLogical(true),
        Value::ofDate(julianDay(1999, 12, 31)),
        Value::ofDate(julianDay(2000, 1, 1)),
    };
    for (std::size_t i = 0; i < std::size(keys); ++i)
        for (std::size_t j = 0; j < std::size(keys); ++j) {
            // compareValues must return exactly -1, 0 or 1, not just any negative or positive
            // value. Every ordered pair is checked, so the order is tested in both directions.
            const int expected = i < j ? -1 : (i > j ? 1 : 0);
            EXPECT_EQ(compareValues(keys[i], keys[j]), expected) << i << " " << j;
        }
}
