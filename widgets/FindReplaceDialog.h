#pragma once
// The find and replace dialog of the text windows: what to find (and what to
// put in its place), match case and whole word, with Find Next, Replace,
// Replace All and Close, searching down from the caret or up towards the
// start. It stays open beside its window (not modal); the window does the
// searching through the callbacks.

#include <QDialog>
#include <QTextDocument>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace widgets {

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
    bool matchCase() const;
    bool wholeWord() const;
    // Match case, whole word and the direction as search flags (backward
    // when searching up).
    QTextDocument::FindFlags flags() const;
    bool searchDown() const;
    // Fills in what to find, what to put in its place and the two choices.
    void setSearch(const QString& find, const QString& replace, bool matchCase, bool wholeWord);

    // Makes the buttons search `edit` (findInEdit, replaceInEdit,
    // replaceAllInEdit): "Cannot find" when there is no occurrence, the
    // number replaced after Replace All.
    void searchIn(QTextEdit& edit);

    // What the buttons do; each is given the dialog's choices.
    std::function<void()> onFindNext;
    std::function<void()> onReplace;
    std::function<void()> onReplaceAll;

private:
    void showMode(bool replace, const QString& text);
    void updateButtons();

    QLineEdit* FindEdit = nullptr;
    QLabel* ReplaceLabel = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QRadioButton* UpBtn = nullptr;
    QRadioButton* DownBtn = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* ReplaceAllBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};

// The text to look for that a box offers: its selection when it is on one line.
QString selectedWords(const QTextEdit& edit);

// The next occurrence of `text` in `edit` after the selection (before it with
// FindBackward), going on from the other end when there is none up to the
// end (start); selected. false when the text holds none.
bool findInEdit(QTextEdit& edit, const QString& text, QTextDocument::FindFlags flags);
// Replaces the selection when it is an occurrence found with these flags,
// then finds the next one (searching up: the one before the replacement).
bool replaceInEdit(QTextEdit& edit, const QString& text, const QString& with, QTextDocument::FindFlags flags);
// Replaces every occurrence in one undo step; the number replaced.
int replaceAllInEdit(QTextEdit& edit, const QString& text, const QString& with, QTextDocument::FindFlags flags);

} // namespace widgets
