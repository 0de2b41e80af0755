#pragma once
// "List of Overlaps": the dictionary entries that fall under more than one
// category, shown by the dictionary build. One instance (the form
// "OverlapDlg") lives for the whole run, made with the other long-lived forms.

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
    // Empties the list, shows `lines` modally, and empties it again.
    void showLines(const std::vector<std::string>& lines);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* overlapText = nullptr;
    QFrame* buttonPanel = nullptr;
    QPushButton* okButton = nullptr;
};

// Shows `lines` in `dialog` (the run's instance), or in a window of its own
// when there is none.
void ShowOverlapList(OverlapList* dialog, const std::vector<std::string>& lines);

} // namespace app
