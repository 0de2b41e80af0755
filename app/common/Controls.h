#pragma once
// Small makers of the windows' controls: each control gets its object name
// (which the help, the saved settings and the tests know it by) and caption.

#include "app/common/ComboChoice.h"

#include <QStyle>

#include <initializer_list>
#include <utility>

class QComboBox;
class QIcon;
class QLabel;
class QRadioButton;
class QToolButton;
class QWidget;

namespace app::controls {

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool checked = false);
// A drop-down list never narrower than its longest item.
QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items);

// A drop-down list whose entries carry their choices (see ComboChoice.h).
template <typename Choice>
QComboBox* choiceDropDown(QWidget* parent, const char* name,
                          std::initializer_list<std::pair<const char*, Choice>> entries)
{
    QComboBox* c = dropDown(parent, name, {});
    addChoices(*c, entries);
    return c;
}

// A flat tool button with a caption and a hint, or with the style's icon.
QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* hint,
                  QStyle::StandardPixmap icon = QStyle::SP_CustomBase);
QLabel* label(QWidget* parent, const char* text, QWidget* buddy = nullptr, const char* name = nullptr);

// A printer in colour: the style's own print icon is grey, so that its
// disabled form (greyed) could not be told from the enabled one.
QIcon printIcon();

} // namespace app::controls
