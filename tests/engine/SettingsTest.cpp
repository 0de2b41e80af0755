/*
 * Checks options persistence: options are kept in a file beside the data table (OPT or XPJ) and in
 * a global file in the program folder, read key by key with defaults and brought into the ranges
 * and lists of their controls. Each test builds a fresh folder with `SettingsFolder`, writes raw
 * INI text, then loads or saves through `Settings` and reads the results back with `IniFile` or as
 * bytes. Loading with `true` reads the global file and with `false` the table's file, and a bound
 * form exchanges values with the options on save and load. Word colours are saved and loaded in
 * their own sections.
 */
#include "engine/Settings.h"
#include "common/ScopedDecisionLog.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace engine;
using platform::IniFile;

namespace {

// A fresh temporary folder per test: the old one is removed, then a program folder and a data
// folder holding the table path are made.
struct SettingsFolder {
    fs::path dir;
    fs::path table;

    explicit SettingsFolder(const std::string& name)
        : dir(platform::folders::tempFolder() / ("settings_" + name)), table(dir / "data" / "SURVEY.DBF")
    {
        fs::remove_all(dir);
        fs::create_directories(dir / "program");
        fs::create_directories(dir / "data");
    }
    fs::path program() const { return dir / "program"; }
    fs::path global() const { return program() / "Lexitrak.ini"; }
    // The options file beside the table, with the extension given.
    fs::path withExt(const char* ext) const { return fs::path(table).replace_extension(ext); }
    // Binary mode, so line endings are written exactly as given.
    void put(const fs::path& f, const std::string& text) const { std::ofstream(f, std::ios::binary) << text; }
    std::string bytes(const fs::path& f) const
    {
        std::ifstream in(f, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Options that differ from the defaults in every key that is written.
Options sampleOptions()
{
    Options o;
    o.Width = 900, o.Height = 700, o.Top = 12, o.Left = 34;
    o.ChangeL = "C:\\Dict\\Politics.CAT";
    o.SubstitutionActive = false;
    o.IncludeLevel = 3;
    o.StemmingActive = true;
    o.StemmingList = {{"English.lem", "French.lem"}, 1};
    o.ExclusionL = "C:\\Dict\\Default.EXC";
    o.ExclusionActive = false;
    o.InBraces = o.InBracket = o.IgnoreBracket = o.Collapse = o.CanSelect = o.ProcessNumeric = true;
    o.CatOnly = true;
    o.SkipSize = 17;
    o.SampleOnly = o.CaseSensitive = o.Overlap = true;
    o.MinFreqPhrase = 12, o.MinWords = 4;
    o.RemoveEndWithStop = false, o.RemoveInCat = true;
    o.SortPhraseBy = 3, o.PctDecimals = 2, o.FreqDecimals = 3;
    o.ViewText = false;
    o.MinStat = 40, o.MinStatF = false;
    o.ForceInclude = true;
    o.MinStat2 = 8, o.MinStatF2 = false;
    o.ForceExclude = true;
    o.ExcludeCName = false;
    o.NbWords = 9, o.WithinSentence = true, o.KwicMemo = 120;
    o.WidthDendrogram = 111, o.FontSize = 12, o.ToleranceValue = 3, o.MaxIterations = 900;
    o.Animation = true, o.Classic = false;
    o.SortWordList = 4, o.Lexitrak = 1, o.DisplayStat = 2, o.SortTableList = 5, o.KWICList = 2, o.KWICSort = 1;
    o.KwicUserWord = "FREEDOM";
    o.UseCustomColors = true;
    o.OccIndicator = 4, o.WindowWord = 7, o.ClusterWord = false;
    o.VarList = {{"<none>", "AGE", "REGION"}, 2};
    o.ShowRecordText = true, o.RecordWindow = 350;
    o.NoThesaurus = true;
    o.DictionaryList = {{"English", "English (UK)", "French"}, {false, true, true}};
    o.ConfirmAdd = o.IgnoreNumbers = o.IgnoreUppercase = false;
    o.OneTail = false, o.RelFreq = false;
    o.AppendTo = true, o.TypeOfData = 2, o.Leaves = 1;
    o.UsePrefix = o.SaveWord = o.SaveKwic = false;
    o.AllWords = true;
    o.ContextDelimitor = 3;
    o.CrossInfo = true;
    o.NoteFields = {{"NOTE1", "NOTE2"}, 1};
    o.WorkOnDisk = true;
    o.VarPrefix = "KW";
    o.ValidChar2 = "_-'#";
    return o;
}

// The same controls as `o` (the lists' entries), with the default choices.
Options sameControls(const Options& o)
{
    // Only the lists' entries are copied, so a choice read back can be matched by its position or
    // name in the same entries.
    Options d;
    d.StemmingList.items = o.StemmingList.items;
    d.VarList.items = o.VarList.items;
    d.DictionaryList.items = o.DictionaryList.items;
    d.NoteFields.items = o.NoteFields.items;
    return d;
}

} // namespace

TEST(Settings, EveryKeySurvivesSaveAndLoad)
{
    const SettingsFolder f("roundtrip");
    const Options saved = sampleOptions();
    const Options defaults = sameControls(saved);
    // The sample changes every written key, so that the comparison below means something.
    for (const OptionKey& k : optionKeys()) {
        // Maximized is left out because its default already differs in no way the sample can show.
        if (k.use == OptionKey::Use::ReadWrite && k.key != "Maximized") {
            EXPECT_NE(k.get(saved), k.get(defaults)) << k.key;
        }
    }

    Settings s(f.program());
    s.setDataFilePath(f.table);
    s.options() = saved;
    ASSERT_TRUE(s.saveOptions(s.optionsFile()).ok);
    EXPECT_TRUE(fs::exists(f.withExt(".OPT")));

    // Reset to defaults so that only the file can bring the saved values back.
    s.options() = defaults; // disturb
    s.loadOptions(false);
    for (const OptionKey& k : optionKeys()) {
        if (k.use == OptionKey::Use::ReadWrite) {
            EXPECT_EQ(k.get(s.options()), k.get(saved)) << k.key;
        }
    }
    // Derived values are not keys of their own: they are set from other keys on load.
    EXPECT_FALSE(s.options().FoldToUpper); // follows "Case sensitive"
    EXPECT_EQ(s.options().KwicWindowWords, 9);
    EXPECT_TRUE(s.options().KwicWithinSentence);
    EXPECT_TRUE(s.options().ForceInclude); // keeps its tick while greyed
    EXPECT_TRUE(dependentControls(s.options()).forceIncludeGrayed);
    EXPECT_FALSE(dependentControls(s.options()).collapseVisible);

    const std::string text = f.bytes(f.withExt(".OPT"));
    // Written files use CRLF line endings, and the main section's first keys come in this order.
    EXPECT_NE(text.find("[Lexitrak]\r\nMaximized=0\r\nWidth=900\r\nHeight=700\r\nTop=12\r\nLeft=34\r\n"
                        "Category List=C:\\Dict\\Politics.CAT\r\n"),
              std::string::npos);
    // Only the checked dictionaries are written, tab-separated with a trailing tab.
    EXPECT_NE(text.find("Show words=1\r\n\r\n[Spelling]\r\nDictionaries=English (UK)\tFrench\t\r\n"),
              std::string::npos);
    // The coded-document section and NoteVisible are never written.
    EXPECT_EQ(text.find("[KXD]"), std::string::npos);
    EXPECT_EQ(text.find("NoteVisible"), std::string::npos);
}

TEST(Settings, AMaximisedWindowKeepsItsStoredPlacement)
{
    const SettingsFolder f("maximized");
    f.put(f.withExt(".OPT"), "[Lexitrak]\nWidth=800\nHeight=600\nTop=10\nLeft=20\n");
    Settings s(f.program());
    s.setDataFilePath(f.table);
    s.options().Maximized = true;
    s.options().Width = 1920;
    // A maximised window saves Maximized=1 and leaves the stored size and placement as they were,
    // so Width stays 800 rather than 1920.
    ASSERT_TRUE(s.saveOptions(s.optionsFile()).ok);
    IniFile ini(f.withExt(".OPT"));
    EXPECT_TRUE(ini.readBool("Lexitrak", "Maximized", false));
    EXPECT_EQ(ini.readInteger("Lexitrak", "Width", 0), 800);

    // false leaves the window's state alone
    s.options().Maximized = true;
    f.put(f.withExt(".OPT"), "[Lexitrak]\nMaximized=0\n");
    s.loadOptions(false);
    EXPECT_TRUE(s.options().Maximized);
}

TEST(Settings, TheTablesFileOverridesTheGlobalFileKeyByKey)
{
    const SettingsFolder f("precedence");
    f.put(f.global(), "[Lexitrak]\nCategorize=0\nLevel=3\nSort words by=2\nExclusion=0\nCharacters=_\n"
                      "Category List=C:\\global.cat\n");
    // Section and key names are matched without regard to case.
    f.put(f.withExt(".OPT"), "[lexitrak]\ncharacters=_-\n");
    Settings s(f.program());
    s.setDataFilePath(f.table);

    // The global file alone: all three of its values are read.
    s.loadOptions(true);
    EXPECT_FALSE(s.options().SubstitutionActive);
    EXPECT_EQ(s.options().IncludeLevel, 3);
    EXPECT_EQ(s.options().SortWordList, 2);

    s.loadOptions(false);
    // fixed defaults come back when the table's file lacks the key ...
    EXPECT_TRUE(s.options().SubstitutionActive);
    EXPECT_EQ(s.options().IncludeLevel, 1);
    EXPECT_EQ(s.options().ValidChar2, "_-");
    // ... keys whose default is the current value keep the global value
    EXPECT_EQ(s.options().SortWordList, 2);
    EXPECT_FALSE(s.options().ExclusionActive);
    EXPECT_EQ(s.options().ChangeL, "C:\\global.cat");
}

TEST(Settings, XpjWinsOverOpt)
{
    const SettingsFolder f("xpj");
    f.put(f.withExt(".OPT"), "[Lexitrak]\nLevel=2\n");
    // Only the lower-case spelling exists, and it is found.
    f.put(fs::path(f.table).replace_extension(".xpj"), "[Lexitrak]\nLevel=4\n"); // found without regard to case
    Settings s(f.program());
    s.setDataFilePath(f.table);
    s.loadOptions(false);
    // The extension is reported in upper case whatever the spelling on disk.
    EXPECT_EQ(s.optionsFileExt(), ".XPJ");
    EXPECT_EQ(s.options().IncludeLevel, 4);
    s.options().IncludeLevel = 3;
    ASSERT_TRUE(s.saveOptions(s.optionsFile()).ok);
    EXPECT_EQ(IniFile(f.withExt(".XPJ")).readInteger("Lexitrak", "Level", 0), 3);
    // Saving goes to the XPJ file; the OPT file is left byte for byte as it was.
    EXPECT_EQ(f.bytes(f.withExt(".OPT")), "[Lexitrak]\nLevel=2\n");
    // The file found is the one written: no second spelling appears.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir / "data"), fs::directory_iterator()), 2);
}

TEST(Settings, LevelIsKeptUpToTheDeepestDictionary)
{
    // Dictionaries of up to ten levels are analysed: a stored 7 stays 7.
    for (const auto& [stored, read] : {std::pair{7, 7}, {10, 10}, {11, 10}, {0, 1}}) {
        const SettingsFolder f("level" + std::to_string(stored));
        f.put(f.withExt(".OPT"), "[Lexitrak]\nLevel=" + std::to_string(stored) + "\n");
        Settings s(f.program());
        s.setDataFilePath(f.table);
        s.loadOptions(false);
        EXPECT_EQ(s.options().IncludeLevel, read) << stored;
    }
}

TEST(Settings, WithoutATableFileTheGlobalFileIsReadAndTheFirstSaveCreatesOpt)
{
    const SettingsFolder f("noopt");
    // The [Options] key starts at 0.
    f.put(f.global(), "[Options]\nFrom Numeris=0\n[Lexitrak]\nLevel=2\n");
    Settings s(f.program());
    s.setDataFilePath(f.table);
    // The global load reads 0, then writes the key back as 1.
    s.loadOptions(true);
    EXPECT_FALSE(s.options().StartedFromHost);
    EXPECT_TRUE(IniFile(f.global()).readBool("Options", "From Numeris", false)); // set again
    s.loadOptions(false);
    // The next load reads the key as rewritten.
    EXPECT_TRUE(s.options().StartedFromHost);
    EXPECT_EQ(s.options().IncludeLevel, 2);
    EXPECT_EQ(s.optionsFileExt(), ".OPT");
    ASSERT_TRUE(s.saveOptions(s.optionsFile()).ok);
    EXPECT_TRUE(fs::exists(f.withExt(".OPT")));
    // Saving creates the table's file, holding only the table's own sections.
    EXPECT_FALSE(IniFile(f.withExt(".OPT")).sectionExists("Options")); // nothing of [Options] in the table's file
}

TEST(Settings, AProgramFolderThatCannotBeWrittenIsReportedOnce)
{
    const SettingsFolder f("readonly");
    ScopedDecisionLog script;
    // The program folder does not exist, so the global file can neither be read nor written.
    Settings s(f.dir / "no-such-folder");
    s.loadOptions(true);
    s.loadOptions(false);
    // Two loads give one warning, not one per load; StartedFromHost keeps its default.
    EXPECT_EQ(script->count("warning"), 1);
    EXPECT_TRUE(s.options().StartedFromHost);
}

TEST(Settings, ValuesAreBroughtIntoTheirControls)
{
    const SettingsFolder f("controls");
    ScopedDecisionLog script;
    f.put(f.withExt(".OPT"),
          "[Lexitrak]\nLevel=9\nNb Records to skip=0\nSort words by=7\nVertical Lines=-1\nCase Desc=<none>\n"
          "Variable prefix=abcdefgh\nStemming type=German.lem\nNote=NOTE2\nProbability=5\nRelativeFreq=7\n"
          "Minimum frequency=abc\n"
          "[Spelling]\nDictionaries=English (UK)\t\n"
          "[KXD]\nSelectedCodes=1\nIncluded=0\nCode list=[POS],[NEG]\n");
    Settings s(f.program());
    s.setDataFilePath(f.table);
    Options& o = s.options();
    o.Show = 0;
    o.StemmingList = {{"English.lem", "French.lem"}, 1};
    o.VarList = {{"<none>", "AGE"}, 1};
    o.NoteFields = {{"NOTE1", "NOTE2"}, 0};
    o.DictionaryList = {{"English", "English (UK)", "French"}, {false, false, true}};
    // Values set beforehand show which choices a bad or missing value leaves alone.
    s.loadOptions(false);
    EXPECT_EQ(o.IncludeLevel, 9); // dictionaries of up to ten levels
    // A skip size of 0 becomes 1.
    EXPECT_EQ(o.SkipSize, 1);
    // Sort words 7 is out of range and falls back to 0; Vertical Lines -1 gives Leaves 0 in the
    // same way.
    EXPECT_EQ(o.SortWordList, 0);
    EXPECT_EQ(o.Show, 1); // "Included", whatever was chosen before
    EXPECT_EQ(o.Leaves, 0);
    EXPECT_EQ(o.VarList.index, 0);
    // The prefix is upper-cased and cut to six characters.
    EXPECT_EQ(o.VarPrefix, "ABCDEF");
    EXPECT_EQ(o.StemmingList.index, 1); // not in the list: the selection stays
    // NOTE2 is found in the note fields, so its index is chosen.
    EXPECT_EQ(o.NoteFields.index, 1);
    // Probability 5 and RelativeFreq 7 are not read as true.
    EXPECT_FALSE(o.OneTail);
    EXPECT_FALSE(o.RelFreq);
    EXPECT_EQ(o.MinStat, 1); // the fixed default 0, brought into the range 1..10000
    // Names are compared whole: "English (UK)" does not tick "English"; French keeps its tick.
    EXPECT_EQ(o.DictionaryList.checked, (std::vector<bool>{false, true, true}));
    // The coded-document section turns on the code restriction; the code list "[POS],[NEG]" is
    // turned into the comma-delimited form ",POS,NEG,".
    EXPECT_TRUE(o.CodedOnly);
    EXPECT_TRUE(o.KeepCodedSegments);
    EXPECT_EQ(o.CodeList, ",POS,NEG,");
    // Loading a code restriction shows exactly one information message, naming the codes.
    ASSERT_EQ(script->count("information"), 1);
    EXPECT_EQ(script->lastText(), "Please note that all content analysis performed on coded documents\r\n"
                                  "will be restricted to segments coded as:\r\n\r\nPOS,NEG");
}

TEST(Settings, FormsGiveAndTakeTheirControls)
{
    struct Form : OptionsBinding {
        bool overlapBox = true;
        int levelBox = 2;
        // The form's boxes stand in for controls: saving copies them into the options first.
        void controlsToOptions(Options& o) const override { o.Overlap = overlapBox, o.IncludeLevel = levelBox; }
        void optionsToControls(const Options& o) override { overlapBox = o.Overlap, levelBox = o.IncludeLevel; }
    } form;
    const SettingsFolder f("binding");
    Settings s(f.program());
    s.setDataFilePath(f.table);
    s.bind(&form);
    // The bound form's Overlap box, true, is what gets saved.
    ASSERT_TRUE(s.saveOptions(s.optionsFile()).ok);
    EXPECT_TRUE(IniFile(s.optionsFile()).readBool("Lexitrak", "Overlap", false));
    f.put(s.optionsFile(), "[Lexitrak]\nLevel=3\n");
    s.loadOptions(false);
    // Loading pushes the options to the form; Overlap is absent from the file, so the form gets
    // its fixed default.
    EXPECT_FALSE(form.overlapBox); // fixed default
    EXPECT_EQ(form.levelBox, 3);
    s.unbind(&form);
}

TEST(Settings, WordColoursHaveOneNoColourValue)
{
    const SettingsFolder f("colours");
    // OLD and GONE are written before the save, to show that a save removes them.
    f.put(f.withExt(".OPT"), "[BColors]\nOLD=-2147483643\nGONE=255\n[FColors]\nGONE=12\n");
    Settings s(f.program());
    s.setDataFilePath(f.table);
    // NONE uses -1 and WINDOW, OLD and GONE use WindowColour; none of these is written, and any
    // existing key for such a word is removed from both sections.
    const std::vector<KeywordColour> words{{"NONE", -1, 0},           {"WINDOW", WindowColour, 0},
                                           {"RED", 254.5, 65535.6},   {"OLD", WindowColour, 0},
                                           {"GONE", WindowColour, 0}, {"ANIMALS\\DOGS", 16777215, 1}};
    ASSERT_TRUE(s.saveWordColours(words).ok);
    const IniFile ini(s.optionsFile());
    EXPECT_EQ(ini.keyNames("BColors"), (std::vector<std::string>{"RED", "ANIMALS\\DOGS"}));
    EXPECT_EQ(ini.keyNames("FColors"), (std::vector<std::string>{"RED", "ANIMALS\\DOGS"}));
    // The key is matched without regard to case.
    EXPECT_EQ(ini.readInteger("BColors", "red", 0), 254); // rounded, halves to even
    EXPECT_EQ(ini.readInteger("FColors", "RED", 0), 65536);

    std::vector<KeywordColour> loaded = words;
    // 42 marks every entry, so each one is seen to be overwritten on load.
    for (auto& w : loaded) w.background = w.foreground = 42;
    s.loadWordColours(loaded);
    // A word absent from the file reads back WindowColour and a foreground of 0, so NONE's -1
    // comes back as WindowColour: the one no-colour value.
    const std::vector<double> back{WindowColour, WindowColour, 254, WindowColour, WindowColour, 16777215};
    const std::vector<double> fore{0, 0, 65536, 0, 0, 1};
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].background, back[i]) << loaded[i].word;
        EXPECT_EQ(loaded[i].foreground, fore[i]) << loaded[i].word;
    }
}
