#pragma once
// Text in runs of one style each, as the bar lays it out and draws it. The bar's font is one
// fixed family, so widths are the same on every machine; sizes are design points, one
// device-independent pixel each.
#include "Sources/Quendra/Bar/BarColor.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra {

struct BarFont {
    enum class Weight { regular, semibold, bold };
    double pointSize = 13.5;
    Weight weight = Weight::regular;
    bool operator==(const BarFont&) const = default;
    static constexpr const char* family = "DejaVu Sans";
};

struct TextStyle {
    BarFont font;
    BarColor color = BarColors::white;
    double baselineOffset = 0;         // points up from the line's baseline
    std::optional<std::string> powerRun;  // "mark" or "pill" on a recognised spoken command
    bool operator==(const TextStyle&) const = default;
};

struct StyledRun {
    std::string text;
    TextStyle style;
    bool operator==(const StyledRun&) const = default;
};

struct StyledText {
    std::vector<StyledRun> runs;
    std::string plainText() const {
        std::string all;
        for (const auto& run : runs) all += run.text;
        return all;
    }
    bool operator==(const StyledText&) const = default;
};

}  // namespace quendra
