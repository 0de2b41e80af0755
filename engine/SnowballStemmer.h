#pragma once
// Stems words of the languages the rule-file lemmatiser does not serve, with the
// Snowball stemmers of the system's libstemmer (about thirty languages). The
// stemmer works on lower-case UTF-8; the word is lower-cased for it and the
// stem comes back in lower case. A stemmer keeps scratch space: a thread uses a
// copy of its own (copying makes a new stemmer of the same language).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sb_stemmer;

namespace engine {

class SnowballStemmer {
public:
    // The stemmer of `algorithm` ("german", "french", ...; see algorithms()).
    // Usable() is false for a name the library does not know.
    explicit SnowballStemmer(std::string algorithm);
    SnowballStemmer(const SnowballStemmer& other);
    SnowballStemmer& operator=(const SnowballStemmer& other);
    ~SnowballStemmer();

    bool usable() const { return stemmer_ != nullptr; }
    const std::string& algorithm() const { return algorithm_; }
    // The stem of a lower-case word; the word itself when the stemmer is not usable.
    std::string stem(std::string_view lowerWord) const;

    // The library's algorithms, in its order (lower case, such as "german").
    static std::vector<std::string> algorithms();

    // The choice shown beside the lemmatiser's rule files for an algorithm
    // ("german" -> "German (Snowball)"), and back ("" for another text).
    static std::string choiceName(std::string_view algorithm);
    static std::string algorithmOfChoice(std::string_view choice);

private:
    std::string algorithm_;
    sb_stemmer* stemmer_ = nullptr;
};

} // namespace engine
