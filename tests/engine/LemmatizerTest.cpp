#include "engine/Lemmatizer.h"
#include "common/ScopedDecisionLog.h"

#include "engine/Options.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(LEXITRAK_TEST_DATA) / "lemma";

void writeFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

struct StemCase {
    const char* word;
    const char* stem;
    int lastMatch;
};

void expectStems(const TLemmatizer& lem, std::initializer_list<StemCase> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::string stem;
        lem.GetStem(c.word, stem);
        EXPECT_EQ(stem, c.stem);
        EXPECT_EQ(lem.LastMatch, c.lastMatch);
    }
}

} // namespace

TEST(Lemmatizer, RulesExceptionsBaseFormsAndValidation)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((kData / "Small.lem").string());
    ASSERT_TRUE(lem.Usable);
    EXPECT_TRUE(lem.HasBaseForms);
    EXPECT_TRUE(lem.HasValidation);
    EXPECT_EQ(lem.RulesA().size(), 5u); // the line without "=" is not a rule
    // LastMatch tells what the last rule set did: -1 after a word that set B
    // left alone.
    expectStems(lem, {
                         {"STUDIES", "STUDY", -1},
                         {"RUNNING", "RUN", -1}, // "runn" is no word: the doubled letter goes
                         {"STOPPED", "STOP", -1},
                         {"BAKED", "BAKE", -1},       // "bak" is no word: the next rule gives it
                         {"cats", "CAT", -1},         // a rule's result is upper case
                         {"NEWS", "NEWS", 0},         // a base form
                         {"went", "go", 100},         // an exception's lemma as written
                         {"WENT", "go", 100},         // exceptions ignore letter case
                         {"GEESE", "GOOSE-LEX", 100}, // the .lex file wins over the rule file
                         {"STRING", "STRING", -1},    // "str" is no word
                         {"SINGER", "SINGER", -1},    // a suffix inside the word does not apply
                         {"company's", "COMPANY", 1}, // set B works on what set A left
                         {"WORDS", "WORDS", -1},      // a sixth section is ignored
                     });
    EXPECT_TRUE(prompts->shown.empty());
}

TEST(Lemmatizer, StemInTheLetterCaseOfTheWord)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((kData / "Small.lem").string());
    const struct {
        const char* word;
        const char* stem;
    } cases[] = {{"Studies", "Study"}, {"studies", "study"}, {"STUDIES", "STUDY"}, {"Went", "Go"}, {"went", "go"}};
    for (const auto& c : cases) {
        std::string stem;
        lem.GetStemCase(c.word, stem);
        EXPECT_EQ(stem, c.stem) << c.word;
    }
}

TEST(Lemmatizer, WithoutValidationTheFirstFittingRuleApplies)
{
    ScopedDecisionLog prompts;
    const TLemmatizer lem((kData / "NoVal.lem").string());
    EXPECT_FALSE(lem.HasValidation);
    expectStems(lem, {
                         {"walkers", "WALK", 1}, // set A: WALKER, then set B: WALK
                         {"thing", "TH", -1},
                         {"ing", "ing", -1}, // a rule never leaves an empty word
                     });
}

TEST(Lemmatizer, ScrambledPlainAndBareFiles)
{
    ScopedDecisionLog prompts;
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const auto plain = platform::text::splitLines(*platform::text::readTextFile(kData / "NoVal.lem"));

    std::string scrambled;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const std::string line = engine::scrambleRuleLine(plain[i], static_cast<int>(i));
        EXPECT_EQ(engine::unscrambleRuleLine(line, static_cast<int>(i)), plain[i]);
        scrambled += line + "\r\n";
    }
    writeFile(root / "Scrambled.lem", scrambled);
    EXPECT_EQ(TLemmatizer((root / "Scrambled.lem").string()).stem("walkers"), "WALK");

    // A byte-order mark and blank lines before the first section keep a file plain.
    writeFile(root / "Bom.lem", "\xEF\xBB\xBF\r\n  \r\n" + platform::text::joinLinesCrLf(plain));
    EXPECT_EQ(TLemmatizer((root / "Bom.lem").string()).stem("walkers"), "WALK");

    // Without any section line only the .lex file changes words.
    writeFile(root / "Bare.lem", "ing=\r\n");
    writeFile(root / "Bare.lex", "went=GO\r\n");
    const TLemmatizer bare((root / "Bare.lem").string());
    EXPECT_TRUE(bare.Usable);
    EXPECT_EQ(bare.stem("RUNNING"), "RUNNING");
    EXPECT_EQ(bare.stem("went"), "GO");
    EXPECT_TRUE(prompts->shown.empty());
}

TEST(Lemmatizer, MissingFilesAreReportedAndStemmingIsOff)
{
    ScopedDecisionLog prompts;
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();

    const TLemmatizer none((root / "Nothing.lem").string());
    EXPECT_FALSE(none.Usable);
    ASSERT_EQ(prompts->count("error"), 1);
    EXPECT_EQ(prompts->lastText(), "File " + (root / "Nothing.lem").string() + " not found");
    EXPECT_EQ(none.stem("RUNNING"), "RUNNING");

    writeFile(root / "Lost.lem", "[a]\r\n[b]\r\ning=\r\n[c]\r\n[d]\r\n[e]\r\nMissing.val\r\n");
    const TLemmatizer lost((root / "Lost.lem").string());
    EXPECT_FALSE(lost.Usable);
    EXPECT_EQ(prompts->count("error"), 2);
    EXPECT_EQ(prompts->lastText(), "File Missing.val not found");
    EXPECT_EQ(lost.stem("RUNNING"), "RUNNING"); // not a silent no-op: reported, and nothing changes
}

TEST(Lemmatizer, ShippedEnglishRules)
{
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR) / "Proof" / "English.lem";
    if (!fs::exists(file)) GTEST_SKIP() << "English.lem was not generated (WordNet missing)";
    ScopedDecisionLog prompts;
    const TLemmatizer lem(file.string());
    ASSERT_TRUE(lem.Usable);
    const struct {
        const char* word;
        const char* stem;
    } cases[] = {
        {"RUNNING", "RUN"}, {"STUDIES", "STUDY"},   {"WENT", "GO"},           {"MICE", "MOUSE"},
        {"WALKED", "WALK"}, {"STOPPED", "STOP"},    {"MAKING", "MAKE"},       {"HAPPIER", "HAPPY"},
        {"BOXES", "BOX"},   {"CHILDREN", "CHILD"},  {"COMPANY'S", "COMPANY"}, {"NEWS", "NEWS"},
        {"CLASS", "CLASS"}, {"MORNING", "MORNING"}, {"COMPUTER", "COMPUTER"},
    };
    for (const auto& c : cases) EXPECT_EQ(lem.stem(c.word), c.stem) << c.word;
    EXPECT_TRUE(prompts->shown.empty());
}

// Common words that are themselves what they mean: function words, and
// nouns and verbs ending in -s, -es, -ed, -ing, -er that are words of their
// own. The rules once made his HI, us U, as A, its IT, vest V, gas GA, bed
// BE, feed FEE, species SPECIE and physics PHYSIC; with stemming on these
// escaped the exclusion list.
TEST(Lemmatizer, ShippedEnglishRulesKeepWordsThatAreWordsOfTheirOwn)
{
    const fs::path file = fs::path(LEXITRAK_PROGRAM_DIR) / "Proof" / "English.lem";
    if (!fs::exists(file)) GTEST_SKIP() << "English.lem was not generated (WordNet missing)";
    ScopedDecisionLog prompts;
    const TLemmatizer lem(file.string());
    ASSERT_TRUE(lem.Usable);
    const char* const same[] = {
        // function words
        "HIS",
        "ITS",
        "US",
        "AS",
        "THIS",
        "THUS",
        "YES",
        "ALWAYS",
        "PERHAPS",
        "TOWARDS",
        "AFTERWARDS",
        "BESIDES",
        "UNLESS",
        "LESS",
        "ACROSS",
        "WHEREAS",
        "WHETHER",
        "EITHER",
        "NEITHER",
        "OTHER",
        "ANOTHER",
        "TOGETHER",
        "HOWEVER",
        "NEVER",
        "EVER",
        "OVER",
        "UNDER",
        "AFTER",
        "RATHER",
        "WHATEVER",
        "NOTHING",
        "SOMETHING",
        "ANYTHING",
        "EVERYTHING",
        "DURING",
        "INDEED",
        // -s and -es words of their own
        "VEST",
        "GAS",
        "BUS",
        "PLUS",
        "BONUS",
        "CAMPUS",
        "CENSUS",
        "CHAOS",
        "ATLAS",
        "CANVAS",
        "LENS",
        "BIAS",
        "VIRUS",
        "STATUS",
        "FOCUS",
        "CRISIS",
        "BASIS",
        "THESIS",
        "ANALYSIS",
        "PROCESS",
        "BUSINESS",
        "SUCCESS",
        "ADDRESS",
        "ACCESS",
        "PROGRESS",
        "CLASS",
        "BOSS",
        "GLASS",
        "NEWS",
        "SERIES",
        "SPECIES",
        "PHYSICS",
        "POLITICS",
        "ECONOMICS",
        "MATHEMATICS",
        "CLOTHES",
        "CEILING",
        "DIABETES",
        "FAMOUS",
        "VARIOUS",
        "SERIOUS",
        "PREVIOUS",
        "DANGEROUS",
        "NERVOUS",
        "OBVIOUS",
        "ANXIOUS",
        // -ed words of their own
        "BED",
        "FEED",
        "SEED",
        "NEED",
        "SPEED",
        "WEED",
        "SHED",
        "RED",
        "BLEED",
        "BREED",
        "DEED",
        "GREED",
        "HUNDRED",
        "SACRED",
        "NAKED",
        "WICKED",
        "PROCEED",
        "SUCCEED",
        "EXCEED",
        "EMBED",
        "WED",
        // -ing and -er words of their own
        "THING",
        "KING",
        "RING",
        "SING",
        "BRING",
        "STRING",
        "SPRING",
        "WING",
        "MORNING",
        "EVENING",
        "WATER",
        "NUMBER",
        "PAPER",
        "ORDER",
        "MEMBER",
        "MATTER",
        "POWER",
        "LETTER",
        "CENTER",
        "CORNER",
        "RIVER",
        "SUMMER",
        "WINTER",
        "WEATHER",
        "MOTHER",
        "FATHER",
        "BROTHER",
        "SISTER",
        "DAUGHTER",
        "BUTTER",
        "DINNER",
        "FINGER",
        "FLOWER",
        "TOWER",
        "ANSWER",
        "COMPUTER",
        "TEACHER",
        "FOREST",
        "GUEST",
        "CUSTOMER",
        "DEALER",
    };
    for (const char* w : same) EXPECT_EQ(lem.stem(w), w) << w;

    const struct {
        const char* word;
        const char* stem;
    } changed[] = {
        {"RUNNING", "RUN"},      {"STUDIES", "STUDY"},
        {"WALKED", "WALK"},      {"STOPPED", "STOP"},
        {"MAKING", "MAKE"},      {"HAPPIER", "HAPPY"},
        {"BOXES", "BOX"},        {"YEARS", "YEAR"},
        {"WORDS", "WORD"},       {"DAYS", "DAY"},
        {"THINGS", "THING"},     {"TIMES", "TIME"},
        {"PARTS", "PART"},       {"CATS", "CAT"},
        {"HOUSES", "HOUSE"},     {"CITIES", "CITY"},
        {"BABIES", "BABY"},      {"WOLVES", "WOLF"},
        {"KNIVES", "KNIFE"},     {"CHURCHES", "CHURCH"},
        {"WISHES", "WISH"},      {"POTATOES", "POTATO"},
        {"WENT", "GO"},          {"MICE", "MOUSE"},
        {"CHILDREN", "CHILD"},   {"MEN", "MAN"},
        {"WOMEN", "WOMAN"},      {"FEET", "FOOT"},
        {"TEETH", "TOOTH"},      {"WAS", "BE"},
        {"WERE", "BE"},          {"IS", "BE"},
        {"HAS", "HAVE"},         {"HAD", "HAVE"},
        {"DID", "DO"},           {"DOES", "DO"},
        {"GOES", "GO"},          {"TAKEN", "TAKE"},
        {"WROTE", "WRITE"},      {"WRITTEN", "WRITE"},
        {"BIGGER", "BIG"},       {"BIGGEST", "BIG"},
        {"PLAYED", "PLAY"},      {"TRIED", "TRY"},
        {"DYING", "DIE"},        {"HOPED", "HOPE"},
        {"HOPING", "HOPE"},      {"PLANNED", "PLAN"},
        {"PLANNING", "PLAN"},    {"TALKED", "TALK"},
        {"ASKED", "ASK"},        {"NEEDED", "NEED"},
        {"NEEDS", "NEED"},       {"SEEDS", "SEED"},
        {"BEDS", "BED"},         {"FEEDS", "FEED"},
        {"GASES", "GAS"},        {"BUSES", "BUS"},
        {"USING", "USE"},        {"WANTED", "WANT"},
        {"LOOKED", "LOOK"},      {"SEEMED", "SEEM"},
        {"JOBS", "JOB"},         {"QUESTIONS", "QUESTION"},
        {"PROBLEMS", "PROBLEM"}, {"SERVICES", "SERVICE"},
        {"RESULTS", "RESULT"},   {"MEMBERS", "MEMBER"},
        {"HOURS", "HOUR"},       {"MINUTES", "MINUTE"},
        {"SYSTEMS", "SYSTEM"},   {"COMPANIES", "COMPANY"},
        {"FAMILIES", "FAMILY"},  {"COUNTRIES", "COUNTRY"},
        {"STORIES", "STORY"},    {"STUDENTS", "STUDENT"},
        {"TEACHERS", "TEACHER"}, {"COMPUTERS", "COMPUTER"},
        {"MORNINGS", "MORNING"}, {"IDEAS", "IDEA"},
        {"EYES", "EYE"},         {"FRIENDS", "FRIEND"},
        {"BOOKS", "BOOK"},       {"MAKES", "MAKE"},
        {"TAKES", "TAKE"},       {"GIVES", "GIVE"},
        {"THINKS", "THINK"},     {"KNOWS", "KNOW"},
        {"SAYS", "SAY"},         {"LARGEST", "LARGE"},
        {"MEETINGS", "MEETING"}, {"HATED", "HATE"},
        {"RIDING", "RIDE"},      {"BAFFLED", "BAFFLE"},
        {"VIEWERS", "VIEWER"},   {"TROOPS", "TROOP"},
        {"WOODS", "WOOD"},       {"EASIER", "EASY"},
        {"GLASSES", "GLASS"},    {"BED'S", "BED"},
        {"FEEDING", "FEED"},     {"SEEDED", "SEED"},
        {"GASSED", "GAS"},
    };
    for (const auto& c : changed) EXPECT_EQ(lem.stem(c.word), c.stem) << c.word;
    EXPECT_TRUE(prompts->shown.empty());
}

// The lemmatizer the options ask for, from the program folder's "Proof" folder.
TEST(Lemmatizer, MadeFromTheOptions)
{
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    fs::create_directories(root / "Proof");
    for (const char* file : {"Small.lem", "Small.lex", "Small.base", "Small.val"})
        fs::copy_file(kData / file, root / "Proof" / file);
    const fs::path before = platform::folders::programFolder();
    platform::folders::setProgramFolder(root);
    struct Restore {
        fs::path folder;
        ~Restore() { platform::folders::setProgramFolder(folder); }
    } restore{before};

    struct Case {
        bool active;
        std::vector<std::string> items;
        int index;
        bool made;
        int errors; // messages shown
    };
    const Case cases[] = {
        {false, {"Small"}, 0, false, 0},           // stemming off: no file is read
        {true, {"Other", "Small"}, 1, true, 0},    // the chosen entry names the rule file
        {true, {"Small", "Missing"}, 1, false, 1}, // a missing rule file is reported once; no lemmatizer
        {true, {}, -1, false, 1},                  // nothing chosen: no rule file either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.active << " index " << c.index);
        ScopedDecisionLog prompts;
        engine::Options o;
        o.StemmingActive = c.active;
        o.StemmingList.items = c.items;
        o.StemmingList.index = c.index;
        const std::unique_ptr<TLemmatizer> lem = engine::makeLemmatizer(o);
        EXPECT_EQ(lem != nullptr, c.made);
        EXPECT_EQ(prompts->count("error"), c.errors);
        if (lem) {
            EXPECT_EQ(lem->stem("STUDIES"), "STUDY");
        }
    }
}
