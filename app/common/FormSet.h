#pragma once
// Dialogs kept for a whole run, each reached by its type (or by its object
// name, as the tests and the help know it). The program's long-lived forms are
// one; a page reaches them through its host without knowing the window that
// made them.

#include <QDialog>
#include <QPointer>

#include <string_view>
#include <vector>

namespace app {

class FormSet {
public:
    // The form of that name (its object name); nullptr when there is none.
    QDialog* find(std::string_view name) const;
    std::vector<QDialog*> all() const;

    // The first form of type Form (each type is made once); nullptr when there is none.
    template <typename Form>
    Form* formOf() const
    {
        for (const auto& f : forms_)
            if (auto* form = dynamic_cast<Form*>(f.data())) return form;
        return nullptr;
    }

protected:
    FormSet() = default;
    ~FormSet() = default;

    std::vector<QPointer<QDialog>> forms_;
};

} // namespace app
