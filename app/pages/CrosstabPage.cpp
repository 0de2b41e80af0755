/*
 * Runs the crosstabulation page, which tabulates the counted keywords, as rows, against other
 * keywords, case numbers, a grouping variable or the text fields, and can append association or
 * agreement statistic columns. Most handlers return at once while the session is busy. The others
 * rebuild the drop-downs that depend on other choices, reorder the session counter's keyword list
 * (its order is the row order of every build), and then call BuildCrossTable or
 * ComputeCrossStatistics. A build reads per-case data once per count into data_, tabulates it,
 * computes or reuses statistics_, and hands the result to CrosstabModel inside a Busy scope.
 * layoutTail then sizes the columns and enables the chart, map, heat map and discriminant buttons.
 * Validity lives in the counter's StatsValid and CrosstabReady flags, so any change that alters
 * the statistics clears StatsValid before building.
 */
#include "app/pages/CrosstabPage.h"

#include "analysis/Agreement.h"
#include "analysis/Association.h"
#include "analysis/CaseRecordsSource.h"
#include "app/charts/ChartWindow.h"
#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/common/CurrentRow.h"
#include "app/common/FormSet.h"
#include "app/common/OptionControls.h"
#include "app/common/PrintSave.h"
#include "app/heatmap/HeatMapDialog.h"
#include "app/multivariate/CorrespondenceDialog.h"
#include "app/multivariate/DiscriminantDialog.h"
#include "app/output/ExportDialog.h"
#include "app/pages/CrosstabModel.h"
#include "app/pages/PageHost.h"
#include "engine/CountWords.h"
#include "engine/Settings.h"
#include "engine/VarInfo.h"
#include "platform/Prompter.h"
#include "session/Choices.h"
#include "session/OutputReport.h"
#include "session/Session.h"
#include "session/Startup.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

using namespace session;

namespace app {

namespace {

using namespace controls;

// Pixel width given by restoreWidths to a statistic column that had no saved width, such as the
// column that first appears when a statistic is chosen.
constexpr int kDefaultColumnWidth = 62;

// "Statistic:" and "Agreement:" entries with their codes (analysis::StatisticCode,
// analysis::AgreementCode; kNoStatistic for "None").
const std::initializer_list<std::pair<const char*, int>> kStatistics = {
    {"None", kNoStatistic},
    {"Chi-square", analysis::StatChiSquare},
    {"Likelihood ratio", analysis::StatLikelihoodRatio},
    {"Student's F", analysis::StatF},
    {"Tau-a", analysis::StatTauA},
    {"Tau-b", analysis::StatTauB},
    {"Tau-c", analysis::StatTauC},
    {"Somers' D", analysis::StatSomersD},
    {"Somers' Dxy", analysis::StatSomersDxy},
    {"Somers' Dyx", analysis::StatSomersDyx},
    {"Gamma", analysis::StatGamma},
    {"Spearman's Rho", analysis::StatSpearman},
    {"Pearson's R", analysis::StatPearson}};
// The codes travel as the drop-downs' item data. statisticCode and agreementCode read them back,
// with -1 when no entry is current.
const std::initializer_list<std::pair<const char*, int>> kAgreements = {{"None", kNoStatistic},
                                                                        {"Pct Agreement", analysis::AgreePercent},
                                                                        {"Cohen's Kappa", analysis::AgreeKappa},
                                                                        {"Scott's Pi", analysis::AgreeScottsPi},
                                                                        {"Free (nominal)", analysis::AgreeFreeNominal},
                                                                        {"Krippendorff's R", analysis::AgreeR},
                                                                        {"Krippendorff's r-bar", analysis::AgreeRBar},
                                                                        {"Free (ordinal)", analysis::AgreeFreeOrdinal},
                                                                        {"Intraclass r", analysis::AgreeIntraclass}};

using Order = CrosstabOrder;

// A drop-down entry: its caption and the choice it carries.
struct Entry {
    const char* caption;
    int choice;
};
using Entries = std::vector<Entry>;

// These four orders are always offered. SortTableListDropDown appends kStatisticOrder and
// kProbabilityOrder only while a statistic can be shown, so positions 4 and 5 can vanish from the
// list.
const Entries kBaseOrders = {{"Keyword", ByKeyword},
                             {"Keyword frequency", ByFrequency},
                             {"Case occurrence", ByCases},
                             {"Dictionary order", ByDictionary}};
const Entry kStatisticOrder = {"Statistics", ByStatistic};
const Entry kProbabilityOrder = {"Probability", ByProbability};

using analysis::CellDisplay;
// These four displays are always offered. DisplayStatDropDown appends kWordPercent, or
// kCasePercent and kCategoryPercent, depending on the cross kind and on the tabulation.
const Entries kBaseDisplays = {{"Count", static_cast<int>(CellDisplay::Count)},
                               {"Row percent", static_cast<int>(CellDisplay::RowPercent)},
                               {"Column percent", static_cast<int>(CellDisplay::ColumnPercent)},
                               {"Total percent", static_cast<int>(CellDisplay::TotalPercent)}};
const Entry kWordPercent = {"Percent of total words", static_cast<int>(CellDisplay::WordPercent)};
const Entry kCasePercent = {"Percent of cases", static_cast<int>(CellDisplay::CasePercent)};
const Entry kCategoryPercent = {"Category percent", static_cast<int>(CellDisplay::CategoryPercent)};

// Makes a drop-down list hold `items`, keeping its choice when it still
// exists, else the first item; a list without a choice takes `fallback` when
// that exists. Returns whether the choice changed.
bool setItems(QComboBox* combo, const Entries& items, int fallback)
{
    // The position, not the choice value, is what survives. Example: a list of six orders at index
    // 5 ("Probability") is cut to the four base orders, and since 5 >= 4 the index falls to 0
    // ("Keyword") and the call returns true.
    const int chosen = combo->currentIndex();
    // An identical list (same captions and data, in the same order) is left alone, so its current
    // index is untouched.
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        const Entry& item = items[static_cast<std::size_t>(i)];
        same = combo->itemText(i) == QString::fromUtf8(item.caption) && combo->itemData(i) == QVariant(item.choice);
    }
    // Clearing and refilling emit no change signals. Callers store the outcome themselves through
    // keepChoice.
    const QSignalBlocker block(combo);
    if (!same) {
        combo->clear();
        for (const Entry& item : items) addChoice(*combo, QString::fromUtf8(item.caption), item.choice);
    }
    // Example: a list that showed nothing (-1) with fallback 2 ends at index 2 and returns true,
    // because -1 != 2.
    int index = chosen < 0 ? fallback : chosen;
    if (index < 0 || index >= combo->count()) index = 0;
    combo->setCurrentIndex(index);
    return index != chosen;
}

// Selects the entry whose data equals `choice` without emitting signals. Callers follow it with
// keepChoice so the options model sees the new position.
template <typename Choice>
void setQuietly(QComboBox* combo, Choice choice)
{
    const QSignalBlocker block(combo);
    setCurrentChoice(*combo, choice);
}

// When no entry is current, the fallback is ByKeyword.
Order currentOrder(const QComboBox& sortTableList) { return currentChoice(sortTableList, ByKeyword); }

CellDisplay currentDisplay(const QComboBox& displayStat) { return currentChoice(displayStat, CellDisplay::Count); }

// Anything but the case-occurrence entry, including no current entry, counts as keyword frequency.
bool caseOccurrence(const QComboBox& tabulate)
{
    return currentChoice(tabulate, Tabulate::KeywordFrequency) == Tabulate::CaseOccurrence;
}

analysis::CrossKind crossKind(const QComboBox& crossWith)
{
    return currentChoice(crossWith, analysis::CrossKind::OtherKeywords);
}

// Compares only kind, variable and caseOccurrence, the fields crossOptions() fills. The display
// and statistic choices do not enter the comparison, so changing them never marks a built table as
// stale here.
bool sameChoice(const analysis::CrossOptions& a, const analysis::CrossOptions& b)
{
    return a.kind == b.kind && a.variable == b.variable && a.caseOccurrence == b.caseOccurrence;
}

// Why `what` (the map, the heat map) has no crosstabulation to work on.
std::string nothingBuilt(const session::Session& session, const std::string& what)
{
    // The checks run in order: no counted case first, then no counted word, then the generic
    // message. The generic message also covers the case with no counter at all.
    const engine::WordCounter* counter = session.counter();
    if (counter && counter->state.CaseCount == 0)
        return what + " needs counted words, and no case was counted: the data table has no records, or the case "
                      "filter keeps none of them.";
    if (counter && !(counter->state.NonExcludedTotal > 0))
        return what + " needs counted words, and the cases hold none (their text is empty, or every word was "
                      "excluded).";
    return what + " needs a crosstabulation, and none was built.";
}

} // namespace

// Decides the chart, heat map and map buttons, and the case and category percent displays offered
// by DisplayStatDropDown.
bool groupsChosen(const QComboBox& crossWith)
{
    const analysis::CrossKind kind = crossKind(crossWith);
    return kind == analysis::CrossKind::Variable || kind == analysis::CrossKind::TextFields;
}

// A build or statistics pass from start to end: the choices locked, the old
// table greyed, the Stop button shown; at the end the flags and controls
// come back whatever happened.
class CrosstabPage::Busy {
public:
    // scope_ and guard_ are built from the run control before the body runs. repaint() draws the
    // greyed text at once, before the pass keeps the event loop from painting.
    Busy(CrosstabPage& page, bool clearStatus)
        : page_(page), clearStatus_(clearStatus), scope_(page.session_.runControl()), guard_(page.session_.runControl())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page_.choicesPanel->setEnabled(false);
        QPalette grey = page_.tableGrid->palette();
        grey.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
        page_.tableGrid->setPalette(grey);
        page_.tableGrid->repaint();
    }
    // Runs on a normal end, after a stop and while an exception unwinds. CrosstabReady is set true
    // in every case. The body runs before guard_ and then scope_ are destroyed, in reverse
    // declaration order.
    ~Busy()
    {
        page_.tableGrid->setPalette(QPalette());
        page_.choicesPanel->setEnabled(true);
        QApplication::restoreOverrideCursor();
        if (clearStatus_) page_.session_.runControl().showInfo("");
        if (page_.session_.counter()) page_.session_.counter()->state.CrosstabReady = true;
        emit page_.passEnded();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CrosstabPage& page_;
    bool clearStatus_;
    engine::RunScope scope_;
    engine::BusyGuard guard_;
};

// model_ is parented to the page, so Qt deletes it with the page.
CrosstabPage::CrosstabPage(session::Session& session, PageHost& host)
    : session_(session), host_(host), model_(new CrosstabModel(this))
{
    buildWidgets();
    tableGrid->setModel(model_);
    tableGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keepCurrentRow(*tableGrid);
    QHeaderView* header = tableGrid->horizontalHeader();
    header->setDefaultSectionSize(CrosstabMinimumColumnWidth);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    {
        // Clearing the indicator with signals blocked keeps sortIndicatorChanged from reaching
        // CrossGridClickSort during setup.
        const QSignalBlocker block(header);
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    tableGrid->setColumnWidth(0, 125);
    // The filter routes key presses on the grid to CrossGridKeyDown for Ctrl+Delete.
    tableGrid->installEventFilter(this);
    connectControls();
    // A count clears the statistic; its end enables the dendrogram when the
    // count made its data (and the crosstab is not disabled).
    connect(&session_, &session::Session::countStarted, this, &CrosstabPage::countStarted);
    // Runs after each count. The dendrogram button follows the counter's flag, but stays disabled
    // while the CrossInfo option is set.
    connect(&session_, &session::Session::counted, this, [this] {
        if (const engine::WordCounter* counter = session_.counter())
            setDendrogramEnabled(counter->state.TreeButtonEnabled && !session_.options().CrossInfo);
    });
}

// Only creates and lays out the widgets. Signals are wired afterwards by connectControls, so
// building fires no handler.
void CrosstabPage::buildWidgets()
{
    page_ = named(new QWidget, "TabCrosstab");
    auto* v = new QVBoxLayout(page_);
    choicesPanel = named(new QFrame(page_), "choicesPanel");
    QFrame* panel = choicesPanel;
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    tabulateCombo = choiceDropDown<Tabulate>(
        panel, "Lexitrak",
        {{"Keyword frequency", Tabulate::KeywordFrequency}, {"Case occurrence", Tabulate::CaseOccurrence}});
    crossWithCombo = choiceDropDown<analysis::CrossKind>(panel, "CrossWith",
                                                         {{"<other keywords>", analysis::CrossKind::OtherKeywords},
                                                          {"<cases number>", analysis::CrossKind::CaseNumbers}});
    displayCombo = choiceDropDown<CellDisplay>(panel, "DisplayStat",
                                               {{"Count", CellDisplay::Count},
                                                {"Row percent", CellDisplay::RowPercent},
                                                {"Column percent", CellDisplay::ColumnPercent},
                                                {"Total percent", CellDisplay::TotalPercent},
                                                {"Word percent", CellDisplay::WordPercent}});
    sortOrderCombo = choiceDropDown<Order>(panel, "SortTableList",
                                           {{"Keyword", ByKeyword},
                                            {"Keyword frequency", ByFrequency},
                                            {"Case occurrence", ByCases},
                                            {"Dictionary order", ByDictionary},
                                            {"Statistic", ByStatistic},
                                            {"Probability", ByProbability}});
    statisticCombo = choiceDropDown<int>(panel, "StatType", kStatistics);
    statisticCombo->setMaxVisibleItems(15);
    statisticLabel = label(panel, "&Statistic:", statisticCombo, "statisticLabel");
    agreementCombo = choiceDropDown<int>(panel, "AgreeType", kAgreements);
    agreementCombo->setMaxVisibleItems(12);
    agreementLabel = label(panel, "Agreement:", agreementCombo, "agreementLabel");
    // Hidden from the start; applyVisibility shows it only when the text fields are chosen as
    // columns.
    agreementCombo->hide();
    agreementLabel->hide();
    probabilityLabel = label(panel, "Probability:", nullptr, "probabilityLabel");
    oneTailRadio = radio(panel, "OneTail", "&1 tail", true);
    twoTailsRadio = radio(panel, "TwoTails", "&2 tails");
    frequencyBox = named(new QGroupBox("Frequency:", panel), "FreqPanel");
    auto* fp = new QHBoxLayout(frequencyBox);
    fp->setContentsMargins(4, 0, 4, 0);
    absoluteRadio = radio(frequencyBox, "AbsFreq", "Absolute");
    relativeRadio = radio(frequencyBox, "RelFreq", "Relative", true);
    fp->addWidget(absoluteRadio);
    fp->addWidget(relativeRadio);
    chartButton = tool(panel, "ChartRow", "Chart", "Chart selected rows");
    mapButton = tool(panel, "PCOChart", "Map", "Correspondence plot");
    heatMapButton = tool(panel, "HeatBtn", "Heat map", "Clustering and heatmap");
    discriminantButton = tool(panel, "DiscriminantBtn", "Discriminant", "Discriminant analysis");
    dendrogramButton = tool(panel, "TreeButton", "Dendrogram", "Display dendrogram of keywords");
    saveButton = tool(panel, "SaveCrossBtn", "Save", "Save crosstab", QStyle::SP_DialogSaveButton);
    printButton = printTool(panel, "PrintCrossBtn", "Print crosstab");

    g->addWidget(label(panel, "&Tabulate:", tabulateCombo), 0, 0);
    g->addWidget(tabulateCombo, 0, 1);
    g->addWidget(label(panel, "W&ith:", crossWithCombo), 0, 2);
    g->addWidget(crossWithCombo, 0, 3);
    g->addWidget(label(panel, "Displ&ay:", displayCombo), 0, 4);
    g->addWidget(displayCombo, 0, 5);
    g->addWidget(label(panel, "Sort &by:", sortOrderCombo), 0, 6);
    g->addWidget(sortOrderCombo, 0, 7);
    g->addWidget(statisticLabel, 1, 0);
    g->addWidget(statisticCombo, 1, 1);
    g->addWidget(agreementLabel, 1, 2);
    g->addWidget(agreementCombo, 1, 3);
    auto* tails = new QHBoxLayout;
    tails->addWidget(probabilityLabel);
    tails->addWidget(oneTailRadio);
    tails->addWidget(twoTailsRadio);
    g->addLayout(tails, 1, 4, 1, 2);
    g->addWidget(frequencyBox, 1, 6, 1, 2);
    auto* tools = new QHBoxLayout;
    for (QToolButton* b : {chartButton, mapButton, heatMapButton, discriminantButton, dendrogramButton})
        tools->addWidget(b);
    tools->addStretch(1);
    tools->addWidget(saveButton);
    tools->addWidget(printButton);
    // The tool row spans all nine grid columns. Stretching column 8, which holds no control, keeps
    // the drop-downs packed to the left.
    g->addLayout(tools, 2, 0, 1, 9);
    g->setColumnStretch(8, 1);
    v->addWidget(panel);

    tableGrid = named(new widgets::StringGrid(page_), "CrossGrid");
    // The grid starts with two columns until a model supplies its own.
    tableGrid->Grid()->SetColCount(2);
    v->addWidget(tableGrid, 1);
}

// The handlers are bound to activated, which Qt emits only for a user's choice. Programmatic
// changes made through setItems or setQuietly therefore never re-enter them.
void CrosstabPage::connectControls()
{
    connect(tableGrid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) { CrossGridClickSort(column); });
    connect(tabulateCombo, &QComboBox::activated, this, &CrosstabPage::LexitrakChange);
    connect(crossWithCombo, &QComboBox::activated, this, &CrosstabPage::CrossWithChange);
    connect(displayCombo, &QComboBox::activated, this, &CrosstabPage::DisplayStatChange);
    connect(sortOrderCombo, &QComboBox::activated, this, &CrosstabPage::SortTableListChange);
    connect(statisticCombo, &QComboBox::activated, this, [this] { StatTypeChange(true); });
    connect(agreementCombo, &QComboBox::activated, this, &CrosstabPage::AgreeTypeChange);
    connect(oneTailRadio, &QRadioButton::clicked, this, &CrosstabPage::OneTailClick);
    connect(twoTailsRadio, &QRadioButton::clicked, this, &CrosstabPage::TwoTailsClick);
    connect(relativeRadio, &QRadioButton::clicked, this, &CrosstabPage::RelFreqClick);
    connect(absoluteRadio, &QRadioButton::clicked, this, &CrosstabPage::AbsFreqClick);
    // These bindings tie each control to its option field, so a user's choice is stored. Changes
    // made without signals are stored through keepChoice.
    session::OptionsModel& options = session_.optionsModel();
    bindOptionIndex(*tabulateCombo, options, &engine::Options::Lexitrak);
    bindOptionIndex(*displayCombo, options, &engine::Options::DisplayStat);
    bindOptionIndex(*sortOrderCombo, options, &engine::Options::SortTableList);
    bindOptionIndex(*statisticCombo, options, &engine::Options::StatType);
    bindOptionIndex(*agreementCombo, options, &engine::Options::AgreeType);
    bindOption(*oneTailRadio, *twoTailsRadio, options, &engine::Options::OneTail);
    bindOption(*relativeRadio, *absoluteRadio, options, &engine::Options::RelFreq);
    connect(mapButton, &QToolButton::clicked, this, &CrosstabPage::PCOChartClick);
    connect(chartButton, &QToolButton::clicked, this, &CrosstabPage::ChartRowClick);
    connect(heatMapButton, &QToolButton::clicked, this, &CrosstabPage::HeatBtnClick);
    connect(discriminantButton, &QToolButton::clicked, this, &CrosstabPage::DiscriminantBtnClick);
    connect(printButton, &QToolButton::clicked, this, &CrosstabPage::PrintCrossBtnClick);
    connect(saveButton, &QToolButton::clicked, this, &CrosstabPage::saveClicked);
    connect(dendrogramButton, &QToolButton::clicked, this, &CrosstabPage::dendrogramClicked);
}

CrosstabPage::~CrosstabPage() = default;

// ---------------------------------------------------------------- state

bool CrosstabPage::StatsValid() const { return session_.counter() && session_.counter()->state.StatsValid; }

bool CrosstabPage::CrosstabReady() const { return session_.counter() && session_.counter()->state.CrosstabReady; }

void CrosstabPage::setStatsValid(bool valid)
{
    if (session_.counter()) session_.counter()->state.StatsValid = valid;
}

const analysis::CrosstabMatrix& CrosstabPage::CrosstabMatrix() const { return model_->table(); }

std::shared_ptr<const analysis::CrosstabStatistics> CrosstabPage::statistics() const
{
    return model_->content().statistics;
}

// Example: entries "<other keywords>", "<cases number>", age, sex, and then the text fields.
// Choosing sex (index 3) gives variable 3 - 2 = 1, because findData returns the first variable
// entry, at index 2.
analysis::CrossOptions CrosstabPage::crossOptions() const
{
    analysis::CrossOptions options;
    const QComboBox& with = *crossWithCombo;
    options.kind = crossKind(with);
    if (options.kind == analysis::CrossKind::Variable) // the variables' entries follow each other
        options.variable = with.currentIndex() - with.findData(static_cast<int>(analysis::CrossKind::Variable));
    options.caseOccurrence = caseOccurrence(*tabulateCombo);
    return options;
}

// True only for a grouping variable with a statistic other than None whose drop-down is visible.
bool CrosstabPage::associationShown() const
{
    return statisticCombo->isVisibleTo(choicesPanel) && statisticCode() != kNoStatistic &&
           crossOptions().kind == analysis::CrossKind::Variable;
}

// Agreement needs at least two text fields, since it compares the fields with each other.
bool CrosstabPage::agreementShown() const
{
    return agreementCombo->isVisibleTo(choicesPanel) && agreementCode() != kNoStatistic &&
           session_.textFieldCount() > 1 && crossOptions().kind == analysis::CrossKind::TextFields;
}

// ---------------------------------------------------------------- page

void CrosstabPage::applyVisibility()
{
    // Visibility only. The drop-down lists themselves are rebuilt by SortTableListDropDown and
    // DisplayStatDropDown.
    const bool variable = groupsChosen(*crossWithCombo);
    const bool agreement = crossKind(*crossWithCombo) == analysis::CrossKind::TextFields;
    statisticCombo->setVisible(variable && !agreement);
    agreementCombo->setVisible(agreement);
    agreementLabel->setVisible(agreement);
    const bool statistic = statisticCombo->isVisibleTo(choicesPanel);
    statisticLabel->setVisible(statistic);
    // The tail choice shows only for statistic codes greater than analysis::StatF. Chi-square,
    // likelihood ratio and F (the codes at or below it) hide it.
    const bool tails = statistic && statisticCode() > analysis::StatF;
    for (QWidget* w : {static_cast<QWidget*>(probabilityLabel), static_cast<QWidget*>(oneTailRadio),
                       static_cast<QWidget*>(twoTailsRadio)})
        w->setVisible(tails);
    // The frequency choice needs a code above the likelihood ratio and keyword-frequency
    // tabulation.
    frequencyBox->setVisible(statistic && statisticCode() > analysis::StatLikelihoodRatio &&
                             !caseOccurrence(*tabulateCombo));
}

// The sort order goes back to keyword order quietly, and is stored, before the lists are rebuilt.
// A pending recount runs on the first text field.
void CrosstabPage::enterPage()
{
    applyVisibility();
    setQuietly(sortOrderCombo, ByKeyword);
    keepChoice(*sortOrderCombo, &engine::Options::SortTableList);
    if (session_.runControl().recountNeeded()) session_.count(session_.firstTextField());
    SortTableListDropDown();
    DisplayStatDropDown();
}

// Rebuilds when no table is ready, when the table was built in another order, or when a header
// click has reordered it. The rows then follow the keyword order again.
void CrosstabPage::PageEntered()
{
    if (!idle()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    enterPage();
    QApplication::restoreOverrideCursor();
    // The rows follow the keyword order again.
    if (!CrosstabReady() || builtOrder_ != ByKeyword || model_->sortColumn() >= 0) SortTableListChange();
}

// Counting first gives the drop-downs and the build fresh counter state.
void CrosstabPage::RecountClick()
{
    if (!idle()) return;
    session_.count(session_.firstTextField());
    applyVisibility();
    SortTableListDropDown();
    DisplayStatDropDown();
    SortTableListChange();
}

// ---------------------------------------------------------------- choices

void CrosstabPage::SortTableListChange()
{
    // Orders by statistic or probability need valid statistics. BuildCrossTable computes them, and
    // if a stop leaves them incomplete the keyword list keeps its order and no second build runs.
    if (!idle()) return;
    const Order order = currentOrder(*sortOrderCombo);
    if ((order == ByStatistic || order == ByProbability) && !StatsValid()) {
        // The values to order by first; a stop leaves the rows as they are.
        BuildCrossTable();
        if (!StatsValid()) return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Reorders the counter's keyword list in place. The build that follows takes its rows in that
    // order.
    sortKeywordList(order);
    QApplication::restoreOverrideCursor();
    BuildCrossTable();
}

// Changes the session counter's KeywordList, which other users of the counter share. Orders that
// are not listed here leave it as it is.
void CrosstabPage::sortKeywordList(int order)
{
    if (!session_.counter()) return;
    TN_StringList& keywords = session_.counter()->KeywordList;
    switch (order) {
    case ByKeyword: keywords.SetSorted(true); break;
    case ByFrequency: keywords.SortByField(1, false); break;
    case ByCases: keywords.SortByField(2, false); break;
    case ByDictionary: keywords.SortByField(5, true); break;
    case ByStatistic:
    case ByProbability: {
        // Without computed statistics there is nothing to order by, so the list stays as it was.
        if (!statistics_) break;
        const std::vector<std::string> names = keywordRows();
        TN_StringList sorted(false, keywords.Duplicates());
        // orderedByKey returns the current row names in statistic order, or in probability order
        // when the flag is true. Each keyword keeps its attached object through IndexOf on the old
        // list.
        for (const std::string& name : statistics_->orderedByKey(names, order == ByProbability))
            sorted.AddObject(name, keywords.Objects(keywords.IndexOf(name)));
        keywords = std::move(sorted);
        break;
    }
    default: break;
    }
}

// Display choices past TotalPercent fall back to Count when keyword frequency is chosen, before
// enterPage rebuilds the display list.
void CrosstabPage::LexitrakChange()
{
    if (!idle()) return;
    if (!caseOccurrence(*tabulateCombo) && currentDisplay(*displayCombo) > CellDisplay::TotalPercent) {
        setQuietly(displayCombo, CellDisplay::Count);
        keepChoice(*displayCombo, &engine::Options::DisplayStat);
    }
    // The statistics depend on the tabulation, so they are marked stale before the rebuild.
    setStatsValid(false);
    enterPage();
    SortTableListChange();
    tableGrid->setFocus();
}

// Moving away from a grouping variable or the text fields drops any display past TotalPercent back
// to Count. The visibility, the lists and then the table follow, in that order.
void CrosstabPage::CrossWithChange()
{
    if (!idle()) return;
    if (!groupsChosen(*crossWithCombo) && currentDisplay(*displayCombo) > CellDisplay::TotalPercent) {
        setQuietly(displayCombo, CellDisplay::Count);
        keepChoice(*displayCombo, &engine::Options::DisplayStat);
    }
    applyVisibility();
    setStatsValid(false);
    DisplayStatDropDown();
    SortTableListDropDown();
    BuildCrossTable();
}

// Only the display changes here: when the shown table still matches the choices, its cells are
// shown the new way and nothing is tabulated again.
void CrosstabPage::DisplayStatChange()
{
    if (!idle()) return;
    // The table shown is the one the choices make: its cells are shown the
    // new way without tabulating them again.
    if (tableShownAsChosen()) showDisplayChosen();
    else BuildCrossTable();
}

// Every condition must hold: counted words, a ready build, the same cross options, no rows removed
// in the model, and rows in the current keyword-list order. The statistic columns shown must also
// be the ones a build would compute now.
bool CrosstabPage::tableShownAsChosen()
{
    const engine::WordCounter* counter = session_.counter();
    if (!counter || !(counter->state.NonExcludedTotal > 0) || !built_ || !CrosstabReady()) return false;
    if (!sameChoice(builtFor_, crossOptions()) || model_->rowsRemoved()) return false;
    if (model_->table().rowNames() != keywordRows()) return false;
    // The statistic columns a build would show are those shown.
    const std::shared_ptr<const analysis::CrosstabStatistics>& shown = model_->content().statistics;
    const bool association = associationShown();
    // With no statistic wanted, the table matches only when no statistic columns are shown.
    if (!association && !agreementShown()) return shown == nullptr;
    const auto family = association ? analysis::CrosstabStatistics::Family::Association
                                    : analysis::CrosstabStatistics::Family::Agreement;
    const int code = association ? statisticCode() : agreementCode();
    return StatsValid() && statistics_ && shown == statistics_ && statistics_->family() == family &&
           statistics_->code() == code;
}

// Column widths are saved before the display change and put back after it, and the decimal
// settings are read from the host each time.
void CrosstabPage::showDisplayChosen()
{
    const int percentDecimals = host_.percentDecimals();
    const Widths w = widths();
    model_->setDisplay(currentDisplay(*displayCombo),
                       engine::FrequencyFormats::withDecimals(percentDecimals, host_.frequencyDecimals()),
                       percentDecimals);
    restoreWidths(w);
    layoutTail();
}

// A header-sorted table is first put back in list order. When the sort list changed, or when
// called for a frequency change (fromStatType false), the whole table is rebuilt; otherwise only
// the statistics are recomputed.
void CrosstabPage::StatTypeChange(bool fromStatType)
{
    if (!idle()) return;
    if (model_->sortColumn() >= 0) SortTableListChange();
    applyVisibility();
    setStatsValid(false);
    if (SortTableListDropDown() || !fromStatType) BuildCrossTable();
    else ComputeCrossStatistics();
    // Rows ordered by the statistic follow the new values (unless a stop left
    // them incomplete).
    const Order order = currentOrder(*sortOrderCombo);
    // Rows that follow the statistic are reordered by the new values and built again.
    if ((order == ByStatistic || order == ByProbability) && StatsValid()) {
        sortKeywordList(order);
        BuildCrossTable();
    }
}

// The agreement list adds only the Statistic order, so ByProbability never applies here.
void CrosstabPage::AgreeTypeChange()
{
    if (!idle()) return;
    setStatsValid(false);
    if (SortTableListDropDown()) BuildCrossTable();
    else ComputeCrossStatistics();
    if (currentOrder(*sortOrderCombo) == ByStatistic && StatsValid()) {
        sortKeywordList(ByStatistic);
        BuildCrossTable();
    }
}

// Only the model's display of probabilities changes; no statistic is computed again.
void CrosstabPage::OneTailClick() { model_->setTwoTails(false); }

void CrosstabPage::TwoTailsClick() { model_->setTwoTails(true); }

// The frequency choice feeds association statistics only, so it recomputes only while they are
// shown, through a full build.
void CrosstabPage::RelFreqClick()
{
    if (associationShown()) StatTypeChange(false);
}

void CrosstabPage::AbsFreqClick() { RelFreqClick(); }

// Returns true when the list's position changed, for example when "Statistic" disappeared. The
// keyword list then goes back to keyword order, and the caller must rebuild the table.
bool CrosstabPage::SortTableListDropDown()
{
    setSortListGrey(false);
    Entries items = kBaseOrders;
    if (statisticCode() != kNoStatistic && crossKind(*crossWithCombo) != analysis::CrossKind::OtherKeywords &&
        statisticCombo->isVisibleTo(choicesPanel))
        items.insert(items.end(), {kStatisticOrder, kProbabilityOrder});
    else if (agreementCombo->isVisibleTo(choicesPanel) && agreementCode() != kNoStatistic)
        items.push_back(kStatisticOrder);
    // setItems falls back to ByKeyword only when the list showed nothing.
    const bool reset = setItems(sortOrderCombo, items, ByKeyword);
    keepChoice(*sortOrderCombo, &engine::Options::SortTableList);
    if (!reset) return false;
    sortKeywordList(ByKeyword);
    return true;
}

// The word percent display is offered only for the case-number and variable columns. A grouping
// with case occurrence gets the case and category percents instead.
void CrosstabPage::DisplayStatDropDown()
{
    Entries items = kBaseDisplays;
    const analysis::CrossKind kind = crossOptions().kind;
    if (groupsChosen(*crossWithCombo) && caseOccurrence(*tabulateCombo))
        items.insert(items.end(), {kCasePercent, kCategoryPercent});
    else if (kind == analysis::CrossKind::CaseNumbers || kind == analysis::CrossKind::Variable)
        items.push_back(kWordPercent); // only these columns have word totals
    // The stored DisplayStat position is used only when the list shows no entry. An out-of-range
    // position ends at 0.
    setItems(displayCombo, items, session_.optionsModel().values().DisplayStat);
    keepChoice(*displayCombo, &engine::Options::DisplayStat);
}

// Handles only Ctrl+Delete with no other modifier, and only while the included words are shown. It
// removes the keywords of several selected rows, or else of the current row, from the counter's
// list. tableRow maps a row of the sorted view back to the table.
bool CrosstabPage::CrossGridKeyDown(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Delete || key.modifiers() != Qt::ControlModifier) return false;
    if (!idle() || !session_.counter() || model_->rowCount() == 0) return false;
    if (!host_.includedWordsShown()) return false;
    std::vector<std::string> names;
    const QModelIndexList selected = tableGrid->selectionModel()->selectedRows();
    if (selected.size() > 1) {
        for (const QModelIndex& i : selected) names.push_back(model_->table().rowName(model_->tableRow(i.row())));
    } else if (tableGrid->currentIndex().isValid()) {
        names.push_back(model_->table().rowName(model_->tableRow(tableGrid->currentIndex().row())));
    }
    TN_StringList& keywords = session_.counter()->KeywordList;
    for (const std::string& name : names)
        if (const int i = keywords.IndexOf(name); i >= 0) keywords.Delete(i);
    setStatsValid(false);
    // The removed keywords change the statistics, so they are recomputed in the full rebuild.
    SortTableListChange();
    return true;
}

// Sorts only the model's view. The keyword list keeps its order, and the sort drop-down is greyed
// because it no longer describes the rows.
void CrosstabPage::CrossGridClickSort(int column)
{
    if (!idle() || column < 0) return;
    model_->sort(column, tableGrid->horizontalHeader()->sortIndicatorOrder());
    if (model_->rowCount() > 0) tableGrid->setCurrentIndex(model_->index(0, 0));
    setSortListGrey(true);
}

// Grey marks a view ordered by a header click; restoreWidths turns it black again on each build.
void CrosstabPage::setSortListGrey(bool grey)
{
    QPalette palette = sortOrderCombo->palette();
    const QColor colour = grey ? QColor(Qt::gray) : QColor(Qt::black);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    sortOrderCombo->setPalette(palette);
}

// Returning true stops the grid from also handling the Ctrl+Delete press.
bool CrosstabPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tableGrid && event->type() == QEvent::KeyPress && CrossGridKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- building

const analysis::PerCaseData* CrosstabPage::caseData() { return readData() ? data_.get() : nullptr; }

// Returns the variable's position, -1 for the text fields, and -2 for the other kinds.
// DiscriminantBtnClick uses -2 to refuse.
int CrosstabPage::chosenVariable() const
{
    const analysis::CrossOptions options = crossOptions();
    if (options.kind == analysis::CrossKind::Variable) return options.variable;
    if (options.kind == analysis::CrossKind::TextFields) return -1;
    return -2;
}

// The cached data is reused while it is complete and belongs to the same count: the same start
// time, the same record store and the same item count. Otherwise it is read again, with progress
// reported to the run control.
bool CrosstabPage::readData()
{
    engine::WordCounter* counter = session_.counter();
    if (!counter) return false;
    const engine::CaseData& records = counter->CaseRecords();
    if (data_ && data_->complete() && dataStart_ == counter->state.StartTime && dataStore_ == &records &&
        dataItems_ == records.itemCount())
        return true;
    data_.reset();
    engine::RunControl& run = session_.runControl();
    // The keyword rows at read time are part of the data, so the data is tied to that keyword
    // list.
    data_ = std::make_unique<analysis::PerCaseData>(
        analysis::CaseRecordsSource(records), keywordRows(), records.crosstabCount(), records.textFieldCount(),
        [&run](std::size_t done, std::size_t total) {
            return run.step(static_cast<double>(done), static_cast<double>(total));
        });
    dataStart_ = counter->state.StartTime;
    dataStore_ = &records;
    dataItems_ = records.itemCount();
    return true;
}

// Copies the counter's keywords in their present order. With no counter the result is empty.
std::vector<std::string> CrosstabPage::keywordRows() const
{
    std::vector<std::string> rows;
    if (!session_.counter()) return rows;
    const TN_StringList& keywords = session_.counter()->KeywordList;
    rows.reserve(static_cast<std::size_t>(keywords.Count()));
    for (int i = 0; i < keywords.Count(); ++i) rows.push_back(keywords[i]);
    return rows;
}

// Case-number columns get no headers here. Variable columns show their value labels when the
// variable's index is in range. Text-field columns take the field names by position, with column c
// naming field c - 1. Any other column keeps its text.
std::vector<QString> CrosstabPage::headersFor(const analysis::CrosstabMatrix& table,
                                              const analysis::CrossOptions& options) const
{
    const std::vector<std::string> variables = session_.commandLine().crosstabVariables();
    const std::vector<std::string> fields = session_.commandLine().textFields();
    std::vector<QString> headers;
    if (options.kind == analysis::CrossKind::CaseNumbers) return headers; // the model shows the record numbers
    headers.reserve(static_cast<std::size_t>(table.columnCount()));
    for (int c = 1; c <= table.columnCount(); ++c) {
        std::string text = table.column(c).text;
        const auto v = static_cast<std::size_t>(options.variable);
        if (options.kind == analysis::CrossKind::Variable && session_.variableInfos() && v < variables.size())
            text = session_.variableInfos()->ValueToLabel(text, variables[v]);
        else if (options.kind == analysis::CrossKind::TextFields && static_cast<std::size_t>(c) <= fields.size())
            text = fields[static_cast<std::size_t>(c - 1)];
        headers.push_back(QString::fromStdString(text));
    }
    return headers;
}

// Reuses statistics_ while StatsValid holds and the family and code still match. Otherwise it
// computes new statistics from the table and data_, so readData must have succeeded first.
std::shared_ptr<const analysis::CrosstabStatistics> CrosstabPage::statisticsFor(const analysis::CrosstabMatrix& table)
{
    const bool association = associationShown();
    if (!association && !agreementShown()) return nullptr;
    const auto family = association ? analysis::CrosstabStatistics::Family::Association
                                    : analysis::CrosstabStatistics::Family::Agreement;
    const int code = association ? statisticCode() : agreementCode();
    if (StatsValid() && statistics_ && statistics_->family() == family && statistics_->code() == code)
        return statistics_;

    engine::RunControl& run = session_.runControl();
    // Each step reports its count as text along with the progress.
    const analysis::StepCheck step = [&run](std::size_t done, std::size_t total) {
        return run.step(static_cast<double>(done), static_cast<double>(total), std::to_string(done));
    };
    const analysis::CrossOptions options = crossOptions();
    if (association) {
        analysis::AssociationOptions a;
        a.statType = code;
        a.variable = options.variable;
        a.caseOccurrence = options.caseOccurrence;
        a.relativeFrequency = relativeRadio->isChecked();
        statistics_ =
            std::make_shared<analysis::CrosstabStatistics>(analysis::ComputeAssociation(table, *data_, a, step));
    } else {
        analysis::AgreementOptions a;
        a.agreeType = code;
        a.caseOccurrence = options.caseOccurrence;
        statistics_ = std::make_shared<analysis::CrosstabStatistics>(
            analysis::ComputeAgreement(*data_, table.rowNames(), a, step));
    }
    // A stopped computation leaves StatsValid false, so the next pass computes again instead of
    // reusing the partial values.
    setStatsValid(statistics_->complete());
    return statistics_;
}

// Saves the keyword column and the trailing statistic columns. The widths of the table's own
// columns are left to the fit in layoutTail.
CrosstabPage::Widths CrosstabPage::widths() const
{
    const QHeaderView* header = tableGrid->horizontalHeader();
    Widths w;
    w.keyword = header->sectionSize(0);
    const int columns = model_->columnCount();
    for (int c = columns - model_->statisticColumns(); c < columns; ++c) w.statistic.push_back(header->sectionSize(c));
    return w;
}

// The statistic columns are matched by position from the end. Example: two saved widths and three
// columns now give two saved widths and 62 for the third. The sort indicator is then cleared,
// without signals, because the rows follow the list order.
void CrosstabPage::restoreWidths(const Widths& w)
{
    QHeaderView* header = tableGrid->horizontalHeader();
    if (w.keyword > 0) header->resizeSection(0, w.keyword);
    const int columns = model_->columnCount();
    for (int k = 0; k < model_->statisticColumns(); ++k) {
        const auto saved = static_cast<std::size_t>(k);
        header->resizeSection(columns - model_->statisticColumns() + k,
                              saved < w.statistic.size() ? w.statistic[saved] : kDefaultColumnWidth);
    }
    const QSignalBlocker block(header);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortListGrey(false);
}

// Replaces only the statistic columns while keeping the column widths.
void CrosstabPage::showStatistics(std::shared_ptr<const analysis::CrosstabStatistics> statistics)
{
    const Widths w = widths();
    model_->setStatistics(std::move(statistics));
    restoreWidths(w);
}

// With no counter, or while busy, only the layout is refreshed. With no counted word the table is
// emptied, so the table from an earlier count does not stay on show.
void CrosstabPage::BuildCrossTable()
{
    engine::WordCounter* counter = session_.counter();
    if (!counter || !idle()) {
        layoutTail();
        return;
    }
    if (!(counter->state.NonExcludedTotal > 0)) {
        // Nothing was counted: no table of an earlier count stays on show.
        const Widths w = widths();
        model_->setContent({});
        restoreWidths(w);
        built_ = false;
        layoutTail();
        return;
    }
    {
        // The try sits inside Busy's lifetime, so the choices come back even after an error, and
        // the error is reported before layoutTail.
        Busy busy(*this, false);
        try {
            if (readData()) {
                const analysis::CrossOptions options = crossOptions();
                CrosstabContent content;
                content.table = analysis::buildCrosstab(*data_, keywordRows(), options);
                content.headers = headersFor(content.table, options);
                content.display = currentDisplay(*displayCombo);
                content.caseCount = data_->caseCount();
                content.percentDecimals = host_.percentDecimals();
                content.formats =
                    engine::FrequencyFormats::withDecimals(content.percentDecimals, host_.frequencyDecimals());
                content.statistics = statisticsFor(content.table);
                const Widths w = widths();
                model_->setContent(std::move(content));
                restoreWidths(w);
                // The options, the built flag and the order are recorded only after a full build,
                // and tableShownAsChosen and PageEntered compare against them.
                builtFor_ = options;
                built_ = true;
                builtOrder_ = currentOrder(*sortOrderCombo);
            }
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    layoutTail();
}

// Without a built table for the current cross options, a full build is done instead. Otherwise
// only statistics_ is recomputed and its columns replaced, with the status line cleared at the
// end.
void CrosstabPage::ComputeCrossStatistics()
{
    if (!built_ || !CrosstabReady() || !sameChoice(builtFor_, crossOptions())) {
        BuildCrossTable();
        return;
    }
    if (!idle()) return;
    {
        Busy busy(*this, true);
        try {
            if (readData()) showStatistics(statisticsFor(model_->table()));
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    layoutTail();
}

// The map needs a built table. The dialog gets the table and headers shown now.
void CrosstabPage::PCOChartClick()
{
    if (!idle()) return;
    if (!built_) {
        platform::prompter().information(nothingBuilt(session_, "The map"));
        return;
    }
    CorrespondenceDialog dialog(model_->table(), model_->columnHeaders(), host_.hostWindow(),
                                session_.settings().globalIniPath(), session_.runControl());
    platform::prompter().runModal(dialog);
}

// Nothing happens when the forms or the chart window are missing. The selected cells are turned
// into a set of rows, so a row with several selected cells is charted once.
void CrosstabPage::ChartRowClick()
{
    if (!idle()) return;
    auto* chart = host_.forms() ? host_.forms()->formOf<ChartWindow>() : nullptr;
    if (!chart) return;
    std::set<int> rows;
    if (auto* selection = tableGrid->selectionModel())
        for (const QModelIndex& i : selection->selectedIndexes()) rows.insert(i.row());
    if (rows.empty() || model_->rowCount() == 0) {
        platform::prompter().information("Please select rows to chart");
        return;
    }
    ChartRowsInput input;
    // The table's columns; the statistic columns after them are not charted.
    const int charted = model_->columnCount() - 1 - model_->statisticColumns();
    for (int c = 1; c <= charted; ++c)
        input.headers.push_back(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    for (const int r : rows) {
        // Rows at or past the model's row count are skipped.
        if (r >= model_->rowCount()) continue;
        ChartRow row;
        row.keyword = model_->cellText(r, 0);
        for (int c = 1; c <= charted; ++c) row.cells.push_back(model_->cellText(r, c));
        input.rows.push_back(std::move(row));
    }
    input.displayStat = displayCombo->currentText();
    input.display = currentDisplay(*displayCombo);
    input.caseOccurrence = caseOccurrence(*tabulateCombo);
    input.crossWith = crossWithCombo->currentText();
    try {
        chart->ChartTheRows(input);
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
}

// Works only for a grouping variable or the text fields, using the options of the built table
// rather than the current drop-downs. The wait cursor covers building the dialog and its
// destruction, and is lifted before the modal run.
void CrosstabPage::HeatBtnClick()
{
    if (!idle() || !groupsChosen(*crossWithCombo)) return;
    if (!built_) {
        platform::prompter().information(nothingBuilt(session_, "The heat map"));
        return;
    }
    HeatMapSource source;
    source.table = model_->table();
    source.headers = model_->columnHeaders();
    source.caseOccurrence = builtFor_.caseOccurrence;
    source.kind = builtFor_.kind;
    source.variable = builtFor_.variable;
    source.crossWithText = crossWithCombo->currentText().toStdString();
    if (session_.counter()) {
        source.caseData = &session_.counter()->CaseRecords();
        source.keywordList = &session_.counter()->KeywordList;
    }
    source.dataTable = session_.table();
    source.options = session_.settings().options();
    source.textFields = session_.commandLine().textFields();
    source.variables = session_.variableInfos();
    source.printSave = &host_.printSave();
    source.globalIni = session_.settings().globalIniPath();
    source.run = &session_.runControl();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<HeatMapDialog> dialog;
    try {
        dialog = std::make_unique<HeatMapDialog>(std::move(source), host_.hostWindow());
        dialog->Build();
        QApplication::restoreOverrideCursor();
        platform::prompter().runModal(*dialog);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        platform::prompter().error(e.what());
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dialog.reset();
    QApplication::restoreOverrideCursor();
}

// The keyword column is capped at half the visible grid. Example: a 900-pixel grid caps it at 450.
// gridRows counts the header row, so the discriminant button needs at most 200 keyword rows, and
// the map needs at most 9999.
void CrosstabPage::layoutTail()
{
    QHeaderView* header = tableGrid->horizontalHeader();
    FitCrosstabColumns(*header, *model_);
    if (tableGrid->isVisible() && header->sectionSize(0) > tableGrid->width() / 2)
        header->resizeSection(0, tableGrid->width() / 2);

    const bool variable = groupsChosen(*crossWithCombo);
    const int gridRows = model_->rowCount() + 1;
    enableGroupButtons(variable, gridRows <= 10000 && model_->columnCount() < 10000);
    discriminantButton->setEnabled(variable && gridRows < 201);
    tableGrid->setFocus();
    host_.updateTableButtons();
}

// Chart and heat map follow the grouping alone; the map also needs the size limit.
void CrosstabPage::enableGroupButtons(bool groups, bool smallEnough)
{
    chartButton->setEnabled(groups);
    heatMapButton->setEnabled(groups);
    mapButton->setEnabled(groups && smallEnough);
}

// ---------------------------------------------------------------- the window

bool CrosstabPage::idle() const { return !session_.busy(); }

// -1 when no entry is current; the "None" entries carry kNoStatistic.
int CrosstabPage::statisticCode() const { return currentChoice(*statisticCombo, -1); }

int CrosstabPage::agreementCode() const { return currentChoice(*agreementCombo, -1); }

// The kind of each entry comes from its position: entry 0 is other keywords, entry 1 is case
// numbers, the next variables.size() entries are variables, and any later entry is the text
// fields.
void CrosstabPage::setUpColumnChoices(const std::vector<std::string>& variables, int textFieldCount)
{
    crossWithCombo->clear();
    // The two fixed entries, the variables, then the text fields' entry.
    const std::vector<std::string> items = crossWithItems(variables, textFieldCount);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const analysis::CrossKind kind = i == 0                     ? analysis::CrossKind::OtherKeywords
                                         : i == 1                   ? analysis::CrossKind::CaseNumbers
                                         : i - 2 < variables.size() ? analysis::CrossKind::Variable
                                                                    : analysis::CrossKind::TextFields;
        addChoice(*crossWithCombo, QString::fromStdString(items[i]), kind);
    }
}

// initialCrossWith picks the starting column choice from the captions. The buttons are judged from
// the grid's own row and column counts, before any model build.
void CrosstabPage::setUpGrid()
{
    tableGrid->setColumnWidth(0, 125);
    std::vector<std::string> items;
    for (int i = 0; i < crossWithCombo->count(); ++i) items.push_back(crossWithCombo->itemText(i).toStdString());
    crossWithCombo->setCurrentIndex(initialCrossWith(items));
    enableGroupButtons(groupsChosen(*crossWithCombo),
                       tableGrid->Grid()->RowCount() <= 10000 && tableGrid->Grid()->ColCount() < 10000);
}

// Sets the three choices by value; any activated handlers do not run for these changes.
void CrosstabPage::resetChoices()
{
    setCurrentChoice(*tabulateCombo, Tabulate::KeywordFrequency);
    setCurrentChoice(*displayCombo, CellDisplay::Count);
    setCurrentChoice(*sortOrderCombo, ByKeyword);
}

// A new count resets the statistic to None and stores it. It hides the frequency and tail controls
// until applyVisibility runs again.
void CrosstabPage::countStarted()
{
    setQuietly(statisticCombo, kNoStatistic);
    keepChoice(*statisticCombo, &engine::Options::StatType);
    for (QWidget* w : {static_cast<QWidget*>(frequencyBox), static_cast<QWidget*>(probabilityLabel),
                       static_cast<QWidget*>(oneTailRadio), static_cast<QWidget*>(twoTailsRadio)})
        w->hide();
    tableGrid->SetItalic(false);
}

void CrosstabPage::setDendrogramEnabled(bool enabled) { dendrogramButton->setEnabled(enabled); }

// Save and print are enabled only when the first row's keyword cell has text.
void CrosstabPage::updateTableButtons()
{
    // The first row's keyword: a table is shown.
    const bool rows = tableGrid->model() && !tableGrid->model()->index(0, 0).data().toString().isEmpty();
    for (QToolButton* b : {saveButton, printButton}) b->setEnabled(rows);
}

// The stored choices are the lists' positions, as the options files keep them.
void CrosstabPage::keepChoice(const QComboBox& combo, int engine::Options::*option)
{
    // A list set without its handlers (rebuilt, or an entry put back) goes
    // into the options as it shows now.
    session_.optionsModel().set(option, combo.currentIndex());
}

// The label is made from the captions shown now, not from the built options.
std::string CrosstabPage::outputLabel() const
{
    const auto text = [](const QComboBox* c) { return c->currentText().toStdString(); };
    return CrosstabLabel(text(tabulateCombo), text(crossWithCombo), text(sortOrderCombo), text(displayCombo));
}

// The grouping variable's name is resolved now. The dialog calls build later, and build then reads
// the case data and throws when there are none.
void CrosstabPage::DiscriminantBtnClick()
{
    if (!idle()) return;
    const int variable = chosenVariable();
    if (variable < -1) return;
    std::string variableName;
    if (variable >= 0) {
        const std::vector<std::string> names = session_.commandLine().crosstabVariables();
        if (variable < static_cast<int>(names.size())) variableName = names[static_cast<std::size_t>(variable)];
    }
    DiscriminantSource source;
    source.groupingVariable = crossWithCombo->currentText().toStdString();
    source.programRun = &session_.runControl();
    source.build = [this, variable, variableName] {
        const analysis::PerCaseData* data = caseData();
        if (!data) throw std::runtime_error("There are no counted cases: count the words first.");
        engine::VariableInfos* infos = session_.variableInfos();
        // Missing values are checked only when variable information exists and a variable name was
        // found. For the text fields no value counts as missing.
        const int index = infos && !variableName.empty() ? infos->FindVariable(variableName) : -1;
        // The host's missing values of the grouping variable.
        const auto isMissing = [infos, index](double x) { return infos && infos->IsMissingValue(index, x); };
        return analysis::BuildDiscriminantCases(*data, variable, isMissing);
    };
    DiscriminantDialog dialog(std::move(source), host_.hostWindow());
    platform::prompter().runModal(dialog);
}

// Example title: "Count of keyword frequency by <cases number> (sorted by keyword)".
void CrosstabPage::PrintCrossBtnClick()
{
    // The column last sorted by a header click names the order, else the sort choice.
    const int sorted = model_->sortColumn();
    const QString order = sorted >= 0 ? model_->headerData(sorted, Qt::Horizontal, Qt::DisplayRole).toString()
                                      : sortOrderCombo->currentText().toLower();
    const QString title = displayCombo->currentText() + " of " + tabulateCombo->currentText().toLower() + " by " +
                          crossWithCombo->currentText() + " (sorted by " + order + ")";
    host_.printSave().PrintTheGrid(title.toStdString(), *tableGrid->model(), CrossGridPrintSettings());
}

// Saves the grid's model as shown, including any header-click order.
void CrosstabPage::SaveCrossBtnClick()
{
    SaveGridToDisk(host_.forms(), "Save Crosstabulation table", *tableGrid->model());
}

} // namespace app
