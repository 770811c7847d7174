/*
 * Converts between screen coordinates, with y up from the main output's bottom, and the
 * compositor's layout, with y down. Both directions subtract from the same main bottom edge, so a
 * placed frame's corner reads back unchanged.
 */
#include "Platform/Wayland/OutputPlacement.hpp"

#include <cmath>
#include <limits>

namespace waylanddesktop {
namespace {

// The main output's bottom edge in the layout, such as 100 + 1024 = 1124. An index out of range
// falls back to the first output; an empty list throws.
int mainHeight(const std::vector<OutputArea>& outputs, size_t mainOutput) {
    const OutputArea& main = outputs.at(mainOutput < outputs.size() ? mainOutput : 0);
    return main.y + main.height;
}

// Zero inside the area and on its edges.
double distanceSquared(const OutputArea& area, double x, double y) {
    const double dx = x < area.x ? area.x - x : (x > area.x + area.width ? x - (area.x + area.width) : 0);
    const double dy = y < area.y ? area.y - y : (y > area.y + area.height ? y - (area.y + area.height) : 0);
    return dx * dx + dy * dy;
}

}  // namespace

std::optional<OutputPlacement> placeFrame(const appkit::Rect& frame, const std::vector<OutputArea>& outputs,
                                          size_t mainOutput) {
    if (outputs.empty()) return std::nullopt;
    const int width = int(std::lround(frame.size.width)), height = int(std::lround(frame.size.height));
    const int left = int(std::lround(frame.origin.x));
    // With a main bottom of 1080, a frame at y 1500 and 78 high gets 1080 - 1500 - 78 = -498; on
    // an output at y -900 its margin is -498 + 900 = 402.
    const int top = mainHeight(outputs, mainOutput) - int(std::lround(frame.origin.y)) - height;
    const double centreX = left + width / 2.0, centreY = top + height / 2.0;
    size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (size_t index = 0; index < outputs.size(); ++index) {
        const double distance = distanceSquared(outputs[index], centreX, centreY);
        // Strictly less, so on a tie, such as a centre on a shared edge, the earlier output wins.
        if (distance < best) best = distance, nearest = index;
    }
    const OutputArea& output = outputs[nearest];
    return OutputPlacement{nearest, left - output.x, top - output.y, width, height};
}

appkit::Point screenPoint(const std::vector<OutputArea>& outputs, size_t output, size_t mainOutput, double x,
                          double y) {
    const OutputArea& area = outputs.at(output);
    return {area.x + x, mainHeight(outputs, mainOutput) - (area.y + y)};
}

size_t mainOutputIndex(const std::vector<OutputArea>& outputs, const std::string& primaryScreenName) {
    for (size_t index = 0; index < outputs.size(); ++index)
        if (outputs[index].name == primaryScreenName) return index;
    return 0;
}

}  // namespace waylanddesktop
