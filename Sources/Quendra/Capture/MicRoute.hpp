#pragma once
// The rules that pick a microphone: the kind of an input, the route for dictation or the wake
// listener under the user's choice and order, and the rows of the order list. Pure functions.
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Settings/MicKind.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

namespace MicKindClassify {
// The kind of an input from its transport and name; none for devices that automatic choice
// never takes (virtual, aggregate, AirPlay).
std::optional<MicKind> classify(uint32_t transport, std::string_view name);
inline std::optional<MicKind> classify(const MicInput& input) { return classify(input.transport, input.name); }
}  // namespace MicKindClassify

namespace MicRoute {

// The choice that follows the order of kinds; the empty choice is the system default input.
inline constexpr std::string_view automaticChoice = "auto";

struct Request {
    std::string choice;
    std::optional<std::string> defaultUID;
    std::vector<MicKind> order;
    bool lidClosed = false;
    bool forPower = false;  // the wake listener's route
    bool headphonesForPower = true;
};

// The microphone for the route, or none when no input can be used. Automatic choice follows the
// order of kinds; with no input of a known kind it takes the desktop's default input when that is
// a virtual one.
std::optional<MicInput> route(const std::vector<MicInput>& inputs, const Request& request);

enum class RowStatus { usingNow, available, notConnected, notOfferedAsMic, lidClosed };

struct Row {
    MicKind kind;
    std::optional<MicInput> device;
    RowStatus status = RowStatus::notConnected;
    std::optional<std::string> headset;
    bool operator==(const Row&) const = default;
};

// One row per kind of `order`.
std::vector<Row> rows(const std::vector<MicInput>& inputs, const std::vector<MicKind>& order,
                      const std::optional<MicInput>& dictation, const std::optional<std::string>& defaultUID,
                      bool lidClosed, const std::vector<std::string>& bluetoothHeadsets);

// Whether any input is of one of `kinds`.
bool anyInputOfKind(const std::vector<MicInput>& inputs, std::initializer_list<MicKind> kinds);

}  // namespace MicRoute

}  // namespace quendra
