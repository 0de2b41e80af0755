// Creating a file only as a new one and renaming only onto a free name: a
// file or a link put at the name first is never written through nor replaced.
#include "common/TestFiles.h"
#include "platform/FileSet.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The link's target does not exist yet, so a create that followed links would make "victim"; the
// check at the end uses symlink_status so that even a link left there would count.
TEST(NewFile, NeverThroughALinkNorOverAFile)
{
    const fs::path dir = testfiles::freshFolder();
    const fs::path victim = dir / "victim";
    fs::create_symlink(victim, dir / "dangling");
    testfiles::writeBytes(dir / "existing", "kept");
    std::string error;
    for (const char* name : {"dangling", "existing"}) {
        // The error text must name the refused path, so each of the two names is checked on its
        // own.
        EXPECT_EQ(platform::files::createNewFile(dir / name, error), -1) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(testfiles::readBytes(dir / "existing"), "kept");

    // On a free name createNewFile returns a descriptor open for writing, and the bytes written
    // reach the file at that name.
    const int fd = platform::files::createNewFile(dir / "new", error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    EXPECT_EQ(testfiles::readBytes(dir / "new"), "abc");
}

TEST(NewFile, RenamedOnlyOntoAFreeName)
{
    const fs::path dir = testfiles::freshFolder();
    fs::create_symlink(dir / "victim", dir / "dangling");
    testfiles::writeBytes(dir / "existing", "kept");
    testfiles::writeBytes(dir / ".part", "new bytes");
    for (const char* name : {"dangling", "existing"}) {
        bool taken = false;
        // A dangling link counts as a taken name, just as a regular file does, and taken reports
        // that the target was in use.
        EXPECT_FALSE(platform::files::renameNoReplace(dir / ".part", dir / name, &taken).ok) << name;
        EXPECT_TRUE(taken) << name;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    EXPECT_EQ(testfiles::readBytes(dir / "existing"), "kept");
    // A refused rename leaves the source in place with its bytes.
    EXPECT_EQ(testfiles::readBytes(dir / ".part"), "new bytes");

    // taken starts true, so the success case shows that the call clears it rather than leaving it
    // untouched.
    bool taken = true;
    EXPECT_TRUE(platform::files::renameNoReplace(dir / ".part", dir / "free", &taken).ok);
    EXPECT_FALSE(taken);
    EXPECT_EQ(testfiles::readBytes(dir / "free"), "new bytes");
    EXPECT_FALSE(fs::exists(dir / ".part"));
    // A missing source is no "taken".
    EXPECT_FALSE(platform::files::renameNoReplace(dir / ".gone", dir / "other", &taken).ok);
    EXPECT_FALSE(taken);
}

} // namespace
