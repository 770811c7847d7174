/*
 * Checks the row breaking twice: first as plain arithmetic on sizes, then through a real layout
 * with fixed-size widgets. Both use chips 40 wide with spacing 6, so three of them need 3 * 40 + 2
 * * 6 = 132, and the widths 132 and 131 sit on either side of the break.
 */
#include "Sources/Quendra/Help/FlowLayout.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"

#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

namespace quendra::GetHelp {
namespace {

using Row = FlowLayout::Row;

TEST(FlowLayoutRows, BreakOnlyWhenAChipWouldEndBeyondTheWidth) {
    const std::vector<QSize> three(3, QSize(40, 20));
    struct Case {
        const char* name;
        std::vector<QSize> sizes;
        std::optional<int> width;
        // Each expected row reads as items, y, width, height.
        std::vector<Row> want;
        QSize size;
    };
    // A second row starts at the first one's height plus the spacing, as in 20 + 6 = 26, and the
    // total height is its y plus its own height, 26 + 20 = 46.
    const std::vector<Case> cases{
        {"an exact fit shares the row", three, 132, {{{0, 1, 2}, 0, 132, 20}}, {132, 20}},
        {"one point less starts a row", three, 131, {{{0, 1}, 0, 86, 20}, {{2}, 26, 40, 20}}, {86, 46}},
        {"no width: one row", three, std::nullopt, {{{0, 1, 2}, 0, 132, 20}}, {132, 20}},
        {"a wide chip keeps a row of its own", {{200, 10}, {40, 12}}, 100, {{{0}, 0, 200, 10}, {{1}, 16, 40, 12}}, {200, 28}},
        {"rows are as tall as their tallest chip",
         {{40, 10}, {40, 30}, {40, 12}},
         90,
         {{{0, 1}, 0, 86, 30}, {{2}, 36, 40, 12}},
         {86, 48}},
        {"nothing", {}, 100, {}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlowLayout::rows(c.sizes, c.width, 6), c.want) << c.name;
        EXPECT_EQ(FlowLayout::fittingSize(c.sizes, c.width, 6), c.size) << c.name;
    }
}

TEST(FlowLayoutPlacing, PutsChipsTopAlignedAndBreaksForTheBoundsItIsGiven) {
    // Qt needs an application object before the first QWidget is made.
    testing::offscreenQtApplication();
    QWidget host;
    auto* flow = new FlowLayout(6, &host);
    std::vector<QWidget*> chips;
    for (int height : {20, 10, 20}) {
        auto* chip = new QWidget;
        chip->setFixedSize(40, height);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    EXPECT_EQ(flow->sizeHint(), QSize(132, 20));  // no width offered: one row
    EXPECT_EQ(flow->heightForWidth(132), 20);
    EXPECT_EQ(flow->heightForWidth(131), 6 + 20 + 20);
    // The offset of 5 and 7 shows that places count from the rectangle's corner: the second chip
    // starts at 5 + 40 + 6 = 51.
    flow->setGeometry(QRect(5, 7, 131, 46));
    EXPECT_EQ(chips[0]->geometry(), QRect(5, 7, 40, 20));
    EXPECT_EQ(chips[1]->geometry(), QRect(51, 7, 40, 10));  // the top of its row, not centred
    EXPECT_EQ(chips[2]->geometry(), QRect(5, 7 + 6 + 20, 40, 20));
    flow->setGeometry(QRect(0, 0, 200, 20));  // wider bounds: the rows are broken again
    // The third chip is back in the first row, at 2 * (40 + 6) = 92.
    EXPECT_EQ(chips[2]->geometry(), QRect(92, 0, 40, 20));

    QWidget empty;
    auto* none = new FlowLayout(6, &empty);
    EXPECT_EQ(none->sizeHint(), QSize(0, 0));
    EXPECT_EQ(none->heightForWidth(100), 0);
}

}  // namespace
}  // namespace quendra::GetHelp
