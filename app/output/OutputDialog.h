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
    // The parts of the report that cp1252 cannot hold: while a ticked section
    // (or the header) is among them, the dialog says that the report will be
    // written in UTF-8.
    session::ReportBeyondCp1252 beyondCp1252;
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
    // Whether the dialog says that the report will be written in UTF-8.
    bool saysUtf8() const;
    // Esc and the window's close box give the Cancel result.
    void reject() override { finish(*this, DialogResult::Cancel); }

private:
    void showEncoding();

    QGroupBox* notebookGroup = nullptr;
    QCheckBox* SaveFrequencyMatrix = nullptr;
    QLabel* frequencyLabel = nullptr;
    QCheckBox* SaveCrossMatrix = nullptr;
    QLabel* crosstabLabel = nullptr;
    QCheckBox* SaveKwic = nullptr;
    QLabel* kwicLabel = nullptr;
    QCheckBox* SaveLexitrak = nullptr;
    QCheckBox* OutputDendrogram = nullptr;
    QLabel* encodingLabel = nullptr;
    session::ReportBeyondCp1252 beyondCp1252_;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
};

} // namespace app
