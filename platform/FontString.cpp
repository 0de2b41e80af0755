/*
 * Converts chart fonts and colours to and from the tab-separated font string and the packed colour
 * integers that settings files keep. FontToString() writes all seven fields, deriving a missing
 * point or pixel size at 96 pixels per inch. StringToFont() reads them back in order through a
 * small integer parser that tolerates blanks and a plus sign. ValueToColor() also maps negative
 * values to colours of the current application palette.
 */
#include "platform/FontString.h"

#include <QGuiApplication>
#include <QPalette>

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace platform {

namespace {

constexpr int ScreenPixelsPerInch = 96;

// Blanks and one leading '+' are stripped because from_chars accepts neither; " +12 " gives 12,
// while "12x", "" and "+" give nothing.
std::optional<int> integer(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

// For example, red 255, green 128 and blue 0 give 255 + 128 × 256 = 33023.
int ColorToValue(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

QColor ValueToColor(int value)
{
    if (value < 0) {
        const QPalette palette = QGuiApplication::palette();
        // Only the low byte picks the system colour, and any number not listed falls back to
        // black.
        switch (value & 0xFF) {
        case 5: // window
            return palette.color(QPalette::Base);
        case 8: // window text
            return palette.color(QPalette::Text);
        case 15: // button face
            return palette.color(QPalette::Button);
        case 18: // button text
            return palette.color(QPalette::ButtonText);
        default: return Qt::black;
        }
    }
    // Each byte is masked, so bits above the 24th are ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

std::string FontToString(const chart::ChartFont& font)
{
    const QFont& f = font.font;
    // A font given in pixels reports a point size of -1, so the size is derived from pixels: 16 px
    // × 72 / 96 = 12 points.
    const int size =
        f.pointSize() > 0 ? f.pointSize() : static_cast<int>(std::lround(f.pixelSize() * 72.0 / ScreenPixelsPerInch));
    // Likewise 9 points give 9 × 96 / 72 = 12 pixels; the pixel count is written negated, as a
    // character height.
    const int pixels =
        f.pixelSize() > 0 ? f.pixelSize() : static_cast<int>(std::lround(f.pointSizeF() * ScreenPixelsPerInch / 72.0));
    // Fixed pitch gives 2, any style hint other than AnyStyle gives 1, and otherwise 0.
    const int pitch = f.fixedPitch() ? 2 : (f.styleHint() == QFont::AnyStyle ? 0 : 1);
    const auto flag = [](bool on) { return on ? 'y' : 'n'; };
    // A black bold 9-point Arial comes out as "0\t-12\tArial\t0\t96\t9\tynnn".
    std::string text = std::to_string(ColorToValue(font.color)) + "\t" + std::to_string(-pixels) + "\t" +
                       f.family().toStdString() + "\t" + std::to_string(pitch) + "\t" +
                       std::to_string(ScreenPixelsPerInch) + "\t" + std::to_string(size) + "\t";
    text += flag(f.bold());
    text += flag(f.italic());
    text += flag(f.underline());
    text += flag(f.strikeOut());
    return text;
}

void StringToFont(const std::string& text, chart::ChartFont& font)
{
    if (text.empty()) return;
    std::string_view rest = text;
    // Each call returns the text up to the next tab and moves past it; after the last tab it
    // returns the rest, and once the string is used up it returns empty, which integer() rejects,
    // so reading stops.
    const auto field = [&rest]() {
        const std::size_t tab = rest.find('\t');
        const std::string_view f = rest.substr(0, tab);
        rest = tab == std::string_view::npos ? std::string_view{} : rest.substr(tab + 1);
        return f;
    };
    const auto colour = integer(field());
    if (!colour) return;
    font.color = ValueToColor(*colour);
    const auto height = integer(field());
    if (!height) return;
    // A height of 0 leaves the pixel size alone; the sign is dropped, so +12 and -12 both set 12
    // pixels.
    if (*height != 0) font.font.setPixelSize(std::abs(*height));
    const std::string_view name = field();
    // An empty face name keeps the current family.
    if (!name.empty()) font.font.setFamily(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    const auto pitch = integer(field());
    if (!pitch) return;
    font.font.setFixedPitch(*pitch == 2);
    // The value only has to be an integer; it is otherwise ignored.
    if (!integer(field())) // pixels per inch: the screen's here
        return;
    const auto size = integer(field());
    if (!size) return;
    // A size of zero or less leaves the pixel height from the second field in force.
    if (*size > 0) font.font.setPointSize(*size);
    const std::string_view flags = field();
    font.font.setBold(false);
    font.font.setItalic(false);
    font.font.setUnderline(false);
    font.font.setStrikeOut(false);
    // Missing positions count as off, so a flags field of "yn" sets bold and clears italic,
    // underline and strike-out.
    const auto on = [&](std::size_t at) { return at < flags.size() && flags[at] == 'y'; };
    font.font.setBold(on(0));
    font.font.setItalic(on(1));
    font.font.setUnderline(on(2));
    font.font.setStrikeOut(on(3));
}

} // namespace platform
