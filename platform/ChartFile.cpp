/*
 * Turns a BarChartContent into indented JSON and back, and saves or loads it as a chart file.
 * Writing builds one QJsonObject per part of the chart. Reading starts from a default content with
 * its series cleared and walks the document with Reader, which checks each member as it reads it
 * and throws Bad at the first wrong one. chartFromJson catches Bad and returns its message, so a
 * bad file never yields a half-read content. Files are written through files::writeFileAtomic, and
 * a file larger than MaxChartFileBytes is refused before any of it is read.
 */
#include "platform/ChartFile.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <stdexcept>

namespace platform::chart {

namespace {

// parse refuses any document whose "format" is not exactly this text.
constexpr const char* FormatName = "Lexitrak chart";

struct GridStyleName {
    Qt::PenStyle style;
    const char* name;
};
// Used in both directions. A pen style missing from this table writes no "gridStyle" member, so
// reading the file back leaves the axis at its default dot line.
constexpr GridStyleName GridStyles[] = {
    {Qt::SolidLine, "solid"},           {Qt::DashLine, "dash"}, {Qt::DotLine, "dot"}, {Qt::DashDotLine, "dashdot"},
    {Qt::DashDotDotLine, "dashdotdot"},
};
// Indexed by the LegendAlignment value, both when writing and when reading, so its order must stay
// that of the enum: Right, Top, Left, Bottom.
constexpr const char* Alignments[] = {"right", "top", "left", "bottom"};

// ---- writing --------------------------------------------------------------------------

QJsonObject fontToJson(const ChartFont& f)
{
    QJsonObject o;
    o["family"] = f.font.family();
    // The pixel size when the font has one; otherwise its point size converted at 96 dpi. For
    // example, 9 pt gives lround(9 * 96 / 72) = 12.
    o["pixelSize"] =
        f.font.pixelSize() > 0 ? f.font.pixelSize() : static_cast<int>(std::lround(f.font.pointSizeF() * 96 / 72));
    o["bold"] = f.font.bold();
    o["italic"] = f.font.italic();
    // name() gives "#rrggbb" with no alpha, one of the two forms Reader::color accepts back.
    o["color"] = f.color.name();
    return o;
}

QJsonObject titleToJson(const Title& t)
{
    QJsonObject o;
    o["lines"] = QJsonArray::fromStringList(t.lines);
    o["font"] = fontToJson(t.font);
    return o;
}

QJsonObject axisToJson(const Axis& a)
{
    QJsonObject o;
    o["automatic"] = a.automatic;
    o["minimum"] = a.minimum;
    o["maximum"] = a.maximum;
    o["increment"] = a.increment;
    o["visible"] = a.visible;
    o["grid"] = a.grid;
    for (const auto& g : GridStyles)
        if (g.style == a.gridStyle) o["gridStyle"] = g.name;
    o["labelFormat"] = a.labelFormat;
    o["startPosition"] = a.startPosition;
    o["endPosition"] = a.endPosition;
    o["title"] = titleToJson(a.title);
    return o;
}

// ---- reading ----------------------------------------------------------------------------

struct Bad {
    // The whole message for the user, already naming the member; chartFromJson returns it as it
    // is.
    std::string what;
};

[[noreturn]] void fail(const QString& path, const char* expected)
{
    // Gives, for example, "axes.left.increment" must not be negative.
    throw Bad{"\"" + path.toStdString() + "\" " + expected};
}

// A member of `o`, checked as it is read; a missing member leaves the target as it is.
class Reader {
public:
    // path_ is the dotted path of this object inside the document, and is empty for the root
    // object.
    Reader(const QJsonObject& o, QString path) : o_(o), path_(std::move(path)) {}

    // At the root, "series" stays "series"; under "axes.left", "grid" becomes "axes.left.grid".
    QString at(const char* key) const { return path_.isEmpty() ? QString(key) : path_ + '.' + key; }
    bool has(const char* key) const { return o_.contains(key); }

    // Like every reader below, this leaves the target alone when the key is absent, so the default
    // shows through, and throws when the key holds the wrong type.
    void flag(const char* key, bool& target) const
    {
        if (!has(key)) return;
        if (!o_[key].isBool()) fail(at(key), "must be true or false");
        target = o_[key].toBool();
    }
    void number(const char* key, double& target) const
    {
        if (!has(key)) return;
        const QJsonValue v = o_[key];
        if (!v.isDouble() || !std::isfinite(v.toDouble())) fail(at(key), "must be a number");
        target = v.toDouble();
    }
    void integer(const char* key, int& target, int lo, int hi) const
    {
        if (!has(key)) return;
        const QJsonValue v = o_[key];
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || d < lo || d > hi)
            fail(at(key), ("must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
        target = static_cast<int>(d);
    }
    void text(const char* key, QString& target) const
    {
        if (!has(key)) return;
        if (!o_[key].isString()) fail(at(key), "must be a text");
        target = o_[key].toString();
    }
    void color(const char* key, QColor& target) const
    {
        if (!has(key)) return;
        // "#rrggbb" (or "#rgb"): the forms with an alpha channel or more than
        // 8 bits a channel could not be saved again as they were read.
        const QString s = o_[key].toString();
        // toString() of a value that is not a string is empty, so such a value fails the size test
        // too. "#abc" (4 characters) and "#aabbcc" (7) pass; "#aabbccdd" is refused.
        if (!o_[key].isString() || !s.startsWith('#') || (s.size() != 4 && s.size() != 7) ||
            !QColor::isValidColorName(s))
            fail(at(key), "must be a colour \"#rrggbb\"");
        target = QColor::fromString(s);
    }
    // An absent key gives nullopt, so callers read nested objects with `if (const auto x = ...)`.
    // The nested Reader carries the longer path for its messages.
    std::optional<Reader> object(const char* key) const
    {
        if (!has(key)) return std::nullopt;
        if (!o_[key].isObject()) fail(at(key), "must be an object");
        return Reader(o_[key].toObject(), at(key));
    }
    // Has no presence check: a missing key is undefined and fails as "must be a list". Callers
    // test has() first when they want "is missing" instead.
    QJsonArray array(const char* key) const
    {
        if (!o_[key].isArray()) fail(at(key), "must be a list");
        return o_[key].toArray();
    }

private:
    QJsonObject o_;
    QString path_;
};

// Starts from the font's current values, so absent members keep them. A font sized in points falls
// back to 12 pixels, and after reading the font is always sized in pixels.
void readFont(const Reader& r, ChartFont& f)
{
    QString family = f.font.family();
    r.text("family", family);
    f.font.setFamily(family);
    int pixels = f.font.pixelSize() > 0 ? f.font.pixelSize() : 12;
    r.integer("pixelSize", pixels, 1, 500);
    f.font.setPixelSize(pixels);
    bool bold = f.font.bold(), italic = f.font.italic();
    r.flag("bold", bold);
    r.flag("italic", italic);
    f.font.setBold(bold);
    f.font.setItalic(italic);
    r.color("color", f.color);
}

void readTitle(const Reader& r, Title& t)
{
    // The lines are replaced only when the member is present. The title is then visible exactly
    // when the list has a line, so "lines": [] hides it.
    if (r.has("lines")) {
        QStringList lines;
        const QJsonArray a = r.array("lines");
        for (int i = 0; i < a.size(); ++i) {
            if (!a[i].isString()) fail(r.at("lines") + '[' + QString::number(i) + ']', "must be a text");
            lines << a[i].toString();
        }
        t.lines = lines;
        t.visible = !lines.isEmpty();
    }
    if (const auto font = r.object("font")) readFont(*font, t.font);
}

void readAxis(const Reader& r, Axis& a)
{
    r.flag("automatic", a.automatic);
    r.number("minimum", a.minimum);
    r.number("maximum", a.maximum);
    r.number("increment", a.increment);
    // Checked after all three numbers are read, so the order of the keys in the file does not
    // matter and a default value is checked as well. Minimum above maximum is refused only for a
    // manual range.
    if (a.increment < 0) fail(r.at("increment"), "must not be negative");
    if (!a.automatic && a.minimum > a.maximum) fail(r.at("minimum"), "must not be above the maximum");
    r.flag("visible", a.visible);
    r.flag("grid", a.grid);
    if (r.has("gridStyle")) {
        QString name;
        r.text("gridStyle", name);
        bool found = false;
        // The names are distinct, so at most one entry matches, even without a break.
        for (const auto& g : GridStyles)
            if (name == QLatin1String(g.name)) {
                a.gridStyle = g.style;
                found = true;
            }
        if (!found) fail(r.at("gridStyle"), "must be solid, dash, dot, dashdot or dashdotdot");
    }
    r.text("labelFormat", a.labelFormat);
    r.integer("startPosition", a.startPosition, 0, 100);
    r.integer("endPosition", a.endPosition, 0, 100);
    if (const auto t = r.object("title")) readTitle(*t, a.title);
}

BarChartContent parse(const QJsonObject& root, const BarChartContent& defaults)
{
    // Everything but the series comes from the defaults; the series come only from the file.
    BarChartContent c = defaults;
    c.series.clear();
    const Reader r(root, {});
    // Checked first, so an unrelated JSON object is reported as not a chart file rather than by
    // one of its members.
    if (!root.contains("format") || root["format"].toString() != QLatin1String(FormatName))
        throw Bad{"it is not a Lexitrak chart file (\"format\" is missing or wrong)"};
    if (!root.contains("version")) fail("version", "is missing");
    int version = 0;
    r.integer("version", version, 1, 1000000);
    // Versions from 1 to 1000000 pass the range check, and any above ChartFileVersion is refused
    // with its number. For example, version 2 gives "...(chart file version 2)".
    if (version > ChartFileVersion)
        throw Bad{"it was written by a newer version of the program (chart file version " + std::to_string(version) +
                  ")"};
    r.color("panelColor", c.panelColor);
    r.color("backWall", c.backWall);
    if (const auto t = r.object("title")) readTitle(*t, c.title);
    if (const auto axes = r.object("axes")) {
        if (const auto a = axes->object("left")) readAxis(*a, c.leftAxis);
        if (const auto a = axes->object("bottom")) readAxis(*a, c.bottomAxis);
        if (const auto a = axes->object("right")) readAxis(*a, c.rightAxis);
    }
    if (const auto l = r.object("legend")) {
        l->flag("visible", c.legend.visible);
        if (l->has("alignment")) {
            QString name;
            l->text("alignment", name);
            int found = -1;
            // The matching index becomes the enum value, as in Alignments.
            for (int i = 0; i < 4; ++i)
                if (name == QLatin1String(Alignments[i])) found = i;
            if (found < 0) fail(l->at("alignment"), "must be right, top, left or bottom");
            c.legend.alignment = static_cast<LegendAlignment>(found);
        }
        l->integer("topPos", c.legend.topPos, 0, 100);
        if (const auto font = l->object("font")) readFont(*font, c.legend.font);
    }
    if (const auto b = r.object("bars")) {
        b->integer("widthPercent", c.bars.widthPercent, 1, 100);
        b->flag("dark3D", c.bars.dark3D);
        if (b->has("arrangement")) {
            QString name;
            b->text("arrangement", name);
            // "behind" is stored as MultiBar::None: each series in its own row.
            if (name == QLatin1String("side")) c.bars.multiBar = MultiBar::Side;
            else if (name == QLatin1String("behind")) c.bars.multiBar = MultiBar::None;
            else fail(b->at("arrangement"), "must be side or behind");
        }
    }
    if (const auto v = r.object("view3D")) {
        v->flag("on", c.view3D);
        v->integer("rotation", c.view.rotation, 0, 360);
        v->integer("elevation", c.view.elevation, 0, 360);
        v->integer("perspective", c.view.perspective, 0, 100);
        v->integer("zoom", c.view.zoom, 1, 400);
        v->flag("orthogonal", c.view.orthogonal);
        v->integer("depthPercent", c.chart3DPercent, 1, 100);
    }
    if (!root.contains("series")) fail("series", "is missing");
    const QJsonArray list = r.array("series");
    // Checked before any series is read.
    if (list.size() > MaxSeries) fail("series", ("holds more than " + std::to_string(MaxSeries) + " series").c_str());
    // Counts points across all series in 64 bits. The total is checked after each series' list
    // size is known and before its points are built, so a file with too many points fails early.
    qint64 points = 0;
    for (int k = 0; k < list.size(); ++k) {
        const QString path = "series[" + QString::number(k) + "]";
        if (!list[k].isObject()) fail(path, "must be an object");
        const Reader s(list[k].toObject(), path);
        Series series;
        // Series from a file start with hidden marks and a depth of 40, not the Series defaults
        // (visible marks, depth 3), so a file that leaves these out gets 40 and hidden marks.
        series.marks.visible = false;
        series.depth = 40;
        s.text("title", series.title);
        if (s.has("kind")) {
            QString kind;
            s.text("kind", kind);
            if (kind != QLatin1String("bar") && kind != QLatin1String("line"))
                fail(s.at("kind"), "must be bar or line");
            series.lineVisible = kind == QLatin1String("line");
        }
        s.color("color", series.color);
        // The file carries no line colour of its own; the line takes the series colour.
        series.lineColor = series.color;
        s.integer("depth", series.depth, 1, 100);
        if (const auto m = s.object("marks")) {
            m->flag("visible", series.marks.visible);
            m->integer("arrowLength", series.marks.arrowLength, 0, 1000);
            m->flag("frame", series.marks.frame);
        }
        if (const auto p = s.object("pointer")) {
            p->flag("visible", series.pointer.visible);
            int style = static_cast<int>(series.pointer.style);
            // Accepts up to Star (8), one more than the options list.
            p->integer("style", style, 0, static_cast<int>(PointStyle::Star));
            series.pointer.style = static_cast<PointStyle>(style);
            p->integer("width", series.pointer.width, 1, 100);
            p->integer("height", series.pointer.height, 1, 100);
        }
        if (!s.has("points")) fail(path + ".points", "is missing");
        const QJsonArray pts = s.array("points");
        points += pts.size();
        if (points > MaxPoints) fail("series", ("hold more than " + std::to_string(MaxPoints) + " points").c_str());
        for (int i = 0; i < pts.size(); ++i) {
            const QString at = path + ".points[" + QString::number(i) + "]";
            if (!pts[i].isObject()) fail(at, "must be an object");
            const Reader pt(pts[i].toObject(), at);
            Point point;
            // The file stores no x: a point's category is its position in the series, so the third
            // point has x = 2.
            point.x = i;
            pt.text("label", point.label);
            // number() skips absent keys, so "value" is required here explicitly.
            if (!pt.has("value")) fail(at + ".value", "is missing");
            pt.number("value", point.y);
            pt.color("color", point.color);
            series.points.push_back(point);
        }
        c.series.push_back(std::move(series));
    }
    return c;
}

} // namespace

// Writes every member the reader knows. Depth is clamped to the 1..100 range that parse accepts.
QByteArray chartToJson(const BarChartContent& c)
{
    QJsonObject root;
    root["format"] = FormatName;
    root["version"] = ChartFileVersion;
    root["panelColor"] = c.panelColor.name();
    root["backWall"] = c.backWall.name();
    root["title"] = titleToJson(c.title);
    QJsonObject axes;
    axes["left"] = axisToJson(c.leftAxis);
    axes["bottom"] = axisToJson(c.bottomAxis);
    axes["right"] = axisToJson(c.rightAxis);
    root["axes"] = axes;
    QJsonObject legend;
    legend["visible"] = c.legend.visible;
    legend["alignment"] = Alignments[static_cast<int>(c.legend.alignment)];
    legend["topPos"] = c.legend.topPos;
    legend["font"] = fontToJson(c.legend.font);
    root["legend"] = legend;
    QJsonObject bars;
    bars["widthPercent"] = c.bars.widthPercent;
    bars["dark3D"] = c.bars.dark3D;
    bars["arrangement"] = c.bars.multiBar == MultiBar::Side ? "side" : "behind";
    root["bars"] = bars;
    QJsonObject view;
    view["on"] = c.view3D;
    view["rotation"] = c.view.rotation;
    view["elevation"] = c.view.elevation;
    view["perspective"] = c.view.perspective;
    view["zoom"] = c.view.zoom;
    view["orthogonal"] = c.view.orthogonal;
    view["depthPercent"] = c.chart3DPercent;
    root["view3D"] = view;
    QJsonArray list;
    for (const Series& s : c.series) {
        QJsonObject o;
        o["title"] = s.title;
        o["kind"] = s.lineVisible ? "line" : "bar";
        o["color"] = s.color.name();
        o["depth"] = std::clamp(s.depth, 1, 100);
        QJsonObject marks;
        marks["visible"] = s.marks.visible;
        marks["arrowLength"] = s.marks.arrowLength;
        marks["frame"] = s.marks.frame;
        o["marks"] = marks;
        QJsonObject pointer;
        pointer["visible"] = s.pointer.visible;
        pointer["style"] = static_cast<int>(s.pointer.style);
        pointer["width"] = s.pointer.width;
        pointer["height"] = s.pointer.height;
        o["pointer"] = pointer;
        QJsonArray pts;
        for (const Point& p : s.points) {
            QJsonObject po;
            po["label"] = p.label;
            // JSON has no NaN or infinity, and the reader refuses them, so such values are written
            // as 0.
            po["value"] = std::isfinite(p.y) ? p.y : 0.0;
            // Written only when set, so an unset colour reads back invalid and the point takes the
            // series colour.
            if (p.color.isValid()) po["color"] = p.color.name();
            pts.append(po);
        }
        o["points"] = pts;
        list.append(o);
    }
    root["series"] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::variant<BarChartContent, std::string> chartFromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A syntax error gives a null document. The message carries Qt's error text and its byte
    // offset.
    if (doc.isNull())
        return "it is not valid JSON (" + error.errorString().toStdString() + " at byte " +
               std::to_string(error.offset) + ")";
    if (!doc.isObject()) return std::string("it is not a Lexitrak chart file (no JSON object)");
    try {
        // Each read parses against a fresh default content, so nothing carries over from an
        // earlier chart.
        return parse(doc.object(), BarChartContent{});
    } catch (const Bad& bad) {
        return bad.what;
    }
}

void writeChartFile(const std::filesystem::path& file, const BarChartContent& chart)
{
    const QByteArray json = chartToJson(chart);
    const auto result =
        files::writeFileAtomic(file, std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
    // writeFileAtomic reports failure in its result; here that failure becomes the documented
    // exception.
    if (!result.ok) throw std::runtime_error(result.error);
}

std::variant<BarChartContent, std::string> readChartFile(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return "it cannot be opened (" + in.errorString().toStdString() + ")";
    // The size is checked before readAll(), so an oversized file is never loaded into memory.
    if (in.size() > MaxChartFileBytes) return std::string("it is too large to be a chart file");
    const QByteArray bytes = in.readAll();
    // Checked after readAll(), which has no error return of its own, so a failed read is told
    // apart from short content.
    if (in.error() != QFileDevice::NoError) return "it cannot be read (" + in.errorString().toStdString() + ")";
    return chartFromJson(bytes);
}

} // namespace platform::chart
