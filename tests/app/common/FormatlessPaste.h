#pragma once
// Clipboard data without any format, pasted into a window: its Paste buttons
// and commands pressed, and Ctrl+V in each of its editable text edits. The
// window must stay standing with every text as it was.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace apptest {

// Returns how many editable text edits were pasted into.
inline int pasteFormatlessData(QWidget& window)
{
    QApplication::clipboard()->setMimeData(new QMimeData);
    const auto textOf = [](QWidget* edit) {
        if (auto* rich = qobject_cast<QTextEdit*>(edit)) return rich->toHtml();
        return static_cast<QPlainTextEdit*>(edit)->toPlainText();
    };
    std::vector<std::pair<QWidget*, QString>> edits;
    for (QTextEdit* edit : window.findChildren<QTextEdit*>())
        if (!edit->isReadOnly()) edits.emplace_back(edit, textOf(edit));
    for (QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>())
        if (!edit->isReadOnly()) edits.emplace_back(edit, textOf(edit));
    const auto paste = [](const QString& text, const QString& name) {
        return text.contains("Paste", Qt::CaseInsensitive) || name.contains("Paste", Qt::CaseInsensitive);
    };
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (paste(button->text() + button->toolTip(), button->objectName())) button->click();
    for (QAction* action : window.findChildren<QAction*>())
        if (paste(action->text(), action->objectName())) action->trigger();
    for (const auto& [edit, text] : edits) QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    for (const auto& [edit, text] : edits) {
        const std::string name = window.objectName().toStdString() + " " + edit->objectName().toStdString();
        EXPECT_EQ(textOf(edit).toStdString(), text.toStdString()) << name;
    }
    QApplication::processEvents();
    return static_cast<int>(edits.size());
}

} // namespace apptest
