#pragma once
// "Information": the description and the locks of the categorisation
// dictionary. The dialog shows and edits a DictionaryInfo (the main window's
// Dictionaries page holds it and writes the file when the dialog closes);
// its check boxes show the locks last loaded or chosen. One instance (the form
// "DictInfo") lives for the whole run.

#include "session/DictionaryInfo.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace app {

class DictionaryInfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit DictionaryInfoDialog(QWidget* parent = nullptr);
    ~DictionaryInfoDialog() override;

    // Shows `info` in the controls.
    void showInfo(const session::DictionaryInfo& info);
    // Copies the controls into `info`.
    void takeInfo(session::DictionaryInfo& info) const;
    // Shows the "Description" page.
    void FormActivate();

private:
    QTabWidget* Pages = nullptr;
    // "Description"
    QCheckBox* ShowDescription = nullptr;
    QPlainTextEdit* DictDescription = nullptr;
    // "Lock options": "Changes:"
    QCheckBox* LockExclusion = nullptr;
    QCheckBox* LockInclusion = nullptr;
    // "Dictionary page:"
    QCheckBox* LockStemming = nullptr;
    QCheckBox* LockExclusionList = nullptr;
    QCheckBox* LockIncludeLevel = nullptr;
    QCheckBox* LockOverlap = nullptr;
    QCheckBox* LockCatOnly = nullptr;
    // "Options page:"
    QCheckBox* LockExcludeWord = nullptr;
    QCheckBox* LockProcessNumeric = nullptr;
    QCheckBox* LockValidChar = nullptr;
    QCheckBox* LockCaseSensitive = nullptr;
    QPushButton* CloseBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    struct Binding {
        QCheckBox* DictionaryInfoDialog::*box;
        bool session::DictionaryLocks::*lock;
    };
    static const Binding kBindings[];
};

} // namespace app
