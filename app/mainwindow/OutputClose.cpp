/*
 * Runs the main window's Close command when output may be due: it saves the options, recounts when
 * the results are stale, asks the output dialog which sections to write, and writes the whole
 * report to the report file in one call. The generic CloseWithOutput works only through the
 * CloseOutputWindow interface. MainWindowOutput adapts MainWindow and its session to that
 * interface, and the MainWindow overload joins the two. The state is read again after a recount,
 * because the totals, the crosstab and the keyword-in-context list all depend on which count is
 * current.
 */
#include "app/mainwindow/OutputClose.h"
#include "app/common/DialogResult.h"

#include "app/cluster/DendrogramWindow.h"
#include "app/common/ComboChoice.h"
#include "app/mainwindow/MainWindow.h"
#include "app/output/OutputDialog.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/KwicPage.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace session;

namespace app {

OutputOffer OutputOfferOf(const CloseOutputState& state)
{
    OutputOffer offer;
    offer.frequencyLabel = state.FrequencyLabel;
    offer.crosstabLabel = state.CrosstabLabel;
    // A list from an earlier count keeps its label with a note added, so the dialog can show which
    // list the report would leave out.
    offer.kwicLabel = state.KwicOutdated ? state.KwicLabel + " (made before the last count)" : state.KwicLabel;
    offer.crosstabReady = state.CrosstabReady;
    offer.kwicReady = state.KwicReady;
    offer.dendrogram = state.ClusterValid;
    return offer;
}

CloseOutcome CloseWithOutput(CloseOutputWindow& window, const std::filesystem::path& reportFile)
{
    window.showInfo("Save ini");
    window.saveOptions();
    CloseOutputState state = window.outputState();
    // The program was not started by the host, or no non-excluded words were counted (a total of
    // zero or below): the program ends with no dialog and no report.
    if (!state.StartedFromHost || !(state.NonExcludedTotal > 0)) return CloseOutcome::NoOutput;
    if (state.ResultsStale) {
        // The report names the options as they are now: its counts must come from them.
        window.showInfo("Counting again for the report");
        // A recount that leaves results still stale clears the info line, tells the user, and
        // keeps the program open without writing anything.
        if (!window.recount()) {
            window.showInfo("");
            platform::prompter().error("The results are out of date and counting again did not finish, so no report "
                                       "was written.\r\n\r\nPress Recount, then close again.");
            return CloseOutcome::Failed;
        }
        // The state is read again because the recount changes the totals and can change whether
        // the crosstab and the list belong to the current count.
        state = window.outputState();
        if (!(state.NonExcludedTotal > 0)) return CloseOutcome::NoOutput;
    }

    window.showInfo("Total Word > 0");
    OutputOffer offer = OutputOfferOf(state);
    // Every section that can be had, for the dialog to say which would need UTF-8.
    offer.beyondCp1252 = PartsBeyondCp1252(window.report(OutputChoices{true, true, true, true, offer.dendrogram}));
    const OutputAnswer answer = OutputDialog::ask(offer);
    if (answer.outcome != DialogResult::Ok) return CloseOutcome::Cancelled;

    // The wait cursor is pushed before saving and writing; the RestoreCursor guard pops it on both
    // returns below, including the failure path.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    window.saveOptions();
    const platform::files::WriteResult written = WriteOutputReport(reportFile, window.report(answer.choices));
    // Only a successful write ends the program; on failure the info line is cleared and the
    // message names the file and the error text from the write.
    if (written.ok) return CloseOutcome::Written;
    window.showInfo("");
    platform::prompter().error("The report for the host could not be written:\r\n" + reportFile.string() + "\r\n\r\n" +
                               written.error);
    return CloseOutcome::Failed;
}

namespace {

// A grid with no model counts as empty; the grid pointer itself must not be null.
bool hasRows(const widgets::StringGrid* grid) { return grid->model() && grid->model()->rowCount() > 0; }

// The dendrogram window, made by the main window as one of its children.
DendrogramWindow* dendrogramOf(const MainWindow& form)
{
    // The first child dialog of this type is returned; null when there is none.
    for (QDialog* d : form.findChildren<QDialog*>())
        if (auto* window = dynamic_cast<DendrogramWindow*>(d)) return window;
    return nullptr;
}

// The main window as the Close command sees it.
class MainWindowOutput : public CloseOutputWindow {
public:
    explicit MainWindowOutput(MainWindow& form) : f_(form), session_(form.session()) {}

    void showInfo(const std::string& text) override { session_.runControl().showInfo(text); }

    void saveOptions() override { f_.FormCloseQuery(); }

    CloseOutputState outputState() override
    {
        // collect() runs first so that the options read next match what the window's controls
        // show.
        session_.settings().collect();
        const engine::Options& o = session_.settings().options();
        CloseOutputState s;
        // Both the saved option and the command line must say that the run came from the host.
        s.StartedFromHost = o.StartedFromHost && session_.commandLine().startedFromHost();
        s.ResultsStale = session_.runControl().recountNeeded();
        // With no counter, the total stays 0 and the crosstab is not ready, so Close writes no
        // report.
        if (session_.counter()) {
            s.NonExcludedTotal = session_.counter()->state.NonExcludedTotal;
            s.CrosstabReady = session_.counter()->state.CrosstabReady && hasRows(f_.Crosstab->grid());
        }
        // A list on the keyword-in-context page from a search that ran to its
        // end over the cases of the current count.
        const bool listMade = f_.Kwic && f_.Kwic->search().KwicReady && f_.Kwic->hasRows();
        // A list belongs to this count only when the results are not stale and its search's count
        // number equals the counter's; a list from count 3 read after count 4 is therefore
        // outdated.
        const bool ofThisCount =
            session_.counter() && !s.ResultsStale && f_.Kwic->search().CountNumber == session_.counter()->countNumber();
        // KwicReady and KwicOutdated are never both true; both are false when no list was made.
        s.KwicReady = listMade && ofThisCount;
        s.KwicOutdated = listMade && !ofThisCount;
        const DendrogramWindow* dendrogram = dendrogramOf(f_);
        s.ClusterValid = dendrogram && dendrogram->ClusterValid();
        s.FrequencyLabel = FrequencyChoiceLabel(f_.frequenciesPage().shownCaption(), f_.frequenciesPage().shown(),
                                                f_.frequenciesPage().orderCaption());
        s.CrosstabLabel = f_.Crosstab->outputLabel();
        s.KwicLabel = kwicKeyword() + " sorted by " + f_.Kwic->sortCaption();
        return s;
    }

    // Only a crosstab that was built and still has rows is rebuilt through its own Recount;
    // otherwise the words are counted again from the first text field. Success is judged by
    // whether the run control still asks for a recount.
    bool recount() override
    {
        // The crosstab's own recount counts and builds its table again.
        const bool crosstab =
            session_.counter() && session_.counter()->state.CrosstabReady && hasRows(f_.Crosstab->grid());
        if (crosstab) f_.Crosstab->RecountClick();
        else f_.CountWords(f_.FirstTextField());
        return !session_.runControl().recountNeeded();
    }

    OutputReport report(const OutputChoices& choices) override
    {
        // The state is read fresh, so each section included matches the current count rather than
        // the state read before the dialog.
        const CloseOutputState s = outputState();
        OutputReport r;
        // The text field names are joined with no separator.
        for (const std::string& field : session_.commandLine().textFields()) r.TextFields += field;
        // The report points at the session's options, so it must not outlive the session.
        r.Options = &session_.settings().options();
        if (session_.counter()) r.Counts = ReportCountsOf(session_.counter()->state);
        r.Choices = choices;
        // The frequency grid goes in whenever it is ticked, with no readiness test.
        if (choices.SaveFrequencyMatrix) {
            r.Frequency = GridFromModel(*f_.frequenciesPage().grid().model());
            r.FrequencyTitle = FrequencyTitle(f_.frequenciesPage().shownCaption(), f_.frequenciesPage().orderCaption());
        }
        if (choices.OutputDendrogram)
            if (DendrogramWindow* dendrogram = dendrogramOf(f_)) r.Dendrogram = dendrogram->DendrogramSection();
        // A ticked crosstab or list that is not ready is left out without a message.
        if (choices.SaveCrossMatrix && s.CrosstabReady) {
            r.Crosstab = GridFromModel(*f_.Crosstab->grid()->model());
            r.CrosstabTitle = " " + s.CrosstabLabel;
        }
        if (choices.SaveKwic && s.KwicReady) {
            r.Kwic = GridFromModel(f_.Kwic->table());
            r.KwicTitle = KwicTitle(kwicKeyword(), f_.Kwic->sortCaption());
        }
        // The left-out line is added whenever the list is outdated, whether or not the list was
        // ticked.
        if (s.KwicOutdated) r.KwicLeftOut = KwicLeftOutLine(kwicKeyword());
        return r;
    }

private:
    // The keyword of the last search (the list shown was made for it).
    std::string kwicKeyword() const { return f_.Kwic->search().KwicKeyword; }

    MainWindow& f_;
    session::Session& session_;
};

} // namespace

bool CloseWithOutput(MainWindow& form)
{
    MainWindowOutput window(form);
    const CloseOutcome outcome = CloseWithOutput(window, form.session().outputFile());
    // Only NoOutput and Written let the program end; Cancelled and Failed keep it running.
    return outcome == CloseOutcome::NoOutput || outcome == CloseOutcome::Written;
}

} // namespace app
