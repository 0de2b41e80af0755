// Tables whose character and memo fields hold UTF-8: how they are marked for
// other programs, texts of any script kept whole, and character fields that
// never hold half a character.
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace platform;

namespace {

fs::path freshFolder(const std::string& name)
{
    const fs::path dir = folders::tempFolder() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Texts of several scripts; their UTF-8 bytes are what the table must hold.
const std::vector<std::string> kTexts = {
    "Łódź, Kraków",  "Ελλάδα και Κύπρος", "Москва — столица", "Straße ẞ größer",
    "İstanbul ılık", "日本語のテキスト",  "emoji 😀 and 🎉",
};

} // namespace

TEST(DbfUtf8, TableIsMarkedForOtherReaders)
{
    const fs::path dir = freshFolder("dbf_utf8_mark");
    for (const char* name : {"DATA.DBF", "data.dbf"}) {
        const fs::path file = dir / name;
        DbfTable::create(file, {{"NAME", 'C', 20, 0}, {"NOTE", 'M', 10, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
        const std::string header = fileBytes(file);
        ASSERT_GE(header.size(), 32u);
        EXPECT_EQ(header[29], '\0') << "no code page named in the header";
        const fs::path cpg = dir / (std::string(name) == "DATA.DBF" ? "DATA.CPG" : "data.cpg");
        EXPECT_EQ(fileBytes(cpg), "UTF-8");
        EXPECT_EQ(dbf::codePageOfTable(file), "utf-8");
        DbfTable t;
        t.open(file);
        EXPECT_EQ(t.codePage(), "utf-8");
        t.close();
        fs::remove(cpg);
    }

    // A cp1252 table is made as before: named in its header, no .CPG file, and
    // a stale .CPG naming UTF-8 from an earlier table of that name goes.
    const fs::path file = dir / "DATA.DBF";
    DbfTable::create(file, {{"NAME", 'C', 20, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    ASSERT_TRUE(fs::exists(dir / "DATA.CPG"));
    DbfTable::create(file, {{"NAME", 'C', 20, 0}}, DbfFormat::FoxPro, "cp1252");
    EXPECT_EQ(fileBytes(file)[29], '\x03');
    EXPECT_FALSE(fs::exists(dir / "DATA.CPG"));
    EXPECT_EQ(dbf::codePageOfTable(file), "cp1252");

    // The header's code page wins over a .CPG file: a table that names one
    // is read in it whatever lies beside it.
    writeBytes(dir / "DATA.CPG", "UTF-8");
    DbfTable t;
    t.open(file);
    EXPECT_EQ(t.codePage(), "cp1252");
}

TEST(DbfUtf8, CodePageFilesAsOtherProgramsWriteThem)
{
    const fs::path dir = freshFolder("dbf_utf8_cpg");
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"NAME", 'C', 10, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    const struct {
        const char* text;
        const char* codePage; // empty: not understood, the header's default
    } cases[] = {
        {"UTF-8", "utf-8"},
        {"utf8\r\n", "utf-8"},
        {"\xEF\xBB\xBFUTF-8", "utf-8"},
        {"65001", "utf-8"},
        {"1252", "cp1252"},
        {"ANSI 1251", "windows-1251"},
        {"CP850", "cp850"},
        {"866", "cp866"},
        {"ISO-8859-2", "ISO-8859-2"},
        {"windows-1250", "windows-1250"},
        {"Klingon", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "T.CPG");
        writeBytes(dir / "t.Cpg", c.text); // found in any letter case
        const auto named = dbf::codePageOfFile(file);
        EXPECT_EQ(named.value_or(""), c.codePage) << c.text;
        EXPECT_EQ(dbf::codePageOfTable(file), *c.codePage ? c.codePage : "cp1252") << c.text;
        fs::remove(dir / "t.Cpg");
    }
}

TEST(DbfUtf8, TextsOfEveryScriptComeBackWhole)
{
    const fs::path dir = freshFolder("dbf_utf8_texts");
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"NAME", 'C', 60, 0}, {"NOTE", 'M', 10, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    {
        DbfTable t;
        t.open(file);
        for (const std::string& s : kTexts) {
            t.append();
            t.setText("NAME", s);
            t.setText("NOTE", s + "\r\n" + s);
            t.post();
        }
    }
    DbfTable t;
    t.open(file, DbfOpenMode::ReadOnly);
    ASSERT_EQ(t.recordCount(), static_cast<std::int64_t>(kTexts.size()));
    std::string scratch;
    for (const std::string& s : kTexts) {
        EXPECT_EQ(t.text("NAME"), s);
        EXPECT_EQ(t.bytes(t.fieldIndex("NAME")).substr(0, s.size()), s) << "stored as UTF-8 bytes";
        EXPECT_EQ(t.text("NOTE"), s + "\r\n" + s);
        EXPECT_EQ(t.textView(t.fieldIndex("NOTE"), scratch), s + "\r\n" + s);
        EXPECT_EQ(t.fieldValue(t.fieldIndex("NAME")).text.substr(0, s.size()), s);
        t.next();
    }
}

TEST(DbfUtf8, AnIndexOrdersByCharacterAndFindsEveryKey)
{
    const fs::path dir = freshFolder("dbf_utf8_index");
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"NAME", 'C', 60, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    DbfTable t;
    t.open(file);
    for (const std::string& s : kTexts) {
        t.append();
        t.setText("NAME", s);
        t.post();
    }
    t.createIndex(dir / "T.IDX", {"BYNAME", "NAME", "", false});
    // UTF-8 bytes sort as their code points do.
    std::vector<std::u32string> expected;
    for (const std::string& s : kTexts) {
        const QString q = QString::fromStdString(s);
        std::u32string u;
        for (const char32_t c : q.toUcs4()) u += c;
        expected.push_back(u);
    }
    std::sort(expected.begin(), expected.end());
    t.first();
    for (const std::u32string& want : expected) {
        ASSERT_FALSE(t.eof());
        const QString got = QString::fromStdString(t.text("NAME"));
        EXPECT_EQ(got.toUcs4(), QList<uint>(want.begin(), want.end()));
        t.next();
    }
}

namespace {

struct CutCase {
    const char* name;
    int length;
    const char* text;
    const char* stored; // the field's bytes without the blanks after them
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class DbfUtf8Cut : public ::testing::TestWithParam<CutCase> {};

} // namespace

// A text too long for its character field keeps the characters that fit
// whole, through the setters and through the record writer alike.
TEST_P(DbfUtf8Cut, NeverHalfACharacter)
{
    const CutCase c = GetParam();
    const fs::path dir = freshFolder(std::string("dbf_utf8_cut_") + c.name);
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"S", 'C', c.length, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    const std::string padded = c.stored + std::string(static_cast<std::size_t>(c.length) - strlen(c.stored), ' ');
    {
        DbfTable t;
        t.open(file);
        t.append();
        t.setText(0, c.text);
        t.post();
        DbfRecordWriter w(t);
        w.setText(0, c.text);
        w.add();
        w.setEncoded(0, w.encode(c.text));
        w.add();
        w.finish();
    }
    DbfTable t;
    t.open(file, DbfOpenMode::ReadOnly);
    ASSERT_EQ(t.recordCount(), 3);
    for (int r = 1; r <= 3; ++r) {
        ASSERT_TRUE(t.go(r));
        EXPECT_EQ(t.bytes(0), padded) << "record " << r;
        EXPECT_TRUE(text::isValidUtf8(t.bytes(0)));
        EXPECT_EQ(t.text(0), c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DbfUtf8Cut,
    ::testing::Values(CutCase{"fits", 12, "Ωμέγα", "Ωμέγα"}, CutCase{"exactly", 10, "Ωμέγα", "Ωμέγα"},
                      CutCase{"twoByteCut", 5, "abcdé", "abcd"}, CutCase{"greek", 5, "Ωμέγα", "Ωμ"},
                      CutCase{"threeByteCutAfterOne", 4, "ab€", "ab"},
                      CutCase{"threeByteCutAfterTwo", 5, "abc€", "abc"}, CutCase{"fourByteAlone", 3, "😀", ""},
                      CutCase{"fourByteWhole", 4, "😀x", "😀"}, CutCase{"fourByteCut", 5, "ab😀", "ab"},
                      CutCase{"ascii", 3, "abcdef", "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// A character field that another program filled byte by byte may end in
// half a character: it reads as the characters before it, and a byte that
// is no character at all reads as U+FFFD, never as garbage of another code page.
TEST(DbfUtf8, ACharacterCutByAnotherProgramReadsAsTheWholeOnes)
{
    const fs::path dir = freshFolder("dbf_utf8_cut_read");
    const fs::path file = dir / "T.DBF";
    DbfTable::create(file, {{"S", 'C', 5, 0}}, DbfFormat::FoxPro, dbf::kUtf8);
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"ab\xCE\xA9\xCE", "abΩ"},
        {"abcd\xE2", "abcd"},
        {"abc\xE2\x82", "abc"},
        {"a\xF0\x9F\x98\x80", "a😀"},
        {"\xF0\x9F\x98\x80\xF0", "😀"},
        {"a\xFF"
         "b  ",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xCE\xA9   ", "Ω"},
    };
    DbfTable t;
    t.open(file);
    for (const auto& c : cases) {
        t.append();
        t.setBytes(0, c.bytes);
        t.post();
    }
    const std::unique_ptr<xbase::Expression> field = t.compile("S");
    ASSERT_TRUE(field);
    t.first();
    for (const auto& c : cases) {
        EXPECT_EQ(t.text(0), c.text) << t.recNo();
        EXPECT_TRUE(text::isValidUtf8(field->evaluate(t).text)) << t.recNo();
        t.next();
    }
}

// The quick check of whole texts agrees with the decoder of one character
// at a time on every sequence of one and two bytes, every three-byte one
// that starts a long character, and the edges of the four-byte ones.
TEST(DbfUtf8, ValidityCheckAgreesWithTheDecoder)
{
    const auto decodes = [](const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            char32_t cp = 0;
            const std::size_t len = utf8::decode(s, i, cp);
            if (len == 1 && cp == 0xFFFD) return false;
            i += len;
        }
        return true;
    };
    std::vector<std::string> samples;
    for (int a = 0; a < 256; ++a) {
        samples.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            samples.push_back({static_cast<char>(a), static_cast<char>(b)});
            if (a >= 0xE0)
                for (const int c : {0x00, 0x7F, 0x80, 0xBF, 0xC0})
                    for (const int d : {-1, 0x80, 0xBF, 0x41}) {
                        std::string s{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
                        if (d >= 0) s += static_cast<char>(d);
                        samples.push_back(s);
                    }
        }
    }
    for (const std::string& s : samples) {
        // Alone, and after and before ASCII runs of the quick path.
        for (const std::string& t : {s, std::string(9, 'a') + s, s + std::string(17, 'b')})
            ASSERT_EQ(text::isValidUtf8(t), decodes(t)) << testing::PrintToString(t);
    }
}

TEST(DbfUtf8, CodecsKeepUtf8WholeAndMarkWhatIsNoCharacter)
{
    for (const char* name : {"utf-8", "UTF8", "utf_8"}) {
        EXPECT_TRUE(text::isUtf8Name(name)) << name;
        EXPECT_EQ(text::toUtf8("Ωμέγα 😀", name), "Ωμέγα 😀");
        EXPECT_EQ(text::fromUtf8("Ωμέγα 😀", name), "Ωμέγα 😀");
        EXPECT_EQ(text::toUtf8("a\xC3(b\x80", name), "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
        EXPECT_TRUE(text::charactersNotIn("Łódź Ελλάδα 😀", name).empty());
    }
    EXPECT_FALSE(text::isUtf8Name("cp1252"));
    EXPECT_EQ(text::charactersNotIn("Łódź", "cp1252").size(), 2u);
    // Long texts: the ASCII runs are skipped eight bytes at a time.
    const std::string longText = std::string(1000, 'a') + "Ω" + std::string(13, 'b');
    EXPECT_TRUE(text::isValidUtf8(longText));
    EXPECT_FALSE(text::isValidUtf8(longText.substr(0, 1001)));
    EXPECT_FALSE(text::isValidUtf8(std::string(40, 'a') + "\xED\xA0\x80")); // a surrogate
}
