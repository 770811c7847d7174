#pragma once
// Where a panel's frame lies among the compositor's outputs. Frames are in screen coordinates
// (y up from the bottom of the main output, as every frame of the application is); outputs are
// the compositor's logical areas (y down). A layer-shell surface is placed on one output, at
// margins from that output's top-left corner.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"

namespace waylanddesktop {

struct OutputArea {
    std::string name;  // the compositor's name of it ("HEADLESS-1", "DP-2")
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const OutputArea&) const = default;
};

struct OutputPlacement {
    size_t output = 0;  // index into the outputs
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const OutputPlacement&) const = default;
};

// The output holding the frame's centre, else the one nearest to it; none without outputs.
// `mainOutput` is the output whose bottom is y = 0.
std::optional<OutputPlacement> placeFrame(const appkit::Rect& frame, const std::vector<OutputArea>& outputs,
                                          size_t mainOutput);
// A point at (x, y) from an output's top-left corner, in screen coordinates.
appkit::Point screenPoint(const std::vector<OutputArea>& outputs, size_t output, size_t mainOutput, double x,
                          double y);
// The output Qt calls its primary screen (by name), else the first.
size_t mainOutputIndex(const std::vector<OutputArea>& outputs, const std::string& primaryScreenName);

}  // namespace waylanddesktop
