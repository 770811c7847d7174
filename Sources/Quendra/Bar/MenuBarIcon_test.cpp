#include "Sources/Quendra/Bar/MenuBarIcon.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quendra {
namespace {

int alphaAt(const appkit::Image& image, int x, int y) { return image.rgba[(size_t(y) * image.width + x) * 4 + 3]; }

// The highest alpha in the columns [x0, x1) of the rows [y0, y1).
int mostAlpha(const appkit::Image& image, int x0, int x1, int y0, int y1) {
    int most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) most = std::max(most, alphaAt(image, x, y));
    return most;
}

TEST(MenuBarIcon, TheRecordingLookIsOneSharedRedImage) {
    auto listening = menuBarIcon(MenuBarIconStyle::recording, true);
    auto notListening = menuBarIcon(MenuBarIconStyle::recording, false);
    EXPECT_EQ(listening.get(), notListening.get());
    EXPECT_EQ(listening->width, 24);
    EXPECT_EQ(listening->height, 18);
    EXPECT_FALSE(listening->isTemplate);
    EXPECT_EQ(listening->accessibilityDescription, "Quendra, recording");
    // Red pill in the corner, white glyph inside.
    const uint8_t* corner = &listening->rgba[(size_t(9) * 24 + 1) * 4];
    EXPECT_GT(corner[0], 200);
    EXPECT_LT(corner[1], 120);
    EXPECT_EQ(alphaAt(*listening, 12, 0), 0);  // the pill starts one point down
}

TEST(MenuBarIcon, TemplateLooksDrawTheirSpeedLines) {
    for (auto style : {MenuBarIconStyle::idle, MenuBarIconStyle::loading, MenuBarIconStyle::processing}) {
        auto image = menuBarIcon(style, false);
        EXPECT_EQ(image->width, 18);
        EXPECT_EQ(image->height, 18);
        EXPECT_TRUE(image->isTemplate);
        EXPECT_EQ(image->accessibilityDescription, "Quendra");
    }
    auto idle = menuBarIcon(MenuBarIconStyle::idle, false);
    auto loading = menuBarIcon(MenuBarIconStyle::loading, false);
    auto processing = menuBarIcon(MenuBarIconStyle::processing, false);
    // Speed lines at y 6.8, 9.4 and 12.0 between x 1 and 5; the outline starts right of x 6.
    auto line = [](const appkit::Image& image, int row) { return mostAlpha(image, 2, 4, row, row + 1); };
    EXPECT_GT(line(*idle, 6), 128);
    EXPECT_GT(line(*idle, 9), 128);
    EXPECT_GT(line(*idle, 11), 128);
    EXPECT_EQ(mostAlpha(*loading, 0, 6, 0, 18), 0);
    EXPECT_EQ(line(*processing, 6), 0);
    EXPECT_GT(line(*processing, 9), 128);
    EXPECT_EQ(line(*processing, 11), 0);
    // Loading strokes the outline at 0.45.
    EXPECT_LE(mostAlpha(*loading, 6, 18, 0, 18), int(std::lround(0.45 * 255)) + 1);
    EXPECT_GT(mostAlpha(*loading, 6, 18, 0, 18), 100);
}

TEST(MenuBarIcon, ListeningPunchesAHoleWithADimDot) {
    auto plain = menuBarIcon(MenuBarIconStyle::idle, false);
    auto listening = menuBarIcon(MenuBarIconStyle::idle, true);
    // Pixels wholly inside the 7 pt circle (centre 15, 14.5) lose the glyph; those wholly
    // inside the 4.5 pt dot carry the dot's alpha.
    const int dot = int(std::lround(0.55 * 255));
    int mostInHoleBefore = 0;
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) {
            double dx = x + 0.5 - 15, dy = y + 0.5 - 14.5, distance = std::sqrt(dx * dx + dy * dy);
            if (distance > 3.5 - 0.71) continue;
            mostInHoleBefore = std::max(mostInHoleBefore, alphaAt(*plain, x, y));
            EXPECT_LE(alphaAt(*listening, x, y), dot + 1) << x << "," << y;
            if (distance < 2.25 - 0.71) {
                EXPECT_NEAR(alphaAt(*listening, x, y), dot, 1) << x << "," << y;
            }
        }
    EXPECT_GT(mostInHoleBefore, 200);  // the outline ran through the circle
    // Outside the circle the glyph is untouched.
    EXPECT_EQ(mostAlpha(*listening, 0, 10, 0, 10), mostAlpha(*plain, 0, 10, 0, 10));
}

}  // namespace
}  // namespace quendra
