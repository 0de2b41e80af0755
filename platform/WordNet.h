#pragma once
// Word senses from the WordNet database files (the "index.*", "data.*" and
// "*.exc" files of a WordNet dictionary folder): for a word, every sense with
// its part of speech, its headword and its gloss.
//
// The index and exception files are sorted by their first field; a lookup
// bisects them on disk and then reads each sense at its byte offset in the
// data file, so nothing is loaded up front.

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Parts of speech, numbered as the definitions window shows them.
enum class PartOfSpeech { Noun = 0, Verb = 1, Adjective = 2, Adverb = 3 };

struct WordSense {
    PartOfSpeech pos = PartOfSpeech::Noun;
    std::string headword; // the word as the sense writes it ("Lake Superior", "house")
    std::string gloss;    // the definition, with its examples
};

class WordNet {
public:
    // Opens the database in `folder` (by default the folder named by
    // WNSEARCHDIR, else /usr/share/wordnet).
    explicit WordNet(const std::filesystem::path& folder = defaultFolder());

    // At least one part of speech could be opened.
    bool isOpen() const;

    // The senses of `word` (any letter case; blanks or "_" between the words
    // of a compound), nouns first, then verbs, adjectives and adverbs, each in
    // the database's order (most frequent first). Inflected forms are reduced
    // to their base forms ("houses" gives the senses of "house"). Empty when
    // the word is unknown.
    std::vector<WordSense> lookup(std::string_view word);

    static std::filesystem::path defaultFolder();

private:
    struct Part {
        PartOfSpeech pos;
        std::ifstream index;
        std::ifstream data;
        std::ifstream exceptions;
        std::uint64_t indexSize = 0;
        std::uint64_t exceptionSize = 0;
    };

    std::vector<std::string> baseForms(Part& part, const std::string& lemma);
    std::vector<Part> parts_;
};

// The line of a sorted text file whose first blank-separated field is `key`,
// found by bisection over the file's bytes (lines before the first entry
// that begin with a blank, like a licence header, are passed over).
std::optional<std::string> findSortedLine(std::istream& file, std::uint64_t size, std::string_view key);

} // namespace platform
