#pragma once
// Removing a word from the categorisation dictionary's outline: the entries
// written as the word ("TAX") or as the word with a weight ("TAX (2)"), and a
// category named exactly as the word with everything under it. Entries that
// merely begin with the word ("TAXES"), and categories whose name begins with
// the word and a blank ("TAX REFORM") with their entries, stay.

#include <string_view>

namespace foundation {
class OutlineModel;
}

namespace engine {

// Deletes the matching items (with their subtrees) from `tree`; returns how
// many items were deleted, subtrees not counted.
int RemoveWordFromDictionary(foundation::OutlineModel& tree, std::string_view word);

// Whether removing `word` deletes an item that has items below it (a category
// with its entries).
bool RemovalDeletesACategory(const foundation::OutlineModel& tree, std::string_view word);

} // namespace engine
