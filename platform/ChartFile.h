#pragma once
// The chart file (".LKX"): a bar or line chart with its data, as UTF-8 JSON.
//
//   {
//     "format": "Lexitrak chart",          required, exactly this
//     "version": 1,                        required; a higher version is refused
//     "panelColor": "#rrggbb", "backWall": "#rrggbb",
//     "title": <title>,
//     "axes": {"left": <axis>, "bottom": <axis>, "right": <axis>},
//     "legend": {"visible": bool, "alignment": "right"|"top"|"left"|"bottom",
//                "topPos": 0..100, "font": <font>},
//     "bars": {"widthPercent": 1..100, "dark3D": bool, "arrangement": "side"|"behind"},
//     "view3D": {"on": bool, "rotation": 0..360, "elevation": 0..360, "perspective": 0..100,
//                "zoom": 1..400, "orthogonal": bool, "depthPercent": 1..100},
//     "series": [ {"title": text, "kind": "bar"|"line", "color": "#rrggbb", "depth": 1..100,
//                  "marks": {"visible": bool, "arrowLength": int, "frame": bool},
//                  "pointer": {"visible": bool, "style": 0..8, "width": int, "height": int},
//                  "points": [ {"label": text, "value": number, "color": "#rrggbb" (optional)} ] } ]
//   }
//   <title> = {"lines": [text...], "font": <font>}
//   <font>  = {"family": text, "pixelSize": int, "bold": bool, "italic": bool, "color": "#rrggbb"}
//   <axis>  = {"automatic": bool, "minimum": n, "maximum": n, "increment": n, "visible": bool,
//              "grid": bool, "gridStyle": "solid"|"dash"|"dot"|"dashdot"|"dashdotdot",
//              "labelFormat": text, "startPosition": 0..100, "endPosition": 0..100, "title": <title>}
//
// Every member but "format", "version" and "series" may be left out and takes
// the chart's default. A member of the wrong type or out of its range, a value
// that is not a finite number, or more than MaxSeries series or MaxPoints
// points in all make the whole file unreadable, with a message that names the
// member; nothing is read from such a file.

#include "platform/ChartData.h"

#include <QByteArray>

#include <filesystem>
#include <string>
#include <variant>

namespace platform::chart {

inline constexpr int ChartFileVersion = 1;
inline constexpr int MaxSeries = 10000;
inline constexpr int MaxPoints = 2000000;
inline constexpr qint64 MaxChartFileBytes = 256LL * 1024 * 1024;

QByteArray chartToJson(const BarChartContent& chart);
// The chart in `json`, or a message saying what is wrong with it.
std::variant<BarChartContent, std::string> chartFromJson(const QByteArray& json);

// Writes the file through a temporary file and a rename. Throws
// std::runtime_error on failure (no file is left behind).
void writeChartFile(const std::filesystem::path& file, const BarChartContent& chart);
// Reads a chart file; a message when it cannot be read or is not a good chart file.
std::variant<BarChartContent, std::string> readChartFile(const std::filesystem::path& file);

} // namespace platform::chart
