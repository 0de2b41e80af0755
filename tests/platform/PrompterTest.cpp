#include "platform/Prompter.h"

#include <QDialog>
#include <gtest/gtest.h>

using namespace platform;

TEST(Prompter, ScriptAnswersAndRecords)
{
    ScopedScriptedPrompter script;
    script->answers = {Answer::Yes, Answer::Abort};
    script->texts = {std::string("typed"), std::nullopt};
    script->dialogs.push_back([](QDialog&) { return 1; });

    EXPECT_TRUE(prompter().confirm("Delete it?"));
    EXPECT_EQ(prompter().ask("Overlap", "Question", {Answer::Yes, Answer::Abort, Answer::Ignore}), Answer::Abort);
    EXPECT_EQ(prompter().input("Name", "New name"), "typed");
    EXPECT_EQ(prompter().openFile("Open", "", ""), std::nullopt);
    QDialog d;
    EXPECT_EQ(prompter().runModal(d), 1);
    // Empty queues give the safe defaults.
    EXPECT_FALSE(prompter().confirm("Again?"));
    EXPECT_EQ(prompter().ask("Q", "C", {Answer::Yes, Answer::No, Answer::Cancel}), Answer::Cancel);
    EXPECT_EQ(prompter().runModal(d), 2);
    prompter().error("Invalid expression");
    EXPECT_EQ(script->count("error"), 1);
    EXPECT_EQ(script->lastText(), "Invalid expression");
}
