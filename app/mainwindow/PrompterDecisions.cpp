/*
 * Passes the engine's error, notice, warning and confirmation requests to the program's prompter,
 * and maps the three-button overlap question onto the engine's overlap answers.
 * ScopedPrompterDecisions installs these decisions on the run control for the lifetime of a scope.
 */
#include "app/mainwindow/PrompterDecisions.h"

#include "engine/RunControl.h"
#include "platform/Prompter.h"

namespace app {

void PrompterDecisions::error(const std::string& text) { platform::prompter().error(text); }

void PrompterDecisions::information(const std::string& text, const std::string& caption)
{
    platform::prompter().information(text, caption);
}

void PrompterDecisions::warning(const std::string& text) { platform::prompter().warning(text); }

bool PrompterDecisions::confirm(const std::string& text) { return platform::prompter().confirm(text); }

engine::OverlapAnswer PrompterDecisions::allowOverlaps(const std::string& question)
{
    using platform::Answer;
    switch (platform::prompter().ask(question, "Warning", {Answer::Yes, Answer::Abort, Answer::Ignore})) {
    case Answer::Yes: return engine::OverlapAnswer::Enable;
    case Answer::Abort: return engine::OverlapAnswer::Abort;
    // Ignore, and any other answer the prompter returns, map to Ignore.
    default: return engine::OverlapAnswer::Ignore;
    }
}

// The previous decisions are captured before this scope installs its own and are restored by the
// destructor, so nested scopes unwind in order.
ScopedPrompterDecisions::ScopedPrompterDecisions() : previous_(engine::runControl().installedDecisions())
{
    engine::runControl().setDecisions(&decisions_);
}

ScopedPrompterDecisions::~ScopedPrompterDecisions() { engine::runControl().setDecisions(previous_); }

} // namespace app
