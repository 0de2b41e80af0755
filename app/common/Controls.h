#pragma once
// Small helpers for building a page's controls under their names and
// captions, and for setting a control from the options without running its
// change handlers.

#include "engine/Options.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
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

namespace app::controls {

// --- Building -------------------------------------------------------------------

template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

inline QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked = false)
{
    auto* c = named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    c->setChecked(checked);
    return c;
}

inline QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool checked = false)
{
    auto* r = named(new QRadioButton(QString::fromUtf8(caption), parent), name);
    r->setChecked(checked);
    return r;
}

// A drop-down list never narrower than its longest item: a squeezed list
// would cut its items, and a list that fits its contents again (a moment
// after its items change) would then stretch over its neighbours.
inline QComboBox* dropDown(QWidget* parent, const char* name)
{
    auto* c = named(new QComboBox(parent), name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
    return c;
}

inline QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value)
{
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

inline QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* hint,
                         QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    if (icon != QStyle::SP_CustomBase) {
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    b->setAutoRaise(true);
    return b;
}

inline QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint = "")
{
    auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    if (*hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

inline QLabel* label(QWidget* parent, const char* text, QWidget* buddy = nullptr, const char* name = nullptr)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    if (buddy) l->setBuddy(buddy);
    return l;
}

// --- Setting quietly (the change handlers do not run) ------------------------------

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

inline void setText(QLineEdit* e, const std::string& text)
{
    const QSignalBlocker block(e);
    e->setText(QString::fromStdString(text));
}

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
