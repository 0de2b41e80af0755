// "Dictionary not found!": it names the file that is missing (the .dic, or
// the .aff beside a .dic that is there), and at its least size its
// explanation keeps all its lines.
#include "app/language/DictionaryNotFoundDialog.h"
#include "app/language/SpellerSetup.h"
#include "common/TestFiles.h"
#include "platform/Prompter.h"
#include "platform/Speller.h"
#include "tests/app/common/ControlLookup.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each case writes only the files it names into a fresh Proof folder and calls AddSpellDictionary.
// The queued handler records the label text only if a dialog is actually shown, so `shown` stays
// nullopt when the dictionary is added.
TEST(DictionaryNotFound, NamesTheFileThatIsMissing)
{
    const struct {
        const char* what;
        bool dic;
        bool aff;
        std::optional<std::string> shown; // nullopt: no message, the dictionary is added
    } cases[] = {
        {"both files", true, true, std::nullopt},
        {"the .dic alone", true, false, "lexitrak_tiny.aff affix file not found!"},
        {"the .aff alone", false, true, "lexitrak_tiny dictionary file not found!"},
        {"neither", false, false, "lexitrak_tiny dictionary file not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter and the folder are created inside the loop. A handler that one case leaves
        // unused, as in "both files", therefore cannot answer the next case's dialog.
        platform::ScopedScriptedPrompter prompts;
        const fs::path folder = testfiles::freshFolder();
        fs::create_directories(folder / "Proof");
        // In the "neither" case the expected text names the .dic, so the missing .dic is reported
        // before any missing .aff.
        if (c.aff) std::ofstream(folder / "Proof" / "lexitrak_tiny.aff") << "SET UTF-8\n";
        if (c.dic) std::ofstream(folder / "Proof" / "lexitrak_tiny.dic") << "1\nlexitrak\n";
        std::optional<std::string> shown;
        prompts->dialogs.push_back([&](QDialog& d) {
            shown = apptest::control<QLabel>(d, "missingLabel")->text().toStdString();
            return 1;
        });
        platform::Speller speller;
        // The call must return true exactly when no message is expected, and false whenever the
        // dialog appeared.
        EXPECT_EQ(app::AddSpellDictionary(speller, "lexitrak_tiny", folder), !c.shown.has_value());
        EXPECT_EQ(shown, c.shown);
    }
}

// Resizing to 1 x 1 pushes the dialog down to its least size. The events processed after show and
// after resize let the layout settle before any height is read.
TEST(DictionaryNotFound, AtItsLeastSizeTheExplanationKeepsAllItsLines)
{
    app::DictionaryNotFoundDialog dialog;
    dialog.setFileName("en_US");
    dialog.show();
    QApplication::processEvents();
    dialog.resize(1, 1);
    QApplication::processEvents();
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Only word-wrapped labels trade width for height, so only they are checked. Each must be
        // at least as tall as its text needs at its current width, or lines are cut off.
        if (!label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->text().toStdString() << " at " << dialog.width() << " x " << dialog.height();
    }
}

} // namespace
