/*
 * Lists crosstab hits in a four-column table (record, keyword, crossed value, text field) and
 * shows the selected hit's record text below it, with the keywords highlighted. Choosing an extra
 * variable adds a fifth column read record by record from the data table. Memo fields in that
 * column wrap and take the remaining width, which is refitted on resize. Initialize restores the
 * chosen variable and the window bounds from the global INI file, and the destructor saves them;
 * both do nothing when no INI name is given.
 */
#include "app/heatmap/HitListDialog.h"
#include "app/common/ComboChoice.h"
#include "app/common/DialogResult.h"
#include "widgets/PasteGuard.h"
#include "widgets/WindowBounds.h"

#include "app/common/PrintSave.h"
#include "app/output/ExportDialog.h"
#include "engine/RecordText.h"
#include "engine/VarInfo.h"
#include "platform/DbfTable.h"
#include "platform/IniFile.h"
#include "session/GridExport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <sstream>

namespace {

// The INI section for both reading and writing settings.
constexpr const char* kSection = "OPTIONS";

QString q(const std::string& s) { return QString::fromStdString(s); }

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

} // namespace

HitListDialog::HitListDialog(HitListSource source, QWidget* parent) : QDialog(parent), source_(std::move(source))
{
    setObjectName("HitDlg");
    setSizeGripEnabled(true);
    setWindowTitle(QString("List of hits - (%1 hits)").arg(source_.hits.size()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel("View additional variable:", this));
    AddVar = new QComboBox(this);
    AddVar->setObjectName("AddVar");
    bar->addWidget(AddVar);
    SaveBtn = toolButton(this, "SaveBtn", "Save", "Save table to disk");
    PrintBtn = toolButton(this, "PrintBtn", "Print", "Print table");
    CloseBtn = toolButton(this, "CloseBtn", "Close", "Close");
    bar->addWidget(SaveBtn);
    bar->addWidget(PrintBtn);
    bar->addStretch();
    bar->addWidget(CloseBtn);
    layout->addLayout(bar);

    textSplitter = new QSplitter(Qt::Vertical, this);
    HitGrid = new QTableWidget(textSplitter);
    HitGrid->setObjectName("HitGrid");
    HitGrid->setFont(QFont(QStringLiteral("Tahoma")));
    HitGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    HitGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    HitGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HitGrid->verticalHeader()->hide();
    FMemo2 = new widgets::PlainTextEdit(textSplitter);
    FMemo2->setObjectName("recordText");
    FMemo2->setReadOnly(true);
    FMemo2->setFont(QFont(QStringLiteral("Arial")));
    textSplitter->addWidget(HitGrid);
    textSplitter->addWidget(FMemo2);
    layout->addWidget(textSplitter, 1);

    // The rows.
    HitGrid->setColumnCount(4);
    // The third header is the name of what the keywords were crossed with.
    HitGrid->setHorizontalHeaderLabels({"RECNO", "KEYWORD", q(source_.crossWithText), "VARIABLE"});
    HitGrid->setRowCount(static_cast<int>(source_.hits.size()));
    for (int r = 0; r < HitGrid->rowCount(); ++r) {
        const analysis::HitLine& hit = source_.hits[static_cast<std::size_t>(r)];
        std::string value = hit.value;
        // Values become labels only for crosses with a variable, and only when variable
        // information is available.
        if (source_.variables && source_.kind == analysis::CrossKind::Variable)
            value = source_.variables->ValueToLabel(value, source_.crossWithText);
        // textField counts from 1, and values below 1 map to the first field; for example, 3 gives
        // index 2. An index past the list gives an empty name.
        const std::size_t field = static_cast<std::size_t>(std::max(1, hit.textField) - 1);
        const std::string fieldName = field < source_.textFields.size() ? source_.textFields[field] : std::string();
        const QString cells[4] = {QString::number(hit.record), q(hit.word), q(value), q(fieldName)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            HitGrid->setItem(r, c, item);
        }
    }
    HitGrid->resizeColumnsToContents();
    HitGrid->resizeRowsToContents();

    AddVar->addItem("<none>");
    if (source_.dataTable)
        for (int i = 0; i < source_.dataTable->fieldCount(); ++i) {
            const std::string& name = source_.dataTable->fieldDef(i).name;
            if (name != source_.crossWithText) app::addName(*AddVar, q(name));
        }
    AddVar->setCurrentIndex(0);

    connect(AddVar, &QComboBox::activated, this, &HitListDialog::AddVarChange);
    // currentCellChanged passes the new row first; only that argument is used.
    connect(HitGrid, &QTableWidget::currentCellChanged, this, [this](int row) { HitGridSelectCell(row); });
    // Wrapped text changes height when a column is resized, so the rows are refitted.
    connect(HitGrid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { HitGrid->resizeRowsToContents(); });
    connect(SaveBtn, &QToolButton::clicked, this, &HitListDialog::SaveBtnClick);
    connect(PrintBtn, &QToolButton::clicked, this, &HitListDialog::PrintBtnClick);
    connect(CloseBtn, &QToolButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    resize(663, 493);
}

HitListDialog::~HitListDialog()
{
    // Errors from saving settings are swallowed so that nothing throws out of the destructor.
    try {
        writeSettings();
    } catch (...) {
    }
}

// Moves the table to `record`, reads the field text, then goes back to the previous record if
// there was one (recNo above 0). A failed move gives an empty string.
std::string HitListDialog::RecordText(std::int64_t record, const std::string& field) const
{
    platform::DbfTable* table = source_.dataTable;
    if (!table) return {};
    const std::int64_t current = table->recNo();
    std::string text;
    if (table->go(record)) text = engine::GetRecordText(*table, field, source_.options);
    if (current > 0) table->go(current);
    return text;
}

void HitListDialog::HitGridSelectCell(int row)
{
    FMemo2->clear();
    // Old marks are cleared first so none from the previous record remain; a row outside the table
    // leaves the text empty.
    FMemo2->setExtraSelections({});
    if (row < 0 || row >= HitGrid->rowCount()) return;
    const auto& hit = source_.hits[static_cast<std::size_t>(row)];
    // The field name is taken from the row's VARIABLE cell, so that cell must exist.
    FMemo2->setPlainText(q(RecordText(hit.record, HitGrid->item(row, 3)->text().toStdString())));
    // The selected keywords, wherever they stand as whole words.
    QTextCharFormat mark;
    mark.setFontWeight(QFont::Bold);
    mark.setBackground(Qt::yellow);
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = FMemo2->toPlainText();
    for (const std::string& keyword : source_.keywords) {
        QString pattern = QRegularExpression::escape(q(keyword));
        // Regex characters in the keyword are escaped. Underscore is not escaped, so each "_" then
        // matches any run of whitespace.
        pattern.replace("_", "\\s+");
        // The lookarounds require no word character on either side, giving whole-word matches. The
        // Unicode option makes \w cover non-ASCII letters.
        QRegularExpression re("(?<!\\w)" + pattern + "(?!\\w)", QRegularExpression::UseUnicodePropertiesOption);
        if (!source_.options.CaseSensitive)
            re.setPatternOptions(re.patternOptions() | QRegularExpression::CaseInsensitiveOption);
        // Each keyword adds its own marks, so overlapping keywords give overlapping selections.
        for (auto it = re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            QTextEdit::ExtraSelection s;
            s.cursor = QTextCursor(FMemo2->document());
            s.cursor.setPosition(static_cast<int>(m.capturedStart()));
            s.cursor.setPosition(static_cast<int>(m.capturedEnd()), QTextCursor::KeepAnchor);
            s.format = mark;
            marks.push_back(s);
        }
    }
    FMemo2->setExtraSelections(marks);
}

void HitListDialog::AddVarChange()
{
    // Both flags are reset first, so fitMemoColumn and resizeEvent stop acting once the fifth
    // column is gone.
    textLike_ = memoLike_ = false;
    // An empty choice, or no data table, drops back to four unwrapped columns.
    if (app::currentName(*AddVar).isEmpty() || !source_.dataTable) {
        HitGrid->setColumnCount(4);
        HitGrid->setWordWrap(false);
        HitGrid->resizeRowsToContents();
        return;
    }
    const std::string field = app::currentName(*AddVar).toStdString();
    platform::DbfTable& table = *source_.dataTable;
    const int index = table.fieldIndex(field);
    // An unknown field leaves the columns as they are.
    if (index < 0) return;
    memoLike_ = table.isMemoField(index);
    // Memo and character ('C') fields count as text: they are left-aligned, and other values are
    // centred.
    textLike_ = memoLike_ || table.fieldDef(index).type == 'C';
    HitGrid->setColumnCount(5);
    HitGrid->setHorizontalHeaderItem(4, new QTableWidgetItem(q(field)));
    for (int r = 0; r < HitGrid->rowCount(); ++r) {
        // Every hit moves the table cursor once, through RecordText.
        std::string text = RecordText(source_.hits[static_cast<std::size_t>(r)].record, field);
        if (source_.variables) text = source_.variables->ValueToLabel(text, field);
        auto* item = new QTableWidgetItem(q(text));
        item->setTextAlignment(textLike_ ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment(Qt::AlignCenter));
        HitGrid->setItem(r, 4, item);
    }
    HitGrid->resizeColumnToContents(4);
    HitGrid->setWordWrap(true);
    fitMemoColumn();
    HitGrid->resizeRowsToContents();
}

void HitListDialog::fitMemoColumn()
{
    if (!memoLike_ || HitGrid->columnCount() < 5) return;
    int others = 0;
    for (int c = 0; c < 4; ++c) others += HitGrid->columnWidth(c);
    // A memo column takes the viewport width left after the first four columns, minus 20, and at
    // least 40; for example, 600 - 350 - 20 gives 230.
    HitGrid->setColumnWidth(4, std::max(40, HitGrid->viewport()->width() - others - 20));
}

void HitListDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (memoLike_) {
        fitMemoColumn();
        HitGrid->resizeRowsToContents();
    }
}

void HitListDialog::SaveBtnClick()
{
    // The grid is passed through a model wrapper, so a fifth column is saved too.
    app::SaveTableToDisk(true, "Crosstabulation hits", session::ModelTable(*HitGrid->model()), gridFilter_);
}

void HitListDialog::PrintBtnClick()
{
    // Printing happens only when a print-and-save helper was provided.
    if (source_.printSave) source_.printSave->PrintTheGrid("Crosstabulation hits", *HitGrid->model());
}

void HitListDialog::Initialize()
{
    // Settings are read from the INI file only when one is named.
    if (source_.globalIni.empty()) return;
    platform::IniFile ini(source_.globalIni);
    widgets::readWindowBounds(*this, ini, kSection, "Hit");
    const int var = AddVar->findText(q(ini.readString(kSection, "Hit var", "<none>")));
    if (var > 0) {
        AddVar->setCurrentIndex(var);
        AddVarChange();
    }
}

void HitListDialog::writeSettings()
{
    if (source_.globalIni.empty()) return;
    platform::IniFile ini(source_.globalIni);
    ini.writeString(kSection, "Hit var", AddVar->currentText().toStdString());
    widgets::writeWindowBounds(*this, ini, kSection, "Hit");
    ini.save();
}
