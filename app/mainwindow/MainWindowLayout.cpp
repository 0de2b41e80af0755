// The main window's widgets: pages, option controls, grids and the bottom bar,
// each control under its name and caption.
#include "app/mainwindow/MainWindow.h"

#include "analysis/CrosstabBuilder.h"
#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/KwicPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PhrasePage.h"
#include "engine/KwicContext.h"
#include "engine/KwicSearch.h"
#include "session/Choices.h"

#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "widgets/StringGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

using namespace app::controls;

namespace {

using namespace app::controls;

} // namespace

// The tabs are added in a fixed order that kKwicPageIndex and the Page indices depend on. The Kwic
// and Phrases pages must already exist, because only their widgets are added here, while the other
// pages are created here.
void MainWindow::buildWindow()
{
    setObjectName("Form1");
    resize(920, 620);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    Notebook = named(new QTabWidget(central), "Notebook");
    dictionariesPage_ = std::make_unique<app::DictionariesPage>(session_, *this);
    Notebook->addTab(dictionariesPage_->widget(), "&Dictionaries");
    // Another page shows the bottom bar again: the dictionary viewer goes back to its size.
    connect(Notebook, &QTabWidget::currentChanged, dictionariesPage_.get(), &app::DictionariesPage::reduceViewer);
    optionsPage_ = new app::OptionsPage(session_, *this);
    Notebook->addTab(optionsPage_, "&Options");
    frequenciesPage_ = new app::FrequenciesPage(session_, *this);
    Notebook->addTab(frequenciesPage_, "&Frequencies");
    Crosstab = std::make_unique<app::CrosstabPage>(session_, *this);
    Notebook->addTab(Crosstab->widget(), "C&rosstab");
    Notebook->addTab(Kwic->widget(), "&Key-Word-In-Context");
    Notebook->addTab(Phrases->widget(), "Phrase Finder");
    // With stretch 1, the notebook takes all extra height and the bottom bar keeps its natural
    // height.
    layout->addWidget(Notebook, 1);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);
    // This runs after every page is added, so the size hint covers all of them.
    fitMinimumSize();
}

// For example, a hint of 650 by 400 becomes 710 by 400, and 800 by 300 becomes 800 by 315.
void MainWindow::fitMinimumSize()
{
    // What the layouts of every page need, never below the window's own minimum.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(710, 315)));
}

// The base class handles the event first. A LayoutRequest means some layout changed, for example
// controls shown or hidden on a page, so the minimum size is fitted again; the base class result
// is returned unchanged.
bool MainWindow::event(QEvent* event)
{
    const bool done = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest) fitMinimumSize();
    return done;
}

// The left column holds the info line and the record status label, with the progress meter inside
// that label. The right side is a stacked widget whose page 0 is the command button grid and page
// 1 is the Stop button.
QWidget* MainWindow::buildBottomBar()
{
    bottomBar = named(new QFrame, "Panel2");
    auto* h = new QHBoxLayout(bottomBar);
    h->setContentsMargins(0, 2, 0, 0);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    infoLabel = named(new QLabel(bottomBar), "Info");
    infoLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The info line uses the system fixed-width font at 12 pixels.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    infoLabel->setFont(mono);
    infoLabel->setMinimumWidth(120);
    // An Ignored horizontal policy keeps long status texts from widening the window; only the 120
    // pixel minimum holds.
    infoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    recordStatusLabel = named(new QLabel(bottomBar), "Panel1");
    recordStatusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    recordStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The meter's layout lives inside the record status label, so the progress bar covers the
    // label's area while a run shows it.
    auto* meter = new QHBoxLayout(recordStatusLabel);
    meter->setContentsMargins(1, 1, 1, 1);
    progressBar = named(new QProgressBar(recordStatusLabel), "Gauge1");
    // The value is a percentage, and the bar stays hidden until a run shows it.
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->hide();
    meter->addWidget(progressBar);
    left->addWidget(infoLabel);
    left->addWidget(recordStatusLabel);
    h->addLayout(left, 1);

    commandStack = named(new QStackedWidget(bottomBar), "CommandStack");
    commandButtons = named(new QFrame(commandStack), "Panel5");
    auto* buttons = new QGridLayout(commandButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(3);
    closeWithOutputButton =
        button(commandButtons, "closeWithOutputButton", "&Close", "Select output and return to Numeris");
    recountButton = button(commandButtons, "Recount", "Recount", "Count words again and refresh table");
    // Recount and Export start disabled; page changes enable Export, and a finished edit enables
    // Recount.
    recountButton->setEnabled(false);
    exportButton = button(commandButtons, "SaveBtn", "Export", "Export or append to data file");
    exportButton->setEnabled(false);
    cancelButton = button(commandButtons, "cancelRunButton", "Cancel", "Cancel operation and return to Numeris");
    helpButton = button(commandButtons, "helpButton", "Help", "Display help file");
    editTextButton = button(commandButtons, "EditBtn", "Edit", "View or edit text field");
    filterButton = button(commandButtons, "FilterButton", "Filter", "Select cases");
    // The buttons form two rows in the grid: four on the first row and three on the second.
    buttons->addWidget(closeWithOutputButton, 0, 0);
    buttons->addWidget(recountButton, 0, 1);
    buttons->addWidget(exportButton, 0, 2);
    buttons->addWidget(editTextButton, 0, 3);
    buttons->addWidget(cancelButton, 1, 0);
    buttons->addWidget(helpButton, 1, 1);
    buttons->addWidget(filterButton, 1, 2);

    auto* stopPlace = new QWidget(commandStack);
    auto* sp = new QHBoxLayout(stopPlace);
    sp->setContentsMargins(0, 0, 0, 0);
    stopButton = button(stopPlace, "StopButton", "Stop", "Stop");
    stopButton->hide();
    // Stretches on both sides center the Stop button in its page.
    sp->addStretch(1);
    sp->addWidget(stopButton);
    sp->addStretch(1);
    // The order of these two calls fixes the indices 0 and 1 that showStopButton switches between.
    commandStack->addWidget(commandButtons);
    commandStack->addWidget(stopPlace);
    h->addWidget(commandStack);
    return bottomBar;
}

} // namespace app
