#pragma once
// Pictures of the editing commands that the style has none for (cut, copy,
// paste, find), drawn in colour as the print icon of Controls.h is, at the
// sizes a tool bar asks for.

#include <QIcon>

namespace app::controls {

QIcon cutIcon();   // scissors
QIcon copyIcon();  // two sheets, one over the other
QIcon pasteIcon(); // a clipboard holding a sheet
QIcon findIcon();  // a magnifying glass

} // namespace app::controls
