/*
 * Tests the thesaurus writer and reader together: writeFile turns headword entries into a byte
 * image, and Thesaurus opens that image from memory or from a path and answers lookups in the
 * letter case of the query. The tests cover the letter-group encoding of words, the header bytes,
 * what the writer refuses, and a synonym cap. They also cover damaged and randomly mutated images,
 * which must fail to open or still stay inside the file, and a generated English file when it
 * exists.
 */
#include "engine/Thesaurus.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace {

using namespace engine::thesaurus;

// Every synonym here also has its own entry, because the writer refuses a reference to a word
// without one. INTERNATIONALIZATIONS is 21 letters, one short of the 22-letter headword the writer
// rejects.
std::vector<WriterEntry> smallThesaurus()
{
    return {
        {"HAPPY", {"GLAD", "CHEERFUL", "CONTENT"}},
        {"GLAD", {"HAPPY"}},
        {"CHEERFUL", {}},
        {"CONTENT", {}},
        {"HOUSE", {"HOME", "DWELLING", "RESIDENCE"}},
        {"HOME", {"HOUSE"}},
        {"DWELLING", {}},
        {"RESIDENCE", {}},
        {"A", {"AN"}},
        {"AN", {}},
        {"ZEBRA", {"HORSE"}},
        {"HORSE", {}},
        {"INTERNATIONALIZATIONS", {"HOME"}}, // 21 letters
    };
}

TEST(ThesaurusFile, LetterGroupsAreDistinctRunsOfOneToFourCapitals)
{
    std::set<std::string_view> seen;
    // Each group is checked for length and letters, and inserting it into the set must succeed, so
    // no group appears twice.
    for (const std::string_view g : letterGroups()) {
        EXPECT_GE(g.size(), 1u);
        EXPECT_LE(g.size(), 4u);
        for (const char c : g) EXPECT_TRUE(c >= 'A' && c <= 'Z') << g;
        EXPECT_TRUE(seen.insert(g).second) << g;
    }
    // Round trip: the stored form is never longer than the spelling, and it expands back to
    // exactly the same word.
    for (const std::string w : {"INTERNATIONALIZATIONS", "HAPPINESS", "A", "QUIZ", "MEASUREMENT"}) {
        const std::string stored = encodeWord(w);
        EXPECT_LE(stored.size(), w.size());
        EXPECT_EQ(expandWord(stored), w);
    }
    // MANAGEMENT has 10 letters, so a shorter stored form shows that some group stands for more
    // than one letter.
    EXPECT_LT(encodeWord("MANAGEMENT").size(), 10u);
}

TEST(ThesaurusFile, WrittenFileReadsBackWithQueryCase)
{
    // The banner is 16 bytes, so the 0x1A marker lands at offset 16, followed by the bytes 0x09
    // and 0xFE.
    const std::string bytes = writeFile(smallThesaurus(), "Test thesaurus\r\n");
    EXPECT_EQ(bytes.substr(0, 16), "Test thesaurus\r\n");
    EXPECT_EQ(bytes[16], '\x1A');
    EXPECT_EQ(static_cast<unsigned char>(bytes[17]), 0x09);
    EXPECT_EQ(static_cast<unsigned char>(bytes[18]), 0xFE);

    Thesaurus t;
    ASSERT_TRUE(t.openBytes(bytes)) << t.error();
    // Synonyms come back sorted, in the case of the query: a lower-case query gives lower-case
    // words, and a capitalised one gives capitalised words.
    EXPECT_EQ(t.lookup("happy"), (std::vector<std::string>{"cheerful", "content", "glad"}));
    EXPECT_EQ(t.lookup("Happy"), (std::vector<std::string>{"Cheerful", "Content", "Glad"}));
    EXPECT_TRUE(t.lookup("HAPPY").empty()); // no small letter: the headword in lower case differs
    EXPECT_EQ(t.lookup("house"), (std::vector<std::string>{"dwelling", "home", "residence"}));
    EXPECT_EQ(t.lookup("zebra"), (std::vector<std::string>{"horse"}));
    EXPECT_EQ(t.lookup("a"), (std::vector<std::string>{"an"}));
    EXPECT_EQ(t.lookup("internationalizations"), (std::vector<std::string>{"home"}));
    EXPECT_TRUE(t.lookup("cheerful").empty()); // an entry without synonyms
    // A prefix, a longer word, an unknown word, a word starting with a digit and the empty query
    // all find nothing.
    EXPECT_TRUE(t.lookup("hap").empty());
    EXPECT_TRUE(t.lookup("happyx").empty());
    EXPECT_TRUE(t.lookup("quiet").empty());
    EXPECT_TRUE(t.lookup("9lives").empty());
    EXPECT_TRUE(t.lookup("").empty());

    // Through a file, as the program opens it.
    const auto file = testfiles::freshFolder() / "English.Ths";
    // The same image is written to disk so that open(path) reads it as the program would; a path
    // with no file makes open fail.
    std::ofstream(file, std::ios::binary) << bytes;
    Thesaurus fromFile;
    ASSERT_TRUE(fromFile.open(file));
    EXPECT_EQ(fromFile.lookup("glad"), (std::vector<std::string>{"happy"}));
    EXPECT_FALSE(Thesaurus().open(file.parent_path() / "missing.ths"));
}

TEST(ThesaurusFile, WriterRefusesWhatTheFileCannotHold)
{
    EXPECT_THROW(writeFile({{"HAPPY", {"GLAD"}}}, "x"), std::runtime_error); // GLAD has no entry
    // Headwords must be capitals.
    EXPECT_THROW(writeFile({{"happy", {}}}, "x"), std::runtime_error);
    // 22 letters, one past the longest word the writer accepts.
    EXPECT_THROW(writeFile({{"ABCDEFGHIJKLMNOPQRSTUV", {}}}, "x"), std::runtime_error);
    // More than 65535 records.
    std::vector<WriterEntry> many;
    for (int i = 0; i < 70000; ++i) {
        std::string w;
        // Writes i in base 26 with the least significant letter first; for example, 27 gives "BB".
        // The w.empty() test makes 0 give "A". The last letter is never "A" except for 0, so all
        // 70000 words differ.
        for (int k = i; k > 0 || w.empty(); k /= 26) w.push_back(static_cast<char>('A' + k % 26));
        many.push_back({w + "QXZQ", {}});
    }
    EXPECT_THROW(writeFile(many, "x"), std::runtime_error);
}

// Offsets in the written file, found from its layout.
struct Layout {
    std::size_t index; // offset of the index
    std::size_t first; // offset of the first entry
};

Layout layoutOf(const std::string& bytes)
{
    // The index starts three bytes past the 0x1A marker, after the two header bytes.
    const std::size_t index = bytes.find('\x1A') + 3;
    // Entries start at index + 1352, rounded up to a multiple of six. For banner "T", the index is
    // at 4 and the first entry at 1356, which is 226 * 6.
    return {index, (index + 1352 + 5) / 6 * 6};
}

// Little-endian 16-bit store; index slots and references are written this way.
void put16(std::string& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

TEST(ThesaurusFile, DamagedFilesAreErrorsNotReadsPastTheEnd)
{
    // Index slot values count six-byte units, as the cases that write size / 6 and first / 6 show.
    const std::string good = writeFile(smallThesaurus(), "T");
    const Layout l = layoutOf(good);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"no banner end", [](std::string& b) { b = std::string(b.size(), 'x'); }},
        {"wrong magic", [&](std::string& b) { b[l.index - 1] = 0; }},
        {"cut in the index", [&](std::string& b) { b.resize(l.index + 100); }},
        {"index slot 0", [&](std::string& b) { put16(b, l.index + 2 * 7, 0); }},
        {"index slot past the end",
         [&](std::string& b) { put16(b, l.index, static_cast<unsigned>(b.size() / 6 + 5)); }},
        {"index slot inside an entry",
         [&](std::string& b) { put16(b, l.index, static_cast<unsigned>(l.first / 6 + 1)); }},
        {"reference past the end",
         [&](std::string& b) {
             // The first entry ("A", one reference): length, letter, count, flag, reference.
             put16(b, l.first + 4, 0xFFF0);
         }},
        {"reference into the header", [&](std::string& b) { put16(b, l.first + 4, 1); }},
        {"count past the end",
         [&](std::string& b) {
             // Cutting the image after the first six-byte unit leaves far too few bytes for a
             // count of 200.
             b.resize(l.first + 6);
             b[l.first + 2] = static_cast<char>(200);
         }},
        {"headword past the end",
         [&](std::string& b) {
             // A headword length of 250 points past the six bytes that remain.
             b.resize(l.first + 6);
             b[l.first] = static_cast<char>(250);
         }},
    };
    // Each damaged image must fail with an error message and leave the thesaurus closed, so
    // lookups find nothing.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        Thesaurus t;
        EXPECT_FALSE(t.openBytes(bytes)) << c.name;
        EXPECT_FALSE(t.error().empty()) << c.name;
        EXPECT_FALSE(t.isOpen()) << c.name;
        EXPECT_TRUE(t.lookup("happy").empty()) << c.name;
    }
}

TEST(ThesaurusFile, NinetyFiveReferencesGiveNinetySynonyms)
{
    std::vector<WriterEntry> entries{{"BIG", {}}};
    for (int i = 0; i < 95; ++i) {
        // Distinct names LARGEAA to LARGEDQ; for example, i = 94 gives D (94 / 26 = 3) and Q (94 %
        // 26 = 16).
        const std::string w = std::string("LARGE") + static_cast<char>('A' + i / 26) + static_cast<char>('A' + i % 26);
        entries.front().synonyms.push_back(w);
        entries.push_back({w, {}});
    }
    Thesaurus t;
    ASSERT_TRUE(t.openBytes(writeFile(entries, "T")));
    const auto synonyms = t.lookup("big");
    // The file holds all 95 references, but a lookup returns no more than 90.
    EXPECT_EQ(synonyms.size(), 90u);
}

TEST(ThesaurusFile, HeadwordsOutsideAToZEndTheSearchSafely)
{
    // A file written by another tool: an entry whose first letter is "[" (a
    // marker) after the Z entries; markers are never listed as synonyms.
    std::string bytes = writeFile({{"ZOO", {"ZOOS"}}, {"ZOOS", {}}}, "T");
    const Layout l = layoutOf(bytes);
    // Second entry "ZOOS" (no references): make its first letter "[".
    std::size_t second = l.first + 6 * ((3 + static_cast<unsigned char>(bytes[l.first]) + 2) / 6 + 1);
    bytes[second + 1] = '[';
    Thesaurus t;
    ASSERT_TRUE(t.openBytes(bytes)) << t.error();
    // ZOO's only synonym is now a marker entry, which is not listed, so the lookup is empty.
    EXPECT_TRUE(t.lookup("zoo").empty());
    EXPECT_TRUE(t.lookup("[oos").empty());
    // "{" sorts after "[" in ASCII, so this search also runs past the Z entries.
    EXPECT_TRUE(t.lookup("{").empty());
}

TEST(ThesaurusFile, GeneratedEnglishThesaurusWhenBuilt)
{
    const auto file = std::filesystem::path(LEXITRAK_PROGRAM_DIR) / "English.Ths";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "English.Ths not generated";
    Thesaurus t;
    ASSERT_TRUE(t.open(file)) << t.error();
    const auto happy = t.lookup("happy");
    EXPECT_FALSE(happy.empty());
    // At most 65536 six-byte units, the most a 16-bit slot or reference can address.
    EXPECT_LE(std::filesystem::file_size(file), 6u * 65536u);
}

} // namespace

namespace {

TEST(ThesaurusFile, MutatedFilesNeverReadOutsideTheFile)
{
    const std::string good = engine::thesaurus::writeFile(smallThesaurus(), "T");
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run mutates the image the same
    // way; the shift drops the low bits, whose cycles are short.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < changes; ++c) bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
        // One round in five also cuts the image to a random length.
        if (next() % 5 == 0) bytes.resize(next() % bytes.size());
        engine::thesaurus::Thesaurus t;
        if (!t.openBytes(bytes)) continue;
        ++opened;
        for (const char* q : {"happy", "house", "a", "zebra", "glad", "internationalizations", "q"}) {
            // Any image that still opens must never yield a synonym longer than kMaxWord.
            for (const std::string& s : t.lookup(q)) EXPECT_LE(s.size(), engine::thesaurus::kMaxWord);
        }
    }
    // At least one mutated image must open, so the lookup path is actually exercised.
    EXPECT_GT(opened, 0);
}

} // namespace
