#include "app/language/DictionaryNotFoundDialog.h"
#include "app/common/DialogResult.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace app {

DictionaryNotFoundDialog::DictionaryNotFoundDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DictNotFound");
    setWindowTitle("Dictionary not found!");
    auto* v = new QVBoxLayout(this);
    missingLabel = new QLabel("dictionary file not found!", this);
    missingLabel->setObjectName("Panel1");
    missingLabel->setStyleSheet("color: red; font-weight: bold;");
    missingLabel->setFrameShape(QFrame::Panel);
    missingLabel->setFrameShadow(QFrame::Sunken);
    missingLabel->setAlignment(Qt::AlignCenter);
    folderLabel = new QLabel("Spelling dictionaries are installed in this folder (add the missing one there):", this);
    WebLink = new QLabel(QString("<a href=\"%1\">%1</a>").arg(kDownloadPage), this);
    WebLink->setObjectName("WebLink");
    WebLink->setStyleSheet("color: blue;");
    WebLink->setCursor(Qt::PointingHandCursor);
    WebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("BitBtn1");
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    v->addWidget(missingLabel);
    v->addWidget(folderLabel);
    v->addWidget(WebLink);
    v->addWidget(okButton, 0, Qt::AlignCenter);
}

void DictionaryNotFoundDialog::setFileName(const std::string& name)
{
    missingLabel->setText(QString::fromStdString(name) + " dictionary file not found!");
}

void DictionaryNotFoundDialog::WebLinkClick()
{
    if (openUrl)
        openUrl(kDownloadPage);
    else
        QDesktopServices::openUrl(QUrl(kDownloadPage));
}

} // namespace app
