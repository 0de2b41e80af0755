#pragma once
// The editing commands of the categorisation dictionary, without a window:
// each command edits the dictionary tree (the outline the Dictionaries page
// shows) and the category descriptions, then writes the dictionary file once
// and the information file when descriptions changed, and marks the results
// stale.
//
// Tree nodes: an entry's text holds " (" ("HAPPY (1.5)"); every other node
// is a category. A category's path joins the texts from its top-level
// ancestor down to it with "\"; the empty path is the top level.

#include "engine/RunControl.h"
#include "session/DictionaryInfo.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TOutlineNodePlus;
namespace foundation {
class OutlineModel;
}

namespace session {

// How new entries are made and checked.
struct EntryPolicy {
    double weight = 1;
    // A word already in the dictionary may be added again (under any category).
    bool overlapsAllowed = false;
    // Words are compared as the analysis sees them: folded to upper case.
    bool foldToUpper = true;
};

class DictionaryModel {
public:
    struct Hooks {
        std::function<bool()> saveTree; // writes the tree to the dictionary file; false on failure
        std::function<bool()> saveInfo; // writes the information file; false on failure
        // Before a batch is written: writes the undo copy of the dictionary
        // file as it stands, unless there is one already.
        std::function<void()> keepUndoCopy;
    };

    // One word to add under a category ("" the top level).
    struct EntryAddition {
        std::string word;
        std::string category;
    };
    struct BatchOutcome {
        int added = 0;                    // entries added (and written)
        std::vector<std::string> refused; // words already in the dictionary
        bool written = true;              // false: the write failed and the tree is as it was
    };

    DictionaryModel(foundation::OutlineModel& tree, DictionaryInfo& info, engine::RunControl& run, Hooks hooks);

    foundation::OutlineModel& tree() const { return tree_; }
    DictionaryInfo& info() const { return info_; }

    // ---- lookups ---------------------------------------------------------------
    // The category at `path` ("" is the top level: the outline's root);
    // nullptr when there is none.
    TOutlineNodePlus* findCategory(std::string_view path) const;
    // The path of a category node ("" for the root).
    static std::string pathOf(const TOutlineNodePlus& node);
    static bool isCategory(const TOutlineNodePlus& node);
    // The words of the entries (text before " ("), in word order.
    std::vector<std::string> entryWords() const;
    // 1 + the deepest indent of the tree's lines (1 for an empty tree).
    int levelRange() const;

    // An entry's text: the word, " (", the weight as a plain decimal number, ")".
    static std::string entryText(std::string_view word, double weight);
    static std::string weightText(double weight);
    // Why `name` cannot name a category ("" when it can): it may not be empty
    // nor hold " (", "\", a tab or a line break.
    static std::string categoryNameProblem(std::string_view name);

    // ---- commands ----------------------------------------------------------------
    // Adds an entry for each blank-separated word of `words` under the
    // category at `category`: among its entries in alphabetical order (case
    // ignored), or as its last child; at the top level as the last node. A
    // word already in the dictionary is refused with "Word : WORD already
    // exists" unless overlaps are allowed; a category that does not exist is
    // an error and adds nothing. Returns the index of the last entry added, 0
    // when none was.
    int AddInclusionWords(std::string_view words, std::string_view category, const EntryPolicy& policy);
    // Adds each word under its category, in order and placed as
    // AddInclusionWords places it, then writes the dictionary once (after the
    // undo copy is made sure of), so that undoing the file's changes takes the
    // whole batch back. Every category must exist: the caller checks them
    // (findCategory); a missing one adds nothing of the batch. A word already
    // in the dictionary (or earlier in the batch) is refused unless overlaps
    // are allowed, and one message names every refused word. When the write
    // fails the tree is put back as it was.
    BatchOutcome AddInclusionBatch(const std::vector<EntryAddition>& additions, const EntryPolicy& policy);
    // Adds each blank-separated name of `names` as a category below the one
    // at `parent`. A name used by any category already is refused with
    // "Category NAME already exists"; so is a name that cannot name a
    // category. Returns the names added.
    std::vector<std::string> AddCategories(std::string_view parent, std::string_view names);
    // Renames the category of item `index` to the trimmed `name` (its
    // descriptions and its subcategories' follow it) and sets its
    // description. False when the name is refused.
    bool RenameCategory(int index, std::string_view name, const std::string& description);
    // Replaces the entry of item `index` by entries for `words` under the
    // category at `category`. Everything is checked first: when a word is
    // refused, the category is missing or no word is given, the old entry
    // stays. Returns the index of the last new entry, 0 when nothing changed.
    int EditEntry(int index, std::string_view words, std::string_view category, const EntryPolicy& policy);
    // Removes item `index` with its subtree and the descriptions of the
    // categories in it.
    bool Remove(int index);
    // Drag and drop: moves item `source` before item `target` (as its
    // sibling) when `before` is set or the target is an entry, else makes it
    // the target's last child. A category's descriptions follow it. A drop on
    // the item itself or on one of its descendants is refused. Returns the
    // moved item's new index, 0 when refused.
    int Move(int source, int target, bool before);
    // Orders the children of every node by their texts (the word order),
    // recursively, keeping the hierarchy.
    void Sort();

private:
    // Writes what changed, marks the results stale; false when a write failed.
    bool commit(bool descriptionsChanged);
    // Inserts an entry line under `category` (nullptr: the top level).
    int insertEntry(TOutlineNodePlus* category, const std::string& text);
    TOutlineNodePlus* categoryOrReport(std::string_view path) const;
    bool categoryExists(std::string_view name) const;
    // How many entries hold `word` (compared as the policy folds).
    int wordCount(std::string_view word, bool foldToUpper) const;

    foundation::OutlineModel& tree_;
    DictionaryInfo& info_;
    engine::RunControl& run_;
    Hooks hooks_;
};

// The words of a text: separated by blanks and tabs, empty ones dropped.
std::vector<std::string> blankSeparated(std::string_view text);

} // namespace session
