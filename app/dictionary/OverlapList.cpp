#include "app/dictionary/OverlapList.h"
#include "app/common/DialogResult.h"

#include "platform/Prompter.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

OverlapList* OverlapDlg = nullptr;

namespace {
constexpr int kPanelHeight = 29;
constexpr int kMemoLeft = 8;
constexpr int kMemoTop = 8;
} // namespace

OverlapList::OverlapList(QWidget* parent) : QDialog(parent)
{
    setObjectName("OverlapDlg");
    setWindowTitle("List of Overlaps");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(kMemoLeft, kMemoTop, 401, 345);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    OkBtn = new QPushButton("OK", Panel1);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    OkBtn->resize(75, 25);
    connect(OkBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    resize(426, 439);
    if (!OverlapDlg) OverlapDlg = this;
}

OverlapList::~OverlapList()
{
    if (OverlapDlg == this) OverlapDlg = nullptr;
}

void OverlapList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void OverlapList::FormResize()
{
    Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    OkBtn->move((Panel1->width() - OkBtn->width()) / 2, (kPanelHeight - OkBtn->height()) / 2);
    Memo1->setGeometry(kMemoLeft, kMemoTop, Panel1->width() - 2 * Memo1->x(), Panel1->y() - 2 * Memo1->y());
}

namespace app {

void ShowOverlapList(const std::vector<std::string>& lines)
{
    std::unique_ptr<OverlapList> own;
    OverlapList* dialog = OverlapDlg;
    if (!dialog) {
        own = std::make_unique<OverlapList>();
        dialog = own.get();
    }
    dialog->Memo1->clear();
    for (const std::string& line : lines) dialog->Memo1->appendPlainText(QString::fromStdString(line));
    platform::prompter().runModal(*dialog);
    dialog->Memo1->clear();
}

} // namespace app
