#pragma once
// The main window's Close command with output: saves the options; when the
// program was started by the host and words were counted, offers the output
// dialog and, on OK, writes the report "LEXITRAK.OUT" whole. Cancel writes
// nothing and returns to the main window; a report that cannot be written is
// reported and also returns to the main window, so the host never finds a
// partial report.
//
// The report only describes results made under the options it names: results
// out of date (an option, the dictionary or the exclusion list changed after
// the count) are counted again before the dialog, and a keyword-in-context
// list made from an earlier count is left out with a line that says so.

#include "session/OutputReport.h"

#include <filesystem>
#include <string>

namespace app {
class MainWindow;
}

namespace app {

struct OutputOffer;

// What the Close command reads from the window before the dialog.
struct CloseOutputState {
    bool StartedFromHost = false;
    double NonExcludedTotal = 0;
    bool CrosstabReady = false; // a crosstab was built
    bool ResultsStale = false;  // something changed since the count (Recount is lit)
    bool KwicReady = false;     // a keyword-in-context list was made from the current count
    bool KwicOutdated = false;  // a list was made, but from an earlier count
    bool ClusterValid = false;  // a clustering wrote its tree files
    std::string FrequencyLabel; // under "Current frequency matrix:"
    std::string CrosstabLabel;  // under "Current crosstabulation matrix:"
    std::string KwicLabel;      // under "Current keyword-in-context matrix:"
};

// The steps that need the window.
class CloseOutputWindow {
public:
    virtual ~CloseOutputWindow() = default;
    virtual void showInfo(const std::string& text) = 0;
    virtual void saveOptions() = 0;
    virtual CloseOutputState outputState() = 0;
    // Counts again (and builds the crosstab again when one was built); true
    // when the results are current afterwards.
    virtual bool recount() = 0;
    // The report for the ticked choices (header, counts, the grids as shown).
    virtual session::OutputReport report(const session::OutputChoices& choices) = 0;
};

enum class CloseOutcome {
    NoOutput,  // not started by the host, or nothing counted: the program ends without a report
    Cancelled, // the output dialog was not left with OK: nothing written
    Written,   // the report is complete: the program ends
    Failed,    // the report could not be written, or the results could not be brought up to date
               // (reported; none left): the program stays
};

// What the output dialog offers for `state` (labels, the choices that can be had, the dendrogram tick).
OutputOffer OutputOfferOf(const CloseOutputState& state);

// The Close command's steps up to the written report.
CloseOutcome CloseWithOutput(CloseOutputWindow& window, const std::filesystem::path& reportFile);

// The same on the main window; true when the program may end.
bool CloseWithOutput(MainWindow& form);

} // namespace app
