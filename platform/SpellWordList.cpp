#include "platform/SpellWordList.h"

#include "platform/TextCodec.h"

#include <QString>

#include <algorithm>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper().toStdString();
}

// The word of a ".dic" line: up to the first "/" that is not escaped, tab or blank.
std::string stemOf(std::string_view line)
{
    std::string word;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
            word += '/';
            ++i;
            continue;
        }
        if (c == '/' || c == '\t' || c == ' ') break;
        word += c;
    }
    return word;
}

} // namespace

bool SpellWordList::load(const fs::path& file)
{
    words_.clear();
    const auto text = text::readTextFile(file);
    if (!text) return false;
    const std::vector<std::string> lines = text::splitLines(*text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A ".dic" file begins with the number of its words.
        if (i == 0 && !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string word = stemOf(line);
        if (!word.empty()) words_.push_back(upper(word));
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    return true;
}

std::vector<std::string> SpellWordList::PrefixWords(std::string_view prefix) const
{
    const std::string key = upper(prefix);
    std::vector<std::string> out;
    for (auto it = std::lower_bound(words_.begin(), words_.end(), key); it != words_.end() && it->starts_with(key); ++it)
        out.push_back(*it);
    return out;
}

fs::path SpellWordList::fileFor(std::string_view dictionaryName, const fs::path& hunspellFolder)
{
    std::error_code ec;
    if (!dictionaryName.empty()) {
        const fs::path named = hunspellFolder / (std::string(dictionaryName) + ".dic");
        if (fs::is_regular_file(named, ec)) return named;
    }
    const fs::path english = hunspellFolder / "en_US.dic";
    if (fs::is_regular_file(english, ec)) return english;
    return "/usr/share/dict/american-english";
}

} // namespace platform
