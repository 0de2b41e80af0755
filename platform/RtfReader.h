#pragma once
// Reads rich text (RTF) as stored in the blob fields of coded documents: the
// plain text, as a rich-text control saves it in plain-text form, and the
// bookmarks (named regions) that mark the coded segments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::rtf {

struct Bookmark {
    std::string name;
    std::size_t start = 0;  // byte offset into RtfDocument::text
    std::size_t length = 0; // in bytes
};

struct RtfDocument {
    std::string text;                // UTF-8; paragraphs end with CR LF
    std::vector<Bookmark> bookmarks; // in the order their starts occur
};

// True when the bytes start (after blanks) with "{\rtf".
bool looksLikeRtf(std::string_view bytes);

// Parses RTF. Damaged input (unbalanced braces, truncated control words,
// missing bookmark ends) never fails: whatever text can be read is returned,
// and a bookmark without an end runs to the end of the text.
RtfDocument readRtf(std::string_view bytes);

} // namespace platform::rtf
