/*
 * Checks the device queries against in-memory hardware, and how MicStart::describe words a device
 * for a given list of inputs. The cases centre on incomplete data: no name, no identifier, no
 * input channels or no default input.
 */
#include "Sources/Quendra/Capture/InputDevices.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicStart.hpp"

namespace quendra {
namespace {

using namespace testing::devices;

class InputDevicesTest : public testing::CaptureFixture {};

TEST_F(InputDevicesTest, OutputOnlyAndNamelessDevices) {
    add(speakers);
    add(builtIn);
    // Readable in every way but its name: inputDevices must keep it with "?" while listMicrophones
    // leaves it out.
    add({"nameless-uid", std::nullopt, 0, 1});
    add({"", "No identifier", T::usb, 1});
    EXPECT_EQ(inputDevices(hardware()),
              (std::vector<MicInput>{input(builtIn), {"nameless-uid", "?", 0}}));
    EXPECT_EQ(listMicrophones(hardware()), (std::vector<Microphone>{{"builtin-uid", "MacBook Pro Microphone"}}));
    EXPECT_EQ(inputDeviceID(hardware(), "builtin-uid"), "builtin-uid");
    // The speakers are present but have no input channels, so they get the same answer as a device
    // that is not there.
    EXPECT_EQ(inputDeviceID(hardware(), "speakers-uid"), std::nullopt);
    EXPECT_EQ(inputDeviceID(hardware(), "unplugged-uid"), std::nullopt);
}

TEST_F(InputDevicesTest, DefaultInputNameAndLid) {
    // Asked before a device is added, so this covers hardware with no default input at all.
    EXPECT_EQ(defaultInputUID(hardware()), std::nullopt);
    EXPECT_EQ(defaultInputName(hardware()), "unknown");
    EXPECT_FALSE(isLidClosed(hardware()));
    add(usb);
    add({"nameless-uid", std::nullopt, 0, 1});
    hardware().setDefaultInput("usb-uid");
    EXPECT_EQ(defaultInputUID(hardware()), "usb-uid");
    EXPECT_EQ(defaultInputName(hardware()), "Blue Yeti");
    // Here a default does exist and only its name is missing; the name query must still say
    // "unknown", not "?".
    hardware().setDefaultInput("nameless-uid");
    EXPECT_EQ(defaultInputName(hardware()), "unknown");
    hardware().setLidClosed(true);
    EXPECT_TRUE(isLidClosed(hardware()));
}

TEST(MicStart, DescribeNamesTheDeviceAndWhetherItIsBluetooth) {
    const std::vector<MicInput> inputs{input(builtIn), input(airPods), {"ble-uid", "Buds", T::bluetoothLE}};
    EXPECT_EQ(MicStart::describe(std::nullopt, inputs), (MicStart::Description{"system default", false}));
    // A uid missing from the list gives "?" and counts as not Bluetooth, unlike no uid, which
    // means the system default.
    EXPECT_EQ(MicStart::describe("gone-uid", inputs), (MicStart::Description{"?", false}));
    EXPECT_EQ(MicStart::describe("builtin-uid", inputs), (MicStart::Description{"MacBook Pro Microphone", false}));
    EXPECT_EQ(MicStart::describe("airpods-uid", inputs), (MicStart::Description{"AirPods Pro", true}));
    EXPECT_EQ(MicStart::describe("ble-uid", inputs), (MicStart::Description{"Buds", true}));
}

}  // namespace
}  // namespace quendra
