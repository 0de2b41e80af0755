/*
 * Turns a correspondence result into the points that the 2D and 3D maps draw. Each point's
 * coordinate on an axis is read through coordinate(), which gives 0 for an axis the result lacks.
 * widen() then grows the map's extremes, which start at 0, so the origin always stays inside the
 * range. The 2D map takes its pair of axes from the choice. The 3D map multiplies every coordinate
 * by 100, rounds it, and builds its axis line from the extremes.
 */
#include "analysis/CorrespondenceMaps.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// Coordinate of a point on axis `axis` (1..3); 0 on an axis the result lacks.
double coordinate(const std::array<double, 3>& point, int axis, int axisCount)
{
    // The axis is 1-based, so axis - 1 is the array index. An axis above axisCount reads 0 even
    // though the array always holds three entries: for example, axis 3 with axisCount 2 gives 0.
    return axis >= 1 && axis <= axisCount ? point[static_cast<std::size_t>(axis - 1)] : 0.0;
}

void widen(double v, double& min, double& max)
{
    if (v < min) min = v;
    if (v > max) max = v;
}

double times100(double v) { return std::nearbyint(100 * v); }

} // namespace

AxisPair CorrespondenceAxisPair(int choice)
{
    // Any choice other than 1 or 2, out-of-range ones included, falls back to axes 1 and 2.
    switch (choice) {
    case 1: return {1, 3};
    case 2: return {2, 3};
    default: return {1, 2};
    }
}

Map2D CorrespondenceMap2D(const CorrespondenceResult& result, int axisChoice, bool showKeywords, bool showGroups)
{
    Map2D map;
    const AxisPair axes = CorrespondenceAxisPair(axisChoice);
    const int count = result.axisCount;
    map.diagonal = count == 1;
    const auto add = [&](const std::vector<std::array<double, 3>>& coords, const std::vector<std::string>& labels,
                         std::vector<LabelledPoint>& into) {
        into.reserve(coords.size());
        for (std::size_t i = 0; i < coords.size(); ++i) {
            const double x = coordinate(coords[i], axes.x, count);
            // With a single axis, y copies x instead of reading axis 2, which would be 0 for every
            // point and flatten the map onto the x axis.
            const double y = count == 1 ? x : coordinate(coords[i], axes.y, count);
            widen(x, map.minX, map.maxX);
            widen(y, map.minY, map.maxY);
            // A point with no label at its index gets an empty label. The 2D map leaves z at 0.
            into.push_back({x, y, 0, i < labels.size() ? labels[i] : std::string()});
        }
    };
    if (showKeywords) add(result.keywordCoords, result.keywordLabels, map.keywords);
    if (showGroups) add(result.groupCoords, result.groupLabels, map.groups);
    return map;
}

AxisRange WidenedRange(double min, double max)
{
    // A zero width gives no margin. For example, min -1 and max 2 give a margin of 0.3 and a range
    // from -1.3 to 2.3.
    const double margin = 0.1 * std::fabs(max - min);
    return {min - margin, max + margin};
}

Map3D CorrespondenceMap3D(const CorrespondenceResult& result, bool showKeywords, bool showGroups)
{
    Map3D map;
    const int count = result.axisCount;
    const auto add = [&](const std::vector<std::array<double, 3>>& coords, const std::vector<std::string>& labels,
                         bool labelled, std::vector<LabelledPoint>& into) {
        into.reserve(coords.size());
        for (std::size_t i = 0; i < coords.size(); ++i) {
            const double x = coordinate(coords[i], 1, count);
            const double y = coordinate(coords[i], 2, count);
            const double z = coordinate(coords[i], 3, count);
            widen(x, map.minX, map.maxX);
            widen(y, map.minY, map.maxY);
            widen(z, map.minZ, map.maxZ);
            into.push_back(
                {times100(x), times100(y), times100(z), labelled && i < labels.size() ? labels[i] : std::string(" ")});
        }
    };
    add(result.keywordCoords, result.keywordLabels, showKeywords, map.keywords);
    if (showGroups) add(result.groupCoords, result.groupLabels, true, map.groups);
    // The axis ends are the unscaled extremes, scaled and rounded like the points, so the line
    // spans every point. An axis whose extremes are both 0 collapses to the origin.
    map.origin = {
        {times100(map.minX), 0, 0, {}}, {times100(map.maxX), 0, 0, {}}, {0, 0, 0, {}},
        {0, times100(map.minY), 0, {}}, {0, times100(map.maxY), 0, {}}, {0, 0, 0, {}},
        {0, 0, times100(map.minZ), {}}, {0, 0, times100(map.maxZ), {}},
    };
    return map;
}

} // namespace analysis
