// The texts that explain the router's choice on the bar, in the menu and in the settings.
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>

namespace quendra {
namespace {

// Lowercasing first makes the match ignore case: "Anna's AirPods" and "AirpodsMic" both count. The
// name alone decides, not the transport or the kind.
bool namesAirPods(const std::string& name) {
    return foundation::asciiLowercased(name).find("airpods") != std::string::npos;
}

// The list must not be empty, because `front()` is read unchecked; `powerStatus` tests for that
// first. With several headsets the first one picks the word.
std::string headsetWord(const std::vector<std::string>& headsets) {
    return namesAirPods(headsets.front()) ? "AirPods" : "headphones";
}

// An input that fits no kind classifies as nullopt, which never equals a kind, so it counts as not
// being headphones.
bool isHeadphones(const MicInput& input) { return MicKindClassify::classify(input) == MicKind::headphones; }

}  // namespace

// `choice` takes one of three forms: the automatic choice, an empty string for the computer's
// default mic, or the UID of a preferred mic. The automatic branches work the reason out again
// from the order and the connected inputs, so `inputs` and `order` should be the ones the mic was
// picked from.
std::string MicRouter::reason(const std::optional<MicInput>& dictation, const std::string& choice,
                              const std::vector<MicInput>& inputs, const std::vector<MicKind>& order,
                              const std::vector<std::string>& headsets) {
    if (!dictation) return "System default mic · nothing in your order is connected";
    std::string why;
    // True as well when `inputs` is empty.
    const bool noneOfAKind = std::none_of(inputs.begin(), inputs.end(), [](const MicInput& input) {
        return MicKindClassify::classify(input).has_value();
    });
    if (choice == MicRoute::automaticChoice && !MicKindClassify::classify(*dictation) && noneOfAKind) {
        // With one mic there is no order to speak of.
        why = inputs.size() == 1 ? "the only mic connected"
                                 : "your computer's default mic (none in your order is connected)";
    } else if (choice == MicRoute::automaticChoice) {
        // A mic of no known kind is ranked as USB here. It gets this far only when some connected
        // input does have a kind: Loopback Audio beside AirPods counts as USB, finds headphones
        // above it and reads "higher mics in your order can't be used now".
        MicKind kind = MicKindClassify::classify(*dictation).value_or(MicKind::usb);
        auto at = std::find(order.begin(), order.end(), kind);
        // A kind missing from a non-empty order gives `end()`, so every kind in the order then
        // counts as above it. With an empty order `begin()` equals `end()` and this branch is
        // taken.
        if (at == order.begin()) {
            why = "first in your order";
        } else {
            std::vector<MicKind> above(order.begin(), at);
            bool headphonesAbove = std::find(above.begin(), above.end(), MicKind::headphones) != above.end();
            // Inputs of no kind are passed over, since they have no place in the order.
            bool anyAbove = std::any_of(inputs.begin(), inputs.end(), [&](const MicInput& input) {
                auto inputKind = MicKindClassify::classify(input);
                return inputKind && std::find(above.begin(), above.end(), *inputKind) != above.end();
            });
            // Tested before `anyAbove`, so a headset that is connected without a mic is named even
            // when another higher mic is also passed over.
            if (headphonesAbove && !MicRoute::anyInputOfKind(inputs, {MicKind::headphones}) && !headsets.empty())
                why = (namesAirPods(headsets.front()) ? "AirPods" : "headphones") + std::string(" not offered as a mic");
            else if (anyAbove) why = "higher mics in your order can't be used now";
            else why = "first connected in your order";
        }
    } else if (choice.empty()) {
        why = "your computer's default mic";
    } else {
        // An unequal UID means the router fell back to another mic than the preferred one.
        why = choice == dictation->uid ? "your preferred mic" : "preferred mic not connected";
    }
    return dictation->name + " · " + why;
}

// Names the kind rather than the device, so two USB mics share one short name. A mic of no kind
// keeps its full name.
std::string MicRouter::shortName(const MicInput& input) {
    auto kind = MicKindClassify::classify(input);
    if (!kind) return input.name;
    switch (*kind) {
        case MicKind::display: return "Webcam mic";
        case MicKind::builtIn: return "Laptop mic";
        case MicKind::usb: return "USB mic";
        case MicKind::headphones: return namesAirPods(input.name) ? "AirPods" : "Headphones";
    }
    return input.name;
}

// Gives a note only when both mics are known and their UIDs differ. If the old mic is still
// listed, the switch was a matter of choice and the new name is enough; otherwise the note also
// says what became of the old one.
std::optional<std::string> MicRouter::micNote(const std::optional<MicInput>& previous,
                                              const std::optional<MicInput>& current,
                                              const std::vector<MicInput>& inputs,
                                              const std::vector<std::string>& headsets) {
    if (!previous || !current || previous->uid == current->uid) return std::nullopt;
    bool stillThere = std::any_of(inputs.begin(), inputs.end(), [&](const MicInput& input) { return input.uid == previous->uid; });
    if (stillThere) return shortName(*current);
    std::string gone;
    // Headphones can lose their mic and still be connected for sound. A non-empty `headsets` tells
    // the two apart: "AirPods not available" rather than "AirPods disconnected".
    if (!isHeadphones(*previous)) gone = shortName(*previous) + " disconnected";
    else gone = std::string(namesAirPods(previous->name) ? "AirPods" : "Headphones") + " " +
                (headsets.empty() ? "disconnected" : "not available");
    return shortName(*current) + " · " + gone;
}

// The line is empty when the wake word is off. `naming` adds the device's full name, and only
// while a mic is in use.
std::string MicRouter::wakeStatusLine(const WakeState& state, const std::string& quotedWakePhrase, bool naming) {
    if (!state.listening) return "";
    if (state.power) {
        std::string line = "Listening for wake word " + quotedWakePhrase;
        if (naming) line += (isHeadphones(*state.power) ? " through " : " on ") + state.power->name;
        return line;
    }
    // A headphones mic is present here but `headphonesForPower` keeps the wake word off it, which
    // is a different pause from having no mic at all.
    if (MicRoute::anyInputOfKind(state.inputs, {MicKind::headphones}) && !state.headphonesForPower)
        return "Wake word paused: only AirPods connected";
    return "Wake word paused: no mic it can use";
}

// Returns nullopt when the wake word is off. The detail explains why this mic was taken, and stays
// empty when there is nothing to explain.
std::optional<MicRouter::Status> MicRouter::powerStatus(const WakeState& state) {
    if (!state.listening) return std::nullopt;
    if (!state.power)
        return Status{"Wake word paused: no mic it can use", noMicText(state.inputs, state.headphonesForPower, state.lidClosed)};
    if (isHeadphones(*state.power))
        return Status{"Wake word: listening through " + state.power->name, "Call-quality sound in your headphones while it listens."};
    std::string detail;
    // A headset without a mic comes before the closed lid, so only the first is told when both
    // hold.
    if (!state.headsets.empty())
        detail = "Your " + headsetWord(state.headsets) + " are connected, but your system isn't offering them as a mic.";
    else if (state.lidClosed && MicKindClassify::classify(*state.power) != MicKind::builtIn)
        detail = "Your computer's lid is closed, so not the built-in mic.";
    return Status{"Wake word: listening on " + state.power->name, detail};
}

bool MicRouter::wakeMicMissing(const WakeState& state) { return state.listening && !state.power; }

// The order matters: a headphones mic held back by the setting is reported even with the lid
// closed, because changing the setting would bring it into use.
std::string MicRouter::noMicText(const std::vector<MicInput>& inputs, bool headphonesForPower, bool lidClosed) {
    if (MicRoute::anyInputOfKind(inputs, {MicKind::headphones}) && !headphonesForPower)
        return "The wake word is kept off your Bluetooth headphones. Plug in a mic, or turn on Listen through "
               "Bluetooth headphones in Settings → Voice Commands → Advanced Wake Word Options.";
    if (lidClosed) return "The lid is closed, so the laptop's mic is off. Open the lid, connect your headphones or plug in a mic.";
    return "No microphone is connected. Connect your headphones or plug in a mic.";
}

}  // namespace quendra
