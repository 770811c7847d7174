#pragma once
// `quendra --render-setup <folder>`: every setup page in its 30 named states, the permission
// guide panel and the What's New window, each drawn light and then dark as PNG files in the
// folder (66 in all), replacing files of the same names. No display is needed: the mode draws
// off screen at a scale of 1 with fixed palettes and font. It reads the command word for each
// state and "Resources/AppIcon.png" from the current folder, and writes no setting and starts no
// timer, capture or guide. Qt stays out of this header. Main thread only.
#include <filesystem>
#include <string>
#include <vector>

namespace quendra::SetupPreviewRenderer {

// Needs the process's Qt application. Returns the files written, in the order written; throws
// std::runtime_error for a folder that cannot be made or an image that cannot be drawn or
// written (the images written before it stay).
std::vector<std::filesystem::path> renderAll(const std::filesystem::path& folder);

// The mode: makes the off-screen application when the process has none, renders, and returns 0;
// a failure prints its message on standard error and returns 1.
int runMode(const std::string& folder);

}  // namespace quendra::SetupPreviewRenderer
