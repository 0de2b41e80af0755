/*
 * Manages the Dictionaries page: the categorization dictionary and the exclusion list, their
 * files, their locks, and the viewer that shows one of them as a tree. The page builds its
 * widgets, wires its handlers, and passes edits of the dictionary tree to model_, which calls back
 * to save the tree, save the information file, or keep an undo copy. Before each engine call,
 * options() collects the controls into the session's options snapshot; afterwards, pushOptions (or
 * an OptionsScope) announces the changed snapshot. toOptions and fromOptions copy between controls
 * and options. Any change that affects counting marks the session's results stale. A path field
 * records the path it showed when an edit began; that path is compared when the user presses
 * Return or the field loses focus.
 */
#include "app/pages/DictionariesPage.h"
#include "app/common/DialogResult.h"
#include "app/common/FormSet.h"

#include "app/dictionary/SuggestDialog.h"
#include "app/dictionary/WordDialogs.h"

#include "app/common/ComboChoice.h"
#include "app/common/Controls.h"
#include "app/dictionary/CategoryEditDialog.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/DictionaryInfoDialog.h"
#include "app/language/LemmaBenchDialog.h"
#include "engine/Dictionary.h"
#include "engine/Lemmatizer.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "session/Session.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"

#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

using namespace session;
using namespace widgets;

namespace fs = std::filesystem;

namespace app {
namespace {

// Name of the external builder program, found in the program folder regardless of case;
// builderPresent checks for it and suggestAdvanced runs it.
constexpr const char* kBuilder = "Glossmith";       // the external dictionary builder, in the program folder
// Word file the builder needs; builderPresent looks for it in the program folder's language folder
// before the Advanced command is offered.
constexpr const char* kBuilderWords = "wweb16.wwd"; // its word file, in the program folder's "Proof"

// An empty path counts as absent without touching the disk; other paths are resolved regardless of
// case. The error_code form turns an unreadable path into false instead of an exception, and a
// folder counts as absent.
bool fileExists(const fs::path& file)
{
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(platform::folders::resolveNoCase(file), ec);
}

// Writes the file atomically, shows the error in a message, and returns whether the write worked,
// so callers can stop at a failure.
bool writeReported(const fs::path& file, std::string_view bytes)
{
    const platform::files::WriteResult r = platform::files::writeFileAtomic(file, bytes);
    if (!r.ok) platform::prompter().error("Unable to save " + file.string() + ": " + r.error);
    return r.ok;
}

// The extension with its dot, in upper case, so "list.exc" and "list.EXC" compare the same; a name
// without an extension gives an empty string, which matches no accepted extension.
std::string upperExtension(const fs::path& file) { return engine::upperCase(file.extension().string()); }

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// The picture of rule entries ("#..."): a small hash sign.
QPixmap drawRuleBitmap()
{
    // A 16-pixel transparent square with two slanted and two level lines, drawn once and kept in
    // ruleBitmap_.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(0, 0, 160), 1.5));
    p.drawLine(6, 2, 5, 14);
    p.drawLine(11, 2, 10, 14);
    p.drawLine(2, 6, 14, 6);
    p.drawLine(2, 10, 14, 10);
    return pixmap;
}

// DefaultChecked as given while a scope runs.
struct DefaultCheck {
    // The destructor sets the flag back to true (not to its earlier value), even when the load
    // inside the scope throws.
    explicit DefaultCheck(bool value) { foundation::DefaultChecked = value; }
    ~DefaultCheck() { foundation::DefaultChecked = true; }
};

// The program's form of that type, else the page's own one (made on first
// need, owned by the window).
template <class Form>
Form& formOrOwn(FormSet* forms, QPointer<Form>& own, QWidget* parent)
{
    // The program's form is preferred. Otherwise one is made on first use with the window as
    // parent; the QPointer becomes null if that form is deleted, so a new one is made the next
    // time.
    if (Form* form = forms ? forms->template formOf<Form>() : nullptr) return *form;
    if (!own) own = new Form(parent);
    return *own;
}
} // namespace

// model_ is handed *dictionaryTree, which buildPage sets, so page_ must be built before model_
// takes it. Its three callbacks save the tree, save the information file, and keep the undo copy
// of the dictionary file.
DictionariesPage::DictionariesPage(session::Session& session, PageHost& host)
    : session_(session), host_(host), page_(buildPage()),
      model_(*dictionaryTree, info_, session.runControl(),
             {[this] { return saveTree(); }, [this] { return SaveDictInfo(); },
              [this] {
                  // Copies the dictionary file before the model changes it; keepUndoCopy writes
                  // the copy only once, so it keeps the state before the first change.
                  if (engine::Dictionaries* d = dictionaries()) keepUndoCopy(d->dictionaryFile());
              }}),
      ruleBitmap_(drawRuleBitmap())
{
    // Registers the page as the dictionary editor; the destructor clears this only while the page
    // is still the one registered.
    setDictionaryEditor(this);
    connectHandlers();
    // A change that makes the results stale checks the exclusion list's name again.
    connect(&session_, &session::Session::resultsStale, this, &DictionariesPage::checkExclusionFile);
}

QWidget* DictionariesPage::buildPage()
{
    using namespace controls;
    auto* page = named(new QWidget, "TabDictionaries");
    auto* v = new QVBoxLayout(page);

    dictionariesBox = named(new QGroupBox("Dictionaries", page), "GroupBox1");
    QGroupBox* box = dictionariesBox;
    auto* g = new QGridLayout(box);
    // Categorization and exclusion start ticked; fromOptions later sets them from the stored
    // options.
    categorizationCheck = checkBox(box, "SubstitutionActive", "Categori&zation:", true);
    dictionaryPathEdit = named(new QLineEdit(box), "ChangeL");
    openDictionaryButton =
        tool(box, "OpenInclusionL", "...", "Open a categorization dictionary", QStyle::SP_DialogOpenButton);
    newDictionaryButton =
        tool(box, "NewInclusion", "New", "Create a new categorization dictionary", QStyle::SP_FileIcon);
    undoDictionaryButton = tool(box, "SpeedButton2", "Undo", "Cancel all changes to the categorization dictionary",
                                QStyle::SP_BrowserReload);
    exclusionCheck = checkBox(box, "ExclusionActive", "Exclus&ion:", true);
    exclusionPathEdit = named(new QLineEdit(box), "ExclusionL");
    openExclusionButton = tool(box, "OpenExclusionL", "...", "Open an exclusion list", QStyle::SP_DialogOpenButton);
    newExclusionButton = tool(box, "NewExlcusion", "New", "Create a new exclusion list", QStyle::SP_FileIcon);
    undoExclusionButton =
        tool(box, "SpeedButton1", "Undo", "Cancel all changes to the exclusion list", QStyle::SP_BrowserReload);
    stemmingCheck = checkBox(box, "StemmingActive", "Stemming:");
    stemmingRulesCombo = dropDown(box, "StemmingList");
    adjustStemmingButton = button(box, "EditStemming", "Adjust/Test");
    // The level's maximum is raised once a dictionary is loaded (LoadDictionary, fromOptions,
    // updateLevelRange) to match that dictionary's depth.
    levelSpin = spin(box, "IncludeLevel", 1, 1, 1);
    levelLabel = label(box, "Level of analysis:", levelSpin, "IncludeLevelLabel");
    fullPathCheck = checkBox(box, "Collapse", "Use full path as category name");
    categoriesOnlyCheck = checkBox(box, "CatOnly", "Categories only");
    describeButton = button(box, "DescribeBtn", "O&ptions", "Dictionary description and locks");

    g->addWidget(categorizationCheck, 0, 0);
    g->addWidget(dictionaryPathEdit, 0, 1, 1, 3);
    g->addWidget(openDictionaryButton, 0, 4);
    g->addWidget(newDictionaryButton, 0, 5);
    g->addWidget(undoDictionaryButton, 0, 6);
    g->addWidget(exclusionCheck, 1, 0);
    g->addWidget(exclusionPathEdit, 1, 1, 1, 3);
    g->addWidget(openExclusionButton, 1, 4);
    g->addWidget(newExclusionButton, 1, 5);
    g->addWidget(undoExclusionButton, 1, 6);
    g->addWidget(stemmingCheck, 2, 0);
    g->addWidget(stemmingRulesCombo, 2, 1);
    g->addWidget(adjustStemmingButton, 2, 2);
    g->addWidget(describeButton, 2, 4, 1, 3);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelLabel);
    levelRow->addWidget(levelSpin);
    levelRow->addSpacing(12);
    levelRow->addWidget(fullPathCheck);
    levelRow->addWidget(categoriesOnlyCheck);
    levelRow->addStretch(1);
    // The level row spans all seven grid columns, under the file rows.
    g->addLayout(levelRow, 3, 0, 1, 7);
    // Only column 3 stretches, so the path fields (columns 1 to 3) take the extra width and the
    // buttons keep theirs.
    g->setColumnStretch(3, 1);
    v->addWidget(dictionariesBox);

    viewerPanel = named(new QFrame(page), "Panel4");
    auto* p4 = new QVBoxLayout(viewerPanel);
    p4->setContentsMargins(0, 0, 0, 0);
    viewerBox = named(new QGroupBox("Dictionary viewer", viewerPanel), "GroupBox2");
    QGroupBox* viewer = viewerBox;
    auto* viewerLayout = new QVBoxLayout(viewer);
    auto* top = new QHBoxLayout;
    showDictionaryRadio = radio(viewer, "ShowInclusion", "Ca&tegorization dictionary", true);
    showExclusionRadio = radio(viewer, "ShowExclusion", "E&xclusion list");
    selectItemsCheck = checkBox(viewer, "CanSelect", "Select items");
    overlapCheck = checkBox(viewer, "Overlap", "Allow overlaps");
    dragDropCheck = checkBox(viewer, "DragDrop", "Dra&g && drop editing");
    viewDefinitionCheck = checkBox(viewer, "ViewDef", "View definition");
    reduceButton = tool(viewer, "MinButton", "Reduce", "Reduce the viewer", QStyle::SP_TitleBarNormalButton);
    // Shown only while the viewer is enlarged; toggleViewerSize swaps it with the Maximize button.
    reduceButton->hide();
    enlargeButton = tool(viewer, "MaxButton", "Maximize", "Enlarge the viewer", QStyle::SP_TitleBarMaxButton);
    top->addWidget(showDictionaryRadio);
    top->addWidget(showExclusionRadio);
    top->addStretch(1);
    top->addWidget(reduceButton);
    top->addWidget(enlargeButton);
    viewerLayout->addLayout(top);
    auto* switches = new QHBoxLayout;
    for (QCheckBox* c : {selectItemsCheck, overlapCheck, dragDropCheck, viewDefinitionCheck}) switches->addWidget(c);
    switches->addStretch(1);
    viewerLayout->addLayout(switches);

    auto* body = new QHBoxLayout;
    dictionaryTree = named(new CheckOutlineControl(viewer), "ListBox");
    dictionaryTree->SetCheckChildren(true);
    exclusionTree = named(new OutlineControl(viewer), "EListBox");
    // Hidden until showList(true) shows the exclusion list in place of the dictionary.
    exclusionTree->hide();
    body->addWidget(dictionaryTree, 1);
    body->addWidget(exclusionTree, 1);
    auto* commands = new QVBoxLayout;
    addButton = button(viewer, "AddBtn", "&Add", "Add words or categories");
    editButton = button(viewer, "EditButton", "&Edit", "Edit the selected item");
    removeButton = button(viewer, "RemoveBtn", "Re&move", "Remove the selected item");
    sortButton = button(viewer, "SortBtn", "&Sort", "Sort the dictionary");
    suggestButton = button(viewer, "SuggestBtn", "S&uggest", "Suggest words for the categories");
    for (QPushButton* b : {addButton, editButton, removeButton, sortButton, suggestButton}) commands->addWidget(b);
    commands->addStretch(1);
    body->addLayout(commands);
    viewerLayout->addLayout(body, 1);
    p4->addWidget(viewerBox);
    v->addWidget(viewerPanel, 1);
    return page;
}

void DictionariesPage::connectHandlers()
{
    connect(showDictionaryRadio, &QRadioButton::clicked, this, &DictionariesPage::showDictionary);
    connect(showExclusionRadio, &QRadioButton::clicked, this, &DictionariesPage::showExclusionList);
    connect(openDictionaryButton, &QToolButton::clicked, this, &DictionariesPage::openDictionaryClick);
    connect(openExclusionButton, &QToolButton::clicked, this, &DictionariesPage::openExclusionClick);
    connect(newDictionaryButton, &QToolButton::clicked, this, &DictionariesPage::newDictionaryClick);
    connect(newExclusionButton, &QToolButton::clicked, this, &DictionariesPage::newExclusionClick);
    connect(undoExclusionButton, &QToolButton::clicked, this, &DictionariesPage::undoExclusionChanges);
    connect(undoDictionaryButton, &QToolButton::clicked, this, &DictionariesPage::undoDictionaryChanges);
    connect(addButton, &QPushButton::clicked, this, &DictionariesPage::addClick);
    connect(editButton, &QPushButton::clicked, this, &DictionariesPage::editClick);
    connect(removeButton, &QPushButton::clicked, this, &DictionariesPage::removeClick);
    connect(sortButton, &QPushButton::clicked, this, &DictionariesPage::sortClick);
    connect(suggestButton, &QPushButton::clicked, this, &DictionariesPage::suggestClick);
    connect(enlargeButton, &QToolButton::clicked, this, &DictionariesPage::toggleViewerSize);
    connect(reduceButton, &QToolButton::clicked, this, &DictionariesPage::toggleViewerSize);
    connect(describeButton, &QPushButton::clicked, this, &DictionariesPage::describeClick);
    connect(viewDefinitionCheck, &QCheckBox::clicked, this, &DictionariesPage::selectionClick);
    connect(dictionaryTree, &OutlineControl::clicked, this, &DictionariesPage::selectionClick);
    // Return takes the typed path. Leaving the field does the same through eventFilter.
    connect(dictionaryPathEdit, &QLineEdit::returnPressed, this, &DictionariesPage::dictionaryPathLeft);
    connect(exclusionPathEdit, &QLineEdit::returnPressed, this, &DictionariesPage::exclusionPathLeft);

    // The options of the page: a change makes the results stale.
    connect(categorizationCheck, &QCheckBox::clicked, this, &DictionariesPage::categorizationClick);
    connect(levelSpin, &QSpinBox::valueChanged, this, &DictionariesPage::levelChange);
    connect(selectItemsCheck, &QCheckBox::clicked, this, &DictionariesPage::selectItemsClick);
    // Ticking a tree item changes what is counted. The call runs inside the tree's callback, so no
    // exception is allowed to leave it.
    dictionaryTree->OnChecked = [this](int) {
        try {
            session_.markResultsStale();
        } catch (...) {
        }
    };
    connect(adjustStemmingButton, &QPushButton::clicked, this, &DictionariesPage::adjustStemmingClick);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{exclusionCheck, fullPathCheck,
                                                                      categoriesOnlyCheck, stemmingCheck, overlapCheck})
        connect(b, &QAbstractButton::clicked, this, [this] { session_.markResultsStale(); });
    connect(stemmingRulesCombo, &QComboBox::activated, this, [this] { session_.markResultsStale(); });
    for (QLineEdit* e : {dictionaryPathEdit, exclusionPathEdit})
        connect(e, &QLineEdit::textEdited, this, [this] { session_.markResultsStale(); });

    // Parented to the Suggest button so it is destroyed with it; suggestClick pops it up.
    suggestMenu_ = new QMenu(suggestButton);
    basicAction_ = suggestMenu_->addAction("&Basic...", this, &DictionariesPage::suggestBasic);
    advancedAction_ = suggestMenu_->addAction("&Advanced...", this, &DictionariesPage::suggestAdvanced);
    advancedAction_->setVisible(false); // shown when the menu opens, with the builder present
    // The tree's popup menu (it opens only while "Select items" is ticked).
    const struct {
        const char* caption;
        void (DictionariesPage::*command)();
    } treeCommands[] = {{"Select all", &DictionariesPage::selectAll},
                        {"Deselect all", &DictionariesPage::deselectAll},
                        {"Expand all", &DictionariesPage::expandAll},
                        {"Collapse all", &DictionariesPage::collapseAll}};
    // The actions hang on the tree and appear as its context menu only while selectItemsClick sets
    // the ActionsContextMenu policy.
    for (const auto& c : treeCommands) {
        auto* action = new QAction(c.caption, dictionaryTree);
        connect(action, &QAction::triggered, this, c.command);
        dictionaryTree->addAction(action);
    }

    // Rule entries ("#...") and categories get their own pictures.
    dictionaryTree->OnGetBitmap = [this](TOutlineNodePlus& node, TOutlineBitmap kind, QPixmap& bitmap) {
        // Only leaf, open and closed pictures are replaced. A childless node whose text starts
        // with '#' gets the hash picture; every other non-entry node (a category) gets the
        // open-folder picture, whether expanded or not.
        if (kind != TOutlineBitmap::obLeaf && kind != TOutlineBitmap::obOpen && kind != TOutlineBitmap::obClosed)
            return;
        if (!node.HasItems() && node.Text().starts_with('#')) bitmap = ruleBitmap_;
        else if (!node.IsEntry()) bitmap = dictionaryTree->Picture(TOutlineBitmap::obOpen);
    };

    // The path fields are watched to catch entering and leaving an edit, the trees for F2, and the
    // tree's viewport for drag and drop.
    for (QObject* o : std::initializer_list<QObject*>{dictionaryPathEdit, exclusionPathEdit, dictionaryTree,
                                                      exclusionTree, dictionaryTree->viewport()})
        o->installEventFilter(this);
}

DictionariesPage::~DictionariesPage()
{
    if (dictionaryEditor() == this) setDictionaryEditor(nullptr);
    // Without a page nothing was built, so there is nothing more to undo.
    if (!page_) return;
    // The tree outlives the page in its window: it no longer calls back.
    dictionaryTree->OnChecked = nullptr;
    dictionaryTree->OnGetBitmap = nullptr;
    // A page taken into a window is deleted by its parent; only one never placed is deleted here.
    if (!page_->parent()) delete page_; // never taken into a window
}

// ---------------------------------------------------------------- helpers

engine::Options& DictionariesPage::options()
{
    // Collects the controls into the settings first, so the engine call that follows sees the
    // current choices; callers pair it with pushOptions afterwards.
    session_.settings().collect();
    return session_.settings().options();
}

void DictionariesPage::pushOptions() { emit optionsSnapshotChanged(); }

engine::Dictionaries* DictionariesPage::dictionaries() const { return session_.dictionaries(); }

bool DictionariesPage::foldToUpper() const { return host_.foldsToUpper(); }

// Weight, the Allow overlaps check, and the host's upper-case folding, used when entries are
// added.
EntryPolicy DictionariesPage::policy(double weight) const { return {weight, overlapCheck->isChecked(), foldToUpper()}; }

// Refuses without an open dictionary file. After saving, the level range is refreshed whether or
// not the save worked, since the tree's depth may have changed.
bool DictionariesPage::saveTree()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) {
        platform::prompter().error("No categorization dictionary is open: the change cannot be saved.");
        return false;
    }
    const bool saved = d->SaveDictionaryAs(d->dictionaryFile());
    levelSpin->setMaximum(model_.levelRange());
    return saved;
}

bool DictionariesPage::saveExclusionList()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->exclusionFile().empty()) {
        platform::prompter().error("No exclusion list is open: the change cannot be saved.");
        return false;
    }
    return writeReported(d->exclusionFile(), exclusionTree->SaveToBytes());
}

// Only an existing file without an undo copy is copied, so the copy keeps the file as it was
// before the first change, and later edits never overwrite it. The whole file is read in binary.
// The copy is written only when reading stopped at end of file with no other error.
void DictionariesPage::keepUndoCopy(const fs::path& file)
{
    if (!fileExists(file) || fileExists(engine::undoCopyPath(file))) return;
    const fs::path own = platform::folders::resolveNoCase(file);
    std::ifstream in(own, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.good() || in.eof()) writeReported(engine::undoCopyPath(own), bytes);
}

// The exclusion field's trimmed path, since the model's callback covers only the dictionary file.
void DictionariesPage::keepExclusionUndoCopy() { keepUndoCopy(exclusionPathEdit->text().trimmed().toStdString()); }

// The dialog starts at the field's path, resolved regardless of case; with an empty field, at the
// data file's folder; with no data file either, at an empty path.
std::string DictionariesPage::startFor(const QString& path) const
{
    const fs::path p = path.trimmed().toStdString();
    if (!p.empty()) return platform::folders::resolveNoCase(p).string();
    return session_.dataFile().empty() ? std::string() : session_.dataFile().parent_path().string();
}

// Collects the parents up to, but not including, the top node (the one without a parent), then
// expands them from the outermost inward. Example: an item under P2 under P1 under the top node
// expands P1, then P2, then selects the item.
void DictionariesPage::selectItem(int index)
{
    OutlineControl& tree = *dictionaryTree;
    std::vector<TOutlineNodePlus*> ancestors;
    for (TOutlineNodePlus* a = tree.Items(index).Parent(); a && a->Parent(); a = a->Parent()) ancestors.push_back(a);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) (*it)->Expand();
    tree.SetSelectedItem(index);
}

void DictionariesPage::refreshView()
{
    if (showExclusionRadio->isChecked()) showExclusionList();
    else showDictionary();
}

AddWordsDialog& DictionariesPage::changeToDlg() { return formOrOwn(host_.forms(), ownAddWords_, host_.hostWindow()); }

DictionaryInfoDialog& DictionariesPage::dictInfo() { return formOrOwn(host_.forms(), ownInfo_, host_.hostWindow()); }

CategoryEditDialog& DictionariesPage::editCatDlg()
{
    return formOrOwn(host_.forms(), ownCategoryEdit_, host_.hostWindow());
}

// ---------------------------------------------------------------- the view

void DictionariesPage::showDictionary() { showList(false); }

void DictionariesPage::showExclusionList() { showList(true); }

void DictionariesPage::showList(bool exclusion)
{
    // Sets the radio too, for calls from code rather than clicks.
    controls::setChecked(exclusion ? showExclusionRadio : showDictionaryRadio, true);
    // The list shown first, so that the focus of the hidden one may pass to it.
    QWidget* shown = exclusion ? static_cast<QWidget*>(exclusionTree) : dictionaryTree;
    QWidget* hidden = exclusion ? static_cast<QWidget*>(dictionaryTree) : exclusionTree;
    shown->show();
    hidden->hide();
    // The commands of the dictionary alone.
    for (QWidget* w :
         std::initializer_list<QWidget*>{suggestButton, sortButton, dragDropCheck, selectItemsCheck, overlapCheck})
        w->setVisible(!exclusion);
    LockComponents(); // the commands, by the items shown and the locks
}

// Each lock disables its own controls, and locksChanged passes the locks on.
void DictionariesPage::LockComponents()
{
    const DictionaryLocks& l = info_.locks;
    const struct {
        bool locked;
        std::initializer_list<QWidget*> controls;
    } rules[] = {
        {l.Stemming, {stemmingRulesCombo, adjustStemmingButton}},
        {l.ExclusionList, {exclusionCheck, exclusionPathEdit, openExclusionButton}},
        {l.IncludeLevel, {levelSpin}},
        {l.CatOnly, {categoriesOnlyCheck}},
        {l.Overlap, {overlapCheck}},
    };
    for (const auto& rule : rules)
        for (QWidget* w : rule.controls) w->setEnabled(!rule.locked);
    emit locksChanged(l);
    // Without rule files there is nothing to stem with, lock or no lock.
    stemmingCheck->setEnabled(!l.Stemming && stemmingRulesCombo->count() > 0);

    // Adding depends on the lock of the list shown. Edit, Remove and Suggest also need at least
    // one item in that list. Sort needs more than one item in the dictionary tree. Under a lock,
    // drag and drop is unticked as well as disabled, so dragEvent never starts a drag.
    const bool inclusion = !showExclusionRadio->isChecked();
    const bool add = !(inclusion ? l.Inclusion : l.Exclusion);
    const int items = inclusion ? dictionaryTree->ItemCount() : exclusionTree->ItemCount();
    addButton->setEnabled(add);
    for (QWidget* w : std::initializer_list<QWidget*>{removeButton, editButton, suggestButton})
        w->setEnabled(add && items >= 1);
    sortButton->setEnabled(add && dictionaryTree->ItemCount() > 1);
    if (!add) dragDropCheck->setChecked(false);
    dragDropCheck->setEnabled(add);
}

// ---------------------------------------------------------------- choosing files

void DictionariesPage::openDictionaryClick()
{
    // The chosen path becomes the entered one, so leaving the field afterwards sees no change and
    // does not load the file again.
    const auto name = platform::prompter().openFile("Open", startFor(dictionaryPathEdit->text()),
                                                    "Categorization list (*.CAT *.cat *.SUB *.sub)");
    if (!name) return;
    controls::setText(dictionaryPathEdit, QString::fromStdString(*name));
    enteredDictionaryPath_ = dictionaryPathEdit->text();
    LoadDictionary(true);
    LoadDictInfo();
    session_.markResultsStale();
}

void DictionariesPage::openExclusionClick()
{
    const auto name =
        platform::prompter().openFile("Open", startFor(exclusionPathEdit->text()), "Exclusion list (*.EXC *.exc)");
    if (!name) return;
    controls::setText(exclusionPathEdit, QString::fromStdString(*name));
    enteredExclusionPath_ = exclusionPathEdit->text();
    // A name that does not exist is kept in the field without loading; the view is refreshed
    // either way.
    if (fileExists(*name)) LoadExclusionList();
    refreshView();
    session_.markResultsStale();
}

// The path to come back to is the one shown before the user's edit began:
// taken while the field is unmodified (the line edit marks it modified at
// the first change the user makes, and unmarks it when a path is set).
void DictionariesPage::dictionaryPathEntered()
{
    if (!dictionaryPathEdit->isModified()) enteredDictionaryPath_ = dictionaryPathEdit->text();
}

void DictionariesPage::exclusionPathEntered()
{
    if (!exclusionPathEdit->isModified()) enteredExclusionPath_ = exclusionPathEdit->text();
}

// Unchanged text only clears the modified mark. An empty field is accepted as no dictionary. A
// name without an extension gets ".CAT" (example: "words" becomes "words.CAT"). Any other
// extension than .CAT or .SUB is refused, and the focus returns to the field; the entered path is
// not updated, so the next leave checks again.
void DictionariesPage::dictionaryPathLeft()
{
    QLineEdit* edit = dictionaryPathEdit;
    if (edit->text() == enteredDictionaryPath_) {
        edit->setModified(false);
        return;
    }
    fs::path file = edit->text().trimmed().toStdString();
    if (!file.empty()) {
        if (!file.has_extension()) file += ".CAT";
        controls::setText(edit, qs(file));
        edit->setModified(true); // still the user's edit until it is taken
        const std::string ext = upperExtension(file);
        if (ext != ".CAT" && ext != ".SUB") {
            platform::prompter().error("Invalid Extension - (.CAT)");
            edit->setFocus();
            return;
        }
        // An existing file is loaded with an undo copy. A missing .SUB is an error. A missing .CAT
        // is created only after confirmation; when it is declined or fails, the field goes back to
        // the entered path.
        if (fileExists(file)) {
            LoadDictionary(true);
        } else if (ext == ".SUB") { // a substitution file is converted, never made
            platform::prompter().error("File " + file.string() + " not found");
            edit->setFocus();
            return;
        } else if (!platform::prompter().confirm("Do you want to create a new categorization dictionary?") ||
                   !createDictionary(file)) {
            controls::setText(edit, enteredDictionaryPath_);
            edit->setFocus();
            return;
        }
    }
    // The path is taken: it becomes the entered one, its information file is read, and the results
    // go stale.
    enteredDictionaryPath_ = edit->text();
    edit->setModified(false);
    LoadDictInfo();
    session_.markResultsStale();
}

// Same steps as the dictionary path, with ".EXC" as the only extension. When creating is declined
// or fails, the typed path stays in the field and the focus goes back to it.
void DictionariesPage::exclusionPathLeft()
{
    QLineEdit* edit = exclusionPathEdit;
    if (edit->text() == enteredExclusionPath_) {
        edit->setModified(false);
        return;
    }
    fs::path file = edit->text().trimmed().toStdString();
    if (!file.empty()) {
        if (!file.has_extension()) file += ".EXC";
        controls::setText(edit, qs(file));
        edit->setModified(true);
        if (upperExtension(file) != ".EXC") {
            platform::prompter().error("Invalid Extension - (.EXC)");
            edit->setFocus();
            return;
        }
        if (fileExists(file)) {
            LoadExclusionList();
            refreshView();
        } else if (!platform::prompter().confirm("Do you want to create a new exclusion list?") ||
                   !createExclusionList(file)) {
            edit->setFocus();
            return;
        }
    }
    enteredExclusionPath_ = edit->text();
    edit->setModified(false);
    session_.markResultsStale();
    // Emitted only once a changed path has been taken.
    emit enteredAgain();
}

void DictionariesPage::newDictionaryClick()
{
    const auto name = platform::prompter().saveFile(
        "New categorization dictionary", startFor(dictionaryPathEdit->text()), "Categorization dictionary (*.cat)");
    if (!name) return;
    fs::path file = *name;
    // Any extension other than .CAT (in any case) is replaced: "list.txt" and "list" both become
    // "list.cat".
    if (upperExtension(file) != ".CAT") file.replace_extension(".cat");
    const QString before = dictionaryPathEdit->text();
    controls::setText(dictionaryPathEdit, qs(file));
    // The field shows the new path while it is created, and goes back to the previous path if
    // creating fails.
    if (!createDictionary(file)) controls::setText(dictionaryPathEdit, before);
    enteredDictionaryPath_ = dictionaryPathEdit->text();
    session_.markResultsStale();
}

void DictionariesPage::newExclusionClick()
{
    const auto name = platform::prompter().saveFile("New exclusion list", startFor(exclusionPathEdit->text()),
                                                    "Exclusion list (*.exc)");
    if (!name) return;
    fs::path file = *name;
    if (upperExtension(file) != ".EXC") file.replace_extension(".exc");
    const QString before = exclusionPathEdit->text();
    controls::setText(exclusionPathEdit, qs(file));
    if (!createExclusionList(file)) controls::setText(exclusionPathEdit, before);
    enteredExclusionPath_ = exclusionPathEdit->text();
    session_.markResultsStale();
}

// Keeping is offered only when the tree has items. Keeping saves the current dictionary under the
// new name; otherwise an empty file is written. A failed write returns before anything is loaded.
bool DictionariesPage::createDictionary(const fs::path& file)
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return false;
    // The new file is written first: when that fails the tree still matches its own file.
    const bool keep =
        dictionaryTree->ItemCount() > 0 && platform::prompter().confirm("Do you want to keep the current keywords?");
    if (!(keep ? d->SaveDictionaryAs(file) : writeReported(file, {}))) return false;
    LoadDictionary(true); // the new file with its undo copy
    if (keep) {           // the descriptions go with the keywords
        // The descriptions follow the kept keywords: the information file's name moves to the new
        // file's, then it is saved.
        info_.setNfoFileName(DictionaryInfo::nfoFileFor(file));
        SaveDictInfo();
    } else {
        LoadDictInfo();
    }
    return true;
}

// Keeping is offered only when the counter holds excluded words; then the current list is saved
// under the new name, otherwise an empty file is written.
bool DictionariesPage::createExclusionList(const fs::path& file)
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return false;
    const bool keep = session_.counter()->ExclusionWords.Count() > 0 &&
                      platform::prompter().confirm("Do you want to keep the current excluded words?");
    if (!(keep ? d->SaveExclusionListAs(file) : writeReported(file, {}))) return false;
    LoadExclusionList(); // the new file with its undo copy
    refreshView();
    return true;
}

// ---------------------------------------------------------------- undo

void DictionariesPage::undoExclusionChanges()
{
    // Checks the undo copy of the path in the field, not of the file the engine has open.
    const fs::path file = exclusionPathEdit->text().trimmed().toStdString();
    if (!fileExists(engine::undoCopyPath(file))) {
        // The copy is written at the first edit: without one, an unchanged file has nothing to undo.
        engine::Dictionaries* d = dictionaries();
        if (d && d->exclusionListAsLoaded())
            platform::prompter().information(
                "Nothing to undo: the exclusion list has not been changed since it was opened.");
        else platform::prompter().error("Backup file not found!");
        return;
    }
    if (!platform::prompter().confirm("Are you sure you want to cancel all changes to the exclusion list?")) return;
    // Controls are collected before the engine restores the list, and the snapshot is announced
    // afterwards.
    options();
    if (engine::Dictionaries* d = dictionaries()) d->UndoExclusionChanges();
    pushOptions();
    refreshView();
    session_.markResultsStale();
}

void DictionariesPage::undoDictionaryChanges()
{
    const fs::path file = dictionaryPathEdit->text().trimmed().toStdString();
    if (!fileExists(engine::undoCopyPath(file))) {
        // The copy is written at the first edit: without one, an unchanged file has nothing to undo.
        engine::Dictionaries* d = dictionaries();
        if (d && d->dictionaryAsLoaded())
            platform::prompter().information(
                "Nothing to undo: the categorization dictionary has not been changed since it was opened.");
        else platform::prompter().error("Backup file not found!");
        return;
    }
    if (!platform::prompter().confirm("Are you sure you want to cancel all changes to the categorization dictionary?"))
        return;
    options();
    if (engine::Dictionaries* d = dictionaries()) d->UndoDictionaryChanges();
    pushOptions();
    // The restored dictionary may have a different depth, so the level range is refreshed.
    levelSpin->setMaximum(model_.levelRange());
    refreshView();
    session_.markResultsStale();
}

// ---------------------------------------------------------------- suggestions

bool DictionariesPage::builderPresent() const
{
    // The builder works from its word file; without either there is nothing to start.
    // The language folder is "Proof" as shipped; a copy may have it in another case.
    const fs::path folder = session_.settings().programFolder();
    // All three must be present: the language folder, the builder's word file inside it, and the
    // builder in the program folder, each found regardless of case.
    const auto proof = platform::folders::findNoCase(folder, "Proof");
    return proof && fileExists(platform::folders::resolveNoCase(*proof / kBuilderWords)) &&
           platform::folders::findNoCase(folder, kBuilder);
}

void DictionariesPage::suggestClick()
{
    // Checked each time the menu opens, so a builder installed later shows up without a restart;
    // the menu opens at the button's top right corner.
    advancedAction_->setVisible(builderPresent());
    QPushButton* button = suggestButton;
    suggestMenu_->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void DictionariesPage::suggestBasic()
{
    auto* suggestions = host_.forms() ? host_.forms()->formOf<SuggestDialog>() : nullptr;
    // While any long run is going on, nothing starts; a visible suggestion dialog is only brought
    // to the front.
    if (session_.busy()) {
        // Its own run (or another) is going on: the dialog shows what it has.
        if (suggestions && suggestions->isVisible()) {
            suggestions->raise();
            suggestions->activateWindow();
        }
        return;
    }
    // The tree is saved before suggesting; a failed save stops here.
    if (!saveTree()) return;
    if (!suggestions) {
        // No long-lived dialog (a window started without the program's forms).
        suggestions = new SuggestDialog(host_.hostWindow());
        emit suggestDialogMade(suggestions);
    }
    // runSuggestions is a callback member and may be unset; then the dialog is only made.
    if (suggestions->runSuggestions) suggestions->runSuggestions();
}

// Checks the dictionary and the builder before saving, so a missing builder leaves the file
// untouched.
void DictionariesPage::suggestAdvanced()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) {
        platform::prompter().error("No categorization dictionary is open.");
        return;
    }
    const fs::path folder = session_.settings().programFolder();
    const auto builder = platform::folders::findNoCase(folder, kBuilder);
    if (!builder) {
        platform::prompter().error(std::string("The dictionary builder ") + kBuilder + " was not found in " +
                                   folder.string() + ".");
        return;
    }
    if (!saveTree()) return;
    // The builder gets the dictionary file as its only argument, and the page waits for it. A true
    // result reloads the file without making a backup copy, and the counted results go stale.
    if (engine::RunAndWait(builder->string(), {d->dictionaryFile().string()})) {
        LoadDictionary(false);
        session_.markResultsStale();
    }
}

// ---------------------------------------------------------------- selection and size

void DictionariesPage::setCheckAll(bool checked)
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) return;
    try {
        const DefaultCheck check(checked);
        dictionaryTree->LoadFromFile(d->dictionaryFile());
    } catch (const std::exception& e) {
        platform::prompter().error("Unable to load " + d->dictionaryFile().string() + ": " + e.what());
    }
    session_.markResultsStale();
}

void DictionariesPage::selectAll() { setCheckAll(true); }

void DictionariesPage::deselectAll() { setCheckAll(false); }

void DictionariesPage::expandAll()
{
    // Batching the expansion between BeginUpdate and EndUpdate redraws the tree once, not at each
    // node.
    dictionaryTree->BeginUpdate();
    dictionaryTree->FullExpand();
    dictionaryTree->EndUpdate();
}

void DictionariesPage::collapseAll()
{
    dictionaryTree->BeginUpdate();
    dictionaryTree->FullCollapse();
    dictionaryTree->EndUpdate();
}

void DictionariesPage::toggleViewerSize()
{
    // Enlarging hides the Dictionaries box so the viewer takes its room; the two buttons swap, and
    // viewerEnlarged tells the window.
    maximized_ = !maximized_;
    dictionariesBox->setVisible(!maximized_);
    reduceButton->setVisible(maximized_);
    enlargeButton->setVisible(!maximized_);
    emit viewerEnlarged(maximized_);
}

// ---------------------------------------------------------------- definitions and information

void DictionariesPage::selectionClick()
{
    // SelectedItem 0 means no selection; Edit also needs adding to be allowed.
    editButton->setEnabled(addButton->isEnabled() && dictionaryTree->SelectedItem() != 0);
    DefinitionsWindow* window = host_.forms() ? host_.forms()->formOf<DefinitionsWindow>() : nullptr;
    if (!window) return;
    // Unticking View definition hides the window. Ticking it shows definitions from the next
    // selection on.
    if (!viewDefinitionCheck->isChecked()) {
        window->hide();
        return;
    }
    if (dictionaryTree->SelectedItem() == 0) return;
    const TOutlineNodePlus& node = dictionaryTree->SelectedNode();
    const std::string& text = node.Text();
    // A category shows its description, looked up by its path. A word shows its text up to the
    // first space (example: "abandon* 2" gives "abandon*"). Text without a space is used whole,
    // since substr up to npos takes it all.
    if (DictionaryModel::isCategory(node))
        ShowCategoryDefinition(*window, text, info_.GetCategoryDescription(DictionaryModel::pathOf(node)));
    else ShowWordDefinition(*window, text.substr(0, text.find(' ')));
}

void DictionariesPage::describeClick()
{
    ShowDefinition();
    LockComponents();
}

void DictionariesPage::ShowDefinition()
{
    // The dialog is filled from info_, run modally, and its contents taken back into info_; the
    // information file is then saved.
    DictionaryInfoDialog& dialog = dictInfo();
    dialog.showInfo(info_);
    dialog.FormActivate();
    platform::prompter().runModal(dialog);
    dialog.takeInfo(info_);
    SaveDictInfo();
}

void DictionariesPage::LoadDictInfo()
{
    engine::Options& o = options();
    // The exclusion path before the information file is read, to see whether the file set another
    // list.
    const std::string exclusion = o.ExclusionL;
    // The dictionary path is trimmed and resolved regardless of case; an empty ChangeL gives an
    // empty path.
    const fs::path dictionary =
        o.ChangeL.empty() ? fs::path() : platform::folders::resolveNoCase(fs::path(engine::TrimBlanks(o.ChangeL)));
    info_.LoadDictInfo(dictionary, o);
    pushOptions();
    // The information dialog, when there is one, shows what was read.
    if (DictionaryInfoDialog* dialog = host_.forms() ? host_.forms()->formOf<DictionaryInfoDialog>() : ownInfo_.data())
        dialog->showInfo(info_);
    if (o.ExclusionL != exclusion && dictionaries()) LoadExclusionList(); // a locked list of its own
    LockComponents();
    // The description is shown on loading only when the information file asks for it and has some
    // text.
    if (info_.ShowDescription && !info_.Description.empty())
        platform::prompter().information(platform::text::joinLinesCrLf(info_.Description), "Information");
}

bool DictionariesPage::SaveDictInfo() { return info_.SaveDictInfo(options()); }

// ---------------------------------------------------------------- events

void DictionariesPage::dropItem(int source, int target, bool altHeld)
{
    try {
        // Move returns the new index of the moved item, 0 when nothing moved; only a real move is
        // selected and shown.
        if (const int moved = model_.Move(source, target, altHeld)) selectItem(moved);
    } catch (const std::exception&) {
        // A drop that fails changes nothing.
    }
}

// Handles only presses, moves and releases of the mouse on the tree's viewport.
bool DictionariesPage::dragEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        dragging_ = false;
        dragSource_ = 0;
        // A drag is armed only with the left button and with drag and drop ticked and enabled. A
        // press outside the items gives a negative index, which is clamped to 0 (no source). The
        // press still reaches the tree, so it selects as usual.
        if (mouse->button() == Qt::LeftButton && dragDropCheck->isChecked() && dragDropCheck->isEnabled()) {
            dragSource_ = std::max(0, dictionaryTree->GetItemAt(at.x(), at.y()));
            dragStart_ = at;
        }
        return false;
    case QEvent::MouseMove:
        // The drag starts only after the pointer has moved the platform's drag distance (Manhattan
        // length) from the press. Moves during a drag are kept from the tree, so it does not
        // change its selection.
        if (dragSource_ > 0 && !dragging_ && (mouse->buttons() & Qt::LeftButton) &&
            (at - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            dictionaryTree->viewport()->setCursor(Qt::DragMoveCursor);
        }
        return dragging_;
    case QEvent::MouseButtonRelease: {
        if (!dragging_) {
            dragSource_ = 0;
            return false;
        }
        dictionaryTree->viewport()->unsetCursor();
        dragging_ = false;
        const int source = std::exchange(dragSource_, 0);
        const int target = dictionaryTree->GetItemAt(at.x(), at.y());
        // A drop on no item or on the source itself moves nothing; Alt held at the release is
        // passed to the model.
        if (target > 0 && target != source) dropItem(source, target, (mouse->modifiers() & Qt::AltModifier) != 0);
        return true;
    }
    default: return false;
    }
}

bool DictionariesPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Every viewport event goes to the drag handling; none of the branches below apply to it.
    if (watched == dictionaryTree->viewport()) return dragEvent(event);
    if ((watched == dictionaryTree || watched == exclusionTree) && type == QEvent::KeyPress) {
        // F2 edits the selected item, the same as the Edit button, and only while Edit is enabled.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && editButton->isEnabled()) {
            editClick();
            return true;
        }
        return false;
    }
    if (watched == dictionaryPathEdit || watched == exclusionPathEdit) {
        // Whatever may begin an edit (the field may hold the focus since the
        // window was activated, a focus-in that is not taken as entering it).
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::MouseButtonPress:
            // Records the path only while the field is unmodified, so the path from before the
            // edit is kept; the event still reaches the field.
            if (watched == dictionaryPathEdit) dictionaryPathEntered();
            else exclusionPathEntered();
            return false;
        default: break;
        }
    }
    if ((watched == dictionaryPathEdit || watched == exclusionPathEdit) &&
        (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moved by activating the window or by a popup is not entering or leaving the field,
        // so the entered path is left as it is.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        const bool dictionary = watched == dictionaryPathEdit;
        if (type == QEvent::FocusIn) {
            if (dictionary) dictionaryPathEntered();
            else exclusionPathEntered();
        } else { // after the focus has moved, so that the field can take it back
            // The handler runs after the focus has moved, so its setFocus can bring the focus back
            // on an invalid path.
            QTimer::singleShot(
                0, this, dictionary ? &DictionariesPage::dictionaryPathLeft : &DictionariesPage::exclusionPathLeft);
        }
    }
    return false;
}

// ---------------------------------------------------------------- loading

namespace {

// The options snapshot taken from the controls while a scope runs, and given
// back to them at its end (whatever happens).
struct OptionsScope {
    // Takes the options snapshot from the controls, and emits optionsSnapshotChanged at the end of
    // the scope, even when the load throws.
    session::Session& session;
    DictionariesPage& page;
    engine::Options& options()
    {
        session.settings().collect();
        return session.settings().options();
    }
    ~OptionsScope() { emit page.optionsSnapshotChanged(); }
};

} // namespace

void DictionariesPage::LoadDictionary(bool makeBackup)
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return;
    // The wait cursor is set only after a missing Dictionaries object has returned.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int levels = 0;
    {
        OptionsScope scope{session_, *this};
        scope.options();
        levels = d->LoadDictionary(makeBackup);
    }
    // A dictionary reporting 0 levels still leaves a maximum of 1.
    levelSpin->setMaximum(std::max(1, levels));
    showDictionary();
    QApplication::restoreOverrideCursor();
}

void DictionariesPage::LoadExclusionList()
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return;
    OptionsScope scope{session_, *this};
    scope.options();
    // Always loaded with an undo copy; callers refresh the view themselves.
    d->LoadExclusionList(true);
}

void DictionariesPage::fillStemmingList()
{
    stemmingRulesCombo->clear();
    for (const std::string& name : engine::stemmingChoices(session_.settings().programFolder()))
        addName(*stemmingRulesCombo, QString::fromStdString(name));
    // Without rule files, stemming is unticked and disabled, and LockComponents keeps it disabled;
    // otherwise the first rule set is chosen.
    if (stemmingRulesCombo->count() == 0) {
        stemmingCheck->setChecked(false);
        stemmingCheck->setEnabled(false);
    } else {
        stemmingRulesCombo->setCurrentIndex(0);
    }
}

void DictionariesPage::offerDefaultExclusionList()
{
    // Offered only for a blank field: the program's Dict folder's default list, found regardless
    // of case.
    if (!exclusionPathEdit->text().trimmed().isEmpty()) return;
    const fs::path dict = session_.settings().programFolder() / "Dict";
    if (const auto defaultList = platform::folders::findNoCase(dict, "Default.exc"))
        exclusionPathEdit->setText(QString::fromStdString(defaultList->string()));
}

// ---------------------------------------------------------------- options

void DictionariesPage::toOptions(engine::Options& o) const
{
    using namespace controls;
    o.ChangeL = text(dictionaryPathEdit);
    o.SubstitutionActive = categorizationCheck->isChecked();
    o.IncludeLevel = levelSpin->value();
    o.StemmingActive = stemmingCheck->isChecked();
    o.StemmingList = choiceOf(stemmingRulesCombo);
    o.ExclusionL = text(exclusionPathEdit);
    o.ExclusionActive = exclusionCheck->isChecked();
    o.Collapse = fullPathCheck->isChecked();
    o.CatOnly = categoriesOnlyCheck->isChecked();
    o.CanSelect = selectItemsCheck->isChecked();
    o.Overlap = overlapCheck->isChecked();
}

void DictionariesPage::fromOptions(const engine::Options& o)
{
    using namespace controls;
    setText(dictionaryPathEdit, o.ChangeL);
    setChecked(categorizationCheck, o.SubstitutionActive);
    // The stored level may be deeper than the range of the dictionary shown
    // so far: loading the dictionary brings it within that one's depth.
    levelSpin->setMaximum(std::max(levelSpin->maximum(), std::min(o.IncludeLevel, engine::MaxDictionaryLevels)));
    // A stored level below 1 shows as 1.
    setValue(levelSpin, std::max(o.IncludeLevel, 1));
    // Stemming stays unticked while its check is disabled (no rule files), whatever the options
    // say.
    setChecked(stemmingCheck, o.StemmingActive && stemmingCheck->isEnabled());
    setIndex(stemmingRulesCombo, o.StemmingList.index);
    setText(exclusionPathEdit, o.ExclusionL);
    setChecked(exclusionCheck, o.ExclusionActive);
    setChecked(fullPathCheck, o.Collapse);
    setChecked(categoriesOnlyCheck, o.CatOnly);
    setChecked(selectItemsCheck, o.CanSelect);
    dictionaryTree->SetShowCheckBox(o.CanSelect);
    setChecked(overlapCheck, o.Overlap);
}

void DictionariesPage::showLevelControls()
{
    // Only the two fields the dependent controls depend on are filled; the engine decides which of
    // the level controls are shown.
    engine::Options o;
    o.SubstitutionActive = categorizationCheck->isChecked();
    o.IncludeLevel = levelSpin->value();
    const engine::DependentControls d = engine::dependentControls(o);
    levelLabel->setVisible(d.includeLevelVisible);
    levelSpin->setVisible(d.includeLevelVisible);
    fullPathCheck->setVisible(d.collapseVisible);
    categoriesOnlyCheck->setVisible(d.collapseVisible);
}

std::string DictionariesPage::dictionaryPath() const { return dictionaryPathEdit->text().trimmed().toStdString(); }

std::string DictionariesPage::exclusionPath() const { return exclusionPathEdit->text().trimmed().toStdString(); }

bool DictionariesPage::categorizationActive() const { return categorizationCheck->isChecked(); }

bool DictionariesPage::exclusionActive() const { return exclusionCheck->isChecked(); }

bool DictionariesPage::viewDefinitions() const { return viewDefinitionCheck->isChecked(); }

void DictionariesPage::setViewDefinitions(bool on) { viewDefinitionCheck->setChecked(on); }

void DictionariesPage::updateLevelRange() { levelSpin->setMaximum(model_.levelRange()); }

void DictionariesPage::showSelectBoxes() { dictionaryTree->SetShowCheckBox(selectItemsCheck->isChecked()); }

void DictionariesPage::checkExclusionFile()
{
    QPalette palette = exclusionPathEdit->palette();
    // An empty or missing path unticks exclusion and turns the text red; an existing file turns it
    // black.
    if (fileExists(exclusionPath())) {
        palette.setColor(QPalette::Text, Qt::black);
    } else {
        controls::setChecked(exclusionCheck, false);
        palette.setColor(QPalette::Text, Qt::red);
    }
    exclusionPathEdit->setPalette(palette);
}

void DictionariesPage::repaintShownList()
{
    (showExclusionRadio->isChecked() ? static_cast<QWidget*>(exclusionTree) : dictionaryTree)->update();
}

void DictionariesPage::reduceViewer()
{
    // Only an enlarged viewer is toggled, so the call never enlarges it.
    if (maximized_) toggleViewerSize();
}

// ---------------------------------------------------------------- the page's options

void DictionariesPage::selectItemsClick()
{
    dictionaryTree->SetShowCheckBox(selectItemsCheck->isChecked());
    // The tree's context menu (its Select/Deselect/Expand/Collapse actions) is offered only while
    // the check boxes are shown.
    dictionaryTree->setContextMenuPolicy(selectItemsCheck->isChecked() ? Qt::ActionsContextMenu : Qt::NoContextMenu);
    session_.markResultsStale();
}

void DictionariesPage::categorizationClick()
{
    // Categorization cannot stay ticked without an existing dictionary file. The results go stale
    // and the signal is emitted either way.
    if (!fileExists(dictionaryPath())) controls::setChecked(categorizationCheck, false);
    session_.markResultsStale();
    emit categorizationChanged();
}

void DictionariesPage::levelChange()
{
    // The level changes which categories are counted, so the results go stale and the window is
    // told.
    session_.markResultsStale();
    emit categorizationChanged();
}

void DictionariesPage::adjustStemmingClick()
{
    // Opened on the chosen rule set; the modal run's result is not read here.
    LemmaBenchDialog dialog(session_.settings().programFolder(), currentName(*stemmingRulesCombo).toStdString(),
                            host_.hostWindow(), session_.runControl());
    platform::prompter().runModal(dialog);
}

} // namespace app
