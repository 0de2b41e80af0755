#pragma once
// The program's own help window: the HTML help shown in a text browser,
// opened at a help context's anchor, with Back, Forward, Contents and Close.

#include <QDialog>
#include <QUrl>

class QTextBrowser;
class QToolButton;

namespace app {

class HelpWindow : public QDialog {
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* owner = nullptr);

    // Shows `url` (the help file with a context's anchor), scrolled to the anchor.
    void showPage(const QUrl& url);

private:
    QTextBrowser* Browser = nullptr;
    QToolButton* BackBtn = nullptr;
    QToolButton* ForwardBtn = nullptr;
    QToolButton* ContentsBtn = nullptr;
    QToolButton* CloseBtn = nullptr;
};

// The window the help window belongs to (the main window; nullptr: none).
// The help window made after this is its child and goes with it.
void setHelpOwner(QWidget* owner);

// The one help window of the run, made at the first use; opens `url` in it
// and brings it to the front. Opened while a modal dialog is open, it belongs
// to that dialog until the dialog is hidden (a window the dialog does not
// block). Returns the window.
HelpWindow& openHelpWindow(const QUrl& url);

} // namespace app
