#pragma once
// Pictures of the commands that the style has none for (print, cut, copy,
// paste, find), drawn in colour at the sizes a tool bar asks for.

#include <QIcon>

namespace app::controls {

// A printer in colour: the style's own print icon is grey, so that its
// disabled form (greyed) could not be told from the enabled one.
QIcon printIcon();
QIcon cutIcon();   // scissors
QIcon copyIcon();  // two sheets, one over the other
QIcon pasteIcon(); // a clipboard holding a sheet
QIcon findIcon();  // a magnifying glass

} // namespace app::controls
