#include "app/mainwindow/UnknownWordsMainHost.h"

#include "app/common/DialogResult.h"
#include "app/dictionary/WordDialogs.h"
#include "app/language/SpellerSetup.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/KwicPage.h"
#include "engine/Options.h"
#include "engine/RecordText.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/Tokenizer.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "session/Session.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

namespace app {

// Builds the callbacks that the unknown-words dialog runs on the main window and its session:
// scanning the text fields for word counts, spelling checks and suggestions, case folding, adding
// words, applying replacements to the table and opening helper dialogs. The callbacks capture the
// form or the session by reference, so the returned Host must not outlive them. Options are read
// through one lambda, which overlays the controls on the saved options at each call.
UnknownWordsDialog::Host metaSpellHost(MainWindow& form)
{
    UnknownWordsDialog::Host h;
    session::Session& session = form.session();
    const auto options = [&form] {
        engine::Options o = form.settings().options();
        form.controlsToOptions(o);
        return o;
    };
    h.scanTexts = [&session, options](const UnknownWordsDialog::Progress& progress) {
        std::map<std::string, int> counts;
        platform::DbfTable* table = session.table();
        // With no open table, the counts come back empty.
        if (!table) return counts;
        const engine::Options o = options();
        const std::vector<std::string> fields = session.commandLine().textFields();
        // keyCount only supplies the progress total; the loop itself runs over the records until
        // eof.
        const long total = static_cast<long>(table->keyCount());
        long done = 0;
        for (table->first(); !table->eof(); table->next()) {
            // Progress receives the number of records done before this one; returning true stops
            // the scan and keeps the counts made so far.
            if (progress(done++, total)) break;
            for (const std::string& field : fields)
                engine::CountTextWords(engine::GetRecordText(*table, field, o), counts);
        }
        return counts;
    };
    h.configureSpeller = [&session, options] {
        ConfigureSpeller(AddictSpell(), SpellerReady(), options(), session.settings().programFolder());
    };
    h.isKnown = [](std::string_view w) { return AddictSpell().isKnown(w); };
    h.suggest = [](std::string_view w) { return AddictSpell().suggest(w); };
    h.addSpellWord = [](const std::string& w, std::string& error) { return AddictSpell().addCustomWord(w, &error); };
    h.foldCase = [options](const std::string& w) {
        return engine::FoldCase(w, options().FoldToUpper); // as the count folds
    };
    h.addInclusionWord = [&form](const std::string& word, const std::string& category) {
        form.AddInclusionWord(word, category);
    };
    h.applyReplacements = [&session](const UnknownWordsDialog::Pairs& pairs,
                                     const UnknownWordsDialog::Progress& progress) {
        engine::ReplaceResult r;
        platform::DbfTable* table = session.table();
        if (!table) return r;
        r = engine::ApplyReplacements(*table, session.commandLine().textFields(), pairs, progress);
        // Any changed case marks the results stale, so the Close command will recount before it
        // writes a report.
        if (r.casesChanged > 0) session.runControl().markRecountNeeded();
        return r;
    };
    h.selectCategory = [&form]() -> std::optional<std::string> {
        auto* dialog = form.forms() ? form.forms()->selectCategoryDialog() : nullptr;
        std::unique_ptr<SelectCategoryDialog> own;
        // When the long-lived dialog is gone, a temporary one owned by this call is used and
        // deleted on return.
        if (!dialog) {
            own = std::make_unique<SelectCategoryDialog>(&form);
            dialog = own.get();
        }
        return dialog->ask();
    };
    h.replaceWith = [&form](const std::string& word,
                            const std::vector<std::string>& suggestions) -> std::optional<std::string> {
        auto* dialog = form.forms() ? form.forms()->replaceWithDialog() : nullptr;
        std::unique_ptr<ReplaceWithDialog> own;
        // As for the category dialog, a temporary replace dialog is used and freed when the
        // long-lived one is gone.
        if (!dialog) {
            own = std::make_unique<ReplaceWithDialog>(&form);
            dialog = own.get();
        }
        return dialog->ask(word, suggestions);
    };
    // The KWIC page with the word source "User defined" and the word.
    h.kwic = [&form](const std::string& word) { form.Kwic->showUserWord(word); };
    return h;
}

} // namespace app
