#pragma once
// The text of a field of the data table's current record: memo and character
// fields as they are, rich-text (blob) fields as plain text, optionally only,
// or all but, the segments of a coded document marked with listed codes.

#include "engine/Options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class DbfTable;
}

namespace engine {

struct TextRange {
    std::size_t start = 0;  // byte offset
    std::size_t length = 0; // in bytes
    bool operator==(const TextRange&) const = default;
};

// Sorts the ranges by their start and merges those that overlap or touch.
void MergeHighlightRanges(std::vector<TextRange>& ranges);

// The text of a rich-text blob. Bytes that are not rich text are read as
// plain text. With `CodedOnly`, the bookmarks whose code (the part of their
// name before ":") stands in `CodeList` select segments: with
// `KeepCodedSegments` the result is those segments, each preceded by CR LF;
// otherwise the text without them. A record with no such segment gives no
// text when segments are kept and its whole text when they are dropped.
std::string richTextOfBlob(std::string_view blob, const Options& o);

// The text of field `FieldName` of the table's current record: a blob as
// rich text (above), a memo holding rich text the same way, any other field
// its value as text. A field the table lacks gives an empty text. The record
// is never changed.
std::string GetRecordText(const platform::DbfTable& table, std::string_view FieldName, const Options& o);
// The same for field number `field` (0-based; -1 for a field the table
// lacks) into `out`, whose memory a memo reuses.
void GetRecordTextInto(const platform::DbfTable& table, int field, const Options& o, std::string& out);
// The same without a copy where it can (DbfTable::textView()): valid until
// the next read of the table; `scratch` holds the text when it is made.
std::string_view GetRecordTextView(const platform::DbfTable& table, int field, const Options& o, std::string& scratch);

} // namespace engine
