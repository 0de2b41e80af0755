#include "app/mainwindow/OutputClose.h"
#include "app/common/DialogResult.h"

#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/cluster/DendrogramWindow.h"
#include "app/pages/KwicPage.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "app/output/OutputDialog.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace app {

void PrepareOutputDialog(OutputDialog& dialog, const CloseOutputState& state)
{
    dialog.SaveCrossMatrix->setEnabled(state.CrosstabReady);
    dialog.Label3->setEnabled(state.CrosstabReady);
    dialog.SaveKwic->setEnabled(state.KwicReady);
    dialog.Label1->setEnabled(state.KwicReady);
    dialog.Label2->setText(QString::fromStdString(state.FrequencyLabel));
    dialog.Label3->setText(QString::fromStdString(state.CrosstabLabel));
    dialog.Label1->setText(QString::fromStdString(state.KwicLabel));
    dialog.OutputDendrogram->setChecked(state.ClusterValid);
}

CloseOutcome CloseWithOutput(CloseOutputWindow& window, const std::filesystem::path& reportFile)
{
    window.showInfo("Save ini");
    window.saveOptions();
    const CloseOutputState state = window.outputState();
    if (!state.StartedFromHost || !(state.NonExcludedTotal > 0)) return CloseOutcome::NoOutput;

    OutputDialog dialog;
    window.showInfo("Total Word > 0");
    PrepareOutputDialog(dialog, state);
    if (app::dialogResult(platform::prompter().runModal(dialog)) != app::DialogResult::Ok)
        return CloseOutcome::Cancelled;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    window.saveOptions();
    const platform::files::WriteResult written = WriteOutputReport(reportFile, window.report(dialog.choices()));
    if (written.ok) return CloseOutcome::Written;
    window.showInfo("");
    platform::prompter().error("The report for the host could not be written:\r\n" + reportFile.string() +
                               "\r\n\r\n" + written.error);
    return CloseOutcome::Failed;
}

namespace {

std::string item(const QComboBox* combo, int index)
{
    return index >= 0 && index < combo->count() ? combo->itemText(index).toStdString() : std::string();
}
std::string current(const QComboBox* combo) { return item(combo, combo->currentIndex()); }

bool hasRows(const platform::StringGrid* grid) { return grid->model() && grid->model()->rowCount() > 0; }

// The dendrogram window, made by the main window as one of its children.
DendrogramWindow* dendrogramOf(const MainWindow& form)
{
    for (QDialog* d : form.findChildren<QDialog*>())
        if (auto* window = dynamic_cast<DendrogramWindow*>(d)) return window;
    return nullptr;
}

// The main window as the Close command sees it.
class MainWindowOutput : public CloseOutputWindow {
public:
    explicit MainWindowOutput(MainWindow& form) : f_(form) {}

    void showInfo(const std::string& text) override { f_.runControl().showInfo(text); }

    void saveOptions() override { f_.FormCloseQuery(); }

    CloseOutputState outputState() override
    {
        f_.settings().collect();
        const engine::Options& o = f_.settings().options();
        CloseOutputState s;
        s.StartedFromHost = o.StartedFromHost && f_.commandLine().startedFromHost();
        if (f_.Counter) {
            s.NonExcludedTotal = f_.Counter->state.NonExcludedTotal;
            s.CrosstabReady = f_.Counter->state.CrosstabReady && hasRows(f_.CrossGrid);
        }
        // A list on the keyword-in-context page from a search that ran to its end.
        s.KwicReady = f_.Kwic && f_.Kwic->search().KwicReady && hasRows(f_.KwicGrid) &&
                      !f_.KwicGrid->model()->index(0, 0).data().toString().isEmpty();
        const DendrogramWindow* dendrogram = dendrogramOf(f_);
        s.ClusterValid = dendrogram && dendrogram->ClusterValid();
        s.FrequencyLabel = FrequencyChoiceLabel(f_.frequenciesPage().shownCaption(), f_.frequenciesPage().shown(),
                                                 f_.frequenciesPage().orderCaption());
        s.CrosstabLabel = CrosstabLabel(current(f_.Lexitrak), current(f_.CrossWith), current(f_.SortTableList),
                                        current(f_.DisplayStat));
        s.KwicLabel = kwicKeyword() + " sorted by " + current(f_.KWICSort);
        return s;
    }

    OutputReport report(const OutputChoices& choices) override
    {
        const CloseOutputState s = outputState();
        OutputReport r;
        for (const std::string& field : f_.commandLine().textFields()) r.TextFields += field;
        r.Options = &f_.settings().options();
        if (f_.Counter) r.Counts = ReportCountsOf(f_.Counter->state);
        r.Choices = choices;
        if (choices.SaveFrequencyMatrix) {
            r.Frequency = GridFromModel(*f_.frequenciesPage().grid().model());
            r.FrequencyTitle = FrequencyTitle(f_.frequenciesPage().shownCaption(), f_.frequenciesPage().orderCaption());
        }
        if (choices.OutputDendrogram)
            if (DendrogramWindow* dendrogram = dendrogramOf(f_)) r.Dendrogram = dendrogram->DendrogramSection();
        if (choices.SaveCrossMatrix && s.CrosstabReady) {
            r.Crosstab = GridFromModel(*f_.CrossGrid->model());
            r.CrosstabTitle = " " + s.CrosstabLabel;
        }
        if (choices.SaveKwic && s.KwicReady) {
            r.Kwic = GridFromModel(*f_.KwicGrid->model());
            r.KwicTitle = KwicTitle(kwicKeyword(), current(f_.KWICSort));
        }
        return r;
    }

private:
    // The keyword or category the list shows, read from the page's choices
    // (the user's word or the chosen keyword).
    // The keyword of the last search (the list shown was made for it).
    std::string kwicKeyword() const
    {
        if (f_.Kwic) return f_.Kwic->search().KwicKeyword;
        return app::currentChoice(*f_.KWICList, engine::KwicChoice::Included) == engine::KwicChoice::UserDefined
                   ? f_.KwicUserWord->text().toStdString()
                   : current(f_.KWICWord);
    }

    MainWindow& f_;
};

} // namespace

bool CloseWithOutput(MainWindow& form)
{
    MainWindowOutput window(form);
    const CloseOutcome outcome = CloseWithOutput(window, form.OutputFileName);
    return outcome == CloseOutcome::NoOutput || outcome == CloseOutcome::Written;
}

} // namespace app
