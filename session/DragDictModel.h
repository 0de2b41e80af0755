#pragma once
// What the drag-and-drop dictionary editor works with, without a window:
// the pending moves with their undo steps, the category tree the words are
// dropped on, the word rows of a dictionary file, the rows a source table
// gives, and the order of its columns.
//
// A move puts a word under a category of the dictionary ("A\B", or the top
// level "<ROOT>") or into the exclusion list ("EXCLUSION LIST"). Moves are
// collected in steps (one step per drop) and applied together.

#include "session/DictionaryModel.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TOutlineNodePlus;
namespace foundation {
class OutlineModel;
}

namespace session {

inline constexpr const char* kExclusionNode = "EXCLUSION LIST";
inline constexpr const char* kRootNode = "<ROOT>";

struct PendingMove {
    int step = 0;
    std::string target; // "EXCLUSION LIST", "<ROOT>" or a category path "A\B"
    std::string word;
};

// Where the moves go when they are applied. The sink takes every move first
// and writes once, at commit.
class MoveSink {
public:
    virtual ~MoveSink() = default;
    // Takes one move (its word with "_" for every blank); "" when it can be
    // applied, else why not.
    virtual std::string add(const PendingMove& move) = 0;
    // Writes what the moves taken so far change; "" or why writing failed
    // (then nothing was changed).
    virtual std::string commit() = 0;
};

struct ApplyOutcome {
    std::size_t applied = 0; // moves applied and gone from the list
    std::string error;       // "" when every move was applied
};

// The pending moves ("PendingMoves"): in the order they were made, each with
// its step number. The newest step is always the highest step held, so that
// a step goes on from there after the window was closed and opened again, and
// one undo never takes back two steps.
class PendingMoveList {
public:
    // A new step moving `words` to `target`; returns its number, 0 (and no
    // step) when there is no word.
    int Move(const std::vector<std::string>& words, const std::string& target);

    struct Undone {
        int step = 0;                   // 0: nothing to undo
        std::vector<std::string> words; // the words of the step
        std::string lastWord;           // the word of the step's last line
    };
    // Takes back the newest step.
    Undone Undo();

    // The newest step, 0 when nothing is pending.
    int UndoStep() const;
    // "Undo", then a blank and each word of the newest step, " -> " and its
    // target; "Undo" alone when nothing is pending.
    std::string UndoHint() const;

    bool IsPending(const std::string& word) const { return pending_.count(word) > 0; }
    bool empty() const { return moves_.empty(); }
    std::size_t size() const { return moves_.size(); }
    const std::vector<PendingMove>& moves() const { return moves_; }
    // The moves as lines: step, TAB, target, TAB, word.
    std::vector<std::string> Lines() const;
    void Clear();

    // Hands every move, in order, to `sink` and commits. A move the sink
    // refuses stops the walk: the moves before it are committed and leave
    // the list; it and the ones after it stay, and the error names it. A
    // failed commit keeps every move.
    ApplyOutcome Apply(MoveSink& sink);

private:
    void forget(const std::string& word);

    std::vector<PendingMove> moves_;
    std::unordered_map<std::string, int> pending_; // word -> lines holding it
};

// The word with "_" for every blank (how phrases are written in dictionaries).
std::string UnderscoreBlanks(std::string_view word);

// Reads a dictionary file into `into`: a categorisation dictionary as it is,
// a substitution dictionary (".SUB") converted. Returns "" or the problem
// (`into` then unchanged).
std::string ReadDictionaryFile(const std::filesystem::path& file, foundation::OutlineModel& into);

// The editor's tree, built in memory: "EXCLUSION LIST" unless the exclusion
// list is locked, then "<ROOT>" with every category of `dictionary` below it
// (entries left out) unless the dictionary is locked or there is none.
void BuildCategoryTree(foundation::OutlineModel& tree, const foundation::OutlineModel* dictionary, bool lockInclusion,
                       bool lockExclusion);

// The target of a move to `node` of the editor's tree: its full path without
// its top level ("<ROOT>\A\B" gives "A\B"); the top-level nodes stay as they are.
std::string MoveTarget(const TOutlineNodePlus& node);
// The dictionary category a target names: "" for "<ROOT>".
std::string TargetCategory(const std::string& target);

// The dictionary-file view: one row per entry, its word and " \ " before
// each enclosing category's name, from the top, at any depth.
struct WordPathRow {
    std::string word;
    std::string path;
};
std::vector<WordPathRow> DictionaryWordRows(const foundation::OutlineModel& dictionary);

// The rows of a source table to copy, given their first cells: every row
// whose first cell is neither blank nor the name of a node of `tree`.
std::vector<int> RowsToCopy(const std::vector<std::string>& firstCells, const foundation::OutlineModel& tree);

// The order of a column of the word table: column 0, and column 1 headed
// "Path", alphabetically; the others as numbers, a "%" after them ignored.
// Negative, zero or positive.
int CompareCells(std::string_view a, std::string_view b, int column, std::string_view header);

// Gathers the writes of one commit so that they reach the disk as one set:
// `begin` before the first; `end(true)` writes them together and returns ""
// or why not; after `end(false)`, or a set that could not be written, no
// file has changed and what was gathered is taken back
// (engine::Dictionaries::beginFileSet and endFileSet).
struct WriteGathering {
    std::function<void()> begin;
    std::function<std::string(bool write)> end;
};

// Applies moves to the categorisation dictionary (through its model) and to
// the exclusion list; with `gathering` both files are written as one set,
// and a failure changes neither.
class DictionaryMoveSink : public MoveSink {
public:
    // `model`: nullptr when no dictionary is open. `addExclusions` adds
    // words to the exclusion list in one write; false (reported) on failure;
    // empty when there is no exclusion list.
    DictionaryMoveSink(DictionaryModel* model, EntryPolicy policy,
                       std::function<bool(const std::vector<std::string>&)> addExclusions,
                       WriteGathering gathering = {});

    std::string add(const PendingMove& move) override;
    std::string commit() override;

private:
    DictionaryModel* model_;
    EntryPolicy policy_;
    std::function<bool(const std::vector<std::string>&)> addExclusions_;
    WriteGathering gathering_;
    std::vector<std::string> exclusions_;
    std::vector<DictionaryModel::EntryAddition> additions_;
};

} // namespace session
