#include "Sources/Quendra/Capture/Recorder.hpp"

#include "Sources/Quendra/Capture/CaptureFixture.hpp"
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include <cmath>
#include <numbers>

namespace quendra {
namespace {

using namespace testing::devices;

std::vector<float> sine(double seconds, double amplitude = 1.0, double frequency = 440) {
    std::vector<float> samples(static_cast<size_t>(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / 16000));
    return samples;
}

TEST(RecorderLevelReport, SecondsAndOverall) {
    // Two silent seconds then a full-scale sine: RMS sqrt(0.5 / 3) is -7.8 dB overall and
    // sqrt(0.5) is -3.0 dB in the last second; 32,000 zeros plus the sine's own 80 (every 200th
    // sample of a 440 Hz sine at 16 kHz) are 66 % of 48,000.
    std::vector<float> samples(32000, 0.0f);
    auto tone = sine(1);
    samples.insert(samples.end(), tone.begin(), tone.end());
    EXPECT_EQ(Recorder::levelReport(samples, 16000), "overall=-8dB zeros=66% last 3s=z z -3");
    EXPECT_EQ(Recorder::levelReport({}, 16000), "no audio");
    EXPECT_EQ(Recorder::levelReport(std::vector<float>(16000, 0.0f), 16000), "overall=-140dB zeros=100% last 1s=z");

    // 25 s at amplitude 0.1 (RMS 0.0707, -23 dB): the last 20 seconds only.
    auto quiet = sine(25, 0.1);
    std::string twenty = "overall=-23dB zeros=0% last 20s=-23";
    for (int i = 1; i < 20; ++i) twenty += " -23";
    EXPECT_EQ(Recorder::levelReport(quiet, 16000), twenty);
    // 2.5 s: three values, the last over half a second of a louder tone (RMS 0.354, -9 dB).
    auto first = sine(2, 0.1), last = sine(0.5, 0.5);
    first.insert(first.end(), last.begin(), last.end());
    EXPECT_EQ(Recorder::levelReport(first, 16000).substr(Recorder::levelReport(first, 16000).find(" last")),
              " last 3s=-23 -23 -9");
}

class RecorderTest : public testing::CaptureFixture {
protected:
    void SetUp() override {
        CaptureFixture::SetUp();
        MicRouter::forgetLastDictationUID();
    }
    Recorder& recorder() {
        if (!recorder_) recorder_ = std::make_unique<Recorder>(hardware(), desktop.dispatcher(), store);
        return *recorder_;
    }
    double secondsSinceStart(std::optional<Recorder::Date> date) {
        return std::chrono::duration<double>(*date - recorder().state().startedAt).count();
    }
    std::unique_ptr<Recorder> recorder_;
};

TEST_F(RecorderTest, RecordsTheFedMicrophone) {
    coreaudio::MicrophoneFeed feed;
    feed.samples = std::vector<float>(16000, 0.1f);  // RMS 0.1: -20 dB, level (−20 + 50) / 40
    feed.firstBufferDelay = 0.2;
    feed.firstSoundDelay = 0.3;
    add(usb, feed);
    desktop.advance(0);
    recorder().start("auto");
    EXPECT_EQ(recorder().state().deviceUID, "usb-uid");
    desktop.advance(1.0);
    auto state = recorder().state();
    ASSERT_TRUE(recorder().secondsToFirstAudio());
    EXPECT_NEAR(*recorder().secondsToFirstAudio(), 0.2, 1e-9);
    EXPECT_NEAR(secondsSinceStart(state.firstSoundAt), 0.3, 1e-9);
    EXPECT_NEAR(secondsSinceStart(state.queueStartedAt), 0.0, 1e-9);
    EXPECT_NEAR(std::chrono::duration<double>(*state.firstAudioAt - *recorder().firstSampleAt()).count(), 0.05, 1e-9);
    EXPECT_NEAR(state.level, 0.75f, 1e-5);
    EXPECT_EQ(state.startError, 0);
    auto samples = recorder().stop();
    EXPECT_EQ(samples.size(), size_t(state.buffers) * 800);
    EXPECT_EQ(state.buffers, 17);  // at 0.2 s, then every 50 ms up to 1.0 s
    EXPECT_EQ(samples[1599], 0.0f);
    EXPECT_EQ(samples[1600], 0.1f);
    desktop.advance(1.0);
    EXPECT_EQ(recorder().state().sampleCount, samples.size());  // nothing arrives after stop
    EXPECT_EQ(hardware().openInputCount(), 0);
}

// A release right after the last word, on a busy machine: the buffers' queue is held and the
// device sends each buffer 0.12 s after recording it. A stop ends the recording with every
// buffer recorded before it (the 0.5 s of 1.0 s of sound it had heard); a stop at once, which
// a cancel makes, keeps none of what was on its way. Nothing comes after either.
TEST_F(RecorderTest, AStopKeepsWhatWasRecordedBeforeItAndAStopAtOnceDropsIt) {
    const struct {
        bool atOnce;
        size_t kept;
    } rows[] = {{false, 8000}, {true, 0}};
    coreaudio::MicrophoneFeed feed;
    for (int i = 0; i < 16000; ++i) feed.samples.push_back(float(i + 1));
    feed.sendDelay = 0.12;
    add(usb, feed);
    desktop.advance(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.atOnce ? "at once" : "keeping");
        recorder().start("usb-uid");
        desktop.advance(0);  // opened
        desktop.dispatcher().holdQueue("Quendra.recorder.audio");
        desktop.advance(0.5 - 0.01);  // buffers recorded at 0, 0.05, ... 0.45 s
        ASSERT_EQ(recorder().state().buffers, 0);
        auto samples = row.atOnce ? recorder().stopAtOnce() : recorder().stop();
        EXPECT_EQ(samples, std::vector<float>(feed.samples.begin(), feed.samples.begin() + std::ptrdiff_t(row.kept)));
        desktop.dispatcher().releaseQueue("Quendra.recorder.audio");
        desktop.advance(1.0);
        EXPECT_EQ(recorder().state().sampleCount, row.kept);
        EXPECT_EQ(hardware().openInputCount(), 0);
    }
}

TEST_F(RecorderTest, ZerosOnlyAndASingleSample) {
    add(usb);
    hardware().setDefaultInput("usb-uid");
    desktop.advance(0);
    recorder().start("");
    desktop.advance(0.5);
    auto state = recorder().state();
    EXPECT_TRUE(state.firstAudioAt);
    EXPECT_FALSE(state.firstSoundAt);
    EXPECT_EQ(state.level, 0.0f);
    EXPECT_NE(Recorder::levelReport(recorder().stop(), 16000).find("zeros=100%"), std::string::npos);

    coreaudio::MicrophoneFeed feed;
    feed.samples = {0.0f, 0.0f, 0.25f};
    add(usb2, feed);
    desktop.advance(0);
    recorder().start("usb2-uid");
    desktop.advance(0.1);
    EXPECT_TRUE(recorder().state().firstSoundAt);
    recorder().stop();
}

TEST_F(RecorderTest, UnpluggedChoiceRecordsTheDefault) {
    add(builtIn);
    hardware().setDefaultInput("builtin-uid");
    desktop.advance(0);
    recorder().start("unplugged-uid");
    desktop.advance(0.2);  // buffers at 0, 0.05, 0.1, 0.15 and 0.2 s
    EXPECT_EQ(recorder().state().deviceUID, "builtin-uid");
    EXPECT_GT(recorder().state().buffers, 0);
    recorder().stop();
    EXPECT_EQ(recorder().noAudioReport(), "default input MacBook Pro Microphone, mic access allowed, 5 buffers");
}

TEST_F(RecorderTest, FailedOpeningIsKeptForTheReport) {
    coreaudio::MicrophoneFeed feed;
    feed.openStatus = 2003329396;
    add(usb, feed);
    desktop.advance(0);
    hardware().setAuthorization(coreaudio::AuthorizationStatus::denied);
    recorder().start("usb-uid");
    desktop.advance(0.5);
    EXPECT_FALSE(recorder().state().queueStartedAt);
    EXPECT_TRUE(recorder().stop().empty());
    EXPECT_EQ(recorder().noAudioReport(),
              "default input unknown, mic access NOT allowed, 0 buffers, failed to open (OSStatus 2003329396)");
    recorder().start("usb-uid");  // a new start forgets the failure until its own opening
    EXPECT_EQ(recorder().state().startError, 0);
    recorder().stop();
}

TEST_F(RecorderTest, RecentSamples) {
    add(usb, {std::vector<float>(20 * 16000, 0.5f)});
    desktop.advance(0);
    recorder().start("usb-uid");
    desktop.advance(5.0 - 0.01);  // 100 buffers: 5 s
    auto recent = recorder().samples(12);
    EXPECT_EQ(recent.samples.size(), 80000u);
    EXPECT_FALSE(recent.trimmed);
    EXPECT_EQ(recent.leftOut, 0u);
    desktop.advance(15.0);
    recent = recorder().samples(12);
    EXPECT_EQ(recent.samples.size(), 192000u);
    EXPECT_TRUE(recent.trimmed);
    EXPECT_EQ(recent.leftOut, 128000u);
    EXPECT_EQ(recorder().samples(std::numeric_limits<double>::infinity()).samples.size(), 320000u);
    EXPECT_EQ(recorder().samples(std::nan("")).samples.size(), 320000u);
    EXPECT_EQ(recorder().samples(1e300).leftOut, 0u);
    EXPECT_EQ(recorder().samples(-1).samples.size(), 0u);
    recorder().clear();
    EXPECT_EQ(recorder().state().sampleCount, 0u);
    recorder().stop();
}

TEST_F(RecorderTest, WarmUp) {
    add(usb);
    desktop.advance(0);
    newLogLines();
    recorder().warmUp("usb-uid");
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), std::vector<std::string>{"mic warm-up 0 ms"});
    EXPECT_EQ(hardware().openInputCount(), 0);
    recorder().warmUp("");  // no default input: opened and dropped
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), std::vector<std::string>{"mic warm-up 0 ms"});

    coreaudio::MicrophoneFeed failing;
    failing.openStatus = -50;
    add(usb2, failing);
    hardware().setDefaultInput("usb2-uid");
    desktop.advance(0);
    newLogLines();
    recorder().warmUp("gone-uid");
    desktop.advance(0);
    EXPECT_EQ(newLogLines(), std::vector<std::string>{"mic warm-up 0 ms (failed: -50)"});

    recorder().start("usb-uid");
    desktop.advance(0.1);
    recorder().warmUp("usb-uid");  // a recording is open: nothing happens
    desktop.advance(0.1);
    EXPECT_TRUE(newLogLines().empty());
    EXPECT_EQ(hardware().openInputCount(), 1);
    recorder().stop();
}

}  // namespace
}  // namespace quendra
