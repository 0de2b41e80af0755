/*
 * Builds synthetic text corpora for the counting benchmarks. WordModel reads the fortune files
 * found on the system, counts each word and each word-to-next-word pair, and adds the system word
 * list as a rare tail; text() then writes sentences by a weighted random walk over those counts.
 * makeCorpus writes a DBF table of such texts, optionally transliterated into another script,
 * together with a category dictionary and an exclusion list drawn from the model's frequency
 * ranks. All randomness comes from one 64-bit state passed by reference, so the same seed gives
 * the same corpus.
 */
#include "Corpus.h"

#include "platform/DbfTable.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

namespace countbench {
namespace fs = std::filesystem;

namespace {

// Adds a fixed step to the state and mixes the result with shifts and multiplies; callers share
// the state by reference so that successive draws differ.
std::uint64_t next(std::uint64_t& s)
{
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales them by 2^-53, giving a double in [0, 1).
double uniform(std::uint64_t& s) { return static_cast<double>(next(s) >> 11) * (1.0 / 9007199254740992.0); }

// Inclusive at both ends: between(s, 2, 6) takes next % 5 and adds 2, giving 2 to 6; needs hi >=
// lo.
int between(std::uint64_t& s, int lo, int hi)
{
    return lo + static_cast<int>(next(s) % static_cast<std::uint64_t>(hi - lo + 1));
}

// The words of a text: runs of ASCII letters and inner apostrophes, lower-cased.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> out;
    std::string w;
    // The loop runs one past the end with a sentinel space, so a word at the very end of the text
    // is still flushed.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        // An apostrophe counts only after a letter, and trailing ones are stripped when the word
        // ends: "'tis" gives "tis", "dogs'" gives "dogs" and "don't" stays whole. Bytes above 127
        // split words.
        if (std::isalpha(static_cast<unsigned char>(c)) || (c == '\'' && !w.empty())) {
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!w.empty()) {
            while (!w.empty() && w.back() == '\'') w.pop_back();
            if (!w.empty()) out.push_back(w);
            w.clear();
        }
    }
    return out;
}

} // namespace

WordModel::WordModel()
{
    // Ids are given in first-seen order; words_, counts and pairs grow together so that one id
    // indexes all three.
    std::unordered_map<std::string, std::uint32_t> ids;
    std::vector<double> counts;
    std::vector<std::map<std::uint32_t, std::uint32_t>> pairs;
    const auto id = [&](const std::string& w) {
        const auto [it, added] = ids.emplace(w, static_cast<std::uint32_t>(words_.size()));
        if (added) {
            words_.push_back(w);
            counts.push_back(0);
            pairs.emplace_back();
        }
        return it->second;
    };

    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overload means a missing folder leaves files empty instead of throwing; the
    // model then holds only the word-list tail.
    for (fs::directory_iterator it("/usr/share/games/fortunes", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".u8") files.push_back(it->path());
    // Sorting fixes the reading order, and with it the word ids and pair counts, whatever order
    // the directory lists.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        const auto text = platform::text::readTextFile(f);
        if (!text) continue;
        // Reset for each file so that no pair spans two files.
        std::uint32_t previous = UINT32_MAX;
        for (const std::string& w : wordsOf(*text)) {
            const std::uint32_t k = id(w);
            counts[k] += 1;
            if (previous != UINT32_MAX) ++pairs[previous][k];
            previous = k;
        }
    }
    std::vector<std::uint32_t> order(words_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // A stable sort keeps first-seen order among equal counts. frequent_ is built here, before the
    // tail is added, so tail words never appear in it.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return counts[a] > counts[b]; });
    for (const std::uint32_t i : order) frequent_.push_back(words_[i]);

    // The rare tail: every word of the system word list, as if met once in
    // three fortune files.
    std::ifstream list("/usr/share/dict/american-english");
    // Tail words weigh 1/3 each, so pick() draws them rarely, and they have no followers. A line
    // containing a non-ASCII letter splits into several words and is dropped by the size check.
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line.find('\'') != std::string::npos) continue;
        const auto w = wordsOf(platform::text::toUtf8(line, "cp1252"));
        if (w.size() == 1 && !ids.count(w[0])) counts[id(w[0])] += 1.0 / 3;
    }

    double total = 0;
    // Running totals: counts 3, 1 and 1/3 give 3, 4 and 4.333.
    for (const double c : counts) cumulative_.push_back(total += c);
    next_.resize(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::uint32_t run = 0;
        for (const auto& [k, n] : pairs[i]) {
            next_[i].words.push_back(k);
            next_[i].cumulative.push_back(run += n);
        }
    }
}

std::size_t WordModel::pick(std::uint64_t& rng) const
{
    const double x = uniform(rng) * cumulative_.back();
    // upper_bound finds the first total above x, so word i is drawn with weight counts[i]: with
    // totals 3, 4, 4.333, x = 3.5 picks index 1.
    return static_cast<std::size_t>(std::upper_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin());
}

std::size_t WordModel::follow(std::size_t word, std::uint64_t& rng) const
{
    const Next& n = next_[word];
    // For a quarter of the draws, or when the word has no recorded follower (a file's last word or
    // a tail word), the walk restarts from the overall frequencies.
    if (n.words.empty() || uniform(rng) < 0.25) return pick(rng);
    // The same weighted draw in integers over the follower counts; it is reached only with at
    // least one follower, so the modulus is at least 1.
    const auto x = static_cast<std::uint32_t>(next(rng) % n.cumulative.back());
    return n.words[static_cast<std::size_t>(std::upper_bound(n.cumulative.begin(), n.cumulative.end(), x) -
                                            n.cumulative.begin())];
}

std::string WordModel::text(std::size_t bytes, std::uint64_t& rng) const
{
    std::string out;
    // The chain carries across sentences and paragraphs.
    std::size_t word = pick(rng);
    // The outer check decides paragraphs and the inner one decides sentences, so the text can
    // exceed bytes by one sentence plus its ending and the CRLF.
    while (out.size() < bytes) {
        const int sentences = between(rng, 2, 6);
        for (int s = 0; s < sentences && out.size() < bytes; ++s) {
            const int length = between(rng, 4, 24);
            for (int k = 0; k < length; ++k) {
                std::string w = words_[word];
                // Capitalises the sentence's first letter; words_ holds no empty strings, because
                // wordsOf drops them.
                if (k == 0) w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
                out += w;
                if (k + 1 < length) out += uniform(rng) < 0.08 ? ", " : " ";
                word = follow(word, rng);
            }
            const double end = uniform(rng);
            out += end < 0.85 ? ". " : end < 0.93 ? "? " : "! ";
        }
        out += "\r\n";
    }
    return out;
}

// Returns up to count "first second" pairs met at least three times, most frequent first. First
// words ranked below skip are passed over, and so are tail words, which have no rank.
std::vector<std::string> WordModel::pairs(std::size_t count, std::size_t skip) const
{
    std::unordered_map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < frequent_.size(); ++i) rank.emplace(frequent_[i], i);
    struct Pair {
        std::uint32_t n;
        std::string text;
    };
    std::vector<Pair> all;
    for (std::size_t i = 0; i < next_.size(); ++i) {
        if (rank.count(words_[i]) == 0 || rank[words_[i]] < skip) continue;
        const Next& n = next_[i];
        for (std::size_t k = 0; k < n.words.size(); ++k) {
            // The cumulative counts are turned back into the count of each single follower.
            const std::uint32_t times = n.cumulative[k] - (k ? n.cumulative[k - 1] : 0);
            if (times >= 3) all.push_back({times, words_[i] + " " + words_[n.words[k]]});
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Pair& a, const Pair& b) { return a.n > b.n; });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < all.size() && out.size() < count; ++i) out.push_back(all[i].text);
    return out;
}

// On an unknown name, script is left unchanged.
bool scriptNamed(const std::string& name, Script& script)
{
    static const std::map<std::string, Script> names = {{"english", Script::English},
                                                        {"accented", Script::Accented},
                                                        {"cyrillic", Script::Cyrillic},
                                                        {"greek", Script::Greek}};
    const auto it = names.find(name);
    if (it == names.end()) return false;
    script = it->second;
    return true;
}

std::string transliterate(const std::string& english, Script script)
{
    if (script == Script::English) return english;
    // The lower-case letter for a to z; the upper case is 0x20 below it but
    // for the two Greek letters with a tonos.
    static const char32_t cyrillic[26] = {0x430, 0x431, 0x446, 0x434, 0x435, 0x444, 0x433, 0x445, 0x438,
                                          0x439, 0x43A, 0x43B, 0x43C, 0x43D, 0x43E, 0x43F, 0x44F, 0x440,
                                          0x441, 0x442, 0x443, 0x432, 0x448, 0x436, 0x44B, 0x437};
    static const char32_t greek[26] = {0x3B1, 0x3B2, 0x3C8, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                       0x3BE, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                       0x3C3, 0x3C4, 0x3C5, 0x3C9, 0x3AC, 0x3C7, 0x3B6, 0x3AD};
    std::string out;
    out.reserve(english.size() * 2);
    for (const char c : english) {
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        // Anything other than an ASCII letter, including bytes that are already UTF-8, is copied
        // unchanged.
        if (!lower && !upper) {
            out += c;
            continue;
        }
        const int k = lower ? c - 'a' : c - 'A';
        char32_t cp = 0;
        // Only the five vowels are replaced, each by its acute form; the upper case is 0x20 below
        // the lower.
        if (script == Script::Accented) {
            static const std::string vowels = "aeiou";
            static const char32_t accented[5] = {0xE1, 0xE9, 0xED, 0xF3, 0xFA};
            const std::size_t v = vowels.find(static_cast<char>('a' + k));
            if (v == std::string::npos) {
                out += c;
                continue;
            }
            cp = accented[v] - (upper ? 0x20 : 0);
        } else {
            cp = (script == Script::Cyrillic ? cyrillic : greek)[k];
            if (upper) cp = cp == 0x3AC ? 0x386 : cp == 0x3AD ? 0x388 : cp - 0x20;
        }
        platform::utf8::append(out, cp);
    }
    return out;
}

Corpus makeCorpus(const WordModel& model, const fs::path& folder, int cases, std::size_t bytesPerCase,
                  std::uint64_t seed, const fs::path& defaultExclusion, Script script)
{
    fs::create_directories(folder);
    Corpus c;
    c.table = folder / "BENCH.DBF";
    c.dictionary = folder / "BENCH.CAT";
    c.exclusion = folder / "BENCH.EXC";
    std::uint64_t rng = seed;

    // Cyrillic and Greek output needs a UTF-8 table; English and the accented Latin vowels are
    // stored as cp1252.
    const bool utf8 = script == Script::Cyrillic || script == Script::Greek;
    platform::DbfTable::create(c.table, {{"ID", 'N', 8, 0}, {"GROUP", 'C', 1, 0}, {"TEXT", 'M', 10, 0}},
                               platform::DbfFormat::Auto, utf8 ? platform::dbf::kUtf8 : "cp1252");
    {
        platform::DbfTable t;
        t.open(c.table);
        for (int i = 1; i <= cases; ++i) {
            // The English length is drawn from 1 to 2*bytesPerCase-1, averaging bytesPerCase (1000
            // gives 1 to 1999). text() overshoots this, and transliteration can lengthen it
            // further; textBytes counts the final bytes.
            const std::string text = transliterate(
                model.text(static_cast<std::size_t>(between(rng, 1, 2 * static_cast<int>(bytesPerCase) - 1)), rng),
                script);
            c.textBytes += text.size();
            // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx).
            c.textCharacters += static_cast<std::uint64_t>(
                std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
            t.append();
            t.setNumber("ID", i);
            // Groups cycle through A to E by i % 5, so case 1 is B and case 5 is A.
            t.setText("GROUP", std::string(1, static_cast<char>('A' + i % 5)));
            t.setText("TEXT", text);
            t.post();
        }
    }

    // The dictionary: 350 words of middling frequency, 100 patterns (most by
    // a word's beginning, some with "?", ten by ending) and 50 phrases, dealt
    // round 25 categories.
    const std::vector<std::string>& f = model.frequent();
    const auto upper = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return std::toupper(ch); });
        return s;
    };
    std::set<std::string> taken;
    std::vector<std::string> entries;
    // Walks the frequency ranks from `from`, transliterating each candidate. Empty results (words
    // too short) and duplicates are skipped, so it stops after `wanted` entries or at the end of
    // the list.
    const auto take = [&](std::size_t wanted, std::size_t from, auto entryOf) {
        for (std::size_t i = from, got = 0; got < wanted && i < f.size(); ++i) {
            const std::string e = transliterate(entryOf(upper(f[i])), script);
            if (!e.empty() && taken.insert(e).second) {
                entries.push_back(e);
                ++got;
            }
        }
    };
    take(350, 200, [](const std::string& w) { return w.size() > 3 ? w : std::string(); });
    // Prefix patterns: the first five letters and "*", for words longer than six letters.
    take(70, 600, [](const std::string& w) { return w.size() > 6 ? w.substr(0, 5) + "*" : std::string(); });
    // The second letter becomes "?": "SUMMER" gives "S?MMER".
    take(20, 900,
         [](const std::string& w) { return w.size() > 4 ? w.substr(0, 1) + "?" + w.substr(2) : std::string(); });
    for (const char* ending :
         {"*NESS", "*MENT", "*ATION", "*FULLY", "*IZE", "*ISM", "*IST", "*OLOGY", "*ABLE", "*SHIP"})
        entries.push_back(transliterate(ending, script));
    // A phrase's words are joined by "_".
    for (std::string p : model.pairs(50, 150)) {
        std::replace(p.begin(), p.end(), ' ', '_');
        entries.push_back(transliterate(upper(p), script));
    }
    std::vector<std::string> lines;
    for (int category = 0; category < 25; ++category) {
        lines.push_back("TOPIC" + std::to_string(category + 1));
        // Entries are dealt round robin: entry i goes to category i % 25 with weight 1 + i % 3.
        for (std::size_t i = static_cast<std::size_t>(category); i < entries.size(); i += 25)
            lines.push_back("\t" + entries[i] + " (" + std::to_string(1 + i % 3) + ")");
    }
    platform::files::writeFileAtomic(c.dictionary, platform::text::joinLinesCrLf(lines));

    std::error_code ec;
    // English copies the given exclusion file as it is; other scripts transliterate its lines. If
    // that file cannot be read or is empty, the 150 most frequent model words are used, sorted.
    if (fs::is_regular_file(defaultExclusion, ec) && script == Script::English) {
        fs::copy_file(defaultExclusion, c.exclusion, fs::copy_options::overwrite_existing);
    } else if (const auto stopText = platform::text::readTextFile(defaultExclusion); stopText && !stopText->empty()) {
        std::vector<std::string> stop = platform::text::splitLines(*stopText);
        for (std::string& w : stop) w = transliterate(w, script);
        platform::files::writeFileAtomic(c.exclusion, platform::text::joinLinesCrLf(stop));
    } else {
        std::vector<std::string> stop;
        for (std::size_t i = 0; i < 150 && i < f.size(); ++i) stop.push_back(transliterate(upper(f[i]), script));
        std::sort(stop.begin(), stop.end());
        platform::files::writeFileAtomic(c.exclusion, platform::text::joinLinesCrLf(stop));
    }
    return c;
}

} // namespace countbench
