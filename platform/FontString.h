#pragma once
// Fonts and colours as settings files keep them. A font string has seven
// fields, the first six each followed by a tab: colour (signed decimal),
// height (signed decimal; negative: the character height in pixels), face
// name, pitch (0 default, 1 variable, 2 fixed), pixels per inch, size in
// points (signed decimal), and four characters "y" or "n" for bold, italic,
// underline and strike-out.
//
// A colour value is red + 256 green + 65536 blue; the negative values name a
// system colour (the low byte its number).

#include "platform/ChartData.h"

#include <string>

namespace platform {

int ColorToValue(const QColor& color);
QColor ValueToColor(int value);

std::string FontToString(const chart::ChartFont& font);
// An empty text changes nothing. The fields are set in order (the size, set
// after the pixels per inch, decides the final height); a field that is not a
// valid integer ends the reading and keeps what was set before it. The style
// is cleared before the flags are applied.
void StringToFont(const std::string& text, chart::ChartFont& font);

} // namespace platform
