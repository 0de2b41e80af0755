/*
 * Builds the options page as three tabs of named controls and keeps the engine's analysis options
 * in step with them. connectHandlers() wires the controls once every tab exists. Most changes only
 * mark the session's results stale, while a few also write an option at once, uncheck a clashing
 * box or emit a signal. toOptions() and fromOptions() copy every setting between the controls and
 * engine::Options. The "Add words with" box reflects two flags at once: the user's own choice
 * (addWordsOwn_) and whether categorisation is on (categorisationOn_), and showAddWords() combines
 * them into the box's three states.
 */
#include "app/pages/OptionsPage.h"

#include "app/common/Controls.h"
#include "app/pages/PageHost.h"
#include "app/pages/WebUpdateDialog.h"
#include "engine/Options.h"
#include "platform/DbfTable.h"
#include "platform/Prompter.h"
#include "session/DictionaryInfo.h"
#include "session/Session.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace session;

namespace app {

using namespace controls;

OptionsPage::OptionsPage(session::Session& session, PageHost& host, QWidget* parent)
    : QWidget(parent), session_(session), host_(host)
{
    setObjectName("TabOptions");
    auto* v = new QVBoxLayout(this);
    tabs = named(new QTabWidget(this), "OvcNotebook1");
    v->addWidget(tabs);
    tabs->addTab(buildAnalysisTab(), "Analysis");
    tabs->addTab(buildSpellerTab(), "Speller/Thesaurus");
    tabs->addTab(buildOthersTab(), "Others");
    // This runs last because the connections reach controls on all three tabs.
    connectHandlers();
}

OptionsPage::~OptionsPage() = default;

QWidget* OptionsPage::buildAnalysisTab()
{
    auto* analysis = named(new QWidget, "TabAnalysis");
    auto* grid = new QGridLayout(analysis);

    keywordsGroup = named(new QGroupBox("Keywords", analysis), "GroupBox3");
    auto* g3 = new QGridLayout(keywordsGroup);
    addWordsCheck = checkBox(keywordsGroup, "ForceInclude", "Add words with:");
    // The third, partly checked state marks "categorisation off" (see showAddWords), not a choice
    // the user can make directly.
    addWordsCheck->setTristate(true);
    addByFrequencyRadio = radio(keywordsGroup, "MinStatF", "frequency", true);
    addByCasesRadio = radio(keywordsGroup, "MinStatR", "case occurrence higher or equal to:");
    addThresholdSpin = spin(keywordsGroup, "MinStat", 1, 10000, 30);
    removeWordsCheck = checkBox(keywordsGroup, "ForceExclude", " Remove words with:");
    removeByFrequencyRadio = radio(keywordsGroup, "MinStatF2", "frequency", true);
    removeByCasesRadio = radio(keywordsGroup, "MinStatR2", "case occurrence less than:");
    removeThresholdSpin = spin(keywordsGroup, "MinStat2", 1, 10000, 30);
    excludeCategoryNamesCheck =
        checkBox(keywordsGroup, "ExcludeCName", "Exclude words equal to category names from categories", true);
    // All four radios share one parent and would otherwise exclude one another as a single set;
    // each pair gets its own exclusive group, so the add and remove rules can be chosen
    // separately.
    for (auto [a, b] :
         {std::pair{addByFrequencyRadio, addByCasesRadio}, std::pair{removeByFrequencyRadio, removeByCasesRadio}}) {
        auto* group = new QButtonGroup(keywordsGroup);
        group->addButton(a);
        group->addButton(b);
    }
    g3->addWidget(addWordsCheck, 0, 0);
    g3->addWidget(addByFrequencyRadio, 0, 1);
    g3->addWidget(addByCasesRadio, 0, 2);
    g3->addWidget(addThresholdSpin, 0, 3);
    g3->addWidget(removeWordsCheck, 1, 0);
    g3->addWidget(removeByFrequencyRadio, 1, 1);
    g3->addWidget(removeByCasesRadio, 1, 2);
    g3->addWidget(removeThresholdSpin, 1, 3);
    g3->addWidget(excludeCategoryNamesCheck, 2, 0, 1, 4);
    // The empty fifth column takes the spare width, which keeps the controls packed to the left.
    g3->setColumnStretch(4, 1);

    textGroup = named(new QGroupBox("Text", analysis), "GroupBox4");
    auto* g4 = new QGridLayout(textGroup);
    skipBracesCheck = checkBox(textGroup, "InBraces", "Don't process text within &braces");
    onlyInBracketsCheck = checkBox(textGroup, "InBracket", "Process only &text within brackets");
    skipBracketsCheck = checkBox(textGroup, "IgnoreBracket", "Don't process text within brackets");
    acceptNumbersCheck = checkBox(textGroup, "ProcessNumeric", "Accept &numeric characters");
    validCharactersEdit = named(new QLineEdit("_'-", textGroup), "ValidChar2");
    // Blanks separate words, and the letters of every script are word characters
    // already: neither can be typed here (U+02BC, a letter to Unicode, is an
    // apostrophe to the count).
    validCharactersEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(?:[^ \\p{L}]|\\x{2BC})*")), validCharactersEdit));
    caseSensitiveCheck = checkBox(textGroup, "CaseSensitive", "Case sensitive");
    skipUncodedCheck = checkBox(textGroup, "UncodedInfo", "Don't process uncoded words ");
    int row = 0;
    for (QCheckBox* c : {skipBracesCheck, onlyInBracketsCheck, skipBracketsCheck, acceptNumbersCheck})
        g4->addWidget(c, row++, 0, 1, 2);
    g4->addWidget(label(textGroup, "&Valid characters:", validCharactersEdit), row, 0);
    g4->addWidget(validCharactersEdit, row++, 1);
    g4->addWidget(caseSensitiveCheck, row++, 0, 1, 2);
    g4->addWidget(skipUncodedCheck, row++, 0, 1, 2);

    casesGroup = named(new QGroupBox("Cases", analysis), "GroupBox5");
    auto* g5 = new QGridLayout(casesGroup);
    sampleCheck = checkBox(casesGroup, "SampleOnly", "Random &sample: 1 out of:");
    sampleSizeSpin = spin(casesGroup, "SkipSize", 1, 100, 5);
    disableCrosstabCheck = checkBox(casesGroup, "CrossInfo", "Disable crosstab and cluster (faster)");
    g5->addWidget(sampleCheck, 0, 0);
    g5->addWidget(sampleSizeSpin, 0, 1);
    g5->addWidget(disableCrosstabCheck, 1, 0, 1, 2);
    g5->setRowStretch(2, 1);

    workSpaceGroup = named(new QGroupBox("Work space", analysis), "GroupBox6");
    auto* g6 = new QVBoxLayout(workSpaceGroup);
    inMemoryRadio = radio(workSpaceGroup, "WorkInMemory", "Memory (faster)", true);
    onDiskRadio = radio(workSpaceGroup, "WorkOnDisk", "Disk (slower)");
    kwicTextCheck = checkBox(workSpaceGroup, "ViewText", "View highlight text under KWIC list", true);
    g6->addWidget(inMemoryRadio);
    g6->addWidget(onDiskRadio);
    g6->addWidget(kwicTextCheck);
    g6->addStretch(1);

    grid->addWidget(keywordsGroup, 0, 0, 1, 2);
    // The text group spans both rows on the left, beside the cases and work-space groups stacked
    // on the right.
    grid->addWidget(textGroup, 1, 0, 2, 1);
    grid->addWidget(casesGroup, 1, 1);
    grid->addWidget(workSpaceGroup, 2, 1);
    // The empty row under the groups takes the spare height, which keeps them at the top.
    grid->setRowStretch(3, 1);
    return analysis;
}

QWidget* OptionsPage::buildSpellerTab()
{
    auto* speller = named(new QWidget, "TabSpeller");
    auto* sv = new QHBoxLayout(speller);
    spellingDictionaryList = named(new QListWidget(speller), "DictionaryList");
    confirmAddCheck = checkBox(speller, "ConfirmAdd", "Confirm addition to user dictionary", true);
    ignoreNumbersCheck = checkBox(speller, "IgnoreNumbers", "Ignore words containing numbers", true);
    ignoreUppercaseCheck = checkBox(speller, "IgnoreUppercase", "Ignore words in uppercase", true);
    noThesaurusCheck = checkBox(speller, "NoThesaurus", "Disable English thesaurus");
    misspelledWordsButton = button(speller, "MetaSpellBtn", "Find/Replace all misspelled words");
    // The list under its label on the left, the switches from the list's top
    // edge down on the right; the room left over goes to the list.
    auto* dictionaries = label(speller, "Spelling dictionaries:", spellingDictionaryList);
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addWidget(dictionaries);
    left->addWidget(spellingDictionaryList, 1);
    auto* right = new QVBoxLayout;
    // The spacing adds the label's height to the layout's spacing, so the first check box starts
    // level with the list's top edge.
    right->addSpacing(dictionaries->sizeHint().height() + left->spacing());
    for (QWidget* w :
         std::initializer_list<QWidget*>{confirmAddCheck, ignoreNumbersCheck, ignoreUppercaseCheck, noThesaurusCheck})
        right->addWidget(w);
    right->addWidget(misspelledWordsButton, 0, Qt::AlignLeft);
    right->addStretch(1);
    sv->addLayout(left, 1);
    sv->addLayout(right, 1);
    return speller;
}

QWidget* OptionsPage::buildOthersTab()
{
    auto* others = named(new QWidget, "TabOthers");
    auto* ov = new QGridLayout(others);
    noteFieldCombo = dropDown(others, "NoteFields", {"<none>"});
    noteFieldLabel = label(others, "Note taking field:", noteFieldCombo, "NoteFieldsLabel");
    // Percent values show 1 to 3 decimals, while frequencies may show none.
    percentDecimalsSpin = spin(others, "PctDecimals", 1, 3, 1);
    frequencyDecimalsSpin = spin(others, "FreqDecimals", 0, 3, 1);
    checkUpdatesButton = button(others, "Button3", "Check for updates");
    ov->addWidget(noteFieldLabel, 0, 0);
    ov->addWidget(noteFieldCombo, 0, 1);
    ov->addWidget(label(others, "Percent decimal places:", percentDecimalsSpin), 1, 0);
    ov->addWidget(percentDecimalsSpin, 1, 1);
    ov->addWidget(label(others, "Frequency decimal places:", frequencyDecimalsSpin), 2, 0);
    ov->addWidget(frequencyDecimalsSpin, 2, 1);
    paragraphMarksCheck = checkBox(others, "ParagraphMarks", "Show paragraph marks as \u00B6   (KWIC list)");
    ov->addWidget(paragraphMarksCheck, 3, 0, 1, 2);
    ov->addWidget(checkUpdatesButton, 4, 0);
    ov->setColumnStretch(2, 1);
    ov->setRowStretch(5, 1);
    return others;
}

void OptionsPage::connectHandlers()
{
    // One shared handler marks results stale; it is used for every control that has no handler of
    // its own.
    const auto stale = [this] { session_.markResultsStale(); };
    // Each of these handlers marks the results stale itself, apart from the spelling and update
    // buttons, which change no analysis option.
    connect(caseSensitiveCheck, &QCheckBox::clicked, this, &OptionsPage::caseSensitiveClick);
    connect(onlyInBracketsCheck, &QCheckBox::clicked, this, &OptionsPage::onlyInBracketsClick);
    connect(skipBracketsCheck, &QCheckBox::clicked, this, &OptionsPage::skipBracketsClick);
    connect(disableCrosstabCheck, &QCheckBox::clicked, this, &OptionsPage::crosstabDisabledClick);
    connect(addWordsCheck, &QCheckBox::clicked, this, &OptionsPage::addWordsClick);
    connect(kwicTextCheck, &QCheckBox::clicked, this, &OptionsPage::kwicTextToggled);
    connect(misspelledWordsButton, &QPushButton::clicked, this, &OptionsPage::misspelledWordsRequested);
    connect(checkUpdatesButton, &QPushButton::clicked, this, &OptionsPage::checkForUpdatesClick);
    // The field's key presses go through eventFilter() before the field sees them.
    validCharactersEdit->installEventFilter(this);

    // Every other option makes the results stale.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             skipUncodedCheck, addByFrequencyRadio, addByCasesRadio, removeWordsCheck, removeByFrequencyRadio,
             removeByCasesRadio, excludeCategoryNamesCheck, skipBracesCheck, sampleCheck, acceptNumbersCheck,
             inMemoryRadio, onDiskRadio})
        connect(b, &QAbstractButton::clicked, this, stale);
    // valueChanged fires on every step, so each arrow click or typed digit marks the results
    // stale.
    for (QSpinBox* s : {addThresholdSpin, removeThresholdSpin, sampleSizeSpin})
        connect(s, &QSpinBox::valueChanged, this, stale);
    // The decimal places only change how results are shown, so they are forwarded to
    // decimalsChanged instead of making the results stale.
    for (QSpinBox* s : {frequencyDecimalsSpin, percentDecimalsSpin})
        connect(s, &QSpinBox::valueChanged, this, &OptionsPage::decimalsChanged);
}

bool OptionsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Every key typed into the valid characters makes the results stale, even
    // one the field refuses.
    if (watched == validCharactersEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys with no text, such as arrows or Shift, leave the results alone, and the event
        // always goes on to the field, so filtering never blocks typing.
        if (!key->text().isEmpty()) session_.markResultsStale();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- handlers

void OptionsPage::caseSensitiveClick()
{
    // The fold setting goes into the session's options at once rather than waiting for
    // toOptions(), and it is always the opposite of "Case sensitive".
    session_.options().FoldToUpper = !caseSensitiveCheck->isChecked();
    session_.markResultsStale();
}

void OptionsPage::onlyInBracketsClick()
{
    // Checking "only within brackets" clears "don't process within brackets", and
    // skipBracketsClick does the reverse; unchecking either box leaves the other as it was.
    if (onlyInBracketsCheck->isChecked()) setChecked(skipBracketsCheck, false);
    session_.markResultsStale();
}

void OptionsPage::skipBracketsClick()
{
    if (skipBracketsCheck->isChecked()) setChecked(onlyInBracketsCheck, false);
    session_.markResultsStale();
}

void OptionsPage::crosstabDisabledClick()
{
    // The signal goes out before the results are marked stale.
    emit crosstabDisabledChanged(disableCrosstabCheck->isChecked());
    session_.markResultsStale();
}

void OptionsPage::addWordsClick()
{
    // The user's choice flips on every click, whatever the box shows. showAddWords() then redraws
    // the box from that flag: with categorisation off, a click turns addWordsOwn_ from false to
    // true while the box stays partly checked.
    addWordsOwn_ = !addWordsOwn_;
    showAddWords(categorisationOn_);
    session_.markResultsStale();
}

void OptionsPage::checkForUpdatesClick()
{
    // The check downloads into the user's download folder, so the current
    // folder does not matter to it.
    WebUpdateDialog dialog(WebUpdateDialog::programSetup(session_.settings().globalIniPath()), host_.hostWindow());
    platform::prompter().runModal(dialog);
}

// ---------------------------------------------------------------- state

bool OptionsPage::caseSensitive() const { return caseSensitiveCheck->isChecked(); }
// Only a full check counts, so the partly checked state shown while categorisation is off means
// the rule is not in force.
bool OptionsPage::addWordsInForce() const { return addWordsCheck->checkState() == Qt::Checked; }
bool OptionsPage::crosstabDisabled() const { return disableCrosstabCheck->isChecked(); }
bool OptionsPage::kwicTextShown() const { return kwicTextCheck->isChecked(); }
bool OptionsPage::paragraphMarksShown() const { return paragraphMarksCheck->isChecked(); }
bool OptionsPage::thesaurusDisabled() const { return noThesaurusCheck->isChecked(); }
int OptionsPage::percentDecimals() const { return percentDecimalsSpin->value(); }
int OptionsPage::frequencyDecimals() const { return frequencyDecimalsSpin->value(); }

void OptionsPage::showAddWords(bool categorisationOn)
{
    // The flag is stored for later clicks. Categorisation off always shows partly checked;
    // otherwise the box shows the user's own choice. For example, categorisation on with
    // addWordsOwn_ true shows Checked.
    categorisationOn_ = categorisationOn;
    quietly(addWordsCheck, [this](QCheckBox* c) {
        c->setCheckState(!categorisationOn_ ? Qt::PartiallyChecked : addWordsOwn_ ? Qt::Checked : Qt::Unchecked);
    });
}

void OptionsPage::applyLocks(const DictionaryLocks& locks)
{
    // A set lock disables its control, so a dictionary can pin that setting.
    acceptNumbersCheck->setEnabled(!locks.ProcessNumeric);
    validCharactersEdit->setEnabled(!locks.ValidChar);
    caseSensitiveCheck->setEnabled(!locks.CaseSensitive);
    excludeCategoryNamesCheck->setEnabled(!locks.ExcludeWord);
}

void OptionsPage::fillNoteFields(const platform::DbfTable* table)
{
    noteFieldCombo->clear();
    noteFieldCombo->addItem("<none>");
    if (!table || !table->isOpen()) return;
    // Only character fields, and memo fields that are not blobs, are offered as note fields.
    for (int i = 0; i < table->fieldCount(); ++i)
        if (table->fieldDef(i).type == 'C' || (table->isMemoField(i) && !table->isBlobField(i)))
            addName(*noteFieldCombo, QString::fromStdString(table->fieldDef(i).name));
    noteFieldCombo->setCurrentIndex(0);
}

void OptionsPage::setSpellingDictionaries(const std::vector<std::string>& names)
{
    // The names are appended to any already listed, each one unchecked. fromOptions() later sets
    // their checks by position.
    for (const std::string& d : names) {
        auto* item = new QListWidgetItem(QString::fromStdString(d), spellingDictionaryList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void OptionsPage::showFirstTab() { tabs->setCurrentIndex(0); }

void OptionsPage::setTextDefaults()
{
    // Only the three bracket and brace switches are reset; "skip braces" is the one left on.
    skipBracketsCheck->setChecked(false);
    onlyInBracketsCheck->setChecked(false);
    skipBracesCheck->setChecked(true);
}

// ---------------------------------------------------------------- options

void OptionsPage::toOptions(engine::Options& o) const
{
    o.InBraces = skipBracesCheck->isChecked();
    o.InBracket = onlyInBracketsCheck->isChecked();
    o.IgnoreBracket = skipBracketsCheck->isChecked();
    o.ProcessNumeric = acceptNumbersCheck->isChecked();
    o.SkipSize = sampleSizeSpin->value();
    o.SampleOnly = sampleCheck->isChecked();
    o.CaseSensitive = caseSensitiveCheck->isChecked();
    o.FoldToUpper = !o.CaseSensitive;
    // The user's own flag is stored, not the box's state, so the choice survives while the box
    // shows partly checked.
    o.ForceInclude = addWordsOwn_;
    o.MinStatF = addByFrequencyRadio->isChecked();
    o.MinStat = addThresholdSpin->value();
    o.ForceExclude = removeWordsCheck->isChecked();
    o.MinStatF2 = removeByFrequencyRadio->isChecked();
    o.MinStat2 = removeThresholdSpin->value();
    o.ExcludeCName = excludeCategoryNamesCheck->isChecked();
    o.CrossInfo = disableCrosstabCheck->isChecked();
    o.UncodedInfo = skipUncodedCheck->isChecked();
    o.WorkOnDisk = onDiskRadio->isChecked();
    o.ValidChar2 = text(validCharactersEdit);
    o.NoThesaurus = noThesaurusCheck->isChecked();
    o.NoteFields = choiceOf(noteFieldCombo);
    o.PctDecimals = percentDecimalsSpin->value();
    o.FreqDecimals = frequencyDecimalsSpin->value();

    // The dictionary list is rebuilt in the page's order, so each item's check is stored at the
    // same index as its name.
    o.DictionaryList.items.clear();
    o.DictionaryList.checked.clear();
    for (int i = 0; i < spellingDictionaryList->count(); ++i) {
        const QListWidgetItem* item = spellingDictionaryList->item(i);
        o.DictionaryList.items.push_back(item->text().toStdString());
        o.DictionaryList.setChecked(static_cast<std::size_t>(i), item->checkState() == Qt::Checked);
    }
    o.ConfirmAdd = confirmAddCheck->isChecked();
    o.IgnoreNumbers = ignoreNumbersCheck->isChecked();
    o.IgnoreUppercase = ignoreUppercaseCheck->isChecked();
    o.ViewText = kwicTextCheck->isChecked();
}

void OptionsPage::fromOptions(const engine::Options& o)
{
    setChecked(skipBracesCheck, o.InBraces);
    setChecked(onlyInBracketsCheck, o.InBracket);
    setChecked(skipBracketsCheck, o.IgnoreBracket);
    setChecked(acceptNumbersCheck, o.ProcessNumeric);
    setValue(sampleSizeSpin, o.SkipSize);
    setChecked(sampleCheck, o.SampleOnly);
    setChecked(caseSensitiveCheck, o.CaseSensitive);
    addWordsOwn_ = o.ForceInclude;
    // Both radios of each pair are set explicitly, so exactly one of them ends up checked whatever
    // the stored flag is.
    setChecked(addByFrequencyRadio, o.MinStatF);
    setChecked(addByCasesRadio, !o.MinStatF);
    setValue(addThresholdSpin, o.MinStat);
    setChecked(removeWordsCheck, o.ForceExclude);
    setChecked(removeByFrequencyRadio, o.MinStatF2);
    setChecked(removeByCasesRadio, !o.MinStatF2);
    setValue(removeThresholdSpin, o.MinStat2);
    setChecked(excludeCategoryNamesCheck, o.ExcludeCName);
    setChecked(disableCrosstabCheck, o.CrossInfo);
    setChecked(skipUncodedCheck, o.UncodedInfo);
    setChecked(onDiskRadio, o.WorkOnDisk);
    setChecked(inMemoryRadio, !o.WorkOnDisk);
    setText(validCharactersEdit, o.ValidChar2);
    setChecked(noThesaurusCheck, o.NoThesaurus);
    setIndex(noteFieldCombo, o.NoteFields.index);
    // The note field and its label are shown or hidden together, following the stored flag.
    noteFieldCombo->setVisible(o.NoteFieldsVisible);
    noteFieldLabel->setVisible(o.NoteFieldsVisible);
    setValue(percentDecimalsSpin, o.PctDecimals);
    setValue(frequencyDecimalsSpin, o.FreqDecimals);

    // Checks are matched by position only, so the names passed to setSpellingDictionaries() must
    // be in the same order as the stored list.
    for (int i = 0; i < spellingDictionaryList->count(); ++i)
        spellingDictionaryList->item(i)->setCheckState(
            o.DictionaryList.isChecked(static_cast<std::size_t>(i)) ? Qt::Checked : Qt::Unchecked);
    setChecked(confirmAddCheck, o.ConfirmAdd);
    setChecked(ignoreNumbersCheck, o.IgnoreNumbers);
    setChecked(ignoreUppercaseCheck, o.IgnoreUppercase);
    setChecked(kwicTextCheck, o.ViewText);
}

} // namespace app
