/*
 * Runs one update check and shows what it reports. programSetup fills the check from the settings
 * file's address, the built version and the download folder, and the constructor routes the
 * check's callbacks to the dialog's labels, progress bar and closing. The check is started once,
 * after the first show. "No new version" closes the dialog with Ok; a failure leaves it open with
 * its button reading "Close"; a verified download is announced, its folder opened through
 * openFolder, and the dialog closed with Ok. Cancel marks the dialog Cancelled, stops the check
 * and closes with Cancel, and a success reported after that is ignored.
 */
#include "app/pages/WebUpdateDialog.h"
#include "app/common/DialogResult.h"

#include "platform/IniFile.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace session;

#ifndef LEXITRAK_VERSION
// A build that defines no version gives the check "0" as the current version.
#define LEXITRAK_VERSION "0"
#endif

namespace app {

WebUpdateDialog::Setup WebUpdateDialog::programSetup(const std::filesystem::path& settingsFile)
{
    Setup setup;
    setup.settingsFile = settingsFile;
    {
        // The block ends the IniFile's life as soon as the address is read.
        const platform::IniFile ini(settingsFile);
        setup.check.address = QString::fromStdString(ini.readString("LexitrakUpdate", "Address"));
    }
    setup.check.currentVersion = QStringLiteral(LEXITRAK_VERSION);
    setup.check.downloadFolder = downloadFolder();
    return setup;
}

std::filesystem::path WebUpdateDialog::downloadFolder()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Where the platform reports no download folder, the home folder is used; if both are empty,
    // the path is empty.
    if (downloads.isEmpty()) downloads = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return downloads.toStdString();
}

WebUpdateDialog::WebUpdateDialog(Setup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), check_(std::make_unique<UpdateCheck>(setup_.check))
{
    setObjectName("WebUpdateDlg");
    setWindowTitle("Web update");
    iconLabel = new QLabel(this);
    iconLabel->setObjectName("Image1");
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
    headingLabel = new QLabel("Checking for updates", this);
    headingLabel->setObjectName("headingLabel");
    fileLabel = new QLabel("File:", this);
    fileLabel->setObjectName("Filelbl");
    fileLabel->setVisible(false);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    progressBar->setVisible(false);
    cancelButton = new QPushButton("Cancel", this);
    cancelButton->setObjectName("cancelButton");
    statusLabel = new QLabel(this);
    statusLabel->setObjectName("statusLabel");
    statusLabel->setFrameShape(QFrame::StyledPanel);
    statusLabel->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addWidget(headingLabel, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(fileLabel);
    layout->addWidget(progressBar);
    layout->addWidget(cancelButton, 0, Qt::AlignCenter);
    layout->addWidget(statusLabel);
    resize(380, 200);

    openFolder = [](const std::filesystem::path& folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    };
    // The check is owned by the dialog through check_, and each callback calls back into this
    // dialog.
    check_->onStatus = [this](const QString& text, int code) { showCheckStatus(text, code); };
    check_->onFileProgress = [this](const QString& name, qint64 size, qint64 position) {
        showFileProgress(name, size, position);
    };
    check_->onSuccess = [this](const std::filesystem::path& file, const QString& version) {
        downloaded(file, version);
    };
    check_->onChecked = [this] {
        // An empty settings file path means no date of the last check is kept.
        if (setup_.settingsFile.empty()) return;
        platform::IniFile ini(setup_.settingsFile);
        // The date is written day first, for example 05/03/2024 for 5 March 2024.
        ini.writeString("LexitrakUpdate", "Date", QDate::currentDate().toString("dd/MM/yyyy").toStdString());
        (void)ini.save(); // the date is a convenience: a failure to keep it is not worth a message
    };
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelClick(); });
}

WebUpdateDialog::~WebUpdateDialog() = default;

void WebUpdateDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show, such as after a restore from minimized, so started_ lets only
    // the first show start the check.
    if (!started_) {
        started_ = true;
        // The zero-delay timer runs FormActivate from the event loop once the show event has been
        // handled, so the dialog is already on screen when the check begins.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

void WebUpdateDialog::FormActivate()
{
    Cancelled = false;
    cancelButton->setText("Cancel");
    check_->start();
}

void WebUpdateDialog::showCheckStatus(const QString& text, int code)
{
    statusLabel->setText(text);
    switch (code) {
    case UpdateCheck::NoNewVersion:
        platform::prompter().information("No new version available");
        app::finish(*this, app::DialogResult::Ok);
        break;
    case UpdateCheck::Failed:
        platform::prompter().information((text + "\nUpdate discontinued").toStdString());
        cancelButton->setText("Close");
        break;
    default: break;
    }
}

void WebUpdateDialog::showFileProgress(const QString& fileName, qint64 size, qint64 position)
{
    // Progress for any file whose name contains ".INF", in any case, is not shown.
    if (fileName.contains(".INF", Qt::CaseInsensitive)) return;
    fileLabel->setVisible(true);
    progressBar->setVisible(true);
    fileLabel->setText("File progress: " +
                       QString::fromStdString(std::filesystem::path(fileName.toStdString()).filename().string()));
    if (size > 0) {
        // The bar counts in kilobytes so that large files stay within its range.
        progressBar->setMaximum(static_cast<int>(std::min<qint64>(size / 1024 + 1, INT_MAX)));
        progressBar->setValue(static_cast<int>(std::min<qint64>(position / 1024, progressBar->maximum())));
    } else {
        progressBar->setMaximum(0); // size unknown: a busy bar
    }
}

void WebUpdateDialog::downloaded(const std::filesystem::path& file, const QString& version)
{
    // A success that arrives after Cancel was clicked shows nothing and does not finish the dialog
    // a second time.
    if (Cancelled) return;
    statusLabel->setText("Downloaded and verified: " + QString::fromStdString(file.string()));
    platform::prompter().information("Version " + version.toStdString() + " was downloaded to\n" + file.string() +
                                         "\nand its SHA-256 checksum matches. The program does not install it: "
                                         "install it yourself when you are ready.",
                                     "Update downloaded");
    // openFolder is public and may be replaced or cleared; when it is empty, the folder is not
    // opened.
    if (openFolder) openFolder(file.parent_path());
    app::finish(*this, app::DialogResult::Ok);
}

void WebUpdateDialog::cancelClick()
{
    // Cancelled is set before the check is cancelled, so a success reported while it stops is
    // dropped by downloaded.
    Cancelled = true;
    check_->cancel();
    app::finish(*this, app::DialogResult::Cancel);
}

} // namespace app
