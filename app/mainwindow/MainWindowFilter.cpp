// The main window's record filter: the Filter button, the rebuild of the
// record index, the record status and the record source every run walks.
#include "app/common/DialogResult.h"
#include "app/mainwindow/MainWindow.h"
#include "widgets/WaitCursor.h"

#include "app/mainwindow/CaseFilterDialog.h"
#include "session/HostIndex.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QLabel>

namespace app {

namespace {

using app::WaitCursor;

} // namespace

void MainWindow::ShowRecordStatus()
{
    if (!Table1 || !Table1->isOpen()) return;
    const engine::RecordStatus status =
        engine::RecordStatusText(Table1->keyCount(), Table1->recordCount(), session_.CaseFilterActive,
                                 session_.CaseFilterText, session_.KeywordFilterText);
    // A caption shows the doubled ampersand as one.
    recordStatusLabel->setText(QString::fromStdString(status.caption).replace("&&", "&"));
    recordStatusLabel->setToolTip(QString::fromStdString(status.hint));
}

std::unique_ptr<engine::DbfRecordSource> MainWindow::caseSource()
{
    return std::make_unique<engine::DbfRecordSource>(*Table1, commandLine_.textFields(),
                                                     commandLine_.crosstabVariables(), session_.VariableInfos.get());
}

void MainWindow::filterClick(app::CaseFilterDialog& dialog)
{
    if (running_ || destroyed_ || !Table1 || !Table1->isOpen()) return;
    // The focus goes to the status panel first, so that a path being typed on
    // the Dictionaries page is taken (or refused) before the filter is chosen.
    infoLabel->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    std::vector<std::string> keywords;
    {
        const WaitCursor wait;
        // The keyword lists follow the dictionary as it now stands.
        if (run_.recountNeeded() && session_.Dictionaries) session_.Dictionaries->BuildDictionary();
        if (session_.Counter)
            for (int i = 0; i < session_.Counter->KeywordList.Count(); ++i)
                keywords.push_back(session_.Counter->KeywordList[i]);
    }
    dialog.setTable(Table1.get());
    dialog.CaseFilterText = session_.CaseFilterText;
    dialog.CaseFilterActive = session_.CaseFilterActive;
    dialog.prepare(session_.CaseFilterText, keywords);
    const int result = platform::prompter().runModal(dialog);
    if (app::dialogResult(result) != app::DialogResult::Ok && result != app::CaseFilterDialog::FilterOff) return;
    session_.CaseFilterText = dialog.CaseFilterText;
    session_.CaseFilterActive = dialog.CaseFilterActive;
    session_.KeywordFilterCodes = dialog.keywordChoice();
    ApplyKeywordFilter();
    run_.markRecountNeeded();
    ShowRecordStatus();
}

void MainWindow::ApplyKeywordFilter()
{
    if (!Table1 || !Table1->isOpen() || running_ || run_.busy()) return;
    const engine::BusyGuard busy(run_);
    running_ = true;
    struct Done {
        MainWindow* form;
        ~Done() { form->running_ = false; }
    } done{this};

    settings_.collect();
    static const TN_StringList none{true};
    const engine::KeywordFilterLists lists{session_.Counter ? session_.Counter->DictionaryEntries : none,
                                           session_.Counter ? session_.Counter->ExclusionWords : none,
                                           session_.Counter ? &session_.Counter->HighlightForms : nullptr};
    const engine::RecordFilter filter{session_.CaseFilterActive, session_.CaseFilterText, session_.KeywordFilterCodes};
    session_.KeywordFilterText.clear();
    try {
        const WaitCursor wait;
        const engine::FilterResult result = engine::ApplyKeywordFilter(
            *Table1, session_.IndexFileName, filter, settings_.options(), commandLine_.textFields(), lists, run_);
        session_.KeywordFilterText = result.KeywordFilterText;
        app::saveKeywordFilter(session_.DataFilePath, session_.KeywordFilterText);
        if (result.outcome == engine::FilterOutcome::Stopped)
            run_.showInfo("Keyword filter stopped: only the case filter is applied");
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
        // The index file as it stands (the rebuild replaces it only when done)
        // gives the records and the case filter back.
        try {
            takeFilterOf(app::OpenHostIndex(*Table1, session_.IndexFileName));
        } catch (const std::exception& again) {
            platform::prompter().error(again.what());
        }
    }
}

} // namespace app
