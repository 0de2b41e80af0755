/*
 * Builds the formatting tools of a rich text edit on a tool bar, and reads, writes and replaces
 * its documents. RichTextTools adds style toggles, colour pickers, alignment buttons and font name
 * and size boxes; each merges a format into the edit at the caret. sync then sets the buttons and
 * boxes from the caret's format, with their signals blocked so nothing is written back. Boxes go
 * onto the bar through ToolControlAction, which gives an overflow menu a linked copy of the box.
 * The free functions load a file as RTF or decoded text, swap a document's content, and save it as
 * RTF or as Windows-1252 plain text.
 */
#include "app/editor/RichTextTools.h"

#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QAction>
#include <QColorDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace app {

namespace {

struct StyleInfo {
    const char* text;
    const char* hint;
};

// The short caption goes on the button and the hint becomes the action's text and tooltip.
StyleInfo info(RichTextTools::Style style)
{
    switch (style) {
    case RichTextTools::Style::Bold: return {"B", "Bold"};
    case RichTextTools::Style::Italic: return {"I", "Italic"};
    case RichTextTools::Style::Underline: return {"U", "Underline"};
    case RichTextTools::Style::Strike: return {"S", "Strike-out"};
    case RichTextTools::Style::Superscript: return {"x\u00b2", "Superscript"};
    case RichTextTools::Style::Subscript: return {"x\u2082", "Subscript"};
    }
    return {"", ""};
}

bool hasStyle(const QTextCharFormat& f, RichTextTools::Style style)
{
    switch (style) {
    // Any weight at or above QFont::Bold counts as bold, so a heavier weight also checks the
    // button.
    case RichTextTools::Style::Bold: return f.fontWeight() >= QFont::Bold;
    case RichTextTools::Style::Italic: return f.fontItalic();
    case RichTextTools::Style::Underline: return f.fontUnderline();
    case RichTextTools::Style::Strike: return f.fontStrikeOut();
    case RichTextTools::Style::Superscript: return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    case RichTextTools::Style::Subscript: return f.verticalAlignment() == QTextCharFormat::AlignSubScript;
    }
    return false;
}

QTextCharFormat styleFormat(RichTextTools::Style style, bool on)
{
    // A fresh format holds only the one property, so merging it leaves the rest of the caret's
    // format alone. Turning superscript off sets normal alignment, which also ends a subscript.
    QTextCharFormat f;
    switch (style) {
    case RichTextTools::Style::Bold: f.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case RichTextTools::Style::Italic: f.setFontItalic(on); break;
    case RichTextTools::Style::Underline: f.setFontUnderline(on); break;
    case RichTextTools::Style::Strike: f.setFontStrikeOut(on); break;
    case RichTextTools::Style::Superscript:
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        break;
    case RichTextTools::Style::Subscript:
        f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        break;
    }
    return f;
}

// A box of a tool bar: the bar shows the box itself; an overflow menu gets a
// copy of its control, tied to it both ways.
class ToolControlAction : public QWidgetAction {
public:
    // shown is the box the bar itself displays, and control is the one a menu copy is tied to; the
    // callers below pass the same widget for both.
    ToolControlAction(QToolBar& bar, QWidget* shown, QWidget* control, const QString& caption)
        : QWidgetAction(&bar), bar_(bar), shown_(shown), control_(control)
    {
        setText(caption);
        // Run as a command (a shortcut, a walk over the commands), the box takes the focus.
        connect(this, &QAction::triggered, control, [control] {
            // The focus moves only to a visible box.
            if (control->isVisible()) control->setFocus(Qt::ShortcutFocusReason);
        });
    }

protected:
    QWidget* createWidget(QWidget* parent) override
    {
        // Qt asks for a widget for each container the action is in. The bar gets the given box the
        // first time; a later request from the bar gets nullptr.
        if (parent == &bar_ && shown_) {
            QWidget* shown = shown_;
            shown_ = nullptr; // the bar's own box is handed out once
            return shown;
        }
        // Only menus get a copy; any other container gets no widget.
        if (!qobject_cast<QMenu*>(parent)) return nullptr;
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(6, 2, 6, 2);
        auto* label = new QLabel(text(), box);
        row->addWidget(label);
        QWidget* copy = copyOfControl(box);
        // A control of a kind copyOfControl does not handle gives the menu no widget, and the box
        // built for it is deleted.
        if (!copy) {
            delete box;
            return nullptr;
        }
        label->setBuddy(copy);
        row->addWidget(copy, 1);
        return box;
    }

private:
    QWidget* copyOfControl(QWidget* parent) const
    {
        // QFontComboBox is tested before QComboBox because it is one, and it needs its font rather
        // than its index copied.
        if (auto* fonts = qobject_cast<QFontComboBox*>(control_)) {
            auto* copy = new QFontComboBox(parent);
            copy->setCurrentFont(fonts->currentFont());
            // The copy passes the user's choice to the original and follows the original with its
            // signals blocked, so a change it receives is not sent back.
            connect(copy, &QFontComboBox::currentFontChanged, fonts, &QFontComboBox::setCurrentFont);
            connect(fonts, &QFontComboBox::currentFontChanged, copy, [copy](const QFont& font) {
                const QSignalBlocker quiet(copy);
                copy->setCurrentFont(font);
            });
            return copy;
        }
        if (auto* combo = qobject_cast<QComboBox*>(control_)) {
            auto* copy = new QComboBox(parent);
            // Sharing the model keeps the items identical. activated fires only on a user's
            // choice, so index changes made in code on the copy are not passed on.
            copy->setModel(combo->model());
            copy->setMinimumContentsLength(combo->minimumContentsLength());
            copy->setCurrentIndex(combo->currentIndex());
            connect(copy, &QComboBox::activated, combo, &QComboBox::setCurrentIndex);
            connect(combo, &QComboBox::currentIndexChanged, copy, [copy](int index) {
                const QSignalBlocker quiet(copy);
                copy->setCurrentIndex(index);
            });
            return copy;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(control_)) {
            auto* copy = new QSpinBox(parent);
            copy->setRange(spin->minimum(), spin->maximum());
            copy->setValue(spin->value());
            connect(copy, &QSpinBox::valueChanged, spin, &QSpinBox::setValue);
            connect(spin, &QSpinBox::valueChanged, copy, [copy](int value) {
                const QSignalBlocker quiet(copy);
                copy->setValue(value);
            });
            return copy;
        }
        return nullptr;
    }

    QToolBar& bar_;
    QWidget* shown_;
    QWidget* control_;
};

} // namespace

QAction* addToolAction(QToolBar& bar, const char* name, const QString& text, const QString& hint)
{
    // The button shows the short caption; the overflow menu, which has no hints, the hint.
    auto* action = new QAction(hint, &bar);
    action->setIconText(text);
    action->setObjectName(name);
    action->setToolTip(hint);
    bar.addAction(action);
    // The button the bar made gets the same object name, so it can be found by name, and the flat
    // look.
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action))) {
        button->setObjectName(name);
        button->setAutoRaise(true);
    }
    return action;
}

QAction* addToolControl(QToolBar& bar, QWidget* shown, QWidget* control, const QString& caption)
{
    auto* action = new ToolControlAction(bar, shown, control, caption);
    // The action takes the control's object name.
    action->setObjectName(control->objectName());
    bar.addAction(action);
    return action;
}

// Parented to the bar, so it is deleted with it. The controls follow every caret move and every
// format change.
RichTextTools::RichTextTools(QToolBar& bar, QTextEdit& edit) : QObject(&bar), bar_(bar), edit_(edit)
{
    connect(&edit_, &QTextEdit::currentCharFormatChanged, this, [this] { sync(); });
    connect(&edit_, &QTextEdit::cursorPositionChanged, this, [this] { sync(); });
}

QFontComboBox* RichTextTools::addFontName(const char* name)
{
    fontName_ = new QFontComboBox(&bar_);
    fontName_->setObjectName(name);
    fontName_->setToolTip("Font name");
    addToolControl(bar_, fontName_, fontName_, "Font name:");
    // The family is merged into the selection, or into the format at the caret when nothing is
    // selected, and the focus goes back to the text.
    connect(fontName_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{font.family()});
        edit_.mergeCurrentCharFormat(f);
        edit_.setFocus();
    });
    return fontName_;
}

QSpinBox* RichTextTools::addFontSize(const char* name)
{
    fontSize_ = new QSpinBox(&bar_);
    fontSize_->setObjectName(name);
    fontSize_->setToolTip("Font size");
    // 4 to 96 points; 10 until sync reads the caret's size.
    fontSize_->setRange(4, 96);
    fontSize_->setValue(10);
    addToolControl(bar_, fontSize_, fontSize_, "Font size:");
    connect(fontSize_, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        edit_.mergeCurrentCharFormat(f);
    });
    return fontSize_;
}

QAction* RichTextTools::addStyle(Style style, const char* name)
{
    const StyleInfo i = info(style);
    QAction* a = addToolAction(bar_, name, QString::fromUtf8(i.text), i.hint);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, style](bool on) {
        edit_.mergeCurrentCharFormat(styleFormat(style, on));
        sync(); // superscript and subscript exclude each other
    });
    styles_.emplace_back(style, a);
    return a;
}

QAction* RichTextTools::addColour(Colour colour, const char* name)
{
    // Any colour kind other than Text or Background is the paragraph colour.
    const char* hint = colour == Colour::Text         ? "Font colour"
                       : colour == Colour::Background ? "Background colour"
                                                      : "Paragraph colour";
    const char* text = colour == Colour::Text ? "A" : colour == Colour::Background ? "Back" : "\u00b6";
    QAction* a = addToolAction(bar_, name, QString::fromUtf8(text), hint);
    connect(a, &QAction::triggered, this, [this, colour, hint] {
        QTextCursor cursor = edit_.textCursor();
        const QColor now = colour == Colour::Text         ? edit_.textColor()
                           : colour == Colour::Background ? edit_.textBackgroundColor()
                                                          : cursor.blockFormat().background().color();
        // The dialog starts at the colour now in use, or at white when that colour is invalid.
        QColorDialog dialog(now.isValid() ? now : QColor(Qt::white), edit_.window());
        dialog.setWindowTitle(hint);
        // Cancelling changes nothing.
        if (platform::prompter().runModal(dialog) != QDialog::Accepted) return;
        const QColor chosen = dialog.currentColor();
        // A paragraph colour goes to the block format of the caret's paragraphs, not to
        // characters.
        if (colour == Colour::Paragraph) {
            QTextBlockFormat f;
            f.setBackground(chosen);
            cursor.mergeBlockFormat(f);
            return;
        }
        QTextCharFormat f;
        if (colour == Colour::Text) f.setForeground(chosen);
        else f.setBackground(chosen);
        edit_.mergeCurrentCharFormat(f);
    });
    return a;
}

QAction* RichTextTools::addAlignment(Qt::Alignment alignment, const char* name)
{
    // Any alignment other than left, right or justify is captioned as centre.
    const char* text = alignment == Qt::AlignLeft      ? "Left"
                       : alignment == Qt::AlignRight   ? "Right"
                       : alignment == Qt::AlignJustify ? "Justify"
                                                       : "Centre";
    const char* hint = alignment == Qt::AlignLeft      ? "Align left"
                       : alignment == Qt::AlignRight   ? "Align right"
                       : alignment == Qt::AlignJustify ? "Justify"
                                                       : "Centre";
    QAction* a = addToolAction(bar_, name, text, hint);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, alignment] {
        edit_.setAlignment(alignment);
        sync();
    });
    alignments_.emplace_back(alignment, a);
    return a;
}

void RichTextTools::sync()
{
    const QTextCharFormat f = edit_.currentCharFormat();
    for (const auto& [style, action] : styles_) {
        const QSignalBlocker quiet(action);
        action->setChecked(hasStyle(f, style));
    }
    // Only the horizontal bits are compared; a vertical flag would otherwise leave every button
    // unchecked.
    const Qt::Alignment a = edit_.alignment() & Qt::AlignHorizontal_Mask;
    for (const auto& [alignment, action] : alignments_) {
        const QSignalBlocker quiet(action);
        // Leading alignment also checks the Left button.
        action->setChecked(alignment == Qt::AlignLeft ? (a == Qt::AlignLeft || a == Qt::AlignLeading) : a == alignment);
    }
    // A point size of 0 means the format sets none, and the box keeps its value.
    if (fontSize_ && f.fontPointSize() > 0) {
        const QSignalBlocker quiet(fontSize_);
        fontSize_->setValue(static_cast<int>(std::lround(f.fontPointSize())));
    }
    if (fontName_) {
        // The first family named sets the font box; with none named, the box stays as it is.
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty()) {
            const QSignalBlocker quiet(fontName_);
            fontName_->setCurrentFont(QFont(families.front()));
        }
    }
}

// ---------------------------------------------------------------- document files

std::string ansiDocumentBytes(QString text)
{
    text.replace('\n', "\r\n");
    const std::string utf8 = text.toStdString();
    // Characters with no Windows-1252 code become NUL. A NUL that the UTF-8 text did not have
    // means something could not be mapped, and then the UTF-8 bytes are kept whole. For example,
    // "café" is saved as four single bytes, but a text with "λ" stays UTF-8.
    std::string bytes = platform::text::utf8ToCp1252(utf8, '\0');
    if (bytes.find('\0') != std::string::npos && utf8.find('\0') == std::string::npos) bytes = utf8;
    return bytes;
}

std::unique_ptr<QTextDocument> readDocument(const std::filesystem::path& file)
{
    // The whole file is read in binary, so RTF bytes and line ends reach the reader unchanged.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    if (in) out << in.rdbuf();
    if (!in || in.bad()) {
        platform::prompter().error("The file " + file.string() + " could not be read.");
        return nullptr;
    }
    const std::string bytes = out.str();
    auto document = std::make_unique<QTextDocument>();
    // RTF bytes go to the reader as they are; any other file is decoded to text first and given to
    // the same reader.
    platform::rtf::readRtfInto(platform::rtf::looksLikeRtf(bytes) ? bytes : platform::text::decodeText(bytes),
                               *document);
    return document;
}

void replaceContent(QTextDocument& target, const QTextDocument& source, bool rich)
{
    QTextCursor cursor(&target);
    // The whole target is selected and overwritten: rich mode keeps the source's formatting, plain
    // mode takes only its text.
    cursor.select(QTextCursor::Document);
    if (rich) cursor.insertFragment(QTextDocumentFragment(&source));
    else cursor.insertText(source.toPlainText());
}

bool saveDocument(const QTextDocument& document, const std::filesystem::path& file, bool rich)
{
    // The extension is compared in lower case, so "notes.TXT" is saved as plain text even from a
    // rich document.
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    const std::string bytes =
        rich && ext != ".txt" ? platform::rtf::writeRtf(document) : ansiDocumentBytes(document.toPlainText());
    // Written through writeFileAtomic; a failure is shown to the user and returned as false.
    const auto written = platform::files::writeFileAtomic(file, bytes);
    if (!written.ok) platform::prompter().error(written.error);
    return written.ok;
}

} // namespace app
