// Generates the English lemmatiser rules from WordNet's lists.
//
//   lexitrak-lemgen <wordnet folder> <hand-written rules> <output folder>
//
// Writes into the output folder:
//   English.val   valid words: WordNet's single-word lemmas (three letters or
//                 more, and the two-letter verbs such as "go" and "do");
//   English.base  lemmas that the suffix rules would wrongly shorten (news,
//                 morning, computer): they are left as they are;
//   English.lem   the hand-written irregular forms, then WordNet's (verb, noun,
//                 adjective, adverb exceptions, first base form of each), then
//                 the regular forms of WordNet's lemmas that the suffix rules
//                 would get wrong, the hand-written rule sets, and the names of
//                 the two lists.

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

// Regular forms of a lemma: plural or third person, past, present participle,
// comparative and superlative, as asked.
void regularForms(const std::string& w, bool plural, bool verbal, bool compared, std::vector<std::string>& out)
{
    const std::string stemY = w.substr(0, w.size() - 1); // without a final y or e
    const bool endsE = w.back() == 'e';
    const auto add = [&](const std::string& s) { out.push_back(s); };
    const auto withSuffix = [&](const std::string& suffix) { // suffix begins with a vowel
        if (consonantY(w) && suffix != "ing") add(stemY + "i" + suffix);
        else if (endsE && suffix[0] == 'e') add(w + suffix.substr(1));
        else if (endsE && suffix == "ing" && !endsWith(w, "ee") && !endsWith(w, "ye") && !endsWith(w, "oe"))
            add((endsWith(w, "ie") ? w.substr(0, w.size() - 2) + "y" : stemY) + suffix);
        else add(w + suffix);
        if (mayDouble(w)) add(w + w.back() + suffix);
    };
    if (plural || verbal) {
        if (endsWith(w, "s") || endsWith(w, "x") || endsWith(w, "z") || endsWith(w, "ch") || endsWith(w, "sh"))
            add(w + "es");
        else if (consonantY(w))
            add(stemY + "ies");
        else
            add(w + "s");
    }
    if (verbal) {
        withSuffix("ed");
        withSuffix("ing");
    }
    if (compared) {
        withSuffix("er");
        withSuffix("est");
    }
}

// Whether a lemma that the rules change to `stem` should stay as it is.
bool keepAsBaseForm(const std::string& word, const std::string& stem, const std::set<std::string>& nouns,
                    const std::set<std::string>& verbs)
{
    if (endsWith(word, "ing") || endsWith(word, "ed")) return !verbs.count(stem); // running -> run, morning stays
    if (endsWith(word, "er") || endsWith(word, "est") || endsWith(word, "men")) return true; // computer, later, omen
    if (endsWith(word, "s")) return !nouns.count(stem) && !verbs.count(stem); // glasses -> glass, news stays
    return false;
}

int run(const fs::path& wordnet, const fs::path& handRules, const fs::path& out)
{
    const auto nouns = readIndex(wordnet / "index.noun");
    const auto verbs = readIndex(wordnet / "index.verb");
    const auto adjectives = readIndex(wordnet / "index.adj");
    const auto adverbs = readIndex(wordnet / "index.adv");

    std::set<std::string> lemmas;
    for (const auto* set : {&nouns, &verbs, &adjectives, &adverbs}) lemmas.insert(set->begin(), set->end());
    std::vector<std::string> valid;
    for (const std::string& w : lemmas)
        if (w.size() >= 3 || (w.size() == 2 && verbs.count(w))) valid.push_back(w);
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
    for (const char* exc : {"verb.exc", "noun.exc", "adj.exc", "adv.exc"}) {
        for (const std::string& line : readLines(wordnet / exc)) {
            std::istringstream in(line);
            std::string form, base;
            if (!(in >> form >> base) || form == base || !plainWord(form) || !plainWord(base)) continue;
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
        std::vector<std::string> forms;
        for (const std::string& w : lemmas) {
            if (w.find_first_of("-'") != std::string::npos) continue;
            forms.clear();
            regularForms(w, nouns.count(w) > 0, verbs.count(w) > 0, adjectives.count(w) > 0 && w.size() <= 7, forms);
            for (const std::string& f : forms) sources[f].insert(w);
        }
        std::set<std::string> added;
        for (const auto& [form, from] : sources) {
            if (seen.count(form)) continue;
            const std::string stem = lowerCase(lem.stem(form));
            if (from.count(stem) || from.size() != 1) continue; // right, or no single answer
            irregular.push_back(form + "=" + upper(*from.begin()));
            added.insert(form);
        }
        for (const std::string& w : lemmas) {
            if (added.count(w)) continue;
            const std::string stem = lem.stem(w);
            if (lem.LastMatch == 100 || stem == w || stem == upper(w)) continue;
            if (keepAsBaseForm(w, lowerCase(stem), nouns, verbs)) baseForms.push_back(w);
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
