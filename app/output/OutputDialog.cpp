/*
 * Builds the output dialog and keeps its UTF-8 note in step with the ticked boxes. The constructor
 * lays out five check boxes, three caption labels and the note. offer() fills the captions,
 * disables and unticks what is not ready, and stores the cp1252 analysis. Every toggle of a box
 * then asks that analysis whether the chosen sections need UTF-8, and shows or hides the note.
 * ask() builds a dialog, offers, runs it modally and reads the choices once it is closed.
 */
#include "app/output/OutputDialog.h"
#include "app/common/DialogResult.h"

#include "app/common/Help.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace session;

namespace app {

namespace {

// Returns the widget it was given, so a new widget can be named where it is made.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(name);
    return w;
}

QCheckBox* choice(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* box = named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    box->setChecked(checked);
    return box;
}

QLabel* choiceLabel(QWidget* parent, const char* name)
{
    auto* label = named(new QLabel(parent), name);
    // The indent sets the caption under its check box rather than level with it.
    label->setTextFormat(Qt::PlainText); // "&" shown as it is
    label->setIndent(20);
    return label;
}

} // namespace

OutputDialog::OutputDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("OutputDlg");
    setWindowTitle("Output Dialog");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(497, 177);

    notebookGroup = named(new QGroupBox("Output to NUMERIS notebook", this), "GroupBox1");
    auto* group = new QVBoxLayout(notebookGroup);
    group->setSpacing(1);
    SaveFrequencyMatrix = choice(notebookGroup, "SaveFrequencyMatrix", "Current frequency matrix:", true);
    frequencyLabel = choiceLabel(notebookGroup, "Label2");
    SaveCrossMatrix = choice(notebookGroup, "SaveCrossMatrix", "Current crosstabulation matrix:", true);
    crosstabLabel = choiceLabel(notebookGroup, "Label3");
    SaveKwic = choice(notebookGroup, "SaveKwic", "Current keyword-in-context matrix:", true);
    kwicLabel = choiceLabel(notebookGroup, "Label1");
    // The statistics and dendrogram boxes stay hidden, but choices() still reports them and their
    // toggles still reach showEncoding().
    SaveLexitrak = choice(notebookGroup, "SaveLexitrak", "Keyword frequency statistics", true);
    SaveLexitrak->hide();
    OutputDendrogram = choice(notebookGroup, "OutputDendrogram", "Keyword dendrogram", false);
    OutputDendrogram->hide();
    // Hidden at first; offer() and the toggle handlers decide whether it shows.
    encodingLabel = named(new QLabel("The report holds characters that cp1252 cannot: it is written in UTF-8 "
                                     "(with a byte-order mark), so that nothing is lost.",
                                     notebookGroup),
                          "reportEncodingLabel");
    encodingLabel->setWordWrap(true);
    encodingLabel->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{SaveFrequencyMatrix, frequencyLabel, SaveCrossMatrix, crosstabLabel, SaveKwic,
                                         kwicLabel, SaveLexitrak, OutputDendrogram, encodingLabel})
        group->addWidget(w);
    // Any change of choice can bring a UTF-8-only section in or out of the report, so the note is
    // recomputed on each toggle.
    for (QCheckBox* box : {SaveFrequencyMatrix, SaveCrossMatrix, SaveKwic, SaveLexitrak, OutputDendrogram})
        connect(box, &QCheckBox::toggled, this, [this] { showEncoding(); });

    OKBtn = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn =
        named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", this), "CancelBtn");
    HelpBtn = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), "&Help", this), "HelpBtn");
    connect(OKBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Cancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { showHelp(help::OutputDialog); });

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(notebookGroup, 1);
    layout->addLayout(buttons);
}

// The choices are read after the dialog closes, whatever the outcome, so the caller must check the
// outcome before acting on them.
OutputAnswer OutputDialog::ask(const OutputOffer& offer, QWidget* parent)
{
    OutputDialog dialog(parent);
    dialog.offer(offer);
    OutputAnswer answer;
    answer.outcome = dialogResult(platform::prompter().runModal(dialog));
    answer.choices = dialog.choices();
    return answer;
}

// Unticking an unready choice raises toggled, which runs showEncoding() with the previous
// analysis. The final showEncoding() call, made after beyondCp1252_ is replaced, sets the note
// from the new data.
void OutputDialog::offer(const OutputOffer& offer)
{
    SaveCrossMatrix->setEnabled(offer.crosstabReady);
    crosstabLabel->setEnabled(offer.crosstabReady);
    if (!offer.crosstabReady) SaveCrossMatrix->setChecked(false);
    SaveKwic->setEnabled(offer.kwicReady);
    kwicLabel->setEnabled(offer.kwicReady);
    if (!offer.kwicReady) SaveKwic->setChecked(false);
    frequencyLabel->setText(QString::fromStdString(offer.frequencyLabel));
    crosstabLabel->setText(QString::fromStdString(offer.crosstabLabel));
    kwicLabel->setText(QString::fromStdString(offer.kwicLabel));
    OutputDendrogram->setChecked(offer.dendrogram);
    beyondCp1252_ = offer.beyondCp1252;
    showEncoding();
}

void OutputDialog::showEncoding() { encodingLabel->setVisible(beyondCp1252_.NeedsUtf8(choices())); }

// isHidden() reflects only the explicit show and hide calls, so the answer is right even before
// the dialog is on screen, when isVisible() would be false.
bool OutputDialog::saysUtf8() const { return !encodingLabel->isHidden(); }

OutputChoices OutputDialog::choices() const
{
    // The values are given positionally: frequency, crosstab, KWIC, statistics, dendrogram.
    return {SaveFrequencyMatrix->isChecked(), SaveCrossMatrix->isChecked(), SaveKwic->isChecked(),
            SaveLexitrak->isChecked(), OutputDendrogram->isChecked()};
}

} // namespace app
