#pragma once
// The report window: a rich-text editor into which the keyword-in-context
// page writes its report through ClearText, AddText and AppendText. The user
// can edit the report, find and replace, print it (or print to PDF), copy it
// and save it as rich text, HTML, plain text or PDF, and open documents.

#include "platform/RtfWriter.h"

#include <QDialog>
#include <QTextCharFormat>
#include <QTextDocument>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QMenuBar;
class QPrinter;
class QTextEdit;
class QToolBar;
namespace widgets {
class FindReplaceDialog;
}

class ReportWindow : public QDialog {
    Q_OBJECT

public:
    explicit ReportWindow(QWidget* parent = nullptr);
    ~ReportWindow() override;

    // ---- what the keyword-in-context page writes through --------------------------
    // Empties the document: the current character attributes become Arial
    // 9 pt (the rest kept), the first paragraph gets a first-line indent of
    // 100 twips and the page margins become 720 twips.
    void ClearText();
    // Appends Text to the last paragraph in the current attributes changed by
    // Kind: 1 text colour 3 of the colour table, 2 unchanged, 3 bold only.
    void AppendText(const std::string& Text, int Kind);
    // Starts a justified paragraph indented by Value twips on the left and
    // Value twips more on its first line, holding Text (an empty document's
    // first paragraph is used for it).
    void AddText(const std::string& Text, int Value);

    // The document's colour table (entry 0 the automatic colour).
    static const std::vector<QColor>& ColourTable();
    // The current character attributes.
    const QTextCharFormat& CurrentAttributes() const { return current_; }
    // The page in twips.
    const platform::rtf::RtfPage& Page() const { return page_; }

    // ---- files, search ------------------------------------------------------------
    // By extension: ".rtf" (its text), ".htm"/".html", anything else as text.
    // A failure is reported; false then.
    bool LoadFromFile(const std::filesystem::path& file);
    // By extension: ".htm"/".html", ".txt", ".pdf", anything else as rich
    // text; written whole through a temporary file. A failure is reported.
    bool SaveToFile(const std::filesystem::path& file);
    const std::filesystem::path& FileName() const { return fileName_; }

    // Selects the next occurrence after the cursor, starting again at the top
    // when there is none below; false when the text holds none.
    bool FindNext(const QString& text, QTextDocument::FindFlags flags = {});
    // Replaces the selection when it is an occurrence, then selects the next
    // one; false when there is none left.
    bool ReplaceNext(const QString& text, const QString& with, QTextDocument::FindFlags flags = {});
    // Replaces every occurrence (one undo step); the number replaced.
    int ReplaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags = {});

    // ---- menu commands ------------------------------------------------------------
    void newReport();
    void openReport();
    void saveReport();
    void saveReportAs();
    void pageSetup();    // page setup
    void printerSetup(); // (hidden)
    void printReport();
    void closeReport();
    void cutText();
    void copyText();
    void pasteText();
    void eraseText();
    void selectAllText();
    // The find (and replace) dialog beside the window.
    void findText();
    void replaceText();
    widgets::FindReplaceDialog* findDialog();

private:
    void buildMenu();
    void buildToolBars();
    void applyPage();
    QPrinter& printer();

    QMenuBar* mainMenu = nullptr;
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* pageSetupAction = nullptr;
    QAction* printerSetupAction = nullptr;
    QAction* printAction = nullptr;
    QAction* closeAction = nullptr;
    QAction* cutAction = nullptr;
    QAction* copyAction = nullptr;
    QAction* pasteAction = nullptr;
    QAction* eraseAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* findAction = nullptr;
    QAction* replaceAction = nullptr;

    QFrame* toolBarPanel = nullptr;
    QToolBar* commandToolBar = nullptr;
    QToolBar* fontToolBar = nullptr;
    QWidget* centimetreRuler = nullptr;
    QTextEdit* RtfMemo = nullptr;

    QTextCharFormat current_;
    platform::rtf::RtfPage page_;
    std::filesystem::path fileName_;
    std::unique_ptr<QPrinter> printer_;
    widgets::FindReplaceDialog* findDialog_ = nullptr;
};
