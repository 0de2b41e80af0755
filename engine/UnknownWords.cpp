/*
 * Counts the words of texts, picks out those a caller-supplied speller rejects, and replaces whole
 * words in plain text, in rich text and in a data table's memo and blob fields. CountTextWords
 * fills a word-to-count map that UnknownWords filters and ranks. ReplaceWholeWords and
 * ReplaceWholeWordsInRtf each rebuild a string in one pass and return how many words they
 * replaced; they leave the string untouched when they replace nothing. ApplyReplacements walks the
 * table record by record, picks one of the two replacers per field by whether its content looks
 * like rich text, and writes back only changed records.
 */
#include "engine/UnknownWords.h"

#include "engine/WordScan.h"
#include "platform/DbfTable.h"
#include "platform/RtfReader.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Chars.h"

#include <QString>

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

// Lower-cases through QString so that letters beyond ASCII are folded too; the result is UTF-8
// again.
std::string lower(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toLower().toStdString();
}

// A character that belongs to a whole word: a letter, a digit or "_".
bool wordCharAt(std::string_view s, std::size_t i, std::size_t& n)
{
    // Digits and "_" count as word characters for replacing, unlike in CountTextWords, so "x_1" is
    // one whole word and a pair for "x" never touches it.
    if (letterAt(s, i, n)) return true;
    const char c = s[i];
    return (c >= '0' && c <= '9') || c == '_';
}

} // namespace

void CountTextWords(std::string_view text, std::map<std::string, int>& counts)
{
    // First pass: copy the text without any span from "{" to the next "}"; a "{" with no later "}"
    // is kept. Example: "ab{cd}ef" becomes "abef".
    std::string clean;
    clean.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{') {
            const std::size_t close = text.find('}', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        clean.push_back(text[i]);
    }
    // The trailing blank closes a word that runs to the end of the text, so the loop below counts
    // it too.
    clean.push_back(' ');
    std::string word;
    std::size_t letters = 0;
    for (std::size_t i = 0; i < clean.size();) {
        std::size_t n = 1;
        // Letters build up the current word and any other character closes it; it counts only with
        // at least two letters, so "a b cd" counts just "cd", and digits split words: "ab1cd"
        // gives "ab" and "cd".
        if (letterAt(clean, i, n)) {
            word.append(clean, i, n);
            ++letters;
        } else {
            if (letters >= 2) ++counts[word];
            word.clear();
            letters = 0;
        }
        i += n;
    }
}

std::vector<std::pair<std::string, int>> UnknownWords(const std::map<std::string, int>& counts,
                                                      const std::function<bool(std::string_view)>& known)
{
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [word, count] : counts) {
        if (word == "ve") continue;
        const std::string small = lower(word);
        // Three lookups per word: as written, lower-cased, and lower-cased with "'t" appended; any
        // one accepting it drops the word.
        if (known(word) || known(small) || known(small + "'t")) continue;
        out.emplace_back(word, count);
    }
    // counts is ordered by word and stable_sort keeps that order among equal counts: a:1, b:3, c:3
    // comes out as b, c, a.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

int ReplaceWholeWords(std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (pairs.empty()) return 0;
    std::unordered_map<std::string, const std::string*> replacement;
    // try_emplace leaves an existing key alone, so for a word listed twice the first pair wins;
    // the map points into pairs, used only during this call.
    for (const auto& [word, by] : pairs) replacement.try_emplace(word, &by);
    std::string out;
    out.reserve(text.size());
    int made = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        // Characters outside words are copied unchanged, and n carries the character's width so a
        // multi-byte character is copied whole.
        if (!wordCharAt(text, i, n)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // The word is looked up exactly, case kept: "Colour" is not matched by a pair for
        // "colour".
        const std::size_t start = i;
        while (i < text.size() && wordCharAt(text, i, n)) i += n;
        const std::string_view word(text.data() + start, i - start);
        const auto it = replacement.find(std::string(word));
        if (it != replacement.end()) {
            out += *it->second;
            ++made;
        } else {
            out += word;
        }
    }
    // text is swapped for the rebuilt copy only when something was replaced.
    if (made > 0) text = std::move(out);
    return made;
}

namespace {

// Rich text for a UTF-8 replacement: "\", "{" and "}" escaped, other
// characters beyond ASCII as Unicode escapes.
std::string rtfText(std::string_view utf8)
{
    // Works on UTF-16 units, so a character beyond U+FFFF becomes two escapes, one per surrogate.
    std::string out;
    const QString q = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const QChar c : q) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(u));
        } else if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else {
            out += "\\u" + std::to_string(static_cast<short>(u)) + "?";
        }
    }
    return out;
}

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

int ReplaceWholeWordsInRtf(std::string& rtf, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    if (pairs.empty()) return 0;
    std::unordered_map<std::string, std::string> replacement;
    // Replacements are escaped once up front, so the text put in is already rich text.
    for (const auto& [word, by] : pairs) replacement.try_emplace(word, rtfText(by));
    std::string out;
    out.reserve(rtf.size());
    int made = 0;
    // Groups whose text is not document text: destinations marked "\*" and
    // the tables of the header.
    std::vector<bool> skipping{false};
    // skipping has one flag per open group; its bottom entry stands for text outside any group.
    std::size_t i = 0;
    const auto isWordChar = [](char c) { return asciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; };
    bool afterWordChar = false; // the text before ended inside a word
    while (i < rtf.size()) {
        const char c = rtf[i];
        if (c == '{') {
            // A new group inherits its parent's flag, so everything nested in a skipped group is
            // skipped too.
            bool skip = skipping.back();
            // "{\*" or a header table begins a group that is not text.
            static const char* const tables[] = {"\\fonttbl",   "\\colortbl",         "\\stylesheet", "\\info",
                                                 "\\pict",      "\\header",           "\\footer",     "\\object",
                                                 "\\listtable", "\\listoverridetable"};
            if (rtf.compare(i + 1, 2, "\\*") == 0) skip = true;
            // A table name counts only when no letter follows it: "{\pict\wmetafile8" is skipped,
            // "{\pictx" is not.
            for (const char* t : tables)
                if (rtf.compare(i + 1, std::char_traits<char>::length(t), t) == 0 &&
                    !asciiLetter(i + 1 + std::char_traits<char>::length(t) < rtf.size()
                                     ? rtf[i + 1 + std::char_traits<char>::length(t)]
                                     : ' '))
                    skip = true;
            skipping.push_back(skip);
            out.push_back(c);
            ++i;
            afterWordChar = false;
            continue;
        }
        if (c == '}') {
            // The bottom entry is kept, so an unmatched "}" cannot empty the stack.
            if (skipping.size() > 1) skipping.pop_back();
            out.push_back(c);
            ++i;
            afterWordChar = false;
            continue;
        }
        if (c == '\\') {
            // A control word with its parameter and the blank that ends it, or a control symbol.
            std::size_t j = i + 1;
            // A control word is its letters, an optional number that may start with "-", and one
            // blank, so "\fs-24 " is copied as one piece.
            if (j < rtf.size() && asciiLetter(rtf[j])) {
                while (j < rtf.size() && asciiLetter(rtf[j])) ++j;
                if (j < rtf.size() && (rtf[j] == '-' || (rtf[j] >= '0' && rtf[j] <= '9'))) {
                    ++j;
                    while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9') ++j;
                }
                if (j < rtf.size() && rtf[j] == ' ') ++j;
            } else if (j < rtf.size() && rtf[j] == '\'') {
                // "\'hh" takes backslash, quote and two hex digits; min keeps j inside a truncated
                // string.
                j = std::min(rtf.size(), j + 3);
            } else {
                // A control symbol such as "\~" or "\\" is two characters.
                j = std::min(rtf.size(), j + 1);
            }
            // An escaped character is part of the text: a word touching it is not whole.
            const bool escapedChar = rtf.compare(i, 2, "\\'") == 0 || rtf.compare(i, 2, "\\u") == 0;
            out.append(rtf, i, j - i);
            i = j;
            afterWordChar = escapedChar;
            continue;
        }
        // Raw line breaks are not text in rich text, so they leave afterWordChar as it was: a word
        // after an escape and a line break is still glued.
        if (c == '\r' || c == '\n') {
            out.push_back(c);
            ++i;
            continue;
        }
        // Inside a skipped group, letters fall through to the one-character copy at the end, so
        // nothing there is replaced.
        if (!skipping.back() && isWordChar(c)) {
            std::size_t j = i;
            while (j < rtf.size() && isWordChar(rtf[j])) ++j;
            const std::string word = rtf.substr(i, j - i);
            // Whole word: not glued to an escaped character on either side.
            const bool gluedAfter = j + 1 < rtf.size() && rtf[j] == '\\' && (rtf[j + 1] == '\'' || rtf[j + 1] == 'u');
            const auto it = replacement.find(word);
            if (it != replacement.end() && !afterWordChar && !gluedAfter) {
                out += it->second;
                ++made;
            } else {
                out += word;
            }
            i = j;
            afterWordChar = false;
            continue;
        }
        // Any other character, such as a blank, punctuation or a letter in a skipped group, is
        // copied and ends a word.
        out.push_back(c);
        ++i;
        afterWordChar = false;
    }
    if (made > 0) rtf = std::move(out);
    return made;
}

ReplaceResult ApplyReplacements(platform::DbfTable& table, const std::vector<std::string>& fields,
                                const std::vector<std::pair<std::string, std::string>>& pairs,
                                const std::function<bool(long, long)>& progress)
{
    ReplaceResult result;
    std::vector<int> memo, blob;
    for (const std::string& name : fields) {
        // Each requested name is compared case-insensitively with every field; a field that is
        // both blob and memo goes to blob, and fields of other types are dropped.
        for (int i = 0; i < table.fieldCount(); ++i) {
            if (QString::fromStdString(table.fieldDef(i).name)
                    .compare(QString::fromStdString(name), Qt::CaseInsensitive) != 0)
                continue;
            if (table.isBlobField(i)) blob.push_back(i);
            else if (table.isMemoField(i)) memo.push_back(i);
        }
    }
    // Without pairs or matching fields the result keeps its defaults: no error, nothing counted.
    if (pairs.empty() || (memo.empty() && blob.empty())) return result;
    // A replacement the table's code page cannot hold would be stored as "?":
    // nothing is replaced then.
    std::string unstorable;
    // Each code point of any replacement that the table's code page lacks is gathered once, in
    // order of first appearance, for the error text.
    for (const auto& pair : pairs)
        for (const platform::text::Unstorable& u : platform::text::charactersNotIn(pair.second, table.codePage())) {
            std::string c;
            platform::utf8::append(c, u.codePoint);
            if (unstorable.find(c) == std::string::npos) unstorable += c;
        }
    if (!unstorable.empty()) {
        result.error =
            "The data table's code page " + table.codePage() + " cannot hold " + unstorable + ": nothing was replaced";
        return result;
    }
    // done counts records already handled, so the first progress call gets (0, total).
    const long total = static_cast<long>(table.keyCount());
    long done = 0;
    table.first();
    while (!table.eof()) {
        // The stop check comes before a record is read, so stopping never leaves a record half
        // written.
        if (progress && progress(done, total)) {
            result.stopped = true;
            break;
        }
        ++done;
        struct Change {
            int field;
            bool bytes;
            std::string value;
        };
        // All changed fields of a record are collected first and written together in one edit and
        // post.
        std::vector<Change> changes;
        int made = 0;
        for (const int f : memo) {
            std::string text = table.text(f);
            // Memo content comes from table.text and is edited as text; looksLikeRtf picks the
            // rich-text replacer.
            const int n = platform::rtf::looksLikeRtf(text) ? ReplaceWholeWordsInRtf(text, pairs)
                                                            : ReplaceWholeWords(text, pairs);
            if (n > 0) changes.push_back({f, false, std::move(text)});
            made += n;
        }
        for (const int f : blob) {
            std::string bytes = table.bytes(f);
            int n = 0;
            // Rich text in a blob is edited as raw bytes, since its characters beyond ASCII are
            // escapes.
            if (platform::rtf::looksLikeRtf(bytes)) {
                n = ReplaceWholeWordsInRtf(bytes, pairs);
            } else {
                // Plain text kept in a blob: in its code page.
                std::string text = platform::text::toUtf8(bytes, table.codePage());
                n = ReplaceWholeWords(text, pairs);
                // Converted back only when changed, so an unchanged blob keeps its exact bytes.
                if (n > 0) bytes = platform::text::fromUtf8(text, table.codePage());
            }
            if (n > 0) changes.push_back({f, true, std::move(bytes)});
            made += n;
        }
        if (!changes.empty()) {
            try {
                table.edit();
                for (const Change& c : changes) {
                    if (c.bytes) table.setBytes(c.field, c.value);
                    else table.setText(c.field, c.value);
                }
                table.post();
                ++result.casesChanged;
                result.replacements += made;
            } catch (const std::exception& e) {
                // cancel leaves the record unchanged; an error from cancel itself is swallowed so
                // the write error is the one reported.
                try {
                    table.cancel();
                } catch (...) {
                }
                // The first failure ends the pass; records already posted stay written and
                // counted.
                result.error = "Record " + std::to_string(table.recNo()) + " could not be written: " + e.what();
                break;
            }
        }
        table.next();
    }
    return result;
}

} // namespace engine
