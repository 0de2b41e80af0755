#pragma once
// The formatting tools of a rich-text box, put on a tool bar: font name and
// size, text, background and paragraph colours, bold, italic, underline,
// strike-out, superscript, subscript and the paragraph alignments. A style
// applies to the selection (or to what is typed next); the buttons and boxes
// follow the format at the caret. Colours are chosen in a colour dialog run
// through the prompter.
//
// And the document files of the text boxes: a document read into a box as
// one undoable step, a box saved as rich text or as an ANSI text file.

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QFontComboBox;
class QSpinBox;
class QTextDocument;
class QTextEdit;
class QToolBar;
class QAction;
class QWidget;

namespace app {

class RichTextTools : public QObject {
    Q_OBJECT

public:
    RichTextTools(QToolBar& bar, QTextEdit& edit);

    enum class Style { Bold, Italic, Underline, Strike, Superscript, Subscript };
    enum class Colour { Text, Background, Paragraph };

    QFontComboBox* addFontName(const char* name);
    QSpinBox* addFontSize(const char* name);
    QAction* addStyle(Style style, const char* name);
    QAction* addColour(Colour colour, const char* name);
    QAction* addAlignment(Qt::Alignment alignment, const char* name);

    // Brings the controls to the format at the caret.
    void sync();

private:
    QToolBar& bar_;
    QTextEdit& edit_;
    QFontComboBox* fontName_ = nullptr;
    QSpinBox* fontSize_ = nullptr;
    std::vector<std::pair<Style, QAction*>> styles_;
    std::vector<std::pair<Qt::Alignment, QAction*>> alignments_;
};

// A command with its caption and hint, added to `bar` as an action: the bar
// shows it as a flat button with the caption while it has room, else its
// overflow menu holds it under the hint. The action and its button are both
// named `name`.
QAction* addToolAction(QToolBar& bar, const char* name, const QString& text, const QString& hint);

// A box of `bar` (`shown`, holding the control `control`, a combo box or a
// spin box): while the bar has no room for it, its overflow menu holds a copy
// of the control captioned `caption`, which shows and sets the same value.
QAction* addToolControl(QToolBar& bar, QWidget* shown, QWidget* control, const QString& caption);

// A text as an ANSI document: lines end with CR LF; in the Windows code page
// when every character has a place there, else as UTF-8 (nothing is lost).
std::string ansiDocumentBytes(QString text);

// A document file read: rich text with its formatting, any other file as
// text. nullptr (reported) when it cannot be read.
std::unique_ptr<QTextDocument> readDocument(const std::filesystem::path& file);

// Replaces the content of `target` by `source` in one undoable step: with its
// formatting when `rich`, else its plain text.
void replaceContent(QTextDocument& target, const QTextDocument& source, bool rich);

// Writes `document` whole to `file` (temporary file, then renamed): as rich
// text when `rich` and the name does not end in ".txt", else as an ANSI
// document. false (reported) when it could not be written.
bool saveDocument(const QTextDocument& document, const std::filesystem::path& file, bool rich);

} // namespace app
