#pragma once
// The forms that live for the whole run, made after the main window in a fixed
// order (app/main.cpp) and owned by it. Other windows reach them by their type
// (FormSet::formOf), through the host they are given; the help and the tests
// also know them by their object names.

#include "app/charts/ChartWindow.h"
#include "app/common/FormSet.h"
#include "app/dictionary/DefinitionsWindow.h"
#include "app/dictionary/SuggestDialog.h"
#include "app/dictionary/WordDialogs.h"
#include "app/output/ExportDialog.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace app {
class MainWindow;
}

namespace app {

class ProgramForms;

// Makes the real window of a long-lived form. What the window needs besides
// itself (a host object, say) is handed to `keep`, which lives as long as the
// forms do.
using FormMaker = std::function<QDialog*(app::MainWindow& main, ProgramForms& keep)>;

struct FormSpec {
    const char* name; // its object name, the one the help and the tests know
    const char* caption;
    FormMaker make;
};

// The long-lived forms in the order they are created.
const std::vector<FormSpec>& longLivedForms();

// The other dialogs of the program: made when a command needs them (the
// report, the output choices, the help, the report's find and replace). Each
// is listed with a maker, so that every window of the program can be made by
// name; a new window is added here.
struct DialogSpec {
    const char* name;
    std::function<std::unique_ptr<QDialog>(app::MainWindow& main)> make;
};
const std::vector<DialogSpec>& mainWindowDialogs();

class ProgramForms : public FormSet {
public:
    // Creates every form of longLivedForms(), owned by the main window, and
    // hands the main window these forms (taken back when they go).
    explicit ProgramForms(app::MainWindow& main);
    ~ProgramForms();
    ProgramForms(const ProgramForms&) = delete;
    ProgramForms& operator=(const ProgramForms&) = delete;
    // The forms other windows open (nullptr once a form is gone).
    DefinitionsWindow* definitionsWindow() const { return formOf<DefinitionsWindow>(); }
    NewWordDialog* newWordDialog() const { return formOf<NewWordDialog>(); }
    SuggestDialog* suggestDialog() const { return formOf<SuggestDialog>(); }
    ChartWindow* chartWindow() const { return formOf<ChartWindow>(); }
    SelectCategoryDialog* selectCategoryDialog() const { return formOf<SelectCategoryDialog>(); }
    ReplaceWithDialog* replaceWithDialog() const { return formOf<ReplaceWithDialog>(); }
    ExportDialog* exportDialog() const { return formOf<ExportDialog>(); }

    // Keeps an object alive as long as the forms (released after them).
    template <typename T>
    T& keep(std::unique_ptr<T> object)
    {
        T& ref = *object;
        kept_.push_back(std::shared_ptr<void>(std::move(object)));
        return ref;
    }

private:
    QPointer<app::MainWindow> main_;
    std::vector<std::shared_ptr<void>> kept_;
};

} // namespace app
