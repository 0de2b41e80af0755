// The dictionary information file: its round trip, the escapes that keep a
// typed "^p" or "¶" from turning into line breaks, files written elsewhere,
// the locked option values, the rename of descriptions by path, and failures.
#include "session/DictionaryInfo.h"
#include "platform/Prompter.h"
#include "tests/app/dictionary/DictionaryTestSupport.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using session::DictionaryInfo;
using Lines = std::vector<std::string>;

// The members are declared in this order on purpose: dir must exist before root reads its path,
// and root before cat and nfo are built from it. Loading goes through SURVEY.CAT while the tests
// write SURVEY.NFO in the same folder, so the information file is found beside the dictionary.
// prompts catches every message, so a test can count errors.
struct InfoFolder {
    QTemporaryDir dir;
    fs::path root{dir.path().toStdString()};
    fs::path cat = root / "SURVEY.CAT";
    fs::path nfo = root / "SURVEY.NFO";
    platform::ScopedScriptedPrompter prompts;

    // Binary mode keeps "\r\n" and single bytes such as B6 exactly as given.
    void write(const std::string& bytes) const { std::ofstream(nfo, std::ios::binary) << bytes; }
};

TEST(DictionaryInfo, RoundTripKeepsLocksDescriptionsAndTypedMarks)
{
    InfoFolder folder;
    engine::Options options;
    options.IncludeLevel = 2;
    options.ValidChar2 = "_-";
    DictionaryInfo saved;
    saved.LoadDictInfo(folder.cat, options);
    // Only these two locks are set, so only Valid char and Inclusion read 1 under [PROTECTION].
    saved.locks.Inclusion = true;
    saved.locks.ValidChar = true;
    saved.ShowDescription = true;
    // The lines are joined with ^p, and a typed caret is doubled. The empty third line shows up as
    // two marks in a row.
    saved.Description = {"Survey words", "typed ^p stays", "", "last ^ line"};
    saved.SetCategoryDescription("FOOD", "Line one\r\nLine two");
    // The UTF-8 pilcrow is stored as an escaping caret followed by the cp1252 byte B6. A lone LF
    // becomes the break byte B6, just as CRLF does.
    saved.SetCategoryDescription("FOOD\\FRUIT", "A \xC2\xB6 sign and a ^ caret\nLF only");
    ASSERT_TRUE(saved.SaveDictInfo(options));

    const std::string text = apptest::readBytes(folder.nfo);
    EXPECT_NE(text.find("[PROTECTION]\r\nStemming=0\r\nExclusion List=0\r\nInclude Level=0\r\nOverlap=0\r\n"
                        "Category only=0\r\nExclude word=0\r\nProcess numeric=0\r\nValid char=1\r\n"
                        "Case sensitive=0\r\nExclusion=0\r\nInclusion=1\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("TEXT=Survey words^ptyped ^^p stays^p^plast ^^ line\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Level=2\r\n"), std::string::npos);
    // A new file in cp1252: the line-break mark is the single byte B6.
    EXPECT_NE(text.find("FOOD=Line one\xB6Line two\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FOOD\\FRUIT=A ^\xB6 sign and a ^^ caret\xB6LF only\r\n"), std::string::npos) << text;
    // No UTF-8 lead byte may remain: the whole file is cp1252.
    EXPECT_EQ(text.find("\xC2"), std::string::npos) << text;

    DictionaryInfo loaded;
    engine::Options other;
    ASSERT_TRUE(loaded.LoadDictInfo(folder.cat, other));
    EXPECT_EQ(loaded.locks, saved.locks);
    EXPECT_TRUE(loaded.ShowDescription);
    EXPECT_EQ(loaded.Description, saved.Description);
    EXPECT_EQ(loaded.GetCategoryDescription("FOOD"), "Line one\r\nLine two");
    // Line breaks come back as CRLF even where the saved text had LF alone.
    EXPECT_EQ(loaded.GetCategoryDescription("FOOD\\FRUIT"), "A \xC2\xB6 sign and a ^ caret\r\nLF only");
    // ValidChar is locked, so the dictionary's value overrides the blank one in other.
    EXPECT_EQ(other.ValidChar2, "_-"); // locked: the value that goes with the dictionary
    EXPECT_TRUE(folder.prompts->shown.empty());
}

TEST(DictionaryInfo, FilesWrittenBeforeTheEscapesReadAsBefore)
{
    InfoFolder folder;
    // cp1252: the line break of a category description is the single byte B6.
    folder.write("[DESCRIPTION]\r\nShow=1\r\nTEXT=First^pSecond^p\r\n[CATEGORIES]\r\nFOOD=Eat\xB6up\r\n"
                 "DRINK=caret ^ alone\r\n");
    DictionaryInfo info;
    engine::Options options;
    ASSERT_TRUE(info.LoadDictInfo(folder.cat, options));
    // The trailing ^p adds no empty line.
    EXPECT_EQ(info.Description, (Lines{"First", "Second"}));
    EXPECT_EQ(info.GetCategoryDescription("FOOD"), "Eat\r\nup");
    // In an old file a lone caret is plain text.
    EXPECT_EQ(info.GetCategoryDescription("DRINK"), "caret ^ alone");
    // A category with no entry reads as an empty description.
    EXPECT_EQ(info.GetCategoryDescription("MEAL"), "");
}

TEST(DictionaryInfo, LockedOptionsComeFromTheFileOverlapAlways)
{
    InfoFolder folder;
    // Include Level, Exclusion List and Case sensitive are locked. Process Numeric is set in the
    // file but not locked, so the caller's value stays.
    folder.write("[PROTECTION]\r\nInclude Level=1\r\nExclusion List=1\r\nCase sensitive=1\r\n"
                 "[Lexitrak]\r\nLevel=3\r\nExclusion=0\r\nExclusion List=C:\\STOP.EXC\r\nCase sensitive=1\r\n"
                 "Process Numeric=1\r\nLast Category=0\r\nOverlap=1\r\n");
    engine::Options options;
    options.ProcessNumeric = false;
    options.CatOnly = true;
    DictionaryInfo info;
    ASSERT_TRUE(info.LoadDictInfo(folder.cat, options));
    EXPECT_EQ(options.IncludeLevel, 3);
    EXPECT_FALSE(options.ExclusionActive);
    EXPECT_EQ(options.ExclusionL, "C:\\STOP.EXC");
    EXPECT_TRUE(options.CaseSensitive);
    // Case sensitive also turns off folding to upper case.
    EXPECT_FALSE(options.FoldToUpper);
    EXPECT_FALSE(options.ProcessNumeric); // not locked
    EXPECT_TRUE(options.CatOnly);         // not locked
    EXPECT_TRUE(options.Overlap);         // applied without a lock

    // Without an information file: nothing locked, overlaps off, the rest as it was.
    fs::remove(folder.nfo);
    // A missing information file is not a failure. The locks are cleared and Overlap goes off,
    // while the rest of the options keep their values.
    ASSERT_TRUE(info.LoadDictInfo(folder.cat, options));
    EXPECT_EQ(info.locks, session::DictionaryLocks{});
    EXPECT_FALSE(options.Overlap);
    EXPECT_TRUE(options.CatOnly);
    EXPECT_EQ(options.IncludeLevel, 3);
}

TEST(DictionaryInfo, RenameByPathPrefixLeavesLongerNamesAlone)
{
    DictionaryInfo info;
    info.SetCategoryDescription("FOOD", "food");
    info.SetCategoryDescription("FOOD\\FRUIT", "fruit");
    info.SetCategoryDescription("FOODSTUFF", "stuff");
    info.SetCategoryDescription("FOODSTUFF\\FOOD", "inner");
    // Renaming matches whole path levels. FOOD and FOOD\\FRUIT move under MEAL, while FOODSTUFF
    // and FOODSTUFF\\FOOD are left as they are.
    EXPECT_TRUE(info.RenameCategoryDescriptions("FOOD", "MEAL\\FOOD"));
    EXPECT_EQ(info.GetCategoryDescription("MEAL\\FOOD"), "food");
    EXPECT_EQ(info.GetCategoryDescription("MEAL\\FOOD\\FRUIT"), "fruit");
    EXPECT_EQ(info.GetCategoryDescription("FOODSTUFF"), "stuff");
    EXPECT_EQ(info.GetCategoryDescription("FOODSTUFF\\FOOD"), "inner");
    EXPECT_EQ(info.CategoryDescriptions().size(), 4u);
    // The call returns false when no description matched the path.
    EXPECT_FALSE(info.RenameCategoryDescriptions("DRINK", "MEAL\\DRINK"));

    // Deleting MEAL removes MEAL\\FOOD and MEAL\\FOOD\\FRUIT, which leaves the two FOODSTUFF
    // entries.
    EXPECT_TRUE(info.DeleteCategoryDescriptions("MEAL"));
    EXPECT_EQ(info.CategoryDescriptions().size(), 2u);
}

TEST(DictionaryInfo, ReadAndWriteFailuresAreReported)
{
    InfoFolder folder;
    engine::Options options;
    DictionaryInfo info;
    info.SetCategoryDescription("FOOD", "kept");

    // A directory where the file should be makes loading fail with one error prompt. The
    // descriptions already held stay untouched.
    fs::create_directory(folder.nfo); // not a file that can be read
    EXPECT_FALSE(info.LoadDictInfo(folder.cat, options));
    EXPECT_EQ(folder.prompts->count("error"), 1);
    EXPECT_EQ(info.GetCategoryDescription("FOOD"), "kept");

    // Saving into a folder that does not exist fails and shows a second error.
    info.setNfoFileName(folder.root / "missing" / "SURVEY.NFO");
    EXPECT_FALSE(info.SaveDictInfo(options));
    EXPECT_EQ(folder.prompts->count("error"), 2);

    // A category path the file cannot hold as a key is named.
    info.setNfoFileName(folder.root / "OTHER.NFO");
    // The "=" would split the key from the value when the file is read back, so saving is refused
    // and the prompt names the path.
    info.SetCategoryDescription("A=B", "cannot be a key");
    EXPECT_FALSE(info.SaveDictInfo(options));
    EXPECT_NE(folder.prompts->lastText().find("A=B"), std::string::npos);
}

} // namespace
