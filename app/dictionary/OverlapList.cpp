/*
 * Builds a dialog that lists text lines in a non-wrapping memo, with a bottom panel holding a
 * centred OK button. Layout is done by hand: every resize calls FormResize, which pins the panel
 * to the bottom edge and fits the memo into the space above it. showLines fills the memo, runs the
 * dialog modally through the prompter, then empties the memo. ShowOverlapList uses the dialog it
 * is given, or a temporary one when it gets none.
 */
#include "app/dictionary/OverlapList.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"

#include "platform/Prompter.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

using namespace widgets;

namespace app {

namespace {
// Height of the bottom button panel; the memo's bottom edge is derived from it.
constexpr int kPanelHeight = 29;
constexpr int kMemoLeft = 8;
constexpr int kMemoTop = 8;
} // namespace

OverlapList::OverlapList(QWidget* parent) : QDialog(parent)
{
    setObjectName("OverlapDlg");
    setWindowTitle("List of Overlaps");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    overlapText = new PlainTextEdit(this);
    overlapText->setObjectName("overlapText");
    overlapText->setGeometry(kMemoLeft, kMemoTop, 401, 345);
    overlapText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    overlapText->setLineWrapMode(QPlainTextEdit::NoWrap);
    buttonPanel = new QFrame(this);
    buttonPanel->setObjectName("buttonPanel");
    okButton = new QPushButton("OK", buttonPanel);
    okButton->setObjectName("OkBtn");
    okButton->setDefault(true);
    okButton->resize(75, 25);
    connect(okButton, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    resize(426, 439);
    // The list and its OK button are placed by hand (FormResize): keep room for
    // a few lines of overlaps above the button.
    setMinimumSize(260, 200);
}

OverlapList::~OverlapList() = default;

void OverlapList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void OverlapList::FormResize()
{
    // Worked example at the initial 426×439 size: the panel spans y 410–439, and the 75×25 button
    // lands at (175, 2). The memo becomes 410 wide (426 − 2·8) and 394 high (410 − 2·8).
    buttonPanel->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    okButton->move((buttonPanel->width() - okButton->width()) / 2, (kPanelHeight - okButton->height()) / 2);
    overlapText->setGeometry(kMemoLeft, kMemoTop, buttonPanel->width() - 2 * overlapText->x(),
                             buttonPanel->y() - 2 * overlapText->y());
}

void OverlapList::showLines(const std::vector<std::string>& lines)
{
    overlapText->clear();
    for (const std::string& line : lines) overlapText->appendPlainText(QString::fromStdString(line));
    // Clearing after the modal run drops the lines, so a long-lived instance holds no stale list
    // between shows.
    platform::prompter().runModal(*this);
    overlapText->clear();
}

void ShowOverlapList(OverlapList* dialog, const std::vector<std::string>& lines)
{
    // Holds the fallback dialog only when none was passed; it is destroyed when the function
    // returns, after the modal run has ended.
    std::unique_ptr<OverlapList> own;
    if (!dialog) {
        own = std::make_unique<OverlapList>();
        dialog = own.get();
    }
    dialog->showLines(lines);
}

} // namespace app
