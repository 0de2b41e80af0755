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
class MainWindow;
class CheckOutlineControl;

namespace app {
class WordTableModel;
class WordTableFilter;
} // namespace app

class DragDictDialog : public QDialog {
    Q_OBJECT

public:
    // The sources of `LoadWhat`, in the list's order; the first three are the
    // frequency table's display choices (FrequencyShow), in its order.
    enum Source { AllWords, IncludedWords, LeftoverWords, Phrases, DictionaryFile };

    explicit DragDictDialog(MainWindow& main);
    ~DragDictDialog() override;

    // What the word, crosstab and phrase grids do: when the window is not
    // shown yet, `LoadWhat` := loadWhat; then the grid is loaded and the
    // window shown in front.
    void OpenFor(const QAbstractItemModel& grid, int loadWhat);

    // The phrase source. Until it is given, "Phrases" cannot be chosen; once
    // given, choosing "Phrases" runs it when the phrase grid is empty and
    // then loads the phrase grid.
    void SetPhraseFinder(std::function<void()> findPhrases);

    // --- Handlers -----------------------------------------------------------------
    // Rebuilds the category tree from the dictionary named on the main window.
    void LoadDict();
    // Rebuilds the tree, then copies the rows of `source` (its header too)
    // except those whose word is blank or the name of a tree node.
    void LoadGrid(const QAbstractItemModel& source);
    void LoadWhatClick();
    // The dictionary-file view: the words of a chosen dictionary with their paths.
    void BitBtn1Click();
    // Moves the selected rows to the selected tree node, as a new step.
    void MoveToDictClick();
    void UndoBtnClick();
    void UpdateUndoHint();
    void AddCatClick();
    void BitBtn7Click(); // OK: applies the pending moves
    void BitBtn3Click(); // Cancel: drops them
    void Keywordincontext1Click();
    void ShowCatHint();
    void WGridSelectCell();
    void Splitter1Moved();
    void FormActivate();

    // --- The word table as shown (rows not moved, in the shown order) --------------
    int shownRows() const;
    std::string shownCell(int column, int row) const;
    // Selects the shown rows holding these words (the others are deselected).
    void selectWords(const std::vector<std::string>& words);
    // Selects the tree node whose full path is `path`; false when there is none.
    bool selectNode(const std::string& path);

    // The pending moves ("PendingMoves").
    app::PendingMoveList PendingMoves;

    QWidget* Panel1 = nullptr;
    QToolButton* UndoBtn = nullptr;
    QToolButton* AddCat = nullptr;
    QToolButton* MoveToDict = nullptr;
    QComboBox* LoadWhat = nullptr;
    QSplitter* Splitter1 = nullptr;
    CheckOutlineControl* AllCat = nullptr;
    QTableView* WGrid = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Keywordincontext1 = nullptr;
    QPushButton* BitBtn2 = nullptr; // OK
    QPushButton* BitBtn3 = nullptr; // Cancel
    QStatusBar* StatusBar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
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

    MainWindow& main_;
    app::WordTableModel* table_ = nullptr;
    app::WordTableFilter* shown_ = nullptr;
    std::function<void()> findPhrases_;
    bool placed_ = false;
};

// The window of the run (nullptr when none was made).
extern DragDictDialog* DragDictDlg;

namespace app {

// Whether the word grid's "Drag && drop editor..." is enabled: not while the
// table shows the included words, "Add words with:" is not ticked and the
// dictionary is active; never when the dictionary and the exclusion list
// are both locked.
bool WordGridDragEnabled(int show, bool forceInclude, bool dictionaryActive, bool lockInclusion, bool lockExclusion);

// The word and crosstab grids' popup menus with their editor command and
// their "Key-Word-In-Context" command.
void InstallGridMenus(MainWindow& main, DragDictDialog& editor);

} // namespace app
