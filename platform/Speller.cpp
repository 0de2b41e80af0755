/*
 * Checks spelling against one or more hunspell dictionaries plus a personal word list. Each
 * Dictionary converts words between UTF-8 and its own encoding on the way in and out. Personal
 * words are added to every loaded dictionary, whichever is loaded first, and are also kept
 * lower-cased and sorted for a case-blind lookup. PrefixWords builds a SpellWordList from the
 * first dictionary file on first use and keeps it until clearDictionaries or the first
 * addDictionary drops it.
 */
#include "platform/Speller.h"

#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <hunspell/hunspell.hxx>

#include <QString>

#include <algorithm>

namespace platform {

namespace fs = std::filesystem;

struct Speller::Dictionary {
    std::unique_ptr<Hunspell> hunspell;
    bool utf8 = true;
    std::string encoding;

    std::string in(std::string_view utf8Word) const
    {
        // Words pass through unchanged for a UTF-8 dictionary and are converted otherwise; out
        // does the reverse for hunspell's results.
        return utf8 ? std::string(utf8Word) : text::fromUtf8(utf8Word, encoding);
    }
    std::string out(const std::string& word) const { return utf8 ? word : text::toUtf8(word, encoding); }
};

namespace {

std::string lower(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

bool hasLetter(const QString& w)
{
    return std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

Speller::Speller() = default;
Speller::~Speller() = default;

void Speller::clearDictionaries()
{
    dictionaries_.clear();
    files_.clear();
    words_.reset();
}

bool Speller::addDictionary(const fs::path& dicFile)
{
    fs::path aff = dicFile;
    aff.replace_extension(".aff");
    std::error_code ec;
    if (!fs::is_regular_file(dicFile, ec) || !fs::is_regular_file(aff, ec)) return false;
    auto d = std::make_unique<Dictionary>();
    d->hunspell = std::make_unique<Hunspell>(aff.string().c_str(), dicFile.string().c_str());
    d->encoding = d->hunspell->get_dict_encoding();
    std::string upperEncoding = d->encoding;
    std::transform(upperEncoding.begin(), upperEncoding.end(), upperEncoding.begin(), ::toupper);
    // The encoding name is compared in upper case, so utf-8 and UTF8 both count as UTF-8.
    d->utf8 = upperEncoding == "UTF-8" || upperEncoding == "UTF8";
    // Personal words already loaded go into the new dictionary too.
    for (const std::string& w : custom_) d->hunspell->add(d->in(w));
    dictionaries_.push_back(std::move(d));
    files_.push_back(dicFile);
    // Only the first file feeds PrefixWords, so the cached list is dropped only when that file
    // changes.
    if (files_.size() == 1) words_.reset();
    return true;
}

void Speller::setCustomDictionary(const fs::path& file)
{
    customFile_ = file;
    custom_.clear();
    customLower_.clear();
    if (const auto text = text::readTextFile(file)) {
        // Trailing blanks and tabs are trimmed and empty lines skipped.
        for (std::string& line : text::splitLines(*text)) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (!line.empty()) custom_.push_back(line);
        }
    }
    for (const std::string& w : custom_) {
        customLower_.push_back(lower(w));
        for (auto& d : dictionaries_) d->hunspell->add(d->in(w));
    }
    std::sort(customLower_.begin(), customLower_.end());
}

bool Speller::addCustomWord(std::string_view word, std::string* error)
{
    const std::string w(word);
    if (w.empty()) return true;
    // Empty or already listed words succeed without touching the file.
    if (std::find(custom_.begin(), custom_.end(), w) != custom_.end()) return true;
    if (!customFile_.empty()) {
        std::vector<std::string> lines = custom_;
        lines.push_back(w);
        // The whole list is rewritten with the new word before memory changes, so a failed write
        // leaves the speller as it was.
        const auto result = files::writeFileAtomic(customFile_, text::joinLinesCrLf(lines));
        if (!result.ok) {
            if (error) *error = result.error;
            return false;
        }
    }
    custom_.push_back(w);
    // Inserted at its sorted place so the binary_search in isKnown keeps working.
    customLower_.insert(std::upper_bound(customLower_.begin(), customLower_.end(), lower(w)), lower(w));
    for (auto& d : dictionaries_) d->hunspell->add(d->in(w));
    return true;
}

bool Speller::isKnown(std::string_view word) const
{
    const QString q = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    if (q.isEmpty()) return true;
    if (options_.ignoreNumbers && std::any_of(q.begin(), q.end(), [](QChar c) { return c.isDigit(); })) return true;
    // A single capital letter is still checked, and a word with no letters is not taken as upper
    // case.
    if (options_.ignoreUppercase && hasLetter(q) && q == q.toUpper() && q.size() > 1) return true;
    if (options_.ignoreInternet && (q.contains('@') || q.contains("://") || q.startsWith("www.", Qt::CaseInsensitive)))
        return true;
    if (std::binary_search(customLower_.begin(), customLower_.end(), lower(word))) {
        // The personal list knows the word in any case.
        return true;
    }
    // A word counts as right when any dictionary accepts it.
    for (const auto& d : dictionaries_)
        if (d->hunspell->spell(d->in(word))) return true;
    return false;
}

std::vector<std::string> Speller::suggest(std::string_view word) const
{
    std::vector<std::string> out;
    for (const auto& d : dictionaries_) {
        for (const std::string& s : d->hunspell->suggest(d->in(word))) {
            std::string u = d->out(s);
            // Suggestions are merged in dictionary order, each once.
            if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(std::move(u));
        }
    }
    return out;
}

std::vector<std::string> Speller::PrefixWords(std::string_view prefix) const
{
    if (files_.empty()) return {};
    if (!words_) {
        words_.emplace();
        words_->load(files_.front());
        // The notice about cut word forms is shown once per load, when the list is built.
        if (!words_->notice().empty()) prompter().warning(words_->notice());
    }
    return words_->PrefixWords(prefix);
}

} // namespace platform
