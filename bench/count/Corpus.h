#pragma once
// Test material for the counting benchmarks: English-like text drawn from a
// word model of real English (word and word-pair frequencies of the fortune
// files, with the words of the system word list as a rare tail), written into
// a table with a memo field, together with a categorisation dictionary and
// an exclusion list. Everything follows from the seed.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace countbench {

class WordModel {
public:
    // Reads the fortune files and the system word list (whichever exist).
    WordModel();

    bool empty() const { return words_.empty(); }
    // A text of about `bytes` bytes: sentences of 4 to 24 words, paragraphs
    // of 2 to 6 sentences.
    std::string text(std::size_t bytes, std::uint64_t& rng) const;

    // Words by falling frequency (model words only, not the tail).
    const std::vector<std::string>& frequent() const { return frequent_; }
    // Frequent word pairs "A B" whose first word is not among the `skip` most
    // frequent words.
    std::vector<std::string> pairs(std::size_t count, std::size_t skip) const;

private:
    std::size_t pick(std::uint64_t& rng) const;
    std::size_t follow(std::size_t word, std::uint64_t& rng) const;

    std::vector<std::string> words_;
    std::vector<double> cumulative_; // unigram weights
    struct Next {
        std::vector<std::uint32_t> words;
        std::vector<std::uint32_t> cumulative;
    };
    std::vector<Next> next_;
    std::vector<std::string> frequent_;
};

// The letters the text is written in. Each English letter stands for one
// letter of the script, so the texts of every script have the same words,
// word frequencies and characters; only their letters (and bytes) differ.
// English and Accented (a, e, i, o, u as á, é, í, ó, ú) go into a cp1252
// table, Cyrillic and Greek into a UTF-8 table.
enum class Script { English, Accented, Cyrillic, Greek };
// "english", "accented", "cyrillic" or "greek"; false for any other name.
bool scriptNamed(const std::string& name, Script& script);
// The text with each ASCII letter replaced by the script's letter of the same case.
std::string transliterate(const std::string& english, Script script);

struct Corpus {
    std::filesystem::path table;      // with the fields ID, GROUP and TEXT (memo)
    std::filesystem::path dictionary; // ".CAT"
    std::filesystem::path exclusion;  // ".EXC"
    std::uint64_t textBytes = 0;      // of UTF-8
    std::uint64_t textCharacters = 0;
};

// Writes BENCH.DBF, BENCH.CAT and BENCH.EXC into `folder`: `cases` records of
// `bytesPerCase` bytes of text on average, a dictionary of 500 entries (100
// wildcard patterns, 50 phrases) in 25 categories, and the exclusion list
// `defaultExclusion` when it exists (else the 150 most frequent words).
// The text, the dictionary and the exclusion list are in the letters of `script`.
Corpus makeCorpus(const WordModel& model, const std::filesystem::path& folder, int cases, std::size_t bytesPerCase,
                  std::uint64_t seed, const std::filesystem::path& defaultExclusion, Script script = Script::English);

} // namespace countbench
