/*
 * Collects export choices and writes dBASE tables through session functions. It can write keyword
 * counts either to a new table or as new fields appended to the host's data table, and it can
 * write a keyword-in-context (KWIC) list to a new table. SaveFile is the entry point: it works out
 * which KWIC choices are available, runs the dialog modally, and then calls saveKeywords and
 * saveKwicList as checked. ResetElements keeps the enabled controls consistent on toggles and on
 * each show. settings_, when given, is bound in the constructor, collected after OK and unbound in
 * the destructor. The prefix edit is filtered by a key filter, by paste interception and by
 * PrefixValidator, all using prefixCharacters. Free helpers save a grid to a file the user picks.
 */
#include "app/output/ExportDialog.h"
#include "app/common/ComboChoice.h"
#include "app/common/DialogResult.h"
#include "app/common/FormSet.h"

#include "app/common/Help.h"
#include "engine/CaseData.h"
#include "engine/KwicList.h"
#include "platform/Prompter.h"
#include "session/DataExport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

using namespace session;

namespace app {
namespace fs = std::filesystem;

namespace {

// saveKeywords refuses more than 2000 included keywords. appendToTable refuses when the new fields
// plus the table's existing fields exceed 2000.
constexpr int kMaxKeywords = 2000;
constexpr int kMaxFields = 2000;

// Restores the cursor in its destructor, so it also runs when a write throws and the stack
// unwinds.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

std::string upperAscii(std::string s)
{
    // The unsigned char parameter keeps toupper's argument non-negative for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The chosen table name, with ".DBF" when it has no extension.
fs::path withDbfExtension(const std::string& chosen)
{
    fs::path p = chosen;
    // For example, "words" becomes "words.DBF", while "words.txt" is kept as given.
    if (p.extension().empty()) p += ".DBF";
    return p;
}

// Only ASCII letters and "_"; digits are excluded.
bool prefixCharacter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

constexpr int kPrefixLength = 6;

// The characters of `text` a prefix may hold, in upper case; none of the
// "_" it would begin with (`atStart`: the text goes at the prefix's start).
QString prefixCharacters(const QString& text, bool atStart)
{
    // Each kept character is upper-cased. With atStart, every "_" met before the first kept
    // character is dropped. So "_a-b1c" gives "ABC", "__x" gives "X" and "a_b" gives "A_B".
    QString out;
    for (const QChar c : text)
        if (prefixCharacter(c) && !(atStart && out.isEmpty() && c == '_')) out += c.toUpper();
    return out;
}

// A prefix of at most six characters "A" to "Z" and "_", not beginning with
// "_" (a field name begins with a letter). Typing that would make another
// prefix is refused; other text (pasted, dropped) is filtered first and then
// cut to six characters.
class PrefixValidator : public QValidator {
public:
    using QValidator::QValidator;

    // filtered is the input cleaned and cut to six characters; when it equals the input, nothing
    // needs changing. An empty input is also Acceptable, and prefix() then substitutes "WORD".
    State validate(QString& input, int& pos) const override
    {
        const QString filtered = prefixCharacters(input, true).left(kPrefixLength);
        if (filtered == input) return Acceptable;
        const bool onlyPrefixCharacters =
            std::all_of(input.begin(), input.end(), [](QChar c) { return (c >= 'A' && c <= 'Z') || c == '_'; });
        // A leading "_" or a seventh character: refused as typed.
        if (onlyPrefixCharacters) return Invalid;
        // The cursor moves to the number of kept characters before its old position, capped at the
        // filtered length. "wo-rd" with pos 5 becomes "WORD" with pos 4.
        pos = std::min(static_cast<int>(prefixCharacters(input.left(pos), true).size()),
                       static_cast<int>(filtered.size()));
        input = filtered;
        return Acceptable;
    }
};

} // namespace

// With Ask false it returns false without saving. Cancelling the prompt, or a write that throws,
// also returns false, with the exception's message shown. ChooseGridFile takes the path and format
// from the chosen name and FilterIndex.
bool SaveTableToDisk(bool Ask, const std::string& Title, const GridSource& Grid, int& FilterIndex)
{
    if (!Ask) return false;
    const auto chosen = platform::prompter().saveFileWithFilter(Title, "", GridSaveFilter(), FilterIndex);
    if (!chosen) return false;
    const GridFileChoice choice = ChooseGridFile(*chosen, FilterIndex);
    try {
        const WaitCursor wait;
        WriteGridFile(Grid, choice.Path, choice.Format, Title);
    } catch (const std::exception& e) {
        platform::prompter().error(e.what());
        return false;
    }
    return true;
}

ExportDialog::ExportDialog(ExportHost& host, engine::RunControl& run, QWidget* parent, engine::Settings* settings)
    : QDialog(parent), host_(host), run_(run), settings_(settings)
{
    setObjectName("SaveInfoDlg");
    setWindowTitle("Export to data file");

    SaveWord = new QCheckBox("Save keyword count", this);
    SaveWord->setChecked(true);
    destinationLabel = new QLabel("Destination:", this);
    AppendTo = new QRadioButton("Append to current file", this);
    CreateNew = new QRadioButton("Create a new data file", this);
    dataLabel = new QLabel("Data to save:", this);
    TypeOfData = new QComboBox(this);
    variableNamesLabel = new QLabel("Variable names:", this);
    UsePrefix = new QRadioButton("Prefix", this);
    UseWord = new QRadioButton("Keyword", this);
    VarPrefix = new QLineEdit("WORD", this);
    // No length limit on the edit itself: it would cut pasted text before the
    // validator filters it.
    VarPrefix->setValidator(new PrefixValidator(VarPrefix));
    VarPrefix->setMaximumWidth(80);
    SaveKwic = new QCheckBox("Save KWIC list in a new data file", this);
    SaveKwic->setChecked(true);
    AllWords = new QRadioButton("All included keywords", this);
    CurrentWord = new QRadioButton("Current KWIC list", this);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("&Help", this);

    const std::pair<QWidget*, const char*> names[] = {
        {SaveWord, "SaveWord"},         {destinationLabel, "Label1"},
        {AppendTo, "AppendTo"},         {CreateNew, "CreateNew"},
        {dataLabel, "Label2"},          {TypeOfData, "TypeOfData"},
        {variableNamesLabel, "Label4"}, {UsePrefix, "UsePrefix"},
        {UseWord, "UseWord"},           {VarPrefix, "VarPrefix"},
        {SaveKwic, "SaveKwic"},         {AllWords, "AllWords"},
        {CurrentWord, "CurrentWord"},   {OKBtn, "OKBtn"},
        {CancelBtn, "CancelBtn"},       {HelpBtn, "HelpBtn"},
    };
    for (const auto& [w, n] : names) w->setObjectName(n);
    // Each pair of radio buttons is a choice of its own.
    for (const auto& [a, b] :
         {std::pair{AppendTo, CreateNew}, std::pair{UsePrefix, UseWord}, std::pair{AllWords, CurrentWord}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
    }

    // Two groups of radio buttons in one box each.
    auto* words = new QGroupBox(this);
    auto* wl = new QGridLayout(words);
    wl->addWidget(SaveWord, 0, 0, 1, 3);
    wl->addWidget(destinationLabel, 1, 0);
    auto* destination = new QWidget(words);
    auto* dl = new QVBoxLayout(destination);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(AppendTo);
    dl->addWidget(CreateNew);
    wl->addWidget(destination, 1, 1, 1, 2);
    wl->addWidget(dataLabel, 2, 0);
    wl->addWidget(TypeOfData, 2, 1, 1, 2);
    wl->addWidget(variableNamesLabel, 3, 0);
    auto* naming = new QWidget(words);
    auto* nl = new QHBoxLayout(naming);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->addWidget(UsePrefix);
    nl->addWidget(VarPrefix);
    nl->addWidget(UseWord);
    nl->addStretch(1);
    wl->addWidget(naming, 3, 1, 1, 2);

    auto* kwic = new QGroupBox(this);
    auto* kl = new QVBoxLayout(kwic);
    kl->addWidget(SaveKwic);
    auto* which = new QWidget(kwic);
    auto* hl = new QHBoxLayout(which);
    hl->setContentsMargins(16, 0, 0, 0);
    hl->addWidget(AllWords);
    hl->addWidget(CurrentWord);
    hl->addStretch(1);
    kl->addWidget(which);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(words);
    layout->addWidget(kwic);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Ok); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { app::finish(*this, app::DialogResult::Cancel); });
    connect(HelpBtn, &QPushButton::clicked, this, [] { showHelp(help::ExportDialog); });
    // Only these four toggles rerun ResetElements; the other radio buttons do not change which
    // controls are enabled.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(SaveWord), static_cast<QAbstractButton*>(SaveKwic),
                               static_cast<QAbstractButton*>(UsePrefix), static_cast<QAbstractButton*>(UseWord)})
        connect(b, &QAbstractButton::toggled, this, [this] { ResetElements(); });
    // Lets eventFilter see the prefix edit's key presses and context-menu requests before the edit
    // does.
    VarPrefix->installEventFilter(this);
    // These are defaults; the settings bound just below may then set other values.
    CreateNew->setChecked(true);
    UsePrefix->setChecked(true);
    CurrentWord->setChecked(true);

    FormCreate();
    if (settings_) settings_->bind(this);
}

ExportDialog::~ExportDialog()
{
    if (settings_) settings_->unbind(this);
}

void ExportDialog::FormCreate()
{
    // Clearing first stops a repeated call from adding the choices twice.
    TypeOfData->clear();
    addChoices<ExportData>(*TypeOfData, {{"Word frequency", ExportData::Frequency},
                                         {"Case occurrence", ExportData::Occurrence},
                                         {"Percent of all words", ExportData::Percent}});
    setCurrentChoice(*TypeOfData, ExportData::Frequency);
}

void ExportDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs on every show, so the enabled controls follow the host's current data file, keywords
    // and KWIC list.
    ResetElements();
}

// Returning false makes eventFilter swallow the key. Keys with Ctrl, Alt or Meta always pass.
// Otherwise any printable character that is not a letter or "_" refuses the key; digits are
// refused too. Capitals and "_" pass on to the edit and its validator.
bool ExportDialog::VarPrefixKeyPress(const QKeyEvent& key)
{
    // Characters are filtered, not keys: Delete and shortcuts carry control
    // characters (or none) as their text and are let through.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    for (const QChar c : key.text())
        if (c.isPrint() && !prefixCharacter(c)) return false;
    return true;
}

void ExportDialog::insertIntoPrefix(const QString& text)
{
    // Filtered, then cut to the room left; through insert(), so that Ctrl+Z
    // takes it back.
    const int start = VarPrefix->hasSelectedText() ? VarPrefix->selectionStart() : VarPrefix->cursorPosition();
    // room is six minus the length that stays after the selection is replaced. With "WORD" and
    // "OR" selected, room is 6 − (4 − 2) = 4; pasting "ab-cdef" there keeps "ABCD". Leading "_"
    // are dropped only when inserting at position 0.
    const int room = kPrefixLength - static_cast<int>(VarPrefix->text().size() - VarPrefix->selectedText().size());
    const QString kept = prefixCharacters(text, start == 0).left(std::max(0, room));
    if (!kept.isEmpty()) VarPrefix->insert(kept);
}

bool ExportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == VarPrefix && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Handled here rather than left to the validator, which cuts the whole text to its first
        // six characters. Here the existing text is kept and only the inserted part is trimmed to
        // the room left.
        if (key.matches(QKeySequence::Paste)) {
            insertIntoPrefix(QApplication::clipboard()->text());
            return true;
        }
        // Refused keys are consumed, so the edit never sees them.
        if (!VarPrefixKeyPress(key)) return true;
        // A small letter goes in as a capital, as one step of the edit's undo.
        if (key.text().size() == 1 && key.text()[0] >= 'a' && key.text()[0] <= 'z') {
            insertIntoPrefix(key.text());
            return true;
        }
    }
    if (watched == VarPrefix && event->type() == QEvent::ContextMenu) {
        // The menu's Paste filters as Ctrl+V does.
        QMenu* menu = VarPrefix->createStandardContextMenu();
        // popup() does not block, so the menu deletes itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The paste action is found by object name or by its translated text. Its link to the edit
        // is cut and replaced, so pasted text goes through insertIntoPrefix.
        for (QAction* action : menu->actions())
            if (action->objectName() == "edit-paste" ||
                action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) {
                disconnect(action, &QAction::triggered, VarPrefix, nullptr);
                connect(action, &QAction::triggered, this,
                        [this] { insertIntoPrefix(QApplication::clipboard()->text()); });
            }
        menu->popup(static_cast<const QContextMenuEvent&>(*event).globalPos());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ExportDialog::ResetElements()
{
    const bool words = SaveWord->isChecked();
    for (QWidget* w :
         {static_cast<QWidget*>(destinationLabel), static_cast<QWidget*>(dataLabel),
          static_cast<QWidget*>(variableNamesLabel), static_cast<QWidget*>(CreateNew),
          static_cast<QWidget*>(TypeOfData), static_cast<QWidget*>(UsePrefix), static_cast<QWidget*>(UseWord)})
        w->setEnabled(words);
    // AppendTo is disabled when the upper-cased data file path contains "KXDTEMP.DBF". A checked
    // AppendTo that becomes disabled hands the choice to CreateNew.
    const std::string data = upperAscii(host_.dataFile().string());
    AppendTo->setEnabled(words && data.find("KXDTEMP.DBF") == std::string::npos);
    if (!AppendTo->isEnabled() && AppendTo->isChecked()) CreateNew->setChecked(true);
    // VarPrefix is not in the list above: it follows the UsePrefix choice by visibility, not by
    // enabling.
    VarPrefix->setVisible(UsePrefix->isChecked());
    // A checked radio button that becomes disabled is not moved here; SaveFile does that before
    // the dialog runs.
    AllWords->setEnabled(SaveKwic->isChecked() && !host_.keywords().empty());
    const engine::KwicList* list = host_.kwicList();
    CurrentWord->setEnabled(SaveKwic->isChecked() && list && list->RowCount() > 0);
}

void ExportDialog::controlsToOptions(engine::Options& o) const
{
    o.SaveWord = SaveWord->isChecked();
    o.SaveKwic = SaveKwic->isChecked();
    o.AllWords = AllWords->isChecked();
    o.AppendTo = AppendTo->isChecked();
    o.TypeOfData = static_cast<int>(currentChoice(*TypeOfData, ExportData::Frequency));
    o.UsePrefix = UsePrefix->isChecked();
    o.VarPrefix = VarPrefix->text().toStdString();
}

void ExportDialog::optionsToControls(const engine::Options& o)
{
    SaveWord->setChecked(o.SaveWord);
    SaveKwic->setChecked(o.SaveKwic);
    (o.AllWords ? AllWords : CurrentWord)->setChecked(true);
    (o.AppendTo ? AppendTo : CreateNew)->setChecked(true);
    // The stored integer is clamped into 0–2 before it is cast, so an out-of-range saved value
    // still selects an existing choice.
    setCurrentChoice(*TypeOfData, static_cast<ExportData>(std::clamp(o.TypeOfData, 0, 2)));
    (o.UsePrefix ? UsePrefix : UseWord)->setChecked(true);
    // A stored prefix is cleaned as typed text is: "_my-pre1x" gives "MYPREX".
    VarPrefix->setText(prefixCharacters(QString::fromStdString(o.VarPrefix), true).left(kPrefixLength));
    ResetElements();
}

std::string ExportDialog::prefix() const
{
    const std::string p = VarPrefix->text().toUpper().toStdString();
    return p.empty() ? "WORD" : p;
}

std::vector<platform::DbfFieldDef> ExportDialog::crosstabFields() const
{
    // The fields come in the order of the host's crosstab variables; names not found among the
    // table's fields are skipped.
    const std::vector<platform::DbfFieldDef> fields = host_.tableFields();
    std::vector<platform::DbfFieldDef> out;
    for (const std::string& name : host_.crosstabVariables())
        if (const int i = FieldIndexIn(fields, name); i >= 0) out.push_back(fields[static_cast<std::size_t>(i)]);
    return out;
}

std::string ExportDialog::hostCodePage() const
{
    // Uses the open table's code page; otherwise it reads the code page from the data file.
    if (platform::DbfTable* t = host_.table(); t && t->isOpen()) return t->codePage();
    return TableCodePage(host_.dataFile());
}

bool ExportDialog::acceptsLoss(const std::string& made, const std::string& codePage, const UnstorableTexts& lost) const
{
    // With nothing lost it returns true without asking. Otherwise the user decides, and the
    // message says "text" or "texts" to match the count.
    if (lost.empty()) return true;
    return platform::prompter().confirm(made + " in the data table's code page " + codePage + ", which cannot hold " +
                                        lost.characters + " (in " + std::to_string(lost.texts) +
                                        (lost.texts == 1 ? " text" : " texts") +
                                        "): these characters would be written as \"?\".\n\nSave the table anyway?");
}

bool ExportDialog::leavesDataTableAlone(const fs::path& file) const
{
    // Refuses a chosen file that WritesDataTableFile says would write over the data file or its
    // index file.
    if (!WritesDataTableFile(file, host_.dataFile(), host_.indexFile())) return true;
    platform::prompter().error(file.filename().string() + " would replace a file of the data table " +
                               host_.dataFile().filename().string() + ": choose another name");
    return false;
}

// ---------------------------------------------------------------- the export

void ExportDialog::SaveFile()
{
    // The KWIC choices that can be offered.
    const bool haveKeywords = !host_.keywords().empty();
    const engine::KwicList* list = host_.kwicList();
    const bool haveList = list && list->RowCount() > 0;
    // If AllWords is unavailable, CurrentWord is checked, and the other way round. With neither
    // available, AllWords ends up checked and SaveKwic is disabled.
    SaveKwic->setEnabled(haveKeywords || haveList);
    CurrentWord->setEnabled(haveList);
    AllWords->setEnabled(haveKeywords);
    if (!AllWords->isEnabled()) CurrentWord->setChecked(true);
    if (!CurrentWord->isEnabled()) AllWords->setChecked(true);

    // On cancel nothing is written and the settings are not collected.
    if (app::dialogResult(platform::prompter().runModal(*this)) != app::DialogResult::Ok) {
        run_.setProgress(0);
        return;
    }
    if (settings_) settings_->collect();
    // The KWIC list is skipped only when saveKeywords returns false. That happens when writing a
    // new table throws, or when an append would pass the field limit.
    if (SaveWord->isChecked() && !saveKeywords()) return;
    if (SaveKwic->isChecked() && SaveKwic->isEnabled()) saveKwicList();
}

bool ExportDialog::saveKeywords()
{
    // Resets the progress meter on every return path.
    struct PartEnd {
        engine::RunControl& run;
        ~PartEnd() { run.setProgress(0); }
    } end{run_};
    if (!host_.caseData()) {
        platform::prompter().error("There are no counts to export: count the words first");
        // Returns true after the error, so the KWIC export still goes ahead.
        return true;
    }
    if (static_cast<int>(host_.keywords().size()) > kMaxKeywords) {
        platform::prompter().error("Too many included words");
        return true;
    }
    // A new table is written when CreateNew is checked, or when appending is unavailable.
    return CreateNew->isChecked() || !AppendTo->isEnabled() ? newTable() : appendToTable();
}

bool ExportDialog::newTable()
{
    const auto chosen = platform::prompter().saveFile(
        "Save Word Frequency List As", host_.dataFile().parent_path().string(), "XBase file (*.dbf *.DBF)");
    // A cancelled prompt or a refused name returns true, so the KWIC export still follows.
    if (!chosen) return true;
    const fs::path file = withDbfExtension(*chosen);
    if (!leavesDataTableAlone(file)) return true;
    KeywordExport what;
    what.keywords = host_.keywords();
    what.kind = currentChoice(*TypeOfData, ExportData::Frequency);
    what.usePrefix = UsePrefix->isChecked();
    what.prefix = prefix();
    what.crosstab = crosstabFields();
    what.codePage = hostCodePage();
    const std::vector<std::string> hostDescription = ReadTableDescription(host_.dataFile()).lines;
    // The new table and its description file are in the data table's code page.
    const UnstorableTexts lost = KeywordTableUnstorable(what, *host_.caseData(), hostDescription);
    if (!acceptsLoss("The new table and its description file are made", what.codePage, lost)) return true;
    what.acceptedLoss = lost.characters;
    run_.showInfo("Saving data file");
    try {
        const WaitCursor wait;
        // The callback processes events so the meter and info text redraw during the write.
        WriteKeywordTable(file, what, *host_.caseData(), hostDescription, [this](int percent) {
            run_.setProgress(percent);
            run_.processEvents();
        });
    } catch (const std::exception& e) {
        run_.showInfo("");
        platform::prompter().error("Unable to create " + file.string() + "\n\n" + e.what());
        // Returning false here skips the KWIC export in SaveFile.
        return false;
    }
    run_.showInfo("");
    return true;
}

bool ExportDialog::appendToTable()
{
    KeywordExport what;
    what.keywords = host_.keywords();
    what.kind = currentChoice(*TypeOfData, ExportData::Frequency);
    what.usePrefix = UsePrefix->isChecked();
    what.prefix = prefix();
    const fs::path data = host_.dataFile();
    const AppendPlan plan = PlanTableAppend(what, host_.tableFields(), ReadTableDescription(data));
    // For example, 1990 existing fields plus 20 new ones makes 2010, which is over 2000 and is
    // refused.
    if (static_cast<int>(plan.newFields.size()) + plan.tableFields > kMaxFields) {
        platform::prompter().error("Too many variables");
        return false;
    }
    if (!platform::prompter().confirm(plan.Question())) return true;

    // Taken before closeTable, while the host's table is still open.
    const std::vector<bool> records = host_.recordsInOrder();
    bool ok = true;
    {
        const WaitCursor wait;
        // The table is closed before AppendKeywordFields writes to its file, and reopened on both
        // success and failure.
        host_.closeTable();
        run_.showInfo(plan.newFields.empty() ? "Entering new values" : "Creating new variables");
        try {
            AppendKeywordFields(data, plan, what.kind, *host_.caseData(), what.keywords, &records, [this](int percent) {
                run_.setProgress(percent);
                run_.processEvents();
            });
        } catch (const std::exception& e) {
            ok = false;
            run_.showInfo("");
            host_.reopenTable();
            platform::prompter().error(e.what());
        }
        if (ok) host_.reopenTable();
    }
    run_.showInfo(ok ? "Data saved" : "");
    // Returns true in both cases, so the KWIC export still follows an append error.
    return true;
}

void ExportDialog::saveKwicList()
{
    run_.setProgress(0);
    const auto chosen = platform::prompter().saveFile("Save KWIC List As", host_.dataFile().parent_path().string(),
                                                      "XBase file (*.dbf *.DBF)");
    if (!chosen) return;
    const fs::path file = withDbfExtension(*chosen);
    if (!leavesDataTableAlone(file)) return;
    try {
        // Rows are gathered into the writer first; nothing reaches the file before Commit.
        KwicTableWriter writer(file, crosstabFields(), hostCodePage());
        if (AllWords->isChecked()) {
            const std::vector<std::string> words = host_.kwicKeywords();
            // Each keyword is searched in turn, which replaces the host's KWIC list, and that
            // list's rows are added. The grid stays hidden during the loop.
            run_.showStopButton();
            run_.clearStop();
            host_.showKwicGrid(false);
            // LoopEnd restores the grid, the stop button, the info text and the meter on any exit,
            // including an exception.
            struct LoopEnd {
                ExportDialog& d;
                ~LoopEnd()
                {
                    d.host_.showKwicGrid(true);
                    d.run_.hideStopButton();
                    d.run_.showInfo("");
                    d.run_.setProgress(0);
                }
            } loopEnd{*this};
            // Stop is checked before each keyword; the rows gathered up to that point can still be
            // committed. For 4 words the meter shows 25, 50, 75 and 100. Keywords whose search
            // fails are skipped.
            for (std::size_t i = 0; i < words.size() && !run_.stopRequested(); ++i) {
                run_.setProgress(static_cast<double>(i + 1) / static_cast<double>(words.size()) * 100.0);
                run_.showInfo(words[i]);
                run_.processEvents();
                if (!host_.searchKwic(static_cast<int>(i))) continue;
                if (const engine::KwicList* l = host_.kwicList())
                    writer.AddRows(*l, host_.kwicKeyword(), host_.table());
            }
        } else if (const engine::KwicList* l = host_.kwicList()) {
            writer.AddRows(*l, host_.kwicKeyword(), host_.table());
        }
        // Dropped unless the user takes the "?": nothing is written then.
        if (!acceptsLoss("The keyword-in-context table is made", writer.codePage(), writer.unstorable())) {
            run_.setProgress(0);
            return;
        }
        writer.Commit();
    } catch (const std::exception& e) {
        // The error is shown and not rethrown; SaveFile has nothing after this.
        platform::prompter().error("Unable to create " + file.string() + "\n\n" + e.what());
    }
    run_.setProgress(0);
}

bool ExportDialog::SaveTableToDisk(bool Ask, const std::string& Title, const GridSource& Grid)
{
    // Passes gridFilter_, so the filter index is shared by the grid saves made through this
    // dialog.
    return app::SaveTableToDisk(Ask, Title, Grid, gridFilter_);
}

bool ExportDialog::SaveTableToDisk(bool Ask, const std::string& Title, const QAbstractItemModel& Grid)
{
    return SaveTableToDisk(Ask, Title, ModelTable(Grid));
}

bool SaveGridToDisk(const FormSet* forms, const std::string& Title, const QAbstractItemModel& Grid)
{
    // Returns false when there is no form set or it holds no ExportDialog.
    ExportDialog* dialog = forms ? forms->formOf<ExportDialog>() : nullptr;
    return dialog && dialog->SaveTableToDisk(true, Title, Grid);
}

} // namespace app
