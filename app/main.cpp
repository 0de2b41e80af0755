// The program block: the application, the main window and the forms that live
// for the whole run, then the message loop.
#include "app/MainForm.h"
#include "app/ProgramForms.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>

#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lexitrak");

    app::CommandLine commandLine;
    for (int i = 1; i < argc; ++i) commandLine.params.emplace_back(argv[i]);
    // The table is named before the program folder becomes the current folder.
    std::error_code ec;
    if (!commandLine.params.empty())
        commandLine.params[0] = std::filesystem::absolute(commandLine.params[0], ec).lexically_normal().string();
    std::filesystem::current_path(platform::folders::programFolder(), ec);

    TForm1 form(commandLine);
    QApplication::setApplicationDisplayName("Lexitrak");
    const app::ProgramForms forms(&form);
    form.show();

    // Set by the demo: the page to open first (opening a result page counts),
    // and a picture of the window to save before the program ends.
    if (const char* page = std::getenv("LEXITRAK_START_PAGE"); page && *page)
        QTimer::singleShot(0, &form, [&form, index = std::atoi(page)] {
            if (!form.halted()) form.Notebook->setCurrentIndex(index);
        });
    if (const char* picture = std::getenv("LEXITRAK_SCREENSHOT"); picture && *picture)
        QTimer::singleShot(0, &form, [&form, file = QString::fromLocal8Bit(picture)] {
            if (form.halted()) return;
            form.grab().save(file, "PNG");
            form.close();
        });
    return QApplication::exec();
}
