#include "platform/Prompter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform {
namespace {

std::unique_ptr<Prompter>& installed()
{
    static std::unique_ptr<Prompter> p = std::make_unique<QtPrompter>();
    return p;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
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
    return QMessageBox::Ok;
}

} // namespace

Prompter& prompter() { return *installed(); }

std::unique_ptr<Prompter> setPrompter(std::unique_ptr<Prompter> p)
{
    auto previous = std::move(installed());
    installed() = std::move(p);
    return previous;
}

// --- QtPrompter -----------------------------------------------------------

void QtPrompter::error(const std::string& text, const std::string& caption)
{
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
    return QMessageBox::question(parentWindow(), q(caption), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

Answer QtPrompter::ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons)
{
    QMessageBox box(QMessageBox::Question, q(caption), q(text), QMessageBox::NoButton, parentWindow());
    for (Answer a : buttons) box.addButton(toButton(a));
    const int chosen = box.exec();
    for (Answer a : buttons)
        if (chosen == toButton(a)) return a;
    return buttons.empty() ? Answer::Cancel : buttons.back();
}

std::optional<std::string> QtPrompter::input(const std::string& caption, const std::string& prompt,
                                             const std::string& initial)
{
    bool ok = false;
    const QString s = QInputDialog::getText(parentWindow(), q(caption), q(prompt), QLineEdit::Normal, q(initial), &ok);
    if (!ok) return std::nullopt;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::openFile(const std::string& caption, const std::string& start,
                                                const std::string& filter)
{
    const QString s = QFileDialog::getOpenFileName(parentWindow(), q(caption), q(start), q(filter));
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
    QString selected = filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1] : QString();
    const QString s = QFileDialog::getSaveFileName(parentWindow(), q(caption), q(start), q(filter), &selected);
    if (s.isEmpty()) return std::nullopt;
    if (const auto at = filters.indexOf(selected); at >= 0) filterIndex = static_cast<int>(at) + 1;
    return s.toStdString();
}

std::optional<std::string> QtPrompter::chooseFolder(const std::string& caption, const std::string& start)
{
    const QString s = QFileDialog::getExistingDirectory(parentWindow(), q(caption), q(start));
    if (s.isEmpty()) return std::nullopt;
    return s.toStdString();
}

int QtPrompter::runModal(QDialog& dialog) { return dialog.exec(); }

// --- ScriptedPrompter -------------------------------------------------------

void ScriptedPrompter::error(const std::string& text, const std::string& caption)
{
    shown.push_back({"error", caption, text});
}

void ScriptedPrompter::information(const std::string& text, const std::string& caption)
{
    shown.push_back({"information", caption, text});
}

void ScriptedPrompter::warning(const std::string& text, const std::string& caption)
{
    shown.push_back({"warning", caption, text});
}

bool ScriptedPrompter::confirm(const std::string& text, const std::string& caption)
{
    shown.push_back({"confirm", caption, text});
    if (answers.empty()) return false;
    const Answer a = answers.front();
    answers.pop_front();
    return a == Answer::Yes || a == Answer::Ok;
}

Answer ScriptedPrompter::ask(const std::string& text, const std::string& caption, const std::vector<Answer>& buttons)
{
    shown.push_back({"ask", caption, text});
    if (answers.empty()) return buttons.empty() ? Answer::Cancel : buttons.back();
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> ScriptedPrompter::nextText(const std::string& kind, const std::string& caption,
                                                      const std::string& text)
{
    shown.push_back({kind, caption, text});
    if (texts.empty()) return std::nullopt;
    auto t = texts.front();
    texts.pop_front();
    return t;
}

std::optional<std::string> ScriptedPrompter::input(const std::string& caption, const std::string& prompt,
                                                   const std::string&)
{
    return nextText("input", caption, prompt);
}

std::optional<std::string> ScriptedPrompter::openFile(const std::string& caption, const std::string& start,
                                                      const std::string&)
{
    return nextText("open", caption, start);
}

std::optional<std::string> ScriptedPrompter::saveFile(const std::string& caption, const std::string& start,
                                                      const std::string&)
{
    return nextText("save", caption, start);
}

std::optional<std::string> ScriptedPrompter::chooseFolder(const std::string& caption, const std::string& start)
{
    return nextText("folder", caption, start);
}

int ScriptedPrompter::runModal(QDialog& dialog)
{
    shown.push_back({"dialog", dialog.windowTitle().toStdString(), dialog.objectName().toStdString()});
    if (dialogs.empty()) return 2;
    auto f = std::move(dialogs.front());
    dialogs.pop_front();
    return f(dialog);
}

int ScriptedPrompter::count(const std::string& kind) const
{
    int n = 0;
    for (const auto& s : shown)
        if (s.kind == kind) ++n;
    return n;
}

std::string ScriptedPrompter::lastText() const { return shown.empty() ? std::string() : shown.back().text; }

ScopedScriptedPrompter::ScopedScriptedPrompter()
{
    auto s = std::make_unique<ScriptedPrompter>();
    script_ = s.get();
    previous_ = setPrompter(std::move(s));
}

ScopedScriptedPrompter::~ScopedScriptedPrompter() { setPrompter(std::move(previous_)); }

} // namespace platform
