/*
 * Tests the Tokenizer's word splitting with NextToken, NextWords, ReverseWords, LastWord and
 * lookahead, together with case folding and small text helpers. The tokenize helper drives
 * NextToken over a TextCursor until it returns false and checks that the cursor has reached the
 * end. It returns the words with the TokenizerState reached, whose paragraph, sentence and section
 * counters and bracket states the cases compare. Passing a state in lets a test carry bracket
 * state from one field into the next.
 */
#include "engine/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The words taken, and the state reached after the last one.
struct Result {
    std::vector<std::string> words;
    TokenizerState state;
};

// The state is taken by value and returned, so a caller can feed one field's final state into the
// next field.
Result tokenize(const TokenizerOptions& o, std::string_view text, TokenizerState state = {})
{
    Tokenizer tok(o);
    TextCursor cur(text);
    Result r;
    std::string_view w;
    while (tok.NextToken(cur, state, w)) {
        r.words.emplace_back(w);
        if (r.words.size() > 1000) break; // a stalled tokenizer must not hang the test
    }
    // Every call must consume the whole text, even when it ends in separators or inside braces.
    EXPECT_TRUE(cur.atEnd());
    r.state = state;
    return r;
}

// The lambdas passed here capture nothing, so they convert to this function pointer; with no
// argument, the defaults are used.
TokenizerOptions opts(void (*set)(TokenizerOptions&) = nullptr)
{
    TokenizerOptions o;
    if (set) set(o);
    return o;
}

using Words = std::vector<std::string>;

} // namespace

TEST(Tokenizer, WordsAndCounters)
{
    // The counters start at 1, so empty text gives 1, 1, 1. "Hello, world. Next" reaches sentence
    // 2 because a period before a blank starts a sentence. "3.14 pi" stays at 1 because the period
    // sits between digits. "a\rb\nc\r\nd" reaches paragraph 4 because CR LF ends one line, not
    // two. "a/b" reaches section 2.
    struct Case {
        const char* name;
        TokenizerOptions options;
        std::string text;
        Words words;
        int paragraph, sentence, section;
    } cases[] = {
        {"sentence after a blank", opts(), "Hello, world. Next", {"Hello", "world", "Next"}, 1, 2, 1},
        {"abbreviation at the end", opts(), "e.g.", {"e", "g"}, 1, 2, 1},
        {"sentence at any white space",
         opts(),
         "One.\tTwo!\nThree?\r\nFour.",
         {"One", "Two", "Three", "Four"},
         3,
         5,
         1},
        {"ellipsis counts once", opts(), "Wait... what?! ok", {"Wait", "what", "ok"}, 1, 3, 1},
        {"no sentence inside a number", opts(), "3.14 pi", {"pi"}, 1, 1, 1},
        {"CR, LF and CR LF each end a line", opts(), "a\rb\nc\r\nd", {"a", "b", "c", "d"}, 4, 1, 1},
        {"sections", opts(), "a/b", {"a", "b"}, 1, 1, 2},
        {"extra characters inside words",
         opts(),
         "don't well-known -abc _x",
         {"don't", "well-known", "abc", "x"},
         1,
         1,
         1},
        {"no extra characters",
         opts([](TokenizerOptions& o) { o.extraChars.clear(); }),
         "don't",
         {"don", "t"},
         1,
         1,
         1},
        {"digits off", opts(), "R2D2 42", {"R", "D"}, 1, 1, 1},
        {"digits on", opts([](TokenizerOptions& o) { o.processNumeric = true; }), "R2D2 42", {"R2D2", "42"}, 1, 1, 1},
        {"letters of any script", opts(), "Café naïve Ωμέγα 東京", {"Café", "naïve", "Ωμέγα", "東京"}, 1, 1, 1},
        {"combining marks stay in the word", opts(), "cafe\u0301 \u0301x", {"cafe\u0301", "x"}, 1, 1, 1},
        {"non-ASCII extra characters",
         opts([](TokenizerOptions& o) { o.extraChars = "\u2019"; }),
         "don\u2019t",
         {"don\u2019t"},
         1,
         1,
         1},
        {"braces skipped", opts([](TokenizerOptions& o) { o.inBraces = true; }), "a {b c} d", {"a", "d"}, 1, 1, 1},
        {"brackets skipped", opts([](TokenizerOptions& o) { o.ignoreBracket = true; }), "a [b] c", {"a", "c"}, 1, 1, 1},
        {"only within brackets",
         opts([](TokenizerOptions& o) { o.inBracket = true; }),
         "x [y z] w",
         {"y", "z"},
         1,
         1,
         1},
        {"only within brackets, several",
         opts([](TokenizerOptions& o) { o.inBracket = true; }),
         "x [y] w [v]",
         {"y", "v"},
         1,
         1,
         1},
        {"braces inside brackets end",
         opts([](TokenizerOptions& o) { o.inBracket = true; }),
         "[a {b c} d]",
         {"a", "d"},
         1,
         1,
         1},
        {"unclosed brace skips the rest",
         opts([](TokenizerOptions& o) { o.inBraces = true; }),
         "a {b c",
         {"a"},
         1,
         1,
         1},
        {"empty text", opts(), "", {}, 1, 1, 1},
        {"only separators", opts(), " .,;\r\n", {}, 2, 1, 1},
    };
    // SCOPED_TRACE names the failing case, since all cases share these checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = tokenize(c.options, c.text);
        EXPECT_EQ(r.words, c.words);
        EXPECT_EQ(r.state.ParagraphNo, c.paragraph);
        EXPECT_EQ(r.state.SentenceNo, c.sentence);
        EXPECT_EQ(r.state.SectionNo, c.section);
    }
}

// An extra character ("-", "'", "_") stays in a word only between two word
// characters; the words must come out alike one by one, by the batch (its
// 64-byte blocks ending at every place of the text), backwards (the sort key
// of left contexts) and in a left context of so many words.
TEST(Tokenizer, ExtraCharactersOnlyJoinWordCharacters)
{
    // With digits as word characters, "R2-D2" stays one word, while by default the digits split it
    // into "R" and "D".
    const auto numeric = opts([](TokenizerOptions& o) { o.processNumeric = true; });
    const struct Case {
        std::string text;
        Words words;
        TokenizerOptions options = {};
    } cases[] = {
        {"well-known", {"well-known"}},
        {"don't", {"don't"}},
        {"o'clock", {"o'clock"}},
        {"rock'n'roll snake_case", {"rock'n'roll", "snake_case"}},
        {"IT--BUT", {"IT", "BUT"}},
        {"SAID--", {"SAID"}},
        {"SISTERS'", {"SISTERS"}},
        {"VERY_", {"VERY"}},
        {"'quoted'", {"quoted"}},
        {"-x", {"x"}},
        {"--", {}},
        {"a-'b", {"a", "b"}},
        {"x- y", {"x", "y"}},
        {"him,--\"and", {"him", "and"}},
        {"caf\u00E9-cr\u00E8me", {"caf\u00E9-cr\u00E8me"}},
        {"a-\u00FC \u00FC-a", {"a-\u00FC", "\u00FC-a"}},
        {"na\u00EFve' \u00E9--\u00FC", {"na\u00EFve", "\u00E9", "\u00FC"}},
        {"cafe\u0301-x", {"cafe\u0301-x"}},
        {"a-\u0301b", {"a", "b"}},
        {"R2-D2", {"R", "D"}},
        {"R2-D2 -42-", {"R2-D2", "42"}, numeric},
        {"don\u2019t said\u2019\u2019", {"don\u2019t", "said"}, opts([](TokenizerOptions& o) {
             o.extraChars = "\u2019";
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Pads of 0, then 50 through 69, shift each case across 20 more starting offsets, as well
        // as running it unpadded.
        for (std::size_t pad = 0; pad < 70; pad = pad == 0 ? 50 : pad + 1) {
            SCOPED_TRACE(pad);
            const std::string text = std::string(pad, ' ') + c.text;
            EXPECT_EQ(tokenize(c.options, text).words, c.words);
            Tokenizer tok(c.options);
            TextCursor cur(text);
            TokenizerState st;
            // 37 spans, so batches break at places unrelated to the block size.
            WordSpan spans[37];
            Words batch;
            while (const std::size_t n = tok.NextWords(cur, st, spans, 37))
                for (std::size_t i = 0; i < n; ++i) batch.emplace_back(text.substr(spans[i].start, spans[i].length));
            EXPECT_EQ(batch, c.words);
        }
        Tokenizer tok(c.options);
        std::string reversed;
        // ReverseWords puts a blank before each word, last word first; for example, {"a", "b"}
        // gives " b a", and no words gives "".
        for (auto w = c.words.rbegin(); w != c.words.rend(); ++w) reversed += " " + *w;
        EXPECT_EQ(tok.ReverseWords(c.text), reversed);
        // LastWord gives the start and end of the last word before the position; with no word the
        // range is empty, and the substring is "".
        const auto [start, end] = tok.LastWord(c.text, c.text.size());
        EXPECT_EQ(c.text.substr(start, end - start), c.words.empty() ? "" : c.words.back());
    }
}

// Words of every script, digits of every script (when numbers are accepted)
// and the typographic apostrophes, which are "'": split from the text as it
// stands and folded one by one (as the KWIC search and the phrase lookahead
// take them), and folded as a whole text first and then split (as the count
// takes them), the words are the same.
TEST(Tokenizer, WordsOfEveryScriptAndTypographicApostrophes)
{
    // Without "'" among the extra characters, every apostrophe form splits the word, as the fourth
    // case expects.
    const auto numeric = opts([](TokenizerOptions& o) { o.processNumeric = true; });
    const auto noApostrophe = opts([](TokenizerOptions& o) { o.extraChars = "-_"; });
    const struct Case {
        std::string text;
        Words words;
        TokenizerOptions options = {};
    } cases[] = {
        {"DON\u2019T stop, don\u02BCt Don't", {"DON'T", "STOP", "DON'T", "DON'T"}},
        {"L\u2019\u00C9QUIPE et L'\u00E9quipe", {"L'\u00C9QUIPE", "ET", "L'\u00C9QUIPE"}},
        {"sisters\u2019 \u2019tis \u2019\u2019", {"SISTERS", "TIS"}},
        {"DON\u2019T don\u02BCt don't", {"DON", "T", "DON", "T", "DON", "T"}, noApostrophe},
        {"\u0141\u00F3d\u017A, \u0395\u03BB\u03BB\u03AC\u03B4\u03B1; \u041C\u043E\u0441\u043A\u0432\u0430",
         {"\u0141\u00D3D\u0179", "\u0395\u039B\u039B\u0386\u0394\u0391", "\u041C\u041E\u0421\u041A\u0412\u0410"}},
        {"\u0130stanbul \u0131l\u0131k \u0151szi cafe\u0301 \u03C3\u03BF\u03C6\u03CC\u03C2",
         {"\u0130STANBUL", "ILIK", "\u0150SZI", "CAF\u00C9", "\u03A3\u039F\u03A6\u038C\u03A3"}},
        {"room \u0663\u0664 and 12 \u096B x\u0663",
         {"ROOM", "\u0663\u0664", "AND", "12", "\u096B", "X\u0663"},
         numeric},
        {"room \u0663\u0664 and 12 \u096B x\u0663", {"ROOM", "AND", "X"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Words oneByOne;
        // Each token is folded to capitals on its own, as the KWIC search takes it.
        for (const std::string& w : tokenize(c.options, c.text).words) oneByOne.push_back(FoldCase(w, true));
        EXPECT_EQ(oneByOne, c.words);
        std::string buffer;
        // Here the whole text is folded first and then split, as the count does, and it must give
        // the same words.
        EXPECT_EQ(tokenize(c.options, FoldText(c.text, true, buffer)).words, c.words);
    }
}

TEST(Tokenizer, BracketStateCarriesIntoTheNextField)
{
    TokenizerOptions o;
    o.ignoreBracket = true;
    // "a [b" ends inside a bracket, and the state reports it.
    Result first = tokenize(o, "a [b");
    EXPECT_EQ(first.words, Words{"a"});
    TokenizerState state = first.state;
    EXPECT_TRUE(state.brackets.InBracketState);
    // The carried state keeps "c]" inside the bracket, so only "d" is taken.
    EXPECT_EQ(tokenize(o, "c] d", state).words, Words{"d"});
    // startCase clears the carried bracket state, so "c" is taken again.
    state.startCase();
    EXPECT_EQ(tokenize(o, "c] d", state).words, (Words{"c", "d"}));
}

TEST(Tokenizer, LookaheadLeavesTheTokenizerAlone)
{
    TokenizerOptions o;
    o.inBraces = true;
    Tokenizer tok(o);
    TokenizerState state;
    TextCursor cur("new {x} york. city");
    std::string_view w;
    ASSERT_TRUE(tok.NextToken(cur, state, w));
    EXPECT_EQ(w, "new");

    // The lookahead works from a copy of the cursor and the bracket state, so reading ahead moves
    // neither.
    Lookahead ahead{cur, state.brackets};
    Words peeked;
    while (tok.NextLookaheadWord(ahead, w)) peeked.emplace_back(w);
    EXPECT_EQ(peeked, (Words{"york", "city"}));
    EXPECT_EQ(state.SentenceNo, 1); // reading ahead counts nothing
    EXPECT_FALSE(state.brackets.InBraceState);

    ASSERT_TRUE(tok.NextToken(cur, state, w));
    EXPECT_EQ(w, "york");
    // "york" starts at byte 8 of "new {x} york".
    EXPECT_EQ(tok.lastWordStart(), 8u);
}

TEST(CaseFolding, UnicodeWithAsciiFastPath)
{
    EXPECT_EQ(upperCase("hello, World 42"), "HELLO, WORLD 42");
    // Each character stays one: "ß" (and the ligature "ﬁ") are kept, not spelt out.
    EXPECT_EQ(upperCase("stra\u00DFe caf\u00E9 \uFB01n"), "STRA\u00DFE CAF\u00C9 \uFB01N");
    EXPECT_EQ(upperCase("\u03C9\u03BC\u03AD\u03B3\u03B1"), "\u03A9\u039C\u0388\u0393\u0391");
    EXPECT_EQ(lowerCase("\u00C9COLE ABC"), "\u00E9cole abc");
    EXPECT_EQ(FoldCase("Mixed", true), "MIXED");
    EXPECT_EQ(FoldCase("Mixed", false), "Mixed");
    // Case-sensitive words are folded too: composed, and their apostrophes "'".
    EXPECT_EQ(FoldCase("Cafe\u0301 l\u2019eau", false), "Caf\u00E9 l'eau");
    EXPECT_EQ(FoldCaseChar("\u00E9", true), "\u00C9");
    // A long ASCII run with one non-ASCII letter at the end takes the full path.
    EXPECT_EQ(upperCase(std::string(40, 'a') + "\u00FF"), std::string(40, 'A') + "\u0178");
}

TEST(TextHelpers, FieldsLevelsAndWords)
{
    // Fields are numbered from 1; a field past the last one is empty.
    EXPECT_EQ(TabField("a\tb", 1), "a");
    EXPECT_EQ(TabField("a\tb", 2), "b");
    EXPECT_EQ(TabField("a\tb", 3), "");
    EXPECT_EQ(TabField("\t\tc", 3), "c");
    // The level is the number of leading tabs plus one.
    EXPECT_EQ(TabLevel("\t\tWORD (1)"), 3);
    EXPECT_EQ(TabLevel("TOP"), 1);
    EXPECT_EQ(LeftChars("h\u00E9llo", 2), "h\u00E9");
    EXPECT_EQ(LeftChars("ab", 5), "ab");
    EXPECT_EQ(SplitWords("  one   two three "), (Words{"one", "two", "three"}));
    // Only blanks give one empty word, not an empty list.
    EXPECT_EQ(SplitWords("   "), Words{""});
    EXPECT_EQ(OemToAnsiText("\x82t\x82"), "\u00E9t\u00E9");
}

TEST(TextHelpers, ReverseWords)
{
    Tokenizer tok;
    EXPECT_EQ(tok.ReverseWords("one two three"), " three two one");
    EXPECT_EQ(tok.ReverseWords("caf\u00E9, well-known!"), " well-known caf\u00E9");
    std::string many;
    for (int i = 0; i < 20; ++i) many += "w" + std::string(1, static_cast<char>('a' + i)) + " ";
    const std::string r = tok.ReverseWords(many);
    // Twenty words go in and sixteen blanks come out, so sixteen words are kept, starting with the
    // last one, "wt" ('a' + 19).
    EXPECT_EQ(std::count(r.begin(), r.end(), ' '), 16);
    EXPECT_EQ(r.substr(0, 4), " wt ");
    // Separators alone give an empty result without a leading blank.
    EXPECT_EQ(tok.ReverseWords(" ... "), "");
    // Doubled dashes and quotes around words split them, and the extra characters at word ends are
    // dropped.
    EXPECT_EQ(tok.ReverseWords("he said-- 'IT--BUT'"), " BUT IT said he");
}
