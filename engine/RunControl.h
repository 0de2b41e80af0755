#pragma once
// Run control: the state through which every long run (counting, phrase
// finding, crosstab, clustering, scaling, export, record filtering) talks to
// the user: the stop flag, the results-stale flag with the Recount button, the
// progress meters, the status text, the Stop button, and the decisions a run
// needs from the user (errors to tell, questions to ask).
//
// The logic runs without a window: a window that shows runs implements
// RunView (the main window) or ProgressMeter (the dendrogram window's meter)
// and registers itself. Without a view nothing is shown and the flags still
// work, which is how runs are tested and how tools use them. Likewise the
// program passes in the Decisions that ask through its prompter; without
// them a run's errors are kept in a DecisionLog and its questions get the
// safe answer.

#include "engine/Decisions.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

// A progress meter on a window. `visible` false hides it; `percent` is 0..100.
class ProgressMeter {
public:
    virtual ~ProgressMeter() = default;
    virtual void showMeter(bool visible, int percent) = 0;
};

// What the main window shows of a run. Every member has an empty default so
// that a tool or a test overrides only what it watches.
class RunView : public ProgressMeter {
public:
    void showMeter(bool /*visible*/, int /*percent*/) override {}
    // The status text (`Info`), painted at once so that it shows while a loop runs.
    virtual void showStatus(const std::string& /*text*/) {}
    // The Recount button.
    virtual void setRecountEnabled(bool /*enabled*/) {}
    // true: Close, Recount and Export give way to the Stop button, centred
    // where they stood; false: they come back and the Stop button is hidden.
    virtual void showStopButton(bool /*shown*/) {}
    // Lets pending window messages through (so a Stop press is seen).
    virtual void processEvents() {}
};

class RunControl {
public:
    // The window that shows runs; nullptr shows nothing. Not owned.
    void setView(RunView* view) { view_ = view; }
    RunView* view() const { return view_; }
    // The dendrogram window's meter, and how to tell whether that window is the
    // active one (while it is, every progress call moves its meter). Not owned;
    // nullptr unregisters.
    void setClusterMeter(ProgressMeter* meter, std::function<bool()> isActiveWindow = {});

    // --- Stop flag -------------------------------------------------------
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // The Stop button, Esc in the dendrogram window, Abort to the overlap question.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    // A command that starts clears a stop left over from before.
    void clearStop() { stop_.store(false, std::memory_order_relaxed); }

    // --- Results-stale flag ----------------------------------------------
    // Changes are counted, so that a change made while a count runs is not
    // lost when that count ends: the count records the change number it
    // started from and the results are current only if nothing changed since.
    //
    // An option, the dictionary, the exclusion list or the case filter changed:
    // results are stale and Recount is enabled.
    void markRecountNeeded();
    // The same without enabling Recount.
    void markStale() { ++changes_; }
    bool recountNeeded() const { return counted_ != changes_; }
    // The change number a count starts from.
    std::uint64_t changeNumber() const { return changes_; }
    // A count that started at `startedAt` completed. When nothing changed
    // meanwhile the results are current and Recount is disabled.
    void countCompleted(std::uint64_t startedAt);

    // --- Progress and status ---------------------------------------------
    // Moves the main window's meter (or the dendrogram window's, while that
    // window is active): above 0 shows it, 0 or less hides it; the position is
    // the percent rounded to the nearest integer, halves to even.
    void setProgress(double percent);
    // The same on the dendrogram window's meter.
    void setClusterProgress(double percent);
    void showInfo(const std::string& text);
    void processEvents();
    // Shows the Stop button in place of the command buttons and lets the
    // change be painted.
    void showStopButton();
    void hideStopButton();

    // One step of a long loop: lets pending messages through, moves the meter
    // to done * 100 / total (when total > 0) and shows `status` (when not
    // empty). Returns true when the run should stop.
    bool step(double done, double total, const std::string& status = {});

    // --- Busy ---------------------------------------------------------------
    // One long run at a time across the program: a run holds a BusyGuard for
    // its length, and every command that would start another refuses while
    // busy().
    bool busy() const { return busy_ > 0; }

    // --- Decisions ----------------------------------------------------------
    // Who is told a run's errors and asked its questions; nullptr goes back to
    // the run control's own log. Not owned.
    void setDecisions(Decisions* decisions) { decisions_ = decisions; }
    Decisions& decisions() { return decisions_ ? *decisions_ : ownLog_; }
    // The decisions passed in; nullptr when the own log is used.
    Decisions* installedDecisions() const { return decisions_; }

    // The meter state a percent gives: {visible, position}.
    struct Meter {
        bool visible;
        int percent;
    };
    static Meter meterFor(double percent);

private:
    std::atomic<bool> stop_{false};
    std::uint64_t changes_ = 0;
    std::uint64_t counted_ = 0;
    RunView* view_ = nullptr;
    ProgressMeter* clusterMeter_ = nullptr;
    std::function<bool()> clusterActive_;
    Decisions* decisions_ = nullptr;
    DecisionLog ownLog_;
    int busy_ = 0;
    friend class BusyGuard;
};

// The program's run control, shared by the main window and every run.
RunControl& runControl();

// Keeps a run control busy for the lifetime of this object.
class BusyGuard {
public:
    explicit BusyGuard(RunControl& control) : control_(control) { ++control_.busy_; }
    ~BusyGuard() { --control_.busy_; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    RunControl& control_;
};

// A long run from start to end: a stop left over is cleared and, with
// `showStop`, the Stop button is shown; when the scope ends the meter is
// hidden and the command buttons come back.
class RunScope {
public:
    explicit RunScope(RunControl& control, bool showStop = true);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    RunControl& control_;
    bool showStop_;
};

} // namespace engine
