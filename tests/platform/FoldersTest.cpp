#include "platform/Folders.h"
#include "platform/SafeFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform;

TEST(Folders, TempFolderIsPrivate)
{
    const fs::path t = folders::tempFolder();
    struct stat st {};
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(folders::tempFolder(), t);
}

TEST(Folders, FindsNamesWithoutRegardToCase)
{
    const fs::path dir = folders::tempFolder() / "nocase";
    fs::create_directories(dir);
    std::ofstream(dir / "Default.EXC") << "x";
    EXPECT_EQ(folders::findNoCase(dir, "default.exc"), dir / "Default.EXC");
    EXPECT_EQ(folders::findNoCase(dir, "missing.exc"), std::nullopt);
    EXPECT_EQ(folders::resolveNoCase(dir / "DEFAULT.exc"), dir / "Default.EXC");
    EXPECT_EQ(folders::resolveNoCase(dir / "new.txt"), dir / "new.txt");
}

TEST(Folders, CanWriteInTellsWhetherAFileCanBeMadeThere)
{
    const fs::path dir = folders::tempFolder() / "writable";
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "file") << "x";
    const struct {
        fs::path folder;
        bool writable;
    } cases[] = {
        {dir / "sub", true},
        {dir / "missing", false},
        {dir / "file", false},         // a file, not a folder
        {dir / "file" / "sub", false}, // under a file: no user can write there
    };
    for (const auto& c : cases) EXPECT_EQ(folders::canWriteIn(c.folder), c.writable) << c.folder;
    EXPECT_TRUE(fs::is_empty(dir / "sub")); // the trial file is gone
}

TEST(SafeFile, ReplacesWholeOrNotAtAll)
{
    const fs::path dir = folders::tempFolder() / "safe";
    fs::create_directories(dir);
    const fs::path f = dir / "out.txt";
    ASSERT_TRUE(files::writeFileAtomic(f, "first").ok);
    ASSERT_TRUE(files::writeFileAtomic(f, "second").ok);
    std::ifstream in(f);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "second");
    auto bad = files::writeFileAtomic(dir / "no-such-folder" / "x.txt", "y");
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}
