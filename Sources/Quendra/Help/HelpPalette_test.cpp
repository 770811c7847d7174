/*
 * Checks the colour table by value, then checks on live offscreen widgets that the colours reach
 * the screen and follow the application palette. The widget tests compare single pixels of a
 * grabbed image or the label's own palette, first in light and then under a DarkPalette guard.
 * That guard lasts to the end of its scope, so the light checks have to come before it.
 */
#include "Sources/Quendra/Help/HelpPalette.hpp"

#include "Sources/Quendra/Help/HelpViewFixture.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include <QColor>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <set>

namespace quendra::GetHelp {
namespace {

using HelpPalette::Appearance;
using HelpPalette::Shade;

TEST(HelpPaletteTable, HoldsEachColourOnceWithItsLightAndDarkValue) {
    // A set drops repeats, so reaching 23 names shows that no two colours share one.
    std::set<std::string_view> names;
    for (int index = 0; index < HelpPalette::kColorCount; ++index) names.insert(HelpPalette::name(HelpColor(index)));
    EXPECT_EQ(names.size(), 23u);
    struct Case {
        HelpColor color;
        Shade light, dark;
    };
    const std::vector<Case> cases{
        {HelpColor::primaryText, {29, 29, 31}, {240, 236, 228}},
        {HelpColor::blueFill, {231, 240, 252}, {22, 38, 61}},
        {HelpColor::stepCircle, {10, 98, 214}, {10, 132, 255}},
        {HelpColor::optionFill, {255, 255, 255}, {58, 58, 60}},
        {HelpColor::maskHighlight, {220, 220, 226}, {69, 69, 74}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpPalette::shade(c.color, Appearance::light), c.light) << HelpPalette::name(c.color);
        EXPECT_EQ(HelpPalette::shade(c.color, Appearance::dark), c.dark) << HelpPalette::name(c.color);
    }
    EXPECT_EQ(HelpPalette::name(HelpColor::maskHighlight), "maskHighlight");
}

// The fixture starts the offscreen Qt application, which the palette and the widgets need; the
// table test above does without it.
class HelpFrameTest : public testing::HelpViewFixture {};

TEST_F(HelpFrameTest, TheAppearanceFollowsTheApplicationPalette) {
    EXPECT_EQ(HelpPalette::currentAppearance(), Appearance::light);
    // The same numbers as in the table, in hex: E7 F0 FC is 231, 240, 252.
    EXPECT_EQ(HelpPalette::color(HelpColor::blueFill), QColor(0xE7, 0xF0, 0xFC));
    DarkPalette dark;
    EXPECT_EQ(HelpPalette::currentAppearance(), Appearance::dark);
    EXPECT_EQ(HelpPalette::color(HelpColor::blueFill), QColor(0x16, 0x26, 0x3D));
}

TEST_F(HelpFrameTest, TintedDrawsItsStripAndBarInsideTheCardWithoutMovingTheContent) {
    // The two cards differ in colours and in having a strip and a bar, but share content and
    // spacing, so equal kicker positions show that the marks take no room.
    Tinted plain(HelpColor::cardFill, HelpColor::cardStroke, std::nullopt, std::nullopt, 6);
    Tinted marked(HelpColor::amberFill, HelpColor::amberStroke, HelpColor::amber, HelpColor::greenBar, 6);
    for (Tinted* card : {&plain, &marked}) {
        card->column()->addWidget(new Kicker("Did you mean", HelpColor::blue, card));
        card->resize(200, 60);
        card->show();
        settle();
    }
    EXPECT_EQ(childOf<Kicker>(plain)->pos(), childOf<Kicker>(marked)->pos());
    // These are the horizontal and vertical insets that Tinted passes to its frame.
    EXPECT_EQ(childOf<Kicker>(plain)->pos(), QPoint(14, 12));
    EXPECT_EQ(childOf<Kicker>(plain)->shownText(), "DID YOU MEAN");

    const QImage image = grabbed(marked, "get-help-tinted.png");
    // The sample points keep clear of the rounded corners and the kicker. The strip fills rows 0
    // to 2 and the bar columns 0 to 3, so row 4 and column 5 already show the fill.
    auto at = [&](int x, int y) { return QColor(image.pixel(x, y)); };
    EXPECT_EQ(at(100, 1), HelpPalette::color(HelpColor::amber));   // the strip, 3 pt high
    EXPECT_EQ(at(100, 2), HelpPalette::color(HelpColor::amber));
    EXPECT_EQ(at(100, 4), HelpPalette::color(HelpColor::amberFill));
    EXPECT_EQ(at(1, 30), HelpPalette::color(HelpColor::greenBar));  // the bar, 4 pt wide
    EXPECT_EQ(at(3, 30), HelpPalette::color(HelpColor::greenBar));
    EXPECT_EQ(at(5, 30), HelpPalette::color(HelpColor::amberFill));
    EXPECT_EQ(at(199, 30), HelpPalette::color(HelpColor::amberStroke));  // the 1 pt outline
    const QImage neutral = grabbed(plain);
    EXPECT_EQ(QColor(neutral.pixel(100, 1)), HelpPalette::color(HelpColor::cardFill));
    EXPECT_EQ(QColor(neutral.pixel(1, 30)), HelpPalette::color(HelpColor::cardFill));
    // Without a bar, column 0 shows the outline; on the marked card the bar is painted over it.
    EXPECT_EQ(QColor(neutral.pixel(0, 30)), HelpPalette::color(HelpColor::cardStroke));

    // The card is grabbed again without being rebuilt, which proves that its colours are looked up
    // while painting.
    DarkPalette dark;
    settle();
    const QImage darkImage = grabbed(marked, "get-help-tinted-dark.png");
    EXPECT_EQ(QColor(darkImage.pixel(100, 1)), QColor(0xFF, 0xC5, 0x8A));
    EXPECT_EQ(QColor(darkImage.pixel(100, 30)), QColor(0x2F, 0x24, 0x14));
}

// Unlike the painted frames, a HelpText keeps its shade in its own palette, so it has to react to
// the palette change to pick up the new one.
TEST_F(HelpFrameTest, TextsTakeTheOtherShadeWhenThePaletteTurnsDark) {
    HelpText text("Why it happens", HelpTextStyle::body, HelpColor::secondaryText);
    EXPECT_EQ(text.palette().color(QPalette::WindowText), QColor(0x33, 0x33, 0x33));
    DarkPalette dark;
    settle();
    EXPECT_EQ(text.palette().color(QPalette::WindowText), QColor(0xF0, 0xEC, 0xE4));
}

}  // namespace
}  // namespace quendra::GetHelp
