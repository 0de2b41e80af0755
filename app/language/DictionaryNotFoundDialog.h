#pragma once
// "Dictionary not found!": names a spelling dictionary that is missing.

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace app {

class DictionaryNotFoundDialog : public QDialog {
    Q_OBJECT

public:
    // Names the program folder's Proof folder (of the program's own folder
    // until setProgramFolder).
    explicit DictionaryNotFoundDialog(QWidget* parent = nullptr);
    // missingLabel := name + " dictionary file not found!"
    void setFileName(const std::string& name);
    // missingLabel := fileName + " affix file not found!" (the .dic is there)
    void setAffixFileName(const std::string& fileName);
    // The link names the Proof folder of `programFolder` (whatever the case of
    // its name), where the program's spelling dictionaries are kept.
    void setProgramFolder(const std::filesystem::path& programFolder);
    // The folder the link names, as a full path.
    const std::filesystem::path& proofFolder() const { return proofFolder_; }
    // Opens that folder.
    void WebLinkClick();

    // Opens an address (the system's file browser by default).
    std::function<void(const QString&)> openUrl;

private:
    std::filesystem::path proofFolder_;

    QLabel* missingLabel = nullptr;
    QLabel* folderLabel = nullptr;
    QLabel* WebLink = nullptr;
    QPushButton* okButton = nullptr;
};

} // namespace app
