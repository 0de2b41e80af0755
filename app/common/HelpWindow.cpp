#include "app/common/HelpWindow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner)
{
    setObjectName("HelpWindow");
    setWindowTitle("Lexitrak Help");
    setModal(false);
    setSizeGripEnabled(true);
    resize(720, 560);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto tool = [this](const char* name, const char* text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    BackBtn = tool("BackBtn", "Back", QStyle::SP_ArrowBack);
    ForwardBtn = tool("ForwardBtn", "Forward", QStyle::SP_ArrowForward);
    ContentsBtn = tool("ContentsBtn", "Contents", QStyle::SP_DirHomeIcon);
    bar->addWidget(BackBtn);
    bar->addWidget(ForwardBtn);
    bar->addWidget(ContentsBtn);
    bar->addStretch(1);
    layout->addLayout(bar);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("Browser");
    Browser->setOpenExternalLinks(true); // links outside the help go to the desktop's browser
    layout->addWidget(Browser, 1);

    BackBtn->setEnabled(false);
    ForwardBtn->setEnabled(false);
    connect(BackBtn, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardBtn, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(ContentsBtn, &QToolButton::clicked, Browser, &QTextBrowser::home);
    connect(Browser, &QTextBrowser::backwardAvailable, BackBtn, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardBtn, &QToolButton::setEnabled);
}

void HelpWindow::showPage(const QUrl& url)
{
    QUrl page = url;
    page.setFragment(QString());
    if (Browser->source().adjusted(QUrl::RemoveFragment) != page) {
        Browser->clearHistory();
        Browser->setSource(page);
    }
    // The anchor is scrolled to once the text is laid out at the window's width.
    Browser->setSource(url);
    if (!url.fragment().isEmpty()) Browser->scrollToAnchor(url.fragment());
}

namespace {
QPointer<QWidget>& helpOwner()
{
    static QPointer<QWidget> owner;
    return owner;
}
} // namespace

void setHelpOwner(QWidget* owner) { helpOwner() = owner; }

HelpWindow& openHelpWindow(const QUrl& url)
{
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow(helpOwner());
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_QuitOnClose, false);
    }
    window->show();
    window->raise();
    window->activateWindow();
    window->showPage(url);
    return *window;
}

} // namespace app
