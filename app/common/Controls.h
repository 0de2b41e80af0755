#pragma once
// Small makers of the windows' controls: each control gets its object name
// (which the help, the saved settings and the tests know it by), its caption
// and the look every page shares; and setters that put a value from the
// options into a control without running its change handlers.

#include "app/common/ComboChoice.h"
#include "app/common/CommandIcons.h"
#include "engine/Options.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <initializer_list>
#include <string>
#include <utility>

class QListWidget;

namespace widgets {
class StringGrid;
}

namespace app::controls {

// --- Building -------------------------------------------------------------------

// Gives `w` its object name and returns it.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked = false);
QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool checked = false);
// A drop-down list never narrower than its longest item.
QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items = {});

// A drop-down list whose entries carry their choices (see ComboChoice.h).
template <typename Choice>
QComboBox* choiceDropDown(QWidget* parent, const char* name,
                          std::initializer_list<std::pair<const char*, Choice>> entries)
{
    QComboBox* c = dropDown(parent, name, {});
    addChoices(*c, entries);
    return c;
}

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value);
// A list of names (keywords, series) made at least as wide as its longest
// name: none is cut, however small the window is made. Texts longer than
// LongestName characters may scroll. Called after the items change, it keeps
// the width of the longest name the list has held.
constexpr int LongestName = 20;
void fitToNames(QListWidget& list);
// A flat tool button with a caption and a hint, or with the style's icon only.
QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* hint,
                  QStyle::StandardPixmap icon = QStyle::SP_CustomBase);
QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint = "");
QLabel* label(QWidget* parent, const char* text, QWidget* buddy = nullptr, const char* name = nullptr);

// A page's "Print" tool button, showing the printer of CommandIcons.h.
QToolButton* printTool(QWidget* parent, const char* name, const char* hint);
// The grid's header row, fitted to its captions.
void setHeaders(widgets::StringGrid* grid, std::initializer_list<const char*> headers);

// --- Setting quietly (the change handlers do not run) ------------------------------

template <class W, class F>
void quietly(W* w, F set)
{
    const QSignalBlocker block(w);
    set(w);
}

inline void setChecked(QAbstractButton* b, bool on)
{
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// An index past the list's end leaves no entry current.
inline void setIndex(QComboBox* c, int index)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(index < c->count() ? index : -1);
}

inline void setValue(QSpinBox* s, int value)
{
    const QSignalBlocker block(s);
    s->setValue(value);
}

inline void setText(QLineEdit* e, const QString& text)
{
    const QSignalBlocker block(e);
    e->setText(text);
}

inline void setText(QLineEdit* e, const std::string& text) { setText(e, QString::fromStdString(text)); }

inline std::string text(const QLineEdit* e) { return e->text().toStdString(); }

// The list's entries and the current one, as the options keep them.
inline engine::ListChoice choiceOf(const QComboBox* c)
{
    engine::ListChoice choice;
    for (int i = 0; i < c->count(); ++i) choice.items.push_back(c->itemText(i).toStdString());
    choice.index = c->currentIndex();
    return choice;
}

} // namespace app::controls
