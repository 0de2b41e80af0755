/*
 * Runs a correspondence analysis of a keyword-by-group table in a modal dialog and shows the text
 * report on its Statistics tab. The first showEvent queues Button1Click, which calls
 * analysis::RunCorrespondence with control_ as the run control. control_ reports back through the
 * nested Progress view, which drives the dialog's own gauge and pumps events so the Stop button
 * works during the run. A close asked for during a run only requests a stop and sets closeAsked_;
 * Button1Click finishes the close once the run returns.
 */
#include "app/CorrespondenceDialog.h"

#include "analysis/CrosstabMatrix.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The hourglass while the analysis runs, back to the default cursor however
// the run ends.
class WaitCursor {
public:
    // Override cursors stack, so each constructor must be matched by one destructor call; copying
    // is deleted so that no copy restores a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// The dialog's own meter and Stop button (the main window's are behind the
// modal dialog).
class TPcoDLG::Progress : public engine::RunView {
public:
    explicit Progress(TPcoDLG& dialog) : dialog_(dialog) {}
    void showMeter(bool visible, int percent) override
    {
        dialog_.Gauge->setVisible(visible);
        dialog_.Gauge->setValue(percent);
    }
    // Lets clicks, including those on StopBtn, and repaints be handled while the analysis holds
    // the call stack.
    void processEvents() override { QCoreApplication::processEvents(); }

private:
    TPcoDLG& dialog_;
};

TPcoDLG::TPcoDLG(const analysis::CrosstabMatrix& table, std::vector<std::string> groupLabels, QWidget* parent)
    : QDialog(parent), table_(table), groupLabels_(std::move(groupLabels)), progress_(std::make_unique<Progress>(*this))
{
    setObjectName(QStringLiteral("PcoDLG"));
    setWindowTitle(QStringLiteral("Correspondence Analysis"));
    resize(696, 540);
    // progress_ owns the view; the destructor detaches it before it is destroyed.
    control_.setView(progress_.get());

    auto* layout = new QVBoxLayout(this);
    OvcNotebook1 = new QTabWidget(this);
    OvcNotebook1->setObjectName(QStringLiteral("OvcNotebook1"));
    layout->addWidget(OvcNotebook1, 1);

    Map2DPage = new QWidget(OvcNotebook1);
    Map3DPage = new QWidget(OvcNotebook1);
    StatisticsPage = new QWidget(OvcNotebook1);
    OvcNotebook1->addTab(Map2DPage, QStringLiteral("2D Map "));
    OvcNotebook1->addTab(Map3DPage, QStringLiteral("&3D Map"));
    OvcNotebook1->addTab(StatisticsPage, QStringLiteral("&Statistics"));
    buildMapNotice(Map2DPage, QStringLiteral("The 2D map"));
    buildMapNotice(Map3DPage, QStringLiteral("The 3D map"));
    // The two map tabs stay disabled, which leaves only Statistics selectable.
    for (int page : {0, 1}) {
        OvcNotebook1->setTabEnabled(page, false);
        OvcNotebook1->setTabToolTip(page, QStringLiteral("Not available yet"));
    }

    auto* statistics = new QVBoxLayout(StatisticsPage);
    Memo1 = new QPlainTextEdit(StatisticsPage);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);
    Memo1->setFont(courier);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statistics->addWidget(Memo1, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    PrintDendo = new QPushButton(QStringLiteral("Print"), StatisticsPage);
    OKBtn = new QPushButton(QStringLiteral("Close"), StatisticsPage);
    bar->addWidget(PrintDendo);
    bar->addWidget(OKBtn);
    statistics->addLayout(bar);

    auto* run = new QHBoxLayout;
    Gauge = new QProgressBar(this);
    Gauge->setRange(0, 100);
    Gauge->setVisible(false);
    StopBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBtn->setVisible(false);
    run->addWidget(Gauge, 1);
    run->addWidget(StopBtn);
    layout->addLayout(run);

    connect(PrintDendo, &QPushButton::clicked, this, [this] { PrintDendoClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { closeDialog(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { control_.requestStop(); });
}

TPcoDLG::~TPcoDLG()
{
    // progress_ is declared after control_ and so is destroyed before it; clearing the view keeps
    // control_ from holding a dangling pointer.
    control_.setView(nullptr);
}

void TPcoDLG::buildMapNotice(QWidget* page, const QString& what)
{
    auto* layout = new QVBoxLayout(page);
    auto* notice = new QLabel(what + QStringLiteral(" is not available yet."), page);
    notice->setAlignment(Qt::AlignCenter);
    layout->addWidget(notice);
}

void TPcoDLG::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FirstActivation) return;
    FirstActivation = false;
    // The maps are not drawn yet: the report is what the user sees first.
    OvcNotebook1->setCurrentWidget(OvcNotebook1->isTabEnabled(0) ? Map2DPage : StatisticsPage);
    // A zero-delay timer starts the run after the show has completed, so the dialog is on screen
    // before the analysis blocks it.
    QTimer::singleShot(0, this, [this] { Button1Click(); });
}

void TPcoDLG::Button1Click()
{
    // processEvents during a run can deliver a second call; this flag refuses it.
    if (running_) return;
    Memo1->clear();
    // Paints the cleared memo before the long run starts.
    repaint();
    {
        WaitCursor wait;
        running_ = true;
        control_.clearStop();
        StopBtn->setVisible(true);
        result_ = analysis::RunCorrespondence(table_, groupLabels_, options, &control_);
        StopBtn->setVisible(false);
        Gauge->setVisible(false);
        running_ = false;
    }
    using Status = analysis::CorrespondenceResult::Status;
    switch (result_.status) {
    case Status::Done: break;
    case Status::Refused: platform::prompter().information(result_.message); break;
    case Status::Failed: platform::prompter().error(result_.message); break;
    case Status::Stopped: break;
    }
    // closeDialog set this during the run; now that running_ is false, the second call really
    // closes.
    if (closeAsked_) {
        closeDialog();
        return;
    }
    // A refused, failed or stopped run leaves the memo empty.
    if (result_.status != Status::Done) return;

    QString text;
    for (const std::string& line : result_.report) {
        text += QString::fromStdString(line);
        text += QLatin1Char('\n');
    }
    Memo1->setPlainText(text);
    // The 3D Map tab is kept only when the analysis produced three axes.
    OvcNotebook1->setTabVisible(1, result_.axisCount == 3);
    Memo1->moveCursor(QTextCursor::Start);
}

void TPcoDLG::PrintDendoClick()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (platform::prompter().runModal(dialog) != QDialog::Accepted) return;
    QString text;
    const QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Each line gets a five-space left indent in print.
    for (const QString& line : lines) text += QStringLiteral("     ") + line + QLatin1Char('\n');
    QTextDocument document;
    // The memo's fixed-pitch font keeps the report's columns aligned on paper.
    document.setDefaultFont(Memo1->font());
    document.setPlainText(text);
    document.print(&printer);
}

void TPcoDLG::reject()
{
    // Escape and the window's close button also go through closeDialog, so they cannot end the
    // dialog mid-run.
    closeDialog();
}

void TPcoDLG::closeDialog()
{
    if (running_) {
        // The run ends first; the dialog closes when it has.
        closeAsked_ = true;
        control_.requestStop();
        return;
    }
    // Closing returns 2 from exec, the same result that OKBtn gives.
    done(2);
}
