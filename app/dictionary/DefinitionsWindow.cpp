/*
 * Builds and drives the "Definitions" tool window, which stacks two panels and shows one at a
 * time. The word panel is a candidate list beside the senses of the chosen word. The category
 * panel is a read-only yellow text panel. showWord and showCategory switch the panel and the
 * caption and bring the window to the front. showWord goes through FindWordList, which strips a
 * weight suffix, expands a wildcard into candidate words and shows the senses of the first one;
 * clicks and row changes in the list re-run ShowDefinition. The first show spreads the window over
 * the middle 70% of the screen width.
 */
#include "app/dictionary/DefinitionsWindow.h"
#include "widgets/PasteGuard.h"

#include "engine/Settings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

using namespace widgets;

namespace app {

namespace {

// The tag is padded with blanks, so headword "house", Noun and gloss "g" give "HOUSE (noun)  - g"
// in SenseLine. Any other value gives "", which gives "HOUSE - g".
const char* partOfSpeechText(platform::PartOfSpeech pos)
{
    switch (pos) {
    case platform::PartOfSpeech::Noun: return " (noun) ";
    case platform::PartOfSpeech::Verb: return " (verb) ";
    case platform::PartOfSpeech::Adjective: return " (adjective) ";
    case platform::PartOfSpeech::Adverb: return " (adverb) ";
    }
    return "";
}

// Returns the first checked entry of the options' DictionaryList, or an empty string when none is
// checked.
std::string firstTickedDictionary()
{
    const engine::CheckList& list = engine::settings().options().DictionaryList;
    for (std::size_t i = 0; i < list.items.size(); ++i)
        if (list.isChecked(i)) return list.items[i];
    return {};
}

// Trims only space characters, unlike QString::trimmed, which also removes tabs and line breaks; "
// HOUSE " becomes "HOUSE".
QString trimmedBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

} // namespace

DefinitionsWindow::DefinitionsWindow(QWidget* parent, const std::filesystem::path& database)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), wordnet_(database)
{
    setObjectName("DefWindow");
    setWindowTitle("Definitions");
    setSizeGripEnabled(true);
    setModal(false);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);

    WordPanel = new QWidget(this);
    WordPanel->setObjectName("WordPanel");
    auto* wv = new QVBoxLayout(WordPanel);
    wv->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, WordPanel);
    WordList = new QListWidget(splitter);
    WordList->setObjectName("WordList");
    Definition = new QListWidget(splitter);
    Definition->setObjectName("Definition");
    Definition->setWordWrap(true);
    splitter->addWidget(WordList);
    splitter->addWidget(Definition);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({120, 480});
    // A word beside a few lines of its senses, however small the window.
    splitter->setChildrenCollapsible(false);
    WordList->setMinimumWidth(110);
    Definition->setMinimumSize(240, 110);
    wv->addWidget(splitter);
    v->addWidget(WordPanel);

    CatPanel = new PlainTextEdit(this);
    CatPanel->setObjectName("CatPanel");
    CatPanel->setReadOnly(true);
    // The category panel gets a pale yellow background.
    QPalette yellow = CatPanel->palette();
    yellow.setColor(QPalette::Base, QColor(0xFF, 0xFF, 0xC1));
    CatPanel->setPalette(yellow);
    // A category's description keeps its words whole: a line breaks between
    // words only, in a panel as wide as the word and sense views together.
    CatPanel->setWordWrapMode(QTextOption::WordWrap);
    CatPanel->setMinimumSize(WordList->minimumWidth() + Definition->minimumWidth(), 110);
    CatPanel->hide();
    v->addWidget(CatPanel);

    wordLabel = new QLabel(this);
    wordLabel->setObjectName("wordLabel");
    wordLabel->hide();

    // This is only the default. A caller can replace it before the first wildcard lookup, because
    // the word list is read on first need.
    spellingDictionary = firstTickedDictionary;
    // itemClicked covers a click on the row that is already current, which changes no row.
    // currentRowChanged covers the keyboard.
    connect(WordList, &QListWidget::itemClicked, this, [this] { WordListClick(); });
    connect(WordList, &QListWidget::currentRowChanged, this, [this] { WordListClick(); });
    resize(600, 220);
}

DefinitionsWindow::~DefinitionsWindow() = default;

std::string DefinitionsWindow::SenseLine(const platform::WordSense& sense)
{
    return QString::fromStdString(sense.headword).toUpper().toStdString() + partOfSpeechText(sense.pos) + " - " +
           sense.gloss;
}

void DefinitionsWindow::FindWordList(const std::string& Word)
{
    // Blocking the list's signals keeps clear() and setCurrentRow() from running WordListClick;
    // the senses are shown once, explicitly, at the end.
    const QSignalBlocker quiet(WordList);
    WordList->clear();
    Definition->clear();
    QString word = QString::fromStdString(Word);
    // A dictionary entry with its weight, "HOUSE (2)", is looked up as HOUSE.
    if (const qsizetype bracket = word.indexOf('('); bracket >= 0) word = trimmedBlanks(word.left(bracket));
    // Trailing blanks, '*' and '?' are chopped: "HOUS* " becomes the prefix "HOUS". A lone "*"
    // gives the empty prefix "".
    if (word.contains('*')) {
        while (!word.isEmpty() && (word.back() == ' ' || word.back() == '*' || word.back() == '?')) word.chop(1);
        std::vector<std::string> candidates;
        // A caller-supplied prefixWords takes precedence. Otherwise words_ is loaded once from
        // spellingDictionary's file and kept, so changing spellingDictionary later does not reload
        // it.
        if (prefixWords) {
            candidates = prefixWords(word.toStdString());
        } else {
            if (!words_) {
                words_.emplace();
                words_->load(
                    platform::SpellWordList::fileFor(spellingDictionary ? spellingDictionary() : std::string()));
            }
            candidates = words_->PrefixWords(word.toStdString());
        }
        for (const std::string& w : candidates) WordList->addItem(QString::fromStdString(w));
    } else if (!word.isEmpty()) {
        WordList->addItem(word);
    }
    // The first candidate becomes current, and its senses are shown.
    if (WordList->count() > 0) {
        WordList->setCurrentRow(0);
        ShowDefinition(WordList->item(0)->text().toStdString());
    }
}

void DefinitionsWindow::ShowDefinition(const std::string& Word)
{
    Definition->clear();
    // The hidden label keeps the word whose senses are listed.
    wordLabel->setText(QString::fromStdString(Word));
    // Adds one list line per sense, in the order that lookup returns them.
    for (const platform::WordSense& sense : wordnet_.lookup(Word))
        Definition->addItem(QString::fromStdString(SenseLine(sense)));
}

void DefinitionsWindow::WordListClick()
{
    if (const QListWidgetItem* item = WordList->currentItem()) ShowDefinition(item->text().toStdString());
}

void DefinitionsWindow::FormActivate()
{
    // Only the first show positions the window; after that the user's own placement is kept.
    if (placed_) return;
    placed_ = true;
    // Falls back to the primary screen when the window has no screen yet, and gives up when there
    // is neither.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const int width = screen->geometry().width();
    // On a screen 1920 wide the window goes to x 288, y 20 with width 1344, and keeps its height.
    setGeometry(width * 15 / 100, 20, width * 70 / 100, height());
}

void DefinitionsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void DefinitionsWindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // onClosed runs after the base class has handled the close.
    if (onClosed) onClosed();
}

void DefinitionsWindow::showWord(const std::string& Word)
{
    // A hidden window is shown first. raise() at the end brings an open one to the front again.
    if (isHidden()) show();
    CatPanel->hide();
    WordPanel->show();
    // The caption begins with a blank, as in " WordNet definition(s) of HOUSE".
    setWindowTitle(QString::fromStdString(" WordNet definition(s) of " + Word));
    FindWordList(Word);
    raise();
}

void DefinitionsWindow::showCategory(const std::string& Category, const std::string& Description)
{
    if (isHidden()) show();
    WordPanel->hide();
    CatPanel->show();
    setWindowTitle(QString::fromStdString(" Definition of category " + Category));
    // The description is shown as given; the panel wraps it only between words.
    CatPanel->setPlainText(QString::fromStdString(Description));
    raise();
}

// The free functions only forward to the window.
void ShowWordDefinition(DefinitionsWindow& window, const std::string& Word) { window.showWord(Word); }

void ShowCategoryDefinition(DefinitionsWindow& window, const std::string& Category, const std::string& Description)
{
    window.showCategory(Category, Description);
}

} // namespace app
