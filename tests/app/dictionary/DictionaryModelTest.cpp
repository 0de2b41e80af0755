// The dictionary editing commands on a small dictionary: what each leaves in
// the file, how often it writes, where the category descriptions go, and that
// undo brings the file back as it was loaded.
#include "tests/app/dictionary/DictionaryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using apptest::DictionaryFixture;
using apptest::kMeals;
using Paths = std::vector<std::string>;
using Described = std::set<std::string>;

// One editing command and what it should leave behind. The parameterised test runs `run` on a
// fresh fixture, then checks the file, both save counters, the described paths, the last prompt
// text and whether a recount is due. Afterwards it undoes the command.
struct ModelCase {
    const char* name;
    std::function<void(DictionaryFixture&)> run;
    // Empty stands for kMeals, so the refusing cases expect the file byte-for-byte as loaded.
    std::string after; // the file afterwards ("" unchanged)
    int treeSaves;
    // Expected to be 1 only in the cases that change category paths (rename, removing a category,
    // moving a category); entry edits and sorting leave it at 0.
    int infoSaves;
    // The test compares this as a set, so the order of CategoryDescriptions does not matter.
    Described described; // the described categories afterwards
    std::string message; // the message shown ("" none)
};

// The three paths the fixture describes; every case that keeps the category paths expects them
// unchanged.
const Described kDescribed = {"FOOD", "FOOD\\FRUIT", "FOODSTUFF"};

// Worked example for the rename: " MEALS " is trimmed to MEALS, so FOOD and FOOD\FRUIT become
// MEALS and MEALS\FRUIT, while FOODSTUFF keeps its description although its name begins with
// "FOOD". Example for the first case: BANANA and CHERRY both take the 2.5 weight and land between
// APPLE and pear, because the order ignores case.
const ModelCase kCases[] = {
    {"InsertsAmongTheEntriesIgnoringCase",
     [](DictionaryFixture& f) { f.model.AddInclusionWords("BANANA CHERRY", "FOOD\\FRUIT", {2.5}); },
     "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tBANANA (2.5)\n\t\tCHERRY (2.5)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1, 0, kDescribed, ""},
    {"InsertsAtTheTopLevel", [](DictionaryFixture& f) { f.model.AddInclusionWords("SALT", "", {}); },
     std::string(kMeals) + "\nSALT (1)", 1, 0, kDescribed, ""},
    {"RefusesAWordTheDictionaryHolds", // "pear" is "PEAR" to an analysis that folds case
     [](DictionaryFixture& f) { f.model.AddInclusionWords("PEAR", "DRINK", {}); }, "", 0, 0, kDescribed,
     "Word : PEAR already exists"},
    {"MissingCategoryIsAnError", [](DictionaryFixture& f) { f.model.AddInclusionWords("CAKE", "FOOD\\CAKES", {}); }, "",
     0, 0, kDescribed, "Category FOOD\\CAKES not found"},
    {"RenameTakesTheDescriptionsAlong",
     [](DictionaryFixture& f) { EXPECT_TRUE(f.model.RenameCategory(f.at("FOOD"), " MEALS ", "Eaten")); },
     "MEAL\n\tDINNER (1)\nMEALS\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1,
     1,
     {"FOODSTUFF", "MEALS", "MEALS\\FRUIT"},
     ""},
    {"RenameRefusesAPathSeparator",
     [](DictionaryFixture& f) { EXPECT_FALSE(f.model.RenameCategory(f.at("FOOD"), "A\\B", "")); }, "", 0, 0, kDescribed,
     "Category A\\B cannot be used: a category name may not hold \" (\", \"\\\" or a tab"},
    {"RemoveTakesTheSubtreeAndItsDescriptions",
     [](DictionaryFixture& f) { f.model.Remove(f.at("FOOD")); },
     "MEAL\n\tDINNER (1)\nFOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1,
     1,
     {"FOODSTUFF"},
     ""},
    {"RemoveAnEntry", [](DictionaryFixture& f) { f.model.Remove(f.at("DRINK\\WINE (1.5)")); },
     "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\nFOODSTUFF\n\tFLOUR (1)\nDRINK", 1, 0,
     kDescribed, ""},
    {"DropOnACategoryMakesTheLastChild",
     [](DictionaryFixture& f) { EXPECT_GT(f.model.Move(f.at("FOOD"), f.at("MEAL"), false), 0); },
     "MEAL\n\tDINNER (1)\n\tFOOD\n\t\tFRUIT\n\t\t\tAPPLE (1)\n\t\t\tpear (2)\n\t\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1,
     1,
     {"FOODSTUFF", "MEAL\\FOOD", "MEAL\\FOOD\\FRUIT"},
     ""},
    {"DropOnOwnDescendantIsRefused",
     [](DictionaryFixture& f) { EXPECT_EQ(f.model.Move(f.at("FOOD"), f.at("FOOD\\FRUIT"), false), 0); }, "", 0, 0,
     kDescribed, ""},
    {"DropOnAnEntryInsertsBeforeIt",
     [](DictionaryFixture& f) { f.model.Move(f.at("DRINK\\WINE (1.5)"), f.at("FOOD\\FRUIT\\APPLE (1)"), false); },
     "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tWINE (1.5)\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK",
     1, 0, kDescribed, ""},
    {"DropWithAltInsertsBeforeACategory", [](DictionaryFixture& f) { f.model.Move(f.at("DRINK"), f.at("MEAL"), true); },
     "DRINK\n\tWINE (1.5)\nMEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)",
     1, 0, kDescribed, ""},
    {"SortOrdersTheChildrenOfEveryNode", [](DictionaryFixture& f) { f.model.Sort(); },
     "DRINK\n\tWINE (1.5)\nFOOD\n\tBREAD (1)\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n"
     "FOODSTUFF\n\tFLOUR (1)\nMEAL\n\tDINNER (1)",
     1, 0, kDescribed, ""},
    {"EditReplacesTheEntryByItsNewWords",
     [](DictionaryFixture& f) { f.model.EditEntry(f.at("FOOD\\FRUIT\\APPLE (1)"), "GRAPE APPLE", "FOOD\\FRUIT", {2}); },
     "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (2)\n\t\tGRAPE (2)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1, 0, kDescribed, ""},
    {"EditMovesTheEntryToAnotherCategory",
     [](DictionaryFixture& f) { f.model.EditEntry(f.at("DRINK\\WINE (1.5)"), "WINE", "MEAL", {1.5}); },
     "MEAL\n\tDINNER (1)\n\tWINE (1.5)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK",
     1, 0, kDescribed, ""},
    {"EditKeepsTheEntryWhenANewWordIsTaken",
     [](DictionaryFixture& f) {
         // A result of 0 means nothing happened: BREAD is already under FOOD, so APPLE stays,
         // GRAPE is not added, and nothing is written.
         EXPECT_EQ(f.model.EditEntry(f.at("FOOD\\FRUIT\\APPLE (1)"), "GRAPE BREAD", "FOOD\\FRUIT", {}), 0);
     },
     "", 0, 0, kDescribed, "Word : BREAD already exists"},
    {"AddCategoriesRefusesUsedNames",
     [](DictionaryFixture& f) {
         // Gives back only the names it created; FRUIT is already a child of FOOD, so it is
         // reported and skipped, and the single save still writes SNACK and SWEET.
         EXPECT_EQ(f.model.AddCategories("FOOD", "SNACK FRUIT SWEET"), (Paths{"SNACK", "SWEET"}));
     },
     "MEAL\n\tDINNER (1)\nFOOD\n\tFRUIT\n\t\tAPPLE (1)\n\t\tpear (2)\n\tBREAD (1)\n\tSNACK\n\tSWEET\n"
     "FOODSTUFF\n\tFLOUR (1)\nDRINK\n\tWINE (1.5)",
     1, 0, kDescribed, "Category FRUIT already exists"},
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of its raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class DictionaryModelCases : public ::testing::TestWithParam<ModelCase> {};

TEST_P(DictionaryModelCases, EditsWriteOnceAndUndoRestores)
{
    const ModelCase& c = GetParam();
    DictionaryFixture f;
    // The raw bytes, line endings included, kept for the comparison after undo.
    const std::string loaded = apptest::readBytes(f.cat);
    // Records a finished count at the current change number, so the recountNeeded check below can
    // only turn true through the command itself.
    f.run.countCompleted(f.run.changeNumber());

    c.run(f);
    EXPECT_EQ(f.fileLines(), c.after.empty() ? std::string(kMeals) : c.after);
    // The in-memory tree, serialised, must match the written file byte for byte, so each write
    // keeps the two in step.
    EXPECT_EQ(f.tree.SaveToBytes(), apptest::readBytes(f.cat)) << "tree and file differ";
    EXPECT_EQ(f.treeSaves, c.treeSaves);
    EXPECT_EQ(f.infoSaves, c.infoSaves);
    const Paths described = f.describedPaths();
    EXPECT_EQ(Described(described.begin(), described.end()), c.described);
    EXPECT_EQ(f.prompts->lastText(), c.message);
    // A write of the dictionary makes the earlier counts stale; a refused command must not.
    EXPECT_EQ(f.run.recountNeeded(), c.treeSaves > 0);

    // Undo puts back the file as it was loaded, and the tree with it.
    ASSERT_TRUE(f.dict.UndoDictionaryChanges());
    // Both the file and the tree must come back to the loaded bytes, including in cases that wrote
    // nothing.
    EXPECT_EQ(apptest::readBytes(f.cat), loaded);
    EXPECT_EQ(f.tree.SaveToBytes(), loaded);
}

// The case names become the test names, so each one must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Dictionary, DictionaryModelCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DictionaryModel, FindsCategoriesByPathAndKnowsItsWords)
{
    DictionaryFixture f;
    // The empty path stands for the root node itself, not for a missing category.
    EXPECT_EQ(f.model.findCategory(""), &f.tree.RootNode());
    ASSERT_NE(f.model.findCategory("FOOD\\FRUIT"), nullptr);
    EXPECT_EQ(f.model.findCategory("FOOD\\FRUIT")->Text(), "FRUIT");
    EXPECT_EQ(f.model.findCategory("FOODSTUFF")->Text(), "FOODSTUFF");
    EXPECT_EQ(f.model.findCategory("FOOD\\APPLE (1)"), nullptr); // an entry is no category
    EXPECT_EQ(f.model.findCategory("food"), nullptr);            // paths keep their case
    // Entry words only (no category names), ordered ignoring case; "pear" sorts between FLOUR and
    // WINE and keeps its lower case.
    EXPECT_EQ(f.model.entryWords(), (Paths{"APPLE", "BREAD", "DINNER", "FLOUR", "pear", "WINE"}));
    // Three levels, because FOOD\FRUIT\APPLE is the deepest path.
    EXPECT_EQ(f.model.levelRange(), 3);
    // The weight is written without trailing zeros, and 1000 stays "1000" rather than an exponent
    // form.
    EXPECT_EQ(session::DictionaryModel::entryText("X", 0.25), "X (0.25)");
    EXPECT_EQ(session::DictionaryModel::entryText("X", 1000), "X (1000)");
}

TEST(DictionaryModel, OverlapsAllowedLetAWordIntoAnotherCategory)
{
    DictionaryFixture f;
    // Unlike the fixture's addWords, which passes false as the second flag, this policy sets it.
    // As a result, APPLE, already under FOOD\FRUIT, is accepted under DRINK with no prompt.
    EXPECT_GT(f.model.AddInclusionWords("APPLE", "DRINK", {1, true, true}), 0);
    EXPECT_TRUE(f.prompts->shown.empty());
    // The new entry takes its sorted place before WINE.
    EXPECT_NE(f.fileLines().find("DRINK\n\tAPPLE (1)\n\tWINE (1.5)"), std::string::npos);
}

TEST(DictionaryModel, SortKeepsDeepCategoriesWhole)
{
    // Names that order differently as paths than as names ("A B" against
    // "A\X") keep their entries; eleven levels are sorted like one.
    DictionaryFixture f;
    // Z, then L11 one tab in, down to L1 eleven tabs in; each line is one level deeper than the
    // last.
    std::string deep = "Z";
    for (int level = 1; level <= 11; ++level)
        deep += "\n" + std::string(std::size_t(level), '\t') + "L" + std::to_string(12 - level);
    // Loaded straight into the tree. C has two tabs, so it is a child of L11 beside L10, and Sort
    // must order C before L10 without splitting the chain.
    f.tree.LoadFromBytes("A B\n\tY (1)\nA\n\tX (1)\n\tA B (2)\n" + deep + "\n\t\tC (1)\n");
    f.model.Sort();
    // "A" comes before "A B", and under A, "A B (2)" comes before "X (1)". Comparing full paths
    // would instead put "A B" (a space) before "A\X" (a backslash), which would separate A from
    // its entries.
    std::string expected = "A\n\tA B (2)\n\tX (1)\nA B\n\tY (1)\nZ\n\tL11\n\t\tC (1)";
    for (int level = 2; level <= 11; ++level)
        expected += "\n" + std::string(std::size_t(level), '\t') + "L" + std::to_string(12 - level);
    // Sort writes the file, so the result is read from disk rather than from the tree.
    EXPECT_EQ(apptest::readLines(f.cat), expected);
}

} // namespace
