#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Hotkey/ListenerInput.hpp"
#include "Sources/Quendra/Hotkey/ListenerTestSupport.hpp"

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace quendra {
namespace {

using namespace std::chrono_literals;

// A live listener on the in-memory microphones; the test's thread is the owner's main loop.
struct LiveListenerFixture : ::testing::Test {
    testing::TemporaryHome home;
    foundation::ManualDispatcher dispatcher;
    coreaudio::MemoryAudioHardware hardware{dispatcher.manualLoop()};
    Listener listener{hardware, dispatcher};
    const MicInput usb{"usb", "USB Mic", coreaudio::Transport::usb};
    std::atomic<int> checksAsked = 0;  // busy-reason questions answered on the main loop
    int wakes = 0;
    std::atomic<int> detected = 0;  // chunks the worker's detector took

    void SetUp() override {
        // Two seconds of quiet, a second of speech, then quiet again.
        hardware.addDevice({usb.uid, usb.name, usb.transport, 1}, {testing::loudnessRecording(8, 4, 0)});
        listener.transcribe = [](const std::vector<float>&) { return std::optional<std::string>("Power"); };
        listener.busyReason = [this] {
            ++checksAsked;
            return std::optional<std::string>();
        };
        listener.onWake = [this] { ++wakes; };
    }
    // Plays the microphone on the main loop until `done` holds (or a generous real-time limit).
    template <typename Done>
    bool pumpUntil(Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            dispatcher.advance(0.064);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

TEST_F(LiveListenerFixture, StartTwiceOpensOneInputAndTheWakeComesOnTheMainLoop) {
    listener.start("power", usb, testing::loudnessDetector());
    listener.start("power", usb, testing::loudnessDetector());
    EXPECT_TRUE(listener.isRunning());
    EXPECT_EQ(listener.deviceUID(), "usb");
    EXPECT_EQ(hardware.openInputCount(), 1);
    ASSERT_TRUE(pumpUntil([&] { return wakes == 1; }));
    EXPECT_EQ(listener.lastWake().audioStart, 4LL * 4096);  // the segment's pre-roll from chunk 5
    listener.stop();
    EXPECT_FALSE(listener.isRunning());
    EXPECT_FALSE(listener.deviceUID());
    EXPECT_EQ(hardware.openInputCount(), 0);
    const std::string log = testing::appLogText();
    EXPECT_NE(log.find("listen test: started on USB Mic\n"), std::string::npos);
    EXPECT_NE(log.find("listen test: WAKE "), std::string::npos);
    EXPECT_EQ(log.find("listen test (stopped)"), std::string::npos);  // stopped within 6 s

    listener.stop();  // a stopped listener: nothing
    EXPECT_EQ(testing::appLogText(), log);
}

// A stop while the worker waits for the main loop's answer gives up the wait: it returns, and the
// question is never asked afterwards.
TEST_F(LiveListenerFixture, StopDoesNotWaitForAWorkerWaitingOnTheMainLoop) {
    listener.start("power", usb, [this](std::string& source) {
        auto detect = testing::loudnessDetector()(source);
        return Listener::Detector([this, detect](std::span<const float> chunk) {
            ++detected;
            return detect(chunk);
        });
    });
    // The audio goes straight in, with the main loop never run: the check's question waits there.
    listener.input()->takeBuffer(testing::loudnessRecording(8, 4, 2), listener.input()->now());
    for (int i = 0; i < 5000 && detected < 9; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_GE(detected, 9);  // the speech from chunk 9 is checked at once
    std::this_thread::sleep_for(20ms);
    listener.stop();
    dispatcher.advance(1);
    EXPECT_EQ(checksAsked, 0);
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(hardware.openInputCount(), 0);
}

TEST_F(LiveListenerFixture, NoMicrophoneIsAPause) {
    listener.start("power", std::nullopt, testing::loudnessDetector());
    EXPECT_FALSE(listener.isRunning());
    EXPECT_EQ(hardware.openInputCount(), 0);
    EXPECT_NE(testing::appLogText().find("listen test: paused: no microphone the wake word can use (lid closed, headphones "
                                         "kept off, or none connected)"),
              std::string::npos);
}

// Without its detector the listener can never wake: the microphone closes, the owner hears of
// it, and the listener stays marked running until it is stopped.
TEST_F(LiveListenerFixture, ADetectorThatFailsToLoadClosesTheMicrophone) {
    int failures = 0;
    listener.onLoadFailed = [&](std::exception_ptr) { ++failures; };
    listener.start("power", usb, [](std::string&) -> Listener::Detector { throw std::runtime_error("no model file"); });
    ASSERT_TRUE(pumpUntil([&] { return failures == 1; }));
    EXPECT_EQ(hardware.openInputCount(), 0);
    EXPECT_TRUE(listener.isRunning());
    EXPECT_NE(testing::appLogText().find(
                  "listen test: voice detector failed to load, so the wake word can't work: no model file"),
              std::string::npos);
    listener.stop();
    EXPECT_FALSE(listener.isRunning());
}

}  // namespace
}  // namespace quendra
