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

}  // namespace
}  // namespace qtdesktop
