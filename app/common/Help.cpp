/*
 * Finds the help file beside the program and opens it at a context's anchor, through a replaceable
 * opener.
 */
#include "app/common/Help.h"

#include "platform/Folders.h"
#include "platform/Prompter.h"

#include "app/common/HelpWindow.h"

#include <system_error>

namespace app {

namespace {
UrlOpener& opener()
{
    // The default opener shows the URL in the program's help window and always reports success.
    static UrlOpener open = [](const QUrl& url) {
        openHelpWindow(url);
        return true;
    };
    return open;
}
} // namespace

const std::vector<int>& helpContexts()
{
    using namespace help;
    // FirstPage to FirstPage + 5 are the main window's six pages.
    static const std::vector<int> contexts = {OutputDialog,    FirstPage,      FirstPage + 1,  FirstPage + 2,
                                              FirstPage + 3,   FirstPage + 4,  FirstPage + 5,  ExportDialog,
                                              AddWords,        CaseFilter,     TextEditor,     Chart,
                                              SuggestedWords,  XBaseFunctions, DragDropEditor, DictionaryInformation,
                                              MapChartOptions, ChartOptions,   RunningFromHost};
    return contexts;
}

// The help file is Help/Lexitrak.html under the program folder.
std::filesystem::path helpFile() { return platform::folders::programFolder() / "Help" / "Lexitrak.html"; }

QUrl helpUrl(int context)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(helpFile().string()));
    // Context 23 gives an anchor "#context-23".
    url.setFragment(QStringLiteral("context-%1").arg(context));
    return url;
}

void showHelp(int context)
{
    std::error_code ec;
    // The error_code overload is used, so an unreadable path counts as a missing file instead of
    // throwing.
    if (!std::filesystem::exists(helpFile(), ec)) {
        platform::prompter().error("The help file " + helpFile().string() + " is missing.");
        return;
    }
    if (!opener()(helpUrl(context)))
        platform::prompter().error("The help file " + helpFile().string() + " could not be shown.");
}

UrlOpener setUrlOpener(UrlOpener open)
{
    // The old opener is moved out before the new one goes in, so the caller gets back exactly what
    // was installed before.
    UrlOpener previous = std::move(opener());
    opener() = std::move(open);
    return previous;
}

} // namespace app
