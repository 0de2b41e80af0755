/*
 * Tests the folder and file helpers: a private scratch folder, finding names without regard to
 * case, checking whether a folder can take a new file, replacing a file whole, and sweeping away
 * the folders of runs that have ended. Every test works under `folders::tempFolder()` in a
 * subfolder of its own. The sweep tests rely on each run folder holding a lock file that its
 * living process keeps hold of. `removeFoldersOfEndedRuns` must remove only folders of exactly
 * that shape whose lock nobody holds.
 */
#include "platform/Folders.h"
#include "platform/SafeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

TEST(Folders, TempFolderIsPrivate)
{
    const fs::path t = folders::tempFolder();
    struct stat st {};
    ASSERT_EQ(stat(t.c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits, so 0700 means the owner alone may read,
    // write and enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call gives the same path, so the folder is made once and then reused.
    EXPECT_EQ(folders::tempFolder(), t);
}

TEST(Folders, FindsNamesWithoutRegardToCase)
{
    const fs::path dir = folders::tempFolder() / "nocase";
    fs::create_directories(dir);
    // The file is stored in mixed case, so each lookup below must return the stored spelling and
    // not the asked-for one.
    std::ofstream(dir / "Default.EXC") << "x";
    EXPECT_EQ(folders::findNoCase(dir, "default.exc"), dir / "Default.EXC");
    EXPECT_EQ(folders::findNoCase(dir, "missing.exc"), std::nullopt);
    EXPECT_EQ(folders::resolveNoCase(dir / "DEFAULT.exc"), dir / "Default.EXC");
    // With no match, the path comes back as asked, so a new file takes the name the caller gave.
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
    // `canWriteIn` may leave a trial file in a folder it checks, and this line makes sure nothing
    // of it stays in "sub".
    EXPECT_TRUE(fs::is_empty(dir / "sub")); // the trial file is gone
}

TEST(SafeFile, ReplacesWholeOrNotAtAll)
{
    const fs::path dir = folders::tempFolder() / "safe";
    fs::create_directories(dir);
    const fs::path f = dir / "out.txt";
    ASSERT_TRUE(files::writeFileAtomic(f, "first").ok);
    // The second write must replace the first one whole; reading back a single word is enough
    // because both contents are single words.
    ASSERT_TRUE(files::writeFileAtomic(f, "second").ok);
    std::ifstream in(f);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "second");
    auto bad = files::writeFileAtomic(dir / "no-such-folder" / "x.txt", "y");
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.empty());
    // After two replacements and one failed write, only out.txt remains, so neither path leaves a
    // temporary file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

namespace {

// A run's folder as makeRunFolder() leaves it, then changed by `change`.
fs::path runFolder(const fs::path& base, const std::string& name)
{
    // The folder gets the shape the sweep looks for: mode exactly 0700, an empty lock file, and a
    // nested file, so a removal has to recurse.
    const fs::path folder = base / name;
    fs::create_directories(folder / "inner");
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(folder / ".lexitrak-run.lock") << "";
    std::ofstream(folder / "inner" / "work.txt") << "work";
    return folder;
}

} // namespace

TEST(Folders, TheFoldersOfRunsThatEndedAreRemovedAndNothingElse)
{
    const fs::path base = folders::tempFolder() / "runs";
    // The base is cleared first so that the count of removed folders below is exact.
    fs::remove_all(base);
    fs::create_directories(base / "elsewhere");
    // This is the only folder that should go: right prefix and length, a regular lock file, mode
    // 0700, and no living holder.
    runFolder(base, "lexitrak-endedA");
    // A run that lives holds its lock (a lock of another open file is as another process's).
    const fs::path living = folders::makeRunFolder(base);
    ASSERT_FALSE(living.empty());
    // Not ours to remove: no lock file, another mode, a link, a file, other names.
    runFolder(base, "lexitrak-nolock");
    fs::remove(base / "lexitrak-nolock" / ".lexitrak-run.lock");
    // Adding group read and exec makes the mode differ from owner-only, and that alone must keep
    // the folder.
    fs::permissions(runFolder(base, "lexitrak-opened"),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, fs::perm_options::replace);
    runFolder(base, "lexitrak-lnlock");
    fs::remove(base / "lexitrak-lnlock" / ".lexitrak-run.lock");
    std::ofstream(base / "elsewhere" / "lockfile") << "";
    // Here the lock is a symbolic link to a file elsewhere and not a regular file, and the test
    // expects the folder to be kept.
    fs::create_symlink(base / "elsewhere" / "lockfile", base / "lexitrak-lnlock" / ".lexitrak-run.lock");
    runFolder(base / "elsewhere", "lexitrak-target");
    // A run folder reached only through a link: the sweep must not follow the link and delete the
    // target's contents.
    fs::create_symlink(base / "elsewhere" / "lexitrak-target", base / "lexitrak-linked");
    std::ofstream(base / "lexitrak-afileA") << "a file";
    runFolder(base, "lexitrak-longer-name");
    runFolder(base, "other-ended");

    // The return value counts the folders removed, and only lexitrak-endedA qualifies.
    EXPECT_EQ(folders::removeFoldersOfEndedRuns(base), 1);
    EXPECT_FALSE(fs::exists(base / "lexitrak-endedA"));
    // `symlink_status` is used so that a dangling or kept link still counts as present without
    // being followed.
    for (const char* kept : {"lexitrak-nolock", "lexitrak-opened", "lexitrak-lnlock", "lexitrak-linked",
                             "lexitrak-afileA", "lexitrak-longer-name", "other-ended", "elsewhere/lexitrak-target",
                             "elsewhere/lexitrak-target/inner/work.txt", "elsewhere/lockfile"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(base / kept))) << kept;
    EXPECT_TRUE(fs::exists(living / ".lexitrak-run.lock")) << "the folder of a living run went";
}

TEST(Folders, AKilledRunsFolderGoesAtTheNextStart)
{
    const fs::path base = folders::tempFolder() / "killed runs";
    fs::remove_all(base);
    fs::create_directories(base);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The child makes a real run folder and keeps its lock until it is killed; the pipe sends the
    // folder's path back, ended by a newline.
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string made = folders::makeRunFolder(base).string() + "\n";
        (void)!::write(pipeFds[1], made.data(), made.size());
        ::pause();
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string made;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') made += c;
    ::close(pipeFds[0]);
    ASSERT_FALSE(made.empty());
    // While the child lives its lock is held, so the sweep must not touch the folder.
    EXPECT_EQ(folders::removeFoldersOfEndedRuns(base), 0) << "the folder of a living run went";
    EXPECT_TRUE(fs::exists(made));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Once the child is killed and reaped its lock is gone, and the very next sweep removes the
    // folder.
    EXPECT_EQ(folders::removeFoldersOfEndedRuns(base), 1);
    EXPECT_FALSE(fs::exists(made));
}
