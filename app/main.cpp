// The program block: the application, the main window and the forms that live
// for the whole run, then the message loop.
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/mainwindow/PrompterDecisions.h"
#include "app/pages/WebUpdateDialog.h"
#include "platform/FileSet.h"
#include "platform/Folders.h"
#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>

#include <filesystem>
#include <memory>
#include <system_error>

using app::MainWindow;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lexitrak");
    platform::setPrompter(std::make_unique<widgets::QtPrompter>());

    session::CommandLine commandLine;
    for (int i = 1; i < argc; ++i) commandLine.params.emplace_back(argv[i]);
    // The table is named before the program folder becomes the current folder.
    std::error_code ec;
    if (!commandLine.params.empty())
        commandLine.params[0] = std::filesystem::absolute(commandLine.params[0], ec).lexically_normal().string();
    std::filesystem::current_path(platform::folders::programFolder(), ec);
    // What writers killed in an earlier run left: a replaced table set not
    // finished, temporary files of the report, the dictionaries and imports.
    for (const std::filesystem::path& folder :
         {platform::folders::programFolder(), platform::folders::programFolder() / "Dict",
          commandLine.params.empty() ? std::filesystem::path()
                                     : std::filesystem::path(commandLine.params[0]).parent_path()})
        if (!folder.empty()) platform::files::recoverFolder(folder);
    // A download of an update killed part way left a hidden partial file.
    if (const std::filesystem::path downloads = app::WebUpdateDialog::downloadFolder(); !downloads.empty())
        platform::files::removeLeftovers(downloads);

    // The runs' errors and questions go to the user through the prompter.
    const app::ScopedPrompterDecisions decisions;
    MainWindow form(commandLine);
    const app::ProgramForms forms(form);
    form.show();

    // Set by the demo: the page to open first (opening a result page counts),
    // and a picture of the window to save, once it shows that page, before the
    // program ends.
    const char* page = std::getenv("LEXITRAK_START_PAGE");
    const char* picture = std::getenv("LEXITRAK_SCREENSHOT");
    QTimer::singleShot(0, &form, [&form, page, picture] {
        if (form.halted()) return;
        if (page && *page) form.showPageAt(std::atoi(page));
        if (picture && *picture && !form.halted()) {
            form.grab().save(QString::fromLocal8Bit(picture), "PNG");
            form.close();
        }
    });
    return QApplication::exec();
}
