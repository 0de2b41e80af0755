#pragma once
// Passes a DecisionLog to the program's run control for the lifetime of this
// object (tests of runs that report to it), and the decisions before back
// when it ends.

#include "engine/RunControl.h"

class ScopedDecisionLog {
public:
    ScopedDecisionLog() : previous_(engine::runControl().installedDecisions())
    {
        engine::runControl().setDecisions(&log_);
    }
    ~ScopedDecisionLog() { engine::runControl().setDecisions(previous_); }
    ScopedDecisionLog(const ScopedDecisionLog&) = delete;
    ScopedDecisionLog& operator=(const ScopedDecisionLog&) = delete;
    engine::DecisionLog* operator->() { return &log_; }
    engine::DecisionLog& operator*() { return log_; }

private:
    engine::DecisionLog log_;
    engine::Decisions* previous_;
};
