/*
 * Keeps one speller and one readiness flag for the whole run as function-local statics, and sets
 * the speller up from the spelling options. ConfigureSpeller clears the dictionaries and sets the
 * personal list, then adds each ticked dictionary through AddSpellDictionary. AddSpellDictionary
 * finds the ".dic" file with spellDictionaryFile and shows a not-found dialog when it fails. Ready
 * ends false as soon as any add fails.
 */
#include "app/language/SpellerSetup.h"

#include "app/language/DictionaryNotFoundDialog.h"
#include "engine/Options.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"

#include <QApplication>

namespace app {

namespace fs = std::filesystem;

platform::Speller& AddictSpell()
{
    static platform::Speller speller;
    return speller;
}

bool& SpellerReady()
{
    static bool ready = false;
    return ready;
}

fs::path spellDictionaryFile(const std::string& name, const fs::path& programFolder, const fs::path& systemFolder)
{
    if (name.empty()) return {};
    fs::path file = name;
    // "en_US" becomes "en_US.dic", while "en_US.DIC" is kept as given; any other extension gets
    // ".dic" appended, so "x.Dic" becomes "x.Dic.dic".
    if (file.extension() != ".dic" && file.extension() != ".DIC") file = name + ".dic";
    // This is checked after the extension step, so "sub/en_US" also gives an empty path.
    if (file.has_parent_path()) return {}; // a bare name only
    // The Proof folder is searched first, so a copy there is used instead of one in the system
    // folder.
    for (const fs::path& folder : {programFolder / "Proof", systemFolder}) {
        if (auto found = platform::folders::findNoCase(folder, file.string())) return *found;
    }
    return {};
}

bool AddSpellDictionary(platform::Speller& Speller, const std::string& Name, const fs::path& programFolder)
{
    const fs::path file = spellDictionaryFile(Name, programFolder);
    if (!file.empty() && Speller.addDictionary(file)) return true;
    QApplication::beep();
    DictionaryNotFoundDialog dialog;
    // The .dic found and refused: its .aff beside it is the one missing.
    if (file.empty()) dialog.setFileName(Name);
    else dialog.setAffixFileName(file.stem().string() + ".aff");
    dialog.setProgramFolder(programFolder);
    platform::prompter().runModal(dialog);
    return false;
}

bool ConfigureSpeller(platform::Speller& Speller, bool& Ready, const engine::Options& o, const fs::path& programFolder)
{
    Ready = true;
    Speller.clearDictionaries();
    Speller.setCustomDictionary(platform::folders::resolveNoCase(programFolder / "Proof" / "CUSTOM.DIC"));
    for (std::size_t i = 0; i < o.DictionaryList.items.size(); ++i)
        if (o.DictionaryList.isChecked(i) && !AddSpellDictionary(Speller, o.DictionaryList.items[i], programFolder))
            Ready = false;
    // The count is zero when nothing is ticked or when every ticked add failed; a failed default
    // add also clears Ready.
    if (Speller.dictionaryCount() == 0 && !AddSpellDictionary(Speller, kDefaultSpellDictionary, programFolder))
        Ready = false;
    platform::Speller::Options options;
    // Internet-like words are ignored whatever the options say.
    options.ignoreInternet = true;
    options.ignoreUppercase = o.IgnoreUppercase;
    options.ignoreNumbers = o.IgnoreNumbers;
    Speller.setOptions(options);
    return Ready;
}

} // namespace app
