#pragma once
// Every message box, question, file choice and modal dialog of the program
// goes through the one installed prompter. The program installs the one that
// shows windows (widgets/QtPrompter.h); a test installs a ScriptedPrompter,
// which answers from a script and records what was shown, so that no run ever
// blocks on a window. Until one is installed, an UnattendedPrompter writes the
// messages to the error stream and takes the safe answers.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;

namespace platform {

enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class Prompter {
public:
    virtual ~Prompter() = default;

    // Error box with a beep.
    virtual void error(const std::string& text, const std::string& caption = "Error") = 0;
    // Plain notice.
    virtual void information(const std::string& text, const std::string& caption = "Information") = 0;
    // Warning notice.
    virtual void warning(const std::string& text, const std::string& caption = "Warning") = 0;
    // Yes/No confirmation; true for Yes.
    virtual bool confirm(const std::string& text, const std::string& caption = "Confirm") = 0;
    // A question with the given buttons (Yes/Abort/Ignore, Yes/No/Cancel, ...);
    // returns the button chosen. Closing the box gives the last button.
    virtual Answer ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons) = 0;
    // Input box; std::nullopt when cancelled.
    virtual std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial = {}) = 0;
    // File choices; `filter` in Qt's form ("Dictionaries (*.cat);;All files (*)").
    virtual std::optional<std::string> openFile(const std::string& caption, const std::string& start,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> saveFile(const std::string& caption, const std::string& start,
                                                const std::string& filter) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start) = 0;
    // A save-file choice that also tells which entry of `filter` (1-based) was
    // selected; `filterIndex` gives the entry selected at first and receives
    // the one chosen. By default saveFile, the entry unchanged.
    virtual std::optional<std::string> saveFileWithFilter(const std::string& caption, const std::string& start,
                                                          const std::string& filter, int& filterIndex)
    {
        (void)filterIndex;
        return saveFile(caption, start, filter);
    }
    // Runs a dialog modally; returns its modal result (1 OK, 2 Cancel, ...).
    // A template, so that this layer needs no widget class: the dialog's
    // caption and object name are read where the dialog's class is known.
    template <class Dialog>
    int runModal(Dialog& dialog)
    {
        return runDialog(dialog, dialog.windowTitle().toStdString(), dialog.objectName().toStdString());
    }
    // What runModal does, with the dialog's caption and object name.
    virtual int runDialog(QDialog& dialog, const std::string& title, const std::string& name) = 0;
};

// The installed prompter (an UnattendedPrompter until another is installed).
Prompter& prompter();
// Installs a prompter; returns the previous one.
std::unique_ptr<Prompter> setPrompter(std::unique_ptr<Prompter> p);

// For a run without windows: messages go to the error stream with their
// caption; every question takes its safe answer (No / the last button /
// cancelled / modal result 2).
class UnattendedPrompter : public Prompter {
public:
    void error(const std::string& text, const std::string& caption) override;
    void information(const std::string& text, const std::string& caption) override;
    void warning(const std::string& text, const std::string& caption) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    Answer ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> openFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start) override;
    int runDialog(QDialog& dialog, const std::string& title, const std::string& name) override;
};

// Answers from queues; when a queue is empty it gives the safe default
// (No / the last button / cancelled / modal result 2). Everything shown is
// recorded in `shown`.
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        std::string
            kind; // "error", "information", "warning", "confirm", "ask", "input", "open", "save", "folder", "dialog"
        std::string caption;
        std::string text;
    };

    std::vector<Shown> shown;
    std::deque<Answer> answers;                       // for confirm and ask
    std::deque<std::optional<std::string>> texts;     // for input, openFile, saveFile, chooseFolder
    std::deque<std::function<int(QDialog&)>> dialogs; // for runModal

    void error(const std::string& text, const std::string& caption) override;
    void information(const std::string& text, const std::string& caption) override;
    void warning(const std::string& text, const std::string& caption) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    Answer ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> openFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start) override;
    int runDialog(QDialog& dialog, const std::string& title, const std::string& name) override;

    // Number of shown entries of one kind.
    int count(const std::string& kind) const;
    // Text of the last entry shown (empty when none).
    std::string lastText() const;

private:
    std::optional<std::string> nextText(const std::string& kind, const std::string& caption, const std::string& text);
};

// Installs a ScriptedPrompter for the lifetime of this object (tests).
class ScopedScriptedPrompter {
public:
    ScopedScriptedPrompter();
    ~ScopedScriptedPrompter();
    ScopedScriptedPrompter(const ScopedScriptedPrompter&) = delete;
    ScopedScriptedPrompter& operator=(const ScopedScriptedPrompter&) = delete;
    ScriptedPrompter* operator->() { return script_; }
    ScriptedPrompter& operator*() { return *script_; }

private:
    ScriptedPrompter* script_;
    std::unique_ptr<Prompter> previous_;
};

} // namespace platform
