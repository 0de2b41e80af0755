#pragma once
// The commands whose windows are not built yet. Their controls stay in place,
// disabled, with a tooltip saying so; nothing the program does later (a page
// change, a filled grid) enables them again. When a command's window lands,
// its line goes from the table in NotAvailable.cpp and its control is wired.

#include <string_view>
#include <vector>

class QWidget;

namespace app {

inline constexpr const char* kNotAvailableTip = "Not available in this version yet";

// The object names of the controls (buttons, or pages of a notebook) whose
// commands are not built yet.
const std::vector<std::string_view>& commandsNotAvailable();
bool isNotAvailable(std::string_view objectName);

// Disables every control under `root` (root included) named in the table and
// keeps it disabled: a button gets the tooltip, a notebook page its disabled
// tab with the tooltip.
void disableUnbuiltCommands(QWidget& root);

} // namespace app
