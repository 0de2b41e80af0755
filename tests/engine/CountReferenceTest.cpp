// The counting run against a plain, slow count of the same texts: each word
// taken one by one from the text as it stands, folded a whole word at a time by
// ICU's per-character mapping (not by the program's own folding), and counted in ordered maps. Random
// texts mix letter cases, short and long words, accented Latin, other scripts,
// digits, extra word characters, line breaks, brackets and braces; a table of
// options changes how the text is walked.

#include "CountTestSupport.h"

#include "engine/CountWords.h"
#include "engine/Lemmatizer.h"
#include "engine/Tokenizer.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The fold of a word by ICU alone: ICU's normal form C, then each character
// on its own: the typographic apostrophes U+2019 and U+02BC as "'", and when
// folding, ICU's upper case of the character (simple case mapping: "ß" stays
// "ß", "ﬁ" stays "ﬁ").
std::string icuFold(std::string_view s, bool upper = true)
{
    UErrorCode err = U_ZERO_ERROR;
    const icu::UnicodeString u = icu::Normalizer2::getNFCInstance(err)->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))), err);
    EXPECT_TRUE(U_SUCCESS(err));
    icu::UnicodeString folded;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        const UChar32 c = u.char32At(i);
        folded.append(c == 0x2019 || c == 0x02BC ? UChar32{'\''} : upper ? u_toupper(c) : c);
    }
    std::string out;
    folded.toUTF8String(out);
    return out;
}

std::string randomText(std::mt19937& rng)
{
    static const char* const pieces[] = {"the",
                                         "The",
                                         "THE",
                                         "tHe",
                                         "a",
                                         "I",
                                         "houses",
                                         "House",
                                         "studying",
                                         "Mice",
                                         "geese",
                                         "news",
                                         "extraordinarily",
                                         "Extraordinarily",
                                         "counterrevolutionaries",
                                         "COUNTERREVOLUTIONARIES",
                                         "abcdefgh",
                                         "abcdefghi",
                                         "ABCDEFGHIJKLMNOPQ",
                                         "don't",
                                         "well-known",
                                         "snake_case",
                                         "Été",
                                         "été",
                                         "straße",
                                         "STRASSE",
                                         "ÉCOLE",
                                         "Ålborg",
                                         "Привет",
                                         "привет",
                                         "ΣΟΦΙΑ",
                                         "σοφία",
                                         "naïve",
                                         "zebra",
                                         "Zoo",
                                         "fuzzy",
                                         "azure",
                                         "AZ",
                                         "@",
                                         "`",
                                         "~",
                                         "2024",
                                         "abc123",
                                         "x9",
                                         "e\xCC\x81t\xC3\xA9",
                                         "DON\u2019T",
                                         "don\u02BCt",
                                         "L\u2019\u00C9QUIPE",
                                         "sisters\u2019",
                                         "\u0141\u00F3d\u017A",
                                         "\u0130stanbul",
                                         "\u0131l\u0131k",
                                         "\u0151szi",
                                         "\uFB01n",
                                         "\u0663\u0664",
                                         " ",
                                         " ",
                                         " ",
                                         "  ",
                                         ", ",
                                         ". ",
                                         "! ",
                                         "? ",
                                         ".",
                                         "\r\n",
                                         "\n",
                                         "\r",
                                         "/",
                                         "[",
                                         "]",
                                         "{",
                                         "}",
                                         "-",
                                         "'",
                                         "\t",
                                         "(",
                                         ")",
                                         ";",
                                         ":"};
    std::string text;
    const int count = static_cast<int>(rng() % 400);
    for (int i = 0; i < count; ++i) {
        text += pieces[rng() % std::size(pieces)];
        if (rng() % 3 == 0) text += ' ';
    }
    return text;
}

struct Case {
    const char* name;
    bool fold, numeric, inBraces, ignoreBracket, inBracket, stem;
};

} // namespace

TEST(CountingReference, MatchesAPlainCountOnRandomTexts)
{
    const fs::path home = counttest::freshFolder("count_reference_home");
    fs::create_directories(home / "Proof");
    for (const char* f : {"Small.lem", "Small.lex", "Small.base", "Small.val"})
        fs::copy_file(fs::path(LEXITRAK_TEST_DATA) / "lemma" / f, home / "Proof" / f);
    const fs::path previous = platform::folders::programFolder();
    platform::folders::setProgramFolder(home);
    const TLemmatizer lemmatizer((home / "Proof" / "Small.lem").string());

    const Case cases[] = {
        {"folded", true, false, false, false, false, false},
        {"case sensitive", false, false, false, false, false, false},
        {"numbers", true, true, false, false, false, false},
        {"without braces", true, false, true, false, false, false},
        {"without brackets", true, false, false, true, false, false},
        {"only in brackets", true, false, false, false, true, false},
        {"braces and brackets, case sensitive", false, true, true, true, false, false},
        {"stemmed", true, false, false, false, false, true},
        {"stemmed without braces", true, true, true, false, false, true},
    };
    std::mt19937 rng(2024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<counttest::Record> records;
        for (int r = 0; r < 60; ++r) records.push_back({100 + r, {randomText(rng), randomText(rng)}, {}});
        // Long texts too, so that the tokenizer's batches and 64-byte blocks are crossed.
        std::string longText;
        for (int k = 0; k < 20; ++k) longText += randomText(rng);
        records.push_back({999, {longText, "The end."}, {}});

        Options options;
        options.MinStat = 1; // every word kept in all-words mode
        options.FoldToUpper = c.fold;
        options.ProcessNumeric = c.numeric;
        options.InBraces = c.inBraces;
        options.IgnoreBracket = c.ignoreBracket;
        options.InBracket = c.inBracket;
        options.StemmingActive = c.stem;
        options.StemmingList = {{"Small"}, 0};
        options.SubstitutionActive = false;
        options.ExclusionActive = false;

        // The plain count.
        std::map<std::string, std::pair<double, std::set<std::int64_t>>> words;
        std::map<std::tuple<std::int64_t, int, std::string>, double> entries;
        std::int64_t total = 0;
        Tokenizer plain(tokenizerOptions(options));
        for (const counttest::Record& rec : records) {
            TokenizerState state; // bracket and brace states carry from field to field within a case
            for (std::size_t k = 0; k < rec.texts.size(); ++k) {
                TextCursor cursor(rec.texts[k]);
                for (std::string_view w; plain.NextToken(cursor, state, w);) {
                    std::string word = icuFold(w, c.fold);
                    if (c.stem) word = icuFold(lemmatizer.stem(word));
                    auto& [freq, in] = words[word];
                    freq += 1;
                    in.insert(rec.recNo);
                    entries[{rec.recNo, static_cast<int>(k + 1), word}] += 1;
                    ++total;
                }
            }
        }

        RunControl control;
        WordCounter counter(control);
        counter.setWorkFolder(counttest::freshFolder("count_reference_work"));
        counttest::ListSource source(records, 2);
        ASSERT_EQ(counter.CountWords(options, source, {}), CountResult::Completed);

        EXPECT_EQ(counter.state.WordsProcessed, total);
        std::map<std::string, std::pair<double, std::set<std::int64_t>>> counted;
        ASSERT_EQ(counter.WordList.Count(), static_cast<int>(words.size()));
        for (int i = 0; i < counter.WordList.Count(); ++i) {
            const auto it = words.find(counter.WordList[i]);
            ASSERT_NE(it, words.end()) << counter.WordList[i];
            EXPECT_EQ(counter.WordList.GetField(i, 1), it->second.first) << counter.WordList[i];
            EXPECT_EQ(counter.WordList.GetField(i, 2), static_cast<double>(it->second.second.size()))
                << counter.WordList[i];
        }
        std::map<std::tuple<std::int64_t, int, std::string>, double> stored;
        const CaseData& data = counter.CaseRecords();
        data.forEachCase([&](const CaseView& v) {
            for (const CaseEntry& e : v.entries) stored[{v.recNo, e.field, std::string(data.word(e))}] += e.weight;
            return true;
        });
        EXPECT_EQ(stored, entries);
    }
    platform::folders::setProgramFolder(previous);
}

// The program's folding against ICU's normal form and mapping of each
// character: ASCII runs long and short (the 64- and sixteen-byte paths and
// their tail), Latin-1 letters, other scripts, ß, ŉ and ﬁ that stay as they
// are, ÿ that maps to another block, marks to compose, typographic apostrophes.
TEST(CountingReference, FoldingMatchesIcu)
{
    std::mt19937 rng(7);
    const char* const extra[] = {
        "ß",      "ÿ",      "Ÿ",      "ŉ",       "ﬁ",      "×",     "÷", "@[`{", "\x7F", "AZaz", "0123456789abcdefXYZ",
        "\u2019", "\u02BC", "\u0301", "o\u0308", "\u0131", "\u0130"};
    for (int i = 0; i < 400; ++i) {
        // Cut and filled in at character boundaries: the mapping of broken UTF-8 is not compared here.
        const auto boundary = [](const std::string& t, std::size_t at) {
            while (at > 0 && at < t.size() && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
            return at;
        };
        std::string s = randomText(rng);
        s.resize(boundary(s, std::min<std::size_t>(s.size(), rng() % 200)));
        for (int k = static_cast<int>(rng() % 4); k > 0; --k)
            s.insert(boundary(s, rng() % (s.size() + 1)), extra[rng() % std::size(extra)]);
        EXPECT_EQ(upperCase(s), icuFold(s)) << s;
        EXPECT_EQ(FoldCase(s, false), icuFold(s, false)) << s;
        std::string ascii;
        for (const char ch : s)
            if (static_cast<unsigned char>(ch) < 0x80) ascii += ch;
        std::string lower = ascii;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        EXPECT_EQ(lowerCase(ascii), lower) << ascii;
    }
}
