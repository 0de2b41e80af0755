/*
 * Builds the dialogs that live for the whole run from the fixed list of form specs, in list order.
 * makeForm picks a concrete dialog class for three names and a PlaceholderForm for every other
 * name, and each form is created with `owner` passed in. ProgramForms keeps them as QPointers,
 * which become null when their dialog is destroyed, so find and all skip any form that has gone.
 */
#include "app/ProgramForms.h"

#include "app/Changeto.h"
#include "app/EditCat.h"
#include "app/InfoDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

const std::vector<FormSpec>& longLivedForms()
{
    // Static local, built once on the first call. Its order is the creation order in ProgramForms,
    // and its names are what find compares against each form's objectName.
    static const std::vector<FormSpec> forms = {
        {"ChangeToDlg", "Add Words / Categories"},
        {"NewWord", "Add new words"},
        {"SaveInfoDlg", "Export to data file"},
        {"Dendrogram", "Dendrogram & Concept maps"},
        {"SuggestDlg", "Suggested words"},
        {"OpFilter", "Case Filter"},
        {"DefWindow", "Definitions"},
        {"KWICwindow", "Window definition"},
        {"DataEdit", "Data Editing"},
        {"DictInfo", "Information"},
        {"OpChartDlg", "Chart Options"},
        {"DragDictDlg", "Drag and drop dictionary editor"},
        {"EditCatDlg", "Edit Category"},
        {"GraphDlg", "Chart"},
        {"HeatmapScaleDlg", "Heatmap Scale Limits"},
        {"OverlapDlg", "List of Overlaps"},
        {"SelectCategoryDlg", "Select category"},
        {"ReplaceWithDlg", "Replace Word"},
    };
    return forms;
}

PlaceholderForm::PlaceholderForm(const FormSpec& spec, QWidget* owner) : QDialog(owner)
{
    setObjectName(spec.name);
    setWindowTitle(spec.caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("This window is not available in this version."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    layout->addWidget(buttons);
}

namespace {

// The name is compared as a string_view, so the char pointers are compared by content and not by
// address.
QDialog* makeForm(const FormSpec& spec, QWidget* owner)
{
    const std::string_view name = spec.name;
    if (name == "ChangeToDlg") return new TChangeToDlg(owner);
    if (name == "DictInfo") return new TDictInfo(owner);
    if (name == "EditCatDlg") return new TEditCatDlg(owner);
    return new PlaceholderForm(spec, owner);
}

} // namespace

// One form per spec, pushed in list order, so forms_ keeps the order of longLivedForms().
ProgramForms::ProgramForms(QWidget* owner)
{
    for (const FormSpec& spec : longLivedForms()) forms_.emplace_back(makeForm(spec, owner));
}

// Linear search that converts each form's objectName to std::string. Null pointers are skipped,
// and when two forms share a name the first in creation order wins.
QDialog* ProgramForms::find(std::string_view name) const
{
    for (const auto& f : forms_)
        if (f && f->objectName().toStdString() == name) return f;
    return nullptr;
}

// Returns only the forms still alive, in creation order.
std::vector<QDialog*> ProgramForms::all() const
{
    std::vector<QDialog*> forms;
    for (const auto& f : forms_)
        if (f) forms.push_back(f);
    return forms;
}

} // namespace app
