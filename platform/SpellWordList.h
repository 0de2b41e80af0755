#pragma once
// The word list of a spelling dictionary, kept in upper case for prefix
// searches: every word form of a hunspell ".dic" file (its count line
// dropped, morphological fields cut off), each stem expanded by the prefix
// and suffix rules of the ".aff" file beside it (when there is one), or a
// plain list of one word a line. The speller itself cannot list words by
// prefix, so the word forms come from here.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SpellWordList {
public:
    // Reads a word-list file; false (and an empty list) when it cannot be read.
    // A ".dic" file is expanded with the ".aff" file of the same name.
    bool load(const std::filesystem::path& file);
    // Adds words (a personal word list).
    void add(const std::vector<std::string>& words);

    std::size_t size() const { return words_.size(); }

    // The most forms one word of a ".dic" file gives; the affix rules of a
    // damaged or hostile pair of files could give millions.
    static constexpr std::size_t kMaxFormsPerWord = 10000;
    // What the last load() has to tell the user (words whose forms were cut
    // at kMaxFormsPerWord); empty when nothing.
    const std::string& notice() const { return notice_; }

    // The words that begin with `prefix` (compared in upper case), in upper
    // case, sorted, each once; none for a prefix that is not whole UTF-8
    // characters.
    std::vector<std::string> PrefixWords(std::string_view prefix) const;

    // The word-list file of a spelling dictionary named as the speller lists
    // them ("en_US"): its ".dic" in /usr/share/hunspell; when that is absent
    // (or no name is given), en_US.dic, else /usr/share/dict/american-english.
    static std::filesystem::path fileFor(std::string_view dictionaryName,
                                         const std::filesystem::path& hunspellFolder = "/usr/share/hunspell");

private:
    std::vector<std::string> words_; // upper case, sorted bytewise, unique
    std::string notice_;
};

} // namespace platform
