#pragma once
// Small makers of the controls the main window's pages are built of: each
// control under its Qt object name and with its caption, hint and range.

#include "app/common/ComboChoice.h"
#include "engine/Options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <initializer_list>
#include <string>
#include <utility>

namespace app::controls {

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

// A drop-down list never narrower than its longest item: a squeezed list would
// cut its items, and a list that fits its contents again (a moment after its
// items change) would then stretch over its neighbours until the next layout.
inline QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* c = named(new QComboBox(parent), name);
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
    return c;
}

// A drop-down list whose entries carry their choices (see ComboChoice.h).
template <typename Choice>
QComboBox* choiceDropDown(QWidget* parent, const char* name,
                          std::initializer_list<std::pair<const char*, Choice>> entries)
{
    QComboBox* c = dropDown(parent, name, {});
    addChoices(*c, entries);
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

// --- Setting a control without running its change handlers ---------------------

template <class W, class F>
void quietly(W* w, F set)
{
    const QSignalBlocker block(w);
    set(w);
}

inline void setChecked(QAbstractButton* b, bool on)
{
    quietly(b, [on](QAbstractButton* w) { w->setChecked(on); });
}

// Index -1 (no entry) when the list has no entry `index`.
inline void setIndex(QComboBox* c, int index)
{
    quietly(c, [index](QComboBox* w) { w->setCurrentIndex(index < w->count() ? index : -1); });
}

inline void setValue(QSpinBox* s, int value)
{
    quietly(s, [value](QSpinBox* w) { w->setValue(value); });
}

inline void setText(QLineEdit* e, const std::string& text)
{
    quietly(e, [&text](QLineEdit* w) { w->setText(QString::fromStdString(text)); });
}

inline std::string text(const QLineEdit* e)
{
    return e->text().toStdString();
}

// A list's entries and its current one, as the options keep them.
inline engine::ListChoice choiceOf(const QComboBox* c)
{
    engine::ListChoice choice;
    for (int i = 0; i < c->count(); ++i) choice.items.push_back(c->itemText(i).toStdString());
    choice.index = c->currentIndex();
    return choice;
}

// A printer in colour: the style's own print icon is grey, so that its
// disabled form (greyed) could not be told from the enabled one.
QIcon printIcon();

} // namespace app::controls
