#pragma once
// Reads rich text (RTF) as stored in the blob fields of coded documents: the
// plain text, as a rich-text control saves it in plain-text form, and the
// bookmarks (named regions) that mark the coded segments.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QTextDocument;

namespace platform::rtf {

struct Bookmark {
    std::string name;
    std::size_t start = 0;  // byte offset into RtfDocument::text
    std::size_t length = 0; // in bytes
};

enum class RtfVertical { Normal, Superscript, Subscript };

// The character formatting of a run of text.
struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int font = -1;      // number in the font table, -1 the default
    int halfPoints = 0; // font size in half points, 0 the default
    int colour = 0;     // index into RtfDocument::colours, 0 the automatic colour
    int background = 0; // index into RtfDocument::colours, 0 none
    RtfVertical vertical = RtfVertical::Normal;
    bool operator==(const RtfCharFormat&) const = default;
};

struct RtfRun {
    std::size_t start = 0; // byte offset into text; the run lasts to the next run's start
    RtfCharFormat format;
};

enum class RtfAlign { Left, Centre, Right, Justified };

// The formatting of a paragraph.
struct RtfParagraph {
    RtfAlign align = RtfAlign::Left;
    int background = 0;                 // index into RtfDocument::colours, 0 none
    int left = 0, first = 0, right = 0; // indents in twips (first: of the first line, from `left`)
    bool operator==(const RtfParagraph&) const = default;
};

struct RtfColour {
    int red = 0, green = 0, blue = 0;
    bool automatic = true; // the table's empty first entry
};

struct RtfDocument {
    std::string text;                               // UTF-8; paragraphs end with CR LF
    std::vector<Bookmark> bookmarks;                // in the order their starts occur
    std::vector<RtfRun> runs;                       // in text order
    std::vector<RtfParagraph> paragraphs;           // the formatting of each paragraph, in order
    std::vector<std::pair<int, std::string>> fonts; // font table: number, name
    std::vector<RtfColour> colours;                 // colour table
};

// True when the bytes start (after blanks) with "{\rtf".
bool looksLikeRtf(std::string_view bytes);

// Parses RTF. Damaged input (unbalanced braces, truncated control words,
// missing bookmark ends) never fails: whatever text can be read is returned,
// and a bookmark without an end runs to the end of the text.
RtfDocument readRtf(std::string_view bytes);

// Parses RTF into `document` (replacing its content): paragraphs with their
// alignment, indents and background colour, runs with font, size, bold, italic, underline, strike-out,
// superscript and subscript, text colour and background colour. Text that is
// not RTF is loaded as plain text.
void readRtfInto(std::string_view bytes, QTextDocument& document);

} // namespace platform::rtf
