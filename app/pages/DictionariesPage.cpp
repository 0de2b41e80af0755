#include "app/pages/DictionariesPage.h"
#include "app/common/DialogResult.h"

#include "app/dictionary/SuggestDialog.h"
#include "app/dictionary/WordDialogs.h"

#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/CategoryEditDialog.h"
#include "app/dictionary/DictionaryInfoDialog.h"
#include "app/mainwindow/MainWindow.h"
#include "app/pages/OptionsPage.h"
#include "engine/Dictionary.h"
#include "engine/TextUtils.h"
#include "engine/Tokenizer.h"
#include "widgets/CheckOutlineControl.h"
#include "widgets/OutlineControl.h"
#include "platform/Folders.h"
#include "platform/Prompter.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <memory>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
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

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace app {
namespace {

constexpr const char* kBuilder = "Glossmith"; // the external dictionary builder, in the program folder
constexpr const char* kBuilderWords = "wweb16.wwd"; // its word file, in the program folder's "proof"

bool fileExists(const fs::path& file)
{
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(platform::folders::resolveNoCase(file), ec);
}

bool writeReported(const fs::path& file, std::string_view bytes)
{
    const platform::files::WriteResult r = platform::files::writeFileAtomic(file, bytes);
    if (!r.ok) platform::prompter().error("Unable to save " + file.string() + ": " + r.error);
    return r.ok;
}

std::string upperExtension(const fs::path& file)
{
    return engine::upperCase(file.extension().string());
}

void setTextQuietly(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker block(edit);
    edit->setText(text);
}

QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

// The picture of rule entries ("#..."): a small hash sign.
QPixmap drawRuleBitmap()
{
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
    explicit DefaultCheck(bool value) { foundation::DefaultChecked = value; }
    ~DefaultCheck() { foundation::DefaultChecked = true; }
};

} // namespace

DictionariesPage::DictionariesPage(MainWindow& form)
    : form_(form), model_(*form.ListBox, info_, form.runControl(),
                          {[this] { return saveTree(); }, [this] { return SaveDictInfo(); },
                           [this] {
                               if (engine::Dictionaries* d = dictionaries()) keepUndoCopy(d->dictionaryFile());
                           }}),
      ruleBitmap_(drawRuleBitmap())
{
    setDictionaryEditor(this);
    MainWindow& f = form_;
    connect(f.ShowInclusion, &QRadioButton::clicked, this, &DictionariesPage::ShowInclusionClick);
    connect(f.ShowExclusion, &QRadioButton::clicked, this, &DictionariesPage::ShowExclusionClick);
    connect(f.OpenInclusionL, &QToolButton::clicked, this, &DictionariesPage::OpenInclusionLClick);
    connect(f.OpenExclusionL, &QToolButton::clicked, this, &DictionariesPage::OpenExclusionLClick);
    connect(f.NewInclusion, &QToolButton::clicked, this, &DictionariesPage::NewInclusionClick);
    connect(f.NewExlcusion, &QToolButton::clicked, this, &DictionariesPage::NewExlcusionClick);
    connect(f.SpeedButton1, &QToolButton::clicked, this, &DictionariesPage::SpeedButton1Click);
    connect(f.SpeedButton2, &QToolButton::clicked, this, &DictionariesPage::SpeedButton2Click);
    connect(f.AddBtn, &QPushButton::clicked, this, &DictionariesPage::AddBtnClick);
    connect(f.EditButton, &QPushButton::clicked, this, &DictionariesPage::EditButtonClick);
    connect(f.RemoveBtn, &QPushButton::clicked, this, &DictionariesPage::RemoveBtnClick);
    connect(f.SortBtn, &QPushButton::clicked, this, &DictionariesPage::SortBtnClick);
    connect(f.SuggestBtn, &QPushButton::clicked, this, &DictionariesPage::SuggestBtnClick);
    connect(f.MaxButton, &QToolButton::clicked, this, &DictionariesPage::MaxButtonClick);
    connect(f.MinButton, &QToolButton::clicked, this, &DictionariesPage::MaxButtonClick);
    connect(f.DescribeBtn, &QPushButton::clicked, this, &DictionariesPage::DescribeBtnClick);
    connect(f.ViewDef, &QCheckBox::clicked, this, &DictionariesPage::ListBoxClick);
    connect(f.ListBox, &OutlineControl::clicked, this, &DictionariesPage::ListBoxClick);
    connect(f.ChangeL, &QLineEdit::returnPressed, this, &DictionariesPage::ChangeLExit);
    connect(f.ExclusionL, &QLineEdit::returnPressed, this, &DictionariesPage::ExclusionLExit);
    // Another page shows the bottom bar again: the viewer goes back to its size.
    connect(f.Notebook, &QTabWidget::currentChanged, this, [this] {
        if (maximized_) MaxButtonClick();
    });

    SuggestMenu = new QMenu(f.SuggestBtn);
    Basic1 = SuggestMenu->addAction("&Basic...", this, &DictionariesPage::Basic1Click);
    Advanced1 = SuggestMenu->addAction("&Advanced...", this, &DictionariesPage::Advanced1Click);
    Advanced1->setVisible(false); // shown when the menu opens, with the builder present
    // The tree's popup menu (it opens only while "Select items" is ticked).
    Selectall1 = new QAction("Select all", f.ListBox);
    Deselectall1 = new QAction("Deselect all", f.ListBox);
    Expandall1 = new QAction("Expand all", f.ListBox);
    Collapseall1 = new QAction("Collapse all", f.ListBox);
    connect(Selectall1, &QAction::triggered, this, &DictionariesPage::Selectall1Click);
    connect(Deselectall1, &QAction::triggered, this, &DictionariesPage::Deselectall1Click);
    connect(Expandall1, &QAction::triggered, this, &DictionariesPage::Expandall1Click);
    connect(Collapseall1, &QAction::triggered, this, &DictionariesPage::Collapseall1Click);
    f.ListBox->addActions({Selectall1, Deselectall1, Expandall1, Collapseall1});

    // Rule entries ("#...") and categories get their own pictures.
    f.ListBox->OnGetBitmap = [this](TOutlineNodePlus& node, TOutlineBitmap kind, QPixmap& bitmap) {
        if (kind != TOutlineBitmap::obLeaf && kind != TOutlineBitmap::obOpen && kind != TOutlineBitmap::obClosed) return;
        if (!node.HasItems() && node.Text().starts_with('#')) bitmap = ruleBitmap_;
        else if (!node.IsEntry()) bitmap = form_.ListBox->Picture(TOutlineBitmap::obOpen);
    };

    for (QObject* o : std::initializer_list<QObject*>{f.ChangeL, f.ExclusionL, f.ListBox, f.EListBox,
                                                       f.ListBox->viewport()})
        o->installEventFilter(this);
}

DictionariesPage::~DictionariesPage()
{
    if (dictionaryEditor() == this) setDictionaryEditor(nullptr);
}

// ---------------------------------------------------------------- helpers

engine::Options& DictionariesPage::options()
{
    form_.settings().collect();
    return form_.settings().options();
}

void DictionariesPage::pushOptions()
{
    form_.optionsToControls(form_.settings().options());
}

engine::Dictionaries* DictionariesPage::dictionaries() const
{
    return form_.Dictionaries.get();
}

bool DictionariesPage::foldToUpper() const
{
    return !form_.optionsPage().caseSensitive();
}

EntryPolicy DictionariesPage::policy(double weight) const
{
    return {weight, form_.Overlap->isChecked(), foldToUpper()};
}

bool DictionariesPage::saveTree()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) {
        platform::prompter().error("No categorization dictionary is open: the change cannot be saved.");
        return false;
    }
    const bool saved = d->SaveDictionaryAs(d->dictionaryFile());
    form_.IncludeLevel->setMaximum(model_.levelRange());
    return saved;
}

bool DictionariesPage::saveExclusionList()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->exclusionFile().empty()) {
        platform::prompter().error("No exclusion list is open: the change cannot be saved.");
        return false;
    }
    return writeReported(d->exclusionFile(), form_.EListBox->SaveToBytes());
}

void DictionariesPage::keepUndoCopy(const fs::path& file)
{
    if (!fileExists(file) || fileExists(engine::undoCopyPath(file))) return;
    const fs::path own = platform::folders::resolveNoCase(file);
    std::ifstream in(own, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.good() || in.eof()) writeReported(engine::undoCopyPath(own), bytes);
}

void DictionariesPage::keepExclusionUndoCopy()
{
    keepUndoCopy(form_.ExclusionL->text().trimmed().toStdString());
}

std::string DictionariesPage::startFor(const QString& path) const
{
    const fs::path p = path.trimmed().toStdString();
    if (!p.empty()) return platform::folders::resolveNoCase(p).string();
    return form_.DataFilePath.empty() ? std::string() : form_.DataFilePath.parent_path().string();
}

void DictionariesPage::selectItem(int index)
{
    OutlineControl& tree = *form_.ListBox;
    std::vector<TOutlineNodePlus*> ancestors;
    for (TOutlineNodePlus* a = tree.Items(index).Parent(); a && a->Parent(); a = a->Parent()) ancestors.push_back(a);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) (*it)->Expand();
    tree.SetSelectedItem(index);
}

void DictionariesPage::refreshView()
{
    if (form_.ShowExclusion->isChecked()) ShowExclusionClick();
    else ShowInclusionClick();
}

AddWordsDialog& DictionariesPage::changeToDlg()
{
    if (!::ChangeToDlg) new AddWordsDialog(&form_); // owned by the main window
    return *::ChangeToDlg;
}

DictionaryInfoDialog& DictionariesPage::dictInfo()
{
    if (!::DictInfo) new DictionaryInfoDialog(&form_);
    return *::DictInfo;
}

CategoryEditDialog& DictionariesPage::editCatDlg()
{
    if (!::EditCatDlg) new CategoryEditDialog(&form_);
    return *::EditCatDlg;
}

// ---------------------------------------------------------------- the view

void DictionariesPage::ShowInclusionClick()
{
    MainWindow& f = form_;
    {
        const QSignalBlocker block(f.ShowInclusion);
        f.ShowInclusion->setChecked(true);
    }
    f.ListBox->show();
    f.EListBox->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{f.SuggestBtn, f.SortBtn, f.DragDrop, f.CanSelect, f.Overlap})
        w->show();
    LockComponents(); // the commands, by the items shown and the locks
}

void DictionariesPage::ShowExclusionClick()
{
    MainWindow& f = form_;
    {
        const QSignalBlocker block(f.ShowExclusion);
        f.ShowExclusion->setChecked(true);
    }
    f.EListBox->show();
    f.ListBox->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{f.SuggestBtn, f.SortBtn, f.DragDrop, f.CanSelect, f.Overlap})
        w->hide();
    LockComponents();
}

void DictionariesPage::LockComponents()
{
    MainWindow& f = form_;
    const DictionaryLocks& l = info_.locks;
    const struct {
        bool locked;
        std::initializer_list<QWidget*> controls;
    } rules[] = {
        {l.Stemming, {f.StemmingList, f.EditStemming}},
        {l.ExclusionList, {f.ExclusionActive, f.ExclusionL, f.OpenExclusionL}},
        {l.IncludeLevel, {f.IncludeLevel}},
        {l.CatOnly, {f.CatOnly}},
        {l.Overlap, {f.Overlap}},
    };
    for (const auto& rule : rules)
        for (QWidget* w : rule.controls) w->setEnabled(!rule.locked);
    f.optionsPage().applyLocks(l);
    // Without rule files there is nothing to stem with, lock or no lock.
    f.StemmingActive->setEnabled(!l.Stemming && f.StemmingList->count() > 0);

    const bool inclusion = !f.ShowExclusion->isChecked();
    const bool add = !(inclusion ? l.Inclusion : l.Exclusion);
    const int items = inclusion ? f.ListBox->ItemCount() : f.EListBox->ItemCount();
    f.AddBtn->setEnabled(add);
    for (QWidget* w : std::initializer_list<QWidget*>{f.RemoveBtn, f.EditButton, f.SuggestBtn})
        w->setEnabled(add && items >= 1);
    f.SortBtn->setEnabled(add && f.ListBox->ItemCount() > 1);
    if (!add) f.DragDrop->setChecked(false);
    f.DragDrop->setEnabled(add);
}

// ---------------------------------------------------------------- choosing files

void DictionariesPage::OpenInclusionLClick()
{
    const auto name = platform::prompter().openFile("Open", startFor(form_.ChangeL->text()),
                                                     "Categorization list (*.CAT *.cat *.SUB *.sub)");
    if (!name) return;
    setTextQuietly(form_.ChangeL, QString::fromStdString(*name));
    enteredChangeL_ = form_.ChangeL->text();
    form_.LoadDictionary(true);
    LoadDictInfo();
    form_.SimplyReActivate();
}

void DictionariesPage::OpenExclusionLClick()
{
    const auto name =
        platform::prompter().openFile("Open", startFor(form_.ExclusionL->text()), "Exclusion list (*.EXC *.exc)");
    if (!name) return;
    setTextQuietly(form_.ExclusionL, QString::fromStdString(*name));
    enteredExclusionL_ = form_.ExclusionL->text();
    if (fileExists(*name)) form_.LoadExclusionList();
    refreshView();
    form_.SimplyReActivate();
}

// The path to come back to is the one shown before the user's edit began:
// taken while the field is unmodified (the line edit marks it modified at
// the first change the user makes, and unmarks it when a path is set).
void DictionariesPage::ChangeLEnter()
{
    if (!form_.ChangeL->isModified()) enteredChangeL_ = form_.ChangeL->text();
}

void DictionariesPage::ExclusionLEnter()
{
    if (!form_.ExclusionL->isModified()) enteredExclusionL_ = form_.ExclusionL->text();
}

void DictionariesPage::ChangeLExit()
{
    QLineEdit* edit = form_.ChangeL;
    if (edit->text() == enteredChangeL_) {
        edit->setModified(false);
        return;
    }
    fs::path file = edit->text().trimmed().toStdString();
    if (!file.empty()) {
        if (!file.has_extension()) file += ".CAT";
        setTextQuietly(edit, qs(file));
        edit->setModified(true); // still the user's edit until it is taken
        const std::string ext = upperExtension(file);
        if (ext != ".CAT" && ext != ".SUB") {
            platform::prompter().error("Invalid Extension - (.CAT)");
            edit->setFocus();
            return;
        }
        if (fileExists(file)) {
            form_.LoadDictionary(true);
        } else if (ext == ".SUB") { // a substitution file is converted, never made
            platform::prompter().error("File " + file.string() + " not found");
            edit->setFocus();
            return;
        } else if (!platform::prompter().confirm("Do you want to create a new categorization dictionary?") ||
                   !createDictionary(file)) {
            setTextQuietly(edit, enteredChangeL_);
            edit->setFocus();
            return;
        }
    }
    enteredChangeL_ = edit->text();
    edit->setModified(false);
    LoadDictInfo();
    form_.SimplyReActivate();
}

void DictionariesPage::ExclusionLExit()
{
    QLineEdit* edit = form_.ExclusionL;
    if (edit->text() == enteredExclusionL_) {
        edit->setModified(false);
        return;
    }
    fs::path file = edit->text().trimmed().toStdString();
    if (!file.empty()) {
        if (!file.has_extension()) file += ".EXC";
        setTextQuietly(edit, qs(file));
        edit->setModified(true);
        if (upperExtension(file) != ".EXC") {
            platform::prompter().error("Invalid Extension - (.EXC)");
            edit->setFocus();
            return;
        }
        if (fileExists(file)) {
            form_.LoadExclusionList();
            refreshView();
        } else if (!platform::prompter().confirm("Do you want to create a new exclusion list?") ||
                   !createExclusionList(file)) {
            edit->setFocus();
            return;
        }
    }
    enteredExclusionL_ = edit->text();
    edit->setModified(false);
    form_.SimplyReActivate();
    form_.NotebookPageChanged(0);
}

void DictionariesPage::NewInclusionClick()
{
    const auto name = platform::prompter().saveFile("New categorization dictionary", startFor(form_.ChangeL->text()),
                                                     "Categorization dictionary (*.cat)");
    if (!name) return;
    fs::path file = *name;
    if (upperExtension(file) != ".CAT") file.replace_extension(".cat");
    const QString before = form_.ChangeL->text();
    setTextQuietly(form_.ChangeL, qs(file));
    if (!createDictionary(file)) setTextQuietly(form_.ChangeL, before);
    enteredChangeL_ = form_.ChangeL->text();
    form_.SimplyReActivate();
}

void DictionariesPage::NewExlcusionClick()
{
    const auto name = platform::prompter().saveFile("New exclusion list", startFor(form_.ExclusionL->text()),
                                                     "Exclusion list (*.exc)");
    if (!name) return;
    fs::path file = *name;
    if (upperExtension(file) != ".EXC") file.replace_extension(".exc");
    const QString before = form_.ExclusionL->text();
    setTextQuietly(form_.ExclusionL, qs(file));
    if (!createExclusionList(file)) setTextQuietly(form_.ExclusionL, before);
    enteredExclusionL_ = form_.ExclusionL->text();
    form_.SimplyReActivate();
}

bool DictionariesPage::createDictionary(const fs::path& file)
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return false;
    // The new file is written first: when that fails the tree still matches its own file.
    const bool keep = form_.ListBox->ItemCount() > 0 &&
                      platform::prompter().confirm("Do you want to keep the current keywords?");
    if (!(keep ? d->SaveDictionaryAs(file) : writeReported(file, {}))) return false;
    form_.LoadDictionary(true); // the new file with its undo copy
    if (keep) { // the descriptions go with the keywords
        info_.setNfoFileName(DictionaryInfo::nfoFileFor(file));
        SaveDictInfo();
    } else {
        LoadDictInfo();
    }
    return true;
}

bool DictionariesPage::createExclusionList(const fs::path& file)
{
    engine::Dictionaries* d = dictionaries();
    if (!d) return false;
    const bool keep = form_.Counter->ExclusionWords.Count() > 0 &&
                      platform::prompter().confirm("Do you want to keep the current excluded words?");
    if (!(keep ? d->SaveExclusionListAs(file) : writeReported(file, {}))) return false;
    form_.LoadExclusionList(); // the new file with its undo copy
    refreshView();
    return true;
}

// ---------------------------------------------------------------- undo

void DictionariesPage::SpeedButton1Click()
{
    const fs::path file = form_.ExclusionL->text().trimmed().toStdString();
    if (!fileExists(engine::undoCopyPath(file))) {
        platform::prompter().error("Backup file not found!");
        return;
    }
    if (!platform::prompter().confirm("Are you sure you want to cancel all changes to the exclusion list?")) return;
    options();
    if (engine::Dictionaries* d = dictionaries()) d->UndoExclusionChanges();
    pushOptions();
    refreshView();
    form_.SimplyReActivate();
}

void DictionariesPage::SpeedButton2Click()
{
    const fs::path file = form_.ChangeL->text().trimmed().toStdString();
    if (!fileExists(engine::undoCopyPath(file))) {
        platform::prompter().error("Backup file not found!");
        return;
    }
    if (!platform::prompter().confirm("Are you sure you want to cancel all changes to the categorization dictionary?"))
        return;
    options();
    if (engine::Dictionaries* d = dictionaries()) d->UndoDictionaryChanges();
    pushOptions();
    form_.IncludeLevel->setMaximum(model_.levelRange());
    refreshView();
    form_.SimplyReActivate();
}

// ---------------------------------------------------------------- add, edit, remove, sort

std::optional<std::string> DictionariesPage::askNewWords(const std::string& proposed)
{
    auto* dialog = form_.findChild<NewWordDialog*>("NewWord");
    std::unique_ptr<NewWordDialog> own;
    if (!dialog) {
        own = std::make_unique<NewWordDialog>(&form_);
        dialog = own.get();
    }
    dialog->Edit1->setText(QString::fromStdString(proposed));
    if (app::dialogResult(platform::prompter().runModal(*dialog)) != app::DialogResult::Ok) return std::nullopt;
    return dialog->Edit1->text().toStdString();
}

void DictionariesPage::AddBtnClick()
{
    MainWindow& f = form_;
    if (f.ShowExclusion->isChecked()) {
        const auto text = askNewWords({});
        if (text && !engine::TrimBlanks(*text).empty()) {
            options();
            if (engine::Dictionaries* d = dictionaries()) d->AddExclusionText(*text);
            f.runControl().markRecountNeeded();
        }
        refreshView();
        return;
    }
    if (f.ChangeL->text().trimmed().isEmpty()) NewInclusionClick();
    if (f.ChangeL->text().trimmed().isEmpty() || !dictionaries()) return;

    AddWordsDialog& dialog = changeToDlg();
    dialog.FromStr->clear();
    dialog.Words->setChecked(true);
    if (f.ListBox->SelectedItem() != 0) { // the selected category, or the entry's
        const TOutlineNodePlus& node = f.ListBox->SelectedNode();
        dialog.LastCategory = DictionaryModel::pathOf(DictionaryModel::isCategory(node) ? node : *node.Parent());
    }
    dialog.ShowForm(true, false);
    f.ListBox->viewport()->update();
    refreshView();
}

void DictionariesPage::AddFromEditor()
{
    MainWindow& f = form_;
    if (f.ChangeL->text().trimmed().isEmpty()) NewInclusionClick();
    if (f.ChangeL->text().trimmed().isEmpty() || !dictionaries()) return;
    AddWordsDialog& dialog = changeToDlg();
    dialog.FromStr->clear();
    dialog.Words->setChecked(true);
    dialog.ShowForm(true, false);
    f.ListBox->viewport()->update();
    refreshView();
}

void DictionariesPage::addWords(std::string_view words, std::string_view category, double weight)
{
    const int last = model_.AddInclusionWords(words, category, policy(weight));
    if (last > 0) selectItem(last);
}

void DictionariesPage::AddInclusionWord(std::string_view Word, std::string_view Category)
{
    addWords(Word, Category, changeToDlg().weight());
}

void DictionariesPage::AddAllInclusionWOrds(std::string_view Words, std::string_view Category)
{
    addWords(Words, Category, changeToDlg().weight());
}

void DictionariesPage::AddExclusionWords(const std::vector<std::string>& Words)
{
    if (Words.empty()) return;
    options();
    if (engine::Dictionaries* d = dictionaries()) d->AddExclusionWords(Words);
    refreshView();
}

void DictionariesPage::EditButtonClick()
{
    MainWindow& f = form_;
    if (f.ShowExclusion->isChecked()) {
        const int item = f.EListBox->SelectedItem();
        if (item == 0) return;
        const auto text = askNewWords(f.EListBox->Items(item).Text());
        if (!text || engine::TrimBlanks(*text).empty()) return;
        f.EListBox->Delete(item);
        if (saveExclusionList()) {
            options();
            if (engine::Dictionaries* d = dictionaries()) d->AddExclusionText(*text);
        }
        if (f.EListBox->ItemCount() > 0) f.EListBox->SetSelectedItem(std::min(item, f.EListBox->ItemCount()));
        f.EListBox->setFocus();
        f.runControl().markRecountNeeded();
        refreshView();
        return;
    }

    const int item = f.ListBox->SelectedItem();
    if (item == 0) return;
    const TOutlineNodePlus& node = f.ListBox->Items(item);
    if (DictionaryModel::isCategory(node)) {
        CategoryEditDialog& dialog = editCatDlg();
        dialog.setCategory(node.Text(), info_.GetCategoryDescription(DictionaryModel::pathOf(node)), foldToUpper());
        if (app::dialogResult(platform::prompter().runModal(dialog)) == app::DialogResult::Ok)
            model_.RenameCategory(item, dialog.name(), dialog.description());
    } else {
        std::string word;
        double weight = 0;
        const bool weighted = engine::parseEntry(node.Text(), word, weight);
        if (!weighted) word = node.Text().substr(0, node.Text().find(" ("));
        AddWordsDialog& dialog = changeToDlg();
        dialog.Words->setChecked(true);
        dialog.FromStr->setText(QString::fromStdString(engine::FoldCase(word, foldToUpper())));
        if (weighted) dialog.setWeight(weight);
        dialog.LastCategory = DictionaryModel::pathOf(*node.Parent());
        if (dialog.ShowForm(false, false) == 1) {
            const int last = model_.EditEntry(item, dialog.FromStr->text().toStdString(), dialog.LastCategory,
                                              policy(dialog.weight()));
            if (last > 0) selectItem(last);
        }
        f.ListBox->setFocus();
    }
    refreshView();
}

void DictionariesPage::RemoveBtnClick()
{
    MainWindow& f = form_;
    if (f.ShowExclusion->isChecked()) {
        const int item = f.EListBox->SelectedItem();
        if (item == 0) return;
        f.EListBox->Delete(item);
        saveExclusionList();
    } else {
        const int item = f.ListBox->SelectedItem();
        if (item == 0) return;
        if (f.ListBox->Items(item).HasItems() &&
            !platform::prompter().confirm("Are you sure you want to delete this category?"))
            return;
        model_.Remove(item);
        f.ListBox->viewport()->update();
    }
    f.SimplyReActivate();
    refreshView();
}

void DictionariesPage::SortBtnClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form_.runControl().showInfo("Sorting");
    model_.Sort();
    form_.runControl().showInfo("");
    QApplication::restoreOverrideCursor();
    refreshView();
}

// ---------------------------------------------------------------- suggestions

bool DictionariesPage::builderPresent() const
{
    // The builder works from its word file; without either there is nothing to start.
    const fs::path folder = form_.settings().programFolder();
    return fileExists(folder / "proof" / kBuilderWords) && platform::folders::findNoCase(folder, kBuilder);
}

void DictionariesPage::SuggestBtnClick()
{
    Advanced1->setVisible(builderPresent());
    QPushButton* button = form_.SuggestBtn;
    SuggestMenu->popup(button->mapToGlobal(QPoint(button->width(), 0)));
}

void DictionariesPage::Basic1Click()
{
    auto* suggestions = form_.findChild<SuggestDialog*>("SuggestDlg");
    if (suggestions && suggestions->running()) {
        suggestions->raise();
        suggestions->activateWindow();
        return;
    }
    if (!saveTree()) return;
    if (!suggestions) {
        // No long-lived dialog (a window started without the program's forms).
        suggestions = new SuggestDialog(&form_);
        bindSuggestDialog(form_, *suggestions);
    }
    SuggestWords(form_, *suggestions);
}

void DictionariesPage::Advanced1Click()
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) {
        platform::prompter().error("No categorization dictionary is open.");
        return;
    }
    const fs::path folder = form_.settings().programFolder();
    const auto builder = platform::folders::findNoCase(folder, kBuilder);
    if (!builder) {
        platform::prompter().error(std::string("The dictionary builder ") + kBuilder + " was not found in " +
                                   folder.string() + ".");
        return;
    }
    if (!saveTree()) return;
    if (engine::RunAndWait(builder->string(), {d->dictionaryFile().string()})) {
        form_.LoadDictionary(false);
        form_.SimplyReActivate();
    }
}

// ---------------------------------------------------------------- selection and size

void DictionariesPage::setCheckAll(bool checked)
{
    engine::Dictionaries* d = dictionaries();
    if (!d || d->dictionaryFile().empty()) return;
    try {
        const DefaultCheck check(checked);
        form_.ListBox->LoadFromFile(d->dictionaryFile());
    } catch (const std::exception& e) {
        platform::prompter().error("Unable to load " + d->dictionaryFile().string() + ": " + e.what());
    }
    form_.SimplyReActivate();
}

void DictionariesPage::Selectall1Click()
{
    setCheckAll(true);
}

void DictionariesPage::Deselectall1Click()
{
    setCheckAll(false);
}

void DictionariesPage::Expandall1Click()
{
    form_.ListBox->BeginUpdate();
    form_.ListBox->FullExpand();
    form_.ListBox->EndUpdate();
}

void DictionariesPage::Collapseall1Click()
{
    form_.ListBox->BeginUpdate();
    form_.ListBox->FullCollapse();
    form_.ListBox->EndUpdate();
}

void DictionariesPage::MaxButtonClick()
{
    MainWindow& f = form_;
    maximized_ = !maximized_;
    f.GroupBox1->setVisible(!maximized_);
    f.MinButton->setVisible(maximized_);
    f.MaxButton->setVisible(!maximized_);
    f.Panel2->setVisible(!maximized_);
}

// ---------------------------------------------------------------- definitions and information

void DictionariesPage::ListBoxClick()
{
    MainWindow& f = form_;
    f.EditButton->setEnabled(f.AddBtn->isEnabled() && f.ListBox->SelectedItem() != 0);
    auto* window = dynamic_cast<DefinitionsWindow*>(f.findChild<QDialog*>("DefWindow"));
    if (!window) return;
    if (!f.ViewDef->isChecked()) {
        window->hide();
        return;
    }
    if (f.ListBox->SelectedItem() == 0) return;
    const TOutlineNodePlus& node = f.ListBox->SelectedNode();
    const std::string& text = node.Text();
    if (DictionaryModel::isCategory(node))
        ShowCategoryDefinition(*window, text, info_.GetCategoryDescription(DictionaryModel::pathOf(node)));
    else
        ShowWordDefinition(*window, text.substr(0, text.find(' ')));
}

void DictionariesPage::DescribeBtnClick()
{
    ShowDefinition();
    LockComponents();
}

void DictionariesPage::ShowDefinition()
{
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
    const std::string exclusion = o.ExclusionL;
    const fs::path dictionary =
        o.ChangeL.empty() ? fs::path() : platform::folders::resolveNoCase(fs::path(engine::TrimBlanks(o.ChangeL)));
    info_.LoadDictInfo(dictionary, o);
    pushOptions();
    if (::DictInfo) ::DictInfo->showInfo(info_);
    if (o.ExclusionL != exclusion && dictionaries()) form_.LoadExclusionList(); // a locked list of its own
    LockComponents();
    if (info_.ShowDescription && !info_.Description.empty())
        platform::prompter().information(platform::text::joinLinesCrLf(info_.Description), "Information");
}

bool DictionariesPage::SaveDictInfo()
{
    return info_.SaveDictInfo(options());
}

// ---------------------------------------------------------------- events

void DictionariesPage::OldListBoxDragDrop(int source, int target, bool altHeld)
{
    try {
        if (const int moved = model_.Move(source, target, altHeld)) selectItem(moved);
    } catch (const std::exception&) {
        // A drop that fails changes nothing.
    }
}

bool DictionariesPage::dragEvent(QEvent* event)
{
    MainWindow& f = form_;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    switch (type) {
    case QEvent::MouseButtonPress:
        dragging_ = false;
        dragSource_ = 0;
        if (mouse->button() == Qt::LeftButton && f.DragDrop->isChecked() && f.DragDrop->isEnabled()) {
            dragSource_ = std::max(0, f.ListBox->GetItemAt(at.x(), at.y()));
            dragStart_ = at;
        }
        return false;
    case QEvent::MouseMove:
        if (dragSource_ > 0 && !dragging_ && (mouse->buttons() & Qt::LeftButton) &&
            (at - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            dragging_ = true;
            f.ListBox->viewport()->setCursor(Qt::DragMoveCursor);
        }
        return dragging_;
    case QEvent::MouseButtonRelease: {
        if (!dragging_) {
            dragSource_ = 0;
            return false;
        }
        f.ListBox->viewport()->unsetCursor();
        dragging_ = false;
        const int source = std::exchange(dragSource_, 0);
        const int target = f.ListBox->GetItemAt(at.x(), at.y());
        if (target > 0 && target != source)
            OldListBoxDragDrop(source, target, (mouse->modifiers() & Qt::AltModifier) != 0);
        return true;
    }
    default:
        return false;
    }
}

bool DictionariesPage::eventFilter(QObject* watched, QEvent* event)
{
    MainWindow& f = form_;
    const QEvent::Type type = event->type();
    if (watched == f.ListBox->viewport()) return dragEvent(event);
    if ((watched == f.ListBox || watched == f.EListBox) && type == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2 && f.EditButton->isEnabled()) {
            EditButtonClick();
            return true;
        }
        return false;
    }
    if (watched == f.ChangeL || watched == f.ExclusionL) {
        // Whatever may begin an edit (the field may hold the focus since the
        // window was activated, a focus-in that is not taken as entering it).
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::MouseButtonPress:
            if (watched == f.ChangeL) ChangeLEnter();
            else ExclusionLEnter();
            return false;
        default: break;
        }
    }
    if ((watched == f.ChangeL || watched == f.ExclusionL) && (type == QEvent::FocusIn || type == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        const bool dictionary = watched == f.ChangeL;
        if (type == QEvent::FocusIn) {
            if (dictionary) ChangeLEnter();
            else ExclusionLEnter();
        } else { // after the focus has moved, so that the field can take it back
            QTimer::singleShot(0, this, dictionary ? &DictionariesPage::ChangeLExit : &DictionariesPage::ExclusionLExit);
        }
    }
    return false;
}

} // namespace app

// ---------------------------------------------------------------- main-window services

void MainWindow::AddInclusionWord(const std::string& Word, const std::string& Category)
{
    dictionariesPage_->AddInclusionWord(Word, Category);
}

void MainWindow::AddAllInclusionWOrds(const std::string& Words, const std::string& Category)
{
    dictionariesPage_->AddAllInclusionWOrds(Words, Category);
}

void MainWindow::ShowDefinition()
{
    dictionariesPage_->ShowDefinition();
}
