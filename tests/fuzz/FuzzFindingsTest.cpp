// Every input that once broke a parser (tests/data/fuzz-findings), and every
// seed of the fuzz targets (fuzz/corpus), through the target's check: no
// crash, no hang, and what the check says must hold.
#include "fuzz/Checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using Check = void (*)(std::string_view);

// Keys are the fuzz target names, which double as the folder names under the seed corpus; the
// second test walks this map, so every key needs a folder of seeds.
const std::map<std::string, Check>& checksByTarget()
{
    // Built once, on the first call, and shared by both tests for the rest of the run.
    static const std::map<std::string, Check> checks = {
        {"table", fuzzcheck::checkTable},
        {"expression", fuzzcheck::checkExpression},
        {"ini", fuzzcheck::checkIni},
        {"rtf", fuzzcheck::checkRtf},
        {"outline", fuzzcheck::checkOutline},
        {"lemmatizer", fuzzcheck::checkLemmatizer},
        {"descriptions", fuzzcheck::checkDescriptions},
        {"tokenizer", fuzzcheck::checkTokenizer},
        {"csv", fuzzcheck::checkCsv},
        {"matrix", fuzzcheck::checkMatrix},
        {"discriminant", fuzzcheck::checkDiscriminant},
        {"conceptmap", fuzzcheck::checkConceptMap},
        {"spellwords", fuzzcheck::checkSpellWords},
        {"correspondence", fuzzcheck::checkCorrespondence},
        {"heatmap", fuzzcheck::checkHeatMap},
        {"chart", fuzzcheck::checkChart},
        {"thesaurus", fuzzcheck::checkThesaurus},
        {"rtfdocument", fuzzcheck::checkRtfDocument},
        {"recovery", fuzzcheck::checkRecovery},
        {"phrases", fuzzcheck::checkPhrases},
    };
    return checks;
}

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes, so zero bytes and line ends reach the check unchanged. A
    // file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void runCheck(Check check, const fs::path& input)
{
    const std::string data = readAll(input);
    // The clock starts after the read, so only the check itself is timed.
    const auto start = std::chrono::steady_clock::now();
    // The first matching handler wins, so a CheckFailure is reported as the check's own complaint
    // before the wider std::exception handler can take it. Exceptions of any other type are left
    // to gtest.
    try {
        check(data);
    } catch (const fuzzcheck::CheckFailure& e) {
        ADD_FAILURE() << input.filename() << ": " << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << input.filename() << ": escaped with " << e.what();
    }
    // A hang shows as seconds; each of these inputs takes milliseconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << input.filename();
}

// Which check each finding feeds (its README).
TEST(FuzzFindings, EachFindingPassesItsCheck)
{
    // Maps a finding's name prefix, such as "dbf" in "dbf-1.bin", to the key of its check in
    // checksByTarget().
    const std::map<std::string, std::string> targetOfPrefix = {
        {"xbase", "expression"},      {"dbf", "table"},     {"lemmatizer", "lemmatizer"},
        {"tokenizer", "tokenizer"},   {"rtf", "rtf"},       {"outline", "outline"},
        {"spellwords", "spellwords"}, {"matrix", "matrix"}, {"correspondence", "correspondence"},
        {"heatmap", "heatmap"}};
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".md") continue; // the README
        // The prefix is everything before the first '-'. A name with no '-' makes find return
        // npos, so the whole name becomes the prefix.
        const std::string prefix = name.substr(0, name.find('-'));
        if (prefix == "updatecontrol") continue; // its check needs the window library: HeaderChecksTest
        // An unknown prefix stops the test here, so each new kind of finding has to be added to
        // targetOfPrefix.
        ASSERT_TRUE(targetOfPrefix.count(prefix)) << name;
        SCOPED_TRACE(name);
        runCheck(checksByTarget().at(targetOfPrefix.at(prefix)), entry.path());
        ++seen;
    }
    // The count leaves out the README and the updatecontrol files. Adding or removing a finding
    // means changing this number.
    EXPECT_EQ(seen, 14);
}

TEST(FuzzFindings, EverySeedPassesItsTargetsCheck)
{
    int targets = 0;
    for (const auto& [target, check] : checksByTarget()) {
        const fs::path folder = fs::path(LEXITRAK_FUZZ_CORPUS) / target;
        // Every target in the map must have a seed folder. An empty folder still passes, because
        // no seed is counted.
        ASSERT_TRUE(fs::is_directory(folder)) << "no seeds for " << target;
        for (const auto& entry : fs::directory_iterator(folder)) {
            SCOPED_TRACE(target + "/" + entry.path().filename().string());
            runCheck(check, entry.path());
        }
        ++targets;
    }
    // Twenty is the number of entries in checksByTarget(), so the test also fails if the map loses
    // an entry while this count stays the same.
    EXPECT_EQ(targets, 20);
}

} // namespace

namespace {

// Reads one finding by file name from the findings folder.
std::string finding(const std::string& name) { return readAll(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings" / name); }

// The files of a packed table finding, laid out in a folder of their own.
struct TableFinding {
    // folder is the scratch folder for this finding; table and memo are the two files written into
    // it.
    fs::path folder, table, memo;
    explicit TableFinding(const std::string& name)
    {
        const std::string data = finding(name);
        // Byte 0 is a flag. The rest is unpacked into three parts, of which only the first two are
        // used: the table and its memo.
        const auto parts = fuzzcheck::unpack(std::string_view(data).substr(1), 3);
        folder = fuzzcheck::scratchFolder(("finding-" + name).c_str());
        table = folder / "T.DBF";
        // The low bit of the flag byte picks the memo's extension: when set, the dBase memo name
        // .DBT, otherwise the FoxPro name .FPT.
        memo = folder / ((data[0] & 1) ? "T.DBT" : "T.FPT");
        fuzzcheck::writeBytes(table, parts[0]);
        fuzzcheck::writeBytes(memo, parts[1]);
    }
};

TEST(FuzzFindings, AnAbsurdNextFreeBlockRefusesTheEditAndLeavesTheFiles)
{
    const TableFinding f("dbf-1.bin");
    // Both files are read before opening the table, so the test can show that a refused edit
    // leaves them byte for byte as they were.
    const std::string table = readAll(f.table), memo = readAll(f.memo);
    platform::DbfTable t;
    t.open(f.table);
    int memoField = -1;
    // If the table has more than one memo field, the last one is used.
    for (int i = 0; i < t.fieldCount(); ++i)
        if (t.isMemoField(i)) memoField = i;
    ASSERT_GE(memoField, 0);
    t.first();
    try {
        t.setText(memoField, std::string(700, 'm'));
        t.post();
        ADD_FAILURE() << "the memo was written";
    } catch (const platform::DbfError& e) {
        // The refusal must say the memo file "is damaged"; any other DbfError message fails the
        // test.
        EXPECT_NE(std::string(e.what()).find("is damaged"), std::string::npos) << e.what();
    }
    t.close();
    EXPECT_EQ(readAll(f.memo), memo);
    EXPECT_EQ(readAll(f.table), table);
}

TEST(FuzzFindings, AMemoWithoutEndMarkIsAClearError)
{
    const TableFinding f("dbf-2.bin");
    platform::DbfTable t;
    t.open(f.table, platform::DbfOpenMode::ReadOnly);
    // Counts the memo reads that fail across all records. At least one must fail, and each failure
    // must name the current record.
    int errors = 0;
    for (t.first(); !t.eof(); t.next())
        for (int i = 0; i < t.fieldCount(); ++i) {
            if (!t.isMemoField(i)) continue;
            try {
                (void)t.text(i);
            } catch (const platform::DbfError& e) {
                const std::string message = e.what();
                EXPECT_NE(message.find("record " + std::to_string(t.recNo())), std::string::npos) << message;
                ++errors;
            }
        }
    EXPECT_GT(errors, 0);
}

TEST(FuzzFindings, NumberPicturesGiveTheOverflowFormOrTheirDecimals)
{
    platform::DbfTable t; // an expression without fields needs an open table only for its catalog
    const fs::path folder = fuzzcheck::scratchFolder("finding-xbase");
    platform::DbfTable::create(folder / "E.DBF", {{"N", 'N', 5, 0}});
    t.open(folder / "E.DBF", platform::DbfOpenMode::ReadOnly);
    const struct {
        const char* file;
        std::string expected;
    } cases[] = {
        {"xbase-1.bin", "****.*"},
        {"xbase-2.bin",
         "1." + std::string(finding("xbase-2.bin").size() - std::string("TRANSFORM(1, '9.')").size(), '0')},
    };
    for (const auto& c : cases) {
        const std::string text = finding(c.file);
        const auto e = t.compile(text);
        // compile gives an empty result when the text does not compile, and that stops the test.
        ASSERT_TRUE(e) << c.file;
        EXPECT_EQ(e->evaluate(t).text, c.expected) << c.file;
    }
}

TEST(FuzzFindings, ATokenizerFindingSplitsAlike)
{
    // "," is an extra word character: both ways keep "ONE,TWO" as one word.
    const std::string data = finding("tokenizer-1.bin");
    engine::TokenizerOptions o;
    o.extraChars = ",";
    engine::Tokenizer batch(o), single(o);
    // The text starts after the finding's first three bytes.
    const std::string_view text = std::string_view(data).substr(3);
    engine::TextCursor a(text), b(text);
    engine::TokenizerState sa, sb;
    // Room for 37 spans; the batch call must fill exactly 7 of them.
    std::vector<engine::WordSpan> spans(37);
    const std::size_t n = batch.NextWords(b, sb, spans.data(), spans.size());
    ASSERT_EQ(n, 7u);
    EXPECT_EQ(text.substr(spans[0].start, spans[0].length), "one,two");
    std::string_view w;
    // Each token from the one-at-a-time tokenizer must match, in order, the span found by the
    // batch call, so the two ways of splitting agree word for word.
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(single.NextToken(a, sa, w));
        EXPECT_EQ(single.RawWord(), text.substr(spans[i].start, spans[i].length));
    }
}

TEST(FuzzFindings, AWordNamingItsFlagsAgainExpandsThemOnceUpToTheBound)
{
    // 100 prefixes and 100 suffixes that cross give 10,201 forms of one word,
    // however often the word names the flags: cut at the bound, with a notice.
    const std::string data = finding("spellwords-1.txt");
    // The finding holds the affix text, then a marker line, then the word list. Only the affix
    // part is used; the test writes its own word list.
    const std::size_t at = data.find("\n@@DIC@@\n");
    ASSERT_NE(at, std::string::npos);
    const fs::path folder = fuzzcheck::scratchFolder("finding-spellwords");
    // at + 1 keeps the newline that ends the last affix line.
    fuzzcheck::writeBytes(folder / "w.aff", std::string_view(data).substr(0, at + 1));
    // The same two flags are named once and then twenty times; the number of forms and the notice
    // must be the same both times.
    for (const char* flags : {"AB", "ABABABABABABABABABABABABABABABABABABABAB"}) {
        SCOPED_TRACE(flags);
        fuzzcheck::writeBytes(folder / "w.dic", std::string("1\nword/") + flags + "\n");
        platform::SpellWordList words;
        ASSERT_TRUE(words.load(folder / "w.dic"));
        // The list holds exactly the limit on forms per word, so the expansion was cut and not
        // repeated for each time a flag is named.
        EXPECT_EQ(words.size(), platform::SpellWordList::kMaxFormsPerWord);
        EXPECT_NE(words.notice().find("\"word\""), std::string::npos) << words.notice();
        EXPECT_EQ(words.PrefixWords("WORD").size(), 101u); // the word and its suffixed forms come first
    }
}

TEST(FuzzFindings, AByteOrderMarkCharacterInsideAWordListIsAWordCharacter)
{
    // Only the file's first bytes can be a byte-order mark; elsewhere U+FEFF is
    // a character like any other: a line of it alone is a word of one character,
    // and a word beginning with it keeps it.
    const fs::path folder = fuzzcheck::scratchFolder("finding-spellwords-bom");
    fuzzcheck::writeBytes(folder / "w.dic", finding("spellwords-2.txt"));
    platform::SpellWordList words;
    ASSERT_TRUE(words.load(folder / "w.dic"));
    EXPECT_EQ(words.PrefixWords(""), (std::vector<std::string>{"$PPLE", "APPE", "\xEF\xBB\xBF"}));

    fuzzcheck::writeBytes(folder / "w.dic", "\xEF\xBB\xBF"
                                            "2\nword\n\xEF\xBB\xBF"
                                            "apple\n");
    // Loading again into the same list replaces its words: only the two words of the new file are
    // expected.
    ASSERT_TRUE(words.load(folder / "w.dic"));
    EXPECT_EQ(words.PrefixWords(""), (std::vector<std::string>{"WORD", "\xEF\xBB\xBF"
                                                                       "APPLE"}));
}

TEST(FuzzFindings, AnRtfCharacterOutOfRangeBecomesAReplacementCharacter)
{
    EXPECT_EQ(platform::rtf::readRtf(finding("rtf-1.bin")).text, "\xEF\xBF\xBD");
    EXPECT_EQ(platform::rtf::readRtf("{\\rtf1 a\\u-3913?b\\u8364?}").text, "a\xEF\x82\xB7"
                                                                           "b\xE2\x82\xAC");
}

TEST(FuzzFindings, AFirstEntryBeginningWithAByteOrderMarkCharacterKeepsIt)
{
    foundation::OutlineModel tree;
    tree.LoadFromBytes(finding("outline-1.bin"));
    ASSERT_GE(tree.ItemCount(), 1);
    const std::string first = tree.Items(1).Text();
    foundation::OutlineModel again;
    // Saving and reloading must keep both the number of entries and the first entry's text,
    // including its leading byte-order mark character.
    again.LoadFromBytes(tree.SaveToBytes());
    ASSERT_EQ(again.ItemCount(), tree.ItemCount());
    EXPECT_EQ(again.Items(1).Text(), first);
    EXPECT_TRUE(std::string_view(first).starts_with("\xEF\xBB\xBF"));
}

TEST(FuzzFindings, LemmatizerFindingsShowOneMessageAndDoNotEndTheProgram)
{
    for (const char* name : {"lemmatizer-1.bin", "lemmatizer-2.bin"}) {
        SCOPED_TRACE(name);
        const std::string data = finding(name);
        // The finding unpacks into three parts, of which the first two are written as the .lem and
        // .lex files.
        const auto parts = fuzzcheck::unpack(data, 3);
        const fs::path folder = fuzzcheck::scratchFolder("finding-lemmatizer");
        fuzzcheck::writeBytes(folder / "r.lem", parts[0]);
        fuzzcheck::writeBytes(folder / "r.lex", parts[1]);
        engine::DecisionLog told;
        std::unique_ptr<TLemmatizer> lemmatizer;
        // Loading must not throw out of the constructor. The problem is instead reported through
        // told.
        EXPECT_NO_THROW(lemmatizer = std::make_unique<TLemmatizer>((folder / "r.lem").string(), told));
        // Exactly one message is shown, however much of the input is damaged.
        EXPECT_EQ(told.shown.size(), 1u);
        EXPECT_EQ(readAll(folder / "r.lem"), std::string(parts[0])); // the files only read
    }
}

} // namespace
