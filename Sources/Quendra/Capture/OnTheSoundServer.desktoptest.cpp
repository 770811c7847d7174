// The recorder, the microphone router and `--mic-test` on the private sound server of
// scripts/desktop-test, whose test microphone hears what is played into its feed.
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioHardware.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <thread>

namespace quendra {
namespace {

class OnTheSoundServer : public testing::SettingsFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        SettingsFixture::SetUp();
        make();
        hardware = pulsedesktop::PulseAudioHardware::connect(loop, [] { return false; });
        ASSERT_TRUE(hardware);
    }
    // Waits (up to 30 s) for a condition other threads make true.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    foundation::RunLoop loop;
    soundtesting::LoopWaker waker{loop};
    std::unique_ptr<pulsedesktop::PulseAudioHardware> hardware;
};

TEST_F(OnTheSoundServer, RecorderRecordsTheToneTheMicrophoneHears) {
    audiofixtures::TemporaryFolder folder;
    soundtesting::writeTone(folder / "tone.wav", 3.0);
    Recorder recorder(*hardware, foundation::systemDispatcher(), store);
    recorder.start(soundtesting::testMicrophone());
    ASSERT_TRUE(eventually([&] { return recorder.state().buffers > 0; }));
    EXPECT_EQ(recorder.state().deviceUID, soundtesting::testMicrophone());
    EXPECT_TRUE(recorder.state().queueStartedAt);
    soundtesting::playInto(soundtesting::microphoneFeed(), folder / "tone.wav");
    // Stopped as soon as the tone has played, as a key let go right after the last word: the
    // stop takes the tone's last buffers, on their way or still with the server.
    auto samples = recorder.stop();
    auto tone = soundtesting::loudPart(samples);
    EXPECT_NEAR(double(tone.length), 48000, 100);
    EXPECT_NEAR(20 * std::log10(tone.rms / soundtesting::toneRMS), 0.0, 1.0) << tone.rms;
    EXPECT_EQ(recorder.noAudioReport(), "default input Test-Microphone, mic access allowed, " +
                                            std::to_string(recorder.state().buffers) + " buffers");
}

TEST_F(OnTheSoundServer, AMicrophoneVanishingMidRecordingEndsItsBuffers) {
    soundtesting::PluggedMicrophone plugged("recorded");
    ASSERT_TRUE(eventually([&] { return hardware->devices().size() > 0 && [&] {
        for (auto& device : hardware->devices())
            if (device.uid == plugged.name()) return true;
        return false;
    }(); }));
    Recorder recorder(*hardware, foundation::systemDispatcher(), store);
    recorder.start(plugged.name());
    ASSERT_TRUE(eventually([&] { return recorder.state().buffers > 0; }));
    plugged.unplug();
    // The count settles once the stream is gone (however long the server takes to tell), then
    // stays where it is.
    int64_t buffers = -1;
    ASSERT_TRUE(eventually([&] {
        const auto before = recorder.state().buffers;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        buffers = recorder.state().buffers;
        return buffers == before;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.state().buffers, buffers);
    // The stop adds at most the part of a buffer the stream had when it ended.
    auto samples = recorder.stop();
    EXPECT_GE(samples.size(), size_t(buffers) * Recorder::framesPerBuffer);
    EXPECT_LT(samples.size(), size_t(buffers + 1) * Recorder::framesPerBuffer);
    EXPECT_NE(recorder.noAudioReport().find(std::to_string(recorder.state().buffers) + " buffers"), std::string::npos);
}

TEST_F(OnTheSoundServer, RouterLogsAPluggedMicrophone) {
    MicRouter router(*hardware, *settings, loop);
    router.start();
    EXPECT_NE(logText().find("mic devices (launch): Test-Microphone"), std::string::npos) << logText();
    soundtesting::PluggedMicrophone plugged("routed");
    auto listed = [&] {
        for (auto& input : router.inputs())
            if (input.uid == plugged.name()) return true;
        return false;
    };
    ASSERT_TRUE(loop.runUntil(listed, 10));
    std::smatch found;
    const std::string log = logText();
    EXPECT_TRUE(std::regex_search(log, found, std::regex("mic devices \\(devices[^)]*\\): [^\n]*Plugged-routed"))) << log;
}

double number(const std::ssub_match& text) {
    double value = 0;
    std::from_chars(&*text.first, &*text.first + text.length(), value);
    return value;
}

TEST(MicTestOnTheSoundServer, FiveRoundsHearTheTestMicrophone) {
    SKIP_WITHOUT_SOUND_SERVER();
    testing::TemporaryHome home;
    auto result = foundation::runProcess({QUENDRA_EXECUTABLE, "--mic-test", soundtesting::testMicrophone()},
                                         {std::nullopt, std::nullopt, {{"MIC_TEST_GAP", "0"}}});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    const std::regex round(
        "round [1-5]: start returned in [0-9.]+s, audio after [0-9.]+s, ([0-9.]+)s captured; default input "
        "Test-Microphone, mic access allowed, ([0-9]+) buffers");
    int rounds = 0;
    std::istringstream lines(result.standardOutput);
    for (std::string line; std::getline(lines, line); ++rounds) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, round)) << line;
        EXPECT_GT(number(match[1]), 1.0) << line;
        EXPECT_GT(number(match[2]), 20) << line;
    }
    EXPECT_EQ(rounds, 5) << result.standardOutput;
}

}  // namespace
}  // namespace quendra
