#pragma once
// "Window definition": how many words on each side of a keyword the
// keyword-in-context list keeps as context when the context delimiter is
// "Window of n words", and whether that window stops at sentence ends. The
// program's forms keep one (object name "KWICwindow").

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

    // The window of words: its size on each side (1 to 50) and whether it stops at sentence ends.
    struct Choice {
        int words = 5;
        bool withinSentence = false;
    };
    Choice choice() const;
    void setChoice(const Choice& choice);

private:
    QSpinBox* wordCount = nullptr;       // "NbWords": 1 to 50, 5 at first
    QCheckBox* withinSentence = nullptr; // "WithinSentence"
    QPushButton* okButton = nullptr;     // "BitBtn1": modal result Ok
};

} // namespace app
