/*
 * Builds the Case Filter dialog. An editable history combo holds an xBase condition, and token
 * buttons plus field and function lists insert text at the caret kept from the condition edit; two
 * keyword-code combos sit below. ask() loads the incoming filter and codes through prepare(), runs
 * the dialog modally, and returns the text, the active flag and the keyword choice. Apply checks
 * the condition against the open table and records it in a history saved to the table's options
 * file; Ignore marks the filter inactive and empties the code combos. The free functions keep a
 * keyword filter string in that same options file.
 */
#include "app/mainwindow/CaseFilterDialog.h"
#include "app/common/ComboChoice.h"
#include "app/common/DialogResult.h"

#include "app/common/Help.h"
#include "engine/RunControl.h"
#include "engine/TextUtils.h"
#include "foundation/Locale.h"
#include "platform/DbfTable.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace app {
// "data/Cases.DBF" gives "data/Cases.XPJ" when findNoCase finds that name in "data", else
// "data/Cases.OPT" whether or not it exists. A bare table name is looked up in ".". The XPJ path
// is returned as built, not as found.
fs::path currentOptionsFile(const fs::path& table)
{
    if (table.empty()) return {};
    fs::path xpj = fs::path(table).replace_extension(".XPJ");
    const fs::path folder = xpj.parent_path().empty() ? fs::path(".") : xpj.parent_path();
    if (platform::folders::findNoCase(folder, xpj.filename().string())) return xpj;
    return fs::path(table).replace_extension(".OPT");
}

namespace {
constexpr const char* kKeywordFilterKey = "KeywordFilter";
}

// Gives "" when there is no table or the key is absent.
std::string savedKeywordFilter(const fs::path& table)
{
    const fs::path file = currentOptionsFile(table);
    if (file.empty()) return {};
    return platform::IniFile(file).readString(CaseFilterDialog::kHistorySection, kKeywordFilterKey);
}

// Empty text deletes the key, and when the key is already absent the file is not rewritten; a
// failed save is shown as an error.
void saveKeywordFilter(const fs::path& table, const std::string& text)
{
    const fs::path file = currentOptionsFile(table);
    if (file.empty()) return;
    platform::IniFile ini(file);
    if (text.empty()) {
        if (!ini.valueExists(CaseFilterDialog::kHistorySection, kKeywordFilterKey)) return;
        ini.deleteKey(CaseFilterDialog::kHistorySection, kKeywordFilterKey);
    } else {
        ini.writeString(CaseFilterDialog::kHistorySection, kKeywordFilterKey, text);
    }
    const auto saved = ini.save();
    if (!saved.ok) platform::prompter().error(saved.error);
}

namespace {

// number indexes speedButtons_ and the layout lists in buildWindow. token is inserted by
// InsertFilterText, which may drop its leading blank.
struct TokenButton {
    int number;
    const char* caption;
    const char* hint;
    const char* token; // nullptr: a digit (the caption) by the digit rule
};

// The operator, bracket and digit buttons; decimalSeparatorButton (the decimal
// separator) is made apart, its caption follows the locale.
const TokenButton kTokenButtons[] = {
    {6, "=", "equal to", " ="},
    {27, "==", "exactly equal to", " =="},
    {5, "<>", "not equal to", " <>"},
    {1, ">", "greater than", " >"},
    {2, "<", "less than", " <"},
    {3, "<=", "less than or equal to", " <="},
    {4, ">=", "greater than or equal to", " >="},
    {29, "$", "is contained in", " $"},
    {7, "(   )", "", " ( )"},
    {24, "'   '", "", " ''"},
    {8, ".AND.", "both expressions are true", " AND"},
    {9, ".OR.", "either expression is true", " OR"},
    {10, ".NOT.", "either expression is false", " NOT"},
    {22, "+", "plus", " +"},
    {23, "-", "minus", " -"},
    {25, "*", "multiply by", " *"},
    {26, "/", "divided by", " /"},
    {11, "1", "", nullptr},
    {12, "2", "", nullptr},
    {13, "3", "", nullptr},
    {14, "4", "", nullptr},
    {15, "5", "", nullptr},
    {16, "6", "", nullptr},
    {17, "7", "", nullptr},
    {18, "8", "", nullptr},
    {19, "9", "", nullptr},
    {20, "0", "", nullptr},
};

bool fieldMatchesType(const platform::DbfTable& table, int index, int listType)
{
    const char type = table.fieldDef(index).type;
    const bool memo = table.isMemoField(index);
    switch (listType) {
    case 1: return !memo && std::string_view("NFBIY").find(type) != std::string_view::npos; // Numeric
    case 2: return type == 'C';                                                             // String, no memo
    case 3: return type == 'D' || type == 'T';                                              // Date
    case 4: return type == 'L';                                                             // Boolean
    default: return true;                                                                   // <all>
    }
}

// Read at each use, so a locale change shows on the next show or click.
QString decimalSeparator() { return QString::fromStdString(foundation::decimalSeparator()); }

} // namespace

// Built once; this order is the order of the function list.
const std::vector<const char*>& CaseFilterDialog::xbaseFunctions()
{
    static const std::vector<const char*> functions = {
        "ALLTRIM(string)",
        "AT(searchstring,targetstring)",
        "CHR(integer)",
        "CTOD(string)",
        "DATE()",
        "DAY(datefield)",
        "DELETED()",
        "DESCEND(string)",
        "DTOC(datefield)",
        "DTOS(datefield)",
        "EMPTY(field)",
        "IF(logical,trueresult,falseresult)",
        "LEFT(string,length)",
        "LEN(expression)",
        "LOWER(string)",
        "MONTH(datefield)",
        "ORDER()",
        "PADC(string,length,character)",
        "PADL(string,length,character)",
        "RAT(searchstring,targetstring)",
        "RECNO()",
        "RIGHT(string,length)",
        "SPACE(length)",
        "STOD(string)",
        "STR(number,length,decimals)",
        "STRZERO(number,length,decimals)",
        "SUBSTR(string,start,length)",
        "TIME()",
        "TRANSFORM(expression,picture)",
        "TRIM(string)",
        "UPPER(string)",
        "VAL(string)",
        "YEAR(date)",
    };
    return functions;
}

CaseFilterDialog::CaseFilterDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("OpFilter");
    setWindowTitle("Case Filter");
    buildWindow();

    // FormCreate
    conditionEdit->clear();
    // Index 0 is "OR".
    codeOperatorCombo->setCurrentIndex(0);
    // The combo is still empty here, so this clears FilterCode1 and hides the second combo and the
    // operator.
    firstCodeChange(firstCodeCombo->currentIndex());
}

CaseFilterDialog::~CaseFilterDialog() = default;

QToolButton* CaseFilterDialog::speedButton(int number) const
{
    // An unused or out-of-range number gives nullptr.
    return number >= 0 && number < static_cast<int>(speedButtons_.size())
               ? speedButtons_[static_cast<std::size_t>(number)]
               : nullptr;
}

void CaseFilterDialog::buildWindow()
{
    caseFilterGroup = new QGroupBox("Case &Filter:", this);
    caseFilterGroup->setObjectName("GroupBox1");
    historyCombo = new QComboBox(caseFilterGroup);
    historyCombo->setObjectName("Condition");
    historyCombo->setEditable(true);
    historyCombo->setInsertPolicy(QComboBox::NoInsert);
    historyCombo->setMaxVisibleItems(10);
    historyCombo->setMinimumWidth(420);
    // The condition is the combo's own line edit, so choosing a history entry and typing both
    // change the same text. The filter watches its focus so the caret is kept for the token
    // buttons.
    conditionEdit = historyCombo->lineEdit();
    conditionEdit->setObjectName("Condition1");
    conditionEdit->setFont(QFont("Arial"));
    conditionEdit->installEventFilter(this);
    caseFilterGroup->setTitle("Case &Filter:");

    // Token buttons: operators in one row, logic and arithmetic in another, a digit pad.
    speedButtons_.assign(30, nullptr);
    auto makeButton = [this](QWidget* owner, int number, const QString& caption, const QString& hint) {
        auto* b = new QToolButton(owner);
        b->setObjectName(QString("SpeedButton%1").arg(number));
        b->setText(caption);
        if (!hint.isEmpty()) b->setToolTip(hint);
        b->setFocusPolicy(Qt::NoFocus); // the caret stays in the condition
        b->setAutoRaise(false);
        b->setMinimumWidth(38);
        speedButtons_[static_cast<std::size_t>(number)] = b;
        return b;
    };
    for (const TokenButton& t : kTokenButtons) {
        QToolButton* b = makeButton(caseFilterGroup, t.number, t.caption, t.hint);
        if (t.token) {
            const QString token = t.token;
            connect(b, &QToolButton::clicked, this, [this, token] { InsertFilterText(token); });
        } else {
            const QString digit = t.caption;
            connect(b, &QToolButton::clicked, this, [this, digit] { InsertFilterDigit(digit); });
        }
    }
    // Number 21 is the decimal separator; its caption is refreshed on every show.
    decimalSeparatorButton = makeButton(caseFilterGroup, 21, decimalSeparator(), "");
    connect(decimalSeparatorButton, &QToolButton::clicked, this, [this] { InsertFilterDigit(decimalSeparator()); });

    auto* operators = new QHBoxLayout;
    for (int n : {6, 27, 5, 1, 2, 3, 4, 29, 7, 24}) operators->addWidget(speedButton(n));
    operators->addStretch(1);
    auto* logic = new QHBoxLayout;
    for (int n : {8, 9, 10, 22, 23, 25, 26}) logic->addWidget(speedButton(n));
    logic->addStretch(1);
    auto* pad = new QGridLayout;
    pad->setSpacing(2);
    // A 0 marks an empty cell. The rows are 7 8 9, 4 5 6, 1 2 3, and 0 with the separator (numbers
    // 20 and 21).
    const int digits[4][3] = {{17, 18, 19}, {14, 15, 16}, {11, 12, 13}, {20, 21, 0}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (digits[r][c]) pad->addWidget(speedButton(digits[r][c]), r, c);

    auto* g1 = new QGridLayout(caseFilterGroup);
    g1->addWidget(historyCombo, 0, 0, 1, 2);
    auto* rows = new QVBoxLayout;
    rows->addLayout(operators);
    rows->addLayout(logic);
    rows->addStretch(1);
    g1->addLayout(rows, 1, 0);
    g1->addLayout(pad, 1, 1);

    // Variables and functions.
    fieldTypeCombo = new QComboBox(this);
    fieldTypeCombo->setObjectName("ListType");
    fieldTypeCombo->addItems({"<all>", "Numeric", "String", "Date", "Boolean"});
    fieldList = new QListWidget(this);
    fieldList->setObjectName("FieldList");
    fieldList->setToolTip("Variables");
    sortedCheck = new QCheckBox("Sorted", this);
    sortedCheck->setObjectName("Sorted");
    functionList = new QListWidget(this);
    functionList->setObjectName("FunctionList");
    functionList->setToolTip("xBase functions");
    for (const char* f : xbaseFunctions()) functionList->addItem(f);

    auto* vars = new QVBoxLayout;
    vars->addWidget(fieldTypeCombo);
    vars->addWidget(fieldList, 1);
    vars->addWidget(sortedCheck);
    auto* lists = new QHBoxLayout;
    lists->addLayout(vars, 1);
    lists->addWidget(functionList, 2);

    // The code filter.
    codesGroup = new QGroupBox("Codes:", this);
    codesGroup->setObjectName("GroupBox2");
    containsRadio = new QRadioButton("Contains", codesGroup);
    containsRadio->setObjectName("Contains");
    containsRadio->setChecked(true);
    doesNotContainRadio = new QRadioButton("Does not contain", codesGroup);
    doesNotContainRadio->setObjectName("DoNotContains");
    firstCodeCombo = new QComboBox(codesGroup);
    firstCodeCombo->setObjectName("CodeList1");
    secondCodeCombo = new QComboBox(codesGroup);
    secondCodeCombo->setObjectName("CodeList2");
    codeOperatorCombo = new QComboBox(codesGroup);
    codeOperatorCombo->setObjectName("CodeBoolean");
    codeOperatorCombo->addItems({"OR", "AND", "NOT"});
    for (QComboBox* c : {firstCodeCombo, secondCodeCombo}) {
        c->setMinimumWidth(150);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    auto* g2 = new QHBoxLayout(codesGroup);
    g2->addWidget(containsRadio);
    g2->addWidget(doesNotContainRadio);
    g2->addWidget(firstCodeCombo, 1);
    g2->addWidget(codeOperatorCombo);
    g2->addWidget(secondCodeCombo, 1);

    // Buttons.
    applyButton = new QPushButton("&Apply", this);
    applyButton->setObjectName("OKBtn");
    applyButton->setDefault(true);
    ignoreButton = new QPushButton("&Ignore", this);
    ignoreButton->setObjectName("BitBtn1");
    closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("CancelBtn");
    helpButton = new QPushButton(" &Help ", this);
    helpButton->setObjectName("HelpBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {applyButton, ignoreButton, closeButton, helpButton}) buttons->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->addWidget(caseFilterGroup);
    main->addLayout(lists, 1);
    main->addWidget(codesGroup);
    main->addLayout(buttons);
    resize(640, 520);

    connect(applyButton, &QPushButton::clicked, this, [this] { applyClick(); });
    connect(ignoreButton, &QPushButton::clicked, this, [this] { ignoreClick(); });
    // Close leaves CaseFilterText and CaseFilterActive as ask() received them.
    connect(closeButton, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
    connect(helpButton, &QPushButton::clicked, this, [] { app::showHelp(app::help::CaseFilter); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this,
            [this] { app::showHelp(functionList->hasFocus() ? app::help::XBaseFunctions : app::help::CaseFilter); });
    connect(fieldList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { fieldListClick(i); });
    connect(functionList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { functionListClick(i); });
    // activated fires only on the user's choice, not on programmatic changes, so prepare and
    // LoadFilterHistory do not trigger these handlers.
    connect(historyCombo, qOverload<int>(&QComboBox::activated), this, [this](int i) { historyChange(i); });
    connect(fieldTypeCombo, qOverload<int>(&QComboBox::activated), this, [this] { fieldTypeChange(); });
    connect(sortedCheck, &QCheckBox::clicked, this, [this] { sortedClick(); });
    connect(firstCodeCombo, qOverload<int>(&QComboBox::activated), this, [this](int i) { firstCodeChange(i); });
    connect(secondCodeCombo, qOverload<int>(&QComboBox::activated), this, [this](int i) { secondCodeChange(i); });
}

// The history is reloaded at once from the new file.
void CaseFilterDialog::setOptionsFile(fs::path file)
{
    optionsFile_ = std::move(file);
    LoadFilterHistory();
}

void CaseFilterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// Runs on each show. It drops any caret kept from an earlier showing, refreshes the separator
// caption for the locale, and refills the fields from table_.
void CaseFilterDialog::FormActivate()
{
    if (fieldTypeCombo->currentIndex() < 0) fieldTypeCombo->setCurrentIndex(0);
    FilterSelStart = 0;
    FilterSelLength = 0;
    selectionKept_ = false;
    decimalSeparatorButton->setText(decimalSeparator());
    ResetVarList();
}

bool CaseFilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // On focus out the edit's selection start (or caret) and length are stored; on focus in they
    // are put back once. For example, start 4 and length 3 reselect the same three characters.
    if (watched == conditionEdit) {
        if (event->type() == QEvent::FocusOut) {
            // Condition1Exit: the edit drops its selection when it loses the
            // focus; the caret and the selection are kept for the next token.
            FilterSelStart =
                conditionEdit->hasSelectedText() ? conditionEdit->selectionStart() : conditionEdit->cursorPosition();
            FilterSelLength = static_cast<int>(conditionEdit->selectedText().size());
            selectionKept_ = true;
        } else if (event->type() == QEvent::FocusIn && selectionKept_) {
            // Condition1Enter
            selectionKept_ = false;
            conditionEdit->setSelection(FilterSelStart, FilterSelLength);
            if (FilterSelLength == 0) conditionEdit->setCursorPosition(FilterSelStart);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keywords are sorted with localeAwareCompare, and each combo gets an empty first item meaning no
// code. The blockers keep firstCodeChange and secondCodeChange from running during the refill, so
// FilterCode1 and FilterCode2 keep the values from the previous ask and are reselected by text
// below.
void CaseFilterDialog::prepare(const std::string& caseFilterText, const std::vector<std::string>& keywords)
{
    std::vector<QString> items;
    items.reserve(keywords.size());
    for (const std::string& k : keywords) items.push_back(QString::fromStdString(k));
    std::sort(items.begin(), items.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    const QSignalBlocker b1(firstCodeCombo);
    const QSignalBlocker b2(secondCodeCombo);
    firstCodeCombo->clear();
    secondCodeCombo->clear();
    for (QComboBox* list : {firstCodeCombo, secondCodeCombo}) {
        list->addItem(QString()); // no code
        for (const QString& k : items) app::addName(*list, k);
    }
    conditionEdit->setText(QString::fromStdString(caseFilterText));
    auto select = [](QComboBox* c, const std::string& code) {
        // The empty first item is not "the code" of an empty filter: nothing is selected then.
        const int at = code.empty() ? -1 : c->findText(QString::fromStdString(code), Qt::MatchExactly);
        c->setCurrentIndex(at);
    };
    select(firstCodeCombo, FilterCode1);
    select(secondCodeCombo, FilterCode2);
    updateCodeControls();
}

void CaseFilterDialog::updateCodeControls()
{
    // The second code and the operator are shown only while the first combo shows a name.
    const bool second = !app::currentName(*firstCodeCombo).isEmpty();
    secondCodeCombo->setVisible(second);
    codeOperatorCombo->setVisible(second);
}

// A code is passed only while its combo shows a name, and the second only together with the first.
engine::KeywordFilterChoice CaseFilterDialog::keywordChoice() const
{
    engine::KeywordFilterChoice choice;
    if (!app::currentName(*firstCodeCombo).isEmpty()) {
        choice.FilterCode1 = FilterCode1;
        if (!app::currentName(*secondCodeCombo).isEmpty()) choice.FilterCode2 = FilterCode2;
    }
    // The clamp turns -1 (no current item) into 0.
    choice.Combine = static_cast<engine::CodeBoolean>(std::clamp(codeOperatorCombo->currentIndex(), 0, 2));
    choice.DoNotContains = doesNotContainRadio->isChecked();
    return choice;
}

CaseFilterDialog::Answer CaseFilterDialog::ask(const std::string& caseFilterText, bool caseFilterActive,
                                               const std::vector<std::string>& keywords)
{
    CaseFilterText = caseFilterText;
    CaseFilterActive = caseFilterActive;
    prepare(caseFilterText, keywords);
    Answer answer;
    // Only Apply and Ignore change CaseFilterText and CaseFilterActive, so any other ending
    // returns what was passed in.
    answer.result = static_cast<Result>(platform::prompter().runModal(*this));
    answer.caseFilterText = CaseFilterText;
    answer.caseFilterActive = CaseFilterActive;
    answer.keywords = keywordChoice();
    return answer;
}

// ---------------------------------------------------------------- editing

void CaseFilterDialog::InsertFilterText(const QString& Token)
{
    if (selectionKept_) {
        // The edit lost the focus to a list: its caret and selection come back first.
        selectionKept_ = false;
        conditionEdit->setSelection(FilterSelStart, FilterSelLength);
        if (FilterSelLength == 0) conditionEdit->setCursorPosition(FilterSelStart);
    }
    // The token replaces the selection, or goes in at the caret, after the kept caret is restored.
    const QString text = conditionEdit->text();
    const QString selected = conditionEdit->selectedText();
    const int start =
        conditionEdit->hasSelectedText() ? conditionEdit->selectionStart() : conditionEdit->cursorPosition();

    QString token = Token;
    // A selection is wrapped: "abc" selected with the bracket button gives " (abc)".
    if (token == " ( )" && !selected.isEmpty()) token = " (" + selected + ")";
    else if (token == " ''" && !selected.isEmpty()) token = " '" + selected + "'";
    // The leading blank is dropped at the start of the text or after a blank. With "X=" and the
    // caret at 2, " AND" stays as is; with "X " it becomes "AND".
    if (token.startsWith(' ') && (start == 0 || text.at(start - 1) == ' ')) token.remove(0, 1);

    conditionEdit->setText(text.left(start) + token + text.mid(start + selected.size()));
    conditionEdit->setFocus();
    selectionKept_ = false;

    // What ends up selected: the arguments of a function, the text between
    // quotes, or nothing with the caret after the token.
    const int open = static_cast<int>(token.indexOf('('));
    const int close = static_cast<int>(token.indexOf(')'));
    const int quote = static_cast<int>(token.indexOf('\''));
    if (open >= 1 && close > open) {
        conditionEdit->setSelection(start + open + 1, close - open - 1);
        if (close - open - 1 == 0) conditionEdit->setCursorPosition(start + open + 1);
    } else if (open < 1 && quote >= 1) {
        const int length = static_cast<int>(token.size()) - quote - 2;
        conditionEdit->setSelection(start + quote + 1, std::max(0, length));
        if (length <= 0) conditionEdit->setCursorPosition(start + quote + 1);
    } else {
        conditionEdit->setCursorPosition(start + static_cast<int>(token.size()));
    }
}

// A digit right after a digit or the separator joins the number. With "X >" and the caret at 3, 5
// goes in as " 5"; a following 0 gives "X > 50".
void CaseFilterDialog::InsertFilterDigit(const QString& Digit)
{
    if (selectionKept_) {
        selectionKept_ = false;
        conditionEdit->setSelection(FilterSelStart, FilterSelLength);
        if (FilterSelLength == 0) conditionEdit->setCursorPosition(FilterSelStart);
    }
    if (conditionEdit->hasSelectedText()) conditionEdit->del(); // the caret stays where the selection began
    const int caret = conditionEdit->cursorPosition();
    const QString text = conditionEdit->text();
    const QString separator = decimalSeparator();
    bool inNumber = false;
    if (caret > 0) {
        const QChar before = text.at(caret - 1);
        inNumber = (before >= '0' && before <= '9') || (!separator.isEmpty() && QString(before) == separator);
    }
    InsertFilterText(inNumber ? Digit : " " + Digit);
}

void CaseFilterDialog::fieldListClick(QListWidgetItem* item)
{
    // The field name goes in with a leading blank, which InsertFilterText may drop; the selection
    // is then cleared, so no field stays marked.
    if (!item) return;
    InsertFilterText(" " + item->text());
    fieldList->clearSelection();
    fieldList->setCurrentItem(nullptr);
}

void CaseFilterDialog::functionListClick(QListWidgetItem* item)
{
    if (!item) return;
    InsertFilterText(" " + item->text());
    functionList->clearSelection();
    functionList->setCurrentItem(nullptr);
}

void CaseFilterDialog::historyChange(int index)
{
    // A history entry replaces the whole condition.
    if (index >= 0) conditionEdit->setText(historyCombo->itemText(index));
    conditionEdit->setFocus();
}

void CaseFilterDialog::fieldTypeChange()
{
    ResetVarList();
    conditionEdit->setFocus();
}

void CaseFilterDialog::sortedClick() { ResetVarList(); }

void CaseFilterDialog::ResetVarList()
{
    // Sorting is turned off before the refill, so fields come in table order unless Sorted is
    // ticked. With no open table the list stays empty.
    fieldList->setUpdatesEnabled(false);
    fieldList->setSortingEnabled(false);
    fieldList->clear();
    if (table_ && table_->isOpen()) {
        const int type = std::max(0, fieldTypeCombo->currentIndex());
        for (int i = 0; i < table_->fieldCount(); ++i)
            if (fieldMatchesType(*table_, i, type))
                fieldList->addItem(QString::fromStdString(table_->fieldDef(i).name));
    }
    if (sortedCheck->isChecked()) {
        fieldList->setSortingEnabled(true);
        fieldList->sortItems();
    }
    fieldList->setUpdatesEnabled(true);
}

void CaseFilterDialog::firstCodeChange(int index)
{
    // Index 0 is the empty item, so choosing it sets FilterCode1 to "".
    FilterCode1 = index >= 0 ? firstCodeCombo->itemText(index).toStdString() : std::string();
    if (index <= 0) {
        // secondCodeCombo goes back to its empty item; FilterCode2 keeps its value.
        const QSignalBlocker block(secondCodeCombo);
        // The reset is blocked, so FilterCode2 keeps its old text; keywordChoice still leaves it
        // out, because the second combo then shows no name.
        secondCodeCombo->setCurrentIndex(secondCodeCombo->count() > 0 ? 0 : -1);
    }
    updateCodeControls();
}

void CaseFilterDialog::secondCodeChange(int index)
{
    FilterCode2 = index >= 0 ? secondCodeCombo->itemText(index).toStdString() : std::string();
}

// ---------------------------------------------------------------- history

void CaseFilterDialog::AddToFilterHistory(QComboBox* Combo, const QString& Text, int Max)
{
    // An exact, case-sensitive duplicate moves to the top, and the list is cut to Max. With Max 3
    // and [b, c, d], adding c gives [c, b, d]; adding a gives [a, b, c]. Empty text leaves the
    // list alone and only empties the edit.
    if (!Text.isEmpty()) {
        const QSignalBlocker block(Combo);
        const int at = Combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0) Combo->removeItem(at);
        Combo->insertItem(0, Text);
        while (Combo->count() > Max) Combo->removeItem(Combo->count() - 1);
    }
    // Set last, because removing and inserting items can change the edit text.
    Combo->setEditText(Text);
}

// Entries are written as Filter1…FilterN in list order. The deletion also hits any other key that
// starts with "Filter" and is longer than 6 characters, but not "KeywordFilter".
void CaseFilterDialog::SaveFilterHistory()
{
    if (optionsFile_.empty()) return;
    platform::IniFile ini(optionsFile_);
    // Every history key goes first, so that none of an older, longer history stays behind.
    for (const std::string& key : ini.keyNames(kHistorySection))
        if (key.size() > 6 && QString::fromStdString(key.substr(0, 6)).compare("Filter", Qt::CaseInsensitive) == 0)
            ini.deleteKey(kHistorySection, key);
    for (int i = 0; i < historyCombo->count(); ++i)
        ini.writeString(kHistorySection, "Filter" + std::to_string(i + 1), historyCombo->itemText(i).toStdString());
    const auto saved = ini.save();
    if (!saved.ok) platform::prompter().error(saved.error);
}

// Reads Filter1 up to kHistoryKeysRead and skips empty entries, so gaps close up. The typed text
// is saved and put back, because clear() empties the shared line edit; index -1 keeps every
// history entry unselected.
void CaseFilterDialog::LoadFilterHistory()
{
    const QSignalBlocker block(historyCombo);
    const QString editing = conditionEdit->text();
    historyCombo->clear();
    if (!optionsFile_.empty()) {
        const platform::IniFile ini(optionsFile_);
        for (int i = 1; i <= kHistoryKeysRead; ++i) {
            const std::string entry = ini.readString(kHistorySection, "Filter" + std::to_string(i));
            if (!entry.empty()) historyCombo->addItem(QString::fromStdString(entry));
        }
    }
    historyCombo->setCurrentIndex(-1);
    conditionEdit->setText(editing);
}

// ---------------------------------------------------------------- Apply, Ignore

void CaseFilterDialog::applyClick()
{
    // The condition is trimmed and written back. An empty condition skips the checks and the
    // history and is applied as an active empty filter.
    const std::string text = engine::TrimBlanks(conditionEdit->text().toStdString());
    conditionEdit->setText(QString::fromStdString(text));
    if (!text.empty()) {
        std::string problem;
        // Without an open table nothing can be compiled, so any text is refused.
        if (!table_ || !table_->isOpen()) {
            problem = "Invalid expression";
        } else {
            platform::xbase::ParseError error;
            const std::unique_ptr<platform::xbase::Expression> expression = table_->compile(text, &error);
            if (!expression) {
                problem = error.describe(text);
            } else if (expression->resultType() != platform::xbase::ValueType::Logical) {
                problem = "Invalid expression";
            } else if (table_->recNo() > 0) {
                // A test on the current record, as the engine checks a filter.
                try {
                    (void)expression->test(*table_);
                } catch (const std::exception& e) {
                    problem = e.what();
                }
            }
        }
        if (!problem.empty()) {
            platform::prompter().error(problem);
            conditionEdit->setFocus();
            return; // the dialog stays open and nothing changes
        }
    }
    CaseFilterText = text;
    CaseFilterActive = true;
    if (!text.empty()) {
        AddToFilterHistory(historyCombo, QString::fromStdString(text), kHistoryMax);
        SaveFilterHistory();
    }
    app::finish(*this, app::DialogResult::Ok);
}

// Ignore sets CaseFilterActive to false and leaves CaseFilterText alone. The code combos go back
// to their empty items with signals blocked, so FilterCode1 and FilterCode2 keep their text but
// keywordChoice leaves them out; the dialog ends with Result::Ignore through done() rather than
// finish().
void CaseFilterDialog::ignoreClick()
{
    historyCombo->setEditText(conditionEdit->text());
    CaseFilterActive = false;
    const QSignalBlocker b1(firstCodeCombo);
    const QSignalBlocker b2(secondCodeCombo);
    if (firstCodeCombo->count() > 0) firstCodeCombo->setCurrentIndex(0);
    if (secondCodeCombo->count() > 0) secondCodeCombo->setCurrentIndex(0);
    updateCodeControls();
    done(static_cast<int>(Result::Ignore));
}

} // namespace app
