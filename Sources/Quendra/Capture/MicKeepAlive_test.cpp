/*
 * Drives a keep-alive under the manual clock and reads its behaviour from the log lines, the held
 * uid and the number of open inputs. Holding and releasing only queue their audio work, so the
 * tests call advance before looking at its results; advance(0) runs what is queued without moving
 * time.
 */
#include "Sources/Quendra/Capture/MicKeepAlive.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"

namespace quendra {
namespace {

using namespace testing::devices;
using Lines = std::vector<std::string>;

class MicKeepAliveTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        add(airPods);
        add(usb);
        desktop.advance(0);
        // Discards the lines written during set-up, so each test sees only its own.
        newLogLines();
    }
    // Built after the fixture's base, whose desktop it refers to, and destroyed before it.
    MicKeepAlive hold{hardware(), desktop.dispatcher(), "read call mode", "for the read"};
};

TEST_F(MicKeepAliveTest, HoldsForTheWindowThenCloses) {
    hold.hold("airpods-uid", "AirPods", 900);
    // Already set before the queue has run: the uid records the request, not a successful open.
    EXPECT_EQ(hold.deviceUID(), "airpods-uid");
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), (Lines{"read call mode: opening AirPods", "read call mode: AirPods open for 15 min for the read"}));
    EXPECT_EQ(hardware().openInputCount(), 1);
    desktop.advance(600);
    hold.hold("airpods-uid", "AirPods", 900);  // the same device: only the window moves
    // The second hold came at 600 s, so the window now ends at 1500 s. This stops at 1499 s, well
    // past the first end at 900 s, and the next second closes the input.
    desktop.advance(899);
    EXPECT_TRUE(newLogLines().empty());
    EXPECT_EQ(hardware().openInputCount(), 1);
    desktop.advance(1);
    EXPECT_EQ(newLogLines(), Lines{"read call mode: closed (window ended)"});
    EXPECT_EQ(hold.deviceUID(), std::nullopt);
    EXPECT_EQ(hardware().openInputCount(), 0);
    hold.release("read ended");  // nothing held: nothing logged
    desktop.advance(0);
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(MicKeepAliveTest, AnotherDeviceClosesTheFirst) {
    hold.hold("airpods-uid", "AirPods", 8);
    // Both holds are queued before either runs, yet the first device is still opened and then
    // closed, because the jobs keep their order.
    hold.hold("usb-uid", "Blue Yeti", 8);
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), (Lines{"read call mode: opening AirPods", "read call mode: AirPods open for 8 s for the read",
                                    "read call mode: closed (another mic)", "read call mode: opening Blue Yeti",
                                    "read call mode: Blue Yeti open for 8 s for the read"}));
    EXPECT_EQ(hardware().openInputCount(), 1);
    hold.release("read stopped");
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), Lines{"read call mode: closed (read stopped)"});
}

TEST_F(MicKeepAliveTest, FailedOpenLeavesNothingHeld) {
    hold.hold("gone-uid", "Old AirPods", 8);
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), (Lines{"read call mode: opening Old AirPods",
                                    "read call mode: couldn't keep Old AirPods open (OSStatus -66680)"}));
    EXPECT_EQ(hold.deviceUID(), std::nullopt);
    // Passes the 8 s at which the window would have ended; the failure report cancelled the timer,
    // so no closing line appears.
    desktop.advance(10);
    EXPECT_TRUE(newLogLines().empty());  // no window left to end
    // Opens again only because the failure cleared the held uid; otherwise this would merely move
    // the window.
    hold.hold("gone-uid", "Old AirPods", 8);  // tried again
    desktop.advance(0);
    EXPECT_EQ(newLogLines().size(), 2u);
}

TEST(MicKeepAliveWindow, Text) {
    EXPECT_EQ(MicKeepAlive::windowText(900), "15 min");
    EXPECT_EQ(MicKeepAlive::windowText(8), "8 s");
    // 59 and 60 pin the switch from seconds to minutes.
    EXPECT_EQ(MicKeepAlive::windowText(59), "59 s");
    EXPECT_EQ(MicKeepAlive::windowText(60), "1 min");
}

}  // namespace
}  // namespace quendra
