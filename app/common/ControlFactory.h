#pragma once
// The small makers the pages build their controls with: each control gets its
// object name (which the help, the tests and the saved settings know it by),
// its caption and the look every page shares.

#include "app/common/ComboChoice.h"

#include <QStyle>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QIcon;
class QLabel;
class QSpinBox;
class QToolButton;
class QWidget;

namespace platform {
class StringGrid;
}

namespace app::controls {

// Gives `w` its object name and returns it.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked = false);
// A drop-down list never narrower than its longest entry.
QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items);
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value);
// A flat tool button; with a standard icon it shows the icon only.
QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* hint,
                  QStyle::StandardPixmap icon = QStyle::SP_CustomBase);
QLabel* label(QWidget* parent, const char* text, QWidget* buddy = nullptr, const char* name = nullptr);
// A printer in colour (the style's own is grey, and so looks disabled).
QIcon printIcon();
// The grid's header row, fitted to its captions.
void setHeaders(platform::StringGrid* grid, std::initializer_list<const char*> headers);

// A drop-down list whose entries carry their choices (see ComboChoice.h).
template <typename Choice>
QComboBox* choiceDropDown(QWidget* parent, const char* name,
                          std::initializer_list<std::pair<const char*, Choice>> entries)
{
    QComboBox* c = dropDown(parent, name, {});
    addChoices(*c, entries);
    return c;
}

} // namespace app::controls
