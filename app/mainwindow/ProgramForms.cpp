/*
 * Creates and owns the dialogs that stay for the whole run, and lists the dialogs that are made on
 * demand. The ProgramForms constructor walks longLivedForms() in order, calls each maker with the
 * main window and itself, and names each window after its spec. Makers that need a host object
 * hand it to keep(), which holds it until after the windows are deleted. Order matters because a
 * later maker can find an earlier form through formOf: the chart options dialog needs the
 * dendrogram window. Several makers also connect main-window or crosstab-page signals, using the
 * new window as the connection's context so that the connection ends with the window.
 */
#include "app/mainwindow/ProgramForms.h"
#include "app/pages/DictionariesPage.h"

#include "app/editor/DataEditDialog.h"

#include "app/charts/ChartOptionsDialog.h"
#include "app/charts/ChartWindow.h"
#include "app/cluster/DendrogramWindow.h"
#include "app/common/HelpWindow.h"
#include "app/dictionary/AddWordsDialog.h"
#include "app/dictionary/CategoryEditDialog.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/DictionaryInfoDialog.h"
#include "app/dictionary/DragDictDialog.h"
#include "app/dictionary/OverlapList.h"
#include "app/dictionary/SuggestDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "app/heatmap/HeatmapScaleDialog.h"
#include "app/language/DictionaryNotFoundDialog.h"
#include "app/language/LemmaBenchDialog.h"
#include "app/language/SpellerSetup.h"
#include "app/mainwindow/CaseFilterDialog.h"
#include "app/mainwindow/DendrogramMainHost.h"
#include "app/mainwindow/DragDictMainHost.h"
#include "app/mainwindow/ExportMainHost.h"
#include "app/mainwindow/MainWindow.h"
#include "app/mainwindow/SuggestMainHost.h"
#include "app/output/ExportDialog.h"
#include "app/output/OutputDialog.h"
#include "app/output/ReportWindow.h"
#include "app/pages/CrosstabPage.h"
#include "app/pages/KwicWindow.h"
#include "engine/Options.h"
#include "engine/Settings.h"
#include "platform/Prompter.h"
#include "widgets/FindReplaceDialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

using namespace widgets;

namespace app {
namespace {

QDialog* makeDendrogram(MainWindow& main, ProgramForms& keep)
{
    // The host is owned by the form set, not by the window, so it outlives the dendrogram; the
    // returned reference stays valid because keep stores the object on the heap.
    auto& host = keep.keep(std::make_unique<DendrogramMainHost>(main.session(), main));
    auto* dendrogram = new DendrogramWindow(host, main.session().runControl(), &main);
    // Unbound by the window itself when it goes (before or with the main window).
    dendrogram->bindOptions(main.session().settings());
    // The dendrogram is the context object, so this connection is removed when the window is
    // destroyed.
    QObject::connect(main.Crosstab.get(), &CrosstabPage::dendrogramClicked, dendrogram,
                     [dendrogram] { dendrogram->TreeButtonClick(); });
    return dendrogram;
}

// Created after the dendrogram window: its creation sets up both concept maps
// from the global settings file.
QDialog* makeOpChartDlg(MainWindow& main, ProgramForms& forms)
{
    auto* dendrogram = forms.formOf<DendrogramWindow>();
    if (!dendrogram) return new QDialog(&main); // not so: the list makes the dendrogram window first
    auto* dialog = new ChartOptionsDialog(dendrogram->mapCharts(), main.session().settings().globalIniPath(), &main);
    // The dendrogram opens chart options through this callback, which captures the dialog by raw
    // pointer; both windows are children of the main window.
    dendrogram->setChartOptions([dialog](const std::string& chartName) { return dialog->Open(chartName); });
    return dialog;
}

QDialog* makeSaveInfoDlg(MainWindow& main, ProgramForms& keep)
{
    auto& host = keep.keep(std::make_unique<ExportMainHost>(main));
    auto* dialog = new ExportDialog(host, main.session().runControl(), &main, &main.session().settings());
    // The clicks run main-window commands; the export dialog only serves as the connection
    // context, which ties the connection's lifetime to the dialog.
    QObject::connect(main.exportButton, &QPushButton::clicked, dialog, [&main] { main.exportClick(); });
    QObject::connect(main.Crosstab.get(), &CrosstabPage::saveClicked, dialog,
                     [&main] { main.Crosstab->SaveCrossBtnClick(); });
    return dialog;
}

QDialog* makeOverlapDlg(MainWindow& main, ProgramForms&) { return new OverlapList(&main); }
QDialog* makeChangeToDlg(MainWindow& main, ProgramForms&) { return new AddWordsDialog(&main); }
QDialog* makeHeatmapScaleDlg(MainWindow& main, ProgramForms&) { return new HeatmapScaleDialog(&main); }
QDialog* makeDictInfo(MainWindow& main, ProgramForms&) { return new DictionaryInfoDialog(&main); }
QDialog* makeEditCatDlg(MainWindow& main, ProgramForms&) { return new CategoryEditDialog(&main); }

QDialog* makeDefWindow(MainWindow& main, ProgramForms&)
{
    auto* window = new DefinitionsWindow(&main);
    // Closing the definitions window unticks View definitions on the Dictionaries page.
    window->onClosed = [&main] { main.dictionariesPage().setViewDefinitions(false); };
    window->prefixWords = [&main](std::string_view prefix) {
        platform::Speller& speller = AddictSpell();
        // The speller is set up only when it has no dictionary yet, using the options as the
        // controls currently show them rather than the saved options.
        if (speller.dictionaryCount() == 0) {
            engine::Options o = main.session().settings().options();
            main.controlsToOptions(o);
            ConfigureSpeller(speller, SpellerReady(), o, main.session().settings().programFolder());
        }
        return speller.PrefixWords(prefix);
    };
    return window;
}

QDialog* makeKwicWindow(MainWindow& main, ProgramForms&) { return new KwicWindow(&main); }
QDialog* makeGraphDlg(MainWindow& main, ProgramForms&) { return new ChartWindow(&main); }

QDialog* makeDragDictDlg(MainWindow& main, ProgramForms& keep)
{
    auto& host = keep.keep(std::make_unique<DragDictMainHost>(main));
    auto* editor = new DragDictDialog(main.session(), host, &main);
    installGridMenus(main, *editor);
    return editor;
}

QDialog* makeSuggestDlg(MainWindow& main, ProgramForms&)
{
    auto* dialog = new SuggestDialog(&main);
    // The suggest host is handed to bindSuggestDialog as a unique_ptr rather than kept in the form
    // set.
    bindSuggestDialog(main.session(), std::make_unique<SuggestMainHost>(main), *dialog);
    return dialog;
}

QDialog* makeNewWord(MainWindow& main, ProgramForms&) { return new NewWordDialog(&main); }
QDialog* makeSelectCategoryDlg(MainWindow& main, ProgramForms&) { return new SelectCategoryDialog(&main); }
QDialog* makeReplaceWithDlg(MainWindow& main, ProgramForms&) { return new ReplaceWithDialog(&main); }

QDialog* makeOpFilter(MainWindow& main, ProgramForms&)
{
    auto* filter = new CaseFilterDialog(&main);
    filter->setTable(main.session().table());
    filter->setOptionsFile(currentOptionsFile(main.session().dataFile()));
    // The filter command runs on the main window, with this dialog passed in.
    QObject::connect(main.filterButton, &QPushButton::clicked, filter, [&main, filter] { main.filterClick(*filter); });
    return filter;
}

} // namespace

const std::vector<FormSpec>& longLivedForms()
{
    // Built once, on the first call; the entry order is the creation order, and OpChartDlg must
    // come after Dendrogram.
    static const std::vector<FormSpec> forms = {
        {"ChangeToDlg", "Add Words / Categories", makeChangeToDlg},
        {"NewWord", "Add new words", makeNewWord},
        {"SaveInfoDlg", "Export to data file", makeSaveInfoDlg},
        {"Dendrogram", "Dendrogram & Concept maps", makeDendrogram},
        {"SuggestDlg", "Suggested words", makeSuggestDlg},
        {"OpFilter", "Case Filter", makeOpFilter},
        {"DefWindow", "Definitions", makeDefWindow},
        {"KWICwindow", "Window definition", makeKwicWindow},
        {"DataEdit", "Data Editing",
         [](MainWindow& main, ProgramForms&) -> QDialog* { return new DataEditDialog(&main); }},
        {"DictInfo", "Information", makeDictInfo},
        {"OpChartDlg", "Chart Options", makeOpChartDlg},
        {"DragDictDlg", "Drag and drop dictionary editor", makeDragDictDlg},
        {"EditCatDlg", "Edit Category", makeEditCatDlg},
        {"GraphDlg", "Chart", makeGraphDlg},
        {"HeatmapScaleDlg", "Heatmap Scale Limits", makeHeatmapScaleDlg},
        {"OverlapDlg", "List of Overlaps", makeOverlapDlg},
        {"SelectCategoryDlg", "Select category", makeSelectCategoryDlg},
        {"ReplaceWithDlg", "Replace Word", makeReplaceWithDlg},
    };
    return forms;
}

const std::vector<DialogSpec>& mainWindowDialogs()
{
    // These makers return owning pointers and are not called at start-up, unlike the long-lived
    // forms.
    static const std::vector<DialogSpec> dialogs = {
        {"ReportDlg",
         [](MainWindow& main) -> std::unique_ptr<QDialog> { return std::make_unique<ReportWindow>(&main); }},
        {"OutputDlg",
         [](MainWindow& main) -> std::unique_ptr<QDialog> { return std::make_unique<OutputDialog>(&main); }},
        {"HelpWindow",
         [](MainWindow& main) -> std::unique_ptr<QDialog> { return std::make_unique<HelpWindow>(&main); }},
        {"DictNotFound",
         [](MainWindow& main) -> std::unique_ptr<QDialog> {
             return std::make_unique<DictionaryNotFoundDialog>(&main);
         }},
        {"EnterExceptionDlg", // the lemmatiser bench's
         [](MainWindow& main) -> std::unique_ptr<QDialog> { return std::make_unique<LemmaExceptionDialog>(&main); }},
        {"FindReplaceDialog", // the report window's
         [](MainWindow& main) -> std::unique_ptr<QDialog> { return std::make_unique<FindReplaceDialog>(&main); }},
    };
    return dialogs;
}

ProgramForms::ProgramForms(MainWindow& main) : main_(&main)
{
    // Registered before any maker runs, so the main window's forms() already returns this set
    // while the forms are being built.
    main.setForms(this);
    for (const FormSpec& definition : longLivedForms()) {
        QDialog* form = definition.make(main, *this);
        // The object name comes from the spec, so every form can be looked up by its name.
        form->setObjectName(definition.name);
        forms_.emplace_back(form);
    }
}

ProgramForms::~ProgramForms()
{
    // The set unregisters itself only if the main window still exists and still points at this
    // set.
    if (main_ && main_->forms() == this) main_->setForms(nullptr);
    // The windows go first: they hold references to the kept objects.
    for (auto& f : forms_) delete f.data();
    forms_.clear();
    kept_.clear();
}

} // namespace app
