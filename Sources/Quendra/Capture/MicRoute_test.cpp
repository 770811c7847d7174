/*
 * Table-driven tests for the microphone rules: classification, routing and the rows of the order
 * list. Devices come from the shared fixture or are written inline, and are converted to inputs
 * before the rules see them. Each routing case runs twice on the same inputs, once for dictation
 * and once for the wake listener, so one table row pins both answers. The rules keep no state, so
 * the cases can stand in any order.
 */
#include "Sources/Quendra/Capture/MicRoute.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"

namespace quendra {
namespace {

using namespace testing::devices;
using K = MicKind;

TEST(MicKindClassify, ByTransportThenName) {
    struct Case {
        AudioDevice device;
        std::optional<MicKind> kind;
    };
    // Several entries set transport and name against each other: the Bluetooth camera must stay
    // headphones, whereas the camera with transport 0 is recognised by its name.
    const Case cases[] = {
        {airPods, K::headphones},
        {{"ble", "Any name", T::bluetoothLE, 1}, K::headphones},
        {{"bt-cam", "Camera over Bluetooth", T::bluetooth, 1}, K::headphones},
        {builtIn, K::builtIn},
        {external, K::usb},
        {usb, K::usb},
        {webcam, K::display},
        {{"cam", "FaceTime HD Camera", 0, 1}, K::display},
        {{"mon", "LG UltraFine Display Audio", coreaudio::fourCharCode("tbol"), 1}, K::display},
        {{"hdmi", "TV", T::hdmi, 1}, K::display},
        {{"dp", "Monitor", T::displayPort, 1}, K::display},
        {{"cc", "iPhone", T::continuityWireless, 1}, K::display},
        {{"unknown", "Something", 0, 1}, K::usb},
        {aggregate, std::nullopt},
        {virtualMic, std::nullopt},
        {{"airplay", "Living room", coreaudio::fourCharCode("airp"), 1}, std::nullopt},
    };
    // The device name is added to the message because the loop gives all the cases the same source
    // line.
    for (const auto& c : cases) EXPECT_EQ(MicKindClassify::classify(input(c.device)), c.kind) << *c.device.name;
}

struct RouteCase {
    const char* name;
    std::vector<AudioDevice> devices;
    MicRoute::Request request;
    // The expected UIDs for the two routes, where none means that no microphone may be used. They
    // differ just where the headphones are kept off the wake route.
    std::optional<std::string> dictation, power;  // UIDs
};

TEST(MicRoute, RouteChoice) {
    // Builds a request that follows the order of kinds. The flag for the wake route is left false
    // because the loop below sets it for its second pass.
    auto automatic = [](std::vector<MicKind> order = defaultOrder, bool lid = false, bool headphonesForPower = true,
                        std::optional<std::string> defaultUID = std::nullopt) {
        return MicRoute::Request{"auto", defaultUID, order, lid, false, headphonesForPower};
    };
    // Builds a request for one UID, or for the default input when the choice is empty. It keeps
    // the default order, so a choice that fails shows where the fallback leads.
    auto chosen = [](std::string choice, bool lid = false, std::optional<std::string> defaultUID = std::nullopt) {
        return MicRoute::Request{choice, defaultUID, defaultOrder, lid, false, true};
    };
    // With the lid closed and the headphones kept off the wake route, the AirPods case loses both
    // of its inputs for that route and expects none, while dictation still gets the AirPods. An
    // aggregate default loses to the built-in microphone because an input with a kind was found,
    // but a virtual default is taken once no such input is usable.
    const RouteCase cases[] = {
        {"AirPods first", {builtIn, airPods}, automatic(), "airpods-uid", "airpods-uid"},
        {"AirPods kept off Power", {builtIn, airPods}, automatic(defaultOrder, false, false), "airpods-uid", "builtin-uid"},
        {"USB before built-in", {builtIn, usb}, automatic(), "usb-uid", "usb-uid"},
        {"only built-in, lid open", {builtIn}, automatic(), "builtin-uid", "builtin-uid"},
        {"only built-in, lid closed", {builtIn}, automatic(defaultOrder, true), std::nullopt, std::nullopt},
        {"nothing at all", {}, automatic(), std::nullopt, std::nullopt},
        {"lid closed with USB", {builtIn, usb}, automatic(defaultOrder, true), "usb-uid", "usb-uid"},
        {"lid closed with AirPods", {builtIn, airPods}, automatic(defaultOrder, true, false), "airpods-uid", std::nullopt},
        {"External Microphone survives the lid", {external}, automatic(defaultOrder, true), "external-uid", "external-uid"},
        {"aggregate default never automatic", {aggregate, builtIn}, automatic(defaultOrder, false, true, "aggregate-uid"),
         "builtin-uid", "builtin-uid"},
        {"USB before webcam", {webcam, usb}, automatic(), "usb-uid", "usb-uid"},
        {"display first", {usb, webcam}, automatic({K::display, K::usb, K::headphones, K::builtIn}), "webcam-uid", "webcam-uid"},
        {"builtIn first", {usb, webcam, builtIn}, automatic({K::builtIn, K::usb, K::headphones, K::display}), "builtin-uid",
         "builtin-uid"},
        {"two USB: the default wins", {usb, usb2}, automatic(defaultOrder, false, true, "usb2-uid"), "usb2-uid", "usb2-uid"},
        {"chosen and connected", {usb, builtIn}, chosen("builtin-uid"), "builtin-uid", "builtin-uid"},
        {"chosen and gone", {usb, builtIn}, chosen("gone-uid"), "usb-uid", "usb-uid"},
        {"chosen virtual", {virtualMic, builtIn}, chosen("virtual-uid"), "virtual-uid", "virtual-uid"},
        {"virtual system default", {virtualMic, usb}, chosen("", false, "virtual-uid"), "virtual-uid", "virtual-uid"},
        {"virtual default, automatic", {virtualMic, usb}, automatic(defaultOrder, false, true, "virtual-uid"), "usb-uid",
         "usb-uid"},
        {"only a virtual source, automatic", {virtualMic}, automatic(), std::nullopt, std::nullopt},
        {"only a virtual source, the desktop's default, automatic", {virtualMic},
         automatic(defaultOrder, false, true, "virtual-uid"), "virtual-uid", "virtual-uid"},
        {"a virtual default with the lid closed on the built-in", {virtualMic, builtIn},
         automatic(defaultOrder, true, true, "virtual-uid"), "virtual-uid", "virtual-uid"},
        {"chosen built-in, lid closed", {usb, builtIn}, chosen("builtin-uid", true), "usb-uid", "usb-uid"},
        {"system default", {usb, builtIn}, chosen("", false, "builtin-uid"), "builtin-uid", "builtin-uid"},
        {"system default without one", {usb, builtIn}, chosen(""), "usb-uid", "usb-uid"},
    };
    for (const auto& c : cases) {
        std::vector<MicInput> inputs;
        for (const auto& device : c.devices) inputs.push_back(input(device));
        // The request is copied because the table is const and the second pass changes a flag.
        auto request = c.request;
        // Reduces a route to its UID, so that a missing route and a wrong device both show up in a
        // plain comparison.
        auto uid = [](const std::optional<MicInput>& mic) { return mic ? std::optional(mic->uid) : std::nullopt; };
        EXPECT_EQ(uid(MicRoute::route(inputs, request)), c.dictation) << c.name;
        request.forPower = true;
        EXPECT_EQ(uid(MicRoute::route(inputs, request)), c.power) << c.name;
    }
}

TEST(MicRoute, RowsFollowTheOrder) {
    using S = MicRoute::RowStatus;
    const std::vector<MicInput> inputs{input(builtIn), input(airPods)};
    // The expected rows also spell out the default order: headphones, USB, display, built-in.
    // Kinds without a device keep their row, so the list has four entries whatever is connected.
    auto rows = MicRoute::rows(inputs, defaultOrder, input(airPods), std::nullopt, false, {});
    EXPECT_EQ(rows, (std::vector<MicRoute::Row>{{K::headphones, input(airPods), S::usingNow, std::nullopt},
                                                {K::usb, std::nullopt, S::notConnected, std::nullopt},
                                                {K::display, std::nullopt, S::notConnected, std::nullopt},
                                                {K::builtIn, input(builtIn), S::available, std::nullopt}}));
    // With the lid closed only the built-in row should change, and index 3 is its place in the
    // default order.
    rows = MicRoute::rows(inputs, defaultOrder, input(airPods), std::nullopt, true, {});
    EXPECT_EQ(rows[3], (MicRoute::Row{K::builtIn, input(builtIn), S::lidClosed, std::nullopt}));

    // Headphones offered as no mic; among two USB mics the dictation one, else the default.
    const std::vector<MicInput> usbs{input(usb), input(usb2)};
    // The default is the first USB microphone and dictation uses the second, so the row must show
    // the second: dictation outranks the default. Two headsets are passed in, and the row names
    // the first.
    rows = MicRoute::rows(usbs, defaultOrder, input(usb2), "usb-uid", false, {"Anna's AirPods", "Other"});
    EXPECT_EQ(rows[0], (MicRoute::Row{K::headphones, std::nullopt, S::notOfferedAsMic, "Anna's AirPods"}));
    EXPECT_EQ(rows[1], (MicRoute::Row{K::usb, input(usb2), S::usingNow, std::nullopt}));
    // Without a dictation microphone the default picks the device, here the second in the list,
    // which also proves that it is not simply the first. Its status is then available, not
    // usingNow.
    rows = MicRoute::rows(usbs, defaultOrder, std::nullopt, "usb2-uid", false, {});
    EXPECT_EQ(rows[1], (MicRoute::Row{K::usb, input(usb2), S::available, std::nullopt}));
}

}  // namespace
}  // namespace quendra
