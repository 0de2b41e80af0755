#pragma once
// What the correspondence analysis's maps show, apart from any window: the
// labelled points of the 2D map for a pair of axes with the map's range, and
// the points of the 3D map with the three axes through the origin.

#include "analysis/CorrespondenceAnalysis.h"

#include <string>
#include <vector>

namespace analysis {

struct LabelledPoint {
    double x = 0;
    double y = 0;
    double z = 0;
    std::string label;
};

// The pairs of axes of the 2D map's choice: 0 axes 1 and 2, 1 axes 1 and 3,
// 2 axes 2 and 3 (the first one horizontal).
struct AxisPair {
    int x = 1;
    int y = 2;
};
AxisPair CorrespondenceAxisPair(int choice);

struct Map2D {
    std::vector<LabelledPoint> keywords;
    std::vector<LabelledPoint> groups;
    // The points' extremes, 0 included.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // One axis only: every point lies on the diagonal (y = x), and the map
    // draws the diagonal with a short line through the origin instead of the
    // cross through it.
    bool diagonal = false;
};
Map2D CorrespondenceMap2D(const CorrespondenceResult& result, int axisChoice, bool showKeywords, bool showGroups);

// A map axis's range: the extremes widened by a tenth of their distance on
// each side.
struct AxisRange {
    double min = 0;
    double max = 0;
};
AxisRange WidenedRange(double min, double max);

// The 3D map: coordinates times 100, each rounded to an integer.
struct Map3D {
    // Every keyword (labelled " " when keywords are not shown, so that they
    // still span the axes), and the groups when shown.
    std::vector<LabelledPoint> keywords;
    std::vector<LabelledPoint> groups;
    // The eight points of the line that draws the axes through the origin:
    // x from its minimum to its maximum, back to the origin, y likewise, z.
    std::vector<LabelledPoint> origin;
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};
Map3D CorrespondenceMap3D(const CorrespondenceResult& result, bool showKeywords, bool showGroups);

} // namespace analysis
