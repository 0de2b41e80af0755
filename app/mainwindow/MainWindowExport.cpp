// The main window's export commands: the Export button and the Save buttons
// of the result grids, all through the export dialog.

#include "app/output/ExportDialog.h"
#include "app/mainwindow/MainWindow.h"
#include "widgets/StringGrid.h"

void TForm1::SaveBtnClick()
{
    if (app::SaveInfoDlg && !running_) app::SaveInfoDlg->SaveFile();
}

void TForm1::SaveWordBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save Word count table", *WordGrid->model());
}

void TForm1::SaveCrossBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save Crosstabulation table", *CrossGrid->model());
}

void TForm1::SaveKWICBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save KWIC list", *KwicGrid->model());
}

void TForm1::SavePhrasesBtnClick()
{
    if (app::SaveInfoDlg) app::SaveInfoDlg->SaveTableToDisk(true, "Save Phrase list", *PhraseGrid->model());
}
