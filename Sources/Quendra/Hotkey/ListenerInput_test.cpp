#include "Sources/Quendra/Hotkey/ListenerInput.hpp"
#include "Sources/Quendra/Hotkey/ListenerTestSupport.hpp"

#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace quendra {
namespace {

using namespace std::chrono_literals;

struct InputFixture : ::testing::Test {
    testing::TemporaryHome home;
    foundation::ManualDispatcher dispatcher;
    coreaudio::MemoryAudioHardware hardware{dispatcher.manualLoop()};
    ListenerInput input{hardware, dispatcher};
    std::shared_ptr<ListenerInput::Chunks> chunks = std::make_shared<ListenerInput::Chunks>(ListenerInput::kQueuedChunks);
    const MicInput usb{"usb", "USB Mic", coreaudio::Transport::usb};

    std::vector<std::vector<float>> takeChunks() {
        chunks->finish();
        std::vector<std::vector<float>> taken;
        while (auto chunk = chunks->next()) taken.push_back(std::move(*chunk));
        return taken;
    }
};

TEST_F(InputFixture, BuffersAreCutIntoWholeChunks) {
    input.open({"none", "Nothing"}, chunks);  // fails: no such device, yet takes test buffers
    const foundation::Date t0{};
    input.takeBuffer(std::vector<float>(10000, 0.5f), t0);
    EXPECT_EQ(input.produced(), 2);
    EXPECT_EQ(input.pendingSamples(), 1808u);
    input.takeBuffer(std::vector<float>(2288, 0.25f), t0 + 1s);
    EXPECT_EQ(input.produced(), 3);
    EXPECT_EQ(input.pendingSamples(), 0u);
    EXPECT_EQ(input.recentAudio().end, 12288);
    input.ignoreSoFar();
    EXPECT_EQ(input.ignoreThrough(), 3);
    auto taken = takeChunks();
    ASSERT_EQ(taken.size(), 3u);
    for (const auto& chunk : taken) EXPECT_EQ(chunk.size(), 4096u);
    EXPECT_EQ(taken[2][1807], 0.5f);
    EXPECT_EQ(taken[2][1808], 0.25f);

    // Processed 1 of 3 chunks, 0.5 s after the newest audio: 0.5 + 2 * 0.256 s behind.
    auto lag = input.audioLag(1, t0 + 1500ms);
    ASSERT_TRUE(lag);
    EXPECT_NEAR(*lag, 1.012, 1e-9);
}

TEST_F(InputFixture, OpeningStartsOverAndReportsFailures) {
    EXPECT_FALSE(input.audioLag(0, {}));  // no audio yet
    input.open({"absent", "Gone Mic"}, chunks);
    EXPECT_FALSE(input.isOpen());
    EXPECT_EQ(hardware.openInputCount(), 0);
    EXPECT_NE(testing::appLogText().find("listen test: started on Gone Mic FAILED (OSStatus -66680)"), std::string::npos);

    input.takeBuffer(std::vector<float>(5000, 0.1f), {});
    hardware.addDevice({usb.uid, usb.name, usb.transport, 1}, {std::vector<float>(16000, 0.2f)});
    input.open(usb, chunks);
    EXPECT_TRUE(input.isOpen());
    EXPECT_EQ(hardware.openInputCount(), 1);
    EXPECT_EQ(input.produced(), 0);
    EXPECT_EQ(input.pendingSamples(), 0u);
    EXPECT_EQ(input.recentAudio().end, 0);
    EXPECT_NE(testing::appLogText().find("listen test: started on USB Mic\n"), std::string::npos);

    dispatcher.advance(1);  // a second of the feed, delivered in 4,096-frame buffers
    EXPECT_GE(input.produced(), 3);
    input.close();
    EXPECT_EQ(hardware.openInputCount(), 0);
    const long long produced = input.produced();
    dispatcher.advance(1);
    EXPECT_EQ(input.produced(), produced);
}

TEST(ListenerChunksTest, AWorkerThatFallsBehindLosesTheOldestChunks) {
    ListenerInput::Chunks chunks(ListenerInput::kQueuedChunks);
    for (int i = 0; i < 250; ++i) chunks.send({float(i)});
    chunks.finish();
    EXPECT_EQ(chunks.next()->front(), 50.0f);
    EXPECT_EQ(chunks.dropped(), 50u);
}

}  // namespace
}  // namespace quendra
