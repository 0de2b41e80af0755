// Replacing a table with its memo file and description files as one group:
// an import killed between any two steps leaves the old group or the new
// one, never a mix, once the next start has put things right.
#include "common/TestFiles.h"
#include "platform/FileSet.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "tools/lexitrak-host/HostImport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using testfiles::freshFolder;

void writeAll(const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; }

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() != ".csv") files[e.path().filename().string()] = testfiles::readBytes(e.path());
    return files;
}

TEST(ReplaceSet, AnImportKilledBetweenAnyTwoStepsLeavesTheOldSetOrTheNew)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "old.csv", "text,group\r\n\"first, old\",North\r\nsecond old,South\r\n");
    writeAll(dir / "new.csv", "text,score\r\nonly new text,3\r\n");
    const fs::path table = dir / "SURVEY.DBF";
    host::ImportOptions options{dir / "old.csv", table, {"text"}, {"group"}, false};
    host::importTable(options);
    writeAll(dir / "SURVEY.IDX", "LEXITRAK INDEX 1\nTAG MAIN\nKEY RECNO()\nEND\n");
    const auto oldSet = snapshot(dir);
    ASSERT_TRUE(oldSet.count("SURVEY.FPT") && oldSet.count("SURVEY.STR") && oldSet.count("SURVEY.VLB"));

    // The new set, made once without interruption (in a folder of its own).
    const fs::path other = freshFolder("new set");
    fs::copy_file(dir / "new.csv", other / "new.csv");
    host::importTable({other / "new.csv", other / "SURVEY.DBF", {"text"}, {}, false});
    const auto newSet = snapshot(other);
    ASSERT_FALSE(newSet.count("SURVEY.VLB"));

    int steps = 0;
    for (int stop = 0;; ++stop) {
        SCOPED_TRACE("killed before step " + std::to_string(stop));
        int reached = -1;
        options = {dir / "new.csv", table, {"text"}, {}, true};
        options.beforeReplaceStep = [&](int step) {
            reached = step;
            return step < stop;
        };
        host::importTable(options);
        if (reached < stop) { // every step ran: the replacement was complete
            steps = stop;
            EXPECT_EQ(snapshot(dir), newSet);
            break;
        }
        platform::files::recoverFolder(dir); // the next start
        const auto now = snapshot(dir);
        // The dates in the table headers differ from run to run only in the
        // day, which is the same here: whole files are compared.
        EXPECT_TRUE(now == oldSet || now == newSet) << "a mix of the old and new files";
        if (now == newSet) { // put the old set back for the next round
            for (const auto& [name, bytes] : newSet) fs::remove(dir / name);
            for (const auto& [name, bytes] : oldSet) writeAll(dir / name, bytes);
        }
    }
    EXPECT_GE(steps, 8); // the journal, four moves out, three moves in, done, clean-up
}

TEST(ReplaceSet, AFailedStepPutsTheOldSetBack)
{
    const fs::path dir = freshFolder();
    writeAll(dir / "A.DAT", "old a");
    writeAll(dir / "B.DAT", "old b");
    writeAll(dir / ".A.new", "new a");
    // The new B is missing: nothing may change.
    const auto r = platform::files::replaceSet({{dir / "A.DAT", dir / ".A.new"}, {dir / "B.DAT", dir / ".B.new"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(testfiles::readBytes(dir / "A.DAT"), "old a");
    EXPECT_EQ(testfiles::readBytes(dir / "B.DAT"), "old b");
}

TEST(ReplaceSet, LeftoverTemporaryFilesOfEndedWritersAreRemovedAtTheNextStart)
{
    const fs::path dir = freshFolder();
    // A process number that no process has.
    long dead = 4000000;
    while (::kill(static_cast<pid_t>(dead), 0) == 0) ++dead;
    const std::string pid = std::to_string(dead);
    const std::vector<std::string> leftovers = {".LEXITRAK.OUT.tmp" + pid + "_0", ".EMOTIONS.CAT.tmp" + pid + "_3",
                                                ".SURVEY.tmp" + pid + "_1.DBF", ".SURVEY.tmp" + pid + "_1.FPT"};
    const std::vector<std::string> kept = {"LEXITRAK.OUT", "EMOTIONS.CAT", ".hidden", "notes.tmp12_1",
                                           ".LEXITRAK.OUT.tmp1_0"}; // process 1 is running
    for (const auto& n : leftovers) writeAll(dir / n, "x");
    for (const auto& n : kept) writeAll(dir / n, "x");
    EXPECT_EQ(platform::files::recoverFolder(dir), 4);
    for (const auto& n : leftovers) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir / n)) << n;
}

TEST(ReplaceSet, AJournalMovesNothingElsewhereButTheBackupsAndNewFilesOfItsWriter)
{
    // A journal left by a writer no longer running, naming files of another
    // folder: only the backup and the new file of that writer's own names are
    // acted on there, and only when that folder holds the pointer naming the
    // journal; a journal naming any other file there is left alone.
    long dead = 4000000;
    while (::kill(static_cast<pid_t>(dead), 0) == 0) ++dead;
    const std::string pid = std::to_string(dead);
    const fs::path elsewhere = freshFolder("elsewhere");
    const struct {
        std::string backup, replacement;
        bool pointer, undone;
    } cases[] = {
        {".B.DAT.old" + pid + "_1", ".B.DAT.tmp" + pid + "_4", true, true},
        {".B.DAT.old" + pid + "_1", ".B.DAT.tmp" + pid + "_4", false, false}, // no pointer to the journal there
        {"victim", "", true, false},                                          // not a backup of this writer
        {".B.DAT.old1_1", "", true, false},                                   // another writer's number
        {".B.DAT.old" + pid + "_1", "precious", true, false},                 // a new file not of this writer
    };
    platform::ScopedScriptedPrompter script; // told of the journals refused
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backup + " " + c.replacement + (c.pointer ? "" : ", no pointer"));
        // (A.DAT, the set's first file, had no old file and goes.)
        const fs::path dir = freshFolder("journal of " + c.backup + c.replacement + (c.pointer ? "" : " alone"));
        writeAll(elsewhere / "B.DAT", "new b"); // the new file, moved in
        writeAll(elsewhere / c.backup, "old b");
        if (!c.replacement.empty()) writeAll(elsewhere / c.replacement, "kept?");
        struct stat st {};
        ASSERT_EQ(::stat((elsewhere / "B.DAT").c_str(), &st), 0);
        const std::string newFile = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                                    std::to_string(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
        writeAll(dir / ".A.DAT.replacing", "LEXITRAK REPLACE 2\nPID " + pid + "\nSTATE undo\nA.DAT\t\t\t\n" +
                                               (elsewhere / "B.DAT").string() + "\t" + c.backup + "\t" + c.replacement +
                                               "\t" + (c.replacement.empty() ? "" : newFile) + "\n");
        if (c.pointer)
            writeAll(elsewhere / ".B.DAT.elsewhere.replacing",
                     "LEXITRAK REPLACE 2\nJOURNAL " + (dir / ".A.DAT.replacing").string() + "\n");
        platform::files::recoverFolder(dir);
        EXPECT_EQ(testfiles::readBytes(elsewhere / "B.DAT"), c.undone ? "old b" : "new b");
        EXPECT_EQ(fs::exists(elsewhere / c.backup), !c.undone);
        if (!c.replacement.empty()) {
            EXPECT_EQ(fs::exists(elsewhere / c.replacement), !c.undone);
        }
        EXPECT_EQ(fs::exists(dir / ".A.DAT.replacing"), !c.undone) << "a refused journal is left where it is";
        EXPECT_EQ(fs::exists(elsewhere / ".B.DAT.elsewhere.replacing"), c.pointer && !c.undone);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
    }
    EXPECT_EQ(script->count("warning"), 4);
}

TEST(ReplaceSet, AnImportLeavesAPlantedJournalAndTheFileItNamesAlone)
{
    // The import recovers the table's folder first: a journal planted there
    // (of either version) naming a file of another folder is named to the
    // user and changes nothing; the import, whose own journal would take its
    // name, stops and says so.
    long dead = 4000000;
    while (::kill(static_cast<pid_t>(dead), 0) == 0) ++dead;
    for (const int version : {1, 2}) {
        SCOPED_TRACE("journal version " + std::to_string(version));
        const fs::path dir = freshFolder("planted " + std::to_string(version)),
                       elsewhere = freshFolder("victims " + std::to_string(version));
        writeAll(elsewhere / "thesis.odt", "my thesis");
        writeAll(dir / "s.csv", "ID,ANSWER\n1,fine\n");
        const std::string journal = "LEXITRAK REPLACE " + std::to_string(version) + "\nPID " + std::to_string(dead) +
                                    "\nSTATE undo\n" + (elsewhere / "thesis.odt").string() +
                                    (version == 1 ? "\t\t\n" : "\t\t\t\n");
        writeAll(dir / ".S.DBF.replacing", journal);
        platform::ScopedScriptedPrompter script;
        try {
            host::importTable({dir / "s.csv", dir / "S.DBF", {"ANSWER"}, {}, false});
            ADD_FAILURE() << "the import wrote over the planted journal";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(".S.DBF.replacing"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(dir / "S.DBF"));
        EXPECT_EQ(testfiles::readBytes(elsewhere / "thesis.odt"), "my thesis");
        EXPECT_EQ(testfiles::readBytes(dir / ".S.DBF.replacing"), journal);
        ASSERT_EQ(script->count("warning"), 1);
        EXPECT_NE(script->lastText().find(dir.string()), std::string::npos) << script->lastText();
    }
}

} // namespace

namespace {

// count-run (built with the benchmarks) refuses to count without a file it was
// asked to use.
TEST(CountRunCommand, AFileItCannotLoadIsAnError)
{
    const fs::path program = fs::path(LEXITRAK_PROGRAM_DIR) / "count-run";
    if (!fs::exists(program)) GTEST_SKIP() << "count-run is built with the benchmarks";
    const fs::path dir = freshFolder();
    writeAll(dir / "t.csv", "text\r\nsome good words\r\n");
    host::importTable({dir / "t.csv", dir / "T.DBF", {"text"}, {}, false});
    writeAll(dir / "BAD.CAT", "FOOD\r\n\t\t\tBREAD (1)\r\n"); // an indent jump: "File load error (line 2)"
    writeAll(dir / "GOOD.CAT", "FOOD\r\n\tBREAD (1)\r\n");
    const auto run = [&](const std::string& args) {
        const std::string command = program.string() + " " + (dir / "T.DBF").string() + " TEXT " + args + " >" +
                                    (dir / "out.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--dict " + (dir / "GOOD.CAT").string()), 0) << testfiles::readBytes(dir / "out.txt");
    EXPECT_EQ(run("--dict " + (dir / "BAD.CAT").string()), 1);
    EXPECT_NE(testfiles::readBytes(dir / "out.txt").find("BAD.CAT"), std::string::npos);
    EXPECT_EQ(run("--exclude " + (dir / "NONE.EXC").string()), 1);
    EXPECT_EQ(run("--dict " + (dir / "GOOD.CAT").string()), 0);
    EXPECT_EQ(testfiles::readBytes(dir / "GOOD.CAT"), "FOOD\r\n\tBREAD (1)\r\n"); // only read
}

} // namespace
