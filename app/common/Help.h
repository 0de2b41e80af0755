#pragma once
// The program's help: one HTML file laid out beside the program
// ("Help/Lexitrak.html"), a section per help context, shown in the program's
// own help window at the context's anchor ("#context-N").

#include <QUrl>

#include <filesystem>
#include <functional>
#include <vector>

namespace app {

// Help contexts of the windows and pages.
namespace help {
inline constexpr int OutputDialog = 2;
inline constexpr int FirstPage = 5; // the main window's pages: page index + 5
inline constexpr int ReportWindow = 9;
inline constexpr int ExportDialog = 23;
inline constexpr int AddWords = 30;
inline constexpr int CaseFilter = 32;
inline constexpr int TextEditor = 35;
inline constexpr int Chart = 40;
inline constexpr int SuggestedWords = 48;
inline constexpr int XBaseFunctions = 168;
inline constexpr int DragDropEditor = 450;
inline constexpr int DictionaryInformation = 460;
inline constexpr int MapChartOptions = 470;
inline constexpr int ChartOptions = 480;
inline constexpr int RunningFromHost = 490;
} // namespace help

// Every context the program opens.
const std::vector<int>& helpContexts();

std::filesystem::path helpFile();
QUrl helpUrl(int context);

// Opens the help at `context`; a missing help file or a failure to show it is
// reported through the prompter.
void showHelp(int context);

// What opens a help URL (the help window); tests replace it. Returns the
// previous opener.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace app
