#pragma once
// "Definitions": a tool window that stays on top and shows either the senses
// of a word (part of speech, headword and gloss, from the WordNet database)
// or the description of a category. A word with a trailing "*" lists the
// spelling dictionary's words that begin with it and shows the senses of the
// first.

#include "platform/SpellWordList.h"
#include "platform/WordNet.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QWidget;

namespace app {

class DefinitionsWindow : public QDialog {
    Q_OBJECT

public:
    // `database`: the WordNet folder (the system's by default).
    explicit DefinitionsWindow(QWidget* parent = nullptr,
                               const std::filesystem::path& database = platform::WordNet::defaultFolder());
    ~DefinitionsWindow() override;

    // Fills WordList with the candidate words of Word and shows the senses
    // of the first.
    void FindWordList(const std::string& Word);
    // Fills Definition with the senses of Word.
    void ShowDefinition(const std::string& Word);
    void WordListClick();
    // Shows the window (word panel) with the senses of Word, captioned
    // " WordNet definition(s) of " + Word, in front.
    void showWord(const std::string& Word);
    // The same for a category's description (category panel).
    void showCategory(const std::string& Category, const std::string& Description);

    // The spelling dictionary whose word list gives the candidates of a
    // wildcard entry ("en_US"); read once, on first need. By default the
    // first ticked spelling dictionary of the options.
    std::function<std::string()> spellingDictionary;
    // The words of the speller that begin with a prefix, in upper case (the
    // main window's speller); when unset, the word list of spellingDictionary.
    std::function<std::vector<std::string>(std::string_view)> prefixWords;
    // Run when the window closes (the main window clears "View definition").
    std::function<void()> onClosed;

    // The text of a sense line: the headword in upper case, the part of
    // speech, " - " and the gloss.
    static std::string SenseLine(const platform::WordSense& sense);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();

    QWidget* WordPanel = nullptr;
    QListWidget* WordList = nullptr;
    QSplitter* splitter = nullptr;
    QListWidget* Definition = nullptr;
    QPlainTextEdit* CatPanel = nullptr;
    QLabel* wordLabel = nullptr; // hidden: the word shown

    platform::WordNet wordnet_;
    std::optional<platform::SpellWordList> words_;
    bool placed_ = false;
};

// What the callers do: window.showWord(Word), window.showCategory(...).
void ShowWordDefinition(DefinitionsWindow& window, const std::string& Word);
void ShowCategoryDefinition(DefinitionsWindow& window, const std::string& Category, const std::string& Description);

} // namespace app
