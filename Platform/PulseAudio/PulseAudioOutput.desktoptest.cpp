// Sound out on the private server of scripts/desktop-test: what plays reaches the speakers'
// null sink, whose monitor the test records.
#include "Platform/PulseAudio/PulseAudioOutput.hpp"

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/testing/SoundServerTesting.hpp"

#include <sstream>

namespace pulsedesktop {
namespace {

// Gives a test its own connection and run loop. Completions are posted to that loop, so a test has
// to run it, with runUntil or runFor, before it can see one.
class PulseAudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SOUND_SERVER();
        output = PulseAudioOutput::connect(loop);
        ASSERT_TRUE(output);
    }
    // Seconds of tone in a recording: its loud samples over the share of a sine's samples that
    // are loud, so a gap of silence anywhere does not count.
    static double toneSeconds(const std::vector<float>& samples) {
        size_t loud = 0;
        for (float sample : samples) loud += std::fabs(sample) > 0.05f;
        // For a sine with a peak of 0.5 the loud share is 1 - 2/pi * asin(0.05 / 0.5), about
        // 0.936. One second at 16000 samples a second then has about 14976 loud samples, which
        // gives 1.0 again.
        return double(loud) / 16000 / 0.936;
    }
    static avfoundation::AudioBuffer tone(double seconds, double rate) {
        return {audiofixtures::tones({440.0}, rate, size_t(seconds * rate)), rate, 1};
    }
    foundation::RunLoop loop;
    soundtesting::LoopWaker waker{loop};
    std::unique_ptr<PulseAudioOutput> output;
};

TEST_F(PulseAudioOutputTest, ASoundReachesTheSpeakersAndFinishes) {
    // Empty until the completion runs, so a sound that never finishes differs from one that
    // finished with `false`.
    std::optional<bool> played;
    auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.5, [&] {
        output->playSound(tone(1.0, 22050), 1.0f, [&](bool finished) { played = finished; });
        loop.runUntil([&] { return played.has_value(); }, 10);
    });
    ASSERT_EQ(played, true);
    EXPECT_NEAR(toneSeconds(heard), 1.0, 0.15);
    auto part = soundtesting::loudPart(heard);
    // The level may differ by 1.5 dB from the reference, a ratio of about 0.84 to 1.19, so volume
    // 1 must leave the sound as loud as it was.
    EXPECT_NEAR(20 * std::log10(part.rms / soundtesting::toneRMS), 0.0, 1.5) << part.rms;
}

TEST_F(PulseAudioOutputTest, StoppingEndsWhatPlays) {
    std::optional<bool> played;
    output->playSound(tone(5.0, 16000), 0.5f, [&](bool finished) { played = finished; });
    loop.runFor(0.3);
    output->stopSounds();
    // The tone has more than 4 seconds left here, so a completion within 2 seconds can come from
    // the stop but not from playing to the end.
    ASSERT_TRUE(loop.runUntil([&] { return played.has_value(); }, 2));
    EXPECT_EQ(played, false);
}

TEST_F(PulseAudioOutputTest, ThePlayerChangesSpeedAndKeepsThePitch) {
    auto player = output->makePlayer();
    int done = 0;
    auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.5, [&] {
        player->setRate(2);
        player->schedule(tone(0.6, 24000), [&] { ++done; });
        player->schedule(tone(0.6, 24000), [&] { ++done; });
        player->play();
        EXPECT_TRUE(player->isPlaying());
        loop.runUntil([&] { return done == 2; }, 10);
    });
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(player->isPlaying());
    // Two buffers of 0.6 s make 1.2 s of sound, which at rate 2 lasts 0.6 s.
    EXPECT_NEAR(toneSeconds(heard), 0.6, 0.12);
    auto part = soundtesting::loudPart(heard);
    // Speeding up by plain resampling would raise the tone to 880 Hz. Only the loud part is
    // measured, so the silence around it does not count.
    EXPECT_NEAR(audiofixtures::dominantFrequency(std::vector<float>(heard.begin() + long(part.first),
                                                                     heard.begin() + long(part.first + part.length)),
                                                 16000),
                440, 10);
}

TEST_F(PulseAudioOutputTest, StoppingThePlayerDropsWhatIsQueued) {
    auto player = output->makePlayer();
    int done = 0;
    player->schedule(tone(3.0, 24000), [&] { ++done; });
    player->schedule(tone(3.0, 24000), [&] { ++done; });
    player->play();
    loop.runFor(0.3);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // Stopping still calls the completions of both buffers. With 6 seconds queued, they cannot
    // have come from playing out. An interruption differs: it drops them.
    ASSERT_TRUE(loop.runUntil([&] { return done == 2; }, 2));
}

// Silence must come from the volume and not from skipping the buffer: the completion is still
// expected after it has been played.
TEST_F(PulseAudioOutputTest, AtVolumeZeroThePlayerIsSilentAndStillCompletes) {
    auto player = output->makePlayer();
    player->setVolume(0);
    int done = 0;
    auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.3, [&] {
        player->schedule(tone(0.4, 24000), [&] { ++done; });
        player->start();
        EXPECT_TRUE(player->isRunning());
        loop.runUntil([&] { return done == 1; }, 10);
    });
    EXPECT_EQ(done, 1);
    EXPECT_LT(toneSeconds(heard), 0.05);
}

// The stream moved to another output: the player stops by itself, drops what it had queued
// without completions and says so on the main loop.
TEST_F(PulseAudioOutputTest, AMovedStreamInterruptsThePlayer) {
    // The process id keeps the sink's name apart from that of another run on the same server.
    const std::string other = "moved_" + std::to_string(::getpid());
    const auto module = soundtesting::loadModule({"module-null-sink", "sink_name=" + other});
    auto player = output->makePlayer();
    int interrupted = 0, done = 0;
    player->setInterrupted([&] { ++interrupted; });
    player->schedule(tone(4.0, 24000), [&] { ++done; });
    player->start();
    loop.runFor(0.4);
    const auto inputs = soundtesting::pactl({"list", "short", "sink-inputs"});
    ASSERT_EQ(inputs.exitStatus, 0);
    // Ours is the one stream in 24 kHz float (the test microphone's feed plays too).
    std::string index;
    std::istringstream lines(inputs.standardOutput);
    // The stream's index is the text before the first tab of its line, which is what
    // move-sink-input takes.
    for (std::string line; std::getline(lines, line);)
        if (line.find("float32le 1ch 24000Hz") != std::string::npos) index = line.substr(0, line.find('\t'));
    ASSERT_FALSE(index.empty()) << inputs.standardOutput;
    EXPECT_EQ(soundtesting::pactl({"move-sink-input", index, other}).exitStatus, 0);
    EXPECT_TRUE(loop.runUntil([&] { return interrupted == 1; }, 3));
    EXPECT_FALSE(player->isRunning());
    // Runs the loop a little longer, so a completion that was wrongly posted would still arrive
    // and be counted.
    loop.runFor(0.2);
    EXPECT_EQ(done, 0);
    // An interrupted player stays usable: a new buffer and a new start play to the end, and `done`
    // reaches 1 by this buffer alone.
    player->schedule(tone(0.3, 24000), [&] { ++done; });
    player->start();
    EXPECT_TRUE(loop.runUntil([&] { return done == 1; }, 5));
    soundtesting::pactl({"unload-module", module});
}

// A WAVE file of a 440 Hz tone in 16-bit samples, as the start and stop sounds are made.
std::vector<uint8_t> toneWave(double seconds) {
    const int rate = 22050;
    auto samples = audiofixtures::tones({440.0}, rate, size_t(seconds * rate));
    std::vector<uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                               0x22, 0x56, 0, 0, 0x44, 0xac, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
    const auto size = uint32_t(samples.size() * 2);
    // The length goes out lowest byte first: 0.6 s are 13230 samples or 26460 bytes, 0x675c,
    // written as 5c 67 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(size >> (8 * i)));
    for (float sample : samples) {
        // Goes through int16_t because converting a negative float straight to an unsigned type is
        // undefined. A sample of -0.5 becomes -16383, which is 0xc001 and is written as 01 c0.
        const auto value = uint16_t(int16_t(sample * 32767));
        bytes.push_back(uint8_t(value & 0xff));
        bytes.push_back(uint8_t(value >> 8));
    }
    return bytes;
}

TEST_F(PulseAudioOutputTest, AWavePlayerMovesOnlyOncePlayed) {
    auto played = output->makeWavePlayer(toneWave(0.6));
    auto readied = output->makeWavePlayer(toneWave(0.6));
    ASSERT_TRUE(played && readied);
    EXPECT_NEAR(played->duration(), 0.6, 0.001);
    // Getting ready must not start the sound: this player's time is still 0 while the other one's
    // moves.
    readied->prepareToPlay();
    auto heard = soundtesting::recordMonitor(soundtesting::speakers(), 0.4, [&] {
        played->play();
        loop.runFor(0.3);
        EXPECT_GT(played->currentTime(), 0);
        EXPECT_EQ(readied->currentTime(), 0);
    });
    // The body above returns about half way through the tone, so the recording has to go on after
    // it for the whole 0.6 s to be heard.
    EXPECT_NEAR(toneSeconds(heard), 0.6, 0.15);
    // Bytes that end after the first tag give no player.
    EXPECT_FALSE(output->makeWavePlayer(std::vector<uint8_t>{'R', 'I', 'F', 'F'}));
}

}  // namespace
}  // namespace pulsedesktop
