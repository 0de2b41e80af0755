#pragma once
// Checking for a newer version of the program, safely: a control file is
// read from the address set in the settings (HTTPS only; plain HTTP to this
// computer only where a test allows it), and when it names a newer version
// its file is downloaded to the user's download folder and checked against
// the SHA-256 the control file gives. A file that does not match is deleted.
// Nothing downloaded is ever run or installed: the user is shown where the
// file is.
//
// The download goes to a new hidden file in the download folder (created as
// a new file only, never through a link at its name), which stops when it
// passes the size the control file gives, or else a cap, or the free space;
// it is then renamed to a name that does not exist yet. A download killed
// part way leaves that hidden file, which the next start removes. The
// control file is read by UpdateCheckRules.h.

#include "session/UpdateCheckRules.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <variant>

class QFile;
class QNetworkAccessManager;

namespace session {

class UpdateCheck : public QObject {
    Q_OBJECT

public:
    struct Setup {
        QString address;        // the control file's; empty: not configured
        QString currentVersion; // this program's
        std::filesystem::path downloadFolder;
        int timeoutMs = 30000;              // no data for this long ends a transfer
        qint64 maxBytes = MaxDownloadBytes; // the cap when the control file gives no size
        bool loopbackHttp = false;          // tests: plain HTTP to this computer is allowed
    };

    // Status codes: 1 progress text, 2 failed (the check ends), 4 no newer
    // version (the check ends).
    enum Code { Progress = 1, Failed = 2, NoNewVersion = 4 };

    explicit UpdateCheck(Setup setup, QObject* parent = nullptr);
    ~UpdateCheck() override;

    void start();
    // Stops a transfer under way; a partly downloaded file is removed. No
    // further event is reported.
    void cancel();
    bool busy() const { return reply_ != nullptr; }

    std::function<void(const QString& text, int code)> onStatus;
    // The downloaded file's name, its size (-1 unknown) and the bytes so far.
    std::function<void(const QString& name, qint64 size, qint64 position)> onFileProgress;
    // The control file was read (the date of the last check is kept then).
    std::function<void()> onChecked;
    // The newer version's file, downloaded and verified.
    std::function<void(const std::filesystem::path& file, const QString& version)> onSuccess;

private:
    void fail(const QString& text);
    void status(const QString& text, int code);
    void controlFinished();
    void startDownload();
    void downloadFinished();
    void removePart();
    bool createPart();
    // Ends the transfer under way with `why` as its failure.
    void stopTransfer(const QString& why);
    QString transferError(QNetworkReply& reply) const;

    Setup setup_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    QUrl controlUrl_;
    QByteArray control_;
    UpdateControl latest_;
    QString fileName_;
    std::unique_ptr<QFile> part_;
    std::filesystem::path partPath_; // the hidden file the download goes to
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 received_ = 0;
    qint64 limit_ = 0; // the most the download may bring
    QString stopped_;  // why the transfer was ended here
    bool writeFailed_ = false;
    bool cancelled_ = false;
};

} // namespace session
