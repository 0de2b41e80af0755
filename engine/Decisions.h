#pragma once
// What a run needs from the user. The engine shows nothing itself: it tells
// its caller what went wrong and asks it, through this interface, for the
// decisions it needs part way through a run (replace a file, allow overlaps).
// The program answers through its prompter; a tool or a test answers with a
// DecisionLog, which keeps what it was told and answers from a script.

#include <deque>
#include <string>
#include <vector>

namespace engine {

// The answer to the question whether a dictionary's overlaps are allowed.
enum class OverlapAnswer {
    Enable, // allow overlaps in the options and go on
    Abort,  // stop the run and show the list of overlaps
    Ignore, // go on without allowing them this time
};

class Decisions {
public:
    virtual ~Decisions() = default;
    // Something failed; the run has given up what it was doing.
    virtual void error(const std::string& text) = 0;
    // A notice the run goes on after.
    virtual void information(const std::string& text, const std::string& caption = "Information") = 0;
    virtual void warning(const std::string& text) = 0;
    // A yes/no question; true for yes.
    virtual bool confirm(const std::string& text) = 0;
    // The dictionary has overlaps and the options do not allow them.
    virtual OverlapAnswer allowOverlaps(const std::string& question) = 0;
};

// Keeps what it is told and answers from queues; when a queue is empty it
// gives the safe answer (no, go on without overlaps).
class DecisionLog : public Decisions {
public:
    struct Entry {
        std::string kind; // "error", "information", "warning", "confirm", "overlaps"
        std::string caption;
        std::string text;
    };
    std::vector<Entry> shown;
    std::deque<bool> confirmations;
    std::deque<OverlapAnswer> overlapAnswers;

    void error(const std::string& text) override;
    void information(const std::string& text, const std::string& caption = "Information") override;
    void warning(const std::string& text) override;
    bool confirm(const std::string& text) override;
    OverlapAnswer allowOverlaps(const std::string& question) override;

    // The texts of the entries of one kind, in the order given.
    std::vector<std::string> texts(const std::string& kind) const;
    // Number of entries of one kind.
    int count(const std::string& kind) const;
    // Text of the last entry (empty when none).
    std::string lastText() const;
};

} // namespace engine
