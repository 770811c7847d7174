/*
 * Runs the router against fake hardware, settings and a clock that moves only when a test advances
 * it, and judges it by its log lines, its routes and its change callback. A test adds devices,
 * starts the router, changes something, then advances time to just before and just at the moment a
 * refresh is due. `newLogLines` hands out the lines since its last call, so it is also called to
 * throw away lines a test doesn't care about. The static lookups are checked with and without a
 * started router.
 */
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"

namespace quendra {
namespace {

using namespace testing::devices;
using Lines = std::vector<std::string>;

// Holds one router per test and records each call of its change callback as a pair: dictation,
// then wake word.
class MicRouterTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // The last dictation UID is kept outside any router object, so one left by an earlier test
        // could answer for this one.
        MicRouter::forgetLastDictationUID();
    }
    // Built on first use, so a test can change settings and add devices before the router exists.
    MicRouter& router() {
        if (!router_) {
            router_ = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
            router_->onChange = [this](bool dictation, bool power) { changes.emplace_back(dictation, power); };
        }
        return *router_;
    }
    // Adds the devices, lets their work run and drops the lines this logs, so that what
    // `newLogLines` gives next begins with the launch.
    void startWith(std::initializer_list<AudioDevice> list) {
        for (const auto& device : list) add(device);
        desktop.advance(0);
        newLogLines();
        router().start();
    }
    std::unique_ptr<MicRouter> router_;
    std::vector<std::pair<bool, bool>> changes;
};

TEST_F(MicRouterTest, LaunchLogsDevicesAndRoutes) {
    // With headphones barred from the wake word, the two routes split: dictation takes the AirPods
    // and the wake word the built-in mic.
    settings->headphonesForPower = false;
    // The aggregate device shows up in the log's list but is marked as never automatic, so no
    // route may use it.
    startWith({airPods, builtIn, aggregate});
    EXPECT_EQ(newLogLines(), (Lines{"mic devices (launch): AirPods Pro [headphones], MacBook Pro Microphone [builtIn], "
                                    "AirpodsMic [never automatic]",
                                    "mic route (launch): dictation AirPods Pro, wake word MacBook Pro Microphone"}));
    EXPECT_EQ(router().dictation(), input(airPods));
    EXPECT_EQ(router().power(), input(builtIn));
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(MicRouter::deviceUID("auto", hardware(), store), "airpods-uid");
    // An empty choice stays empty and an explicit UID comes back as given, even though no USB mic
    // is connected here.
    EXPECT_EQ(MicRouter::deviceUID("", hardware(), store), "");
    EXPECT_EQ(MicRouter::deviceUID("usb-uid", hardware(), store), "usb-uid");
    router().start();  // once only
    desktop.advance(1);
    EXPECT_TRUE(newLogLines().empty());
}

TEST_F(MicRouterTest, LidClosingLeavesNoMicrophone) {
    startWith({builtIn});
    newLogLines();
    hardware().setLidClosed(true);
    // The refresh waits for the full delay: nothing is logged 0.01 s before it, and the route
    // changes exactly on it.
    desktop.advance(MicRouter::refreshDelay - 0.01);
    EXPECT_TRUE(newLogLines().empty());
    desktop.advance(0.01);
    EXPECT_EQ(newLogLines(), Lines{"mic route (lid): dictation system default, wake word paused, lid closed"});
    EXPECT_TRUE(router().lidClosed());
    EXPECT_FALSE(router().dictation());
    EXPECT_EQ(router().noMicText(),
              "The lid is closed, so the laptop's mic is off. Open the lid, connect your headphones or plug in a mic.");
}

// Devices arrive at 0, 0.1 and 0.2 s. Each one puts the refresh off again, so a single refresh at
// 0.45 s covers all three.
TEST_F(MicRouterTest, BurstsRefreshOnceAndLookAgain) {
    startWith({builtIn});
    newLogLines();
    add(usb);
    desktop.advance(0.1);
    add(usb2);
    desktop.advance(0.1);
    add(webcam);
    desktop.advance(0.24);  // 0.44 s: the refresh is due 0.25 s after the last change
    const std::string soundServer = "mic devices: the sound server says the device list or default input changed";
    EXPECT_EQ(newLogLines(), (Lines{soundServer, soundServer, soundServer}));
    desktop.advance(0.01);
    EXPECT_EQ(newLogLines(), (Lines{"mic devices (devices): MacBook Pro Microphone [builtIn], Blue Yeti [usb], "
                                    "Podcast Mic [usb], HD Webcam [display]",
                                    "mic route (devices): dictation Blue Yeti, wake word Blue Yeti"}));
    // A default input that changed without a word is found by the second look, 1.5 s after the
    // last change and 0.25 s later.
    hardware().setAnnouncesChanges(false);
    hardware().setDefaultInput("usb2-uid");
    desktop.advance(1.49);  // 1.94 s
    EXPECT_TRUE(newLogLines().empty());
    // This reaches 1.95 s: the last change at 0.2, plus 1.5, plus 0.25. Both mics are USB, so the
    // order can't part them and the new default input decides.
    desktop.advance(0.01);
    EXPECT_EQ(newLogLines(), Lines{"mic route (devices, again): dictation Podcast Mic, wake word Podcast Mic"});
    EXPECT_EQ(MicRouter::deviceUID("auto", hardware(), store), "usb2-uid");
}

TEST_F(MicRouterTest, SettingsChangesRouteOnTheNextTurn) {
    startWith({usb, builtIn});
    newLogLines();
    changes.clear();
    settings->microphoneUID = "builtin-uid";
    // The route is still the old one until the main loop turns, even though the setting has
    // already changed.
    EXPECT_EQ(router().dictation(), input(usb));  // the settings object tells before the refresh
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), Lines{"mic route (settings): dictation MacBook Pro Microphone, wake word MacBook Pro Microphone"});
    EXPECT_EQ(changes, (std::vector<std::pair<bool, bool>>{{true, true}}));
    // Moving the built-in mic to the front before returning to "auto" makes both settings lead to
    // the same mic, so the refresh has no new route to log.
    settings->micOrder = std::vector<MicKind>{MicKind::builtIn, MicKind::usb, MicKind::headphones, MicKind::display};
    settings->microphoneUID = "auto";
    desktop.advance(0);
    EXPECT_TRUE(newLogLines().empty());  // the built-in mic is first now: no change
}

// In music mode the AirPods are connected over Bluetooth but offer no input, so they are missing
// from the device line and reported on a line of their own.
TEST_F(MicRouterTest, BluetoothHeadsetsWithoutAMic) {
    startWith({airPodsInMusicMode, builtIn});
    EXPECT_EQ(newLogLines(), (Lines{"mic devices (launch): MacBook Pro Microphone [builtIn]",
                                    "mic route (launch): dictation MacBook Pro Microphone, wake word MacBook Pro Microphone",
                                    "mic devices: Bluetooth says Anna's AirPods connected, but no headphone mic is offered"}));
    EXPECT_EQ(router().bluetoothHeadsets(), Lines{"Anna's AirPods"});
    router().checkBluetoothHeadsets();  // the same list: nothing new
    EXPECT_TRUE(newLogLines().empty());
    add(airPods);  // a headphones mic: the list empties and the check is skipped
    desktop.advance(MicRouter::refreshDelay);
    EXPECT_TRUE(router().bluetoothHeadsets().empty());
    EXPECT_EQ(newLogLines().size(), 3u);  // Core Audio, devices, route
}

// No router is made in this test: the order comes from the store, which names only the built-in
// mic, and that must still put it ahead of the AirPods and the USB mic.
TEST_F(MicRouterTest, DeviceUIDBeforeTheFirstRefresh) {
    store.set(foundation::DefaultsValue(foundation::DefaultsList{foundation::DefaultsValue("builtIn")}), "micOrder");
    add(usb);
    add(builtIn);
    add(airPods);
    desktop.advance(0);
    EXPECT_EQ(MicRouter::deviceUID("auto", hardware(), store), "builtin-uid");
    EXPECT_FALSE(MicRouter::choiceIsBluetooth("auto", hardware(), store));
    EXPECT_TRUE(MicRouter::choiceIsBluetooth("airpods-uid", hardware(), store));
    hardware().setDefaultInput("airpods-uid");
    // The UID matches no device, so the default input is judged instead, and that is now the
    // AirPods.
    EXPECT_TRUE(MicRouter::choiceIsBluetooth("gone-uid", hardware(), store));  // the default answers
    // The closed lid takes the built-in mic out, and the automatic choice moves on to the AirPods.
    hardware().setLidClosed(true);
    EXPECT_EQ(MicRouter::deviceUID("auto", hardware(), store), "airpods-uid");
}

}  // namespace
}  // namespace quendra
