#pragma once
// The program's speller: hunspell dictionaries (".aff" and ".dic" pairs) as
// the main dictionaries, and a personal word list (one word a line) whose
// words count as known. The words of the first main dictionary can also be
// listed by prefix (hunspell cannot do that; SpellWordList expands the
// dictionary's word forms for it, on first need).

#include "platform/SpellWordList.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Hunspell;

namespace platform {

class Speller {
public:
    struct Options {
        bool ignoreUppercase = false; // words in capitals count as known
        bool ignoreNumbers = false;   // words with digits count as known
        bool ignoreInternet = true;   // addresses (with "@", "www.", "://") count as known
    };

    Speller();
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    // Drops every main dictionary.
    void clearDictionaries();
    // Adds a main dictionary, named by its ".dic" file (the ".aff" beside it);
    // false when either file is missing.
    bool addDictionary(const std::filesystem::path& dicFile);
    std::size_t dictionaryCount() const { return dictionaries_.size(); }
    const std::vector<std::filesystem::path>& dictionaries() const { return files_; }

    // The personal word list: read now (a missing file is an empty list);
    // added words are written to it.
    void setCustomDictionary(const std::filesystem::path& file);
    const std::filesystem::path& customDictionary() const { return customFile_; }
    // Adds a word to the personal list and its file (written whole through a
    // temporary file); false with a message in `error` when the file cannot be written.
    bool addCustomWord(std::string_view word, std::string* error = nullptr);

    void setOptions(const Options& o) { options_ = o; }
    const Options& options() const { return options_; }

    // Whether a word (UTF-8) is known: by a main dictionary, the personal list
    // or the options. Without a main dictionary only the personal list knows words.
    bool isKnown(std::string_view word) const;
    // Suggested spellings of a word, best first.
    std::vector<std::string> suggest(std::string_view word) const;
    // The word forms of the first main dictionary that begin with `prefix`,
    // in upper case, sorted.
    std::vector<std::string> PrefixWords(std::string_view prefix) const;

private:
    struct Dictionary;
    std::vector<std::unique_ptr<Dictionary>> dictionaries_;
    std::vector<std::filesystem::path> files_;
    std::vector<std::string> custom_;      // as written
    std::vector<std::string> customLower_; // lower case, sorted
    std::filesystem::path customFile_;
    Options options_;
    mutable std::optional<SpellWordList> words_;
};

} // namespace platform
