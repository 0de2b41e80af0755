#pragma once
// Colours as stored in options files: Windows colour values, 0x00BBGGRR, and
// system colours (the window colour, the window text colour...) with the top
// bit set: 0x800000nn, or 0xFF0000nn in newer files (nn the system colour's
// number). Read as signed 32-bit numbers, both kinds are negative.

#include <QColor>

namespace platform::colour {

inline constexpr int kWindowColour = -2147483643; // 0x80000005
inline constexpr int kBlack = 0;

// The colour of a stored value. A system colour takes the matching colour of
// the application's palette (the window colour for the window's number).
QColor fromWindowsValue(long long value);
// The value stored for a colour (always an RGB value).
int toWindowsValue(const QColor& colour);
// True for the window colour in either system-colour form.
bool isWindowColour(long long value);

} // namespace platform::colour
