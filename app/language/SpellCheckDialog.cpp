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
    auto button = [&](const char* name, const QString& text, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(b);
        return b;
    };
    ChangeBtn = button("ChangeBtn", "&Change", Change);
    IgnoreBtn = button("IgnoreBtn", "&Ignore", Ignore);
    IgnoreAllBtn = button("IgnoreAllBtn", "Ignore &All", IgnoreAll);
    AddBtn = button("AddBtn", "A&dd", Add);
    CancelBtn = button("CancelBtn", "Cancel", Cancel);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 2, 3, 1);
    ChangeBtn->setDefault(true);
    connect(Suggestions, &QListWidget::currentTextChanged, ChangeTo, &QLineEdit::setText);
    connect(Suggestions, &QListWidget::itemDoubleClicked, this, [this] { done(Change); });
}

void SpellCheckDialog::prepare(const QString& word, const std::vector<std::string>& suggestions)
{
    WordLabel->setText(word);
    Suggestions->clear();
    for (const auto& s : suggestions) Suggestions->addItem(QString::fromStdString(s));
    ChangeTo->setText(suggestions.empty() ? word : QString::fromStdString(suggestions.front()));
    if (Suggestions->count() > 0) Suggestions->setCurrentRow(0);
}

QString SpellCheckDialog::replacement() const
{
    return ChangeTo->text();
}

bool spellCheckText(const SpellCheckHooks& hooks, platform::Speller& speller, const engine::Tokenizer& words,
                    std::set<QString>& ignored, QWidget* parent)
{
    SpellCheckDialog dialog(parent);
    qsizetype from = 0;
    while (true) {
        const QString text = hooks.text();
        const auto unknown = nextUnknownWord(text, from, speller, words, ignored);
        if (!unknown) return true;
        const auto [start, length] = *unknown;
        const QString word = text.mid(start, length);
        hooks.select(start, length);
        dialog.prepare(word, speller.suggest(word.toStdString()));
        switch (platform::prompter().runModal(dialog)) {
        case SpellCheckDialog::Change: {
            const QString with = dialog.replacement();
            hooks.replace(with);
            from = start + with.size();
            break;
        }
        case SpellCheckDialog::Ignore:
            from = start + length;
            break;
        case SpellCheckDialog::IgnoreAll:
            ignored.insert(word);
            from = start + length;
            break;
        case SpellCheckDialog::Add: {
            std::string error;
            if (!speller.addCustomWord(word.toStdString(), &error)) platform::prompter().error(error);
            ignored.insert(word);
            from = start + length;
            break;
        }
        default:
            return false;
        }
    }
}

} // namespace app
