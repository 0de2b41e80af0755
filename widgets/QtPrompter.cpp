/*
 * Implements the platform prompter with Qt's standard modal dialogs and keeps no state between
 * calls. Each method converts its std::string arguments to QString through q, parents the dialog
 * to whatever window is active when it is called, and blocks until the user answers. The result is
 * then converted back: a text, file or folder choice comes back as an optional that is empty on
 * cancel, and a button press comes back as a platform Answer, matched through toButton.
 */
#include "widgets/QtPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

using namespace platform;

namespace widgets {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// QApplication::activeWindow is null when no window of the application is active; the dialog then
// opens without a parent.
QWidget* parentWindow() { return QApplication::activeWindow(); }

QMessageBox::StandardButton toButton(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    // Reached for any Answer value the switch does not list; such a value is shown as an Ok
    // button.
    return QMessageBox::Ok;
}

} // namespace

void QtPrompter::error(const std::string& text, const std::string& caption)
{
    // The beep marks errors audibly before the critical box opens; the other message kinds stay
    // silent.
    QApplication::beep();
    QMessageBox::critical(parentWindow(), q(caption), q(text));
}

void QtPrompter::information(const std::string& text, const std::string& caption)
{
    QMessageBox::information(parentWindow(), q(caption), q(text));
}

void QtPrompter::warning(const std::string& text, const std::string& caption)
{
    QMessageBox::warning(parentWindow(), q(caption), q(text));
}

bool QtPrompter::confirm(const std::string& text, const std::string& caption)
{
    // Any result other than Yes, including closing the box, counts as false.
    return QMessageBox::question(parentWindow(), q(caption), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

Answer QtPrompter::ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons)
{
    // NoButton starts the box empty, so only the requested buttons are added.
    QMessageBox box(QMessageBox::Question, q(caption), q(text), QMessageBox::NoButton, parentWindow());
    for (Answer a : buttons) box.addButton(toButton(a));
    // For standard buttons, exec returns the pressed button's StandardButton value, which the loop
    // below compares with each requested Answer.
    const int chosen = box.exec();
    for (Answer a : buttons)
        if (chosen == toButton(a)) return a;
    // If nothing matched, the last requested button is returned, or Cancel when none were
    // requested. For example, with {Yes, No, Cancel} and no match, the result is Cancel.
    return buttons.empty() ? Answer::Cancel : buttons.back();
}

std::optional<std::string> QtPrompter::input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(parentWindow(), q(caption), q(prompt), QLineEdit::Normal, q(initial), &ok);
    // ok is false only on cancel; an accepted empty text returns an engaged empty string.
    if (!ok) return std::nullopt;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::openFile(const std::string& caption, const std::string& start,
                                                const std::string& filter)
{
    const QString s = QFileDialog::getOpenFileName(parentWindow(), q(caption), q(start), q(filter));
    // An empty name means the dialog was cancelled.
    if (s.isEmpty()) return std::nullopt;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::saveFile(const std::string& caption, const std::string& start,
                                                const std::string& filter)
{
    const QString s = QFileDialog::getSaveFileName(parentWindow(), q(caption), q(start), q(filter));
    if (s.isEmpty()) return std::nullopt;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::saveFileWithFilter(const std::string& caption, const std::string& start,
                                                          const std::string& filter, int& filterIndex)
{
    const QStringList filters = q(filter).split(";;");
    // filterIndex is 1-based. With "Text (*.txt);;All (*)" and index 2, "All (*)" is preselected;
    // an index out of range passes an empty selection and leaves the choice to the dialog.
    QString selected = filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1] : QString();
    const QString s = QFileDialog::getSaveFileName(parentWindow(), q(caption), q(start), q(filter), &selected);
    if (s.isEmpty()) return std::nullopt;
    // The index is written back, 1-based, only after a successful choice whose filter is one of
    // the split entries; otherwise the caller's value stays unchanged.
    if (const auto at = filters.indexOf(selected); at >= 0) filterIndex = static_cast<int>(at) + 1;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::chooseFolder(const std::string& caption, const std::string& start)
{
    const QString s = QFileDialog::getExistingDirectory(parentWindow(), q(caption), q(start));
    if (s.isEmpty()) return std::nullopt;
    return s.toStdString();
}

// The title and name are ignored; the result is the dialog's exec code.
int QtPrompter::runDialog(QDialog& dialog, const std::string&, const std::string&) { return dialog.exec(); }

} // namespace widgets
