#pragma once
// A rule for the keys typed into an edit field: some characters cannot be
// typed, and typed words may be folded as the count folds the words of the
// text (foundation::foldWord: upper case one character to one, so "ß" stays
// "ß"; typographic apostrophes as "'"). Text the program sets, and the text
// already in the field, stay as they are.

#include "foundation/WordFold.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace widgets {

class TypedTextFilter : public QObject {
public:
    // Installs itself on `field`, which owns it.
    // `upperCase`: typed words are folded to upper case.
    TypedTextFilter(QWidget* field, QString refused, bool upperCase)
        : QObject(field), refused_(std::move(refused)), upper_(upperCase)
    {
        field->installEventFilter(this);
    }
    void setUpperCase(bool on) { upper_ = on; }
    bool upperCase() const { return upper_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.front().isPrint()) return false;
        for (const QChar c : typed)
            if (refused_.contains(c)) return true;
        if (!upper_) return false;
        const QString folded = QString::fromStdString(foundation::foldWord(typed.toStdString(), true));
        if (folded == typed) return false;
        QKeyEvent upper(key->type(), key->key(), key->modifiers(), folded, key->isAutoRepeat(),
                        static_cast<quint16>(key->count()));
        QCoreApplication::sendEvent(watched, &upper);
        return true;
    }

private:
    QString refused_;
    bool upper_;
};

} // namespace widgets
