#include "app/common/HelpWindow.h"

#include <QApplication>
#include <QEvent>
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
    CloseBtn = tool("CloseBtn", "Close", QStyle::SP_DialogCloseButton);
    bar->addWidget(BackBtn);
    bar->addWidget(ForwardBtn);
    bar->addWidget(ContentsBtn);
    bar->addStretch(1);
    bar->addWidget(CloseBtn);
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
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::reject);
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

// Gives the help window back to the help's owner when the modal dialog it was
// lent to is hidden, so that it stays open (and alive) after that dialog.
class ModalLender : public QObject {
public:
    ModalLender(QWidget* modal, HelpWindow* help) : QObject(help), modal_(modal) { modal->installEventFilter(this); }
    ~ModalLender() override
    {
        if (modal_) modal_->removeEventFilter(this);
    }
    // The dialog the help window is lent to (nullptr once given back).
    QWidget* modal() const { return modal_; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == modal_ && event->type() == QEvent::Hide) {
            modal_->removeEventFilter(this);
            modal_ = nullptr;
            auto* help = static_cast<HelpWindow*>(parent());
            const bool shown = help->isVisible();
            help->setParent(helpOwner(), help->windowFlags());
            if (shown) help->show();
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> modal_;
};

} // namespace

void setHelpOwner(QWidget* owner) { helpOwner() = owner; }

HelpWindow& openHelpWindow(const QUrl& url)
{
    static QPointer<HelpWindow> window;
    static QPointer<ModalLender> lender;
    // While a modal dialog is open every other window is blocked: the help
    // opened from it belongs to it for that time, so that it can be read,
    // scrolled and closed.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* owner = modal && modal != window ? modal : helpOwner().data();
    if (!window) {
        window = new HelpWindow(owner);
        window->setWindowFlag(Qt::Window);
        window->setAttribute(Qt::WA_QuitOnClose, false);
    } else if (window->parentWidget() != owner) {
        delete lender.data();
        window->setParent(owner, window->windowFlags());
    }
    if (modal && owner == modal && (!lender || lender->modal() != modal)) lender = new ModalLender(modal, window);
    window->show();
    window->raise();
    window->activateWindow();
    window->showPage(url);
    return *window;
}

} // namespace app
