// The drag-and-drop editor without its window: the pending moves and their
// undo steps, applying them to a sink that fails in the middle and to the
// real dictionary (one write), the category tree of a .CAT and a .SUB, the
// words of a deep dictionary file, the rows copied from a source table and
// the column order.
#include "session/DragDictModel.h"
#include "common/KillTrials.h"
#include "platform/FileSet.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using apptest::DictionaryFixture;
using Words = std::vector<std::string>;

// ---------------------------------------------------------------- pending moves

TEST(PendingMoves, StepsUndoOneAtATimeAndNameTheirWordsInTheHint)
{
    session::PendingMoveList moves;
    EXPECT_EQ(moves.UndoHint(), "Undo");
    EXPECT_EQ(moves.Move({}, "FOOD"), 0) << "no word, no step";
    EXPECT_EQ(moves.Move({"TEA", "COFFEE", "MILK"}, "DRINK"), 1);
    EXPECT_EQ(moves.Move({"THE"}, "EXCLUSION LIST"), 2);
    EXPECT_EQ(moves.UndoHint(), "Undo THE -> EXCLUSION LIST");
    EXPECT_EQ(moves.Lines(), (Words{"1\tDRINK\tTEA", "1\tDRINK\tCOFFEE", "1\tDRINK\tMILK", "2\tEXCLUSION LIST\tTHE"}));
    EXPECT_TRUE(moves.IsPending("THE"));

    auto undone = moves.Undo();
    EXPECT_EQ(undone.step, 2);
    EXPECT_FALSE(moves.IsPending("THE"));
    EXPECT_EQ(moves.UndoHint(), "Undo TEA COFFEE MILK -> DRINK");
    undone = moves.Undo();
    EXPECT_EQ(undone.words, (Words{"TEA", "COFFEE", "MILK"}));
    EXPECT_EQ(undone.lastWord, "MILK");
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(moves.Undo().step, 0) << "nothing left: the step never goes below zero";
    EXPECT_EQ(moves.UndoStep(), 0);
    EXPECT_EQ(moves.UndoHint(), "Undo");
}

TEST(PendingMoves, AStepAfterTheWindowCameBackGoesOnFromTheNewestStep)
{
    // Two steps, the window closed with its close box and opened again: the
    // next drop is step 3, so one undo takes back only that drop.
    session::PendingMoveList moves;
    moves.Move({"TEA"}, "DRINK");
    moves.Move({"BREAD"}, "FOOD");
    EXPECT_EQ(moves.Move({"SOUP"}, "MEAL"), 3);
    moves.Undo();
    EXPECT_EQ(moves.Lines(), (Words{"1\tDRINK\tTEA", "2\tFOOD\tBREAD"}));
    // After an undo the next drop takes the number again, never two steps at once.
    EXPECT_EQ(moves.Move({"SOUP", "STEW"}, "MEAL"), 3);
    moves.Undo();
    moves.Undo();
    EXPECT_EQ(moves.Lines(), (Words{"1\tDRINK\tTEA"}));
}

// A sink that records what it is given and refuses one word.
struct FakeSink : session::MoveSink {
    std::string refuse;
    bool commitFails = false;
    std::vector<std::string> taken;
    std::vector<std::string> written;
    int commits = 0;

    std::string add(const session::PendingMove& m) override
    {
        if (m.word == refuse) return "refused";
        taken.push_back(m.target + ":" + m.word);
        return {};
    }
    std::string commit() override
    {
        ++commits;
        if (commitFails) return "disk full";
        written.insert(written.end(), taken.begin(), taken.end());
        return {};
    }
};

TEST(PendingMoves, AnErrorInTheMiddleAppliesTheMovesBeforeItAndKeepsTheRest)
{
    session::PendingMoveList moves;
    moves.Move({"TEA", "ICED TEA"}, "DRINK");
    moves.Move({"BREAD", "SOUP"}, "FOOD");
    moves.Move({"THE"}, "EXCLUSION LIST");

    FakeSink sink;
    sink.refuse = "SOUP";
    const session::ApplyOutcome outcome = moves.Apply(sink);
    EXPECT_EQ(sink.commits, 1);
    EXPECT_EQ(sink.written, (Words{"DRINK:TEA", "DRINK:ICED_TEA", "FOOD:BREAD"})) << "blanks become \"_\"";
    EXPECT_EQ(outcome.applied, 3u);
    EXPECT_NE(outcome.error.find("SOUP"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("FOOD"), std::string::npos) << outcome.error;
    EXPECT_EQ(moves.Lines(), (Words{"2\tFOOD\tSOUP", "3\tEXCLUSION LIST\tTHE"}));
    EXPECT_FALSE(moves.IsPending("TEA"));
    EXPECT_TRUE(moves.IsPending("SOUP"));

    // A write that fails keeps every move.
    FakeSink failing;
    failing.commitFails = true;
    const session::ApplyOutcome failed = moves.Apply(failing);
    EXPECT_EQ(failed.applied, 0u);
    EXPECT_EQ(failed.error, "disk full");
    EXPECT_EQ(moves.size(), 2u);

    FakeSink good;
    EXPECT_TRUE(moves.Apply(good).error.empty());
    EXPECT_EQ(good.written, (Words{"FOOD:SOUP", "EXCLUSION LIST:THE"}));
    EXPECT_TRUE(moves.empty());
}

// ---------------------------------------------------------------- applying to the dictionary

TEST(DictionaryMoveSink, AppliesTheBatchInOneWriteThatUndoTakesBack)
{
    DictionaryFixture f;
    const std::string loaded = apptest::readBytes(f.cat);
    Words excluded;
    int exclusionWrites = 0;
    session::PendingMoveList moves;
    moves.Move({"CHERRY", "GRAPE"}, "FOOD\\FRUIT");
    moves.Move({"SALT"}, "<ROOT>");
    moves.Move({"RED WINE", "pear"}, "DRINK"); // pear is in the dictionary already
    moves.Move({"THE", "AND"}, "EXCLUSION LIST");
    session::DictionaryMoveSink sink(&f.model, {1, false, true}, [&](const Words& words) {
        ++exclusionWrites;
        excluded = words;
        return true;
    });
    const session::ApplyOutcome outcome = moves.Apply(sink);
    EXPECT_TRUE(outcome.error.empty()) << outcome.error;
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(f.treeSaves, 1);
    EXPECT_EQ(f.undoCopies, 1);
    EXPECT_EQ(exclusionWrites, 1);
    EXPECT_EQ(excluded, (Words{"THE", "AND"}));
    EXPECT_EQ(f.fileLines(), "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tCHERRY (1)\n\t\tGRAPE (1)\n"
                             "\t\tpear (2)\n\tBREAD (1)\nFOODSTUFF\n\tFLOUR (1)\nDRINK\n\tRED_WINE (1)\n\tWINE (1.5)\n"
                             "SALT (1)");
    EXPECT_EQ(f.prompts->lastText(), "Word : pear already exists");
    EXPECT_TRUE(f.run.recountNeeded());

    ASSERT_TRUE(f.dict.UndoDictionaryChanges());
    EXPECT_EQ(apptest::readBytes(f.cat), loaded);
}

TEST(DictionaryMoveSink, AMissingCategoryStopsThereAndKeepsTheRest)
{
    DictionaryFixture f;
    session::PendingMoveList moves;
    moves.Move({"CHERRY"}, "FOOD\\FRUIT");
    moves.Move({"SOUP"}, "FOOD\\SOUPS"); // removed on the Dictionaries page meanwhile
    moves.Move({"TEA"}, "DRINK");
    session::DictionaryMoveSink sink(&f.model, {}, {});
    const session::ApplyOutcome outcome = moves.Apply(sink);
    EXPECT_EQ(outcome.applied, 1u);
    EXPECT_NE(outcome.error.find("SOUP"), std::string::npos) << outcome.error;
    EXPECT_EQ(moves.Lines(), (Words{"2\tFOOD\\SOUPS\tSOUP", "3\tDRINK\tTEA"}));
    EXPECT_EQ(f.treeSaves, 1);
    EXPECT_NE(f.fileLines().find("\t\tCHERRY (1)"), std::string::npos);
    EXPECT_EQ(f.fileLines().find("TEA"), std::string::npos);

    // Without an exclusion list a move there fails the same way.
    session::PendingMoveList excluded;
    excluded.Move({"THE"}, "EXCLUSION LIST");
    const session::ApplyOutcome none = excluded.Apply(sink);
    EXPECT_EQ(none.applied, 0u);
    EXPECT_NE(none.error.find("no exclusion list"), std::string::npos) << none.error;
}

TEST(DictionaryMoveSink, AFailedWriteLeavesTreeAndMovesAsTheyWere)
{
    DictionaryFixture f;
    const std::string before = f.tree.SaveToBytes();
    fs::remove(f.cat);
    fs::create_directory(f.cat); // the next write cannot succeed
    session::PendingMoveList moves;
    moves.Move({"CHERRY"}, "FOOD\\FRUIT");
    session::DictionaryMoveSink sink(&f.model, {}, {});
    const session::ApplyOutcome outcome = moves.Apply(sink);
    EXPECT_EQ(outcome.applied, 0u);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(f.tree.SaveToBytes(), before);
}

// Apply writes the exclusion list and the dictionary (with their undo
// copies) as one set: stopped before any step of it, or killed at any
// moment, the folder holds the old files or the new ones once it has been
// recovered, and a write that fails changes neither.
class MoveSinkFileSet : public ::testing::Test {
protected:
    using Files = std::map<std::string, std::string>;

    // A fixture whose exclusion list STOP.EXC lies in `exclusionFolder` (the
    // dictionary's folder when empty).
    std::unique_ptr<DictionaryFixture> fixture(const std::string& exclusionFolder = {})
    {
        auto f = std::make_unique<DictionaryFixture>();
        const fs::path folder = f->root / exclusionFolder;
        fs::create_directories(folder);
        testfiles::writeBytes(folder / "STOP.EXC", "AND\r\nTHE\r\n");
        f->options.ExclusionL = (folder / "STOP.EXC").string();
        f->options.ExclusionActive = true;
        f->dict.LoadExclusionList(true);
        return f;
    }
    session::ApplyOutcome apply(DictionaryFixture& f, const platform::files::StepHook& hook = {})
    {
        session::PendingMoveList moves;
        moves.Move({"CHERRY"}, "FOOD\\FRUIT");
        moves.Move({"OF", "A"}, "EXCLUSION LIST");
        moves.Move({"SALT"}, "<ROOT>");
        session::DictionaryMoveSink sink(
            &f.model, {1, false, true}, [&f](const Words& words) { return f.dict.AddExclusionWords(words); },
            {[&f] { f.dict.beginFileSet(); }, [&f, hook](bool write) { return f.dict.endFileSet(write, hook); }});
        return moves.Apply(sink);
    }
    static Files snapshot(const fs::path& folder)
    {
        Files files;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = testfiles::readBytes(e.path());
        return files;
    }
    static void restore(const fs::path& folder, const Files& files)
    {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) fs::remove(e.path());
        for (const auto& [name, bytes] : files) testfiles::writeBytes(folder / name, bytes);
    }
    // The files open as a dictionary and an exclusion list.
    static void expectOpens(const fs::path& folder)
    {
        foundation::OutlineModel dictionary, exclusions;
        EXPECT_NO_THROW(dictionary.LoadFromFile(folder / "MEALS.CAT"));
        EXPECT_NO_THROW(exclusions.LoadFromFile(folder / "STOP.EXC"));
    }
};

TEST_F(MoveSinkFileSet, StoppedBeforeAnyStepBothFilesAreOldOrBothNew)
{
    Files oldSet, newSet;
    {
        auto f = fixture();
        oldSet = snapshot(f->root);
        ASSERT_TRUE(apply(*f).error.empty());
        newSet = snapshot(f->root);
    }
    ASSERT_EQ(newSet.size(), 4u); // both files and their undo copies
    EXPECT_NE(newSet.at("STOP.EXC").find("OF"), std::string::npos);
    EXPECT_NE(newSet.at("MEALS.CAT").find("CHERRY"), std::string::npos);

    int steps = 0;
    for (int stop = 0;; ++stop) {
        SCOPED_TRACE("stopped before step " + std::to_string(stop));
        auto f = fixture();
        int reached = -1;
        apply(*f, [&](int step) {
            reached = step;
            return step < stop;
        });
        if (reached < stop) {
            steps = stop;
            EXPECT_EQ(snapshot(f->root), newSet);
            break;
        }
        platform::files::recoverFolder(f->root); // the next start
        const Files now = snapshot(f->root);
        EXPECT_TRUE(now == oldSet || now == newSet) << "one file's moves without the other's";
        expectOpens(f->root);
    }
    EXPECT_EQ(steps, 10); // the journal, two moves out, four in, done, clean-up, the journal's removal
}

TEST_F(MoveSinkFileSet, AFailedDictionaryWriteChangesNeitherFile)
{
    // The exclusion list beside the dictionary's folder, which is gone when Apply writes.
    auto f = fixture();
    const fs::path dictFolder = f->root / "dict";
    fs::create_directories(dictFolder);
    fs::rename(f->cat, dictFolder / "MEALS.CAT");
    f->cat = dictFolder / "MEALS.CAT";
    f->options.ChangeL = f->cat.string();
    f->dict.LoadDictionary(true);
    const std::string tree = f->tree.SaveToBytes(), exclusions = f->exclusionTree.SaveToBytes();
    fs::rename(dictFolder, f->root / "moved");
    const Files before = snapshot(f->root);

    const session::ApplyOutcome outcome = apply(*f);
    EXPECT_EQ(outcome.applied, 0u);
    EXPECT_NE(outcome.error.find("could not be written"), std::string::npos) << outcome.error;
    EXPECT_EQ(snapshot(f->root), before) << "the exclusion list changed without the dictionary";
    EXPECT_EQ(f->tree.SaveToBytes(), tree);
    EXPECT_EQ(f->exclusionTree.SaveToBytes(), exclusions);
    EXPECT_EQ(f->excluded.IndexOf("OF"), -1);

    // With the folder back, the same moves apply and the undo copies hold the old files.
    fs::rename(f->root / "moved", dictFolder);
    EXPECT_TRUE(apply(*f).error.empty());
    EXPECT_NE(apptest::readBytes(f->cat).find("CHERRY"), std::string::npos);
    EXPECT_NE(apptest::readBytes(f->root / "STOP.EXC").find("OF"), std::string::npos);
    EXPECT_EQ(apptest::readBytes(f->root / "STOP.~XC"), "AND\r\nTHE\r\n");
}

TEST_F(MoveSinkFileSet, KilledAtRandomMomentsBothFilesAreOldOrBothNew)
{
    auto f = fixture();
    const Files oldSet = snapshot(f->root);
    Files newSet;
    {
        auto other = fixture();
        ASSERT_TRUE(apply(*other).error.empty());
        newSet = snapshot(other->root);
    }
    const auto took = testfiles::timeOf([&] {
        auto timed = fixture();
        apply(*timed);
    });
    int finished = 0;
    const int killed = testfiles::killAtRandomMoments(
        16, took + took / 2, [&] { apply(*f); },
        [&](int, bool done) {
            finished += done;
            platform::files::recoverFolder(f->root); // the next start
            const Files now = snapshot(f->root);
            EXPECT_TRUE(now == oldSet || now == newSet) << "one file's moves without the other's";
            EXPECT_TRUE(!done || now == newSet) << "a writer that ran to its end left the old files";
            expectOpens(f->root);
            restore(f->root, oldSet);
        });
    EXPECT_GT(killed, 0);
    EXPECT_EQ(killed + finished, 16);
}

// The exclusion list in a folder of its own: the two folders are one set, and
// recovering either of them (the one a later start or load looks at first)
// leaves both files old or both new.
class MoveSinkTwoFolders : public MoveSinkFileSet {
protected:
    // Recovers one folder, then checks that both are whole and, with
    // `wholeAfterOne`, that no hidden file is left in either (what the writer
    // left in the other folder goes as well); then the other, and checks that
    // nothing is left over.
    void recoverAndCheck(const fs::path& root, bool exclusionFolderFirst, const Files& oldSet, const Files& newSet,
                         bool wholeAfterOne = true)
    {
        platform::files::recoverFolder(exclusionFolderFirst ? root / "stop" : root);
        const Files now = snapshot(root);
        EXPECT_TRUE(visible(now) == visible(oldSet) || visible(now) == visible(newSet))
            << "one folder's moves without the other's";
        if (wholeAfterOne) {
            std::string hidden;
            for (const auto& [name, bytes] : now)
                if (!oldSet.count(name) && !newSet.count(name)) hidden += " " + name;
            EXPECT_TRUE(now == oldSet || now == newSet) << "a hidden file left in the folder not recovered:" << hidden;
        }
        platform::files::recoverFolder(exclusionFolderFirst ? root : root / "stop");
        const Files all = snapshot(root);
        EXPECT_TRUE(all == oldSet || all == newSet) << "files left over";
    }
    static void expectOpens(const fs::path& root)
    {
        foundation::OutlineModel dictionary, exclusions;
        EXPECT_NO_THROW(dictionary.LoadFromFile(root / "MEALS.CAT"));
        EXPECT_NO_THROW(exclusions.LoadFromFile(root / "stop" / "STOP.EXC"));
    }
    // The files a user sees (no hidden journal, backup or temporary file).
    static Files visible(const Files& files)
    {
        Files shown;
        for (const auto& [name, bytes] : files)
            if (fs::path(name).filename().string()[0] != '.') shown[name] = bytes;
        return shown;
    }
};

TEST_F(MoveSinkTwoFolders, StoppedBeforeAnyStepEitherFolderRecoversTheWholeSet)
{
    Files oldSet, newSet;
    {
        auto f = fixture("stop");
        oldSet = snapshot(f->root);
        ASSERT_TRUE(apply(*f).error.empty());
        newSet = snapshot(f->root);
    }
    ASSERT_EQ(newSet.size(), 4u); // both files and their undo copies, no journal or pointer left
    EXPECT_NE(newSet.at("stop/STOP.EXC").find("OF"), std::string::npos);
    EXPECT_NE(newSet.at("MEALS.CAT").find("CHERRY"), std::string::npos);

    int steps = 0;
    for (int stop = 0;; ++stop) {
        for (const bool exclusionFolderFirst : {false, true}) {
            SCOPED_TRACE("stopped before step " + std::to_string(stop) +
                         (exclusionFolderFirst ? ", the exclusion list's folder recovered first" : ""));
            auto f = fixture("stop");
            int reached = -1;
            apply(*f, [&](int step) {
                reached = step;
                return step < stop;
            });
            if (reached < stop) {
                steps = stop;
                EXPECT_EQ(snapshot(f->root), newSet);
                break;
            }
            // Stopped before its last step, the journal's removal, the set
            // is known only in the journal's folder.
            recoverAndCheck(f->root, exclusionFolderFirst, oldSet, newSet, stop < 11);
            expectOpens(f->root);
        }
        if (steps) break;
    }
    // The pointer, the journal, two moves out, four in, done, clean-up, the
    // journal's removal, the pointer's.
    EXPECT_EQ(steps, 12);
}

TEST_F(MoveSinkTwoFolders, KilledAtRandomMomentsBothFilesAreOldOrBothNew)
{
    auto f = fixture("stop");
    const Files oldSet = snapshot(f->root);
    Files newSet;
    {
        auto other = fixture("stop");
        ASSERT_TRUE(apply(*other).error.empty());
        newSet = snapshot(other->root);
    }
    const auto took = testfiles::timeOf([&] {
        auto timed = fixture("stop");
        apply(*timed);
    });
    int finished = 0;
    const int killed = testfiles::killAtRandomMoments(
        30, took + took / 2, [&] { apply(*f); },
        [&](int trial, bool done) {
            finished += done;
            recoverAndCheck(f->root, trial % 2 == 1, oldSet, newSet);
            EXPECT_TRUE(!done || snapshot(f->root) == newSet) << "a writer that ran to its end left the old files";
            expectOpens(f->root);
            for (const auto& e : fs::recursive_directory_iterator(f->root))
                if (e.is_regular_file()) fs::remove(e.path());
            for (const auto& [name, bytes] : oldSet) testfiles::writeBytes(f->root / name, bytes);
        });
    EXPECT_GT(killed, 0);
    EXPECT_EQ(killed + finished, 30);
}

// ---------------------------------------------------------------- the tree

std::vector<std::string> treeLines(foundation::OutlineModel& tree) { return tree.Lines().ToVector(); }

TEST(CategoryTree, TheCategoriesOfACatAndOfASub)
{
    const fs::path data = fs::path(LEXITRAK_TEST_DATA) / "dict";
    foundation::OutlineModel meals, sub, tree;
    ASSERT_EQ(session::ReadDictionaryFile(data / "Meals.cat", meals), "");
    session::BuildCategoryTree(tree, &meals, false, false);
    EXPECT_EQ(treeLines(tree),
              (Words{"EXCLUSION LIST", "<ROOT>", "\tMEAL", "\tFOOD", "\t\tFRUIT", "\tFOODSTUFF", "\tDRINK"}));
    EXPECT_EQ(tree.Items(3).Expanded(), false) << "a leaf";
    EXPECT_TRUE(tree.Items(2).Expanded());
    EXPECT_EQ(session::MoveTarget(tree.Items(5)), "FOOD\\FRUIT");
    EXPECT_EQ(session::MoveTarget(tree.Items(2)), "<ROOT>");
    EXPECT_EQ(session::MoveTarget(tree.Items(1)), "EXCLUSION LIST");
    EXPECT_EQ(session::TargetCategory("<ROOT>"), "");

    // A substitution dictionary ("category TAB word TAB weight").
    ASSERT_EQ(session::ReadDictionaryFile(data / "Small.sub", sub), "");
    session::BuildCategoryTree(tree, &sub, false, true);
    EXPECT_EQ(treeLines(tree), (Words{"<ROOT>", "\tA", "\tB"}));

    // Locks, and no dictionary at all.
    session::BuildCategoryTree(tree, &meals, true, false);
    EXPECT_EQ(treeLines(tree), (Words{"EXCLUSION LIST"}));
    session::BuildCategoryTree(tree, nullptr, false, false);
    EXPECT_EQ(treeLines(tree), (Words{"EXCLUSION LIST", "<ROOT>"}));
    foundation::OutlineModel missing;
    EXPECT_NE(session::ReadDictionaryFile(data / "NoSuch.cat", missing), "");
}

TEST(CategoryTree, TellsWordsFromCategoriesByNodeKind)
{
    // A category whose name holds brackets, and an entry line with children
    // (a category in all but its text): both are categories.
    foundation::OutlineModel dictionary, tree;
    dictionary.Lines().Assign({"TAX(ES)", "\tLEVY (1)", "OLD (2)", "\tNEW (1)", "SPARE (1)"});
    session::BuildCategoryTree(tree, &dictionary, false, true);
    EXPECT_EQ(treeLines(tree), (Words{"<ROOT>", "\tTAX(ES)", "\tOLD (2)"}));
    const auto rows = session::DictionaryWordRows(dictionary);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].word, "LEVY");
    EXPECT_EQ(rows[0].path, " \\ TAX(ES)");
    EXPECT_EQ(rows[1].word, "NEW");
    EXPECT_EQ(rows[1].path, " \\ OLD (2)");
    EXPECT_EQ(rows[2].word, "SPARE");
    EXPECT_EQ(rows[2].path, "");
}

TEST(DictionaryFileView, ADictionaryOfTwelveLevelsGivesEveryWordItsWholePath)
{
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "DEEP.CAT";
    std::string text;
    std::string expectedPath;
    for (int level = 0; level < 12; ++level) {
        text += std::string(level, '\t') + "L" + std::to_string(level + 1) + "\r\n";
        expectedPath += " \\ L" + std::to_string(level + 1);
    }
    text += std::string(12, '\t') + "DEEPEST (1)\r\n" + std::string(2, '\t') + "MIDDLE WORD (3)\r\nTOP (1)\r\n";
    std::ofstream(file, std::ios::binary) << text;

    foundation::OutlineModel dictionary;
    ASSERT_EQ(session::ReadDictionaryFile(file, dictionary), "");
    const auto rows = session::DictionaryWordRows(dictionary);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].word, "DEEPEST");
    EXPECT_EQ(rows[0].path, expectedPath);
    EXPECT_EQ(rows[1].word, "MIDDLE WORD");
    EXPECT_EQ(rows[1].path, " \\ L1 \\ L2");
    EXPECT_EQ(rows[2].word, "TOP");
    EXPECT_EQ(rows[2].path, "");
}

// ---------------------------------------------------------------- the table

TEST(WordTable, RowsOfCategoryNamesNodeNamesAndBlanksAreNotCopied)
{
    foundation::OutlineModel dictionary, tree;
    dictionary.Lines().Assign({"FOOD", "\tFRUIT", "\t\tAPPLE (1)", "DRINK"});
    session::BuildCategoryTree(tree, &dictionary, false, false);
    const Words firstCells = {"APPLE", "FOOD", "", "  ", "FRUIT", "EXCLUSION LIST", "food", "<ROOT>", "DRINKS"};
    EXPECT_EQ(session::RowsToCopy(firstCells, tree), (std::vector<int>{0, 6, 8}));
}

TEST(WordTable, ColumnsSortAsWordsPathsOrNumbers)
{
    const struct {
        const char* a;
        const char* b;
        int column;
        const char* header;
        int sign;
    } cases[] = {
        {"apple", "BANANA", 0, "Word", -1}, // words in the locale's order
        {"10", "9", 0, "Word", -1},         // column 0 is always text
        {"10", "9", 2, "Frequency", 1},     // numbers
        {"12.5%", "9.0%", 3, "Percent", 1}, // "%" ignored
        {" 3", "3.0", 1, "Cases", 0},
        {"-1", "2", 1, "Cases", -1},
        {" \\ B", " \\ A \\ Z", 1, "Path", 1}, // the path view's column 1 is text
        {"", "5", 2, "Frequency", 1},          // numbers before anything else
    };
    for (const auto& c : cases) {
        const int r = session::CompareCells(c.a, c.b, c.column, c.header);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

} // namespace
