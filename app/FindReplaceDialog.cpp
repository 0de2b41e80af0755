/*
 * A non-modal find and replace panel that collects the search text, the replacement and the two
 * match options. Each button press is handed to a callback set by its window, which reads
 * findText, replaceText and flags back. showFind and showReplace share one layout, showing or
 * hiding the replace row and buttons before bringing the panel to the front. The search buttons
 * are enabled only while there is something to find.
 */
#include "app/FindReplaceDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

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

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Without this, each button would become the default when focused; only Find Next answers
        // Enter.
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
    fields->setRowStretch(4, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn, CloseBtn}) buttons->addWidget(b);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // A callback left empty makes its button do nothing.
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    connect(FindNextBtn, &QPushButton::clicked, this, [this, call] { call(onFindNext); });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this, call] { call(onReplace); });
    connect(ReplaceAllBtn, &QPushButton::clicked, this, [this, call] { call(onReplaceAll); });
    // close on a non-modal dialog hides it, so the typed text and options remain for the next
    // show.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(FindEdit, &QLineEdit::textChanged, this, [this] { updateButtons(); });
    // Sets the initial state: the find field starts empty, so the three search buttons start
    // disabled.
    updateButtons();
}

void FindReplaceDialog::showFind(const QString& text) { showMode(false, text); }
void FindReplaceDialog::showReplace(const QString& text) { showMode(true, text); }

void FindReplaceDialog::showMode(bool replace, const QString& text)
{
    setWindowTitle(replace ? "Replace" : "Find");
    for (QWidget* w : std::initializer_list<QWidget*>{ReplaceLabel, ReplaceEdit, ReplaceBtn, ReplaceAllBtn})
        w->setVisible(replace);
    // An empty argument keeps the text from the last search.
    if (!text.isEmpty()) FindEdit->setText(text);
    // Shrinks or grows the dialog to fit the rows just shown or hidden.
    adjustSize();
    show();
    raise();
    activateWindow();
    FindEdit->setFocus();
    // The text is selected so that typing replaces the old search text.
    FindEdit->selectAll();
}

QString FindReplaceDialog::findText() const { return FindEdit->text(); }
QString FindReplaceDialog::replaceText() const { return ReplaceEdit->text(); }

QTextDocument::FindFlags FindReplaceDialog::flags() const
{
    // Starts with no flags, which means case-insensitive, matching any part of a word, searching
    // forward.
    QTextDocument::FindFlags f;
    if (MatchCase->isChecked()) f |= QTextDocument::FindCaseSensitively;
    if (WholeWord->isChecked()) f |= QTextDocument::FindWholeWords;
    return f;
}

void FindReplaceDialog::updateButtons()
{
    const bool any = !FindEdit->text().isEmpty();
    for (QPushButton* b : {FindNextBtn, ReplaceBtn, ReplaceAllBtn}) b->setEnabled(any);
}

} // namespace app
