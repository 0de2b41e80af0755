#pragma once
// The Phrase Finder page of the main window: the run of the engine's phrase
// finder over the table, the phrase grid with its order and trimming, and the
// commands that send phrases to the dictionary, the exclusion list, the
// drag-and-drop editor and the keyword-in-context page.

#include "engine/PhraseFinder.h"

#include <QAbstractTableModel>
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class MainWindow;

namespace app {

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
    // Binds to the page's controls of `form`, which must outlive the page.
    explicit PhrasePage(MainWindow& form);
    ~PhrasePage() override;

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
    bool PhrasesReady = false;
    // The drag-and-drop editor for the phrase grid ("Included words" as its
    // source); empty while that editor is not part of the program.
    std::function<void()> openDragDropEditor;

    PhraseModel& model() { return *model_; }
    QMenu* PhraseGridPopup = nullptr;
    QAction* ToDictionary = nullptr;
    QAction* ToExclusion = nullptr;
    QAction* DragPhrase = nullptr;
    QAction* PhraseKwic = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected rows, last first.
    std::vector<int> selectedRowsLastFirst() const;
    // After a trim: "n phrases" and the result buttons.
    void trimmed();
    void selectFirstRow();

    MainWindow& form_;
    PhraseModel* model_;
    bool busy_ = false;
};

} // namespace app
