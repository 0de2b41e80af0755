#include "engine/FormTable.h"
#include "engine/Tokenizer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A word with the counters and bracket states after it.
struct Taken {
    std::string word;
    std::size_t end;
    int paragraph, sentence, section;
    bool inBracket, inBrace;
    bool operator==(const Taken&) const = default;
};

std::vector<Taken> oneByOne(const TokenizerOptions& o, std::string_view text)
{
    Tokenizer tok(o);
    TextCursor cur(text);
    TokenizerState st;
    std::vector<Taken> out;
    std::string_view w;
    while (tok.NextToken(cur, st, w))
        out.push_back({std::string(w), cur.pos, st.ParagraphNo, st.SentenceNo, st.SectionNo, st.brackets.InBracketState,
                       st.brackets.InBraceState});
    return out;
}

std::vector<Taken> byBatch(const TokenizerOptions& o, std::string_view text, std::size_t batch)
{
    Tokenizer tok(o);
    TextCursor cur(text);
    TokenizerState st;
    std::vector<Taken> out;
    std::vector<WordSpan> spans(batch);
    while (const std::size_t n = tok.NextWords(cur, st, spans.data(), batch))
        for (std::size_t i = 0; i < n; ++i) {
            const WordSpan& s = spans[i];
            out.push_back({std::string(text.substr(s.start, s.length)), s.start + s.length, s.ParagraphNo, s.SentenceNo,
                           s.SectionNo, s.brackets.InBracketState, s.brackets.InBraceState});
        }
    return out;
}

} // namespace

// With "," among the word characters, "one,two" is one word however it is
// taken, past 64 bytes of text as within them (the count and the KWIC
// search once split it differently).
TEST(TokenizerBatch, CommaAndBlankAsWordCharacters)
{
    TokenizerOptions comma;
    comma.extraChars = "_,";
    std::string text;
    for (int i = 0; i < 8; ++i) text += "one,two three ";
    const std::vector<Taken> words = byBatch(comma, text, 32);
    ASSERT_EQ(words.size(), 16u);
    EXPECT_EQ(words[0].word, "one,two");
    EXPECT_EQ(words[14].word, "one,two");
    EXPECT_EQ(words, oneByOne(comma, text));
}

// Words taken by the batch are the words, counters and states NextToken gives.
TEST(TokenizerBatch, TakesTheWordsOneByOneWould)
{
    const std::string texts[] = {
        "Hello, world. Next line\r\nand a/b split; don't stop well-known -abc R2D2 e.g.",
        "Text [in brackets] and {braces} here. Another {open brace\r\nstill [open",
        "Ça va? Éclair, naïve café; straße ÀB x\xE2\x80\x94y 12 345 a1b2 — the end!",
        "                    padding  before  a  word  longer  than  sixteen  letters:  "
        "pneumonoultramicroscopicsilicovolcanoconiosis, then,,,,,,,,,,,,,,,,,,,,,,,,,commas",
        "",
        "...!!!???",
        [] { // words of every length across 64-byte blocks, now and then another separator or character
            const char* const between[] = {" ", ",", ", ", "  ", " ", ".", " ", "'", "-", "\r\n", "\xC3\xA9", " ", "1"};
            std::string t;
            for (int i = 0; i < 400; ++i) {
                t.append(static_cast<std::size_t>(1 + (i * 7) % 19), static_cast<char>((i % 2 ? 'a' : 'A') + i % 26));
                t += between[(i * 5) % 13];
            }
            return t;
        }(),
    };
    const auto variants = [] {
        std::vector<TokenizerOptions> v(8);
        v[1].processNumeric = true;
        v[2].inBracket = true;
        v[3].ignoreBracket = true;
        v[4].inBraces = true;
        v[5].extraChars = "_'-.";
        v[6].extraChars = "_'-,"; // a separator the 64-byte path assumes made a word character
        v[7].extraChars = " _";
        return v;
    }();
    for (std::size_t o = 0; o < variants.size(); ++o)
        for (const std::string& text : texts)
            for (const std::size_t batch : {1u, 3u, 32u}) {
                SCOPED_TRACE("options " + std::to_string(o) + ", batch " + std::to_string(batch) + ": " + text);
                EXPECT_EQ(byBatch(variants[o], text, batch), oneByOne(variants[o], text));
            }
}

// The same on random texts of pieces that meet at every place of the 64-byte
// blocks: words with extra characters inside, before and after them, digits,
// every separator that changes a counter or a state, letters and
// separators beyond ASCII, CR, LF and CR LF, over options that make the
// extra characters, digits, sentence ends and slashes word characters.
TEST(TokenizerBatch, RandomTextsGiveTheWordsOneByOneWould)
{
    const char* const pieces[] = {"WORD",
                                  "go",
                                  "A",
                                  "longerwordhere",
                                  " ",
                                  " ",
                                  " ",
                                  ",",
                                  ", ",
                                  "'",
                                  "-",
                                  "_",
                                  "DON'T",
                                  "'TIS",
                                  "end'",
                                  "a-b-c",
                                  "--",
                                  "7",
                                  "R2D2",
                                  "2nd",
                                  ".",
                                  ". ",
                                  "! ",
                                  "?",
                                  "?\r\n",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "/",
                                  "[",
                                  "]",
                                  "{",
                                  "}",
                                  "\t",
                                  ";",
                                  "\"",
                                  ".\xC3\xA9",
                                  "\xC3\xA9",
                                  "\xC3\x89t\xC3\xA9",
                                  "\xC3\x9F",
                                  "x\xCC\x81",
                                  "\xE2\x80\x94",
                                  "\xC2\xA0",
                                  ".\xC2\xA0",
                                  "e.g.",
                                  "\x01"};
    std::vector<TokenizerOptions> variants(7);
    variants[1].processNumeric = true;
    variants[2].extraChars = "_'-.";
    variants[3].extraChars = "_'-/0";
    variants[4].extraChars = "";
    variants[5].extraChars = "_'-!?\xC3\xA9";
    variants[6].processNumeric = true;
    variants[6].extraChars = "\t'";
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(seed >> 33);
    };
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t count = next() % 120;
        for (std::size_t i = 0; i < count; ++i) text += pieces[next() % std::size(pieces)];
        for (std::size_t o = 0; o < variants.size(); ++o)
            for (const std::size_t batch : {1u, 5u, 128u}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", options " + std::to_string(o) + ", batch " +
                             std::to_string(batch) + ": " + text);
                ASSERT_EQ(byBatch(variants[o], text, batch), oneByOne(variants[o], text));
            }
    }
}

TEST(FormTable, FindsShortAndLongKeys)
{
    FormTable<int> table;
    std::vector<std::string> keys;
    for (int i = 0; i < 5000; ++i) // grows several times; short, eight-byte and long keys
        keys.push_back(std::string(static_cast<std::size_t>(1 + i % 20), static_cast<char>('a' + i % 26)) +
                       std::to_string(i));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto h = FormTable<int>::hashOf(keys[i]);
        EXPECT_EQ(table.find(keys[i], h), nullptr);
        table.add(keys[i], h, static_cast<int>(i));
    }
    EXPECT_EQ(table.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int* v = table.find(keys[i], FormTable<int>::hashOf(keys[i]));
        ASSERT_NE(v, nullptr) << keys[i];
        EXPECT_EQ(*v, static_cast<int>(i));
    }
    // Keys that share their first eight bytes, or differ only in length.
    for (const char* k : {"abcdefgh", "abcdefghi", "abcdefgh1", "ab", "abc"})
        EXPECT_EQ(table.find(k, FormTable<int>::hashOf(k)), nullptr) << k;
}

// Keys that differ only in their last bytes (words of a stem and its
// endings) spread over the slots: every byte reaches the bits that choose a
// slot. (They once all fell on one slot, and each lookup ran along them.)
TEST(FormTable, KeysAlikeButForTheirEndsSpreadOverTheSlots)
{
    std::set<std::uint64_t> slots;
    for (char a = 'A'; a <= 'Z'; ++a)
        for (char b = 'A'; b <= 'Z'; ++b) slots.insert(FormTable<int>::hashOf(std::string("ACCOUN") + a + b) & 1023);
    EXPECT_GT(slots.size(), 350u); // of 676 keys in 1024 slots; about 496 on average
}

// Keys read inside a larger buffer (the bytes after them readable, up to the
// buffer's end) are found as the same keys on their own: every length around
// the 8- and 15-byte limits, at the buffer's end and away from it, and keys
// that share their first 15 bytes.
TEST(FormTable, KeysInsideABufferAreTheSameKeys)
{
    const std::string buffer = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    FormTable<int> table;
    std::vector<std::string> keys;
    for (std::size_t length = 1; length <= 24; ++length) {
        for (std::size_t at = 0; at + length <= buffer.size(); at += 7) keys.push_back(buffer.substr(at, length));
        keys.push_back(buffer.substr(buffer.size() - length));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (table.find(keys[i], FormTable<int>::hashOf(keys[i]))) continue;
        table.add(keys[i], FormTable<int>::hashOf(keys[i]), static_cast<int>(i));
    }
    const char* const end = buffer.data() + buffer.size();
    for (std::size_t length = 1; length <= 24; ++length)
        for (std::size_t at = 0; at + length <= buffer.size(); ++at) {
            const std::string_view key(buffer.data() + at, length);
            const std::uint64_t hash = FormTable<int>::hashOf(key, end);
            EXPECT_EQ(hash, FormTable<int>::hashOf(std::string(key))) << key;
            const int* inside = table.find(key, hash, end);
            const int* alone = table.find(std::string(key), FormTable<int>::hashOf(std::string(key)));
            EXPECT_EQ(inside, alone) << key;
            const FormTable<int>::Key taken = FormTable<int>::keyOf(key, end); // taken once, as the count takes it
            EXPECT_EQ(taken.hash, hash) << key;
            EXPECT_EQ(table.find(key, taken), alone) << key;
            if (at % 7 == 0 || at + length == buffer.size()) {
                ASSERT_NE(inside, nullptr) << key;
                EXPECT_EQ(keys[static_cast<std::size_t>(*inside)], key);
            }
        }
    const std::string a = "abcdefghijklmnoX", b = "abcdefghijklmnoY";
    table.add(a, FormTable<int>::hashOf(a), -1);
    ASSERT_NE(table.find(a, FormTable<int>::hashOf(a)), nullptr);
    EXPECT_EQ(*table.find(a, FormTable<int>::hashOf(a)), -1);
    EXPECT_EQ(table.find(b, FormTable<int>::hashOf(b)), nullptr);
}
