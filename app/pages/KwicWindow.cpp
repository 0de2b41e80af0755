/*
 * Builds the "Window definition" dialog, which keeps no copy of its settings: choice() reads the
 * spin box and check box as they stand, and setChoice() writes a stored choice back into them.
 */
#include "app/pages/KwicWindow.h"
#include "app/common/DialogResult.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace app {

KwicWindow::KwicWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("KWICwindow");
    setWindowTitle("Window definition");
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* keepLabel = new QLabel("Keep up to", this);
    wordCount = new QSpinBox(this);
    wordCount->setObjectName("NbWords");
    // The spin box holds 1 to 50 and clamps anything outside, so setChoice with 0 or 80 words
    // shows 1 or 50; the start value of 5 matches the default of Choice.
    wordCount->setRange(1, 50);
    wordCount->setValue(5);
    keepLabel->setBuddy(wordCount);
    row->addWidget(keepLabel);
    row->addWidget(wordCount);
    row->addWidget(new QLabel("words", this));
    row->addStretch(1);
    v->addLayout(row);
    withinSentence = new QCheckBox("within same sentence", this);
    withinSentence->setObjectName("WithinSentence");
    v->addWidget(withinSentence);
    okButton = new QPushButton("OK", this);
    okButton->setObjectName("BitBtn1");
    okButton->setDefault(true);
    // OK is the default button, so Enter also closes the dialog, with the Ok result passed through
    // finish().
    connect(okButton, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    v->addLayout(buttons);
}

KwicWindow::~KwicWindow() = default;

KwicWindow::Choice KwicWindow::choice() const { return {wordCount->value(), withinSentence->isChecked()}; }

void KwicWindow::setChoice(const Choice& choice)
{
    wordCount->setValue(choice.words);
    withinSentence->setChecked(choice.withinSentence);
}

} // namespace app
