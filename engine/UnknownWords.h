#pragma once
// The unknown-word finder's work: counting the words of the texts, telling
// which ones the speller does not know, and replacing words in the data
// table's memo and rich-text fields.

#include "engine/Options.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class DbfTable;
}

namespace engine {

// Counts every run of two or more letters of `text` (spans from "{" to the
// next "}" removed first) in `counts`.
void CountTextWords(std::string_view text, std::map<std::string, int>& counts);

// The words the speller does not know, most frequent first (ties in word
// order): unknown when `known` accepts neither the word, nor its lower-case
// form, nor that followed by "'t", and the word is not "ve".
std::vector<std::pair<std::string, int>> UnknownWords(const std::map<std::string, int>& counts,
                                                      const std::function<bool(std::string_view)>& known);

// Word -> replacement pairs, applied in one pass: every whole word of the
// text that equals (case kept) the word of a pair is replaced by the first
// such pair's replacement; the text put in is not searched again. Returns
// the number of replacements made.
int ReplaceWholeWords(std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs);
// The same in the text of a rich-text document, leaving its control words,
// groups and bookmarks as they are.
int ReplaceWholeWordsInRtf(std::string& rtf, const std::vector<std::pair<std::string, std::string>>& pairs);

struct ReplaceResult {
    long casesChanged = 0; // records written
    long replacements = 0;
    bool stopped = false;
    std::string error; // the first record that could not be written, and why
};

// Replaces the words in the named fields of every record of the table, in its
// active order: memo fields as plain text (a memo holding rich text as rich
// text), rich-text blob fields in their rich text. Other fields are left as
// they are. A record is written only when something in it changed; a record
// that cannot be written is left unchanged and ends the pass with an error.
// `progress` gets (records done, record count) once per record and returns
// true to stop.
ReplaceResult ApplyReplacements(platform::DbfTable& table, const std::vector<std::string>& fields,
                                const std::vector<std::pair<std::string, std::string>>& pairs,
                                const std::function<bool(long, long)>& progress = {});

} // namespace engine
