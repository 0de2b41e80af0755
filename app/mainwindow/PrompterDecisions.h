#pragma once
// The decisions the engine's runs need, asked through the program's prompter:
// errors and notices become message boxes, questions become Yes/No boxes and
// the overlap question offers Yes, Abort and Ignore.

#include "engine/Decisions.h"

namespace app {

class PrompterDecisions final : public engine::Decisions {
public:
    void error(const std::string& text) override;
    void information(const std::string& text, const std::string& caption = "Information") override;
    void warning(const std::string& text) override;
    bool confirm(const std::string& text) override;
    engine::OverlapAnswer allowOverlaps(const std::string& question) override;
};

// Passes a PrompterDecisions to the program's run control for the lifetime of
// this object, and the one before back when it ends.
class ScopedPrompterDecisions {
public:
    ScopedPrompterDecisions();
    ~ScopedPrompterDecisions();
    ScopedPrompterDecisions(const ScopedPrompterDecisions&) = delete;
    ScopedPrompterDecisions& operator=(const ScopedPrompterDecisions&) = delete;

private:
    PrompterDecisions decisions_;
    engine::Decisions* previous_;
};

} // namespace app
