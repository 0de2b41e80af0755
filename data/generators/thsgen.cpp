// Generates the thesaurus file "English.Ths" from MyThes's English thesaurus
// (Debian: mythes-en-us, /usr/share/mythes/th_en_US_v2.dat).
//
//   lexitrak-thsgen <th_en_US_v2.dat> <output English.Ths>
//
// File layout (all integers little-endian; record r = byte offset 6 x r):
//
//   banner      text ending with the byte 1Ah (skipped by the reader)
//   magic       2 bytes, FE09h
//   index       26 x 26 16-bit record numbers: row = first letter A-Z, column
//               = second letter A-Z; the first entry whose headword sorts at
//               or after those two letters (column A: at or after the row's
//               letter alone, so that a one-letter word is found); the record
//               just past the last entry when none does
//   entries     from the first multiple of 6 after the index, contiguous, in
//               byte order of their expanded headwords:
//                 headword  length byte L, then L bytes; a byte of 80h or more
//                           stands for letter group (byte - 80h), any other
//                           byte for itself (A-Z)
//                 count     N, the number of synonym references
//                 flag      0 (kept, not interpreted)
//                 refs      N 16-bit record numbers of the synonyms' entries
//                 padding   zero bytes up to offset + 6 x (E div 6 + 1),
//                           E = 3 + L + 2 x N, where the next entry begins
//
// Letter groups: the 128 runs of letters in engine::thesaurus::letterGroups()
// (engine/Thesaurus.cpp), one to four letters each, for the byte values 80h
// to FFh; a headword is encoded greedily, longest group first.
//
// What goes in: single words of small letters a-z, 2 to 21 letters long, as
// headwords in upper case; their synonyms of the same kind, all meanings
// together (plain synonyms, then similar terms, then related terms, each in
// MyThes's order; antonyms and generic terms left out), at most 12 per
// headword. A synonym is an entry
// of its own (with no references when it is not chosen as a headword).
// Record numbers are 16-bit, so the file holds at most 6 x 65535 bytes:
// headwords are taken in order of their number of meanings (the commoner
// words have more), shorter words first on ties, while they fit.

#include "engine/Thesaurus.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSynonymsPerWord = 12;
constexpr std::size_t kRecordLimit = 0xFFFF;

bool plainWord(const std::string& w)
{
    return w.size() >= 2 && w.size() <= engine::thesaurus::kMaxWord &&
           std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string upper(std::string w)
{
    for (char& c : w) c = static_cast<char>(c - 'a' + 'A');
    return w;
}

std::vector<std::string> split(const std::string& line, char sep)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char c : line) {
        if (c == sep) {
            parts.push_back(part);
            part.clear();
        } else if (c != '\r') {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

struct Source {
    std::string word;
    int meanings = 0;
    std::vector<std::string> synonyms;
};

std::size_t units(const std::string& headword, std::size_t count)
{
    const std::size_t e = 3 + engine::thesaurus::encodeWord(headword).size() + 2 * count;
    return e / 6 + 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: lexitrak-thsgen <th_en_US_v2.dat> <English.Ths>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<Source> sources;
    std::string line;
    std::getline(in, line); // the encoding
    while (std::getline(in, line)) {
        const auto head = split(line, '|');
        if (head.size() != 2) continue;
        const int meanings = std::atoi(head[1].c_str());
        Source s{head[0], meanings, {}};
        // Plain synonyms first, then similar terms, then related terms, each
        // in MyThes's order; antonyms and generic terms are no synonyms.
        std::vector<std::string> ranked[3];
        for (int m = 0; m < meanings && std::getline(in, line); ++m) {
            const auto parts = split(line, '|');
            for (std::size_t i = 1; i < parts.size(); ++i) {
                std::string w = parts[i];
                int rank = 0;
                for (const auto& [note, r] : {std::pair<const char*, int>{" (similar term)", 1}, {" (related term)", 2}})
                    if (w.size() > std::strlen(note) && w.ends_with(note)) {
                        w.resize(w.size() - std::strlen(note));
                        rank = r;
                    }
                ranked[rank].push_back(w);
            }
        }
        std::set<std::string> seen;
        for (const auto& words : ranked)
            for (const std::string& w : words)
                if (plainWord(w) && w != s.word && seen.insert(w).second && s.synonyms.size() < kSynonymsPerWord)
                    s.synonyms.push_back(w);
        if (plainWord(s.word) && !s.synonyms.empty()) sources.push_back(std::move(s));
    }
    std::stable_sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) {
        if (a.meanings != b.meanings) return a.meanings > b.meanings;
        return a.word.size() < b.word.size();
    });

    // Header: banner, 1Ah, magic, index, rounded up to a record.
    const std::string banner = "Lexitrak English thesaurus, generated from MyThes th_en_US_v2\r\n";
    std::size_t used = (banner.size() + 1 + 2 + 2 * engine::thesaurus::kIndexSlots + 5) / 6;
    std::map<std::string, std::vector<std::string>> chosen; // upper-case headword -> synonyms
    for (const Source& s : sources) {
        const std::string h = upper(s.word);
        std::vector<std::string> syns;
        for (const auto& w : s.synonyms) syns.push_back(upper(w));
        std::size_t cost = 0;
        const auto it = chosen.find(h);
        if (it != chosen.end()) {
            if (!it->second.empty()) continue;
            cost += units(h, syns.size()) - units(h, 0);
        } else {
            cost += units(h, syns.size());
        }
        for (const auto& w : syns)
            if (!chosen.count(w)) cost += units(w, 0);
        if (used + cost > kRecordLimit) continue;
        used += cost;
        for (const auto& w : syns) chosen.try_emplace(w);
        chosen[h] = syns;
    }

    std::vector<engine::thesaurus::WriterEntry> entries;
    std::size_t withSynonyms = 0;
    for (auto& [h, syns] : chosen) {
        withSynonyms += syns.empty() ? 0 : 1;
        entries.push_back({h, syns});
    }
    std::string bytes;
    try {
        bytes = engine::thesaurus::writeFile(std::move(entries), banner);
    } catch (const std::exception& e) {
        std::cerr << "lexitrak-thsgen: " << e.what() << "\n";
        return 1;
    }
    const auto written = platform::files::writeFileAtomic(argv[2], bytes);
    if (!written.ok) {
        std::cerr << "lexitrak-thsgen: " << written.error << "\n";
        return 1;
    }
    std::cout << "English.Ths: " << chosen.size() << " entries, " << withSynonyms << " with synonyms, " << bytes.size()
              << " bytes\n";
    return 0;
}
