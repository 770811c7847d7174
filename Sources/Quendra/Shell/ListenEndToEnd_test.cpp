// The wake listener's command-line modes through the program itself, with the voice detector and
// the recognizer downloaded from the local test hub.
#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/TinyBundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using audiofixtures::TemporaryFolder;

class ListenEndToEnd : public ::testing::Test {
protected:
    ListenEndToEnd() {
        velomir::testing::writeScriptedRepository(folder / "hub" / velomir::remotePath(velomir::Repo::parakeetUltra),
                                                  velomir::AsrModelVersion::ultra);
        mlbundle::writeVoiceActivityBundle(folder / "hub" / velomir::remotePath(velomir::Repo::vad) /
                                           velomir::testing::kVadBundle);
        hub = std::make_unique<testhub::TestHub>(folder / "hub");
    }

    fs::path wav(const std::string& name, const std::vector<float>& samples) const {
        const auto path = folder / name;
        avfoundation::WAVFileWriter writer(path, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        writer.write(samples);
        writer.close();
        return path;
    }
    foundation::ProcessResult run(std::vector<std::string> arguments) const {
        std::vector<std::string> command = {"env",
                                            "HOME=" + (folder / "home").string(),
                                            "XDG_DATA_HOME=" + (folder / "data").string(),
                                            "XDG_STATE_HOME=" + (folder / "state").string(),
                                            "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                            "QUENDRA_MODELS=" + hub->baseURL(),
                                            "QUENDRA_MODELS_FALLBACK=" + hub->baseURL(),
                                            "QUENDRA_SKIP_BUNDLED_VAD=1",
                                            QUENDRA_EXECUTABLE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return foundation::runProcess(command);
    }

    TemporaryFolder scratch;
    fs::path folder = scratch.path();
    std::unique_ptr<testhub::TestHub> hub;
};

TEST_F(ListenEndToEnd, AListenTestLoadsTheDetectorAndFeedsTheFile) {
    const auto result = run({"--listen-file", wav("quiet.wav", std::vector<float>(10000, 0.0f)).string()});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_NE(result.standardOutput.find("listen test: voice detector ready (downloaded)\n"), std::string::npos)
        << result.standardOutput;
    EXPECT_EQ(result.standardOutput.find("listen test (stopped)"), std::string::npos);  // done within 6 s
}

// A recording the generated recognizer hears as "Hello world.": its frames of 1280 samples script
// the decode by the ones among their first samples, and the listener's segments start on a chunk
// of 4,096 samples, so a frame's markers are repeated at each of the five offsets a segment may
// start at (a multiple of 256 into the frame). Around them, for the voice detector, a loud
// stretch that leaves the first 32 samples of every 256 alone, where the markers are.
std::vector<float> helloRecording() {
    constexpr size_t frame = 1280, block = 256, markers = 32;
    constexpr size_t speechFrom = 12000, speechTo = 52000, firstToken = 25;  // tokens from 2 s
    std::vector<float> samples(64000, 0.0f);
    for (size_t at = speechFrom; at < speechTo; ++at)
        if (at % block >= markers) samples[at] = 0.3f;
    const auto layout = velomir::testing::scriptedLayout();
    using velomir::testing::Slot;
    const Slot tokens[] = {Slot::hel, Slot::lo, Slot::world, Slot::fullStop};
    for (size_t i = 0; i < std::size(tokens); ++i) {
        const auto scripted = mlbundle::scriptedAudio(layout, {{tokens[i], 1}});
        for (size_t offset = 0; offset < frame; offset += block)
            for (size_t k = 0; k < markers; ++k)
                if (scripted[k] != 0) samples[(firstToken + i) * frame + offset + k] = scripted[k];
    }
    return samples;
}

TEST_F(ListenEndToEnd, TheWakePhraseInARecordingWakes) {
    const auto result = run({"--listen-file", wav("wake.wav", helloRecording()).string(), "hello"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    const auto& out = result.standardOutput;
    EXPECT_NE(out.find("listen test: voice detector ready (downloaded)\n"), std::string::npos) << out;
    const auto wake = out.find("listen test: WAKE ");
    ASSERT_NE(wake, std::string::npos) << out;
    EXPECT_NE(out.find(" after speech started (", wake), std::string::npos) << out;
    EXPECT_NE(out.find("\n  heard: Hello world.", wake), std::string::npos) << out;
}

TEST_F(ListenEndToEnd, ASoakNeedsItsMinutesAndAWholeChunk) {
    const auto shortFile = wav("short.wav", std::vector<float>(4000, 0.0f)).string();
    EXPECT_EQ(run({"--listen-soak", shortFile}).exitStatus, 2);
    const auto result = run({"--listen-soak", shortFile, "1"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.standardError.find("needs at least 4,096 samples"), std::string::npos) << result.standardError;
    EXPECT_EQ(result.standardOutput, "");
}

TEST_F(ListenEndToEnd, APhraseReportWithoutStatistics) {
    const auto result = run({"--phrase-report"});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, "No wake words or end phrases recorded yet.\n");
}

}  // namespace
}  // namespace quendra
