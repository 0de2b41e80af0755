/*
 * Edits one text field of a table case by case, with highlighting of dictionary categories, search
 * and replace across cases, spelling, and a grid of every variable of the case. The field chosen
 * in VarNames sets field_ and rich_, which choose between the plain editor Fmemo and the rich
 * RichMemo with its read-only plain copy FMemo2. loadRecord fills the editors from the current
 * case, and commit writes back a modified text and posts the record. Navigation, field changes,
 * OK, closing, grid edits, searching into later cases and spelling all cases call commit first and
 * stay put when it fails. edit() builds and runs the dialog and reports whether it closed to show
 * a keyword in context.
 */
#include "app/editor/FieldEditor.h"
#include "widgets/PasteGuard.h"

#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/common/DialogResult.h"
#include "widgets/WaitCursor.h"

#include "app/editor/ColorCodesDialog.h"
#include "app/editor/DataEditDialog.h"
#include "app/editor/KeywordHighlighter.h"
#include "app/editor/RichTextTools.h"
#include "app/language/SpellCheckDialog.h"
#include "app/language/SpellerSetup.h"
#include "engine/TextHighlight.h"
#include "engine/VarInfo.h"
#include "foundation/WordList.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"
#include "platform/SafeFile.h"
#include "platform/Speller.h"
#include "session/FieldEditing.h"
#include "widgets/FindReplaceDialog.h"

#include <QAction>
#include <QApplication>
#include <QByteArrayView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <set>

using namespace session;
using namespace widgets;

namespace app {

// Zero means no size or place has been kept yet: the constructor then uses 640 by 400, and
// showEvent widens the window to fit the tool bars and centres it.
int FieldEditor::EditorWidth = 0;
int FieldEditor::EditorHeight = 0;
int FieldEditor::EditorTop = 0;
int FieldEditor::EditorLeft = 0;

namespace {

// Always the first entry of CategoryBox, at index 0; the constructor selects index 0 when custom
// colours are in use.
constexpr const char* kAllCategories = "<all categories>";

// The position in a plain-text editor of the end of `prefix` (valid UTF-8),
// a text it was set from: UTF-16 units, a line break written CR LF one.
int documentPosition(std::string_view prefix)
{
    std::size_t units = 0;
    for (const char c : prefix) {
        const auto b = static_cast<unsigned char>(c);
        // Counts one unit for each byte that is not a UTF-8 continuation byte, plus one more for a
        // four-byte lead byte, whose character needs a UTF-16 surrogate pair. Example: "a€😀" (1 +
        // 3 + 4 bytes) gives 1 + 1 + 2 = 4.
        units += ((b & 0xC0) != 0x80) + (b >= 0xF0);
    }
    // Each CR LF then loses one unit, because the editor holds the pair as a single break:
    // "ab\r\ncd" has 6 bytes and gives 5.
    for (std::size_t i = prefix.find("\r\n"); i != std::string_view::npos; i = prefix.find("\r\n", i + 2)) --units;
    return static_cast<int>(units);
}

// The modal result of "&Key-Word-In-Context" (besides DialogResult's).
constexpr int kShowInKwic = 3;

// A value of the data grid shows at most this many bytes of its text (more
// than its cell, at most 120 pixels high, can show), cut on a character and
// ended with an ellipsis: a long memo is not laid out whole to size its row.
constexpr std::size_t kGridValueBytes = 4000;

// A value within the limit is shown whole. A longer one is cut at 4000 bytes, stepping back over
// continuation bytes so that no character is split. Example: if byte 4000 is the second byte of a
// two-byte character, the cut moves to 3999, and 3999 bytes are shown with the ellipsis.
QString gridText(const std::string& value)
{
    if (value.size() <= kGridValueBytes) return QString::fromStdString(value);
    std::size_t cut = kGridValueBytes;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(cut)) + QChar(0x2026);
}

// The variable grid's values: the selected row's value drawn in white.
class GridValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the value column of a selected row changes: its highlighted-text colour is set to white
    // in every palette group, so the selection looks the same with or without focus.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() != 1 || !(option->state & QStyle::State_Selected)) return;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option->palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
};

// Where a tool bar button's menu opens: under the button, as a menu button's
// does; at the mouse pointer when the button is not shown.
QPoint underButton(const QWidget* button)
{
    return button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
}

} // namespace

// ---------------------------------------------------------------- creation

FieldEditor::FieldEditor(FieldEditorContext context, QWidget* parent)
    : QDialog(parent), c_(std::move(context)), words_(c_.words)
{
    setObjectName("FieldEditor");
    setWindowTitle("Text Editor");

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    fieldLabel = new QLabel("&Field:", this);
    VarNames = new QComboBox(this);
    VarNames->setObjectName("VarNames");
    fieldLabel->setBuddy(VarNames);
    // VarNames lists the context's text fields; edit then picks the starting field with
    // chooseField.
    for (const auto& f : c_.textFields) addName(*VarNames, QString::fromStdString(f));
    top->addWidget(fieldLabel);
    top->addWidget(VarNames);
    NavFirst = controls::tool(this, "NavFirst", "|<", "First case");
    NavPrior = controls::tool(this, "NavPrior", "<", "Prior case");
    NavNext = controls::tool(this, "NavNext", ">", "Next case");
    NavLast = controls::tool(this, "NavLast", ">|", "Last case");
    for (QToolButton* b : {NavFirst, NavPrior, NavNext, NavLast}) top->addWidget(b);
    caseLabel = new QLabel(this);
    caseLabel->setObjectName("Panel10");
    caseLabel->setMinimumWidth(90);
    caseLabel->setAlignment(Qt::AlignCenter);
    caseLabel->setFrameShape(QFrame::StyledPanel);
    top->addWidget(caseLabel);
    ShowRecord = new QCheckBox("Show all variables", this);
    ShowRecord->setObjectName("ShowRecord");
    top->addWidget(ShowRecord);
    top->addStretch();
    OKbtn = controls::tool(this, "OKbtn", "OK", "Close editor");
    OKbtn->setAutoRaise(false);
    top->addWidget(OKbtn);
    layout->addLayout(top);

    HSplitter = new QSplitter(Qt::Horizontal, this);
    HSplitter->setObjectName("HSplitter");
    HSplitter->setChildrenCollapsible(false);
    DataGrid = new QTableWidget(HSplitter);
    DataGrid->setObjectName("DataGrid");
    DataGrid->setToolTip("Press F2 or double-click on a cell to edit it");
    DataGrid->setColumnCount(2);
    DataGrid->horizontalHeader()->hide();
    DataGrid->verticalHeader()->hide();
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->setWordWrap(true);
    DataGrid->horizontalHeader()->setStretchLastSection(true);
    DataGrid->setMinimumWidth(100);
    // The grid's event filter turns F2 into the same edit as a double-click (see eventFilter).
    DataGrid->installEventFilter(this);
    DataGrid->setItemDelegateForColumn(1, new GridValueDelegate(DataGrid));
    Notebook1 = new QTabWidget(HSplitter);
    Notebook1->setObjectName("Notebook1");
    Notebook1->addTab(buildHighlightPage(), " Highlight ");
    Notebook1->addTab(buildEditPage(), "   Edit   ");
    HSplitter->addWidget(DataGrid);
    HSplitter->addWidget(Notebook1);
    HSplitter->setStretchFactor(1, 1);
    layout->addWidget(HSplitter, 1);

    wordMenu = new QMenu(this);
    wordMenu->setObjectName("PopupMenu1");
    wordMenu->addAction("To &Categorization dictionary...", this, &FieldEditor::ToDictionaryClick)
        ->setObjectName("ToDictionary");
    wordMenu->addAction("To &Exclusion list...", this, &FieldEditor::ToExclusionClick)->setObjectName("ToExclusion");
    wordMenu->addAction("&Key-Word-In-Context", this, &FieldEditor::KwicClick);
    wordMenu->addSeparator();
    wordMenu->addAction("Put within &Braces { }", this, &FieldEditor::BracesClick);
    wordMenu->addAction("Put within Brackets [ ]", this, &FieldEditor::BracketsClick);
    wordMenu->addAction("Join words with hyphens", this, &FieldEditor::HyphensClick);
    // The two list commands are enabled again each time the menu opens, from the context's lock
    // flags.
    connect(wordMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : wordMenu->actions()) {
            if (a->objectName() == "ToDictionary") a->setEnabled(!c_.lockInclusion);
            if (a->objectName() == "ToExclusion") a->setEnabled(!c_.lockExclusion);
        }
    });

    // The find dialog's buttons are routed into this editor's own search, which can go on into
    // later cases.
    FindDialog = new FindReplaceDialog(this);
    FindDialog->setObjectName("FindDialog");
    FindDialog->onFindNext = [this] { FindNext(); };
    FindDialog->onReplace = [this] { ReplaceOne(); };
    FindDialog->onReplaceAll = [this] { ReplaceAll(); };

    connect(NavFirst, &QToolButton::clicked, this, [this] { first(); });
    connect(NavPrior, &QToolButton::clicked, this, [this] { prior(); });
    connect(NavNext, &QToolButton::clicked, this, [this] { next(); });
    connect(NavLast, &QToolButton::clicked, this, [this] { last(); });
    connect(OKbtn, &QToolButton::clicked, this, &FieldEditor::OKBtnClick);
    connect(ShowRecord, &QCheckBox::toggled, this, [this] { ShowRecordClick(); });
    // VarNamesChange commits the current text before switching; when the commit fails, the combo
    // is put back on the old field.
    connect(VarNames, &QComboBox::currentIndexChanged, this, [this] { VarNamesChange(); });
    connect(CategoryBox, &QComboBox::currentIndexChanged, this, [this] { CategoryBoxChange(); });
    connect(DataGrid, &QTableWidget::cellDoubleClicked, this, [this](int row) { DataGridDblClick(row); });
    // Coming back to the first page of a rich field copies RichMemo's plain text into FMemo2, so
    // the highlighting shows edits made on the Edit page.
    connect(Notebook1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0 && rich_) FMemo2->setPlainText(RichMemo->toPlainText());
    });

    // FormCreate: the place and size of the last use.
    resize(EditorWidth < 1 ? 640 : EditorWidth, EditorHeight < 1 ? 400 : EditorHeight);
    if (EditorTop > 0 && EditorLeft > 0) move(EditorLeft, EditorTop);
    // CategoryBox is filled and its first choice made with signals blocked, so HighLightWords does
    // not run before a field is loaded.
    fillCategoryBox({});
    {
        const QSignalBlocker quiet(CategoryBox);
        int at = -1;
        if (!c_.kwicKeyword.empty())
            at = CategoryBox->findText(QString::fromStdString(c_.kwicKeyword), Qt::MatchExactly);
        // The first category is the context's keyword when it is found, otherwise the first real
        // category, and always "all categories" when custom colours are on. Example: with custom
        // colours off, no keyword and three categories, index 1 is chosen; a box holding only the
        // first entry ends at index 0.
        if (at < 0 && CategoryBox->count() > 1) at = 1;
        if (c_.settings && c_.settings->options().UseCustomColors) at = 0;
        CategoryBox->setCurrentIndex(std::max(at, 0));
    }
}

FieldEditor::~FieldEditor() = default;

FieldEditor::Outcome FieldEditor::edit(FieldEditorContext context, const Start& start, QWidget* parent)
{
    // The editor is a local object, so its state ends with the call and only the static geometry
    // survives. The start word and context are set before the dialog is shown so that its first
    // show can search for them.
    FieldEditor editor(std::move(context), parent);
    editor.StartWord = start.word;
    editor.StartContext = start.context;
    editor.chooseField(start.field);
    return platform::prompter().runModal(editor) == kShowInKwic ? Outcome::ShowInKwic : Outcome::Closed;
}

void FieldEditor::chooseField(const std::string& name)
{
    const QSignalBlocker quiet(VarNames);
    // The field name is matched ignoring case, and an unknown name falls back to the first field.
    // Signals are blocked, so the field is loaded later by FormShow rather than here.
    const int at = VarNames->findText(QString::fromStdString(name), Qt::MatchFixedString);
    VarNames->setCurrentIndex(at >= 0 ? at : 0);
}

QWidget* FieldEditor::buildHighlightPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    // The commands on the plain text; a rich-text field is edited on its own page.
    PlainBar = new QToolBar(page);
    PlainBar->setObjectName("PlainBar");
    auto on = [this](const char* name, const QString& text, const QString& hint, auto handler) {
        QAction* a = addToolAction(*PlainBar, name, text, hint);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Builds a handler that calls the same command on whichever editor is active when it runs,
    // given member pointers for both editor types.
    auto memoCommand = [this](auto plain, auto rich) {
        return [this, plain, rich] {
            if (rich_) (RichMemo->*rich)();
            else (Fmemo->*plain)();
        };
    };
    on("CutBtn", "Cut", "Cut", memoCommand(&QPlainTextEdit::cut, &QTextEdit::cut));
    on("CopyBtn", "Copy", "Copy", memoCommand(&QPlainTextEdit::copy, &QTextEdit::copy));
    on("PasteBtn", "Paste", "Paste", memoCommand(&QPlainTextEdit::paste, &QTextEdit::paste));
    on("ReplaceBtn", "Replace", "Search and replace text", [this] {
        ReplaceCount = 0;
        FindDialog->showReplace(selectedText());
    });
    on("SpellVariableBtn", "Spell all", "Spell check this variable for all cases", &FieldEditor::SpellVariableClick);
    on("SpellDocumentBtn", "Spell", "Spell check current document", &FieldEditor::SpellDocumentClick);
    // Named apart from the main window's "Button2", a command of its own.
    QAction* list = on("ListBtn", "List", "Add to / remove from a list", [this] {
        WordAtCaret();
        showPopup(underButton(listButton));
    });
    // The button that shows the List action is kept so that the word menu can open under it.
    listButton = qobject_cast<QToolButton*>(PlainBar->widgetForAction(list));
    undoAction_ = on("UndoBtn", "Undo", "Undo last change", memoCommand(&QPlainTextEdit::undo, &QTextEdit::undo));
    // Undo starts disabled and then follows Fmemo's undoAvailable signal; when rich_ is set, the
    // action undoes in RichMemo instead.
    undoAction_->setEnabled(false);
    UndoBtn = qobject_cast<QToolButton*>(PlainBar->widgetForAction(undoAction_));
    on("SpeedButton18", "Save", "Save as plain text", &FieldEditor::saveTextClick);
    on("LoadButton", "Import", "Import a document", &FieldEditor::LoadButtonClick);
    on("FindBtn", "Find", "Search for text", [this] { FindDialog->showFind(selectedText()); });
    on("PrintBtn", "Print", "Print", &FieldEditor::PrintClick);
    v->addWidget(PlainBar);

    // The category marked in the text, shown on both kinds of field.
    CategoryBar = new QToolBar(page);
    CategoryBar->setObjectName("CategoryBar");
    auto* label = new QLabel("&Category:", CategoryBar);
    CategoryBar->addWidget(label);
    colorAction_ = addToolAction(*CategoryBar, "ColorBtn", "Colors", "Color codes");
    connect(colorAction_, &QAction::triggered, this, &FieldEditor::ColorBtnClick);
    ColorBtn = qobject_cast<QToolButton*>(CategoryBar->widgetForAction(colorAction_));
    CategoryBox = new QComboBox(CategoryBar);
    CategoryBox->setObjectName("CategoryBox");
    CategoryBox->setMinimumContentsLength(14);
    label->setBuddy(CategoryBox);
    addToolControl(*CategoryBar, CategoryBox, CategoryBox, "Category:");
    v->addWidget(CategoryBar);

    Fmemo = new PlainTextEdit(page);
    Fmemo->setObjectName("Fmemo");
    Fmemo->setContextMenuPolicy(Qt::CustomContextMenu);
    Fmemo->installEventFilter(this);
    v->addWidget(Fmemo, 1);
    FMemo2 = new TextEdit(page);
    FMemo2->setObjectName("FMemo2");
    FMemo2->setReadOnly(true);
    FMemo2->setAcceptRichText(false);
    FMemo2->setContextMenuPolicy(Qt::CustomContextMenu);
    FMemo2->hide();
    v->addWidget(FMemo2, 1);
    plainHighlighter_ = new KeywordHighlighter(Fmemo->document());
    richHighlighter_ = new KeywordHighlighter(FMemo2->document(), QColor(Qt::yellow));
    plainHighlighter_->showIn(Fmemo);
    richHighlighter_->showIn(FMemo2);

    connect(Fmemo, &QPlainTextEdit::undoAvailable, undoAction_, &QAction::setEnabled);
    // A right click with no selection first moves the caret to the clicked point, so WordAtCaret
    // selects the word under the pointer; the menu opens 10 pixels below that point.
    connect(Fmemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!Fmemo->textCursor().hasSelection()) Fmemo->setTextCursor(Fmemo->cursorForPosition(p));
        WordAtCaret();
        showPopup(Fmemo->viewport()->mapToGlobal(p + QPoint(0, 10)));
    });
    return page;
}

QWidget* FieldEditor::buildEditPage()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(2, 2, 2, 2);
    WPToolBar1 = new QToolBar(page);
    WPToolBar1->setObjectName("WPToolBar1");
    RichBar = new QToolBar(page);
    RichBar->setObjectName("RichBar");
    RichMemo = new TextEdit(page);
    RichMemo->setObjectName("RichMemo");
    RichMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    RichMemo->installEventFilter(this);
    using Tools = RichTextTools;
    auto* tools = new Tools(*WPToolBar1, *RichMemo);
    tools->addFontName("FontName");
    tools->addFontSize("FontSize");
    tools->addColour(Tools::Colour::Text, "FontColorBtn");
    tools->addColour(Tools::Colour::Background, "BackColorBtn");
    tools->addStyle(Tools::Style::Bold, "BoldBtn");
    tools->addStyle(Tools::Style::Italic, "ItalicBtn");
    tools->addStyle(Tools::Style::Underline, "UnderlineBtn");
    tools->addStyle(Tools::Style::Strike, "StrikeBtn");
    tools->addStyle(Tools::Style::Superscript, "SuperscriptBtn");
    tools->addStyle(Tools::Style::Subscript, "SubscriptBtn");
    auto cmd = [this](const char* name, const QString& text, const QString& hint, auto handler) {
        connect(addToolAction(*RichBar, name, text, hint), &QAction::triggered, this, handler);
    };
    cmd("RichCutBtn", "Cut", "Cut", [this] { RichMemo->cut(); });
    cmd("RichCopyBtn", "Copy", "Copy", [this] { RichMemo->copy(); });
    cmd("RichPasteBtn", "Paste", "Paste", [this] { RichMemo->paste(); });
    cmd("RichUndoBtn", "Undo", "Undo", [this] { RichMemo->undo(); });
    cmd("RichReplaceBtn", "Replace", "Search and replace", [this] {
        ReplaceCount = 0;
        FindDialog->showReplace(selectedText());
    });
    cmd("RichFindBtn", "Find", "Search for text", [this] { FindDialog->showFind(selectedText()); });
    cmd("RichSpellVariableBtn", "Spell all", "Spell check this variable for all cases",
        [this] { SpellVariableClick(); });
    cmd("RichSpellDocumentBtn", "Spell", "Spell check current document", [this] { SpellDocumentClick(); });
    QAction* richList = addToolAction(*RichBar, "RichListBtn", "List", "Add to / remove from a list");
    connect(richList, &QAction::triggered, this, [this, richList] {
        WordAtCaret();
        showPopup(underButton(RichBar->widgetForAction(richList)));
    });
    cmd("PrintRTFButton", "Print", "Print", [this] { PrintClick(); });
    cmd("SpeedButton15", "Import", "Import a document from a file", [this] { LoadButtonClick(); });
    cmd("SpeedButton16", "Export", "Export a document to a file", [this] { exportRichTextClick(); });
    v->addWidget(WPToolBar1);
    v->addWidget(RichBar);
    v->addWidget(RichMemo, 1);
    connect(RichMemo, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (!RichMemo->textCursor().hasSelection()) RichMemo->setTextCursor(RichMemo->cursorForPosition(p));
        WordAtCaret();
        showPopup(RichMemo->viewport()->mapToGlobal(p + QPoint(0, 10)));
    });
    return page;
}

void FieldEditor::fillCategoryBox(const std::string& keep)
{
    const QSignalBlocker quiet(CategoryBox);
    // Rebuilds the list with signals blocked and reselects `keep` by exact text. If `keep` is
    // gone, the box stays on the first entry and no highlight update is run.
    CategoryBox->clear();
    CategoryBox->addItem(kAllCategories);
    if (c_.KeywordList)
        for (int i = 0; i < c_.KeywordList->Count(); ++i)
            addName(*CategoryBox, QString::fromStdString(c_.KeywordList->Strings(i)));
    if (!keep.empty()) {
        const int at = CategoryBox->findText(QString::fromStdString(keep), Qt::MatchExactly);
        if (at >= 0) CategoryBox->setCurrentIndex(at);
    }
}

// ---------------------------------------------------------------- showing

void FieldEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // This setup runs only on the first show: the field is loaded and the start word found, then
    // the window is widened when no size was kept and centred when no place was kept.
    if (shown_) return;
    shown_ = true;
    FormShow();
    SearchFirst();
    if (EditorWidth < 1) fitToolBars();
    if (EditorTop <= 0 || EditorLeft <= 0) {
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
}

void FieldEditor::fitToolBars()
{
    // The notebook asks for the width of its widest tool bar; the grid keeps its own width beside it.
    layout()->activate();
    const QMargins margins = layout()->contentsMargins();
    // The grid counts with the stored RecordWindow, at least 100, or 200 without settings; a
    // hidden grid counts as zero.
    const int grid = DataGrid->isHidden() ? 0 : std::max(100, c_.settings ? c_.settings->options().RecordWindow : 200);
    int needed = margins.left() + Notebook1->sizeHint().width() + margins.right();
    if (grid > 0) needed += grid + HSplitter->handleWidth();
    if (const QScreen* s = screen()) needed = std::min(needed, s->availableGeometry().width());
    // The window only grows, to the notebook's hint plus margins and grid, capped at the screen
    // width. Example: margins 9 and 9, notebook 700, grid 200 and handle 5 need 923.
    if (needed <= width()) return;
    resize(needed, height());
    if (grid == 0) return;
    layout()->activate();
    // After the resize the splitter gives the grid its width and the notebook the rest, at least
    // 100.
    HSplitter->setSizes({grid, std::max(100, HSplitter->width() - grid - HSplitter->handleWidth())});
}

void FieldEditor::FormShow()
{
    // When no field is selected the first one is chosen; VarNamesChange is called directly because
    // the signal is blocked.
    if (VarNames->currentIndex() < 0 && VarNames->count() > 0) {
        const QSignalBlocker quiet(VarNames);
        VarNames->setCurrentIndex(0);
    }
    VarNamesChange();
    ShowRecordHeader();
}

void FieldEditor::SearchFirst()
{
    // The field selector and its label are hidden when there is only one field.
    const bool several = VarNames->count() >= 2;
    VarNames->setVisible(several);
    fieldLabel->setVisible(several);
    if (!StartWord.empty()) {
        // A plain text is searched as it was read (a long one is not taken
        // back out of the editor); a rich-text field's plain text shown on the
        // first page is the editor's, character for character.
        startSearched_ = true;
        // The text as read from the table is used only for a plain field and only when it is valid
        // UTF-8, and its positions are counted with documentPosition; otherwise the editor's text
        // is searched and the byte offset is converted through QString. loadedText_ is emptied
        // either way, since it is needed only once.
        const bool asRead =
            !rich_ && QByteArrayView(loadedText_.data(), static_cast<qsizetype>(loadedText_.size())).isValidUtf8();
        const std::string text = asRead ? std::move(loadedText_) : memoText().toStdString();
        loadedText_ = std::string();
        const long long at = engine::startPosition(text, StartWord, StartContext);
        if (at >= 0) {
            const int position =
                asRead ? documentPosition(std::string_view(text).substr(0, static_cast<std::size_t>(at)))
                       : static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(at)).size());
            // The caret is placed at the match with nothing selected; for a rich field, FMemo2,
            // which the first page shows, gets the same position.
            selectRange(position, 0);
            if (rich_) {
                QTextCursor cursor = FMemo2->textCursor();
                cursor.setPosition(position);
                FMemo2->setTextCursor(cursor);
                FMemo2->ensureCursorVisible();
            }
        }
    }
    {
        const QSignalBlocker quiet(ShowRecord);
        // The checkbox is set with signals blocked, and then ShowRecordClick applies it once, so
        // the grid's visibility and the splitter follow the stored option.
        ShowRecord->setChecked(c_.settings && c_.settings->options().ShowRecordText);
    }
    ShowRecordClick();
    // When no category is selected and there is one besides "all categories", the first of them is
    // chosen, which runs the highlighting.
    if (CategoryBox->currentIndex() < 0 && CategoryBox->count() > 1) CategoryBox->setCurrentIndex(1);
}

void FieldEditor::VarNamesChange()
{
    if (!c_.table) return;
    if (field_ >= 0 && !commit()) { // stay on the field whose text could not be stored
        const QSignalBlocker quiet(VarNames);
        VarNames->setCurrentIndex(
            VarNames->findText(QString::fromStdString(c_.table->fieldDef(field_).name), Qt::MatchFixedString));
        return;
    }
    // An unknown name gives a negative field_, which loadRecord and commit treat as no field; only
    // a blob field counts as rich.
    field_ = c_.table->fieldIndex(currentName(*VarNames).toStdString());
    rich_ = field_ >= 0 && c_.table->isBlobField(field_);
    // The Edit page exists only for rich fields: the first page is relabelled, and the plain bar
    // and Fmemo give way to FMemo2 and the formatting bar.
    Notebook1->setTabVisible(1, rich_);
    Notebook1->setTabText(0, rich_ ? " Highlight " : " Edit / Highlight ");
    Notebook1->setCurrentIndex(0);
    PlainBar->setVisible(!rich_);
    Fmemo->setVisible(!rich_);
    FMemo2->setVisible(rich_);
    WPToolBar1->setVisible(rich_);
    loadRecord();
    HighLightWords();
}

void FieldEditor::loadRecord()
{
    loading_ = true;
    if (field_ >= 0 && onRecord()) {
        if (rich_) {
            // The RTF is read and the modified flag reset, so commit writes nothing unless the
            // user edits; FMemo2 gets the plain text for highlighting.
            platform::rtf::readRtfInto(c_.table->bytes(field_), *RichMemo->document());
            RichMemo->document()->setModified(false);
            FMemo2->setPlainText(RichMemo->toPlainText());
        } else {
            std::string text = c_.table->text(field_);
            // crlf_ records whether the stored text uses CR LF breaks or has no LF at all; commit
            // then writes each LF back as CR LF. Example: "a\nb" sets it false, while "a\r\nb" and
            // "ab" set it true.
            crlf_ = text.find('\n') == std::string::npos || text.find("\r\n") != std::string::npos;
            Fmemo->setPlainText(QString::fromStdString(text));
            Fmemo->document()->setModified(false);
            if (!startSearched_ && !StartWord.empty()) loadedText_ = std::move(text); // for the start position
        }
    } else {
        // Without a field or a current case, all three editors are emptied.
        Fmemo->clear();
        RichMemo->clear();
        FMemo2->clear();
    }
    loading_ = false;
}

// The plain text of the active editor; for a rich field this is RichMemo's, not the copy in
// FMemo2.
QString FieldEditor::memoText() const { return rich_ ? RichMemo->toPlainText() : Fmemo->toPlainText(); }

bool FieldEditor::commit()
{
    // With no field or no case there is nothing to store, and that counts as success.
    if (field_ < 0 || !onRecord()) return true;
    QTextDocument* doc = rich_ ? RichMemo->document() : Fmemo->document();
    // Only a modified text is written, but the record is posted whenever a case is current, even
    // when the text is unchanged.
    if (doc->isModified()) {
        std::string error;
        if (rich_) {
            error = editing::setFieldValue(*c_.table, field_, platform::rtf::writeRtf(*doc));
        } else {
            QString text = Fmemo->toPlainText();
            if (crlf_) text.replace('\n', "\r\n");
            error = editing::setFieldValue(*c_.table, field_, text.toStdString());
        }
        // On a failed write or post, false is returned with the modified flag still set, so
        // callers keep the user on this case with the edit intact.
        if (!error.empty()) {
            platform::prompter().error(error);
            return false;
        }
    }
    if (const std::string error = editing::postRecord(*c_.table); !error.empty()) {
        platform::prompter().error("The case could not be saved: " + error);
        return false;
    }
    doc->setModified(false);
    return true;
}

// ---------------------------------------------------------------- navigation

bool FieldEditor::moveCase(const std::function<void()>& step)
{
    // The table moves only after a successful commit; then the text and the header are reloaded
    // for the new case.
    if (!c_.table || !commit()) return false;
    step();
    loadRecord();
    ShowRecordHeader();
    return true;
}

// The table stands on a case (after last() its end flag is set, but the last case is current).
bool FieldEditor::onRecord() const { return c_.table && c_.table->recNo() > 0; }

bool FieldEditor::first()
{
    return moveCase([this] { c_.table->first(); });
}
bool FieldEditor::last()
{
    return moveCase([this] { c_.table->last(); });
}
bool FieldEditor::next()
{
    return moveCase([this] {
        c_.table->next();
        // Stepping past the end sets eof; going back to the last case keeps the table on a real
        // case, so next() on the last case stays there.
        if (c_.table->eof()) c_.table->last();
    });
}
bool FieldEditor::prior()
{
    return moveCase([this] { c_.table->prior(); });
}

void FieldEditor::ShowRecordHeader()
{
    if (!c_.table) return;
    platform::DbfTable& t = *c_.table;
    // Without a keyword filter the counter shows the key position, with one it shows the record
    // number, out of the record count.
    const std::int64_t a = c_.KeywordFilterText.empty() ? t.keyPosition() : t.recNo();
    caseLabel->setText(QString("%1 / %2").arg(a).arg(t.recordCount()));
    QString caption = "  ";
    for (const std::string& name : c_.crossVariables) {
        const int f = t.fieldIndex(name);
        if (f < 0) continue;
        std::string value;
        // A value that throws when read is shown as empty.
        try {
            value = QString::fromStdString(t.text(f)).trimmed().toStdString();
        } catch (const std::exception&) {
        }
        // Each cross variable found in the table is listed with its value label, or with the raw
        // value when it has no label; with none listed, the title falls back to "Text Editor".
        const std::string label = c_.infos ? c_.infos->ValueToLabel(value, name) : value;
        caption += QString::fromStdString(name) + ": " + QString::fromStdString(label.empty() ? value : label) + "  ";
    }
    setWindowTitle(caption.trimmed().isEmpty() ? "Text Editor" : caption);
    DataGrid->setRowCount(t.fieldCount());
    QFont bold = DataGrid->font();
    bold.setBold(true);
    for (int f = 0; f < t.fieldCount(); ++f) {
        auto* name = new QTableWidgetItem(QString::fromStdString(t.fieldDef(f).name) + ":");
        name->setFont(bold);
        name->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
        DataGrid->setItem(f, 0, name);
        std::string value;
        // Every field gets a row; values come from gridValue only while a case is current, and
        // otherwise the value cells are empty.
        if (onRecord()) value = editing::gridValue(t, f, c_.infos);
        DataGrid->setItem(f, 1, new QTableWidgetItem(gridText(value)));
    }
    if (!DataGrid->isHidden()) layoutGrid();
    // For a rich field shown on the first page, FMemo2 is refreshed from RichMemo.
    if (rich_ && FMemo2->isVisible()) FMemo2->setPlainText(RichMemo->toPlainText());
}

void FieldEditor::layoutGrid()
{
    DataGrid->resizeColumnToContents(0);
    DataGrid->resizeRowsToContents();
    // Rows are sized to their text and then capped at 120 pixels, which is why gridText limits the
    // text laid out.
    for (int r = 0; r < DataGrid->rowCount(); ++r)
        if (DataGrid->rowHeight(r) > 120) DataGrid->setRowHeight(r, 120);
    // The grid's width is stored as RecordWindow only while the grid is shown.
    if (c_.settings && DataGrid->isVisible()) c_.settings->options().RecordWindow = DataGrid->width();
}

void FieldEditor::ShowRecordClick()
{
    const bool on = ShowRecord->isChecked();
    if (c_.settings) c_.settings->options().ShowRecordText = on;
    DataGrid->setVisible(on);
    if (on) {
        int width = c_.settings ? c_.settings->options().RecordWindow : 200;
        width = std::max(width, 100);
        if (c_.settings) c_.settings->options().RecordWindow = width;
        // The grid gets the stored width, at least 100, and the notebook gets the rest of the
        // window's width, at least 100.
        HSplitter->setSizes({width, std::max(100, this->width() - width)});
        layoutGrid();
    }
}

// ---------------------------------------------------------------- highlighting

void FieldEditor::HighLightWords()
{
    const WaitCursor wait;
    // An empty current name means all categories; that choice is also stored as UseCustomColors
    // and is the only one that enables the colour button.
    const bool all = currentName(*CategoryBox).isEmpty();
    if (c_.settings) c_.settings->options().UseCustomColors = all;
    colorAction_->setEnabled(all);
    engine::HighlightChoice choice;
    choice.allCategories = all;
    choice.category = currentName(*CategoryBox).toStdString();
    choice.words = c_.words;
    choice.lemmatizer = c_.lemmatizer;
    // With all categories, the keyword colours are reloaded from the settings before the plans are
    // built.
    if (all && c_.KeywordList && c_.settings) LoadWordColours(*c_.KeywordList, *c_.settings);
    for (KeywordHighlighter* h : {plainHighlighter_, richHighlighter_}) {
        // Both highlighters get the same plan, so a change of field kind needs no rebuild; only
        // the active highlighter is refreshed now.
        if (c_.DictionaryEntries && c_.KeywordList) h->plan().build(*c_.DictionaryEntries, *c_.KeywordList, choice);
        else h->plan().clear();
    }
    (rich_ ? richHighlighter_ : plainHighlighter_)->refresh();
}

void FieldEditor::CategoryBoxChange() { HighLightWords(); }

void FieldEditor::ColorBtnClick()
{
    if (!c_.KeywordList || !c_.settings) return;
    // The dialog changes the shared keyword list; onSaved runs the highlighting again so the new
    // colours show at once.
    ColorCodesDialog dialog(*c_.KeywordList, *c_.settings, this);
    dialog.onSaved = [this] { HighLightWords(); };
    platform::prompter().runModal(dialog);
}

// ---------------------------------------------------------------- keys and closing

bool FieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == Fmemo || watched == RichMemo)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F3 repeats the last search from the caret and counts as a new search, so ReplaceCount is
        // reset.
        if (key->key() == Qt::Key_F3 && !FindDialog->findText().isEmpty()) {
            ReplaceCount = 0;
            FindNext();
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_PageDown) {
            next();
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_PageUp) {
            prior();
            return true;
        }
        // Any key with Ctrl alone held brings the case counter and the caption up to date.
        if (key->modifiers() == Qt::ControlModifier) ShowRecordHeader();
        // A typed printable character, code 32 or above, tells the context that counts must be
        // redone.
        if (!key->text().isEmpty() && key->text().front().unicode() >= 32 && c_.markRecountNeeded)
            c_.markRecountNeeded();
    }
    if (event->type() == QEvent::KeyPress && watched == DataGrid) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F2 in the grid edits the current row just as a double-click does.
        if (key->key() == Qt::Key_F2 && DataGrid->currentRow() >= 0) {
            DataGridDblClick(DataGrid->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FieldEditor::OKBtnClick()
{
    // A failed commit keeps the dialog open; otherwise the size and place are kept for the next
    // editor.
    if (!commit()) return;
    EditorWidth = width();
    EditorHeight = height();
    EditorTop = y();
    EditorLeft = x();
    finish(*this, DialogResult::Ok);
}

void FieldEditor::reject()
{
    if (!commit()) return; // the error was shown; the window stays open with the edit
    finish(*this, DialogResult::Cancel);
}

// ---------------------------------------------------------------- the variable grid

DataEditDialog& FieldEditor::dataEdit()
{
    // A dialog shared through the context is used when there is one; otherwise one is made on
    // first use and kept with this editor.
    if (c_.dataEdit) return *c_.dataEdit;
    if (!ownDataEdit_) ownDataEdit_ = std::make_unique<DataEditDialog>(this);
    return *ownDataEdit_;
}

void FieldEditor::DataGridDblClick(int row)
{
    if (!onRecord() || row < 0 || row >= c_.table->fieldCount()) return;
    // The current text is committed first, so the edit starts from the stored case.
    if (!commit()) return;
    platform::DbfTable& t = *c_.table;
    const int f = row;
    const std::string name = t.fieldDef(f).name;
    DataEditDialog& dialog = dataEdit();
    // Character and memo fields open as text, rich when the field is a blob; every other type
    // opens as a value with its labels plus an empty entry.
    const bool text = t.fieldDef(f).type == 'C' || t.isMemoField(f);
    if (text) {
        dialog.prepareText(name, t.isBlobField(f) ? t.bytes(f) : t.text(f), t.isBlobField(f));
    } else {
        std::vector<std::string> labels = c_.infos ? c_.infos->ValueLabels(name) : std::vector<std::string>{};
        labels.emplace_back();
        dialog.prepareValue(name, editing::gridValue(t, f, c_.infos), labels);
    }
    if (dialogResult(platform::prompter().runModal(dialog)) != DialogResult::Ok) return;
    std::string value = text ? dialog.content() : dialog.value();
    // A label chosen from the list is turned back into its stored value; a typed value is stored
    // as typed.
    if (!text && dialog.listMode() && c_.infos) value = c_.infos->LabelToValue(value, name);
    // A failed set or post cancels the record's pending change and reports the error.
    if (const std::string error = editing::setFieldValue(t, f, value); !error.empty()) {
        t.cancel();
        platform::prompter().error(error);
        return;
    }
    if (const std::string error = editing::postRecord(t); !error.empty()) {
        t.cancel();
        platform::prompter().error("The value could not be saved: " + error);
    }
    // When the edited field is the one open in the editor, its text is reloaded so that the editor
    // matches the table.
    if (f == field_) loadRecord();
    ShowRecordHeader();
}

// ---------------------------------------------------------------- words under the caret

QString FieldEditor::selectedText() const
{
    return rich_ ? RichMemo->textCursor().selectedText() : Fmemo->textCursor().selectedText();
}

void FieldEditor::selectRange(qsizetype start, qsizetype length)
{
    QTextCursor cursor = rich_ ? RichMemo->textCursor() : Fmemo->textCursor();
    // The anchor goes to start and the position to start plus length, so a length of zero just
    // places the caret.
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(start + length), QTextCursor::KeepAnchor);
    if (rich_) {
        RichMemo->setTextCursor(cursor);
        RichMemo->ensureCursorVisible();
    } else {
        Fmemo->setTextCursor(cursor);
        Fmemo->ensureCursorVisible();
    }
}

QString FieldEditor::WordAtCaret()
{
    QTextCursor cursor = rich_ ? RichMemo->textCursor() : Fmemo->textCursor();
    // A selection of more than one character is taken as the word as it stands.
    if (cursor.selectedText().size() > 1) return cursor.selectedText();
    const QTextBlock block = cursor.block();
    const QString blockText = block.text();
    const int inBlock = cursor.position() - block.position();
    const std::string utf8 = blockText.toStdString();
    // The caret's offset in its block is turned into a UTF-8 byte offset for wordAround, and the
    // byte start and length it returns are turned back into UTF-16 units. Example: in "é ab" with
    // the caret at 3, the byte offset is 4; a result of start 3 and length 2 maps back to position
    // 2, length 2.
    const std::size_t byte = static_cast<std::size_t>(blockText.left(inBlock).toUtf8().size());
    const auto [start, length] = engine::wordAround(utf8, byte, words_, 99, rich_);
    const qsizetype from = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(start)).size();
    const qsizetype chars = QString::fromUtf8(utf8.data() + start, static_cast<qsizetype>(length)).size();
    // The word found is selected in the editor and returned; a zero length gives an empty string,
    // which the menu commands take as nothing to do.
    selectRange(block.position() + from, chars);
    return blockText.mid(from, chars);
}

void FieldEditor::showPopup(const QPoint& global) { wordMenu->popup(global); }

void FieldEditor::replaceSelection(const QString& text)
{
    // Inserting through the editor's cursor replaces any selection and leaves the caret after the
    // new text.
    if (rich_) RichMemo->textCursor().insertText(text);
    else Fmemo->textCursor().insertText(text);
}

void FieldEditor::ToDictionaryClick()
{
    const QString word = WordAtCaret();
    if (word.isEmpty() || !c_.addToDictionary) return;
    // After a successful add, CategoryBox is rebuilt from the keyword list with the same category
    // kept, and the text is highlighted again.
    if (!c_.addToDictionary(word.toStdString())) return;
    fillCategoryBox(currentName(*CategoryBox).toStdString());
    HighLightWords();
}

void FieldEditor::ToExclusionClick()
{
    const QString word = WordAtCaret();
    if (word.isEmpty() || !c_.addToExclusion) return;
    if (c_.addToExclusion(word.toStdString())) HighLightWords();
}

void FieldEditor::KwicClick()
{
    const QString word = WordAtCaret();
    // The text is committed before the dialog closes; the context is told the word, and the result
    // kShowInKwic becomes Outcome::ShowInKwic in edit.
    if (word.isEmpty() || !commit()) return;
    if (c_.requestKwic) c_.requestKwic(word.toStdString());
    done(kShowInKwic);
}

void FieldEditor::BracesClick() { replaceSelection("{" + selectedText() + "}"); }

void FieldEditor::BracketsClick() { replaceSelection("[" + selectedText() + "]"); }

void FieldEditor::HyphensClick()
{
    QString text = selectedText();
    // A selection of more than 255 characters is refused with a beep. Otherwise every character
    // that is neither a word character nor a word start becomes a hyphen; for example, "new  york"
    // becomes "new--york".
    if (text.size() > 255) {
        QApplication::beep();
        return;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i].unicode();
        if (!words_.isWordChar(ch) && !words_.isWordStart(ch)) text[i] = '-';
    }
    replaceSelection(text);
}

// ---------------------------------------------------------------- search and replace

void FieldEditor::setSearch(const QString& find, const QString& replace, bool matchCase, bool wholeWord)
{
    FindDialog->setSearch(find, replace, matchCase, wholeWord);
}

void FieldEditor::notFound()
{
    // After replacements, reaching the end reports their count; otherwise it reports that there
    // was no match, with a wording that differs only by mode.
    if (ReplaceCount > 0) platform::prompter().information(std::to_string(ReplaceCount) + " replacements");
    else platform::prompter().information(rich_ ? "Search string not found!" : "Search string not found");
}

void FieldEditor::FindNext()
{
    const QString what = FindDialog->findText();
    if (what.isEmpty() || !c_.table) return;
    const bool down = FindDialog->searchDown();
    const editing::SearchOptions options{FindDialog->matchCase(), FindDialog->wholeWord(), down};
    const QTextCursor cursor = rich_ ? RichMemo->textCursor() : Fmemo->textCursor();
    // The text is searched from the selection's end going down, or from its start going up, so a
    // selected match is passed over. A match is selected; otherwise the text is committed and the
    // search goes on into later cases of this field.
    const qsizetype hit =
        editing::findText(memoText(), what, down ? cursor.selectionEnd() : cursor.selectionStart(), options, words_);
    if (hit >= 0) {
        selectRange(hit, what.size());
        return;
    }
    if (!commit()) return;
    const WaitCursor wait;
    const auto later = editing::findInLaterCases(*c_.table, field_, what, options, words_);
    if (!later) {
        notFound();
        return;
    }
    // The table's current case is reloaded and the returned position is selected in it.
    loadRecord();
    ShowRecordHeader();
    selectRange(*later, what.size());
}

void FieldEditor::ReplaceOne()
{
    const QString what = FindDialog->findText();
    const Qt::CaseSensitivity cs = FindDialog->matchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection equals the search text under the case setting, then looks
    // for the next match; with no match selected, this only finds.
    if (!what.isEmpty() && selectedText().compare(what, cs) == 0) {
        const QString with = FindDialog->replaceText();
        replaceSelection(with);
        ++ReplaceCount;
        if (!FindDialog->searchDown()) { // searching up goes on before the replacement, not into it
            QTextCursor cursor = rich_ ? RichMemo->textCursor() : Fmemo->textCursor();
            selectRange(cursor.position() - with.size(), 0);
        }
    }
    FindNext();
}

void FieldEditor::ReplaceAll()
{
    const QString what = FindDialog->findText();
    if (what.isEmpty() || field_ < 0 || !onRecord()) return;
    const QTextCursor cursor = rich_ ? RichMemo->textCursor() : Fmemo->textCursor();
    // The caret in the stored text (whose line breaks may be CR LF).
    qsizetype from = cursor.selectionStart();
    if (!commit()) return;
    // The find dialog is hidden and pending events processed so the window redraws before the long
    // replace.
    FindDialog->hide();
    QApplication::processEvents();
    const editing::SearchOptions options{FindDialog->matchCase(), FindDialog->wholeWord(), true};
    const QString stored = editing::fieldText(*c_.table, field_);
    // In a plain CR LF text the caret, which counts each break as one character, gains one for
    // every line break before it so that it indexes the stored text. Example: caret 7 after two
    // breaks becomes 9.
    if (!rich_ && crlf_) from += Fmemo->toPlainText().left(from).count('\n');
    editing::ReplaceAllResult result;
    {
        const WaitCursor wait;
        // The replacement runs on the table, starting from the current case's stored text at the
        // caret; afterwards the editor is reloaded to show the result.
        result = editing::replaceAcrossCases(*c_.table, field_, stored, from, what, FindDialog->replaceText(), options,
                                             words_);
    }
    ReplaceCount += result.count;
    loadRecord();
    ShowRecordHeader();
    if (result.count > 0 && c_.markRecountNeeded) c_.markRecountNeeded();
    // The count is reported even when replacing stopped early, because the replacements already
    // made stay saved.
    if (!result.error.empty())
        platform::prompter().error("Replacing stopped: " + result.error + "\n" + std::to_string(ReplaceCount) +
                                   " replacements were saved.");
    else platform::prompter().information(std::to_string(ReplaceCount) + " replacements");
}

// ---------------------------------------------------------------- files and printing

void FieldEditor::saveTextClick()
{
    const auto file = platform::prompter().saveFile("Save as", {}, "ANSI document (*.TXT)");
    if (!file) return;
    std::filesystem::path path(*file);
    if (!path.has_extension()) path += ".TXT";
    // Writes the active text, converted to ANSI document bytes, through writeFileAtomic; a failure
    // is shown as an error.
    const auto written = platform::files::writeFileAtomic(path, ansiDocumentBytes(memoText()));
    if (!written.ok) platform::prompter().error(written.error);
}

void FieldEditor::LoadButtonClick()
{
    const auto file = platform::prompter().openFile("Import a document", {}, "Documents (*.txt *.rtf);;All files (*)");
    if (!file) return;
    const auto imported = readDocument(*file);
    if (!imported) return;
    // An import replaces a rich text outright; a plain text is replaced only when the import is
    // not empty.
    if (rich_) replaceContent(*RichMemo->document(), *imported, true);
    else if (!imported->isEmpty()) replaceContent(*Fmemo->document(), *imported, false);
}

void FieldEditor::exportRichTextClick()
{
    const auto file = platform::prompter().saveFile("Export a document", {}, "Rich text (*.rtf);;Text (*.txt)");
    if (!file) return;
    std::filesystem::path path(*file);
    if (!path.has_extension()) path += ".rtf"; // written as rich text, named so (as Save names its .TXT)
    saveDocument(*RichMemo->document(), path, true);
}

void FieldEditor::PrintClick()
{
    // A new printer is made for each print, with 0.75 inch side and bottom margins and a 0.5 inch
    // top margin; the preview prints the active document whenever it asks to paint.
    QPrinter printer;
    printer.setPageMargins(QMarginsF(0.75, 0.5, 0.75, 0.75), QPageLayout::Inch);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle("Lexitrak memo printer");
    QTextDocument* doc = rich_ ? RichMemo->document() : Fmemo->document();
    if (!rich_) plainHighlighter_->highlightAll(); // a long text is printed with all its marks
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [doc](QPrinter* p) { doc->print(p); });
    platform::prompter().runModal(preview);
}

// ---------------------------------------------------------------- spell check

void FieldEditor::SpellDocumentClick() { CallSpeller(true); }

void FieldEditor::SpellVariableClick() { CallSpeller(false); }

void FieldEditor::CallSpeller(bool currentOnly)
{
    SpellStopped = false;
    // The speller is created and configured once per editor, from the settings or from defaults,
    // and then reused.
    if (!speller_) {
        speller_ = std::make_unique<platform::Speller>();
        bool ready = false;
        engine::Options defaults;
        const engine::Options& o = c_.settings ? c_.settings->options() : defaults;
        const std::filesystem::path folder = c_.settings ? c_.settings->programFolder() : std::filesystem::path();
        ConfigureSpeller(*speller_, ready, o, folder);
    }
    // With no dictionary there is nothing to check, so an error is shown instead.
    if (speller_->dictionaryCount() == 0) {
        platform::prompter().error("No spelling dictionary is available.");
        return;
    }
    // `ignored` is passed to every check in this run, so whatever it collects carries over from
    // case to case.
    std::set<QString> ignored;
    // The check sees the text only through these hooks: read the active text, select a range, and
    // replace the selection.
    const SpellCheckHooks hooks{
        [this] { return memoText(); },
        [this](qsizetype start, qsizetype length) { selectRange(start, length); },
        [this](const QString& with) { replaceSelection(with); },
    };
    // A check that stops sets SpellStopped, and that ends the run.
    auto checkCase = [&] {
        if (!spellCheckText(hooks, *speller_, words_, ignored, this)) SpellStopped = true;
        return !SpellStopped;
    };
    if (currentOnly) {
        if (checkCase()) platform::prompter().information("Finished");
        return;
    }
    // Spelling every case starts at the first case; each case is checked and committed before
    // next() is taken. The loop ends when next fails or the record number stays the same, which is
    // how the last case shows, since next() stays on it.
    if (!c_.table || !first()) return;
    while (onRecord()) {
        if (!checkCase()) return;
        if (!commit()) return;
        const std::int64_t at = c_.table->recNo();
        if (!next() || c_.table->recNo() == at) break; // the last case
    }
    platform::prompter().information("Finished");
}

} // namespace app
