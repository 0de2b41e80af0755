#pragma once
// "Drag and drop dictionary editor": the user sorts words into the
// categorisation dictionary or the exclusion list by dragging rows of a word
// table onto a tree of the dictionary's categories (or, without a mouse, by
// selecting rows and a category and pressing the move button). The word
// table is a copy of one of the main window's result grids, or the words of
// a dictionary file. Moves are pending steps that can be undone one at a
// time; OK applies them all (one write of the dictionary, one of the
// exclusion list), Cancel drops them. The window does not block the main
// window, stays in front of it and lives for the whole run; closing it with
// its close box keeps the pending moves for a later OK.
//
// What it needs of the rest of the program comes through the session (the
// settings, the dictionaries, the run state, the ".CFG" file) and a
// DragDictHost (the Dictionaries page's tree and dialogs, the result grids,
// the KWIC page, the definitions window).

#include "session/Choices.h"
#include "session/DragDictModel.h"

#include <QDialog>

#include <functional>
#include <string>

class QAbstractItemModel;
class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTableView;
class QToolButton;
class QWidget;
namespace widgets {
class CheckOutlineControl;
}

namespace session {
class Session;
}

namespace session {
class DictionaryInfo;
}
namespace app {

class DefinitionsWindow;
class WordTableModel;
class WordTableFilter;

// What the editor needs of the windows around it.
class DragDictHost {
public:
    virtual ~DragDictHost() = default;
    // The dictionary and the exclusion list named on the Dictionaries page
    // (trimmed; empty when none is named).
    virtual std::string dictionaryName() const = 0;
    virtual std::string exclusionListName() const = 0;
    // The locks and the category descriptions of the dictionary in use.
    virtual const session::DictionaryInfo& dictionaryInfo() = 0;
    // The Dictionaries page's tree, how it adds entries, and the copy of the
    // exclusion list its Undo goes back to (kept before the list is written).
    virtual session::DictionaryModel& dictionaryModel() = 0;
    virtual session::EntryPolicy entryPolicy() = 0;
    virtual void keepExclusionUndoCopy() = 0;
    // The dictionary or the exclusion list was written: the page repaints its
    // tree and follows the locks.
    virtual void dictionaryWritten() = 0;
    // The Dictionaries page's "Add word or category" dialog.
    virtual void addWordOrCategory() = 0;
    // The frequency table showing `show` (switched to it first when needed),
    // and the phrase table.
    virtual const QAbstractItemModel& wordTable(session::FrequencyShow show) = 0;
    virtual const QAbstractItemModel& phraseTable() = 0;
    // The KWIC page's list for a word the dictionary lacks.
    virtual void showKwic(const std::string& word) = 0;
    // The definitions window (nullptr when there is none) and whether
    // "View definitions" is ticked.
    virtual DefinitionsWindow* definitionsWindow() = 0;
    virtual bool viewDefinitions() const = 0;
};

class DragDictDialog : public QDialog {
    Q_OBJECT

public:
    // The sources of `sourceCombo`, in the list's order; the first three are the
    // frequency table's display choices (FrequencyShow), in its order.
    enum Source { AllWords, IncludedWords, LeftoverWords, Phrases, DictionaryFile };

    DragDictDialog(session::Session& session, DragDictHost& host, QWidget* parent = nullptr);
    ~DragDictDialog() override;

    // What the word, crosstab and phrase grids do: when the window is not
    // shown yet, the source list := source; then the grid is loaded and the
    // window shown in front.
    void OpenFor(const QAbstractItemModel& grid, Source source);

    // The phrase source. Until it is given, "Phrases" cannot be chosen; once
    // given, choosing "Phrases" runs it when the phrase grid is empty and
    // then loads the phrase grid.
    void SetPhraseFinder(std::function<void()> findPhrases);

    // The source chosen in the list.
    Source source() const;

    // --- Handlers -----------------------------------------------------------------
    // Rebuilds the category tree from the dictionary named on the Dictionaries page.
    void loadDictionary();
    // Rebuilds the tree, then copies the rows of `source` (its header too)
    // except those whose word is blank or the name of a tree node.
    void loadTable(const QAbstractItemModel& source);
    void sourceChosen();
    // The dictionary-file view: the words of a chosen dictionary with their paths.
    void openDictionaryFile();
    // Moves the selected rows to the selected tree node, as a new step.
    void moveSelected();
    void undo();
    void updateUndoHint();
    void addWordOrCategory();
    void okClick();     // applies the pending moves
    void cancelClick(); // drops them
    void showKwic();
    void showCategoryHint();
    void wordChosen();
    void placeToolButtons();
    void activated();

    // --- The word table as shown (rows not moved, in the shown order) --------------
    int shownRows() const;
    std::string shownCell(int column, int row) const;
    // Selects the shown rows holding these words (the others are deselected).
    void selectWords(const std::vector<std::string>& words);
    // Selects the tree node whose full path is `path`; false when there is none.
    bool selectNode(const std::string& path);

    // The pending moves ("PendingMoves").
    session::PendingMoveList PendingMoves;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* toolPanel = nullptr;
    QToolButton* undoButton = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* moveButton = nullptr;
    QComboBox* sourceCombo = nullptr;
    QSplitter* splitter = nullptr;
    widgets::CheckOutlineControl* categoryTree = nullptr;
    QTableView* wordGrid = nullptr;
    QMenu* wordMenu = nullptr;
    QAction* kwicAction = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QStatusBar* statusBar = nullptr;

    void buildWindow();
    // After the table's rows changed: columns fitted, the first at most half the grid.
    void fitColumns();
    // The rows of these words leave the table (they are in the dictionary now).
    void dropRows(const std::vector<std::string>& words);
    std::string currentWord() const;
    // The window's state, position and size in the program's ".CFG" file.
    void restorePlacement();
    void savePlacement() const;
    bool dragEvent(QEvent* event);

    session::Session& session_;
    DragDictHost& host_;
    WordTableModel* table_ = nullptr;
    WordTableFilter* shown_ = nullptr;
    std::function<void()> findPhrases_;
    bool placed_ = false;
};

// Whether the word grid's "Drag && drop editor..." is enabled: not while the
// table shows the included words, "Add words with:" is not ticked and the
// dictionary is active; never when the dictionary and the exclusion list
// are both locked.
bool WordGridDragEnabled(int show, bool forceInclude, bool dictionaryActive, bool lockInclusion, bool lockExclusion);

} // namespace app
