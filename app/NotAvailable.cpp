#include "app/NotAvailable.h"

#include <QEvent>
#include <QVariant>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>

namespace app {

const std::vector<std::string_view>& commandsNotAvailable()
{
    // One line per command; remove the line when the command's window is wired.
    static const std::vector<std::string_view> names = {
        "Button2",            // List on the Frequencies page: word lists
    };
    return names;
}

bool isNotAvailable(std::string_view objectName)
{
    const auto& names = commandsNotAvailable();
    return !objectName.empty() && std::find(names.begin(), names.end(), objectName) != names.end();
}

namespace {

// The notebook whose page `w` is, with the page's index; {nullptr, -1} otherwise.
std::pair<QTabWidget*, int> notebookPage(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* notebook = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    const int index = notebook ? notebook->indexOf(w) : -1;
    return {index >= 0 ? notebook : nullptr, index};
}

void disable(QWidget* w)
{
    if (auto [notebook, index] = notebookPage(w); notebook) {
        notebook->setTabEnabled(index, false);
        notebook->setTabToolTip(index, kNotAvailableTip);
    } else {
        w->setEnabled(false);
    }
    w->setToolTip(kNotAvailableTip);
}

// Puts a control back to disabled whenever something enables it.
class KeepDisabled : public QObject {
public:
    explicit KeepDisabled(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ToolTipChange) {
            auto* w = static_cast<QWidget*>(watched);
            const bool tip = w->toolTip() == QLatin1String(kNotAvailableTip);
            if (w->isEnabled() || !tip) disable(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void disableUnbuiltCommands(QWidget& root)
{
    std::vector<QWidget*> widgets{&root};
    for (QWidget* w : root.findChildren<QWidget*>()) widgets.push_back(w);
    for (QWidget* w : widgets) {
        if (!isNotAvailable(w->objectName().toStdString())) continue;
        disable(w);
        if (w->property("keptDisabled").toBool()) continue;
        w->setProperty("keptDisabled", true);
        w->installEventFilter(new KeepDisabled(w));
    }
}

} // namespace app
