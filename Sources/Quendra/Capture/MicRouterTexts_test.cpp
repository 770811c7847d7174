/*
 * Checks the router's texts word for word, with inputs made from the fixture's devices and no
 * running router. The functions under test are static and depend only on their arguments, so each
 * case is a plain call and the tests share no state. The reason cases run as a table against the
 * default order; the notes and wake word lines are checked one by one. Any change of wording,
 * punctuation or quote marks has to be made here too.
 */
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Settings/QuotedWakePhrase.hpp"

namespace quendra {
namespace {

using namespace testing::devices;
TEST(MicRouterTexts, Reason) {
    // Borrows the transport of `virtualMic`, so like that one it fits no kind. Two such mics are
    // needed to get past the "only mic connected" wording.
    const AudioDevice secondVirtualMic{"virtual-2-uid", "Loopback Audio 2", virtualMic.transport, 3};
    // The fields follow the arguments of `MicRouter::reason`, without the order, and end with the
    // text expected.
    struct Case {
        std::optional<MicInput> dictation;
        std::string choice;
        std::vector<MicInput> inputs;
        std::vector<std::string> headsets;
        std::string reason;
    };
    // The rows depend on the default order having headphones first and USB above the built-in mic.
    // That is why a lone built-in mic is "first connected", while one beside a USB mic has a
    // higher mic that "can't be used now".
    const Case cases[] = {
        {std::nullopt, "auto", {}, {}, "System default mic · nothing in your order is connected"},
        {input(airPods), "auto", {input(airPods)}, {}, "AirPods Pro · first in your order"},
        {input(usb), "auto", {input(usb)}, {"Anna's AirPods"}, "Blue Yeti · AirPods not offered as a mic"},
        {input(usb), "auto", {input(usb)}, {"Bose QC"}, "Blue Yeti · headphones not offered as a mic"},
        {input(builtIn), "auto", {input(builtIn), input(usb)}, {}, "MacBook Pro Microphone · higher mics in your order can't be used now"},
        {input(builtIn), "auto", {input(builtIn)}, {}, "MacBook Pro Microphone · first connected in your order"},
        {input(virtualMic), "auto", {input(virtualMic), input(airPods)}, {}, "Loopback Audio · higher mics in your order can't be used now"},
        {input(virtualMic), "auto", {input(virtualMic)}, {}, "Loopback Audio · the only mic connected"},
        {input(virtualMic), "auto", {input(virtualMic), input(secondVirtualMic)}, {},
         "Loopback Audio · your computer's default mic (none in your order is connected)"},
        {input(usb), "", {input(usb)}, {}, "Blue Yeti · your computer's default mic"},
        {input(usb), "usb-uid", {input(usb)}, {}, "Blue Yeti · your preferred mic"},
        {input(usb), "gone-uid", {input(usb)}, {}, "Blue Yeti · preferred mic not connected"},
    };
    // `EXPECT_EQ` lets the loop go on after a mismatch, so one run shows every row that differs.
    for (const auto& c : cases) EXPECT_EQ(MicRouter::reason(c.dictation, c.choice, c.inputs, defaultOrder, c.headsets), c.reason);
}

// The first two differ only in the headset list: with AirPods still known to Bluetooth the mic is
// "not available", with an empty list it is "disconnected".
TEST(MicRouterTexts, BarNotes) {
    const std::vector<MicInput> usbOnly{input(usb)};
    EXPECT_EQ(MicRouter::micNote(input(airPods), input(usb), usbOnly, {"AirPods Pro"}), "USB mic · AirPods not available");
    EXPECT_EQ(MicRouter::micNote(input(airPods), input(usb), usbOnly, {}), "USB mic · AirPods disconnected");
    // The USB mic is still among the inputs, so the note is just the new mic's name.
    EXPECT_EQ(MicRouter::micNote(input(usb), input(airPods), {input(usb), input(airPods)}, {}), "AirPods");
    EXPECT_EQ(MicRouter::micNote(input(webcam), input(builtIn), {input(builtIn)}, {}), "Laptop mic · Webcam mic disconnected");
    // No note for the same UID on both sides, nor when there was no mic before.
    EXPECT_EQ(MicRouter::micNote(input(usb), input(usb), usbOnly, {}), std::nullopt);
    EXPECT_EQ(MicRouter::micNote(std::nullopt, input(usb), usbOnly, {}), std::nullopt);
}

TEST(MicRouterTexts, WakeListening) {
    // The phrase is trimmed and lowercased before quoting. An empty or blank one falls back to a
    // phrase made from the second argument, which gives "hey quenny" for "Quenny" but just "power"
    // for "Power".
    const std::string quoted = StatusMenu::quotedWakePhrase("  Hey Quenny \t", "Power");
    EXPECT_EQ(quoted, "\u201chey quenny\u201d");
    EXPECT_EQ(StatusMenu::quotedWakePhrase(" \t ", "Power"), "\u201cpower\u201d");
    EXPECT_EQ(StatusMenu::quotedWakePhrase("", "Quenny"), "\u201chey quenny\u201d");
    // Only blanks and tabs are trimmed: a line break stays inside the quotes.
    EXPECT_EQ(StatusMenu::quotedWakePhrase(" Power\n", "Quenny"), "\u201cpower\n\u201d");

    // A default state is not listening, and that alone must silence all three functions.
    MicRouter::WakeState off;
    EXPECT_EQ(MicRouter::wakeStatusLine(off, quoted, true), "");
    EXPECT_EQ(MicRouter::powerStatus(off), std::nullopt);
    EXPECT_FALSE(MicRouter::wakeMicMissing(off));

    // The values stand for listening, the wake word mic, the inputs, headphones allowed for the
    // wake word, lid closed, and the connected headsets.
    MicRouter::WakeState nothing{true, std::nullopt, {}, true, false, {}};
    EXPECT_EQ(MicRouter::wakeStatusLine(nothing, quoted, true), "Wake word paused: no mic it can use");
    EXPECT_TRUE(MicRouter::wakeMicMissing(nothing));
    EXPECT_EQ(MicRouter::powerStatus(nothing),
              (MicRouter::Status{"Wake word paused: no mic it can use",
                                 "No microphone is connected. Connect your headphones or plug in a mic."}));

    // Headphones are the only input and are not allowed for the wake word, so both texts must
    // blame the setting rather than a missing mic.
    MicRouter::WakeState onlyAirPods{true, std::nullopt, {input(airPods)}, false, false, {}};
    EXPECT_EQ(MicRouter::wakeStatusLine(onlyAirPods, quoted, true), "Wake word paused: only AirPods connected");
    EXPECT_EQ(MicRouter::powerStatus(onlyAirPods)->detail,
              "The wake word is kept off your Bluetooth headphones. Plug in a mic, or turn on Listen through "
              "Bluetooth headphones in Settings → Voice Commands → Advanced Wake Word Options.");

    MicRouter::WakeState throughAirPods{true, input(airPods), {input(airPods)}, true, false, {}};
    EXPECT_EQ(MicRouter::wakeStatusLine(throughAirPods, quoted, true), "Listening for wake word \u201chey quenny\u201d through AirPods Pro");
    // Without naming, the device is left out and the phrase ends the line.
    EXPECT_EQ(MicRouter::wakeStatusLine(throughAirPods, quoted, false), "Listening for wake word \u201chey quenny\u201d");
    EXPECT_EQ(MicRouter::powerStatus(throughAirPods),
              (MicRouter::Status{"Wake word: listening through AirPods Pro", "Call-quality sound in your headphones while it listens."}));

    // The lid is closed and the mic in use is not the built-in one, so the detail speaks of the
    // lid.
    MicRouter::WakeState onUSB{true, input(usb), {input(usb)}, true, true, {}};
    EXPECT_EQ(MicRouter::wakeStatusLine(onUSB, quoted, true), "Listening for wake word \u201chey quenny\u201d on Blue Yeti");
    EXPECT_EQ(MicRouter::powerStatus(onUSB)->detail, "Your computer's lid is closed, so not the built-in mic.");
    // The lid is still closed here: the headset text must win over it.
    onUSB.headsets = {"Anna's AirPods"};
    EXPECT_EQ(MicRouter::powerStatus(onUSB)->detail, "Your AirPods are connected, but your system isn't offering them as a mic.");
}

}  // namespace
}  // namespace quendra
