#pragma once
// What the text editor does to the data table, without its window: the text
// of a text field (plain, or the plain text of a rich-text blob), the values
// of the variable grid, a typed value checked and stored, the record posted
// with its error reported, and search and replace across the cases.

#include "engine/Tokenizer.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class VariableInfos;
}
namespace platform {
class DbfTable;
}

namespace session::editing {

// The text of field `field` of the current record: a blob's rich text as plain
// text (paragraphs separated by "\n").
QString fieldText(const platform::DbfTable& table, int field);

// The value shown for field `field` in the variable grid: texts of 21
// characters or more as they are; the missing-value sentinels blank; else
// the value's label (the value itself without one). "" when unreadable.
std::string gridValue(const platform::DbfTable& table, int field, const engine::VariableInfos* infos);

// Whether the field keeps whole numbers (I, or N without decimals) or reals.
bool isIntegerField(const platform::DbfTable& table, int field);
bool isNumberField(const platform::DbfTable& table, int field);

// Checks `text` typed for field `field` and stores it in the current record
// (put in edit mode). An empty integer field gets the integer missing value,
// an empty real field the real missing value (blank when the field is too
// narrow for it). A value the field cannot take is refused before anything
// changes: the answer is the message ("Invalid number", "Invalid date",
// "Invalid logical value", "The text is too long for the field"); "" when
// stored.
std::string setFieldValue(platform::DbfTable& table, int field, std::string_view text);

// Posts the pending edit of the current record; "" when done, else the error
// (the edit stays pending, so nothing is lost).
std::string postRecord(platform::DbfTable& table);

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// The next hit of `what` in `text` at or after `from` (before `from` when
// searching up); -1 when there is none. With wholeWord a hit must not
// touch a letter or word character of `words` on either side.
qsizetype findText(const QString& text, const QString& what, qsizetype from, const SearchOptions& options,
                   const engine::Tokenizer& words);

// Replaces every hit at or after `from`; returns how many.
int replaceInText(QString& text, const QString& what, const QString& with, qsizetype from, const SearchOptions& options,
                  const engine::Tokenizer& words);

// Stores `text` as the content of text field `field` of the current record:
// a blob's rich text keeps its formatting where the text did not change
// (the replacement is made in the document), a plain field takes the text.
struct ReplaceAllResult {
    int count = 0;
    std::string error; // "" when every case was written
};

// Replace all from the caret: every hit in the current case at or after
// `from` (in `currentText`, the editor's text of the case), then every hit in
// each following case of the table's order, to the end. Each changed case is
// posted before the table moves on; when a post fails that case's edit is
// cancelled, the walk stops there and the error is returned, so the table
// holds every case either fully replaced or untouched. The table ends on the
// last case changed (or where it started).
ReplaceAllResult replaceAcrossCases(platform::DbfTable& table, int field, const QString& currentText, qsizetype from,
                                    const QString& what, const QString& with, const SearchOptions& options,
                                    const engine::Tokenizer& words);

// Moves on from the current case (next cases, or prior ones searching up)
// to the first case whose text holds a hit; the table stays on it and the
// hit's position is returned. At the end (or start) of the table the table
// goes back to the case it started on and the answer is empty.
std::optional<qsizetype> findInLaterCases(platform::DbfTable& table, int field, const QString& what,
                                          const SearchOptions& options, const engine::Tokenizer& words);

} // namespace session::editing
