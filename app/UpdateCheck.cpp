/*
 * Checks for a program update and downloads it. start reads a small key=value control file,
 * parseUpdateControl validates it, and if its version is newer, startDownload streams the file
 * into a newly created partial file while hashing it. downloadFinished checks the SHA-256 and
 * renames the partial file to a free name in the download folder. Both transfers share reply_,
 * stopped_ and cancelled_: stopTransfer records the first reason and aborts, and each finished
 * handler turns that reason into a failure through fail, which deletes the partial file before
 * reporting. The onStatus, onChecked, onFileProgress and onSuccess callbacks carry the results
 * out.
 */
#include "app/UpdateCheck.h"

#include "platform/FileSet.h"
#include "platform/SafeFile.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace app {

namespace fs = std::filesystem;

namespace {

// Compressed forms whose archive extension belongs to the extension too.
bool compressionExtension(const std::string& ext)
{
    // The comparison ignores case, so ".GZ" matches ".gz".
    static const char* const known[] = {".gz", ".bz2", ".xz", ".zst", ".lz", ".lzma", ".lz4", ".z", ".br"};
    std::string lower;
    for (char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return lower == k; });
}

// `name` split before its extension: the last ".part", with the part before
// it when that is a short archive's (".tar.gz").
std::pair<std::string, std::string> splitExtension(const std::string& name)
{
    // A name with no dot, or with only a leading one such as ".profile", stays whole as the stem.
    // For "data.tar.gz", ".gz" is a compression extension and the inner part "tar" is 1 to 4
    // alphanumerics with a letter, so the result is {"data", ".tar.gz"}. "v1.2.gz" has the inner
    // part "2", which has no letter, and gives {"v1.2", ".gz"}.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {name, {}};
    std::string stem = name.substr(0, dot), ext = name.substr(dot);
    const std::size_t inner = stem.rfind('.');
    if (compressionExtension(ext) && inner != std::string::npos && inner > 0) {
        const std::string part = stem.substr(inner + 1);
        const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        const auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
        if (!part.empty() && part.size() <= 4 && std::all_of(part.begin(), part.end(), alnum) &&
            std::any_of(part.begin(), part.end(), alpha)) {
            ext = stem.substr(inner) + ext;
            stem.resize(inner);
        }
    }
    return {stem, ext};
}

// Characters dropped from a downloaded file's name: path separators, the characters Windows
// forbids in file names, and by Unicode category control, format, lone surrogate, line and
// paragraph separators.
bool unsafeInName(char32_t c)
{
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:      // C0, DEL, C1
    case QChar::Other_Format:       // bidirectional overrides, zero-width characters
    case QChar::Other_Surrogate:    // half a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads INI-like text. Blank lines, ';' and '#' comments and '[section]' lines are skipped, keys
// are matched without regard to case, and unknown keys are ignored. A later duplicate key
// overrides an earlier one. It returns the error text in place of the control at the first
// problem.
std::variant<UpdateControl, QString> parseUpdateControl(const QByteArray& text)
{
    UpdateControl control;
    QString url, sha;
    std::optional<QString> size;
    const QString all = QString::fromUtf8(text);
    for (QString line : all.split(QRegularExpression("\r\n|\r|\n"))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('['))
            continue;
        const qsizetype eq = line.indexOf('=');
        // Any other line without '=' rejects the whole file, and the message quotes at most 60 of
        // its characters.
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
        else if (key == QLatin1String("size"))
            size = value;
    }
    // The version must be dot-separated groups of digits. "2.10.0" passes, while "2.1-beta" and an
    // empty value fail.
    static const QRegularExpression versionPattern("^[0-9]+(\\.[0-9]+)*$");
    if (!versionPattern.match(control.version).hasMatch())
        return QString("it names no version (\"version=1.2.3\")");
    if (url.isEmpty())
        return QString("it names no download address (\"url=\")");
    // StrictMode rejects a malformed address and does not repair it. A relative address stays
    // valid here and is resolved against the control file's final address in controlFinished.
    control.download = QUrl(url, QUrl::StrictMode);
    if (!control.download.isValid())
        return QString("the download address \"%1\" is not valid").arg(url.left(200));
    static const QRegularExpression hexPattern("^[0-9A-Fa-f]{64}$");
    if (!hexPattern.match(sha).hasMatch())
        return QString("it gives no SHA-256 checksum of 64 hexadecimal digits (\"sha256=\")");
    // The 64 hex digits become the 32 raw bytes that downloadFinished compares with the hash
    // result.
    control.sha256 = QByteArray::fromHex(sha.toLatin1());
    // The size is optional. When it is given, it must be 1 to 18 digits, and 18 nines always fit
    // in a signed 64-bit value.
    if (size) {
        static const QRegularExpression bytesPattern("^[0-9]{1,18}$");
        if (!bytesPattern.match(*size).hasMatch())
            return QString("the size \"%1\" is not a number of bytes (\"size=\")").arg(size->left(60));
        control.size = size->toLongLong();
    }
    return control;
}

// Compares numerically, component by component, with missing components counting as 0. "1.10" is
// newer than "1.9", and "1.2" equals "1.2.0". A component that does not parse reads as 0. The
// result is -1, 0 or 1.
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

// Returns an empty string when the address is usable, else the reason. HTTPS always passes. Plain
// HTTP passes only when loopbackHttp is set and the host is "localhost" or a loopback IP literal,
// and every other scheme fails. The check is used for the configured address, for each transfer's
// final address after redirects, and for the download address.
QString updateAddressProblem(const QUrl& url, bool loopbackHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString("\"%1\" is not a web address").arg(url.toString().left(200));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        const QHostAddress host(url.host());
        if (loopbackHttp &&
            (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host.isLoopback()))
            return {};
        return QString("\"%1\" is not secure: updates are read over HTTPS only").arg(url.toString().left(200));
    }
    return QString("\"%1\" is not an HTTPS address").arg(url.toString().left(200));
}

QString updateFileName(const QUrl& url)
{
    QString name;
    // The name is decoded first, so a percent-encoded character is checked in its real form and
    // dropped like a literal one.
    for (const char32_t c : url.fileName(QUrl::FullyDecoded).toUcs4())
        if (!unsafeInName(c)) name += QString::fromUcs4(&c, 1);
    // Blanks and leading dots go in turn until neither is left (" . .x" is "x").
    for (QString before; before != name;) {
        before = name;
        name = name.trimmed();
        while (name.startsWith('.'))
            name.remove(0, 1);
    }
    // At most 200 bytes, cut between characters, so that " (2)" and the
    // hidden partial file's suffix still make a name the file system takes.
    QString cut;
    // Counts UTF-8 bytes, not characters. A name of 150 two-byte characters (300 bytes) is cut
    // after its 100th character.
    qsizetype bytes = 0;
    for (const char32_t c : name.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        bytes += one.toUtf8().size();
        if (bytes > 200)
            break;
        cut += one;
    }
    cut = cut.trimmed();
    // An empty result, from a URL ending in '/' or from every character being dropped, gets a
    // fixed fallback name.
    return cut.isEmpty() ? QStringLiteral("lexitrak-update") : cut;
}

// Returns folder/name when nothing is there. Otherwise it tries "stem (2).ext", "stem (3).ext" and
// so on, so "setup.tar.gz" becomes "setup (2).tar.gz". symlink_status makes a dangling link count
// as taken.
fs::path freeFileName(const fs::path& folder, const QString& name)
{
    const std::string leaf = name.toStdString();
    const auto [stem, ext] = splitExtension(leaf);
    fs::path candidate = folder / leaf;
    std::error_code error;
    for (int n = 2; fs::exists(fs::symlink_status(candidate, error)) && n < 10000; ++n)
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

// NoLessSafeRedirectPolicy follows redirects but not from HTTPS down to HTTP. Each finished
// handler still re-checks the final address.
UpdateCheck::UpdateCheck(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), network_(std::make_unique<QNetworkAccessManager>())
{
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

// cancelled_ is set first so nothing is reported during teardown. The reply is disconnected before
// abort, so its finished signal does not reach this half-destroyed object, and it is then deleted
// at once rather than later.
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

// Messages are suppressed once the check is cancelled, so cancel() and the destructor never
// produce a late status.
void UpdateCheck::status(const QString& text, int code)
{
    if (!cancelled_ && onStatus)
        onStatus(text, code);
}

// The partial file is gone before the caller hears of the failure.
void UpdateCheck::fail(const QString& text)
{
    removePart();
    status(text, Failed);
}

void UpdateCheck::start()
{
    if (busy())
        return;
    // Cleared here so that an earlier cancel does not silence this run.
    cancelled_ = false;
    // What a download killed part way left here.
    if (!setup_.downloadFolder.empty())
        platform::files::removeLeftovers(setup_.downloadFolder);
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
    // Both are cleared before the request, so nothing from a previous check carries over.
    control_.clear();
    stopped_.clear();
    status("Reading the update information", Progress);
    QNetworkRequest request(controlUrl_);
    // The transfer aborts when no data arrives for this many milliseconds, and transferError
    // reports that as a timeout.
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        // Data is gathered as it comes and checked against the limit on each chunk, so an
        // oversized reply is stopped early rather than buffered whole.
        control_ += reply_->readAll();
        if (control_.size() > MaxControlFileBytes)
            stopTransfer("The update information is too large to be a control file");
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::controlFinished);
}

// Only the first reason is kept. The abort emits finished, and the handler reports stopped_
// instead of the abort's own cancel error.
void UpdateCheck::stopTransfer(const QString& why)
{
    if (stopped_.isEmpty())
        stopped_ = why;
    if (reply_)
        reply_->abort();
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
    // reply_ is cleared and the reply is scheduled for deletion before any return, so no path
    // leaves a stale current reply.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (cancelled_)
        return;
    // A stop reason takes precedence over the reply's error, because stopTransfer's abort shows up
    // there as a cancel.
    if (!stopped_.isEmpty()) {
        fail(stopped_);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail("The update information could not be read: " + transferError(*reply));
        return;
    }
    // Appends whatever readyRead has not already taken.
    control_ += reply->readAll();
    // reply->url() is the address after any redirects, and it must pass the same test as the
    // configured one.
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
    // A relative download address is resolved against the control file's final address, so
    // "files/v2.zip" lands beside the control file.
    latest_.download = reply->url().resolved(latest_.download);
    // onChecked fires for every control file that parses, whether or not the version is newer.
    if (onChecked)
        onChecked();
    // An equal or older version ends here with NoNewVersion and not Failed.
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

// Tries up to 100 fresh temporary names beside the final target. Only a name that is already taken
// (EEXIST) leads to another try, and any other error stops at once. On a successful open the
// descriptor passes to the QFile with AutoCloseHandle, so the QFile closes it from then on.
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
            if (part_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
                return true;
            ::close(fd);
            removePart();
            why = "it cannot be opened";
            break;
        }
        if (errno != EEXIST)
            break;
    }
    fail("The download folder " + QString::fromStdString(setup_.downloadFolder.string()) +
         " cannot be written to: " + QString::fromStdString(why));
    return false;
}

void UpdateCheck::startDownload()
{
    std::error_code error;
    // An error here is not reported; a folder that cannot be made surfaces as a failure in
    // createPart.
    fs::create_directories(setup_.downloadFolder, error);
    fileName_ = updateFileName(latest_.download);
    // The most the download may bring: the size the control file gives, else
    // the cap; never more than the folder has room for.
    limit_ = latest_.size >= 0 ? latest_.size : setup_.maxBytes;
    const fs::space_info space = fs::space(setup_.downloadFolder, error);
    // When the free space cannot be read, room equals limit_ and so adds no restriction. The
    // available space is clamped to INT64_MAX before the cast.
    const qint64 room = error ? limit_ : static_cast<qint64>(std::min<std::uintmax_t>(space.available, INT64_MAX));
    // Example: a size of 50000000 with 20000000 bytes free fails here, before any file is made. A
    // negative size never exceeds room, so limit_ alone caps that transfer.
    if (latest_.size > room) {
        fail(QString("The download folder has room for %1 bytes; the new version's file needs %2")
                 .arg(room)
                 .arg(latest_.size));
        return;
    }
    limit_ = std::min(limit_, room);
    if (!createPart())
        return;
    // Reset per download, so the hash covers exactly the bytes of this transfer.
    hash_.reset();
    writeFailed_ = false;
    stopped_.clear();
    status("Downloading version " + latest_.version, Progress);
    QNetworkRequest request(latest_.download);
    request.setTransferTimeout(setup_.timeoutMs);
    reply_ = network_->get(request);
    // The read buffer is bounded to 1 MiB, which limits the memory held between readyRead calls.
    reply_->setReadBufferSize(1024 * 1024);
    received_ = 0;
    // Progress is reported as the data comes (the reply's own progress signal
    // is held back while data arrives quickly).
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        const QByteArray bytes = reply_->readAll();
        // The limit is checked before hashing and writing, so a chunk that would pass limit_ is
        // neither hashed nor written.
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
        // The progress total is the control file's size if given, else the server's
        // Content-Length, else -1.
        const qint64 size = latest_.size >= 0 ? latest_.size : length.isValid() ? length.toLongLong() : -1;
        if (!cancelled_ && onFileProgress)
            onFileProgress(fileName_, size, received_);
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::downloadFinished);
}

void UpdateCheck::downloadFinished()
{
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    // A cancelled download drops its partial file without any status.
    if (cancelled_) {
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
    // The tail that readyRead has not read goes through the same limit, hash and write steps.
    const QByteArray rest = reply->readAll();
    if (received_ + rest.size() > limit_) {
        fail(QString("The download was stopped and its file deleted: it is larger than %1 bytes").arg(limit_));
        return;
    }
    hash_.addData(rest);
    // flush brings out write errors still held in the QFile's buffer before the file is closed.
    if (!part_ || part_->write(rest) != rest.size() || !part_->flush()) {
        fail("The downloaded file could not be written");
        return;
    }
    part_->close();
    // A mismatch with the 32 bytes from the control file deletes the file through fail.
    if (hash_.result() != latest_.sha256) {
        fail("The downloaded file does not match its SHA-256 checksum and was deleted");
        return;
    }
    const fs::path partPath = partPath_;
    // Only onto a name nothing is at: a file or link put there meanwhile is
    // left alone and the next free name taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path target = freeFileName(setup_.downloadFolder, fileName_);
        bool taken = false;
        const auto moved = platform::files::renameNoReplace(partPath, target, &taken);
        if (moved.ok) {
            // Cleared before onSuccess, so a later removePart, from cancel or the destructor, no
            // longer deletes the saved file.
            part_.reset();
            partPath_.clear();
            if (onSuccess)
                onSuccess(target, latest_.version);
            return;
        }
        // Any error other than the target being taken ends the save. A taken name loops to the
        // next free one, up to 100 times.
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
    if (reply_)
        reply_->abort(); // finished comes at once and removes the part file
    // Also covers the case where no reply is current but a partial file remains.
    removePart();
}

// Does nothing when no partial file is open, so every failure path and the destructor can call it.
// The file is closed before it is removed, and partPath_ is cleared afterwards.
void UpdateCheck::removePart()
{
    if (!part_)
        return;
    part_->close();
    part_.reset();
    std::error_code ec;
    fs::remove(partPath_, ec); // the file itself, never what a link at its name points to
    partPath_.clear();
}

} // namespace app
