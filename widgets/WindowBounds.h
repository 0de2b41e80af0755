#pragma once
// A window's place in a settings file: under its key, left, top, width and
// height separated by tabs; under the key followed by " State", whether it is
// maximised.

#include <string>

class QWidget;
namespace platform {
class IniFile;
}

namespace widgets {

// Puts the window where the file says; unreadable bounds leave it as it is.
void readWindowBounds(QWidget& window, const platform::IniFile& ini, const std::string& section,
                      const std::string& key);
// Writes the maximised flag and, when the window is not maximised, its bounds.
void writeWindowBounds(const QWidget& window, platform::IniFile& ini, const std::string& section,
                       const std::string& key);

} // namespace widgets
