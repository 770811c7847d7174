// Both Unified recognizers on the generated set (tools/mlbundle's UnifiedBundles) as compiled
// bundles read by the interpreter: the scripted words through the per-band normalization under
// every latency and across the offline seams, and the int8 encoder's failed load.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {

const std::string kUnifiedSetWords = "Hello world again.";

// The bundles and the recording are made once for the suite and shared through static pointers, as
// static set-up has no fixture object to store them in.
class UnifiedGeneratedSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new audiofixtures::TemporaryFolder();
        mlbundle::writeUnifiedBundles(folder_->path());
        // 500000 samples are 31.25 s at 16 kHz, enough for three offline windows.
        recording_ = new std::vector<float>(mlbundle::unifiedRecording(500000));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete recording_;
    }
    static audiofixtures::TemporaryFolder* folder_;
    static std::vector<float>* recording_;
};
audiofixtures::TemporaryFolder* UnifiedGeneratedSetTest::folder_ = nullptr;
std::vector<float>* UnifiedGeneratedSetTest::recording_ = nullptr;

TEST_F(UnifiedGeneratedSetTest, EveryLatencyHearsTheScriptOnceOnTheEightyMillisecondGrid) {
    // The transcript and timings must not depend on the latency, so the same expectations hold for
    // all four pairs.
    for (const auto& [chunk, right] : {std::pair{13, 13}, std::pair{7, 7}, std::pair{7, 1}, std::pair{2, 2}}) {
        const auto config = UnifiedConfig::standard(chunk, right);
        SCOPED_TRACE(config.encoderVariantTag());
        StreamingUnifiedAsrManager manager(std::nullopt, config, UnifiedEncoderPrecision::int8);
        manager.loadModels(folder_->path());
        // Pieces of 1600 samples do not line up with the 1280-sample frames, so frames straddle
        // appends. The last piece holds only the 800 samples left over.
        for (std::size_t at = 0; at < recording_->size(); at += 1600) {
            manager.appendSamples(std::span(*recording_).subspan(at, std::min<std::size_t>(1600, recording_->size() - at)));
            manager.processBufferedAudio();
        }
        EXPECT_EQ(manager.finish(), kUnifiedSetWords);
        const auto timings = manager.takeTokenTimings();
        // A fatal check, since the lines below index five timings.
        ASSERT_EQ(timings.size(), 5u);
        // Multiples of 0.08 s: frames 2, 3, 172, 330 and 331.
        const double starts[] = {0.16, 0.24, 13.76, 26.4, 26.48};
        for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(timings[i].startTime, starts[i], 1e-9) << i;
        EXPECT_EQ(timings[2].token, " world");
    }
}

TEST_F(UnifiedGeneratedSetTest, TheOfflineWindowsJoinTheScriptAcrossBothSeams) {
    UnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::fp16);
    manager.loadModels(folder_->path());
    const auto result = manager.transcribeWithTimings(*recording_);
    EXPECT_EQ(result.text, kUnifiedSetWords);
    ASSERT_EQ(result.tokenTimings.size(), 5u);
    EXPECT_NEAR(result.tokenTimings[2].startTime, 13.76, 1e-9);
    EXPECT_NEAR(result.tokenTimings[4].startTime, 26.48, 1e-9);
}

TEST_F(UnifiedGeneratedSetTest, ADamagedInt8EncoderNamesItsKnownCauseAndTheHalfPrecisionOneLoads) {
    // A folder of its own keeps the damaged encoders away from the bundles the other tests share.
    audiofixtures::TemporaryFolder damaged;
    mlbundle::writeUnifiedBundles(damaged.path(), {.damagedInt8Encoders = true});
    // Created before the load so that the messages it logs are captured.
    testing::LogCapture log("UnifiedOffline");
    UnifiedAsrManager int8(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    EXPECT_ANY_THROW(int8.loadModels(damaged.path()));
    const auto messages = log.messages();
    // Both the advice and the underlying error must be in the same message; the wording of the
    // error itself is left open.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
        return line.starts_with("int8 unified encoder failed to load, and a fresh download of it cannot help where "
                                "it cannot run: load the half-precision encoder instead") &&
               line.find("Underlying error: ") != std::string::npos;
    }));
    EXPECT_THROW(int8.finish(), std::exception) << "nothing was installed";

    // Loading from the same damaged folder shows that the half-precision encoder does not depend
    // on the int8 one.
    UnifiedAsrManager fp16(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::fp16);
    fp16.loadModels(damaged.path());
    // The whole recording goes in as a single append, unlike the small pieces of the streaming
    // test.
    fp16.appendSamples(*recording_);
    EXPECT_EQ(fp16.finish(), kUnifiedSetWords);
}

}  // namespace
}  // namespace velomir
