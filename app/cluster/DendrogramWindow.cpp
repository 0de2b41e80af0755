#include "app/cluster/DendrogramWindow.h"
#include "widgets/PasteGuard.h"

#include "app/charts/ChartOptionsDialog.h"
#include "session/Choices.h"
#include "app/common/ComboChoice.h"

#include "analysis/DendrogramReport.h"
#include "app/cluster/DendrogramModels.h"
#include "app/common/PrintSave.h"
#include "foundation/NumberFormat.h"
#include "widgets/PictureControl.h"
#include "widgets/ChartPoints3D.h"
#include "widgets/ChartPrint.h"
#include "widgets/ChartScatter2D.h"
#include "foundation/WordList.h"
#include "foundation/OutlineModel.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QElapsedTimer>
#include <QMenu>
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

namespace app {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

// The title of a map's series: the items it shows.
QString mapSeriesTitle(bool cases)
{
    return cases ? QStringLiteral("Cases") : QStringLiteral("Keywords");
}

// The smallest map whose labels still stand apart.
constexpr QSize MapMinimumSize(320, 240);

// Runs a function on chosen events of a watched object.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> handler)
        : QObject(watched), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return handler_(event); }

private:
    std::function<bool(QEvent*)> handler_;
};

// A widget painted by a function.
class PaintBox : public QWidget {
public:
    std::function<void(QPainter&)> onPaint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (onPaint)
            onPaint(painter);
    }
};

// The hourglass while it lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// A button that Enter in another control does not press.
QPushButton* button(const char* text, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setAutoDefault(false);
    return b;
}

// 10^-v as a fixed number without trailing zeros.
std::string toleranceText(int v)
{
    std::string text = analysis::formatFixed(std::pow(10.0, -v), 9);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

void setBlocked(QSpinBox* spin, int value)
{
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

} // namespace

std::string DendrogramHost::caseLabel(std::int64_t record, const std::string& /*field*/) const
{
    return "#" + std::to_string(record);
}

void DendrogramHost::saveTable(const std::string& title, const QAbstractItemModel& grid)
{
    const auto chosen = platform::prompter().saveFile(title, "", "Text files (*.TXT *.TAB);;All files (*)");
    if (!chosen)
        return;
    std::string text;
    const auto row = [&](const std::function<QString(int)>& cell) {
        for (int c = 0; c < grid.columnCount(); ++c)
            text += (c > 0 ? "\t" : "") + s(cell(c));
        text += "\r\n";
    };
    row([&](int c) { return grid.headerData(c, Qt::Horizontal).toString(); });
    for (int r = 0; r < grid.rowCount(); ++r)
        row([&](int c) { return grid.index(r, c).data().toString(); });
    const auto result = platform::files::writeFileAtomic(*chosen, text);
    if (!result.ok)
        platform::prompter().error(result.error);
}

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
    const char* pages[] = {"Options", "&Dendrogram", "&2D Map", "&3D Map", "Proximity", "Statistics"};
    for (const char* title : pages)
        pageTabs->addTab(new QWidget(pageTabs), QString::fromUtf8(title));
    buildOptionsPage(pageTabs->widget(OptionsPage));
    buildDendrogramPage(pageTabs->widget(DendrogramPage));
    buildMapPage(pageTabs->widget(Map2DPage), false);
    buildMapPage(pageTabs->widget(Map3DPage), true);
    buildProximityPage(pageTabs->widget(ProximityPage));
    buildStatisticsPage(pageTabs->widget(StatisticsPage));
    pageTabs->widget(Map2DPage)->setObjectName(QStringLiteral("Map2DPage"));
    pageTabs->widget(Map3DPage)->setObjectName(QStringLiteral("Map3DPage"));

    auto* status = new QHBoxLayout;
    InfoPanel = new QLabel(this);
    meter = new QProgressBar(this);
    meter->setRange(0, 100);
    meter->setMaximumWidth(200);
    meter->hide();
    RsqBtn = button("RSQ", this);
    RSQ = button("RSQ", this);
    RsqBtn->hide();
    RSQ->hide();
    status->addWidget(InfoPanel, 1);
    status->addWidget(RsqBtn);
    status->addWidget(RSQ);
    status->addWidget(meter);
    connect(RsqBtn, &QPushButton::clicked, this, [this] { RsqBtnClick(); });
    connect(RSQ, &QPushButton::clicked, this, [this] { RSQClick(); });
    layout->addLayout(status);

    connect(pageTabs, &QTabWidget::currentChanged, this, [this](int page) { pageChanged(page); });
    control_.setClusterMeter(this, [this] { return isActiveWindow(); });
    setChartOptions({});

    // FormCreate
    ToleranceValueChange();
    setCurrentChoice(*Leaves, TreeScale::AgglomerationOrder);
    setCurrentChoice(*Coefficient, analysis::Jaccard);
    setCurrentChoice(*MatrixType, ClusterStatisticsModel::Matrices::Both);
    proximityViews->setCurrentIndex(0);
    ClusterWordClick();
    followOccurrence();
    SetOptions();
}

DendrogramWindow::~DendrogramWindow()
{
    if (boundSettings_) boundSettings_->unbind(this);
    control_.setClusterMeter(nullptr);
}

void DendrogramWindow::bindOptions(engine::Settings& settings)
{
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
    ClusterWord->setChecked(true);
    clustering->addWidget(ClusterWord);
    clustering->addWidget(ClusterRecords);

    WordClusterPanel = new QWidget(ChooseIndex);
    auto* words = new QFormLayout(WordClusterPanel);
    OccIndicator = new QComboBox(WordClusterPanel);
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
    ToleranceValue->setRange(2, 9);
    ToleranceValue->setValue(6);
    ToleranceV = new QLineEdit(mds);
    ToleranceV->setReadOnly(true);
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(ToleranceValue);
    tolerance->addWidget(ToleranceV);
    form->addRow(QStringLiteral("Tolerance:"), tolerance);
    MaxIterations = new QSpinBox(mds);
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

    connect(ClusterWord, &QRadioButton::toggled, this, [this] { ClusterWordClick(); });
    connect(OccIndicator, &QComboBox::currentIndexChanged, this, [this] { OccIndicatorChange(); });
    connect(WindowWord, &QSpinBox::valueChanged, this, [this] { WindowWordChange(); });
    connect(Coefficient, &QComboBox::currentIndexChanged, this, [this] { CoefficientChange(); });
    connect(VarList, &QComboBox::currentIndexChanged, this, [this] { VarListChange(); });
    connect(WidthDendrogram, &QSpinBox::valueChanged, this, [this] { WidthDendrogramChange(); });
    connect(ToleranceValue, &QSpinBox::valueChanged, this, [this] { ToleranceValueChange(); });
    connect(Classic, &QRadioButton::toggled, this, [this] { SetOptions(); });
    connect(Animation, &QCheckBox::toggled, this, [this] { SetOptions(); });
    connect(SeedHistory, &QListWidget::itemDoubleClicked, this, [this] { SeedHistoryDblClick(); });
    connect(close, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void DendrogramWindow::buildDendrogramPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    NbCluster3 = new QSpinBox(page);
    NbCluster3->setRange(1, 100);
    NbCluster3->setValue(3);
    bar->addWidget(new QLabel(QStringLiteral("Nb clusters:"), page));
    bar->addWidget(NbCluster3);
    Leaves = new QComboBox(page);
    for (const auto& [caption, scale] : kTreeScales)
        addChoice(*Leaves, QString::fromUtf8(caption), scale);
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
    for (QPushButton* b : {saveClustersButton, saveTreeImageButton, PrintDendo})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    layout->addLayout(buttons);

    connect(NbCluster3, &QSpinBox::valueChanged, this, [this] { PaintDendrogram(true); });
    connect(Leaves, &QComboBox::currentIndexChanged, this, [this] { redrawDendrogram(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { FontSizeChange(); });
    connect(DZoomIn, &QToolButton::clicked, this, [this] { FontSize->setValue(FontSize->value() + 1); });
    connect(DZoomOut, &QToolButton::clicked, this, [this] { FontSize->setValue(FontSize->value() - 1); });
    connect(saveClustersButton, &QPushButton::clicked, this, [this] { saveClustersAsDictionary(); });
    connect(saveTreeImageButton, &QPushButton::clicked, this, [this] { saveTreeImage(); });
    connect(PrintDendo, &QPushButton::clicked, this, [this] { PrintDendoClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(TreeScroll, &QScrollBar::valueChanged, this, [this] { showTreeSlice(); });
    new EventHook(WTree->viewport(), [this](QEvent* event) {
        if (event->type() == QEvent::Resize && layout_)
            redrawDendrogram();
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
    scale->setMinimumHeight(QFontMetrics(font()).height() * 2);
    scale->onPaint = [this](QPainter& painter) { drawScale(painter); };
    CoocScale = scale;
    ScaleMult = new QSpinBox(plot);
    ScaleMult->setRange(60, 300);
    ScaleMult->setSingleStep(5);
    ScaleMult->setValue(120);
    scaleRow->addWidget(CoocScale, 1);
    scaleRow->addWidget(ScaleMult);
    plotLayout->addLayout(scaleRow);
    CoocMemo = new PlainTextEdit(plot);
    CoocMemo->setReadOnly(true);
    CoocMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    CoocMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    plotLayout->addWidget(CoocMemo, 1);
    proximityViews->addTab(plot, QStringLiteral("Proximity Plot"));
    CoocGrid = new QTableView(proximityViews);
    CoocGrid->setModel(coocModel_.get());
    CoocGrid->setSortingEnabled(true);
    CoocGrid->verticalHeader()->hide();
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
    PrintBtn->hide();

    connect(TheWordList, &QComboBox::currentIndexChanged, this, [this] { TheWordListChange(); });
    connect(ScaleMult, &QSpinBox::valueChanged, this, [this] { TheWordListChange(); });
    connect(proximityViews, &QTabWidget::currentChanged, this, [this](int tab) { PrintBtn->setVisible(tab == 1); });
    connect(CoocMemo->horizontalScrollBar(), &QScrollBar::valueChanged, CoocScale, qOverload<>(&QWidget::update));
    connect(CoocGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int at = TheWordList->findText(index.sibling(index.row(), 0).data().toString());
        if (index.column() == 0 && at >= 0)
            TheWordList->setCurrentIndex(at);
    });
    new EventHook(CoocMemo->viewport(), [this](QEvent* event) {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int at = TheWordList->findText(
            CoocMemo->cursorForPosition(mouse->position().toPoint()).block().text().trimmed());
        if (at >= 0)
            TheWordList->setCurrentIndex(at);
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
    addChoices<ClusterStatisticsModel::Matrices>(*MatrixType, {{"Cooccurrence", ClusterStatisticsModel::Matrices::Cooccurrence},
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

// ---- form events ----------------------------------------------------------------

void DendrogramWindow::TreeButtonClick()
{
    if (isVisible()) {
        CloseWindow();
        close();
    }
    state_.ClusterCount = 0;
    SeedHistory->clear();
    control_.clearStop(); // a stop left over from an earlier run
    state_.ClusterValid = false;
    mapsStale();
    show();
}

void DendrogramWindow::FormActivate()
{
    const int keywords = host_.keywordList().Count();
    const auto* data = host_.caseData();
    const std::int64_t cases = data ? data->caseCount() : 0;
    const bool wordsOk = keywords >= 2 && keywords <= analysis::MaxClusterItems;
    const bool casesOk = cases >= 2 && cases <= analysis::MaxClusterItems;
    ClusterWord->setEnabled(wordsOk);
    if (!wordsOk)
        ClusterRecords->setChecked(true);
    ClusterRecords->setEnabled(casesOk);
    if (!casesOk)
        ClusterWord->setChecked(true);
    followOccurrence();
    fillCaseLabelFields();
}

void DendrogramWindow::fillCaseLabelFields()
{
    const QString chosen = VarList->currentText();
    QStringList items{QStringLiteral("<none>")};
    for (const std::string& field : host_.caseLabelFields())
        items.append(q(field));
    QStringList shown;
    for (int k = 0; k < VarList->count(); ++k)
        shown.append(VarList->itemText(k));
    if (items == shown)
        return;
    const QSignalBlocker block(VarList);
    VarList->clear();
    VarList->addItem(items.front()); // "<none>" carries no field
    for (qsizetype k = 1; k < items.size(); ++k)
        addName(*VarList, items[k]);
    VarList->setCurrentIndex(std::max(0, VarList->findText(chosen)));
}

void DendrogramWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
    pageTabs->setCurrentIndex(OptionsPage);
}

void DendrogramWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !control_.busy())
        FormActivate();
}

void DendrogramWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        control_.requestStop();
        return; // Esc stops a run; it does not close the window
    }
    QDialog::keyPressEvent(event);
}

void DendrogramWindow::OKBtnClick()
{
    if (computing()) {
        QApplication::beep();
        return;
    }
    close();
}

void DendrogramWindow::closeEvent(QCloseEvent* event)
{
    if (computing()) {
        QApplication::beep();
        event->ignore();
        return;
    }
    CloseWindow();
    QDialog::closeEvent(event);
}

void DendrogramWindow::CloseWindow()
{
    if (computing()) {
        QApplication::beep();
        return;
    }
    labels_.clear();
    merges_.clear();
    config2D_.reset();
    config3D_.reset();
    dissimilarity_ = analysis::Dissimilarities();
    mapsStale();
}

void DendrogramWindow::mapsStale()
{
    state_.MapValid = false;
    map3DValid_ = false;
}

// ---- options ------------------------------------------------------------------

void DendrogramWindow::ClusterWordClick()
{
    const bool words = ClusterWord->isChecked();
    RecordClusterPanel->setVisible(!words);
    WordClusterPanel->setVisible(words);
    MatrixType->setVisible(words);
    MatrixTypeLabel->setVisible(words);
    state_.ClusterValid = false;
    mapsStale();
}

void DendrogramWindow::followOccurrence()
{
    const bool window = occurrence() == analysis::WordWindow;
    WindowWord->setVisible(window);
    WindowWordLabel->setVisible(window);
}

void DendrogramWindow::OccIndicatorChange()
{
    followOccurrence();
    control_.markRecountNeeded(); // the count stores the units of co-occurrence
    state_.ClusterValid = false;
    mapsStale();
}

void DendrogramWindow::WindowWordChange()
{
    state_.ClusterValid = false;
    mapsStale();
}

void DendrogramWindow::CoefficientChange()
{
    state_.CoefficientCode = coefficient();
    state_.ClusterValid = false;
    mapsStale();
}

bool DendrogramWindow::similarityScale() const
{
    return currentChoice(*Leaves, TreeScale::AgglomerationOrder) == TreeScale::SimilarityIndex;
}

std::string DendrogramWindow::caseLabelField() const
{
    return s(currentName(*VarList));
}

void DendrogramWindow::VarListChange()
{
    state_.ClusterValid = false;
    mapsStale();
    if (const std::string field = caseLabelField(); !field.empty())
        host_.loadVariableInfo(field);
}

void DendrogramWindow::WidthDendrogramChange()
{
    state_.ClusterValid = false;
}

void DendrogramWindow::ToleranceValueChange()
{
    ToleranceV->setText(q(toleranceText(ToleranceValue->value())));
}

void DendrogramWindow::SeedHistoryDblClick()
{
    QListWidgetItem* item = SeedHistory->currentItem();
    if (!item)
        return;
    const QString line = item->text();
    const int at = line.indexOf(QStringLiteral("Seed:"));
    if (at >= 0) {
        bool ok = false;
        const int seed = line.mid(at + 5).trimmed().toInt(&ok);
        if (ok)
            RandomSeed->setValue(seed);
    }
    SeedHistory->clearSelection();
}

void DendrogramWindow::SetOptions()
{
    SeedHistory->clearSelection();
    const bool random = RandomLocation->isChecked();
    RandomSeed->setEnabled(random);
    SeedHistory->setEnabled(random);
    SeedLabel->setEnabled(random);
    Shuffle2->setVisible(random);
    Shuffle3->setVisible(random);
}

void DendrogramWindow::AddSeedHistory(const std::string& line)
{
    if (RandomLocation->isChecked() && SeedHistory->findItems(q(line), Qt::MatchExactly).isEmpty())
        SeedHistory->addItem(q(line));
}

void DendrogramWindow::controlsToOptions(engine::Options& o) const
{
    o.WidthDendrogram = WidthDendrogram->value();
    o.FontSize = FontSize->value();
    o.ToleranceValue = ToleranceValue->value();
    o.MaxIterations = MaxIterations->value();
    o.Animation = Animation->isChecked();
    o.Classic = Classic->isChecked();
    o.OccIndicator = occurrence();
    o.WindowWord = WindowWord->value();
    o.ClusterWord = ClusterWord->isChecked();
    o.VarList.items.clear();
    for (int k = 0; k < VarList->count(); ++k)
        o.VarList.items.push_back(s(VarList->itemText(k)));
    o.VarList.index = VarList->currentIndex();
    o.Leaves = static_cast<int>(currentChoice(*Leaves, TreeScale::AgglomerationOrder));
}

void DendrogramWindow::optionsToControls(const engine::Options& o)
{
    const QSignalBlocker blockWidth(WidthDendrogram), blockFont(FontSize), blockOcc(OccIndicator),
        blockWindow(WindowWord), blockVar(VarList), blockLeaves(Leaves);
    WidthDendrogram->setValue(o.WidthDendrogram);
    FontSize->setValue(o.FontSize);
    ToleranceValue->setValue(o.ToleranceValue);
    MaxIterations->setValue(o.MaxIterations);
    Animation->setChecked(o.Animation);
    (o.Classic ? Classic : RandomLocation)->setChecked(true);
    setCurrentChoice(*OccIndicator,
                     static_cast<analysis::OccurrenceChoice>(std::clamp<int>(o.OccIndicator, analysis::ByCase, analysis::WordWindow)));
    WindowWord->setValue(o.WindowWord);
    (o.ClusterWord ? ClusterWord : ClusterRecords)->setChecked(true);
    fillCaseLabelFields();
    const int var = VarList->findText(q(o.VarList.text()));
    VarList->setCurrentIndex(var > 0 ? var : 0);
    setCurrentChoice(*Leaves, o.Leaves > 0 ? TreeScale::SimilarityIndex : TreeScale::AgglomerationOrder);
    ClusterWordClick();
    followOccurrence();
    FontSizeChange();
    SetOptions();
}

void DendrogramWindow::showMeter(bool visible, int percent)
{
    meter->setVisible(visible);
    meter->setValue(percent);
}

std::string DendrogramWindow::occurrenceText() const
{
    std::string text = s(OccIndicator->currentText());
    if (occurrence() == analysis::WordWindow)
        text.replace(text.find(" n "), 3, " " + std::to_string(WindowWord->value()) + " ");
    return text;
}

analysis::OccurrenceChoice DendrogramWindow::occurrence() const
{
    return currentChoice(*OccIndicator, analysis::ByCase);
}

analysis::CoefficientChoice DendrogramWindow::coefficient() const
{
    return currentChoice(*Coefficient, analysis::Jaccard);
}

std::string DendrogramWindow::coefficientText() const
{
    return s(Coefficient->currentText());
}

// ---- pages --------------------------------------------------------------------

void DendrogramWindow::pageChanged(int page)
{
    RSQ->setVisible(map3DValid_ && page == Map3DPage);
    RsqBtn->setVisible(state_.MapValid && page == Map2DPage);
    InfoPanel->clear();
    if (control_.busy())
        return; // a run lets messages through; the page shows what it has
    if (page != OptionsPage) {
        if (control_.recountNeeded())
            host_.recount(); // the count holds the busy state while it runs
        if (!state_.ClusterValid && !runClustering())
            return;
    }
    switch (page) {
    case DendrogramPage:
        setBlocked(NbCluster3, mapClusterCount_);
        PaintDendrogram(false);
        break;
    case Map2DPage:
        InfoPanel->setText(q(status2D_));
        setBlocked(NbCluster1, mapClusterCount_);
        if (!state_.MapValid)
            ComputeMDS();
        RsqBtn->setVisible(state_.MapValid);
        break;
    case Map3DPage:
        InfoPanel->setText(q(status3D_));
        setBlocked(NbCluster2, mapClusterCount_);
        if (!map3DValid_)
            ComputeMDS3();
        RSQ->setVisible(map3DValid_);
        break;
    case ProximityPage:
        TheWordListChange();
        break;
    case StatisticsPage:
        MatrixTypeChange();
        break;
    default:
        break;
    }
}

bool DendrogramWindow::runClustering()
{
    const auto* data = host_.caseData();
    if (!data) {
        platform::prompter().information("No per-case data to cluster. Untick \"Disable crosstab and cluster\" "
                                         "and count again.");
        return false;
    }
    if (control_.busy())
        return false; // one run at a time
    state_.CoefficientCode = coefficient();
    clusteredCount_ = host_.countNumber();
    analysis::ClusterOptions options;
    options.Occurrence = occurrence();
    options.WindowWord = WindowWord->value();
    options.folders = host_.folders();
    const analysis::ClusterFeedback feedback{control_, [this](const std::string& text) {
                                                 InfoPanel->setText(q(text));
                                                 InfoPanel->repaint();
                                             }};
    analysis::ClusterRunResult result;
    try {
        const engine::BusyGuard run(control_);
        const BusyCursor busy;
        if (ClusterRecords->isChecked()) {
            analysis::CaseLabeler label;
            if (std::string field = caseLabelField(); !field.empty())
                label = [this, field = std::move(field)](std::int64_t record) {
                    return host_.caseLabel(record, field);
                };
            result = analysis::ClusterCases(host_.keywordList(), *data, label, options, state_, feedback);
        } else {
            result = analysis::ClusterWords(host_.keywordList(), *data, options, state_, feedback);
        }
    } catch (const std::bad_alloc&) {
        result.outcome = analysis::ClusterOutcome::Failed;
        result.error = "Not enough memory for the clustering.";
    }

    // The keyword choice of the proximity page lists the items.
    std::vector<std::string> sorted = result.labels;
    std::sort(sorted.begin(), sorted.end(), foundation::WordLess());
    {
        const QSignalBlocker block(TheWordList);
        TheWordList->clear();
        for (const std::string& label : sorted)
            TheWordList->addItem(q(label));
    }
    // What was shown of an earlier clustering goes.
    coocModel_->clear();
    statistics_->clear();
    cross_.reset();
    labels_.clear();
    merges_.clear();
    leafOrder_.clear();
    itemCluster_.clear();
    layout_.reset();
    WTree->SetPicture(QImage());
    switch (result.outcome) {
    case analysis::ClusterOutcome::Done:
        break;
    case analysis::ClusterOutcome::TooManyItems:
        platform::prompter().information("Too many items to cluster: at most " +
                                         std::to_string(analysis::MaxClusterItems) + " keywords or cases.");
        return false;
    case analysis::ClusterOutcome::TooFewItems:
    case analysis::ClusterOutcome::NoKeywords:
        platform::prompter().information("At least two keywords or cases are needed for clustering.");
        return false;
    case analysis::ClusterOutcome::Failed:
        platform::prompter().error(result.error);
        return false;
    case analysis::ClusterOutcome::Stopped:
        return false;
    }
    // The maps' series are named after what they show.
    for (platform::chart::ChartView* map : std::initializer_list<platform::chart::ChartView*>{map2D, map3D})
        map->series(0).title = mapSeriesTitle(ClusterRecords->isChecked());
    try {
        ReadMatrix();
        SetMDSColor();
        redrawDendrogram();
    } catch (const analysis::ClusterFileError& e) {
        state_.ClusterValid = false;
        platform::prompter().error(e.what());
        return false;
    }
    return true;
}

void DendrogramWindow::ReadMatrix()
{
    const BusyCursor busy;
    SeedHistory->clear();
    SetOptions();
    const analysis::ClusterFolders folders = host_.folders();
    const analysis::DataMap map = analysis::readDataMap(folders.mapFile(), true);
    labels_ = map.labels;
    const analysis::DataClu tree = analysis::readDataClu(folders.treeFile());
    merges_ = tree.merges;
    std::unordered_map<std::string_view, int> itemOf;
    for (std::size_t i = 0; i < labels_.size(); ++i)
        itemOf.emplace(labels_[i], static_cast<int>(i) + 1);
    leafOrder_.clear();
    for (const std::string& leaf : tree.leaves)
        if (const auto it = itemOf.find(leaf); it != itemOf.end())
            leafOrder_.push_back(it->second);
    mapClusterCount_ = std::max(1, state_.ClusterCount);
    const int n = std::max(1, static_cast<int>(labels_.size()));
    for (QSpinBox* spin : {NbCluster1, NbCluster2, NbCluster3}) {
        const QSignalBlocker block(spin);
        spin->setMaximum(n);
    }
    setBlocked(NbCluster1, mapClusterCount_);
    // The maps' dissimilarities; the configurations of the last clustering go.
    dissimilarity_ = analysis::Dissimilarities::fromUpperRows(static_cast<int>(map.labels.size()), map.dissimilarities);
    config2D_.reset();
    config3D_.reset();
    status2D_.clear();
    status3D_.clear();
    mapsStale();
    DisplayMDS();
}

void DendrogramWindow::SetMDSColor()
{
    itemCluster_ = analysis::ClusterNumbers(static_cast<int>(labels_.size()), merges_, leafOrder_, mapClusterCount_);
}

// ---- dendrogram page ------------------------------------------------------------

void DendrogramWindow::PaintDendrogram(bool fromSpin)
{
    if (labels_.empty())
        return;
    {
        const BusyCursor busy;
        if (fromSpin)
            mapClusterCount_ = NbCluster3->value();
        else
            setBlocked(NbCluster3, mapClusterCount_);
        state_.ClusterCount = mapClusterCount_;
        SetMDSColor();
    }
    redrawDendrogram();
}

void DendrogramWindow::redrawDendrogram()
{
    if (labels_.empty())
        return;
    try {
        DendrogramInput input;
        input.TreeLines = analysis::readDataClu(host_.folders().treeFile()).lines;
        input.Merges = state_.MergeList;
        for (std::size_t i = 0; i < labels_.size() && i < itemCluster_.size(); ++i)
            input.Items.push_back({labels_[i], itemCluster_[i]});
        input.ClusterCount = NbCluster3->value();
        input.FontSize = FontSize->value();
        input.ShowScale = similarityScale();
        const std::string title = s(Leaves->currentText()) + ": " +
                                  (ClusterRecords->isChecked() ? std::string("COSINE") : coefficientText());
        input.Title = s(q(title).toUpper());
        const QSize view = WTree->viewport()->size();
        layout_ = std::make_unique<DendrogramLayout>(input, view);
        const int hidden = layout_->size().height() - view.height();
        {
            const QSignalBlocker block(TreeScroll);
            TreeScroll->setRange(0, std::max(0, hidden));
            TreeScroll->setPageStep(std::max(1, view.height()));
            TreeScroll->setSingleStep(layout_->rowHeight());
        }
        TreeScroll->setVisible(hidden > 0);
        showTreeSlice();
    } catch (const std::exception&) {
        // a tree that cannot be drawn leaves the picture as it was
    }
}

void DendrogramWindow::showTreeSlice()
{
    if (!layout_)
        return;
    const QSize view = WTree->viewport()->size().expandedTo(QSize(1, 1));
    const int top = TreeScroll->isVisible() ? TreeScroll->value() : 0;
    WTree->SetPicture(layout_->render(QRect(QPoint(0, top), view)));
}

QImage DendrogramWindow::wholeTree() const
{
    QImage image;
    if (layout_)
        image = layout_->render(QRect(QPoint(0, 0), layout_->size()));
    if (image.isNull())
        platform::prompter().error("The dendrogram is too large to be drawn as one picture.");
    return image;
}

void DendrogramWindow::FontSizeChange()
{
    DZoomIn->setEnabled(FontSize->value() < 30);
    DZoomOut->setEnabled(FontSize->value() > 4);
    redrawDendrogram();
}

void DendrogramWindow::PrintDendoClick()
{
    if (const QImage image = wholeTree(); !image.isNull())
        host_.printSave().PrintGraphicOnPages(image);
}

void DendrogramWindow::saveTreeImage()
{
    if (const QImage image = wholeTree(); !image.isNull())
        host_.printSave().SavePicture(image);
}

void DendrogramWindow::saveClustersAsDictionary()
{
    if (labels_.empty())
        return;
    const auto chosen = platform::prompter().saveFile("Save cluster as dictionary", host_.dictionaryFolder().string(),
                                                      "Category files (*.CAT)");
    if (!chosen || chosen->empty())
        return;
    std::filesystem::path file = *chosen;
    if (!file.has_extension())
        file += ".CAT";
    try {
        foundation::OutlineModel outline;
        outline.Lines().Assign(
            ClusterDictionaryLines(labels_, itemCluster_, NbCluster3->value(), host_.dictionaryEntries()));
        outline.SaveToFile(file);
    } catch (const std::exception& e) {
        platform::prompter().error(std::string("The clusters could not be saved: ") + e.what());
    }
}

// ---- proximity page -------------------------------------------------------------

std::shared_ptr<analysis::CrossDatFile> DendrogramWindow::crossFile()
{
    if (!cross_)
        cross_ = std::make_shared<analysis::CrossDatFile>(host_.folders().crossFile());
    return cross_;
}

void DendrogramWindow::TheWordListChange()
{
    if (!state_.ClusterValid || TheWordList->count() == 0)
        return;
    if (TheWordList->currentIndex() < 0) {
        const QSignalBlocker block(TheWordList);
        TheWordList->setCurrentIndex(0);
    }
    const BusyCursor busy;
    const bool cosine = ClusterRecords->isChecked() || coefficient() == analysis::CosineTheta;
    const std::string chosen = s(TheWordList->currentText());
    std::vector<ProximityRow> rows;
    try {
        const auto cross = crossFile();
        rows = ProximityRows(*cross, FindInList(cross->labels(), chosen) + 1);
    } catch (const analysis::ClusterFileError& e) {
        platform::prompter().error(e.what());
    }

    coocModel_->clear();
    coocModel_->setColumnCount(6);
    coocModel_->setHorizontalHeaderLabels(
        {QStringLiteral("KEYWORD"), QStringLiteral("CO-OCCURS"), QStringLiteral("DO NOT"), QStringLiteral("IS ABSENT"),
         q(ClusterRecords->isChecked() ? "Cosine" : CoefficientShortName(coefficientText())), QString()});
    QFont bold = font();
    bold.setBold(true);
    for (const ProximityRow& row : rows) {
        QList<QStandardItem*> items;
        const auto add = [&](const std::string& text, const QVariant& key) {
            auto* item = new QStandardItem(q(text));
            item->setData(key, Qt::UserRole);
            item->setEditable(false);
            items.append(item);
        };
        add(row.label, q(row.label));
        add(row.together, analysis::parseNumber(row.together).value_or(0));
        add(row.apart, analysis::parseNumber(row.apart).value_or(0));
        add(row.absent, analysis::parseNumber(row.absent).value_or(0));
        add(analysis::formatFixed(row.similarity, 3), row.similarity);
        add(SimilarityBar(row.similarity), row.similarity);
        items.back()->setFont(bold);
        coocModel_->appendRow(items);
    }
    if (rows.empty())
        coocModel_->setRowCount(1);
    for (int c = 1; c <= 3; ++c)
        CoocGrid->setColumnHidden(c, cosine);
    CoocGrid->resizeColumnsToContents();
    CoocGrid->setColumnWidth(4, CoocGrid->columnWidth(4) + 15);

    // The plot: each label as far from the left as it is dissimilar.
    const int P = ScaleMult->value();
    QString text = QStringLiteral(" ") + q(chosen);
    for (const ProximityRow& row : rows) {
        const int f = static_cast<int>(std::nearbyint(P * row.similarity));
        text += QStringLiteral("\n") + QString(f > P ? 1 : P - f + 2, QLatin1Char(' ')) + q(row.label);
    }
    CoocMemo->setPlainText(text);
    CoocScale->update();
}

void DendrogramWindow::drawScale(QPainter& painter)
{
    const QFontMetrics metrics(CoocMemo->font());
    const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
    const int origin = CoocMemo->viewport()->mapTo(this, QPoint(0, 0)).x() - CoocScale->mapTo(this, QPoint(0, 0)).x() +
                       static_cast<int>(CoocMemo->document()->documentMargin()) -
                       CoocMemo->horizontalScrollBar()->value();
    const int P = ScaleMult->value();
    const int tick = CoocScale->height() - 2;
    painter.setPen(Qt::black);
    for (int k = 10; k >= 0; --k) {
        const double v = k / 10.0;
        const int f = static_cast<int>(std::nearbyint(P * v));
        const int x = origin + (f > P ? 1 : P - f + 2) * blank;
        painter.drawLine(x, tick - 4, x, tick);
        const QString label = q(analysis::formatFixed(v, 1));
        painter.drawText(x - painter.fontMetrics().horizontalAdvance(label) / 2, painter.fontMetrics().ascent(), label);
    }
}

void DendrogramWindow::SaveBtnClick()
{
    host_.saveTable("Co-occurrences with " + s(TheWordList->currentText()), *coocModel_);
}

void DendrogramWindow::PrintBtnClick()
{
    GridPrintSettings settings;
    settings.JobName = "Lexitrak co-occurrences";
    settings.ShadedHeader = true;
    host_.printSave().PrintTheGrid("Co-occurrences with " + s(TheWordList->currentText()), *coocModel_, settings);
}

// ---- statistics page ------------------------------------------------------------

void DendrogramWindow::MatrixTypeChange()
{
    if (!state_.ClusterValid)
        return;
    const BusyCursor busy;
    ClusterStatisticsModel::Setup setup;
    setup.cases = ClusterRecords->isChecked();
    setup.matrices = currentChoice(*MatrixType, ClusterStatisticsModel::Matrices::Cooccurrence);
    setup.occurrence = occurrenceText();
    setup.coefficient = coefficientText();
    try {
        statistics_->load(crossFile(), host_.folders().mergeFile(), setup);
    } catch (const analysis::ClusterFileError& e) {
        statistics_->clear();
        platform::prompter().error(e.what());
    }
    CGrid->setColumnWidth(0, 200);
}

void DendrogramWindow::printStatistics()
{
    GridPrintSettings settings;
    settings.JobName = "Lexitrak cluster analysis";
    host_.printSave().PrintTheGrid("Cluster Analysis Statistics", *statistics_, settings);
}

void DendrogramWindow::saveStatistics()
{
    host_.saveTable("Cluster Analysis Statistics", *statistics_);
}

// ---- concept map pages ------------------------------------------------------------

namespace {

const QColor LightCyan(128, 255, 255);

QToolButton* toolButton(const char* text, const char* hint, QWidget* parent, bool toggle = false)
{
    auto* b = new QToolButton(parent);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setCheckable(toggle);
    return b;
}

QDial* knob(QWidget* parent)
{
    auto* dial = new QDial(parent);
    dial->setRange(0, 359);
    dial->setWrapping(true);
    dial->setNotchesVisible(true);
    dial->setValue(180);
    dial->setFixedSize(40, 40);
    return dial;
}

// A real turned by the knob's angle: (cos t x + sin t y, cos t y - sin t x).
std::pair<double, double> turned(double x, double y, int degrees)
{
    const double t = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(t) * x + std::sin(t) * y, std::cos(t) * y - std::sin(t) * x};
}

} // namespace

void DendrogramWindow::buildMapPage(QWidget* page, bool threeD)
{
    using platform::chart::PointStyle;
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* middle = new QHBoxLayout;
    layout->addLayout(bar);
    layout->addLayout(middle, 1);
    // The tool buttons stand in two rows beside the knob, so that the page
    // keeps to the window's width.
    auto* toolRows = new QVBoxLayout;
    toolRows->setSpacing(2);
    const auto addToolRows = [&](std::initializer_list<QToolButton*> tools) {
        const std::size_t firstRow = (tools.size() + 1) / 2;
        QHBoxLayout* row = nullptr;
        std::size_t n = 0;
        for (QToolButton* b : tools) {
            if (n == 0 || n == firstRow) {
                if (row) row->addStretch(1);
                row = new QHBoxLayout;
                toolRows->addLayout(row);
            }
            row->addWidget(b);
            ++n;
        }
        if (row) row->addStretch(1);
    };

    auto* count = new QSpinBox(page);
    count->setRange(1, 100);
    count->setValue(3);
    auto* countLabel = new QLabel(QStringLiteral("Nb clusters:"), page);
    bar->addWidget(countLabel);
    bar->addWidget(count);
    QDial* wheel = knob(page);
    bar->addWidget(wheel);
    auto* panel = new QWidget(page);
    auto* buttons = new QVBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    QPushButton* copy = button(threeD ? "Copy 3D map to clipboard" : "Copy to clipboard", panel);
    QPushButton* save = button(threeD ? "Save 3D map to disk" : "Save 2D map to disk", panel);
    QPushButton* print = button(threeD ? "Print 3D map" : "Print 2D map", panel);
    QPushButton* close = button("Close dialog", panel);
    for (QPushButton* b : {copy, save, print})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* menu = new QMenu(this);

    if (!threeD) {
        Cluster = countLabel;
        NbCluster1 = count;
        turnDial2D = wheel;
        chartOptions2DButton = toolButton("Options", "Chart options", page);
        Zoom2DBtn = toolButton("Zoom In", "Zoom In", page, true);
        ZoomOut2 = toolButton("Zoom Reset", "Zoom Reset", page);
        Shuffle2 = toolButton("New random location", "New random location", page);
        addToolRows({chartOptions2DButton, Zoom2DBtn, ZoomOut2, Shuffle2});
        CopyChart2 = copy;
        SaveChart2 = save;
        print2DButton = print;
        close2DButton = close;
        mapButtons2D = panel;
        copyMenu2D = menu;

        map2D = new platform::chart::ChartScatter2D(page);
        map2D->setObjectName(QStringLiteral("Chart1"));
        map2D->panelColor = LightCyan;
        map2D->walls.back = LightCyan;
        map2D->walls.transparent = true; // the panel's colour shows through
        map2D->walls.backBorder = false;
        map2D->margins = {1, 0, 1, 1};
        map2D->title.lines = {QStringLiteral("2D Multidimensional Scaling")};
        map2D->title.font.font = QFont(QStringLiteral("Times New Roman"));
        map2D->title.font.font.setPixelSize(21);
        map2D->title.font.font.setBold(true);
        auto& series = map2D->addSeries(mapSeriesTitle(false));
        series.pointer.style = PointStyle::DownTriangle;
        series.color = Qt::red;
        series.marks.background = QColor(255, 255, 170);
        series.marks.font.font = font();
        map2D->setMinimumSize(MapMinimumSize);
        middle->addWidget(map2D, 1);
        menu->addAction(QStringLiteral("Copy as bitmap"), this, [this] { copy2DAsBitmap(); });
        menu->addAction(QStringLiteral("Copy as Metafile"), this, [this] { copy2DAsVector(); });

        connect(NbCluster1, &QSpinBox::valueChanged, this, [this] { NbCluster1Change(); });
        connect(turnDial2D, &QDial::valueChanged, this, [this] { Wheel1Change(); });
        connect(chartOptions2DButton, &QToolButton::clicked, this, [this] { openChartOptions2D(); });
        connect(Zoom2DBtn, &QToolButton::clicked, this, [this] { Zoom2DClick(); });
        connect(ZoomOut2, &QToolButton::clicked, this, [this] { ZoomOut2Click(); });
        connect(Shuffle2, &QToolButton::clicked, this, [this] { Recompute2D(); });
        connect(CopyChart2, &QPushButton::clicked, this, [this] { CopyChart2Click(); });
        connect(SaveChart2, &QPushButton::clicked, this, [this] { SaveChart2Click(); });
        connect(print2DButton, &QPushButton::clicked, this, [this] { print2DMap(); });
    } else {
        clusterCount3DLabel = countLabel;
        NbCluster2 = count;
        turnDial3D = wheel;
        ViewWalls = toolButton("Walls", "Show walls", page, true);
        ViewWalls->setChecked(true);
        FlipAxes = toolButton("Flip", "Flip axes", page);
        RotateBtn = toolButton("Rotate", "Rotate", page, true);
        RotateBtn->setChecked(true);
        AnimateBtn = toolButton("Animate", "Animated rotation", page, true);
        chartOptions3DButton = toolButton("Options", "Chart options", page);
        Zoom3DBtn = toolButton("Zoom In", "Zoom In", page, true);
        ZoomOut3 = toolButton("Zoom Reset", "Zoom Reset", page);
        Shuffle3 = toolButton("New random location", "New random location", page);
        addToolRows({ViewWalls, FlipAxes, RotateBtn, AnimateBtn, chartOptions3DButton, Zoom3DBtn, ZoomOut3, Shuffle3});
        CopyChart = copy;
        SaveChart3 = save;
        print3DButton = print;
        close3DButton = close;
        mapButtons3D = panel;
        copyMenu3D = menu;

        map3D = new platform::chart::ChartPoints3D(page);
        map3D->setObjectName(QStringLiteral("Chart2"));
        map3D->panelColor = LightCyan;
        map3D->panelBorder = true;
        map3D->walls.back = Qt::white;
        map3D->walls.side = palette().color(QPalette::Light);
        map3D->walls.thickness = 10;
        map3D->margins = {3, 2, 3, 9};
        map3D->title.lines = {QStringLiteral("3D Multidimensional Scaling")};
        map3D->title.font = map2D->title.font;
        auto& series = map3D->addSeries(mapSeriesTitle(false));
        series.pointer.style = PointStyle::Rectangle;
        series.pointer.width = series.pointer.height = 5;
        series.pointer.dark3D = false;
        series.depth = 3;
        series.marks.transparent = true;
        series.marks.background = QColor(255, 255, 196);
        series.marks.font.font = font();
        map3D->setRotateMode(true);
        map3D->canSwing = [this] { return pageTabs->currentIndex() == Map3DPage; };
        wallsTag_ = map3D->panelColor;
        map3D->setMinimumSize(MapMinimumSize);
        middle->addWidget(map3D, 1);
        menu->addAction(QStringLiteral("Copy as bitmap"), this, [this] { copy3DAsBitmap(); });
        menu->addAction(QStringLiteral("Copy as metafile"), this, [this] { copy3DAsVector(); });

        connect(NbCluster2, &QSpinBox::valueChanged, this, [this] { NbCluster2Change(); });
        connect(turnDial3D, &QDial::valueChanged, this, [this] { Wheel2Change(); });
        connect(ViewWalls, &QToolButton::clicked, this, [this] { ViewWallsClick(); });
        connect(FlipAxes, &QToolButton::clicked, this, [this] { FlipAxesClick(); });
        connect(RotateBtn, &QToolButton::clicked, this, [this] { RotateBtnClick(); });
        connect(AnimateBtn, &QToolButton::clicked, this, [this] { AnimateClick(); });
        connect(chartOptions3DButton, &QToolButton::clicked, this, [this] { openChartOptions3D(); });
        connect(Zoom3DBtn, &QToolButton::clicked, this, [this] { Zoom3DBtnClick(); });
        connect(ZoomOut3, &QToolButton::clicked, this, [this] { ZoomOut3Click(); });
        connect(Shuffle3, &QToolButton::clicked, this, [this] { RecomputeMDS(); });
        connect(CopyChart, &QPushButton::clicked, this, [this] { CopyChartClick(); });
        connect(SaveChart3, &QPushButton::clicked, this, [this] { SaveChart3Click(); });
        connect(print3DButton, &QPushButton::clicked, this, [this] { print3DMap(); });
    }
    bar->addLayout(toolRows, 1);
    middle->addWidget(panel);
    connect(close, &QPushButton::clicked, this, [this] { OKBtnClick(); });
}

void DendrogramWindow::ComputeMDS()
{
    computeMap(2);
}

void DendrogramWindow::ComputeMDS3()
{
    computeMap(3);
}

void DendrogramWindow::computeMap(int dims)
{
    if (dissimilarity_.items() < 2 || control_.busy())
        return;
    const bool threeD = dims == 3;
    control_.clearStop();
    SetAllButtons(false);
    setMapStep(threeD, MapStep::RsqClimb);
    {
        const OwnRun::Scope run(scaling_, control_);
        const BusyCursor busy;
        auto& config = threeD ? config3D_ : config2D_;
        if (!config)
            config = std::make_unique<analysis::Configuration>();
        analysis::MapOptions options;
        options.dims = dims;
        options.toleranceExponent = ToleranceValue->value();
        options.maxIterations = MaxIterations->value();
        options.classic = Classic->isChecked();
        if (RandomSeed->value() != RandomSeed->minimum())
            options.seed = RandomSeed->value();
        options.animation = Animation->isChecked();
        options.isotonic = NewAlgorithm->isChecked();
        fit_ = options.isotonic ? analysis::FitMode::Isotonic : analysis::FitMode::None;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) {
            InfoPanel->setText(q(text));
            if (paint)
                InfoPanel->repaint();
        };
        feedback.display = [this] { DisplayMDS(); };
        feedback.processEvents = [] { QCoreApplication::processEvents(); };
        analysis::MapResult result;
        try {
            result = analysis::ComputeMap(dissimilarity_, options, random_, *config, feedback);
        } catch (const std::exception& e) {
            result.ok = false;
            result.error = std::string("The map could not be computed: ") + e.what();
        }
        if (result.ok) {
            InfoPanel->setText(q(result.statusLine));
            AddSeedHistory(result.historyLine);
            (threeD ? map3DValid_ : state_.MapValid) = true;
            (threeD ? status3D_ : status2D_) = result.statusLine;
            if (!threeD)
                RescaleMDS();
        } else {
            config.reset();
            DisplayMDS();
            platform::prompter().error(result.error);
        }
    }
    SetAllButtons(true);
}

void DendrogramWindow::DisplayMDS()
{
    if (displaying_) {
        displayAgain_ = true; // drawn again when the running redraw ends
        return;
    }
    displaying_ = true;
    do {
        displayAgain_ = false;
        map2D->setAutomaticAxes();
        auto& flat = map2D->series(0);
        auto& deep = map3D->series(0);
        flat.clear();
        deep.clear();
        const auto colourOf = [this](int item) {
            const int cluster = item < static_cast<int>(itemCluster_.size()) ? itemCluster_[item] : 1;
            return ClusterColour(cluster);
        };
        const auto labelOf = [this](int item) {
            return item < static_cast<int>(labels_.size()) ? q(labels_[item]) : QString();
        };
        if (config2D_) {
            for (int i = 0; i < config2D_->items; ++i) {
                const double x = config2D_->at(i, 0), y = config2D_->at(i, 1);
                const auto [X, Y] = turned(x, y, turnDial2D->value());
                const double radius = std::sqrt(x * x + y * y);
                MaxRadius = i == 0 ? radius : std::max(MaxRadius, radius);
                flat.add(X, Y, labelOf(i), colourOf(i));
            }
        }
        if (config3D_) {
            for (int i = 0; i < config3D_->items; ++i) {
                const auto [X, Y] = turned(config3D_->at(i, 0), config3D_->at(i, 1), turnDial3D->value());
                deep.add3D(std::nearbyint(100 * X), 100 * Y, std::nearbyint(100 * config3D_->at(i, 2)), labelOf(i),
                           colourOf(i));
            }
        }
        map2D->update();
        map3D->update();
        QCoreApplication::processEvents();
        if (state_.MapValid)
            RescaleMDS();
        QCoreApplication::processEvents();
    } while (displayAgain_);
    displaying_ = false;
}

void DendrogramWindow::RescaleMDS()
{
    if (MaxRadius > 0) {
        const double r = 1.1 * MaxRadius;
        map2D->setAxisRange(-r, r, -r, r);
    }
}

void DendrogramWindow::SetAllButtons(bool value)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             pageTabs->tabBar(), ZoomOut2, Zoom2DBtn, Shuffle2, Shuffle3, NbCluster1, NbCluster2, close2DButton, print3DButton, print2DButton,
             CopyChart, SaveChart2, SaveChart3, CopyChart2, close3DButton, ZoomOut3, Zoom3DBtn, RotateBtn, FlipAxes, Cluster,
             clusterCount3DLabel})
        w->setEnabled(value);
    turnDial2D->setVisible(value);
    turnDial3D->setVisible(value);
    RotateBtn->setChecked(false);
    map3D->setRotateMode(false);
    RSQ->setVisible(value && pageTabs->currentIndex() == Map3DPage);
    RsqBtn->setVisible(value && pageTabs->currentIndex() == Map2DPage);
    pageTabs->repaint();
}

void DendrogramWindow::setMapStep(bool threeD, MapStep step)
{
    (threeD ? step3D_ : step2D_) = step;
    (threeD ? RSQ : RsqBtn)->setText(step == MapStep::RsqClimb ? QStringLiteral("RSQ") : QStringLiteral("MDS"));
}

void DendrogramWindow::RsqBtnClick()
{
    rsq(2);
}

void DendrogramWindow::RSQClick()
{
    rsq(3);
}

void DendrogramWindow::rsq(int dims)
{
    const bool threeD = dims == 3;
    analysis::Configuration* config = threeD ? config3D_.get() : config2D_.get();
    if (!config || dissimilarity_.items() < 2 || control_.busy())
        return;
    const MapStep step = threeD ? step3D_ : step2D_;
    control_.clearStop();
    SetAllButtons(false);
    const OwnRun::Scope run(scaling_, control_);
    std::string status;
    try {
        const BusyCursor busy;
        analysis::ScalingFeedback feedback;
        feedback.stopRequested = [this] { return control_.stopRequested(); };
        feedback.status = [this](const std::string& text, bool paint) {
            InfoPanel->setText(q(text));
            if (paint)
                InfoPanel->repaint();
        };
        feedback.display = [this] { DisplayMDS(); };
        const auto rText = [](double r, int decimals) {
            return std::isfinite(r) ? FormatNumber(r * r, 5, decimals, false) : std::string("n/a");
        };
        if (step == MapStep::Scaling) {
            const int v = ToleranceValue->value();
            const auto result = analysis::Smacof(dissimilarity_, *config, MaxIterations->value(), std::pow(10.0, -v),
                                                 v, fit_, Animation->isChecked(), feedback);
            DisplayMDS();
            setMapStep(threeD, MapStep::RsqClimb);
            if (!result.error.empty())
                platform::prompter().error(result.error);
            status = "Stress = " + analysis::formatFixed(result.stress, v) + "    R² = " +
                     analysis::RSquaredText(analysis::MapCorrelation(dissimilarity_, *config), 4);
        } else {
            analysis::RsqClimb climb(dissimilarity_, *config);
            std::vector<analysis::RsqPass> passes;
            if (threeD) {
                double largest = 0;
                const auto& points = map3D->series(0).points;
                for (int k = 0; k < 3; ++k) {
                    double lo = 0, hi = 0;
                    for (std::size_t i = 0; i < points.size(); ++i) {
                        const double v = k == 0 ? points[i].x : k == 1 ? points[i].y : points[i].z;
                        lo = i == 0 ? v : std::min(lo, v);
                        hi = i == 0 ? v : std::max(hi, v);
                    }
                    largest = std::max(largest, hi - lo);
                }
                passes = analysis::RsqPasses3D(largest, config->items);
            } else {
                passes = analysis::RsqPasses2D(MaxRadius, config->items);
            }
            // A point step that raised R redraws the map, at most five times a second.
            QElapsedTimer sinceDrawn;
            sinceDrawn.start();
            const auto improved = [&] {
                if (sinceDrawn.elapsed() < 200)
                    return;
                if (threeD)
                    QCoreApplication::processEvents();
                DisplayMDS();
                InfoPanel->setText(q("Move: " + std::to_string(MoveCount) + "    R² = " + rText(climb.r(), threeD ? 3 : 4)));
                InfoPanel->repaint();
                sinceDrawn.restart();
            };
            for (const analysis::RsqPass& pass : passes) {
                if (control_.stopRequested())
                    break;
                climb.pass(pass.step, pass.gain, MoveCount, feedback, improved);
                DisplayMDS();
                InfoPanel->setText(q("Move: " + std::to_string(MoveCount) + "    R² = " + rText(climb.r(), 3)));
                InfoPanel->repaint();
            }
            setMapStep(threeD, MapStep::Scaling);
            status = "R² = " + (std::isfinite(climb.r()) ? analysis::formatFixed(climb.r() * climb.r(), 4)
                                                           : std::string("n/a"));
        }
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
    InfoPanel->setText(q(status));
    (threeD ? status3D_ : status2D_) = status;
    SetAllButtons(true);
}

void DendrogramWindow::NbCluster1Change()
{
    mapClusterCount_ = NbCluster1->value();
    state_.ClusterCount = mapClusterCount_;
    SetMDSColor();
    DisplayMDS();
}

void DendrogramWindow::NbCluster2Change()
{
    mapClusterCount_ = NbCluster2->value();
    state_.ClusterCount = mapClusterCount_;
    SetMDSColor();
    DisplayMDS();
}

void DendrogramWindow::Wheel1Change()
{
    DisplayMDS();
}

void DendrogramWindow::Wheel2Change()
{
    if (map3DValid_)
        DisplayMDS();
}

void DendrogramWindow::Recompute2D()
{
    state_.MapValid = false;
    ComputeMDS();
}

void DendrogramWindow::RecomputeMDS()
{
    map3DValid_ = false;
    ComputeMDS3();
}

void DendrogramWindow::Zoom2DClick()
{
    map3D->setRotateMode(false);
    RotateBtn->setChecked(false);
    map2D->setZoomEnabled(Zoom2DBtn->isChecked());
    map2D->update();
}

void DendrogramWindow::ZoomOut2Click()
{
    RescaleMDS();
}

void DendrogramWindow::Zoom3DBtnClick()
{
    RotateBtn->setChecked(false);
    map3D->setZoomMode(Zoom3DBtn->isChecked());
    map3D->update();
}

void DendrogramWindow::ZoomOut3Click()
{
    map3D->resetZoom();
}

void DendrogramWindow::RotateBtnClick()
{
    Zoom3DBtn->setChecked(false);
    map3D->setZoomMode(false);
    map3D->setRotateMode(RotateBtn->isChecked());
    map3D->update();
}

void DendrogramWindow::AnimateClick()
{
    map3D->setAnimated(AnimateBtn->isChecked());
}

void DendrogramWindow::FlipAxesClick()
{
    if (!config3D_)
        return;
    for (int i = 0; i < config3D_->items; ++i) {
        const auto [x, y] = turned(config3D_->at(i, 0), config3D_->at(i, 1), turnDial3D->value());
        const double z = config3D_->at(i, 2);
        config3D_->at(i, 0) = y;
        config3D_->at(i, 1) = z;
        config3D_->at(i, 2) = x;
    }
    {
        const QSignalBlocker block(turnDial3D);
        turnDial3D->setValue(181);
    }
    DisplayMDS();
}

void DendrogramWindow::ViewWallsClick()
{
    const bool on = ViewWalls->isChecked();
    map3D->walls.visible = on;
    map3D->walls.backBorder = on;
    for (auto& series : map3D->seriesList) {
        series.marks.clip = on;
        series.clipPoints = on;
    }
    if (on) {
        map3D->panelColor = wallsTag_;
        map3D->panelBorder = false;
    } else {
        wallsTag_ = map3D->panelColor;
        map3D->panelColor = Qt::white;
        map3D->panelBorder = true;
    }
    map3D->update();
}

void DendrogramWindow::CopyChart2Click()
{
    copyMenu2D->popup(CopyChart2->mapToGlobal(QPoint(CopyChart2->width(), CopyChart2->height() * 3 / 2)));
}

void DendrogramWindow::CopyChartClick()
{
    copyMenu3D->popup(CopyChart->mapToGlobal(QPoint(CopyChart->width(), CopyChart->height() * 3 / 2)));
}

void DendrogramWindow::copyChart(bool threeD, bool asVector)
{
    // The map as it is shown, in the user's colours.
    platform::chart::ChartView* chart = threeD ? static_cast<platform::chart::ChartView*>(map3D) : map2D;
    chart->copyToClipboard(asVector);
}

void DendrogramWindow::copy2DAsBitmap()
{
    copyChart(false, false);
}

void DendrogramWindow::copy2DAsVector()
{
    copyChart(false, true);
}

void DendrogramWindow::copy3DAsBitmap()
{
    copyChart(true, false);
}

void DendrogramWindow::copy3DAsVector()
{
    copyChart(true, true);
}

void DendrogramWindow::SaveChart2Click()
{
    host_.printSave().SaveChartToDisk(*map2D);
}

void DendrogramWindow::SaveChart3Click()
{
    host_.printSave().SaveChartToDisk(*map3D);
}

void DendrogramWindow::print2DMap()
{
    // Printed on white; the map's colours come back afterwards.
    const QColor panel = map2D->panelColor;
    const QColor back = map2D->walls.back;
    map2D->panelColor = Qt::white;
    map2D->walls.back = Qt::white;
    platform::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    platform::chart::previewChart(*map2D, host_.printSave().PicturePrinter(), settings);
    map2D->panelColor = panel;
    map2D->walls.back = back;
    map2D->update();
}

void DendrogramWindow::print3DMap()
{
    // The preview only: the user prints from it.
    platform::chart::ChartPrintSettings settings;
    settings.marginPercent = 5;
    platform::chart::previewChart(*map3D, host_.printSave().PicturePrinter(), settings);
}

ConceptMapCharts DendrogramWindow::mapCharts() const
{
    return {map2D, map3D};
}

void DendrogramWindow::setChartOptions(std::function<int(const std::string&)> open)
{
    chartOptions_ = std::move(open);
    for (QToolButton* b : {chartOptions3DButton, chartOptions2DButton}) {
        b->setVisible(static_cast<bool>(chartOptions_));
        b->setEnabled(static_cast<bool>(chartOptions_));
        b->setToolTip(QStringLiteral("Chart options"));
    }
}

void DendrogramWindow::openChartOptions2D()
{
    if (chartOptions_ && chartOptions_("Chart1") == ChartOptionsDialog::AdvancedEditing)
        EditMapSeries(*map2D, QStringLiteral("2D Multidimensional Scaling Chart"), this);
}

void DendrogramWindow::openChartOptions3D()
{
    if (chartOptions_ && chartOptions_("Chart2") == ChartOptionsDialog::AdvancedEditing)
        EditMapSeries(*map3D, QStringLiteral("3D Multidimensional Scaling Chart"), this);
}

// ---- the report ---------------------------------------------------------------

bool DendrogramWindow::DendrogramToReport(const std::filesystem::path& reportFile)
{
    return analysis::DendrogramToReport(reportFile, DendrogramSection());
}

std::vector<std::string> DendrogramWindow::DendrogramSection()
{
    // A clustering of an earlier count is made again from the current one.
    if ((!state_.ClusterValid || clusteredCount_ != host_.countNumber()) && !runClustering())
        return {};
    analysis::DendrogramTextOptions options;
    options.width = WidthDendrogram->value();
    options.similarityScale = similarityScale();
    options.title = "   " + s(Leaves->currentText()) + ": " +
                    (ClusterRecords->isChecked() ? std::string("Cosine") : coefficientText());
    try {
        return analysis::DendrogramTextFromFiles(host_.folders(), options);
    } catch (const analysis::ClusterFileError&) {
        return {};
    }
}

} // namespace app
