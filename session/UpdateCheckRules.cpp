/*
 * Holds the update check's rules that need no network. It parses the key=value control file into
 * an UpdateControl or an error text, orders dotted versions and refuses addresses that are not
 * HTTPS. It also turns a URL's last path part into a short, harmless file name. splitExtension
 * serves both updateFileName and freeFileName, so the extension a long name is cut before is the
 * same one a " (2)" counter goes in front of. Nothing here keeps state between calls.
 */
#include "session/UpdateCheckRules.h"

#include <QChar>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace session {

namespace fs = std::filesystem;

namespace {

// Compressed forms whose archive extension belongs to the extension too.
bool compressionExtension(const std::string& ext)
{
    static const char* const known[] = {".gz", ".bz2", ".xz", ".zst", ".lz", ".lzma", ".lz4", ".z", ".br"};
    std::string lower;
    // Lowered first so ".GZ" matches ".gz".
    for (char c : ext) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(known), std::end(known), [&](const char* k) { return lower == k; });
}

// `name` split before its extension: the last ".part", with the part before
// it when that is a short archive's (".tar.gz").
std::pair<std::string, std::string> splitExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or only a leading one like ".profile", has no extension.
    if (dot == std::string::npos || dot == 0) return {name, {}};
    std::string stem = name.substr(0, dot), ext = name.substr(dot);
    const std::size_t inner = stem.rfind('.');
    // "pkg-1.2.tar.gz" gives "pkg-1.2" and ".tar.gz", since "tar" is at most four letters or
    // digits with a letter among them; "pkg-1.2.gz" keeps ".gz" alone because "2" has no letter.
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

bool unsafeInName(char32_t c)
{
    // Path separators and the characters reserved in Windows file names are dropped outright.
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:   // C0, DEL, C1
    case QChar::Other_Format:    // bidirectional overrides, zero-width characters
    case QChar::Other_Surrogate: // half a pair
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return false;
    }
}

} // namespace

std::variant<UpdateControl, QString> parseUpdateControl(const QByteArray& text)
{
    UpdateControl control;
    QString url, sha;
    std::optional<QString> size;
    const QString all = QString::fromUtf8(text);
    // Any of the three line endings splits lines; with a repeated key the last one wins, and
    // unknown keys are passed over.
    for (QString line : all.split(QRegularExpression("\r\n|\r|\n"))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[')) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) return QString("the line \"%1\" is not \"key=value\"").arg(line.left(60));
        // Keys match without regard to case, so "SHA256=" counts.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("version")) control.version = value;
        else if (key == QLatin1String("url")) url = value;
        else if (key == QLatin1String("sha256")) sha = value;
        else if (key == QLatin1String("size")) size = value;
    }
    static const QRegularExpression versionPattern("^[0-9]+(\\.[0-9]+)*$");
    // "1.2.0" passes; "1.2-beta", "v1.2" and an empty version are refused.
    if (!versionPattern.match(control.version).hasMatch()) return QString("it names no version (\"version=1.2.3\")");
    if (url.isEmpty()) return QString("it names no download address (\"url=\")");
    control.download = QUrl(url, QUrl::StrictMode);
    // A relative address passes here; controlFinished resolves it against the control file's
    // address.
    if (!control.download.isValid()) return QString("the download address \"%1\" is not valid").arg(url.left(200));
    static const QRegularExpression hexPattern("^[0-9A-Fa-f]{64}$");
    if (!hexPattern.match(sha).hasMatch())
        return QString("it gives no SHA-256 checksum of 64 hexadecimal digits (\"sha256=\")");
    // The 64 hex digits decode to the 32 raw bytes compared with the download's hash.
    control.sha256 = QByteArray::fromHex(sha.toLatin1());
    if (size) {
        // At most 18 digits, so toLongLong cannot overflow qint64; "size=" with nothing after it
        // is refused, not skipped.
        static const QRegularExpression bytesPattern("^[0-9]{1,18}$");
        if (!bytesPattern.match(*size).hasMatch())
            return QString("the size \"%1\" is not a number of bytes (\"size=\")").arg(size->left(60));
        control.size = size->toLongLong();
    }
    return control;
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList x = a.split('.'), y = b.split('.');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
        // A part that is not a number counts 0; "1.10" against "1.9" compares 10 with 9 and gives
        // 1, and "1.0" equals "1".
        const qulonglong p = i < x.size() ? x[i].toULongLong() : 0;
        const qulonglong q = i < y.size() ? y[i].toULongLong() : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

QString updateAddressProblem(const QUrl& url, bool loopbackHttp)
{
    // A relative or host-less address, such as a file path, is refused here.
    if (!url.isValid() || url.host().isEmpty())
        return QString("\"%1\" is not a web address").arg(url.toString().left(200));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme == QLatin1String("http")) {
        // Only an IP literal gives a non-null QHostAddress, so a named host other than "localhost"
        // is never taken as loopback.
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
    // Working on whole code points, each character is kept or dropped in one piece.
    for (const char32_t c : url.fileName(QUrl::FullyDecoded).toUcs4())
        if (!unsafeInName(c)) name += QString::fromUcs4(&c, 1);
    // Blanks and leading dots go in turn until neither is left (" . .x" is "x").
    for (QString before; before != name;) {
        before = name;
        name = name.trimmed();
        while (name.startsWith('.')) name.remove(0, 1);
    }
    // At most 200 bytes, so that " (2)" and the hidden partial file's suffix
    // still make a name the file system takes: the stem is cut between
    // characters and the extension (".tar.gz") kept.
    constexpr qsizetype maxBytes = 200;
    const std::string extBytes = splitExtension(name.toStdString()).second;
    const QString ext =
        extBytes.size() < static_cast<std::size_t>(maxBytes) / 2 ? QString::fromStdString(extBytes) : QString();
    const QString stem = name.left(name.size() - ext.size());
    QString cut;
    qsizetype bytes = ext.toUtf8().size();
    for (const char32_t c : stem.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // Bytes are counted in UTF-8, so a multi-byte character is kept whole or left out; with a
        // 7-byte ".tar.gz", 193 ASCII characters of stem fit.
        bytes += one.toUtf8().size();
        if (bytes > maxBytes) break;
        cut += one;
    }
    cut = cut.trimmed();
    if (cut.isEmpty()) cut = QStringLiteral("lexitrak-update");
    return cut + ext;
}

fs::path freeFileName(const fs::path& folder, const QString& name)
{
    const std::string leaf = name.toStdString();
    const auto [stem, ext] = splitExtension(leaf);
    fs::path candidate = folder / leaf;
    std::error_code error;
    // symlink_status makes a dangling link count as taken; with "pkg.tar.gz" and "pkg (2).tar.gz"
    // both present the result is "pkg (3).tar.gz", and the number goes no higher than 9999.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, error)) && n < 10000; ++n)
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
    return candidate;
}

} // namespace session
