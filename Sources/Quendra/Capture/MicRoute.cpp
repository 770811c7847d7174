/*
 * Sorts inputs into kinds and picks one of them for a request. An explicit choice is tried first,
 * then the order of kinds, then a default input that has no kind. The same classification feeds
 * the routing, the list rows and the search by kind, so a change to it moves all three. Nothing is
 * stored between calls, and the result depends on the arguments alone.
 */
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>

namespace quendra {

namespace MicKindClassify {

// The transport decides first, and the name is consulted just for built-in and unrecognised
// transports. The Bluetooth test must stay ahead of the name test, or a Bluetooth device called
// "Camera" would become a display microphone.
std::optional<MicKind> classify(uint32_t transport, std::string_view name) {
    namespace T = coreaudio::Transport;
    const std::string lower = foundation::asciiLowercased(name);
    auto contains = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (isBluetoothTransport(transport)) return MicKind::headphones;
    // An external microphone on the built-in transport counts as USB, which also exempts it from
    // the closed-lid rule.
    if (transport == T::builtIn) return contains("external") ? MicKind::usb : MicKind::builtIn;
    if (transport == T::hdmi || transport == T::displayPort || transport == T::continuityWired ||
        transport == T::continuityWireless)
        return MicKind::display;
    if (transport == T::virtualDevice || transport == T::aggregate || transport == T::automaticAggregate ||
        transport == T::airPlay)
        return std::nullopt;
    // Any other transport lands here, including 0: "FaceTime HD Camera" becomes display and
    // "Something" becomes USB.
    if (contains("camera") || contains("webcam") || contains("display") || contains("facetime")) return MicKind::display;
    return MicKind::usb;
}

}  // namespace MicKindClassify

namespace MicRoute {
namespace {

// Says whether the order of kinds may take this input. A closed lid rules out the built-in
// microphone for both routes, while the headphones setting matters to the wake route alone.
bool usable(const MicInput& input, const Request& request) {
    auto kind = MicKindClassify::classify(input);
    if (!kind) return false;
    if (*kind == MicKind::builtIn && request.lidClosed) return false;
    if (request.forPower && *kind == MicKind::headphones && !request.headphonesForPower) return false;
    return true;
}

// Resolves a choice other than automatic, with the empty one standing for the default UID. None
// means the choice cannot be honoured now, and the caller then falls back to the order of kinds.
std::optional<MicInput> chosenDevice(const std::vector<MicInput>& inputs, const Request& request) {
    std::optional<std::string> wanted = request.choice.empty() ? request.defaultUID : std::optional(request.choice);
    if (!wanted) return std::nullopt;
    auto found = std::find_if(inputs.begin(), inputs.end(), [&](const MicInput& input) { return input.uid == *wanted; });
    if (found == inputs.end()) return std::nullopt;
    // A device automatic choice never takes (a virtual source) is the user's to choose, for
    // dictation and the wake listener alike.
    if (request.forPower && MicKindClassify::classify(*found) && !usable(*found, request)) return std::nullopt;
    // Dictation skips the usability test above, so the closed lid has to be checked again here.
    bool builtInWithLidClosed = MicKindClassify::classify(*found) == MicKind::builtIn && request.lidClosed;
    return builtInWithLidClosed ? std::nullopt : std::optional(*found);
}

}  // namespace

bool anyInputOfKind(const std::vector<MicInput>& inputs, std::initializer_list<MicKind> kinds) {
    return std::any_of(inputs.begin(), inputs.end(), [&](const MicInput& input) {
        auto kind = MicKindClassify::classify(input);
        return kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end();
    });
}

std::optional<MicInput> route(const std::vector<MicInput>& inputs, const Request& request) {
    if (request.choice != automaticChoice)
        if (auto chosen = chosenDevice(inputs, request)) return chosen;
    // The first kind with a usable input wins. The default input breaks ties within that kind but
    // cannot lift a later kind over an earlier one; without a match, the first in list order is
    // taken.
    for (MicKind kind : request.order) {
        std::vector<const MicInput*> candidates;
        for (const auto& input : inputs)
            if (MicKindClassify::classify(input) == kind && usable(input, request)) candidates.push_back(&input);
        if (candidates.empty()) continue;
        for (const MicInput* candidate : candidates)
            if (request.defaultUID && candidate->uid == *request.defaultUID) return *candidate;
        return *candidates.front();
    }
    // No input of a known kind: the desktop's default input all the same when it is one the
    // kinds do not take (a noise-suppressing or remapped virtual source the user made the default).
    if (request.defaultUID) {
        auto found = std::find_if(inputs.begin(), inputs.end(),
                                  [&](const MicInput& input) { return input.uid == *request.defaultUID; });
        // The missing kind is required: a built-in default refused because of the closed lid must
        // not come back in through this fallback.
        if (found != inputs.end() && !MicKindClassify::classify(*found)) return *found;
    }
    return std::nullopt;
}

// Describes kinds rather than usability: a built-in microphone under a closed lid still gets its
// row and device, with a status that says why it is idle.
std::vector<Row> rows(const std::vector<MicInput>& inputs, const std::vector<MicKind>& order,
                      const std::optional<MicInput>& dictation, const std::optional<std::string>& defaultUID,
                      bool lidClosed, const std::vector<std::string>& bluetoothHeadsets) {
    std::vector<Row> list;
    for (MicKind kind : order) {
        std::vector<const MicInput*> candidates;
        for (const auto& input : inputs)
            if (MicKindClassify::classify(input) == kind) candidates.push_back(&input);
        Row row{kind, std::nullopt, RowStatus::notConnected, std::nullopt};
        if (!candidates.empty()) {
            auto withUID = [&](const std::optional<std::string>& uid) -> const MicInput* {
                if (!uid) return nullptr;
                for (const MicInput* candidate : candidates)
                    if (candidate->uid == *uid) return candidate;
                return nullptr;
            };
            // The device shown is the dictation one if it is of this kind, else the default input,
            // else the first listed.
            const MicInput* device = withUID(dictation ? std::optional(dictation->uid) : std::nullopt);
            if (!device) device = withUID(defaultUID);
            if (!device) device = candidates.front();
            row.device = *device;
            // The lid is tested first, so lidClosed wins even if the dictation microphone passed
            // in is this very device.
            if (kind == MicKind::builtIn && lidClosed) row.status = RowStatus::lidClosed;
            else row.status = dictation && *device == *dictation ? RowStatus::usingNow : RowStatus::available;
        } else if (kind == MicKind::headphones && !bluetoothHeadsets.empty()) {
            row.status = RowStatus::notOfferedAsMic;
            // One name is enough for the row; further headsets are left out.
            row.headset = bluetoothHeadsets.front();
        }
        list.push_back(std::move(row));
    }
    return list;
}

}  // namespace MicRoute

}  // namespace quendra
