#pragma once
// The find and replace dialog of the text windows: what to find (and what to
// put in its place), match case and whole word, with Find Next, Replace,
// Replace All and Close. It stays open beside its window (not modal); the
// window does the searching through the callbacks.

#include <QDialog>
#include <QTextDocument>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

class FindReplaceDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindReplaceDialog(QWidget* owner);

    // Shows the dialog for finding only, or for finding and replacing, with
    // `text` to find (the last one when empty).
    void showFind(const QString& text);
    void showReplace(const QString& text);

    QString findText() const;
    QString replaceText() const;
    // Match case and whole word as search flags (forward).
    QTextDocument::FindFlags flags() const;

    // What the buttons do; each is given the dialog's choices.
    std::function<void()> onFindNext;
    std::function<void()> onReplace;
    std::function<void()> onReplaceAll;

    QLineEdit* FindEdit = nullptr;
    QLabel* ReplaceLabel = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* ReplaceAllBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

private:
    void showMode(bool replace, const QString& text);
    void updateButtons();
};

} // namespace app
