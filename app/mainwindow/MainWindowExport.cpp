// The main window's export commands: the Export button and the Save buttons
// of the result grids, all through the export dialog.

#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/output/ExportDialog.h"
#include "widgets/StringGrid.h"

namespace app {

app::ExportDialog* MainWindow::exportDialog() const { return forms_ ? forms_->exportDialog() : nullptr; }

void MainWindow::exportClick()
{
    if (app::ExportDialog* dialog = exportDialog(); dialog && !session_.busy()) dialog->SaveFile();
}

} // namespace app
