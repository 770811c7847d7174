/*
 * Checks the Microphone page's texts and its order editing at two levels. The static functions are
 * called with hand-made inputs, with no router behind them, so every wording can be pinned
 * exactly. The fixture tests build a real MicRouter over simulated hardware, put the page on top,
 * act through the page, and then read the result back from the settings, the raw store or the
 * page. Time moves only when a test advances the desktop, so where that call stands decides
 * whether a router refresh can have run.
 */
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"

namespace quendra {
namespace {

using namespace testing::devices;
using K = MicKind;
using Dot = MicrophoneSettings::Dot;
// Headphones rank first and the built-in mic last, which is why a built-in mic in use can lead to
// a caption about higher mics.
const std::vector<MicKind> defaultOrder{K::headphones, K::usb, K::display, K::builtIn};
// Passed to every case as the no-mic text, but expected in just one caption: the paused wake word
// while dictation still has a mic. When dictation has none either, the box uses shorter sentences
// of its own.
const std::string noMic = "No microphone is connected. Connect your headphones or plug in a mic.";

// A table of router results and the box each must give. It fixes which sentence wins when several
// could apply, so a changed wording or a changed priority shows up under the name of its case.
TEST(MicrophoneSettingsSummary, NowBox) {
    struct Case {
        const char* name;
        // The mic picked for dictation and the one picked for the wake word; nullopt means that no
        // input suits that use, even if `inputs` is not empty.
        std::optional<MicInput> dictation, power;
        bool listening;
        // "auto" follows the order, an empty string follows the system default, and anything else
        // is the UID of a preferred device.
        std::string choice;
        std::vector<MicInput> inputs;
        std::vector<std::string> headsets;
        bool lidClosed;
        MicrophoneSettings::Summary want;
        // Last and with a default, so a case that doesn't depend on the order can leave it out;
        // only the USB-first case sets its own.
        std::vector<MicKind> order = defaultOrder;
    };
    // Some cases work as pairs. A missing wake word mic gives the paused dot only while listening
    // is on: with it off, the same nullopt still gives ok. With the built-in mic in use, an extra
    // AirPods input means a higher mic is present but "can't be used right now", while an extra
    // aggregate input counts as no kind at all, so higher mics are "not connected". The aggregate
    // is named AirpodsMic, so the name alone must not make it headphones.
    const Case cases[] = {
        {"AirPods not offered, USB for both", input(usb), input(usb), true, "auto", {input(usb)}, {"Anna's AirPods"}, false,
         {"Using Blue Yeti for dictation and the wake word",
          "Your AirPods are connected, but your system isn't offering them as a mic.", Dot::listening}},
        {"wake word without a mic", input(airPods), std::nullopt, true, "auto", {input(airPods)}, {}, false,
         {"Wake word paused: no mic it can use", noMic + " Dictation uses AirPods Pro.", Dot::paused}},
        {"AirPods for both", input(airPods), input(airPods), true, "auto", {input(airPods)}, {}, false,
         {"Using AirPods Pro for dictation and the wake word",
          "The wake word listens through your headphones (call-quality sound while it listens).", Dot::listening}},
        {"USB first and in use, wake word off", input(usb), input(usb), false, "auto", {input(usb)}, {}, false,
         {"Using Blue Yeti for dictation", "", Dot::ok}, {K::usb, K::headphones, K::display, K::builtIn}},
        {"no microphone, lid closed", std::nullopt, std::nullopt, false, "auto", {input(builtIn)}, {}, true,
         {"No microphone it can use",
          "The lid is closed, so the laptop's mic is off. Open the lid, connect your headphones or plug in a mic.", Dot::paused}},
        {"no microphone", std::nullopt, std::nullopt, false, "auto", {}, {}, false,
         {"No microphone it can use", "Connect your headphones or plug in a mic.", Dot::paused}},
        {"wake word elsewhere", input(airPods), input(builtIn), true, "auto", {input(airPods), input(builtIn)}, {}, false,
         {"Using AirPods Pro for dictation", "The wake word listens on MacBook Pro Microphone.", Dot::listening}},
        {"wake word through other headphones", input(usb), input(airPods), true, "", {input(usb), input(airPods)}, {}, false,
         {"Using Blue Yeti for dictation",
          "The wake word listens through AirPods Pro (call-quality sound while it listens). Your computer's default microphone.",
          Dot::listening}},
        {"higher mics unusable", input(builtIn), input(builtIn), false, "auto", {input(builtIn), input(aggregate)}, {}, false,
         {"Using MacBook Pro Microphone for dictation", "Higher mics in your list are not connected.", Dot::ok}},
        {"the default, of none of the kinds", input(aggregate), std::nullopt, false, "auto", {input(aggregate)}, {}, false,
         {"Using AirpodsMic for dictation",
          "Your computer's default microphone. It is none of the kinds below, so their order doesn't apply.", Dot::ok}},
        {"higher mics present", input(builtIn), std::nullopt, false, "auto", {input(builtIn), input(airPods)}, {}, false,
         {"Using MacBook Pro Microphone for dictation", "Higher mics in your list can't be used right now.", Dot::ok}},
        {"preferred", input(usb), input(usb), false, "usb-uid", {input(usb)}, {}, false,
         {"Using Blue Yeti for dictation", "Your preferred mic.", Dot::ok}},
        {"preferred gone", input(usb), input(usb), false, "gone-uid", {input(usb)}, {}, false,
         {"Using Blue Yeti for dictation", "Your preferred mic isn't connected, so it's using the first one in your order.", Dot::ok}},
    };
    for (const auto& c : cases)
    {
        // The order of the arguments matters: dictation and power have the same type, so swapping
        // them would still compile.
        auto got = MicrophoneSettings::summary(c.dictation, c.power, c.listening, c.choice, c.inputs, c.order, noMic,
                                               c.lidClosed, c.headsets);
        // The fields are compared one by one rather than with the struct's ==, so a failure tells
        // which part differs, and the remaining cases still run.
        EXPECT_EQ(got.title, c.want.title) << c.name;
        EXPECT_EQ(got.caption, c.want.caption) << c.name;
        EXPECT_EQ(got.dot, c.want.dot) << c.name;
    }
}

// The picker offers two fixed options, then the connected devices, and a fourth entry only when
// the stored choice matches none of them.
TEST(MicrophoneSettingsChoices, PickerOptions) {
    using C = MicrophoneSettings::Choice;
    const std::vector<Microphone> devices{{"usb-uid", "Blue Yeti"}};
    const std::vector<C> base{{"Automatic (use my order)", "auto"}, {"System default", ""}, {"Blue Yeti", "usb-uid"}};
    // The three known values, "auto", the empty string and a connected UID, must each leave the
    // list as it is, with no duplicate entry.
    EXPECT_EQ(MicrophoneSettings::micChoices(devices, "auto"), base);
    EXPECT_EQ(MicrophoneSettings::micChoices(devices, ""), base);
    EXPECT_EQ(MicrophoneSettings::micChoices(devices, "usb-uid"), base);
    // "old-uid" belongs to no connected device. Its entry goes last and keeps the UID as its
    // value, so the picker can still show the stored choice.
    auto gone = base;
    gone.push_back({"Disconnected microphone (using your order)", "old-uid"});
    EXPECT_EQ(MicrophoneSettings::micChoices(devices, "old-uid"), gone);
}

// Runs the page against a router on the fixture's hardware, settings and main loop. The page holds
// references to the settings and the router, so both must exist before it and outlive it.
class MicrophoneSettingsTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        // The remembered UID belongs to the class and not to one router, so it would carry over
        // from an earlier test unless it is cleared before the router is made.
        MicRouter::forgetLastDictationUID();
        routerObject = std::make_unique<MicRouter>(hardware(), *settings, desktop.dispatcher().mainLoop());
        pageObject = std::make_unique<MicrophoneSettings>(*settings, *routerObject);
    }
    std::unique_ptr<MicRouter> routerObject;
    // Declared after the router, so it is destroyed first and never refers to a dead one.
    std::unique_ptr<MicrophoneSettings> pageObject;
    MicRouter& router() { return *routerObject; }
    MicrophoneSettings& page() { return *pageObject; }
    // Reads the order as it was written to the store, past the typed setting. A missing key or a
    // value that isn't a list gives an empty vector, and entries that aren't strings are dropped,
    // so a badly written order fails the comparison.
    std::vector<std::string> storedOrder() {
        std::vector<std::string> names;
        const auto stored = store.object("micOrder");
        const auto* list = stored ? std::get_if<foundation::DefaultsList>(&stored->storage) : nullptr;
        if (!list) return names;
        for (const auto& value : *list)
            if (const auto* name = std::get_if<std::string>(&value.storage)) names.push_back(*name);
        return names;
    }
};

TEST_F(MicrophoneSettingsTest, MovingRowsStoresTheOrder) {
    // Index 1 is USB and its neighbour is index 0, so headphones and USB trade places.
    page().moveRow(1, -1);
    EXPECT_EQ(settings->micOrder.get(), (std::vector<MicKind>{K::usb, K::headphones, K::display, K::builtIn}));
    EXPECT_EQ(storedOrder(), (std::vector<std::string>{"usb", "headphones", "display", "builtIn"}));
    page().moveRow(0, -1);  // outside: ignored
    // The last row has no neighbour below it, since 3 + 1 is past the end of four rows; in the
    // next call the index itself is outside.
    page().moveRow(3, +1);
    page().moveRow(7, -1);
    EXPECT_EQ(settings->micOrder.get(), (std::vector<MicKind>{K::usb, K::headphones, K::display, K::builtIn}));
    // Dragging the last row to the top, then the first two below the third.
    page().moveRows({3}, 0);
    EXPECT_EQ(settings->micOrder.get(), (std::vector<MicKind>{K::builtIn, K::usb, K::headphones, K::display}));
    // The destination counts positions before the move: 3 is the gap in front of display. Taking
    // out built-in and USB leaves headphones and display, and the pair lands between them in its
    // old order.
    page().moveRows({0, 1}, 3);
    EXPECT_EQ(settings->micOrder.get(), (std::vector<MicKind>{K::headphones, K::builtIn, K::usb, K::display}));
    // A destination past the end is ignored rather than clamped; clamping to 4 would have put
    // headphones last.
    page().moveRows({0}, 9);
    EXPECT_EQ(storedOrder(), (std::vector<std::string>{"headphones", "builtIn", "usb", "display"}));
}

TEST_F(MicrophoneSettingsTest, CaptionsFollowTheChoiceAndTheDictationMic) {
    add(airPods);
    add(builtIn);
    desktop.advance(0);
    router().start();
    EXPECT_EQ(page().orderOpacity(), 1.0);
    EXPECT_EQ(page().choiceCaption(),
              "Uses the first mic in this list that's connected. A laptop's own mic is skipped while the lid is closed.");
    // Headphones rank above the built-in mic, so the AirPods are the dictation mic and their slow
    // start is worth a caption.
    EXPECT_TRUE(page().showsBluetoothStartCaption());
    hardware().setDefaultInput("builtin-uid");
    page().choose("");
    // Gives the router's delayed refresh time to run, so the checks below see the new default
    // input and not the AirPods.
    desktop.advance(MicRouter::refreshDelay);
    EXPECT_EQ(page().orderOpacity(), MicrophoneSettings::fallbackOpacity);
    EXPECT_EQ(page().choiceCaption(),
              "Always uses the mic chosen above. If it's disconnected, Quendra falls back to this order and says so below.");
    EXPECT_FALSE(page().showsBluetoothStartCaption());  // the default input is the built-in mic
    // With this off, the expected box speaks of dictation alone and has the ok dot.
    settings->listenTest = false;
    EXPECT_EQ(page().currentSummary(), (MicrophoneSettings::Summary{"Using MacBook Pro Microphone for dictation",
                                                                  "Your computer's default microphone.", Dot::ok}));
}

TEST_F(MicrophoneSettingsTest, AppearingLooksForHeadsets) {
    add(builtIn);
    desktop.advance(0);
    router().start();
    EXPECT_TRUE(router().bluetoothHeadsets().empty());
    add(airPodsInMusicMode);  // no refresh has run yet
    // The clock hasn't moved since the headset was added, so only the look started here can find
    // it, and it must be done when the call returns.
    page().pageAppeared();
    EXPECT_EQ(router().bluetoothHeadsets(), std::vector<std::string>{"Anna's AirPods"});
    // Row 0 is headphones, the first kind in the default order.
    EXPECT_EQ(page().rows()[0].status, MicRoute::RowStatus::notOfferedAsMic);
}

TEST(MicrophoneSettingsRows, Texts) {
    // No input but a headset name: the row takes that name as its second line and puts it into the
    // explanation too.
    MicRoute::Row notOffered{K::headphones, std::nullopt, MicRoute::RowStatus::notOfferedAsMic, "Anna's AirPods"};
    EXPECT_EQ(MicrophoneSettings::subtitle(notOffered), "Anna's AirPods");
    EXPECT_EQ(MicrophoneSettings::notOfferedText(notOffered),
              "Connected over Bluetooth, but your system isn't offering them as a microphone right now. This usually means "
              "their sound has moved to your iPhone. Click Anna's AirPods in the tray's Sound menu to bring them "
              "back to this computer.");
    EXPECT_EQ(MicrophoneSettings::subtitle({K::builtIn, std::nullopt, MicRoute::RowStatus::notConnected, std::nullopt}),
              "None on this computer");
    // The first row's anchor stands for the whole list and has no number; later rows add their
    // index.
    EXPECT_EQ(MicrophoneSettings::orderAnchor(0), "mic.order");
    EXPECT_EQ(MicrophoneSettings::orderAnchor(2), "mic.order.2");
}

}  // namespace
}  // namespace quendra
