#pragma once
// A page's control as the user finds it: by its object name under the window
// that shows the page. The test fails when there is no such control.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QWidget>

namespace apptest {

template <class W = QWidget>
W* control(const QObject& window, const char* name)
{
    W* w = window.findChild<W*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

} // namespace apptest
