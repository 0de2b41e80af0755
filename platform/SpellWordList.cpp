/*
 * Builds the sorted, upper-case word list that prefix searches run on. load reads a word file and,
 * for a ".dic" with an ".aff" beside it, reads the affix file's flag type, its ONLYINCOMPOUND and
 * NEEDAFFIX flags and its PFX and SFX classes. It then turns each stem's flags into word forms
 * with expand, capped per stem. Every form is upper-cased a character at a time, and the list is
 * sorted and deduplicated after load and add, which PrefixWords relies on for its lower_bound
 * walk.
 */
#include "platform/SpellWordList.h"

#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <QList>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <map>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Upper case a character at a time ("ß" stays "ß"), as the counting run folds words.
std::string upper(const QString& s)
{
    std::string out;
    // Reserves one byte per UTF-16 unit, a lower bound for the UTF-8 result.
    out.reserve(static_cast<std::size_t>(s.size()));
    // QChar::toUpper maps one code point to one, so no character grows into several letters.
    for (const char32_t c : s.toUcs4()) utf8::append(out, QChar::toUpper(c));
    return out;
}

// UTF-8 to a string, keeping a U+FEFF at the start: only the file's first
// bytes can be a byte-order mark, and the file reader has dropped that one
// already (QString::fromUtf8 would drop it from every word).
QString fromUtf8(std::string_view s)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
}

std::string upper(std::string_view s) { return upper(fromUtf8(s)); }

// The word of a ".dic" line: up to the first "/" that is not escaped, tab or blank.
std::string stemOf(std::string_view line)
{
    std::string word;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // An escaped slash is part of the word: and\/or/X gives and/or.
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
            word += '/';
            ++i;
            continue;
        }
        // A blank or tab ends the word, so morphological fields after it are dropped.
        if (c == '/' || c == '\t' || c == ' ') break;
        word += c;
    }
    return word;
}

// The flags of a ".dic" line (after the first unescaped "/"), as the ".aff" file's FLAG type reads them.
std::string_view flagsOf(std::string_view line)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A backslash skips the character after it, so an escaped slash never starts the flags.
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        // A blank before any slash means the line has no flags; walk/DGS po:verb gives DGS.
        if (line[i] == '\t' || line[i] == ' ') return {};
        if (line[i] == '/') {
            std::string_view rest = line.substr(i + 1);
            const std::size_t end = rest.find_first_of(" \t");
            return rest.substr(0, end);
        }
    }
    return {};
}

// The flags of a ".dic" line, each once (a flag named again adds no forms).
std::vector<std::string> splitFlags(std::string_view flags, const std::string& type)
{
    std::vector<std::string> out;
    const auto add = [&out](std::string_view f) {
        if (std::find(out.begin(), out.end(), f) == out.end()) out.emplace_back(f);
    };
    if (type == "long") {
        // Two characters per flag; an odd last character is dropped.
        for (std::size_t i = 0; i + 1 < flags.size(); i += 2) add(flags.substr(i, 2));
    } else if (type == "num") {
        // Decimal flags separated by commas; empty pieces are skipped, so 12,,34 gives 12 and 34.
        std::size_t start = 0;
        while (start <= flags.size()) {
            const std::size_t comma = flags.find(',', start);
            const std::string_view f =
                flags.substr(start, comma == std::string_view::npos ? flags.npos : comma - start);
            if (!f.empty()) add(f);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    } else {
        // One character per flag (UTF-8 sequences kept whole).
        for (std::size_t i = 0; i < flags.size();) {
            std::size_t n = 1;
            const auto b = static_cast<unsigned char>(flags[i]);
            // The lead byte gives the sequence length; a stray continuation byte counts as one
            // character, and a short tail is clamped by substr.
            if (b >= 0xF0) n = 4;
            else if (b >= 0xE0) n = 3;
            else if (b >= 0xC0) n = 2;
            add(flags.substr(i, n));
            i += n;
        }
    }
    return out;
}

// Splits a line at blanks and tabs, a run of them counting as one separator.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::string f;
    for (const char c : line) {
        if (c == ' ' || c == '\t') {
            if (!f.empty()) out.push_back(std::move(f));
            f.clear();
        } else {
            f.push_back(c);
        }
    }
    if (!f.empty()) out.push_back(std::move(f));
    return out;
}

// One character class of an affix condition: a set of characters, negated or not; empty and not negated: any.
struct CharClass {
    QString chars;
    bool negated = false;
    bool any = false;
    bool matches(QChar c) const { return any || (chars.contains(c) != negated); }
};

std::vector<CharClass> parseCondition(const QString& condition)
{
    std::vector<CharClass> out;
    // A lone dot is no condition at all: an empty list, which any word meets.
    if (condition == ".") return out;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        CharClass cc;
        // A bracket class runs to the closing bracket or the end of the condition; [^aeiou]y gives
        // a negated class, then y.
        if (condition[i] == '[') {
            ++i;
            if (i < condition.size() && condition[i] == '^') {
                cc.negated = true;
                ++i;
            }
            while (i < condition.size() && condition[i] != ']') cc.chars += condition[i++];
        } else if (condition[i] == '.') {
            cc.any = true;
        } else {
            cc.chars = condition[i];
        }
        out.push_back(cc);
    }
    return out;
}

struct Affix {
    QString strip;
    QString add;
    std::vector<CharClass> condition;
};

struct AffixClass {
    bool prefix = false;
    // Whether forms of this class may combine with forms of the other kind, from the Y of the
    // class header.
    bool cross = false;
    std::vector<Affix> rules;
};

struct AffixFile {
    std::string flagType;
    // Keyed by flag name, as splitFlags returns them.
    std::map<std::string, AffixClass> classes;
    std::string onlyInCompound;
    std::string needAffix;
};

AffixFile readAffixFile(const fs::path& file)
{
    AffixFile aff;
    const auto text = text::readTextFile(file);
    // An unreadable affix file leaves no classes, so the stems are listed bare.
    if (!text) return aff;
    for (const std::string& line : text::splitLines(*text)) {
        const std::vector<std::string> f = fields(line);
        if (f.empty()) continue;
        if (f[0] == "FLAG" && f.size() > 1) aff.flagType = f[1];
        else if (f[0] == "ONLYINCOMPOUND" && f.size() > 1) aff.onlyInCompound = f[1];
        else if (f[0] == "NEEDAFFIX" && f.size() > 1) aff.needAffix = f[1];
        else if ((f[0] == "PFX" || f[0] == "SFX") && f.size() >= 4) {
            // The header and rule lines of one flag share a class, and every line sets its kind.
            AffixClass& c = aff.classes[f[1]];
            c.prefix = f[0] == "PFX";
            // SFX D Y 4 is a header: exactly four fields with Y or N as the third.
            if (f.size() == 4 && (f[2] == "Y" || f[2] == "N")) {
                c.cross = f[2] == "Y";
                continue;
            }
            if (f.size() < 5) continue;
            Affix a;
            a.strip = f[2] == "0" ? QString() : QString::fromStdString(f[2]);
            std::string add = f[3];
            // Continuation flags after a slash are cut off, so affixes on affixed forms are not
            // applied.
            if (const auto slash = add.find('/'); slash != std::string::npos) add.resize(slash);
            a.add = add == "0" ? QString() : QString::fromStdString(add);
            a.condition = parseCondition(QString::fromStdString(f[4]));
            c.rules.push_back(std::move(a));
        }
    }
    return aff;
}

bool conditionHolds(const Affix& a, const QString& word, bool prefix)
{
    const auto n = static_cast<qsizetype>(a.condition.size());
    if (word.size() < n || word.size() < a.strip.size()) return false;
    for (qsizetype k = 0; k < n; ++k) {
        // The condition is read against the first n characters for a prefix and the last n for a
        // suffix; a suffix with strip y, add ied and condition [^aeiou]y fits try, and applyAffix
        // then gives tried.
        const QChar c = prefix ? word[k] : word[word.size() - n + k];
        if (!a.condition[static_cast<std::size_t>(k)].matches(c)) return false;
    }
    return prefix ? word.startsWith(a.strip) : word.endsWith(a.strip);
}

QString applyAffix(const Affix& a, const QString& word, bool prefix)
{
    // Removes strip from the word's edge and puts add in its place; conditionHolds must have been
    // true first.
    return prefix ? a.add + word.mid(a.strip.size()) : word.left(word.size() - a.strip.size()) + a.add;
}

// Every form of one stem: itself, with each suffix, with each prefix, and
// with both where both rules allow it; at most `limit` forms. False when
// the stem has more.
bool expand(const QString& stem, const std::vector<std::string>& flags, const AffixFile& aff, std::size_t limit,
            std::vector<QString>& out)
{
    bool needsAffix = false;
    for (const auto& f : flags) {
        // A stem only allowed in compounds gives no forms and counts as not cut.
        if (f == aff.onlyInCompound) return true;
        if (f == aff.needAffix) needsAffix = true;
    }
    const auto add = [&](QString form) {
        // Returns false once out holds limit forms, which makes expand stop and report the cut.
        if (out.size() >= limit) return false;
        out.push_back(std::move(form));
        return true;
    };
    // A stem that needs an affix is not a word by itself.
    if (!needsAffix) add(stem);
    std::vector<std::pair<QString, bool>> suffixed; // form, may take a prefix
    for (const auto& f : flags) {
        const auto it = aff.classes.find(f);
        if (it == aff.classes.end() || it->second.prefix) continue;
        // Suffixed forms are gathered first, with their class's cross flag, so prefixes can then
        // go on them; the list stays near limit in size.
        for (const Affix& a : it->second.rules)
            if (conditionHolds(a, stem, false) && suffixed.size() <= limit)
                suffixed.emplace_back(applyAffix(a, stem, false), it->second.cross);
    }
    for (const auto& s : suffixed)
        if (!add(s.first)) return false;
    for (const auto& f : flags) {
        const auto it = aff.classes.find(f);
        if (it == aff.classes.end() || !it->second.prefix) continue;
        for (const Affix& a : it->second.rules) {
            if (conditionHolds(a, stem, true) && !add(applyAffix(a, stem, true))) return false;
            // Prefixes of a cross class also go on each suffixed form whose suffix class is cross
            // too.
            if (!it->second.cross) continue;
            for (const auto& s : suffixed)
                if (s.second && conditionHolds(a, s.first, true) && !add(applyAffix(a, s.first, true))) return false;
        }
    }
    return true;
}

} // namespace

bool SpellWordList::load(const fs::path& file)
{
    // Clearing first leaves an empty list and no notice when reading fails.
    words_.clear();
    notice_.clear();
    const auto text = text::readTextFile(file);
    if (!text) return false;
    AffixFile aff;
    std::error_code ec;
    if (file.extension() == ".dic") {
        fs::path affFile = file;
        affFile.replace_extension(".aff");
        // Only a ".dic" file looks for affix rules; any other file is read as a plain list.
        if (fs::is_regular_file(affFile, ec)) aff = readAffixFile(affFile);
    }
    const std::vector<std::string> lines = text::splitLines(*text);
    std::vector<QString> forms;
    std::string cut;      // the first word whose forms were cut short
    std::size_t cuts = 0; // how many were
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A ".dic" file begins with the number of its words.
        if (i == 0 && !line.empty() &&
            std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string word = stemOf(line);
        if (word.empty()) continue;
        forms.clear();
        // Without classes or a compound-only flag the word is listed as it stands; otherwise it is
        // expanded, and cuts++ == 0 holds only for the first cut word, which the notice names.
        if (aff.classes.empty() && aff.onlyInCompound.empty()) forms.push_back(fromUtf8(word));
        else if (!expand(fromUtf8(word), splitFlags(flagsOf(line), aff.flagType), aff, kMaxFormsPerWord, forms) &&
                 cuts++ == 0)
            cut = word;
        // Empty forms, such as a stem stripped to nothing, are not listed.
        for (const QString& f : forms)
            if (!f.isEmpty()) words_.push_back(upper(f));
    }
    // With three cut words the notice names the first and "2 other word(s)".
    if (cuts > 0)
        notice_ = "The word list " + file.string() + " gives \"" + cut + "\"" +
                  (cuts > 1 ? " and " + std::to_string(cuts - 1) + " other word(s)" : std::string()) + " more than " +
                  std::to_string(kMaxFormsPerWord) + " forms; only the first " + std::to_string(kMaxFormsPerWord) +
                  " of each are listed.";
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    return true;
}

void SpellWordList::add(const std::vector<std::string>& words)
{
    for (const std::string& w : words)
        if (!w.empty()) words_.push_back(upper(w));
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
}

std::vector<std::string> SpellWordList::PrefixWords(std::string_view prefix) const
{
    // Half a character begins no word (and must not be read as no character).
    if (!text::isValidUtf8(prefix)) return {};
    const std::string key = upper(prefix);
    std::vector<std::string> out;
    // lower_bound finds the first word not below key; words with this prefix are contiguous in
    // bytewise order, so the walk stops at the first that lacks it. An empty prefix lists every
    // word.
    for (auto it = std::lower_bound(words_.begin(), words_.end(), key); it != words_.end() && it->starts_with(key);
         ++it)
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
    // The last fallback is returned without checking that it exists.
    return "/usr/share/dict/american-english";
}

} // namespace platform
