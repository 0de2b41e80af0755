#pragma once
// "Find unknown words": the words of the texts that the speller does not
// know, most frequent first, with a queue of actions for them (add to the
// speller's personal list, put into a category, replace in the data table)
// carried out on OK. The search and the replacements hold the run control's
// busy state: they do not start while another run holds it, and no other run
// starts meanwhile.

#include "engine/RunControl.h"
#include "engine/UnknownWords.h"

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace app {

class UnknownWordsDialog : public QDialog {
    Q_OBJECT

public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Returns true to stop; gets (done, total).
    using Progress = std::function<bool(long, long)>;

    // What the finder needs of the program.
    struct Host {
        // Counts the words of every case's texts.
        std::function<std::map<std::string, int>(const Progress&)> scanTexts;
        // Sets the speller up (once per search).
        std::function<void()> configureSpeller;
        std::function<bool(std::string_view)> isKnown;
        std::function<std::vector<std::string>(std::string_view)> suggest;
        // Adds a word to the speller's personal list; false with a message.
        std::function<bool(const std::string&, std::string&)> addSpellWord;
        // The word as the analysis folds it.
        std::function<std::string(const std::string&)> foldCase;
        // Adds a word to the dictionary under a category ("" the top level).
        std::function<void(const std::string&, const std::string&)> addInclusionWord;
        std::function<engine::ReplaceResult(const Pairs&, const Progress&)> applyReplacements;
        // "Select category" and "Replace Word": the category path chosen /
        // the replacement typed, nullopt on Cancel.
        std::function<std::optional<std::string>()> selectCategory;
        std::function<std::optional<std::string>(const std::string&, const std::vector<std::string>&)> replaceWith;
        // The KWIC page's list for a word.
        std::function<void(const std::string&)> kwic;
    };

    explicit UnknownWordsDialog(Host host, engine::RunControl& run = engine::runControl(), QWidget* parent = nullptr);

    // A search or the replacements are going on.
    bool running() const { return busy_.has_value(); }

    void searchClick();
    void toSpellerClick();
    void toCategoryClick();
    void replaceClick();
    void removeActionClick();
    void updateButtons();
    void showKwic();
    void okClick();

    // The word of an unknown-word list item's text (up to its first blank).
    static std::string wordOf(const QString& text);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addWordItem(const std::string& word, int frequency);
    void queue(const std::string& action, int frequency);
    std::vector<QListWidgetItem*> selectedWords() const;
    bool progress(long done, long total);
    // Takes (true) or lets go of (false) the run control's busy state.
    void setRunning(bool on);

    Host host_;
    engine::RunControl& run_;
    std::optional<engine::BusyGuard> busy_;
    bool stop_ = false;
    qint64 lastEvents_ = 0;

    QListWidget* unknownWordList = nullptr;
    QListWidget* actionList = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* replaceButton = nullptr;
    QPushButton* toCategoryButton = nullptr;
    QPushButton* toSpellerButton = nullptr;
    QPushButton* removeActionButton = nullptr;
    QPushButton* kwicButton = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* stopButton = nullptr;
    QProgressBar* progressBar = nullptr;
};

} // namespace app
