/*
 * Keeps the stop flag, a change counter for stale results, and registered views for meters and
 * status. Each call reaches a view only when one is registered. RunScope brackets a run: it clears
 * the stop flag and shows Stop at the start, then hides the meter at the end.
 */
#include "engine/RunControl.h"

#include <algorithm>
#include <cmath>

namespace engine {

void RunControl::setClusterMeter(ProgressMeter* meter, std::function<bool()> isActiveWindow)
{
    clusterMeter_ = meter;
    // The active-window test is kept only together with a meter.
    clusterActive_ = meter ? std::move(isActiveWindow) : nullptr;
}

void RunControl::markRecountNeeded()
{
    ++changes_;
    if (view_) view_->setRecountEnabled(true);
}

void RunControl::countCompleted(std::uint64_t startedAt)
{
    // max keeps a late, older count from moving counted_ back, and min keeps a start number beyond
    // changes_ from counting as current. For example, with counted 3 and changes 5, a count
    // started at 4 sets counted to 4, and Recount stays needed.
    counted_ = std::max(counted_, std::min(startedAt, changes_));
    if (!recountNeeded() && view_) view_->setRecountEnabled(false);
}

RunControl::Meter RunControl::meterFor(double percent)
{
    // For example, 49.5 gives 50, 50.5 gives 50, and 150 is capped at 100.
    if (!(percent > 0)) return {false, 0}; // NaN hides the meter too
    // nearbyint rounds halves to the even neighbour.
    return {true, static_cast<int>(std::nearbyint(std::min(percent, 100.0)))};
}

void RunControl::setProgress(double percent)
{
    // While the dendrogram window is active, progress goes only to its meter.
    if (clusterMeter_ && clusterActive_ && clusterActive_()) {
        setClusterProgress(percent);
        return;
    }
    if (!view_) return;
    const Meter m = meterFor(percent);
    view_->showMeter(m.visible, m.percent);
}

void RunControl::setClusterProgress(double percent)
{
    if (!clusterMeter_) return;
    const Meter m = meterFor(percent);
    clusterMeter_->showMeter(m.visible, m.percent);
}

void RunControl::showInfo(const std::string& text)
{
    if (view_) view_->showStatus(text);
}

void RunControl::processEvents()
{
    if (view_) view_->processEvents();
}

void RunControl::showStopButton()
{
    if (!view_) return;
    view_->showStopButton(true);
    view_->processEvents();
}

void RunControl::hideStopButton()
{
    if (view_) view_->showStopButton(false);
}

bool RunControl::step(double done, double total, const std::string& status)
{
    processEvents();
    if (total > 0) setProgress(done * 100.0 / total);
    if (!status.empty()) showInfo(status);
    return stopRequested();
}

RunControl& runControl()
{
    static RunControl control;
    return control;
}

RunScope::RunScope(RunControl& control, bool showStop) : control_(control), showStop_(showStop)
{
    control_.clearStop();
    if (showStop_) control_.showStopButton();
}

RunScope::~RunScope()
{
    // Passing 0 hides whichever meter is current.
    control_.setProgress(0);
    if (showStop_) control_.hideStopButton();
}

} // namespace engine
