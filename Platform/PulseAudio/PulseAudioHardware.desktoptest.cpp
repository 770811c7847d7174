// The PulseAudio hardware on the private server of scripts/desktop-test.
#include "Platform/PulseAudio/PulseAudioHardware.hpp"

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace pulsedesktop {
namespace {

using coreaudio::AuthorizationStatus;
using coreaudio::HardwareChange;

class PulseAudioHardwareTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        hardware = PulseAudioHardware::connect(loop, [] { return false; });
        ASSERT_TRUE(hardware);
    }
    std::optional<coreaudio::AudioDevice> device(const std::string& uid) const {
        for (auto& device : hardware->devices())
            if (device.uid == uid) return device;
        return std::nullopt;
    }
    // Buffers of one capture, counted as they arrive on their queue.
    struct Capture {
        std::mutex lock;
        std::vector<size_t> sizes;
        std::vector<float> samples;
        size_t count() {
            std::lock_guard guard(lock);
            return sizes.size();
        }
    };
    coreaudio::OpenedInput open(const std::optional<std::string>& uid, Capture& capture) {
        return hardware->openInput(uid, {}, buffers, [&capture](std::span<const float> buffer) {
            std::lock_guard guard(capture.lock);
            capture.sizes.push_back(buffer.size());
            capture.samples.insert(capture.samples.end(), buffer.begin(), buffer.end());
        });
    }

    foundation::RunLoop loop;
    soundtesting::LoopWaker waker{loop};
    foundation::SerialQueue buffers{"test.buffers"};
    std::unique_ptr<PulseAudioHardware> hardware;
};

TEST_F(PulseAudioHardwareTest, ListsTheTestMicrophoneAndNoMonitor) {
    auto microphone = device(soundtesting::testMicrophone());
    ASSERT_TRUE(microphone);
    EXPECT_EQ(microphone->name, "Test-Microphone");
    EXPECT_EQ(microphone->transport, coreaudio::Transport::virtualDevice);
    EXPECT_GE(microphone->inputChannels, 1);
    EXPECT_EQ(hardware->defaultInputUID(), soundtesting::testMicrophone());
    auto speakers = device(soundtesting::speakers());
    ASSERT_TRUE(speakers);
    EXPECT_EQ(speakers->inputChannels, 0);
    for (auto& listed : hardware->devices()) EXPECT_EQ(listed.uid.find(".monitor"), std::string::npos) << listed.uid;
    Capture capture;
    EXPECT_EQ(open(soundtesting::speakers() + ".monitor", capture).status, coreaudio::deviceNotFoundStatus);
    EXPECT_EQ(open("no_such_source", capture).status, coreaudio::deviceNotFoundStatus);
}

TEST_F(PulseAudioHardwareTest, APluggedMicrophoneAndDefaultChangesAreListedAndAnnounced) {
    std::vector<HardwareChange> changes;
    auto token = hardware->addChangeListener([&](HardwareChange change) { changes.push_back(change); });
    auto plugged = std::make_unique<soundtesting::PluggedMicrophone>("plugged");
    const std::string name = plugged->name();
    auto announced = [&] { return std::count(changes.begin(), changes.end(), HardwareChange::devices) > 0; };
    ASSERT_TRUE(loop.runUntil([&] { return announced() && device(name); }, 10));
    EXPECT_EQ(device(name)->name, "Plugged-plugged");
    EXPECT_EQ(device(name)->inputChannels, 1);

    // Made the default, then the default again: both changes are announced.
    auto defaultAnnounced = [&] { return std::count(changes.begin(), changes.end(), HardwareChange::defaultInput) > 0; };
    changes.clear();
    ASSERT_EQ(soundtesting::pactl({"set-default-source", name}).exitStatus, 0);
    ASSERT_TRUE(loop.runUntil([&] { return defaultAnnounced() && hardware->defaultInputUID() == name; }, 10));
    changes.clear();
    ASSERT_EQ(soundtesting::pactl({"set-default-source", soundtesting::testMicrophone()}).exitStatus, 0);
    ASSERT_TRUE(loop.runUntil(
        [&] { return defaultAnnounced() && hardware->defaultInputUID() == soundtesting::testMicrophone(); }, 10));
    changes.clear();
    plugged.reset();
    ASSERT_TRUE(loop.runUntil([&] { return announced() && !device(name); }, 10));
}

TEST_F(PulseAudioHardwareTest, CaptureDeliversWholeBuffersAndGrantsAccess) {
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::notDetermined);
    Capture capture;
    auto opened = open(soundtesting::testMicrophone(), capture);
    ASSERT_EQ(opened.status, 0);
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::notDetermined);  // opened, not yet heard
    ASSERT_EQ(opened.queue->start(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return capture.count() >= 4; }, 10));
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::authorized);
    opened.queue->stop();
    const size_t afterStop = capture.count();
    loop.runFor(0.3);
    EXPECT_EQ(capture.count(), afterStop);
    std::lock_guard guard(capture.lock);
    for (size_t size : capture.sizes) EXPECT_EQ(size, 800u);
}

// A word that ends right as the key is let go, on a busy machine: the capture's callback queue
// is kept busy while a half-second tone plays into the microphone and is finished as soon as the
// tone has played. The finish hands over the whole tone, its end too, though none of it had run
// on the queue; once the queue is free nothing more comes.
TEST_F(PulseAudioHardwareTest, AFinishRightAfterTheSoundKeepsItsEndThoughTheCallbacksLagBehind) {
    audiofixtures::TemporaryFolder folder;
    soundtesting::writeTone(folder / "tone.wav", 0.5);
    Capture capture;
    auto opened = open(soundtesting::testMicrophone(), capture);
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return capture.count() >= 2; }, 10));

    std::mutex busy;
    std::unique_lock holding(busy);
    buffers.post([&busy] { std::lock_guard waiting(busy); });
    soundtesting::playInto(soundtesting::microphoneFeed(), folder / "tone.wav");
    opened.queue->finish();
    const size_t afterFinish = capture.count();
    holding.unlock();
    loop.runFor(0.3);
    std::lock_guard guard(capture.lock);
    EXPECT_EQ(capture.sizes.size(), afterFinish);
    auto tone = soundtesting::loudPart(capture.samples);
    EXPECT_NEAR(double(tone.length), 8000, 100);
    EXPECT_NEAR(20 * std::log10(tone.rms / soundtesting::toneRMS), 0.0, 1.0) << tone.rms;
}

TEST_F(PulseAudioHardwareTest, AskingForAccessMakesATestCapture) {
    std::optional<bool> granted;
    hardware->requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(loop.runUntil([&] { return granted.has_value(); }, 10));
    EXPECT_TRUE(*granted);
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::authorized);
}

TEST_F(PulseAudioHardwareTest, AMicrophoneThatVanishesEndsItsCapture) {
    soundtesting::PluggedMicrophone plugged("vanishing");
    ASSERT_TRUE(loop.runUntil([&] { return device(plugged.name()).has_value(); }, 10));
    Capture capture;
    auto opened = open(plugged.name(), capture);
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return capture.count() >= 2; }, 10));
    plugged.unplug();
    ASSERT_TRUE(loop.runUntil([&] { return !device(plugged.name()); }, 10));
    loop.runFor(0.5);  // what was on its way has arrived
    const size_t afterUnplug = capture.count();
    loop.runFor(0.5);
    EXPECT_EQ(capture.count(), afterUnplug);
    opened.queue->stop();
    opened.queue.reset();
}

// A server of its own, which a test stops or freezes; the hardware is connected to it alone.
class PulseAudioServerGone : public PulseAudioHardwareTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        server.emplace();
        hardware = PulseAudioHardware::connect(loop, [] { return false; }, 5);
        ASSERT_TRUE(hardware);
    }
    void TearDown() override { hardware.reset(); }  // before its server goes

    std::optional<soundtesting::PrivateSoundServer> server;
};

// Once the server is gone, captures fail and access reads denied.
TEST_F(PulseAudioServerGone, CaptureFailsAndAccessIsDenied) {
    Capture capture;
    auto opened = open("private_mic", capture);
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return capture.count() > 0; }, 10));
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::authorized);

    server->stop();
    ASSERT_TRUE(loop.runUntil([&] { return hardware->devices().empty(); }, 10));
    EXPECT_EQ(hardware->microphoneAuthorization(), AuthorizationStatus::denied);
    EXPECT_NE(hardware->openInput(std::nullopt, {}, buffers, [](std::span<const float>) {}).status, 0);
    opened.queue->stop();
    std::optional<bool> granted;
    hardware->requestMicrophoneAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(loop.runUntil([&] { return granted.has_value(); }, 10));
    EXPECT_FALSE(*granted);
}

// A finish on a server that answers nothing (frozen) gives up on it within its bound, and nothing
// comes once the server wakes again and sends what it held.
TEST_F(PulseAudioServerGone, AFinishDoesNotWaitForAServerThatDoesNotAnswer) {
    Capture capture;
    auto opened = open("private_mic", capture);
    ASSERT_EQ(opened.status, 0);
    ASSERT_EQ(opened.queue->start(), 0);
    ASSERT_TRUE(loop.runUntil([&] { return capture.count() >= 2; }, 10));
    server->pause();
    const auto began = std::chrono::steady_clock::now();
    opened.queue->finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(seconds, 2.0);  // a hang guard: the bound is coreaudio::AudioInputQueue::finishSeconds
    const size_t afterFinish = capture.count();
    server->resume();
    loop.runFor(0.2);
    EXPECT_EQ(capture.count(), afterFinish);
}

}  // namespace
}  // namespace pulsedesktop
