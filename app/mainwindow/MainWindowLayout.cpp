// The main window's widgets: pages, option controls, grids and the bottom bar,
// each control under its name and caption.
#include "app/mainwindow/MainWindow.h"

#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/DictionariesPage.h"
#include "app/pages/FrequencyModel.h"
#include "app/pages/KwicPage.h"
#include "app/pages/PhrasePage.h"
#include "analysis/CrosstabBuilder.h"
#include "engine/KwicContext.h"
#include "engine/KwicSearch.h"

#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "widgets/StringGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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
#include <QLayout>
#include <QVBoxLayout>

namespace {

using namespace app::controls;

} // namespace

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
    Notebook->addTab(buildOptionsPage(), "&Options");
    Notebook->addTab(buildFrequenciesPage(), "&Frequencies");
    Crosstab = std::make_unique<app::CrosstabPage>(session_, *this);
    Notebook->addTab(Crosstab->widget(), "C&rosstab");
    Notebook->addTab(Kwic->widget(), "&Key-Word-In-Context");
    Notebook->addTab(Phrases->widget(), "Phrase Finder");
    layout->addWidget(Notebook, 1);
    layout->addWidget(buildBottomBar());
    setCentralWidget(central);
    fitMinimumSize();
}

void MainWindow::fitMinimumSize()
{
    // What the layouts of every page need, never below the window's own minimum.
    setMinimumSize(minimumSizeHint().expandedTo(QSize(710, 315)));
}

bool MainWindow::event(QEvent* event)
{
    const bool done = QMainWindow::event(event);
    if (event->type() == QEvent::LayoutRequest) fitMinimumSize();
    return done;
}

QWidget* MainWindow::buildOptionsPage()
{
    auto* page = named(new QWidget, "TabOptions");
    auto* v = new QVBoxLayout(page);
    OvcNotebook1 = named(new QTabWidget(page), "OvcNotebook1");
    v->addWidget(OvcNotebook1);

    // --- Analysis
    auto* analysis = named(new QWidget, "TabAnalysis");
    auto* grid = new QGridLayout(analysis);

    GroupBox3 = named(new QGroupBox("Keywords", analysis), "GroupBox3");
    auto* g3 = new QGridLayout(GroupBox3);
    ForceInclude = checkBox(GroupBox3, "ForceInclude", "Add words with:");
    ForceInclude->setTristate(true);
    MinStatF = radio(GroupBox3, "MinStatF", "frequency", true);
    MinStatR = radio(GroupBox3, "MinStatR", "case occurrence higher or equal to:");
    MinStat = spin(GroupBox3, "MinStat", 1, 10000, 30);
    ForceExclude = checkBox(GroupBox3, "ForceExclude", " Remove words with:");
    MinStatF2 = radio(GroupBox3, "MinStatF2", "frequency", true);
    MinStatR2 = radio(GroupBox3, "MinStatR2", "case occurrence less than:");
    MinStat2 = spin(GroupBox3, "MinStat2", 1, 10000, 30);
    ExcludeCName = checkBox(GroupBox3, "ExcludeCName", "Exclude words equal to category names from categories", true);
    for (auto [a, b] : {std::pair{MinStatF, MinStatR}, std::pair{MinStatF2, MinStatR2}}) {
        auto* group = new QButtonGroup(GroupBox3);
        group->addButton(a);
        group->addButton(b);
    }
    g3->addWidget(ForceInclude, 0, 0);
    g3->addWidget(MinStatF, 0, 1);
    g3->addWidget(MinStatR, 0, 2);
    g3->addWidget(MinStat, 0, 3);
    g3->addWidget(ForceExclude, 1, 0);
    g3->addWidget(MinStatF2, 1, 1);
    g3->addWidget(MinStatR2, 1, 2);
    g3->addWidget(MinStat2, 1, 3);
    g3->addWidget(ExcludeCName, 2, 0, 1, 4);
    g3->setColumnStretch(4, 1);

    GroupBox4 = named(new QGroupBox("Text", analysis), "GroupBox4");
    auto* g4 = new QGridLayout(GroupBox4);
    InBraces = checkBox(GroupBox4, "InBraces", "Don't process text within &braces");
    InBracket = checkBox(GroupBox4, "InBracket", "Process only &text within brackets");
    IgnoreBracket = checkBox(GroupBox4, "IgnoreBracket", "Don't process text within brackets");
    ProcessNumeric = checkBox(GroupBox4, "ProcessNumeric", "Accept &numeric characters");
    ValidChar2 = named(new QLineEdit("_'-", GroupBox4), "ValidChar2");
    // Blanks and the letters are word characters already; they cannot be typed here.
    ValidChar2->setValidator(new QRegularExpressionValidator(QRegularExpression("[^ A-Za-z]*"), ValidChar2));
    CaseSensitive = checkBox(GroupBox4, "CaseSensitive", "Case sensitive");
    UncodedInfo = checkBox(GroupBox4, "UncodedInfo", "Don't process uncoded words ");
    int row = 0;
    for (QCheckBox* c : {InBraces, InBracket, IgnoreBracket, ProcessNumeric}) g4->addWidget(c, row++, 0, 1, 2);
    g4->addWidget(label(GroupBox4, "&Valid characters:", ValidChar2), row, 0);
    g4->addWidget(ValidChar2, row++, 1);
    g4->addWidget(CaseSensitive, row++, 0, 1, 2);
    g4->addWidget(UncodedInfo, row++, 0, 1, 2);

    GroupBox5 = named(new QGroupBox("Cases", analysis), "GroupBox5");
    auto* g5 = new QGridLayout(GroupBox5);
    SampleOnly = checkBox(GroupBox5, "SampleOnly", "Random &sample: 1 out of:");
    SkipSize = spin(GroupBox5, "SkipSize", 1, 100, 5);
    CrossInfo = checkBox(GroupBox5, "CrossInfo", "Disable crosstab and cluster (faster)");
    g5->addWidget(SampleOnly, 0, 0);
    g5->addWidget(SkipSize, 0, 1);
    g5->addWidget(CrossInfo, 1, 0, 1, 2);
    g5->setRowStretch(2, 1);

    GroupBox6 = named(new QGroupBox("Work space", analysis), "GroupBox6");
    auto* g6 = new QVBoxLayout(GroupBox6);
    WorkInMemory = radio(GroupBox6, "WorkInMemory", "Memory (faster)", true);
    WorkOnDisk = radio(GroupBox6, "WorkOnDisk", "Disk (slower)");
    ViewText = checkBox(GroupBox6, "ViewText", "View highlight text under KWIC list", true);
    g6->addWidget(WorkInMemory);
    g6->addWidget(WorkOnDisk);
    g6->addWidget(ViewText);
    g6->addStretch(1);

    grid->addWidget(GroupBox3, 0, 0, 1, 2);
    grid->addWidget(GroupBox4, 1, 0, 2, 1);
    grid->addWidget(GroupBox5, 1, 1);
    grid->addWidget(GroupBox6, 2, 1);
    grid->setRowStretch(3, 1);
    OvcNotebook1->addTab(analysis, "Analysis");

    // --- Speller/Thesaurus
    auto* speller = named(new QWidget, "TabSpeller");
    auto* sv = new QHBoxLayout(speller);
    DictionaryList = named(new QListWidget(speller), "DictionaryList");
    ConfirmAdd = checkBox(speller, "ConfirmAdd", "Confirm addition to user dictionary", true);
    IgnoreNumbers = checkBox(speller, "IgnoreNumbers", "Ignore words containing numbers", true);
    IgnoreUppercase = checkBox(speller, "IgnoreUppercase", "Ignore words in uppercase", true);
    NoThesaurus = checkBox(speller, "NoThesaurus", "Disable English thesaurus");
    MetaSpellBtn = button(speller, "MetaSpellBtn", "Find/Replace all misspelled words");
    // The list under its label on the left, the switches from the list's top
    // edge down on the right; the room left over goes to the list.
    auto* dictionaries = label(speller, "Spelling dictionaries:", DictionaryList);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(dictionaries);
    left->addWidget(DictionaryList, 1);
    auto* right = new QVBoxLayout;
    right->addSpacing(dictionaries->sizeHint().height() + left->spacing());
    for (QWidget* w : std::initializer_list<QWidget*>{ConfirmAdd, IgnoreNumbers, IgnoreUppercase, NoThesaurus})
        right->addWidget(w);
    right->addWidget(MetaSpellBtn, 0, Qt::AlignLeft);
    right->addStretch(1);
    sv->addLayout(left, 1);
    sv->addLayout(right, 1);
    OvcNotebook1->addTab(speller, "Speller/Thesaurus");

    // --- Others
    auto* others = named(new QWidget, "TabOthers");
    auto* ov = new QGridLayout(others);
    NoteFields = dropDown(others, "NoteFields", {"<none>"});
    NoteFieldsLabel = label(others, "Note taking field:", NoteFields, "NoteFieldsLabel");
    PctDecimals = spin(others, "PctDecimals", 1, 3, 1);
    FreqDecimals = spin(others, "FreqDecimals", 0, 3, 1);
    Button3 = button(others, "Button3", "Check for updates");
    ov->addWidget(NoteFieldsLabel, 0, 0);
    ov->addWidget(NoteFields, 0, 1);
    ov->addWidget(label(others, "Percent decimal places:", PctDecimals), 1, 0);
    ov->addWidget(PctDecimals, 1, 1);
    ov->addWidget(label(others, "Frequency decimal places:", FreqDecimals), 2, 0);
    ov->addWidget(FreqDecimals, 2, 1);
    ParagraphMarks = checkBox(others, "ParagraphMarks", "Show paragraph marks as \u00B6   (KWIC list)");
    ov->addWidget(ParagraphMarks, 3, 0, 1, 2);
    ov->addWidget(Button3, 4, 0);
    ov->setColumnStretch(2, 1);
    ov->setRowStretch(5, 1);
    OvcNotebook1->addTab(others, "Others");
    return page;
}

QWidget* MainWindow::buildFrequenciesPage()
{
    auto* page = named(new QWidget, "TabFrequencies");
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    Show = choiceDropDown<app::FrequencyShow>(page, "Show",
                                              {{"All", app::FrequencyShow::All},
                                               {"Included", app::FrequencyShow::Included},
                                               {"Leftover", app::FrequencyShow::Leftover}});
    SortWordList = dropDown(page, "SortWordList", {"Word", "Frequency", "Case occurrence", "Dictionary Order", "Word ending"});
    Button2 = tool(page, "Button2", "List", "Add to / remove from a list");
    SaveWordBtn = tool(page, "SaveWordBtn", "Save", "Save word count table to disk", QStyle::SP_DialogSaveButton);
    PrintWordBtn = tool(page, "PrintWordBtn", "Print", "Print word count table", QStyle::SP_FileDialogDetailedView);
    PrintWordBtn->setIcon(printIcon());
    bar->addWidget(label(page, "Display:", Show));
    bar->addWidget(Show);
    bar->addSpacing(12);
    bar->addWidget(label(page, "&Sort by:", SortWordList));
    bar->addWidget(SortWordList);
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(SaveWordBtn);
    bar->addWidget(PrintWordBtn);
    v->addLayout(bar);
    frequencyModel_ = new app::FrequencyModel(this);
    WordGrid = named(new platform::StringGrid(page, frequencyModel_), "WordGrid");
    WordGrid->FitHeaders();
    v->addWidget(WordGrid, 1);
    return page;
}

QWidget* MainWindow::buildBottomBar()
{
    bottomBar = named(new QFrame, "Panel2");
    auto* h = new QHBoxLayout(bottomBar);
    h->setContentsMargins(0, 2, 0, 0);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    infoLabel = named(new QLabel(bottomBar), "Info");
    infoLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    infoLabel->setFont(mono);
    infoLabel->setMinimumWidth(120);
    infoLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    recordStatusLabel = named(new QLabel(bottomBar), "Panel1");
    recordStatusLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    recordStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* meter = new QHBoxLayout(recordStatusLabel);
    meter->setContentsMargins(1, 1, 1, 1);
    progressBar = named(new QProgressBar(recordStatusLabel), "Gauge1");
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
    closeWithOutputButton = button(commandButtons, "BitBtn2", "&Close", "Select output and return to Numeris");
    recountButton = button(commandButtons, "Recount", "Recount", "Count words again and refresh table");
    recountButton->setEnabled(false);
    exportButton = button(commandButtons, "SaveBtn", "Export", "Export or append to data file");
    exportButton->setEnabled(false);
    cancelButton = button(commandButtons, "BitBtn3", "Cancel", "Cancel operation and return to Numeris");
    helpButton = button(commandButtons, "BitBtn4", "Help", "Display help file");
    editTextButton = button(commandButtons, "EditBtn", "Edit", "View or edit text field");
    filterButton = button(commandButtons, "FilterButton", "Filter", "Select cases");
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
    sp->addStretch(1);
    sp->addWidget(stopButton);
    sp->addStretch(1);
    commandStack->addWidget(commandButtons);
    commandStack->addWidget(stopPlace);
    h->addWidget(commandStack);
    return bottomBar;
}
