/*
 * Carries out the dictionary commands on an outline tree and a DictionaryInfo. Lookups walk every
 * node below the root with forEachNode and tell entries from categories with isCategory; an
 * entry's word is its text before " (". Each command edits tree_ and, where paths change, info_,
 * then calls commit, which runs the saveTree hook, runs the saveInfo hook when descriptions
 * changed, and marks a recount needed on run_. AddInclusionBatch keeps the tree as bytes before it
 * changes anything and loads them back when the write fails.
 */
#include "session/DictionaryModel.h"

#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace session {
namespace {

// The word of an entry text: "HAPPY (1.5)" gives "HAPPY". Without " (", find returns npos and
// substr keeps the whole text.
std::string_view wordOf(std::string_view entryText) { return entryText.substr(0, entryText.find(" (")); }

// Visits every descendant of `node`, each parent before its children, but not `node` itself.
// Called with the root, so the root is never visited.
template <class Visit>
void forEachNode(const TOutlineNodePlus& node, Visit& visit)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TOutlineNodePlus& child = *node.Child(i);
        visit(child);
        forEachNode(child, visit);
    }
}

// The category below `parent` whose path relative to it is `rest`. Names may
// hold "\" in files written elsewhere, so every way of cutting is tried.
TOutlineNodePlus* findBelow(const TOutlineNodePlus& parent, std::string_view rest)
{
    for (int i = 0; i < parent.ChildCount(); ++i) {
        TOutlineNodePlus& child = *parent.Child(i);
        const std::string& text = child.Text();
        // Only category children whose text is a prefix of `rest` are tried.
        if (!DictionaryModel::isCategory(child) || !rest.starts_with(text)) continue;
        if (rest.size() == text.size()) return &child;
        // A longer `rest` must go on with "\" right after the name, e.g. "FOOD\FRUIT" under "FOOD"
        // leaves "FRUIT". When that search fails the loop goes on with later siblings, so a child
        // named "A\B" can still match "A\B". The first match in child order wins.
        if (rest[text.size()] == '\\')
            if (TOutlineNodePlus* found = findBelow(child, rest.substr(text.size() + 1))) return found;
    }
    return nullptr;
}

// Every message of the commands goes to the platform prompter's error.
void error(const std::string& text) { platform::prompter().error(text); }

} // namespace

// Only spaces and tabs split words, so CR or LF stays inside a word. Runs of blanks give no empty
// words: " a  b " gives {"a", "b"}.
std::vector<std::string> blankSeparated(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Keeps references, so the tree, the info and the run control must outlive the model.
DictionaryModel::DictionaryModel(foundation::OutlineModel& tree, DictionaryInfo& info, engine::RunControl& run,
                                 Hooks hooks)
    : tree_(tree), info_(info), run_(run), hooks_(std::move(hooks))
{
}

// ---- lookups -------------------------------------------------------------------

bool DictionaryModel::isCategory(const TOutlineNodePlus& node) { return !node.IsEntry() || node.HasItems(); }

std::string DictionaryModel::pathOf(const TOutlineNodePlus& node)
{
    // The root has no parent and gets "", the top-level path that findCategory maps back to the
    // root.
    return node.Parent() ? node.FullPath() : std::string();
}

TOutlineNodePlus* DictionaryModel::findCategory(std::string_view path) const
{
    // "" names the top level, so it always resolves, even in an empty tree.
    if (path.empty()) return &tree_.RootNode();
    return findBelow(tree_.RootNode(), path);
}

TOutlineNodePlus* DictionaryModel::categoryOrReport(std::string_view path) const
{
    TOutlineNodePlus* category = findCategory(path);
    // Reports "Category PATH not found" and returns nullptr; the callers then change nothing.
    if (!category) error("Category " + std::string(path) + " not found");
    return category;
}

bool DictionaryModel::categoryExists(std::string_view name) const
{
    bool found = false;
    // Compares `name` with each category's own text, not its path, exactly. A name is therefore
    // unique across the whole tree, not only among siblings. The walk does not stop at the first
    // match.
    auto visit = [&](const TOutlineNodePlus& node) { found = found || (isCategory(node) && node.Text() == name); };
    forEachNode(tree_.RootNode(), visit);
    return found;
}

int DictionaryModel::wordCount(std::string_view word, bool foldToUpper) const
{
    const std::string folded = engine::FoldCase(word, foldToUpper);
    int count = 0;
    auto visit = [&](const TOutlineNodePlus& node) {
        // Counts entries anywhere in the tree, so a word under two categories counts 2. Both sides
        // are folded by the same FoldCase call.
        if (node.IsEntry() && engine::FoldCase(wordOf(node.Text()), foldToUpper) == folded) ++count;
    };
    forEachNode(tree_.RootNode(), visit);
    return count;
}

std::vector<std::string> DictionaryModel::entryWords() const
{
    std::vector<std::string> words;
    auto visit = [&](const TOutlineNodePlus& node) {
        if (node.IsEntry()) words.emplace_back(wordOf(node.Text()));
    };
    forEachNode(tree_.RootNode(), visit);
    std::sort(words.begin(), words.end(), foundation::WordLess{});
    return words;
}

// Starts at 1, so a tree without nodes gives 1.
int DictionaryModel::levelRange() const
{
    int deepest = 1;
    auto visit = [&](const TOutlineNodePlus& node) { deepest = std::max(deepest, node.Level()); };
    forEachNode(tree_.RootNode(), visit);
    return deepest;
}

std::string DictionaryModel::weightText(double weight)
{
    char buffer[32];
    // std::to_chars without a format writes the shortest text that reads back as the same double:
    // 1.5 gives "1.5" and 1 gives "1". If the conversion fails, the text is "1".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, weight);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("1");
}

std::string DictionaryModel::entryText(std::string_view word, double weight)
{
    // entryText("HAPPY", 1.5) gives "HAPPY (1.5)".
    return std::string(word) + " (" + weightText(weight) + ")";
}

std::string DictionaryModel::categoryNameProblem(std::string_view name)
{
    if (name.empty()) return "A category needs a name";
    // " (" would make the text read as an entry, and "\" is the path separator. A tab is refused
    // because Sort writes a node's depth as leading tabs. Line breaks are refused as well.
    if (name.find(" (") != std::string_view::npos || name.find_first_of("\\\t\r\n") != std::string_view::npos)
        return "Category " + std::string(name) +
               " cannot be used: a category name may not hold \" (\", \"\\\" or a tab";
    return {};
}

// ---- commands ------------------------------------------------------------------------

bool DictionaryModel::commit(bool descriptionsChanged)
{
    // A missing saveTree hook counts as success.
    bool ok = !hooks_.saveTree || hooks_.saveTree();
    // saveInfo is called even when saveTree failed. The result is true only when both writes
    // succeed.
    if (descriptionsChanged && hooks_.saveInfo) ok = hooks_.saveInfo() && ok;
    // The recount is marked needed whether or not the writes succeeded.
    run_.markRecountNeeded();
    return ok;
}

int DictionaryModel::insertEntry(TOutlineNodePlus* category, const std::string& text)
{
    // Without a category, or for the root, the entry becomes the last top-level node.
    if (!category || !category->Parent()) return tree_.AddChild(0, text);
    const std::string key = engine::lowerCase(text);
    for (int i = 0; i < category->ChildCount(); ++i) {
        const TOutlineNodePlus& child = *category->Child(i);
        // Goes before the first entry child whose lowercased text sorts after the new text by
        // compareWords. Category children are skipped, and the whole text, weight included, is
        // compared. With "APPLE (1)" and "PEAR (1)", "MANGO (1)" goes before PEAR.
        if (child.IsEntry() && foundation::compareWords(engine::lowerCase(child.Text()), key) > 0)
            return tree_.Insert(child.Index(), text);
    }
    // No later entry: the entry becomes the category's last child.
    return tree_.AddChild(category->Index(), text);
}

int DictionaryModel::AddInclusionWords(std::string_view words, std::string_view category, const EntryPolicy& policy)
{
    TOutlineNodePlus* target = categoryOrReport(category);
    if (!target) return 0;
    int last = 0;
    for (const std::string& word : blankSeparated(words)) {
        // Words added earlier in this call are already in the tree, so "CAT CAT" adds one entry
        // and refuses the second.
        if (!policy.overlapsAllowed && wordCount(word, policy.foldToUpper) > 0) {
            error("Word : " + word + " already exists");
            continue;
        }
        last = insertEntry(target, entryText(word, policy.weight));
    }
    // Writes only when something was added; the result of commit is not returned.
    if (last > 0) commit(false);
    return last;
}

DictionaryModel::BatchOutcome DictionaryModel::AddInclusionBatch(const std::vector<EntryAddition>& additions,
                                                                 const EntryPolicy& policy)
{
    BatchOutcome outcome;
    std::vector<TOutlineNodePlus*> targets;
    targets.reserve(additions.size());
    // Every category is resolved before anything changes, so one missing category leaves the tree
    // untouched and `written` false.
    for (const EntryAddition& a : additions) {
        TOutlineNodePlus* target = findCategory(a.category);
        if (!target) {
            error("Category " + a.category + " not found");
            outcome.written = false;
            return outcome;
        }
        targets.push_back(target);
    }
    // The words in the dictionary, folded as the analysis folds them; the
    // batch's own words join them as they are added.
    std::unordered_set<std::string> present;
    // The set is filled only when overlaps are refused; otherwise it stays empty and is never
    // read.
    if (!policy.overlapsAllowed) {
        auto visit = [&](const TOutlineNodePlus& node) {
            if (node.IsEntry()) present.insert(engine::FoldCase(wordOf(node.Text()), policy.foldToUpper));
        };
        forEachNode(tree_.RootNode(), visit);
    }
    // The tree before the batch, loaded back below when the write fails.
    const std::string before = tree_.SaveToBytes();
    for (std::size_t i = 0; i < additions.size(); ++i) {
        const std::string& word = additions[i].word;
        // An empty word is skipped: it is neither added nor refused.
        if (word.empty()) continue;
        // insert both tests and records the word. With foldToUpper, a batch of "cat" then "CAT"
        // refuses the second.
        if (!policy.overlapsAllowed && !present.insert(engine::FoldCase(word, policy.foldToUpper)).second) {
            outcome.refused.push_back(word);
            continue;
        }
        insertEntry(targets[i], entryText(word, policy.weight));
        ++outcome.added;
    }
    if (!outcome.refused.empty()) {
        std::string text;
        for (const std::string& word : outcome.refused)
            text += (text.empty() ? "" : "\n") + ("Word : " + word + " already exists");
        error(text);
    }
    // With nothing added there is no undo copy and no write; refused words have been reported
    // already.
    if (outcome.added == 0) return outcome;
    // The undo copy comes before the write, so it holds the file as it was before the batch.
    if (hooks_.keepUndoCopy) hooks_.keepUndoCopy();
    if (!commit(false)) {
        // On a failed write the tree gets its earlier state back and `added` goes to 0. The
        // refused words stay listed.
        tree_.LoadFromBytes(before);
        outcome.written = false;
        outcome.added = 0;
    }
    return outcome;
}

std::vector<std::string> DictionaryModel::AddCategories(std::string_view parent, std::string_view names)
{
    TOutlineNodePlus* target = categoryOrReport(parent);
    if (!target) return {};
    std::vector<std::string> added;
    // Each name is checked against the tree as it stands after earlier names were added, so a name
    // given twice is refused the second time.
    for (const std::string& name : blankSeparated(names)) {
        if (const std::string problem = categoryNameProblem(name); !problem.empty()) {
            error(problem);
        } else if (categoryExists(name)) {
            error("Category " + name + " already exists");
        } else {
            // New categories are appended as the last children of `target`, in the order given.
            tree_.AddChild(target->Index(), name);
            added.push_back(name);
        }
    }
    // The write happens only when some category was added.
    if (!added.empty()) commit(false);
    return added;
}

bool DictionaryModel::RenameCategory(int index, std::string_view name, const std::string& description)
{
    TOutlineNodePlus& node = tree_.Items(index);
    // An entry item is left alone and false is returned without any write.
    if (!isCategory(node)) return false;
    const std::string newName = engine::TrimBlanks(name);
    // An empty or unchanged name keeps the text. The description is still set and both files are
    // written.
    if (!newName.empty() && newName != node.Text()) {
        if (const std::string problem = categoryNameProblem(newName); !problem.empty()) {
            error(problem);
            return false;
        }
        // The old path is taken before SetText because pathOf builds the path from the node texts.
        // Afterwards it gives the new path.
        const std::string oldPath = pathOf(node);
        node.SetText(newName);
        info_.RenameCategoryDescriptions(oldPath, pathOf(node));
    }
    // Set under the current path. An empty description removes the entry.
    info_.SetCategoryDescription(pathOf(node), description);
    return commit(true);
}

int DictionaryModel::EditEntry(int index, std::string_view words, std::string_view category, const EntryPolicy& policy)
{
    TOutlineNodePlus& node = tree_.Items(index);
    // Only an entry without children can be edited.
    if (!node.IsEntry() || node.HasItems()) return 0;
    const std::vector<std::string> list = blankSeparated(words);
    TOutlineNodePlus* target = categoryOrReport(category);
    // No words, or a missing category (already reported), returns 0 with the tree unchanged.
    if (list.empty() || !target) return 0;

    // Every new word is checked before the old entry goes.
    if (!policy.overlapsAllowed) {
        const std::string old = engine::FoldCase(wordOf(node.Text()), policy.foldToUpper);
        std::vector<std::string> taken;
        for (const std::string& word : list) {
            const std::string folded = engine::FoldCase(word, policy.foldToUpper);
            // The old entry counts once for its own word, so keeping the same word is allowed.
            // `taken` refuses a word given twice in the list. For "CAT (1)" edited to "cat dog"
            // with folding, CAT counts 1 - 1 = 0 and DOG counts 0.
            const int elsewhere = wordCount(word, policy.foldToUpper) - (folded == old ? 1 : 0);
            if (elsewhere > 0 || std::find(taken.begin(), taken.end(), folded) != taken.end()) {
                error("Word : " + word + " already exists");
                return 0;
            }
            taken.push_back(folded);
        }
    }
    // The old entry is deleted before any insertion, so the new entries are placed among the
    // remaining ones.
    tree_.Delete(index);
    int last = 0;
    // Every new entry gets the policy's weight; the old entry's weight is not kept.
    for (const std::string& word : list) last = insertEntry(target, entryText(word, policy.weight));
    commit(false);
    return last;
}

bool DictionaryModel::Remove(int index)
{
    TOutlineNodePlus& node = tree_.Items(index);
    // The descriptions go first, while the node still gives its path. For an entry nothing is
    // deleted, and the information file is not written.
    const bool described = isCategory(node) && info_.DeleteCategoryDescriptions(pathOf(node));
    tree_.Delete(index);
    return commit(described);
}

int DictionaryModel::Move(int source, int target, bool before)
{
    // Item indices below 1 and a drop on the item itself are refused.
    if (source < 1 || target < 1 || source == target) return 0;
    TOutlineNodePlus& moved = tree_.Items(source);
    const TOutlineNodePlus& destination = tree_.Items(target);
    // Walks from the destination up through its ancestors. Meeting the moved item means the drop
    // is inside its own subtree.
    for (const TOutlineNodePlus* a = &destination; a; a = a->Parent())
        if (a == &moved) return 0; // never into its own subtree
    const bool category = isCategory(moved);
    const std::string oldPath = pathOf(moved);
    // Insert before the target when `before` is set or the target is an entry; otherwise add as
    // the target's last child.
    const int mode = before || !isCategory(destination) ? foundation::oaInsert : foundation::oaAddChild;
    try {
        tree_.MoveItem(target, source, mode);
    } catch (const EOutlineError&) {
        // MoveItem throws EOutlineError when the result would be too deep; nothing is then
        // written.
        return 0; // too deep
    }
    // The path is read again after the move. Only a category's descriptions are renamed, and the
    // information file is written only when an entry moved.
    commit(category && info_.RenameCategoryDescriptions(oldPath, pathOf(moved)));
    return moved.Index();
}

void DictionaryModel::Sort()
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(tree_.ItemCount()));
    // Writes the tree as lines, `depth` tabs before each text. Top-level nodes get no tab.
    // Categories and entries are sorted together by compareWords on the whole text, and the stable
    // sort keeps equal texts in their order.
    const auto walk = [&](auto& self, const TOutlineNodePlus& node, std::size_t depth) -> void {
        std::vector<const TOutlineNodePlus*> children;
        for (int i = 0; i < node.ChildCount(); ++i) children.push_back(node.Child(i));
        std::stable_sort(children.begin(), children.end(), [](const TOutlineNodePlus* a, const TOutlineNodePlus* b) {
            return foundation::compareWords(a->Text(), b->Text()) < 0;
        });
        for (const TOutlineNodePlus* child : children) {
            lines.push_back(std::string(depth, '\t') + child->Text());
            self(self, *child, depth + 1);
        }
    };
    walk(walk, tree_.RootNode(), 0);
    // The sorted lines replace the whole outline. Paths stay the same, so no description changes.
    tree_.Lines().Assign(lines);
    commit(false);
}

} // namespace session
