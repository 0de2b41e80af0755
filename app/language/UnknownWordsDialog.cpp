/*
 * Lists the words that a scan of the texts finds unknown to the speller, each with its count, and
 * queues actions for them as text items in a second list. OK parses those items back and carries
 * them out through the Host callbacks. Every item keeps its word's frequency in Qt::UserRole, so a
 * word moved between the two lists keeps its count. The search and the replacements run between
 * setRunning(true) and setRunning(false), which hold a BusyGuard on the run control and disable
 * the buttons. Meanwhile progress() pumps events, so Stop, Cancel or closing can set stop_ for the
 * scan to see.
 */
#include "app/language/UnknownWordsDialog.h"
#include "app/common/DialogResult.h"

#include "foundation/Blanks.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// The tooltip is set only when one is given.
QPushButton* push(QWidget* parent, const char* name, const QString& text, const QString& tip = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// The action items read "ADD WORD: word", "CATEGORIZE: word -> category" and "REPLACE: word ->
// replacement". okClick and removeActionClick parse these texts back, so a change to these strings
// must hold for both.
constexpr const char* kAdd = "ADD WORD: ";
constexpr const char* kCategorize = "CATEGORIZE: ";
constexpr const char* kReplace = "REPLACE: ";
constexpr const char* kArrow = " -> ";

} // namespace

UnknownWordsDialog::UnknownWordsDialog(Host host, engine::RunControl& run, QWidget* parent)
    : QDialog(parent), host_(std::move(host)), run_(run)
{
    setObjectName("MetaSpellDlg");
    setWindowTitle("Find unknown words");
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    unknownWordList = new QListWidget(this);
    unknownWordList->setObjectName("WordGrid");
    unknownWordList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    actionList = new QListWidget(this);
    actionList->setObjectName("Actionlist");
    actionList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* words = new QLabel("Words not found:", this);
    words->setBuddy(unknownWordList);
    auto* actions = new QLabel("Actions:", this);
    actions->setBuddy(actionList);
    left->addWidget(words);
    left->addWidget(unknownWordList, 1);
    right->addWidget(actions);
    right->addWidget(actionList, 1);
    lists->addLayout(left, 1);
    auto* commands = new QVBoxLayout;
    searchButton = push(this, "FindPhrasesBtn", "  &Search", "Search the texts for unknown words");
    replaceButton = push(this, "ReplaceBtn", "Replace with...");
    toCategoryButton = push(this, "ToCatBtn", "Add to Category");
    toSpellerButton = push(this, "ToSpellBtn", "Add to Spell Dictionary");
    removeActionButton = push(this, "RemoveActionBtn", "Remove Action");
    kwicButton = push(this, "BitBtn1", "Keyword in context");
    stopButton = push(this, "StopBtn", "&Stop");
    // Stays hidden until setRunning(true) shows it.
    stopButton->hide();
    for (QPushButton* b :
         {searchButton, stopButton, replaceButton, toCategoryButton, toSpellerButton, removeActionButton, kwicButton})
        commands->addWidget(b);
    commands->addStretch();
    lists->addLayout(commands);
    lists->addLayout(right, 1);
    v->addLayout(lists, 1);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("Gauge");
    progressBar->hide();
    v->addWidget(progressBar);
    auto* buttons = new QHBoxLayout;
    okButton = push(this, "okButton", "OK");
    cancelButton = push(this, "BitBtn6", "Cancel");
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    v->addLayout(buttons);

    connect(searchButton, &QPushButton::clicked, this, [this] { searchClick(); });
    // This only raises the flag; the running scan sees it as the return value of progress().
    connect(stopButton, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(replaceButton, &QPushButton::clicked, this, [this] { replaceClick(); });
    connect(toCategoryButton, &QPushButton::clicked, this, [this] { toCategoryClick(); });
    connect(toSpellerButton, &QPushButton::clicked, this, [this] { toSpellerClick(); });
    connect(removeActionButton, &QPushButton::clicked, this, [this] { removeActionClick(); });
    connect(kwicButton, &QPushButton::clicked, this, [this] { showKwic(); });
    connect(okButton, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(unknownWordList, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(actionList, &QListWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    updateButtons();
    resize(640, 420);
}

std::string UnknownWordsDialog::wordOf(const QString& text)
{
    // "colour (12)" gives "colour"; a text without a blank is returned whole.
    return text.left(text.indexOf(' ') < 0 ? text.size() : text.indexOf(' ')).toStdString();
}

void UnknownWordsDialog::addWordItem(const std::string& word, int frequency)
{
    auto* item =
        new QListWidgetItem(QString::fromStdString(word + " (" + std::to_string(frequency) + ")"), unknownWordList);
    // The count is kept apart from the text, so a queued action can carry it and removeActionClick
    // can rebuild "word (n)".
    item->setData(Qt::UserRole, frequency);
}

void UnknownWordsDialog::queue(const std::string& action, int frequency)
{
    auto* item = new QListWidgetItem(QString::fromStdString(action), actionList);
    item->setData(Qt::UserRole, frequency);
}

std::vector<QListWidgetItem*> UnknownWordsDialog::selectedWords() const
{
    std::vector<QListWidgetItem*> items;
    for (int i = 0; i < unknownWordList->count(); ++i)
        if (unknownWordList->item(i)->isSelected()) items.push_back(unknownWordList->item(i));
    return items;
}

void UnknownWordsDialog::updateButtons()
{
    // While a run is going on, every action button and OK are disabled. The KWIC button needs a
    // current item rather than a selection, and a kwic hook.
    const bool words = !running() && !unknownWordList->selectedItems().isEmpty();
    replaceButton->setEnabled(words);
    toCategoryButton->setEnabled(words);
    toSpellerButton->setEnabled(words);
    removeActionButton->setEnabled(!running() && !actionList->selectedItems().isEmpty());
    kwicButton->setEnabled(!running() && unknownWordList->currentItem() != nullptr && host_.kwic != nullptr);
    okButton->setEnabled(!running());
}

bool UnknownWordsDialog::progress(long done, long total)
{
    // The percentage is done * 100 / total in long arithmetic: 3 of 8 gives 37, and a total of 0
    // gives 0.
    progressBar->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Events are pumped at most once per 50 ms. lastEvents_ starts at 0, so the first call always
    // pumps.
    if (now - lastEvents_ >= 50) {
        lastEvents_ = now;
        QCoreApplication::processEvents();
    }
    return stop_;
}

void UnknownWordsDialog::setRunning(bool on)
{
    // The guard lives in busy_, so running() is true exactly while it is held; stop_ is cleared on
    // both taking and releasing.
    if (on) busy_.emplace(run_);
    else busy_.reset();
    stop_ = false;
    progressBar->setValue(0);
    progressBar->setVisible(on);
    stopButton->setVisible(on);
    // The override cursor is pushed on true and popped on false, so the calls must stay in pairs.
    if (on) QApplication::setOverrideCursor(Qt::BusyCursor);
    else QApplication::restoreOverrideCursor();
    updateButtons();
}

void UnknownWordsDialog::searchClick()
{
    // Nothing happens while this dialog or another run holds the busy state, or when there is no
    // scan hook.
    if (running() || run_.busy() || !host_.scanTexts) return;
    searchButton->setEnabled(false);
    setRunning(true);
    const auto counts = host_.scanTexts([this](long done, long total) { return progress(done, total); });
    setRunning(false);
    // The old list goes only after the scan. The speller is configured after counting and before
    // isKnown is used; without isKnown every counted word is listed.
    unknownWordList->clear();
    if (host_.configureSpeller) host_.configureSpeller();
    const auto known =
        host_.isKnown ? host_.isKnown : std::function<bool(std::string_view)>([](std::string_view) { return false; });
    for (const auto& [word, frequency] : engine::UnknownWords(counts, known)) addWordItem(word, frequency);
    // Disabled during the scan and hidden after it, so each dialog runs one search.
    searchButton->hide();
    updateButtons();
}

void UnknownWordsDialog::toSpellerClick()
{
    // selectedWords() is collected before the loop, so deleting items does not disturb it;
    // deleting an item also takes it out of the list.
    for (QListWidgetItem* item : selectedWords()) {
        queue(kAdd + wordOf(item->text()), item->data(Qt::UserRole).toInt());
        delete item;
    }
    updateButtons();
}

void UnknownWordsDialog::toCategoryClick()
{
    if (!host_.selectCategory) return;
    // One category is chosen for all selected words; nullopt queues nothing.
    const auto category = host_.selectCategory();
    if (!category) return;
    for (QListWidgetItem* item : selectedWords()) {
        queue(kCategorize + wordOf(item->text()) + kArrow + *category, item->data(Qt::UserRole).toInt());
        delete item;
    }
    updateButtons();
}

void UnknownWordsDialog::replaceClick()
{
    if (!host_.replaceWith) return;
    for (QListWidgetItem* item : selectedWords()) {
        const std::string word = wordOf(item->text());
        const auto suggestions = host_.suggest ? host_.suggest(word) : std::vector<std::string>{};
        // Each word is asked for separately. A cancelled or blank answer leaves the word in the
        // list, unselected.
        const auto replacement = host_.replaceWith(word, suggestions);
        if (replacement && !foundation::trimBlanks(*replacement).empty()) {
            queue(kReplace + word + kArrow + std::string(foundation::trimBlanks(*replacement)),
                  item->data(Qt::UserRole).toInt());
            delete item;
        } else {
            item->setSelected(false);
        }
    }
    updateButtons();
}

void UnknownWordsDialog::removeActionClick()
{
    const auto selected = actionList->selectedItems();
    for (QListWidgetItem* item : selected) {
        const QString text = item->text();
        // "ADD WORD: foo" gives "foo", and "REPLACE: foo -> bar" gives "foo -> bar", which the
        // arrow cut turns into "foo".
        QString word = text.mid(text.indexOf(':') + 2);
        if (const qsizetype arrow = word.indexOf(" ->"); arrow >= 0) word = word.left(arrow);
        addWordItem(word.toStdString(), item->data(Qt::UserRole).toInt());
        delete item;
    }
    updateButtons();
}

void UnknownWordsDialog::showKwic()
{
    QListWidgetItem* item = unknownWordList->currentItem();
    if (item && host_.kwic) host_.kwic(wordOf(item->text()));
}

void UnknownWordsDialog::okClick()
{
    if (running() || run_.busy()) return;
    Pairs pairs;
    // The loop walks backwards, so deleting item i leaves the indices still to visit in place.
    // Replacement items are only gathered into pairs here.
    for (int i = actionList->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = actionList->item(i);
        const std::string text = item->text().toStdString();
        if (text.starts_with(kCategorize)) {
            const std::string rest = text.substr(std::string_view(kCategorize).size());
            const std::size_t arrow = rest.find(kArrow);
            std::string word(foundation::trimBlanks(rest.substr(0, arrow)));
            // The 4 is the length of kArrow, " -> ".
            std::string category(arrow == std::string::npos ? std::string_view()
                                                            : foundation::trimBlanks(rest.substr(arrow + 4)));
            // "<ROOT>" means the top level, so the category becomes "". "<ROOT>\Food" becomes
            // "Food", since 7 is the length of "<ROOT>\".
            if (category == "<ROOT>") category.clear();
            else if (category.starts_with("<ROOT>\\")) category = category.substr(7);
            if (host_.foldCase) word = host_.foldCase(word);
            if (host_.addInclusionWord) host_.addInclusionWord(word, category);
            delete item;
        } else if (text.starts_with(kAdd)) {
            const std::string word(foundation::trimBlanks(text.substr(std::string_view(kAdd).size())));
            std::string error;
            // A failed add shows the message and ends OK at once. Items handled before it are
            // already gone, while it and the items not yet reached stay queued for another OK.
            // Without an addSpellWord hook the item is simply dropped.
            if (host_.addSpellWord && !host_.addSpellWord(word, error)) {
                platform::prompter().error("The word " + word +
                                           " could not be added to the spelling dictionary: " + error);
                return;
            }
            delete item;
        } else if (text.starts_with(kReplace)) {
            const std::string rest = text.substr(std::string_view(kReplace).size());
            const std::size_t arrow = rest.find(kArrow);
            if (arrow != std::string::npos)
                pairs.emplace_back(foundation::trimBlanks(rest.substr(0, arrow)),
                                   foundation::trimBlanks(rest.substr(arrow + 4)));
        }
    }
    // All replacements go in one call, after every other action is done.
    if (!pairs.empty() && host_.applyReplacements) {
        setRunning(true);
        const engine::ReplaceResult r =
            host_.applyReplacements(pairs, [this](long done, long total) { return progress(done, total); });
        setRunning(false);
        // What was replaced stays replaced: the replacements are not queued again.
        for (int i = actionList->count() - 1; i >= 0; --i)
            if (actionList->item(i)->text().startsWith(kReplace)) delete actionList->item(i);
        updateButtons();
        // On an error or a stop the dialog stays open with the message.
        if (!r.error.empty()) {
            platform::prompter().error(r.error + "\n" + std::to_string(r.casesChanged) +
                                       " cases were changed before; the others were not.");
            return;
        }
        if (r.stopped) {
            platform::prompter().information("The replacements were stopped: " + std::to_string(r.casesChanged) +
                                             " cases were changed; the remaining cases were not.");
            return;
        }
    }
    finish(*this, DialogResult::Ok);
}

void UnknownWordsDialog::reject()
{
    // While running, Cancel only asks the run to stop, and the dialog stays open; closeEvent does
    // the same below.
    if (running()) {
        stop_ = true;
        return;
    }
    QDialog::reject();
}

void UnknownWordsDialog::closeEvent(QCloseEvent* event)
{
    if (running()) {
        stop_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace app
