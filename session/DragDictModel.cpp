/*
 * Moves dragged words into the dictionary or the exclusion list. PendingMoveList queues moves in
 * numbered undo steps and counts the queued moves per word. Apply hands them in order to a
 * MoveSink and then has it commit. DictionaryMoveSink collects exclusion words and category
 * additions; its commit writes the exclusions through a callback and the additions with
 * DictionaryModel::AddInclusionBatch. When both gathering functions are set, the writes are
 * wrapped in them. Free helpers read dictionary files, build the tree of drop targets, list a
 * dictionary's words with their paths, and pick and compare grid rows.
 */
#include "session/DragDictModel.h"

#include "engine/Dictionary.h"
#include "foundation/Blanks.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <optional>

namespace fs = std::filesystem;

namespace session {
namespace {

// Trims spaces and tabs, drops a trailing "%" and a leading "+", and then from_chars must consume
// the whole rest. " 12.5 % " gives 12.5 and "+3" gives 3. "12a", "%" and "" give nothing.
std::optional<double> numberOf(std::string_view s)
{
    s = foundation::trimBlanks(s, foundation::kSpacesAndTabs);
    if (!s.empty() && s.back() == '%')
        s = foundation::trimBlanks(s.substr(0, s.size() - 1), foundation::kSpacesAndTabs);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Copies the categories below `from` under item `to` of `tree`.
void copyCategories(const TOutlineNodePlus& from, foundation::OutlineModel& tree, int to)
{
    for (int i = 0; i < from.ChildCount(); ++i) {
        const TOutlineNodePlus& child = *from.Child(i);
        if (!DictionaryModel::isCategory(child)) continue;
        const int added = tree.AddChild(to, child.Text());
        copyCategories(child, tree, added);
    }
}

} // namespace

// ---------------------------------------------------------------- pending moves

int PendingMoveList::Move(const std::vector<std::string>& words, const std::string& target)
{
    // An empty list makes no step and returns 0.
    if (words.empty()) return 0;
    // One past the highest queued step. After an Undo that number is used again.
    const int step = UndoStep() + 1;
    for (const std::string& word : words) {
        moves_.push_back({step, target, word});
        // pending_ counts the queued moves of each word; a word moved twice counts 2.
        ++pending_[word];
    }
    return step;
}

int PendingMoveList::UndoStep() const
{
    // 0 when nothing is queued.
    int step = 0;
    for (const PendingMove& m : moves_) step = std::max(step, m.step);
    return step;
}

void PendingMoveList::forget(const std::string& word)
{
    const auto it = pending_.find(word);
    // The count falls by one; at zero the word is no longer pending.
    if (it != pending_.end() && --it->second <= 0) pending_.erase(it);
}

PendingMoveList::Undone PendingMoveList::Undo()
{
    Undone undone;
    undone.step = UndoStep();
    if (undone.step == 0) return undone;
    std::vector<PendingMove> kept;
    kept.reserve(moves_.size());
    // Every move of the highest step is removed and the others keep their order. lastWord is the
    // last removed move in list order.
    for (PendingMove& m : moves_) {
        if (m.step != undone.step) {
            kept.push_back(std::move(m));
            continue;
        }
        forget(m.word);
        undone.lastWord = m.word;
        undone.words.push_back(std::move(m.word));
    }
    moves_ = std::move(kept);
    return undone;
}

std::string PendingMoveList::UndoHint() const
{
    std::string hint = "Undo";
    const int step = UndoStep();
    if (step == 0) return hint;
    std::string target;
    for (const PendingMove& m : moves_)
        if (m.step == step) {
            // Move gives all moves of a step one target. CAT and DOG moved to FOOD give "Undo CAT
            // DOG -> FOOD"; an empty list gives "Undo".
            hint += ' ' + m.word;
            target = m.target;
        }
    return hint + " -> " + target;
}

std::vector<std::string> PendingMoveList::Lines() const
{
    std::vector<std::string> lines;
    lines.reserve(moves_.size());
    // One line per move: step, target and word, separated by tabs.
    for (const PendingMove& m : moves_) lines.push_back(std::to_string(m.step) + '\t' + m.target + '\t' + m.word);
    return lines;
}

void PendingMoveList::Clear()
{
    moves_.clear();
    pending_.clear();
}

ApplyOutcome PendingMoveList::Apply(MoveSink& sink)
{
    ApplyOutcome outcome;
    std::size_t taken = 0;
    std::string refused;
    for (; taken < moves_.size(); ++taken) {
        PendingMove move = moves_[taken];
        // The sink gets a copy with blanks turned into underscores; the queued word keeps its
        // blanks.
        move.word = UnderscoreBlanks(move.word);
        refused = sink.add(move);
        // Stops at the first move the sink refuses, giving a non-empty reason. The moves before it
        // are still committed below.
        if (!refused.empty()) break;
    }
    // The sink's commit runs even when no move was taken.
    if (std::string failed = sink.commit(); !failed.empty()) {
        outcome.error = std::move(failed);
        return outcome; // nothing written: every move stays
    }
    for (std::size_t i = 0; i < taken; ++i) forget(moves_[i].word);
    // Only the moves taken are dropped. With 5 queued and the third refused, 2 go and 3 stay.
    moves_.erase(moves_.begin(), moves_.begin() + static_cast<std::ptrdiff_t>(taken));
    outcome.applied = taken;
    if (!refused.empty()) {
        // After the erase, the first move is the refused one. Its unconverted word goes into the
        // message.
        const PendingMove& m = moves_.front();
        outcome.error = "Moving " + m.word + " to " + m.target + " failed: " + refused + "\n\n" +
                        std::to_string(moves_.size()) + " move(s) not applied are kept.";
    }
    return outcome;
}

std::string UnderscoreBlanks(std::string_view word)
{
    std::string s(word);
    // Only spaces become underscores; tabs stay.
    std::replace(s.begin(), s.end(), ' ', '_');
    return s;
}

// ---------------------------------------------------------------- the tree

std::string ReadDictionaryFile(const fs::path& file, foundation::OutlineModel& into)
{
    // An unreadable file fails here. For files other than ".SUB" this text is not used:
    // LoadFromFile reads the file again.
    const auto text = platform::text::readTextFile(file);
    if (!text) return "Unable to read " + file.string();
    try {
        std::string ext = file.extension().string();
        // The extension is compared in upper case, so ".sub" also counts.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (ext == ".SUB") {
            foundation::OutlineModel converted;
            // A substitution file is turned into outline lines first. Loading its bytes replaces
            // `into` in one load.
            converted.Lines().Assign(engine::SubstitutionToOutline(*text));
            into.LoadFromBytes(converted.SaveToBytes());
        } else {
            into.LoadFromFile(file);
        }
    } catch (const std::exception& e) {
        // Any std::exception from loading or conversion becomes the returned message; "" means
        // success.
        return "Unable to load " + file.string() + ": " + e.what();
    }
    return {};
}

void BuildCategoryTree(foundation::OutlineModel& tree, const foundation::OutlineModel* dictionary, bool lockInclusion,
                       bool lockExclusion)
{
    // Built apart and loaded in one go, so that a shown tree is redrawn once.
    foundation::OutlineModel built;
    // A locked exclusion list leaves out its node, and a locked dictionary leaves out the root
    // node and its categories. The exclusion node, when present, comes first.
    if (!lockExclusion) built.AddChild(0, kExclusionNode);
    if (!lockInclusion) {
        const int root = built.AddChild(0, kRootNode);
        if (dictionary) {
            try {
                copyCategories(dictionary->RootNode(), built, root);
            } catch (const EOutlineError&) {
                // Deeper than an outline holds: the deepest categories are left out.
            }
        }
    }
    tree.LoadFromBytes(built.SaveToBytes());
    // Every node is expanded.
    tree.FullExpand();
}

std::string MoveTarget(const TOutlineNodePlus& node)
{
    const std::string path = node.FullPath();
    const std::string separator = node.Outline().ItemSeparator();
    const std::size_t cut = path.find(separator);
    // The full path without its first component, the top-level node. With separator "\",
    // "TOP\FOOD\FRUIT" gives "FOOD\FRUIT". A top-level node gives its own text, which
    // TargetCategory and DictionaryMoveSink::add compare with kRootNode and kExclusionNode.
    return cut == std::string::npos ? path : path.substr(cut + separator.size());
}

// The root node's name stands for the top level, the empty category path.
std::string TargetCategory(const std::string& target) { return target == kRootNode ? std::string() : target; }

std::vector<WordPathRow> DictionaryWordRows(const foundation::OutlineModel& dictionary)
{
    std::vector<WordPathRow> rows;
    std::vector<std::string> names; // the enclosing categories' names, level by level
    const auto walk = [&](auto& self, const TOutlineNodePlus& node) -> void {
        for (int i = 0; i < node.ChildCount(); ++i) {
            const TOutlineNodePlus& child = *node.Child(i);
            if (DictionaryModel::isCategory(child)) {
                names.push_back(child.Text());
                self(self, child);
                names.pop_back();
                continue;
            }
            const std::string& text = child.Text();
            WordPathRow row;
            row.word = text.substr(0, text.find(" ("));
            for (const std::string& name : names) row.path += " \\ " + name;
            rows.push_back(std::move(row));
        }
    };
    walk(walk, dictionary.RootNode());
    return rows;
}

std::vector<int> RowsToCopy(const std::vector<std::string>& firstCells, const foundation::OutlineModel& tree)
{
    std::unordered_set<std::string> names;
    // The texts of all items, 1 to ItemCount, compared exactly.
    for (int i = 1; i <= tree.ItemCount(); ++i) names.insert(tree.Items(i).Text());
    std::vector<int> rows;
    for (std::size_t r = 0; r < firstCells.size(); ++r) {
        const std::string& cell = firstCells[r];
        // Rows whose first cell is blank or already names an item are not copied. The result holds
        // 0-based row numbers.
        if (foundation::trimBlanks(cell, foundation::kSpacesAndTabs).empty() || names.count(cell)) continue;
        rows.push_back(static_cast<int>(r));
    }
    return rows;
}

int CompareCells(std::string_view a, std::string_view b, int column, std::string_view header)
{
    // The first column, and a second column headed "Path", always compare as words.
    if (column == 0 || (column == 1 && header == "Path")) return foundation::compareWords(a, b);
    const auto x = numberOf(a);
    const auto y = numberOf(b);
    // Both cells numeric: numeric order, so "10%" sorts after "9".
    if (x && y) return *x < *y ? -1 : (*y < *x ? 1 : 0);
    // A number sorts before a non-number; two non-numbers compare as words.
    if (x || y) return x ? -1 : 1; // numbers before anything else
    return foundation::compareWords(a, b);
}

// ---------------------------------------------------------------- applying

DictionaryMoveSink::DictionaryMoveSink(DictionaryModel* model, EntryPolicy policy,
                                       std::function<bool(const std::vector<std::string>&)> addExclusions,
                                       WriteGathering gathering)
    : model_(model), policy_(policy), addExclusions_(std::move(addExclusions)), gathering_(std::move(gathering))
{
}

// Refusing here, before commit, makes Apply stop at this move and keep it with those after it.
std::string DictionaryMoveSink::add(const PendingMove& move)
{
    if (move.target == kExclusionNode) {
        // Exclusion targets need the callback; the words only collect until commit.
        if (!addExclusions_) return "no exclusion list is open";
        exclusions_.push_back(move.word);
        return {};
    }
    if (!model_) return "no categorization dictionary is open";
    const std::string category = TargetCategory(move.target);
    // The category must exist when the move is handed over. The additions keep the order of the
    // moves.
    if (!model_->findCategory(category)) return "the category " + category + " is not in the dictionary";
    additions_.push_back({move.word, category});
    return {};
}

std::string DictionaryMoveSink::commit()
{
    // Gathering is used only when both the begin and the end functions are set.
    const bool gather = gathering_.begin && gathering_.end;
    if (gather) gathering_.begin();
    std::string error;
    // The exclusions are written first. When that fails, the dictionary is not touched.
    if (!exclusions_.empty() && !addExclusions_(exclusions_)) error = "The exclusion list could not be written.";
    else if (!additions_.empty() && model_ && !model_->AddInclusionBatch(additions_, policy_).written)
        error = "The categorization dictionary could not be written.";
    if (gather) {
        // Either both files change or neither does.
        const std::string why = gathering_.end(error.empty());
        if (error.empty() && !why.empty())
            error = "The exclusion list and the categorization dictionary could not be written: " + why;
    }
    // On an error both queues stay filled, so a later commit tries the same moves again.
    if (!error.empty()) return error;
    exclusions_.clear();
    additions_.clear();
    return {};
}

} // namespace session
