#pragma once
// "Window definition": how many words on each side of a keyword the
// keyword-in-context list keeps as context when the context delimiter is
// "Window of n words", and whether that window stops at sentence ends.

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace app {

class KwicWindow : public QDialog {
    Q_OBJECT

public:
    explicit KwicWindow(QWidget* parent = nullptr);
    ~KwicWindow() override;

    QSpinBox* wordCount = nullptr;       // "NbWords": 1 to 50, 5 at first
    QCheckBox* withinSentence = nullptr; // "within same sentence"
    QPushButton* okButton = nullptr;     // "OK": modal result Ok
};

// The window of the run (nullptr when none was made).
extern KwicWindow* KWICwindow;

} // namespace app
