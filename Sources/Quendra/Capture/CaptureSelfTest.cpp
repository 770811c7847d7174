/*
 * Feeds hand-made inputs to the level report, the microphone routing and the quality meter, turns
 * each answer into a short string and has expectString compare it with the wanted text, passing
 * along the caller's failure count. Comparing text lets one case cover several fields, or both
 * uses of a microphone, at once. The microphones and the kind order are constants shared by the
 * routing checks, so the results do not depend on what is plugged into the machine.
 */
#include "Sources/Quendra/Capture/CaptureSelfTest.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Capture/MicQualitySequences.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"

#include <cmath>
#include <numbers>

namespace quendra::SelfTest {
namespace {

namespace T = coreaudio::Transport;
const MicInput airPods{"airpods", "AirPods Pro", T::bluetooth};
const MicInput builtIn{"builtin", "MacBook Pro Microphone", T::builtIn};
// Has the same transport as builtIn, yet the checks expect kind usb for it and still route to it
// with the lid closed, so transport alone cannot decide the kind.
const MicInput external{"external", "External Microphone", T::builtIn};
const MicInput usb{"usb", "USB Microphone", T::usb};
const MicInput webcam{"webcam", "HD Webcam", T::usb};
// The name resembles a headset's, but the expected kind is none: such a name must not be enough to
// count as headphones.
const MicInput aggregate{"aggregate", "AirpodsMic", coreaudio::fourCharCode("grup")};
const MicInput virtualMic{"virtual", "Loopback", T::virtualDevice};
const std::vector<MicKind> defaultOrder{MicKind::headphones, MicKind::usb, MicKind::display, MicKind::builtIn};

std::string kindName(const MicInput& input) {
    auto kind = MicKindClassify::classify(input);
    return kind ? std::string(foundation::rawValue(*kind)) : "none";
}

// Takes the request by value because the lambda overwrites forPower in it. Each call sets the flag
// before routing, so the result holds whichever operand of the concatenation is evaluated first.
std::string routed(const std::vector<MicInput>& inputs, MicRoute::Request request) {
    auto name = [&](bool forPower) {
        request.forPower = forPower;
        auto chosen = MicRoute::route(inputs, request);
        return chosen ? chosen->name : std::string("none");
    };
    return "dictation " + name(false) + ", wake word " + name(true);
}

}  // namespace

void micLevelChecks(int& failures) {
    // Two seconds of zeros and one of a full-scale sine at 16000 samples a second. The sine alone
    // has an RMS of 0.707, or -3 dB; spread over three seconds its power falls to a third, giving
    // about -7.8 dB, shown as -8. Zeros are 32000 of 48000, shown as 66%, and the last part has
    // one entry per second.
    std::vector<float> samples(32000, 0.0f);
    for (int i = 0; i < 16000; ++i) samples.push_back(float(std::sin(2 * std::numbers::pi * 440 * i / 16000)));
    expectString("mic levels: silence then a tone", Recorder::levelReport(samples, 16000),
                 "overall=-8dB zeros=66% last 3s=z z -3", failures);
    expectString("mic levels: nothing recorded", Recorder::levelReport({}, 16000), "no audio", failures);
}

void micRouteChecks(int& failures) {
    expectString("mic kinds: AirPods, USB, webcam, built-in, External Microphone, aggregate, virtual",
                 kindName(airPods) + " " + kindName(usb) + " " + kindName(webcam) + " " + kindName(builtIn) + " " +
                     kindName(external) + " " + kindName(aggregate) + " " + kindName(virtualMic),
                 "headphones usb display builtIn usb none none", failures);
    std::string order;
    // An unknown name is dropped, a repeated one counts once, and the kinds not saved follow in
    // their default order.
    for (MicKind kind : MicKindOrder::order(std::vector<std::string>{"nope", "builtIn", "builtIn"}))
        order += (order.empty() ? "" : " ") + std::string(foundation::rawValue(kind));
    expectString("mic order: only builtIn saved", order, "builtIn headphones usb display", failures);

    // Builds a request with "auto" in place of a chosen uid; the defaults mean lid open,
    // headphones allowed for the wake word and no system default input.
    auto automatic = [](bool lid = false, bool headphonesForPower = true, std::optional<std::string> defaultUID = {}) {
        return MicRoute::Request{"auto", defaultUID, defaultOrder, lid, false, headphonesForPower};
    };
    struct Case {
        const char* name;
        std::vector<MicInput> inputs;
        MicRoute::Request request;
        const char* want;
    };
    // Two cases belong together: an aggregate that is merely the system default is passed over for
    // the built-in microphone, while a virtual device, which has no kind either, is used when its
    // uid is the chosen one.
    const Case cases[] = {
        {"mic route: AirPods and built-in", {builtIn, airPods}, automatic(), "dictation AirPods Pro, wake word AirPods Pro"},
        {"mic route: AirPods kept off the wake word", {builtIn, airPods}, automatic(false, false),
         "dictation AirPods Pro, wake word MacBook Pro Microphone"},
        {"mic route: USB without AirPods", {builtIn, usb}, automatic(), "dictation USB Microphone, wake word USB Microphone"},
        {"mic route: lid closed, built-in only", {builtIn}, automatic(true), "dictation none, wake word none"},
        {"mic route: lid closed, External Microphone", {builtIn, external}, automatic(true),
         "dictation External Microphone, wake word External Microphone"},
        {"mic route: aggregate default", {aggregate, builtIn}, automatic(false, true, "aggregate"),
         "dictation MacBook Pro Microphone, wake word MacBook Pro Microphone"},
        {"mic route: chosen virtual mic", {virtualMic, builtIn}, {"virtual", {}, defaultOrder, false, false, true},
         "dictation Loopback, wake word Loopback"},
    };
    for (const auto& c : cases) expectString(c.name, routed(c.inputs, c.request), c.want, failures);

    auto rows = MicRoute::rows({builtIn, airPods}, defaultOrder, airPods, std::nullopt, false, {});
    std::string statuses;
    // Writes each status as its enumerator's number, one digit per row in defaultOrder: headphones
    // 0, usb 2, display 2, builtIn 1. Renumbering the enumeration therefore breaks this check.
    for (const auto& row : rows) statuses += std::to_string(int(row.status));
    expectString("mic rows: AirPods in use, built-in present", statuses, "0221", failures);
    expectString("mic note: AirPods no longer offered", MicRouter::micNote(airPods, usb, {usb}, {"AirPods Pro"}).value_or(""),
                 "USB mic · AirPods not available", failures);
    MicRouter::WakeState onlyAirPods{true, std::nullopt, {airPods}, false, false, {}};
    expectString("mic wake line: only AirPods", MicRouter::wakeStatusLine(onlyAirPods, "\u201cPower\u201d", true),
                 "Wake word paused: only AirPods connected", failures);
}

void micQualityChecks(int& failures) {
    for (const auto& c : MicQualitySequences::cases()) {
        auto got = MicQualitySequences::play(c.runs);
        // Only the quality and the hint are compared; a difference in the reading's margin goes
        // unnoticed here.
        auto text = [](const MicQualityMeter::Reading& reading) {
            return std::string(foundation::rawValue(reading.quality)) + (reading.showHint ? " with hint" : "");
        };
        expectString("mic quality: " + c.name, text(got), text(c.expected), failures);
    }
}

}  // namespace quendra::SelfTest
