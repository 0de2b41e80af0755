/*
 * Checks how a run reports to its view and takes decisions: meter positions, where progress goes,
 * when results stay stale, how a run scope shows and hides Stop, and who answers errors and
 * questions. `RecordingView` logs each call in order, so the test can check the order of painting,
 * message pumping and status. Runs without any view must still work.
 */
#include "engine/RunControl.h"
#include "platform/Prompter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records what a window would show.
struct RecordingView : RunView {
    // Each call in order, as text, for comparing whole sequences.
    std::vector<std::string> calls;
    bool meterVisible = false;
    int meter = -1;
    bool recountEnabled = false;
    bool stopShown = false;
    // Run from `processEvents`, so a test can press Stop while messages go through.
    std::function<void()> onEvents;

    void showMeter(bool visible, int percent) override
    {
        meterVisible = visible;
        meter = percent;
        calls.push_back("meter " + std::to_string(visible) + " " + std::to_string(percent));
    }
    void showStatus(const std::string& text) override { calls.push_back("status " + text); }
    void setRecountEnabled(bool enabled) override { recountEnabled = enabled; }
    void showStopButton(bool shown) override
    {
        stopShown = shown;
        calls.push_back(shown ? "stop shown" : "stop hidden");
    }
    void processEvents() override
    {
        calls.push_back("events");
        if (onEvents) onEvents();
    }
};

struct ClusterMeter : ProgressMeter {
    bool visible = false;
    int percent = -1;
    void showMeter(bool v, int p) override { visible = v, percent = p; }
};

} // namespace

TEST(RunControl, MeterPositionAndVisibility)
{
    struct Case {
        double percent;
        bool visible;
        int position;
    };
    // A percent above 0 shows the meter; the position is rounded half to even (2.5 to 2, 3.5 to 4)
    // and capped at 100; zero, negatives and NaN hide it.
    for (const Case& c : {Case{0.5, true, 0},
                          {0, false, 0},
                          {-2, false, 0},
                          {100.4, true, 100},
                          {2.5, true, 2},
                          {3.5, true, 4},
                          {250, true, 100},
                          {NAN, false, 0}}) {
        const auto m = RunControl::meterFor(c.percent);
        EXPECT_EQ(m.visible, c.visible) << c.percent;
        EXPECT_EQ(m.percent, c.position) << c.percent;
    }
}

TEST(RunControl, ProgressGoesToTheDendrogramMeterWhileThatWindowIsActive)
{
    RunControl rc;
    RecordingView main;
    ClusterMeter cluster;
    bool dendrogramActive = true;
    rc.setView(&main);
    // The predicate is asked on each `setProgress` call to choose between the dendrogram meter and
    // the main view's.
    rc.setClusterMeter(&cluster, [&] { return dendrogramActive; });

    rc.setProgress(40);
    EXPECT_EQ(cluster.percent, 40);
    EXPECT_TRUE(cluster.visible);
    EXPECT_EQ(main.meter, -1); // untouched

    dendrogramActive = false;
    rc.setProgress(60);
    EXPECT_EQ(main.meter, 60);
    EXPECT_EQ(cluster.percent, 40);
    // A percent of 0 hides that meter without touching the main one.
    rc.setClusterProgress(0); // always the dendrogram window's meter
    EXPECT_FALSE(cluster.visible);
    EXPECT_TRUE(main.meterVisible);
}

TEST(RunControl, AChangeDuringACountKeepsResultsStale)
{
    RunControl rc;
    RecordingView view;
    rc.setView(&view);
    EXPECT_FALSE(rc.recountNeeded());

    rc.markRecountNeeded();
    EXPECT_TRUE(rc.recountNeeded());
    EXPECT_TRUE(view.recountEnabled);

    // The change number taken at the start of a count; a completed count clears the stale state
    // only if no change came after it.
    const auto start = rc.changeNumber();
    rc.markRecountNeeded(); // the user changes an option while the count lets messages through
    rc.countCompleted(start);
    EXPECT_TRUE(rc.recountNeeded());
    EXPECT_TRUE(view.recountEnabled);

    rc.countCompleted(rc.changeNumber());
    EXPECT_FALSE(rc.recountNeeded());
    EXPECT_FALSE(view.recountEnabled);

    rc.markStale(); // stale without touching the button
    EXPECT_TRUE(rc.recountNeeded());
    EXPECT_FALSE(view.recountEnabled);
    // The number from before the later change no longer matches, so this completion is ignored.
    rc.countCompleted(start); // an older count finishing late changes nothing
    EXPECT_TRUE(rc.recountNeeded());
}

TEST(RunControl, ARunClearsAStopLeftOverAndRestoresTheButtonsWhenItEnds)
{
    RunControl rc;
    RecordingView view;
    rc.setView(&view);
    // The scope below must clear this at its start.
    rc.requestStop(); // left over from an earlier run
    int items = 0;
    {
        RunScope run(rc);
        EXPECT_FALSE(rc.stopRequested());
        EXPECT_TRUE(view.stopShown);
        view.onEvents = [&] {
            if (items == 30) rc.requestStop();
        }; // Stop pressed while messages go through
        // Each step pumps messages before it shows progress, so the stop pressed during the step
        // for 30 still lets that step show its meter and status before `step` returns true.
        for (items = 10; items <= 100; items += 10)
            if (rc.step(items, 100, "Case #" + std::to_string(items))) break;
    }
    EXPECT_EQ(items, 30);
    EXPECT_FALSE(view.stopShown);
    EXPECT_FALSE(view.meterVisible);
    // The Stop button is painted before the loop starts; the meter and the
    // status follow each message pump.
    const std::vector<std::string> expected{
        "stop shown",      "events", "events",     "meter 1 10",      "status Case #10", "events",     "meter 1 20",
        "status Case #20", "events", "meter 1 30", "status Case #30", "meter 0 0",       "stop hidden"};
    // The scope's opening pump comes right after Stop is shown; its closing hides the meter and
    // then Stop.
    EXPECT_EQ(view.calls, expected);
}

TEST(RunControl, DecisionsGoToWhoeverPassedThemIn)
{
    // Without decisions passed in, a run's errors are kept and its questions
    // get the safe answer; nothing is shown, even with a prompter installed.
    platform::ScopedScriptedPrompter script;
    // The scripted prompter would answer Yes if it were asked, so an empty `shown` proves nothing
    // was asked.
    script->answers = {platform::Answer::Yes};
    RunControl run;
    run.decisions().error("No variable selected");
    EXPECT_FALSE(run.decisions().confirm("Delete?"));
    EXPECT_TRUE(script->shown.empty());

    DecisionLog caller;
    caller.confirmations = {true};
    run.setDecisions(&caller);
    EXPECT_TRUE(run.decisions().confirm("Delete?"));
    // The caller's log answers from its list in order and gives false once it runs out; both
    // questions are recorded.
    EXPECT_FALSE(run.decisions().confirm("Delete?")); // no more answers: no
    EXPECT_EQ(caller.texts("confirm"), (std::vector<std::string>{"Delete?", "Delete?"}));
    EXPECT_TRUE(caller.texts("error").empty());

    run.setDecisions(nullptr);
    run.decisions().error("Too many variables");
    // After the log is detached, the later error goes to the run's own handling, not to the
    // caller: `shown` still holds the two questions only.
    EXPECT_EQ(caller.shown.size(), 2u);
}

TEST(RunControl, WorksWithoutAWindow)
{
    RunControl rc;
    RunScope run(rc);
    rc.setProgress(50);
    rc.showInfo("Sorting word list");
    // With no view and no stop requested, a step returns false.
    EXPECT_FALSE(rc.step(1, 2));
}
