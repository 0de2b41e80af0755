#include "app/pages/KwicWindow.h"
#include "app/common/DialogResult.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

KwicWindow* KWICwindow = nullptr;

KwicWindow::KwicWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName("KWICwindow");
    setWindowTitle("Window definition");
    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Label1 = new QLabel("Keep up to", this);
    NbWords = new QSpinBox(this);
    NbWords->setObjectName("NbWords");
    NbWords->setRange(1, 50);
    NbWords->setValue(5);
    Label1->setBuddy(NbWords);
    row->addWidget(Label1);
    row->addWidget(NbWords);
    row->addWidget(new QLabel("words", this));
    row->addStretch(1);
    v->addLayout(row);
    WithinSentence = new QCheckBox("within same sentence", this);
    WithinSentence->setObjectName("WithinSentence");
    v->addWidget(WithinSentence);
    BitBtn1 = new QPushButton("OK", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    v->addLayout(buttons);
    if (!KWICwindow) KWICwindow = this;
}

KwicWindow::~KwicWindow()
{
    if (KWICwindow == this) KWICwindow = nullptr;
}
