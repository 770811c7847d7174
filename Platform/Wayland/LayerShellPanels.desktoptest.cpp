// The bar's layer-shell surfaces on headless sway: a panel sits where its frame says, on the
// overlay layer (above a full-screen window, which hides the top layer), is drawn again when its
// content changes and when it moves, keeps a child above it, and a click of a pointer over it
// reaches its content's widget at the spot clicked, unless it lets clicks through.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "Platform/Wayland/WaylandDesktopServices.hpp"
#include "Platform/Wayland/testing/VirtualPointer.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using qtdesktop::testing::waitUntil;

// One colour all over; the clicks it is given.
class Swatch final : public QWidget {
public:
    explicit Swatch(QColor colour) : colour_(colour) {}
    void setColour(QColor colour) {
        colour_ = colour;
        update();
    }
    std::vector<QPoint> presses, releases;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override { releases.push_back(event->position().toPoint()); }

private:
    QColor colour_;
};

class LayerShellPanelsOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SWAY();
        output = testing::swayOutputRect();
        ASSERT_FALSE(output.isEmpty());
        ASSERT_TRUE(services.panels) << "sway has layer-shell";
    }
    // The frame's rectangle in sway's layout (y down from the output's top).
    QRect onOutput(const appkit::Rect& frame) const {
        return QRect(int(frame.origin.x), output.height() - int(frame.origin.y + frame.size.height),
                     int(frame.size.width), int(frame.size.height));
    }
    // Whether sway shows `colour` all over `area` and not just outside its left edge.
    bool shows(const QRect& area, QColor colour) const {
        const QImage shot = testing::swayScreenshot();
        if (shot.isNull()) return false;
        for (QPoint at : {area.topLeft() + QPoint(2, 2), area.center(), area.bottomRight() - QPoint(2, 2)})
            if (shot.pixelColor(at) != colour) return false;
        return shot.pixelColor(area.left() - 3, area.center().y()) != colour;
    }

    QRect output;
    WaylandDesktopServices services = makeWaylandDesktopServices(testing::swayDisplay());
};

TEST_F(LayerShellPanelsOnSway, APanelSitsAtItsFrameAboveAFullScreenWindowAndIsDrawnAgainWhenItChanges) {
    testing::SwayTerminal terminal;
    ASSERT_TRUE(terminal.started());
    testing::runOnSway("swaymsg", {"fullscreen", "enable"});
    const appkit::Rect frame{{100, 40}, {300, 62}};
    Swatch swatch(Qt::red);
    auto panel = services.panels->makeFloatingPanel({}, frame);
    panel->setContent(&swatch);
    panel->orderFront();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(waitUntil([&] { return shows(onOutput(frame), Qt::red); }, 10)) << "on the overlay layer at its frame";

    swatch.setColour(Qt::blue);
    EXPECT_TRUE(waitUntil([&] { return shows(onOutput(frame), Qt::blue); }, 10)) << "drawn again";

    const appkit::Rect moved{{500, 200}, {420, 78}};
    bool observed = false;
    panel->setFrameObserver([&] { observed = true; });
    panel->setFrame(moved);
    EXPECT_TRUE(observed);
    EXPECT_EQ(panel->frame(), moved);
    EXPECT_TRUE(waitUntil([&] { return shows(onOutput(moved), Qt::blue); }, 10)) << "moved and resized";

    panel->setAlphaValue(0);
    EXPECT_TRUE(waitUntil([&] { return !shows(onOutput(moved), Qt::blue); }, 10)) << "faded out";
    panel->setAlphaValue(1);
    ASSERT_TRUE(waitUntil([&] { return shows(onOutput(moved), Qt::blue); }, 10));
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(waitUntil([&] { return !shows(onOutput(moved), Qt::blue); }, 10)) << "gone once ordered out";
}

// As the bar shows its grip: the parent first, then the child over it (and shown again later).
TEST_F(LayerShellPanelsOnSway, AChildStaysAboveItsParent) {
    const appkit::Rect parentFrame{{100, 400}, {300, 62}}, childFrame{{120, 410}, {40, 40}};
    Swatch parentSwatch(Qt::red), childSwatch(Qt::green);
    auto parent = services.panels->makeFloatingPanel({}, parentFrame);
    auto child = services.panels->makeFloatingPanel({}, childFrame);
    parent->setContent(&parentSwatch);
    child->setContent(&childSwatch);
    const QPoint onParent = onOutput(parentFrame).center() + QPoint(100, 0), onChild = onOutput(childFrame).center();
    auto childAbove = [&] {
        const QImage shot = testing::swayScreenshot();
        return !shot.isNull() && shot.pixelColor(onParent) == QColor(Qt::red) &&
               shot.pixelColor(onChild) == QColor(Qt::green);
    };
    parent->orderFront();
    parent->addChild(*child);
    EXPECT_TRUE(child->hasParent());
    child->orderFront();
    EXPECT_TRUE(waitUntil(childAbove, 10)) << "the child over its parent";

    parent->orderOut();
    parent->orderFront();
    EXPECT_TRUE(waitUntil(childAbove, 10)) << "still over it once the parent is shown again";
    parent->removeChild(*child);
    EXPECT_FALSE(child->hasParent());
}

TEST_F(LayerShellPanelsOnSway, AClickOverThePanelReachesItsContentUnlessItLetsClicksThrough) {
    testing::VirtualPointer pointer(testing::swayDisplay());
    ASSERT_TRUE(pointer.made());
    const appkit::Rect frame{{200, 300}, {300, 62}};
    Swatch swatch(Qt::green);
    auto panel = services.panels->makeFloatingPanel({}, frame);
    panel->setContent(&swatch);
    panel->orderFront();
    const QRect area = onOutput(frame);
    ASSERT_TRUE(waitUntil([&] { return shows(area, Qt::green); }, 10));

    pointer.moveTo(area.x() + 150, area.y() + 20, output.width(), output.height());
    ASSERT_TRUE(waitUntil([&] { return services.panels->pointerLocation().has_value(); }));
    EXPECT_EQ(*services.panels->pointerLocation(), (appkit::Point{350, 342})) << "in screen coordinates, y up";
    pointer.press();
    pointer.release();
    ASSERT_TRUE(waitUntil([&] { return swatch.releases.size() == 1; }));
    EXPECT_EQ(swatch.presses, std::vector<QPoint>{QPoint(150, 20)});
    EXPECT_EQ(swatch.releases, std::vector<QPoint>{QPoint(150, 20)});

    panel->setIgnoresMouseEvents(true);
    EXPECT_TRUE(panel->ignoresMouseEvents());
    // The compositor reads our request and the pointer's on two connections, in either order:
    // the pointer moves over the panel until the compositor has it leave.
    int step = 0;
    EXPECT_TRUE(waitUntil([&] {
        pointer.moveTo(area.x() + 40 + (step++ % 2), area.y() + 10, output.width(), output.height());
        return !services.panels->pointerLocation();
    })) << "the pointer is no longer over a panel";
    pointer.press();
    pointer.release();
    waitUntil([] { return false; }, 0.5);
    EXPECT_EQ(swatch.presses.size(), 1u) << "the click went through";
}

}  // namespace
}  // namespace waylanddesktop
