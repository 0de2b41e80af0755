#pragma once
// The Phrase Finder page of the main window: the run of the engine's phrase
// finder over the table, the phrase grid with its order and trimming, and the
// commands that send phrases to the dictionary, the exclusion list, the
// drag-and-drop editor and the keyword-in-context page. The page builds and
// owns its controls; the main window puts the page into its notebook.

#include "engine/PhraseFinder.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QSpinBox;
class QToolButton;
class QWidget;

namespace engine {
struct Options;
}
namespace widgets {
class StringGrid;
}
namespace session {
class Session;
}

namespace app {

class KwicPage;
class PageHost;

// The phrases of the last run as the grid's rows: the phrase, FREQUENCY,
// NB CASES, % CASES, LENGTH. With no phrase, one empty row.
class PhraseModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPhrases(std::vector<engine::Phrase> phrases, std::int64_t casesRead, int percentDecimals);
    const std::vector<engine::Phrase>& phrases() const { return phrases_; }
    std::int64_t casesRead() const { return casesRead_; }
    // The rows of phrases (0 when the grid shows its empty row).
    int phraseCount() const { return static_cast<int>(phrases_.size()); }

    // Column 0 ascending as text, the number columns as numbers (descending
    // unless `ascending`). Stable: equal rows keep their order.
    void sortBy(int column, bool ascending);
    // Removes the rows `remove` is true for; returns how many went.
    int removeIf(const std::function<bool(const engine::Phrase&)>& remove);
    // Removes the given rows (any order).
    void removeRows(std::vector<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::vector<engine::Phrase> phrases_;
    std::int64_t casesRead_ = 0;
    int decimals_ = 1;
    bool shown_ = false; // a run has filled the grid
};

class PhrasePage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls (the page itself is widget()); `kwic` shows
    // a phrase's contexts.
    PhrasePage(session::Session& session, PageHost& host, KwicPage& kwic, QObject* parent = nullptr);
    ~PhrasePage() override;

    // The page, for the main window's notebook.
    QWidget* widget() const { return page_; }

    // Opening the page: the trimming by the exclusion list and by the
    // dictionary is offered while each is active.
    void PageEntered(bool exclusionActive, bool dictionaryActive);
    // Save, Print and List follow the phrases shown.
    void updateButtons();
    // The order back to "Phrases" (a table from the host).
    void resetOrder();
    // The page's stored choices.

    // --- Handlers ---------------------------------------------------------
    // Runs the phrase finder over the table and shows the phrases.
    void FindPhrasesBtnClick();
    void SortPhraseByChange();
    void MinFreqPhraseChange();
    void MinWordsChange();
    void MaxWordsChange();
    // Ctrl+Delete (while the Frequencies page shows "Included"): the current row goes.
    bool PhraseGridKeyDown(const QKeyEvent& key);
    void PrintPhrasesBtnClick();
    // The phrases saved through the export dialog.
    void saveList();

    // --- The menu ---------------------------------------------------------
    void AddPhraseToListBtnClick();
    void PhraseGridPopupPopup();
    void Pha(); // "To categorization dictionary..."
    void ToExclusion2Click();
    void DragPhraseBtnClick();
    void ShowPhraseKwic();

    // Gives the drag-and-drop editor to the menu (its command comes alive).
    void setDragDropEditor(std::function<void()> open);

    // A phrase list has been shown.
    bool phrasesReady() const { return phrasesReady_; }
    // What the page's count label (and the status line, while the page is
    // open) shows: "n phrases", marked when Stop cut the run short; empty
    // before the first run.
    std::string countText() const;
    // The grid's rows as shown.
    const QAbstractItemModel& table() const;

    PhraseModel& model() { return *model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void connectControls();
    // The selected rows, last first.
    std::vector<int> selectedRowsLastFirst() const;
    // After a trim: "n phrases" and the result buttons.
    void trimmed();
    // The count in its label and on the status line.
    void showCount();
    void selectFirstRow();

    session::Session& session_;
    PageHost& host_;
    KwicPage& kwic_;
    QMenu* phraseMenu = nullptr;           // "PhraseGridPopup"
    QAction* toDictionaryAction = nullptr; // "toDictionaryAction"
    QAction* toExclusionAction = nullptr;  // "toExclusionAction"
    QAction* dragDropAction = nullptr;     // "DragPhraseBtn"
    QAction* kwicAction = nullptr;         // "kwicAction"
    PhraseModel* model_;
    bool phrasesReady_ = false;
    bool stopped_ = false; // the list shown is of a run cut short by Stop
    // The drag-and-drop editor for the phrase grid ("Included words" as its
    // source); empty while that editor is not part of the program.
    std::function<void()> openDragDropEditor_;

    QPointer<QWidget> page_;
    QSpinBox* minWordsSpin_ = nullptr;
    QSpinBox* maxWordsSpin_ = nullptr;
    QSpinBox* minFrequencySpin_ = nullptr;
    QComboBox* sortCombo_ = nullptr;                  // the phrases' order
    QCheckBox* dropExcludedEndingsCheck_ = nullptr;   // "Remove phrases ending with excluded words"
    QCheckBox* dropDictionaryPhrasesCheck_ = nullptr; // "Remove phrase in categorization dictionary"
    QToolButton* goButton_ = nullptr;
    QToolButton* listButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* printButton_ = nullptr;
    QLabel* countLabel_ = nullptr; // "PhraseCount"
    widgets::StringGrid* grid_ = nullptr;
};

} // namespace app
