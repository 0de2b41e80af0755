#include "widgets/TypedText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using widgets::TypedTextFilter;

namespace {

// Types `text` into `field` one character at a time, as a keyboard sends it.
void type(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

} // namespace

// A typed word is upper-cased one character to one, as the count folds the
// words of the text: "straße" stays with its "ß" (never "STRASSE"), so that
// the word typed is the word counted.
TEST(TypedText, TypedWordsAreFoldedAsTheCountFoldsThem)
{
    const struct Case {
        QString typed, shown;
    } cases[] = {
        {QString::fromUtf8("straße"), QString::fromUtf8("STRAßE")},
        {QString::fromUtf8("großartige"), QString::fromUtf8("GROßARTIGE")},
        {QString::fromUtf8("ﬁn"), QString::fromUtf8("ﬁN")},
        {QString::fromUtf8("σοφός"), QString::fromUtf8("ΣΟΦΌΣ")},
        {QString::fromUtf8("ılık istanbul"), QString::fromUtf8("ILIK ISTANBUL")},
        {QString::fromUtf8("łódź"), QString::fromUtf8("ŁÓDŹ")},
        {QString::fromUtf8("москва"), QString::fromUtf8("МОСКВА")},
        {QString::fromUtf8("l’équipe donʼt"), QString::fromUtf8("L'ÉQUIPE DON'T")},
    };
    for (const Case& c : cases) {
        QLineEdit field;
        new TypedTextFilter(&field, QString::fromUtf8("()"), true);
        type(&field, c.typed);
        EXPECT_EQ(field.text(), c.shown) << c.typed.toStdString();
    }
}

TEST(TypedText, RefusedCharactersAndUnfoldedFields)
{
    QLineEdit field;
    auto* filter = new TypedTextFilter(&field, QString::fromUtf8("()"), false);
    type(&field, QString::fromUtf8("a(b)ß’"));
    EXPECT_EQ(field.text(), QString::fromUtf8("abß’"));
    filter->setUpperCase(true);
    type(&field, QString::fromUtf8("(ß)"));
    EXPECT_EQ(field.text(), QString::fromUtf8("abß’ß"));
}
