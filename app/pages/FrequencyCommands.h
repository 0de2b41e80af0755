#pragma once
// The commands on the words chosen in the Frequencies page's word grid and
// the Crosstab page's grid: their context menus (to the categorisation
// dictionary, to the exclusion list, removal from the dictionary, the
// drag-and-drop editor, keyword-in-context, chart of the selected rows), the
// word grid's Ctrl+Delete, and the definitions window that follows the
// selected word.

#include "session/Choices.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
namespace widgets {
class CheckOutlineControl;
}

namespace widgets {
class StringGrid;
}
namespace session {
class Session;
}

namespace app {

class DefinitionsWindow;

class DictionariesPage;
class FrequenciesPage;
class OptionsPage;

// What the commands need of the other pages: the crosstab grid and its rows,
// keyword-in-context, the dictionaries and the definitions window. The main
// window gives it (FrequencyCommandsMainHost); a test may give its own.
class FrequencyCommandsHost {
public:
    virtual ~FrequencyCommandsHost() = default;

    virtual widgets::StringGrid& crosstabGrid() = 0;
    // Takes shown rows out of the crosstab (the table itself stays as built).
    virtual void removeCrosstabRows(const std::vector<int>& rows) = 0;
    // The chart of the crosstab's selected rows.
    virtual void chartCrosstabRows() = 0;
    // Keyword-in-context of the word grid's current word, or of the crosstab's current keyword.
    virtual void kwicOfWord() = 0;
    virtual void kwicOfCrosstabRow() = 0;

    virtual DictionariesPage& dictionariesPage() = 0;
    // The categorisation dictionary's tree.
    virtual widgets::CheckOutlineControl& dictionaryTree() = 0;
    // Adds the blank-separated words under the category at path `category`.
    virtual void addDictionaryWords(const std::string& words, const std::string& category) = 0;
    virtual bool categorisationOn() const = 0;
    // "View definition" ticked; the definitions window (nullptr while there is none).
    virtual bool definitionsShown() const = 0;
    virtual DefinitionsWindow* definitionsWindow() = 0;
    virtual const OptionsPage& optionsPage() const = 0;
};

// What the word grid's menu depends on when it opens.
struct WordMenuInput {
    bool dictionaryLocked = false;                                  // the information file locks the dictionary
    bool exclusionLocked = false;                                   // ... and the exclusion list
    session::FrequencyShow show = session::FrequencyShow::Included; // `Show`
    bool forceInclude = false;                                      // "Add words with:" ticked
    bool dictionaryActive = false;                                  // categorisation on
    bool categoryName = false;                                      // the current word is a category name
    int selectedRows = 1;
};
struct WordMenuEnables {
    bool toDictionary, toExclusion, dragDrop, remove, kwic;
    bool operator==(const WordMenuEnables&) const = default;
};
WordMenuEnables WordMenuState(const WordMenuInput& in);

struct CrossMenuEnables {
    bool addVisible, add, toExclusion, remove, dragDrop;
    bool operator==(const CrossMenuEnables&) const = default;
};
CrossMenuEnables CrossMenuState(bool dictionaryLocked, bool exclusionLocked, bool forceInclude, bool dictionaryActive);

class FrequencyCommands : public QObject {
    Q_OBJECT

public:
    // The commands of `page`'s word grid and of the host's crosstab grid.
    FrequencyCommands(session::Session& session, FrequenciesPage& page, std::unique_ptr<FrequencyCommandsHost> host);
    ~FrequencyCommands() override;

    // --- Word grid ----------------------------------------------------------
    void PopupMenu1Popup();
    void ToSubstitutionListClick(); // "To categorization dictionary..."
    void ToRemoveListClick();       // "To exclusion list"
    void DragWordBtnClick();
    void RemoveClick(); // "Remove from categorization"
    bool WordGridKeyDown(const QKeyEvent& key);
    void WordGridSelectCell(int row);

    // --- Crosstab grid ------------------------------------------------------
    void PopupMenu2Popup();
    void Addtoincluded1Click();
    void Toexclusionlist1Click();
    void RemovefromInclusionlist1Click();
    void DragandDropEditor1Click();
    void ChartSelectedRowsClick();

    // Whether some dictionary entry's category is named Word.
    bool IsCategoryName(const std::string& Word) const;
    // Removes Word from the dictionary file (the word, its weights and a
    // category of that name); the number of items removed. A category goes
    // with its entries only after "Are you sure you want to delete this
    // category?": nullopt when the answer is No (nothing is removed).
    std::optional<int> RemoveWordFromDictionary(const std::string& Word);

    // Gives the drag-and-drop editor to the menus (their commands come alive).
    void setDragDropEditor(std::function<void(bool crosstab, int source)> open);

    // The windows of other tools, given by the program when it has them
    // (unset: their commands are disabled and say so).
    // The drag-and-drop editor loaded from a grid's model with a source choice.
    std::function<void(bool crosstab, int source)> openDragDropEditor;
    // The chart of the crosstab's selected rows.
    std::function<void()> openChart;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The selected rows of a grid, last first (the current row when none is selected).
    std::vector<int> selectedRowsLastFirst(bool crosstab) const;
    std::string wordOf(bool crosstab, int row) const;
    // The add dialog once per row; returns the rows whose words were added.
    std::vector<int> addToDictionary(bool crosstab);
    void markChanged(bool crosstab);
    void removeCrosstabRows(const std::vector<int>& rows);

    // The word grid's menu ("wordGridMenu") and the crosstab grid's ("crosstabMenu");
    // each action's object name is its member's name unless told.
    QMenu* PopupMenu1 = nullptr;
    QAction* ToSubstitutionList = nullptr;
    QAction* ToRemoveList = nullptr;
    QAction* DragWordBtn = nullptr;
    QAction* Remove = nullptr;
    QAction* WordKwic = nullptr; // "NotAva"

    QMenu* PopupMenu2 = nullptr;
    QAction* Toexclusionlist1 = nullptr;         // "crosstabToExclusionList"
    QAction* Addtoincluded1 = nullptr;           // "crosstabToDictionary"
    QAction* RemovefromInclusionlist1 = nullptr; // "crosstabRemoveFromDictionary"
    QAction* DragandDropEditor1 = nullptr;
    QAction* CrossKwic = nullptr;
    QAction* ChartSelectedRows = nullptr;

    session::Session& session_;
    FrequenciesPage& page_;
    std::unique_ptr<FrequencyCommandsHost> host_;
};

} // namespace app
