/*
 * Checks two prompters that each answer without a person. A scripted one, installed for the test,
 * answers confirm, ask, input, file dialogs and runModal from queues, falls back to fixed answers
 * once a queue is empty, and records every message it is shown. An unattended one writes errors
 * and warnings to stderr as "title: text" and gives the same fixed answers.
 */
#include "platform/Prompter.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace platform;

TEST(Prompter, ScriptAnswersAndRecords)
{
    // The prompter() calls below are answered from this object's queues, which script-> fills.
    ScopedScriptedPrompter script;
    // confirm takes Yes as true; ask then takes Abort, which is one of the offered choices.
    script->answers = {Answer::Yes, Answer::Abort};
    // input takes "typed"; openFile then returns nullopt.
    script->texts = {std::string("typed"), std::nullopt};
    // runModal returns whatever the queued function returns for the dialog.
    script->dialogs.push_back([](QDialog&) { return 1; });

    EXPECT_TRUE(prompter().confirm("Delete it?"));
    EXPECT_EQ(prompter().ask("Overlap", "Question", {Answer::Yes, Answer::Abort, Answer::Ignore}), Answer::Abort);
    EXPECT_EQ(prompter().input("Name", "New name"), "typed");
    EXPECT_EQ(prompter().openFile("Open", "", ""), std::nullopt);
    QDialog d;
    EXPECT_EQ(prompter().runModal(d), 1);
    // Empty queues give the safe defaults.
    EXPECT_FALSE(prompter().confirm("Again?"));
    // With the answers used up, ask returns Cancel and runModal returns 2.
    EXPECT_EQ(prompter().ask("Q", "C", {Answer::Yes, Answer::No, Answer::Cancel}), Answer::Cancel);
    EXPECT_EQ(prompter().runModal(d), 2);
    prompter().error("Invalid expression");
    // count tallies the messages shown by their kind, and lastText gives the text of the latest
    // one.
    EXPECT_EQ(script->count("error"), 1);
    EXPECT_EQ(script->lastText(), "Invalid expression");
}

// A run without windows (no prompter installed) never waits on a question:
// each takes its safe answer, and the messages reach the error stream.
TEST(Prompter, UnattendedTakesSafeAnswersAndWritesMessages)
{
    UnattendedPrompter unattended;
    // Capture starts before the two messages so that both land in the captured text.
    testing::internal::CaptureStderr();
    unattended.error("Table damaged", "Error");
    unattended.warning("Low memory", "Warning");
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Error: Table damaged"), std::string::npos);
    EXPECT_NE(written.find("Warning: Low memory"), std::string::npos);

    EXPECT_FALSE(unattended.confirm("Delete it?", "Confirm"));
    EXPECT_EQ(unattended.ask("Overwrite?", "Question", {Answer::Yes, Answer::No, Answer::Cancel}), Answer::Cancel);
    // The old value passed in is not returned; the unattended input gives nullopt.
    EXPECT_EQ(unattended.input("Name", "New name", "old"), std::nullopt);
    EXPECT_EQ(unattended.saveFile("Save", "", ""), std::nullopt);
    QDialog d;
    EXPECT_EQ(unattended.runModal(d), 2);
    // The unattended runModal returns 2 without ever showing the dialog.
    EXPECT_FALSE(d.isVisible());
}
