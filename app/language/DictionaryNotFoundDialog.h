#pragma once
// "Dictionary not found!": names a spelling dictionary that is missing.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace app {

class DictionaryNotFoundDialog : public QDialog {
    Q_OBJECT

public:
    // The folder where the system's spelling dictionaries are installed (one
    // package per language); a missing dictionary goes there or into Proof.
    static constexpr const char* kDownloadPage = "file:///usr/share/hunspell";

    explicit DictionaryNotFoundDialog(QWidget* parent = nullptr);
    // missingLabel := name + " dictionary file not found!"
    void setFileName(const std::string& name);
    void WebLinkClick();

    QLabel* missingLabel = nullptr;
    QLabel* folderLabel = nullptr;
    QLabel* WebLink = nullptr;
    QPushButton* okButton = nullptr;
    // Opens an address (the system's web browser by default).
    std::function<void(const QString&)> openUrl;
};

} // namespace app
