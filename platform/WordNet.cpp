/*
 * Finds the senses of a word in a WordNet dictionary folder by bisecting the sorted index and
 * exception files on disk and reading each sense at its byte offset in the matching data file. The
 * constructor keeps one Part per part of speech whose index and data files both open. lookup
 * reduces the word to a lowercase underscore lemma, asks baseForms for the index-listed forms, and
 * reads every synset those forms name. Every read seeks the Part's shared streams first, so
 * lookups change stream state and cannot be const.
 */
#include "platform/WordNet.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string_view firstField(std::string_view line) { return line.substr(0, line.find(' ')); }

// Splits on single blanks and skips empty pieces, so runs of blanks give no empty fields: "a  b "
// gives {"a", "b"}. pos may step one past the end, which still ends the loop.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        if (end > pos) out.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// A size of 0 on error makes any later bisection of that file find nothing.
std::uint64_t fileSize(const fs::path& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// Suffix rules for inflected forms: the ending, and what replaces it.
struct Detachment {
    std::string_view ending;
    std::string_view base;
};
// A rule applies only when the word ends with its ending; baseForms keeps the result only if the
// index lists it, and rule order sets the order of the forms found.
constexpr Detachment kNounRules[] = {{"s", ""},      {"ses", "s"},   {"xes", "x"},   {"zes", "z"},
                                     {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}};
constexpr Detachment kVerbRules[] = {{"s", ""},   {"ies", "y"}, {"es", "e"},  {"es", ""},
                                     {"ed", "e"}, {"ed", ""},   {"ing", "e"}, {"ing", ""}};
constexpr Detachment kAdjectiveRules[] = {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}};

std::vector<Detachment> rulesFor(PartOfSpeech pos)
{
    switch (pos) {
    case PartOfSpeech::Noun: return {std::begin(kNounRules), std::end(kNounRules)};
    case PartOfSpeech::Verb: return {std::begin(kVerbRules), std::end(kVerbRules)};
    case PartOfSpeech::Adjective: return {std::begin(kAdjectiveRules), std::end(kAdjectiveRules)};
    // Adverbs get no suffix rules, so only the word itself and its exceptions are tried.
    case PartOfSpeech::Adverb: return {};
    }
    return {};
}

// "lake_superior" -> "lake superior"; an adjective's marker "(a)", "(p)" or "(ip)" dropped.
std::string headwordText(std::string_view word)
{
    // Drops everything from the last "(" when the word ends with ")", so "galore(ip)" becomes
    // "galore".
    if (!word.empty() && word.back() == ')') {
        const std::size_t open = word.rfind('(');
        if (open != std::string_view::npos) word = word.substr(0, open);
    }
    std::string out(word);
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::string lowerLemma(std::string_view word)
{
    // Trims and lowercases through QString, then folds every run of blanks or underscores into one
    // underscore, dropping any at either end: " Lake  Superior " gives "lake_superior".
    std::string lemma =
        QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())).trimmed().toLower().toStdString();
    std::string out;
    for (const char c : lemma) {
        if (c == ' ' || c == '_') {
            if (!out.empty() && out.back() != '_') out += '_';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

// One line of a data file: the synset's words and its gloss.
std::optional<WordSense> readSense(std::ifstream& data, std::uint64_t offset, PartOfSpeech pos,
                                   const std::string& lemma)
{
    // A previous getline may have hit end of file and set failbit; without clear the seek and read
    // would fail.
    data.clear();
    data.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    if (!std::getline(data, line)) return std::nullopt;
    const std::size_t bar = line.find(" | ");
    const std::vector<std::string_view> f = fields(std::string_view(line).substr(0, bar));
    if (f.size() < 4) return std::nullopt;
    // The word count is hexadecimal; words sit at fields 4, 6, 8 and so on, each followed by one
    // other field.
    const long words = std::strtol(std::string(f[3]).c_str(), nullptr, 16);
    WordSense sense;
    sense.pos = pos;
    // Stops early if the line has fewer fields than the count claims; the first word is the
    // fallback headword when none matches the lemma.
    for (long w = 0; w < words && 4 + 2 * static_cast<std::size_t>(w) < f.size(); ++w) {
        const std::string head = headwordText(f[4 + 2 * static_cast<std::size_t>(w)]);
        if (w == 0) sense.headword = head;
        if (lowerLemma(head) == lemma) {
            sense.headword = head;
            break;
        }
    }
    if (bar != std::string::npos) {
        std::string gloss = line.substr(bar + 3);
        while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\r')) gloss.pop_back();
        sense.gloss = std::move(gloss);
    }
    return sense;
}

} // namespace

std::optional<std::string> findSortedLine(std::istream& file, std::uint64_t size, std::string_view key)
{
    // An empty key never matches.
    if (key.empty()) return std::nullopt;
    std::uint64_t lo = 0, hi = size; // the line looked for starts in [lo, hi); lo is a line start
    std::string line;
    while (lo < hi) {
        // Invariant: lo is always a line start, and a matching line, if any, starts in [lo, hi).
        const std::uint64_t mid = lo + (hi - lo) / 2;
        // The first line that starts at or after mid.
        file.clear();
        std::uint64_t start = mid;
        if (mid > 0) {
            // Reading from mid - 1 to the end of its line finds the next line start; if byte mid -
            // 1 is a newline the read is empty and start equals mid, e.g. mid 10 with a newline at
            // 9 gives start 10.
            file.seekg(static_cast<std::streamoff>(mid - 1));
            std::getline(file, line);
            start = mid - 1 + line.size() + 1;
        }
        // No line starts in [mid, hi), so the target can only lie before mid.
        if (start >= hi) {
            hi = mid;
            continue;
        }
        file.clear();
        file.seekg(static_cast<std::streamoff>(start));
        if (!std::getline(file, line)) {
            hi = mid;
            continue;
        }
        const std::string_view k = firstField(line);
        // Lines that begin with a blank compare as smaller, so a header before the first entry is
        // passed over towards later lines.
        const int cmp = line.starts_with(' ') ? -1 : k.compare(key);
        if (cmp == 0) return line;
        if (cmp < 0) lo = start + line.size() + 1;
        else hi = mid;
    }
    return std::nullopt;
}

fs::path WordNet::defaultFolder()
{
    if (const char* dir = std::getenv("WNSEARCHDIR"); dir && *dir) return dir;
    return "/usr/share/wordnet";
}

WordNet::WordNet(const fs::path& folder)
{
    static const std::pair<PartOfSpeech, const char*> names[] = {{PartOfSpeech::Noun, "noun"},
                                                                 {PartOfSpeech::Verb, "verb"},
                                                                 {PartOfSpeech::Adjective, "adj"},
                                                                 {PartOfSpeech::Adverb, "adv"}};
    for (const auto& [pos, name] : names) {
        Part p;
        p.pos = pos;
        const fs::path index = folder / (std::string("index.") + name);
        p.index.open(index, std::ios::binary);
        p.data.open(folder / (std::string("data.") + name), std::ios::binary);
        // A part with no index or no data file is left out; the exception file is optional.
        if (!p.index || !p.data) continue;
        p.indexSize = fileSize(index);
        const fs::path exc = folder / (std::string(name) + ".exc");
        p.exceptions.open(exc, std::ios::binary);
        // A zero size makes baseForms skip the exception file.
        p.exceptionSize = p.exceptions ? fileSize(exc) : 0;
        parts_.push_back(std::move(p));
    }
}

bool WordNet::isOpen() const { return !parts_.empty(); }

std::vector<std::string> WordNet::baseForms(Part& part, const std::string& lemma)
{
    std::vector<std::string> forms;
    // Keeps a form only once and only if the index has a line for it.
    const auto add = [&](const std::string& form) {
        if (std::find(forms.begin(), forms.end(), form) == forms.end() &&
            findSortedLine(part.index, part.indexSize, form))
            forms.push_back(form);
    };
    add(lemma);
    if (part.exceptionSize > 0)
        if (const auto line = findSortedLine(part.exceptions, part.exceptionSize, lemma)) {
            const std::vector<std::string_view> f = fields(*line);
            // An exception line holds the inflected form first and its base forms after it.
            for (std::size_t i = 1; i < f.size(); ++i) add(std::string(f[i]));
        }
    // Suffix rules are tried only when neither the word itself nor an exception was found; the
    // size test keeps at least one letter of stem, so "houses" with rule "s" gives "house".
    if (forms.empty())
        for (const Detachment& rule : rulesFor(part.pos))
            if (lemma.size() > rule.ending.size() && lemma.ends_with(rule.ending))
                add(lemma.substr(0, lemma.size() - rule.ending.size()) + std::string(rule.base));
    return forms;
}

std::vector<WordSense> WordNet::lookup(std::string_view word)
{
    std::vector<WordSense> senses;
    const std::string lemma = lowerLemma(word);
    if (lemma.empty()) return senses;
    for (Part& part : parts_) {
        // Offsets already read for this part are skipped, so two forms naming the same synset give
        // one sense.
        std::vector<std::uint64_t> seen;
        for (const std::string& form : baseForms(part, lemma)) {
            const auto line = findSortedLine(part.index, part.indexSize, form);
            if (!line) continue;
            // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
            const std::vector<std::string_view> f = fields(*line);
            if (f.size() < 4) continue;
            const std::size_t synsets = std::strtoul(std::string(f[2]).c_str(), nullptr, 10);
            const std::size_t pointers = std::strtoul(std::string(f[3]).c_str(), nullptr, 10);
            // Offsets follow the lemma, pos, synset count, pointer count, the pointer symbols, and
            // two sense counts: with 3 pointers they start at field 9.
            const std::size_t first = 4 + pointers + 2;
            for (std::size_t i = 0; i < synsets && first + i < f.size(); ++i) {
                const std::uint64_t offset = std::strtoull(std::string(f[first + i]).c_str(), nullptr, 10);
                if (std::find(seen.begin(), seen.end(), offset) != seen.end()) continue;
                seen.push_back(offset);
                // Passing the base form lets readSense pick the headword that matches it.
                if (auto sense = readSense(part.data, offset, part.pos, form)) senses.push_back(std::move(*sense));
            }
        }
    }
    return senses;
}

} // namespace platform
