#pragma once
// The commands of the main window's Dictionaries page: choosing, creating
// and undoing the categorisation dictionary and the exclusion list, the
// viewer's Add, Edit, Remove, Sort and Suggest commands, drag and drop in the
// dictionary tree, the dictionary information with its locks, and the
// services other windows use to add words to the dictionary.
//
// The page's widgets belong to the main window; this controller is bound to
// them. The dictionary edits themselves are DictionaryModel's; every edit is
// written to its file at once and makes the results stale.

#include "app/dictionary/AddWordsDialog.h"
#include "session/DictionaryInfo.h"
#include "session/DictionaryModel.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class MainWindow;

namespace engine {
class Dictionaries;
struct Options;
} // namespace engine

namespace app {

class CategoryEditDialog;
class DictionaryInfoDialog;

class DictionariesPage : public QObject, public DictionaryEditor {
    Q_OBJECT

public:
    explicit DictionariesPage(MainWindow& form);
    ~DictionariesPage() override;

    DictionaryInfo& info() { return info_; }
    DictionaryModel& model() { return model_; }

    // --- DictionaryEditor (the add dialog) -----------------------------------
    DictionaryModel* dictionaryModel() override { return &model_; }
    bool foldToUpper() const override;
    void addWords(std::string_view words, std::string_view category, double weight) override;

    // --- Handlers ------------------------------------------------------------------
    void ShowInclusionClick();
    void ShowExclusionClick();
    void OpenInclusionLClick();
    void OpenExclusionLClick();
    void ChangeLEnter();
    void ChangeLExit();
    void ExclusionLEnter();
    void ExclusionLExit();
    void NewInclusionClick();
    void NewExlcusionClick();
    void SpeedButton1Click(); // undo the exclusion list
    void SpeedButton2Click(); // undo the dictionary
    void AddBtnClick();
    void EditButtonClick();
    void RemoveBtnClick();
    void SortBtnClick();
    void SuggestBtnClick();
    void Basic1Click();
    void Advanced1Click();
    void Selectall1Click();
    void Deselectall1Click();
    void Expandall1Click();
    void Collapseall1Click();
    void MaxButtonClick();
    void ListBoxClick();
    void DescribeBtnClick();
    // A dragged item dropped on another (item indexes of the tree).
    void OldListBoxDragDrop(int source, int target, bool altHeld);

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
    EntryPolicy entryPolicy() { return policy(changeToDlg().weight()); }
    // Writes the undo copy of the exclusion list file as it stands, unless
    // there is one already.
    void keepExclusionUndoCopy();
    // Shows the dictionary information modally, then writes its file.
    void ShowDefinition();
    // Reads the information file of the dictionary named in `ChangeL` and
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

    QMenu* SuggestMenu = nullptr;
    QAction* Basic1 = nullptr;
    QAction* Advanced1 = nullptr;
    QAction* Selectall1 = nullptr;
    QAction* Deselectall1 = nullptr;
    QAction* Expandall1 = nullptr;
    QAction* Collapseall1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The options snapshot with the controls copied in; pushOptions copies it back.
    engine::Options& options();
    void pushOptions();
    engine::Dictionaries* dictionaries() const;
    EntryPolicy policy(double weight) const;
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

    MainWindow& form_;
    DictionaryInfo info_;
    DictionaryModel model_;
    QPixmap ruleBitmap_;
    QString enteredChangeL_;
    QString enteredExclusionL_;
    bool maximized_ = false;
    int dragSource_ = 0;
    bool dragging_ = false;
    QPoint dragStart_;
};

} // namespace app
