#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::Slot;

// The scripted set as written, and with its preprocessor asking for whole frames of silence (which
// keep the scripted frames whole, so all decode the same script): one, and as many as the set
// made from the checkpoint asks for. Each preprocessor is watched: where the first sound of every
// window it is given lies.
class LeadingSilenceTest : public ::testing::Test {
protected:
    static constexpr int kAskedFrames[] = {1, ParakeetPrograms::kLeadingSilenceFrames};

    static void SetUpTestSuite() {
        folder_ = std::make_unique<audiofixtures::TemporaryFolder>();
        const fs::path plain = folder_->path() / "plain";
        mlbundle::writeRecognizerBundles(plain, testing::scriptedLayout());
        plain_ = std::make_unique<AsrModels>(testing::loadModelSet(plain, AsrModelVersion::v3));
        for (const int frames : kAskedFrames) {
            const fs::path silent = folder_->path() / ("silent-" + std::to_string(frames));
            fs::copy(plain, silent, fs::copy_options::recursive);
            const int milliseconds = frames * 80;
            testing::askForLeadingSilence(silent, "0." + std::to_string(1000 + milliseconds).substr(1));
            silent_[frames] = testing::loadModelSet(silent, AsrModelVersion::v3);
        }
    }
    static void TearDownTestSuite() {
        plain_.reset();
        silent_.clear();
        folder_.reset();
    }

    // The set with its preprocessor's calls recorded in `firstSounds`.
    static AsrModels watched(const AsrModels& set, std::vector<std::int64_t>& firstSounds) {
        AsrModels models = set;
        const auto real = set.preprocessor;
        models.preprocessor = coreml::MLModel::make(coreml::makeFunctionBackend(
            real->modelDescription(), [real, &firstSounds](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                const auto audio = input.featureValue("audio_signal")->multiArrayValue();
                std::int64_t first = 0;
                while (first < std::int64_t(audio->count()) && audio->value(std::size_t(first)) == 0) ++first;
                firstSounds.push_back(first);
                const auto output = real->prediction(input);
                std::map<std::string, coreml::MLFeatureValue> values;
                for (const auto& [name, description] : real->modelDescription().outputDescriptionsByName)
                    values.emplace(name, *output->featureValue(name));
                return values;
            }));
        return models;
    }

    static inline std::unique_ptr<audiofixtures::TemporaryFolder> folder_;
    static inline std::unique_ptr<AsrModels> plain_;
    static inline std::map<int, AsrModels> silent_;
};

// Speech from the third frame (times before the first frame's would be clamped at 0), in one
// window, in the chunks of a long recording and in a file read from disk: the set asking for
// silence hears it first, and gives the same words at the same times.
TEST_F(LeadingSilenceTest, ARecordingIsHeardAfterTheSetsSilenceWithItsOwnTimes) {
    const auto window = testing::scriptedSamples(48000, {{2, Slot::hel}, {3, Slot::lo}, {6, Slot::world}});
    const auto longer = testing::scriptedSamples(
        320000, {{2, Slot::hel}, {3, Slot::lo}, {120, Slot::world}, {240, Slot::again}, {241, Slot::fullStop}});
    const fs::path file = folder_->path() / "long.wav";
    {
        avfoundation::WAVFileWriter writer(file, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        writer.write(longer);
        writer.close();
    }
    struct Road {
        const char* name;
        std::function<ASRResult(AsrManager&)> recognize;
    } roads[] = {
        {"one window", [&](AsrManager& m) { TdtDecoderState s(2); return m.transcribeSamples(window, s); }},
        {"chunks", [&](AsrManager& m) { TdtDecoderState s(2); return m.transcribeSamples(longer, s); }},
        {"a file from disk", [&](AsrManager& m) { return m.transcribeDiskBacked(file); }},
    };
    for (const auto& [frames, set] : silent_) {
        for (const auto& road : roads) {
            SCOPED_TRACE(std::string(road.name) + ", " + std::to_string(frames) + " frames of silence");
            std::vector<std::int64_t> plainSounds, silentSounds;
            AsrManager plain(ASRConfig::defaultConfig(), watched(*plain_, plainSounds));
            AsrManager silent(ASRConfig::defaultConfig(), watched(set, silentSounds));
            const ASRResult expected = road.recognize(plain), heard = road.recognize(silent);
            // The window that begins the recording (the chunks may run in any order).
            ASSERT_FALSE(plainSounds.empty());
            EXPECT_EQ(*std::min_element(plainSounds.begin(), plainSounds.end()), 2 * 1280);
            EXPECT_EQ(*std::min_element(silentSounds.begin(), silentSounds.end()), (2 + frames) * 1280);
            EXPECT_EQ(heard.text, expected.text);
            ASSERT_TRUE(heard.tokenTimings && expected.tokenTimings);
            ASSERT_EQ(heard.tokenTimings->size(), expected.tokenTimings->size());
            for (std::size_t i = 0; i < heard.tokenTimings->size(); ++i) {
                EXPECT_EQ((*heard.tokenTimings)[i].tokenId, (*expected.tokenTimings)[i].tokenId);
                EXPECT_NEAR((*heard.tokenTimings)[i].startTime, (*expected.tokenTimings)[i].startTime, 1e-9);
                EXPECT_NEAR((*heard.tokenTimings)[i].endTime, (*expected.tokenTimings)[i].endTime, 1e-9);
            }
            EXPECT_NEAR(heard.duration, expected.duration, 1e-9);
        }
    }
}

TEST_F(LeadingSilenceTest, OnlyAValidEntryAsksForSilence) {
    const auto samples = [](const std::string& value) {
        return ASRConstants::leadingSilenceSamples({{std::string(ASRConstants::leadingSilenceMetadataKey), value}});
    };
    EXPECT_EQ(samples("0.25"), 4000);
    EXPECT_EQ(samples("0"), 0);
    for (const char* invalid : {"", "0,25", "-0.1", "2", "nan", "0.25 s"}) EXPECT_EQ(samples(invalid), 0) << invalid;
    EXPECT_EQ(ASRConstants::leadingSilenceSamples({}), 0);
}

}  // namespace
}  // namespace velomir
