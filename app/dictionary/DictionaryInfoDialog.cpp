/*
 * Builds the "Information" dialog with two tabs: a description editor with a box for showing it on
 * opening, and eleven lock check boxes in three groups. It moves a DictionaryInfo into and out of
 * these controls. kBindings ties each lock box to a DictionaryLocks field through member pointers,
 * so showInfo and takeInfo copy every lock with one loop each way; a lock box left out of the
 * table would be shown but never filled or read back. Close ends the dialog with Ok, and Help
 * opens the dictionary-information help topic.
 */
#include "app/dictionary/DictionaryInfoDialog.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "app/common/Help.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace session;
using namespace widgets;

namespace app {

namespace {

// Makes a named check box; group() later moves it into its group box.
QCheckBox* box(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}

// Makes a framed group with an optional note label on top, followed by the boxes in the order
// given.
QGroupBox* group(QWidget* parent, const char* caption, const char* note, std::initializer_list<QCheckBox*> boxes)
{
    auto* g = new QGroupBox(caption, parent);
    auto* v = new QVBoxLayout(g);
    if (note) v->addWidget(new QLabel(note, g));
    for (QCheckBox* b : boxes) {
        // Reparenting moves each box from the page widget into the frame of the group box.
        b->setParent(g);
        v->addWidget(b);
    }
    v->addStretch(1); // boxes side by side keep their rows level whatever their count
    return g;
}

} // namespace

// Each row pairs a check box member of the dialog with a bool of DictionaryLocks. Rows are copied
// independently, so their order does not matter.
const DictionaryInfoDialog::Binding DictionaryInfoDialog::kBindings[] = {
    {&DictionaryInfoDialog::LockStemming, &DictionaryLocks::Stemming},
    {&DictionaryInfoDialog::LockExclusionList, &DictionaryLocks::ExclusionList},
    {&DictionaryInfoDialog::LockIncludeLevel, &DictionaryLocks::IncludeLevel},
    {&DictionaryInfoDialog::LockOverlap, &DictionaryLocks::Overlap},
    {&DictionaryInfoDialog::LockCatOnly, &DictionaryLocks::CatOnly},
    {&DictionaryInfoDialog::LockExcludeWord, &DictionaryLocks::ExcludeWord},
    {&DictionaryInfoDialog::LockProcessNumeric, &DictionaryLocks::ProcessNumeric},
    {&DictionaryInfoDialog::LockValidChar, &DictionaryLocks::ValidChar},
    {&DictionaryInfoDialog::LockCaseSensitive, &DictionaryLocks::CaseSensitive},
    {&DictionaryInfoDialog::LockExclusion, &DictionaryLocks::Exclusion},
    {&DictionaryInfoDialog::LockInclusion, &DictionaryLocks::Inclusion},
};

DictionaryInfoDialog::DictionaryInfoDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DictInfo");
    setWindowTitle("Information");
    Pages = new QTabWidget(this);

    // The page widgets start without a parent; addTab makes the tab widget their parent.
    auto* description = new QWidget;
    ShowDescription = box(description, "ShowDescription", "Show dictionary description upon opening");
    DictDescription = new PlainTextEdit(description);
    DictDescription->setObjectName("DictDescription");
    auto* dv = new QVBoxLayout(description);
    dv->addWidget(ShowDescription);
    dv->addWidget(DictDescription, 1);
    Pages->addTab(description, "Description");

    auto* locks = new QWidget;
    LockExclusion = box(locks, "LockExclusion", "Prevent changes to exclusion list");
    LockInclusion = box(locks, "LockInclusion", "Prevent changes to categorization dictionary (inclusion list)");
    LockStemming = box(locks, "LockStemming", "Stemming");
    LockExclusionList = box(locks, "LockExclusionList", "Exclusion list");
    LockIncludeLevel = box(locks, "LockIncludeLevel", "Level of analysis");
    LockOverlap = box(locks, "LockOverlap", "Overlap");
    LockCatOnly = box(locks, "LockCatOnly", "Categories only");
    LockExcludeWord = box(locks, "LockExcludeWord", "Exclude words equal to category name");
    LockProcessNumeric = box(locks, "LockProcessNumeric", "Inclusion of numeric characters");
    LockValidChar = box(locks, "LockValidChar", "Valid characters");
    LockCaseSensitive = box(locks, "LockCaseSensitive", "Case sensitivity");
    auto* lv = new QVBoxLayout(locks);
    // The "Changes:" group is the only one without a note line.
    lv->addWidget(group(locks, "Changes:", nullptr, {LockExclusion, LockInclusion}));
    auto* pages = new QHBoxLayout;
    pages->addWidget(group(locks, "Dictionary page:", "Lock the following options:",
                           {LockStemming, LockExclusionList, LockIncludeLevel, LockOverlap, LockCatOnly}),
                     1);
    pages->addWidget(group(locks, "Options page:", "Lock the following options:",
                           {LockExcludeWord, LockProcessNumeric, LockValidChar, LockCaseSensitive}),
                     1);
    lv->addLayout(pages);
    lv->addStretch(1);
    Pages->addTab(locks, "Lock options");

    CloseBtn = new QPushButton("&Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setObjectName("HelpBtn");
    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CloseBtn);
    buttons->addWidget(HelpBtn);
    v->addLayout(buttons);
    // Close is the only button that ends the dialog, and it always gives Ok.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { finish(*this, DialogResult::Ok); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { showHelp(help::DictionaryInformation); });
}

DictionaryInfoDialog::~DictionaryInfoDialog() = default;

void DictionaryInfoDialog::showInfo(const DictionaryInfo& info)
{
    // (this->*b.box) picks the dialog's check box, and info.locks.*b.lock picks the matching flag.
    for (const Binding& b : kBindings) (this->*b.box)->setChecked(info.locks.*b.lock);
    ShowDescription->setChecked(info.ShowDescription);
    QStringList lines;
    for (const std::string& line : info.Description) lines << QString::fromStdString(line);
    // {"a","b"} is shown as "a\nb"; an empty Description gives an empty editor.
    DictDescription->setPlainText(lines.join('\n'));
}

void DictionaryInfoDialog::takeInfo(DictionaryInfo& info) const
{
    for (const Binding& b : kBindings) info.locks.*b.lock = (this->*b.box)->isChecked();
    info.ShowDescription = ShowDescription->isChecked();
    info.Description.clear();
    const QString text = DictDescription->toPlainText();
    // An empty editor gives an empty Description rather than one empty line, so an empty
    // description stays empty. "a\nb" gives {"a","b"}, and "a\n" gives {"a",""}.
    if (!text.isEmpty())
        for (const QString& line : text.split('\n')) info.Description.push_back(line.toStdString());
}

// Each activation returns the dialog to the "Description" tab.
void DictionaryInfoDialog::FormActivate() { Pages->setCurrentIndex(0); }

} // namespace app
