#include "app/UpdateCheck.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

std::variant<UpdateControl, QString> parseUpdateControl(const QByteArray& text)
{
    UpdateControl control;
    QString url, sha;
    const QString all = QString::fromUtf8(text);
    for (QString line : all.split(QRegularExpression("\r\n|\r|\n"))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return QString("the line \"%1\" is not \"key=value\"").arg(line.left(60));
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("version"))
            control.version = value;
        else if (key == QLatin1String("url"))
            url = value;
        else if (key == QLatin1String("sha256"))
            sha = value;
    }
    static const QRegularExpression versionPattern("^[0-9]+(\\.[0-9]+)*$");
    if (!versionPattern.match(control.version).hasMatch())
        return QString("it names no version (\"version=1.2.3\")");
    if (url.isEmpty())
        return QString("it names no download address (\"url=\")");
    control.download = QUrl(url, QUrl::StrictMode);
    if (!control.download.isValid())
        return QString("the download address \"%1\" is not valid").arg(url.left(200));
    static const QRegularExpression hexPattern("^[0-9A-Fa-f]{64}$");
    if (!hexPattern.match(sha).hasMatch())
        return QString("it gives no SHA-256 checksum of 64 hexadecimal digits (\"sha256=\")");
    control.sha256 = QByteArray::fromHex(sha.toLatin1());
    return control;
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList x = a.split('.'), y = b.split('.');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        const qulonglong p = i < x.size() ? x[i].toULongLong() : 0;
        const qulonglong q = i < y.size() ? y[i].toULongLong() : 0;
        if (p != q)
            return p < q ? -1 : 1;
    }
    return 0;
}

QString updateAddressProblem(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString("\"%1\" is not a web address").arg(url.toString().left(200));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback())
            return {};
        return QString("\"%1\" is not secure: updates are read over HTTPS only").arg(url.toString().left(200));
    }
    return QString("\"%1\" is not an HTTPS address").arg(url.toString().left(200));
}

QString updateFileName(const QUrl& url)
{
    QString name = url.fileName(QUrl::FullyDecoded);
    name.remove(QRegularExpression("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    while (name.startsWith('.'))
        name.remove(0, 1);
    name = name.trimmed();
    if (name.isEmpty())
        name = "lexitrak-update";
    return name.left(200);
}

fs::path freeFileName(const fs::path& folder, const QString& name)
{
    const fs::path leaf = fs::path(name.toStdString());
    fs::path candidate = folder / leaf;
    std::error_code error;
    for (int n = 2; fs::exists(candidate, error) && n < 10000; ++n)
        candidate = folder / (leaf.stem().string() + " (" + std::to_string(n) + ")" + leaf.extension().string());
    return candidate;
}

UpdateCheck::UpdateCheck(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), network_(std::make_unique<QNetworkAccessManager>())
{
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateCheck::~UpdateCheck()
{
    cancelled_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        delete reply_.data();
    }
    removePart();
}

void UpdateCheck::status(const QString& text, int code)
{
    if (!cancelled_ && onStatus)
        onStatus(text, code);
}

void UpdateCheck::fail(const QString& text)
{
    removePart();
    status(text, Failed);
}

void UpdateCheck::start()
{
    if (busy())
        return;
    cancelled_ = false;
    if (setup_.address.trimmed().isEmpty()) {
        status("No update address is configured (the key \"Address\" of the section [LexitrakUpdate] in the "
               "settings file Lexitrak.ini)",
               Failed);
        return;
    }
    controlUrl_ = QUrl(setup_.address.trimmed(), QUrl::StrictMode);
    if (const QString problem = updateAddressProblem(controlUrl_); !problem.isEmpty()) {
        status("The update address cannot be used: " + problem, Failed);
        return;
    }
    control_.clear();
    tooLarge_ = false;
    status("Reading the update information", Progress);
    QNetworkRequest request(controlUrl_);
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        control_ += reply_->readAll();
        if (control_.size() > MaxControlFileBytes) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::controlFinished);
}

void UpdateCheck::controlFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (cancelled_)
        return;
    if (tooLarge_) {
        fail("The update information is too large to be a control file");
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail("The update information could not be read: " + reply->errorString());
        return;
    }
    control_ += reply->readAll();
    if (const QString problem = updateAddressProblem(reply->url()); !problem.isEmpty()) {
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
    if (onChecked)
        onChecked();
    if (compareVersions(latest_.version, setup_.currentVersion) <= 0) {
        status("No new version available", NoNewVersion);
        return;
    }
    if (const QString problem = updateAddressProblem(latest_.download); !problem.isEmpty()) {
        fail("The new version's download address cannot be used: " + problem);
        return;
    }
    startDownload();
}

void UpdateCheck::startDownload()
{
    std::error_code error;
    fs::create_directories(setup_.downloadFolder, error);
    fileName_ = updateFileName(latest_.download);
    const fs::path target = freeFileName(setup_.downloadFolder, fileName_);
    part_ = std::make_unique<QFile>(QString::fromStdString(platform::files::temporarySibling(target).string()));
    if (!part_->open(QIODevice::WriteOnly)) {
        const QString why = part_->errorString();
        part_.reset();
        fail("The download folder " + QString::fromStdString(setup_.downloadFolder.string()) +
             " cannot be written to: " + why);
        return;
    }
    hash_.reset();
    writeFailed_ = false;
    status("Downloading version " + latest_.version, Progress);
    QNetworkRequest request(latest_.download);
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    received_ = 0;
    // Progress is reported as the data comes (the reply's own progress signal
    // is held back while data arrives quickly).
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray bytes = reply_->readAll();
        hash_.addData(bytes);
        if (part_ && part_->write(bytes) != bytes.size()) {
            writeFailed_ = true;
            reply_->abort();
            return;
        }
        received_ += bytes.size();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (!cancelled_ && onFileProgress)
            onFileProgress(fileName_, length.isValid() ? length.toLongLong() : -1, received_);
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::downloadFinished);
}

void UpdateCheck::downloadFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (cancelled_) {
        removePart();
        return;
    }
    if (writeFailed_) {
        fail("The downloaded file could not be written: " + (part_ ? part_->errorString() : QString()));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail("The download failed and its file was deleted: " + reply->errorString());
        return;
    }
    if (const QString problem = updateAddressProblem(reply->url()); !problem.isEmpty()) {
        fail("The download was redirected to an address that cannot be used: " + problem);
        return;
    }
    const QByteArray rest = reply->readAll();
    hash_.addData(rest);
    if (!part_ || part_->write(rest) != rest.size() || !part_->flush()) {
        fail("The downloaded file could not be written");
        return;
    }
    part_->close();
    if (hash_.result() != latest_.sha256) {
        fail("The downloaded file does not match its SHA-256 checksum and was deleted");
        return;
    }
    const fs::path partPath = part_->fileName().toStdString();
    const fs::path target = freeFileName(setup_.downloadFolder, fileName_);
    part_.reset();
    const auto moved = platform::files::commitReplace(partPath, target);
    if (!moved.ok) {
        status("The downloaded file could not be saved: " + QString::fromStdString(moved.error), Failed);
        return;
    }
    if (onSuccess)
        onSuccess(target, latest_.version);
}

void UpdateCheck::cancel()
{
    cancelled_ = true;
    if (reply_)
        reply_->abort(); // finished comes at once and removes the part file
    removePart();
}

void UpdateCheck::removePart()
{
    if (!part_)
        return;
    part_->close();
    part_->remove();
    part_.reset();
}

} // namespace app
