#include "app/pages/KwicPage.h"
#include "widgets/WaitCursor.h"

#include "session/Choices.h"
#include "app/common/ComboChoice.h"
#include "app/pages/KwicModel.h"
#include "app/pages/KwicWindow.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/FrequenciesPage.h"
#include "app/pages/OptionsPage.h"
#include "app/output/ReportWindow.h"
#include "engine/CountWords.h"
#include "engine/RecordSource.h"
#include "engine/RecordText.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "widgets/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace app {

namespace {

constexpr int kKwicPage = 4;

using engine::KwicChoice;
using engine::KwicDelimiter;

KwicChoice currentList(const QComboBox& kwicList)
{
    return currentChoice(kwicList, KwicChoice::Included);
}

std::size_t characters(std::string_view s)
{
    std::size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string current(const QComboBox* c) { return c->currentText().toStdString(); }

// A context too long for its column loses the end farthest from the keyword.
class ContextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = index.column() == 1 ? Qt::ElideLeft : Qt::ElideRight;
    }
};

} // namespace

KwicPage::KwicPage(MainWindow& form) : QObject(&form), form_(form), model_(new KwicModel(this)), search_(form.runControl())
{
    MainWindow& f = form_;
    const CommandLine& line = f.commandLine();
    std::vector<std::string> headers;
    for (const GridColumn& c : kwicColumns(line.crosstabVariables(), line.textFieldCount())) headers.push_back(c.header);
    model_->setHeaders(std::move(headers));
    f.KwicGrid->setModel(model_);
    f.KwicGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    f.KwicGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    f.KwicGrid->setWordWrap(false);
    f.KwicGrid->setItemDelegate(new ContextDelegate(f.KwicGrid));

    connect(f.KWICList, &QComboBox::activated, this, [this] { KWICListChange(); });
    connect(f.KWICWord, &QComboBox::activated, this, [this] { OldKWICWordChange(); });
    connect(f.KwicUserWord, &QLineEdit::textEdited, this, [this] { KwicUserWordEdited(); });
    connect(f.KwicUserWord, &QLineEdit::returnPressed, this, [this] { GetKwicClick(); });
    connect(f.GetKwic, &QToolButton::clicked, this, [this] { GetKwicClick(); });
    connect(f.ContextDelimitor, &QComboBox::activated, this, [this] { ContextDelimitorChange(); });
    connect(f.KWICSort, &QComboBox::activated, this, [this] { KWICSortChange(); });
    connect(f.ReportBTN, &QToolButton::clicked, this, [this] { ReportBTNClick(); });
    connect(f.KwicGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) { KwicGridSelectCell(index.row()); });
    connect(f.KwicGrid, &QAbstractItemView::doubleClicked, this, [this] { form_.EditBtn->click(); });
    f.Panel6->installEventFilter(this);
}

KwicPage::~KwicPage() = default;

bool KwicPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.Panel6) {
        if (event->type() == QEvent::Resize) Panel6Resize();
        else if (event->type() == QEvent::MouseButtonPress) Panel6Click();
    }
    return QObject::eventFilter(watched, event);
}

KwicWindow& KwicPage::windowSettings()
{
    if (KWICwindow) return *KWICwindow;
    if (!ownWindow_) ownWindow_ = std::make_unique<KwicWindow>(&form_);
    return *ownWindow_;
}

// ---------------------------------------------------------------- word choices

void KwicPage::PageEntered() { KWICListChange(); }

void KwicPage::KWICListChange()
{
    MainWindow& f = form_;
    const KwicChoice list = currentList(*f.KWICList);
    f.Label12->setText(list == KwicChoice::Included ? "Key&word:" : "&Word:");
    f.KWICWord->setVisible(list != KwicChoice::UserDefined);
    f.KwicUserWord->setVisible(list == KwicChoice::UserDefined);
    f.Label12->setBuddy(list == KwicChoice::UserDefined ? static_cast<QWidget*>(f.KwicUserWord) : f.KWICWord);

    const WaitCursor wait;
    const QSignalBlocker quiet(f.KWICWord);
    f.KWICWord->clear();
    if (!f.Counter || list == KwicChoice::UserDefined) return;
    const TN_StringList& words = f.Counter->WordList;
    const TN_StringList& keywords = f.Counter->KeywordList;
    std::unordered_set<std::string> read;
    for (int i = 0; i < words.Count(); ++i) read.insert(words[i]);
    std::vector<std::string> choices;
    if (list == KwicChoice::Included) {
        for (int i = 0; i < keywords.Count(); ++i)
            if (read.count(keywords[i])) choices.push_back(keywords[i]);
    } else {
        std::unordered_set<std::string> kept;
        for (int i = 0; i < keywords.Count(); ++i) kept.insert(keywords[i]);
        for (int i = 0; i < words.Count(); ++i)
            if (!kept.count(words[i])) choices.push_back(words[i]);
    }
    std::sort(choices.begin(), choices.end(), foundation::WordLess());
    QStringList items;
    items.reserve(static_cast<qsizetype>(choices.size()));
    for (const std::string& w : choices) items.push_back(QString::fromStdString(w));
    f.KWICWord->addItems(items);
    f.FitComboDropWidth(f.KWICWord);
    if (f.KWICWord->count() > 0) f.KWICWord->setCurrentIndex(0);
}

void KwicPage::OldKWICWordChange() { GetKwicClick(); }

void KwicPage::KwicUserWordEdited()
{
    QLineEdit* e = form_.KwicUserWord;
    QString text = e->text();
    text.replace(' ', '_');
    if (!form_.optionsPage().caseSensitive()) text = QString::fromStdString(engine::upperCase(text.toStdString())); // keeps ß
    if (text == e->text()) return;
    const int at = e->cursorPosition();
    e->setText(text);
    e->setCursorPosition(at);
}

// ---------------------------------------------------------------- the search

void KwicPage::GetKwicClick()
{
    MainWindow& f = form_;
    if (!f.Counter || !f.table() || !f.table()->isOpen() || search_.KwicBusy()) return;
    f.settings().collect();
    const engine::Options options = f.settings().options();
    engine::KwicRequest request;
    request.List = currentList(*f.KWICList);
    request.Word = request.List == engine::KwicChoice::UserDefined ? f.KwicUserWord->text().toStdString()
                                                                   : current(f.KWICWord);
    request.ShowProgress = true;
    request.ParagraphMarks = f.optionsPage().paragraphMarksShown();
    request.TextFields = f.commandLine().textFields();
    request.Descriptions = f.VariableInfos.get();

    model_->setList(nullptr); // the list is rebuilt: the grid shows it again when done
    {
        const WaitCursor wait;
        try {
            const std::unique_ptr<engine::DbfRecordSource> source = f.caseSource();
            search_.BuildKwicList(options, *source, *f.Counter, request);
        } catch (const std::exception& e) {
            platform::prompter().error(e.what());
        }
    }
    model_->setList(&search_.List());
    if (model_->rowCount() == 0) { // nothing found: no record of an earlier list stays under it
        f.KwicMemo->clear();
        f.KwicMemo->setExtraSelections({});
    }
    fitColumns();
    f.EditBtn->show();
    f.UpdateTableButtons();
    f.KwicGrid->setFocus();
}

bool KwicPage::SearchForExport(int item)
{
    MainWindow& f = form_;
    if (!f.Counter || !f.table() || !f.table()->isOpen() || search_.KwicBusy() || item < 0 ||
        item >= f.KWICWord->count())
        return false;
    {
        const QSignalBlocker quiet(f.KWICWord);
        f.KWICWord->setCurrentIndex(item);
    }
    f.settings().collect();
    const engine::Options options = f.settings().options();
    engine::KwicRequest request;
    request.List = engine::KwicChoice::Included;
    request.Word = current(f.KWICWord);
    request.ShowProgress = false;
    request.ParagraphMarks = f.optionsPage().paragraphMarksShown();
    request.TextFields = f.commandLine().textFields();
    request.Descriptions = f.VariableInfos.get();
    model_->setList(nullptr);
    engine::KwicOutcome outcome = engine::KwicOutcome::NotRun;
    try {
        const std::unique_ptr<engine::DbfRecordSource> source = f.caseSource();
        outcome = search_.BuildKwicList(options, *source, *f.Counter, request);
    } catch (...) {
        model_->setList(&search_.List());
        throw;
    }
    model_->setList(&search_.List());
    return outcome == engine::KwicOutcome::Completed;
}

// ---------------------------------------------------------------- order and widths

void KwicPage::KWICSortChange()
{
    Panel6Click();
    form_.KwicGrid->setFocus();
}

void KwicPage::Panel6Click()
{
    if (model_->rowCount() <= 1) return;
    const WaitCursor wait;
    search_.List().Sort(form_.KWICSort->currentIndex(), form_.VariableInfos.get());
    model_->rowsReordered();
}

void KwicPage::fitColumns()
{
    platform::StringGrid* grid = form_.KwicGrid;
    grid->resizeColumnToContents(0);
    grid->resizeColumnToContents(2);
    grid->setColumnWidth(2, grid->columnWidth(2) + 4);
    for (int c = 4; c < model_->columnCount(); ++c) grid->resizeColumnToContents(c);
    Panel6Resize();
}

void KwicPage::Panel6Resize()
{
    platform::StringGrid* grid = form_.KwicGrid;
    const int columns = model_->columnCount();
    if (columns < 4) return;
    int used = grid->columnWidth(0) + grid->columnWidth(2) + 4;
    if (grid->verticalHeader()->isVisible()) used += grid->verticalHeader()->width();
    const int visibleRows = grid->viewport()->height() / std::max(1, grid->verticalHeader()->defaultSectionSize());
    if (visibleRows < model_->rowCount()) used += 18;
    for (int c = 4; c < columns; ++c) used += grid->columnWidth(c) + 2;
    // Never negative: a narrow window still shows a piece of each context.
    const int each = std::max(60, (form_.Panel6->width() - used) / 2);
    grid->setColumnWidth(1, each);
    grid->setColumnWidth(3, each);
}

// ---------------------------------------------------------------- record text

std::string KwicPage::recordText(int row) const
{
    const engine::KwicList& list = search_.List();
    platform::DbfTable* table = form_.table();
    if (!table || row < 0 || row >= list.RowCount() || !table->go(list.Row(row).RecNo)) return {};
    return engine::GetRecordText(*table, list.FieldName(row), form_.settings().options());
}

void KwicPage::KwicGridSelectCell(int row)
{
    QPlainTextEdit* memo = form_.KwicMemo;
    if (!form_.optionsPage().kwicTextShown()) return;
    memo->clear();
    memo->setExtraSelections({});
    if (!model_->list() || row < 0 || row >= model_->rowCount()) return;
    try {
        memo->setPlainText(QString::fromStdString(recordText(row)));
        // The row's keyword, bold, black on yellow, wherever it stands as a whole word.
        const QString keyword = QString::fromStdString(search_.List().Row(row).Keyword);
        QString pattern = QRegularExpression::escape(keyword);
        pattern.replace("\\ ", "\\s+");
        const QRegularExpression re("(?<!\\w)" + pattern + "(?!\\w)",
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        QTextCharFormat mark;
        mark.setFontWeight(QFont::Bold);
        mark.setForeground(Qt::black);
        mark.setBackground(Qt::yellow);
        QList<QTextEdit::ExtraSelection> marks;
        const QString text = memo->toPlainText();
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(memo->document());
            s.cursor.setPosition(static_cast<int>(m.capturedStart()));
            s.cursor.setPosition(static_cast<int>(m.capturedEnd()), QTextCursor::KeepAnchor);
            s.format = mark;
            marks.push_back(s);
        }
        memo->setExtraSelections(marks);
        if (!marks.isEmpty()) {
            QTextCursor c = marks.front().cursor;
            c.clearSelection();
            memo->setTextCursor(c);
            memo->ensureCursorVisible();
        }
    } catch (...) {
        // the list stays usable without the record text
    }
}

// ---------------------------------------------------------------- the report

RecordContext ContextFromRecord(const std::string& text, const std::string& keyword, const std::string& after,
                                KwicDelimiter delimiter)
{
    const long found = engine::FindPattern(keyword, after, text);
    if (found < 0) return {}; // not in this text: the caller keeps the list's own context
    const std::size_t c = static_cast<std::size_t>(found);
    const std::size_t e = std::min(text.size(), c + keyword.size());
    std::string_view delims;
    switch (delimiter) {
    case KwicDelimiter::None:
    case KwicDelimiter::Paragraph: delims = std::string_view("\0\n\r", 3); break;
    case KwicDelimiter::Sentences: delims = std::string_view("\0\n\r!.?", 6); break;
    case KwicDelimiter::UserDefined: delims = std::string_view("\0/", 2); break;
    case KwicDelimiter::WordWindow: break; // a window of words: no scan
    }
    const auto isDelim = [&](std::size_t i) { return delims.find(text[i]) != std::string_view::npos; };
    const auto isMark = [&](std::size_t i) { return text[i] == '!' || text[i] == '.' || text[i] == '?'; };
    const auto isBreak = [&](std::size_t i) {
        return i >= text.size() || text[i] == '\0' || text[i] == '\n' || text[i] == '\r' || text[i] == ' ';
    };
    const auto isBlank = [&](std::size_t i, std::size_t back) { return i >= back && text[i - back] == ' '; };
    const bool sentences = delimiter == KwicDelimiter::Sentences;
    std::size_t start = c, end = e; // [start, c) before, [e, end) after
    if (!delims.empty()) {
        while (start > 0) {
            if (isDelim(start - 1)) {
                // A mark inside a word ("3.5") or after a one-letter word ("J.") is no sentence end.
                if (!(sentences && isMark(start - 1) && (!isBreak(start) || isBlank(start - 1, 2)))) break;
            }
            --start;
        }
        while (end < text.size()) {
            if (isDelim(end)) {
                // Nor one after a two-letter word ("Mr.").
                if (!(sentences && isMark(end) && (!isBreak(end + 1) || isBlank(end, 3)))) break;
            }
            ++end;
        }
        if (sentences && end < text.size() && isMark(end)) ++end;
    }
    RecordContext r;
    r.found = true;
    r.before = text.substr(start, c - start);
    if (!r.before.empty() && r.before.front() == ' ') r.before.erase(0, 1);
    r.after = text.substr(e, end - e);
    return r;
}

void KwicPage::WriteReport(ReportWindow& report)
{
    const engine::KwicList& list = search_.List();
    const int rows = list.RowCount();
    const KwicDelimiter delimiter = currentChoice(*form_.ContextDelimitor, KwicDelimiter::None);
    report.ClearText();
    form_.Gauge1->show();
    for (int r = 0; r < rows; ++r) {
        form_.Gauge1->setValue(static_cast<int>(std::nearbyint(100.0 * (r + 1) / rows)));
        report.AddText("", 100);
        std::string header = "[Case #" + list.Cell(0, r);
        for (int c = 4; c < list.ColumnCount(); ++c) header += "  " + list.Header(c) + " = " + list.Cell(c, r);
        report.AppendText(header + "]", 1);
        report.AddText("", 300);
        const engine::KwicRow& row = list.Row(r);
        // Long contexts are taken again from the row's own text field; where
        // the keyword is not found there, the list's own context stays.
        RecordContext context;
        if (characters(row.Before) > 230 || characters(row.After) > 230)
            context = ContextFromRecord(recordText(r), row.Keyword, row.After, delimiter);
        if (!context.found) {
            if (!row.Before.empty()) report.AppendText(row.Before + " ", 2);
            report.AppendText(row.Keyword, 3);
            if (!row.After.empty()) {
                const bool tight = std::string_view(",.:;?").find(row.After.front()) != std::string_view::npos;
                report.AppendText((tight ? "" : " ") + row.After, 2);
            }
        } else {
            // Each occurrence stays on one line of the report.
            const bool marks = search_.Context.paragraphMarks;
            context.before = engine::ShowParagraphMarks(context.before, marks);
            context.after = engine::ShowParagraphMarks(context.after, marks);
            if (characters(context.before) > 1) report.AppendText(context.before, 2);
            report.AppendText(row.Keyword, 3);
            report.AppendText(context.after, 2);
        }
        report.AddText("", 300);
    }
    form_.Gauge1->hide();
}

void KwicPage::ReportBTNClick()
{
    ReportWindow report(&form_);
    {
        const WaitCursor wait;
        WriteReport(report);
    }
    platform::prompter().runModal(report);
}

void KwicPage::ContextDelimitorChange()
{
    form_.ReportBTN->setEnabled(false);
    KwicWindow& window = windowSettings();
    engine::Options& o = form_.settings().options();
    window.NbWords->setValue(o.NbWords);
    window.WithinSentence->setChecked(o.WithinSentence);
    if (currentChoice(*form_.ContextDelimitor, KwicDelimiter::None) == KwicDelimiter::WordWindow)
        platform::prompter().runModal(window);
    o.NbWords = window.NbWords->value();
    o.WithinSentence = window.WithinSentence->isChecked();
    o.KwicWindowWords = o.NbWords;
    o.KwicWithinSentence = o.WithinSentence;
}

// ---------------------------------------------------------------- entries

void KwicPage::ShowKeyword(const std::string& Word, KwicChoice list)
{
    MainWindow& f = form_;
    {
        const QSignalBlocker quiet(f.KWICList);
        setCurrentChoice(*f.KWICList, list);
    }
    if (f.Notebook->currentIndex() == kKwicPage) KWICListChange();
    else f.Notebook->setCurrentIndex(kKwicPage); // the page change fills the choices
    const int at = f.KWICWord->findText(QString::fromStdString(Word), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at < 0) return;
    {
        const QSignalBlocker quiet(f.KWICWord);
        f.KWICWord->setCurrentIndex(at);
    }
    GetKwicClick();
}

void KwicPage::ShowLeftoverOrUserWord(const std::string& Word)
{
    MainWindow& f = form_;
    ShowKeyword(Word, KwicChoice::Leftover);
    if (f.KWICWord->currentText().toStdString() == Word && currentList(*f.KWICList) == KwicChoice::Leftover) return;
    {
        const QSignalBlocker quiet(f.KWICList);
        setCurrentChoice(*f.KWICList, KwicChoice::UserDefined);
    }
    KWICListChange();
    f.KwicUserWord->setText(QString::fromStdString(Word));
    KwicUserWordEdited();
    GetKwicClick();
}

void KwicPage::NotAva()
{
    MainWindow& f = form_;
    const QModelIndex index = f.frequenciesPage().grid().currentIndex();
    if (!index.isValid() || !f.Counter) return;
    const std::string word = f.frequenciesPage().grid().model()->index(index.row(), 0).data().toString().toStdString();
    KwicChoice list = KwicChoice::Included;
    switch (f.frequenciesPage().shown()) {
    case FrequencyShow::Included: list = KwicChoice::Included; break;
    case FrequencyShow::Leftover: list = KwicChoice::Leftover; break;
    case FrequencyShow::All:
        list = f.Counter->KeywordList.IndexOf(word) >= 0 ? KwicChoice::Included : KwicChoice::Leftover;
        break;
    }
    ShowKeyword(word, list);
}

void KwicPage::KeyWordInContect1Click()
{
    const QModelIndex index = form_.CrossGrid->currentIndex();
    if (!index.isValid()) return;
    ShowKeyword(form_.CrossGrid->model()->index(index.row(), 0).data().toString().toStdString(), KwicChoice::Included);
}

} // namespace app
