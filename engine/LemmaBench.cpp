/*
 * Runs the lemmatisation test bench. Each line is split into runs of letters, and each run is
 * replaced by the lemmatizer's case-keeping stem. The byte ranges of replaced words are recorded
 * against the rebuilt line. Words and word=lemma pairs are tallied in an ordered map, so the rows
 * built from it come out sorted. LemmaBenchRateText formats the timing for the status text, and
 * FindException searches exception lines.
 */
#include "engine/LemmaBench.h"

#include "engine/Lemmatizer.h"
#include "engine/WordScan.h"
#include "foundation/Utf8.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <map>

namespace engine {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::size_t characters(std::string_view s)
{
    std::size_t n = 0;
    // Steps by UTF-8 sequence length, so a multi-byte character counts once.
    for (std::size_t i = 0; i < s.size(); i += foundation::utf8SequenceLength(s, i)) ++n;
    return n;
}

std::string backwards(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = foundation::utf8SequenceLength(s, i);
        // Each whole character is put in front of the others, so the order is reversed without
        // splitting multi-byte sequences.
        out.insert(0, s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

LemmaBenchResult LemmatiseLines(const std::vector<std::string>& lines, const TLemmatizer& lemmatizer,
                                const std::function<double()>& clock,
                                const std::function<bool(std::size_t, std::size_t)>& progress)
{
    LemmaBenchResult r;
    const double start = clock ? clock() : 0;
    std::map<std::string, int> counts;
    std::string stem;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        std::string out;
        std::string word;
        // Closes the pending run of letters. A word counts as changed only when its stem differs
        // in more than letter case. Its range starts at the output's byte length before the stem
        // is appended.
        const auto finishWord = [&] {
            if (word.empty()) return;
            lemmatizer.GetStemCase(word, stem);
            ++r.words;
            if (!sameIgnoringCase(stem, word)) {
                ++counts[word + "=" + stem];
                r.changed.push_back({l, out.size(), stem.size()});
                out += stem;
            } else {
                ++counts[word];
                out += word;
            }
            word.clear();
        };
        for (std::size_t i = 0; i < line.size();) {
            std::size_t n = 1;
            // n, starting at 1, gives how many bytes to take. Any other character is copied
            // through unchanged and ends the current word.
            if (letterAt(line, i, n)) {
                word.append(line, i, n);
            } else {
                finishWord();
                out.append(line, i, n);
            }
            i += n;
        }
        finishWord();
        r.lines.push_back(std::move(out));
        // The line is kept before the stop check, so a stopped run still lists every line it
        // finished.
        if (progress && progress(l + 1, lines.size())) {
            r.stopped = true;
            break;
        }
    }
    // Timing ends here, so building the rows is not counted.
    r.seconds = clock ? clock() - start : 0;
    for (const auto& [text, count] : counts) {
        LemmaBenchRow row;
        const std::size_t eq = text.find('=');
        row.original = text.substr(0, eq);
        if (eq != std::string::npos) row.substituted = text.substr(eq + 1);
        row.length = characters(row.original);
        row.freq = count;
        row.inverted = backwards(row.original);
        r.rows.push_back(std::move(row));
    }
    return r;
}

std::string LemmaBenchRateText(long words, double seconds, char group)
{
    // A run too short for the clock to see has no rate.
    if (words > 1000 && seconds > 0) {
        // Words per minute, rounded: 1500 words in 30 seconds gives 3000.
        const auto rate = static_cast<long long>(std::nearbyint(static_cast<double>(words) / seconds * 60.0));
        std::string digits = std::to_string(rate);
        // Separators go in from the right every three digits: "1234567" gets one at 4, then at 1,
        // giving "1,234,567".
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<std::size_t>(i), 1, group);
        return digits + " words per minute";
    }
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.2f", seconds);
    return std::to_string(words) + " in " + secondsText;
}

int FindException(const std::vector<std::string>& lines, const std::string& word)
{
    // The trailing '=' keeps "run" from matching a "running=..." line. The comparison keeps letter
    // case, and the first match wins.
    const std::string key = word + "=";
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with(key)) return static_cast<int>(i);
    return -1;
}

} // namespace engine
