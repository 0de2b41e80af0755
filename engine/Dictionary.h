#pragma once
// The categorisation dictionary and the exclusion list.
//
// Dictionary (".CAT"): an outline text file, a node a line, depth given by
// leading tabs. A line whose text holds " (" is an entry: a word (or a
// pattern with "*" and "?", or a phrase with "_"), a blank and its weight in
// brackets, "HAPPY (1.5)"; every other line is a category. A substitution file
// (".SUB", lines "category TAB word TAB weight") is converted into one.
// Exclusion list (".EXC"): a word, pattern or phrase a line.
//
// Dictionaries ties the two files to the outlines that show them (the main
// window's dictionary tree and exclusion list) and to the shared lists a run
// looks words up in, and builds those lists:
//   DictionaryEntries  an entry per dictionary entry: the folded word, its
//                      item text the category, column 1 the weight; in word
//                      order, equal words side by side in dictionary order
//                      (the list's Sorted flag is off, so that a later sort
//                      cannot shuffle them);
//   KeywordList        the categories, column 5 the order of first appearance;
//   ExclusionWords     the exclusion entries, folded, sorted.
//
// An outline is written only to the file it was loaded from (or saved as), and
// only when its content differs from that file.

#include "engine/Options.h"
#include "engine/RunControl.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TN_StringList;
namespace foundation {
class OutlineModel;
}

namespace engine {

// At most this many levels of a dictionary are analysed.
inline constexpr int MaxDictionaryLevels = 10;
// Category names are at most this many characters long.
inline constexpr std::size_t MaxCategoryName = 80;

// The undo copy of a dictionary (".~AT") or an exclusion list (".~XC").
std::filesystem::path undoCopyPath(const std::filesystem::path& file);

// Deletes the category lines with no entry line below them (before the next
// line of the same or a lower level); nested empty categories go too.
void PruneEmptyCategories(std::vector<std::string>& lines);

// The outline lines of a substitution dictionary's text (lines "category TAB
// word TAB weight"): each category once before its run of entries, each entry
// "TAB word (weight)".
std::vector<std::string> SubstitutionToOutline(std::string_view text);

// Parses an entry's text "WORD (weight)": the word before " (", the weight
// between " (" and the next ")", read with "." as the decimal separator.
// False when the text is no entry or its weight is not a number.
bool parseEntry(std::string_view text, std::string& word, double& weight);

// The category name of a line for the level of analysis `level`, from the
// line's level texts T[1..] (T[0] unused; missing levels are empty).
// With catOnly the name is the line's deepest category at or above `level`
// (an entry shallower than the level takes its own category); with collapse
// the level texts 1..level joined by "/", without trailing separators.
std::string CategoryNameFor(const std::vector<std::string>& T, int level, bool catOnly, bool collapse);
// Removes every trailing "/" or "\\" of a full-path category name.
void TrimPathSeparators(std::string& name);

// Shortens category names longer than MaxCategoryName characters to "..."
// and their end, keeping different long names apart.
class CategoryNameShortener {
public:
    std::string shorten(const std::string& name);

private:
    std::vector<std::pair<std::string, std::string>> given_; // long name -> short name
};

class Dictionaries {
public:
    Dictionaries(Options& options, foundation::OutlineModel& dictionaryTree, foundation::OutlineModel& exclusionTree,
                 TN_StringList& DictionaryEntries, TN_StringList& KeywordList, TN_StringList& ExclusionWords,
                 RunControl& run = runControl());

    // Shows the "List of Overlaps" window (the list's lines). Without it the
    // lines are shown in a notice.
    std::function<void(const std::vector<std::string>&)> showOverlaps;

    // ---- the dictionary ---------------------------------------------------
    // Loads the file named by ChangeL into the tree (a ".SUB" file is first
    // converted); with MakeBackup its bytes are kept for the ".~AT" undo copy,
    // written at the first edit. Returns the
    // largest level of analysis the file allows (1 + its deepest indent), or 0
    // when no dictionary was loaded (categorisation is then switched off).
    int LoadDictionary(bool MakeBackup);
    // Converts a ".SUB" dictionary named by ChangeL into a ".CAT" beside it
    // (asking before an existing one is replaced) and names the ".CAT" in
    // ChangeL. Does nothing for another extension. False when nothing usable
    // came of it.
    bool ConvertSubToCat();
    // Writes the tree as the dictionary `file`, which becomes its file.
    bool SaveDictionaryAs(const std::filesystem::path& file);
    // Writes the tree to its file and returns the largest level of analysis:
    // 1 + the deepest indent, counting at least one.
    int SetLevelRange();
    // Copies the ".~AT" undo copy over the dictionary and reloads it; false
    // when there is no undo copy.
    bool UndoDictionaryChanges();
    // Whether the dictionary file still holds the bytes it was loaded with,
    // not edited since: there is nothing to undo.
    bool dictionaryAsLoaded() const;

    // Builds DictionaryEntries, KeywordList and ExclusionWords for a run. May
    // tick Overlap or stop the run through the overlap question. False when
    // the run must not go on (a damaged dictionary, or Abort).
    bool BuildDictionary();
    // The overlaps found by the last build ("WORD -> CAT1  CAT2").
    const std::vector<std::string>& overlapLines() const { return overlaps_; }

    // ---- the exclusion list -----------------------------------------------
    // Loads the file named by ExclusionL into ExclusionWords and the
    // exclusion tree; with makeBackup its bytes are kept for the ".~XC" undo
    // copy, written at the first edit. False
    // when there is no such file.
    bool LoadExclusionList(bool makeBackup);
    // Writes ExclusionWords as the exclusion list `file`, which becomes the
    // tree's file.
    bool SaveExclusionListAs(const std::filesystem::path& file);
    bool UndoExclusionChanges();
    // The same for the exclusion list.
    bool exclusionListAsLoaded() const;
    // Adds words to the exclusion list file unless a word, pattern or phrase
    // of it already covers them.
    void AddExclusionWord(std::string_view Word);
    // One write for all of them; false when there is no exclusion list or
    // the write failed (both reported).
    bool AddExclusionWords(const std::vector<std::string>& Words);
    // Each blank-separated word of Text.
    void AddExclusionText(std::string_view Text);

    // ---- one set of writes ---------------------------------------------------
    // From beginFileSet() to endFileSet() the writes of edits (the dictionary,
    // the exclusion list and their undo copies) are gathered, not made.
    // endFileSet(true) then writes them as one set, so that an interruption
    // leaves, once the next start has recovered the folder, all of them or
    // none. endFileSet(false), or a set that cannot be written, changes no
    // file and puts the trees, the exclusion words and the undo state back as
    // they were at beginFileSet(). Files in different folders make a set for
    // each folder, replaced one after the other. Returns "" or why the set
    // was not written. `beforeStep` (tests) is called before each step of the
    // replacement, as platform::files::replaceSet() calls it.
    void beginFileSet();
    std::string endFileSet(bool write, const std::function<bool(int)>& beforeStep = {});

    // Shows Text in the status panel when the dictionary is large.
    void ShowProgressText(const std::string& Text);

    const std::filesystem::path& dictionaryFile() const { return dictionaryFile_; }
    const std::filesystem::path& exclusionFile() const { return exclusionFile_; }

private:
    std::filesystem::path dictionaryPath() const;
    std::filesystem::path exclusionPath() const;
    // Writes `tree` to `file` when `file` is the tree's own file and the tree
    // was edited since it was loaded or last written (a file whose layout
    // differs from the saved form, but whose tree was not edited, is left
    // alone); an error is reported. False only on a failed write.
    bool saveIfChanged(const foundation::OutlineModel& tree, const std::filesystem::path& own,
                       const std::filesystem::path& file);
    bool loadTree(foundation::OutlineModel& tree, const std::filesystem::path& file);
    void loadExclusionWords(const std::filesystem::path& file);
    bool isExcluded(std::string_view word) const;
    void keyword(const std::string& category);

    Options& o_;
    foundation::OutlineModel& tree_;
    foundation::OutlineModel& exclusionTree_;
    TN_StringList& entries_;
    TN_StringList& keywords_;
    TN_StringList& exclusions_;
    RunControl& run_;
    std::filesystem::path dictionaryFile_; // the file the tree belongs to
    std::filesystem::path exclusionFile_;  // the file the exclusion tree belongs to
    // Each tree's saved form as last loaded or written: a tree that still
    // gives it was not edited, and its file is left as it is.
    std::string dictionarySaved_, exclusionSaved_;
    std::string& savedForm(const foundation::OutlineModel& tree)
    {
        return &tree == &tree_ ? dictionarySaved_ : exclusionSaved_;
    }
    // A file's bytes as loaded, kept until its first edit: only then is its
    // undo copy written (reading a file never writes beside it).
    struct PendingUndo {
        std::filesystem::path file;
        std::string bytes;
    };
    std::optional<PendingUndo> dictionaryUndo_, exclusionUndo_;
    void keepForUndo(std::optional<PendingUndo>& undo, const std::filesystem::path& file);
    // Writes an edited dictionary or exclusion list (its undo copy first,
    // when this is the first edit since loading); an error is reported.
    bool writeEdit(const std::filesystem::path& file, std::string_view bytes);
    // Puts back the bytes as loaded (not edited since) or the undo copy.
    bool restoreUndoCopy(std::optional<PendingUndo>& undo, const std::filesystem::path& file);
    // Whether `file` is the file `undo` was kept for and still holds its bytes.
    static bool asLoaded(const std::optional<PendingUndo>& undo, const std::filesystem::path& file);
    std::vector<std::string> overlaps_;
    // Writes `bytes` as `file`, or gathers them while a set is open; an
    // error is reported.
    bool writeOrGather(const std::filesystem::path& file, std::string_view bytes);
    struct GatheredSet {
        std::vector<std::pair<std::filesystem::path, std::string>> writes; // the last bytes of each file
        std::string tree, exclusionTree, dictionarySaved, exclusionSaved;
        std::optional<PendingUndo> dictionaryUndo, exclusionUndo;
        std::filesystem::path dictionaryFile, exclusionFile;
    };
    std::optional<GatheredSet> gathered_;
};

} // namespace engine
