/*
 * Hosts two kinds of editor in one dialog: a value mode with a line edit or a combo of value
 * labels, and a text mode with a plain or rich text box, its tool bars and a ruler. prepareValue
 * or prepareText must run before the dialog is shown; they choose the mode by hiding the other
 * widgets. textMode and listMode read the mode back from which widgets are hidden, and value or
 * content give the result after OK. The dialog sizes are statics shared by every instance:
 * showEvent applies them through FormActivate, and resizeEvent records sizes the user makes, with
 * DialogSizing marking the dialog's own resizes.
 */
#include "app/editor/DataEditDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "app/editor/RichTextTools.h"
#include "app/editor/TextRuler.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "widgets/FindReplaceDialog.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace widgets;

namespace app {

// Sizes for the first opening in each mode; resizeEvent replaces them with the user's sizes for
// the rest of the run.
int DataEditDialog::ValueDialogWidth = 330;
int DataEditDialog::ValueDialogHeight = 200;
int DataEditDialog::TextDialogWidth = 500;
int DataEditDialog::TextDialogHeight = 400;
bool DataEditDialog::TextSizeChosen = false;

DataEditDialog::DataEditDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataEdit");
    setWindowTitle("Data Editing");
    auto* layout = new QVBoxLayout(this);
    valueLabel = new QLabel(this);
    valueLabel->setObjectName("valueLabel");
    layout->addWidget(valueLabel);
    valueEdit = new QLineEdit(this);
    valueEdit->setObjectName("valueEdit");
    layout->addWidget(valueEdit);
    EditList = new QComboBox(this);
    EditList->setObjectName("EditList");
    EditList->setMaxVisibleItems(30);
    layout->addWidget(EditList);

    dbMemoPanel = new QWidget(this);
    dbMemoPanel->setObjectName("dbMemoPanel");
    auto* memoLayout = new QVBoxLayout(dbMemoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    dbToolbar = new QToolBar(dbMemoPanel);
    dbToolbar->setObjectName("dbToolbar");
    dbCommandBar = new QToolBar(dbMemoPanel);
    dbCommandBar->setObjectName("dbCommandBar");
    dbToolBar2 = new QToolBar(dbMemoPanel);
    dbToolBar2->setObjectName("dbToolBar2");
    dbMemo = new TextEdit(dbMemoPanel);
    dbMemo->setObjectName("dbMemo");
    dbRuler = new TextRuler(*dbMemo, dbMemoPanel);
    dbRuler->setObjectName("dbRuler");
    using Tools = RichTextTools;
    // The formatting tools act on dbMemo and sit on dbToolbar, which prepareText shows only for
    // rich text.
    auto* tools = new Tools(*dbToolbar, *dbMemo);
    tools->addFontName("FontName");
    tools->addFontSize("FontSize");
    tools->addColour(Tools::Colour::Text, "FontColorBtn");
    tools->addColour(Tools::Colour::Paragraph, "ParaColorBtn");
    dbToolbar->addSeparator();
    tools->addStyle(Tools::Style::Bold, "BoldBtn");
    tools->addStyle(Tools::Style::Italic, "ItalicBtn");
    tools->addStyle(Tools::Style::Underline, "UnderlineBtn");
    dbToolbar->addSeparator();
    tools->addAlignment(Qt::AlignLeft, "LeftBtn");
    tools->addAlignment(Qt::AlignRight, "RightBtn");
    tools->addAlignment(Qt::AlignJustify, "JustifyBtn");
    tools->addAlignment(Qt::AlignHCenter, "CentreBtn");
    // The same command set goes on two bars: dbCommandBar, without undo, for rich text and
    // dbToolBar2, with undo, for plain text; prepareText shows one of them.
    addCommands(*dbCommandBar, false);
    addCommands(*dbToolBar2, true);
    FindDialog = new FindReplaceDialog(this);
    FindDialog->searchIn(*dbMemo);
    memoLayout->addWidget(dbToolbar);
    memoLayout->addWidget(dbCommandBar);
    memoLayout->addWidget(dbToolBar2);
    memoLayout->addWidget(dbRuler);
    memoLayout->addWidget(dbMemo, 1);
    layout->addWidget(dbMemoPanel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    OkBtn = new QPushButton("Ok", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    // Starts in value mode with no name and no labels, so the memo panel is hidden and textMode
    // stays false until prepareText runs.
    prepareValue({}, {}, {});
}

DataEditDialog::~DataEditDialog() = default;

void DataEditDialog::prepareValue(const std::string& name, const std::string& value,
                                  const std::vector<std::string>& labels)
{
    valueLabel->setText(QString::fromStdString(name) + ":");
    dbMemoPanel->hide();
    EditList->clear();
    for (const auto& l : labels) EditList->addItem(QString::fromStdString(l));
    // A list is used only with two or more labels. DataGridDblClick always appends an empty entry,
    // so a variable with one value label already gets a list. Example: labels {"Yes", "No", ""}
    // with value "No" selects index 1; a value that is not found selects the last entry.
    const bool list = EditList->count() > 1;
    EditList->setVisible(list);
    valueEdit->setVisible(!list);
    // The edit box is filled even in list mode; value() reads only the control that is shown.
    valueEdit->setText(QString::fromStdString(value));
    if (list) {
        const int at = EditList->findText(QString::fromStdString(value));
        EditList->setCurrentIndex(at >= 0 ? at : EditList->count() - 1);
    }
}

void DataEditDialog::prepareText(const std::string& name, const std::string& content, bool rich)
{
    valueLabel->setText(QString::fromStdString(name) + ":");
    rich_ = rich;
    valueEdit->hide();
    EditList->hide();
    dbMemoPanel->show();
    dbToolbar->setVisible(rich);
    dbCommandBar->setVisible(rich);
    dbRuler->setVisible(rich);
    dbToolBar2->setVisible(!rich);
    FindDialog->hide();
    // Rich content is parsed as RTF into the document and plain content is set as text; the undo
    // history is cleared afterwards so the first undo cannot bring back the previous field's text.
    if (rich) platform::rtf::readRtfInto(content, *dbMemo->document());
    else dbMemo->setPlainText(QString::fromStdString(content));
    dbMemo->setAcceptRichText(rich);
    dbMemo->document()->clearUndoRedoStacks();
}

void DataEditDialog::addCommands(QToolBar& bar, bool withUndo)
{
    const auto command = [&](const char* name, const QString& text, const QString& hint, auto handler) {
        connect(addToolAction(bar, name, text, hint), &QAction::triggered, this, handler);
    };
    command("OpenBtn", "Open", "Open a document", [this] { OpenClick(); });
    command("SaveBtn", "Save", "Save the text to a file", [this] { SaveClick(); });
    command("PrintBtn", "Print", "Print", [this] { PrintClick(); });
    command("PrintSetupBtn", "Setup", "Print setup", [this] { PrintSetupClick(); });
    command("ZoomInBtn", "+", "Zoom in", [this] { zoom(1); });
    command("ZoomOutBtn", "-", "Zoom out", [this] { zoom(-1); });
    bar.addSeparator();
    if (withUndo) command("UndoBtn", "Undo", "Undo", [this] { dbMemo->undo(); });
    command("CopyBtn", "Copy", "Copy", [this] { dbMemo->copy(); });
    command("CutBtn", "Cut", "Cut", [this] { dbMemo->cut(); });
    command("PasteBtn", "Paste", "Paste", [this] { dbMemo->paste(); });
    command("FindBtn", "Find", "Search for text", [this] { FindClick(); });
    command("ReplaceBtn", "Replace", "Search and replace", [this] { ReplaceClick(); });
}

void DataEditDialog::OpenClick()
{
    // The file filter follows the mode. A document that is read replaces the content; an empty
    // result leaves the text as it was.
    const auto file = platform::prompter().openFile(
        "Open", {}, rich_ ? "Rich text (*.rtf);;Text (*.txt);;All files (*)" : "ANSI document (*.txt);;All files (*)");
    if (!file) return;
    if (const auto document = readDocument(*file)) replaceContent(*dbMemo->document(), *document, rich_);
}

void DataEditDialog::SaveClick()
{
    const auto file = platform::prompter().saveFile(
        "Save as", {}, rich_ ? "Rich text (*.rtf);;ANSI document (*.txt)" : "ANSI document (*.txt)");
    if (!file) return;
    std::filesystem::path path(*file);
    // A name with no extension gets .rtf in rich mode and .TXT in plain mode; a name with any
    // other extension keeps it, and saveDocument writes according to rich_, not the extension.
    if (!path.has_extension()) path += rich_ ? ".rtf" : ".TXT";
    saveDocument(*dbMemo->document(), path, rich_);
}

QPrinter& DataEditDialog::printer()
{
    // Created on first use and then kept, so page setup choices carry over to later prints from
    // the same dialog.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void DataEditDialog::PrintClick()
{
    QPrintDialog dialog(&printer(), this);
    // The document is printed only when the print dialog is accepted.
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return;
    dbMemo->document()->print(&printer());
}

void DataEditDialog::PrintSetupClick()
{
    QPageSetupDialog dialog(&printer(), this);
    platform::prompter().runModal(dialog);
}

void DataEditDialog::zoom(int steps)
{
    // Plain text uses the editor's own font zoom by whole steps; the scaling below is used only in
    // rich mode.
    if (!rich_) {
        if (steps > 0) dbMemo->zoomIn(steps);
        else dbMemo->zoomOut(-steps);
        return;
    }
    // A rich text's sizes are its own: it is laid out as for a screen of a
    // higher (or lower) resolution instead, which scales every size alike.
    richZoom_ = std::clamp(richZoom_ * std::pow(1.1, steps), 0.25, 8.0);
    // Within 0.01 of 1 the scale snaps back to exactly 1 and the layout goes back to the editor's
    // own device, so repeated steps in and out do not drift.
    if (std::abs(richZoom_ - 1.0) < 0.01) {
        richZoom_ = 1.0;
        dbMemo->document()->documentLayout()->setPaintDevice(nullptr);
        zoomDevice_.reset();
    } else {
        if (!zoomDevice_) zoomDevice_ = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        // Dots per metre are the screen's dpi times the scale, divided by 0.0254 metres per inch;
        // at 96 dpi and a scale of 1.1 this gives lround(105.6 / 0.0254) = 4157.
        const auto dotsPerMetre = [this](int dpi) { return static_cast<int>(std::lround(dpi * richZoom_ / 0.0254)); };
        zoomDevice_->setDotsPerMeterX(dotsPerMetre(dbMemo->logicalDpiX()));
        zoomDevice_->setDotsPerMeterY(dotsPerMetre(dbMemo->logicalDpiY()));
        dbMemo->document()->documentLayout()->setPaintDevice(zoomDevice_.get());
    }
    // Every character is marked dirty, so the whole document is laid out again at the new
    // resolution before the viewport repaints.
    dbMemo->document()->markContentsDirty(0, dbMemo->document()->characterCount());
    dbMemo->viewport()->update();
}

void DataEditDialog::FindClick() { FindDialog->showFind(selectedWords(*dbMemo)); }
void DataEditDialog::ReplaceClick() { FindDialog->showReplace(selectedWords(*dbMemo)); }

// The mode is read with isHidden rather than isVisible, so it is correct before the dialog is
// shown.
bool DataEditDialog::textMode() const { return !dbMemoPanel->isHidden(); }
bool DataEditDialog::listMode() const { return !textMode() && !EditList->isHidden(); }

std::string DataEditDialog::value() const
{
    return (listMode() ? EditList->currentText() : valueEdit->text()).toStdString();
}

std::string DataEditDialog::content() const
{
    // In rich mode the document is written out as RTF bytes again; in plain mode the text is
    // returned as UTF-8.
    return rich_ ? platform::rtf::writeRtf(*dbMemo->document()) : dbMemo->toPlainText().toStdString();
}

void DataEditDialog::FormActivate()
{
    // DialogSizing tells resizeEvent that these resizes are the dialog's own and must not be
    // remembered as the user's size.
    DialogSizing = true;
    if (textMode()) {
        int width = TextDialogWidth;
        if (!TextSizeChosen) { // wide enough for the tool bars, as far as the screen allows
            // The layout is activated first so that sizeHint counts the visible tool bars. The
            // width is the larger of the stored width and that hint, capped at the screen's
            // available width.
            layout()->activate();
            width = std::max(width, sizeHint().width());
            if (const QScreen* s = screen()) width = std::min(width, s->availableGeometry().width());
        }
        resize(width, TextDialogHeight);
    } else {
        resize(ValueDialogWidth, ValueDialogHeight);
    }
    DialogSizing = false;
}

void DataEditDialog::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void DataEditDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resizes made while the dialog is hidden or during FormActivate are ignored. A user resize in
    // text mode also sets TextSizeChosen, and after that the tool bar width is no longer enforced.
    if (DialogSizing || !isVisible()) return;
    if (textMode()) {
        TextDialogWidth = width();
        TextDialogHeight = height();
        TextSizeChosen = true;
    } else {
        ValueDialogWidth = width();
        ValueDialogHeight = height();
    }
}

} // namespace app
