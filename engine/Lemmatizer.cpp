/*
 * Builds a lemmatizer either from a rule file with its .lex exceptions and word lists, or around a
 * Snowball stemmer, and reduces words through it. load fills the exception map from the .lex file
 * first. It then reads the possibly scrambled rule file section by section into two suffix rule
 * sets and two word sets. openWordList collects the names it cannot find for the constructor's
 * single report. computeStem tries exceptions, base forms, then rule sets A and B; GetStem caches
 * its results and GetStemCase restores the word's letter case.
 */
#include "engine/Lemmatizer.h"

#include "engine/Options.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "foundation/Blanks.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"

#include <algorithm>

namespace fs = std::filesystem;
using foundation::kSpacesAndTabs;
using foundation::trimBlanks;

namespace {

constexpr int kRangeBase = 33; // "!"
constexpr int kRangeSize = 94; // "!" .. "~"
constexpr int kTabCode = 126;  // "~" stands for TAB
constexpr int kOffset = 11;

int shiftFor(int lineIndex, std::size_t position)
{
    return static_cast<int>((static_cast<std::size_t>(lineIndex) * 7 + position + kOffset) % kRangeSize);
}

std::size_t charCount(std::string_view s)
{
    std::size_t n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes, which is the number of characters.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// True when the last two characters of `s` are equal.
bool endsInDoubledLetter(std::string_view s)
{
    if (s.empty()) return false;
    std::size_t last = s.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(s[last]) & 0xC0) == 0x80) --last;
    const std::size_t len = s.size() - last;
    return last >= len && s.substr(last - len, len) == s.substr(last);
}

} // namespace

namespace engine {

std::string scrambleRuleLine(std::string_view line, int lineIndex)
{
    std::string out(line);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int v = static_cast<unsigned char>(out[i]);
        if (v == '\t') v = kTabCode;
        // Spaces, control characters and bytes of 127 and above are left alone, so UTF-8 sequences
        // pass through unchanged.
        if (v < kRangeBase || v >= kRangeBase + kRangeSize) continue;
        out[i] = static_cast<char>((v - kRangeBase + shiftFor(lineIndex, i)) % kRangeSize + kRangeBase);
    }
    return out;
}

std::string unscrambleRuleLine(std::string_view line, int lineIndex)
{
    std::string out(line);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int v = static_cast<unsigned char>(out[i]);
        if (v < kRangeBase || v >= kRangeBase + kRangeSize) continue;
        // Adding kRangeSize before the second modulo turns a negative remainder from the
        // subtraction into an index inside the range.
        const int plain =
            ((v - kRangeBase - shiftFor(lineIndex, i)) % kRangeSize + kRangeSize) % kRangeSize + kRangeBase;
        out[i] = plain == kTabCode ? '\t' : static_cast<char>(plain);
    }
    return out;
}

bool WordSet::open(const fs::path& file)
{
    const auto text = platform::text::readTextFile(file);
    if (!text) return false;
    for (const std::string& line : platform::text::splitLines(*text)) {
        std::string_view w = line;
        // The line is cut at the first '/' or tab, whichever comes first; with neither, npos keeps
        // the whole line.
        w = w.substr(0, std::min(w.find('/'), w.find('\t')));
        w = trimBlanks(w, kSpacesAndTabs);
        if (!w.empty()) add(w);
    }
    return true;
}

void WordSet::add(std::string_view word) { words_.insert(lowerCase(word)); }

bool WordSet::contains(std::string_view word) const
{
    // Lowers the word into the reused key_ buffer and looks it up as a string_view through the
    // transparent hash, so no new string is built per lookup. Because add lowers too, matching
    // ignores case.
    lowerCaseInto(word, key_);
    return words_.find(std::string_view(key_)) != words_.end();
}

} // namespace engine

using engine::lowerCase;
using engine::lowerCaseInto;
using engine::upperCase;

void TLemmatizer::RuleSet::add(Rule r)
{
    const int number = static_cast<int>(rules.size());
    if (r.suffix.empty()) {
        // An empty suffix fits any word, so it goes into all 256 buckets. Rules arrive in file
        // order, so every bucket lists its rule numbers ascending.
        for (auto& bucket : byLastByte) bucket.push_back(number);
    } else {
        byLastByte[static_cast<unsigned char>(r.suffix.back())].push_back(number);
    }
    rules.push_back(std::move(r));
}

TLemmatizer::TLemmatizer(const std::string& FileName, engine::Decisions& decisions)
{
    // Names come from option files and rule files: the file system is asked
    // only in its non-throwing forms (a name too long is a file not found).
    fs::path file(FileName);
    std::error_code ec;
    // A name not found as given is taken relative to the program folder, then its letter case is
    // matched to the file system.
    if (!fs::exists(file, ec)) file = platform::folders::programFolder() / file;
    file = platform::folders::resolveNoCase(file);
    if (!load(file)) {
        Usable = false;
        decisions.error("File " + FileName + " not found");
        return;
    }
    // openWordList has already marked the lemmatizer not Usable for each of these; here they are
    // only reported.
    if (!missingLists_.empty()) {
        // One message for all the word lists that could not be read.
        std::string names;
        for (const std::string& n : missingLists_) names += (names.empty() ? "" : ", ") + n;
        decisions.error((missingLists_.size() == 1 ? "File " : "Files ") + names + " not found");
    }
}

bool TLemmatizer::openWordList(const std::string& written, engine::WordSet& into)
{
    std::string name = written;
    // Backslashes become slashes, so names written with either separator resolve.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path program = platform::folders::programFolder();
    // Tried in this order, and the first regular file that opens wins; folder_ is the rule file's
    // folder, set by load.
    for (const fs::path& candidate : {fs::path(name), program / name, program / "Proof" / name, folder_ / name}) {
        const fs::path found = platform::folders::resolveNoCase(candidate);
        std::error_code ec;
        if (fs::is_regular_file(found, ec) && into.open(found)) return true;
    }
    // A long name is shown by its beginning; each name once.
    std::string shown = std::string(engine::LeftChars(written, 80));
    // Names cut at 80 characters get "...", and a name already listed is not added again.
    if (shown.size() < written.size()) shown += "...";
    if (std::find(missingLists_.begin(), missingLists_.end(), shown) == missingLists_.end())
        missingLists_.push_back(std::move(shown));
    Usable = false;
    return false;
}

bool TLemmatizer::load(const fs::path& ruleFile)
{
    folder_ = ruleFile.parent_path();
    const auto text = platform::text::readTextFile(ruleFile);
    if (!text) return false;

    fs::path lex = ruleFile;
    lex.replace_extension(".lex");
    lex = platform::folders::resolveNoCase(lex);
    // The .lex file is read before section 1, and emplace never replaces a key, so its entries win
    // over the rule file's irregular forms. Lines without '=' are skipped.
    if (const auto lexText = platform::text::readTextFile(lex)) {
        for (const std::string& line : platform::text::splitLines(*lexText)) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            exceptions_.emplace(lowerCase(std::string_view(line).substr(0, eq)),
                                std::string(engine::LeftChars(std::string_view(line).substr(eq + 1), 255)));
        }
    }

    std::vector<std::string> lines = platform::text::splitLines(*text);
    const auto firstLine = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return !trimBlanks(l, kSpacesAndTabs).empty(); });
    // Only the first non-blank line decides; an empty or all-blank file counts as plain.
    const bool scrambled = firstLine != lines.end() && trimBlanks(*firstLine, kSpacesAndTabs).front() != '[';
    // Each line is unscrambled with its index in the whole file, blank lines included.
    if (scrambled)
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = engine::unscrambleRuleLine(lines[i], static_cast<int>(i));

    int section = 0;
    for (const std::string& raw : lines) {
        const std::string_view line = trimBlanks(raw, kSpacesAndTabs);
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Section numbers come only from counting header lines; a header's text is ignored.
            ++section;
            continue;
        }
        const std::size_t eq = line.find('=');
        // Called only when '=' was found: the text after the first '=' is cut to 255 characters.
        const auto value = [&] { return std::string(engine::LeftChars(line.substr(eq + 1), 255)); };
        switch (section) {
        case 1:
            if (eq != std::string_view::npos) exceptions_.emplace(lowerCase(line.substr(0, eq)), value());
            break;
        case 2:
        case 3:
            if (eq != std::string_view::npos)
                (section == 2 ? rulesA_ : rulesB_).add({lowerCase(line.substr(0, eq)), value()});
            break;
        case 4:
            // Every named list adds to the same set. One list found sets the flag, while a missing
            // one is recorded in missingLists_.
            if (openWordList(std::string(line), baseForms_)) HasBaseForms = true;
            break;
        case 5:
            if (openWordList(std::string(line), validation_)) HasValidation = true;
            break;
        default: break; // before the first section, or a sixth and later
        }
    }
    return true;
}

void TLemmatizer::applyRules(const RuleSet& set, std::string& stem) const
{
    std::string w;
    // Matching works on a lower-cased copy, and only rules in the bucket of its last byte are
    // tried.
    lowerCaseInto(stem, w);
    if (!w.empty()) {
        for (const int number : set.byLastByte[static_cast<unsigned char>(w.back())]) {
            // LastMatch is set before the suffix test and becomes -1 after the loop when no rule
            // gave a result.
            LastMatch = number + 1;
            const Rule& rule = set.rules[number];
            if (!std::string_view(w).ends_with(rule.suffix)) continue;
            candidate_.assign(w, 0, w.size() - rule.suffix.size());
            candidate_ += rule.replacement;
            if (candidate_.empty()) continue; // a rule never empties a word
            // Without a validation list the first matching rule wins; with one, a result not
            // listed passes on to the next rule.
            if (!HasValidation || validation_.contains(candidate_)) {
                stem = upperCase(candidate_);
                return;
            }
            // For example, "running" with rule "ing=" gives "runn". If that is not valid, the
            // first three characters of the incoming stem, "run", are tried.
            if (endsInDoubledLetter(candidate_)) { // retry without the doubled letter
                const std::string_view shorter = engine::LeftChars(stem, charCount(candidate_) - 1);
                if (validation_.contains(shorter)) {
                    stem = upperCase(shorter);
                    return;
                }
            }
        }
    }
    LastMatch = -1;
}

std::unique_ptr<TLemmatizer> TLemmatizer::snowball(const std::string& algorithm, const fs::path& baseForms,
                                                   engine::Decisions& decisions)
{
    // The default constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TLemmatizer> lemmatizer(new TLemmatizer());
    lemmatizer->snowball_.emplace(algorithm);
    if (!lemmatizer->snowball_->usable()) {
        lemmatizer->Usable = false;
        decisions.error("No Snowball stemmer for " + algorithm);
        // The unusable lemmatizer is still returned; makeLemmatizer checks Usable.
        return lemmatizer;
    }
    std::error_code ec;
    // A missing or unreadable base-forms file only leaves HasBaseForms false, with no report.
    if (!baseForms.empty() && fs::is_regular_file(baseForms, ec) && lemmatizer->baseForms_.open(baseForms))
        lemmatizer->HasBaseForms = true;
    return lemmatizer;
}

void TLemmatizer::computeStem(std::string_view word, std::string& stem) const
{
    // The stem starts as the word itself, which is what each early return hands back.
    stem.assign(word);
    LastMatch = 0;
    if (!Usable) return;
    if (snowball_) {
        // Base forms are checked before stemming and leave the word as written.
        if (HasBaseForms && baseForms_.contains(word)) return;
        lowerCaseInto(word, lower_);
        stem = upperCase(snowball_->stem(lower_));
        LastMatch = 1;
        return;
    }
    lowerCaseInto(word, lower_);
    if (const auto it = exceptions_.find(std::string_view(lower_)); it != exceptions_.end()) {
        // An exception's lemma is returned as stored, not upper-cased.
        stem = it->second;
        LastMatch = 100;
        return;
    }
    if (HasBaseForms && baseForms_.contains(word)) return;
    // Set B works on A's output, because applyRules edits stem in place. If A matched nothing, B
    // sees the word unchanged, and when B has rules, LastMatch ends as B's outcome.
    if (!rulesA_.empty()) applyRules(rulesA_, stem);
    if (!rulesB_.empty()) applyRules(rulesB_, stem);
}

void TLemmatizer::GetStem(std::string_view Word, std::string& Stem) const
{
    // The key is the word exactly as written, so differently cased forms are cached apart; a hit
    // also restores LastMatch.
    if (const auto it = cache_.find(Word); it != cache_.end()) {
        Stem = it->second.stem;
        LastMatch = it->second.lastMatch;
        return;
    }
    computeStem(Word, Stem);
    // The whole cache is dropped at 200000 entries to bound its size.
    if (cache_.size() >= 200000) cache_.clear();
    cache_.emplace(std::string(Word), CachedStem{Stem, LastMatch});
}

void TLemmatizer::GetStemCase(std::string_view Word, std::string& Stem) const
{
    // An all-capitals word gets GetStem's result unchanged, including an exception's lemma as
    // written.
    if (upperCase(Word) == Word) {
        GetStem(Word, Stem);
        return;
    }
    std::string s;
    GetStem(Word, s);
    // The stem is lowered, and its first character raised when upper-casing leaves the word's
    // first character unchanged: "Running" with stem "RUN" gives "run", then "Run".
    Stem = lowerCase(s);
    char32_t first = 0;
    const std::size_t len = Word.empty() ? 0 : engine::decodeUtf8(Word, 0, first);
    if (len > 0 && upperCase(Word.substr(0, len)) == Word.substr(0, len)) {
        char32_t stemFirst = 0;
        const std::size_t stemLen = Stem.empty() ? 0 : engine::decodeUtf8(Stem, 0, stemFirst);
        Stem = upperCase(std::string_view(Stem).substr(0, stemLen)) + Stem.substr(stemLen);
    }
}

std::string TLemmatizer::stem(std::string_view word) const
{
    std::string s;
    GetStem(word, s);
    return s;
}

std::unique_ptr<TLemmatizer> engine::makeLemmatizer(const Options& options, engine::Decisions& decisions)
{
    if (!options.StemmingActive) return nullptr;
    const std::string choice = options.StemmingList.text();
    if (const std::string algorithm = SnowballStemmer::algorithmOfChoice(choice); !algorithm.empty()) {
        // The language is the choice's text before " (", used to find its exclusion list in Dict
        // regardless of letter case.
        const std::string language = choice.substr(0, choice.find(" ("));
        const fs::path dict = platform::folders::programFolder() / "Dict";
        const auto stopWords = platform::folders::findNoCase(dict, language + ".exc");
        // No exclusion file gives an empty path, which snowball treats as no base forms.
        auto lemmatizer = TLemmatizer::snowball(algorithm, stopWords.value_or(fs::path()), decisions);
        if (!lemmatizer->Usable) return nullptr;
        return lemmatizer;
    }
    // Any other choice names a rule file in the Proof folder.
    const fs::path rules = platform::folders::programFolder() / "Proof" / (options.StemmingList.text() + ".lem");
    auto lemmatizer = std::make_unique<TLemmatizer>(rules.string(), decisions);
    if (!lemmatizer->Usable) return nullptr;
    return lemmatizer;
}

std::vector<std::string> engine::stemmingChoices(const fs::path& programFolder)
{
    std::vector<std::string> choices = listFileNames(programFolder / "Proof" / "*.lem");
    // English first, the program's own language, so that it is the first choice where no rule file is.
    std::vector<std::string> algorithms = SnowballStemmer::algorithms();
    // stable_partition moves "english" to the front and keeps the others in their order.
    std::stable_partition(algorithms.begin(), algorithms.end(), [](const std::string& a) { return a == "english"; });
    for (const std::string& algorithm : algorithms)
        if (algorithm != "porter") // the older English stemmer; "English (Snowball)" is its successor
            choices.push_back(SnowballStemmer::choiceName(algorithm));
    return choices;
}
