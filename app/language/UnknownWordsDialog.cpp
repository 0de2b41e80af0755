#include "app/language/UnknownWordsDialog.h"
#include "app/mainwindow/ProgramForms.h"
#include "app/common/DialogResult.h"

#include "app/pages/KwicPage.h"
#include "app/mainwindow/MainWindow.h"
#include "app/language/SpellerSetup.h"
#include "app/dictionary/WordDialogs.h"
#include "engine/Options.h"
#include "engine/RecordText.h"
#include "engine/RunControl.h"
#include "engine/Settings.h"
#include "engine/Tokenizer.h"
#include "foundation/Blanks.h"
#include "platform/DbfTable.h"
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

namespace {

QPushButton* push(QWidget* parent, const char* name, const QString& text, const QString& tip = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

constexpr const char* kAdd = "ADD WORD: ";
constexpr const char* kCategorize = "CATEGORIZE: ";
constexpr const char* kReplace = "REPLACE: ";
constexpr const char* kArrow = " -> ";

} // namespace

UnknownWordsDialog::UnknownWordsDialog(Host host, QWidget* parent) : QDialog(parent), host_(std::move(host))
{
    setObjectName("MetaSpellDlg");
    setWindowTitle("Find unknown words");
    setSizeGripEnabled(true);
    auto* v = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    WordGrid = new QListWidget(this);
    WordGrid->setObjectName("WordGrid");
    WordGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Actionlist = new QListWidget(this);
    Actionlist->setObjectName("Actionlist");
    Actionlist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* words = new QLabel("Words not found:", this);
    words->setBuddy(WordGrid);
    auto* actions = new QLabel("Actions:", this);
    actions->setBuddy(Actionlist);
    left->addWidget(words);
    left->addWidget(WordGrid, 1);
    right->addWidget(actions);
    right->addWidget(Actionlist, 1);
    lists->addLayout(left, 1);
    auto* commands = new QVBoxLayout;
    FindPhrasesBtn = push(this, "FindPhrasesBtn", "  &Search", "Search the texts for unknown words");
    ReplaceBtn = push(this, "ReplaceBtn", "Replace with...");
    ToCatBtn = push(this, "ToCatBtn", "Add to Category");
    ToSpellBtn = push(this, "ToSpellBtn", "Add to Spell Dictionary");
    RemoveActionBtn = push(this, "RemoveActionBtn", "Remove Action");
    BitBtn1 = push(this, "BitBtn1", "Keyword in context");
    StopBtn = push(this, "StopBtn", "&Stop");
    StopBtn->hide();
    for (QPushButton* b : {FindPhrasesBtn, StopBtn, ReplaceBtn, ToCatBtn, ToSpellBtn, RemoveActionBtn, BitBtn1})
        commands->addWidget(b);
    commands->addStretch();
    lists->addLayout(commands);
    lists->addLayout(right, 1);
    v->addLayout(lists, 1);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName("Gauge");
    Gauge->hide();
    v->addWidget(Gauge);
    auto* buttons = new QHBoxLayout;
    BitBtn5 = push(this, "BitBtn5", "OK");
    BitBtn6 = push(this, "BitBtn6", "Cancel");
    buttons->addStretch();
    buttons->addWidget(BitBtn5);
    buttons->addWidget(BitBtn6);
    v->addLayout(buttons);

    connect(FindPhrasesBtn, &QPushButton::clicked, this, [this] { FindPhrasesBtnClick(); });
    connect(StopBtn, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(ReplaceBtn, &QPushButton::clicked, this, [this] { ReplaceBtnClick(); });
    connect(ToCatBtn, &QPushButton::clicked, this, [this] { ToCatBtnClick(); });
    connect(ToSpellBtn, &QPushButton::clicked, this, [this] { ToSpellBtnClick(); });
    connect(RemoveActionBtn, &QPushButton::clicked, this, [this] { RemoveActionBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { KWIC(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { reject(); });
    connect(WordGrid, &QListWidget::itemSelectionChanged, this, [this] { CheckButtons(); });
    connect(Actionlist, &QListWidget::itemSelectionChanged, this, [this] { CheckButtons(); });
    CheckButtons();
    resize(640, 420);
}

std::string UnknownWordsDialog::wordOf(const QString& text)
{
    return text.left(text.indexOf(' ') < 0 ? text.size() : text.indexOf(' ')).toStdString();
}

void UnknownWordsDialog::addWordItem(const std::string& word, int frequency)
{
    auto* item = new QListWidgetItem(QString::fromStdString(word + " (" + std::to_string(frequency) + ")"), WordGrid);
    item->setData(Qt::UserRole, frequency);
}

void UnknownWordsDialog::queue(const std::string& action, int frequency)
{
    auto* item = new QListWidgetItem(QString::fromStdString(action), Actionlist);
    item->setData(Qt::UserRole, frequency);
}

std::vector<QListWidgetItem*> UnknownWordsDialog::selectedWords() const
{
    std::vector<QListWidgetItem*> items;
    for (int i = 0; i < WordGrid->count(); ++i)
        if (WordGrid->item(i)->isSelected()) items.push_back(WordGrid->item(i));
    return items;
}

void UnknownWordsDialog::CheckButtons()
{
    const bool words = !running_ && !WordGrid->selectedItems().isEmpty();
    ReplaceBtn->setEnabled(words);
    ToCatBtn->setEnabled(words);
    ToSpellBtn->setEnabled(words);
    RemoveActionBtn->setEnabled(!running_ && !Actionlist->selectedItems().isEmpty());
    BitBtn1->setEnabled(!running_ && WordGrid->currentItem() != nullptr && host_.kwic != nullptr);
    BitBtn5->setEnabled(!running_);
}

bool UnknownWordsDialog::progress(long done, long total)
{
    Gauge->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 0);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastEvents_ >= 50) {
        lastEvents_ = now;
        QCoreApplication::processEvents();
    }
    return stop_;
}

void UnknownWordsDialog::running(bool on)
{
    running_ = on;
    stop_ = false;
    Gauge->setValue(0);
    Gauge->setVisible(on);
    StopBtn->setVisible(on);
    if (on)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    CheckButtons();
}

void UnknownWordsDialog::FindPhrasesBtnClick()
{
    if (running_ || !host_.scanTexts) return;
    FindPhrasesBtn->setEnabled(false);
    running(true);
    const auto counts = host_.scanTexts([this](long done, long total) { return progress(done, total); });
    running(false);
    WordGrid->clear();
    if (host_.configureSpeller) host_.configureSpeller();
    const auto known = host_.isKnown ? host_.isKnown : std::function<bool(std::string_view)>([](std::string_view) { return false; });
    for (const auto& [word, frequency] : engine::UnknownWords(counts, known)) addWordItem(word, frequency);
    FindPhrasesBtn->hide();
    CheckButtons();
}

void UnknownWordsDialog::ToSpellBtnClick()
{
    for (QListWidgetItem* item : selectedWords()) {
        queue(kAdd + wordOf(item->text()), item->data(Qt::UserRole).toInt());
        delete item;
    }
    CheckButtons();
}

void UnknownWordsDialog::ToCatBtnClick()
{
    if (!host_.selectCategory) return;
    const auto category = host_.selectCategory();
    if (!category) return;
    for (QListWidgetItem* item : selectedWords()) {
        queue(kCategorize + wordOf(item->text()) + kArrow + *category, item->data(Qt::UserRole).toInt());
        delete item;
    }
    CheckButtons();
}

void UnknownWordsDialog::ReplaceBtnClick()
{
    if (!host_.replaceWith) return;
    for (QListWidgetItem* item : selectedWords()) {
        const std::string word = wordOf(item->text());
        const auto suggestions = host_.suggest ? host_.suggest(word) : std::vector<std::string>{};
        const auto replacement = host_.replaceWith(word, suggestions);
        if (replacement && !foundation::trimBlanks(*replacement).empty()) {
            queue(kReplace + word + kArrow + std::string(foundation::trimBlanks(*replacement)),
                  item->data(Qt::UserRole).toInt());
            delete item;
        } else {
            item->setSelected(false);
        }
    }
    CheckButtons();
}

void UnknownWordsDialog::RemoveActionBtnClick()
{
    const auto selected = Actionlist->selectedItems();
    for (QListWidgetItem* item : selected) {
        const QString text = item->text();
        QString word = text.mid(text.indexOf(':') + 2);
        if (const qsizetype arrow = word.indexOf(" ->"); arrow >= 0) word = word.left(arrow);
        addWordItem(word.toStdString(), item->data(Qt::UserRole).toInt());
        delete item;
    }
    CheckButtons();
}

void UnknownWordsDialog::KWIC()
{
    QListWidgetItem* item = WordGrid->currentItem();
    if (item && host_.kwic) host_.kwic(wordOf(item->text()));
}

void UnknownWordsDialog::BitBtn5Click()
{
    if (running_) return;
    Pairs pairs;
    for (int i = Actionlist->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = Actionlist->item(i);
        const std::string text = item->text().toStdString();
        if (text.starts_with(kCategorize)) {
            const std::string rest = text.substr(std::string_view(kCategorize).size());
            const std::size_t arrow = rest.find(kArrow);
            std::string word(foundation::trimBlanks(rest.substr(0, arrow)));
            std::string category(arrow == std::string::npos ? std::string_view()
                                                            : foundation::trimBlanks(rest.substr(arrow + 4)));
            if (category == "<ROOT>") category.clear();
            else if (category.starts_with("<ROOT>\\")) category = category.substr(7);
            if (host_.foldCase) word = host_.foldCase(word);
            if (host_.addInclusionWord) host_.addInclusionWord(word, category);
            delete item;
        } else if (text.starts_with(kAdd)) {
            const std::string word(foundation::trimBlanks(text.substr(std::string_view(kAdd).size())));
            std::string error;
            if (host_.addSpellWord && !host_.addSpellWord(word, error)) {
                platform::prompter().error("The word " + word + " could not be added to the spelling dictionary: " + error);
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
    if (!pairs.empty() && host_.applyReplacements) {
        running(true);
        const engine::ReplaceResult r =
            host_.applyReplacements(pairs, [this](long done, long total) { return progress(done, total); });
        running(false);
        // What was replaced stays replaced: the replacements are not queued again.
        for (int i = Actionlist->count() - 1; i >= 0; --i)
            if (Actionlist->item(i)->text().startsWith(kReplace)) delete Actionlist->item(i);
        CheckButtons();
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
    app::finish(*this, app::DialogResult::Ok);
}

void UnknownWordsDialog::reject()
{
    if (running_) {
        stop_ = true;
        return;
    }
    QDialog::reject();
}

void UnknownWordsDialog::closeEvent(QCloseEvent* event)
{
    if (running_) {
        stop_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---------------------------------------------------------------- the main window's host

namespace app {

UnknownWordsDialog::Host metaSpellHost(MainWindow& form)
{
    UnknownWordsDialog::Host h;
    const auto options = [&form] {
        engine::Options o = form.settings().options();
        form.controlsToOptions(o);
        return o;
    };
    h.scanTexts = [&form, options](const UnknownWordsDialog::Progress& progress) {
        std::map<std::string, int> counts;
        platform::DbfTable* table = form.table();
        if (!table) return counts;
        const engine::Options o = options();
        const std::vector<std::string> fields = form.commandLine().textFields();
        const long total = static_cast<long>(table->keyCount());
        long done = 0;
        for (table->first(); !table->eof(); table->next()) {
            if (progress(done++, total)) break;
            for (const std::string& field : fields) engine::CountTextWords(engine::GetRecordText(*table, field, o), counts);
        }
        return counts;
    };
    h.configureSpeller = [&form, options] {
        ConfigureSpeller(AddictSpell(), SpellerReady(), options(), form.settings().programFolder());
    };
    h.isKnown = [](std::string_view w) { return AddictSpell().isKnown(w); };
    h.suggest = [](std::string_view w) { return AddictSpell().suggest(w); };
    h.addSpellWord = [](const std::string& w, std::string& error) { return AddictSpell().addCustomWord(w, &error); };
    h.foldCase = [options](const std::string& w) {
        return engine::FoldCase(w, options().FoldToUpper); // as the count folds
    };
    h.addInclusionWord = [&form](const std::string& word, const std::string& category) {
        form.AddInclusionWord(word, category);
    };
    h.applyReplacements = [&form](const UnknownWordsDialog::Pairs& pairs, const UnknownWordsDialog::Progress& progress) {
        engine::ReplaceResult r;
        platform::DbfTable* table = form.table();
        if (!table) return r;
        r = engine::ApplyReplacements(*table, form.commandLine().textFields(), pairs, progress);
        if (r.casesChanged > 0) form.runControl().markRecountNeeded();
        return r;
    };
    h.selectCategory = [&form]() -> std::optional<std::string> {
        auto* dialog = form.forms() ? form.forms()->selectCategoryDialog() : nullptr;
        std::unique_ptr<SelectCategoryDialog> own;
        if (!dialog) {
            own = std::make_unique<SelectCategoryDialog>(&form);
            dialog = own.get();
        }
        if (app::dialogResult(platform::prompter().runModal(*dialog)) != app::DialogResult::Ok) return std::nullopt;
        return SelectedCategory();
    };
    h.replaceWith = [&form](const std::string& word,
                            const std::vector<std::string>& suggestions) -> std::optional<std::string> {
        auto* dialog = form.forms() ? form.forms()->replaceWithDialog() : nullptr;
        std::unique_ptr<ReplaceWithDialog> own;
        if (!dialog) {
            own = std::make_unique<ReplaceWithDialog>(&form);
            dialog = own.get();
        }
        dialog->prepare(word, suggestions);
        if (app::dialogResult(platform::prompter().runModal(*dialog)) != app::DialogResult::Ok) return std::nullopt;
        return dialog->ToStr->text().toStdString();
    };
    // The KWIC page with the word source "User defined" and the word.
    h.kwic = [&form](const std::string& word) { form.Kwic->showUserWord(word); };
    return h;
}

} // namespace app
