#pragma once
// The output dialog: what goes back to the host program when the main window
// closes with output (the frequency table, the crosstab, the keyword-in-context
// list; the statistics and the dendrogram by hidden choices). The caller sets
// the three labels, runs it modally and reads the check boxes on OK.

#include "app/common/DialogResult.h"
#include "session/OutputReport.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace app {

class OutputDialog : public QDialog {
    Q_OBJECT

public:
    explicit OutputDialog(QWidget* parent = nullptr);

    // The ticked choices (hidden boxes included).
    OutputChoices choices() const;
    // Esc and the window's close box give the Cancel result.
    void reject() override { finish(*this, DialogResult::Cancel); }

    QGroupBox* notebookGroup = nullptr;
    QCheckBox* SaveFrequencyMatrix = nullptr;
    QLabel* frequencyLabel = nullptr;
    QCheckBox* SaveCrossMatrix = nullptr;
    QLabel* crosstabLabel = nullptr;
    QCheckBox* SaveKwic = nullptr;
    QLabel* kwicLabel = nullptr;
    QCheckBox* SaveLexitrak = nullptr;
    QCheckBox* OutputDendrogram = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};

} // namespace app
