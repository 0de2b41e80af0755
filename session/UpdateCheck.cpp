/*
 * Runs an update check in two network stages on one reply slot. start fetches the control file,
 * controlFinished validates and compares it, startDownload streams the named file into a new
 * hidden file while hashing it, and downloadFinished checks size and SHA-256 before renaming it to
 * a free name. reply_ is non-null only while a transfer runs, and busy() reports exactly that;
 * each finished handler clears it first. stopped_ carries the first reason this class aborted a
 * transfer into the finished handler, and cancelled_ silences callbacks once cancel() or the
 * destructor has run.
 */
#include "session/UpdateCheck.h"

#include "platform/FileSet.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <unistd.h>

namespace session {

namespace fs = std::filesystem;

UpdateCheck::UpdateCheck(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), network_(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are followed except from HTTPS to HTTP; the final address is still checked with
    // updateAddressProblem once each reply finishes.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateCheck::~UpdateCheck()
{
    cancelled_ = true;
    if (reply_) {
        // Disconnecting first keeps the finished signal the abort raises from reaching
        // controlFinished or downloadFinished while this object is being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        delete reply_.data();
    }
    removePart();
}

void UpdateCheck::status(const QString& text, int code)
{
    if (!cancelled_ && onStatus) onStatus(text, code);
}

void UpdateCheck::fail(const QString& text)
{
    // The partial file is deleted before the listener hears of the failure, so a reported failure
    // never leaves a half download on disk.
    removePart();
    status(text, Failed);
}

void UpdateCheck::start()
{
    if (busy()) return;
    cancelled_ = false;
    // What a download killed part way left here.
    if (!setup_.downloadFolder.empty()) platform::files::removeLeftovers(setup_.downloadFolder);
    if (setup_.address.trimmed().isEmpty()) {
        status("No update address is configured (the key \"Address\" of the section [LexitrakUpdate] in the "
               "settings file Lexitrak.ini)",
               Failed);
        return;
    }
    controlUrl_ = QUrl(setup_.address.trimmed(), QUrl::StrictMode);
    if (const QString problem = updateAddressProblem(controlUrl_, setup_.loopbackHttp); !problem.isEmpty()) {
        status("The update address cannot be used: " + problem, Failed);
        return;
    }
    // Both may be left from an earlier run and would otherwise mix old bytes or an old stop reason
    // into this one.
    control_.clear();
    stopped_.clear();
    status("Reading the update information", Progress);
    QNetworkRequest request(controlUrl_);
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        control_ += reply_->readAll();
        // The control file is capped while it arrives; the abort leads to controlFinished, which
        // reports the stored reason.
        if (control_.size() > MaxControlFileBytes)
            stopTransfer("The update information is too large to be a control file");
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::controlFinished);
}

void UpdateCheck::stopTransfer(const QString& why)
{
    // Only the first reason is kept, so a later stop during the same transfer cannot replace the
    // message.
    if (stopped_.isEmpty()) stopped_ = why;
    if (reply_) reply_->abort();
}

QString UpdateCheck::transferError(QNetworkReply& reply) const
{
    // The transfer timeout ends a reply as an abort does; every abort of this
    // class's own has set stopped_ first.
    if (reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QString("the transfer timed out (no data for %1 seconds)").arg(setup_.timeoutMs / 1000.0);
    return reply.errorString();
}

void UpdateCheck::controlFinished()
{
    QNetworkReply* reply = reply_;
    // Cleared before anything else so busy() is false for the listeners called below; the reply is
    // freed later because this runs inside its own signal.
    reply_ = nullptr;
    reply->deleteLater();
    if (cancelled_) return;
    // Checked before the reply's error, since this class's own abort shows there only as a
    // cancelled operation.
    if (!stopped_.isEmpty()) {
        fail(stopped_);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail("The update information could not be read: " + transferError(*reply));
        return;
    }
    control_ += reply->readAll();
    // The reply's url is the one reached after redirects, so a redirect onto an address
    // updateAddressProblem refuses is caught here.
    if (const QString problem = updateAddressProblem(reply->url(), setup_.loopbackHttp); !problem.isEmpty()) {
        fail("The update information was redirected to an address that cannot be used: " + problem);
        return;
    }
    auto parsed = parseUpdateControl(control_);
    if (const auto* why = std::get_if<QString>(&parsed)) {
        fail("The update information is not valid: " + *why);
        return;
    }
    latest_ = std::get<UpdateControl>(parsed);
    latest_.download = reply->url().resolved(latest_.download);
    // Called before the version comparison, so a check that finds nothing newer still counts as a
    // completed check.
    if (onChecked) onChecked();
    if (compareVersions(latest_.version, setup_.currentVersion) <= 0) {
        status("No new version available", NoNewVersion);
        return;
    }
    if (const QString problem = updateAddressProblem(latest_.download, setup_.loopbackHttp); !problem.isEmpty()) {
        fail("The new version's download address cannot be used: " + problem);
        return;
    }
    startDownload();
}

bool UpdateCheck::createPart()
{
    const fs::path target = setup_.downloadFolder / fileName_.toStdString();
    std::string why;
    // A new file only: whatever was put at the name first is never written through.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = platform::files::temporarySibling(target);
        const int fd = platform::files::createNewFile(name, why);
        if (fd >= 0) {
            part_ = std::make_unique<QFile>();
            partPath_ = name;
            // On success the QFile owns the descriptor and closes it; when open fails it has not
            // taken it, so it is closed here and removePart deletes the empty file.
            if (part_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) return true;
            ::close(fd);
            removePart();
            why = "it cannot be opened";
            break;
        }
        if (errno != EEXIST) break;
    }
    fail("The download folder " + QString::fromStdString(setup_.downloadFolder.string()) +
         " cannot be written to: " + QString::fromStdString(why));
    return false;
}

void UpdateCheck::startDownload()
{
    std::error_code error;
    fs::create_directories(setup_.downloadFolder, error);
    fileName_ = updateFileName(latest_.download);
    // The most the download may bring: the size the control file gives, else
    // the cap; never more than the folder has room for.
    limit_ = latest_.size >= 0 ? latest_.size : setup_.maxBytes;
    const fs::space_info space = fs::space(setup_.downloadFolder, error);
    // Free space above INT64_MAX is clamped before the cast; when the space cannot be read, room
    // equals the limit itself and restricts nothing.
    const qint64 room = error ? limit_ : static_cast<qint64>(std::min<std::uintmax_t>(space.available, INT64_MAX));
    // If the control file gives 5,000,000 bytes and 3,000,000 are free, the check fails before any
    // request; without a size the cap is simply lowered to the room.
    if (latest_.size > room) {
        fail(QString("The download folder has room for %1 bytes; the new version's file needs %2")
                 .arg(room)
                 .arg(latest_.size));
        return;
    }
    limit_ = std::min(limit_, room);
    if (!createPart()) return;
    // Hash, write flag, stop reason and byte count are reset so nothing from an earlier download
    // in this object carries over.
    hash_.reset();
    writeFailed_ = false;
    stopped_.clear();
    status("Downloading version " + latest_.version, Progress);
    QNetworkRequest request(latest_.download);
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    // Limits how much Qt holds unread for this reply, so memory stays near 1 MiB however fast the
    // server sends.
    reply_->setReadBufferSize(1024 * 1024);
    received_ = 0;
    // A size the server announces beyond what may come is refused before any
    // of the body is taken.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid() || length.toLongLong() <= limit_) return;
        // The message names the control file's size when that is what was exceeded, else the
        // combined limit of cap and free space.
        stopTransfer(latest_.size >= 0 && length.toLongLong() > latest_.size
                         ? QString("The download was refused: the server gives its file as %1 bytes, more than the "
                                   "%2 bytes the update information gives")
                               .arg(length.toLongLong())
                               .arg(latest_.size)
                         : QString("The download was refused: the server gives its file as %1 bytes, more than an "
                                   "update may have or the download folder has room for (%2 bytes)")
                               .arg(length.toLongLong())
                               .arg(limit_));
    });
    // Progress is reported as the data comes (the reply's own progress signal
    // is held back while data arrives quickly).
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray bytes = reply_->readAll();
        // The check comes before hashing and writing, so no byte past limit_ is ever stored.
        if (received_ + bytes.size() > limit_) {
            stopTransfer(latest_.size >= 0
                             ? QString("The download was stopped and its file deleted: it is larger than the %1 "
                                       "bytes the update information gives")
                                   .arg(latest_.size)
                             : QString("The download was stopped and its file deleted: it passed %1 bytes, more "
                                       "than an update may have or the download folder has room for")
                                   .arg(limit_));
            return;
        }
        hash_.addData(bytes);
        if (part_ && part_->write(bytes) != bytes.size()) {
            writeFailed_ = true;
            stopTransfer("The downloaded file could not be written: " + part_->errorString());
            return;
        }
        received_ += bytes.size();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // The size shown prefers the control file's, then the server's Content-Length, else -1 for
        // unknown.
        const qint64 size = latest_.size >= 0 ? latest_.size : length.isValid() ? length.toLongLong() : -1;
        if (!cancelled_ && onFileProgress) onFileProgress(fileName_, size, received_);
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::downloadFinished);
}

void UpdateCheck::downloadFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (cancelled_) {
        // A cancelled download has its partial file removed and nothing is reported.
        removePart();
        return;
    }
    if (!stopped_.isEmpty()) {
        fail(stopped_);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail("The download failed and its file was deleted: " + transferError(*reply));
        return;
    }
    if (const QString problem = updateAddressProblem(reply->url(), setup_.loopbackHttp); !problem.isEmpty()) {
        fail("The download was redirected to an address that cannot be used: " + problem);
        return;
    }
    const QByteArray rest = reply->readAll();
    // The last bytes are held to the same limit as those passed through readyRead.
    if (received_ + rest.size() > limit_) {
        fail(QString("The download was stopped and its file deleted: it is larger than %1 bytes").arg(limit_));
        return;
    }
    hash_.addData(rest);
    if (!part_ || part_->write(rest) != rest.size() || !part_->flush()) {
        fail("The downloaded file could not be written");
        return;
    }
    part_->close();
    // latest_.sha256 holds the 32 raw bytes decoded from the control file's hex, the same form
    // result() returns.
    if (hash_.result() != latest_.sha256) {
        fail("The downloaded file does not match its SHA-256 checksum and was deleted");
        return;
    }
    const fs::path partPath = partPath_;
    // Only onto a name nothing is at: a file or link put there meanwhile is
    // left alone and the next free name taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // freeFileName picks a name nothing is at now; renameNoReplace reports taken when
        // something arrived there since, and the loop asks again, at most 100 times.
        const fs::path target = freeFileName(setup_.downloadFolder, fileName_);
        bool taken = false;
        const auto moved = platform::files::renameNoReplace(partPath, target, &taken);
        if (moved.ok) {
            // Resetting part_ and partPath_ before onSuccess keeps a later removePart from
            // deleting the saved file.
            part_.reset();
            partPath_.clear();
            if (onSuccess) onSuccess(target, latest_.version);
            return;
        }
        if (!taken) {
            fail("The downloaded file could not be saved: " + QString::fromStdString(moved.error));
            return;
        }
    }
    fail("The downloaded file could not be saved: no free name for " + fileName_);
}

void UpdateCheck::cancel()
{
    cancelled_ = true;
    if (reply_) reply_->abort(); // finished comes at once and removes the part file
    removePart();
}

void UpdateCheck::removePart()
{
    if (!part_) return;
    part_->close();
    part_.reset();
    std::error_code ec;
    fs::remove(partPath_, ec); // the file itself, never what a link at its name points to
    partPath_.clear();
}

} // namespace session
