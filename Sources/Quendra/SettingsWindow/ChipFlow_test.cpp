/*
 * Covers the flow in two steps: first the line breaking as plain numbers, without widgets, then a
 * real layout whose labels must end up at the computed places.
 */
#include "Sources/Quendra/SettingsWindow/ChipFlow.hpp"

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"

#include <QLabel>
#include <gtest/gtest.h>

namespace quendra {
namespace {

using Placed = ChipFlow::Placed;

std::vector<std::vector<int>> givenWidths(const std::vector<ChipFlow::Item>& items, int maxWidth, int spacing) {
    std::vector<std::vector<int>> widths;
    for (const auto& row : ChipFlow::rows(items, maxWidth, spacing)) {
        widths.emplace_back();
        for (const auto& placed : row) widths.back().push_back(placed.width);
    }
    return widths;
}

TEST(ChipFlowTest, BreaksRowsBeforeTheFirstItemThatWouldEndBeyondTheWidth) {
    struct Case { const char* name; std::vector<ChipFlow::Item> items; int maxWidth; std::vector<std::vector<int>> want; };
    // With spacing 6, a 44 wide item puts the filling one at 50, where 150 of 200 are left, more
    // than its least of 80. After 144 only 50 are left, so it moves down and gets all 200.
    const std::vector<Case> cases{
        {"third wraps", {{40, 10, {}}, {40, 10, {}}, {30, 10, {}}}, 100, {{40, 40}, {30}}},
        {"exact fit stays", {{47, 10, {}}, {47, 10, {}}}, 100, {{47, 47}}},
        {"too wide alone, capped", {{150, 10, {}}, {20, 10, {}}}, 100, {{100}, {20}}},
        {"fill takes the rest", {{44, 10, {}}, {10, 10, 80}}, 200, {{44, 150}}},
        {"fill moves down when its least does not fit", {{144, 10, {}}, {10, 10, 80}}, 200, {{144}, {200}}},
        {"nothing", {}, 100, {{}}},
    };
    for (const auto& c : cases) EXPECT_EQ(givenWidths(c.items, c.maxWidth, 6), c.want) << c.name;
}

TEST(ChipFlowTest, PlacesWidgetsRowByRowCentredInTheirRow) {
    testing::offscreenQtApplication();
    QWidget host;
    auto* flow = new ChipFlow(4, &host);
    std::vector<QLabel*> chips;
    for (int height : {20, 10, 20}) {
        auto* chip = new QLabel;
        chip->setFixedSize(60, height);
        flow->addWidget(chip);
        chips.push_back(chip);
    }
    // Two chips end at 60 + 4 + 60 = 124; a third would end at 188, beyond 130, and starts a
    // second row.
    EXPECT_EQ(flow->heightForWidth(130), 20 + 4 + 20);
    // Without a given width all three fit in one row.
    EXPECT_EQ(flow->sizeHint(), QSize(60 * 3 + 8, 20));
    flow->setGeometry(QRect(0, 0, 130, 44));
    EXPECT_EQ(chips[0]->geometry(), QRect(0, 0, 60, 20));
    // The 10 high chip is centred in a row of 20, hence 5.
    EXPECT_EQ(chips[1]->geometry(), QRect(64, 5, 60, 10));
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 24, 60, 20));
}

}  // namespace
}  // namespace quendra
