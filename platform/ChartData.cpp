#include "platform/ChartData.h"

namespace platform::chart {

// A new bar chart stands flat, its 3D view ready for when it is turned on.
BarChartContent::BarChartContent()
{
    view.rotation = 341;
    view.elevation = 344;
    view.perspective = 25;
    view.zoom = 73;
    view.vertOffset = 0;
    bottomAxis.grid = false;
    bottomAxis.minorTicks = false;
}

} // namespace platform::chart
