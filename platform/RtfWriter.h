#pragma once
// Writes a rich-text document (QTextDocument) as RTF: paragraphs with their
// alignment, indents and background colour, runs with their font, size, bold, italic, underline,
// strike-out, superscript and subscript, text and background colour, and the
// page size and margins. Text outside the Windows
// code page is written as Unicode escapes with a "?" fallback. Pictures and
// other objects in the text are left out.

#include <string>

class QTextDocument;

namespace platform::rtf {

// The page in twips (1/1440 inch).
struct RtfPage {
    int width = 12240;  // 8.5 inches
    int height = 15840; // 11 inches
    int left = 1440;
    int top = 1440;
    int right = 1440;
    int bottom = 1440;
};

// Document lengths (indents) are pixels at 96 per inch: 15 twips each.
constexpr double kTwipsPerPixel = 15.0;
inline double twipsToPixels(double twips) { return twips / kTwipsPerPixel; }
inline int pixelsToTwips(double pixels)
{
    return static_cast<int>(pixels * kTwipsPerPixel + (pixels < 0 ? -0.5 : 0.5));
}

std::string writeRtf(const QTextDocument& document, const RtfPage& page = {});

} // namespace platform::rtf
