// Generates the English lemmatiser rules from WordNet's lists.
//
//   lexitrak-lemgen <wordnet folder> <hand-written rules> <output folder>
//
// Reads the folder's exception lists (*.exc), index files (index.*) and
// sense counts (cntlist.rev, optional).
//
// Writes into the output folder:
//   English.val   valid words: WordNet's single-word lemmas (three letters or
//                 more, and the two-letter verbs such as "go" and "do");
//   English.base  lemmas that the suffix rules would wrongly shorten (news,
//                 morning, computer, species, bed): they are left as they are;
//   English.lem   the hand-written irregular forms, then WordNet's (verb, noun,
//                 adjective, adverb exceptions, first base form of each), then
//                 the regular forms of WordNet's lemmas that the suffix rules
//                 would get wrong, the hand-written rule sets, and the names of
//                 the two lists.
//
// A word is never made into another word when it is itself a lemma of the
// part of speech of the form (gas is a noun, not the plural of "ga"; bed a
// verb, not the past of "be"), nor when WordNet's exception lists give it as
// its own base form ("his his", "feed feed fee"). Forms are only made from
// lemmas that are valid words, not from letters and abbreviations (its is not
// the plural of "it", us not that of "u"). Where a lemma and the word the
// rules make of it are both words (species and specie, years and year), and
// where a form could come from two lemmas (hoped: hope or hop), WordNet's
// tagged sense counts (cntlist.rev) decide.

#include "engine/Lemmatizer.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool plainWord(const std::string& w)
{
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '-' || c == '\'';
    }) && std::isalpha(static_cast<unsigned char>(w.front()));
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lowerCase(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> readLines(const fs::path& file)
{
    const auto text = platform::text::readTextFile(file);
    if (!text) throw std::runtime_error("cannot read " + file.string());
    return platform::text::splitLines(*text);
}

std::set<std::string> readIndex(const fs::path& file)
{
    std::set<std::string> words;
    for (const std::string& line : readLines(file)) {
        if (line.empty() || line.front() == ' ') continue; // licence header
        const std::string w = line.substr(0, line.find(' '));
        if (plainWord(w)) words.insert(w);
    }
    return words;
}

void write(const fs::path& file, const std::vector<std::string>& lines)
{
    const auto r = platform::files::writeFileAtomic(file, platform::text::joinLinesCrLf(lines));
    if (!r.ok) throw std::runtime_error(file.string() + ": " + r.error);
}

bool endsWith(const std::string& s, std::string_view end) { return std::string_view(s).ends_with(end); }

bool isVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// Ends in consonant, vowel, consonant (run, stop, big): the final letter may
// double before a suffix. Both spellings are generated; a wrong one never
// occurs in text, so it does no harm.
bool mayDouble(const std::string& w)
{
    const std::size_t n = w.size();
    if (n < 3) return false;
    const char last = w[n - 1];
    return !isVowel(last) && last != 'w' && last != 'x' && last != 'y' && std::isalpha(static_cast<unsigned char>(last)) &&
           isVowel(w[n - 2]) && !isVowel(w[n - 3]);
}

bool consonantY(const std::string& w) { return w.size() >= 2 && w.back() == 'y' && !isVowel(w[w.size() - 2]); }

// Parts of speech of WordNet's lists.
enum Pos { Noun, Verb, Adjective, Adverb };

struct Form {
    std::string text;
    Pos pos;
};

// Regular forms of a lemma: the plural of a noun; the third person, past and
// present participle of a verb; the comparative and superlative of an
// adjective; each with the part of speech it is a form of.
void regularForms(const std::string& w, bool noun, bool verb, bool compared, std::vector<Form>& out)
{
    const std::string stemY = w.substr(0, w.size() - 1); // without a final y or e
    const bool endsE = w.back() == 'e';
    Pos pos = Noun;
    const auto add = [&](const std::string& s) { out.push_back({s, pos}); };
    const auto withSuffix = [&](const std::string& suffix) { // suffix begins with a vowel
        if (consonantY(w) && suffix != "ing") add(stemY + "i" + suffix);
        else if (endsE && suffix[0] == 'e') add(w + suffix.substr(1));
        else if (endsE && suffix == "ing" && !endsWith(w, "ee") && !endsWith(w, "ye") && !endsWith(w, "oe"))
            add((endsWith(w, "ie") ? w.substr(0, w.size() - 2) + "y" : stemY) + suffix);
        else add(w + suffix);
        if (mayDouble(w)) add(w + w.back() + suffix);
    };
    const auto withS = [&] {
        if (endsWith(w, "s") || endsWith(w, "x") || endsWith(w, "z") || endsWith(w, "ch") || endsWith(w, "sh"))
            add(w + "es");
        else if (consonantY(w))
            add(stemY + "ies");
        else
            add(w + "s");
    };
    if (noun) {
        pos = Noun;
        withS();
    }
    if (verb) {
        pos = Verb;
        withS();
        withSuffix("ed");
        withSuffix("ing");
    }
    if (compared) {
        pos = Adjective;
        withSuffix("er");
        withSuffix("est");
    }
}

// WordNet's tagged sense counts (cntlist.rev) of nouns and verbs by lemma:
// how often each was met as itself in the tagged texts. Empty when the file
// is missing.
std::map<std::string, long> readCounts(const fs::path& file)
{
    std::map<std::string, long> counts;
    if (!fs::exists(file)) return counts;
    for (const std::string& line : readLines(file)) {
        const std::size_t percent = line.find('%');
        if (percent == std::string::npos || percent + 1 >= line.size()) continue;
        const char type = line[percent + 1];
        if (type != '1' && type != '2') continue; // nouns and verbs
        const std::size_t blank = line.rfind(' ');
        if (blank == std::string::npos) continue;
        counts[line.substr(0, percent)] += std::atol(line.c_str() + blank + 1);
    }
    return counts;
}

struct Lexicon {
    std::set<std::string> nouns, verbs, adjectives, adverbs;
    std::set<std::string> ownBase;         // exception lists give the word as its own base form
    std::map<std::string, long> counts;    // tagged uses as a noun or verb

    const std::set<std::string>& of(Pos pos) const
    {
        switch (pos) {
        case Noun: return nouns;
        case Verb: return verbs;
        case Adjective: return adjectives;
        case Adverb: return adverbs;
        }
        return nouns;
    }
    long count(const std::string& w) const
    {
        const auto it = counts.find(w);
        return it == counts.end() ? 0 : it->second;
    }
};

// Whether a word met `own` times as itself in WordNet's tagged texts, and
// whose shorter form was met `shorter` times, is clearly a word of its own:
// met a few times at least (single meetings say little) and twice as often.
bool clearlyOwnWord(long own, long shorter) { return own >= 3 && own >= 2 * shorter; }

// Whether a lemma that the rules change to `stem` should stay as it is.
bool keepAsBaseForm(const std::string& word, const std::string& stem, const Lexicon& lex)
{
    if (lex.ownBase.count(word)) return true; // "bed bed", "his his", "feed feed fee"
    const long own = lex.count(word);
    if (endsWith(word, "ing") || endsWith(word, "ed")) { // running -> run, morning stays, bed and seed are verbs
        if (lex.verbs.count(word) || !lex.verbs.count(stem)) return true;
        return clearlyOwnWord(own, lex.count(stem)); // evening is no form of "even"; meeting one of "meet"
    }
    if (endsWith(word, "er") || endsWith(word, "est") || endsWith(word, "men")) return true; // computer, later, omen
    if (endsWith(word, "s")) {
        if (!lex.nouns.count(stem) && !lex.verbs.count(stem)) return true; // news, economics
        // Both are words (species and specie, years and year): the word
        // stays when WordNet's tagged texts meet it as itself clearly more
        // often. Species and physics stay; years and glasses become year and glass.
        return clearlyOwnWord(own, lex.count(stem));
    }
    return false;
}

int run(const fs::path& wordnet, const fs::path& handRules, const fs::path& out)
{
    Lexicon lex;
    lex.nouns = readIndex(wordnet / "index.noun");
    lex.verbs = readIndex(wordnet / "index.verb");
    lex.adjectives = readIndex(wordnet / "index.adj");
    lex.adverbs = readIndex(wordnet / "index.adv");
    lex.counts = readCounts(wordnet / "cntlist.rev");
    const auto& nouns = lex.nouns;
    const auto& verbs = lex.verbs;
    const auto& adjectives = lex.adjectives;

    std::set<std::string> lemmas;
    for (const auto* set : {&lex.nouns, &lex.verbs, &lex.adjectives, &lex.adverbs}) lemmas.insert(set->begin(), set->end());
    std::vector<std::string> valid;
    std::set<std::string> validSet;
    for (const std::string& w : lemmas)
        if (w.size() >= 3 || (w.size() == 2 && verbs.count(w))) {
            valid.push_back(w);
            validSet.insert(w);
        }
    write(out / "English.val", valid);

    // The hand-written file, split by its section lines.
    std::vector<std::vector<std::string>> sections(1);
    std::vector<std::string> headers;
    for (const std::string& line : readLines(handRules)) {
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            headers.push_back(line);
            sections.emplace_back();
        } else {
            sections.back().push_back(line);
        }
    }
    if (headers.size() != 3) throw std::runtime_error(handRules.string() + ": three sections expected");

    std::vector<std::string> irregular = sections[1];
    std::set<std::string> seen;
    for (const std::string& line : irregular) seen.insert(line.substr(0, line.find('=')));
    std::map<std::string, std::set<std::string>> inflectionOf; // form -> the bases WordNet lists for it
    for (const char* exc : {"verb.exc", "noun.exc", "adj.exc", "adv.exc"}) {
        for (const std::string& line : readLines(wordnet / exc)) {
            std::istringstream in(line);
            std::string form, base;
            if (!(in >> form >> base) || !plainWord(form)) continue;
            std::set<std::string>& bases = inflectionOf[form];
            bases.insert(base);
            for (std::string other; in >> other;) bases.insert(other);
            if (bases.count(form)) lex.ownBase.insert(form);
            if (form == base || !plainWord(base)) continue; // listed first as its own base: kept
            if (seen.insert(form).second) irregular.push_back(form + "=" + upper(base));
        }
    }

    const auto lemFile = [&](const std::string& baseList, const std::string& validList) {
        std::vector<std::string> lines{headers[0]};
        lines.insert(lines.end(), irregular.begin(), irregular.end());
        lines.push_back(headers[1]);
        lines.insert(lines.end(), sections[2].begin(), sections[2].end());
        lines.push_back(headers[2]);
        lines.insert(lines.end(), sections[3].begin(), sections[3].end());
        lines.push_back("[Base forms]");
        if (!baseList.empty()) lines.push_back(baseList);
        lines.push_back("[Valid words]");
        lines.push_back(validList);
        return lines;
    };

    // A first lemmatiser without base forms shows where the rules go wrong:
    // a regular form of a lemma that they reduce to something else becomes an
    // irregular form (making -> MAKE, not the noun MAK); a lemma that they
    // would shorten wrongly becomes a base form (morning, computer).
    const fs::path probe = out / "English-probe.lem";
    write(probe, lemFile("", (out / "English.val").string()));
    std::vector<std::string> baseForms;
    {
        TLemmatizer lem(probe.string());
        fs::remove(probe);
        if (!lem.Usable) throw std::runtime_error("the generated rules cannot be loaded");
        std::map<std::string, std::set<std::string>> sources; // regular form -> its lemmas
        std::map<std::string, std::set<std::string>> ownWords; // forms that are words of their own -> lemmas
        std::vector<Form> forms;
        for (const std::string& w : lemmas) {
            // Letters and abbreviations (it, u, v, hi) are no valid words:
            // no form is made from them.
            if (w.find_first_of("-'") != std::string::npos || !validSet.count(w)) continue;
            forms.clear();
            regularForms(w, nouns.count(w) > 0, verbs.count(w) > 0, adjectives.count(w) > 0 && w.size() <= 7, forms);
            for (const Form& f : forms) {
                // A lemma of the form's own part of speech is that word, unless
                // WordNet lists it as an inflection of this one.
                const auto listed = inflectionOf.find(f.text);
                const bool inflection = listed != inflectionOf.end() && listed->second.count(w);
                if (!inflection && (lex.of(f.pos).count(f.text) || lex.ownBase.count(f.text))) {
                    ownWords[f.text].insert(w);
                    continue;
                }
                sources[f.text].insert(w);
            }
        }
        std::set<std::string> added;
        for (const auto& [form, from] : sources) {
            if (seen.count(form)) continue;
            const std::string stem = lowerCase(lem.stem(form));
            std::string lemma = *from.begin();
            if (from.size() > 1) {
                // The form of two lemmas (hoped: hope, or hop without its
                // doubled p): the one met more often, when one is.
                const auto more = [&](const std::string& a, const std::string& b) { return lex.count(a) < lex.count(b); };
                lemma = *std::max_element(from.begin(), from.end(), more);
                const long best = lex.count(lemma);
                if (best == 0 || std::count_if(from.begin(), from.end(), [&](const std::string& w) {
                                     return lex.count(w) == best;
                                 }) > 1)
                    continue; // no single answer
            }
            if (lemma == stem) continue; // the rules get it right
            irregular.push_back(form + "=" + upper(lemma));
            added.insert(form);
        }
        // A word of its own that the rules would make into a third word (fives:
        // not five, the game, and not fife) stays as it is.
        for (const auto& [form, from] : ownWords) {
            if (seen.count(form) || added.count(form)) continue;
            const std::string stem = lowerCase(lem.stem(form));
            if (lem.LastMatch != 100 && stem != form && !from.count(stem)) baseForms.push_back(form);
        }
        std::set<std::string> candidates = lemmas;
        candidates.insert(lex.ownBase.begin(), lex.ownBase.end()); // his, testes: not lemmas themselves
        for (const std::string& w : candidates) {
            if (added.count(w)) continue;
            const std::string stem = lem.stem(w);
            if (lem.LastMatch == 100 || stem == w || stem == upper(w)) continue;
            if (keepAsBaseForm(w, lowerCase(stem), lex) &&
                std::find(baseForms.begin(), baseForms.end(), w) == baseForms.end())
                baseForms.push_back(w);
        }
    }
    write(out / "English.base", baseForms);
    write(out / "English.lem", lemFile("English.base", "English.val"));
    std::cout << "English.lem: " << irregular.size() << " irregular forms, " << baseForms.size()
              << " base forms, " << valid.size() << " valid words\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: lexitrak-lemgen <wordnet folder> <rules file> <output folder>\n";
        return 2;
    }
    platform::ScopedScriptedPrompter prompts; // no message box in a build step
    try {
        const int rc = run(argv[1], argv[2], argv[3]);
        for (const auto& shown : prompts->shown) std::cerr << "lexitrak-lemgen: " << shown.text << "\n";
        return prompts->shown.empty() ? rc : 1;
    } catch (const std::exception& e) {
        std::cerr << "lexitrak-lemgen: " << e.what() << "\n";
        return 1;
    }
}
