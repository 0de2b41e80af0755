/*
 * Tests for the Dictionaries engine: loading a categorisation dictionary and an exclusion list
 * from files, building the entry and keyword lists from the outline under different option sets,
 * reporting damage and overlaps, and keeping files and undo copies as expected. Each test makes a
 * Fixture that binds Options, two outline trees, three string lists and a RunControl into one
 * Dictionaries object in its own temporary folder. A test sets options, loads with LoadDictionary
 * or LoadExclusionList, calls BuildDictionary, then reads results through entryText and
 * keywordText. Questions and reports go to the fixture's DecisionLog; a ScopedScriptedPrompter is
 * installed so that tests can check nothing was shown directly.
 */
#include "engine/Dictionary.h"

#include "engine/Options.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "platform/TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Data files are copied out of this folder before use, so no test changes the stored originals.
const fs::path kData = fs::path(LEXITRAK_TEST_DATA) / "dict";

// Binary mode keeps "\r\n" and lone "\r" or "\n" as they are, so files can be compared byte for
// byte.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary, so the bytes land exactly as given; the temporary stream is closed at the end of the
// statement, so the file is complete before anything reads it.
void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A main window's worth of dictionary state, in a temporary folder.
struct Fixture {
    // Declared before root, which is built from its path; members are initialised in declaration
    // order, so the folder exists first.
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    Options options;
    foundation::OutlineModel tree, exclusionTree;
    TN_StringList entries, keywords, exclusions;
    DecisionLog told; // what the dictionary runs report and ask
    RunControl run;
    // Takes references to every member above it, which is why it is declared last: all of them are
    // constructed before it.
    Dictionaries dict{options, tree, exclusionTree, entries, keywords, exclusions, run};

    Fixture()
    {
        // Off by default, so a build reads no exclusion list until a test names one and turns it
        // on.
        options.ExclusionActive = false;
        // Routes questions and reports to `told`; tests queue answers in told.confirmations and
        // told.overlapAnswers and read what was asked from told.shown.
        run.setDecisions(&told);
    }

    fs::path copy(const std::string& name)
    {
        // copy_file fails on an existing target; each Fixture has a fresh folder, so each name is
        // copied at most once per fixture.
        fs::copy_file(kData / name, root / name);
        return root / name;
    }
    fs::path write(const std::string& name, const std::string& bytes)
    {
        // Overwrites any existing file of that name, which the tests use to change a file behind
        // the loaded tree.
        writeFile(root / name, bytes);
        return root / name;
    }
    // Both lists in use and loaded: the dictionary `dictFile` and the
    // exclusion list `exclFile`. False when the exclusion list cannot be read.
    bool useLists(const fs::path& dictFile, const fs::path& exclFile, bool ask)
    {
        options.ChangeL = dictFile.string();
        options.ExclusionL = exclFile.string();
        options.SubstitutionActive = true;
        options.ExclusionActive = true;
        // The dictionary's load result is ignored here; only the exclusion list's result is
        // returned, and `ask` is passed to both loads.
        dict.LoadDictionary(ask);
        return dict.LoadExclusionList(ask);
    }
    void useDictionary(const fs::path& file)
    {
        options.ChangeL = file.string();
        options.SubstitutionActive = true;
        // Always loads with asking allowed.
        dict.LoadDictionary(true);
    }

    // "WORD>CATEGORY:weight" for every entry, in byte order.
    std::string entryText() const
    {
        // entries[i] is the word, GetItemText(i) its category and field 1 its weight;
        // ostringstream prints 1.0 as "1" and 0.5 as "0.5", as the expected strings use.
        std::vector<std::string> items;
        for (int i = 0; i < entries.Count(); ++i) {
            std::ostringstream s;
            s << entries[i] << '>' << entries.GetItemText(i) << ':' << entries.GetField(i, 1);
            items.push_back(s.str());
        }
        // Sorting makes the text independent of the list's order; two entries for one word
        // (overlaps) both appear.
        std::sort(items.begin(), items.end());
        std::string out;
        for (const auto& i : items) out += (out.empty() ? "" : " ") + i;
        return out;
    }
    // "CATEGORY#order" in the order of first appearance.
    std::string keywordText() const
    {
        // Field 5 holds the keyword's order; the map sorts by it, so EMOTIONS with 0 and ANIMALS
        // with 1 give "EMOTIONS#0 ANIMALS#1". Two keywords with the same order would keep only the
        // last.
        std::map<int, std::string> byOrder;
        for (int i = 0; i < keywords.Count(); ++i)
            byOrder[static_cast<int>(keywords.GetField(i, 5))] =
                keywords[i] + "#" + std::to_string(int(keywords.GetField(i, 5)));
        std::string out;
        for (const auto& [order, k] : byOrder) out += (out.empty() ? "" : " ") + k;
        return out;
    }
};

} // namespace

// Emotions.cat, as the expected values show, has EMOTIONS over POSITIVE (HAPPY, GLAD), NEGATIVE
// (SAD) and CALM, and ANIMALS over DOG* and GREAT_DANE. At level 1 every word counts under its top
// category; at level 2 GLAD goes to POSITIVE while CALM, already at level 2, is its own category
// unless CatOnly gives it its parent EMOTIONS. Collapse joins the path with "/", and ExcludeCName
// false adds each category name as an entry of weight 1.
TEST(Dictionary, LevelsCategoriesOnlyFullPathAndCategoryNames)
{
    struct Case {
        int level;
        bool catOnly, collapse, excludeCName;
        const char* entries;
        const char* keywords;
    } cases[] = {
        {1, false, false, true,
         "CALM>EMOTIONS:0.5 DOG*>ANIMALS:1 GLAD>EMOTIONS:2.5 GREAT_DANE>ANIMALS:3 HAPPY>EMOTIONS:1 SAD>EMOTIONS:1",
         "EMOTIONS#0 ANIMALS#1"},
        {1, true, true, false,
         "CALM>EMOTIONS:0.5 DOG*>ANIMALS:1 GLAD>EMOTIONS:2.5 GREAT_DANE>ANIMALS:3 HAPPY>EMOTIONS:1 SAD>EMOTIONS:1",
         "EMOTIONS#0 ANIMALS#1"},
        {2, false, false, true,
         "CALM>CALM:0.5 DOG*>DOG*:1 GLAD>POSITIVE:2.5 GREAT_DANE>GREAT_DANE:3 HAPPY>POSITIVE:1 SAD>NEGATIVE:1",
         "POSITIVE#0 NEGATIVE#1 CALM#2 DOG*#3 GREAT_DANE#4"},
        {2, true, false, true,
         "CALM>EMOTIONS:0.5 DOG*>ANIMALS:1 GLAD>POSITIVE:2.5 GREAT_DANE>ANIMALS:3 HAPPY>POSITIVE:1 SAD>NEGATIVE:1",
         "POSITIVE#0 NEGATIVE#1 EMOTIONS#2 ANIMALS#3"},
        {2, true, true, true,
         "CALM>EMOTIONS/CALM:0.5 DOG*>ANIMALS/DOG*:1 GLAD>EMOTIONS/POSITIVE:2.5 GREAT_DANE>ANIMALS/GREAT_DANE:3 "
         "HAPPY>EMOTIONS/POSITIVE:1 SAD>EMOTIONS/NEGATIVE:1",
         "EMOTIONS/POSITIVE#0 EMOTIONS/NEGATIVE#1 EMOTIONS/CALM#2 ANIMALS/DOG*#3 ANIMALS/GREAT_DANE#4"},
        {2, true, false, false,
         "ANIMALS>ANIMALS:1 CALM>EMOTIONS:0.5 DOG*>ANIMALS:1 EMOTIONS>EMOTIONS:1 GLAD>POSITIVE:2.5 "
         "GREAT_DANE>ANIMALS:3 HAPPY>POSITIVE:1 NEGATIVE>NEGATIVE:1 POSITIVE>POSITIVE:1 SAD>NEGATIVE:1",
         "POSITIVE#0 NEGATIVE#1 EMOTIONS#2 ANIMALS#3"},
        {2, false, false, false,
         "ANIMALS>ANIMALS:1 CALM>CALM:0.5 DOG*>DOG*:1 EMOTIONS>EMOTIONS:1 GLAD>POSITIVE:2.5 GREAT_DANE>GREAT_DANE:3 "
         "HAPPY>POSITIVE:1 NEGATIVE>NEGATIVE:1 POSITIVE>POSITIVE:1 SAD>NEGATIVE:1",
         "POSITIVE#0 NEGATIVE#1 CALM#2 DOG*#3 GREAT_DANE#4 EMOTIONS#5 ANIMALS#6"},
        {2, true, true, false,
         "ANIMALS>ANIMALS:1 CALM>EMOTIONS/CALM:0.5 DOG*>ANIMALS/DOG*:1 EMOTIONS>EMOTIONS:1 "
         "GLAD>EMOTIONS/POSITIVE:2.5 GREAT_DANE>ANIMALS/GREAT_DANE:3 HAPPY>EMOTIONS/POSITIVE:1 "
         "NEGATIVE>EMOTIONS/NEGATIVE:1 POSITIVE>EMOTIONS/POSITIVE:1 SAD>EMOTIONS/NEGATIVE:1",
         "EMOTIONS/POSITIVE#0 EMOTIONS/NEGATIVE#1 EMOTIONS/CALM#2 ANIMALS/DOG*#3 ANIMALS/GREAT_DANE#4 EMOTIONS#5 "
         "ANIMALS#6"},
        {3, false, false, true,
         "CALM>CALM:0.5 DOG*>DOG*:1 GLAD>GLAD:2.5 GREAT_DANE>GREAT_DANE:3 HAPPY>HAPPY:1 SAD>SAD:1",
         "HAPPY#0 GLAD#1 SAD#2 CALM#3 DOG*#4 GREAT_DANE#5"},
        // Categories only with entries shallower than the level (CALM, DOG*,
        // GREAT_DANE at level 2 of 3): each counts under its own category.
        {3, true, false, true,
         "CALM>EMOTIONS:0.5 DOG*>ANIMALS:1 GLAD>POSITIVE:2.5 GREAT_DANE>ANIMALS:3 HAPPY>POSITIVE:1 SAD>NEGATIVE:1",
         "POSITIVE#0 NEGATIVE#1 EMOTIONS#2 ANIMALS#3"},
        // Full paths of categories shallower than the level: no trailing "/"
        // (EMOTIONS at level 1 of 3 once gave "EMOTIONS/").
        {3, false, true, false,
         "ANIMALS>ANIMALS:1 CALM>EMOTIONS/CALM:0.5 DOG*>ANIMALS/DOG*:1 EMOTIONS>EMOTIONS:1 "
         "GLAD>EMOTIONS/POSITIVE/GLAD:2.5 GREAT_DANE>ANIMALS/GREAT_DANE:3 HAPPY>EMOTIONS/POSITIVE/HAPPY:1 "
         "NEGATIVE>EMOTIONS/NEGATIVE:1 POSITIVE>EMOTIONS/POSITIVE:1 SAD>EMOTIONS/NEGATIVE/SAD:1",
         "EMOTIONS/POSITIVE/HAPPY#0 EMOTIONS/POSITIVE/GLAD#1 EMOTIONS/NEGATIVE/SAD#2 EMOTIONS/CALM#3 ANIMALS/DOG*#4 "
         "ANIMALS/GREAT_DANE#5 EMOTIONS#6 EMOTIONS/POSITIVE#7 EMOTIONS/NEGATIVE#8 ANIMALS#9"},
    };
    // A fresh prompter and Fixture per case, so no options, lists or recorded prompts carry from
    // one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.catOnly ? " catOnly" : "") +
                     (c.collapse ? " collapse" : "") + (c.excludeCName ? " excludeCName" : ""));
        platform::ScopedScriptedPrompter prompts;
        Fixture f;
        f.useDictionary(f.copy("Emotions.cat"));
        // Set after loading: BuildDictionary reads these options, loading does not.
        f.options.IncludeLevel = c.level;
        f.options.CatOnly = c.catOnly;
        f.options.Collapse = c.collapse;
        f.options.ExcludeCName = c.excludeCName;
        ASSERT_TRUE(f.dict.BuildDictionary());
        EXPECT_EQ(f.entryText(), c.entries);
        EXPECT_EQ(f.keywordText(), c.keywords);
        // Neither the prompter nor the decision log may have received anything for a well-formed
        // dictionary.
        EXPECT_TRUE(prompts->shown.empty());
        EXPECT_TRUE(f.told.shown.empty());
    }
}

// CategoryNameFor takes the names along one path indexed by level, the level asked for and two
// flags; the cases show a line shallower than the level taking its nearest category, with the
// weight stripped from a top-level line ("TOP (1)" gives "TOP").
TEST(Dictionary, CategoryNameOfShallowLinesAndTrailingSeparators)
{
    // T[0] unused; the levels below a line are empty.
    const std::vector<std::string> joy = {"", "EMOTIONS", "JOY (1)", "", ""};
    EXPECT_EQ(CategoryNameFor(joy, 3, true, false), "EMOTIONS"); // not JOY under JOY
    EXPECT_EQ(CategoryNameFor(joy, 4, true, false), "EMOTIONS");
    EXPECT_EQ(CategoryNameFor(joy, 2, true, false), "EMOTIONS");
    // Second flag false: an empty name comes back, leaving the word as its own category.
    EXPECT_EQ(CategoryNameFor(joy, 3, false, false), ""); // without: its own category (the caller's word)
    const std::vector<std::string> deep = {"", "A", "B", "C", "X (2)"};
    EXPECT_EQ(CategoryNameFor(deep, 2, true, false), "B");
    EXPECT_EQ(CategoryNameFor(deep, 4, true, false), "C");
    const std::vector<std::string> top = {"", "TOP (1)", "", ""};
    EXPECT_EQ(CategoryNameFor(top, 3, true, false), "TOP");
    const std::vector<std::string> category = {"", "EMOTIONS", "", "", ""};
    // A line that is itself a category keeps its own name under either value of the second flag.
    EXPECT_EQ(CategoryNameFor(category, 4, false, true), "EMOTIONS");
    EXPECT_EQ(CategoryNameFor(category, 4, true, true), "EMOTIONS");
    // Trailing '/' and '\\' are stripped in any mix; a name of separators only becomes empty, and
    // a name without them is unchanged.
    for (const auto& [in, out] :
         {std::pair<std::string, std::string>{"A/B//", "A/B"}, {"A\\/\\", "A"}, {"//", ""}, {"A", "A"}}) {
        std::string name = in;
        TrimPathSeparators(name);
        EXPECT_EQ(name, out) << in;
    }
}

TEST(Dictionary, LoadingGivesLevelRangeAndUndoCopy)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    const fs::path file = f.copy("Emotions.cat");
    f.options.ChangeL = file.string();
    // Emotions.cat has lines with no, one and two tabs, so three levels.
    EXPECT_EQ(f.dict.LoadDictionary(true), 3);
    // The undo copy sits beside the file with the extension ".~AT".
    EXPECT_EQ(undoCopyPath(file).extension(), ".~AT");
    EXPECT_FALSE(fs::exists(undoCopyPath(file))); // loading writes nothing
    EXPECT_EQ(f.dict.SetLevelRange(), 3);         // two tabs at most: levels up to 3
    EXPECT_FALSE(fs::exists(undoCopyPath(file)));
    // The first edit writes the undo copy: the file as it was loaded.
    const std::string loaded = readAll(file);
    // AddChild(1, ...) adds a line under tree item 1; the following SetLevelRange is what writes
    // the undo copy here.
    f.tree.AddChild(1, "GLAD (1)");
    f.dict.SetLevelRange();
    EXPECT_EQ(readAll(undoCopyPath(file)), loaded);

    // Undo puts the file back as it was loaded.
    f.write("Emotions.cat", "CHANGED\r\n");
    // Undo restores from the undo copy even though the file now holds other bytes, and reloads the
    // tree.
    EXPECT_TRUE(f.dict.UndoDictionaryChanges());
    EXPECT_EQ(readAll(file), readAll(kData / "Emotions.cat"));
    // Ten lines: EMOTIONS, POSITIVE, HAPPY, GLAD, NEGATIVE, SAD, CALM, ANIMALS, DOG* and
    // GREAT_DANE.
    EXPECT_EQ(f.tree.ItemCount(), 10);

    // A missing dictionary switches categorisation off.
    f.options.ChangeL = (f.root / "NONE.CAT").string();
    // A load that finds no file returns 0 levels and turns SubstitutionActive off.
    EXPECT_EQ(f.dict.LoadDictionary(true), 0);
    EXPECT_FALSE(f.options.SubstitutionActive);
}

TEST(Dictionary, BuildNeverWritesAnotherFile)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    f.useDictionary(f.copy("Emotions.cat"));
    // The user names another existing dictionary without loading it: the tree
    // (still the first dictionary) must not be written over it.
    const fs::path other = f.write("OTHER.CAT", "WORK\r\n\tJOB (1)\r\n");
    // The tree still holds Emotions.cat while ChangeL names OTHER.CAT; the build reads OTHER.CAT
    // (its single entry JOB under WORK) and leaves its bytes untouched.
    f.options.ChangeL = other.string();
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_EQ(readAll(other), "WORK\r\n\tJOB (1)\r\n");
    EXPECT_EQ(f.entryText(), "JOB>WORK:1");

    // Edits of the tree go to its own file at the build.
    f.options.ChangeL = f.dict.dictionaryFile().string();
    f.tree.AddChild(1, "JOYFUL (1)");
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_NE(readAll(f.dict.dictionaryFile()).find("\tJOYFUL (1)\r\n"), std::string::npos);
}

TEST(Dictionary, WeightsParseWithAPointWhateverTheLocale)
{
    std::string word;
    double weight = 0;
    // The returned pointer can be overwritten by the next setlocale call, so it is copied into a
    // string before the locale is changed.
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved ? saved : "C";
    // If the locale is not installed the call fails and the checks run in the current locale.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale, when installed
    EXPECT_TRUE(parseEntry("HAPPY (2.5)", word, weight));
    EXPECT_EQ(word, "HAPPY");
    EXPECT_DOUBLE_EQ(weight, 2.5);
    // Blanks inside the parentheses are allowed and text after the closing one is ignored.
    EXPECT_TRUE(parseEntry("NEW_YORK ( -1 ) rest", word, weight));
    EXPECT_DOUBLE_EQ(weight, -1);
    EXPECT_FALSE(parseEntry("HAPPY", word, weight));
    // A comma as decimal separator is rejected, as are a missing weight and empty parentheses.
    EXPECT_FALSE(parseEntry("HAPPY (2,5)", word, weight));
    EXPECT_FALSE(parseEntry("HAPPY ()", word, weight));
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(Dictionary, DamagedDictionariesAreReported)
{
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"bad weight", "A\r\n\tX (heavy)\r\n", "Invalid weight in line 2 of the dictionary"},
        {"too deep",
         [] {
             std::string t;
             for (int k = 0; k < 11; ++k) t += std::string(k, '\t') + "L" + std::to_string(k) + "\r\n";
             return t + std::string(11, '\t') + "W (1)\r\n";
         }(),
         "Line 11 of the dictionary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.useDictionary(f.write("BAD.CAT", c.text));
        // A damaged dictionary fails the build with exactly one report, an error, and leaves the
        // entry list empty.
        EXPECT_FALSE(f.dict.BuildDictionary());
        const auto errors = f.told.texts("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
        EXPECT_EQ(f.told.shown.size(), 1u);
        EXPECT_EQ(f.entries.Count(), 0);
    }
    // A line that is not an outline at all.
    Fixture f;
    // Two tabs with no parent line is rejected at load: categorisation is switched off and a file
    // load error is reported.
    f.useDictionary(f.write("BROKEN.CAT", "\t\tA\r\n"));
    EXPECT_FALSE(f.options.SubstitutionActive);
    ASSERT_FALSE(f.told.shown.empty());
    EXPECT_NE(f.told.shown.back().text.find("File load error"), std::string::npos);
}

// A line with no weight in parentheses is a category, not an entry.
TEST(Dictionary, EntryLineWithoutWeightIsACategory)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    f.useDictionary(f.write("A.CAT", "MOOD\r\n\tHAPPY\r\n\t\tJOLLY (1)\r\n"));
    f.options.IncludeLevel = 2;
    ASSERT_TRUE(f.dict.BuildDictionary());
    // At level 2 JOLLY counts under HAPPY, the category at that level.
    EXPECT_EQ(f.entryText(), "JOLLY>HAPPY:1");
}

// Entries, category names and exclusions are folded as the words of the text
// are: composed, typographic apostrophes as "'", upper-cased one character to
// one ("ß" stays "ß").
TEST(Dictionary, EntriesCategoriesAndExclusionsAreFoldedAsTheText)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    f.useDictionary(f.write("UTF.CAT",
                            "Verkehr Stra\u00DFe\r\n\tstra\u00DFe (1)\r\n\tgesperrt (1)\r\n"
                            "Caf\u00E9\r\n\tcafe\u0301 (1)\r\n\tdon\u2019t (1)\r\n\t\u0131l\u0131k (1)\r\n"));
    f.options.IncludeLevel = 1;
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_EQ(f.entryText(), "CAF\u00C9>CAF\u00C9:1 DON'T>CAF\u00C9:1 GESPERRT>VERKEHR STRA\u00DFE:1 "
                             "ILIK>CAF\u00C9:1 STRA\u00DFE>VERKEHR STRA\u00DFE:1");

    // The exclusion list uses a modifier-letter apostrophe, a decomposed "é" and "ß"; all fold as
    // words do: "L'EAU", "CAFÉ", "ßT".
    f.options.ExclusionL = f.write("UTF.EXC", "l\u02BCeau\r\nCafe\u0301\r\n\u00DFt\r\n").string();
    f.options.ExclusionActive = true;
    // A second build with exclusion on reads the list into `exclusions`.
    ASSERT_TRUE(f.dict.BuildDictionary());
    std::vector<std::string> excluded;
    for (int i = 0; i < f.exclusions.Count(); ++i) excluded.push_back(f.exclusions[i]);
    std::sort(excluded.begin(), excluded.end());
    EXPECT_EQ(excluded, (std::vector<std::string>{"CAF\u00C9", "L'EAU", "\u00DFT"}));
}

TEST(Dictionary, LongCategoryNamesAreShortAndDistinct)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    // Both names are 100 characters (10 letters and 90 Z) and share the same tail.
    const std::string tail(90, 'Z');
    f.useDictionary(
        f.write("LONG.CAT", "AAAAAAAAAA" + tail + "\r\n\tONE (1)\r\nBBBBBBBBBB" + tail + "\r\n\tTWO (1)\r\n"));
    ASSERT_TRUE(f.dict.BuildDictionary());
    ASSERT_EQ(f.keywords.Count(), 2);
    const std::string a = f.entries.GetItemText(f.entries.IndexOf("ONE"));
    const std::string b = f.entries.GetItemText(f.entries.IndexOf("TWO"));
    // The first keeps its last 77 characters behind "...", 80 in all; the second would be
    // identical, so it must come out different while keeping the length limit and the prefix.
    EXPECT_EQ(a, "..." + std::string(77, 'Z'));
    EXPECT_NE(a, b);
    EXPECT_LE(b.size(), 80u);
    EXPECT_EQ(b.substr(0, 3), "...");
}

TEST(Dictionary, OverlapQuestion)
{
    // WAR lies in both CONFLICT and HISTORY: one overlap.
    const std::string text = "CONFLICT\r\n\tWAR (1)\r\nHISTORY\r\n\tWAR (2)\r\n\tPEACE (1)\r\n";
    struct Case {
        OverlapAnswer answer;
        bool built, overlap, stopped;
    } cases[] = {
        {OverlapAnswer::Enable, true, true, false},
        {OverlapAnswer::Abort, false, false, true},
        {OverlapAnswer::Ignore, true, false, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The queued answer is returned by the log when the build asks about overlaps.
        f.told.overlapAnswers.push_back(c.answer);
        std::vector<std::string> listed;
        // With this callback set, the list of overlaps goes to it rather than to the log, so the
        // log holds just the question.
        f.dict.showOverlaps = [&](const std::vector<std::string>& lines) { listed = lines; };
        f.useDictionary(f.write("WAR.CAT", text));
        EXPECT_EQ(f.dict.BuildDictionary(), c.built);
        ASSERT_EQ(f.told.shown.size(), 1u);
        EXPECT_EQ(f.told.texts("overlaps"),
                  std::vector<std::string>{"1 overlap(s) in dictionary.\n\nDo you want to enable overlaps?"});
        // Enable sets Overlap and builds; Ignore builds without setting it; Abort fails the build
        // and asks the run to stop.
        EXPECT_EQ(f.options.Overlap, c.overlap);
        EXPECT_EQ(f.run.stopRequested(), c.stopped);
        if (c.stopped) {
            EXPECT_EQ(listed, std::vector<std::string>{"WAR -> CONFLICT  HISTORY"});
        }
        // Both WAR entries are kept, next to each other, in the order of the dictionary's lines.
        if (c.built) { // the first of the equal entries is the dictionary's first
            const int first = f.entries.IndexOf("WAR");
            EXPECT_EQ(f.entries.GetItemText(first), "CONFLICT");
            EXPECT_EQ(f.entries.GetItemText(first + 1), "HISTORY");
        }
    }
    // With overlaps allowed nothing is asked.
    Fixture f;
    // Overlaps already allowed: the question is skipped and the build goes through.
    f.options.Overlap = true;
    f.useDictionary(f.write("WAR.CAT", text));
    EXPECT_TRUE(f.dict.BuildDictionary());
    EXPECT_TRUE(f.told.shown.empty());
}

TEST(Dictionary, SelectedItemsOnly)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    f.useDictionary(f.copy("Emotions.cat"));
    // With CanSelect on, the build leaves out unticked items; the tick state changes the tree
    // only.
    f.options.CanSelect = true;
    // Untick SAD: NEGATIVE is left without entries and disappears.
    for (int i = 1; i <= f.tree.ItemCount(); ++i)
        if (f.tree.Items(i).Text() == "SAD (1)") f.tree.SetNodeChecked(f.tree.Items(i), false);
    // Level 2 with category names added as entries, so an emptied NEGATIVE would otherwise still
    // appear as a word.
    f.options.IncludeLevel = 2;
    f.options.ExcludeCName = false;
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_EQ(f.entries.IndexOf("SAD"), -1);
    EXPECT_EQ(f.entries.IndexOf("NEGATIVE"), -1);
    EXPECT_GE(f.entries.IndexOf("HAPPY"), 0);
    EXPECT_EQ(readAll(f.dict.dictionaryFile()), readAll(kData / "Emotions.cat")); // the file keeps SAD
}

TEST(Dictionary, PruneEmptyCategories)
{
    // A line without a weight that has no weighted line below it goes: B and C, E and F; D stays
    // for X (1), and A stays for D.
    std::vector<std::string> lines{"A", "\tB", "\t\tC", "\tD", "\t\tX (1)", "E", "\tF", "G (1)"};
    PruneEmptyCategories(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"A", "\tD", "\t\tX (1)", "G (1)"}));
}

TEST(Dictionary, SubstitutionFileBecomesACategorisationDictionary)
{
    Fixture f;
    f.useDictionary(f.copy("Small.sub"));
    // Converting a .sub writes a .cat beside it and switches ChangeL to it.
    EXPECT_EQ(fs::path(f.options.ChangeL).filename(), "Small.cat"); // the extension in the source's letter case
    EXPECT_EQ(readAll(f.root / "Small.cat"), "A\r\n\tX (1)\r\n\tY (2)\r\nB\r\n\tZ (0.5)\r\n");
    EXPECT_TRUE(f.told.shown.empty());

    // An existing .CAT is replaced only when the user agrees.
    f.write("Small.cat", "KEEP\r\n\tME (1)\r\n");
    // Loading the .sub again with the .cat present asks first; the queued false keeps the existing
    // .cat, which is then loaded.
    f.options.ChangeL = (f.root / "Small.sub").string();
    f.told.confirmations.push_back(false);
    f.dict.LoadDictionary(true);
    EXPECT_EQ(f.told.texts("confirm"),
              std::vector<std::string>{"Small.cat already exists.\n\nDo you want to replace it with the conversion "
                                       "of Small.sub?"});
    EXPECT_EQ(readAll(f.root / "Small.cat"), "KEEP\r\n\tME (1)\r\n");
    EXPECT_EQ(f.tree.Items(1).Text(), "KEEP");

    f.options.ChangeL = (f.root / "Small.sub").string();
    f.told.confirmations.push_back(true);
    f.dict.LoadDictionary(true);
    EXPECT_EQ(readAll(f.root / "Small.cat"), "A\r\n\tX (1)\r\n\tY (2)\r\nB\r\n\tZ (0.5)\r\n");
}

// Exclusion lines are folded into `exclusions` while the file keeps them as written; the undo copy
// ".~XC" appears only at the first edit that changes the file.
TEST(Dictionary, ExclusionList)
{
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    const std::string original = "AND\r\nHAPP*\r\nNEW_YORK\r\nTHE\r\nzebra\r\n";
    const fs::path file = f.write("STOP.EXC", original);
    f.options.ExclusionL = file.string();
    f.options.ExclusionActive = true;
    ASSERT_TRUE(f.dict.LoadExclusionList(true));
    EXPECT_FALSE(fs::exists(undoCopyPath(file))); // written at the first edit
    EXPECT_EQ(undoCopyPath(file).extension(), ".~XC");
    EXPECT_EQ(f.exclusions.Count(), 5);
    EXPECT_GE(f.exclusions.IndexOf("ZEBRA"), 0); // folded

    // A word a pattern already covers changes nothing; a new one is inserted in order.
    f.dict.AddExclusionWord("happiness");
    // HAPP* already covers "happiness", so neither the file nor an undo copy is written.
    EXPECT_EQ(readAll(file), original);
    EXPECT_FALSE(fs::exists(undoCopyPath(file)));
    // The text is split at blanks; BUT and OR go in at their sorted places and the file is
    // rewritten, lowercase zebra kept as it was.
    f.dict.AddExclusionText("  BUT   OR ");
    EXPECT_EQ(readAll(file), "AND\r\nBUT\r\nHAPP*\r\nNEW_YORK\r\nOR\r\nTHE\r\nzebra\r\n");
    EXPECT_EQ(readAll(undoCopyPath(file)), original);
    EXPECT_EQ(f.exclusions.Count(), 7);

    // Only XYLOPHONE is new: HAPPY matches HAPP* and AND is present, so 7 becomes 8, in the list
    // and in the tree.
    f.dict.AddExclusionWords({"XYLOPHONE", "HAPPY", "AND"});
    EXPECT_EQ(f.exclusions.Count(), 8);
    EXPECT_EQ(f.exclusionTree.ItemCount(), 8);

    // Undo restores the file from the undo copy and reloads the list.
    EXPECT_TRUE(f.dict.UndoExclusionChanges());
    EXPECT_EQ(readAll(file), original);
    EXPECT_EQ(f.exclusions.Count(), 5);

    // The build reads the list when exclusion is on, and clears it when off.
    ASSERT_TRUE(f.dict.BuildDictionary());
    // With exclusion on the build reloads the five lines; with it off the build empties the list.
    EXPECT_EQ(f.exclusions.Count(), 5);
    f.options.ExclusionActive = false;
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_EQ(f.exclusions.Count(), 0);
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_TRUE(f.told.shown.empty());
}

TEST(Dictionary, ACountLeavesItsDictionaryAndExclusionListByteIdentical)
{
    // Layouts the saved form would write otherwise: blank indents, mixed line
    // ends, no final line end, a trailing blank.
    const std::string dictionary = "FEELINGS\n\tJOY (1)\r\n\tHAPPY (2) \r\n \tSAD (1)\rFOOD\r\n\tBREAD";
    const std::string exclusion = "THE\r\nA\nAN  \r\n";
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    const fs::path dictFile = f.write("MIXED.CAT", dictionary);
    const fs::path exclFile = f.write("WORDS.EXC", exclusion);
    // Loaded without asking; two builds and level-range checks follow with no edit in between.
    ASSERT_TRUE(f.useLists(dictFile, exclFile, false));
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(f.dict.BuildDictionary());
        f.dict.SetLevelRange();
    }
    EXPECT_EQ(readAll(dictFile), dictionary);
    EXPECT_EQ(readAll(exclFile), exclusion);
    EXPECT_NE(f.entryText().find("JOY>"), std::string::npos);

    // An edit of the tree is still saved by the next build.
    f.tree.AddChild(1, "GLAD (1)");
    // After an edit the build saves the tree, so the added line reaches the file.
    ASSERT_TRUE(f.dict.BuildDictionary());
    EXPECT_NE(readAll(dictFile).find("GLAD (1)"), std::string::npos);
}

// A dictionary and an exclusion list stored in cp1252 that are given a word
// and a category cp1252 cannot hold are written whole (as UTF-8), never with
// "?": read again, every word and category is as it was typed.
TEST(Dictionary, WordsBeyondCp1252AreWrittenWhole)
{
    // Both files start in cp1252 (single bytes for É); added words like ŁÓDŹ and żółw have no
    // cp1252 form.
    platform::ScopedScriptedPrompter prompts;
    Fixture f;
    const fs::path dictFile = f.write("TOWNS.CAT", "R\xC9GION\r\n\tCAF\xC9 (1)\r\n");
    const fs::path exclFile = f.write("STOP.EXC", "CAF\xC9\r\nTHE\r\n");
    ASSERT_TRUE(f.useLists(dictFile, exclFile, true));

    // AddChild(0, ...) makes a top-level line and returns its index, used here as the parent of
    // МОСКВА.
    f.tree.AddChild(1, "ŁÓDŹ (2)");
    f.tree.AddChild(f.tree.AddChild(0, "ΕΛΛΑΔΑ"), "МОСКВА (1)");
    ASSERT_TRUE(f.dict.BuildDictionary());
    f.dict.AddExclusionWord("żółw");

    for (const fs::path& file : {dictFile, exclFile}) {
        const std::string bytes = readAll(file);
        EXPECT_TRUE(platform::text::isValidUtf8(bytes)) << file;
        EXPECT_EQ(bytes.find('?'), std::string::npos) << file;
    }
    EXPECT_NE(readAll(dictFile).find("\tŁÓDŹ (2)"), std::string::npos);
    EXPECT_NE(readAll(dictFile).find("RÉGION"), std::string::npos);
    EXPECT_NE(readAll(exclFile).find("CAFÉ"), std::string::npos);

    // Read again by a fresh set of lists.
    Fixture again;
    // A new Fixture reading the rewritten files must find the old and the added words alike.
    ASSERT_TRUE(again.useLists(dictFile, exclFile, true));
    ASSERT_TRUE(again.dict.BuildDictionary());
    EXPECT_NE(again.entryText().find("ŁÓDŹ>RÉGION:2"), std::string::npos) << again.entryText();
    EXPECT_NE(again.entryText().find("CAFÉ>RÉGION:1"), std::string::npos) << again.entryText();
    EXPECT_NE(again.entryText().find("МОСКВА>ΕΛΛΑΔΑ:1"), std::string::npos) << again.entryText();
    EXPECT_GE(again.exclusions.IndexOf("ŻÓŁW"), 0);
    EXPECT_GE(again.exclusions.IndexOf("CAFÉ"), 0);
}

// The dictionary runs ask their caller, in order, and show nothing themselves:
// an installed prompter sees none of it.
TEST(Dictionary, RunsAskTheirCallerAndShowNothing)
{
    // Answers are scripted for the prompter, but the runs must never consume them: its `shown`
    // stays empty.
    platform::ScopedScriptedPrompter prompter;
    prompter->answers = {platform::Answer::Yes, platform::Answer::Yes};
    Fixture f;
    f.write("WAR.cat", "OLD\r\n\tWORD (1)\r\n");
    f.told.confirmations = {true};                  // replace WAR.cat with the conversion
    f.told.overlapAnswers = {OverlapAnswer::Abort}; // and stop at the overlap
    // Tab-separated lines of category, word and weight; the confirmation replaces the existing
    // WAR.cat with the conversion and the overlap answer stops the build.
    f.useDictionary(f.write("WAR.sub", "CONFLICT\tWAR\t1\r\nHISTORY\tWAR\t2\r\nHISTORY\tPEACE\t1\r\n"));
    EXPECT_FALSE(f.dict.BuildDictionary());
    EXPECT_TRUE(f.run.stopRequested());
    EXPECT_EQ(readAll(f.root / "WAR.cat"), "CONFLICT\r\n\tWAR (1)\r\nHISTORY\r\n\tWAR (2)\r\n\tPEACE (1)\r\n");

    // Without a list window the list of overlaps is a notice of its own.
    using E = DecisionLog::Entry;
    // Kind, caption and text joined, so order and wording of every notice are checked at once.
    const auto fields = [](const E& e) { return e.kind + "|" + e.caption + "|" + e.text; };
    std::vector<std::string> asked;
    for (const E& e : f.told.shown) asked.push_back(fields(e));
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "confirm|Confirm|WAR.cat already exists.\n\nDo you want to replace it with the conversion of "
                         "WAR.sub?",
                         "overlaps|Warning|1 overlap(s) in dictionary.\n\nDo you want to enable overlaps?",
                         "information|List of Overlaps|WAR -> CONFLICT  HISTORY\r\n",
                     }));

    // Words for an exclusion list that is not named: the caller is told.
    f.options.ExclusionL.clear();
    // With no exclusion list named, adding words fails and the caller is told "No exclusion list".
    EXPECT_FALSE(f.dict.AddExclusionWords({"AND"}));
    EXPECT_EQ(f.told.lastText(), "No exclusion list");
    EXPECT_TRUE(prompter->shown.empty());
}
