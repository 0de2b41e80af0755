/*
 * Turns the current record's field into plain text in three steps. Rich text is detected by its
 * bytes. A coded document's bookmarks are filtered by code, and the resulting ranges are sorted
 * and merged. Either the merged segments are kept, or the text between them is kept.
 */
#include "engine/RecordText.h"

#include "platform/DbfTable.h"
#include "platform/RtfReader.h"
#include "platform/TextCodec.h"

#include <algorithm>

namespace engine {

void MergeHighlightRanges(std::vector<TextRange>& ranges)
{
    // Ranges that merely touch are merged too. For example, {2,3} and {5,4} give {2,7}. A range
    // inside another, such as {4,2} inside {2,10}, leaves {2,10} unchanged.
    std::sort(ranges.begin(), ranges.end(), [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
    std::vector<TextRange> merged;
    for (const TextRange& r : ranges) {
        if (!merged.empty() && r.start <= merged.back().start + merged.back().length) {
            TextRange& last = merged.back();
            last.length = std::max(last.start + last.length, r.start + r.length) - last.start;
        } else {
            merged.push_back(r);
        }
    }
    ranges = std::move(merged);
}

std::string richTextOfBlob(std::string_view blob, const Options& o)
{
    if (!platform::rtf::looksLikeRtf(blob)) return platform::text::decodeText(blob);
    platform::rtf::RtfDocument doc = platform::rtf::readRtf(blob);
    if (!o.CodedOnly) return std::move(doc.text);

    std::vector<TextRange> ranges;
    for (const auto& b : doc.bookmarks) {
        const std::size_t colon = b.name.find(':');
        const std::string code = colon == std::string::npos ? std::string() : b.name.substr(0, colon);
        // Codes are matched with a comma on each side, so a code matches only a whole
        // comma-delimited entry. "A" is not found in ",AB,". A bookmark name without ":" gives an
        // empty code.
        if (o.CodeList.find("," + code + ",") != std::string::npos) ranges.push_back({b.start, b.length});
    }
    if (ranges.empty()) return o.KeepCodedSegments ? std::string() : std::move(doc.text);
    // Merging keeps the ranges sorted and disjoint, so the gap copy below never sees r.start below
    // pos.
    MergeHighlightRanges(ranges);

    std::string out;
    if (o.KeepCodedSegments) {
        for (const TextRange& r : ranges) (out += "\r\n") += doc.text.substr(r.start, r.length);
        return out;
    }
    std::size_t pos = 0;
    for (const TextRange& r : ranges) {
        out.append(doc.text, pos, r.start - pos);
        pos = r.start + r.length;
    }
    out.append(doc.text, pos);
    return out;
}

std::string GetRecordText(const platform::DbfTable& table, std::string_view FieldName, const Options& o)
{
    std::string text;
    GetRecordTextInto(table, table.fieldIndex(FieldName), o, text);
    return text;
}

void GetRecordTextInto(const platform::DbfTable& table, int field, const Options& o, std::string& out)
{
    if (field < 0) {
        out.clear();
        return;
    }
    if (table.isBlobField(field)) {
        std::string bytes = table.bytes(field);
        // A blob that is not rich text is kept as is when it is valid UTF-8. Otherwise it is
        // converted from the table's code page.
        if (platform::rtf::looksLikeRtf(bytes)) out = richTextOfBlob(bytes, o);
        else
            out =
                platform::text::isValidUtf8(bytes) ? std::move(bytes) : platform::text::toUtf8(bytes, table.codePage());
        return;
    }
    table.textInto(field, out);
    if (table.isMemoField(field) && platform::rtf::looksLikeRtf(out)) out = richTextOfBlob(out, o);
}

std::string_view GetRecordTextView(const platform::DbfTable& table, int field, const Options& o, std::string& scratch)
{
    if (field < 0 || table.isBlobField(field)) {
        GetRecordTextInto(table, field, o, scratch);
        return scratch;
    }
    const std::string_view text = table.textView(field, scratch);
    // A character field, or a memo without rich text, is returned as the table's own view, with no
    // copy.
    if (!table.isMemoField(field) || !platform::rtf::looksLikeRtf(text)) return text;
    scratch = richTextOfBlob(text, o);
    return scratch;
}

} // namespace engine
