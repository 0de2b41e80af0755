/*
 * Writes and reads the binary synonym file laid out in Thesaurus.h. writeFile validates and sorts
 * the entries and compresses each headword with encodeWord. It then assigns every entry a record
 * number in a first pass and emits entries, references and the 26 x 26 index in a second. The
 * reader keeps the whole file in bytes_, and openBytes must succeed before lookup returns
 * anything. openBytes walks the entry chain once, marking where entries start, and checks index
 * slots and references against that map. lookup starts at the index slot for the query's first two
 * letters and scans forward with readEntry, which follows the writer's entrySpan rule.
 */
#include "engine/Thesaurus.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace engine::thesaurus {

namespace {

// Two bytes per slot: 26 x 26 x 2 = 1352 bytes of index.
constexpr std::size_t kIndexBytes = kIndexSlots * 2;

bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool isSmall(char c) { return c >= 'a' && c <= 'z'; }

// Little-endian: low byte at `at`, high byte at `at + 1`; the caller must make sure both are in
// range.
std::uint16_t read16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

void put16(std::string& b, std::uint16_t v)
{
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}

// Bytes an entry takes up to the next one.
std::size_t entrySpan(std::size_t storedLength, std::size_t count)
{
    // e counts the length byte, the stored word, the count and flag bytes, and two bytes per
    // reference. The span rounds up to the next record boundary strictly above e: 4 stored bytes
    // and 2 synonyms give e = 11 and a span of 12, and e = 12 gives 18.
    const std::size_t e = 3 + storedLength + 2 * count;
    return kRecord * (e / kRecord + 1);
}

} // namespace

// The group's array index plus 80h is the byte that stands for it, so the 128 groups fill 80h to
// FFh exactly.
const std::array<std::string_view, 128>& letterGroups()
{
    // Frequent runs of letters in English headwords, longest first within
    // each kind. Changing this table makes every written file unreadable.
    static const std::array<std::string_view, 128> groups = {
        "TION", "NESS", "MENT", "ABLE", "IBLE", "LESS", "ICAL", "ALLY", "ATIO", "OUGH", "IGHT", "INTE", "OVER",
        "UNDE", "TRAN", "ANCE", "ENCE", "IOUS", "EOUS", "ATOR", "ING",  "ATE",  "ENT",  "ERS",  "EST",  "ION",
        "IVE",  "OUS",  "ALL",  "AND",  "ANT",  "ARE",  "FUL",  "IAL",  "ITY",  "IZE",  "ISE",  "CON",  "COM",
        "PRE",  "PRO",  "DIS",  "PER",  "TER",  "STR",  "ATI",  "IST",  "ISM",  "OUT",  "AST",  "ED",   "ER",
        "ES",   "EN",   "ON",   "AN",   "IN",   "RE",   "ST",   "TE",   "TI",   "AT",   "AL",   "AR",   "OR",
        "IS",   "IT",   "NG",   "NT",   "RA",   "RI",   "RO",   "LE",   "LI",   "LA",   "DE",   "CO",   "UN",
        "OU",   "EA",   "IO",   "IA",   "IE",   "NE",   "SE",   "CE",   "VE",   "TR",   "CH",   "SH",   "TH",
        "PH",   "LL",   "SS",   "TT",   "MA",   "ME",   "MI",   "NA",   "NI",   "NO",   "PA",   "PE",   "PO",
        "SI",   "SO",   "TA",   "TO",   "UR",   "US",   "UL",   "UT",   "OL",   "OM",   "OP",   "OT",   "OW",
        "EL",   "EM",   "ET",   "EC",   "AC",   "AD",   "AG",   "AM",   "BL",   "LY",   "IC",
    };
    return groups;
}

std::string encodeWord(std::string_view word)
{
    const auto& groups = letterGroups();
    std::string out;
    std::size_t i = 0;
    while (i < word.size()) {
        int best = -1;
        // Starting bestLength at 1 means only a group longer than one letter is taken; with the
        // strict comparison, the earliest group of the longest matching length wins.
        std::size_t bestLength = 1;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::string_view group = groups[g];
            // word.substr clips at the end of word, so a group running past it never compares
            // equal.
            if (group.size() > bestLength && word.substr(i, group.size()) == group) {
                best = static_cast<int>(g);
                bestLength = group.size();
            }
        }
        // Example: "ACTION" is stored as two bytes, the code for "AC" and 80h for "TION", since no
        // longer group starts at either place.
        if (best >= 0) {
            out.push_back(static_cast<char>(0x80 + best));
            i += bestLength;
        } else {
            // The writer only passes A-Z here, so a literal byte never collides with a group code.
            out.push_back(word[i++]);
        }
    }
    return out;
}

std::string expandWord(std::string_view stored)
{
    std::string out;
    for (const char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) out += letterGroups()[b - 0x80];
        else out.push_back(c);
    }
    if (out.size() > kMaxWord) out.resize(kMaxWord);
    return out;
}

std::string applyQueryCase(std::string_view word, std::string_view query)
{
    std::string out(word);
    for (char& c : out)
        if (isCapital(c)) c = static_cast<char>(c - 'A' + 'a');
    // Capitals are copied only when the query has a lower-case letter. Word "PARIS" with query
    // "Paris" gives "Paris", and with "PARIS" gives "paris"; positions past the query's end stay
    // lower case.
    if (std::any_of(query.begin(), query.end(), isSmall)) {
        for (std::size_t i = 0; i < out.size() && i < query.size(); ++i)
            if (isCapital(query[i]) && isSmall(out[i])) out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    return out;
}

std::string writeFile(std::vector<WriterEntry> entries, std::string_view banner)
{
    for (auto& e : entries) {
        // Each headword must be 1 to 21 capitals; anything else throws before any byte is built.
        if (e.headword.empty() || e.headword.size() > kMaxWord ||
            !std::all_of(e.headword.begin(), e.headword.end(), isCapital))
            throw std::runtime_error("not a headword: " + e.headword);
        // Sorting and then removing adjacent equals drops duplicate synonyms. The cap of 255
        // follows from the one-byte count and keeps the alphabetically first ones.
        std::sort(e.synonyms.begin(), e.synonyms.end());
        e.synonyms.erase(std::unique(e.synonyms.begin(), e.synonyms.end()), e.synonyms.end());
        if (e.synonyms.size() > 255) e.synonyms.resize(255);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.headword < b.headword; });
    // After sorting by headword, a duplicate stands next to its twin.
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (entries[i].headword == entries[i - 1].headword)
            throw std::runtime_error("headword twice: " + entries[i].headword);

    std::string head(banner);
    // The reader takes the first 1Ah byte as the end of the banner.
    head.push_back('\x1A');
    put16(head, kMagic);
    const std::size_t indexAt = head.size();
    // The index is reserved as zeros here and filled in at the end, once every record number is
    // known.
    head.append(kIndexBytes, '\0');
    // Entries start at the first record boundary after the index. A 10-byte banner makes head 10 +
    // 1 + 2 + 1352 = 1365 bytes, so the first entry is at byte 1368, record 228.
    const std::size_t first = (head.size() + kRecord - 1) / kRecord * kRecord;

    // Record numbers of every entry.
    std::map<std::string, std::uint16_t, std::less<>> record;
    std::vector<std::string> stored(entries.size());
    std::size_t at = first;
    // Record numbers get a pass of their own because an entry may refer to a synonym that sorts
    // after it.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        stored[i] = encodeWord(entries[i].headword);
        // Record numbers are 16 bits, so an entry starting beyond record 65535 could not be
        // referred to.
        if (at / kRecord > 0xFFFF) throw std::runtime_error("the thesaurus exceeds 65535 records");
        record[entries[i].headword] = static_cast<std::uint16_t>(at / kRecord);
        at += entrySpan(stored[i].size(), entries[i].synonyms.size());
    }
    const std::size_t end = at;
    // The end of the entries must fit as well, because index slots with no entry at or after their
    // key hold it.
    if (end / kRecord > 0xFFFF) throw std::runtime_error("the thesaurus exceeds 65535 records");

    std::string out = head;
    out.resize(first, '\0');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t start = out.size();
        // The stored length fits in a byte, since a headword has at most 21 letters and groups
        // only shorten it.
        out.push_back(static_cast<char>(stored[i].size()));
        out += stored[i];
        out.push_back(static_cast<char>(entries[i].synonyms.size()));
        // The flag byte is always written as zero.
        out.push_back('\0');
        for (const std::string& s : entries[i].synonyms) {
            const auto it = record.find(s);
            // A synonym is found by its headword, so it must be spelled exactly as one of the
            // entries.
            if (it == record.end()) throw std::runtime_error("synonym without an entry: " + s);
            put16(out, it->second);
        }
        // Zero-filling to the span keeps every entry at the record number computed in the first
        // pass.
        out.resize(start + entrySpan(stored[i].size(), entries[i].synonyms.size()), '\0');
    }

    // The index: for each pair of first letters, the first entry that sorts
    // at or after it (the end of the entries when none does).
    for (std::size_t row = 0; row < 26; ++row) {
        for (std::size_t col = 0; col < 26; ++col) {
            // Column A also finds the one-letter word of its row, which sorts before "xA".
            std::string pair{static_cast<char>('A' + row), static_cast<char>('A' + col)};
            if (col == 0) pair.pop_back();
            // lower_bound on the sorted headwords finds the first entry not before the key: with
            // the key "BR", a list holding "BOX" and "BREAD" gives "BREAD".
            const auto it = std::lower_bound(entries.begin(), entries.end(), pair,
                                             [](const WriterEntry& e, const std::string& p) { return e.headword < p; });
            // When no entry sorts at or after the key, the slot holds the record just past the
            // last entry.
            const std::size_t r = it == entries.end() ? end / kRecord : record[it->headword];
            out[indexAt + 2 * (row * 26 + col)] = static_cast<char>(r & 0xFF);
            out[indexAt + 2 * (row * 26 + col) + 1] = static_cast<char>(r >> 8);
        }
    }
    return out;
}

// ---------------------------------------------------------------- reader

bool Thesaurus::fail(std::string message)
{
    // Clearing bytes_ and open_ leaves the object closed, so lookup returns nothing until a later
    // open succeeds.
    error_ = std::move(message);
    open_ = false;
    bytes_.clear();
    return false;
}

bool Thesaurus::open(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("Could not open thesaurus " + file.string());
    // Reaching the end of the file is the normal stop; only a bad stream counts as a read failure.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail("Could not read thesaurus " + file.string());
    return openBytes(std::move(bytes));
}

bool Thesaurus::readEntry(std::size_t offset, Entry& e) const
{
    // Each field is checked against the file size before it is read: the length byte, then the
    // word with its count and flag, then the references.
    if (offset >= bytes_.size()) return false;
    const auto length = static_cast<unsigned char>(bytes_[offset]);
    if (offset + 1 + length + 2 > bytes_.size()) return false;
    e.offset = offset;
    e.headword = expandWord(std::string_view(bytes_).substr(offset + 1, length));
    e.count = static_cast<std::uint8_t>(bytes_[offset + 1 + length]);
    e.flag = static_cast<std::uint8_t>(bytes_[offset + 2 + length]);
    e.refs = offset + 3 + length;
    if (e.refs + 2 * std::size_t{e.count} > bytes_.size()) return false;
    // The same entrySpan as the writer's, so next lands on the following entry's record.
    e.next = offset + entrySpan(length, e.count);
    return true;
}

bool Thesaurus::openBytes(std::string bytes)
{
    // Resetting first means a failed open keeps nothing from an earlier file.
    open_ = false;
    error_.clear();
    bytes_ = std::move(bytes);
    const std::size_t eof = bytes_.find('\x1A');
    if (eof == std::string::npos) return fail("This is not a thesaurus file (no banner).");
    std::size_t at = eof + 1;
    // The magic and the whole index must lie inside the file.
    if (at + 2 + kIndexBytes > bytes_.size()) return fail("The thesaurus file is too short.");
    if (read16(bytes_, at) != kMagic) return fail("This is not a thesaurus file (wrong signature).");
    at += 2;
    for (std::size_t i = 0; i < kIndexSlots; ++i) index_[i] = read16(bytes_, at + 2 * i);
    at += kIndexBytes;
    firstEntry_ = (at + kRecord - 1) / kRecord * kRecord;
    // Record numbers are 16 bits, so a file of more than 65536 records (6 x 65536 bytes) could not
    // be addressed.
    if (bytes_.size() / kRecord > 0xFFFF + 1) return fail("The thesaurus file is too long.");

    // Walk the chain of entries: each must fit, and the chain must end at
    // the end of the file (padding aside).
    const std::size_t records = (bytes_.size() + kRecord - 1) / kRecord;
    // One flag per record, rounding a partial last record up, plus one spare.
    entryStart_.assign(records + 1, false);
    std::vector<Entry> entries;
    std::size_t chainEnd = firstEntry_;
    // Zero bytes after the last entry are padding.
    const std::size_t lastByte = bytes_.find_last_not_of('\0');
    while (chainEnd < bytes_.size()) {
        // The walk stops once only zero bytes remain; a nonzero byte beyond the last entry is read
        // as a further entry and must fit.
        if (lastByte == std::string::npos || chainEnd > lastByte) break;
        Entry e;
        if (!readEntry(chainEnd, e))
            return fail("The thesaurus file is damaged: an entry at byte " + std::to_string(chainEnd) +
                        " runs past the end of the file.");
        // Indexing by record number is exact because every entry starts on a record boundary.
        entryStart_[chainEnd / kRecord] = true;
        entries.push_back(e);
        chainEnd = e.next;
    }
    // An index slot points at an entry or at the end of the entries.
    for (std::size_t i = 0; i < kIndexSlots; ++i) {
        const std::size_t r = index_[i];
        // A slot at or past the chain's end counts as "end of entries", matching the writer's end
        // / kRecord.
        const bool atEnd = r * kRecord >= chainEnd && r <= records;
        if (r * kRecord < firstEntry_ || !(atEnd || (r < records && entryStart_[r])))
            return fail("The thesaurus file is damaged: index slot " + std::to_string(i) + " points to record " +
                        std::to_string(r) + ".");
    }
    // A reference points at an entry.
    for (const Entry& e : entries) {
        for (std::size_t k = 0; k < e.count; ++k) {
            const std::size_t r = read16(bytes_, e.refs + 2 * k);
            // A reference must name a record where an entry starts, so lookup can read it with
            // readEntry.
            if (r >= records || !entryStart_[r])
                return fail("The thesaurus file is damaged: entry " + e.headword + " refers to record " +
                            std::to_string(r) + ".");
        }
    }
    open_ = true;
    return true;
}

std::vector<std::string> Thesaurus::lookup(std::string_view query) const
{
    std::vector<std::string> result;
    if (!open_ || query.empty()) return result;
    std::string q(query);
    for (char& c : q)
        if (isSmall(c)) c = static_cast<char>(c - 'a' + 'A');
    // Only a–z are upper-cased, so a query starting with anything but an ASCII letter has no row
    // and no result.
    if (!isCapital(q[0])) return result;
    const std::size_t row = static_cast<std::size_t>(q[0] - 'A');
    // The column-A slot, keyed on the one-letter word, also covers a query whose second character
    // is "A" or not a letter: "car" and "c-" both start at the slot keyed "C".
    const std::size_t col = q.size() > 1 && isCapital(q[1]) ? static_cast<std::size_t>(q[1] - 'A') : 0;

    Entry best;
    bool found = false;
    for (std::size_t offset = std::size_t{index_[row * 26 + col]} * kRecord; offset < bytes_.size();) {
        Entry e;
        if (!readEntry(offset, e)) break; // padding at the end
        // Entries without synonyms are never chosen as the match.
        if (e.count != 0) {
            best = e;
            found = true;
        }
        offset = e.next;
        // The scan stops at the first entry with synonyms that sorts at or after q.
        if (found && best.headword >= q) break;
        // Passing into the next first letter ends the scan too.
        if (!e.headword.empty() && static_cast<unsigned char>(e.headword[0]) > static_cast<unsigned char>(q[0])) break;
    }
    // The found headword must equal the query once given its case: "car" and "Car" match the entry
    // CAR, while a scan that stopped at CARD gives nothing.
    if (!found || applyQueryCase(best.headword, query) != query) return result;

    // The synonyms are read in file order.
    const std::size_t count = std::min<std::size_t>(best.count, kMaxSynonyms);
    std::vector<std::size_t> refs(count);
    for (std::size_t k = 0; k < count; ++k) refs[k] = std::size_t{read16(bytes_, best.refs + 2 * k)} * kRecord;
    std::vector<std::size_t> order = refs;
    std::sort(order.begin(), order.end());
    std::vector<std::string> words;
    for (const std::size_t r : order) {
        Entry s;
        // Every reference was checked at open, so readEntry fails here only if bytes_ has changed
        // since.
        if (readEntry(r, s)) words.push_back(s.headword);
    }
    std::sort(words.begin(), words.end());
    std::string previous;
    for (const std::string& w : words) {
        // Headwords beginning with "[" or "{" are left out of the result.
        if (w.empty() || w[0] == '[' || w[0] == '{') continue;
        std::string cased = applyQueryCase(w, query);
        // After sorting, words that are equal once cased stand together, so comparing with the
        // previous one keeps each only once.
        if (!result.empty() && cased == previous) continue;
        previous = cased;
        result.push_back(std::move(cased));
    }
    return result;
}

} // namespace engine::thesaurus
