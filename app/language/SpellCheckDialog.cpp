/*
 * Walks a text one unknown word at a time. nextUnknownWord finds the next word, past an offset,
 * that is neither ignored nor known to the speller. spellCheckText shows that word in a modal
 * SpellCheckDialog with the speller's suggestions. The hooks supply the current text, select a
 * range and replace it, so the text is read again after each step. Reaching the end returns true;
 * Cancel or any other result returns false.
 */
#include "app/language/SpellCheckDialog.h"

#include "engine/TextHighlight.h"
#include "engine/Tokenizer.h"
#include "platform/Prompter.h"
#include "platform/Speller.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

std::optional<std::pair<qsizetype, qsizetype>> nextUnknownWord(const QString& text, qsizetype from,
                                                               const platform::Speller& speller,
                                                               const engine::Tokenizer& words,
                                                               const std::set<QString>& ignored)
{
    // A character counts as part of a word if the tokenizer accepts it as a word start or word
    // character, or if it is any letter.
    auto isWord = [&](qsizetype i) {
        const char32_t c = text[i].unicode();
        return words.isWordChar(c) || words.isWordStart(c) || text[i].isLetter();
    };
    qsizetype i = std::max<qsizetype>(0, from);
    while (i < text.size()) {
        while (i < text.size() && !(text[i].isLetter() || isWord(i))) ++i;
        if (i >= text.size()) break;
        qsizetype end = i;
        while (end < text.size() && isWord(end)) ++end;
        // Leading and trailing apostrophes and hyphens are no part of the word.
        qsizetype s = i, e = end;
        while (s < e && !text[s].isLetterOrNumber()) ++s;
        while (e > s && !text[e - 1].isLetterOrNumber()) --e;
        if (e > s) {
            const QString word = text.mid(s, e - s);
            // Returns the start and length in UTF-16 positions of text. ignored compares exact
            // spellings, so other case forms of a word are still checked.
            if (!ignored.count(word) && !speller.isKnown(word.toStdString())) return std::pair{s, e - s};
        }
        i = end;
    }
    return std::nullopt;
}

SpellCheckDialog::SpellCheckDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("SpellCheckDlg");
    setWindowTitle("Spell check");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Not in dictionary:", this), 0, 0);
    WordLabel = new QLabel(this);
    WordLabel->setObjectName("WordLabel");
    QFont bold = WordLabel->font();
    bold.setBold(true);
    WordLabel->setFont(bold);
    layout->addWidget(WordLabel, 0, 1);
    ChangeTo = new QLineEdit(this);
    ChangeTo->setObjectName("ChangeTo");
    auto* changeToLabel = new QLabel("Change &to:", this);
    changeToLabel->setBuddy(ChangeTo);
    layout->addWidget(changeToLabel, 1, 0);
    layout->addWidget(ChangeTo, 1, 1);
    Suggestions = new QListWidget(this);
    Suggestions->setObjectName("Suggestions");
    auto* suggestionsLabel = new QLabel("&Suggestions:", this);
    suggestionsLabel->setBuddy(Suggestions);
    layout->addWidget(suggestionsLabel, 2, 0, Qt::AlignTop);
    layout->addWidget(Suggestions, 2, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const QString& text, Action result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Each button ends the modal run with its Action as the result code, which ask casts back.
        connect(b, &QPushButton::clicked, this, [this, result] { done(static_cast<int>(result)); });
        buttons->addWidget(b);
        return b;
    };
    ChangeBtn = button("ChangeBtn", "&Change", Action::Change);
    IgnoreBtn = button("IgnoreBtn", "&Ignore", Action::Ignore);
    IgnoreAllBtn = button("IgnoreAllBtn", "Ignore &All", Action::IgnoreAll);
    AddBtn = button("AddBtn", "A&dd", Action::Add);
    CancelBtn = button("CancelBtn", "Cancel", Action::Cancel);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 3, 1);
    ChangeBtn->setDefault(true);
    connect(Suggestions, &QListWidget::currentTextChanged, ChangeTo, &QLineEdit::setText);
    connect(Suggestions, &QListWidget::itemDoubleClicked, this, [this] { done(static_cast<int>(Action::Change)); });
}

void SpellCheckDialog::prepare(const QString& word, const std::vector<std::string>& suggestions)
{
    WordLabel->setText(word);
    Suggestions->clear();
    for (const auto& s : suggestions) Suggestions->addItem(QString::fromStdString(s));
    // With no suggestions, Change to starts with the word itself, so Change left unedited puts
    // back the same text.
    ChangeTo->setText(suggestions.empty() ? word : QString::fromStdString(suggestions.front()));
    if (Suggestions->count() > 0) Suggestions->setCurrentRow(0);
}

SpellCheckDialog::Action SpellCheckDialog::ask(const QString& word, const std::vector<std::string>& suggestions)
{
    prepare(word, suggestions);
    return static_cast<Action>(platform::prompter().runModal(*this));
}

QString SpellCheckDialog::replacement() const { return ChangeTo->text(); }

bool spellCheckText(const SpellCheckHooks& hooks, platform::Speller& speller, const engine::Tokenizer& words,
                    std::set<QString>& ignored, QWidget* parent)
{
    SpellCheckDialog dialog(parent);
    qsizetype from = 0;
    while (true) {
        // The text is fetched again on every pass because Change edits it through the hooks.
        const QString text = hooks.text();
        const auto unknown = nextUnknownWord(text, from, speller, words, ignored);
        if (!unknown) return true;
        const auto [start, length] = *unknown;
        const QString word = text.mid(start, length);
        hooks.select(start, length);
        switch (dialog.ask(word, speller.suggest(word.toStdString()))) {
        case SpellCheckDialog::Action::Change: {
            const QString with = dialog.replacement();
            hooks.replace(with);
            // The search resumes after the replacement, so the new word is not checked again; e.g.
            // "teh" at 10 replaced by "the" resumes at 13.
            from = start + with.size();
            break;
        }
        case SpellCheckDialog::Action::Ignore: from = start + length; break;
        case SpellCheckDialog::Action::IgnoreAll:
            ignored.insert(word);
            from = start + length;
            break;
        case SpellCheckDialog::Action::Add: {
            std::string error;
            // A failed add is reported, but the word is still ignored for the rest of this check.
            if (!speller.addCustomWord(word.toStdString(), &error)) platform::prompter().error(error);
            ignored.insert(word);
            from = start + length;
            break;
        }
        default: return false;
        }
    }
}

} // namespace app
