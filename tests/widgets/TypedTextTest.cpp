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
        {u"straße"_qs, u"STRAßE"_qs}, {u"großartige"_qs, u"GROßARTIGE"_qs},         {u"ﬁn"_qs, u"ﬁN"_qs},
        {u"σοφός"_qs, u"ΣΟΦΌΣ"_qs},   {u"ılık istanbul"_qs, u"ILIK ISTANBUL"_qs},   {u"łódź"_qs, u"ŁÓDŹ"_qs},
        {u"москва"_qs, u"МОСКВА"_qs}, {u"l’équipe donʼt"_qs, u"L'ÉQUIPE DON'T"_qs},
    };
    for (const Case& c : cases) {
        QLineEdit field;
        new TypedTextFilter(&field, u"()"_qs, true);
        type(&field, c.typed);
        EXPECT_EQ(field.text(), c.shown) << c.typed.toStdString();
    }
}

TEST(TypedText, RefusedCharactersAndUnfoldedFields)
{
    QLineEdit field;
    auto* filter = new TypedTextFilter(&field, u"()"_qs, false);
    type(&field, u"a(b)ß’"_qs);
    EXPECT_EQ(field.text(), u"abß’"_qs);
    filter->setUpperCase(true);
    type(&field, u"(ß)"_qs);
    EXPECT_EQ(field.text(), u"abß’ß"_qs);
}
