#pragma once
// "Suggested words": the words the suggestion run proposes for the
// categories of the dictionary, in two check trees ("Synonyms" with the number
// of the category's words that led to each, "Inflected Forms"), from which the
// checked ones are added to the dictionary. Shown without blocking the main
// window while the run fills it, with a progress bar and Stop.

#include "engine/Suggestions.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class MainWindow;
class CheckOutlineControl;

class SuggestDialog : public QDialog, public engine::SuggestSink {
    Q_OBJECT

public:
    explicit SuggestDialog(QWidget* parent = nullptr);

    // What the dialog asks of its owner.
    std::function<bool()> noThesaurus;                     // "Disable English thesaurus"
    std::function<bool()> viewDefinitions;                 // "View definitions" is ticked
    std::function<void(const std::string&)> showDefinition; // the definitions window looks the word up
    // Adds blank-separated words under a category ("" the top level).
    std::function<void(const std::string& words, const std::string& category)> addWords;
    std::function<void()> afterAdd;                        // saves the dictionary, updates the level range
    std::function<void()> runSuggestions;                  // Refresh

    // --- the run --------------------------------------------------------------
    // Empties both trees and the counters, shows the dialog with Stop (Add
    // and Close hidden).
    void beginRun();
    // Makes the dialog usable again.
    void endRun();
    bool running() const { return running_; }

    void addSynonymGroup(const std::string& category, const std::vector<std::string>& entries) override;
    void addInflectedGroup(const std::string& parent) override;
    void addInflectedWord(const std::string& word) override;
    bool progress(int done, int total) override;

    // --- handlers ------------------------------------------------------------
    void FormActivate();
    void SuggestionsChecked(int index);
    void Suggestions2Checked(int index);
    void SuggestionsClick();
    void Suggestions2Click();
    void OvcNotebook1PageChanged();
    void AddBtnClick();
    void StopButtonClick();
    void OKBtnClick();
    void RefreshBtnClick();

    QTabWidget* OvcNotebook1 = nullptr;
    CheckOutlineControl* Suggestions = nullptr;
    CheckOutlineControl* Suggestions2 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QProgressBar* Gauge = nullptr;
    int SynonymsChecked = 0;
    int InflectedChecked = 0;
    bool SuggestStopped = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void checked(CheckOutlineControl& tree, int index, int& counter);
    void clicked(CheckOutlineControl& tree, int counter);
    CheckOutlineControl& shownTree() const;
    int& shownCounter();

    bool running_ = false;
    int inflectedGroup_ = 0;
    qint64 lastEvents_ = 0;
};

namespace app {
// The suggestion run for the main window's dictionary (the Dictionaries
// page's "&Basic..."), shown in `dialog`.
void SuggestWords(MainWindow& form, SuggestDialog& dialog);
// Binds the dialog to the main window (the long-lived form's maker).
void bindSuggestDialog(MainWindow& form, SuggestDialog& dialog);
} // namespace app
