/*
 * Implements the non-modal suggestions dialog and the run that fills it. SuggestWords gathers the
 * host dictionary's items, a set of known words and a list of wildcard patterns. It hands them,
 * with the speller and thesaurus lookups, to engine::SuggestWords, which reports back through the
 * dialog's SuggestSink methods. beginRun and endRun bracket that call, swapping Stop for Add and
 * Close. The session's busy state is held for the whole run, and Add, Refresh and Close check it.
 * Ticking leaves updates a per-tab counter that enables Add, and Add passes the checked words,
 * grouped by category, to the host through the callbacks set by bindSuggestDialog.
 */
#include "app/dictionary/SuggestDialog.h"

#include "app/common/Help.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/language/SpellerSetup.h"
#include "engine/Options.h"
#include "engine/Settings.h"
#include "engine/Thesaurus.h"
#include "engine/Tokenizer.h"
#include "foundation/Wildcard.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "session/Session.h"
#include "widgets/CheckOutlineControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>
#include <set>

using namespace widgets;

namespace app {

namespace {

// The group of the words at the top level of the dictionary.
constexpr const char* kTopLevel = "<ROOT>";

// Makes a named check tree with backslash-separated item paths and checkboxes shown.
CheckOutlineControl* checkTree(QWidget* parent, const char* name)
{
    auto* tree = new CheckOutlineControl(parent);
    tree->setObjectName(name);
    tree->SetItemSeparator("\\");
    tree->SetShowCheckBox(true);
    return tree;
}

// The word of a node's text ("GLAD (3)" -> "GLAD").
std::string wordOf(const std::string& text) { return text.substr(0, text.find(" (")); }

// Restores the default check mark of new nodes when the run ends.
struct DefaultUnchecked {
    // Saved on construction, so the destructor puts back whatever default was in force before the
    // run.
    bool old = foundation::DefaultChecked;
    DefaultUnchecked() { foundation::DefaultChecked = false; }
    ~DefaultUnchecked() { foundation::DefaultChecked = old; }
};

} // namespace

SuggestDialog::SuggestDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("SuggestDlg");
    setWindowTitle("Suggested words");
    setModal(false);
    setSizeGripEnabled(true);
    setMinimumSize(260, 260);
    auto* v = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName("pages");
    synonymTree = checkTree(pages, "Suggestions");
    inflectedTree = checkTree(pages, "Suggestions2");
    pages->addTab(synonymTree, "Synonyms");
    pages->addTab(inflectedTree, "Inflected Forms");
    v->addWidget(pages, 1);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName("Gauge");
    progressBar->hide();
    v->addWidget(progressBar);
    auto* buttons = new QHBoxLayout;
    AddBtn = new QPushButton("Add", this);
    AddBtn->setObjectName("AddBtn");
    AddBtn->setToolTip("Add the checked words to their categories");
    AddBtn->setEnabled(false);
    RefreshBtn = new QPushButton("&Refresh", this);
    RefreshBtn->setObjectName("RefreshBtn");
    RefreshBtn->hide();
    StopButton = new QPushButton("&Stop", this);
    StopButton->setObjectName("StopButton");
    StopButton->setShortcut(Qt::Key_Escape);
    StopButton->hide();
    OKBtn = new QPushButton("Close", this);
    OKBtn->setObjectName("OKBtn");
    auto* help = new QPushButton("&Help", this);
    help->setObjectName("HelpBtn");
    buttons->addWidget(AddBtn);
    buttons->addWidget(RefreshBtn);
    buttons->addStretch();
    buttons->addWidget(StopButton);
    buttons->addWidget(OKBtn);
    buttons->addWidget(help);
    v->addLayout(buttons);

    // Check-mark changes and selection clicks take separate paths: the first keeps the per-tab
    // counters, the second updates the title and the definition shown.
    synonymTree->OnChecked = [this](int index) { synonymChecked(index); };
    inflectedTree->OnChecked = [this](int index) { inflectedChecked(index); };
    connect(synonymTree, &OutlineControl::clicked, this, [this] { synonymClicked(); });
    connect(inflectedTree, &OutlineControl::clicked, this, [this] { inflectedClicked(); });
    connect(pages, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(help, &QPushButton::clicked, this, [] { app::showHelp(app::help::SuggestedWords); });
    // Never so small that a caption is cut.
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
    resize(420, 460);
}

void SuggestDialog::showEvent(QShowEvent* event)
{
    // Caps the dialog at the available screen area each time it is shown, since the screen may
    // differ between shows.
    if (const QScreen* s = screen()) setMaximumSize(s->availableSize());
    FormActivate();
    QDialog::showEvent(event);
}

void SuggestDialog::closeEvent(QCloseEvent* event)
{
    // Closing during a run stops it; the run ends after the current word.
    if (programBusy()) SuggestStopped = true;
    QDialog::closeEvent(event);
}

void SuggestDialog::FormActivate()
{
    // With no callback bound, the thesaurus counts as enabled.
    const bool disabled = noThesaurus && noThesaurus();
    pages->setTabEnabled(pages->indexOf(synonymTree), !disabled);
    // Switches to Inflected Forms so that a disabled Synonyms tab is not the one showing.
    if (disabled) pages->setCurrentWidget(inflectedTree);
}

void SuggestDialog::beginRun()
{
    synonymTree->Clear();
    inflectedTree->Clear();
    synonymTree->SetShowCheckBox(true);
    inflectedTree->SetShowCheckBox(true);
    SynonymsChecked = 0;
    InflectedChecked = 0;
    SuggestStopped = false;
    // Item 0 is the tree root, so inflected words arriving before any group go to the top level.
    inflectedGroup_ = 0;
    StopButton->show();
    OKBtn->hide();
    AddBtn->hide();
    // Add stays disabled until a leaf is ticked, because checked() enables it only when the
    // counter is positive.
    AddBtn->setEnabled(false);
    RefreshBtn->hide();
    progressBar->setValue(0);
    progressBar->show();
    // show() rather than exec(): the caller keeps control through the run, and events get through
    // only from progress().
    show();
    raise();
}

void SuggestDialog::endRun()
{
    progressBar->hide();
    AddBtn->show();
    OKBtn->show();
    StopButton->hide();
    synonymTree->viewport()->update();
    inflectedTree->viewport()->update();
}

namespace {
// Suggestions start unticked.
int addUnchecked(CheckOutlineControl& tree, int parent, const std::string& text)
{
    // AddChild gives the new node the current default check state; unticking it here keeps
    // suggestions unchecked whatever that default is.
    const int item = tree.AddChild(parent, text);
    TOutlineNodePlus& node = tree.Items(item);
    if (node.Checked()) tree.SetNodeChecked(node, false);
    return item;
}
} // namespace

void SuggestDialog::addSynonymGroup(const std::string& category, const std::vector<std::string>& entries)
{
    // An empty category means the top level and is shown with the <ROOT> label, which AddBtnClick
    // maps back to an empty string.
    const int node = addUnchecked(*synonymTree, 0, category.empty() ? kTopLevel : category);
    for (const std::string& e : entries) addUnchecked(*synonymTree, node, e);
}

void SuggestDialog::addInflectedGroup(const std::string& parent)
{
    inflectedGroup_ = addUnchecked(*inflectedTree, 0, parent.empty() ? kTopLevel : parent);
}

void SuggestDialog::addInflectedWord(const std::string& word) { addUnchecked(*inflectedTree, inflectedGroup_, word); }

bool SuggestDialog::progress(int done, int total)
{
    // The maximum is at least 1, so a total of 0 does not leave the bar with an empty range.
    progressBar->setMaximum(std::max(total, 1));
    progressBar->setValue(done);
    // Events are let through about 20 times a second, so that Stop works.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // lastEvents_ starts at 0, so the first call always lets events through. After that, for
    // example, calls at 30 and 60 ms after the last pass let events through only at 60.
    if (now - lastEvents_ >= 50) {
        lastEvents_ = now;
        QCoreApplication::processEvents();
    }
    // True tells the engine to stop. Stop, Close and closing the window set it, and during the run
    // those handlers can run only through the processEvents call above.
    return SuggestStopped;
}

void SuggestDialog::checked(CheckOutlineControl& tree, int index, int& counter)
{
    // Indices are 1-based; out-of-range ones are ignored.
    if (index < 1 || index > tree.ItemCount()) return;
    TOutlineNodePlus& node = tree.Items(index);
    // Level-1 nodes are the groups, and nodes with children are categories; either kind has its
    // tick taken back and leaves the counter alone.
    if (node.Level() <= 1 || node.HasItems()) {
        // A category is never checked.
        if (node.Checked()) tree.SetNodeChecked(node, false);
        return;
    }
    // Each tick adds one and each untick removes one; the floor at 0 keeps an unmatched untick
    // from driving the count negative.
    counter += node.Checked() ? 1 : -1;
    if (counter < 0) counter = 0;
    AddBtn->setEnabled(counter > 0);
}

void SuggestDialog::synonymChecked(int index) { checked(*synonymTree, index, SynonymsChecked); }

void SuggestDialog::inflectedChecked(int index) { checked(*inflectedTree, index, InflectedChecked); }

void SuggestDialog::clicked(CheckOutlineControl& tree, int counter)
{
    // An empty tree leaves Add and the title as they are.
    if (tree.ItemCount() == 0) return;
    AddBtn->setEnabled(counter > 0);
    const int item = tree.SelectedItem();
    if (item < 1) return;
    TOutlineNodePlus& node = tree.Items(item);
    const TOutlineNodePlus* parent = node.Parent();
    // A top-level node is a group itself, so the title shows no path and no definition is looked
    // up for it.
    const bool top = !parent || parent == &tree.RootNode();
    setWindowTitle(QString("Suggested words - ") + QString::fromStdString(top ? std::string() : parent->FullPath()));
    // The definition is shown only when View definitions is ticked and both callbacks are bound.
    if (viewDefinitions && viewDefinitions() && showDefinition && !top) showDefinition(wordOf(node.Text()));
}

void SuggestDialog::synonymClicked() { clicked(*synonymTree, SynonymsChecked); }

void SuggestDialog::inflectedClicked() { clicked(*inflectedTree, InflectedChecked); }

void SuggestDialog::pageChanged()
{
    // Reapplies the newly shown tab's counter to Add and its selection to the title.
    if (pages->currentWidget() == synonymTree) synonymClicked();
    else inflectedClicked();
}

CheckOutlineControl& SuggestDialog::shownTree() const
{
    return pages->currentWidget() == synonymTree ? *synonymTree : *inflectedTree;
}

int& SuggestDialog::shownCounter()
{
    return pages->currentWidget() == synonymTree ? SynonymsChecked : InflectedChecked;
}

void SuggestDialog::AddBtnClick()
{
    if (programBusy()) return; // the dictionary is not changed under a run
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CheckOutlineControl& tree = shownTree();
    // The checked words by category, each category written once.
    std::map<std::string, std::vector<std::string>> words;
    std::vector<std::string> order;
    // Walks from the last item down, so that Delete(i) shifts only items already visited.
    // Inserting each word at the front restores top-to-bottom order within its category.
    for (int i = tree.ItemCount(); i >= 1; --i) {
        TOutlineNodePlus& node = tree.Items(i);
        if (node.Level() <= 1 || !node.Checked()) continue;
        // The parent's full path names the category; the <ROOT> group stands for the top level and
        // becomes an empty category.
        std::string category = node.Parent()->FullPath();
        if (category == kTopLevel) category.clear();
        // order records each category the first time it is met, so the addWords calls follow that
        // sequence, which runs bottom-up.
        if (!words.count(category)) order.push_back(category);
        words[category].insert(words[category].begin(), wordOf(node.Text()));
        tree.Delete(i);
    }
    if (addWords) {
        for (const std::string& category : order) {
            std::string joined;
            // Example: BLITHE and JOLLY checked under Mood give a single call, addWords("BLITHE
            // JOLLY", "Mood").
            for (const std::string& w : words[category]) joined += (joined.empty() ? "" : " ") + w;
            addWords(joined, category);
        }
    }
    // Only the shown tab's counter is reset, since only its checked words were removed.
    shownCounter() = 0;
    if (afterAdd) afterAdd();
    AddBtn->setEnabled(false);
    // Refresh appears so that a new run can take in the words just added.
    RefreshBtn->show();
    QApplication::restoreOverrideCursor();
}

void SuggestDialog::StopButtonClick() { SuggestStopped = true; }

void SuggestDialog::OKBtnClick()
{
    // Closing mid-run also asks the run to stop, as closeEvent does.
    if (programBusy()) SuggestStopped = true;
    close();
}

void SuggestDialog::RefreshBtnClick()
{
    if (programBusy()) return; // one run at a time
    RefreshBtn->hide();
    if (runSuggestions) runSuggestions();
}

// ---------------------------------------------------------------- the run

namespace {

std::string folded(std::string_view w, bool upper)
{
    return engine::FoldCase(w, upper); // as the count folds
}

} // namespace

void SuggestWords(session::Session& session, SuggestDialog& dialog)
{
    if (session.busy()) {
        // Its own run (or another) is going on: the dialog shows what it has.
        if (dialog.isVisible()) dialog.raise();
        return;
    }
    SuggestHost* host = dialog.host();
    engine::RunControl& run = session.runControl();
    // Without a host there is no dictionary to suggest for.
    if (!host) return;
    const std::filesystem::path folder = session.settings().programFolder();
    // The thesaurus file is required here even when the options disable the thesaurus.
    const auto thesaurusFile = platform::folders::findNoCase(folder, "English.Ths");
    if (!thesaurusFile) {
        platform::prompter().error("ENGLISH.THS file not found");
        return;
    }
    const engine::Options o = host->options();
    // The speller is set up before the run because the prefixWords source below queries it.
    ConfigureSpeller(AddictSpell(), SpellerReady(), o, folder);

    engine::thesaurus::Thesaurus thesaurus;
    // With the thesaurus disabled it stays unopened, and no synonyms source is given.
    if (!o.NoThesaurus && !thesaurus.open(*thesaurusFile)) {
        platform::prompter().error("Could not open thesaurus\n" + thesaurus.error());
        return;
    }

    // The dictionary's items, and its entries for the lookup of known words.
    std::vector<engine::SuggestItem> items;
    std::set<std::string> entries;
    std::vector<std::string> wildcards;
    const foundation::OutlineModel& tree = host->dictionaryTree();
    for (int i = 1; i <= tree.ItemCount(); ++i) {
        const TOutlineNodePlus& node = tree.Items(i);
        const bool category = node.HasItems() || !node.IsEntry();
        const TOutlineNodePlus* parent = node.Parent();
        const std::string parentPath = parent && parent != &tree.RootNode() ? parent->FullPath() : std::string();
        std::string text = wordOf(node.Text());
        items.push_back({text, parentPath, category});
        // Categories and multi-word phrases still go into items, but not into the known-word
        // lookup.
        if (category || text.find(' ') != std::string::npos) continue; // phrases are not looked up
        // Folded with the same function as the fold source, so lookups compare like with like.
        const std::string entry = folded(text, o.FoldToUpper);
        // Entries holding * or ? are kept as patterns and tried one by one in inDictionary; the
        // others go into the set for direct lookup.
        if (entry.find_first_of("*?") != std::string::npos) wildcards.push_back(entry);
        else entries.insert(entry);
    }

    engine::SuggestSources sources;
    sources.prefixWords = [](std::string_view p) { return AddictSpell().PrefixWords(p); };
    // The lambdas capture thesaurus, entries and wildcards by reference, which is valid because
    // engine::SuggestWords finishes before this function returns.
    if (!o.NoThesaurus) sources.synonyms = [&](std::string_view w) { return thesaurus.lookup(w); };
    sources.inDictionary = [&](std::string_view w) {
        if (entries.count(std::string(w))) return true;
        for (const std::string& p : wildcards)
            if (::IsWildcardMatch(p, w)) return true;
        return false;
    };
    const bool upper = o.FoldToUpper;
    sources.fold = [upper](std::string_view w) { return folded(w, upper); };

    // The session is marked busy before the run lets any events through, so Add, Refresh and Close
    // see the run. The guards are released in reverse order on return.
    const engine::BusyGuard busy(run);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const DefaultUnchecked unchecked;
    dialog.beginRun();
    // The run processes events, so the dialog may be destroyed during it; the QPointer then
    // becomes null, and endRun is skipped.
    const QPointer<SuggestDialog> alive(&dialog);
    engine::SuggestWords(items, sources, dialog);
    if (alive) dialog.endRun();
    QApplication::restoreOverrideCursor();
}

void bindSuggestDialog(session::Session& session, std::unique_ptr<SuggestHost> host, SuggestDialog& dialog)
{
    SuggestHost& h = *host;
    // The dialog now owns the host. The callbacks below hold a reference to it, which stays valid
    // as long as the dialog keeps that host.
    dialog.setHost(std::move(host));
    dialog.noThesaurus = [&h] { return h.noThesaurus(); };
    dialog.viewDefinitions = [&h] { return h.viewDefinitions(); };
    dialog.showDefinition = [&h](const std::string& word) { h.showDefinition(word); };
    dialog.addWords = [&h](const std::string& words, const std::string& category) { h.addWords(words, category); };
    dialog.afterAdd = [&h] { h.afterAdd(); };
    // Refresh reruns the whole suggestion run; session and dialog are captured by reference and
    // must outlive these callbacks.
    dialog.runSuggestions = [&session, &dialog] { SuggestWords(session, dialog); };
    dialog.isBusy = [&session] { return session.busy(); };
}

} // namespace app
