#pragma once
// The rules of the update check that make no connection: reading the control
// file, comparing versions, the addresses that may be used and the name a
// download is saved under.
//
// The control file is plain text, one "key=value" per line (blank lines and
// lines starting with ";" or "#" are skipped, "[section]" lines ignored):
//   version=1.2.0
//   url=https://example.org/lexitrak-1.2.0.tar.gz   (may be relative to the control file)
//   sha256=<64 hexadecimal digits>
//   size=1234567                                    (optional: the file's bytes)

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <variant>

namespace session {

struct UpdateControl {
    QString version;
    QUrl download;
    QByteArray sha256; // 32 bytes
    qint64 size = -1;  // the file's bytes; -1 when not given
};

// The control file's content, or what is wrong with it.
std::variant<UpdateControl, QString> parseUpdateControl(const QByteArray& text);
// Dotted version numbers compared part by part as numbers ("1.10" > "1.9");
// a missing part counts 0. Negative, 0 or positive as a is older, the same or newer.
int compareVersions(const QString& a, const QString& b);
// Why an address may not be used (empty when it may): HTTPS anywhere; HTTP
// to the loopback address only when `loopbackHttp` (tests).
QString updateAddressProblem(const QUrl& url, bool loopbackHttp = false);
// The name the download is saved under: the last part of the address's path
// without slashes, control or format characters (bidirectional overrides
// among them), blanks at either end or a leading dot, at most 200 bytes;
// "lexitrak-update" when nothing is left.
QString updateFileName(const QUrl& url);
// "name.ext", "name (2).ext", ... the first name of which nothing (not even
// a dangling link) is in `folder`. The number goes before the whole
// extension of a compressed archive ("pkg (2).tar.gz").
std::filesystem::path freeFileName(const std::filesystem::path& folder, const QString& name);

inline constexpr qint64 MaxControlFileBytes = 64 * 1024;
// The most a download may bring when the control file gives no size.
inline constexpr qint64 MaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;

} // namespace session
