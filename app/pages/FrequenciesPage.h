#pragma once
// The Frequencies page of the main window: the frequency table of the last
// count in the word grid, the words it shows ("Display:"), their order
// ("Sort by:", or a click on a column header, which greys the order chosen),
// and the List, Save and Print buttons.

#include "session/Choices.h"

#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QMenu;
class QToolButton;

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

class FrequencyCommands;
class FrequencyCommandsHost;
class FrequencyModel;
class PageHost;

class FrequenciesPage : public QWidget {
    Q_OBJECT

public:
    FrequenciesPage(session::Session& session, PageHost& host, QWidget* parent = nullptr);
    ~FrequenciesPage() override;

    // --- Options ------------------------------------------------------------
    // ("Display:" and "Sort by:" show options of the session's model.)
    // The choices before the table's options are read: the included words in word order.
    void setDefaultChoices();

    // --- The grid and its choices ------------------------------------------------
    widgets::StringGrid& grid() { return *wordGrid; }
    const widgets::StringGrid& grid() const { return *wordGrid; }
    FrequencyModel& model() { return *model_; }
    session::FrequencyShow shown() const;
    // Shows `words` instead (the table of the last count made again); nothing when they are shown.
    void showWords(session::FrequencyShow words);
    // The captions of "Display:" and "Sort by:" as chosen.
    std::string shownCaption() const;
    std::string orderCaption() const;
    // Whether the order chosen is greyed: a header click sorted the grid since.
    bool orderGreyed() const;
    // Save and Print while the grid has rows.
    void updateButtons();
    // The word grid's menu, opened by the List button.
    void setWordMenu(QMenu* menu);
    // The commands of the word grid (and the crosstab grid), made with the
    // other pages they reach through `host`.
    void makeCommands(std::unique_ptr<FrequencyCommandsHost> host);
    FrequencyCommands& commands() { return *commands_; }

    // --- Commands ---------------------------------------------------------------
    // The frequency table of the last count in the grid (Show and the word order as chosen).
    void fillGrid();
    // The table made again for the words to show.
    void showChange();
    // The word order chosen: the words sorted again and the table made again.
    void sortOrderChange();
    // The decimals of frequencies or percentages changed: the table of the last
    // count is shown again with them (the focus stays in the option).
    void decimalsChange();
    // A click on a column header: the grid sorted by that column (text
    // ascending first, numbers descending first; a second click turns the order).
    void sortByColumn(int column);
    // The order list opened: it no longer shows greyed.
    void sortOrderDroppedDown();
    void printClick();
    void saveClick();
    void listClick();
    // Items 0 and 4 of "Sort by:" name keywords while only included words are shown.
    void updateSortCaptions();
    // The grid before the first count: its word column 125 pixels wide.
    void setUpGrid();
    // The table greyed while a count makes the next one, and shown in black again.
    void beginCount();
    void endCount();
    // Lets go of the table of the counter (at the end of the run).
    void releaseTable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOrderGrey(bool grey);

    session::Session& session_;
    PageHost& host_;
    QComboBox* showCombo = nullptr;
    QComboBox* sortOrderCombo = nullptr;
    QToolButton* listButton = nullptr;
    QToolButton* saveButton = nullptr;
    QToolButton* printButton = nullptr;
    widgets::StringGrid* wordGrid = nullptr;
    FrequencyModel* model_ = nullptr;
    QMenu* wordMenu_ = nullptr;
    std::unique_ptr<FrequencyCommands> commands_;
};

} // namespace app
