// The main window's widgets: pages, option controls, grids and the bottom bar,
// each control under its name and caption.
#include "app/mainwindow/MainWindow.h"

#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/OptionsPage.h"
#include "app/pages/PageControls.h"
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

using namespace app::controls;

namespace {

void setHeaders(platform::StringGrid* grid, std::initializer_list<const char*> headers)
{
    platform::StringGridModel* m = grid->Grid();
    m->SetColCount(static_cast<int>(headers.size()));
    int c = 0;
    for (const char* h : headers) m->SetCell(c++, 0, QString::fromUtf8(h));
    grid->FitHeaders();
}

} // namespace

void MainWindow::buildWindow()
{
    setObjectName("Form1");
    resize(920, 620);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    Notebook = named(new QTabWidget(central), "Notebook");
    Notebook->addTab(buildDictionariesPage(), "&Dictionaries");
    optionsPage_ = new app::OptionsPage(session_, *this);
    Notebook->addTab(optionsPage_, "&Options");
    frequenciesPage_ = new app::FrequenciesPage(session_, *this);
    Notebook->addTab(frequenciesPage_, "&Frequencies");
    Notebook->addTab(buildCrosstabPage(), "C&rosstab");
    Notebook->addTab(buildKwicPage(), "&Key-Word-In-Context");
    Notebook->addTab(buildPhrasePage(), "Phrase Finder");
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

QWidget* MainWindow::buildDictionariesPage()
{
    auto* page = named(new QWidget, "TabDictionaries");
    auto* v = new QVBoxLayout(page);

    GroupBox1 = named(new QGroupBox("Dictionaries", page), "GroupBox1");
    auto* g = new QGridLayout(GroupBox1);
    SubstitutionActive = checkBox(GroupBox1, "SubstitutionActive", "Categori&zation:", true);
    ChangeL = named(new QLineEdit(GroupBox1), "ChangeL");
    OpenInclusionL = tool(GroupBox1, "OpenInclusionL", "...", "Open a categorization dictionary", QStyle::SP_DialogOpenButton);
    NewInclusion = tool(GroupBox1, "NewInclusion", "New", "Create a new categorization dictionary", QStyle::SP_FileIcon);
    SpeedButton2 = tool(GroupBox1, "SpeedButton2", "Undo", "Cancel all changes to the categorization dictionary",
                        QStyle::SP_BrowserReload);
    ExclusionActive = checkBox(GroupBox1, "ExclusionActive", "Exclus&ion:", true);
    ExclusionL = named(new QLineEdit(GroupBox1), "ExclusionL");
    OpenExclusionL = tool(GroupBox1, "OpenExclusionL", "...", "Open an exclusion list", QStyle::SP_DialogOpenButton);
    NewExlcusion = tool(GroupBox1, "NewExlcusion", "New", "Create a new exclusion list", QStyle::SP_FileIcon);
    SpeedButton1 = tool(GroupBox1, "SpeedButton1", "Undo", "Cancel all changes to the exclusion list",
                        QStyle::SP_BrowserReload);
    StemmingActive = checkBox(GroupBox1, "StemmingActive", "Stemming:");
    StemmingList = dropDown(GroupBox1, "StemmingList", {});
    EditStemming = button(GroupBox1, "EditStemming", "Adjust/Test");
    IncludeLevel = spin(GroupBox1, "IncludeLevel", 1, 1, 1);
    IncludeLevelLabel = label(GroupBox1, "Level of analysis:", IncludeLevel, "IncludeLevelLabel");
    Collapse = checkBox(GroupBox1, "Collapse", "Use full path as category name");
    CatOnly = checkBox(GroupBox1, "CatOnly", "Categories only");
    DescribeBtn = button(GroupBox1, "DescribeBtn", "O&ptions", "Dictionary description and locks");

    g->addWidget(SubstitutionActive, 0, 0);
    g->addWidget(ChangeL, 0, 1, 1, 3);
    g->addWidget(OpenInclusionL, 0, 4);
    g->addWidget(NewInclusion, 0, 5);
    g->addWidget(SpeedButton2, 0, 6);
    g->addWidget(ExclusionActive, 1, 0);
    g->addWidget(ExclusionL, 1, 1, 1, 3);
    g->addWidget(OpenExclusionL, 1, 4);
    g->addWidget(NewExlcusion, 1, 5);
    g->addWidget(SpeedButton1, 1, 6);
    g->addWidget(StemmingActive, 2, 0);
    g->addWidget(StemmingList, 2, 1);
    g->addWidget(EditStemming, 2, 2);
    g->addWidget(DescribeBtn, 2, 4, 1, 3);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(IncludeLevelLabel);
    levelRow->addWidget(IncludeLevel);
    levelRow->addSpacing(12);
    levelRow->addWidget(Collapse);
    levelRow->addWidget(CatOnly);
    levelRow->addStretch(1);
    g->addLayout(levelRow, 3, 0, 1, 7);
    g->setColumnStretch(3, 1);
    v->addWidget(GroupBox1);

    Panel4 = named(new QFrame(page), "Panel4");
    auto* p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(0, 0, 0, 0);
    GroupBox2 = named(new QGroupBox("Dictionary viewer", Panel4), "GroupBox2");
    auto* viewer = new QVBoxLayout(GroupBox2);
    auto* top = new QHBoxLayout;
    ShowInclusion = radio(GroupBox2, "ShowInclusion", "Ca&tegorization dictionary", true);
    ShowExclusion = radio(GroupBox2, "ShowExclusion", "E&xclusion list");
    CanSelect = checkBox(GroupBox2, "CanSelect", "Select items");
    Overlap = checkBox(GroupBox2, "Overlap", "Allow overlaps");
    DragDrop = checkBox(GroupBox2, "DragDrop", "Dra&g && drop editing");
    ViewDef = checkBox(GroupBox2, "ViewDef", "View definition");
    MinButton = tool(GroupBox2, "MinButton", "Reduce", "Reduce the viewer", QStyle::SP_TitleBarNormalButton);
    MinButton->hide();
    MaxButton = tool(GroupBox2, "MaxButton", "Maximize", "Enlarge the viewer", QStyle::SP_TitleBarMaxButton);
    top->addWidget(ShowInclusion);
    top->addWidget(ShowExclusion);
    top->addStretch(1);
    top->addWidget(MinButton);
    top->addWidget(MaxButton);
    viewer->addLayout(top);
    auto* switches = new QHBoxLayout;
    for (QCheckBox* c : {CanSelect, Overlap, DragDrop, ViewDef}) switches->addWidget(c);
    switches->addStretch(1);
    viewer->addLayout(switches);

    auto* body = new QHBoxLayout;
    ListBox = named(new CheckOutlineControl(GroupBox2), "ListBox");
    ListBox->SetCheckChildren(true);
    EListBox = named(new OutlineControl(GroupBox2), "EListBox");
    EListBox->hide();
    body->addWidget(ListBox, 1);
    body->addWidget(EListBox, 1);
    auto* commands = new QVBoxLayout;
    AddBtn = button(GroupBox2, "AddBtn", "&Add", "Add words or categories");
    EditButton = button(GroupBox2, "EditButton", "&Edit", "Edit the selected item");
    RemoveBtn = button(GroupBox2, "RemoveBtn", "Re&move", "Remove the selected item");
    SortBtn = button(GroupBox2, "SortBtn", "&Sort", "Sort the dictionary");
    SuggestBtn = button(GroupBox2, "SuggestBtn", "S&uggest", "Suggest words for the categories");
    for (QPushButton* b : {AddBtn, EditButton, RemoveBtn, SortBtn, SuggestBtn}) commands->addWidget(b);
    commands->addStretch(1);
    body->addLayout(commands);
    viewer->addLayout(body, 1);
    p4->addWidget(GroupBox2);
    v->addWidget(Panel4, 1);
    return page;
}

QWidget* MainWindow::buildCrosstabPage()
{
    auto* page = named(new QWidget, "TabCrosstab");
    auto* v = new QVBoxLayout(page);
    Panel3 = named(new QFrame(page), "Panel3");
    auto* g = new QGridLayout(Panel3);
    g->setContentsMargins(0, 0, 0, 0);
    Lexitrak = choiceDropDown<app::Tabulate>(Panel3, "Lexitrak",
                                             {{"Keyword frequency", app::Tabulate::KeywordFrequency},
                                              {"Case occurrence", app::Tabulate::CaseOccurrence}});
    CrossWith = choiceDropDown<analysis::CrossKind>(Panel3, "CrossWith",
                                                    {{"<other keywords>", analysis::CrossKind::OtherKeywords},
                                                     {"<cases number>", analysis::CrossKind::CaseNumbers}});
    DisplayStat = choiceDropDown<analysis::CellDisplay>(Panel3, "DisplayStat",
                                                        {{"Count", analysis::CellDisplay::Count},
                                                         {"Row percent", analysis::CellDisplay::RowPercent},
                                                         {"Column percent", analysis::CellDisplay::ColumnPercent},
                                                         {"Total percent", analysis::CellDisplay::TotalPercent},
                                                         {"Word percent", analysis::CellDisplay::WordPercent}});
    SortTableList = choiceDropDown<app::CrosstabOrder>(Panel3, "SortTableList",
                                                       {{"Keyword", app::ByKeyword},
                                                        {"Keyword frequency", app::ByFrequency},
                                                        {"Case occurrence", app::ByCases},
                                                        {"Dictionary order", app::ByDictionary},
                                                        {"Statistic", app::ByStatistic},
                                                        {"Probability", app::ByProbability}});
    StatType = dropDown(Panel3, "StatType",
                        {"None", "Chi-square", "Likelihood ratio", "Student's F", "Tau-a", "Tau-b", "Tau-c", "Somers' D",
                         "Somers' Dxy", "Somers' Dyx", "Gamma", "Spearman's Rho", "Pearson's R"});
    StatType->setMaxVisibleItems(15);
    Label1 = label(Panel3, "&Statistic:", StatType, "Label1");
    AgreeType = dropDown(Panel3, "AgreeType",
                         {"None", "Pct Agreement", "Cohen's Kappa", "Scott's Pi", "Free (nominal)", "Krippendorff's R",
                          "Krippendorff's r-bar", "Free (ordinal)", "Intraclass r"});
    AgreeType->setMaxVisibleItems(12);
    Label13 = label(Panel3, "Agreement:", AgreeType, "Label13");
    AgreeType->hide();
    Label13->hide();
    Label3 = label(Panel3, "Probability:", nullptr, "Label3");
    OneTail = radio(Panel3, "OneTail", "&1 tail", true);
    TwoTails = radio(Panel3, "TwoTails", "&2 tails");
    FreqPanel = named(new QGroupBox("Frequency:", Panel3), "FreqPanel");
    auto* fp = new QHBoxLayout(FreqPanel);
    fp->setContentsMargins(4, 0, 4, 0);
    AbsFreq = radio(FreqPanel, "AbsFreq", "Absolute");
    RelFreq = radio(FreqPanel, "RelFreq", "Relative", true);
    fp->addWidget(AbsFreq);
    fp->addWidget(RelFreq);
    ChartRow = tool(Panel3, "ChartRow", "Chart", "Chart selected rows");
    PCOChart = tool(Panel3, "PCOChart", "Map", "Correspondence plot");
    HeatBtn = tool(Panel3, "HeatBtn", "Heat map", "Clustering and heatmap");
    DiscriminantBtn = tool(Panel3, "DiscriminantBtn", "Discriminant", "Discriminant analysis");
    TreeButton = tool(Panel3, "TreeButton", "Dendrogram", "Display dendrogram of keywords");
    SaveCrossBtn = tool(Panel3, "SaveCrossBtn", "Save", "Save crosstab", QStyle::SP_DialogSaveButton);
    PrintCrossBtn = tool(Panel3, "PrintCrossBtn", "Print", "Print crosstab", QStyle::SP_FileDialogDetailedView);
    PrintCrossBtn->setIcon(printIcon());

    g->addWidget(label(Panel3, "&Tabulate:", Lexitrak), 0, 0);
    g->addWidget(Lexitrak, 0, 1);
    g->addWidget(label(Panel3, "W&ith:", CrossWith), 0, 2);
    g->addWidget(CrossWith, 0, 3);
    g->addWidget(label(Panel3, "Displ&ay:", DisplayStat), 0, 4);
    g->addWidget(DisplayStat, 0, 5);
    g->addWidget(label(Panel3, "Sort &by:", SortTableList), 0, 6);
    g->addWidget(SortTableList, 0, 7);
    g->addWidget(Label1, 1, 0);
    g->addWidget(StatType, 1, 1);
    g->addWidget(Label13, 1, 2);
    g->addWidget(AgreeType, 1, 3);
    auto* tails = new QHBoxLayout;
    tails->addWidget(Label3);
    tails->addWidget(OneTail);
    tails->addWidget(TwoTails);
    g->addLayout(tails, 1, 4, 1, 2);
    g->addWidget(FreqPanel, 1, 6, 1, 2);
    auto* tools = new QHBoxLayout;
    for (QToolButton* b : {ChartRow, PCOChart, HeatBtn, DiscriminantBtn, TreeButton}) tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(SaveCrossBtn);
    tools->addWidget(PrintCrossBtn);
    g->addLayout(tools, 2, 0, 1, 9);
    g->setColumnStretch(8, 1);
    v->addWidget(Panel3);

    CrossGrid = named(new platform::StringGrid(page), "CrossGrid");
    CrossGrid->Grid()->SetColCount(2);
    v->addWidget(CrossGrid, 1);
    return page;
}

QWidget* MainWindow::buildKwicPage()
{
    auto* page = named(new QWidget, "TabKwic");
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    KWICList = choiceDropDown<engine::KwicChoice>(page, "KWICList",
                                                  {{"Included", engine::KwicChoice::Included},
                                                   {"Leftover", engine::KwicChoice::Leftover},
                                                   {"User defined", engine::KwicChoice::UserDefined}});
    KWICWord = named(new QComboBox(page), "KWICWord");
    KWICWord->setEditable(true);
    KWICWord->setInsertPolicy(QComboBox::NoInsert);
    KWICWord->setMinimumContentsLength(16);
    KwicUserWord = named(new QLineEdit(page), "KwicUserWord");
    KwicUserWord->hide();
    Label12 = label(page, "Key&word:", KWICWord, "Label12");
    KWICSort = dropDown(page, "KWICSort", {"Case number", "Keyword & Before", "Keyword & After"});
    ContextDelimitor = choiceDropDown<engine::KwicDelimiter>(page, "ContextDelimitor",
                                                             {{"None", engine::KwicDelimiter::None},
                                                              {"Paragraph", engine::KwicDelimiter::Paragraph},
                                                              {"Sentences", engine::KwicDelimiter::Sentences},
                                                              {"Use defined", engine::KwicDelimiter::UserDefined},
                                                              {"Window of n words", engine::KwicDelimiter::WordWindow}});
    GetKwic = tool(page, "GetKwic", "  &Go", "Search text for keywords");
    GetKwic->setAutoRaise(false);
    ReportBTN = tool(page, "ReportBTN", "Report", "Create keyword out of context report");
    PrintKwicBtn = tool(page, "PrintKwicBtn", "Print", "Print KWIK List", QStyle::SP_FileDialogDetailedView);
    PrintKwicBtn->setIcon(printIcon());
    SaveKWICBtn = tool(page, "SaveKWICBtn", "Save", "Save KWIK list", QStyle::SP_DialogSaveButton);
    bar->addWidget(label(page, "&List:", KWICList));
    bar->addWidget(KWICList);
    bar->addWidget(Label12);
    bar->addWidget(KWICWord, 1);
    bar->addWidget(KwicUserWord, 1);
    bar->addWidget(GetKwic);
    v->addLayout(bar);
    auto* order = new QHBoxLayout;
    order->addWidget(label(page, "&Sort by:", KWICSort));
    order->addWidget(KWICSort);
    order->addWidget(label(page, "Context delimiter:", ContextDelimitor));
    order->addWidget(ContextDelimitor);
    order->addStretch(1);
    for (QToolButton* b : {ReportBTN, PrintKwicBtn, SaveKWICBtn}) order->addWidget(b);
    v->addLayout(order);

    Splitter2 = named(new QSplitter(Qt::Vertical, page), "Splitter2");
    Panel6 = named(new QFrame(Splitter2), "Panel6");
    auto* p6 = new QVBoxLayout(Panel6);
    p6->setContentsMargins(0, 0, 0, 0);
    KwicGrid = named(new platform::StringGrid(Panel6), "KwicGrid");
    setHeaders(KwicGrid, {"RECNO", "", "KEYWORD", ""});
    p6->addWidget(KwicGrid);
    KwicMemo = named(new QPlainTextEdit(Splitter2), "KwicMemo");
    KwicMemo->setReadOnly(true);
    Splitter2->addWidget(Panel6);
    Splitter2->addWidget(KwicMemo);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setSizes({300, 75});
    v->addWidget(Splitter2, 1);
    return page;
}

QWidget* MainWindow::buildPhrasePage()
{
    auto* page = named(new QWidget, "TabPhrases");
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    MinWords = spin(page, "MinWords", 2, 100, 2);
    MaxWords = spin(page, "MaxWords", 2, 100, 6);
    MinFreqPhrase = spin(page, "MinFreqPhrase", 2, 9999, 2);
    SortPhraseBy = choiceDropDown<app::PhraseOrder>(page, "SortPhraseBy",
                                                    {{"Phrases", app::PhraseOrder::Phrase},
                                                     {"Frequency", app::PhraseOrder::Frequency},
                                                     {"Case occurrence", app::PhraseOrder::Cases},
                                                     {"Phrase length", app::PhraseOrder::Length}});
    RemoveEndWithStop = checkBox(page, "RemoveEndWithStop", "Remove phrases ending with excluded words", true);
    RemoveInCat = checkBox(page, "RemoveInCat", "Remove phrase in categorization dictionary");
    FindPhrasesBtn = tool(page, "FindPhrasesBtn", "  &Go", "Search text for phrases");
    FindPhrasesBtn->setAutoRaise(false);
    AddPhraseToListBtn = tool(page, "AddPhraseToListBtn", "List", "Add to / remove from a list");
    SavePhrasesBtn = tool(page, "SavePhrasesBtn", "Save", "Save phrases", QStyle::SP_DialogSaveButton);
    PrintPhrasesBtn = tool(page, "PrintPhrasesBtn", "Print", "Print phrases", QStyle::SP_FileDialogDetailedView);
    PrintPhrasesBtn->setIcon(printIcon());
    bar->addWidget(label(page, "Min words:", MinWords));
    bar->addWidget(MinWords);
    bar->addWidget(label(page, "Max words:", MaxWords));
    bar->addWidget(MaxWords);
    bar->addWidget(label(page, "Min frequency:", MinFreqPhrase));
    bar->addWidget(MinFreqPhrase);
    bar->addWidget(label(page, "&Sort by:", SortPhraseBy));
    bar->addWidget(SortPhraseBy);
    bar->addWidget(FindPhrasesBtn);
    bar->addStretch(1);
    for (QToolButton* b : {AddPhraseToListBtn, SavePhrasesBtn, PrintPhrasesBtn}) bar->addWidget(b);
    v->addLayout(bar);
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(RemoveEndWithStop);
    boxes->addWidget(RemoveInCat);
    boxes->addStretch(1);
    v->addLayout(boxes);
    PhraseGrid = named(new platform::StringGrid(page), "PhraseGrid");
    setHeaders(PhraseGrid, {"", "FREQUENCY", "NB CASES", "% CASES", "LENGTH"});
    v->addWidget(PhraseGrid, 1);
    return page;
}

QWidget* MainWindow::buildBottomBar()
{
    Panel2 = named(new QFrame, "Panel2");
    auto* h = new QHBoxLayout(Panel2);
    h->setContentsMargins(0, 2, 0, 0);

    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    Info = named(new QLabel(Panel2), "Info");
    Info->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    Info->setFont(mono);
    Info->setMinimumWidth(120);
    Info->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Panel1 = named(new QLabel(Panel2), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* meter = new QHBoxLayout(Panel1);
    meter->setContentsMargins(1, 1, 1, 1);
    Gauge1 = named(new QProgressBar(Panel1), "Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setTextVisible(false);
    Gauge1->hide();
    meter->addWidget(Gauge1);
    left->addWidget(Info);
    left->addWidget(Panel1);
    h->addLayout(left, 1);

    CommandStack = named(new QStackedWidget(Panel2), "CommandStack");
    Panel5 = named(new QFrame(CommandStack), "Panel5");
    auto* buttons = new QGridLayout(Panel5);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(3);
    BitBtn2 = button(Panel5, "BitBtn2", "&Close", "Select output and return to Numeris");
    Recount = button(Panel5, "Recount", "Recount", "Count words again and refresh table");
    Recount->setEnabled(false);
    SaveBtn = button(Panel5, "SaveBtn", "Export", "Export or append to data file");
    SaveBtn->setEnabled(false);
    BitBtn3 = button(Panel5, "BitBtn3", "Cancel", "Cancel operation and return to Numeris");
    BitBtn4 = button(Panel5, "BitBtn4", "Help", "Display help file");
    EditBtn = button(Panel5, "EditBtn", "Edit", "View or edit text field");
    FilterButton = button(Panel5, "FilterButton", "Filter", "Select cases");
    buttons->addWidget(BitBtn2, 0, 0);
    buttons->addWidget(Recount, 0, 1);
    buttons->addWidget(SaveBtn, 0, 2);
    buttons->addWidget(EditBtn, 0, 3);
    buttons->addWidget(BitBtn3, 1, 0);
    buttons->addWidget(BitBtn4, 1, 1);
    buttons->addWidget(FilterButton, 1, 2);

    auto* stopPlace = new QWidget(CommandStack);
    auto* sp = new QHBoxLayout(stopPlace);
    sp->setContentsMargins(0, 0, 0, 0);
    StopButton = button(stopPlace, "StopButton", "Stop", "Stop");
    StopButton->hide();
    sp->addStretch(1);
    sp->addWidget(StopButton);
    sp->addStretch(1);
    CommandStack->addWidget(Panel5);
    CommandStack->addWidget(stopPlace);
    h->addWidget(CommandStack);
    return Panel2;
}
