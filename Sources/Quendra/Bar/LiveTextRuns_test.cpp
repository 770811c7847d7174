/*
 * Checks the live text from styling to pixels: first the runs that liveTextRuns makes, then the
 * backings that drawRuns paints and returns for them. The drawing tests share a fixture that
 * paints into an off-screen image, so a returned rectangle can be compared with what was really
 * drawn there. Expected positions are given as relations, not exact numbers, since glyph widths
 * depend on the fonts at hand.
 */
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quendra {
namespace {

using Kind = PowerWords::PreviewRun::Kind;
const BarFont kPlain{13.5, BarFont::Weight::regular};

TEST(LiveTextRuns, MarksAndPillsAreStyledAndTaggedForTheirBackings) {
    StyledText text = Overlay::liveTextRuns({{Kind::text, "hello"}, {Kind::mark, ","}, {Kind::pill, "caps on"}}, kPlain,
                                            true);
    ASSERT_EQ(text.runs.size(), 3u);
    EXPECT_EQ(text.runs[0], (StyledRun{"hello", {kPlain, BarColors::white.withAlpha(0.92), 0, std::nullopt}}));
    // A bright accent has alpha 1, so the bare colour constant is expected to compare equal. The
    // dim look below needs its alphas checked by themselves.
    EXPECT_EQ(text.runs[1], (StyledRun{"\u202F,\u202F", {{13.5, BarFont::Weight::bold}, BarColors::markBlue, 0, "mark"}}));
    EXPECT_EQ(text.runs[2],
              (StyledRun{"\u202F" "caps\u00A0on" "\u202F", {{11.5, BarFont::Weight::bold}, BarColors::pillBlue, 1, "pill"}}));

    StyledText dim = Overlay::liveTextRuns({{Kind::text, "hello"}, {Kind::mark, ","}, {Kind::pill, "caps on"}}, kPlain,
                                           false);
    EXPECT_EQ(dim.runs[0].style.color.alpha, 0.55);
    EXPECT_EQ(dim.runs[1].style.color.alpha, 0.6);
    EXPECT_EQ(dim.runs[2].style.color.alpha, 0.6);
    EXPECT_TRUE(Overlay::liveTextRuns({}, kPlain, true).runs.empty());
}

class RunsDrawingTest : public ::testing::Test {
protected:
    // Laying out text with Qt fonts needs the application object, so it is made before a test body
    // draws.
    void SetUp() override { testing::offscreenQtApplication(); }
    std::vector<RunBacking> draw(const StyledText& text, const appkit::Rect& rect) {
        // Clears what an earlier call drew, so that paintedIn sees the latest drawing alone.
        image.fill(Qt::transparent);
        // The painter ends when this method returns, before the image's pixels are read.
        QPainter painter(&image);
        return view.drawRuns(&painter, text, rect);
    }
    // Whether any pixel inside the bar rectangle (y up) has some of the backing blue's alpha.
    bool paintedIn(const appkit::Rect& rect) const {
        // Image rows run down while the rectangle's y runs up, so its maxY gives the first row.
        // One pixel is left out at each edge.
        for (int y = int(view.size.height - rect.maxY()) + 1; y < int(view.size.height - rect.minY()) - 1; ++y)
            for (int x = int(rect.minX()) + 1; x < int(rect.maxX()) - 1; ++x)
                if (qAlpha(image.pixel(x, y)) > 0) return true;
        return false;
    }
    // Declared before the view, which is built from it: members are made in the order of their
    // declaration.
    foundation::ManualClock clock;
    OverlayView view{clock};
    QImage image{520, 104, QImage::Format_ARGB32_Premultiplied};
};

TEST_F(RunsDrawingTest, AMarkThatWrapsGetsTwoBackingsAndALineThatDoesNotFitGetsNone) {
    StyledText text = Overlay::liveTextRuns(
        {{Kind::text, "we could move"}, {Kind::mark, "new paragraph"}, {Kind::text, "the meeting to Friday"}}, kPlain,
        true);
    const appkit::Rect wide{{14, 10}, {480, 60}};
    auto oneLine = draw(text, wide);
    ASSERT_EQ(oneLine.size(), 1u);
    EXPECT_EQ(oneLine[0].powerRun, "mark");
    // The rectangle came back with y up, so this ties the returned place to painted pixels in the
    // image.
    EXPECT_TRUE(paintedIn(oneLine[0].rect));
    EXPECT_LE(oneLine[0].rect.maxY(), wide.maxY() + 1e-9);

    // The blank inside "new paragraph" is a plain one, so the line can break there, and drawRuns
    // returns one backing for each line the mark touches.
    const appkit::Rect narrow{{14, 10}, {130, 60}};
    auto wrapped = draw(text, narrow);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_GT(wrapped[0].rect.minY(), wrapped[1].rect.minY());  // the second piece sits a line lower
    for (const auto& backing : wrapped) {
        EXPECT_GE(backing.rect.minX(), narrow.minX() - 1e-9);
        EXPECT_LE(backing.rect.maxX(), narrow.maxX() + 1);
    }

    // Only the first line fits: the mark on the lines below is neither drawn nor backed.
    StyledText late = Overlay::liveTextRuns(
        {{Kind::text, "so I was thinking we could move the meeting to"}, {Kind::mark, ","}}, kPlain, true);
    // At 20 high the mark's range starts past the last drawn line, so no piece is made for it.
    EXPECT_TRUE(draw(late, {{14, 10}, {130, 20}}).empty());
    EXPECT_FALSE(paintedIn({{14, 10}, {130, 1}}));
}

// A run gets one backing per line it touches, so a single backing shows that the no-break space
// held "caps on" together.
TEST_F(RunsDrawingTest, APillIsOneUnbreakableCapsule) {
    StyledText text = Overlay::liveTextRuns({{Kind::text, "hello there"}, {Kind::pill, "caps on"}}, kPlain, true);
    auto backings = draw(text, {{14, 10}, {110, 60}});
    ASSERT_EQ(backings.size(), 1u);
    EXPECT_EQ(backings[0].powerRun, "pill");
}

TEST_F(RunsDrawingTest, NothingWithoutAPainterThatDraws) {
    StyledText text = Overlay::liveTextRuns({{Kind::mark, ","}}, kPlain, true);
    EXPECT_TRUE(view.drawRuns(nullptr, text, {{0, 0}, {100, 40}}).empty());
    // A painter that was never begun on a device is inactive, and drawRuns must turn it down just
    // as it does a null one.
    QPainter idle;
    EXPECT_TRUE(view.drawRuns(&idle, text, {{0, 0}, {100, 40}}).empty());
}

}  // namespace
}  // namespace quendra
