#include "app/pages/CrosstabPage.h"

#include "analysis/Agreement.h"
#include "analysis/Association.h"
#include "analysis/CaseRecordsSource.h"
#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/charts/ChartWindow.h"
#include "app/multivariate/CorrespondenceDialog.h"
#include "app/common/CurrentRow.h"
#include "app/heatmap/HeatMapDialog.h"
#include "app/pages/CrosstabModel.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/OptionsPage.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace app {

namespace {

constexpr int kDefaultColumnWidth = 62;

using Order = CrosstabOrder;

// A drop-down entry: its caption and the choice it carries.
struct Entry {
    const char* caption;
    int choice;
};
using Entries = std::vector<Entry>;

const Entries kBaseOrders = {{"Keyword", ByKeyword},
                              {"Keyword frequency", ByFrequency},
                              {"Case occurrence", ByCases},
                              {"Dictionary order", ByDictionary}};
const Entry kStatisticOrder = {"Statistics", ByStatistic};
const Entry kProbabilityOrder = {"Probability", ByProbability};

using analysis::CellDisplay;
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
    const int chosen = combo->currentIndex();
    bool same = combo->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->count(); ++i) {
        const Entry& item = items[static_cast<std::size_t>(i)];
        same = combo->itemText(i) == QString::fromUtf8(item.caption) && combo->itemData(i) == QVariant(item.choice);
    }
    const QSignalBlocker block(combo);
    if (!same) {
        combo->clear();
        for (const Entry& item : items) addChoice(*combo, QString::fromUtf8(item.caption), item.choice);
    }
    int index = chosen < 0 ? fallback : chosen;
    if (index < 0 || index >= combo->count()) index = 0;
    combo->setCurrentIndex(index);
    return index != chosen;
}

template <typename Choice>
void setQuietly(QComboBox* combo, Choice choice)
{
    const QSignalBlocker block(combo);
    setCurrentChoice(*combo, choice);
}

Order currentOrder(const QComboBox& sortTableList)
{
    return currentChoice(sortTableList, ByKeyword);
}

CellDisplay currentDisplay(const QComboBox& displayStat)
{
    return currentChoice(displayStat, CellDisplay::Count);
}

bool caseOccurrence(const QComboBox& tabulate)
{
    return currentChoice(tabulate, Tabulate::KeywordFrequency) == Tabulate::CaseOccurrence;
}

analysis::CrossKind crossKind(const QComboBox& crossWith)
{
    return currentChoice(crossWith, analysis::CrossKind::OtherKeywords);
}

bool sameChoice(const analysis::CrossOptions& a, const analysis::CrossOptions& b)
{
    return a.kind == b.kind && a.variable == b.variable && a.caseOccurrence == b.caseOccurrence;
}

} // namespace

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
    Busy(CrosstabPage& page, bool clearStatus)
        : page_(page), clearStatus_(clearStatus), scope_(page.form_.runControl()), guard_(page.form_.runControl())
    {
        page_.busy_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        MainWindow& f = page_.form_;
        f.Panel3->setEnabled(false);
        QPalette grey = f.CrossGrid->palette();
        grey.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
        f.CrossGrid->setPalette(grey);
        f.CrossGrid->repaint();
    }
    ~Busy()
    {
        MainWindow& f = page_.form_;
        f.CrossGrid->setPalette(QPalette());
        f.Panel3->setEnabled(true);
        QApplication::restoreOverrideCursor();
        if (clearStatus_) f.runControl().showInfo("");
        if (f.Counter) f.Counter->state.CrosstabReady = true;
        page_.busy_ = false;
        if (page_.onIdle) page_.onIdle();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CrosstabPage& page_;
    bool clearStatus_;
    engine::RunScope scope_;
    engine::BusyGuard guard_;
};

CrosstabPage::CrosstabPage(MainWindow& form) : form_(form), model_(new CrosstabModel(this))
{
    MainWindow& f = form_;
    f.CrossGrid->setModel(model_);
    f.CrossGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keepCurrentRow(*f.CrossGrid);
    QHeaderView* header = f.CrossGrid->horizontalHeader();
    header->setDefaultSectionSize(CrosstabMinimumColumnWidth);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    {
        const QSignalBlocker block(header);
        header->setSortIndicator(-1, Qt::AscendingOrder);
    }
    f.CrossGrid->setColumnWidth(0, 125);
    f.CrossGrid->installEventFilter(this);

    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column) { CrossGridClickSort(column); });
    connect(f.Lexitrak, &QComboBox::activated, this, &CrosstabPage::LexitrakChange);
    connect(f.CrossWith, &QComboBox::activated, this, &CrosstabPage::CrossWithChange);
    connect(f.DisplayStat, &QComboBox::activated, this, &CrosstabPage::DisplayStatChange);
    connect(f.SortTableList, &QComboBox::activated, this, &CrosstabPage::SortTableListChange);
    connect(f.StatType, &QComboBox::activated, this, [this] { StatTypeChange(true); });
    connect(f.AgreeType, &QComboBox::activated, this, &CrosstabPage::AgreeTypeChange);
    connect(f.OneTail, &QRadioButton::clicked, this, &CrosstabPage::OneTailClick);
    connect(f.TwoTails, &QRadioButton::clicked, this, &CrosstabPage::TwoTailsClick);
    connect(f.RelFreq, &QRadioButton::clicked, this, &CrosstabPage::RelFreqClick);
    connect(f.AbsFreq, &QRadioButton::clicked, this, &CrosstabPage::AbsFreqClick);
    connect(f.PCOChart, &QToolButton::clicked, this, &CrosstabPage::PCOChartClick);
    connect(f.ChartRow, &QToolButton::clicked, this, &CrosstabPage::ChartRowClick);
    connect(f.HeatBtn, &QToolButton::clicked, this, &CrosstabPage::HeatBtnClick);
}

CrosstabPage::~CrosstabPage() = default;

// ---------------------------------------------------------------- state

bool CrosstabPage::StatsValid() const
{
    return form_.Counter && form_.Counter->state.StatsValid;
}

platform::StringGrid& CrosstabPage::grid()
{
    return *form_.CrossGrid;
}

bool CrosstabPage::CrosstabReady() const
{
    return form_.Counter && form_.Counter->state.CrosstabReady;
}

void CrosstabPage::setStatsValid(bool valid)
{
    if (form_.Counter) form_.Counter->state.StatsValid = valid;
}

const analysis::CrosstabMatrix& CrosstabPage::CrosstabMatrix() const
{
    return model_->table();
}

std::shared_ptr<const analysis::CrosstabStatistics> CrosstabPage::statistics() const
{
    return model_->content().statistics;
}

analysis::CrossOptions CrosstabPage::crossOptions() const
{
    analysis::CrossOptions options;
    const QComboBox& with = *form_.CrossWith;
    options.kind = crossKind(with);
    if (options.kind == analysis::CrossKind::Variable) // the variables' entries follow each other
        options.variable = with.currentIndex() - with.findData(static_cast<int>(analysis::CrossKind::Variable));
    options.caseOccurrence = caseOccurrence(*form_.Lexitrak);
    return options;
}

bool CrosstabPage::associationShown() const
{
    return form_.StatType->isVisibleTo(form_.Panel3) && form_.StatType->currentIndex() != kNoStatistic &&
           crossOptions().kind == analysis::CrossKind::Variable;
}

bool CrosstabPage::agreementShown() const
{
    return form_.AgreeType->isVisibleTo(form_.Panel3) && form_.AgreeType->currentIndex() != kNoStatistic &&
           form_.TextFieldCount > 1 && crossOptions().kind == analysis::CrossKind::TextFields;
}

// ---------------------------------------------------------------- page

void CrosstabPage::applyVisibility()
{
    MainWindow& f = form_;
    const bool variable = groupsChosen(*f.CrossWith);
    const bool agreement = crossKind(*f.CrossWith) == analysis::CrossKind::TextFields;
    f.StatType->setVisible(variable && !agreement);
    f.AgreeType->setVisible(agreement);
    f.Label13->setVisible(agreement);
    const bool statistic = f.StatType->isVisibleTo(f.Panel3);
    f.Label1->setVisible(statistic);
    const bool tails = statistic && f.StatType->currentIndex() > analysis::StatF;
    for (QWidget* w : {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.OneTail), static_cast<QWidget*>(f.TwoTails)})
        w->setVisible(tails);
    f.FreqPanel->setVisible(statistic && f.StatType->currentIndex() > analysis::StatLikelihoodRatio &&
                            !caseOccurrence(*f.Lexitrak));
}

void CrosstabPage::enterPage()
{
    applyVisibility();
    setQuietly(form_.SortTableList, ByKeyword);
    if (form_.runControl().recountNeeded()) form_.CountWords(form_.FirstTextField());
    SortTableListDropDown();
    DisplayStatDropDown();
}

void CrosstabPage::PageEntered()
{
    if (busy_) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    enterPage();
    QApplication::restoreOverrideCursor();
    // The rows follow the keyword order again.
    if (!CrosstabReady() || builtOrder_ != ByKeyword || model_->sortColumn() >= 0) SortTableListChange();
}

void CrosstabPage::RecountClick()
{
    if (busy_) return;
    form_.CountWords(form_.FirstTextField());
    applyVisibility();
    SortTableListDropDown();
    DisplayStatDropDown();
    SortTableListChange();
}

// ---------------------------------------------------------------- choices

void CrosstabPage::SortTableListChange()
{
    if (busy_) return;
    const Order order = currentOrder(*form_.SortTableList);
    if ((order == ByStatistic || order == ByProbability) && !StatsValid()) {
        // The values to order by first; a stop leaves the rows as they are.
        BuildCrossTable();
        if (!StatsValid()) return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    sortKeywordList(order);
    QApplication::restoreOverrideCursor();
    BuildCrossTable();
}

void CrosstabPage::sortKeywordList(int order)
{
    if (!form_.Counter) return;
    TN_StringList& keywords = form_.Counter->KeywordList;
    switch (order) {
    case ByKeyword:
        keywords.SetSorted(true);
        break;
    case ByFrequency:
        keywords.SortByField(1, false);
        break;
    case ByCases:
        keywords.SortByField(2, false);
        break;
    case ByDictionary:
        keywords.SortByField(5, true);
        break;
    case ByStatistic:
    case ByProbability: {
        if (!statistics_) break;
        const std::vector<std::string> names = keywordRows();
        TN_StringList sorted(false, keywords.Duplicates());
        for (const std::string& name : statistics_->orderedByKey(names, order == ByProbability))
            sorted.AddObject(name, keywords.Objects(keywords.IndexOf(name)));
        keywords = std::move(sorted);
        break;
    }
    default:
        break;
    }
}

void CrosstabPage::LexitrakChange()
{
    if (busy_) return;
    if (!caseOccurrence(*form_.Lexitrak) && currentDisplay(*form_.DisplayStat) > CellDisplay::TotalPercent)
        setQuietly(form_.DisplayStat, CellDisplay::Count);
    setStatsValid(false);
    enterPage();
    SortTableListChange();
    form_.CrossGrid->setFocus();
}

void CrosstabPage::CrossWithChange()
{
    if (busy_) return;
    if (!groupsChosen(*form_.CrossWith) && currentDisplay(*form_.DisplayStat) > CellDisplay::TotalPercent)
        setQuietly(form_.DisplayStat, CellDisplay::Count);
    applyVisibility();
    setStatsValid(false);
    DisplayStatDropDown();
    SortTableListDropDown();
    BuildCrossTable();
}

void CrosstabPage::DisplayStatChange()
{
    if (busy_) return;
    BuildCrossTable();
}

void CrosstabPage::StatTypeChange(bool fromStatType)
{
    if (busy_) return;
    if (model_->sortColumn() >= 0) SortTableListChange();
    applyVisibility();
    setStatsValid(false);
    if (SortTableListDropDown() || !fromStatType)
        BuildCrossTable();
    else
        ComputeCrossStatistics(true);
    // Rows ordered by the statistic follow the new values (unless a stop left
    // them incomplete).
    const Order order = currentOrder(*form_.SortTableList);
    if ((order == ByStatistic || order == ByProbability) && StatsValid()) {
        sortKeywordList(order);
        BuildCrossTable();
    }
}

void CrosstabPage::AgreeTypeChange()
{
    if (busy_) return;
    setStatsValid(false);
    if (SortTableListDropDown())
        BuildCrossTable();
    else
        ComputeCrossStatistics(true);
    if (currentOrder(*form_.SortTableList) == ByStatistic && StatsValid()) {
        sortKeywordList(ByStatistic);
        BuildCrossTable();
    }
}

void CrosstabPage::OneTailClick()
{
    model_->setTwoTails(false);
}

void CrosstabPage::TwoTailsClick()
{
    model_->setTwoTails(true);
}

void CrosstabPage::RelFreqClick()
{
    if (associationShown()) StatTypeChange(false);
}

void CrosstabPage::AbsFreqClick()
{
    RelFreqClick();
}

bool CrosstabPage::SortTableListDropDown()
{
    MainWindow& f = form_;
    setSortListGrey(false);
    Entries items = kBaseOrders;
    if (f.StatType->currentIndex() != kNoStatistic && crossKind(*f.CrossWith) != analysis::CrossKind::OtherKeywords &&
        f.StatType->isVisibleTo(f.Panel3))
        items.insert(items.end(), {kStatisticOrder, kProbabilityOrder});
    else if (f.AgreeType->isVisibleTo(f.Panel3) && f.AgreeType->currentIndex() != kNoStatistic)
        items.push_back(kStatisticOrder);
    if (!setItems(f.SortTableList, items, ByKeyword)) return false;
    sortKeywordList(ByKeyword);
    return true;
}

void CrosstabPage::DisplayStatDropDown()
{
    MainWindow& f = form_;
    Entries items = kBaseDisplays;
    const analysis::CrossKind kind = crossOptions().kind;
    if (groupsChosen(*f.CrossWith) && caseOccurrence(*f.Lexitrak))
        items.insert(items.end(), {kCasePercent, kCategoryPercent});
    else if (kind == analysis::CrossKind::CaseNumbers || kind == analysis::CrossKind::Variable)
        items.push_back(kWordPercent); // only these columns have word totals
    setItems(f.DisplayStat, items, f.settings().options().DisplayStat);
}

bool CrosstabPage::CrossGridKeyDown(const QKeyEvent& key)
{
    MainWindow& f = form_;
    if (key.key() != Qt::Key_Delete || key.modifiers() != Qt::ControlModifier) return false;
    if (busy_ || !f.Counter || model_->rowCount() == 0) return false;
    if (f.frequenciesPage().shown() != FrequencyShow::Included) return false;
    std::vector<std::string> names;
    const QModelIndexList selected = f.CrossGrid->selectionModel()->selectedRows();
    if (selected.size() > 1) {
        for (const QModelIndex& i : selected) names.push_back(model_->table().rowName(model_->tableRow(i.row())));
    } else if (f.CrossGrid->currentIndex().isValid()) {
        names.push_back(model_->table().rowName(model_->tableRow(f.CrossGrid->currentIndex().row())));
    }
    TN_StringList& keywords = f.Counter->KeywordList;
    for (const std::string& name : names)
        if (const int i = keywords.IndexOf(name); i >= 0) keywords.Delete(i);
    setStatsValid(false);
    SortTableListChange();
    return true;
}

void CrosstabPage::CrossGridClickSort(int column)
{
    if (busy_ || column < 0) return;
    model_->sort(column, form_.CrossGrid->horizontalHeader()->sortIndicatorOrder());
    if (model_->rowCount() > 0) form_.CrossGrid->setCurrentIndex(model_->index(0, 0));
    setSortListGrey(true);
}

void CrosstabPage::setSortListGrey(bool grey)
{
    QPalette palette = form_.SortTableList->palette();
    const QColor colour = grey ? QColor(Qt::gray) : QColor(Qt::black);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    form_.SortTableList->setPalette(palette);
}

bool CrosstabPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.CrossGrid && event->type() == QEvent::KeyPress &&
        CrossGridKeyDown(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- building

const analysis::PerCaseData* CrosstabPage::caseData()
{
    return readData() ? data_.get() : nullptr;
}

int CrosstabPage::chosenVariable() const
{
    const analysis::CrossOptions options = crossOptions();
    if (options.kind == analysis::CrossKind::Variable) return options.variable;
    if (options.kind == analysis::CrossKind::TextFields) return -1;
    return -2;
}

bool CrosstabPage::readData()
{
    engine::WordCounter* counter = form_.Counter.get();
    if (!counter) return false;
    const engine::CaseData& records = counter->CaseRecords();
    if (data_ && data_->complete() && dataStart_ == counter->state.StartTime && dataStore_ == &records &&
        dataItems_ == records.itemCount())
        return true;
    data_.reset();
    engine::RunControl& run = form_.runControl();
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

std::vector<std::string> CrosstabPage::keywordRows() const
{
    std::vector<std::string> rows;
    if (!form_.Counter) return rows;
    const TN_StringList& keywords = form_.Counter->KeywordList;
    rows.reserve(static_cast<std::size_t>(keywords.Count()));
    for (int i = 0; i < keywords.Count(); ++i) rows.push_back(keywords[i]);
    return rows;
}

std::vector<QString> CrosstabPage::headersFor(const analysis::CrosstabMatrix& table,
                                              const analysis::CrossOptions& options) const
{
    const std::vector<std::string> variables = form_.commandLine().crosstabVariables();
    const std::vector<std::string> fields = form_.commandLine().textFields();
    std::vector<QString> headers;
    if (options.kind == analysis::CrossKind::CaseNumbers) return headers; // the model shows the record numbers
    headers.reserve(static_cast<std::size_t>(table.columnCount()));
    for (int c = 1; c <= table.columnCount(); ++c) {
        std::string text = table.column(c).text;
        const auto v = static_cast<std::size_t>(options.variable);
        if (options.kind == analysis::CrossKind::Variable && form_.VariableInfos && v < variables.size())
            text = form_.VariableInfos->ValueToLabel(text, variables[v]);
        else if (options.kind == analysis::CrossKind::TextFields && static_cast<std::size_t>(c) <= fields.size())
            text = fields[static_cast<std::size_t>(c - 1)];
        headers.push_back(QString::fromStdString(text));
    }
    return headers;
}

void CrosstabPage::fillCrosstabValues(const std::vector<analysis::ColumnValue>& columns)
{
    if (!form_.Counter) return;
    TN_StringList& values = form_.Counter->CrosstabValues;
    values.Clear();
    for (const analysis::ColumnValue& c : columns) {
        ItemValues numbers;
        numbers.Field[0] = c.cases;
        numbers.Field[1] = c.cases;
        numbers.Field[4] = c.words;
        values.AddObject(c.text, numbers);
    }
}

std::vector<analysis::ColumnValue> CrosstabPage::GetTempValue()
{
    if (!readData()) return {};
    std::vector<analysis::ColumnValue> columns = analysis::crosstabColumns(*data_, keywordRows(), crossOptions());
    fillCrosstabValues(columns);
    return columns;
}

std::shared_ptr<const analysis::CrosstabStatistics> CrosstabPage::statisticsFor(const analysis::CrosstabMatrix& table)
{
    const bool association = associationShown();
    if (!association && !agreementShown()) return nullptr;
    const auto family = association ? analysis::CrosstabStatistics::Family::Association
                                    : analysis::CrosstabStatistics::Family::Agreement;
    const int code = association ? form_.StatType->currentIndex() : form_.AgreeType->currentIndex();
    if (StatsValid() && statistics_ && statistics_->family() == family && statistics_->code() == code)
        return statistics_;

    engine::RunControl& run = form_.runControl();
    const analysis::StepCheck step = [&run](std::size_t done, std::size_t total) {
        return run.step(static_cast<double>(done), static_cast<double>(total), std::to_string(done));
    };
    const analysis::CrossOptions options = crossOptions();
    if (association) {
        analysis::AssociationOptions a;
        a.statType = code;
        a.variable = options.variable;
        a.caseOccurrence = options.caseOccurrence;
        a.relativeFrequency = form_.RelFreq->isChecked();
        statistics_ = std::make_shared<analysis::CrosstabStatistics>(analysis::ComputeAssociation(table, *data_, a, step));
    } else {
        analysis::AgreementOptions a;
        a.agreeType = code;
        a.caseOccurrence = options.caseOccurrence;
        statistics_ = std::make_shared<analysis::CrosstabStatistics>(
            analysis::ComputeAgreement(*data_, table.rowNames(), a, step));
    }
    setStatsValid(statistics_->complete());
    return statistics_;
}

CrosstabPage::Widths CrosstabPage::widths() const
{
    const QHeaderView* header = form_.CrossGrid->horizontalHeader();
    Widths w;
    w.keyword = header->sectionSize(0);
    const int columns = model_->columnCount();
    for (int c = columns - model_->statisticColumns(); c < columns; ++c) w.statistic.push_back(header->sectionSize(c));
    return w;
}

void CrosstabPage::restoreWidths(const Widths& w)
{
    QHeaderView* header = form_.CrossGrid->horizontalHeader();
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

void CrosstabPage::showStatistics(std::shared_ptr<const analysis::CrosstabStatistics> statistics)
{
    const Widths w = widths();
    model_->setStatistics(std::move(statistics));
    restoreWidths(w);
}

void CrosstabPage::BuildCrossTable()
{
    engine::WordCounter* counter = form_.Counter.get();
    if (!counter || busy_ || form_.running() || form_.runControl().busy()) {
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
        Busy busy(*this, false);
        try {
            if (readData()) {
                const analysis::CrossOptions options = crossOptions();
                CrosstabContent content;
                content.table = analysis::buildCrosstab(*data_, keywordRows(), options);
                fillCrosstabValues(content.table.columns());
                content.headers = headersFor(content.table, options);
                content.display = currentDisplay(*form_.DisplayStat);
                content.caseCount = data_->caseCount();
                content.percentDecimals = form_.optionsPage().percentDecimals();
                content.formats =
                    engine::FrequencyFormats::withDecimals(content.percentDecimals, form_.optionsPage().frequencyDecimals());
                content.statistics = statisticsFor(content.table);
                const Widths w = widths();
                model_->setContent(std::move(content));
                restoreWidths(w);
                builtFor_ = options;
                built_ = true;
                builtOrder_ = currentOrder(*form_.SortTableList);
            }
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    layoutTail();
}

void CrosstabPage::ComputeCrossStatistics(bool RefreshValues)
{
    if (!built_ || !CrosstabReady() || !sameChoice(builtFor_, crossOptions())) {
        BuildCrossTable();
        return;
    }
    if (busy_ || form_.running() || form_.runControl().busy()) return;
    {
        Busy busy(*this, true);
        try {
            if (RefreshValues) fillCrosstabValues(model_->table().columns());
            if (readData()) showStatistics(statisticsFor(model_->table()));
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    layoutTail();
}

void CrosstabPage::PCOChartClick()
{
    if (busy_ || form_.running() || form_.runControl().busy() || !built_) return;
    CorrespondenceDialog dialog(model_->table(), model_->columnHeaders(), &form_, form_.settings().globalIniPath());
    platform::prompter().runModal(dialog);
}

void CrosstabPage::ChartRowClick()
{
    if (busy_ || form_.running() || form_.runControl().busy()) return;
    auto* chart = form_.findChild<ChartWindow*>("GraphDlg");
    if (!chart) return;
    std::set<int> rows;
    if (auto* selection = form_.CrossGrid->selectionModel())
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
        if (r >= model_->rowCount()) continue;
        ChartRow row;
        row.keyword = model_->cellText(r, 0);
        for (int c = 1; c <= charted; ++c) row.cells.push_back(model_->cellText(r, c));
        input.rows.push_back(std::move(row));
    }
    input.displayStat = form_.DisplayStat->currentText();
    input.display = currentDisplay(*form_.DisplayStat);
    input.caseOccurrence = caseOccurrence(*form_.Lexitrak);
    input.crossWith = form_.CrossWith->currentText();
    try {
        chart->ChartTheRows(input);
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
    }
}

void CrosstabPage::HeatBtnClick()
{
    if (busy_ || form_.running() || form_.runControl().busy() || !built_ || !groupsChosen(*form_.CrossWith)) return;
    HeatMapSource source;
    source.table = model_->table();
    source.headers = model_->columnHeaders();
    source.caseOccurrence = builtFor_.caseOccurrence;
    source.kind = builtFor_.kind;
    source.variable = builtFor_.variable;
    source.crossWithText = form_.CrossWith->currentText().toStdString();
    if (form_.Counter) {
        source.caseData = &form_.Counter->CaseRecords();
        source.keywordList = &form_.Counter->KeywordList;
    }
    source.dataTable = form_.table();
    source.options = form_.settings().options();
    source.textFields = form_.commandLine().textFields();
    source.variables = form_.VariableInfos.get();
    source.printSave = &form_.printSave();
    source.globalIni = form_.settings().globalIniPath();
    source.run = &form_.runControl();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<HeatMapDialog> dialog;
    try {
        dialog = std::make_unique<HeatMapDialog>(std::move(source), &form_);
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

void CrosstabPage::layoutTail()
{
    MainWindow& f = form_;
    QHeaderView* header = f.CrossGrid->horizontalHeader();
    FitCrosstabColumns(*header, *model_);
    if (f.CrossGrid->isVisible() && header->sectionSize(0) > f.CrossGrid->width() / 2)
        header->resizeSection(0, f.CrossGrid->width() / 2);

    const bool variable = groupsChosen(*f.CrossWith);
    const int gridRows = model_->rowCount() + 1;
    f.ChartRow->setEnabled(variable);
    f.HeatBtn->setEnabled(variable);
    f.PCOChart->setEnabled(variable && gridRows <= 10000 && model_->columnCount() < 10000);
    f.DiscriminantBtn->setEnabled(variable && gridRows < 201);
    f.CrossGrid->setFocus();
    f.UpdateTableButtons();
}

} // namespace app
