#pragma once
// The recording bar's colours: sRGB components from 0 to 1 with an alpha. The bar is always
// dark, so the system's accent colours are one fixed table of their dark-appearance values.
namespace quendra {

struct BarColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
    BarColor withAlpha(double a) const { return {red, green, blue, a}; }
    bool operator==(const BarColor&) const = default;
};

namespace BarColors {

constexpr BarColor sRGB(int red, int green, int blue) { return {red / 255.0, green / 255.0, blue / 255.0, 1}; }

inline constexpr BarColor red = sRGB(255, 69, 58);
inline constexpr BarColor orange = sRGB(255, 159, 10);
inline constexpr BarColor yellow = sRGB(255, 214, 10);
inline constexpr BarColor green = sRGB(48, 209, 88);
inline constexpr BarColor blue = sRGB(10, 132, 255);
inline constexpr BarColor purple = sRGB(191, 90, 242);
inline constexpr BarColor white = {1, 1, 1, 1};
inline constexpr BarColor black = {0, 0, 0, 1};
// A note about the microphone in the status line.
inline constexpr BarColor note = {0.61, 0.8, 1.0, 1};
// The corner's words and speed.
inline constexpr BarColor warmWhite = sRGB(240, 236, 228);
// The live text's marks and pills and the blue of their backings.
inline constexpr BarColor markBlue = sRGB(90, 176, 255);
inline constexpr BarColor pillBlue = sRGB(140, 198, 255);
inline constexpr BarColor backingBlue = sRGB(10, 132, 255);

}  // namespace BarColors
}  // namespace quendra
