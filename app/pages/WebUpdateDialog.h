#pragma once
// "Web update": checks for a newer version (UpdateCheck) and shows the
// progress of its download. The file is saved to the user's download folder
// and verified; the folder is then opened for the user. Nothing downloaded
// is run or installed. Made for one check and freed after it.

#include "session/UpdateCheck.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace app {

class WebUpdateDialog : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        session::UpdateCheck::Setup check;
        // The settings file that keeps the date of the last check ("Date" of [LexitrakUpdate]).
        std::filesystem::path settingsFile;
    };
    // The check as the program runs it: the address from the settings file,
    // this program's version, the user's download folder.
    static Setup programSetup(const std::filesystem::path& settingsFile);
    // The user's download folder (the home folder when there is none).
    static std::filesystem::path downloadFolder();

    explicit WebUpdateDialog(Setup setup, QWidget* parent = nullptr);
    ~WebUpdateDialog() override;

    bool Cancelled = false;

    void FormActivate();
    // What the check reports: its status line, the progress of the download,
    // and the file downloaded.
    void showCheckStatus(const QString& text, int code);
    void showFileProgress(const QString& fileName, qint64 size, qint64 position);
    void downloaded(const std::filesystem::path& file, const QString& version);
    // "Cancel" ("Close" once the check is over): stops the check and closes the dialog.
    void cancelClick();

    // Opens the folder of the downloaded file (the desktop's file manager by default).
    std::function<void(const std::filesystem::path& folder)> openFolder;
    session::UpdateCheck& check() { return *check_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* iconLabel = nullptr; // "Image1"
    QLabel* headingLabel = nullptr;
    QLabel* fileLabel = nullptr; // "Filelbl"
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* statusLabel = nullptr; // the status line
    Setup setup_;
    std::unique_ptr<session::UpdateCheck> check_;
    bool started_ = false;
};

} // namespace app
