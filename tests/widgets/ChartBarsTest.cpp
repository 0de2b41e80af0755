// Bar and line charts: bars drawn where their values are, flat and in 3D;
// axis labels; and the chart file: a round trip and damaged files, each
// refused with a message naming what is wrong.
#include "widgets/ChartBars.h"
#include "platform/ChartFile.h"
#include "tests/common/TestFiles.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace widgets::chart;

using namespace platform::chart;

namespace {

// Channels are compared one by one and alpha is ignored. The default tolerance of 10 lets a pixel
// that is slightly shaded or blended at an edge still match, so (250, 6, 0) counts as Red but
// (240, 0, 0) does not.
bool near(QColor a, QColor b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Both coordinates are floored, so the point (12.7, 3.2) reads the pixel (12, 3), whose square
// contains it; a plain cast would round negative coordinates toward zero instead.
QColor at(const QImage& image, QPointF p)
{
    return image.pixelColor(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

// The tolerance here is 4, tighter than near's default, so that front faces and the darker side
// faces of a 3D bar are counted apart.
int countColour(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += near(image.pixelColor(x, y), colour, 4) ? 1 : 0;
    return n;
}

// Point i gets x = i and the label C(i+1), so {10, 40, 20} becomes (0, 10, "C1"), (1, 40, "C2"),
// (2, 20, "C3"). With marks and pointers hidden, only the bar fill is left to be found on the
// picture. Depth 40 is what the file round trip expects back.
Series bars(const QString& title, QColor colour, std::vector<double> values)
{
    Series s;
    s.title = title;
    s.color = colour;
    s.depth = 40;
    s.marks.visible = false;
    s.pointer.visible = false;
    for (std::size_t i = 0; i < values.size(); ++i) s.add(static_cast<double>(i), values[i], QString("C%1").arg(i + 1));
    return s;
}

// Pure red and pure blue differ by 255 in two channels, far beyond any tolerance used here, so one
// series can never be taken for the other.
const QColor Red(255, 0, 0), Blue(0, 0, 255);

} // namespace

TEST(ChartBars, FlatBarsStandWhereTheirValuesAre)
{
    ChartBars chart;
    chart.resize(600, 400);
    chart.seriesList = {bars("A", Red, {10, 40, 20}), bars("B", Blue, {30, 5, 35})};
    // With the axis not automatic, the fixed range 0 to 44 applies instead of one derived from the
    // data (largest value 40), which makes the positions from toPixels predictable.
    chart.leftAxis.automatic = false;
    chart.leftAxis.minimum = 0;
    chart.leftAxis.maximum = 44;
    chart.leftAxis.increment = 4;
    const QImage image = chart.toImage(QSize(600, 400));
    // Side by side: series A in the left half of each category's 70 %, B in the right half.
    const std::vector<std::vector<double>> values = {{10, 40, 20}, {30, 5, 35}};
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 3; ++i) {
            // Each category's bars fill 70 % of a unit around x = i, from i - 0.35 to i + 0.35.
            // Each of the two series takes half of that, 0.35, and its centre lies (s + 0.5) *
            // 0.35 from the left edge. For s = 1, i = 2 this gives 2 - 0.35 + 0.525 = 2.175.
            const double x = i - 0.35 + (s + 0.5) * 0.35;
            const double v = values[s][i];
            const QColor colour = s == 0 ? Red : Blue;
            // Half the value is the middle of the bar's height, well away from the bar's top and
            // bottom edges, where pixels may be blended.
            EXPECT_TRUE(near(at(image, chart.toPixels(x, v / 2, image.size())), colour)) << s << " " << i;
            // Above the bar's top: the wall, not the bar.
            EXPECT_FALSE(near(at(image, chart.toPixels(x, v + 2, image.size())), colour)) << s << " " << i;
        }
    // The value axis: 0 at the bottom, 44 at the top of the same box.
    const QPointF zero = chart.toPixels(-0.5, 0, image.size());
    // Both ends use the same x, -0.5. An equal pixel x means the value axis is vertical, and more
    // than 250 of the 400 rows between 0 and 44 means it spans most of the picture's height.
    const QPointF top = chart.toPixels(-0.5, 44, image.size());
    EXPECT_NEAR(zero.x(), top.x(), 0.5);
    EXPECT_GT(zero.y() - top.y(), 250);
}

// In 3D, bar positions are not computed, so only counts of pixels in each colour are checked, and
// whether the picture changes when the view turns.
TEST(ChartBars, In3DTheBarsAreBoxesAndTurnWithTheView)
{
    ChartBars chart;
    chart.seriesList = {bars("A", Red, {10, 40, 20}), bars("B", Blue, {30, 5, 35})};
    chart.view3D = true;
    chart.bars.multiBar = MultiBar::None; // one behind another
    const QImage front = chart.toImage(QSize(600, 400));
    // Both series are seen, with darker sides.
    EXPECT_GT(countColour(front, Red), 500);
    EXPECT_GT(countColour(front, Blue), 200);
    // QColor::darker(140) and darker(115) divide the colour's value by 1.4 and 1.15. A side face
    // may be drawn in either shade, so the two counts are added.
    EXPECT_GT(countColour(front, Red.darker(140)) + countColour(front, Red.darker(115)), 50);
    // Only a change of the picture is checked, not which way it turned.
    chart.view.rotation = 320;
    chart.view.elevation = 330;
    const QImage turned = chart.toImage(QSize(600, 400));
    EXPECT_NE(front, turned);
    // Lines in 3D are ribbons of the series' colour.
    for (Series& s : chart.seriesList) s.lineVisible = true;
    EXPECT_GT(countColour(chart.toImage(QSize(600, 400)), Blue), 200);
}

TEST(ChartBars, AxisLabelsFollowTheirFormat)
{
    // "#,##0.###" groups thousands with a comma and shows at most three decimals, dropping
    // trailing zeros: 1234.5 gives "1,234.5" and 0.25 gives "0.25". A trailing % is appended to
    // the value as it stands, so 12 gives "12%", not "1200%".
    EXPECT_EQ(formatAxisValue(1234.5, "#,##0.###"), "1,234.5");
    EXPECT_EQ(formatAxisValue(12, "#,##0.###%"), "12%");
    EXPECT_EQ(formatAxisValue(0.25, "#,##0.###"), "0.25");
    // A tiny negative value, rounded to no decimals, comes out as "0" without a minus sign.
    EXPECT_EQ(formatAxisValue(-0.0001, "0"), "0");
    // Increments come out as round numbers: 7 and 4 give 2, not 7 / 4 = 1.75.
    EXPECT_DOUBLE_EQ(niceIncrement(100, 10), 10);
    EXPECT_DOUBLE_EQ(niceIncrement(7, 4), 2);
}

// ---- the chart file ------------------------------------------------------------------

TEST(ChartFile, KeepsEverythingTheChartShows)
{
    // Fields across the title, axes, legend, bars, 3D view and series are set, written with
    // writeChartFile, read back with readChartFile and compared one by one. The doubles are
    // compared exactly, so they must come back unchanged.
    BarChartContent c;
    c.title.lines = {"Count of frequency by GROUP", "second line"};
    c.title.visible = true;
    c.title.font.font.setBold(true);
    c.title.font.font.setPixelSize(16);
    c.leftAxis.automatic = false;
    c.leftAxis.maximum = 44;
    c.leftAxis.increment = 4;
    c.leftAxis.gridStyle = Qt::DashDotLine;
    c.leftAxis.labelFormat = "#,##0.###%";
    c.leftAxis.title.lines = {"Count"};
    c.rightAxis.title.lines = {"Categories"};
    c.legend.alignment = LegendAlignment::Bottom;
    c.legend.topPos = 0;
    c.bars.multiBar = MultiBar::None;
    c.bars.widthPercent = 55;
    c.view3D = true;
    c.view.rotation = 12;
    c.view.elevation = 300;
    c.view.orthogonal = true;
    c.chart3DPercent = 33;
    // The series titles include a non-ASCII letter, and the values include zero, a negative number
    // and fractions, all compared exactly after the round trip.
    c.series = {bars("GOOD", Red, {1.5, 0, 3.25}), bars("BAD \u00e9", Blue, {2, 7, -1})};
    c.series[1].lineVisible = true;
    c.series[1].pointer.style = PointStyle::Star;
    // Only this point gets its own colour. The check on series[0].points[0] shows that a point
    // without one reads back as an invalid QColor, not as some default colour.
    c.series[1].points[2].color = QColor(1, 2, 3);

    const auto file = testfiles::freshFolder() / "chart.LKX";
    writeChartFile(file, c);
    const auto read = readChartFile(file);
    // readChartFile returns either the content or an error string in a std::variant; on failure
    // the message is printed with the assertion.
    ASSERT_TRUE(std::holds_alternative<BarChartContent>(read)) << std::get<std::string>(read);
    const BarChartContent& r = std::get<BarChartContent>(read);
    EXPECT_EQ(r.title.lines, c.title.lines);
    EXPECT_TRUE(r.title.font.font.bold());
    EXPECT_EQ(r.title.font.font.pixelSize(), 16);
    EXPECT_FALSE(r.leftAxis.automatic);
    EXPECT_EQ(r.leftAxis.maximum, 44);
    EXPECT_EQ(r.leftAxis.increment, 4);
    EXPECT_EQ(r.leftAxis.gridStyle, Qt::DashDotLine);
    EXPECT_EQ(r.leftAxis.labelFormat, "#,##0.###%");
    EXPECT_EQ(r.rightAxis.title.lines, QStringList{"Categories"});
    EXPECT_EQ(r.legend.alignment, LegendAlignment::Bottom);
    EXPECT_EQ(r.bars.multiBar, MultiBar::None);
    EXPECT_EQ(r.bars.widthPercent, 55);
    EXPECT_TRUE(r.view3D);
    EXPECT_EQ(r.view.rotation, 12);
    EXPECT_EQ(r.view.elevation, 300);
    EXPECT_TRUE(r.view.orthogonal);
    EXPECT_EQ(r.chart3DPercent, 33);
    ASSERT_EQ(r.series.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(r.series[k].title, c.series[k].title);
        EXPECT_EQ(r.series[k].color, c.series[k].color);
        EXPECT_EQ(r.series[k].lineVisible, c.series[k].lineVisible);
        // The bars helper gave every series depth 40.
        EXPECT_EQ(r.series[k].depth, 40);
        ASSERT_EQ(r.series[k].points.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(r.series[k].points[i].y, c.series[k].points[i].y);
            EXPECT_EQ(r.series[k].points[i].label, c.series[k].points[i].label);
        }
    }
    EXPECT_EQ(r.series[1].pointer.style, PointStyle::Star);
    EXPECT_EQ(r.series[1].points[2].color, QColor(1, 2, 3));
    EXPECT_FALSE(r.series[0].points[0].color.isValid());
}

// Titles, series and labels in any script are written whole (UTF-8) and read
// back as they were, never as "?".
TEST(ChartFile, TextsBeyondCp1252AreKeptWhole)
{
    BarChartContent c;
    c.title.lines = {QString::fromUtf8("Łódź by RÉGION"), QString::fromUtf8("Ελλάδα")};
    c.leftAxis.title.lines = {QString::fromUtf8("Москва")};
    c.series = {bars(QString::fromUtf8("ŻÓŁW"), Red, {1, 2})};
    // The emoji lies outside the Basic Multilingual Plane: a surrogate pair in QString and four
    // bytes in UTF-8.
    c.series[0].points[1].label = QString::fromUtf8("İstanbul 😀");
    const auto file = testfiles::freshFolder() / "chart.LKX";
    writeChartFile(file, c);
    // The raw bytes are searched for each text in UTF-8, the encoding of the literals below, so
    // each text must appear in the file literally, neither escaped nor replaced.
    const std::string bytes = testfiles::readBytes(file);
    for (const char* text : {"Łódź by RÉGION", "Ελλάδα", "Москва", "ŻÓŁW", "İstanbul 😀"})
        EXPECT_NE(bytes.find(text), std::string::npos) << text;
    // A '?' anywhere would mark a character that could not be encoded; the file's own syntax is
    // expected to contain none.
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    const auto read = readChartFile(file);
    ASSERT_TRUE(std::holds_alternative<BarChartContent>(read)) << std::get<std::string>(read);
    const BarChartContent& r = std::get<BarChartContent>(read);
    EXPECT_EQ(r.title.lines, c.title.lines);
    EXPECT_EQ(r.leftAxis.title.lines, c.leftAxis.title.lines);
    ASSERT_EQ(r.series.size(), 1u);
    EXPECT_EQ(r.series[0].title, c.series[0].title);
    ASSERT_EQ(r.series[0].points.size(), 2u);
    EXPECT_EQ(r.series[0].points[1].label, c.series[0].points[1].label);
}

TEST(ChartFile, DamagedFilesAreRefusedWithWhatIsWrong)
{
    // Most cases start with this prefix: the right format and version 1, with the object left
    // open. Each case appends its own members and the closing brace.
    const std::string head = R"({"format": "Lexitrak chart", "version": 1, )";
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Each case gives the text and a fragment its error message must contain. Faults inside the
    // content are named by their path, such as series[0].points[0].value or title.font.color.
    const Case cases[] = {
        {"empty", "", "not valid JSON"},
        {"cut short", head + R"("series": [{"title": "A", "points": [{"value": 1)", "not valid JSON"},
        {"a list", "[1, 2]", "not a Lexitrak chart"},
        {"another format", R"({"format": "other", "version": 1, "series": []})", "not a Lexitrak chart"},
        {"no version", R"({"format": "Lexitrak chart", "series": []})", "version"},
        {"newer version", R"({"format": "Lexitrak chart", "version": 7, "series": []})", "newer version"},
        {"no series", head + R"("title": {"lines": ["x"]}})", "series"},
        {"series not a list", head + R"("series": {"a": 1}})", "series"},
        {"value as text", head + R"("series": [{"points": [{"value": "12"}]}]})", "series[0].points[0].value"},
        {"missing value", head + R"("series": [{"points": [{"label": "a"}]}]})", "series[0].points[0].value"},
        {"bad colour", head + R"("series": [{"color": "reddish", "points": []}]})", "series[0].color"},
        // Colours that could not be saved again as they are: with alpha, or 12 or 16 bits a channel.
        {"colour with alpha", head + R"("panelColor": "#80ff0000", "series": []})", "panelColor"},
        {"12-bit colour", head + R"("series": [{"points": [{"value": 1, "color": "#123456789"}]}]})",
         "series[0].points[0].color"},
        {"16-bit colour", head + R"("title": {"font": {"color": "#ffff00000000"}}, "series": []})", "title.font.color"},
        {"rotation out of range", head + R"("view3D": {"rotation": 7000}, "series": []})", "view3D.rotation"},
        {"bad kind", head + R"("series": [{"kind": "pie", "points": []}]})", "series[0].kind"},
        {"minimum above maximum",
         head + R"("axes": {"left": {"automatic": false, "minimum": 5, "maximum": 1}}, "series": []})",
         "axes.left.minimum"},
        {"negative increment", head + R"("axes": {"left": {"increment": -1}}, "series": []})", "axes.left.increment"},
        {"bad alignment", head + R"("legend": {"alignment": "middle"}, "series": []})", "legend.alignment"},
    };
    for (const Case& c : cases) {
        // chartFromJson parses the bytes without touching a file and returns the same variant of
        // content or message as readChartFile.
        const auto read = chartFromJson(QByteArray::fromStdString(c.text));
        ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.name;
        EXPECT_NE(std::get<std::string>(read).find(c.says), std::string::npos)
            << c.name << ": " << std::get<std::string>(read);
    }
    // A missing file says so; an empty series list is a good (empty) chart.
    EXPECT_TRUE(std::holds_alternative<std::string>(readChartFile(testfiles::freshFolder() / "none.LKX")));
    // A chart with only the format, the version and an empty series list is accepted and has no
    // series.
    const auto empty = chartFromJson(QByteArray::fromStdString(head + R"("series": []})"));
    ASSERT_TRUE(std::holds_alternative<BarChartContent>(empty));
    EXPECT_TRUE(std::get<BarChartContent>(empty).series.empty());
    // The three-digit form doubles each digit, so "#0a0" reads as (0x00, 0xaa, 0x00).
    const auto shortColour = chartFromJson(QByteArray::fromStdString(head + R"("backWall": "#0a0", "series": []})"));
    ASSERT_TRUE(std::holds_alternative<BarChartContent>(shortColour));
    EXPECT_EQ(std::get<BarChartContent>(shortColour).backWall, QColor(0, 0xaa, 0));
}
