/*
 * Wraps one libstemmer handle per object. The constructor and both copy operations open a fresh
 * UTF-8 handle for the stored algorithm name, so copies never share one, and the destructor frees
 * it. stem() returns the input word unchanged whenever there is no handle or the word cannot be
 * passed to the library. The static helpers convert between library names and the "Name
 * (Snowball)" choice, checking the reverse direction against the library's list.
 */
#include "engine/SnowballStemmer.h"

#include <libstemmer.h>

#include <algorithm>
#include <climits>

namespace engine {

namespace {

constexpr std::string_view kChoiceSuffix = " (Snowball)";

sb_stemmer* newStemmer(const std::string& algorithm)
{
    // An empty name gives no handle without asking the library; usable() then reports false.
    return algorithm.empty() ? nullptr : sb_stemmer_new(algorithm.c_str(), "UTF_8");
}

} // namespace

SnowballStemmer::SnowballStemmer(std::string algorithm) : algorithm_(std::move(algorithm))
{
    stemmer_ = newStemmer(algorithm_);
}

SnowballStemmer::SnowballStemmer(const SnowballStemmer& other) : algorithm_(other.algorithm_)
{
    stemmer_ = newStemmer(algorithm_);
}

SnowballStemmer& SnowballStemmer::operator=(const SnowballStemmer& other)
{
    if (this == &other) return *this;
    if (stemmer_) sb_stemmer_delete(stemmer_);
    algorithm_ = other.algorithm_;
    stemmer_ = newStemmer(algorithm_);
    return *this;
}

SnowballStemmer::~SnowballStemmer()
{
    if (stemmer_) sb_stemmer_delete(stemmer_);
}

std::string SnowballStemmer::stem(std::string_view lowerWord) const
{
    // The library takes an int length, so a word longer than INT_MAX bytes is returned as it is
    // rather than cut short by the cast.
    if (!stemmer_ || lowerWord.empty() || lowerWord.size() > static_cast<std::size_t>(INT_MAX))
        return std::string(lowerWord);
    const sb_symbol* out = sb_stemmer_stem(stemmer_, reinterpret_cast<const sb_symbol*>(lowerWord.data()),
                                           static_cast<int>(lowerWord.size()));
    if (!out) return std::string(lowerWord); // out of memory: the word unstemmed
    // The result lives in the stemmer's own buffer and is overwritten by the next call, so it is
    // copied out at once, using the length the library reports.
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(sb_stemmer_length(stemmer_)));
}

std::vector<std::string> SnowballStemmer::algorithms()
{
    std::vector<std::string> names;
    for (const char** name = sb_stemmer_list(); name && *name; ++name) names.emplace_back(*name);
    return names;
}

std::string SnowballStemmer::choiceName(std::string_view algorithm)
{
    std::string name(algorithm);
    // Only an ASCII lower-case first letter is raised: "german" becomes "German", and with the
    // suffix "German (Snowball)".
    if (!name.empty() && name.front() >= 'a' && name.front() <= 'z')
        name.front() = static_cast<char>(name.front() - 32);
    return name + std::string(kChoiceSuffix);
}

std::string SnowballStemmer::algorithmOfChoice(std::string_view choice)
{
    if (!choice.ends_with(kChoiceSuffix)) return {};
    std::string name(choice.substr(0, choice.size() - kChoiceSuffix.size()));
    // This undoes choiceName by lower-casing ASCII only. The name must also be in the library's
    // list, so "Klingon (Snowball)" gives an empty string.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const std::vector<std::string> known = algorithms();
    return std::find(known.begin(), known.end(), name) != known.end() ? name : std::string();
}

} // namespace engine
