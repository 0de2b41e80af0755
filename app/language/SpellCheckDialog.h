#pragma once
// The interactive spell check of a text: each word the speller does not know
// is shown with suggestions; the user changes it, ignores it (once or
// everywhere), adds it to the personal word list, or stops the check.

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace engine {
class Tokenizer;
}
namespace platform {
class Speller;
}

namespace app {

// The next word of `text` at or after `from` that `speller` does not know
// and that is not in `ignored` (compared as written): {start, length}.
std::optional<std::pair<qsizetype, qsizetype>> nextUnknownWord(const QString& text, qsizetype from,
                                                               const platform::Speller& speller,
                                                               const engine::Tokenizer& words,
                                                               const std::set<QString>& ignored);

class SpellCheckDialog : public QDialog {
    Q_OBJECT

public:
    // The modal results of the buttons (closing the window gives Closed).
    enum class Action : int { Closed = 0, Change = 1, Cancel = 2, Ignore = 3, IgnoreAll = 4, Add = 5 };

    explicit SpellCheckDialog(QWidget* parent = nullptr);

    // Shows `word` with its suggestions.
    void prepare(const QString& word, const std::vector<std::string>& suggestions);
    // Shows `word` with its suggestions and waits for the user's choice.
    Action ask(const QString& word, const std::vector<std::string>& suggestions);
    // The word typed or chosen to put in place of the unknown one.
    QString replacement() const;

private:
    QLabel* WordLabel = nullptr;
    QLineEdit* ChangeTo = nullptr;
    QListWidget* Suggestions = nullptr;
    QPushButton* ChangeBtn = nullptr;
    QPushButton* IgnoreBtn = nullptr;
    QPushButton* IgnoreAllBtn = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// Checks a text from its start: `select` shows a word (start, length),
// `replace` puts a correction in place of the word shown. Returns false when
// the user stopped the check.
struct SpellCheckHooks {
    std::function<QString()> text;
    std::function<void(qsizetype, qsizetype)> select;
    std::function<void(const QString&)> replace;
};
bool spellCheckText(const SpellCheckHooks& hooks, platform::Speller& speller, const engine::Tokenizer& words,
                    std::set<QString>& ignored, QWidget* parent);

} // namespace app
