// Rule files naming word lists that cannot be read: one clear message, never
// an exception out of the constructor.
#include "common/ScopedDecisionLog.h"
#include "engine/Lemmatizer.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes the bytes unchanged in binary mode into a shared temp subfolder, overwriting any earlier
// file of that name, and returns the full path.
fs::path writeRules(const std::string& name, const std::string& text)
{
    const fs::path folder = platform::folders::tempFolder() / "lemmatizer-files";
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << text;
    return folder / name;
}

TEST(LemmatizerFiles, BadWordListNamesGiveOneMessage)
{
    const struct {
        const char* what;
        std::string rules;
        const char* shown; // a part of the one message
    } cases[] = {
        {"a name longer than the file system allows", "[\n[\n[\n[\n" + std::string(300, 'a') + "\n", "aaaa..."},
        {"a name in a folder path too long", "[\n[\n[\n[\n" + std::string(5000, 'b') + "/x.lst\n", "bbbb..."},
        {"several missing lists, named twice", "[\n[\n[\r[\nI\nn\r[\nI\nn\n", "Files I, n not found"},
    };
    // Each case rewrites bad.lem and gets a fresh ScopedDecisionLog, so messages are counted per
    // case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = writeRules("bad.lem", c.rules);
        ScopedDecisionLog prompter;
        std::unique_ptr<TLemmatizer> lemmatizer;
        // Any exception from the constructor fails the case, and the assertion after it stops the
        // case if nothing was built.
        EXPECT_NO_THROW(lemmatizer = std::make_unique<TLemmatizer>(file.string()));
        ASSERT_TRUE(lemmatizer);
        EXPECT_FALSE(lemmatizer->Usable);
        // Exactly one message is expected, even when several lists are missing; the third case
        // expects each missing name to appear once.
        EXPECT_EQ(prompter->shown.size(), 1u);
        EXPECT_NE(prompter->lastText().find(c.shown), std::string::npos) << prompter->lastText();
        std::string stem;
        lemmatizer->GetStem("walking", stem);
        EXPECT_EQ(stem, "walking"); // an unusable lemmatiser keeps words as they are
    }
}

TEST(LemmatizerFiles, ARuleFileNameTooLongIsAFileNotFound)
{
    ScopedDecisionLog prompter;
    // 400 characters plus ".lem" is longer than a file name usually may be, yet it must count as a
    // single error rather than throw.
    const std::string name = std::string(400, 'r') + ".lem";
    EXPECT_NO_THROW(TLemmatizer{name});
    EXPECT_EQ(prompter->count("error"), 1);
}

} // namespace
