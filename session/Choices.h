#pragma once
// The choices of the program's fixed drop-down lists. Each list's entries
// carry these values as item data (see ComboChoice.h); the values are the
// entries' positions, which the options and settings files save, so they
// never change.

#include <utility>

namespace session {

// Frequencies page, "Display:" (`Show`): which words the list holds.
enum class FrequencyShow { All = 0, Included = 1, Leftover = 2 };

// Frequencies page, "Sort by:" (`SortWordList`): the words' order.
enum class WordOrder { Word = 0, Frequency = 1, Cases = 2, Dictionary = 3, Ending = 4 };

// Crosstab page, "Tabulate:" (`Lexitrak`): what a cell counts.
enum class Tabulate { KeywordFrequency = 0, CaseOccurrence = 1 };

// Crosstab page, "Sort by:" (`SortTableList`): the row order.
enum CrosstabOrder { ByKeyword, ByFrequency, ByCases, ByDictionary, ByStatistic, ByProbability };

// Phrases page, "Sort by:" (`SortPhraseBy`): the phrases' order.
enum class PhraseOrder { Phrase = 0, Frequency = 1, Cases = 2, Length = 3 };

// "None" of the crosstab's "Statistic:" and "Agreement:" lists, whose
// entries' positions are the measures' codes (analysis::StatisticCode,
// analysis::AgreementCode).
constexpr int kNoStatistic = 0;

// The dendrogram pictures' "Display:" lists (the cluster window's `Leaves`,
// the heat map's `WLeaves` and `GLeaves`): what the scale beside the tree
// shows. The captions, in the lists' order, double as the pictures' titles.
enum class TreeScale { AgglomerationOrder = 0, SimilarityIndex = 1 };
inline constexpr std::pair<const char*, TreeScale> kTreeScales[] = {
    {"Agglomeration Order", TreeScale::AgglomerationOrder}, {"Similarity Index", TreeScale::SimilarityIndex}};

} // namespace session
