#include "Platform/CoreAudio/MemoryAudioHardware.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

#include <string>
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

// Recorded at 0, 0.05, ... 0.5 s and each sent 0.12 s later, to a callback queue held busy:
// at 0.52 s nothing has run. A finish hands over the eleven buffers recorded by then, sent or
// not, in order, before it returns; a stop drops them. Nothing runs afterwards, when the queue
// is free and the feed goes on.
TEST(MemoryAudioHardware, AFinishKeepsWhatWasRecordedBeforeItAndAStopDropsIt) {
    const struct {
        const char* ending;
        size_t kept;
    } rows[] = {{"finish", 11 * 800}, {"stop", 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ending);
        foundation::ManualDispatcher dispatcher;
        MemoryAudioHardware hardware(dispatcher.manualLoop());
        MicrophoneFeed feed;
        for (int i = 0; i < 40 * 800; ++i) feed.samples.push_back(float(i));
        feed.sendDelay = 0.12;
        hardware.addDevice({"usb", "USB", Transport::usb, 1}, feed);
        auto queue = dispatcher.makeSerialQueue("test.audio");
        dispatcher.holdQueue("test.audio");
        std::vector<float> received;
        auto opened = hardware.openInput(std::string("usb"), {}, *queue, [&](std::span<const float> buffer) {
            received.insert(received.end(), buffer.begin(), buffer.end());
        });
        ASSERT_EQ(opened.status, 0);
        ASSERT_EQ(opened.queue->start(), 0);
        dispatcher.advance(0.52);
        ASSERT_TRUE(received.empty());
        if (std::string(row.ending) == "finish") opened.queue->finish();
        else opened.queue->stop();
        std::vector<float> expected(feed.samples.begin(), feed.samples.begin() + std::ptrdiff_t(row.kept));
        EXPECT_EQ(received, expected);
        dispatcher.releaseQueue("test.audio");
        dispatcher.advance(1);
        EXPECT_EQ(received, expected);
        opened.queue->finish();  // ended already: nothing
        EXPECT_EQ(received, expected);
    }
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
