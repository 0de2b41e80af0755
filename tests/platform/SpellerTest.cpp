#include "platform/Speller.h"
#include "platform/Prompter.h"
#include "platform/SpellWordList.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A tiny hunspell dictionary: suffixes with conditions and strip, a prefix
// that crosses with suffixes, and a flag for words only in compounds.
fs::path tinyDictionary(const fs::path& dir)
{
    std::ofstream(dir / "tiny.aff") << "SET UTF-8\n"
                                       "ONLYINCOMPOUND c\n"
                                       "PFX U Y 1\n"
                                       "PFX U 0 un .\n"
                                       "SFX S Y 2\n"
                                       "SFX S 0 s [^y]\n"
                                       "SFX S y ies [^aeiou]y\n"
                                       "SFX D Y 2\n"
                                       "SFX D 0 ed [^e]\n"
                                       "SFX D 0 d e\n"
                                       "SFX N N 1\n"
                                       "SFX N 0 ness .\n";
    std::ofstream(dir / "tiny.dic") << "6\nlock/UDS\nparty/S\nsave/D\nkind/UN\n1th/c\ncafé/S\n";
    return dir / "tiny.dic";
}

TEST(SpellWordList, WordFormsExpandedFromTheAffixFile)
{
    const fs::path dir = testfiles::freshFolder();
    platform::SpellWordList words;
    ASSERT_TRUE(words.load(tinyDictionary(dir)));
    EXPECT_EQ(words.PrefixWords("lock"), (std::vector<std::string>{"LOCK", "LOCKED", "LOCKS"}));
    EXPECT_EQ(words.PrefixWords("unlock"), (std::vector<std::string>{"UNLOCK", "UNLOCKED", "UNLOCKS"}));
    EXPECT_EQ(words.PrefixWords("part"), (std::vector<std::string>{"PARTIES", "PARTY"}));
    EXPECT_EQ(words.PrefixWords("sav"), (std::vector<std::string>{"SAVE", "SAVED"}));
    // N does not cross: no "unkindness".
    EXPECT_EQ(words.PrefixWords("unkind"), (std::vector<std::string>{"UNKIND"}));
    EXPECT_EQ(words.PrefixWords("kind"), (std::vector<std::string>{"KIND", "KINDNESS"}));
    EXPECT_TRUE(words.PrefixWords("1").empty());
    EXPECT_EQ(words.PrefixWords("caf"), (std::vector<std::string>{"CAFÉ", "CAFÉS"}));
    // Half a character begins no word: not every word, nor those without it.
    for (const char* half : {"\xC3", "caf\xC3", "CAF\xC3"}) EXPECT_TRUE(words.PrefixWords(half).empty()) << half;
    EXPECT_EQ(words.PrefixWords("caf\u00E9s"), (std::vector<std::string>{"CAFÉS"}));
}

TEST(SpellWordList, UpperCaseKeepsEachCharacter)
{
    // As the counting run folds: "Straße" is STRAßE, not STRASSE.
    const fs::path dir = testfiles::freshFolder();
    std::ofstream(dir / "words.txt") << "Stra\u00DFe\nStrasse\n\u00E9t\u00E9\n";
    platform::SpellWordList words;
    ASSERT_TRUE(words.load(dir / "words.txt"));
    EXPECT_EQ(words.PrefixWords("stra"), (std::vector<std::string>{"STRASSE", "STRA\u00DFE"}));
    EXPECT_EQ(words.PrefixWords("stra\u00DF"), (std::vector<std::string>{"STRA\u00DFE"}));
    EXPECT_EQ(words.PrefixWords("\u00C9"), (std::vector<std::string>{"\u00C9T\u00C9"}));
}

TEST(SpellWordList, AWordWithTooManyFormsIsCutWithOneWarning)
{
    // 101 prefixes crossing with 100 suffixes: 10,302 forms of "big", more
    // than a word may give; the 101 of "cat" all stay. Flags named twice count once.
    const fs::path dir = testfiles::freshFolder();
    std::ofstream aff(dir / "many.aff");
    aff << "SET UTF-8\nPFX A Y 101\n";
    for (int i = 0; i <= 100; ++i) aff << "PFX A 0 p" << i << " .\n";
    aff << "SFX B Y 100\n";
    for (int i = 0; i < 100; ++i) aff << "SFX B 0 s" << i << " .\n";
    aff.close();
    std::ofstream(dir / "many.dic") << "2\nbig/ABAB\ncat/BB\n";

    platform::ScopedScriptedPrompter prompter;
    platform::Speller speller;
    ASSERT_TRUE(speller.addDictionary(dir / "many.dic"));
    EXPECT_EQ(speller.PrefixWords("CAT").size(), 101u);
    EXPECT_TRUE(speller.PrefixWords("P100BIG").empty());
    EXPECT_EQ(speller.PrefixWords("BIG").size(), 101u);
    ASSERT_EQ(prompter->shown.size(), 1u); // once, not at every search
    EXPECT_EQ(prompter->shown[0].kind, "warning");
    EXPECT_NE(prompter->shown[0].text.find("\"big\""), std::string::npos) << prompter->shown[0].text;

    platform::SpellWordList words;
    ASSERT_TRUE(words.load(dir / "many.dic"));
    EXPECT_EQ(words.size(), platform::SpellWordList::kMaxFormsPerWord + 101);
}

TEST(Speller, KnownWordsPersonalListAndOptions)
{
    const fs::path dir = testfiles::freshFolder();
    platform::Speller speller;
    EXPECT_FALSE(speller.addDictionary(dir / "missing.dic"));
    ASSERT_TRUE(speller.addDictionary(tinyDictionary(dir)));
    std::ofstream(dir / "CUSTOM.DIC") << "Lexitrak\r\nqwerty\r\n";
    speller.setCustomDictionary(dir / "CUSTOM.DIC");

    EXPECT_TRUE(speller.isKnown("lock"));
    EXPECT_TRUE(speller.isKnown("unlocked"));
    EXPECT_TRUE(speller.isKnown("parties"));
    EXPECT_FALSE(speller.isKnown("partys"));
    EXPECT_TRUE(speller.isKnown("qwerty"));
    EXPECT_TRUE(speller.isKnown("lexitrak")); // the personal list in any case
    EXPECT_FALSE(speller.isKnown("zzyzx"));
    EXPECT_FALSE(speller.isKnown("ZZYZX"));
    EXPECT_FALSE(speller.isKnown("abc123"));

    speller.setOptions({true, true, true});
    EXPECT_TRUE(speller.isKnown("ZZYZX"));
    EXPECT_TRUE(speller.isKnown("abc123"));
    EXPECT_TRUE(speller.isKnown("someone@example.org"));

    // Added words are known and written to the file.
    speller.setOptions({});
    ASSERT_TRUE(speller.addCustomWord("zzyzx"));
    EXPECT_TRUE(speller.isKnown("zzyzx"));
    EXPECT_EQ(testfiles::readBytes(dir / "CUSTOM.DIC"), "Lexitrak\r\nqwerty\r\nzzyzx\r\n");
    ASSERT_TRUE(speller.addCustomWord("zzyzx")); // once
    EXPECT_EQ(testfiles::readBytes(dir / "CUSTOM.DIC"), "Lexitrak\r\nqwerty\r\nzzyzx\r\n");

    const auto suggestions = speller.suggest("lcok");
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), "lock"), suggestions.end());
    EXPECT_EQ(speller.PrefixWords("unl"), (std::vector<std::string>{"UNLOCK", "UNLOCKED", "UNLOCKS"}));

    // An unwritable personal list: the word is refused with a message.
    platform::Speller other;
    other.setCustomDictionary(dir / "no such folder" / "CUSTOM.DIC");
    std::string error;
    EXPECT_FALSE(other.addCustomWord("word", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(other.isKnown("word"));
}

TEST(Speller, SystemEnglishDictionary)
{
    const fs::path dic = "/usr/share/hunspell/en_US.dic";
    if (!fs::exists(dic)) GTEST_SKIP() << "hunspell-en-us not installed";
    platform::Speller speller;
    ASSERT_TRUE(speller.addDictionary(dic));
    EXPECT_TRUE(speller.isKnown("don't"));
    EXPECT_TRUE(speller.isKnown("houses"));
    EXPECT_FALSE(speller.isKnown("hosues"));
    const auto forms = speller.PrefixWords("walk");
    for (const char* w : {"WALK", "WALKED", "WALKING", "WALKS"})
        EXPECT_NE(std::find(forms.begin(), forms.end(), w), forms.end()) << w;
}

// The dictionaries of other languages that the set-up installs: words with their
// letters outside ASCII are known (in capitals too, as the count shows them),
// misspellings are not, and the suggestions keep the letters whole.
TEST(Speller, SystemDictionariesOfOtherLanguages)
{
    struct Case {
        const char* dic;
        std::vector<std::string> known;
        const char* misspelt;
        const char* suggested; // among the suggestions for `misspelt`
    };
    const Case cases[] = {
        {"de_DE", {"Straße", "Häuser", "großartige"}, "Hääuser", "Häuser"},
        {"fr", {"rivière", "été", "garçon", "ÉTÉ"}, "rivère", "rivière"},
        {"es_ES", {"árbol", "niños", "años", "AÑOS"}, "arbol", "árbol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dic);
        const fs::path dic = fs::path("/usr/share/hunspell") / (std::string(c.dic) + ".dic");
        if (!fs::exists(dic)) GTEST_SKIP() << dic << " is not installed (scripts/setup installs it)";
        platform::Speller speller;
        ASSERT_TRUE(speller.addDictionary(dic));
        for (const std::string& w : c.known) EXPECT_TRUE(speller.isKnown(w)) << w;
        EXPECT_FALSE(speller.isKnown(c.misspelt));
        const std::vector<std::string> suggestions = speller.suggest(c.misspelt);
        EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), c.suggested), suggestions.end())
            << testing::PrintToString(suggestions);
    }
}

} // namespace
