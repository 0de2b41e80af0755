/*
 * Keeps one process-wide prompter and offers two implementations without windows. The installed
 * prompter lives in a function-local static that starts as an UnattendedPrompter; prompter() hands
 * out a reference to it and setPrompter() swaps in a new owner, returning the old one.
 * UnattendedPrompter prints messages to the error stream and gives fixed answers. ScriptedPrompter
 * records every call in `shown` before answering from the front of its queues.
 * ScopedScriptedPrompter installs one for its lifetime and puts the previous prompter back, so
 * nested scopes must end in reverse order.
 */
#include "platform/Prompter.h"

#include <cstdio>

namespace platform {
namespace {

// A function-local static is built on its first call, so any code that reaches prompter() before
// main finds a prompter in place.
std::unique_ptr<Prompter>& installed()
{
    static std::unique_ptr<Prompter> p = std::make_unique<UnattendedPrompter>();
    return p;
}

} // namespace

Prompter& prompter() { return *installed(); }

std::unique_ptr<Prompter> setPrompter(std::unique_ptr<Prompter> p)
{
    // The previous owner goes back to the caller so it can be reinstalled later, as
    // ScopedScriptedPrompter does.
    auto previous = std::move(installed());
    installed() = std::move(p);
    return previous;
}

// --- UnattendedPrompter -----------------------------------------------------

namespace {

void tell(const std::string& caption, const std::string& text)
{
    // Prints the caption first, e.g. "Error: disk full".
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace

void UnattendedPrompter::error(const std::string& text, const std::string& caption) { tell(caption, text); }
void UnattendedPrompter::information(const std::string& text, const std::string& caption) { tell(caption, text); }
void UnattendedPrompter::warning(const std::string& text, const std::string& caption) { tell(caption, text); }
bool UnattendedPrompter::confirm(const std::string&, const std::string&) { return false; }

Answer UnattendedPrompter::ask(const std::string&, const std::string&, const std::vector<Answer>& buttons)
{
    // This matches a closed box: for {Yes, No, Cancel} it gives Cancel, and for no buttons it
    // gives Cancel too.
    return buttons.empty() ? Answer::Cancel : buttons.back();
}

std::optional<std::string> UnattendedPrompter::input(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> UnattendedPrompter::openFile(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> UnattendedPrompter::saveFile(const std::string&, const std::string&, const std::string&)
{
    return std::nullopt;
}

std::optional<std::string> UnattendedPrompter::chooseFolder(const std::string&, const std::string&)
{
    return std::nullopt;
}

// 2 is the Cancel modal result.
int UnattendedPrompter::runDialog(QDialog&, const std::string&, const std::string&) { return 2; }

// --- ScriptedPrompter -------------------------------------------------------

void ScriptedPrompter::error(const std::string& text, const std::string& caption)
{
    shown.push_back({"error", caption, text});
}

void ScriptedPrompter::information(const std::string& text, const std::string& caption)
{
    shown.push_back({"information", caption, text});
}

void ScriptedPrompter::warning(const std::string& text, const std::string& caption)
{
    shown.push_back({"warning", caption, text});
}

bool ScriptedPrompter::confirm(const std::string& text, const std::string& caption)
{
    // The call is recorded before the queue is checked, so count("confirm") also counts questions
    // that no script answered.
    shown.push_back({"confirm", caption, text});
    if (answers.empty()) return false;
    const Answer a = answers.front();
    answers.pop_front();
    // Any other scripted answer, such as No or Cancel, reads as false.
    return a == Answer::Yes || a == Answer::Ok;
}

Answer ScriptedPrompter::ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons)
{
    shown.push_back({"ask", caption, text});
    // The scripted answer is returned even when it is not one of `buttons`.
    if (answers.empty()) return buttons.empty() ? Answer::Cancel : buttons.back();
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::nextText(const std::string& kind, const std::string& caption,
                                                      const std::string& text)
{
    shown.push_back({kind, caption, text});
    // Entries are optionals, so a script can queue a cancel (std::nullopt) between texts.
    if (texts.empty()) return std::nullopt;
    auto t = texts.front();
    texts.pop_front();
    return t;
}

std::optional<std::string> ScriptedPrompter::input(const std::string& caption, const std::string& prompt,
                                                   const std::string&)
{
    // The record holds the prompt, not the initial text; the file and folder choices record the
    // start path.
    return nextText("input", caption, prompt);
}

std::optional<std::string> ScriptedPrompter::openFile(const std::string& caption, const std::string& start,
                                                      const std::string&)
{
    return nextText("open", caption, start);
}

std::optional<std::string> ScriptedPrompter::saveFile(const std::string& caption, const std::string& start,
                                                      const std::string&)
{
    return nextText("save", caption, start);
}

std::optional<std::string> ScriptedPrompter::chooseFolder(const std::string& caption, const std::string& start)
{
    return nextText("folder", caption, start);
}

int ScriptedPrompter::runDialog(QDialog& dialog, const std::string& title, const std::string& name)
{
    shown.push_back({"dialog", title, name});
    if (dialogs.empty()) return 2;
    auto f = std::move(dialogs.front());
    dialogs.pop_front();
    // Each queued function gets the real dialog, so it can fill in fields before returning a modal
    // result.
    return f(dialog);
}

int ScriptedPrompter::count(const std::string& kind) const
{
    int n = 0;
    for (const auto& s : shown)
        if (s.kind == kind) ++n;
    return n;
}

std::string ScriptedPrompter::lastText() const { return shown.empty() ? std::string() : shown.back().text; }

ScopedScriptedPrompter::ScopedScriptedPrompter()
{
    auto s = std::make_unique<ScriptedPrompter>();
    script_ = s.get();
    // script_ stays valid while the installed unique_ptr owns the ScriptedPrompter.
    previous_ = setPrompter(std::move(s));
}

// Reinstalling the previous prompter destroys the scripted one, so script_ dangles from here on.
ScopedScriptedPrompter::~ScopedScriptedPrompter() { setPrompter(std::move(previous_)); }

} // namespace platform
