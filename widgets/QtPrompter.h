/*
 * Declares the Qt implementation of platform::Prompter, in which every method overrides the
 * interface. It has no data members, so one instance can serve any number of calls.
 */
#pragma once
// The prompter that shows windows: message boxes, questions, input boxes and
// file choices parented to the active window, and dialogs run modally.

#include "platform/Prompter.h"

namespace widgets {

// Each method opens a modal dialog and returns only after the user closes it.
class QtPrompter : public platform::Prompter {
public:
    void error(const std::string& text, const std::string& caption) override;
    void information(const std::string& text, const std::string& caption) override;
    void warning(const std::string& text, const std::string& caption) override;
    bool confirm(const std::string& text, const std::string& caption) override;
    // When the pressed button matches none of `buttons`, the result is the last entry, or Cancel
    // when the list is empty.
    platform::Answer ask(const std::string& text, const std::string& caption,
                         const std::vector<platform::Answer>& buttons) override;
    std::optional<std::string> input(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) override;
    std::optional<std::string> openFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> saveFile(const std::string& caption, const std::string& start,
                                        const std::string& filter) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& start) override;
    // filterIndex is 1-based in both directions: it picks the preselected filter and, after a
    // successful choice, receives the one the user chose.
    std::optional<std::string> saveFileWithFilter(const std::string& caption, const std::string& start,
                                                  const std::string& filter, int& filterIndex) override;
    // The title and name are accepted for the interface but unused here.
    int runDialog(QDialog& dialog, const std::string& title, const std::string& name) override;
};

} // namespace widgets
