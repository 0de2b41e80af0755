#pragma once
// "Data Editing": the value of one variable of the current case, typed in an
// edit box or chosen among the variable's value labels, or the text of a
// string, memo or rich-text field in a text box. A plain text has a tool bar
// of files (open, save, print, print setup), zoom, undo, the clipboard and
// search; a rich text has a row of formatting tools, a row of the same
// commands but undo, and a ruler for the indents. The dialog lives for the
// whole run and reopens at the size it last had in the same mode; until the
// user sizes it, a text opens wide enough to show every tool.

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QImage;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTextEdit;
class QToolBar;
class QWidget;

namespace widgets {
class FindReplaceDialog;
}
namespace app {

class TextRuler;

class DataEditDialog : public QDialog {
    Q_OBJECT

public:
    explicit DataEditDialog(QWidget* parent = nullptr);
    ~DataEditDialog() override;

    // Value mode: `labels` (the value labels and an empty entry) shown as a
    // list when there are two or more, else the edit box.
    void prepareValue(const std::string& name, const std::string& value, const std::vector<std::string>& labels);
    // Text mode: a plain text, or rich text (RTF bytes) with its formatting bar.
    void prepareText(const std::string& name, const std::string& content, bool rich);

    bool textMode() const;
    bool listMode() const;
    // The value typed or the label chosen (value mode).
    std::string value() const;
    // The text (plain mode) or the RTF bytes (rich mode).
    std::string content() const;

    // The tool bar commands on the text.
    void OpenClick();
    void SaveClick();
    void PrintClick();
    void PrintSetupClick();
    void FindClick();
    void ReplaceClick();
    // Zoom in (steps > 0) or out: the plain text's font, the rich text's
    // scale; the text itself is untouched.
    void zoom(int steps);
    double richZoom() const { return richZoom_; }
    // The printer of the dialog's prints, kept with its page setup.
    QPrinter& printer();

    // The remembered sizes (kept for the whole run).
    static int ValueDialogWidth, ValueDialogHeight, TextDialogWidth, TextDialogHeight;
    // The user has sized the dialog in text mode (until then a text opens wide enough for its tool bars).
    static bool TextSizeChosen;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormActivate();
    void addCommands(QToolBar& bar, bool withUndo);
    bool rich_ = false;
    std::unique_ptr<QPrinter> printer_;
    bool DialogSizing = false;
    double richZoom_ = 1.0;
    std::unique_ptr<QImage> zoomDevice_; // lays the rich text out at the zoomed resolution

    QLabel* valueLabel = nullptr;
    QLineEdit* valueEdit = nullptr;
    QComboBox* EditList = nullptr;
    QWidget* dbMemoPanel = nullptr;
    QToolBar* dbToolbar = nullptr;    // rich text: formatting
    QToolBar* dbCommandBar = nullptr; // rich text: commands
    TextRuler* dbRuler = nullptr;
    QToolBar* dbToolBar2 = nullptr; // plain text
    QTextEdit* dbMemo = nullptr;
    widgets::FindReplaceDialog* FindDialog = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* OkBtn = nullptr;
};

} // namespace app
