#pragma once
// The "Text Editor": the text fields of the data table case by case, the
// dictionary words marked in the text, the variables of the case in a grid.
// Edits go straight into the table: a case's text is stored and posted
// before the editor moves to another case or closes; a failed post is
// reported and the editor stays where it is, so no edit is lost in silence.
// Search and replace run across the cases; the popup menu sends the word
// under the caret to the dictionary, to the exclusion list or to the KWIC
// page (the editor then closes with Outcome::ShowInKwic).

#include "engine/Options.h"
#include "engine/Settings.h"
#include "engine/Tokenizer.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QTabWidget;
class QTextEdit;
class QToolBar;
class QToolButton;
class QWidget;
class TLemmatizer;
class TN_StringList;

namespace engine {
class VariableInfos;
}
namespace platform {
class DbfTable;
class Speller;
} // namespace platform

namespace widgets {
class FindReplaceDialog;
}
namespace app {

class DataEditDialog;
class KeywordHighlighter;

// What the editor works on, given by the window that opens it.
struct FieldEditorContext {
    platform::DbfTable* table = nullptr;
    std::vector<std::string> textFields;     // the text fields named on the command line
    std::vector<std::string> crossVariables; // the crosstab variables named on the command line
    const engine::VariableInfos* infos = nullptr;
    TN_StringList* DictionaryEntries = nullptr;
    TN_StringList* KeywordList = nullptr;
    engine::Settings* settings = nullptr; // options (ShowRecordText, RecordWindow, UseCustomColors), colours
    engine::TokenizerOptions words;
    const TLemmatizer* lemmatizer = nullptr; // stemming on
    std::string KeywordFilterText;
    std::string kwicKeyword; // the keyword of the KWIC list shown, when it lists keywords
    bool lockInclusion = false;
    bool lockExclusion = false;
    std::function<void()> markRecountNeeded;
    // The popup's word commands; true when the lists changed.
    std::function<bool(const std::string& word)> addToDictionary;
    std::function<bool(const std::string& word)> addToExclusion;
    // "&Key-Word-In-Context": the main window takes the word as its user word.
    std::function<void(const std::string& word)> requestKwic;
    // The program's data editing form, when it has one; else the editor makes its own.
    DataEditDialog* dataEdit = nullptr;
};

class FieldEditor : public QDialog {
    Q_OBJECT

public:
    // How the user left the editor: closed it, or asked for the contexts of
    // the word at the caret.
    enum class Outcome { Closed, ShowInKwic };

    // Where the editor opens: the text field of that name (the first when
    // none has it) and, when opened from a KWIC row, the row's keyword and the
    // text after it.
    struct Start {
        std::string field;
        std::string word;
        std::string context;
    };

    FieldEditor(FieldEditorContext context, QWidget* parent = nullptr);
    ~FieldEditor() override;

    // Opens the editor modally at `start`.
    static Outcome edit(FieldEditorContext context, const Start& start, QWidget* parent);
    // Shows the text field of that name (the first when none has it), before the editor shows.
    void chooseField(const std::string& name);

    // Filled by the caller when opened from a KWIC row: the row's keyword and
    // the text after it.
    std::string StartWord;
    std::string StartContext;

    // --- Handlers ---------------------------------------------------------
    void FormShow();
    void SearchFirst();
    void VarNamesChange();
    void CategoryBoxChange();
    void ShowRecordClick();
    void ShowRecordHeader();
    // Navigation: the case's text is stored and posted first; false (and no
    // move) when that failed.
    bool first();
    bool prior();
    bool next();
    bool last();
    void OKBtnClick();
    // Closing otherwise (Esc, the close box): the case is saved first; when
    // that fails the window stays open.
    void reject() override;
    void ColorBtnClick();
    void DataGridDblClick(int row);
    // Highlights the visible memo again (after a dictionary or colour change).
    void HighLightWords();
    // The word under the caret (selecting it), the selection when longer than one character.
    QString WordAtCaret();
    void ToDictionaryClick();
    void ToExclusionClick();
    void KwicClick();
    void BracesClick();
    void BracketsClick();
    void HyphensClick();
    // Search and replace with the find dialog's choices.
    void FindNext();
    void ReplaceOne();
    void ReplaceAll();
    void saveTextClick();       // save as plain text
    void LoadButtonClick();     // import a document
    void exportRichTextClick(); // export the rich text
    void PrintClick();
    // "Spell check current document" and "Spell check this variable for all cases".
    void SpellDocumentClick();
    void SpellVariableClick();
    // The spell check of the case shown, or of every case from the first;
    // "Finished" after a complete run.
    void CallSpeller(bool currentOnly);

    // Stores the case's text in the table and posts it; reports and returns
    // false when the table refused.
    bool commit();
    // The field shown (index in the table), -1 when none.
    int currentField() const { return field_; }
    bool richMode() const { return rich_; }
    QString memoText() const;
    void setSearch(const QString& find, const QString& replace, bool matchCase, bool wholeWord);
    int ReplaceCount = 0;

    static int EditorWidth, EditorHeight, EditorTop, EditorLeft;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHighlightPage();
    QWidget* buildEditPage();
    void fillCategoryBox(const std::string& keep);
    void loadRecord();
    bool moveCase(const std::function<void()>& step);
    bool onRecord() const;
    void layoutGrid();
    // Widens the window, as far as the screen allows, to show every tool.
    void fitToolBars();
    void showPopup(const QPoint& global);
    void replaceSelection(const QString& text);
    QString selectedText() const;
    void selectRange(qsizetype start, qsizetype length);
    void notFound();
    DataEditDialog& dataEdit();

    FieldEditorContext c_;
    engine::Tokenizer words_;
    int field_ = -1;
    bool rich_ = false;
    bool crlf_ = true; // the stored text separates lines with CR LF
    // The plain text loaded last, as read, until the start position is found in it.
    std::string loadedText_;
    bool startSearched_ = false;
    bool loading_ = false;
    bool shown_ = false;
    QAction* undoAction_ = nullptr;
    QAction* colorAction_ = nullptr;
    KeywordHighlighter* plainHighlighter_ = nullptr;
    KeywordHighlighter* richHighlighter_ = nullptr;
    std::unique_ptr<DataEditDialog> ownDataEdit_;
    std::unique_ptr<platform::Speller> speller_; // configured at the first spell check of this editor
    bool SpellStopped = false;

    // --- Controls -----------------------------------------------------------
    QLabel* fieldLabel = nullptr;
    QComboBox* VarNames = nullptr;
    QToolButton* NavFirst = nullptr;
    QToolButton* NavPrior = nullptr;
    QToolButton* NavNext = nullptr;
    QToolButton* NavLast = nullptr;
    QLabel* caseLabel = nullptr;
    QCheckBox* ShowRecord = nullptr;
    QToolButton* OKbtn = nullptr;
    QSplitter* HSplitter = nullptr;
    QTableWidget* DataGrid = nullptr;
    QTabWidget* Notebook1 = nullptr;
    QPlainTextEdit* Fmemo = nullptr;
    QTextEdit* FMemo2 = nullptr;
    QTextEdit* RichMemo = nullptr;
    QToolBar* PlainBar = nullptr;    // the commands on a plain text
    QToolBar* CategoryBar = nullptr; // the category marked, its colours
    QToolBar* WPToolBar1 = nullptr;  // the rich text's formatting
    QToolBar* RichBar = nullptr;     // the commands on a rich text
    QToolButton* UndoBtn = nullptr;
    QToolButton* listButton = nullptr; // "List"
    QToolButton* ColorBtn = nullptr;
    QComboBox* CategoryBox = nullptr;
    QMenu* wordMenu = nullptr;
    widgets::FindReplaceDialog* FindDialog = nullptr;
};

} // namespace app
