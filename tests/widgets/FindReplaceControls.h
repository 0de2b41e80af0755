/*
 * Looks up the find and replace dialog's edits, check boxes, direction buttons and push buttons by
 * object name once, at construction, so a test can then drive them through plain pointer fields.
 */
#pragma once
// The controls of the find and replace dialog, found in it by the names the
// tests know them by.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>

namespace widgetstest {

struct FindReplaceControls {
    explicit FindReplaceControls(const QObject& dialog)
        : find(child<QLineEdit>(dialog, "FindEdit")), replace(child<QLineEdit>(dialog, "ReplaceEdit")),
          matchCase(child<QCheckBox>(dialog, "MatchCase")), wholeWord(child<QCheckBox>(dialog, "WholeWord")),
          up(child<QRadioButton>(dialog, "UpBtn")), down(child<QRadioButton>(dialog, "DownBtn")),
          findNext(child<QPushButton>(dialog, "FindNextBtn")), replaceOne(child<QPushButton>(dialog, "ReplaceBtn")),
          replaceAll(child<QPushButton>(dialog, "ReplaceAllBtn")), close(child<QPushButton>(dialog, "CloseBtn"))
    {
    }

    QLineEdit* find;
    QLineEdit* replace;
    QCheckBox* matchCase;
    QCheckBox* wholeWord;
    QRadioButton* up;
    QRadioButton* down;
    QPushButton* findNext;
    QPushButton* replaceOne;
    QPushButton* replaceAll;
    QPushButton* close;

private:
    template <class W>
    static W* child(const QObject& dialog, const char* name)
    {
        // The search goes by object name, so two children of type W with the same name give just
        // one of them.
        W* w = dialog.findChild<W*>(QString::fromLatin1(name));
        // A missing control fails the test, with its name in the message, but does not stop it;
        // the field is then null and must not be used.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

} // namespace widgetstest
