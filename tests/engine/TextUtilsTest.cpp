/*
 * Checks the text helpers: blank trimming, one-pass and repeated replacement, a word search that
 * also matches the text after the word, listing files by pattern, running a program without a
 * shell, and appending words to a file. QTemporaryDir gives each test a throwaway folder, and
 * ScopedDecisionLog captures the prompts the helpers show.
 */
#include "engine/TextUtils.h"
#include "common/ScopedDecisionLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Binary mode keeps the CR LF pairs, so the exact bytes written can be compared.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(TextUtils, TrimAndReplace)
{
    // Only spaces are trimmed; the tabs at both ends stay.
    EXPECT_EQ(TrimBlanks("  \tword \t "), "\tword \t");
    EXPECT_EQ(TrimBlanks("   "), "");

    // Trace for "a&&&b": ReplaceText replaces the first && once and does not rescan, giving
    // "a&&b"; ReplaceAll scans again and gives "a&b". Matching is case-sensitive, so "Case" stays.
    const struct {
        const char *s, *oldText, *newText, *text, *all;
    } cases[] = {
        {"[a] [b]", "[", "", "a] b]", "a] b]"},
        {"banana", "a", "aa", "baanaanaa", "baanaanaa"}, // New holds Old: one pass, and it ends
        {"a&&&b", "&&", "&", "a&&b", "a&b"},             // repeated from the start until none is left
        {"Case case", "case", "X", "Case X", "Case X"},
        {"abc", "", "X", "abc", "abc"}, // an empty Old changes nothing
        {"", "a", "b", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        EXPECT_EQ(ReplaceText(c.s, c.oldText, c.newText), c.text);
        EXPECT_EQ(ReplaceAll(c.s, c.oldText, c.newText), c.all);
    }
}

TEST(TextUtils, FindPattern)
{
    const std::string text = "The cat sat. The cat ran away, the cats-ran";
    // Returns the byte index of the word, or -1 if none; an empty word gives 0.
    EXPECT_EQ(FindPattern("", "x", text), 0);
    EXPECT_EQ(FindPattern("cat", " sat", text), 4);
    EXPECT_EQ(FindPattern("cat", " ran away", text), 17);
    EXPECT_EQ(FindPattern("cat", "-ran", text), 35); // the character after the match is not compared
    EXPECT_EQ(FindPattern("cat", " flew", text), -1);
    EXPECT_EQ(FindPattern("dog", "", text), -1);
    EXPECT_EQ(FindPattern("ran", " away and more", text), -1); // the text ends first
    EXPECT_EQ(FindPattern("caf\u00E9", " cr\u00E8me", "un caf\u00E9 cr\u00E8me"), 3);
}

TEST(TextUtils, ListFilesSortedWithoutExtensions)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    for (const char* name : {"Spanish.lem", "English.LEM", "English.lex", "notes.txt"})
        std::ofstream(root / name) << "x";
    fs::create_directory(root / "Old.lem");
    // The extension matches in any case (English.LEM) and is stripped. A folder named Old.lem is
    // listed too, and the names come sorted and joined by tabs. An unmatched pattern or a missing
    // folder gives "".
    EXPECT_EQ(ListFiles(root / "*.lem"), "English\tOld\tSpanish");
    EXPECT_EQ(ListFiles(root / "*.none"), "");
    EXPECT_EQ(ListFiles(root / "missing" / "*.lem"), "");
}

TEST(TextUtils, RunAndWaitUsesNoShellAndReportsFailures)
{
    ScopedDecisionLog prompts;
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();

    // An argument with blanks and shell characters arrives as one argument.
    const std::string name = "a b; touch injected";
    // The name with blanks and a semicolon reaches touch as one argument, so a file with exactly
    // that name appears; a successful run shows no prompt.
    EXPECT_TRUE(RunAndWait("touch", {name}, root));
    EXPECT_TRUE(fs::exists(root / name));
    EXPECT_FALSE(fs::exists(root / "injected"));
    EXPECT_TRUE(prompts->shown.empty());

    // A non-zero exit returns false and reports the code. A program that cannot start also returns
    // false, with a prompt that starts with "Unable to run" (rfind at 0 is a starts-with test).
    EXPECT_FALSE(RunAndWait("false", {}));
    EXPECT_EQ(prompts->lastText(), "false ended with error code 1");
    EXPECT_FALSE(RunAndWait("lexitrak-no-such-program", {"x"}));
    EXPECT_EQ(prompts->lastText().rfind("Unable to run lexitrak-no-such-program", 0), 0u);
    EXPECT_EQ(prompts->count("error"), 2);
}

TEST(TextUtils, AppendWordsToFileMarksResultsStale)
{
    ScopedDecisionLog prompts;
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "WORDS.TXT";
    // Stale results offer Recount: the button follows the flag.
    struct ButtonView final : RunView {
        void showMeter(bool, int) override {}
        void setRecountEnabled(bool enabled) override { recount.push_back(enabled); }
        std::vector<bool> recount;
    } view;
    RunControl run;
    run.setView(&view);
    const auto before = run.changeNumber();
    // Runs of blanks separate the words, each word is written with CR LF, and the second call
    // appends to the first. Each call raises the change number and enables Recount, hence two true
    // values.
    EXPECT_TRUE(AppendWordsToFile("  alpha   beta ", file, run));
    EXPECT_TRUE(AppendWordsToFile("gamma", file, run));
    EXPECT_EQ(readAll(file), "alpha\r\nbeta\r\ngamma\r\n");
    EXPECT_GT(run.changeNumber(), before);
    EXPECT_TRUE(run.recountNeeded());
    EXPECT_EQ(view.recount, (std::vector<bool>{true, true}));
}
