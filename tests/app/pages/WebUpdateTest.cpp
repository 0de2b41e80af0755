// Checking for updates against a small web server on the loopback address:
// no newer version; a newer version downloaded with progress and verified; a
// wrong checksum (the file is removed); Cancel in the middle; a server that
// closes the connection; no address configured; addresses that are not
// HTTPS. Nothing downloaded is ever run: the test only looks at files.
#include "app/mainwindow/MainWindow.h"
#include "app/pages/WebUpdateDialog.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "session/UpdateCheck.h"
#include "tests/app/mainwindow/MainWindowFixture.h"
#include "tests/app/pages/PageControls.h"
#include "tests/common/TestFiles.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fstream>
#include <map>

using app::MainWindow;

namespace {

namespace fs = std::filesystem;

// A web server that answers GET requests from a table of paths.
class LoopbackServer : public QObject {
public:
    // What the server sends for one path; the defaults give a complete 200 answer with its
    // Content-Length, then a close.
    struct Answer {
        QByteArray body;
        int status = 200;
        qint64 announced = -1;  // Content-Length sent; -1: the body's size; -2: none (the body ends at the close)
        qint64 sendOnly = -1;   // bytes of the body sent; -1: all of it
        bool closeAfter = true; // closes the connection after what was sent
    };

    // Listens on the loopback address at a port the system picks, which url() reads back. Each
    // accepted connection is kept in open_ and served whenever data arrives on it.
    LoopbackServer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal may stand for more
            // than one.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                open_.push_back(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    // Aborts the connections still open; a QPointer whose socket was already deleted is null and
    // is skipped.
    ~LoopbackServer() override
    {
        for (auto& s : open_)
            if (s) s->abort();
    }

    QString url(const QString& path) const
    {
        return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Answers by request path; a test sets them before a run and may change them between runs.
    std::map<QString, Answer> answers;
    // Counts complete request heads, so a test can tell whether the client reached the server at
    // all.
    int requests = 0;

private:
    void serve(QTcpSocket* socket)
    {
        // Bytes collect per socket until the blank line that ends the head arrives, so a head
        // split over several reads is served once, when it is complete.
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        ++requests;
        // The path is the second word of a request line such as "GET /update.inf HTTP/1.1"; a line
        // without one gives an empty path, which matches no answer.
        const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
        // Cleared so that a later request on the same socket starts afresh.
        request.clear();
        const auto found = answers.find(path);
        // A path with no answer gets a 404 whose body is "not here".
        Answer a = found != answers.end() ? found->second : Answer{"not here", 404};
        // An announced length is sent as given even when it differs from the body, which lets the
        // server claim more than it sends; with -2 the header is left out and this value goes
        // unused.
        const qint64 length = a.announced >= 0 ? a.announced : a.body.size();
        // Every status except 200 gets the reason text "Not Found".
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Not Found") +
            "\r\nContent-Type: application/octet-stream\r\n" +
            (a.announced == -2 ? QByteArray() : "Content-Length: " + QByteArray::number(length) + "\r\n") +
            "Connection: close\r\n\r\n";
        socket->write(head);
        // With sendOnly set, only the first bytes go out, for example 64 KiB of a 1 MiB body.
        socket->write(a.sendOnly >= 0 ? a.body.left(a.sendOnly) : a.body);
        socket->flush();
        // Without the close the client waits for the rest, which the cancel and timeout tests rely
        // on.
        if (a.closeAfter) socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<QPointer<QTcpSocket>> open_;
};

// Bytes that vary with their position: byte i is (i × 7919) mod 251, so a file that is cut short
// or shifted differs from the whole.
QByteArray payload(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((static_cast<qint64>(i) * 7919) % 251);
    return bytes;
}

// Control file text in an [update] section holding version, url and the SHA-256 of body in hex;
// passing bytes other than the ones served gives a checksum that does not match.
QByteArray controlFile(const QString& version, const QString& url, const QByteArray& body)
{
    return ("; update information\r\n[update]\r\nversion=" + version + "\r\nurl=" + url +
            "\r\nsha256=" + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\r\n")
        .toUtf8();
}

class WebUpdateTest : public ::testing::Test {
protected:
    // A fresh folder for each test; the Downloads folder inside it is not created here, so files()
    // checks that it exists.
    void SetUp() override
    {
        folder = testfiles::freshFolder();
        downloads = folder / "Downloads";
        settings = folder / "Lexitrak.ini";
    }

    // The dialog on the server's control file, shown until it closes or the
    // condition holds.
    std::unique_ptr<app::WebUpdateDialog> run(const QString& address,
                                              const std::function<bool(app::WebUpdateDialog&)>& until = {})
    {
        // The check takes timeoutMs and maxBytes from the fixture at each run, so a test changes
        // them before calling run().
        app::WebUpdateDialog::Setup setup;
        setup.check.address = address;
        setup.check.currentVersion = "1.0";
        setup.check.downloadFolder = downloads;
        setup.check.timeoutMs = timeoutMs;
        setup.check.maxBytes = maxBytes;
        setup.check.loopbackHttp = true; // the test's own server
        setup.settingsFile = settings;
        auto dialog = std::make_unique<app::WebUpdateDialog>(setup);
        // Records the folder instead of opening it.
        dialog->openFolder = [this](const fs::path& f) { opened = f; };
        auto* d = dialog.get();
        // The dialog's own progress handler is kept and called first, so the label and the bar are
        // updated before their text and value are recorded.
        const auto relay = d->check().onFileProgress;
        d->check().onFileProgress = [this, relay, d](const QString& name, qint64 size, qint64 position) {
            relay(name, size, position);
            progress.push_back({apptest::control<QLabel>(*d, "Filelbl")->text(),
                                apptest::control<QProgressBar>(*d, "progressBar")->value()});
        };
        // Reset for each run, as a test may run the dialog more than once; result and progress are
        // not reset here.
        closed = false;
        // finished records the dialog's result code: 1 where the tests expect an accepted end, 2
        // after Cancel.
        QObject::connect(d, &QDialog::finished, d, [this](int r) {
            closed = true;
            result = r;
        });
        d->show();
        // Waits up to ten seconds for the dialog to close or the condition to hold; a timeout
        // fails the test, but the dialog is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed || (until && until(*d)); }, 10000));
        // The dialog's picture is taken at the end of every run, whatever its state.
        picture = d->grab().toImage();
        return dialog;
    }

    // Lists everything in Downloads, hidden and partial files included.
    std::vector<fs::path> files() const
    {
        std::vector<fs::path> found;
        if (fs::exists(downloads))
            for (const auto& e : fs::directory_iterator(downloads)) found.push_back(e.path());
        return found;
    }

    platform::ScopedScriptedPrompter prompts;
    LoopbackServer server;
    fs::path folder, downloads, settings;
    fs::path opened;
    std::vector<std::pair<QString, int>> progress;
    bool closed = false;
    int result = -1;
    QImage picture;
    int timeoutMs = 5000;
    qint64 maxBytes = session::MaxDownloadBytes;
};

// A failure shows its text in the status label and turns Cancel into Close, leaving the dialog
// open.
bool failedWith(app::WebUpdateDialog& d, const char* text)
{
    return apptest::control<QLabel>(d, "statusLabel")->text().contains(text) &&
           apptest::control<QPushButton>(d, "cancelButton")->text() == "Close";
}

} // namespace

TEST(UpdateCheckRules, ControlFilesVersionsAndAddresses)
{
    const QByteArray body = "abc";
    // A control file with a version, a url and a checksum parses, and the checksum comes back as
    // raw bytes rather than hex.
    const auto good = session::parseUpdateControl(controlFile("1.2.0", "files/new.tar.gz", body));
    ASSERT_TRUE(std::holds_alternative<session::UpdateControl>(good));
    EXPECT_EQ(std::get<session::UpdateControl>(good).version, "1.2.0");
    EXPECT_EQ(std::get<session::UpdateControl>(good).sha256,
              QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    // Each bad text spoils one thing: no version, a version that is not numeric, no url, a
    // checksum that is too short, or a line with no equals sign.
    const char* bad[] = {
        "url=https://x.org/a\nsha256="
        "00000000000000000000000000000000000000000000000000000000000000ff",
        "version=1.x\nurl=https://x.org/a\nsha256=00000000000000000000000000000000000000000000000000000000000000ff",
        "version=2\nsha256=00000000000000000000000000000000000000000000000000000000000000ff",
        "version=2\nurl=https://x.org/a\nsha256=abc",
        "version=2\nurl=https://x.org/a\nno equals sign here",
    };
    for (const char* text : bad)
        EXPECT_TRUE(std::holds_alternative<QString>(session::parseUpdateControl(text))) << text;

    // Versions compare part by part as numbers: 10 beats 9, a missing part counts as 0, and 0.1.9
    // is below 0.2.
    EXPECT_GT(session::compareVersions("1.10", "1.9"), 0);
    EXPECT_EQ(session::compareVersions("1.0", "1"), 0);
    EXPECT_LT(session::compareVersions("0.1.9", "0.2"), 0);

    // Plain HTTP to this computer only where a test allows it.
    EXPECT_TRUE(session::updateAddressProblem(QUrl("https://example.org/update.inf")).isEmpty());
    for (const char* loopback : {"http://127.0.0.1:8080/u", "http://localhost/u", "http://[::1]/u"}) {
        EXPECT_TRUE(session::updateAddressProblem(QUrl(loopback), true).isEmpty()) << loopback;
        EXPECT_NE(session::updateAddressProblem(QUrl(loopback)).indexOf("HTTPS only"), -1) << loopback;
    }
    // Plain HTTP elsewhere, other schemes, no scheme and an empty address are all refused, even
    // with the allowance.
    for (const char* no :
         {"http://example.org/update.inf", "ftp://example.org/u", "file:///etc/passwd", "example.org", ""})
        EXPECT_FALSE(session::updateAddressProblem(QUrl(no), true).isEmpty()) << no;
    // The program's own setup never grants the allowance.
    EXPECT_FALSE(app::WebUpdateDialog::programSetup({}).check.loopbackHttp);

    // "size=": the file's bytes, when given.
    const QByteArray sized = controlFile("2", "a.bin", body) + "size=1234\r\n";
    ASSERT_TRUE(std::holds_alternative<session::UpdateControl>(session::parseUpdateControl(sized)));
    EXPECT_EQ(std::get<session::UpdateControl>(session::parseUpdateControl(sized)).size, 1234);
    EXPECT_EQ(std::get<session::UpdateControl>(good).size, -1);
    for (const char* size : {"size=-5", "size=12kB", "size=", "size=9999999999999999999"})
        EXPECT_TRUE(std::holds_alternative<QString>(session::parseUpdateControl(controlFile("2", "a", body) + size)))
            << size;
}

TEST(UpdateCheckRules, SavedNamesAreSafe)
{
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://x.org/a/lexitrak-1.2.tar.gz", "lexitrak-1.2.tar.gz"},
        {"https://x.org/a/..%2F..%2Fevil", "evil"},
        {"https://x.org/", "lexitrak-update"},
        {"https://x.org/dl/%20..", "lexitrak-update"},            // not the hidden ".."
        {"https://x.org/dl/%20.%20.profile", "profile"},          // blanks and dots in turn
        {"https://x.org/dl/update%7F.sh", "update.sh"},           // DEL
        {"https://x.org/dl/a%C2%85b%C2%9B.zip", "ab.zip"},        // C1 controls
        {"https://x.org/dl/x%E2%80%AEgnp.exe", "xgnp.exe"},       // a right-to-left override
        {"https://x.org/dl/x%E2%80%8B%EF%BB%BFy%E2%81%A6", "xy"}, // zero width, BOM, an isolate
        {"https://x.org/dl/a%E2%80%A8b%09c", "abc"},              // a line separator, a tab
        {"https://x.org/dl/r%C3%A9sum%C3%A9%20(final).pdf", "résumé (final).pdf"},
    };
    // Each address keeps only its last path part, decoded. Separators, control characters and
    // invisible format characters are removed, leading blanks and dots are dropped, and a fixed
    // default name is used when nothing is left.
    for (const auto& c : cases) EXPECT_EQ(session::updateFileName(QUrl(c.url)), QString::fromUtf8(c.name)) << c.url;

    // A long name is cut to 200 bytes between characters, its extension kept.
    const QString longName = session::updateFileName(QUrl("https://x.org/" + QString(150, QChar(0x6587)) + ".txt"));
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_EQ(longName, QString(65, QChar(0x6587)) + ".txt");
    // 3 + 190 + 7 = 200 bytes, with the double extension .tar.gz kept whole.
    EXPECT_EQ(session::updateFileName(QUrl("https://x.org/pkg" + QString(300, 'a') + ".tar.gz")),
              "pkg" + QString(190, 'a') + ".tar.gz");
    // An "extension" as long as a name is no extension: the name is cut as it is.
    EXPECT_EQ(session::updateFileName(QUrl("https://x.org/a." + QString(300, 'b'))), "a." + QString(198, 'b'));

    // The inputs that once gave unsafe names.
    for (const auto& [file, name] :
         {std::pair{"updatecontrol-1.txt", "lexitrak-update"}, {"updatecontrol-2.txt", "update.sh"}}) {
        const auto parsed = session::parseUpdateControl(
            QByteArray::fromStdString(testfiles::readBytes(fs::path(LEXITRAK_TEST_DATA) / "fuzz-findings" / file)));
        ASSERT_TRUE(std::holds_alternative<session::UpdateControl>(parsed)) << file;
        EXPECT_EQ(session::updateFileName(std::get<session::UpdateControl>(parsed).download), name) << file;
    }
}

TEST(UpdateCheckRules, AFreeNameNumbersBeforeTheWholeExtension)
{
    const fs::path dir = testfiles::freshFolder();
    const struct {
        const char* name;
        const char* second;
    } cases[] = {
        {"pkg.tar.gz", "pkg (2).tar.gz"},
        {"lexitrak-1.2.0.tar.gz", "lexitrak-1.2.0 (2).tar.gz"},
        {"data.tar.XZ", "data (2).tar.XZ"},
        {"setup.exe", "setup (2).exe"},
        {"report.final.pdf", "report.final (2).pdf"},
        {"archive.gz", "archive (2).gz"},
        {"tar.gz", "tar (2).gz"},
        {"README", "README (2)"},
    };
    for (const auto& c : cases) {
        // A free name comes back as it is. A taken one gets " (2)" before its extension: .tar with
        // a compression suffix counts as one extension whatever its case, and a name that is only
        // tar.gz is numbered before .gz.
        EXPECT_EQ(session::freeFileName(dir, c.name), dir / c.name);
        // The temporary stream creates the file and closes it at the end of the statement, so the
        // next call sees the name taken.
        std::ofstream(dir / c.name) << "taken";
        EXPECT_EQ(session::freeFileName(dir, c.name), dir / c.second) << c.name;
    }
    // A dangling link takes its name too.
    fs::create_symlink(dir / "nowhere", dir / "link.zip");
    // The link points at nothing, so exists() through it is false, yet its name is still not given
    // out.
    EXPECT_EQ(session::freeFileName(dir, "link.zip"), dir / "link (2).zip");
}

TEST_F(WebUpdateTest, NoNewerVersionSaysSoAndCloses)
{
    // Version 1.0 equals the current one, so no download is tried.
    server.answers["/update.inf"] = {controlFile("1.0", "new.tar.gz", "x")};
    run(server.url("/update.inf"));
    EXPECT_TRUE(closed);
    // Result 1: the dialog closes by itself after saying there is nothing new.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(prompts->lastText(), "No new version available");
    EXPECT_TRUE(progress.empty()); // the control file shows no file progress
    EXPECT_TRUE(files().empty());
    // The date of the check is kept.
    const platform::IniFile ini(settings);
    // The date of the check is written to the settings file in day/month/year form.
    EXPECT_EQ(ini.readString("LexitrakUpdate", "Date"), QDate::currentDate().toString("dd/MM/yyyy").toStdString());
}

TEST_F(WebUpdateTest, ANewerVersionIsDownloadedWithProgressAndVerified)
{
    // 400 KiB, so the last value of the bar, which counts kilobytes, is 400.
    const QByteArray body = payload(400 * 1024);
    server.answers["/update.inf"] = {controlFile("1.2.0", "files/lexitrak-1.2.0.tar.gz", body)};
    server.answers["/files/lexitrak-1.2.0.tar.gz"] = {body};
    fs::create_directories(downloads);
    // A file already sits at the download's name, so the download is saved beside it under the
    // name numbered (2).
    apptest::writeFile(downloads / "lexitrak-1.2.0.tar.gz", "an older download of the user's"); // kept
    run(server.url("/update.inf"));
    EXPECT_TRUE(closed);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, "File progress: lexitrak-1.2.0.tar.gz");
    EXPECT_EQ(progress.back().second, 400); // kilobytes
    EXPECT_FALSE(picture.isNull());
    // Beside the user's own file of that name, which is kept; no partial file left.
    EXPECT_EQ(testfiles::readBytes(downloads / "lexitrak-1.2.0.tar.gz"), "an older download of the user's");
    // Two files: the old one and the download, with no partial file left over.
    ASSERT_EQ(files().size(), 2u);
    const fs::path saved = downloads / "lexitrak-1.2.0 (2).tar.gz";
    const std::string got = testfiles::readBytes(saved);
    EXPECT_TRUE(got == body.toStdString()) << "the saved file has " << got.size() << " bytes";
    EXPECT_EQ(opened, downloads);
    EXPECT_NE(prompts->lastText().find("does not install it"), std::string::npos) << prompts->lastText();
    // Never made runnable.
    EXPECT_EQ(fs::status(saved).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(WebUpdateTest, AWrongChecksumRemovesTheFile)
{
    const QByteArray body = payload(50 * 1024);
    // The checksum is taken from other bytes, so the served file fails verification.
    server.answers["/update.inf"] = {controlFile("2.0", "/new.bin", "something else")};
    server.answers["/new.bin"] = {body};
    auto dialog = run(server.url("/update.inf"), [](app::WebUpdateDialog& d) { return failedWith(d, "SHA-256"); });
    EXPECT_FALSE(closed); // stays open until the user closes it
    EXPECT_TRUE(files().empty());
    EXPECT_NE(prompts->lastText().find("does not match its SHA-256 checksum"), std::string::npos);
    EXPECT_NE(prompts->lastText().find("\nUpdate discontinued"), std::string::npos);
    // No folder is opened after a failure.
    EXPECT_TRUE(opened.empty());
    // Close then closes the dialog.
    apptest::control<QPushButton>(*dialog, "cancelButton")->click();
    EXPECT_TRUE(closed);
}

TEST_F(WebUpdateTest, CancelInTheMiddleStopsAndLeavesNoFile)
{
    const QByteArray body = payload(1024 * 1024);
    server.answers["/update.inf"] = {controlFile("2.0", "/big.bin", body)};
    // 64 KiB of 1 MiB are sent and the connection is left open, so the download stalls part way
    // until Cancel.
    server.answers["/big.bin"] = {body, 200, -1, 64 * 1024, false}; // half-sent, the connection kept open
    // Waits until the bar has moved, so that the cancel lands in the middle of the download.
    auto dialog = run(server.url("/update.inf"),
                      [this](app::WebUpdateDialog&) { return !progress.empty() && progress.back().second > 0; });
    ASSERT_FALSE(closed) << apptest::control<QLabel>(*dialog, "statusLabel")->text().toStdString();
    // No information box yet: the download has neither finished nor failed.
    ASSERT_EQ(prompts->count("information"), 0) << prompts->lastText() << " progress " << progress.size() << " "
                                                << (progress.empty() ? -1 : progress.back().second);
    EXPECT_TRUE(apptest::control<QProgressBar>(*dialog, "progressBar")->isVisible());
    // A partial file exists while bytes arrive, and Cancel must remove it.
    EXPECT_FALSE(files().empty()); // the partial file while it downloads
    apptest::control<QPushButton>(*dialog, "cancelButton")->click();
    EXPECT_TRUE(closed);
    // Result 2 for a cancelled dialog.
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(files().empty());
    // Gives late network events a moment to arrive before checking that no box followed.
    QTest::qWait(50);
    EXPECT_EQ(prompts->count("information"), 0); // no "successful", no failure box
}

TEST_F(WebUpdateTest, AServerThatClosesTheConnectionEndsTheDownload)
{
    const QByteArray body = payload(200 * 1024);
    server.answers["/update.inf"] = {controlFile("2.0", "/cut.bin", body)};
    // 10 KiB of 200 KiB are sent and then the connection closes, so the body ends short of its
    // Content-Length.
    server.answers["/cut.bin"] = {body, 200, -1, 10 * 1024, true};
    run(server.url("/update.inf"),
        [](app::WebUpdateDialog& d) { return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close"; });
    EXPECT_FALSE(closed);
    EXPECT_TRUE(files().empty());
    EXPECT_NE(prompts->lastText().find("Update discontinued"), std::string::npos);
    EXPECT_EQ(prompts->lastText().find("No new version"), std::string::npos);
}

TEST_F(WebUpdateTest, NoAddressOrAPlainAddressIsNeverCalledUpToDate)
{
    // No address at all: the check fails with its own message rather than calling the program up
    // to date.
    auto dialog = run("", [](app::WebUpdateDialog& d) {
        return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close";
    });
    EXPECT_FALSE(closed);
    EXPECT_NE(prompts->lastText().find("No update address is configured"), std::string::npos);
    EXPECT_EQ(prompts->lastText().find("No new version"), std::string::npos);

    // A plain address elsewhere fails before any request is made.
    run("http://example.org/update.inf",
        [](app::WebUpdateDialog& d) { return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close"; });
    EXPECT_NE(prompts->lastText().find("HTTPS only"), std::string::npos) << prompts->lastText();
    // A control file that points the download at a plain address elsewhere.
    server.answers["/update.inf"] = {controlFile("2.0", "http://example.org/new.bin", "x")};
    // The control file is fetched from the loopback server, but its download address is plain HTTP
    // elsewhere and is refused.
    run(server.url("/update.inf"),
        [](app::WebUpdateDialog& d) { return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close"; });
    EXPECT_NE(prompts->lastText().find("download address cannot be used"), std::string::npos) << prompts->lastText();
    // One request in all, for the control file of the third run; the first two runs reached no
    // server here.
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(WebUpdateTest, ALinkPlantedAtTheNameIsNeverWrittenThroughNorReplaced)
{
    const QByteArray body = payload(20 * 1024);
    server.answers["/update.inf"] = {controlFile("2.0", "/pkg.tar.gz", body)};
    server.answers["/pkg.tar.gz"] = {body};
    fs::create_directories(downloads);
    const fs::path victim = folder / "victim";
    // The name looks free to exists(), which follows the link to a target that is not there.
    fs::create_symlink(victim, downloads / "pkg.tar.gz"); // dangling: the name looks free
    run(server.url("/update.inf"));
    EXPECT_EQ(result, 1) << prompts->lastText();
    // Nothing is created at the link's target, the link itself stays, and the download goes to the
    // numbered name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_TRUE(fs::is_symlink(downloads / "pkg.tar.gz"));
    EXPECT_EQ(testfiles::readBytes(downloads / "pkg (2).tar.gz"), body.toStdString());
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(WebUpdateTest, ADownloadStopsPastItsSizeOrTheCap)
{
    const QByteArray body = payload(1024 * 1024);
    const QByteArray control = controlFile("2.0", "/big.bin", body);
    // none leaves Content-Length out; fifty announces 52428800 bytes.
    constexpr qint64 none = -2, fifty = 50 * 1024 * 1024;
    // Five limits. Without a Content-Length, a body is stopped once it passes the control file's
    // size (100000) or, with no size given, the cap of 200 KiB (204800 bytes); a size beyond the
    // cap is refused at once; and an announced 52428800 bytes is refused before the body is read,
    // whether against a size of 1048576 or against the cap.
    const struct {
        QByteArray control;
        qint64 cap;
        qint64 announced; // the size the server gives: none, stopped as the body comes; beyond: refused before it
        const char* message;
    } cases[] = {
        {control + "size=100000\r\n", session::MaxDownloadBytes, none, "larger than the 100000 bytes"},
        {control, 200 * 1024, none, "it passed 204800 bytes"}, // no size given: the cap
        {control + "size=99999999999999\r\n", session::MaxDownloadBytes, none, "has room for"},
        {control + "size=1048576\r\n", session::MaxDownloadBytes, fifty,
         "gives its file as 52428800 bytes, more than the 1048576 bytes the update information"},
        {control, 200 * 1024, fifty,
         "gives its file as 52428800 bytes, more than an update may have or the download folder has room for "
         "(204800 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        server.answers["/update.inf"] = {c.control};
        // Each case serves the whole 1 MiB body and then closes; only the announced length
        // changes.
        server.answers["/big.bin"] = {body, 200, c.announced};
        // Set before run(), which reads it into the setup.
        maxBytes = c.cap;
        run(server.url("/update.inf"), [](app::WebUpdateDialog& d) {
            return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close";
        });
        EXPECT_FALSE(closed);
        EXPECT_NE(prompts->lastText().find(c.message), std::string::npos) << prompts->lastText();
        EXPECT_TRUE(files().empty());
        // A body stopped as it arrives shows at most 200 KB on the bar; one refused from its head
        // shows no progress.
        if (c.announced == none) EXPECT_TRUE(progress.empty() || progress.back().second <= 200);
        else EXPECT_TRUE(progress.empty()) << "the body was taken";
        // Cleared by hand, since run() does not reset it.
        progress.clear();
    }
}

TEST_F(WebUpdateTest, AKilledDownloadsLeftoverGoesAtTheNextCheck)
{
    // kill with signal 0 sends nothing and returns 0 while a process of that number can be
    // signalled, so the loop stops at the first number where it fails.
    long dead = 4000000; // a process number that no process has
    while (::kill(static_cast<pid_t>(dead), 0) == 0) ++dead;
    fs::create_directories(downloads);
    // A leftover is named after the file, with a leading dot, then .tmp, a process number and a
    // count; this one carries the number of no running process, so it is removed.
    const fs::path leftover = downloads / (".pkg.tar.gz.tmp" + std::to_string(dead) + "_0");
    // These are kept: a hidden file that does not fit the pattern, a temporary-looking name
    // without the leading dot, and an ordinary file.
    const std::vector<fs::path> kept = {downloads / ".hidden", downloads / "pkg.tar.gz.tmp12_1",
                                        downloads / "notes.txt"};
    for (const fs::path& f : kept) apptest::writeFile(f, "the user's");
    apptest::writeFile(leftover, "half a download");
    // The check finds nothing new, yet the leftover is still cleared.
    server.answers["/update.inf"] = {controlFile("1.0", "pkg.tar.gz", "x")};
    run(server.url("/update.inf"));
    EXPECT_EQ(prompts->lastText(), "No new version available");
    EXPECT_FALSE(fs::exists(leftover));
    for (const fs::path& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

TEST_F(WebUpdateTest, AStalledTransferSaysItTimedOut)
{
    const QByteArray body = payload(200 * 1024);
    server.answers["/update.inf"] = {controlFile("2.0", "/slow.bin", body)};
    // 8 KiB, then silence on a connection left open.
    server.answers["/slow.bin"] = {body, 200, -1, 8 * 1024, false}; // then nothing more, the connection open
    // 400 ms without data counts as a stall.
    timeoutMs = 400;
    run(server.url("/update.inf"),
        [](app::WebUpdateDialog& d) { return apptest::control<QPushButton>(d, "cancelButton")->text() == "Close"; });
    EXPECT_NE(prompts->lastText().find("timed out"), std::string::npos) << prompts->lastText();
    // A timeout must not be reported as a cancel.
    EXPECT_EQ(prompts->lastText().find("canceled"), std::string::npos) << prompts->lastText();
    EXPECT_TRUE(files().empty());
}

TEST_F(WebUpdateTest, WithoutTheTestsAllowancePlainHttpToThisComputerIsRefused)
{
    server.answers["/update.inf"] = {controlFile("2.0", "/x.bin", "x")};
    // The check is built directly without loopbackHttp, so plain HTTP to the test's server is
    // refused.
    session::UpdateCheck::Setup setup;
    setup.address = server.url("/update.inf");
    setup.currentVersion = "1.0";
    setup.downloadFolder = downloads;
    session::UpdateCheck check(setup);
    QString text;
    check.onStatus = [&](const QString& t, int code) {
        if (code == session::UpdateCheck::Failed) text = t;
    };
    check.start();
    // The failure is reported during start(), before any event loop runs.
    EXPECT_NE(text.indexOf("HTTPS only"), -1) << text.toStdString();
    QTest::qWait(50);
    // After 50 ms the server has still seen no request.
    EXPECT_EQ(server.requests, 0);
}

class WebUpdateFromMainWindow : public apptest::MainFormTest {};

TEST_F(WebUpdateFromMainWindow, CheckForUpdatesOpensTheDialog)
{
    platform::ScopedScriptedPrompter prompts;
    bool shown = false;
    // The scripted handler takes the dialog in place of running it: it checks the title and
    // heading, paints the dialog and returns 2.
    prompts->dialogs.push_back([&](QDialog& d) {
        auto& update = dynamic_cast<app::WebUpdateDialog&>(d);
        EXPECT_EQ(update.windowTitle(), "Web update");
        EXPECT_EQ(apptest::control<QLabel>(update, "headingLabel")->text(), "Checking for updates");
        update.show();
        EXPECT_FALSE(update.grab().toImage().isNull());
        shown = true;
        return 2;
    });
    MainWindow& form = startFromHost();
    // The check button on the options page opens the dialog through the prompter.
    EXPECT_TRUE(apptest::control<QPushButton>(form.optionsPage(), "checkUpdatesButton")->isEnabled());
    apptest::control<QPushButton>(form.optionsPage(), "checkUpdatesButton")->click();
    EXPECT_TRUE(shown);
}
