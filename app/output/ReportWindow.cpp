/*
 * A rich-text report editor with a file menu, editing and find commands, page setup and printing.
 * The keyword-in-context page fills it through ClearText, AppendText and AddText. page_ holds the
 * page size and margins in twentieths of a point. applyPage() pushes page_ to the editor's wrap
 * width and, once the printer exists, to the printer's layout. Files load as RTF text, HTML or
 * plain text. They save as RTF, HTML, CRLF text or PDF, each through a temporary or atomic write,
 * and every failure is reported through the prompter.
 */
#include "app/output/ReportWindow.h"
#include "app/common/CommandIcons.h"
#include "app/common/Controls.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "app/common/Help.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "widgets/FindReplaceDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QMenuBar>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;
using platform::rtf::twipsToPixels;

namespace {

// The editor: drag-and-drop editing inside, but files dropped from outside
// are not taken.
class ReportEdit : public widgets::TextEdit {
public:
    using widgets::TextEdit::TextEdit;

protected:
    // A drop that carries URLs (files from outside) is refused here and again on insert, while
    // text dragged within the editor is still taken.
    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return !source->hasUrls() && widgets::TextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source->hasUrls()) widgets::TextEdit::insertFromMimeData(source);
    }
};

// A ruler in centimetres over the editor's text.
class CentimetreRuler : public QWidget {
public:
    CentimetreRuler(QTextEdit* editor, QWidget* parent) : QWidget(parent), editor_(editor)
    {
        setFixedHeight(20);
        // Scrolling the editor sideways moves the ruler's origin, so each scroll repaints it.
        connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        p.setPen(palette().text().color());
        QFont f = font();
        f.setPointSize(7);
        p.setFont(f);
        // Ticks every half centimetre. At 96 dpi, perCm is about 37.8, so ticks fall every 18.9
        // pixels and the one at half 2 is labelled "1".
        const double perCm = logicalDpiX() / 2.54;
        // The editor is a sibling, not an ancestor: map through the screen.
        const double origin = mapFromGlobal(editor_->viewport()->mapToGlobal(QPoint(0, 0))).x() +
                              editor_->document()->documentMargin() - editor_->horizontalScrollBar()->value();
        // The loop stops at the ruler's right edge. Ticks left of it (when scrolled) are skipped
        // but still counted, so labels keep their true centimetre.
        for (int half = 0; origin + half * perCm / 2 < width(); ++half) {
            const int x = static_cast<int>(origin + half * perCm / 2);
            if (x < 0) continue;
            if (half % 2 == 0) {
                p.drawLine(x, height() - 6, x, height());
                // Whole centimetres get the longer tick and a number; the zero mark is left
                // unlabelled.
                if (half > 0) p.drawText(x - 10, 0, 20, height() - 6, Qt::AlignCenter, QString::number(half / 2));
            } else {
                p.drawLine(x, height() - 3, x, height());
            }
        }
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    QTextEdit* editor_;
};

QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys = {})
{
    auto* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    // Only actions given a key sequence get a shortcut.
    if (!keys.isEmpty()) a->setShortcut(keys);
    return a;
}

// Keeps the dot and lowercases byte by byte, so "Report.RTF" gives ".rtf" and a file without an
// extension gives "".
std::string lowerExtension(const fs::path& file)
{
    std::string ext = file.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Lines of any line ends joined by "\n", as the editor takes plain text.
QString plainLines(const std::string& utf8)
{
    QStringList lines;
    for (const std::string& line : platform::text::splitLines(utf8)) lines << QString::fromStdString(line);
    return lines.join('\n');
}

} // namespace

ReportWindow::ReportWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("ReportDlg");
    setWindowTitle("Report");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setFont(QFont("Arial", 8));
    resize(737, 505);
    // Also keeps room for a page of text.
    setMinimumSize(400, 300); // the tool bars' overflow menus above a page of text

    RtfMemo = new ReportEdit(this);
    RtfMemo->setObjectName("RtfMemo");
    RtfMemo->setAcceptRichText(true);
    RtfMemo->setTabChangesFocus(false);
    // 720 twips is half an inch between tab stops.
    RtfMemo->setTabStopDistance(twipsToPixels(720));
    RtfMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RtfMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The wrap width comes from page_ in applyPage(), so lines break as they would on the page
    // rather than at the window edge.
    RtfMemo->setLineWrapMode(QTextEdit::FixedPixelWidth);
    RtfMemo->setAcceptDrops(true);
    const QFont base("Arial", 11);
    RtfMemo->document()->setDefaultFont(base);
    // current_ is the character format that AppendText and AddText start from.
    current_.setFontFamilies({base.family()});
    current_.setFontPointSize(base.pointSizeF());
    RtfMemo->setCurrentCharFormat(current_);

    centimetreRuler = new CentimetreRuler(RtfMemo, this);
    centimetreRuler->setObjectName("centimetreRuler");
    toolBarPanel = new QFrame(this);
    toolBarPanel->setObjectName("Panel1");
    toolBarPanel->setFixedHeight(53);

    buildMenu();
    buildToolBars();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(mainMenu);
    layout->addWidget(toolBarPanel);
    layout->addWidget(centimetreRuler);
    layout->addWidget(RtfMemo, 1);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { app::showHelp(app::help::ReportWindow); });
    // No printer exists yet, so this sets only the editor's wrap width.
    applyPage();
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::buildMenu()
{
    mainMenu = new QMenuBar(this);
    mainMenu->setObjectName("mainMenu");
    QMenu* file = mainMenu->addMenu("&File");
    newAction = menuItem(file, "New1", "&New", QKeySequence("Ctrl+N"));
    openAction = menuItem(file, "Open1", "&Open...", QKeySequence("Ctrl+O"));
    saveAction = menuItem(file, "Save1", "&Save", QKeySequence("Ctrl+S"));
    saveAsAction = menuItem(file, "Saveas1", "&Save as...");
    file->addSeparator();
    pageSetupAction = menuItem(file, "Print1", "Page setup...");
    printerSetupAction = menuItem(file, "Printersetup1", "Printer setup...");
    // Hidden in the menu, but the tool bar still offers it.
    printerSetupAction->setVisible(false);
    printAction = menuItem(file, "Print2", "&Print", QKeySequence("Ctrl+P"));
    file->addSeparator();
    closeAction = menuItem(file, "Close1", "&Close", QKeySequence("Ctrl+Q"));

    QMenu* edit = mainMenu->addMenu("&Edit");
    cutAction = menuItem(edit, "Cut1", "&Cut", QKeySequence("Ctrl+X"));
    copyAction = menuItem(edit, "Copy1", "C&opy", QKeySequence("Ctrl+C"));
    pasteAction = menuItem(edit, "Paste1", "&Paste", QKeySequence("Ctrl+V"));
    eraseAction = menuItem(edit, "Erase1", "&Erase", QKeySequence(Qt::Key_Delete));
    edit->addSeparator();
    selectAllAction = menuItem(edit, "Selectall1", "Select &All", QKeySequence("Ctrl+A"));

    QMenu* search = mainMenu->addMenu("&Search");
    findAction = menuItem(search, "Find1", "&Find...", QKeySequence("Ctrl+F"));
    replaceAction = menuItem(search, "Replace1", "&Replace...", QKeySequence("Ctrl+R"));

    const std::pair<QAction*, void (ReportWindow::*)()> handlers[] = {
        {newAction, &ReportWindow::newReport},
        {openAction, &ReportWindow::openReport},
        {saveAction, &ReportWindow::saveReport},
        {saveAsAction, &ReportWindow::saveReportAs},
        {pageSetupAction, &ReportWindow::pageSetup},
        {printerSetupAction, &ReportWindow::printerSetup},
        {printAction, &ReportWindow::printReport},
        {closeAction, &ReportWindow::closeReport},
        {cutAction, &ReportWindow::cutText},
        {copyAction, &ReportWindow::copyText},
        {pasteAction, &ReportWindow::pasteText},
        {eraseAction, &ReportWindow::eraseText},
        {selectAllAction, &ReportWindow::selectAllText},
        {findAction, &ReportWindow::findText},
        {replaceAction, &ReportWindow::replaceText},
    };
    // The menu items and tool bar buttons share these handlers, so each command behaves the same
    // from either place.
    for (const auto& [action, handler] : handlers) connect(action, &QAction::triggered, this, handler);
}

void ReportWindow::buildToolBars()
{
    auto* v = new QVBoxLayout(toolBarPanel);
    v->setContentsMargins(2, 1, 2, 1);
    v->setSpacing(0);

    commandToolBar = new QToolBar(toolBarPanel);
    commandToolBar->setObjectName("commandToolBar");
    commandToolBar->setIconSize(QSize(16, 16));
    const auto button = [this](const QIcon& icon, const char* hint, void (ReportWindow::*handler)()) {
        QAction* a = commandToolBar->addAction(icon, QString::fromUtf8(hint));
        a->setToolTip(QString::fromUtf8(hint));
        connect(a, &QAction::triggered, this, handler);
    };
    const auto standard = [this](QStyle::StandardPixmap icon) { return style()->standardIcon(icon); };
    button(standard(QStyle::SP_FileIcon), "New", &ReportWindow::newReport);
    button(standard(QStyle::SP_DialogOpenButton), "Open", &ReportWindow::openReport);
    button(standard(QStyle::SP_DialogSaveButton), "Save", &ReportWindow::saveReport);
    button(app::controls::printIcon(), "Print", &ReportWindow::printReport);
    button(standard(QStyle::SP_FileDialogDetailedView), "Printer setup", &ReportWindow::printerSetup);
    commandToolBar->addSeparator();
    button(app::controls::copyIcon(), "Copy", &ReportWindow::copyText);
    button(app::controls::cutIcon(), "Cut", &ReportWindow::cutText);
    button(app::controls::pasteIcon(), "Paste", &ReportWindow::pasteText);
    commandToolBar->addSeparator();
    button(app::controls::findIcon(), "Find", &ReportWindow::findText);
    button(standard(QStyle::SP_BrowserReload), "Replace", &ReportWindow::replaceText);

    fontToolBar = new QToolBar(toolBarPanel);
    fontToolBar->setObjectName("WPToolBar2");
    fontToolBar->addWidget(new QFontComboBox(fontToolBar));
    auto* sizes = new QComboBox(fontToolBar);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36}) sizes->addItem(QString::number(s));
    fontToolBar->addWidget(sizes);
    for (const char* name :
         {"Font colour", "Background colour", "Bold", "Italic", "Underline", "Left", "Right", "Justify", "Centre"})
        fontToolBar->addAction(QString::fromUtf8(name));
    // The font bar is shown but cannot be used.
    fontToolBar->setEnabled(false);

    v->addWidget(commandToolBar);
    v->addWidget(fontToolBar);
}

const std::vector<QColor>& ReportWindow::ColourTable()
{
    // The automatic colour, then the sixteen standard colours.
    static const std::vector<QColor> colours = {
        QColor(0, 0, 0),     QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),     QColor(128, 128, 0),
        QColor(0, 0, 128),   QColor(128, 0, 128),   QColor(0, 128, 128), QColor(128, 128, 128), QColor(192, 192, 192),
        QColor(255, 0, 0),   QColor(0, 255, 0),     QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255),
        QColor(0, 255, 255), QColor(255, 255, 255),
    };
    // Index 0 and index 1 are both black; AppendText's Kind 1 uses index 3, the green (0, 128, 0).
    return colours;
}

// ---- what the keyword-in-context page writes through -----------------------------------

void ReportWindow::ClearText()
{
    // Resets the character format to Arial 9 and gives the first paragraph a 100-twip first-line
    // indent. It also sets all four margins to 720 twips; the page width is kept.
    RtfMemo->clear();
    current_.setFontFamilies({QStringLiteral("Arial")});
    current_.setFontPointSize(9);
    QTextCursor c(RtfMemo->document());
    QTextBlockFormat first;
    first.setTextIndent(twipsToPixels(100));
    c.setBlockFormat(first);
    c.setBlockCharFormat(current_);
    RtfMemo->setCurrentCharFormat(current_);
    page_.left = page_.top = page_.right = page_.bottom = 720;
    // Re-derives the wrap width from the new margins, and updates the printer if one exists.
    applyPage();
}

void ReportWindow::AppendText(const std::string& Text, int Kind)
{
    QTextCharFormat f = current_;
    // Kind 1 adds green to the current format and Kind 3 makes it plain bold; any other Kind
    // writes in current_ unchanged. The text runs on in the last paragraph.
    if (Kind == 1) {
        f.setForeground(ColourTable()[3]);
    } else if (Kind == 3) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(false);
        f.setFontUnderline(false);
        f.setFontStrikeOut(false);
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    }
    QTextCursor c(RtfMemo->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromStdString(Text), f);
}

void ReportWindow::AddText(const std::string& Text, int Value)
{
    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignJustify);
    paragraph.setLeftMargin(twipsToPixels(Value));
    paragraph.setTextIndent(twipsToPixels(Value));
    QTextCursor c(RtfMemo->document());
    c.movePosition(QTextCursor::End);
    // In an empty document the existing first block is reformatted, so no blank paragraph is left
    // at the top.
    if (RtfMemo->document()->isEmpty()) {
        c.setBlockFormat(paragraph);
        c.setBlockCharFormat(current_);
    } else {
        c.insertBlock(paragraph, current_);
    }
    c.insertText(QString::fromStdString(Text), current_);
}

// ---- page and printer -----------------------------------------------------------------

QPrinter& ReportWindow::printer()
{
    // The printer is made on first use, and applyPage() is called straight away so it starts with
    // page_ rather than the printer's default layout.
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        applyPage();
    }
    return *printer_;
}

namespace {
QPageLayout pageLayout(const platform::rtf::RtfPage& page)
{
    // page_ values divided by 20 give points. A page wider than tall is landscape; a square page
    // counts as portrait.
    return QPageLayout(QPageSize(QSizeF(page.width / 20.0, page.height / 20.0), QPageSize::Point),
                       page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(page.left / 20.0, page.top / 20.0, page.right / 20.0, page.bottom / 20.0),
                       QPageLayout::Point);
}
} // namespace

void ReportWindow::applyPage()
{
    // For example, a page 12240 wide with 720 margins on each side leaves 10800 twips of line.
    RtfMemo->setLineWrapColumnOrWidth(static_cast<int>(twipsToPixels(page_.width - page_.left - page_.right)));
    if (printer_) printer_->setPageLayout(pageLayout(page_));
}

void ReportWindow::pageSetup()
{
    // The dialog edits the printer's own layout, which is then read back into page_.
    QPageSetupDialog dialog(&printer(), this);
    if (app::dialogResult(platform::prompter().runModal(dialog)) != app::DialogResult::Ok) return;
    const QPageLayout layout = printer().pageLayout();
    const QSizeF size = layout.fullRect(QPageLayout::Point).size();
    const QMarginsF m = layout.margins(QPageLayout::Point);
    // Points times 20 give twips, truncated toward zero; an A4 width of about 595.28 points
    // becomes 11905.
    page_ = {static_cast<int>(size.width() * 20), static_cast<int>(size.height() * 20),
             static_cast<int>(m.left() * 20),     static_cast<int>(m.top() * 20),
             static_cast<int>(m.right() * 20),    static_cast<int>(m.bottom() * 20)};
    applyPage();
}

void ReportWindow::printerSetup()
{
    QPrintDialog dialog(&printer(), this);
    platform::prompter().runModal(dialog);
}

void ReportWindow::printReport()
{
    QPrintDialog dialog(&printer(), this);
    if (app::dialogResult(platform::prompter().runModal(dialog)) != app::DialogResult::Ok) return;
    RtfMemo->document()->print(&printer());
}

// ---- files ----------------------------------------------------------------------------

bool ReportWindow::LoadFromFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof, so only a failure before the end (for example, a file that
    // cannot be opened) counts as an error.
    if (!in.good() && !in.eof()) {
        platform::prompter().error("Cannot open " + file.string());
        return false;
    }
    const std::string ext = lowerExtension(file);
    // RTF is picked by extension or by content. Only its text is kept, set as plain text.
    if (ext == ".rtf" || platform::rtf::looksLikeRtf(bytes)) {
        RtfMemo->setPlainText(plainLines(platform::rtf::readRtf(bytes).text));
    } else if (ext == ".htm" || ext == ".html") {
        RtfMemo->setHtml(QString::fromStdString(platform::text::decodeText(bytes)));
    } else {
        RtfMemo->setPlainText(plainLines(platform::text::decodeText(bytes)));
    }
    // The name is taken only after a successful read, so a failed open keeps the previous file as
    // the save target.
    fileName_ = file;
    return true;
}

bool ReportWindow::SaveToFile(const fs::path& file)
{
    const std::string ext = lowerExtension(file);
    platform::files::WriteResult result;
    if (ext == ".pdf") {
        // The PDF is printed to a sibling file and replaces the target only if it came out
        // non-empty.
        const fs::path temporary = platform::files::temporarySibling(file);
        {
            QPrinter pdf(QPrinter::HighResolution);
            pdf.setOutputFormat(QPrinter::PdfFormat);
            pdf.setOutputFileName(QString::fromStdString(temporary.string()));
            pdf.setPageLayout(pageLayout(page_));
            RtfMemo->document()->print(&pdf);
        }
        std::error_code ec;
        // file_size returns (uintmax_t)-1 on error, which is greater than zero, so the error code
        // must be checked as well.
        if (fs::file_size(temporary, ec) > 0 && !ec) {
            result = platform::files::commitReplace(temporary, file);
        } else {
            fs::remove(temporary, ec);
            result = {false, "The PDF file could not be made."};
        }
    } else {
        std::string bytes;
        // Anything other than HTML, TXT or PDF (".rtf" or an unknown extension) is written as RTF
        // with the page settings.
        if (ext == ".htm" || ext == ".html") bytes = RtfMemo->document()->toHtml().toStdString();
        else if (ext == ".txt")
            bytes = platform::text::joinLinesCrLf(platform::text::splitLines(RtfMemo->toPlainText().toStdString()));
        else bytes = platform::rtf::writeRtf(*RtfMemo->document(), page_);
        result = platform::files::writeFileAtomic(file, bytes);
    }
    if (!result.ok) {
        platform::prompter().error("Cannot save " + file.string() + "\r\n\r\n" + result.error);
        return false;
    }
    return true;
}

// ---- menu commands --------------------------------------------------------------------

void ReportWindow::newReport()
{
    ClearText();
    fileName_.clear();
}

void ReportWindow::openReport()
{
    // The dialog opens in the current file's folder. A cancelled or empty choice does nothing.
    const auto chosen = platform::prompter().openFile("Open", fileName_.parent_path().string(),
                                                      "Documents (*.rtf *.htm *.html *.txt);;All files (*)");
    if (chosen && !chosen->empty()) LoadFromFile(*chosen);
}

void ReportWindow::saveReport()
{
    // A report with no file yet goes through Save as.
    if (fileName_.empty()) saveReportAs();
    else SaveToFile(fileName_);
}

void ReportWindow::saveReportAs()
{
    const auto chosen = platform::prompter().saveFile(
        "Save as", fileName_.string(), "Rich text (*.rtf);;HTML (*.htm *.html);;Plain text (*.txt);;PDF (*.pdf)");
    if (!chosen || chosen->empty()) return;
    fs::path file = *chosen;
    // A name typed without an extension is saved as RTF, matching the branch SaveToFile takes for
    // it.
    if (!file.has_extension()) file += ".rtf";
    // A PDF is a copy: the document keeps its own file.
    if (SaveToFile(file) && lowerExtension(file) != ".pdf") fileName_ = file;
}

void ReportWindow::closeReport() { close(); }
void ReportWindow::cutText() { RtfMemo->cut(); }
void ReportWindow::copyText() { RtfMemo->copy(); }
void ReportWindow::pasteText() { RtfMemo->paste(); }
void ReportWindow::eraseText() { RtfMemo->textCursor().removeSelectedText(); }
void ReportWindow::selectAllText() { RtfMemo->selectAll(); }

bool ReportWindow::FindNext(const QString& text, QTextDocument::FindFlags flags)
{
    return widgets::findInEdit(*RtfMemo, text, flags);
}

bool ReportWindow::ReplaceNext(const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    return widgets::replaceInEdit(*RtfMemo, text, with, flags);
}

int ReportWindow::ReplaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    return widgets::replaceAllInEdit(*RtfMemo, text, with, flags);
}

widgets::FindReplaceDialog* ReportWindow::findDialog()
{
    // The find dialog is made once, as a child of this window tied to the editor, and reused by
    // both Find and Replace.
    if (findDialog_) return findDialog_;
    findDialog_ = new widgets::FindReplaceDialog(this);
    findDialog_->searchIn(*RtfMemo);
    return findDialog_;
}

// The dialog is opened with the words currently selected in the editor.
void ReportWindow::findText() { findDialog()->showFind(widgets::selectedWords(*RtfMemo)); }

void ReportWindow::replaceText() { findDialog()->showReplace(widgets::selectedWords(*RtfMemo)); }
