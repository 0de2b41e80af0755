/*
 * Tests the conversion between a chart font, a QFont plus a colour, and a tab-separated string.
 * The fields run colour, height, family, pitch, a further number, point size, and a flag word
 * whose letters y or n give bold, italic, underline and strike-out. The damaged-string cases show
 * that parsing stops at the first field it cannot read. Fields before that point are applied, and
 * fields after it are left as they were.
 */
#include "platform/FontString.h"

#include <gtest/gtest.h>

using platform::FontToString;
using platform::StringToFont;
using platform::chart::ChartFont;

namespace {

// A red, bold, 16-point font that every test starts from, so any field a parse leaves alone shows
// up as this value.
ChartFont sample()
{
    ChartFont f;
    f.font = QFont(QStringLiteral("Times New Roman"));
    f.font.setPointSize(16);
    f.font.setBold(true);
    f.color = QColor(255, 0, 0);
    return f;
}

} // namespace

TEST(FontString, FieldsInOrderAndRoundTrip)
{
    const ChartFont f = sample();
    const std::string text = FontToString(f);
    // The colour is packed with red in the low byte, so pure red writes as 255; "ynnn" is bold on
    // and italic, underline and strike-out off.
    EXPECT_EQ(text, "255\t-21\tTimes New Roman\t0\t96\t16\tynnn");
    ChartFont back;
    StringToFont(text, back);
    EXPECT_EQ(back.color, QColor(255, 0, 0));
    EXPECT_EQ(back.font.family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(back.font.pointSize(), 16);
    EXPECT_TRUE(back.font.bold());
    EXPECT_FALSE(back.font.italic());
    // Writing the parsed font again gives the same string, so no field is lost in the round trip.
    EXPECT_EQ(FontToString(back), text);
}

TEST(FontString, FlagsGiveTheStyles)
{
    ChartFont f = sample();
    f.font.setItalic(true);
    // The height -13 and the size 10 disagree, and the italic set just above must not survive
    // because the flags say n.
    StringToFont("0\t-13\tArial\t1\t96\t10\tynyn", f);
    EXPECT_TRUE(f.font.bold());
    EXPECT_FALSE(f.font.italic()); // cleared first
    EXPECT_TRUE(f.font.underline());
    EXPECT_FALSE(f.font.strikeOut());
    EXPECT_EQ(f.font.pointSize(), 10); // the size decides the height
    // Colour 0 is black, confirming that red sits in the low byte and is not treated as the high
    // one.
    EXPECT_EQ(f.color, QColor(0, 0, 0));
}

TEST(FontString, DamagedStringsKeepWhatWasReadBeforeTheDamage)
{
    struct Case {
        std::string text;
        QColor colour;
        QString family;
        int pointSize; // -1: set by pixels
        bool bold;
    };
    // Example: "65280\tbig\tArial" applies green (0xFF00), stops at the bad height, and so never
    // reaches the family, leaving Times New Roman.
    const Case cases[] = {
        {"", QColor(255, 0, 0), "Times New Roman", 16, true},                         // nothing changes
        {"x\t-13\tArial", QColor(255, 0, 0), "Times New Roman", 16, true},            // bad colour
        {"65280\tbig\tArial", QColor(0, 255, 0), "Times New Roman", 16, true},        // bad height
        {"65280\t-30\tArial\tq\t96\t8\tnnnn", QColor(0, 255, 0), "Arial", -1, true},  // bad pitch
        {"16711680\t-30\tArial\t0\t96\t8", QColor(0, 0, 255), "Arial", 8, false},     // no flags: style cleared
        {"16711680\t-30\tArial\t0\t96\t12\ty", QColor(0, 0, 255), "Arial", 12, true}, // short flags
        {"-2147483633\t-30\tArial\t0\t96\t12\tnnnn", QColor(), "Arial", 12, false},   // a system colour
    };
    for (const Case& c : cases) {
        ChartFont f = sample();
        StringToFont(c.text, f);
        SCOPED_TRACE(c.text);
        if (c.colour.isValid()) {
            EXPECT_EQ(f.color, c.colour);
        }
        EXPECT_EQ(f.font.family(), c.family);
        // A point size of -1 marks the case that stopped before the size field, where the height
        // -30 alone sets the font to 30 pixels.
        if (c.pointSize > 0) {
            EXPECT_EQ(f.font.pointSize(), c.pointSize);
        } else {
            EXPECT_EQ(f.font.pixelSize(), 30);
        }
        EXPECT_EQ(f.font.bold(), c.bold);
    }
}
