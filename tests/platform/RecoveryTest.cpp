// Recovery of half-done file sets reads hidden files of a folder that may
// come from anyone. Planted journals and pointers of every kind leave each
// file that is not a temporary file of a writer as it was, never block, and
// are named to the user once; a set a writer really left half done is still
// put right from either of its folders.
#include "common/TestFiles.h"
#include "platform/FileSet.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A process number no process has.
std::string deadPid()
{
    long pid = 4000000;
    while (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) ++pid;
    return std::to_string(pid);
}

// What a folder holds, links and folders included, by name (a folder's own
// files under "name/").
using Files = std::map<std::string, std::string>;

Files contentsOf(const fs::path& folder, const std::string& prefix = {})
{
    Files files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = prefix + e.path().filename().string();
        const fs::file_status s = e.symlink_status();
        if (fs::is_symlink(s)) {
            files[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (fs::is_directory(s)) {
            files[name] = "folder";
            files.merge(contentsOf(e.path(), name + "/"));
        } else if (fs::is_regular_file(s)) {
            files[name] = testfiles::readBytes(e.path());
        } else {
            files[name] = "special";
        }
    }
    return files;
}

// A backup, new file or journal of a writer: recovery may remove or move these.
bool writersOwn(const std::string& name)
{
    return name.starts_with('.') && (name.ends_with(".replacing") || name.find(".old") != std::string::npos ||
                                     name.find(".tmp") != std::string::npos);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs recovery of `folder` twice in a child (so that a recovery that blocks
// or runs out of memory is seen as such, not as a hung test); the number of
// messages shown, or -1 when the child did not end well within its time.
int warningsOfTwoRecoveries(const fs::path& folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // A cap on memory, so that an endless read ends the child. Not under
        // AddressSanitizer, whose shadow memory takes terabytes of addresses
        // (there the time guard alone catches a recovery that does not end).
        if (!kAddressSanitizer) {
            const rlimit memory{1L << 30, 1L << 30};
            ::setrlimit(RLIMIT_AS, &memory);
        }
        platform::ScopedScriptedPrompter script;
        platform::files::recoverFolder(folder);
        platform::files::recoverFolder(folder);
        ::_exit(std::min(script->count("warning"), 100));
    }
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) { // a guard against a hang, not a measure of speed
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

struct HostileCase {
    const char* what;
    // The journal's lines after its header (none: no journal); {V} is the
    // victims' folder, {B} the planted journal's, {O} a second planted
    // folder, {P} a dead writer's process number, {T} the entry's tail in
    // each version of the journal (nothing in the first, an empty field for
    // the new file in the second), {N} the version.
    std::string_view entries;
    // Files laid out besides: "name=content", "@name=link target", "|name" a
    // named pipe; a relative name is one of {B}.
    std::vector<std::string_view> files = {};
    int told = 1; // messages to the user about a journal of this version (one of the first is always refused)
};

std::string expand(std::string s, const std::map<std::string, std::string>& values)
{
    for (const auto& [key, value] : values)
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
            s.replace(at, key.size(), value);
    return s;
}

using namespace std::string_view_literals;

const HostileCase kHostileCases[] = {
    {"a file of another folder, no backup, no new file", "PID {P}\nSTATE undo\n{V}/thesis.odt\t\t{T}\n"},
    {"a way up and back down", "PID {P}\nSTATE undo\n{B}/../victims/thesis.odt\t\t{T}\n"},
    {"a link in the folder", "PID {P}\nSTATE undo\n{B}/here/thesis.odt\t\t{T}\n", {"@here={V}"}},
    {"a NUL after the name", "PID {P}\nSTATE undo\n{V}/thesis.odt\0x\t\t{T}\n"sv},
    {"an empty folder as the target", "PID {P}\nSTATE undo\n{V}/empty\t\t{T}\n"},
    {"no process number", "PID -1\nSTATE undo\nimportant.txt\t\t{T}\n"},
    {"a process number of letters", "PID x\nSTATE undo\nimportant.txt\t\t{T}\n"},
    {"a pointer naming a planted journal",
     {},
     {"{O}/.T.DBF.replacing=LEXITRAK REPLACE {N}\nPID {P}\nSTATE undo\n{V}/thesis.odt\t\t{T}\n",
      ".DATA.DBF.elsewhere.replacing=LEXITRAK REPLACE {N}\nJOURNAL {O}/.T.DBF.replacing\n"}},
    {"a journal that is a link",
     {},
     {"{O}/journal=LEXITRAK REPLACE {N}\nPID {P}\nSTATE undo\n{V}/thesis.odt\t\t{T}\n",
      "@.DATA.DBF.replacing={O}/journal"}},
    {"a planted backup of the writer's form",
     "PID {P}\nSTATE undo\nimportant.txt\t.important.txt.old{P}_0\t{T}\n",
     {".important.txt.old{P}_0=planted"}},
    // A finished set removes only backups and new files: there are none; its
    // other folder holds no pointer (a set's pointers go before its journal).
    {"a pointer's name on a user's file", "PID {P}\nSTATE done\n{V}/important.txt\t\t{T}\n", {}, 0},
    {"a file of the folder, no backup", "PID {P}\nSTATE undo\nimportant.txt\t\t{T}\n"},
    {"another file as the backup", "PID {P}\nSTATE undo\nDATA.DBF\tnotes.txt\t{T}\n"},
    {"other files as backup and new file", "PID {P}\nSTATE done\nDATA.DBF\tnotes.txt\timportant.txt{T}\n"},
    {"dots as the name", "PID {P}\nSTATE done\n...\timportant.txt\t{T}\n"},
    {"a named pipe", {}, {"|.DATA.DBF.replacing"}},
    {"a pointer that is a named pipe", {}, {"|.DATA.DBF.elsewhere.replacing"}},
    {"a link to an endless device", {}, {"@.DATA.DBF.replacing=/dev/zero"}},
};

class HostileJournal : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(HostileJournal, LeavesEveryOtherFileAsItWasAndIsNamedOnce)
{
    const auto [index, version] = GetParam();
    const HostileCase& c = kHostileCases[index];
    SCOPED_TRACE(std::string(c.what) + ", journal version " + std::to_string(version));
    const fs::path root =
        testfiles::freshFolder("hostile " + std::to_string(index) + " " + std::to_string(version) + " " + deadPid());
    const fs::path box = root / "table", victims = root / "victims", other = root / "other";
    for (const fs::path& f : {box, victims, other}) fs::create_directories(f);
    testfiles::writeBytes(victims / "thesis.odt", "my thesis");
    testfiles::writeBytes(victims / "important.txt", "important elsewhere");
    testfiles::writeBytes(victims / ".important.txt.elsewhere.replacing", "a user's own file");
    fs::create_directories(victims / "empty");
    testfiles::writeBytes(box / "DATA.DBF", "the table");
    testfiles::writeBytes(box / "important.txt", "important here");
    testfiles::writeBytes(box / "notes.txt", "notes");

    const std::map<std::string, std::string> values = {
        {"{V}", victims.string()},        {"{B}", box.string()},
        {"{O}", other.string()},          {"{P}", deadPid()},
        {"{N}", std::to_string(version)}, {"{T}", version == 1 ? "" : "\t"}};
    if (!c.entries.empty())
        testfiles::writeBytes(box / ".DATA.DBF.replacing", "LEXITRAK REPLACE " + std::to_string(version) + "\n" +
                                                               expand(std::string(c.entries), values));
    for (const std::string_view file : c.files) {
        std::string planted = expand(std::string(file), values);
        const bool link = planted.starts_with('@'), pipe = planted.starts_with('|');
        if (link || pipe) planted.erase(0, 1);
        const std::size_t eq = planted.find('=');
        fs::path name = planted.substr(0, eq);
        if (name.is_relative()) name = box / name;
        if (pipe) ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        else if (link) fs::create_symlink(planted.substr(eq + 1), name);
        else testfiles::writeBytes(name, planted.substr(eq + 1));
    }
    const int told = version == 1 ? 1 : c.told;
    const Files victimsBefore = contentsOf(victims), otherBefore = contentsOf(other), boxBefore = contentsOf(box);

    EXPECT_EQ(warningsOfTwoRecoveries(box), told) << "not named once to the user, or the recovery hung";
    EXPECT_EQ(contentsOf(victims), victimsBefore);
    EXPECT_EQ(contentsOf(other), otherBefore);
    const Files boxAfter = contentsOf(box);
    for (const auto& [name, content] : boxBefore) {
        if (writersOwn(name) && (told == 0 || !name.ends_with(".replacing"))) continue; // a refused one stays
        const auto now = boxAfter.find(name);
        EXPECT_TRUE(now != boxAfter.end() && now->second == content) << name << " changed or went";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileJournal,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kHostileCases))),
                                            ::testing::Values(1, 2)));

TEST(HostileJournalSize, AJournalOfAVastNumberOfEntriesIsNotActedOn)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE("journal version " + std::to_string(version));
        const fs::path box = testfiles::freshFolder("vast " + std::to_string(version));
        // The first entries name files that undoing would remove.
        std::string journal = "LEXITRAK REPLACE " + std::to_string(version) + "\nPID " + deadPid() + "\nSTATE undo\n";
        for (int i = 0; i < 200000; ++i) {
            if (i < 20) testfiles::writeBytes(box / ("f" + std::to_string(i)), "kept");
            journal += "f" + std::to_string(i) + "\t\t\t\n";
        }
        testfiles::writeBytes(box / ".f0.replacing", journal);
        const Files before = contentsOf(box);
        EXPECT_EQ(warningsOfTwoRecoveries(box), 1);
        EXPECT_EQ(contentsOf(box), before);
    }
}

} // namespace
