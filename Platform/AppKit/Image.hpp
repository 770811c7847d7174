#pragma once
// A picture handed between the application and the desktop: the tray's icon, an app's icon.
#include <cstdint>
#include <string>
#include <vector>

namespace appkit {

// A small picture: a named symbol, or pixels (RGBA, row by row) when drawn by the application.
struct Image {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool isTemplate = false;  // only its alpha counts: the tray tints it in the panel's text colour
    std::string accessibilityDescription;  // what a screen reader says for it
    bool operator==(const Image&) const = default;
};

}  // namespace appkit
