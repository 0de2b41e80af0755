#pragma once
// The Key-Word-In-Context page of the main window: the word choices, the
// search (the engine's KWIC search over the count's cases), the order of the
// rows, the column widths, the record text under the list with the keyword
// highlighted, the keyword-out-of-context report, the window settings of
// the "Window of n words" context, and the entries from the other pages.
// The page builds and owns its controls; the main window puts the page into
// its notebook.

#include "app/pages/RecordTextDocument.h"
#include "engine/KwicContext.h"
#include "engine/KwicSearch.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemModel;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QWidget;
class ReportWindow;

namespace engine {
struct Options;
}
namespace widgets {
class StringGrid;
}
namespace session {
class Session;
}

namespace session {
enum class FrequencyShow;
}
namespace app {

class KwicModel;
class KwicWindow;
class PageHost;

class KwicPage : public QObject {
    Q_OBJECT

public:
    // Builds the page's controls (the page itself is widget()).
    KwicPage(session::Session& session, PageHost& host, QObject* parent = nullptr);
    ~KwicPage() override;

    // The page, for the main window's notebook.
    QWidget* widget() const { return page_; }

    // Opening the page (after a count when results were stale): the word choices.
    void PageEntered();

    // --- Set up by the main window ------------------------------------------
    // The sort entries after the three fixed orders: "Keyword & " + each
    // variable (and the text fields' entry), the stored order `sortOption` chosen.
    void setUpSortOrders(const std::vector<std::string>& variables, int textFieldCount, int sortOption);
    // The grid's columns for the variables and text fields, each at least as
    // wide as its header.
    void setUpColumns(const std::vector<std::string>& variables, int textFieldCount);
    // The first entries of the list and the order (a new table).
    void resetChoices();
    // The context delimiter back to "None".
    void resetDelimiter();
    // "View highlight text under KWIC list".
    void showRecordText(bool shown);
    // Save, Print and Report follow the list's rows.
    void updateButtons();
    // The height and the showing of the record text (the list, order, user
    // word and delimiter choices show options of the session's model).
    void toOptions(engine::Options& o) const;
    void fromOptions(const engine::Options& o);

    // --- Handlers of the page's controls --------------------------------------
    // Fills the word choices for the chosen list and shows the word or the user-word box.
    void KWICListChange();
    // Runs the search and shows its rows.
    void GetKwicClick();
    // The search of the export for each keyword: word choice `item` of the
    // included keywords, without a progress display of its own; the grid
    // shows its rows afterwards. False when it did not complete.
    bool SearchForExport(int item);
    // A word chosen from the list: searched at once.
    void OldKWICWordChange();
    // The typed user word: upper case unless the analysis is case sensitive,
    // a blank becomes "_".
    void KwicUserWordEdited();
    void ContextDelimitorChange();
    void KWICSortChange();
    // Puts the rows in the chosen order.
    void sortRows();
    // The two context columns share the room the other columns leave.
    void fitContextColumns();
    // The record text of a row under the list, its keyword highlighted.
    void KwicGridSelectCell(int row);
    // The keyword-out-of-context report in the report window.
    void ReportBTNClick();
    // The list printed, titled with its keyword and order.
    void printList();
    // The list saved through the export dialog.
    void saveList();

    // --- Entries from the other pages ----------------------------------------
    // Shows the page with the contexts of Word taken from list `list`
    // (Included or Leftover).
    void ShowKeyword(const std::string& Word, engine::KwicChoice list);
    // A word of the frequency table, whose display is `shown`: "All" lists it
    // under Included when it is a keyword.
    void showFrequencyWord(const std::string& Word, session::FrequencyShow shown);
    // Shows the page with the contexts of Word: from the leftover words when
    // it is one of them, else as the user-defined word.
    void ShowLeftoverOrUserWord(const std::string& Word);
    // Shows the contexts of the typed Word (the page's list is "User defined").
    void showUserWord(const std::string& Word);
    // Puts Word into the user-word box (the list "User defined"), not searched.
    void setUserWord(const std::string& Word);
    // Searches the user word in the box again (the list "User defined").
    void searchUserWord();

    // --- What other windows read ---------------------------------------------
    // The keywords of the "Included" list (that list becomes the chosen one).
    std::vector<std::string> includedKeywords();
    // The grid's rows as shown.
    const QAbstractItemModel& table() const;
    // The list has a first row with a record number.
    bool hasRows() const;
    // The chosen row, -1 for none.
    int currentRow() const;
    // The keyword chosen from the "Included" list; empty for the other lists.
    std::string chosenKeyword() const;
    // The caption of the chosen order ("Case number", ...).
    std::string sortCaption() const;
    // The list hidden while the export searches every keyword.
    void showGrid(bool shown);

    // Fills `report` with the keyword-out-of-context report of the list shown.
    void WriteReport(ReportWindow& report);

    engine::KwicSearch& search() { return search_; }
    const KwicModel& model() const { return *model_; }
    // The window settings dialog (the program's, or one of the page's own).
    KwicWindow& windowSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void connectControls();
    // Columns 0 and 2 and the variable columns fitted to their contents.
    void fitColumns();
    // The record's text of shown row `row`, from the row's own text field.
    std::string recordText(int row) const;
    // What the record text of shown row `row` is read from.
    RecordTextKey recordTextKey(int row) const;
    // The record text under the list shows the text of row `row` with the
    // marks of `keyword`: a case shown lately is shown again without reading
    // it while its table has not changed.
    void showText(int row, const std::string& keyword);
    // No record text.
    void clearRecordText();
    // The keyword's marks as extra selections, around the part of the text in view.
    void showMarks();
    // The search request for the chosen list and word.
    engine::KwicRequest request(bool showProgress) const;
    // Makes `list` the chosen list without running its handler.
    void chooseList(engine::KwicChoice list);
    // The word choices' drop-down as wide as its longest word.
    void fitWordDropWidth();
    // Brings the page to the front: the page entry fills the word choices, or
    // they are filled here when the page was in front already.
    void bringToFront();

    session::Session& session_;
    PageHost& host_;
    KwicModel* model_;
    engine::KwicSearch search_;
    std::unique_ptr<KwicWindow> ownWindow_;
    bool recordTextShown_ = true;

    QPointer<QWidget> page_;
    QComboBox* listCombo_ = nullptr;      // "KWICList": Included, Leftover, User defined
    QLabel* wordLabel_ = nullptr;         // "Key&word:" or "&Word:"
    QComboBox* wordCombo_ = nullptr;      // the words of the chosen list
    QLineEdit* userWordEdit_ = nullptr;   // the typed word of "User defined"
    QComboBox* sortCombo_ = nullptr;      // the rows' order (its entries carry the order's number)
    QComboBox* delimiterCombo_ = nullptr; // the context delimiter
    QToolButton* goButton_ = nullptr;
    QToolButton* reportButton_ = nullptr;
    QToolButton* printButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QSplitter* splitter_ = nullptr; // the list over the record text
    QFrame* gridPanel_ = nullptr;
    widgets::StringGrid* grid_ = nullptr;
    QPlainTextEdit* recordText_ = nullptr; // the record of the chosen row
    QObject* recordView_ = nullptr;        // its viewport (only compared)

    // The record texts of the cases shown lately (the one shown last first),
    // kept while their table has not changed.
    std::vector<std::unique_ptr<RecordTextDocument>> texts_;
    RecordTextDocument* shown_ = nullptr; // the one shown, if any
    QPointer<QTextDocument> emptyText_;   // shown when there is none
};

// The context of a report row taken again from its record's text: the part
// before the keyword, the keyword's place and the part after, scanned to the
// delimiters of the context choice (0 None, 1 Paragraph, 2 Sentences,
// 3 Use defined, 4 Window of n words: no scan). Nothing when the keyword is
// not in the text.
struct RecordContext {
    std::string before;
    std::string after;
    bool found = false; // the keyword was found in the text (else both parts are empty)
};
RecordContext ContextFromRecord(const std::string& text, const std::string& keyword, const std::string& after,
                                engine::KwicDelimiter delimiter);

} // namespace app
