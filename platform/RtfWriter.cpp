/*
 * Turns a QTextDocument into one RTF string in a single pass over its blocks and fragments. The
 * body is built first, because the font and colour tables grow while runs are written: indexOf
 * appends each new family or colour and returns its position. The header with both tables and the
 * page settings is then put in front. Each run is its own braced group, so its formatting ends
 * with it.
 */
#include "platform/RtfWriter.h"

#include "platform/TextCodec.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::rtf {

namespace {

// Writes one byte as the RTF hex escape \'hh in lower case, high nibble first; 0xE9 gives \'e9.
void appendHexByte(std::string& out, unsigned char b)
{
    static const char* hex = "0123456789abcdef";
    out += "\\'";
    out += hex[b >> 4];
    out += hex[b & 15];
}

// The text of a run: RTF specials escaped, bytes above 127 as \'hh in cp1252,
// other characters as \uN?. A font name (in the font table, where \tab,
// \line, \~ and \{ are no text) has its control characters, no-break spaces
// and RTF specials as \'hh too.
std::string escaped(const QString& text, bool fontName = false)
{
    std::string out;
    for (const QChar* p = text.constBegin(); p != text.constEnd(); ++p) {
        // A valid surrogate pair is merged into one code point and both units are consumed; a lone
        // surrogate goes on as itself.
        char32_t code = p->unicode();
        if (p->isHighSurrogate() && p + 1 != text.constEnd() && (p + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*p, *(p + 1));
            ++p;
        }
        // Control characters include tab and newline here, so in a font name they become hex bytes
        // instead of \tab or \line.
        if (fontName && (code < 0x20 || code == '\\' || code == '{' || code == '}' || code == QChar::Nbsp)) {
            appendHexByte(out, static_cast<unsigned char>(code));
        } else if (code == '\\' || code == '{' || code == '}') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (fontName && code == QChar::LineSeparator) {
            out += "\\u" + std::to_string(static_cast<short>(code)) + "?";
        } else if (code == '\t') {
            out += "\\tab ";
        } else if (code == QChar::LineSeparator || code == '\n') {
            out += "\\line ";
        } else if (code == QChar::Nbsp) {
            out += "\\~";
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else {
            const QString one = QString::fromUcs4(&code, 1);
            // A result of exactly one non-zero byte is taken as the character's cp1252 byte;
            // anything else goes out as Unicode escapes.
            const std::string bytes = text::utf8ToCp1252(one.toStdString(), '\0');
            if (bytes.size() == 1 && bytes[0] != '\0') {
                appendHexByte(out, static_cast<unsigned char>(bytes[0]));
            } else {
                // \uN takes a signed 16-bit number; characters beyond go as their surrogates.
                const QString units = one;
                for (QChar u : units) out += "\\u" + std::to_string(static_cast<short>(u.unicode())) + "?";
            }
        }
    }
    return out;
}

// Position of value in table, appended first when absent, so equal values share one index.
template <class T>
int indexOf(std::vector<T>& table, const T& value)
{
    const auto it = std::find(table.begin(), table.end(), value);
    if (it != table.end()) return static_cast<int>(it - table.begin());
    table.push_back(value);
    return static_cast<int>(table.size()) - 1;
}

int halfPoints(const QTextCharFormat& f, const QFont& fallback)
{
    double points = f.fontPointSize();
    if (points <= 0) points = fallback.pointSizeF() > 0 ? fallback.pointSizeF() : 11;
    return static_cast<int>(std::lround(points * 2));
}

} // namespace

// Font 0 is always the default family, matching \deff0 in the header.
std::string writeRtf(const QTextDocument& document, const RtfPage& page)
{
    const QFont base = document.defaultFont();
    std::vector<QString> fonts{base.family()};
    std::vector<QColor> colours; // \cf1 is colours[0]
    std::string body;

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat bf = block.blockFormat();
        body += "\\pard";
        const Qt::Alignment a = bf.alignment();
        // The first bit found wins, tested in the order justify, centre, right; any other
        // alignment is written as left.
        body += a & Qt::AlignJustify ? "\\qj" : a & Qt::AlignHCenter ? "\\qc" : a & Qt::AlignRight ? "\\qr" : "\\ql";
        // Indents are converted from pixels and written only when non-zero; 10 pixels becomes
        // \li150.
        const int left = pixelsToTwips(bf.leftMargin());
        const int first = pixelsToTwips(bf.textIndent());
        const int right = pixelsToTwips(bf.rightMargin());
        if (left) body += "\\li" + std::to_string(left);
        if (first) body += "\\fi" + std::to_string(first);
        if (right) body += "\\ri" + std::to_string(right);
        if (bf.hasProperty(QTextFormat::BackgroundBrush) && bf.background().style() != Qt::NoBrush)
            body += "\\cbpat" + std::to_string(indexOf(colours, bf.background().color()) + 1);
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            // A picture (or another object) stands in the text as one object
            // character: a rich field holds text and formatting only, so it
            // is left out rather than written as a stray character.
            if (f.objectType() != QTextFormat::NoObject) continue;
            const QStringList families = f.fontFamilies().toStringList();
            // Only the first of the run's font families is written; a run with none uses the
            // document's default family.
            const QString family = families.isEmpty() ? base.family() : families.front();
            std::string run =
                "{\\f" + std::to_string(indexOf(fonts, family)) + "\\fs" + std::to_string(halfPoints(f, base));
            if (f.fontWeight() >= QFont::Bold) run += "\\b";
            if (f.fontItalic()) run += "\\i";
            if (f.fontUnderline()) run += "\\ul";
            if (f.fontStrikeOut()) run += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                run += "\\cf" + std::to_string(indexOf(colours, f.foreground().color()) + 1);
            if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
                run += "\\highlight" + std::to_string(indexOf(colours, f.background().color()) + 1);
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) run += "\\super";
            if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) run += "\\sub";
            // The closing brace ends the run's group, so its settings stop with its text.
            run += ' ' + escaped(fragment.text()) + '}';
            body += run;
        }
        // \par goes between blocks only, so the last block is not followed by an empty paragraph.
        if (block.next().isValid()) body += "\\par\n";
    }

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (std::size_t i = 0; i < fonts.size(); ++i)
        out += "{\\f" + std::to_string(i) + "\\fnil " + escaped(fonts[i], true) + ";}";
    // The lone semicolon is the empty first colour entry, which is why every colour index written
    // above is shifted by one.
    out += "}\n{\\colortbl;";
    for (const QColor& c : colours)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
               std::to_string(c.blue()) + ";";
    out += "}\n\\paperw" + std::to_string(page.width) + "\\paperh" + std::to_string(page.height) + "\\margl" +
           std::to_string(page.left) + "\\margr" + std::to_string(page.right) + "\\margt" + std::to_string(page.top) +
           "\\margb" + std::to_string(page.bottom) + "\n" + body + "}\n";
    return out;
}

} // namespace platform::rtf
