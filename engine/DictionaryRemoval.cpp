#include "engine/DictionaryRemoval.h"

#include "foundation/OutlineModel.h"

namespace engine {

namespace {

// An item written as the word, or as the word with a weight.
bool matches(std::string_view text, std::string_view word)
{
    return text == word || (text.size() > word.size() + 2 && text.substr(0, word.size()) == word &&
                            text.substr(word.size(), 2) == " (");
}

} // namespace

int RemoveWordFromDictionary(foundation::OutlineModel& tree, std::string_view word)
{
    if (word.empty()) return 0;
    int removed = 0;
    // From the last item to the first: deleting an item and its subtree leaves
    // the numbers of the items before it as they were.
    for (int i = tree.ItemCount(); i >= 1; --i) {
        if (i > tree.ItemCount()) continue;
        if (!matches(tree.Items(i).Text(), word)) continue;
        tree.Delete(i);
        ++removed;
    }
    return removed;
}

bool RemovalDeletesACategory(const foundation::OutlineModel& tree, std::string_view word)
{
    if (word.empty()) return false;
    for (int i = 1; i <= tree.ItemCount(); ++i)
        if (tree.Items(i).HasItems() && matches(tree.Items(i).Text(), word)) return true;
    return false;
}

} // namespace engine
