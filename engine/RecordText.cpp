#include "engine/RecordText.h"

#include "platform/DbfTable.h"
#include "platform/RtfReader.h"
#include "platform/TextCodec.h"

#include <algorithm>

namespace engine {

void MergeHighlightRanges(std::vector<TextRange>& ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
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
        if (o.CodeList.find("," + code + ",") != std::string::npos) ranges.push_back({b.start, b.length});
    }
    if (ranges.empty()) return o.KeepCodedSegments ? std::string() : std::move(doc.text);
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
    const int field = table.fieldIndex(FieldName);
    if (field < 0) return {};
    if (table.isBlobField(field)) {
        const std::string bytes = table.bytes(field);
        if (platform::rtf::looksLikeRtf(bytes)) return richTextOfBlob(bytes, o);
        return platform::text::isValidUtf8(bytes) ? bytes : platform::text::toUtf8(bytes, table.codePage());
    }
    std::string text = table.text(field);
    if (table.isMemoField(field) && platform::rtf::looksLikeRtf(text)) return richTextOfBlob(text, o);
    return text;
}

} // namespace engine
