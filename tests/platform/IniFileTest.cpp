/*
 * Tests an INI-file reader and writer whose sections, keys and file name are matched without
 * regard to case. Changes are held in memory until `save()`, or until the destructor if `save()`
 * was never called. On saving, lines that are not understood, comments and the order of lines are
 * kept, and every line ends in CR LF. Reads fall back to the caller's default when a value is
 * missing or will not parse. Failures come back in `save()`'s result, and only unsaved changes
 * lost at destruction are reported through the prompter.
 */
#include "platform/IniFile.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

fs::path freshFolder(const std::string& name)
{
    // The "ini_" prefix keeps these folders apart from other tests' folders in the shared scratch
    // folder; removing first drops files left by an earlier run.
    const fs::path dir = platform::folders::tempFolder() / ("ini_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode writes the bytes as given, so the LF-only and CR-only line endings in the inputs
// stay as they are.
void putFile(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

std::string fileBytes(const fs::path& f)
{
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(IniFile, RoundTripIgnoresCaseOfSectionsAndKeys)
{
    const fs::path f = freshFolder("roundtrip") / "Table.OPT";
    {
        IniFile ini(f);
        EXPECT_TRUE(ini.writeString("Lexitrak", "Category List", "C:\\Dict\\Default.CAT"));
        EXPECT_TRUE(ini.writeInteger("Lexitrak", "Sort words by", 3));
        EXPECT_TRUE(ini.writeBool("Lexitrak", "Case sensitive", true));
        EXPECT_TRUE(ini.writeFloat("Chart1", "Zoom", 1.25));
        EXPECT_TRUE(ini.writeString("CATEGORIES", "ANIMALS\\DOGS\\small dogs", "Pets\xC2\xB6that bark"));
        // A value near the lowest 32-bit integer, to check that the sign and all the digits
        // survive the round trip.
        EXPECT_TRUE(ini.writeInteger("BColors", "CHAT", -2147483643));
        ASSERT_TRUE(ini.save().ok);
    }
    // A new object reads from disk, and the lower-case name still finds Table.OPT.
    IniFile ini(f.parent_path() / "table.opt"); // the name is matched without regard to case too
    EXPECT_EQ(ini.readString("LEXITRAK", "category list"), "C:\\Dict\\Default.CAT");
    EXPECT_EQ(ini.readInteger("lexitrak", "SORT WORDS BY", 0), 3);
    EXPECT_TRUE(ini.readBool("Lexitrak", "case Sensitive", false));
    EXPECT_DOUBLE_EQ(ini.readFloat("chart1", "zoom", 0), 1.25);
    EXPECT_EQ(ini.readString("categories", "animals\\dogs\\SMALL DOGS"), "Pets\xC2\xB6that bark");
    EXPECT_EQ(ini.readInteger("bcolors", "chat", 0), -2147483643);
    // Sections are listed in the order first written, each with the spelling it was first written
    // in.
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Lexitrak", "Chart1", "CATEGORIES", "BColors"}));

    // Replacing a value under another spelling keeps the stored key, once.
    ASSERT_TRUE(ini.writeInteger("LEXITRAK", "SORT WORDS BY", 1));
    // Rewriting under "SORT WORDS BY" updates the existing line in place, so the list still holds
    // "Sort words by" once.
    EXPECT_EQ(ini.keyNames("Lexitrak"), (std::vector<std::string>{"Category List", "Sort words by", "Case sensitive"}));
    EXPECT_EQ(ini.readInteger("Lexitrak", "Sort words by", 0), 1);
    // If any line ended in a bare LF, or none in CR LF, the first "\n" would not sit right after
    // the first "\r".
    EXPECT_EQ(fileBytes(f).find("\n"), fileBytes(f).find("\r\n") + 1); // written with CR LF
}

TEST(IniFile, KeepsForeignLinesAndOrder)
{
    const fs::path f = freshFolder("foreign") / "x.ini";
    // LF and CR line endings, a lead before any section, comments, a line
    // without "=", a repeated section and a repeated key.
    putFile(f, "lead line\n; comment\n[Lexitrak]\nWidth = 640 \nnot a key\n\n; trailing\r"
               "[Other]\nA=1\nA=2\n[lexitrak]\nWidth=1\n");
    IniFile ini(f);
    // The second spelling [lexitrak] is not listed as a section of its own, and reads take its
    // first occurrence.
    EXPECT_EQ(ini.readInteger("Lexitrak", "Width", 0), 640); // the first of a repeated section and key win
    EXPECT_EQ(ini.readInteger("Other", "A", 0), 1);
    EXPECT_EQ(ini.keyNames("Other"), std::vector<std::string>{"A"});
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"Lexitrak", "Other"}));

    ASSERT_TRUE(ini.writeInteger("Lexitrak", "width", 800));
    ASSERT_TRUE(ini.writeString("Lexitrak", "Height", "480"));
    ASSERT_TRUE(ini.writeString("Spelling", "Dictionaries", "English (UK)\tFrench\t"));
    ASSERT_TRUE(ini.save().ok);
    // "Width = 640 " is written back trimmed as "Width=800"; the new key goes right after the
    // section's last key, before "not a key"; the lone CR becomes CR LF; and a new section is
    // appended after a blank line.
    EXPECT_EQ(fileBytes(f), "lead line\r\n; comment\r\n[Lexitrak]\r\nWidth=800\r\nHeight=480\r\nnot a key\r\n\r\n"
                            "; trailing\r\n[Other]\r\nA=1\r\nA=2\r\n[lexitrak]\r\nWidth=1\r\n\r\n"
                            "[Spelling]\r\nDictionaries=English (UK)\tFrench\t\r\n");
}

TEST(IniFile, DefaultsForWhatIsMissingOrDoesNotParse)
{
    const fs::path dir = freshFolder("defaults");
    putFile(dir / "d.ini", "[S]\nempty=\nword=abc\npart=12abc\nhex=$1F\nhex2=0x10\nneg=-7\nbig=4294967296\n"
                           "two=2\nzero=0\ntrue=true\ncomma=0,5\nspace= 42 \nall=$FFFFFFFF\n");
    IniFile missing(dir / "none.ini");
    EXPECT_EQ(missing.readString("S", "K", "dflt"), "dflt");
    EXPECT_EQ(missing.readInteger("S", "K", 7), 7);
    EXPECT_FALSE(missing.sectionExists("S"));
    EXPECT_FALSE(fs::exists(dir / "none.ini")); // reading creates nothing

    IniFile ini(dir / "d.ini");
    struct IntCase {
        const char* key;
        int def;
        int want;
    };
    // $1F gives 31 and 0x10 gives 16; 4294967296 does not fit 32 bits, so the default is used;
    // $FFFFFFFF wraps to -1; "12abc" must parse as a whole or it falls back to the default.
    for (const IntCase& c : {IntCase{"missing", 5, 5},
                             {"empty", 5, 5},
                             {"word", 5, 5},
                             {"part", 5, 5},
                             {"hex", 0, 31},
                             {"hex2", 0, 16},
                             {"neg", 0, -7},
                             {"big", 9, 9},
                             {"space", 0, 42},
                             {"all", 0, -1}})
        EXPECT_EQ(ini.readInteger("s", c.key, c.def), c.want) << c.key;
    struct BoolCase {
        const char* key;
        bool def;
        bool want;
    };
    // A number decides the value, any nonzero number meaning true, while text such as "abc" falls
    // back to the default, as the "word" case with default true shows.
    for (const BoolCase& c : {BoolCase{"two", false, true},
                              {"zero", true, false},
                              {"true", false, false},
                              {"missing", true, true},
                              {"word", true, true}})
        EXPECT_EQ(ini.readBool("S", c.key, c.def), c.want) << c.key;
    // A comma is accepted as the decimal separator, so "0,5" reads as 0.5.
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "comma", 0), 0.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "word", 2.5), 2.5);
    EXPECT_EQ(ini.readString("S", "empty", "dflt"), ""); // present but empty is not missing
    // Reads alone, however many defaults they fall back to, do not mark the file as changed.
    EXPECT_FALSE(ini.modified());
}

TEST(IniFile, DeletesKeysAndErasesSections)
{
    const fs::path f = freshFolder("delete") / "d.ini";
    putFile(f, "[A]\nk1=1\n; note\nK2=2\nK1=5\n[B]\nx=1\n[a]\nk3=3\n");
    IniFile ini(f);
    // Every line of the key in that section is removed, whatever its spelling, while the same key
    // in the separate [a] section is kept.
    ini.deleteKey("a", "K1");
    EXPECT_FALSE(ini.valueExists("A", "k1")); // the repeated key does not show through
    EXPECT_EQ(ini.keyNames("A"), std::vector<std::string>{"K2"});
    ini.eraseSection("b");
    EXPECT_FALSE(ini.sectionExists("B"));
    ini.deleteKey("missing", "x"); // nothing to do
    ASSERT_TRUE(ini.save().ok);
    // [B] is gone with all its lines, while the comment inside [A] stays where it was.
    EXPECT_EQ(fileBytes(f), "[A]\r\n; note\r\nK2=2\r\n[a]\r\nk3=3\r\n");
    ini.eraseSection("A"); // both spellings of the repeated section
    ASSERT_TRUE(ini.save().ok);
    // Erasing [A] takes the later [a] section too, and saving an empty file writes no bytes.
    EXPECT_EQ(fileBytes(f), "");
}

TEST(IniFile, RefusesWhatOneLineCannotHold)
{
    IniFile ini(freshFolder("refuse") / "r.ini");
    // An empty section name, a "]" inside one, "=" in a key, a key starting with "[" or ";", and a
    // line break in a value would all break the line format, so each write is refused and nothing
    // changes.
    EXPECT_FALSE(ini.writeString("", "k", "v"));
    EXPECT_FALSE(ini.writeString("a]b", "k", "v"));
    EXPECT_FALSE(ini.writeString("S", "a=b", "v"));
    EXPECT_FALSE(ini.writeString("S", "[k", "v"));
    EXPECT_FALSE(ini.writeString("S", ";k", "v"));
    EXPECT_FALSE(ini.writeString("S", "k", "two\r\nlines"));
    EXPECT_FALSE(ini.modified());
    EXPECT_TRUE(ini.writeString(" S ", " key with blanks ", "v"));
    // Blanks around the names are dropped, so the lookup without them still finds the value.
    EXPECT_EQ(ini.readString("s", "KEY WITH BLANKS"), "v");
}

TEST(IniFile, KeepsTheEncodingItWasWrittenIn)
{
    const fs::path dir = freshFolder("codepage");
    // The lone byte E9 is not UTF-8, so the file is read as cp1252 and the é comes back to the
    // caller as UTF-8 (C3 A9).
    putFile(dir / "old.ini", "[S]\nname=Caf\xE9\n");
    {
        IniFile ini(dir / "old.ini");
        EXPECT_EQ(ini.readString("S", "NAME"), "Caf\xC3\xA9");
        ASSERT_TRUE(ini.writeString("S", "more", "na\xC3\xAFve"));
        ASSERT_TRUE(ini.save().ok);
    }
    // The new value is stored in the file's own encoding, turning C3 AF into EF.
    EXPECT_EQ(fileBytes(dir / "old.ini"), "[S]\r\nname=Caf\xE9\r\nmore=na\xEFve\r\n");
    {
        IniFile ini(dir / "old.ini");
        ASSERT_TRUE(ini.writeString("S", "greek", "\xCE\xB1")); // does not fit cp1252
        ASSERT_TRUE(ini.save().ok);
    }
    // A value cp1252 cannot hold makes the whole file be rewritten in UTF-8, including the older
    // lines.
    EXPECT_EQ(fileBytes(dir / "old.ini"), "[S]\r\nname=Caf\xC3\xA9\r\nmore=na\xC3\xAFve\r\ngreek=\xCE\xB1\r\n");
}

TEST(IniFile, WriteFailuresReachTheCaller)
{
    const fs::path dir = freshFolder("failure");
    // The scripted prompter records prompts instead of showing them, so `count("error")` tells how
    // many failures were reported to the user.
    platform::ScopedScriptedPrompter script;
    {
        IniFile ini(dir / "no-such-folder" / "x.ini");
        ASSERT_TRUE(ini.writeBool("S", "k", true));
        const auto r = ini.save();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        // A failed save leaves the changes marked as unsaved.
        EXPECT_TRUE(ini.modified());
    }
    // A file that exists but cannot be read is never overwritten.
    fs::create_directories(dir / "folder.ini");
    IniFile ini(dir / "folder.ini");
    EXPECT_FALSE(ini.readable());
    ASSERT_TRUE(ini.writeBool("S", "k", true));
    EXPECT_FALSE(ini.save().ok);
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
    // Both failures above reach the caller only through `save()`'s result, with no prompt.
    EXPECT_EQ(script->count("error"), 0);
}

TEST(IniFile, UnsavedChangesAreSavedOrReportedAtTheEnd)
{
    const fs::path dir = freshFolder("destructor");
    platform::ScopedScriptedPrompter script;
    {
        // The temporary object is destroyed at the end of the statement, and its destructor saves
        // the unsaved change.
        IniFile(dir / "ok.ini").writeInteger("S", "k", 4);
    }
    EXPECT_EQ(IniFile(dir / "ok.ini").readInteger("S", "k", 0), 4);
    {
        // The folder does not exist, so the save in the destructor fails and is reported once
        // through the prompter.
        IniFile(dir / "missing" / "bad.ini").writeInteger("S", "k", 4);
    }
    EXPECT_EQ(script->count("error"), 1);
    {
        IniFile ini(dir / "missing" / "told.ini");
        ini.writeInteger("S", "k", 4);
        // Once `save()` has returned the failure to the caller, destruction adds no second report,
        // so the count stays at one.
        EXPECT_FALSE(ini.save().ok); // the caller was told; no second report
    }
    EXPECT_EQ(script->count("error"), 1);
}
