#pragma once
// Which buttons of a window are commands of the program's own.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

namespace apptest {

// A command button of the program's own (not a tick box or an option, not a
// part of a Qt control such as a tab bar's scroll arrows).
inline bool isCommand(const QAbstractButton* b)
{
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) return false;
    for (const QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QTabBar*>(p) || qobject_cast<const QLineEdit*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return false;
    return !b->objectName().startsWith("qt_");
}

} // namespace apptest
