/*
 * Looks up the long-lived forms by object name, or lists them, skipping entries whose dialog has
 * been deleted.
 */
#include "app/common/FormSet.h"

namespace app {

QDialog* FormSet::find(std::string_view name) const
{
    for (const auto& f : forms_)
        if (f && f->objectName().toStdString() == name) return f;
    return nullptr;
}

std::vector<QDialog*> FormSet::all() const
{
    std::vector<QDialog*> forms;
    for (const auto& f : forms_)
        if (f) forms.push_back(f);
    return forms;
}

} // namespace app
