#pragma once
// The main window's Dictionaries page: choosing, creating and undoing the
// categorisation dictionary and the exclusion list, the dictionary viewer
// with its Add, Edit, Remove, Sort and Suggest commands, drag and drop in the
// dictionary tree, the dictionary information with its locks, the page's
// options, and the services other windows use to add words to the dictionary.
//
// The page builds and owns its controls; the window that holds it inserts
// widget() into its notebook. The dictionary edits themselves are
// DictionaryModel's; every edit is written to its file at once and makes the
// results stale.

#include "app/dictionary/AddWordsDialog.h"
#include "app/pages/PageHost.h"
#include "session/DictionaryInfo.h"
#include "session/DictionaryModel.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;
namespace widgets {
class CheckOutlineControl;
}
namespace widgets {
class OutlineControl;
}

namespace engine {
class Dictionaries;
struct Options;
} // namespace engine
namespace session {
class Session;
}

namespace app {

class CategoryEditDialog;
class DictionaryInfoDialog;
class SuggestDialog;

class DictionariesPage : public QObject, public DictionaryEditor {
    Q_OBJECT

public:
    DictionariesPage(session::Session& session, PageHost& host);
    ~DictionariesPage() override;

    // The page's widget, for the notebook of the window that holds it.
    QWidget* widget() const { return page_; }

    session::DictionaryInfo& info() { return info_; }
    session::DictionaryModel& model() { return model_; }

    // --- DictionaryEditor (the add dialog) -----------------------------------
    session::DictionaryModel* dictionaryModel() override { return &model_; }
    bool foldToUpper() const override;
    void addWords(std::string_view words, std::string_view category, double weight) override;

    // --- Commands of the page's controls -------------------------------------------
    // The viewer shows the dictionary tree, or the exclusion list.
    void showDictionary();
    void showExclusionList();
    // The "..." buttons: a file chosen, loaded and shown.
    void openDictionaryClick();
    void openExclusionClick();
    // The path fields: entered (the path to come back to is kept) and left (the
    // path typed is taken: given its extension, loaded, or offered as a new file).
    void dictionaryPathEntered();
    void dictionaryPathLeft();
    void exclusionPathEntered();
    void exclusionPathLeft();
    // The "New" buttons: a new file, with the current words or empty.
    void newDictionaryClick();
    void newExclusionClick();
    // The "Undo" buttons: every change since the file was loaded cancelled.
    void undoExclusionChanges();
    void undoDictionaryChanges();
    // The viewer's Add, Edit, Remove, Sort and Suggest buttons.
    void addClick();
    void editClick();
    void removeClick();
    void sortClick();
    void suggestClick();
    // The Suggest menu: the suggestion dialog, or the external dictionary builder.
    void suggestBasic();
    void suggestAdvanced();
    // The tree's popup menu.
    void selectAll();
    void deselectAll();
    void expandAll();
    void collapseAll();
    // The viewer enlarged over the rest of the page and the bottom bar, or back.
    void toggleViewerSize();
    // The tree's selection (or "View definition") changed: the Edit button and
    // the definitions window follow it.
    void selectionClick();
    // "Options": the dictionary information and its locks.
    void describeClick();
    // A dragged item dropped on another (item indexes of the tree).
    void dropItem(int source, int target, bool altHeld);

    // --- Services -------------------------------------------------------------------
    // Adds Word (or each blank-separated word of Words) with the add dialog's
    // weight under the category at Category ("" the top level).
    void AddInclusionWord(std::string_view Word, std::string_view Category);
    void AddAllInclusionWOrds(std::string_view Words, std::string_view Category);
    // Adds words (phrases joined by "_") to the exclusion list file in one
    // call, unless the list already covers them; the viewer shows the list again.
    void AddExclusionWords(const std::vector<std::string>& Words);
    // The Add command of the drag-and-drop editor: the add dialog in add
    // mode with an empty word, whichever list the viewer shows.
    void AddFromEditor();
    // How entries are added now: the add dialog's weight, "Allow overlaps"
    // and the analysis's case.
    session::EntryPolicy entryPolicy() { return policy(changeToDlg().weight()); }
    // Writes the undo copy of the exclusion list file as it stands, unless
    // there is one already.
    void keepExclusionUndoCopy();
    // Shows the dictionary information modally, then writes its file.
    void ShowDefinition();
    // Reads the information file of the dictionary named in the path field and
    // applies it: locked option values, "Allow overlaps", the locks.
    void LoadDictInfo();
    bool SaveDictInfo();
    // Enables the controls that the locks leave free.
    void LockComponents();
    bool viewerMaximized() const { return maximized_; }
    // The external dictionary builder of "Advanced..." and its word file are
    // in the program folder.
    bool builderPresent() const;

    // The long-lived dialogs (made here when the program made none).
    AddWordsDialog& changeToDlg();
    DictionaryInfoDialog& dictInfo();
    CategoryEditDialog& editCatDlg();
    // "Add new words" with `proposed` in its field: the words typed, nullopt on Cancel.
    std::optional<std::string> askNewWords(const std::string& proposed);

    // Loads the dictionary named in the path field into the tree; with
    // makeBackup writes the undo copy (".~AT").
    void LoadDictionary(bool makeBackup);
    // Loads the exclusion list named in its path field (and writes its ".~XC" copy).
    void LoadExclusionList();

    // --- What the window and other windows need of the page ----------------------
    // The categorisation dictionary's tree and the exclusion list's.
    widgets::CheckOutlineControl& tree() { return *dictionaryTree; }
    widgets::OutlineControl& exclusionList() { return *exclusionTree; }
    // The paths in the fields, trimmed.
    std::string dictionaryPath() const;
    std::string exclusionPath() const;
    // The categorisation and exclusion switches.
    bool categorizationActive() const;
    bool exclusionActive() const;
    // "View definition": the definitions window follows the selection.
    bool viewDefinitions() const;
    void setViewDefinitions(bool on);
    // The level of analysis reaches as deep as the dictionary does.
    void updateLevelRange();
    // The page's options in the snapshot, and back (the change handlers do not run).
    void toOptions(engine::Options& o) const;
    void fromOptions(const engine::Options& o);
    // The level controls shown as categorisation and the level require.
    void showLevelControls();
    // The stemming rule files of the program's "Proof" folder.
    void fillStemmingList();
    // Without an exclusion list of its own the table gets the program's "Dict\Default.exc".
    void offerDefaultExclusionList();
    // The tree's check boxes as "Select items" says.
    void showSelectBoxes();
    // An exclusion list that does not exist is shown red and switched off.
    void checkExclusionFile();
    // The list shown is painted again (the counts behind it changed).
    void repaintShownList();
    // The viewer goes back to its size (another page shows the bottom bar again).
    void reduceViewer();

    // The Suggest button's menu and its commands.
    QMenu* suggestMenu() const { return suggestMenu_; }
    QAction* basicSuggestAction() const { return basicAction_; }
    QAction* advancedSuggestAction() const { return advancedAction_; }

signals:
    // The options snapshot changed under the controls (a dictionary's
    // information may change options of other pages): the window's controls take it again.
    void optionsSnapshotChanged();
    // The dictionary's locks on the controls of the other pages.
    void locksChanged(const session::DictionaryLocks& locks);
    // Categorisation was switched or its level changed: the controls that depend on them follow.
    void categorizationChanged();
    // The viewer was enlarged over the bottom bar (or reduced again).
    void viewerEnlarged(bool enlarged);
    // The page is entered again (a path was taken): the bottom bar follows it.
    void enteredAgain();
    // A suggestion dialog that the program's forms did not make, to be bound to the window.
    void suggestDialogMade(app::SuggestDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPage();
    // The viewer shows the exclusion list, or the dictionary tree.
    void showList(bool exclusion);
    void connectHandlers();
    void selectItemsClick();
    void categorizationClick();
    void levelChange();
    void adjustStemmingClick();

    // The options snapshot with the controls copied in; pushOptions copies it back.
    engine::Options& options();
    void pushOptions();
    engine::Dictionaries* dictionaries() const;
    session::EntryPolicy policy(double weight) const;
    bool saveTree();
    bool saveExclusionList();
    void keepUndoCopy(const std::filesystem::path& file);
    // The folder the file dialogs start in.
    std::string startFor(const QString& path) const;
    // Writes the current keywords (or words), or nothing when they are not
    // kept, as the new file and loads it; false (reported) when it cannot be
    // written, and then nothing changed.
    bool createDictionary(const std::filesystem::path& file);
    bool createExclusionList(const std::filesystem::path& file);
    void refreshView();
    // Selects item `index` of the tree, expanding its ancestors.
    void selectItem(int index);
    void setCheckAll(bool checked);
    bool dragEvent(QEvent* event);

    session::Session& session_;
    PageHost& host_;

    // --- Controls ---------------------------------------------------------------------
    QGroupBox* dictionariesBox = nullptr;
    QCheckBox* categorizationCheck = nullptr;
    QLineEdit* dictionaryPathEdit = nullptr;
    QToolButton* openDictionaryButton = nullptr;
    QToolButton* newDictionaryButton = nullptr;
    QToolButton* undoDictionaryButton = nullptr;
    QCheckBox* exclusionCheck = nullptr;
    QLineEdit* exclusionPathEdit = nullptr;
    QToolButton* openExclusionButton = nullptr;
    QToolButton* newExclusionButton = nullptr;
    QToolButton* undoExclusionButton = nullptr;
    QLabel* levelLabel = nullptr;
    QSpinBox* levelSpin = nullptr;
    QCheckBox* fullPathCheck = nullptr;
    QCheckBox* categoriesOnlyCheck = nullptr;
    QCheckBox* stemmingCheck = nullptr;
    QComboBox* stemmingRulesCombo = nullptr;
    QPushButton* adjustStemmingButton = nullptr;
    QPushButton* describeButton = nullptr;
    QFrame* viewerPanel = nullptr;
    QGroupBox* viewerBox = nullptr;
    QRadioButton* showDictionaryRadio = nullptr;
    QRadioButton* showExclusionRadio = nullptr;
    widgets::CheckOutlineControl* dictionaryTree = nullptr;
    widgets::OutlineControl* exclusionTree = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* sortButton = nullptr;
    QPushButton* suggestButton = nullptr;
    QCheckBox* dragDropCheck = nullptr;
    QCheckBox* viewDefinitionCheck = nullptr;
    QCheckBox* selectItemsCheck = nullptr;
    QCheckBox* overlapCheck = nullptr;
    QToolButton* enlargeButton = nullptr;
    QToolButton* reduceButton = nullptr;
    QMenu* suggestMenu_ = nullptr;
    QAction* basicAction_ = nullptr;
    QAction* advancedAction_ = nullptr;
    // The page itself, built after the pointers above (it fills them in).
    QPointer<QWidget> page_;
    // The long-lived dialogs made here when the program made none.
    QPointer<AddWordsDialog> ownAddWords_;
    QPointer<DictionaryInfoDialog> ownInfo_;
    QPointer<CategoryEditDialog> ownCategoryEdit_;

    session::DictionaryInfo info_;
    session::DictionaryModel model_;
    QPixmap ruleBitmap_;
    QString enteredDictionaryPath_;
    QString enteredExclusionPath_;
    bool maximized_ = false;
    int dragSource_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
};

} // namespace app
