/*
 * Converts colour values of options files to QColor and back: system colours are looked up in the
 * application's palette by their number, and other values are unpacked as 0x00BBGGRR.
 */
#include "platform/WindowsColour.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::colour {

namespace {

// Maps system colour numbers to palette roles; any number not listed gives the window colour.
QColor systemColour(int number)
{
    const QPalette palette = QGuiApplication::palette();
    switch (number) {
    case 5: return palette.color(QPalette::Base);                      // window
    case 8: return palette.color(QPalette::Text);                      // window text
    case 15: return palette.color(QPalette::Button);                   // button face
    case 18: return palette.color(QPalette::ButtonText);               // button text
    case 13: return palette.color(QPalette::Highlight);                // highlight
    case 14: return palette.color(QPalette::HighlightedText);          // highlighted text
    case 17: return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 16: return palette.color(QPalette::Dark);                     // button shadow
    case 20: return palette.color(QPalette::Light);                    // button highlight
    case 4: return palette.color(QPalette::Window);                    // menu
    case 7: return palette.color(QPalette::WindowText);                // menu text
    case 24: return palette.color(QPalette::ToolTipBase);              // info background
    case 23: return palette.color(QPalette::ToolTipText);              // info text
    default: return palette.color(QPalette::Window);
    }
}

} // namespace

bool isWindowColour(long long value)
{
    // Only the low 32 bits count, so the signed form -2147483643 and 0x80000005 both match.
    const auto v = static_cast<unsigned long long>(value) & 0xFFFFFFFFull;
    return v == 0x80000005ull || v == 0xFF000005ull;
}

QColor fromWindowsValue(long long value)
{
    const auto v = static_cast<unsigned long long>(value) & 0xFFFFFFFFull;
    const unsigned top = static_cast<unsigned>(v >> 24);
    // A top byte of 0x80 or 0xFF marks a system colour, and the low byte is its number.
    if (top == 0x80 || top == 0xFF) return systemColour(static_cast<int>(v & 0xFF));
    // Red is the low byte, so 0x0000FF is pure red.
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

int toWindowsValue(const QColor& colour)
{
    // toRgb first turns any colour spec into RGB; alpha is not stored.
    const QColor c = colour.toRgb();
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

} // namespace platform::colour
