/*
 * Builds the modeless find and replace dialog and the free functions that search a QTextEdit. The
 * buttons only call whatever callbacks are set. searchIn fills them with closures that run
 * findInEdit, replaceInEdit and replaceAllInEdit on one edit, reading the texts and flags() at
 * each press. findInEdit wraps round the document once. replaceInEdit replaces only when the
 * selection is itself a match, then moves on with findInEdit. replaceAllInEdit runs forward from
 * the top inside one edit block.
 */
#include "widgets/FindReplaceDialog.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace widgets {

FindReplaceDialog::FindReplaceDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName("FindReplaceDialog");
    setModal(false);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName("FindEdit");
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName("ReplaceEdit");
    auto* findLabel = new QLabel("Fi&nd what:", this);
    findLabel->setBuddy(FindEdit);
    ReplaceLabel = new QLabel("Re&place with:", this);
    ReplaceLabel->setBuddy(ReplaceEdit);
    MatchCase = new QCheckBox("Match &case", this);
    MatchCase->setObjectName("MatchCase");
    WholeWord = new QCheckBox("Match &whole word only", this);
    WholeWord->setObjectName("WholeWord");
    auto* direction = new QGroupBox("Direction", this);
    UpBtn = new QRadioButton("&Up", direction);
    UpBtn->setObjectName("UpBtn");
    DownBtn = new QRadioButton("&Down", direction);
    DownBtn->setObjectName("DownBtn");
    DownBtn->setChecked(true);
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(UpBtn);
    directionLayout->addWidget(DownBtn);

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // No button is auto-default, so Return in an edit fires only Find Next, the one button
        // made default.
        b->setAutoDefault(false);
        return b;
    };
    FindNextBtn = button("FindNextBtn", "&Find Next");
    FindNextBtn->setDefault(true);
    ReplaceBtn = button("ReplaceBtn", "&Replace");
    ReplaceAllBtn = button("ReplaceAllBtn", "Replace &All");
    CloseBtn = button("CloseBtn", "Close");

    auto* fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(FindEdit, 0, 1);
    fields->addWidget(ReplaceLabel, 1, 0);
    fields->addWidget(ReplaceEdit, 1, 1);
    fields->addWidget(MatchCase, 2, 0, 1, 2);
    fields->addWidget(WholeWord, 3, 0, 1, 2);
    fields->addWidget(direction, 4, 0, 1, 2);
    fields->setRowStretch(5, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn, CloseBtn}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // A press before any callback is set does nothing.
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    // The callback member is read at click time, not at connect time, so searchIn or a caller may
    // set or replace it later.
    connect(FindNextBtn, &QPushButton::clicked, this, [this, call] { call(onFindNext); });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this, call] { call(onReplace); });
    connect(ReplaceAllBtn, &QPushButton::clicked, this, [this, call] { call(onReplaceAll); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Runs once so the action buttons start disabled while FindEdit is empty.
    updateButtons();
}

void FindReplaceDialog::showFind(const QString& text) { showMode(false, text); }
void FindReplaceDialog::showReplace(const QString& text) { showMode(true, text); }

void FindReplaceDialog::showMode(bool replace, const QString& text)
{
    setWindowTitle(replace ? "Replace" : "Find");
    for (QWidget* w : std::initializer_list<QWidget*>{ReplaceLabel, ReplaceEdit, ReplaceBtn, ReplaceAllBtn})
        w->setVisible(replace);
    // An empty `text` keeps what FindEdit already holds, so a repeated search offers the last
    // text.
    if (!text.isEmpty()) FindEdit->setText(text);
    // Shrinks or grows the dialog to the widgets now visible after the replace row was shown or
    // hidden.
    adjustSize();
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
    // With the text selected, typing replaces it at once.
    FindEdit->selectAll();
}

QString FindReplaceDialog::findText() const { return FindEdit->text(); }
QString FindReplaceDialog::replaceText() const { return ReplaceEdit->text(); }
bool FindReplaceDialog::matchCase() const { return MatchCase->isChecked(); }
bool FindReplaceDialog::wholeWord() const { return WholeWord->isChecked(); }

void FindReplaceDialog::setSearch(const QString& find, const QString& replace, bool matchCase, bool wholeWord)
{
    FindEdit->setText(find);
    ReplaceEdit->setText(replace);
    MatchCase->setChecked(matchCase);
    WholeWord->setChecked(wholeWord);
}

QTextDocument::FindFlags FindReplaceDialog::flags() const
{
    QTextDocument::FindFlags f;
    if (matchCase()) f |= QTextDocument::FindCaseSensitively;
    if (wholeWord()) f |= QTextDocument::FindWholeWords;
    if (!searchDown()) f |= QTextDocument::FindBackward;
    return f;
}

bool FindReplaceDialog::searchDown() const { return !UpBtn->isChecked(); }

void FindReplaceDialog::searchIn(QTextEdit& edit)
{
    // The closures keep this pointer, so `edit` must stay alive as long as the callbacks can run
    // or until searchIn is called with another edit.
    QTextEdit* e = &edit;
    const auto notFound = [this] {
        platform::prompter().information("Cannot find \"" + findText().toStdString() + "\"",
                                         windowTitle().toStdString());
    };
    // findText(), replaceText() and flags() are read at each press, so changing the choices
    // between presses takes effect.
    onFindNext = [this, e, notFound] {
        if (!findInEdit(*e, findText(), flags())) notFound();
    };
    onReplace = [this, e, notFound] {
        if (!replaceInEdit(*e, findText(), replaceText(), flags())) notFound();
    };
    onReplaceAll = [this, e, notFound] {
        const int count = replaceAllInEdit(*e, findText(), replaceText(), flags());
        if (count == 0) notFound();
        else platform::prompter().information(std::to_string(count) + " replaced", "Replace");
    };
}

QString selectedWords(const QTextEdit& edit)
{
    const QString selected = edit.textCursor().selectedText();
    // QTextCursor::selectedText marks line breaks with QChar::ParagraphSeparator; a selection
    // spanning paragraphs gives an empty string instead of filling the find box with it.
    return selected.contains(QChar::ParagraphSeparator) ? QString() : selected;
}

bool findInEdit(QTextEdit& edit, const QString& text, QTextDocument::FindFlags flags)
{
    // Empty text counts as not found, so the dialog shows its Cannot find message.
    if (text.isEmpty()) return false;
    QTextDocument* doc = edit.document();
    // The search begins past the current selection in the chosen direction, so the match already
    // selected is not found again.
    QTextCursor found = doc->find(text, edit.textCursor(), flags);
    // Past the end (or, searching up, the start) the search goes on from the other end.
    if (found.isNull()) {
        // A fresh cursor sits at position 0; a backward search moves it to the end, so the second
        // try covers the part the first one skipped, e.g. a match above the caret when searching
        // down.
        QTextCursor wrap(doc);
        if (flags & QTextDocument::FindBackward) wrap.movePosition(QTextCursor::End);
        found = doc->find(text, wrap, flags);
    }
    if (found.isNull()) return false;
    edit.setTextCursor(found);
    return true;
}

bool replaceInEdit(QTextEdit& edit, const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty()) return false;
    QTextCursor selection = edit.textCursor();
    if (selection.hasSelection()) {
        // The selection counts as a match only if a forward search from its start finds exactly
        // the same range, so an arbitrary selection is never replaced; FindBackward is dropped
        // because a backward search from selectionStart would look before it.
        const QTextCursor same =
            edit.document()->find(text, selection.selectionStart(), flags & ~QTextDocument::FindBackward);
        if (!same.isNull() && same.selectionStart() == selection.selectionStart() &&
            same.selectionEnd() == selection.selectionEnd()) {
            // insertText replaces the selected text and leaves the cursor after the inserted text.
            selection.insertText(with);
            // Searching up goes on before the replacement, not into it.
            if (flags & QTextDocument::FindBackward)
                selection.setPosition(selection.position() - static_cast<int>(with.size()));
            // Making it the edit's cursor lets findInEdit go on from the replacement: replacing
            // "ab" at 10 with "xyz" leaves it at 13 searching down, at 10 searching up.
            edit.setTextCursor(selection);
        }
    }
    // Runs even when nothing was replaced, so the first Replace press only selects the first
    // match.
    return findInEdit(edit, text, flags);
}

int replaceAllInEdit(QTextEdit& edit, const QString& text, const QString& with, QTextDocument::FindFlags flags)
{
    if (text.isEmpty()) return 0;
    flags &= ~QTextDocument::FindBackward; // every occurrence, from the top
    QTextDocument* doc = edit.document();
    // One edit block round every insertion makes Replace All a single undo step.
    QTextCursor block(doc);
    block.beginEditBlock();
    int count = 0;
    // Each next search starts from c, which after insertText sits after the replacement, so text
    // inside a replacement is not searched again: replacing "a" with "aa" ends.
    for (QTextCursor c = doc->find(text, 0, flags); !c.isNull(); c = doc->find(text, c, flags)) {
        c.insertText(with);
        ++count;
    }
    block.endEditBlock();
    return count;
}

void FindReplaceDialog::updateButtons()
{
    // Only the three action buttons need text to find; Close stays enabled.
    const bool any = !FindEdit->text().isEmpty();
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn}) b->setEnabled(any);
}

} // namespace widgets
