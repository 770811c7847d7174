#include "Platform/CoreAudio/MemoryAudioHardware.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace coreaudio {
namespace {

TEST(MemoryAudioHardware, HeadsetsAreBluetoothDevicesWithoutInput) {
    foundation::ManualDispatcher dispatcher;
    MemoryAudioHardware hardware(dispatcher.manualLoop());
    hardware.addDevice({"pods-out", "Anna's AirPods", Transport::bluetooth, 0});
    hardware.addDevice({"pods-mic", "Ben's AirPods", Transport::bluetooth, 1});
    hardware.addDevice({"buds", "Buds", Transport::bluetoothLE, 0});
    hardware.addDevice({"speakers", "Speakers", Transport::builtIn, 0});
    EXPECT_EQ(hardware.connectedBluetoothHeadsets(), (std::vector<std::string>{"Anna's AirPods", "Buds"}));
}

TEST(MemoryAudioHardware, DefaultInputWithoutADeviceNeverDelivers) {
    foundation::ManualDispatcher dispatcher;
    MemoryAudioHardware hardware(dispatcher.manualLoop());
    auto queue = dispatcher.makeSerialQueue("test.audio");
    int buffers = 0;
    auto opened = hardware.openInput(std::nullopt, {}, *queue, [&](std::span<const float>) { ++buffers; });
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    EXPECT_EQ(hardware.openInputCount(), 1);
    dispatcher.advance(1);
    EXPECT_EQ(buffers, 0);
    opened.queue.reset();
    EXPECT_EQ(hardware.openInputCount(), 0);
    EXPECT_EQ(hardware.openInput(std::string("absent"), {}, *queue, [](auto) {}).status, MemoryAudioHardware::deviceNotFoundStatus);
}

// A feed with a frame count goes quiet after it: its last buffer is short, and none follows.
TEST(MemoryAudioHardware, AFeedWithAFrameCountStopsAfterIt) {
    foundation::ManualDispatcher dispatcher;
    MemoryAudioHardware hardware(dispatcher.manualLoop());
    MicrophoneFeed feed;
    feed.totalFrames = 1700;
    hardware.addDevice({"usb", "USB", Transport::usb, 1}, feed);
    auto queue = dispatcher.makeSerialQueue("test.audio");
    std::vector<size_t> sizes;
    auto opened = hardware.openInput(std::string("usb"), {}, *queue, [&](std::span<const float> buffer) {
        sizes.push_back(buffer.size());
    });
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    dispatcher.advance(1);
    EXPECT_EQ(sizes, (std::vector<size_t>{800, 800, 100}));
}

TEST(MemoryAudioHardware, ChangesCanGoUnannounced) {
    foundation::ManualDispatcher dispatcher;
    MemoryAudioHardware hardware(dispatcher.manualLoop());
    std::vector<HardwareChange> changes;
    auto listening = hardware.addChangeListener([&](HardwareChange change) { changes.push_back(change); });
    hardware.setAnnouncesChanges(false);
    hardware.addDevice({"usb", "USB", Transport::usb, 1});
    hardware.setDefaultInput("usb");
    dispatcher.advance(0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(hardware.defaultInputUID(), "usb");
    hardware.setAnnouncesChanges(true);
    hardware.setLidClosed(true);
    dispatcher.advance(0);
    EXPECT_EQ(changes, std::vector<HardwareChange>{HardwareChange::lid});
}

}  // namespace
}  // namespace coreaudio
