#pragma once
// The Key-Word-In-Context page of the main window: the word choices, the
// search (the engine's KWIC search over the count's cases), the order of the
// rows, the column widths, the record text under the list with the keyword
// highlighted, the keyword-out-of-context report, the window settings of
// the "Window of n words" context, and the entries from the other pages.

#include "engine/KwicContext.h"
#include "engine/KwicSearch.h"

#include <QObject>

#include <memory>
#include <string>

class MainWindow;
class KwicWindow;
class ReportWindow;

namespace app {

class KwicModel;

class KwicPage : public QObject {
    Q_OBJECT

public:
    // Binds to the page's controls of `form`, which must outlive the page.
    explicit KwicPage(MainWindow& form);
    ~KwicPage() override;

    // Opening the page (after a count when results were stale): the word choices.
    void PageEntered();

    // --- Handlers of the page's controls --------------------------------------
    // Fills `KWICWord` for the chosen list and shows the word or the user-word box.
    void KWICListChange();
    // Runs the search and shows its rows.
    void GetKwicClick();
    // The search of the export for each keyword: word choice `item` of the
    // included keywords, without a progress display of its own; the grid
    // shows its rows afterwards. False when it did not complete.
    bool SearchForExport(int item);
    // A word chosen in `KWICWord`: searched at once.
    void OldKWICWordChange();
    // The typed user word: upper case unless the analysis is case sensitive,
    // a blank becomes "_".
    void KwicUserWordEdited();
    void ContextDelimitorChange();
    void KWICSortChange();
    // Puts the rows in the `KWICSort` order.
    void Panel6Click();
    // The two context columns share the room the other columns leave.
    void Panel6Resize();
    // The record text of a row under the list, its keyword highlighted.
    void KwicGridSelectCell(int row);
    // The keyword-out-of-context report in the report window.
    void ReportBTNClick();

    // --- Entries from the other pages ----------------------------------------
    // Shows the page with the contexts of Word taken from list `list`
    // (Included or Leftover).
    void ShowKeyword(const std::string& Word, engine::KwicChoice list);
    // The word grid's selected word (its list follows the frequency table's
    // display: "All" lists it under Included when it is a keyword).
    void NotAva();
    // The crosstab grid's selected keyword.
    void KeyWordInContect1Click();
    // Shows the page with the contexts of Word: from the leftover words when
    // it is one of them, else as the user-defined word.
    void ShowLeftoverOrUserWord(const std::string& Word);

    // Fills `report` with the keyword-out-of-context report of the list shown.
    void WriteReport(ReportWindow& report);

    engine::KwicSearch& search() { return search_; }
    const KwicModel& model() const { return *model_; }
    // The window settings dialog (the program's, or one of the page's own).
    KwicWindow& windowSettings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Columns 0 and 2 and the variable columns fitted to their contents.
    void fitColumns();
    // The record's text of shown row `row`, from the row's own text field.
    std::string recordText(int row) const;

    MainWindow& form_;
    KwicModel* model_;
    engine::KwicSearch search_;
    std::unique_ptr<KwicWindow> ownWindow_;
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
