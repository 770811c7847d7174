/*
 * Checks the sentences of the Microphone page by calling the static functions summary and
 * micChoices with made-up devices. No router, settings object or widget is needed, because
 * everything they use comes in as arguments. Each check compares a whole text, so a change of
 * wording in those functions must be made here too.
 */
#include "Sources/Quendra/SettingsWindow/MicrophonePageSelfTest.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/SettingsWindow/MicrophoneSettings.hpp"

namespace quendra::SelfTest {

void microphonePageChecks(int& failures) {
    namespace T = coreaudio::Transport;
    using K = MicKind;
    const MicInput airPods{"airpods", "AirPods Pro", T::bluetooth};
    const MicInput usb{"usb", "USB Microphone", T::usb};
    const std::vector<MicKind> order{K::headphones, K::usb, K::display, K::builtIn};
    const std::vector<MicKind> usbFirst{K::usb, K::headphones, K::display, K::builtIn};
    const std::string noMic = "No microphone is connected. Connect your headphones or plug in a mic.";
    // Joins title, caption and dot, so one comparison covers the whole summary. The names are
    // indexed by the enum's number and must stay in its order.
    auto text = [](const MicrophoneSettings::Summary& summary) {
        const char* dots[] = {"ok", "listening", "paused"};
        return summary.title + " | " + summary.caption + " | " + dots[int(summary.dot)];
    };
    // USB is second in the order and no headphones are among the inputs, but a headset is
    // connected, which selects the AirPods sentence.
    expectString("mic page: AirPods not offered, USB for both",
                 text(MicrophoneSettings::summary(usb, usb, true, "auto", {usb}, order, noMic, false, {"AirPods Pro"})),
                 "Using USB Microphone for dictation and the wake word | Your AirPods are connected, but your system isn't "
                 "offering them as a mic. | listening",
                 failures);
    expectString("mic page: wake word without a mic",
                 text(MicrophoneSettings::summary(std::nullopt, std::nullopt, true, "auto", {}, order, noMic, false, {})),
                 "Wake word paused: no mic it can use | " + noMic + " | paused", failures);
    expectString("mic page: AirPods for both",
                 text(MicrophoneSettings::summary(airPods, airPods, true, "auto", {airPods}, order, noMic, false, {})),
                 "Using AirPods Pro for dictation and the wake word | The wake word listens through your headphones "
                 "(call-quality sound while it listens). | listening",
                 failures);
    // USB leads its order and nothing is listening, so neither caption line applies and the two
    // bars enclose only spaces.
    expectString("mic page: USB first, wake word off",
                 text(MicrophoneSettings::summary(usb, usb, false, "auto", {usb}, usbFirst, noMic, false, {})),
                 "Using USB Microphone for dictation |  | ok", failures);
    // An id that no device has is appended after the devices, hence back().
    auto choices = MicrophoneSettings::micChoices({{"usb", "USB Microphone"}}, "gone");
    expectString("mic page: a chosen mic that is gone", choices.back().label + " → " + choices.back().value,
                 "Disconnected microphone (using your order) → gone", failures);
}

}  // namespace quendra::SelfTest
