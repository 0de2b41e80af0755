/*
 * Edits one database field in a modal dialog. prepareValue sets it up for a single value, typed in
 * a line edit or picked from a combo box of labels; prepareText sets it up for a memo of plain
 * text, or of rich text read from and written back as RTF. The mode is not stored separately:
 * textMode and listMode read which widgets are hidden, and value and content read the result back
 * from those widgets. The dialog's size is remembered per mode in static fields shared by all
 * instances; showEvent applies them and resizeEvent saves the user's resizes.
 */
#include "app/DataEditDialog.h"

#include "platform/RtfReader.h"
#include "platform/RtfWriter.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

// Global pointer to the first dialog constructed, cleared again by that dialog's destructor.
TDataEdit* DataEdit = nullptr;

int TDataEdit::ValueDialogWidth = 330;
int TDataEdit::ValueDialogHeight = 200;
int TDataEdit::TextDialogWidth = 500;
int TDataEdit::TextDialogHeight = 400;

TDataEdit::TDataEdit(QWidget* parent) : QDialog(parent)
{
    setObjectName("DataEdit");
    setWindowTitle("Data Editing");
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    layout->addWidget(Label1);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    layout->addWidget(Edit1);
    EditList = new QComboBox(this);
    EditList->setObjectName("EditList");
    EditList->setMaxVisibleItems(30);
    layout->addWidget(EditList);

    dbMemoPanel = new QWidget(this);
    dbMemoPanel->setObjectName("dbMemoPanel");
    auto* memoLayout = new QVBoxLayout(dbMemoPanel);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    dbToolbar = new QToolBar(dbMemoPanel);
    dbToolbar->setObjectName("dbToolbar");
    dbMemo = new QTextEdit(dbMemoPanel);
    dbMemo->setObjectName("dbMemo");
    // Adds a checkable toolbar action whose toggled state is passed to apply together with the
    // memo.
    auto toggle = [this](const char* text, auto apply) {
        QAction* a = dbToolbar->addAction(text);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this, apply](bool on) { apply(dbMemo, on); });
    };
    toggle("B", [](QTextEdit* m, bool on) { m->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    toggle("I", [](QTextEdit* m, bool on) { m->setFontItalic(on); });
    toggle("U", [](QTextEdit* m, bool on) { m->setFontUnderline(on); });
    dbToolbar->addSeparator();
    dbToolbar->addAction("Left", this, [this] { dbMemo->setAlignment(Qt::AlignLeft); });
    dbToolbar->addAction("Centre", this, [this] { dbMemo->setAlignment(Qt::AlignHCenter); });
    dbToolbar->addAction("Right", this, [this] { dbMemo->setAlignment(Qt::AlignRight); });
    dbToolbar->addAction("Justify", this, [this] { dbMemo->setAlignment(Qt::AlignJustify); });
    dbToolbar->addSeparator();
    dbToolbar->addAction("Undo", dbMemo, &QTextEdit::undo);
    dbToolbar->addAction("Cut", dbMemo, &QTextEdit::cut);
    dbToolbar->addAction("Copy", dbMemo, &QTextEdit::copy);
    dbToolbar->addAction("Paste", dbMemo, &QTextEdit::paste);
    memoLayout->addWidget(dbToolbar);
    memoLayout->addWidget(dbMemo, 1);
    layout->addWidget(dbMemoPanel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    OkBtn = new QPushButton("Ok", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    layout->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    // Later instances leave the global pointing at the first.
    if (!DataEdit) DataEdit = this; // the long-lived instance: the first one made
    // Starts in value mode with an empty label.
    prepareValue({}, {}, {});
}

TDataEdit::~TDataEdit()
{
    if (DataEdit == this) DataEdit = nullptr;
}

void TDataEdit::prepareValue(const std::string& name, const std::string& value, const std::vector<std::string>& labels)
{
    Label1->setText(QString::fromStdString(name) + ":");
    // Hides the memo panel, which textMode reads, so the dialog leaves text mode.
    dbMemoPanel->hide();
    EditList->clear();
    for (const auto& l : labels) EditList->addItem(QString::fromStdString(l));
    // A single label gives no choice, so one label or none still uses the line edit.
    const bool list = EditList->count() > 1;
    EditList->setVisible(list);
    Edit1->setVisible(!list);
    Edit1->setText(QString::fromStdString(value));
    if (list) {
        const int at = EditList->findText(QString::fromStdString(value));
        // A value not among the labels selects the last one: with labels {"a","b","c"} and value
        // "x", the combo shows "c".
        EditList->setCurrentIndex(at >= 0 ? at : EditList->count() - 1);
    }
}

void TDataEdit::prepareText(const std::string& name, const std::string& content, bool rich)
{
    Label1->setText(QString::fromStdString(name) + ":");
    rich_ = rich;
    Edit1->hide();
    EditList->hide();
    dbMemoPanel->show();
    dbToolbar->setVisible(rich);
    // Rich content is parsed as RTF into the memo's document; rich_ also picks the writer that
    // content uses.
    if (rich) platform::rtf::readRtfInto(content, *dbMemo->document());
    else dbMemo->setPlainText(QString::fromStdString(content));
    dbMemo->setAcceptRichText(rich);
}

// Uses isHidden rather than isVisible, so the mode is reported correctly before the dialog is
// shown.
bool TDataEdit::textMode() const { return !dbMemoPanel->isHidden(); }
bool TDataEdit::listMode() const { return !textMode() && !EditList->isHidden(); }

std::string TDataEdit::value() const
{
    return (listMode() ? EditList->currentText() : Edit1->text()).toStdString();
}

std::string TDataEdit::content() const
{
    return rich_ ? platform::rtf::writeRtf(*dbMemo->document()) : dbMemo->toPlainText().toStdString();
}

void TDataEdit::FormActivate()
{
    // Marks these resizes as the dialog's own, so resizeEvent does not store them.
    DialogSizing = true;
    if (textMode()) resize(TextDialogWidth, TextDialogHeight);
    else resize(ValueDialogWidth, ValueDialogHeight);
    DialogSizing = false;
}

void TDataEdit::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TDataEdit::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Only resizes made while the dialog is visible, and not by FormActivate, are stored.
    if (DialogSizing || !isVisible()) return;
    if (textMode()) {
        TextDialogWidth = width();
        TextDialogHeight = height();
    } else {
        ValueDialogWidth = width();
        ValueDialogHeight = height();
    }
}
