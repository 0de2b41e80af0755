// The dendrogram window built: its pages and their controls, named.
#include "app/cluster/DendrogramWindow.h"

#include "analysis/DendrogramReport.h"
#include "app/cluster/DendrogramModels.h"
#include "app/common/ComboChoice.h"
#include "app/common/PrintSave.h"
#include "foundation/NumberFormat.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "session/Choices.h"
#include "widgets/PasteGuard.h"
#include "widgets/PictureControl.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

using namespace session;
using namespace widgets;

namespace app {

namespace {

// Converts an engine string to a QString, reading it as UTF-8.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs a function on chosen events of a watched object.
class EventHook : public QObject {
public:
    // Parented to the watched object, so the hook is deleted along with it.
    EventHook(QObject* watched, std::function<bool(QEvent*)> handler) : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    // A true result consumes the event, so the watched object never receives it; false lets it
    // pass on.
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    std::function<bool(QEvent*)> handler_;
};

// A widget painted by a function.
class PaintBox : public QWidget {
public:
    // When no function is set, the box paints nothing.
    std::function<void(QPainter&)> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (onPaint) onPaint(painter);
    }
};

// A button that Enter in another control does not press.
QPushButton* button(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    // A QDialog makes its push buttons auto-default, so Enter in a spin box or line edit would
    // click one; turning that off keeps Enter from pressing this button.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- construction -------------------------------------------------------------

DendrogramWindow::DendrogramWindow(DendrogramHost& host, engine::RunControl& control, QWidget* parent)
    : QDialog(parent), host_(host), control_(control), coocModel_(std::make_unique<QStandardItemModel>()),
      statistics_(std::make_unique<ClusterStatisticsModel>())
{
    setWindowTitle(QStringLiteral("Dendrogram & Concept maps"));
    setModal(false);
    resize(797, 603);
    // The width is the pages' own (their controls side by side); the height
    // leaves the maps and the tree room to read.
    setMinimumHeight(400);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    pageTabs = new QTabWidget(this);
    layout->addWidget(pageTabs, 1);
    // The order of these titles must match the page index constants used below, because each page
    // is fetched by its index. An "&" gives its tab an Alt shortcut.
    const char* pages[] = {"Options", "&Dendrogram", "&2D Map", "&3D Map", "Proximity", "Statistics"};
    for (const char* title : pages) pageTabs->addTab(new QWidget(pageTabs), QString::fromUtf8(title));
    buildOptionsPage(pageTabs->widget(OptionsPage));
    buildDendrogramPage(pageTabs->widget(DendrogramPage));
    // The 2D page reports validity through state_.MapValid and the 3D page through map3DValid_, so
    // each map keeps its own flag.
    map2D_ =
        new ConceptMapPage(MapDimension::TwoD, pageTabs->widget(Map2DPage), state_.MapValid, *this, control_, *this);
    map3D_ = new ConceptMapPage(MapDimension::ThreeD, pageTabs->widget(Map3DPage), map3DValid_, *this, control_, *this);
    buildProximityPage(pageTabs->widget(ProximityPage));
    buildStatisticsPage(pageTabs->widget(StatisticsPage));
    pageTabs->widget(Map2DPage)->setObjectName(QStringLiteral("Map2DPage"));
    pageTabs->widget(Map3DPage)->setObjectName(QStringLiteral("Map3DPage"));

    auto* status = new QHBoxLayout;
    InfoPanel = new QLabel(this);
    meter = new QProgressBar(this);
    // The range 0 to 100 makes the meter's values percentages.
    meter->setRange(0, 100);
    meter->setMaximumWidth(200);
    meter->hide();
    // Both buttons are captioned RSQ. Each map page gets one as its step button, and both start
    // hidden.
    RsqBtn = button("RSQ", this);
    RSQ = button("RSQ", this);
    RsqBtn->hide();
    RSQ->hide();
    status->addWidget(InfoPanel, 1);
    status->addWidget(RsqBtn);
    status->addWidget(RSQ);
    status->addWidget(meter);
    map2D_->setStepButton(RsqBtn);
    map3D_->setStepButton(RSQ);
    layout->addLayout(status);

    connect(pageTabs, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
    // The meter callback tells the engine whether this window is active. The destructor clears it
    // so the engine never calls into a destroyed window.
    control_.setClusterMeter(this, [this] { return isActiveWindow(); });
    setChartOptions({});
    // This must come after every page and the status row are built, since it names each control
    // through its member pointer.
    nameControls();

    // FormCreate
    ToleranceValueChange();
    // Entries are selected by the choice they carry, not by position, so this survives reordering.
    // When no entry carries the choice, the list stays as it was.
    setCurrentChoice(*Leaves, TreeScale::AgglomerationOrder);
    setCurrentChoice(*Coefficient, analysis::Jaccard);
    setCurrentChoice(*MatrixType, ClusterStatisticsModel::Matrices::Both);
    // Tab 0 is the proximity plot. The table's print button stays hidden until tab 1 is chosen.
    proximityViews->setCurrentIndex(0);
    ClusterWordClick();
    followOccurrence();
    SetOptions();
}

// The help and the tests know the controls by their names.
void DendrogramWindow::nameControls()
{
    // Each entry's name is the member's own name. Every pointer listed must already hold its
    // control.
    const std::pair<QWidget*, const char*> controls[] = {
        {pageTabs, "pageTabs"},
        {ClusterWord, "ClusterWord"},
        {ClusterRecords, "ClusterRecords"},
        {WordClusterPanel, "WordClusterPanel"},
        {RecordClusterPanel, "RecordClusterPanel"},
        {OccIndicator, "OccIndicator"},
        {WindowWord, "WindowWord"},
        {WindowWordLabel, "WindowWordLabel"},
        {Coefficient, "Coefficient"},
        {VarList, "VarList"},
        {WidthDendrogram, "WidthDendrogram"},
        {Animation, "Animation"},
        {OptRSQ, "OptRSQ"},
        {ToleranceValue, "ToleranceValue"},
        {ToleranceV, "ToleranceV"},
        {MaxIterations, "MaxIterations"},
        {Classic, "Classic"},
        {RandomLocation, "RandomLocation"},
        {SeedLabel, "SeedLabel"},
        {RandomSeed, "RandomSeed"},
        {SeedHistory, "SeedHistory"},
        {NewAlgorithm, "NewAlgorithm"},
        {treeClusterCount, "treeClusterCount"},
        {Leaves, "Leaves"},
        {FontSize, "FontSize"},
        {DZoomIn, "DZoomIn"},
        {DZoomOut, "DZoomOut"},
        {saveClustersButton, "saveClustersButton"},
        {saveTreeImageButton, "saveTreeImageButton"},
        {PrintDendo, "PrintDendo"},
        {treePanel, "treePanel"},
        {WTree, "WTree"},
        {TreeScroll, "TreeScroll"},
        {TheWordList, "TheWordList"},
        {proximityViews, "proximityViews"},
        {CoocScale, "CoocScale"},
        {ScaleMult, "ScaleMult"},
        {CoocMemo, "CoocMemo"},
        {CoocGrid, "CoocGrid"},
        {SaveBtn, "SaveBtn"},
        {PrintBtn, "PrintBtn"},
        {MatrixType, "MatrixType"},
        {MatrixTypeLabel, "MatrixTypeLabel"},
        {CGrid, "CGrid"},
        {InfoPanel, "InfoPanel"},
        {meter, "meter"},
        {RsqBtn, "RsqBtn"},
        {RSQ, "RSQ"},
    };
    for (const auto& [control, name] : controls) control->setObjectName(QString::fromLatin1(name));
}

DendrogramWindow::~DendrogramWindow()
{
    // Unbinding first means the settings object keeps no pointer to this window once it is gone.
    if (boundSettings_) boundSettings_->unbind(this);
    control_.setClusterMeter(nullptr);
}

void DendrogramWindow::bindOptions(engine::Settings& settings)
{
    // A window stays bound to one settings object at a time: the previous binding is dropped
    // before the new one is made, even when both are the same object.
    if (boundSettings_) boundSettings_->unbind(this);
    boundSettings_ = &settings;
    settings.bind(this);
}

void DendrogramWindow::buildOptionsPage(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);

    auto* ChooseIndex = new QGroupBox(QStringLiteral("Clustering"), page);
    auto* clustering = new QVBoxLayout(ChooseIndex);
    ClusterWord = new QRadioButton(QStringLiteral("Keywords/Categories"), ChooseIndex);
    ClusterRecords = new QRadioButton(QStringLiteral("Cases/Documents"), ChooseIndex);
    // The two radio buttons share a parent, so Qt keeps them exclusive and one of them is always
    // checked.
    ClusterWord->setChecked(true);
    clustering->addWidget(ClusterWord);
    clustering->addWidget(ClusterRecords);

    WordClusterPanel = new QWidget(ChooseIndex);
    auto* words = new QFormLayout(WordClusterPanel);
    OccIndicator = new QComboBox(WordClusterPanel);
    // Entry i stands for ByCase + i (the third name means ByCase + 2), so the names must come in
    // the same order as the enumeration.
    int occurrence = analysis::ByCase;
    for (const std::string& name : occurrenceNames())
        addChoice(*OccIndicator, q(name), static_cast<analysis::OccurrenceChoice>(occurrence++));
    words->addRow(QStringLiteral("Occurrence:"), OccIndicator);
    WindowWord = new QSpinBox(WordClusterPanel);
    WindowWord->setRange(2, 50);
    WindowWord->setValue(5);
    WindowWordLabel = new QLabel(QStringLiteral("Number of words:"), WordClusterPanel);
    words->addRow(WindowWordLabel, WindowWord);
    Coefficient = new QComboBox(WordClusterPanel);
    // The same numbering as above: entry i stands for Jaccard + i.
    int coefficient = analysis::Jaccard;
    for (const std::string& name : analysis::coefficientNames())
        addChoice(*Coefficient, q(name), static_cast<analysis::CoefficientChoice>(coefficient++));
    words->addRow(QStringLiteral("Index:"), Coefficient);
    clustering->addWidget(WordClusterPanel);

    RecordClusterPanel = new QWidget(ChooseIndex);
    auto* records = new QFormLayout(RecordClusterPanel);
    VarList = new QComboBox(RecordClusterPanel);
    VarList->addItem(QStringLiteral("<none>"));
    records->addRow(QStringLiteral("Case label:"), VarList);
    clustering->addWidget(RecordClusterPanel);

    WidthDendrogram = new QSpinBox(ChooseIndex);
    WidthDendrogram->setRange(40, 250);
    WidthDendrogram->setValue(70);
    // Although hidden, the box still holds 70 within 40 to 250, and any change still reaches
    // WidthDendrogramChange.
    WidthDendrogram->hide(); // "Width of tree:" (the report's tree)
    clustering->addStretch(1);
    layout->addWidget(ChooseIndex, 1);

    auto* mds = new QGroupBox(QStringLiteral("Multidimensional scaling options"), page);
    auto* form = new QFormLayout(mds);
    Animation = new QCheckBox(QStringLiteral("Real time animation"), mds);
    form->addRow(Animation);
    OptRSQ = new QCheckBox(QStringLiteral("RSQ optimization"), mds);
    OptRSQ->hide();
    ToleranceValue = new QSpinBox(mds);
    // The tolerance exponent runs from 2 to 9, starting at 6. ToleranceV beside it is read-only,
    // so the user edits only the spin box.
    ToleranceValue->setRange(2, 9);
    ToleranceValue->setValue(6);
    ToleranceV = new QLineEdit(mds);
    ToleranceV->setReadOnly(true);
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(ToleranceValue);
    tolerance->addWidget(ToleranceV);
    form->addRow(QStringLiteral("Tolerance:"), tolerance);
    MaxIterations = new QSpinBox(mds);
    // The maximum runs from 0 to 10000 in steps of 50, starting at 500.
    MaxIterations->setRange(0, 10000);
    MaxIterations->setSingleStep(50);
    MaxIterations->setValue(500);
    form->addRow(QStringLiteral("Maximum Iterations:"), MaxIterations);
    Classic = new QRadioButton(QStringLiteral("Classical scaling"), mds);
    RandomLocation = new QRadioButton(QStringLiteral("Randomized location"), mds);
    RandomLocation->setChecked(true);
    form->addRow(new QLabel(QStringLiteral("Initial configuration:"), mds));
    form->addRow(Classic);
    form->addRow(RandomLocation);
    SeedLabel = new QLabel(QStringLiteral("Seed:"), mds);
    RandomSeed = new QSpinBox(mds);
    // The lowest value stands for an empty box: a seed from the clock.
    RandomSeed->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // A spin box shows its special text at its minimum, which makes the lowest value appear blank.
    RandomSeed->setSpecialValueText(QStringLiteral(" "));
    RandomSeed->setValue(std::numeric_limits<int>::min());
    form->addRow(SeedLabel, RandomSeed);
    SeedHistory = new QListWidget(mds);
    SeedHistory->setSortingEnabled(true);
    form->addRow(SeedHistory);
    NewAlgorithm = new QCheckBox(QStringLiteral("Isotonic regression"), mds);
    NewAlgorithm->hide();
    auto* close = button("Close", mds);
    close->setToolTip(QStringLiteral("Close"));
    form->addRow(close);
    layout->addWidget(mds, 1);

    // Because the buttons are exclusive, every switch between words and records toggles
    // ClusterWord and runs the handler once.
    connect(ClusterWord, &QRadioButton::toggled, this, [this] { ClusterWordClick(); });
    connect(OccIndicator, &QComboBox::currentIndexChanged, this, [this] { OccIndicatorChange(); });
    connect(WindowWord, &QSpinBox::valueChanged, this, [this] { WindowWordChange(); });
    connect(Coefficient, &QComboBox::currentIndexChanged, this, [this] { CoefficientChange(); });
    connect(VarList, &QComboBox::currentIndexChanged, this, [this] { VarListChange(); });
    connect(WidthDendrogram, &QSpinBox::valueChanged, this, [this] { WidthDendrogramChange(); });
    connect(ToleranceValue, &QSpinBox::valueChanged, this, [this] { ToleranceValueChange(); });
    // The two buttons are exclusive, so any switch between them toggles Classic. This one
    // connection covers both.
    connect(Classic, &QRadioButton::toggled, this, [this] { SetOptions(); });
    connect(Animation, &QCheckBox::toggled, this, [this] { SetOptions(); });
    connect(SeedHistory, &QListWidget::itemDoubleClicked, this, [this] { SeedHistoryDblClick(); });
    connect(close, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void DendrogramWindow::buildDendrogramPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    treeClusterCount = new QSpinBox(page);
    // The cluster count runs from 1 to 100, starting at 3. A change repaints the tree through
    // PaintDendrogram(true).
    treeClusterCount->setRange(1, 100);
    treeClusterCount->setValue(3);
    bar->addWidget(new QLabel(QStringLiteral("Nb clusters:"), page));
    bar->addWidget(treeClusterCount);
    Leaves = new QComboBox(page);
    // Each entry carries its TreeScale, which the constructor later uses to pick
    // AgglomerationOrder.
    for (const auto& [caption, scale] : kTreeScales) addChoice(*Leaves, QString::fromUtf8(caption), scale);
    bar->addWidget(new QLabel(QStringLiteral("Display:"), page));
    bar->addWidget(Leaves);
    FontSize = new QSpinBox(page);
    FontSize->setRange(4, 30);
    FontSize->setValue(9);
    FontSize->hide(); // "Font size:", changed by the zoom buttons
    DZoomIn = new QToolButton(page);
    DZoomIn->setText(QStringLiteral("+"));
    DZoomIn->setToolTip(QStringLiteral("Zoom In"));
    DZoomOut = new QToolButton(page);
    DZoomOut->setText(QStringLiteral("-"));
    DZoomOut->setToolTip(QStringLiteral("Zoom Reset"));
    bar->addWidget(DZoomIn);
    bar->addWidget(DZoomOut);
    bar->addStretch(1);
    layout->addLayout(bar);

    treePanel = new QWidget(page);
    auto* panel = new QHBoxLayout(treePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    WTree = new PictureControl(treePanel);
    WTree->SetScrollBar(false); // the tree scrolls by TreeScroll, painting what is seen
    TreeScroll = new QScrollBar(Qt::Vertical, treePanel);
    TreeScroll->hide();
    panel->addWidget(WTree, 1);
    panel->addWidget(TreeScroll);
    layout->addWidget(treePanel, 1);

    auto* buttons = new QHBoxLayout;
    saveClustersButton = button("Save cluster as dictionary", page);
    saveTreeImageButton = button("Save cluster image", page);
    PrintDendo = button("Print dendrogram", page);
    auto* OKBtn = button("Close dialog", page);
    for (QPushButton* b : {saveClustersButton, saveTreeImageButton, PrintDendo}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);

    connect(treeClusterCount, &QSpinBox::valueChanged, this, [this] { PaintDendrogram(true); });
    connect(Leaves, &QComboBox::currentIndexChanged, this, [this] { redrawDendrogram(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { FontSizeChange(); });
    // The spin box clamps to 4 to 30. At either end a click leaves the value unchanged, so
    // FontSizeChange does not run.
    connect(DZoomIn, &QToolButton::clicked, this, [this] { FontSize->setValue(FontSize->value() + 1); });
    connect(DZoomOut, &QToolButton::clicked, this, [this] { FontSize->setValue(FontSize->value() - 1); });
    connect(saveClustersButton, &QPushButton::clicked, this, [this] { saveClustersAsDictionary(); });
    connect(saveTreeImageButton, &QPushButton::clicked, this, [this] { saveTreeImage(); });
    connect(PrintDendo, &QPushButton::clicked, this, [this] { PrintDendoClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(TreeScroll, &QScrollBar::valueChanged, this, [this] { showTreeSlice(); });
    // Resizes redraw the tree only once a layout exists, and the event still goes on to the
    // viewport. While the scroll bar is shown, wheel turns go to it and are consumed, so the view
    // and the bar cannot scroll separately.
    new EventHook(WTree->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::Resize && layout_) redrawDendrogram();
        if (event->type() == QEvent::Wheel && TreeScroll->isVisible()) {
            QApplication::sendEvent(TreeScroll, event);
            return true;
        }
        return false;
    });
}

void DendrogramWindow::buildProximityPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    TheWordList = new QComboBox(page);
    // The popup shows up to 40 keywords before it scrolls, and the box is wide enough for 30
    // characters.
    TheWordList->setMaxVisibleItems(40);
    TheWordList->setMinimumContentsLength(30);
    top->addWidget(new QLabel(QStringLiteral("Keyword:"), page));
    top->addWidget(TheWordList, 1);
    layout->addLayout(top);

    proximityViews = new QTabWidget(page);
    auto* plot = new QWidget(proximityViews);
    auto* plotLayout = new QVBoxLayout(plot);
    auto* scaleRow = new QHBoxLayout;
    auto* scale = new PaintBox;
    scale->setParent(plot);
    // The scale strip is at least two lines of the window font tall.
    scale->setMinimumHeight(QFontMetrics(font()).height() * 2);
    scale->onPaint = [this](QPainter& painter) { drawScale(painter); };
    CoocScale = scale;
    ScaleMult = new QSpinBox(plot);
    // The multiplier runs from 60 to 300 in steps of 5, starting at 120. Each change rebuilds the
    // plot through TheWordListChange.
    ScaleMult->setRange(60, 300);
    ScaleMult->setSingleStep(5);
    ScaleMult->setValue(120);
    scaleRow->addWidget(CoocScale, 1);
    scaleRow->addWidget(ScaleMult);
    plotLayout->addLayout(scaleRow);
    CoocMemo = new PlainTextEdit(plot);
    CoocMemo->setReadOnly(true);
    // No wrapping and a fixed-width font keep the plot's columns aligned. Wide lines scroll
    // sideways instead of wrapping.
    CoocMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    CoocMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    plotLayout->addWidget(CoocMemo, 1);
    proximityViews->addTab(plot, QStringLiteral("Proximity Plot"));
    CoocGrid = new QTableView(proximityViews);
    CoocGrid->setModel(coocModel_.get());
    CoocGrid->setSortingEnabled(true);
    CoocGrid->verticalHeader()->hide();
    // Clicking a column header sorts the table by each item's Qt::UserRole data, not by its
    // displayed text.
    coocModel_->setSortRole(Qt::UserRole);
    proximityViews->addTab(CoocGrid, QStringLiteral("Table"));
    layout->addWidget(proximityViews, 1);

    auto* bar = new QHBoxLayout;
    SaveBtn = button("Save co-occurrence table", page);
    PrintBtn = button("Print co-occurrence table", page);
    auto* BitBtn11 = button("Close dialog", page);
    bar->addWidget(SaveBtn);
    bar->addWidget(PrintBtn);
    bar->addStretch(1);
    bar->addWidget(BitBtn11);
    layout->addLayout(bar);
    // The print button applies only to the table tab, and the handler below shows it only while
    // tab 1 is current.
    PrintBtn->hide();

    connect(TheWordList, &QComboBox::currentIndexChanged, this, [this] { TheWordListChange(); });
    connect(ScaleMult, &QSpinBox::valueChanged, this, [this] { TheWordListChange(); });
    connect(proximityViews, &QTabWidget::currentChanged, this, [this](int tab) { PrintBtn->setVisible(tab == 1); });
    // The scale is repainted on every horizontal scroll, so drawScale can follow the scrolled
    // text.
    connect(CoocMemo->horizontalScrollBar(), &QScrollBar::valueChanged, CoocScale, qOverload<>(&QWidget::update));
    // The keyword is taken from column 0 of the clicked row, but only a double-click in column 0
    // changes the keyword. A keyword missing from the list leaves the choice as it was.
    connect(CoocGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int at = TheWordList->findText(index.sibling(index.row(), 0).data().toString());
        if (index.column() == 0 && at >= 0) TheWordList->setCurrentIndex(at);
    });
    // The trimmed text of the line under the cursor is matched exactly against the keyword list.
    // Every double-click is consumed, so the read-only text never selects a word.
    new EventHook(CoocMemo->viewport(), [this](QEvent* event) {
        if (event->type() != QEvent::MouseButtonDblClick) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int at =
            TheWordList->findText(CoocMemo->cursorForPosition(mouse->position().toPoint()).block().text().trimmed());
        if (at >= 0) TheWordList->setCurrentIndex(at);
        return true;
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { PrintBtnClick(); });
    connect(BitBtn11, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void DendrogramWindow::buildStatisticsPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    MatrixType = new QComboBox(page);
    // Each entry carries its Matrices value, which lets the constructor select Both by choice.
    addChoices<ClusterStatisticsModel::Matrices>(*MatrixType,
                                                 {{"Cooccurrence", ClusterStatisticsModel::Matrices::Cooccurrence},
                                                  {"Similarity", ClusterStatisticsModel::Matrices::Similarity},
                                                  {"Both", ClusterStatisticsModel::Matrices::Both}});
    MatrixTypeLabel = new QLabel(QStringLiteral("Matrix:"), page);
    top->addWidget(MatrixTypeLabel);
    top->addWidget(MatrixType);
    top->addStretch(1);
    layout->addLayout(top);
    CGrid = new QTableView(page);
    CGrid->setModel(statistics_.get());
    CGrid->verticalHeader()->hide();
    CGrid->horizontalHeader()->hide();
    // Cells default to 70 pixels wide, and rows to the font height plus 4. Column 0 gets 200
    // pixels.
    CGrid->horizontalHeader()->setDefaultSectionSize(70);
    CGrid->verticalHeader()->setDefaultSectionSize(CGrid->fontMetrics().height() + 4);
    CGrid->setWordWrap(false);
    CGrid->setColumnWidth(0, 200);
    layout->addWidget(CGrid, 1);
    auto* bar = new QHBoxLayout;
    auto* saveStatisticsButton = button("Save statistics to disk", page);
    auto* printStatisticsButton = button("Print statistics", page);
    auto* closeStatisticsButton = button("Close dialog", page);
    bar->addWidget(saveStatisticsButton);
    bar->addWidget(printStatisticsButton);
    bar->addStretch(1);
    bar->addWidget(closeStatisticsButton);
    layout->addLayout(bar);

    connect(MatrixType, &QComboBox::currentIndexChanged, this, [this] { MatrixTypeChange(); });
    connect(saveStatisticsButton, &QPushButton::clicked, this, [this] { saveStatistics(); });
    connect(printStatisticsButton, &QPushButton::clicked, this, [this] { printStatistics(); });
    connect(closeStatisticsButton, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

} // namespace app
