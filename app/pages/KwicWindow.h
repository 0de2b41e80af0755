#pragma once
// "Window definition": how many words on each side of a keyword the
// keyword-in-context list keeps as context when the context delimiter is
// "Window of n words", and whether that window stops at sentence ends.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

class KwicWindow : public QDialog {
    Q_OBJECT

public:
    explicit KwicWindow(QWidget* parent = nullptr);
    ~KwicWindow() override;

    QLabel* Label1 = nullptr;
    QSpinBox* NbWords = nullptr;         // 1 to 50, 5 at first
    QCheckBox* WithinSentence = nullptr; // "within same sentence"
    QPushButton* BitBtn1 = nullptr;      // "OK": modal result 1
};

// The window of the run (nullptr when none was made).
extern KwicWindow* KWICwindow;
