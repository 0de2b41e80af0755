// Appending keyword variables to the data table replaces the table and its
// description file as one set: an I/O error at any write, sync or rename, a
// writer stopped before any step of the replacement, or a process killed at
// any moment leaves, once the next start has recovered the folder, the whole
// old set or the whole new one, never a table without its description lines.
#include "session/DataExport.h"

#include "common/TestFiles.h"
#include "engine/CaseData.h"
#include "engine/WordTable.h"
#include "platform/DbfTable.h"
#include "platform/FileSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// ---------------------------------------------------------------- injected I/O errors
//
// The test program's own definitions of the calls that write, flush and
// rename files come before the C library's, for the program's code and for
// the C++ library alike. Unarmed they pass every call on; armed, the call
// numbered `failAt` (counting from 0) fails with EIO.

namespace {
thread_local bool armed = false; // only the test's own thread
int calls = 0;
int failAt = -1;

bool injectError()
{
    if (!armed || calls++ != failAt) return false;
    errno = EIO;
    return true;
}
} // namespace

extern "C" {
ssize_t write(int fd, const void* buffer, size_t n) { return injectError() ? -1 : syscall(SYS_write, fd, buffer, n); }
ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset)
{
    return injectError() ? -1 : syscall(SYS_pwrite64, fd, buffer, n, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t offset)
{
    return injectError() ? -1 : syscall(SYS_pwrite64, fd, buffer, n, offset);
}
int fsync(int fd) { return injectError() ? -1 : static_cast<int>(syscall(SYS_fsync, fd)); }
int rename(const char* from, const char* to) { return injectError() ? -1 : renameat(AT_FDCWD, from, AT_FDCWD, to); }
}

namespace {

namespace fs = std::filesystem;
using platform::DbfTable;

void writeAll(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        files[e.path().filename().string()] = testfiles::readBytes(e.path());
    return files;
}

void restore(const fs::path& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
    for (const auto& [name, bytes] : files) writeAll(folder / name, bytes);
}

// A dBase III table with its text in memos (version byte 83h) and a
// description file in the host's code page; a count of two keywords.
struct ExportSet : ::testing::Test {
    fs::path dir = testfiles::freshFolder();
    fs::path host = dir / "HOST.DBF";
    engine::WordTable words;
    engine::MemoryCaseStore store;
    session::KeywordExport what;

    ExportSet()
    {
        DbfTable::create(host, {{"TEXT", 'M', 10, 0}, {"TOWN", 'C', 12, 0}}, platform::DbfFormat::DBase3);
        DbfTable t;
        t.open(host);
        for (int i = 1; i <= 40; ++i) {
            t.append();
            t.setText("TEXT", "answer " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 20), 'w'));
            t.setText("TOWN", "Town " + std::to_string(i));
            t.post();
        }
        t.close();
        writeAll(dir / "HOST.STR", "1111111\r\nTOWN\t2\t0\t12\t0\t\t1\t\t1\t\t-1\t0\t0\tVille de r\xE9sidence\r\n");
        const auto love = words.intern("LOVE");
        const auto money = words.intern("MONEY");
        store.beginRun(words, 1, {}, "cp1252");
        for (int r = 1; r <= 40; r += 3) {
            const std::vector<engine::CaseEntry> entries = {{1.0 * r, love, 1, 0}, {2.0, money, 1, 0}};
            store.addCase(r, 50, {}, entries);
        }
        store.endRun();
        what.keywords = {"LOVE", "MONEY"};
    }

    std::vector<platform::DbfFieldDef> fields() const
    {
        DbfTable t;
        t.open(host, platform::DbfOpenMode::ReadOnly);
        std::vector<platform::DbfFieldDef> out;
        for (int i = 0; i < t.fieldCount(); ++i) out.push_back(t.fieldDef(i));
        return out;
    }

    session::AppendPlan plan() const
    {
        return session::PlanAppend(what, fields(), session::ReadDescriptionFile(dir / "HOST.STR"));
    }

    void append(const platform::files::StepHook& hook = {})
    {
        session::AppendKeywordFields(host, plan(), what.kind, store, what.keywords, nullptr, {}, hook);
    }

    // The set an uninterrupted append makes, then the folder put back as it was.
    std::map<std::string, std::string> newSet()
    {
        const auto old = snapshot(dir);
        append();
        const auto made = snapshot(dir);
        restore(dir, old);
        return made;
    }

    // The old set or the new one, and the next export takes the same names:
    // no field was left without its description line.
    void expectWholeSet(const std::map<std::string, std::string>& oldSet,
                        const std::map<std::string, std::string>& newOne)
    {
        const auto now = snapshot(dir);
        EXPECT_TRUE(now == oldSet || now == newOne) << "a mix of the old and new files, or files left over";
        EXPECT_EQ(plan().keywordFields, (std::vector<std::string>{"WORD1", "WORD2"}));
    }
};

TEST_F(ExportSet, AnUninterruptedAppendKeepsTheMemosAndTheDescriptionBytes)
{
    const auto oldSet = snapshot(dir);
    const auto newOne = newSet();
    ASSERT_EQ(newOne.size(), 3u); // HOST.DBF, HOST.DBT, HOST.STR: nothing left beside them
    EXPECT_EQ(newOne.at("HOST.DBT"), oldSet.at("HOST.DBT"));
    EXPECT_NE(newOne.at("HOST.DBF"), oldSet.at("HOST.DBF"));
    EXPECT_EQ(newOne.at("HOST.STR").substr(0, oldSet.at("HOST.STR").size()), oldSet.at("HOST.STR"));
    append();
    DbfTable t;
    t.open(host, platform::DbfOpenMode::ReadOnly);
    ASSERT_TRUE(t.go(40));
    EXPECT_EQ(t.text("TEXT"), "answer 40" + std::string(800, 'w'));
    EXPECT_EQ(t.number("WORD1"), 40.0);
    EXPECT_EQ(t.number("WORD2"), 2.0);
    ASSERT_TRUE(t.go(2));
    EXPECT_EQ(t.number("WORD1"), 0.0);
}

TEST_F(ExportSet, AnIOErrorAtAnyStepLeavesTheOldSetAndNothingElse)
{
    const auto oldSet = snapshot(dir);
    const auto newOne = newSet();
    int failures = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("I/O error at call " + std::to_string(n));
        calls = 0;
        failAt = n;
        armed = true;
        bool failed = false;
        try {
            append();
        } catch (const platform::DbfError&) {
            failed = true;
        }
        armed = false;
        if (calls <= n) { // no call failed: the append went through
            EXPECT_FALSE(failed);
            EXPECT_EQ(snapshot(dir), newOne);
            break;
        }
        // Every write goes to a new file or through the journal: either the
        // error is reported and nothing changed, or it came after the set was
        // complete (syncing the folder, removing the backups), which is no
        // error and leaves only what the next start clears away.
        if (failed) {
            ++failures;
            EXPECT_EQ(snapshot(dir), oldSet);
        } else {
            platform::files::recoverFolder(dir);
            EXPECT_EQ(snapshot(dir), newOne);
        }
        restore(dir, oldSet);
        ASSERT_LT(n, 10000);
    }
    // Table pieces, the table's check, the description file, the journal, the renames.
    EXPECT_GE(failures, 8);
}

TEST_F(ExportSet, AWriterStoppedBeforeAnyStepLeavesTheOldSetOrTheNew)
{
    const auto oldSet = snapshot(dir);
    const auto newOne = newSet();
    int steps = 0;
    for (int stop = 0;; ++stop) {
        SCOPED_TRACE("stopped before step " + std::to_string(stop));
        int reached = -1;
        append([&](int step) {
            reached = step;
            return step < stop;
        });
        if (reached < stop) { // every step ran
            steps = stop;
            EXPECT_EQ(snapshot(dir), newOne);
            break;
        }
        platform::files::recoverFolder(dir); // the next start
        expectWholeSet(oldSet, newOne);
        restore(dir, oldSet);
    }
    EXPECT_GE(steps, 8); // the journal, two moves out, two moves in, done, clean-up, the journal gone
}

TEST_F(ExportSet, AProcessKilledAtAnyMomentLeavesTheOldSetOrTheNew)
{
    const auto oldSet = snapshot(dir);
    const auto newOne = newSet();
    // How long an append takes here, to spread the kills over it.
    const auto started = std::chrono::steady_clock::now();
    append();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    restore(dir, oldSet);

    std::mt19937 random(20261213);
    std::uniform_int_distribution<long> moment(0, 2 * std::max<long>(took.count(), 200));
    int sawOld = 0, sawNew = 0;
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                append();
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        usleep(static_cast<useconds_t>(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }
        platform::files::recoverFolder(dir); // the next start
        expectWholeSet(oldSet, newOne);
        (snapshot(dir) == oldSet ? sawOld : sawNew) += 1;
        restore(dir, oldSet);
    }
    RecordProperty("old", sawOld);
    RecordProperty("new", sawNew);
}

} // namespace
