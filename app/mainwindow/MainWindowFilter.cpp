// The main window's record filter: the Filter button and the record status.
// The session rebuilds the record index; the window tells its errors.
#include "app/common/DialogResult.h"
#include "app/mainwindow/MainWindow.h"
#include "widgets/WaitCursor.h"

#include "app/mainwindow/CaseFilterDialog.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QLabel>

using namespace widgets;

namespace app {

namespace {

using widgets::WaitCursor;

void tellErrors(const std::vector<std::string>& errors)
{
    for (const std::string& e : errors) platform::prompter().error(e);
}

} // namespace

void MainWindow::ShowRecordStatus()
{
    if (!session_.tableOpen()) return;
    const engine::RecordStatus status = session_.recordStatus();
    // A caption shows the doubled ampersand as one.
    recordStatusLabel->setText(QString::fromStdString(status.caption).replace("&&", "&"));
    recordStatusLabel->setToolTip(QString::fromStdString(status.hint));
}

void MainWindow::filterClick(app::CaseFilterDialog& dialog)
{
    if (session_.busy() || destroyed_ || !session_.tableOpen()) return;
    // The focus goes to the status panel first, so that a path being typed on
    // the Dictionaries page is taken (or refused) before the filter is chosen.
    infoLabel->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    std::vector<std::string> keywords;
    {
        const WaitCursor wait;
        keywords = session_.filterKeywords();
    }
    dialog.setTable(session_.table());
    const app::CaseFilterDialog::Answer answer =
        dialog.ask(session_.caseFilterText(), session_.caseFilterActive(), keywords);
    if (!answer.changesFilter()) return;
    std::vector<std::string> errors;
    {
        const WaitCursor wait;
        errors = session_.applyFilter(answer.caseFilterText, answer.caseFilterActive, answer.keywords);
    }
    tellErrors(errors);
}

void MainWindow::ApplyKeywordFilter()
{
    std::vector<std::string> errors;
    {
        const WaitCursor wait;
        errors = session_.applyKeywordFilter();
    }
    tellErrors(errors);
}

} // namespace app
