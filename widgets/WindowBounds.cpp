/*
 * readWindowBounds and writeWindowBounds are counterparts over one settings key and its " State"
 * companion. Writing always stores the maximised flag but stores bounds only for a normal window,
 * so the file keeps the last normal bounds. Reading applies four tab-separated numbers with
 * positive width and height, then maximises if the flag says so.
 */
#include "widgets/WindowBounds.h"

#include "platform/IniFile.h"

#include <QWidget>

#include <sstream>
#include <vector>

namespace widgets {

void readWindowBounds(QWidget& window, const platform::IniFile& ini, const std::string& section, const std::string& key)
{
    try {
        std::istringstream bounds(ini.readString(section, key));
        std::string part;
        std::vector<int> numbers;
        while (std::getline(bounds, part, '\t')) numbers.push_back(std::stoi(part));
        if (numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0)
            window.setGeometry(numbers[0], numbers[1], numbers[2], numbers[3]);
    } catch (...) {
        // unreadable bounds: the designed size, centred
    }
    // Maximising comes after setGeometry, so the stored bounds become the normal geometry beneath
    // the maximised state.
    if (ini.readBool(section, key + " State", false)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void writeWindowBounds(const QWidget& window, platform::IniFile& ini, const std::string& section,
                       const std::string& key)
{
    const bool maximised = window.isMaximized();
    ini.writeBool(section, key + " State", maximised);
    // While maximised, the earlier bounds in the file are left as they are.
    if (!maximised) {
        const QRect g = window.geometry();
        ini.writeString(section, key,
                        std::to_string(g.left()) + '\t' + std::to_string(g.top()) + '\t' + std::to_string(g.width()) +
                            '\t' + std::to_string(g.height()));
    }
}

} // namespace widgets
