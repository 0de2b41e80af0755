#pragma once
// Finding a window's control by its object name. A control that is not there
// (renamed, never made) fails the test that asked for it and that test only:
// the caller gets a blank stand-in of the asked type to go on with, never a
// null pointer that would bring the whole test program down.

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace apptest {

// Thrown for a missing control of a type that cannot stand in blank; the test
// framework reports it as that test's failure.
struct MissingControl : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The stand-ins live until the program ends (a test may still hold one).
inline std::vector<QObject*>& standIns()
{
    static auto* kept = new std::vector<QObject*>;
    return *kept;
}

// Records the failure and hands back a blank `W` (or throws MissingControl).
template <class W>
W* missingControl(const QObject& root, const char* name)
{
    const std::string where =
        root.objectName().isEmpty() ? std::string(root.metaObject()->className()) : root.objectName().toStdString();
    ADD_FAILURE() << "no control named \"" << name << "\" of type " << W::staticMetaObject.className() << " in "
                  << where;
    if constexpr (std::is_default_constructible_v<W>) {
        W* blank = new W;
        standIns().push_back(blank);
        return blank;
    } else {
        throw MissingControl(std::string("no control named ") + name);
    }
}

// The child of `root` named `name`; a failure of the asking test when there is none.
template <class W = QWidget>
W* control(const QObject& root, const char* name)
{
    if (W* w = root.findChild<W*>(QString::fromLatin1(name))) return w;
    return missingControl<W>(root, name);
}

} // namespace apptest
