// The main window's export commands: the Export button and the Save buttons
// of the result grids, all through the export dialog.

#include "app/output/ExportDialog.h"
#include "app/mainwindow/MainWindow.h"
#include "widgets/StringGrid.h"

void MainWindow::SaveBtnClick()
{
    if (app::SaveInfoDlg && !running_) app::SaveInfoDlg->SaveFile();
}

void MainWindow::SaveCrossBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save Crosstabulation table", *CrossGrid->model());
}

void MainWindow::SaveKWICBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save KWIC list", *KwicGrid->model());
}

void MainWindow::SavePhrasesBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save Phrase list", *PhraseGrid->model());
}
