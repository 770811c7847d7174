#include "Platform/Qt/QtImages.hpp"

#include <QImage>

#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop {
namespace {

// RGBA bytes laid out by hand: row 0 red, green; row 1 blue, half-transparent white.
const std::vector<uint8_t> twoByTwo = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

TEST(QtImages, DrawnPixelsAreUsedAsGivenAndBadSizesFallBackToTheApplicationsIcon) {
    SKIP_WITHOUT_DESKTOP();
    QImage drawn = iconFor({"", 2, 2, twoByTwo, false, ""}).pixmap(2, 2).toImage().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(drawn.size(), QSize(2, 2));
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(255, 0, 0, 255));
    EXPECT_EQ(drawn.pixelColor(1, 0), QColor(0, 255, 0, 255));
    EXPECT_EQ(drawn.pixelColor(0, 1), QColor(0, 0, 255, 255));
    EXPECT_EQ(drawn.pixelColor(1, 1).alpha(), 128);

    const QImage own = applicationIcon().pixmap(32, 32).toImage();
    struct Case {
        const char* why;
        appkit::Image image;
    };
    for (const Case& c : std::vector<Case>{
             {"one byte short", {"", 2, 2, std::vector<uint8_t>(twoByTwo.begin(), twoByTwo.end() - 1), false, ""}},
             {"rows claimed but no bytes", {"", 4096, 4096, {}, false, ""}},
             {"negative width", {"", -2, -2, twoByTwo, false, ""}},
             {"no such theme icon", {"no-such-icon-anywhere", 0, 0, {}, false, ""}}})
        EXPECT_EQ(iconFor(c.image).pixmap(32, 32).toImage(), own) << c.why;
}

// A stroke of the tray's size drawn in one colour, as a glyph of the tray is.
appkit::Image strokeImage(uint8_t grey, bool isTemplate) {
    appkit::Image image{"", 18, 18, std::vector<uint8_t>(18 * 18 * 4, 0), isTemplate, "Quendra"};
    for (int y = 3; y < 15; ++y)
        for (int x = 6; x < 11; ++x) {
            uint8_t* pixel = image.rgba.data() + (y * 18 + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = grey;
            pixel[3] = 255;
        }
    return image;
}

// A picture in its own colours, as the recording's is: a red box with a white stroke inside.
appkit::Image redBox() {
    appkit::Image image{"", 24, 18, std::vector<uint8_t>(24 * 18 * 4, 0), false, "Quendra, recording"};
    for (int y = 1; y < 17; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* pixel = image.rgba.data() + (y * 24 + x) * 4;
            const bool stroke = x >= 10 && x < 14 && y >= 4 && y < 14;
            pixel[0] = 255;
            pixel[1] = stroke ? 255 : 69;
            pixel[2] = stroke ? 255 : 58;
            pixel[3] = 255;
        }
    return image;
}

// A host that draws the item's pixels knows nothing of its panel's colour: the icon's edge stands
// out from a white panel and a black one by 3:1 at least, so nothing around
// the shape is a patch of one panel's colour on the other, and inside it the glyph stands out
// from the shape.
TEST(QtImages, TheTrayIconsEdgeStandsOutFromAWhitePanelAndABlackOneAndItsGlyphShowsInside) {
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        const char* what;
        appkit::Image image;
    };
    for (const Case& c : std::vector<Case>{{"a black template", strokeImage(0, true)},
                                           {"a dark grey template", strokeImage(0x23, true)},
                                           {"a white template", strokeImage(255, true)},
                                           {"a picture in its colours", redBox()}})
        for (int side : {16, 22, 32}) {
            const auto reading = testing::panelReading(trayIconFor(c.image).pixmap(side, side).toImage());
            EXPECT_GT(reading.edgePixels, 0) << c.what << " at " << side;
            EXPECT_GE(reading.edgeContrast, 3.0) << c.what << " at " << side;
            EXPECT_GE(reading.glyphShare, 0.04) << c.what << " at " << side;
        }
}

TEST(QtImages, ATemplateKeepsItsAlphaInTheGivenColour) {
    SKIP_WITHOUT_DESKTOP();
    const QColor ink(30, 200, 90);
    QImage tinted = iconFor({"", 2, 2, twoByTwo, true, "Quendra"}, ink)
                        .pixmap(2, 2)
                        .toImage()
                        .convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(tinted.size(), QSize(2, 2));
    EXPECT_EQ(tinted.pixelColor(0, 0), ink);
    EXPECT_EQ(tinted.pixelColor(0, 1), ink);
    EXPECT_EQ(tinted.pixelColor(1, 1).alpha(), 128);
    EXPECT_NEAR(tinted.pixelColor(1, 1).green(), 200, 2);
    // Not a template: the colours stay as drawn.
    EXPECT_EQ(iconFor({"", 2, 2, twoByTwo, false, ""}, ink).pixmap(2, 2).toImage().pixelColor(0, 0),
              QColor(255, 0, 0));
}

TEST(QtImages, ASymbolIsTheThemesIconElseOurOutlineInTheGivenColourAndAnUnknownOneIsNone) {
    SKIP_WITHOUT_DESKTOP();
    const QColor ink(200, 40, 40);
    EXPECT_TRUE(symbolIcon("no.such.symbol", ink).isNull());
    const QString theme = QIcon::themeName();
    QIcon::setThemeName("quendra-no-such-theme");  // no theme icons: our outlines are drawn
    const QImage drawn = symbolIcon("pencil", ink).pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGBA8888);
    // Every symbol the windows name draws something at each size they use.
    for (const char* name : {"mic.fill", "keyboard", "waveform", "hand.raised.fill", "paperplane.fill", "bolt.fill",
                             "lock", "checkmark", "gauge", "gearshape", "app", "character.book.closed",
                             "text.alignleft", "sparkle", "wrench", "person.2"})
        for (int side : {16, 22, 30}) {
            const QImage image = symbolIcon(name, ink).pixmap(side, side).toImage();
            int painted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) painted += image.pixelColor(x, y).alpha() > 128;
            EXPECT_GT(painted, side * side / 10) << name << " at " << side;
        }
    QIcon::setThemeName(theme);
    ASSERT_FALSE(drawn.isNull());
    int inked = 0;
    QColor darkest(Qt::transparent);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            if (pixel.alpha() > 0) ++inked;
            if (pixel.alpha() > darkest.alpha()) darkest = pixel;
        }
    EXPECT_GT(inked, 10);
    EXPECT_GT(darkest.alpha(), 200);
    EXPECT_NEAR(darkest.red(), ink.red(), 8);
    EXPECT_NEAR(darkest.green(), ink.green(), 8);
}

}  // namespace
}  // namespace qtdesktop
