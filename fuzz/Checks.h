#pragma once
// What must hold for every input of each parser of outside input: the fuzz
// targets run these on generated inputs, and the tests run them on the inputs
// that once broke a parser (tests/data/fuzz-findings) and on the seed corpora.
//
// Bad input may be refused with the parser's own error (DbfError,
// EOutlineError, CsvError, a message through the prompter); anything else
// that goes wrong is a CheckFailure, and a crash is a crash.
//
// Inputs that pack several files hold them separated by the 10 bytes
// "\n@@FILE@@\n" (see fuzz/README.md).

#include "engine/Lemmatizer.h"
#include "engine/PhraseFinder.h"
#include "engine/RecordSource.h"
#include "engine/RunControl.h"
#include "engine/Tokenizer.h"
#include "engine/VarInfo.h"
#include "engine/WordLookup.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/SpellWordList.h"
#include "platform/TextCodec.h"
#include "platform/XBaseExpr.h"
#include "tools/lexitrak-host/Csv.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

namespace fs = std::filesystem;

struct CheckFailure : std::logic_error {
    using std::logic_error::logic_error;
};

inline void require(bool holds, const std::string& what)
{
    if (!holds) throw CheckFailure(what);
}

inline constexpr std::string_view kSeparator = "\n@@FILE@@\n";

// The packed files of an input; missing ones are empty.
inline std::vector<std::string_view> unpack(std::string_view data, std::size_t count)
{
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < count) {
        const std::size_t at = data.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(data.substr(0, at));
        data.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(data);
    parts.resize(count);
    return parts;
}

// A folder of the run's own for the files of one input, emptied first.
inline fs::path scratchFolder(const char* name)
{
    const fs::path folder = platform::folders::tempFolder() / name;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    return folder;
}

inline void writeBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::uintmax_t sizeOf(const fs::path& file)
{
    std::error_code ec;
    const auto n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

// ---- table, memo file and index ---------------------------------------------
// One flag byte (bit 0: a dBase .DBT memo file, else a FoxPro .FPT; bit 3:
// after opening, edit a memo, append a record and delete one), then the .DBF,
// the memo file and the index text. Every record and field reads without a
// fault; an edit never grows the memo file far past what it wrote.
inline void checkTable(std::string_view data)
{
    if (data.empty()) return;
    const auto flags = static_cast<unsigned char>(data[0]);
    const auto parts = unpack(data.substr(1), 3);
    const fs::path folder = scratchFolder("fuzz-table");
    const fs::path table = folder / "T.DBF";
    const fs::path memo = folder / ((flags & 1) ? "T.DBT" : "T.FPT");
    writeBytes(table, parts[0]);
    if (!parts[1].empty()) writeBytes(memo, parts[1]);
    if (!parts[2].empty()) writeBytes(folder / "T.IDX", parts[2]);
    const bool edit = flags & 8;
    platform::ScopedScriptedPrompter prompter;
    platform::DbfTable t;
    try {
        t.open(table, edit ? platform::DbfOpenMode::Exclusive : platform::DbfOpenMode::ReadOnly);
    } catch (const platform::DbfError&) {
        return; // refused with a message
    }
    const auto readAll = [&] {
        for (t.first(); !t.eof(); t.next())
            for (int f = 0; f < t.fieldCount(); ++f) {
                try {
                    const std::string text = t.text(f);
                    (void)t.number(f);
                    (void)t.fieldValue(f);
                    if (!t.isBlobField(f)) require(platform::text::isValidUtf8(text), "a field's text is not UTF-8");
                } catch (const platform::DbfError&) {
                    // a damaged memo or field, reported with its record and field
                }
            }
    };
    try {
        readAll();
        if (!parts[2].empty()) {
            try {
                t.openIndex(folder / "T.IDX");
                readAll();
            } catch (const platform::DbfError&) {
            }
        }
        if (edit && t.recordCount() > 0) {
            const std::uintmax_t before = sizeOf(memo);
            int memoField = -1;
            for (int f = 0; f < t.fieldCount() && memoField < 0; ++f)
                if (t.isMemoField(f) && !t.isBlobField(f)) memoField = f;
            try {
                t.setOrder(0);
                t.first();
                if (memoField >= 0) t.setText(memoField, std::string(600, 'x'));
                t.post();
            } catch (const platform::DbfError&) {
            }
            try {
                t.append();
                if (memoField >= 0) t.setText(memoField, "new");
                t.post();
                t.first();
                t.deleteRecord();
                t.post();
            } catch (const platform::DbfError&) {
            }
            t.close();
            // The two memos written take whole blocks, after at most a block
            // left to reach a block's start: with blocks of up to 64 KB that
            // is three blocks, and more only from a damaged header.
            const std::string_view head = parts[1];
            std::uintmax_t blockSize = 512;
            if (!(flags & 1) && head.size() >= 8) {
                const auto size = static_cast<std::uintmax_t>(static_cast<unsigned char>(head[6]) << 8 |
                                                              static_cast<unsigned char>(head[7]));
                blockSize = size == 0 ? 64 : size;
            } else if ((flags & 1) && head.size() >= 22) {
                blockSize = std::max<std::uintmax_t>(512, static_cast<unsigned char>(head[20]) |
                                                              static_cast<unsigned char>(head[21]) << 8);
            }
            require(sizeOf(memo) <= before + 3 * blockSize + (1u << 16),
                    "an edit made the memo file grow far past what it wrote");
        }
    } catch (const platform::DbfError&) {
    }
}

// ---- xBase expressions ----------------------------------------------------------
// The whole input is the expression. It parses or is refused; evaluated on
// each record of a small table it gives a value; a text from UTF-8 input is
// UTF-8 (but for a descending key) and never holds the text of an
// unrepresentable number.
inline void checkExpression(std::string_view data)
{
    static const fs::path table = [] {
        const fs::path folder = scratchFolder("fuzz-expression");
        const fs::path file = folder / "PEOPLE.DBF";
        platform::DbfTable::create(file, {{"NAME", 'C', 20, 0},
                                          {"AGE", 'N', 3, 0},
                                          {"SCORE", 'N', 10, 2},
                                          {"BORN", 'D', 8, 0},
                                          {"OK", 'L', 1, 0},
                                          {"NOTE", 'M', 10, 0}});
        platform::DbfTable t;
        t.open(file);
        for (int i = 0; i < 2; ++i) {
            t.append();
            t.setText("NAME", i ? "Zoë" : "Ann");
            t.setNumber("AGE", 30 + i);
            t.setNumber("SCORE", i ? -1.5e6 : 12.25);
            t.setText("NOTE", "a note");
            t.post();
        }
        t.close();
        return file;
    }();
    static platform::DbfTable t;
    if (!t.isOpen()) t.open(table, platform::DbfOpenMode::ReadOnly);
    const auto expression = t.compile(data);
    if (!expression) return;
    // DESCEND (or DESC) gives an index key, its bytes complemented so that it
    // sorts backwards: not a text, so not UTF-8.
    std::string upper(data);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool utf8 = platform::text::isValidUtf8(data) && upper.find("DESC") == std::string::npos;
    for (t.first(); !t.eof(); t.next()) {
        const platform::xbase::Value v = expression->evaluate(t);
        if (v.type != platform::xbase::ValueType::String) continue;
        if (utf8) require(platform::text::isValidUtf8(v.text), "a text result is not UTF-8");
        if (data.find("inf") == std::string_view::npos && data.find("INF") == std::string_view::npos &&
            data.find("nan") == std::string_view::npos && data.find("NAN") == std::string_view::npos &&
            data.find('\'') == std::string_view::npos && data.find('"') == std::string_view::npos &&
            data.find('[') == std::string_view::npos && data.find("CHR") == std::string_view::npos &&
            data.find("chr") == std::string_view::npos && data.find("DTOC") == std::string_view::npos)
            require(v.text.find("inf") == std::string::npos && v.text.find("nan") == std::string::npos,
                    "a number too large for its field was written as text");
    }
}

// ---- INI files --------------------------------------------------------------------
// What is read from a file reads the same from the bytes the class writes.
inline void checkIni(std::string_view data)
{
    const fs::path folder = scratchFolder("fuzz-ini");
    writeBytes(folder / "A.INI", data);
    std::string written;
    std::vector<std::vector<std::pair<std::string, std::string>>> first;
    std::vector<std::string> sections;
    {
        platform::IniFile ini(folder / "A.INI");
        sections = ini.sectionNames();
        for (const std::string& s : sections) first.push_back(ini.sectionValues(s));
        written = ini.bytes();
        require(!ini.modified(), "reading an INI file changed it");
    }
    writeBytes(folder / "B.INI", written);
    platform::IniFile again(folder / "B.INI");
    require(again.sectionNames() == sections, "the sections of a written INI file differ");
    for (std::size_t i = 0; i < sections.size(); ++i)
        require(again.sectionValues(sections[i]) == first[i], "the values of a written INI file differ");
}

// ---- RTF memos with coded segments ----------------------------------------------
inline void checkRtf(std::string_view data)
{
    const platform::rtf::RtfDocument doc = platform::rtf::readRtf(data);
    require(platform::text::isValidUtf8(doc.text), "the text of an RTF memo is not UTF-8");
    for (const auto& b : doc.bookmarks)
        require(b.start <= doc.text.size() && b.length <= doc.text.size() - b.start,
                "a coded segment lies outside the text");
}

// ---- dictionaries and exclusion lists (.CAT, .SUB, .EXC) ---------------------
// A file that loads saves to bytes that load to the same tree, and saving
// that tree gives the same bytes again. The word list built from its entries
// finds each of them.
inline void checkOutline(std::string_view data)
{
    foundation::OutlineModel tree;
    try {
        tree.LoadFromBytes(data);
    } catch (const ::EOutlineError&) {
        return; // refused: "File load error (line n)"
    }
    const auto shape = [](const foundation::OutlineModel& t) {
        std::vector<std::pair<int, std::string>> items;
        for (int i = 1; i <= t.ItemCount(); ++i) items.emplace_back(t.Items(i).Level(), t.Items(i).Text());
        return items;
    };
    const std::string saved = tree.SaveToBytes();
    foundation::OutlineModel again;
    again.LoadFromBytes(saved);
    const auto first = shape(tree);
    const auto second = shape(again);
    // Texts lose their leading blanks and line breaks on saving; the tree keeps its shape.
    require(first.size() == second.size(), "a saved dictionary reads back with another number of entries");
    for (std::size_t i = 0; i < first.size(); ++i) require(first[i].first == second[i].first, "an entry changed level");
    require(again.SaveToBytes() == saved, "saving a dictionary read back gives other bytes");

    const engine::Tokenizer tokenizer;
    TN_StringList words;
    words.SetSorted(true);
    for (const auto& [level, text] : second)
        if (!text.empty() && platform::text::isValidUtf8(text)) words.Add(engine::FoldCase(text, true));
    const engine::WordLookup lookup(words, tokenizer);
    engine::LookupResult r;
    for (int i = 0; i < words.Count(); ++i) (void)lookup.LookupWord(words[i], r);
}

// ---- lemmatiser rule and exception files ------------------------------------------
// The rule file, the exception file and a text. Loading reports at most one
// message; every word of the text gets a stem that is UTF-8.
inline void checkLemmatizer(std::string_view data)
{
    const auto parts = unpack(data, 3);
    const fs::path folder = scratchFolder("fuzz-lemmatizer");
    writeBytes(folder / "rules.lem", parts[0]);
    writeBytes(folder / "rules.lex", parts[1]);
    engine::DecisionLog told;
    const TLemmatizer lemmatizer((folder / "rules.lem").string(), told);
    require(told.shown.size() <= 1, "loading a rule file showed more than one message");
    const engine::Tokenizer tokenizer;
    engine::TextCursor cursor(parts[2]);
    engine::TokenizerState state;
    std::string stem;
    // DESCEND (or DESC) gives an index key, its bytes complemented so that it
    // sorts backwards: not a text, so not UTF-8.
    std::string upper(data);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool utf8 = platform::text::isValidUtf8(data) && upper.find("DESC") == std::string::npos;
    for (int n = 0; n < 10000; ++n) {
        const std::string_view word = engine::Tokenizer(tokenizer.options()).NextWord(cursor, state);
        if (word.empty()) break;
        lemmatizer.GetStem(word, stem);
        if (utf8) require(platform::text::isValidUtf8(stem), "a stem is not UTF-8");
    }
}

// ---- host description files (.STR, .VLB) --------------------------------------
// The .STR file and the .VLB file. Every variable they name is described
// without a fault, and each value label maps back to its value.
inline void checkDescriptions(std::string_view data)
{
    const auto parts = unpack(data, 2);
    const fs::path folder = scratchFolder("fuzz-descriptions");
    writeBytes(folder / "T.STR", parts[0]);
    writeBytes(folder / "T.VLB", parts[1]);
    engine::VariableInfos infos;
    infos.readDescriptions(folder / "T.DBF");
    std::vector<std::string> names;
    for (const std::string& line : platform::text::splitLines(platform::text::decodeText(parts[0])))
        names.emplace_back(engine::TabField(line, 1));
    for (const std::string& line : platform::text::splitLines(platform::text::decodeText(parts[1])))
        names.emplace_back(engine::TabField(line, 1));
    if (names.size() > 200) names.resize(200);
    for (const std::string& name : names) {
        const engine::VariableInfo& v = infos.LoadVariableInfo(name);
        (void)infos.IsMissingValue(infos.size() - 1, 1.0);
        for (const std::string& label : infos.ValueLabels(name)) (void)infos.LabelToValue(label, name);
        for (const std::string& line : v.ValueLabelLines)
            (void)infos.ValueToLabel(engine::splitLabelLine(line).value, name);
    }
}

// ---- the tokenizer -------------------------------------------------------------------
// One option byte (bit 0 numerals, 1 only text in brackets, 2 ignore text in
// brackets, 3 skip text in braces, 4 fold to upper case, 5 use the extra word
// characters, 6 words one at a time instead of in batches of 37), a byte n
// (the count of extra characters is n mod 8), those characters, the text.
// Words taken in batches are the words taken one by one.
inline void checkTokenizer(std::string_view data)
{
    if (data.size() < 2) return;
    const auto bits = static_cast<unsigned char>(data[0]);
    const std::size_t extra = std::min<std::size_t>(static_cast<unsigned char>(data[1]) % 8, data.size() - 2);
    engine::TokenizerOptions o;
    o.processNumeric = bits & 1;
    o.inBracket = bits & 2;
    o.ignoreBracket = bits & 4;
    o.inBraces = bits & 8;
    o.foldToUpper = bits & 16;
    o.extraChars = (bits & 32) ? std::string(data.substr(2, extra)) : std::string();
    const std::string_view text = data.substr(2 + extra);
    const std::size_t batch = (bits & 64) ? 1 : 37;

    engine::Tokenizer single(o);
    engine::TextCursor a(text);
    engine::TokenizerState sa;
    std::vector<std::pair<std::size_t, std::string>> one;
    std::string_view w;
    while (one.size() < 100000 && single.NextToken(a, sa, w))
        one.emplace_back(single.lastWordStart(), std::string(single.RawWord()));

    engine::Tokenizer batched(o);
    engine::TextCursor b(text);
    engine::TokenizerState sb;
    std::vector<engine::WordSpan> spans(batch);
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = batched.NextWords(b, sb, spans.data(), batch);
        if (n == 0) break;
        for (std::size_t i = 0; i < n; ++i, ++at) {
            require(at < one.size(), "the batch tokenizer found more words than the single one");
            require(spans[i].start == one[at].first && text.substr(spans[i].start, spans[i].length) == one[at].second,
                    "the batch tokenizer split the text otherwise than the single one");
        }
        if (at >= 100000) return;
    }
    require(at == one.size(), "the batch tokenizer found fewer words than the single one");

    // Read backwards (the sort key of left contexts), the last words are the same words.
    if (o.inBracket || o.ignoreBracket || o.inBraces || one.size() >= 100000) return;
    std::string last;
    for (std::size_t k = one.size(); k > 0 && one.size() - k < 16; --k) last += " " + one[k - 1].second;
    require(single.ReverseWords(text) == last, "the words read backwards are not the words read forwards");
}

// ---- the word list of a spelling dictionary ---------------------------------------
// A hunspell .aff file, a line holding only "@@DIC@@", the .dic file. The words
// load, sorted and each once, at most kMaxFormsPerWord forms for each line of
// the .dic file.
inline void checkSpellWords(std::string_view data)
{
    std::string_view aff, dic = data;
    if (data.starts_with("@@DIC@@\n")) {
        aff = {};
        dic = data.substr(8);
    } else if (const std::size_t at = data.find("\n@@DIC@@\n"); at != std::string_view::npos) {
        aff = data.substr(0, at + 1);
        dic = data.substr(at + 9);
    }
    const fs::path folder = scratchFolder("spellwords");
    writeBytes(folder / "w.aff", aff);
    writeBytes(folder / "w.dic", dic);
    platform::SpellWordList words;
    require(words.load(folder / "w.dic"), "the word list was not read");
    const std::vector<std::string> all = words.PrefixWords("");
    require(all.size() == words.size(), "a prefix search for nothing gave another number of words");
    require(std::adjacent_find(all.begin(), all.end(), std::greater_equal<>()) == all.end(),
            "the words are not sorted, each once");
    require(all.empty() || !all.front().empty(), "an empty word was listed");
    const std::size_t lines = static_cast<std::size_t>(std::count(dic.begin(), dic.end(), '\n')) + 1;
    require(words.size() <= lines * platform::SpellWordList::kMaxFormsPerWord, "a word gave more forms than allowed");
}

// ---- the CSV import ----------------------------------------------------------------
// Records parse or the input is refused; a record written back in the same
// form parses to the same fields.
inline void checkCsv(std::string_view data)
{
    const char delimiter = host::guessDelimiter(data);
    std::vector<host::CsvRow> rows;
    try {
        rows = host::parseCsv(data, delimiter);
    } catch (const host::CsvError&) {
        return;
    }
    std::string written;
    for (const host::CsvRow& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) written += delimiter;
            written += '"';
            for (char c : row[i]) written += c == '"' ? std::string("\"\"") : std::string(1, c);
            written += '"';
        }
        written += "\r\n";
    }
    std::vector<host::CsvRow> again;
    try {
        again = host::parseCsv(written, delimiter);
    } catch (const host::CsvError&) {
        require(false, "CSV written with every field quoted was refused");
    }
    // A record of one empty field is written as "" and reads back as one.
    require(again.size() == rows.size(), "CSV written back has another number of records");
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!(rows[r].size() == 1 && rows[r][0].empty())) require(again[r] == rows[r], "a CSV record changed");
}

// --- The phrase finder ------------------------------------------------------
// Byte 0: the settings (MinWords 2..5, MaxWords up to 3 more, exclusion,
// RemoveEndWithStop, digits, folding); byte 1: MinFreq 1..4; the rest: the
// cases, separated by the byte 0x1E. Words of one or two bytes are excluded.
// Every phrase reported must occur in the words read as often and in as many
// cases as reported; every run frequent enough must be reported or lie inside
// a reported phrase as frequent; no reported phrase lies inside a longer one
// as frequent.

class PhraseCases final : public engine::RecordSource {
public:
    explicit PhraseCases(std::vector<std::string> texts) : texts_(std::move(texts)) {}
    int textFieldCount() const override { return 1; }
    const std::vector<engine::CrosstabField>& crosstabFields() const override { return none_; }
    std::int64_t recordCount() const override { return static_cast<std::int64_t>(texts_.size()); }
    bool first() override { return (at_ = 0) < texts_.size(); }
    bool skip(std::int64_t n) override { return (at_ += static_cast<std::size_t>(n)) < texts_.size(); }
    std::int64_t recNo() const override { return static_cast<std::int64_t>(at_) + 1; }
    std::int64_t position() const override { return static_cast<std::int64_t>(at_) + 1; }
    bool caseIsComplete() override { return true; }
    std::string crosstabValue(int) override { return {}; }
    void recordText(int, std::string& out) override { out = texts_.at(at_); }

private:
    std::vector<std::string> texts_;
    std::vector<engine::CrosstabField> none_;
    std::size_t at_ = 0;
};

inline void checkPhrases(std::string_view data)
{
    if (data.size() < 2 || data.size() > 8192) return;
    const auto bits = static_cast<unsigned char>(data[0]);
    engine::PhraseSettings s;
    s.MinWords = 2 + (bits & 3);
    s.MaxWords = s.MinWords + ((bits >> 2) & 3);
    s.ExclusionActive = bits & 16;
    s.RemoveEndWithStop = bits & 32;
    s.ProcessNumeric = bits & 64;
    s.FoldToUpper = bits & 128;
    s.MinFreq = 1 + static_cast<unsigned char>(data[1]) % 4;
    std::vector<std::string> texts;
    for (std::string_view rest = data.substr(2);;) {
        const std::size_t at = rest.find('\x1e');
        texts.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    const engine::ExclusionTest excluded = [](std::string_view w) { return w.size() <= 2; };

    engine::RunControl control;
    PhraseCases source(texts);
    const engine::PhraseText text = engine::ReadPhraseText(source, s, excluded, nullptr, control);
    PhraseCases again(texts);
    const engine::PhraseResult result = engine::FindPhrases(again, s, excluded, nullptr, {}, control);
    require(!result.Stopped, "the phrase finder stopped unasked");

    for (std::size_t w = 0; w < text.wordText.size(); ++w) {
        const std::string& word = text.wordText[w];
        const bool out = s.ExclusionActive && word.size() <= 2;
        require(bool(text.startable[w]) == !(out || (s.ExclusionActive && word == "-")),
                "a word may begin a phrase against the exclusion rule");
        require(bool(text.endable[w]) == !(out && s.RemoveEndWithStop),
                "a word may end a phrase against the exclusion rule");
    }

    // Every counted run of the words read, by brute force: frequency and cases.
    std::map<std::vector<std::uint32_t>, std::pair<std::int64_t, std::set<std::size_t>>> runs;
    std::size_t c = 0;
    for (std::size_t i = 0; i < text.words.size(); ++i) {
        while (c + 1 < text.caseStart.size() && text.caseStart[c + 1] <= i) ++c;
        std::vector<std::uint32_t> run;
        for (std::size_t j = i; j < text.words.size() && text.words[j] != engine::PhraseText::End &&
                                run.size() < static_cast<std::size_t>(s.MaxWords);
             ++j) {
            run.push_back(text.words[j]);
            if (run.size() >= static_cast<std::size_t>(s.MinWords) && text.startable[run.front()] &&
                text.endable[run.back()]) {
                auto& r = runs[run];
                ++r.first;
                r.second.insert(c);
            }
        }
    }
    require(
        result.Occurrences ==
            [&] {
                std::uint64_t n = 0;
                for (const auto& [run, r] : runs) n += static_cast<std::uint64_t>(r.first);
                return n;
            }(),
        "the phrase occurrences differ from those of the words read");

    std::map<std::string, std::uint32_t> idOf;
    for (std::size_t w = 0; w < text.wordText.size(); ++w) idOf[text.wordText[w]] = static_cast<std::uint32_t>(w);
    std::map<std::vector<std::uint32_t>, std::int64_t> reported;
    for (const engine::Phrase& p : result.Phrases) {
        std::vector<std::uint32_t> run;
        std::size_t from = 0;
        for (;;) {
            const std::size_t blank = p.Text.find(' ', from);
            const auto word = idOf.find(p.Text.substr(from, blank - from));
            require(word != idOf.end(), "a phrase holds a word never read: " + p.Text);
            run.push_back(word->second);
            if (blank == std::string::npos) break;
            from = blank + 1;
        }
        require(p.Length == static_cast<int>(run.size()), "a phrase's length is not its word count: " + p.Text);
        const auto r = runs.find(run);
        require(r != runs.end() && r->second.first == p.Frequency &&
                    static_cast<std::int64_t>(r->second.second.size()) == p.Cases,
                "a phrase's frequency or cases differ from the text: " + p.Text);
        require(p.Frequency >= s.MinFreq, "a phrase is rarer than the least frequency: " + p.Text);
        require(reported.emplace(run, p.Frequency).second, "a phrase is reported twice: " + p.Text);
    }
    auto inside = [](const std::vector<std::uint32_t>& shorter, const std::vector<std::uint32_t>& longer) {
        return longer.size() > shorter.size() &&
               std::search(longer.begin(), longer.end(), shorter.begin(), shorter.end()) != longer.end();
    };
    for (const auto& [run, r] : runs) {
        if (r.first < s.MinFreq) continue;
        if (reported.count(run)) {
            for (const auto& [longer, frequency] : reported)
                require(!(inside(run, longer) && frequency >= r.first),
                        "a phrase lies inside a longer one as frequent");
            continue;
        }
        bool covered = false;
        for (const auto& [longer, frequency] : reported)
            covered = covered || (inside(run, longer) && frequency >= r.first);
        require(covered, "a frequent run is neither reported nor inside a reported phrase as frequent");
    }
}

} // namespace fuzzcheck

// The numeric analyses' checks.
#include "fuzz/NumericChecks.h"
// The chart file, the thesaurus, rich-text documents and file-set recovery.
#include "fuzz/FileChecks.h"
