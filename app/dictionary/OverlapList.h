#pragma once
// "List of Overlaps": the dictionary entries that fall under more than one
// category, shown by the dictionary build. One instance lives for the whole
// run (made with the other long-lived forms).

#include <QDialog>

#include <string>
#include <vector>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace app {

class OverlapList : public QDialog {
    Q_OBJECT

public:
    explicit OverlapList(QWidget* parent = nullptr);
    ~OverlapList() override;

    // Keeps the memo's margins and the OK button centred.
    void FormResize();

    QPlainTextEdit* overlapText = nullptr;
    QFrame* buttonPanel = nullptr;
    QPushButton* okButton = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// Empties the list, shows `lines` modally, and empties it again. Uses the
// run's instance, or a window of its own when there is none.
void ShowOverlapList(const std::vector<std::string>& lines);

} // namespace app

// The run's instance (nullptr before it is made and after it is gone).
extern app::OverlapList* OverlapDlg;
