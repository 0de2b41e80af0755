/*
 * Loads, builds and writes the categorisation dictionary and the exclusion list for Dictionaries.
 * Loading fills an outline and keeps its serialised bytes as the tree's saved form; with a backup
 * requested, it also keeps the file's bytes as a PendingUndo. Every edit goes through writeEdit,
 * which writes the undo copy first on the first edit, then through writeOrGather, which writes at
 * once or, between beginFileSet and endFileSet, collects the bytes per file. BuildDictionary reads
 * the dictionary lines, turns each entry's level texts into a category name, stably sorts the
 * entries, fills the shared entry and keyword lists, and then checks for overlaps.
 */
#include "engine/Dictionary.h"

#include "engine/Tokenizer.h"
#include "engine/WordLookup.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/FileSet.h"
#include "platform/Folders.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <unordered_set>

namespace fs = std::filesystem;

namespace engine {
namespace {

// A category text that itself contains " (" is taken as an entry too.
bool isEntryText(std::string_view text) { return text.find(" (") != std::string_view::npos; }

std::size_t charCount(std::string_view s)
{
    std::size_t n = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); "é1" is three bytes but
    // two characters.
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The last `n` characters of s.
std::string_view lastChars(std::string_view s, std::size_t n)
{
    const std::size_t total = charCount(s);
    if (total <= n) return s;
    // The byte length of the leading part LeftChars gives for total - n characters is where the
    // tail starts.
    return s.substr(LeftChars(s, total - n).size());
}

std::string upperExtension(const fs::path& p) { return upperCase(p.extension().string()); }

std::optional<std::string> readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives nullopt, which compares unequal to any bytes, even empty
    // ones.
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a whole file safely; a failure is reported.
bool writeReported(const fs::path& file, std::string_view bytes, Decisions& decisions)
{
    const auto r = platform::files::writeFileAtomic(file, bytes);
    if (!r.ok) decisions.error("Unable to save " + file.string() + ": " + r.error);
    return r.ok;
}

bool samePath(const fs::path& a, const fs::path& b)
{
    // Empty paths never match. When both files exist, the filesystem decides, so two spellings of
    // one existing file match. Otherwise the absolute, normalised forms are compared as text, so a
    // file not yet written still matches its own path.
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
}

std::string loadErrorText(const fs::path& file, const std::exception& e)
{
    std::string text = "Unable to load " + file.string() + ": " + e.what();
    // The line number is added only for an EOutlineError that reports a positive line; other
    // exceptions give just their message.
    if (const auto* oe = dynamic_cast<const EOutlineError*>(&e); oe && oe->line() > 0)
        text += " (line " + std::to_string(oe->line()) + ")";
    return text;
}

// Leading tabs of the deepest node, from the tree.
int deepestIndent(const foundation::OutlineModel& tree)
{
    int deepest = 0;
    // Top-level nodes count as depth 0, so a flat tree and an empty tree both give 0.
    const auto walk = [&](auto& self, const TOutlineNodePlus& node, int tabs) -> void {
        deepest = std::max(deepest, tabs);
        for (int i = 0; i < node.ChildCount(); ++i) self(self, *node.Child(i), tabs + 1);
    };
    const TOutlineNodePlus& root = tree.RootNode();
    for (int i = 0; i < root.ChildCount(); ++i) walk(walk, *root.Child(i), 0);
    return deepest;
}

} // namespace

// ---- helpers ---------------------------------------------------------------

fs::path undoCopyPath(const fs::path& file)
{
    fs::path p = file;
    const std::string ext = upperExtension(file);
    // The extension is compared upper-cased: "list.exc" gives "list.~XC", and any other extension,
    // such as "dict.cat", gives ".~AT".
    p.replace_extension(ext == ".EXC" ? ".~XC" : ".~AT");
    return p;
}

void PruneEmptyCategories(std::vector<std::string>& lines)
{
    // Every category is judged against the unchanged lines first and compaction happens
    // afterwards, so deletions cannot shift the lines still being scanned.
    std::vector<bool> keep(lines.size(), true);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Any "(" marks an entry here, a looser test than isEntryText's " (".
        if (lines[i].find('(') != std::string::npos) continue; // an entry
        const int level = TabLevel(lines[i]);
        bool hasEntry = false;
        // Only the line's descendants are scanned, up to the next line at the same or a shallower
        // level. For example, "A", "\tB", "\t\tx (1)", "\tC" keep A and B and drop C.
        for (std::size_t j = i + 1; j < lines.size() && TabLevel(lines[j]) > level; ++j)
            if (lines[j].find('(') != std::string::npos) {
                hasEntry = true;
                break;
            }
        keep[i] = hasEntry;
    }
    // Kept lines move down in place, in their original order.
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (keep[i]) {
            if (out != i) lines[out] = std::move(lines[i]);
            ++out;
        }
    lines.resize(out);
}

std::vector<std::string> SubstitutionToOutline(std::string_view text)
{
    std::vector<std::string> lines;
    std::string previous;
    bool first = true;
    for (const std::string& line : platform::text::splitLines(text)) {
        if (line.empty()) continue;
        // Each field is cut to 255 characters.
        const std::string category(LeftChars(TabField(line, 1), 255));
        // A heading is written only when the line does not begin with the previous category and a
        // tab. "Food\tapple\t1" then "Food\tpear\t2" gives "Food", "\tapple (1)", "\tpear (2)"; a
        // category that comes back after another gets a second heading.
        if (first || !std::string_view(line).starts_with(previous + '\t')) lines.push_back(category);
        lines.push_back("\t" + std::string(LeftChars(TabField(line, 2), 255)) + " (" +
                        std::string(LeftChars(TabField(line, 3), 255)) + ")");
        previous = category;
        first = false;
    }
    return lines;
}

bool parseEntry(std::string_view text, std::string& word, double& weight)
{
    const std::size_t open = text.find(" (");
    if (open == std::string_view::npos) return false;
    // The word is set even when parsing then fails.
    word.assign(text.substr(0, open));
    std::string_view w = text.substr(open + 2);
    // The weight text runs to the first ")" or to the end; from_chars reads "." whatever the
    // locale.
    w = w.substr(0, w.find(')'));
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
    if (!w.empty() && w.front() == '+') w.remove_prefix(1);
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), weight);
    // The whole text must parse as a finite number. "HAPPY ( +1.5 )" trims to "+1.5", drops the
    // "+", and gives 1.5; "inf" and "nan" are rejected.
    return !w.empty() && ec == std::errc{} && end == w.data() + w.size() && std::isfinite(weight);
}

std::string CategoryNameFor(const std::vector<std::string>& T, int level, bool catOnly, bool collapse)
{
    const auto at = [&](int k) -> std::string_view {
        // Index 0 and indices past T read as empty, so a level beyond T gives an empty name.
        return k >= 1 && static_cast<std::size_t>(k) < T.size() ? std::string_view(T[k]) : std::string_view{};
    };
    int i = level;
    // Categories only: climb to the line's deepest category at or above the
    // level. An entry shallower than the level has empty texts below it, so
    // its own category is found, not the entry itself.
    if (catOnly && level > 1)
        while (i > 1 && (at(i).empty() || isEntryText(at(i)))) --i;
    std::string name(at(i));
    // Collapse joins T[1]..T[level] whatever the climb found. T = {"", "Food", "Fruit", "apple
    // (1)"} at level 3 gives "Food/Fruit/apple (1)", which the cut below makes "Food/Fruit/apple".
    if (collapse) {
        name.assign(at(1));
        for (int k = 2; k <= level; ++k) (name += '/') += at(k);
    }
    // The cut is at the first " (" anywhere in the name, dropping an entry's weight.
    const std::size_t cut = name.find(" (");
    if (cut != std::string::npos) name.resize(cut);
    // Empty levels leave trailing separators, such as "Food//", which become "Food".
    if (collapse) TrimPathSeparators(name);
    return name;
}

void TrimPathSeparators(std::string& name)
{
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.pop_back();
}

std::string CategoryNameShortener::shorten(const std::string& name)
{
    // Names within MaxCategoryName characters pass unchanged.
    if (charCount(name) <= MaxCategoryName) return name;
    // A long name seen before gets the same brief again, so one long name always maps to one
    // brief.
    for (const auto& [full, brief] : given_)
        if (full == name) return brief;
    const auto taken = [&](const std::string& s) {
        return std::any_of(given_.begin(), given_.end(), [&](const auto& g) { return g.second == s; });
    };
    std::string brief = "..." + std::string(lastChars(name, MaxCategoryName - 3));
    // A new long name becomes "..." plus its last 77 characters. If another name already holds
    // that brief, the mark grows to "...(2)", "...(3)" and so on, the tail shrinking by the mark's
    // length, until the brief is unused.
    for (int k = 2; taken(brief); ++k) {
        const std::string mark = "...(" + std::to_string(k) + ")";
        brief = mark + std::string(lastChars(name, MaxCategoryName - mark.size()));
    }
    given_.emplace_back(name, brief);
    return brief;
}

// ---- Dictionaries ------------------------------------------------------------

Dictionaries::Dictionaries(Options& options, foundation::OutlineModel& dictionaryTree,
                           foundation::OutlineModel& exclusionTree, TN_StringList& DictionaryEntries,
                           TN_StringList& KeywordList, TN_StringList& ExclusionWords, RunControl& run)
    : o_(options), tree_(dictionaryTree), exclusionTree_(exclusionTree), entries_(DictionaryEntries),
      keywords_(KeywordList), exclusions_(ExclusionWords), run_(run)
{
}

fs::path Dictionaries::dictionaryPath() const
{
    // An empty ChangeL gives an empty path, which the callers treat as no dictionary.
    return o_.ChangeL.empty() ? fs::path() : platform::folders::resolveNoCase(o_.ChangeL);
}

fs::path Dictionaries::exclusionPath() const
{
    return o_.ExclusionL.empty() ? fs::path() : platform::folders::resolveNoCase(o_.ExclusionL);
}

bool Dictionaries::loadTree(foundation::OutlineModel& tree, const fs::path& file)
{
    try {
        tree.LoadFromFile(file);
        // The freshly loaded tree's own serialisation becomes the baseline saveIfChanged compares
        // against. A failed load leaves the previous saved form.
        savedForm(tree) = tree.SaveToBytes();
        return true;
    } catch (const std::exception& e) {
        run_.decisions().error(loadErrorText(file, e));
        return false;
    }
}

bool Dictionaries::saveIfChanged(const foundation::OutlineModel& tree, const fs::path& own, const fs::path& file)
{
    if (!samePath(own, file)) return true; // never over a file the outline was not loaded from
    std::string bytes = tree.SaveToBytes();
    if (bytes == savedForm(tree)) return true; // not edited: a run never writes what it only read
    // A file that already holds these bytes is not rewritten, yet the saved form still advances. A
    // missing file reads as nullopt and is always written.
    if (readBytes(file) != bytes && !writeEdit(file, bytes)) return false;
    savedForm(tree) = std::move(bytes);
    return true;
}

void Dictionaries::ShowProgressText(const std::string& Text)
{
    // The text is shown only for trees of more than 1000 items.
    if (tree_.ItemCount() > 1000) run_.showInfo(Text);
}

bool Dictionaries::ConvertSubToCat()
{
    // The extension is compared upper-cased, so ".sub" is converted as well.
    if (upperExtension(o_.ChangeL) != ".SUB") return true;
    const fs::path sub = dictionaryPath();
    const auto text = platform::text::readTextFile(sub);
    if (!text) {
        run_.decisions().error("File " + sub.string() + " not found");
        return false;
    }
    fs::path cat = sub;
    // Exactly ".sub" gives ".cat"; any other spelling, such as ".Sub", gives ".CAT".
    cat.replace_extension(sub.extension().string() == ".sub" ? ".cat" : ".CAT");
    cat = platform::folders::resolveNoCase(cat);
    std::error_code ec;
    if (fs::exists(cat, ec) && !run_.decisions().confirm(cat.filename().string() +
                                                         " already exists.\n\nDo you want to replace it with the "
                                                         "conversion of " +
                                                         sub.filename().string() + "?")) {
        o_.ChangeL = cat.string(); // the existing dictionary is used as it is
        return true;
    }
    // The outline lines are joined with CRLF. On a failed write, ChangeL keeps naming the .SUB.
    if (!writeReported(cat, platform::text::joinLinesCrLf(SubstitutionToOutline(*text)), run_.decisions()))
        return false;
    o_.ChangeL = cat.string();
    return true;
}

void Dictionaries::keepForUndo(std::optional<PendingUndo>& undo, const fs::path& file)
{
    // An unreadable file clears any bytes kept earlier.
    if (auto bytes = readBytes(file)) undo = PendingUndo{file, std::move(*bytes)};
    else undo.reset();
}

bool Dictionaries::writeEdit(const fs::path& file, std::string_view bytes)
{
    // The first edit of a file since it was loaded writes its undo copy first.
    for (std::optional<PendingUndo>* undo : {&dictionaryUndo_, &exclusionUndo_})
        if (*undo && samePath((*undo)->file, file)) {
            // If the undo copy cannot be written, the edit is not made either, and the pending
            // bytes stay so that the next edit tries the copy again.
            if (!writeOrGather(undoCopyPath(file), (*undo)->bytes)) return false;
            // After the copy, later edits in this session leave the undo copy holding the bytes as
            // loaded.
            undo->reset();
        }
    return writeOrGather(file, bytes);
}

bool Dictionaries::writeOrGather(const fs::path& file, std::string_view bytes)
{
    if (!gathered_) return writeReported(file, bytes, run_.decisions());
    auto& writes = gathered_->writes;
    const auto same =
        std::find_if(writes.begin(), writes.end(), [&](const auto& w) { return samePath(w.first, file); });
    // A second write of the same file while a set is open replaces its gathered bytes.
    if (same != writes.end()) same->second.assign(bytes);
    else writes.emplace_back(file, std::string(bytes));
    return true;
}

void Dictionaries::beginFileSet()
{
    // Takes a snapshot of both trees, their saved forms, the pending undos and the own files, so
    // that endFileSet can put them back when the set is not written.
    gathered_ = GatheredSet{{},
                            tree_.SaveToBytes(),
                            exclusionTree_.SaveToBytes(),
                            dictionarySaved_,
                            exclusionSaved_,
                            dictionaryUndo_,
                            exclusionUndo_,
                            dictionaryFile_,
                            exclusionFile_};
}

std::string Dictionaries::endFileSet(bool write, const std::function<bool(int)>& beforeStep)
{
    if (!gathered_) return {};
    // The set is closed before anything is written, so no failure path leaves it open.
    GatheredSet set = std::move(*gathered_);
    gathered_.reset();
    std::string error;
    if (write && !set.writes.empty()) {
        // One set replaces them all, in however many folders they are (the
        // dictionary and the exclusion list may lie apart).
        std::vector<platform::files::NewContent> files;
        for (const auto& [file, bytes] : set.writes)
            files.push_back({(file.is_absolute() ? file : fs::absolute(file)).lexically_normal(), bytes});
        if (const auto r = platform::files::writeSet(files, beforeStep); !r.ok) error = r.error;
    }
    // A written set, or an empty one with write true, keeps the state in memory as it is.
    if (write && error.empty()) return {};
    // Nothing was written: everything as it was.
    tree_.LoadFromBytes(set.tree);
    exclusionTree_.LoadFromBytes(set.exclusionTree);
    dictionarySaved_ = std::move(set.dictionarySaved);
    exclusionSaved_ = std::move(set.exclusionSaved);
    dictionaryUndo_ = std::move(set.dictionaryUndo);
    exclusionUndo_ = std::move(set.exclusionUndo);
    dictionaryFile_ = std::move(set.dictionaryFile);
    exclusionFile_ = std::move(set.exclusionFile);
    // ExclusionWords is reloaded from the file, because edits during the set may have changed the
    // list in memory.
    if (const fs::path file = exclusionPath(); !file.empty()) loadExclusionWords(file);
    // write false gives "not written"; a failed write gives writeSet's error.
    return write ? error : std::string("not written");
}

bool Dictionaries::restoreUndoCopy(std::optional<PendingUndo>& undo, const fs::path& file)
{
    if (file.empty()) return false;
    // Not edited here since it was loaded: the file goes back to its bytes then.
    if (undo && samePath(undo->file, file)) return writeReported(file, undo->bytes, run_.decisions());
    // Otherwise the undo copy on disk is used; a missing copy gives false without a report.
    const auto copy = readBytes(platform::folders::resolveNoCase(undoCopyPath(file)));
    return copy && writeReported(file, *copy, run_.decisions());
}

bool Dictionaries::asLoaded(const std::optional<PendingUndo>& undo, const fs::path& file)
{
    // True only while bytes are still pending for this very file and the file holds them now.
    // After the first edit the pending bytes are gone, so this is false.
    return undo && !file.empty() && samePath(undo->file, file) && readBytes(file) == undo->bytes;
}

bool Dictionaries::dictionaryAsLoaded() const { return asLoaded(dictionaryUndo_, dictionaryPath()); }

bool Dictionaries::exclusionListAsLoaded() const { return asLoaded(exclusionUndo_, exclusionPath()); }

int Dictionaries::LoadDictionary(bool MakeBackup)
{
    // The entry list is emptied first, so a failed load leaves no old entries.
    entries_.Clear();
    entries_.SetSorted(false);
    if (!ConvertSubToCat()) {
        o_.SubstitutionActive = false;
        return 0;
    }
    const fs::path file = dictionaryPath();
    // A set of edits an earlier run was killed in is finished or undone first.
    if (MakeBackup && !file.empty()) platform::files::recoverFolder(file.parent_path());
    std::error_code ec;
    // A missing file or a tree that cannot be parsed switches categorisation off and gives 0.
    if (file.empty() || !fs::is_regular_file(file, ec) || !loadTree(tree_, file)) {
        o_.SubstitutionActive = false;
        return 0;
    }
    dictionaryFile_ = file;
    // Without MakeBackup the pending undo is left as it was.
    if (MakeBackup) keepForUndo(dictionaryUndo_, file);
    // A tree whose deepest node lies two levels below the top gives 3.
    return 1 + deepestIndent(tree_);
}

bool Dictionaries::SaveDictionaryAs(const fs::path& file)
{
    std::string bytes = tree_.SaveToBytes();
    if (!writeEdit(file, bytes)) return false;
    dictionaryFile_ = file;
    // The saved form moves on even while a set only gathers the bytes.
    dictionarySaved_ = std::move(bytes);
    return true;
}

int Dictionaries::SetLevelRange()
{
    // The result of the write is ignored; the range comes from the tree either way. A flat tree
    // gives 2, a tree two levels deep gives 3.
    saveIfChanged(tree_, dictionaryFile_, dictionaryPath());
    return std::max(1, deepestIndent(tree_)) + 1;
}

bool Dictionaries::UndoDictionaryChanges()
{
    if (!restoreUndoCopy(dictionaryUndo_, dictionaryPath())) return false;
    // Reloading with MakeBackup false takes no new pending bytes from the restored file.
    LoadDictionary(false);
    return true;
}

void Dictionaries::keyword(const std::string& category)
{
    const int before = keywords_.Count();
    const int index = keywords_.Add(category);
    // keywords_ ignores duplicates, so its count grows only for a new category. Only then is
    // column 5 set to the count before: categories A, B, A get 0 and 1.
    if (keywords_.Count() > before) keywords_.SetField(index, 5, before);
}

bool Dictionaries::BuildDictionary()
{
    overlaps_.clear();
    run_.processEvents();
    // Levels below 1 count as 1.
    const int L = std::max(1, o_.IncludeLevel);
    const bool fold = o_.FoldToUpper;

    std::error_code ec;
    const fs::path dictFile = dictionaryPath();
    // Without categorisation no dictionary lines are read, and only the exclusion list is rebuilt.
    const bool categorize = o_.SubstitutionActive && !dictFile.empty() && fs::is_regular_file(dictFile, ec);
    // Edits to the tree are written first, so the file read below holds them.
    if (categorize) saveIfChanged(tree_, dictionaryFile_, dictFile);

    const fs::path exclFile = exclusionPath();
    if (o_.ExclusionActive && !exclFile.empty() && fs::is_regular_file(exclFile, ec)) {
        saveIfChanged(exclusionTree_, exclusionFile_, exclFile);
        loadExclusionWords(exclFile);
    } else {
        exclusions_.Clear();
    }

    entries_.Clear();
    entries_.SetSorted(false); // filled in sorted order; the flag stays off so equal words keep their order
    entries_.SetDuplicates(TDuplicates::dupAccept);
    keywords_.Clear();
    // With duplicates ignored and sorting on, keywords_ holds each category once, which keyword()
    // relies on.
    keywords_.SetDuplicates(TDuplicates::dupIgnore);
    keywords_.SetSorted(true);
    ShowProgressText("Creating linked list");

    std::vector<std::string> lines;
    if (categorize) {
        if (!o_.CanSelect || !samePath(dictionaryFile_, dictFile)) {
            // The file is read whole when selection is off or the tree belongs to another file. A
            // read that fails leaves no lines, and the dictionary is built empty.
            if (const auto text = platform::text::readTextFile(dictFile)) lines = platform::text::splitLines(*text);
        } else { // only the ticked part of the tree, kept in memory
            lines = platform::text::splitLines(platform::text::decodeText(tree_.SaveCheckedToBytes()));
            // Unticked entries leave their categories with no entries, and those categories are
            // dropped.
            PruneEmptyCategories(lines);
        }
    }
    // All lines are checked for depth before any entry is gathered.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (TabLevel(lines[i]) > MaxDictionaryLevels) {
            run_.decisions().error("Line " + std::to_string(i + 1) + " of the dictionary " + dictFile.string() +
                                   " is more than " + std::to_string(MaxDictionaryLevels) + " levels deep. Only " +
                                   std::to_string(MaxDictionaryLevels) + " levels can be analysed.");
            entries_.Clear();
            keywords_.Clear();
            return false;
        }
    }

    // The level texts of a line: its own fields, and for its leading tabs the
    // texts those levels had on the lines before (its ancestors).
    std::vector<std::string> T(MaxDictionaryLevels + 2);
    // T carries over from line to line. A level field left empty keeps the text an ancestor line
    // set there, the line's own level n is always overwritten, and deeper levels are cleared.
    const auto levelTexts = [&](const std::string& line) {
        const int n = TabLevel(line);
        for (int k = 1; k <= MaxDictionaryLevels; ++k) {
            if (k > n) T[k].clear();
            else if (const std::string_view f = TabField(line, k); !f.empty() || k == n) T[k].assign(f);
        }
        return n;
    };
    const auto folded = [&](std::string_view s) { return FoldCase(s, fold); };

    // Entries are gathered here and sorted stably, so that equal words (one
    // per category) keep the dictionary's order and the first of them is the
    // one a lookup finds.
    std::vector<std::pair<std::string, ItemTypeS>> gathered;
    // The weight goes into column 0 of the record and the category into its text; every entry also
    // registers its category as a keyword.
    const auto addEntry = [&](std::string word, const std::string& category, double weight) {
        ItemTypeS record;
        record.Field[0] = weight;
        record.Text = category;
        gathered.emplace_back(std::move(word), std::move(record));
        keyword(category);
    };
    CategoryNameShortener shortener;
    // Progress is shown only above 500 lines, updated every 100 lines.
    const bool showProgress = lines.size() > 500;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (showProgress && i > 0 && i % 100 == 0) run_.setProgress(100.0 * static_cast<double>(i) / lines.size());
        const int n = levelTexts(lines[i]);
        // Category lines only update T.
        if (!isEntryText(T[n])) continue;
        std::string word;
        double weight = 0;
        if (!parseEntry(T[n], word, weight)) {
            // The progress bar is reset and both lists emptied, so no partial dictionary is left.
            run_.setProgress(0);
            run_.decisions().error("Invalid weight in line " + std::to_string(i + 1) + " of the dictionary " +
                                   dictFile.string() + ": " + T[n]);
            entries_.Clear();
            keywords_.Clear();
            return false;
        }
        std::string C = CategoryNameFor(T, L, o_.CatOnly, o_.Collapse);
        // With no name at the level, the word itself is the category, for example an entry on
        // level 1 when L is 2.
        if (C.empty()) C = word;
        // Folding before shortening gives names that fold alike the same brief.
        C = shortener.shorten(folded(C));
        addEntry(folded(word), C, weight);
    }

    // Category names are added as entries of weight 1 only with a dictionary, with ExcludeCName
    // off and with a level deeper than 1.
    if (categorize && !o_.ExcludeCName && L > 1) { // category names count as entries of themselves
        ShowProgressText("Copying inclusion list");
        std::unordered_set<std::string> scratch; // compared without regard to case
        // Seeded with every entry word, lower-cased, so a category name that is also a word, or a
        // name repeated in the dictionary, is added at most once.
        for (const auto& e : gathered) scratch.insert(lowerCase(e.first));
        ShowProgressText("Adding category names");
        // T is cleared so the second pass starts without texts left over from the first.
        std::fill(T.begin(), T.end(), std::string());
        for (const std::string& line : lines) {
            const int n = levelTexts(line);
            if (isEntryText(T[n])) continue;
            std::string C = CategoryNameFor(T, L, o_.CatOnly, o_.Collapse);
            // With no name at the level, the category's own text is used.
            if (C.empty()) C = T[n];
            if (C.empty()) continue;
            C = folded(C);
            TrimPathSeparators(C); // levels missing below a shallow category leave separators
            C = shortener.shorten(C);
            const std::string text = folded(T[n]);
            if (scratch.insert(lowerCase(text)).second) addEntry(text, C, 1.0);
        }
    }
    run_.setProgress(0);
    // The stable sort keeps equal words in the order they were gathered: dictionary entries first,
    // then the category names added after them.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const auto& a, const auto& b) { return foundation::compareWords(a.first, b.first) < 0; });
    for (auto& [word, record] : gathered) entries_.AddObject(word, std::move(record));

    if (!o_.Overlap) {
        for (int i = 1; i < entries_.Count(); ++i)
            if (entries_[i] == entries_[i - 1] && (i < 2 || entries_[i - 1] != entries_[i - 2]))
                overlaps_.push_back(entries_[i] + " -> " + entries_.GetItemText(i - 1) + "  " +
                                    entries_.GetItemText(i));
        if (!overlaps_.empty()) {
            // Ignore goes on with Overlap still off and the overlaps left as they are.
            const OverlapAnswer a = run_.decisions().allowOverlaps(
                std::to_string(overlaps_.size()) + " overlap(s) in dictionary.\n\nDo you want to enable overlaps?");
            if (a == OverlapAnswer::Enable) {
                o_.Overlap = true;
            } else if (a == OverlapAnswer::Abort) {
                // Abort requests the stop before showing the overlap lines and failing the build.
                run_.requestStop();
                if (showOverlaps) showOverlaps(overlaps_);
                else run_.decisions().information(platform::text::joinLinesCrLf(overlaps_), "List of Overlaps");
                return false;
            }
        }
    }

    // Clears the status text shown during the build.
    run_.showInfo("");
    run_.processEvents();
    return true;
}

// ---- the exclusion list ---------------------------------------------------------

void Dictionaries::loadExclusionWords(const fs::path& file)
{
    exclusions_.Clear();
    exclusions_.SetSorted(false);
    if (const auto text = platform::text::readTextFile(file))
        for (const std::string& line : platform::text::splitLines(*text))
            if (!line.empty()) exclusions_.Add(FoldCase(line, o_.FoldToUpper));
    // The duplicate setting applies only to later additions, so the loop below removes adjacent
    // equal entries. Walking backward keeps the indices still to be visited valid.
    exclusions_.SetDuplicates(TDuplicates::dupIgnore);
    exclusions_.SetSorted(true);
    for (int i = exclusions_.Count() - 1; i > 0; --i) // entries that differed only by case
        if (exclusions_[i] == exclusions_[i - 1]) exclusions_.Delete(i);
}

bool Dictionaries::LoadExclusionList(bool makeBackup)
{
    const fs::path file = exclusionPath();
    if (makeBackup && !file.empty()) platform::files::recoverFolder(file.parent_path());
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(file, ec)) return false;
    loadExclusionWords(file);
    if (makeBackup) keepForUndo(exclusionUndo_, file);
    // The words are loaded and true returned even if the tree cannot be parsed; exclusionFile_ is
    // set only when it is.
    if (loadTree(exclusionTree_, file)) exclusionFile_ = file;
    return true;
}

bool Dictionaries::SaveExclusionListAs(const fs::path& file)
{
    // The text of the sorted word list is written, not the tree.
    const std::string bytes = exclusions_.Text();
    if (!writeEdit(file, bytes)) return false;
    if (gathered_) { // not on disk yet: the tree is what will be there
        exclusionTree_.LoadFromBytes(bytes);
        exclusionSaved_ = exclusionTree_.SaveToBytes();
        exclusionFile_ = file;
    } else if (loadTree(exclusionTree_, file)) {
        exclusionFile_ = file;
    }
    return true;
}

bool Dictionaries::UndoExclusionChanges()
{
    if (!restoreUndoCopy(exclusionUndo_, exclusionPath())) return false;
    LoadExclusionList(false);
    return true;
}

bool Dictionaries::isExcluded(std::string_view word) const
{
    const Tokenizer tokenizer(tokenizerOptions(o_));
    LookupResult r;
    // A non-negative index means a word, pattern or phrase of the list already covers the word.
    return WordLookup(exclusions_, tokenizer).LookupWord(word, r) >= 0;
}

void Dictionaries::AddExclusionWord(std::string_view Word)
{
    const fs::path file = exclusionPath();
    if (file.empty()) {
        run_.decisions().error("No exclusion list");
        return;
    }
    std::error_code ec;
    // A missing file starts an empty list, which the write below creates.
    const bool exists = fs::is_regular_file(file, ec);
    if (exists) loadExclusionWords(file);
    else exclusions_.Clear();
    const std::string word = FoldCase(Word, o_.FoldToUpper);
    // Empty words and covered words change nothing.
    if (word.empty() || isExcluded(word)) return;

    if (!samePath(exclusionFile_, file)) { // the tree shows another list: take this one
        if (exists) loadTree(exclusionTree_, file);
        else exclusionTree_.Clear();
        exclusionFile_ = file;
    }
    int before = 0;
    // The word goes before the first item whose text compares at or after it, so a sorted list
    // stays sorted; otherwise it is appended with AddChild.
    for (int i = 1; i <= exclusionTree_.ItemCount() && before == 0; ++i)
        if (exclusionTree_.Items(i).Text().compare(word) >= 0) before = i;
    if (before > 0) exclusionTree_.Insert(before, word);
    else exclusionTree_.AddChild(0, word);
    std::string bytes = exclusionTree_.SaveToBytes();
    // Only a successful write, or a gathered one, moves the saved form and reloads ExclusionWords.
    if (writeEdit(file, bytes)) {
        exclusionSaved_ = std::move(bytes);
        loadExclusionWords(file);
    }
}

bool Dictionaries::AddExclusionWords(const std::vector<std::string>& Words)
{
    const fs::path file = exclusionPath();
    if (file.empty()) {
        run_.decisions().error("No exclusion list");
        return false;
    }
    // A missing file reads as an empty list here.
    loadExclusionWords(file);
    std::vector<std::string> added;
    {
        // Words are checked against the list as loaded, not against others in this call; exact
        // repeats are then ignored by the list's own duplicate setting.
        const Tokenizer tokenizer(tokenizerOptions(o_));
        const WordLookup lookup(exclusions_, tokenizer);
        LookupResult r;
        for (const std::string& w : Words) {
            std::string word = FoldCase(w, o_.FoldToUpper);
            if (!word.empty() && lookup.LookupWord(word, r) < 0) added.push_back(std::move(word));
        }
    }
    for (const std::string& w : added) exclusions_.Add(w);
    // One write of the whole list, which also replaces the exclusion tree.
    return SaveExclusionListAs(file);
}

void Dictionaries::AddExclusionText(std::string_view Text)
{
    // Each word gets its own check and its own write.
    for (const std::string& w : SplitWords(Text))
        if (!w.empty()) AddExclusionWord(w);
}

} // namespace engine
