/*
 * Drives the dendrogram window: its option controls, a run of the clustering, and the pages that
 * show the results (tree, 2-D and 3-D maps, proximity table, statistics grid). Option changes mark
 * the clustering and maps stale through state_.ClusterValid and mapsStale. Turning to a result
 * page reruns the clustering when needed, and runClustering reads the written files back through
 * ReadMatrix, SetMDSColor and redrawDendrogram, in that order. The tree page keeps one
 * DendrogramLayout and renders only the slice under TreeScroll; the proximity and statistics pages
 * share the pair file through cross_, which each run clears. control_ holds the busy and stop
 * state, and closing is refused with a beep while computing() holds.
 */
#include "app/cluster/DendrogramWindow.h"
#include "widgets/PasteGuard.h"

#include "app/common/ComboChoice.h"
#include "session/Choices.h"

#include "analysis/DendrogramReport.h"
#include "app/cluster/DendrogramModels.h"
#include "app/common/PrintSave.h"
#include "foundation/NumberFormat.h"
#include "foundation/OutlineModel.h"
#include "foundation/WordList.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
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

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

// The hourglass while it lives.
struct BusyCursor {
    // Override cursors stack, so nested BusyCursors restore the cursors in reverse order.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// 10^-v as a fixed number without trailing zeros.
std::string toleranceText(int v)
{
    // For example 4 gives "0.000100000", and with the trailing zeros erased, "0.0001".
    std::string text = analysis::formatFixed(std::pow(10.0, -v), 9);
    text.erase(text.find_last_not_of('0') + 1);
    return text;
}

void setBlocked(QSpinBox* spin, int value)
{
    // The blocker keeps valueChanged from reaching the handlers while the code sets the value.
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

} // namespace

// This implementation ignores the field and names a case by its record number, for example "#12"
// for record 12.
std::string DendrogramHost::caseLabel(std::int64_t record, const std::string& /*field*/) const
{
    return "#" + std::to_string(record);
}

void DendrogramHost::saveTable(const std::string& title, const QAbstractItemModel& grid)
{
    // A cancelled dialog returns no path and nothing is written.
    const auto chosen = platform::prompter().saveFile(title, "", "Text files (*.TXT *.TAB);;All files (*)");
    if (!chosen) return;
    std::string text;
    const auto row = [&](const std::function<QString(int)>& cell) {
        // Cells are tab-separated and each row ends with CRLF; the first row is the horizontal
        // header data.
        for (int c = 0; c < grid.columnCount(); ++c) text += (c > 0 ? "\t" : "") + s(cell(c));
        text += "\r\n";
    };
    row([&](int c) { return grid.headerData(c, Qt::Horizontal).toString(); });
    for (int r = 0; r < grid.rowCount(); ++r) row([&](int c) { return grid.index(r, c).data().toString(); });
    // The file is written atomically; a failure is shown in an error box.
    const auto result = platform::files::writeFileAtomic(*chosen, text);
    if (!result.ok) platform::prompter().error(result.error);
}

// ---- form events ----------------------------------------------------------------

void DendrogramWindow::TreeButtonClick()
{
    // A window already shown is closed first, and CloseWindow drops its results before it is shown
    // again.
    if (isVisible()) {
        CloseWindow();
        close();
    }
    // A cluster count of 0 makes ReadMatrix start from one cluster, since it takes at least 1.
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
    // Each kind needs from 2 to MaxClusterItems items. When one kind is impossible the other radio
    // is checked; when both are, ClusterWord ends up checked because it is set last.
    const bool wordsOk = keywords >= 2 && keywords <= analysis::MaxClusterItems;
    const bool casesOk = cases >= 2 && cases <= analysis::MaxClusterItems;
    ClusterWord->setEnabled(wordsOk);
    if (!wordsOk) ClusterRecords->setChecked(true);
    ClusterRecords->setEnabled(casesOk);
    if (!casesOk) ClusterWord->setChecked(true);
    followOccurrence();
    fillCaseLabelFields();
}

void DendrogramWindow::fillCaseLabelFields()
{
    const QString chosen = VarList->currentText();
    QStringList items{QStringLiteral("<none>")};
    for (const std::string& field : host_.caseLabelFields()) items.append(q(field));
    QStringList shown;
    for (int k = 0; k < VarList->count(); ++k) shown.append(VarList->itemText(k));
    // The combo is rebuilt only when the field names changed, so an unchanged list keeps its
    // choice and fires nothing.
    if (items == shown) return;
    const QSignalBlocker block(VarList);
    VarList->clear();
    VarList->addItem(items.front()); // "<none>" carries no field
    for (qsizetype k = 1; k < items.size(); ++k) addName(*VarList, items[k]);
    VarList->setCurrentIndex(std::max(0, VarList->findText(chosen)));
}

void DendrogramWindow::showEvent(QShowEvent* event)
{
    // Availability is checked again on every show, and the options page always comes first.
    QDialog::showEvent(event);
    FormActivate();
    pageTabs->setCurrentIndex(OptionsPage);
}

void DendrogramWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Only on gaining activation, and not while a run is busy, so the radios cannot change during
    // a run.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !control_.busy()) FormActivate();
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
    // During a run the button beeps instead of closing.
    if (computing()) {
        QApplication::beep();
        return;
    }
    close();
}

void DendrogramWindow::closeEvent(QCloseEvent* event)
{
    // The event is ignored so the window stays open during a run.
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
    // CloseWindow checks for a run too, because TreeButtonClick calls it directly.
    if (computing()) {
        QApplication::beep();
        return;
    }
    // With labels_ empty, PaintDendrogram, redrawDendrogram and saveClustersAsDictionary do
    // nothing until the next clustering.
    labels_.clear();
    merges_.clear();
    map2D_->resetScaling();
    map3D_->resetScaling();
    maps_.dissimilarity = analysis::Dissimilarities();
    mapsStale();
}

void DendrogramWindow::mapsStale()
{
    // The 2-D flag lives in the shared state, the 3-D flag in the window; both always drop
    // together.
    state_.MapValid = false;
    map3DValid_ = false;
}

// ---- options ------------------------------------------------------------------

void DendrogramWindow::ClusterWordClick()
{
    // The matrix type is shown only for keyword clustering; for cases the statistics grid has no
    // co-occurrence block.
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
    // Leaves chooses the tree's x axis; with nothing chosen it is by agglomeration order.
    return currentChoice(*Leaves, TreeScale::AgglomerationOrder) == TreeScale::SimilarityIndex;
}

std::string DendrogramWindow::caseLabelField() const { return s(currentName(*VarList)); }

void DendrogramWindow::VarListChange()
{
    state_.ClusterValid = false;
    mapsStale();
    if (const std::string field = caseLabelField(); !field.empty()) host_.loadVariableInfo(field);
}

// The width is used only by the text report, so the maps stay valid.
void DendrogramWindow::WidthDendrogramChange() { state_.ClusterValid = false; }

void DendrogramWindow::ToleranceValueChange() { ToleranceV->setText(q(toleranceText(ToleranceValue->value()))); }

void DendrogramWindow::SeedHistoryDblClick()
{
    QListWidgetItem* item = SeedHistory->currentItem();
    if (!item) return;
    const QString line = item->text();
    // A line such as "... Seed: 1234" sets the seed spin to 1234; a line without "Seed:" or
    // without a number after it leaves the seed alone.
    const int at = line.indexOf(QStringLiteral("Seed:"));
    if (at >= 0) {
        bool ok = false;
        const int seed = line.mid(at + 5).trimmed().toInt(&ok);
        if (ok) RandomSeed->setValue(seed);
    }
    SeedHistory->clearSelection();
}

void DendrogramWindow::SetOptions()
{
    SeedHistory->clearSelection();
    // The seed controls matter only for random starting configurations.
    const bool random = RandomLocation->isChecked();
    RandomSeed->setEnabled(random);
    SeedHistory->setEnabled(random);
    SeedLabel->setEnabled(random);
    map2D_->showShuffle(random);
    map3D_->showShuffle(random);
}

void DendrogramWindow::AddSeedHistory(const std::string& line)
{
    // Lines are recorded only for random starts, and an exact duplicate is not added again.
    if (RandomLocation->isChecked() && SeedHistory->findItems(q(line), Qt::MatchExactly).isEmpty())
        SeedHistory->addItem(q(line));
}

void DendrogramWindow::controlsToOptions(engine::Options& o) const
{
    // Copies every control into the options; the case label list is stored whole along with its
    // chosen index.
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
    for (int k = 0; k < VarList->count(); ++k) o.VarList.items.push_back(s(VarList->itemText(k)));
    o.VarList.index = VarList->currentIndex();
    o.Leaves = static_cast<int>(currentChoice(*Leaves, TreeScale::AgglomerationOrder));
}

void DendrogramWindow::optionsToControls(const engine::Options& o)
{
    // Blocks the change handlers of these six controls while their values are set.
    const QSignalBlocker blockWidth(WidthDendrogram), blockFont(FontSize), blockOcc(OccIndicator),
        blockWindow(WindowWord), blockVar(VarList), blockLeaves(Leaves);
    WidthDendrogram->setValue(o.WidthDendrogram);
    FontSize->setValue(o.FontSize);
    ToleranceValue->setValue(o.ToleranceValue);
    MaxIterations->setValue(o.MaxIterations);
    Animation->setChecked(o.Animation);
    (o.Classic ? Classic : RandomLocation)->setChecked(true);
    // A stored occurrence outside ByCase..WordWindow is clamped into that range.
    setCurrentChoice(*OccIndicator, static_cast<analysis::OccurrenceChoice>(
                                        std::clamp<int>(o.OccIndicator, analysis::ByCase, analysis::WordWindow)));
    WindowWord->setValue(o.WindowWord);
    (o.ClusterWord ? ClusterWord : ClusterRecords)->setChecked(true);
    fillCaseLabelFields();
    const int var = VarList->findText(q(o.VarList.text()));
    VarList->setCurrentIndex(var > 0 ? var : 0);
    setCurrentChoice(*Leaves, o.Leaves > 0 ? TreeScale::SimilarityIndex : TreeScale::AgglomerationOrder);
    // The handlers are then called by hand, once each, so the panels, the window-word field, the
    // zoom buttons, the tree and the seed controls follow the new values.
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
    // "Window of n words" with a window of 5 becomes "Window of 5 words".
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

std::string DendrogramWindow::coefficientText() const { return s(Coefficient->currentText()); }

// ---- pages --------------------------------------------------------------------

void DendrogramWindow::pageChanged(int page)
{
    // RSQ and RsqBtn appear only on their own map page, and only once that map is valid.
    RSQ->setVisible(map3DValid_ && page == Map3DPage);
    RsqBtn->setVisible(state_.MapValid && page == Map2DPage);
    InfoPanel->clear();
    if (control_.busy()) return; // a run lets messages through; the page shows what it has
    if (page != OptionsPage) {
        if (control_.recountNeeded()) host_.recount(); // the count holds the busy state while it runs
        // Leaving the options page reruns the clustering when it is invalid; a failed or stopped
        // run leaves the page as it is.
        if (!state_.ClusterValid && !runClustering()) return;
    }
    switch (page) {
    case DendrogramPage:
        // The spin follows the count without calling PaintDendrogram(true).
        setBlocked(treeClusterCount, mapClusterCount_);
        PaintDendrogram(false);
        break;
    case Map2DPage: map2D_->shown(mapClusterCount_); break;
    case Map3DPage: map3D_->shown(mapClusterCount_); break;
    case ProximityPage: TheWordListChange(); break;
    case StatisticsPage: MatrixTypeChange(); break;
    default: break;
    }
}

bool DendrogramWindow::runClustering()
{
    const auto* data = host_.caseData();
    // Without per-case data nothing can be clustered, so the user is told how to count again.
    if (!data) {
        platform::prompter().information("No per-case data to cluster. Untick \"Disable crosstab and cluster\" "
                                         "and count again.");
        return false;
    }
    if (control_.busy()) return false; // one run at a time
    state_.CoefficientCode = coefficient();
    // The count number is kept so DendrogramSection can tell that the clustering belongs to an
    // older count.
    clusteredCount_ = host_.countNumber();
    analysis::ClusterOptions options;
    options.Occurrence = occurrence();
    options.WindowWord = WindowWord->value();
    options.folders = host_.folders();
    // Each progress message is painted at once with repaint rather than waiting for the event
    // loop.
    const analysis::ClusterFeedback feedback{control_, [this](const std::string& text) {
                                                 InfoPanel->setText(q(text));
                                                 InfoPanel->repaint();
                                             }};
    analysis::ClusterRunResult result;
    try {
        // The busy guard and the hourglass last only for this block, so both end before the
        // results are read.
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
        // Only std::bad_alloc is turned into a failure here; other exceptions leave the function.
        result.outcome = analysis::ClusterOutcome::Failed;
        result.error = "Not enough memory for the clustering.";
    }

    // The keyword choice of the proximity page lists the items.
    std::vector<std::string> sorted = result.labels;
    // The list is filled whatever the outcome, and is empty when the run gave no labels.
    std::sort(sorted.begin(), sorted.end(), foundation::WordLess());
    {
        // Blocked so filling the list does not call TheWordListChange.
        const QSignalBlocker block(TheWordList);
        TheWordList->clear();
        for (const std::string& label : sorted) TheWordList->addItem(q(label));
    }
    // What was shown of an earlier clustering goes.
    coocModel_->clear();
    // Everything of the earlier clustering is cleared before the outcome is checked, so a failed
    // or stopped run leaves empty pages behind.
    statistics_->clear();
    cross_.reset();
    labels_.clear();
    merges_.clear();
    leafOrder_.clear();
    itemCluster_.clear();
    layout_.reset();
    WTree->SetPicture(QImage());
    switch (result.outcome) {
    case analysis::ClusterOutcome::Done: break;
    case analysis::ClusterOutcome::TooManyItems:
        platform::prompter().information("Too many items to cluster: at most " +
                                         std::to_string(analysis::MaxClusterItems) + " keywords or cases.");
        return false;
    case analysis::ClusterOutcome::TooFewItems:
    case analysis::ClusterOutcome::NoKeywords:
        platform::prompter().information("At least two keywords or cases are needed for clustering.");
        return false;
    case analysis::ClusterOutcome::Failed: platform::prompter().error(result.error); return false;
    // A stop asked for by the user returns without a message.
    case analysis::ClusterOutcome::Stopped: return false;
    }
    // The maps' series are named after what they show.
    for (ConceptMapPage* map : {map2D_, map3D_}) map->setSeriesTitle(ClusterRecords->isChecked());
    // The order matters: ReadMatrix loads labels, merges and leaf order, SetMDSColor derives
    // cluster numbers from them, and redrawDendrogram uses both.
    try {
        ReadMatrix();
        SetMDSColor();
        redrawDendrogram();
    } catch (const analysis::ClusterFileError& e) {
        // A file error marks the clustering invalid, so the next page change tries again.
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
    // Items are numbered from 1 in file order; tree leaves that are not among the labels are left
    // out of the leaf order.
    for (std::size_t i = 0; i < labels_.size(); ++i) itemOf.emplace(labels_[i], static_cast<int>(i) + 1);
    leafOrder_.clear();
    for (const std::string& leaf : tree.leaves)
        if (const auto it = itemOf.find(leaf); it != itemOf.end()) leafOrder_.push_back(it->second);
    // At least one cluster, also after TreeButtonClick has set the count to 0.
    mapClusterCount_ = std::max(1, state_.ClusterCount);
    const int n = std::max(1, static_cast<int>(labels_.size()));
    map2D_->setClusterRange(n);
    map3D_->setClusterRange(n);
    {
        const QSignalBlocker block(treeClusterCount);
        // The spin's maximum is the item count; blocked so clamping the value repaints nothing.
        treeClusterCount->setMaximum(n);
    }
    map2D_->showClusterCount(mapClusterCount_);
    // The maps' dissimilarities; the configurations of the last clustering go.
    maps_.dissimilarity =
        analysis::Dissimilarities::fromUpperRows(static_cast<int>(map.labels.size()), map.dissimilarities);
    for (ConceptMapPage* page : {map2D_, map3D_}) {
        page->resetScaling();
        page->clearStatus();
    }
    mapsStale();
    DisplayMDS();
}

void DendrogramWindow::SetMDSColor()
{
    // Cluster numbers for each item at the current count, used for the map colours and the tree
    // labels.
    itemCluster_ = analysis::ClusterNumbers(static_cast<int>(labels_.size()), merges_, leafOrder_, mapClusterCount_);
}

// ---- dendrogram page ------------------------------------------------------------

void DendrogramWindow::PaintDendrogram(bool fromSpin)
{
    if (labels_.empty()) return;
    {
        const BusyCursor busy;
        // From the spin, its value becomes the count; otherwise the spin follows the count without
        // firing.
        if (fromSpin) mapClusterCount_ = treeClusterCount->value();
        else setBlocked(treeClusterCount, mapClusterCount_);
        state_.ClusterCount = mapClusterCount_;
        SetMDSColor();
    }
    redrawDendrogram();
}

void DendrogramWindow::redrawDendrogram()
{
    if (labels_.empty()) return;
    try {
        DendrogramInput input;
        // The tree lines are read again from the tree file on every redraw; the merges come from
        // the shared state.
        input.TreeLines = analysis::readDataClu(host_.folders().treeFile()).lines;
        input.Merges = state_.MergeList;
        // Items are paired only as far as both the labels and the cluster numbers reach.
        for (std::size_t i = 0; i < labels_.size() && i < itemCluster_.size(); ++i)
            input.Items.push_back({labels_[i], itemCluster_[i]});
        // The spin's count decides which of the last merges are drawn dotted.
        input.ClusterCount = treeClusterCount->value();
        input.FontSize = FontSize->value();
        input.ShowScale = similarityScale();
        // Case clustering is titled COSINE; the coefficient's text is used otherwise.
        const std::string title =
            s(Leaves->currentText()) + ": " + (ClusterRecords->isChecked() ? std::string("COSINE") : coefficientText());
        // Upper-cased through QString so letters beyond ASCII are upper-cased too.
        input.Title = s(q(title).toUpper());
        const QSize view = WTree->viewport()->size();
        layout_ = std::make_unique<DendrogramLayout>(input, view);
        // The height of the picture below the view; the scroll bar is shown only when this is
        // positive.
        const int hidden = layout_->size().height() - view.height();
        {
            const QSignalBlocker block(TreeScroll);
            // Blocked so setting the range calls no scroll handler; the slice is shown once,
            // below.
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
    if (!layout_) return;
    const QSize view = WTree->viewport()->size().expandedTo(QSize(1, 1));
    // With the scroll bar hidden the slice starts at the top.
    const int top = TreeScroll->isVisible() ? TreeScroll->value() : 0;
    // Only a viewport-sized slice is rendered, so a tall tree costs one view of pixels per scroll.
    WTree->SetPicture(layout_->render(QRect(QPoint(0, top), view)));
}

QImage DendrogramWindow::wholeTree() const
{
    QImage image;
    // The whole picture at once; render gives a null image when it cannot be allocated, which is
    // reported here.
    if (layout_) image = layout_->render(QRect(QPoint(0, 0), layout_->size()));
    if (image.isNull()) platform::prompter().error("The dendrogram is too large to be drawn as one picture.");
    return image;
}

void DendrogramWindow::FontSizeChange()
{
    // Zoom buttons keep the font within 4 to 30 points.
    DZoomIn->setEnabled(FontSize->value() < 30);
    DZoomOut->setEnabled(FontSize->value() > 4);
    redrawDendrogram();
}

void DendrogramWindow::PrintDendoClick()
{
    if (const QImage image = wholeTree(); !image.isNull()) host_.printSave().PrintGraphicOnPages(image);
}

void DendrogramWindow::saveTreeImage()
{
    if (const QImage image = wholeTree(); !image.isNull()) host_.printSave().SavePicture(image);
}

void DendrogramWindow::saveClustersAsDictionary()
{
    if (labels_.empty()) return;
    const auto chosen = platform::prompter().saveFile("Save cluster as dictionary", host_.dictionaryFolder().string(),
                                                      "Category files (*.CAT)");
    if (!chosen || chosen->empty()) return;
    std::filesystem::path file = *chosen;
    // ".CAT" is added only when the chosen name has no extension.
    if (!file.has_extension()) file += ".CAT";
    try {
        foundation::OutlineModel outline;
        outline.Lines().Assign(
            ClusterDictionaryLines(labels_, itemCluster_, treeClusterCount->value(), host_.dictionaryEntries()));
        outline.SaveToFile(file);
    } catch (const std::exception& e) {
        platform::prompter().error(std::string("The clusters could not be saved: ") + e.what());
    }
}

// ---- proximity page -------------------------------------------------------------

std::shared_ptr<analysis::CrossDatFile> DendrogramWindow::crossFile()
{
    // The pair file is read once per clustering and then shared with the statistics model;
    // runClustering resets it.
    if (!cross_) cross_ = std::make_shared<analysis::CrossDatFile>(host_.folders().crossFile());
    return cross_;
}

void DendrogramWindow::TheWordListChange()
{
    // Nothing is shown before a valid clustering or with an empty list.
    if (!state_.ClusterValid || TheWordList->count() == 0) return;
    if (TheWordList->currentIndex() < 0) {
        const QSignalBlocker block(TheWordList);
        // The first item is selected without calling this handler again.
        TheWordList->setCurrentIndex(0);
    }
    const BusyCursor busy;
    // Counts are hidden for case clustering and for the cosine coefficient, leaving only the
    // similarity columns.
    const bool cosine = ClusterRecords->isChecked() || coefficient() == analysis::CosineTheta;
    const std::string chosen = s(TheWordList->currentText());
    std::vector<ProximityRow> rows;
    try {
        const auto cross = crossFile();
        // A keyword missing from the pair file gives -1, so item 0, and ProximityRows returns no
        // rows.
        rows = ProximityRows(*cross, FindInList(cross->labels(), chosen) + 1);
    } catch (const analysis::ClusterFileError& e) {
        // After an error the rows stay empty and the table is still rebuilt.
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
        // Each cell keeps a key in Qt::UserRole: the label, the parsed number, or the similarity.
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
        // The bar column is shown in bold.
        items.back()->setFont(bold);
        coocModel_->appendRow(items);
    }
    // An item with no co-occurrences still shows one empty row.
    if (rows.empty()) coocModel_->setRowCount(1);
    for (int c = 1; c <= 3; ++c) CoocGrid->setColumnHidden(c, cosine);
    CoocGrid->resizeColumnsToContents();
    // The similarity column gets 15 extra pixels beyond its contents.
    CoocGrid->setColumnWidth(4, CoocGrid->columnWidth(4) + 15);

    // The plot: each label as far from the left as it is dissimilar.
    const int P = ScaleMult->value();
    QString text = QStringLiteral(" ") + q(chosen);
    for (const ProximityRow& row : rows) {
        // Each label is indented by P - round(P x similarity) + 2 blanks: with P = 40, a
        // similarity of 0.25 gives 32 blanks and 1 gives 2; a similarity above 1 gives a single
        // blank.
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
    // The origin is the memo text's left edge in the scale's coordinates: the viewport offset plus
    // the document margin, minus the horizontal scroll, so the ticks follow the text.
    const int origin = CoocMemo->viewport()->mapTo(this, QPoint(0, 0)).x() - CoocScale->mapTo(this, QPoint(0, 0)).x() +
                       static_cast<int>(CoocMemo->document()->documentMargin()) -
                       CoocMemo->horizontalScrollBar()->value();
    const int P = ScaleMult->value();
    const int tick = CoocScale->height() - 2;
    painter.setPen(Qt::black);
    for (int k = 10; k >= 0; --k) {
        const double v = k / 10.0;
        const int f = static_cast<int>(std::nearbyint(P * v));
        // The same indent formula as the memo, so the tick for k/10 lies where a label of that
        // similarity starts.
        const int x = origin + (f > P ? 1 : P - f + 2) * blank;
        painter.drawLine(x, tick - 4, x, tick);
        const QString label = q(analysis::formatFixed(v, 1));
        // Each value is centred on its tick at the top of the scale.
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
    if (!state_.ClusterValid) return;
    const BusyCursor busy;
    ClusterStatisticsModel::Setup setup;
    setup.cases = ClusterRecords->isChecked();
    // With no type chosen, only the co-occurrence matrix is shown.
    setup.matrices = currentChoice(*MatrixType, ClusterStatisticsModel::Matrices::Cooccurrence);
    setup.occurrence = occurrenceText();
    setup.coefficient = coefficientText();
    try {
        // A file error clears the grid rather than leaving an earlier clustering's statistics.
        statistics_->load(crossFile(), host_.folders().mergeFile(), setup);
    } catch (const analysis::ClusterFileError& e) {
        statistics_->clear();
        platform::prompter().error(e.what());
    }
    // The first column is 200 pixels wide for the titles and labels.
    CGrid->setColumnWidth(0, 200);
}

void DendrogramWindow::printStatistics()
{
    GridPrintSettings settings;
    settings.JobName = "Lexitrak cluster analysis";
    host_.printSave().PrintTheGrid("Cluster Analysis Statistics", *statistics_, settings);
}

void DendrogramWindow::saveStatistics() { host_.saveTable("Cluster Analysis Statistics", *statistics_); }

// ---- concept maps ---------------------------------------------------------------

void DendrogramWindow::DisplayMDS()
{
    // processEvents below can call DisplayMDS again; such a call only asks for one more round and
    // returns.
    if (displaying_) {
        displayAgain_ = true; // drawn again when the running redraw ends
        return;
    }
    displaying_ = true;
    do {
        displayAgain_ = false;
        map2D_->draw();
        map3D_->draw();
        QCoreApplication::processEvents();
        // The 2-D map is rescaled only once its configuration is valid.
        if (state_.MapValid) map2D_->RescaleMDS();
        QCoreApplication::processEvents();
    } while (displayAgain_);
    displaying_ = false;
}

void DendrogramWindow::SetAllButtons(bool value)
{
    // With value false the tabs and map controls are disabled and RSQ and RsqBtn hidden; the 3-D
    // rotation stops in both cases.
    pageTabs->tabBar()->setEnabled(value);
    map2D_->setControlsEnabled(value);
    map3D_->setControlsEnabled(value);
    map3D_->stopRotation();
    RSQ->setVisible(value && pageTabs->currentIndex() == Map3DPage);
    RsqBtn->setVisible(value && pageTabs->currentIndex() == Map2DPage);
    // Painted at once rather than on the next event loop pass.
    pageTabs->repaint();
}

analysis::MapOptions DendrogramWindow::scalingOptions() const
{
    analysis::MapOptions options;
    options.toleranceExponent = ToleranceValue->value();
    options.maxIterations = MaxIterations->value();
    options.classic = Classic->isChecked();
    // The spin's minimum means no fixed seed, so options.seed stays unset.
    if (RandomSeed->value() != RandomSeed->minimum()) options.seed = RandomSeed->value();
    options.animation = Animation->isChecked();
    options.isotonic = NewAlgorithm->isChecked();
    return options;
}

void DendrogramWindow::showStatus(const std::string& text, bool paintNow)
{
    InfoPanel->setText(q(text));
    if (paintNow) InfoPanel->repaint();
}

void DendrogramWindow::clusterCountChosen(int count)
{
    // A count chosen on a map becomes the shared count; the tree's spin takes it when the tree
    // page is next shown.
    mapClusterCount_ = count;
    state_.ClusterCount = mapClusterCount_;
    SetMDSColor();
    DisplayMDS();
}

void DendrogramWindow::stopRotation() { map3D_->stopRotation(); }

bool DendrogramWindow::mapShown(MapDimension dimension) const
{
    // True only when the page of that map is the current one.
    return pageTabs->currentIndex() == (dimension == MapDimension::ThreeD ? Map3DPage : Map2DPage);
}

PrintSave& DendrogramWindow::printSave() { return host_.printSave(); }

ConceptMapCharts DendrogramWindow::mapCharts() const { return {&map2D_->chart(), &map3D_->chart()}; }

void DendrogramWindow::setChartOptions(const ChartOptionsOpener& open)
{
    map3D_->setChartOptions(open);
    map2D_->setChartOptions(open);
}

// ---- the report ---------------------------------------------------------------

bool DendrogramWindow::DendrogramToReport(const std::filesystem::path& reportFile)
{
    // Writes the dendrogram section into the report file; an empty section results when the
    // clustering cannot be made.
    return analysis::DendrogramToReport(reportFile, DendrogramSection());
}

std::vector<std::string> DendrogramWindow::DendrogramSection()
{
    // A clustering of an earlier count is made again from the current one.
    if ((!state_.ClusterValid || clusteredCount_ != host_.countNumber()) && !runClustering()) return {};
    // Reaching here means the clustering is valid and belongs to the current count.
    analysis::DendrogramTextOptions options;
    options.width = WidthDendrogram->value();
    options.similarityScale = similarityScale();
    // The report title keeps "Cosine" in mixed case, unlike the upper-cased title on screen.
    options.title = "   " + s(Leaves->currentText()) + ": " +
                    (ClusterRecords->isChecked() ? std::string("Cosine") : coefficientText());
    try {
        return analysis::DendrogramTextFromFiles(host_.folders(), options);
    } catch (const analysis::ClusterFileError&) {
        return {};
    }
}

} // namespace app
