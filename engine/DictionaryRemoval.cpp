#include "engine/DictionaryRemoval.h"

#include "foundation/OutlineModel.h"

namespace engine {

int RemoveWordFromDictionary(foundation::OutlineModel& tree, std::string_view word)
{
    if (word.empty()) return 0;
    int removed = 0;
    // From the last item to the first: deleting an item and its subtree leaves
    // the numbers of the items before it as they were.
    for (int i = tree.ItemCount(); i >= 1; --i) {
        if (i > tree.ItemCount()) continue;
        const std::string_view text = tree.Items(i).Text();
        const bool same = text == word;
        const bool weighted = text.size() > word.size() + 2 && text.substr(0, word.size()) == word &&
                              text.substr(word.size(), 2) == " (";
        if (!same && !weighted) continue;
        tree.Delete(i);
        ++removed;
    }
    return removed;
}

} // namespace engine
