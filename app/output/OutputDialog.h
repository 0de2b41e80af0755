#pragma once
// The output dialog: what goes back to the host program when the main window
// closes with output (the frequency table, the crosstab, the keyword-in-context
// list; the statistics and the dendrogram by hidden choices). ask() shows the
// three grids' captions, runs it modally and gives back what was ticked.

#include "app/common/DialogResult.h"
#include "session/OutputReport.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace app {

// What the dialog offers: the caption under each grid and which of the
// choices can be had (one that cannot is greyed and unticked).
struct OutputOffer {
    std::string frequencyLabel;
    std::string crosstabLabel;
    std::string kwicLabel;
    bool crosstabReady = false;
    bool kwicReady = false;
    bool dendrogram = false; // the hidden dendrogram choice ticked
};

// How the dialog was left and what was ticked then.
struct OutputAnswer {
    DialogResult outcome = DialogResult::Cancel;
    session::OutputChoices choices;
};

class OutputDialog : public QDialog {
    Q_OBJECT

public:
    explicit OutputDialog(QWidget* parent = nullptr);

    // Shows `offer` and runs the dialog modally through the prompter.
    static OutputAnswer ask(const OutputOffer& offer, QWidget* parent = nullptr);

    // Sets the captions and the choices that can be had.
    void offer(const OutputOffer& offer);
    // The ticked choices (hidden boxes included).
    session::OutputChoices choices() const;
    // Esc and the window's close box give the Cancel result.
    void reject() override { finish(*this, DialogResult::Cancel); }

private:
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
