/*
 * Builds the dialog that reports a missing spelling dictionary or affix file. It holds a red
 * message naming the file, a wrapped explanation, a link to the Proof folder and an OK button. The
 * constructor points the link at the program folder's Proof folder, and setProgramFolder can point
 * it elsewhere later. setFileName and setAffixFileName only rewrite the red message. Activating
 * the link opens the stored folder through the openUrl hook when one is set, otherwise through the
 * desktop services.
 */
#include "app/language/DictionaryNotFoundDialog.h"
#include "app/common/DialogResult.h"
#include "platform/Folders.h"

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
    missingLabel->setObjectName("missingLabel");
    missingLabel->setStyleSheet("color: red; font-weight: bold;");
    missingLabel->setFrameShape(QFrame::Panel);
    missingLabel->setFrameShadow(QFrame::Sunken);
    missingLabel->setAlignment(Qt::AlignCenter);
    folderLabel = new QLabel("The program's spelling dictionaries (.dic and .aff files) are kept in this folder "
                             "(add the missing one there):",
                             this);
    folderLabel->setWordWrap(true);
    // However narrow the dialog is made, the explanation keeps all its lines:
    // its least width, and the height its wrapped lines take at that width.
    const int leastWidth = folderLabel->fontMetrics().averageCharWidth() * 40;
    folderLabel->setMinimumSize(leastWidth, folderLabel->heightForWidth(leastWidth));
    WebLink = new QLabel(this);
    WebLink->setObjectName("WebLink");
    WebLink->setStyleSheet("color: blue;");
    WebLink->setCursor(Qt::PointingHandCursor);
    WebLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(WebLink, &QLabel::linkActivated, this, [this] { WebLinkClick(); });
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    v->addWidget(missingLabel);
    v->addWidget(folderLabel);
    v->addWidget(WebLink);
    v->addWidget(okButton, 0, Qt::AlignCenter);
    setProgramFolder(platform::folders::programFolder());
}

void DictionaryNotFoundDialog::setProgramFolder(const std::filesystem::path& programFolder)
{
    std::error_code ec;
    // The existing Proof folder is used whatever the case of its name; when none is found the path
    // is still built as programFolder/Proof, so the link always names a folder.
    const std::filesystem::path folder =
        platform::folders::findNoCase(programFolder, "Proof").value_or(programFolder / "Proof");
    // weakly_canonical resolves the part of the path that exists and keeps the rest; if it fails,
    // absolute still gives proofFolder_ a full path.
    proofFolder_ = std::filesystem::weakly_canonical(folder, ec);
    if (ec) proofFolder_ = std::filesystem::absolute(folder, ec);
    const QString path = QString::fromStdString(proofFolder_.string());
    // The href is a file: URL, while the visible text is the plain path with HTML escaped, so a
    // folder name holding < or & shows as written.
    WebLink->setText(QString("<a href=\"%1\">%2</a>").arg(QUrl::fromLocalFile(path).toString(), path.toHtmlEscaped()));
}

void DictionaryNotFoundDialog::setFileName(const std::string& name)
{
    missingLabel->setText(QString::fromStdString(name) + " dictionary file not found!");
}

void DictionaryNotFoundDialog::setAffixFileName(const std::string& fileName)
{
    missingLabel->setText(QString::fromStdString(fileName) + " affix file not found!");
}

void DictionaryNotFoundDialog::WebLinkClick()
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(proofFolder_.string())).toString();
    // When the openUrl hook is set it takes the place of the desktop call.
    if (openUrl) openUrl(url);
    else QDesktopServices::openUrl(QUrl(url));
}

} // namespace app
