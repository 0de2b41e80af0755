#pragma once
// "Suggested words": the words the suggestion run proposes for the
// categories of the dictionary, in two check trees ("Synonyms" with the number
// of the category's words that led to each, "Inflected Forms"), from which the
// checked ones are added to the dictionary. Shown without blocking the main
// window while the run fills it, with a progress bar and Stop. What the run
// and the dialog need of the rest of the program comes through the session
// and a SuggestHost; the run holds the session's busy state while it goes on.

#include "engine/Suggestions.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
namespace widgets {
class CheckOutlineControl;
}

namespace engine {
struct Options;
}
namespace foundation {
class OutlineModel;
}
namespace session {
class Session;
}

namespace app {

// What the suggestion run and its dialog need of the windows around them.
class SuggestHost {
public:
    virtual ~SuggestHost() = default;
    // The options as the windows show them now.
    virtual engine::Options options() = 0;
    // The dictionary's tree: its categories and the words it knows.
    virtual const foundation::OutlineModel& dictionaryTree() = 0;
    virtual bool noThesaurus() const = 0;     // "Disable English thesaurus"
    virtual bool viewDefinitions() const = 0; // "View definitions" is ticked
    // The definitions window looks the word up.
    virtual void showDefinition(const std::string& word) = 0;
    // Adds blank-separated words under a category ("" the top level).
    virtual void addWords(const std::string& words, const std::string& category) = 0;
    // After the words of an Add: the dictionary is saved, its level range followed.
    virtual void afterAdd() = 0;
};

class SuggestDialog : public QDialog, public engine::SuggestSink {
    Q_OBJECT

public:
    explicit SuggestDialog(QWidget* parent = nullptr);

    // What the dialog asks of its owner.
    std::function<bool()> noThesaurus;                      // "Disable English thesaurus"
    std::function<bool()> viewDefinitions;                  // "View definitions" is ticked
    std::function<void(const std::string&)> showDefinition; // the definitions window looks the word up
    // Adds blank-separated words under a category ("" the top level).
    std::function<void(const std::string& words, const std::string& category)> addWords;
    std::function<void()> afterAdd;       // saves the dictionary, updates the level range
    std::function<void()> runSuggestions; // Refresh
    // The program's one busy state (a run of this dialog or any other).
    std::function<bool()> isBusy;

    // The host the run works for (nullptr until bindSuggestDialog gives one).
    SuggestHost* host() const { return host_.get(); }
    void setHost(std::unique_ptr<SuggestHost> host) { host_ = std::move(host); }

    // --- the run --------------------------------------------------------------
    // Empties both trees and the counters, shows the dialog with Stop (Add
    // and Close hidden).
    void beginRun();
    // Makes the dialog usable again.
    void endRun();

    void addSynonymGroup(const std::string& category, const std::vector<std::string>& entries) override;
    void addInflectedGroup(const std::string& parent) override;
    void addInflectedWord(const std::string& word) override;
    bool progress(int done, int total) override;

    // --- handlers ------------------------------------------------------------
    void FormActivate();
    void synonymChecked(int index);
    void inflectedChecked(int index);
    void synonymClicked();
    void inflectedClicked();
    void pageChanged();
    void AddBtnClick();
    void StopButtonClick();
    void OKBtnClick();
    void RefreshBtnClick();

    int SynonymsChecked = 0;
    int InflectedChecked = 0;
    bool SuggestStopped = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QTabWidget* pages = nullptr;
    widgets::CheckOutlineControl* synonymTree = nullptr;
    widgets::CheckOutlineControl* inflectedTree = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QProgressBar* progressBar = nullptr;

    void checked(widgets::CheckOutlineControl& tree, int index, int& counter);
    void clicked(widgets::CheckOutlineControl& tree, int counter);
    widgets::CheckOutlineControl& shownTree() const;
    int& shownCounter();
    bool programBusy() const { return isBusy && isBusy(); }

    std::unique_ptr<SuggestHost> host_;
    int inflectedGroup_ = 0;
    qint64 lastEvents_ = 0;
};

// The suggestion run for the dictionary of the dialog's host (the
// Dictionaries page's "&Basic..."), shown in `dialog`. Does nothing while
// another run holds the session busy (or the dialog has no host).
void SuggestWords(session::Session& session, SuggestDialog& dialog);
// Gives the dialog its host and binds its commands to it.
void bindSuggestDialog(session::Session& session, std::unique_ptr<SuggestHost> host, SuggestDialog& dialog);

} // namespace app
