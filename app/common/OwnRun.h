#pragma once
// OwnRun: a window's own long run (a clustering, a scaling, an analysis) on
// the program's one busy state. While a Scope lives the run control is busy,
// so no other page or window starts a run, and the window can tell that the
// run going on is its own (to stop it before closing, say).
//
//     if (control.busy()) return;          // another run is going on
//     const OwnRun::Scope run(run_, control);
//     ...                                  // run_.running() is true here

#include "engine/RunControl.h"

#include <optional>

namespace app {

class OwnRun {
public:
    // The window's run holds the busy state.
    bool running() const { return guard_.has_value(); }

    // Holds `control` busy for the window's run while it lives.
    class Scope {
    public:
        Scope(OwnRun& run, engine::RunControl& control) : run_(run) { run_.guard_.emplace(control); }
        ~Scope() { run_.guard_.reset(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        OwnRun& run_;
    };

private:
    std::optional<engine::BusyGuard> guard_;
};

} // namespace app
