/*
 * Builds the pages' controls. Each maker creates the widget under its parent, gives it its object
 * name through named() and its caption, range or hint, and hands it back for the caller's layout.
 * fitToNames measures a name list with the list's own delegate, and setHeaders writes a grid's
 * captions into the first row of its model.
 */
#include "app/common/Controls.h"

#include "widgets/StringGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <algorithm>

namespace app::controls {

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked)
{
    // The caption is read as UTF-8, while the object name is read as Latin-1 by named().
    auto* c = named(new QCheckBox(QString::fromUtf8(caption), parent), name);
    c->setChecked(checked);
    return c;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* caption, bool checked)
{
    auto* r = named(new QRadioButton(QString::fromUtf8(caption), parent), name);
    r->setChecked(checked);
    return r;
}

QComboBox* dropDown(QWidget* parent, const char* name, std::initializer_list<const char*> items)
{
    auto* c = named(new QComboBox(parent), name);
    for (const char* i : items) c->addItem(QString::fromUtf8(i));
    // AdjustToContents makes the size hint follow the longest item, and the Minimum policy below
    // turns that hint into a floor.
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Never narrower than its longest item: a squeezed list would cut its
    // items, and a list that fits its contents again (a moment after its items
    // change) would then stretch over its neighbours until the next layout.
    c->setSizePolicy(QSizePolicy::Minimum, c->sizePolicy().verticalPolicy());
    return c;
}

void fitToNames(QListWidget& list)
{
    // The option is set up as the view would set it up, with the viewport's palette and state, the
    // list's font and its icon size, so the delegate's size hints match what the list paints.
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.font = list.font();
    // A list with no valid icon size is measured as if its icons were 16 by 16.
    option.decorationSize = list.iconSize().isValid() ? list.iconSize() : QSize(16, 16);
    int widest = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text().size() <= LongestName)
            widest = std::max(widest, list.itemDelegate()->sizeHint(option, list.model()->index(i, 0)).width());
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // The width adds both frame edges, a vertical scroll bar and 4 pixels of slack; taking the max
    // with the current minimum means the list never gets narrower.
    list.setMinimumWidth(std::max(list.minimumWidth(), widest + 2 * list.frameWidth() + scrollBar + 4));
}

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value)
{
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QToolButton* tool(QWidget* parent, const char* name, const char* text, const char* hint, QStyle::StandardPixmap icon)
{
    auto* b = named(new QToolButton(parent), name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    // SP_CustomBase is the default and means no icon: the button then shows its text.
    if (icon != QStyle::SP_CustomBase) {
        // The icon comes from the parent's style, so a parent is needed whenever an icon is
        // passed.
        b->setIcon(parent->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    b->setAutoRaise(true);
    return b;
}

QToolButton* printTool(QWidget* parent, const char* name, const char* hint)
{
    // The text "Print" stays on the button for its accessible name, but the icon-only style below
    // keeps it from showing.
    QToolButton* b = tool(parent, name, "Print", hint);
    b->setIcon(printIcon());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* b = named(new QPushButton(QString::fromUtf8(caption), parent), name);
    // The hint is dereferenced, so it must not be null; an empty hint sets no tool tip.
    if (*hint) b->setToolTip(QString::fromUtf8(hint));
    return b;
}

QLabel* label(QWidget* parent, const char* text, QWidget* buddy, const char* name)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    if (buddy) l->setBuddy(buddy);
    return l;
}

void setHeaders(widgets::StringGrid* grid, std::initializer_list<const char*> headers)
{
    widgets::StringGridModel* m = grid->Grid();
    // The model gets exactly one column per caption, and each caption goes into row 0 of its
    // column.
    m->SetColCount(static_cast<int>(headers.size()));
    int c = 0;
    for (const char* h : headers) m->SetCell(c++, 0, QString::fromUtf8(h));
    grid->FitHeaders();
}

} // namespace app::controls
