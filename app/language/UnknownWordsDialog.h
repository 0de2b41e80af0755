#pragma once
// "Find unknown words": the words of the texts that the speller does not
// know, most frequent first, with a queue of actions for them (add to the
// speller's personal list, put into a category, replace in the data table)
// carried out on OK.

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
class MainWindow;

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

    explicit UnknownWordsDialog(Host host, QWidget* parent = nullptr);

    void FindPhrasesBtnClick();
    void ToSpellBtnClick();
    void ToCatBtnClick();
    void ReplaceBtnClick();
    void RemoveActionBtnClick();
    void CheckButtons();
    void KWIC();
    void BitBtn5Click();

    QListWidget* WordGrid = nullptr;
    QListWidget* Actionlist = nullptr;
    QPushButton* FindPhrasesBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* ToCatBtn = nullptr;
    QPushButton* ToSpellBtn = nullptr;
    QPushButton* RemoveActionBtn = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn5 = nullptr;
    QPushButton* BitBtn6 = nullptr;
    QPushButton* StopBtn = nullptr;
    QProgressBar* Gauge = nullptr;

    // The word of a WordGrid item's text (up to its first blank).
    static std::string wordOf(const QString& text);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addWordItem(const std::string& word, int frequency);
    void queue(const std::string& action, int frequency);
    std::vector<QListWidgetItem*> selectedWords() const;
    bool progress(long done, long total);
    void running(bool on);

    Host host_;
    bool running_ = false;
    bool stop_ = false;
    qint64 lastEvents_ = 0;
};

namespace app {
// The finder's host for the main window.
UnknownWordsDialog::Host metaSpellHost(MainWindow& form);
} // namespace app
