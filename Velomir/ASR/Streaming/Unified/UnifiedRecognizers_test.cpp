// The streaming and offline Unified recognizers over models made in code: which windows they cut,
// which frames they decode, what a failure leaves, and the vocabulary boosting's commits.
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedModels.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedRnntDecoder.hpp"
#include "Velomir/ASR/Streaming/WindowRescorer.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// The first id past the vocabulary written below, which covers 0 to 1023.
constexpr int kUnifiedBlank = 1024;

// An encoder that answers window `call` (from 0) with script(call, frame) in channel 0 of each of
// its mel frames / 8 frames (kUnifiedBlank for none) and "encoder_length" = mel length / 8; a prediction
// network whose output is the fed token; a joint that emits the frame's token unless it was just
// fed. Records the valid mel frames of every encoder call.
struct UnifiedScriptedModels {
    // Tests may replace the script after models() has run, since the encoder looks it up on each
    // call.
    std::function<int(int call, int frame)> script = [](int, int) { return kUnifiedBlank; };
    int failingEncoderCalls = 0;
    int failingJointCalls = 0;
    std::vector<int> melLengths;

    // The closures keep this object's address, so it has to outlive the set and stay where it is.
    // The fixture owns it, while the managers are locals of the test bodies and go first.
    UnifiedModels models(const std::filesystem::path& vocabulary) {
        UnifiedModels set;
        set.encoder = coreml::MLModel::make(coreml::makeFunctionBackend({}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            // Throws before the call is recorded, so a failed call does not use up a call number
            // and the retry sees the same script index.
            if (failingEncoderCalls > 0) {
                --failingEncoderCalls;
                throw std::runtime_error("encoder failed");
            }
            // The call number is the count of recorded lengths, so clearing melLengths also
            // restarts the script at call 0.
            const int call = int(melLengths.size());
            const int length = int(in.featureValue("mel_length")->multiArrayValue()->value(std::size_t(0)));
            melLengths.push_back(length);
            // Integer division drops the padding column: 673 mel frames give 84 encoder frames.
            const int frames = int(in.featureValue("mel")->multiArrayValue()->shape()[2]) / 8;
            auto encoded = MLMultiArray::make({1, 2, frames}, MLMultiArrayDataType::float32);
            for (int t = 0; t < frames; ++t) {
                encoded->data<float>()[t] = float(script(call, t));
                encoded->data<float>()[frames + t] = 0;
            }
            auto valid = MLMultiArray::make({1}, MLMultiArrayDataType::int32);
            valid->data<std::int32_t>()[0] = length / 8;
            return std::map<std::string, MLFeatureValue>{{"encoder", MLFeatureValue(encoded)},
                                                         {"encoder_length", MLFeatureValue(valid)}};
        }));
        set.decoder = coreml::MLModel::make(coreml::makeFunctionBackend({}, [](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            auto out = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::float32);
            out->data<float>()[0] = float(in.featureValue("targets")->multiArrayValue()->value(std::size_t(0)));
            return std::map<std::string, MLFeatureValue>{{"decoder", MLFeatureValue(out)},
                                                         {"h_out", *in.featureValue("h_in")},
                                                         {"c_out", *in.featureValue("c_in")}};
        }));
        set.jointDecision = coreml::MLModel::make(coreml::makeFunctionBackend({}, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            if (failingJointCalls > 0) {
                --failingJointCalls;
                throw std::runtime_error("joint failed");
            }
            const int value = int(in.featureValue("encoder_step")->multiArrayValue()->value(std::size_t(0)));
            const int fed = int(in.featureValue("decoder_step")->multiArrayValue()->value(std::size_t(0)));
            auto id = MLMultiArray::make({1, 1, 1}, MLMultiArrayDataType::int32);
            // A token is emitted once: on the next call it is the fed token and the answer is the
            // blank, which ends the frame. Two neighbouring frames with the same token would
            // therefore emit it once, so the scripts give neighbouring frames different ids. A
            // frame scripted as blank yields the blank on either branch.
            id->data<std::int32_t>()[0] = value == fed ? kUnifiedBlank : value;
            return std::map<std::string, MLFeatureValue>{{"token_id", MLFeatureValue(id)}};
        }));
        set.tokenizer = std::make_shared<const Tokenizer>(vocabulary);
        set.rnntDecoder = std::make_shared<UnifiedRnntDecoder>(set.decoder, set.jointDecision, UnifiedConfig::standard(7, 7));
        return set;
    }
};

// "▁w<id>" for every id below the blank.
std::filesystem::path writeVocabulary(const audiofixtures::TemporaryFolder& folder) {
    const auto path = folder / "vocab.json";
    std::ofstream out(path);
    out << "{";
    // The comma goes before each entry but the first, which keeps the JSON valid. The stream
    // closes when the function returns, so the file is complete before a Tokenizer reads it.
    for (int id = 0; id < kUnifiedBlank; ++id) out << (id ? "," : "") << "\"" << id << "\":\"\u2581w" << id << "\"";
    out << "}";
    return path;
}

class UnifiedRecognizersTest : public ::testing::Test {
protected:
    audiofixtures::TemporaryFolder scratch;
    // Declared after scratch because its initializer writes into that folder.
    std::filesystem::path vocabulary = writeVocabulary(scratch);
    UnifiedScriptedModels scripted;
};

TEST_F(UnifiedRecognizersTest, TheStreamDecodesOnlyTheFramesBeforeTheLookAhead) {
    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(7, 7), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(manager.displayName(), "Parakeet Unified 0.6B (1120ms)");
    // Before any models are loaded, processing is an error rather than a silent no-op.
    EXPECT_THROW(manager.processBufferedAudio(), ASRError);
    scripted.script = [](int call, int frame) { return call == 0 ? 100 + frame : kUnifiedBlank; };
    manager.loadModels(scripted.models(vocabulary));
    std::vector<std::string> partials;
    manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });

    // One sample short of the 14 frames (17920 samples) the first window needs; the single sample
    // appended below completes it.
    manager.appendSamples(std::vector<float>(17919, 0.0f));
    manager.processBufferedAudio();
    EXPECT_EQ(manager.processedChunks(), 0);
    manager.appendSamples(std::vector<float>(1, 0.0f));
    manager.processBufferedAudio();
    // 17920 / 160 = 112 mel frames.
    ASSERT_EQ(scripted.melLengths, (std::vector<int>{112}));  // 14 valid encoder frames
    // The script marks all frames of the window, but the last 7 of the 14 valid ones are
    // look-ahead, so the tokens stop at 106.
    EXPECT_EQ(manager.accumulatedTokenIds(), (std::vector<std::int64_t>{100, 101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(manager.windower().decodedFrames, 7);
    EXPECT_EQ(manager.currentTranscript(), "w100 w101 w102 w103 w104 w105 w106");
    EXPECT_EQ(partials, std::vector<std::string>{manager.currentTranscript()});

    const auto timings = manager.takeTokenTimings();
    ASSERT_EQ(timings.size(), 7u);
    EXPECT_EQ(timings[0].token, " w100");
    // Frame 6 at 0.08 s a frame.
    EXPECT_DOUBLE_EQ(timings[6].startTime, 0.48);
    // Taking the timings hands them over, so a second take finds none.
    EXPECT_TRUE(manager.takeTokenTimings().empty());

    const auto text = manager.finish();
    // A second finish returns the same text and adds nothing to it.
    EXPECT_EQ(manager.finish(), text);
    manager.reset();
    EXPECT_EQ(manager.currentTranscript(), "");
    EXPECT_EQ(manager.windower().consumedSamples, 0);
}

TEST_F(UnifiedRecognizersTest, AFailedWindowLeavesItsFramesToTheNextWindow) {
    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(7, 7), UnifiedEncoderPrecision::int8);
    // Both windows start at sample 0: each marks its frames alike.
    scripted.script = [](int, int frame) { return 200 + frame; };
    manager.loadModels(scripted.models(vocabulary));
    manager.appendSamples(std::vector<float>(17920, 0.0f));
    // The encoder succeeds and the first joint call throws, so the window fails in the middle of
    // decoding.
    scripted.failingJointCalls = 1;
    EXPECT_THROW(manager.processBufferedAudio(), std::runtime_error);
    // The count of decoded frames moves only when a window succeeds. That is how the next window
    // knows where to resume.
    EXPECT_EQ(manager.windower().decodedFrames, 0);
    EXPECT_TRUE(manager.accumulatedTokenIds().empty());
    // Brings the total to 26880 samples, 21 frames. With 7 held back, frames 0 to 13 are decoded.
    manager.appendSamples(std::vector<float>(8960, 0.0f));
    manager.processBufferedAudio();
    // The second window decodes frames 0 to 13, those of the failed window included.
    EXPECT_EQ(manager.windower().decodedFrames, 14);
    // Each frame has its own token, so 14 tokens mean that no frame was lost.
    EXPECT_EQ(manager.accumulatedTokenIds().size(), 14u);
}

// Replaces "w103" with "Term" and records what it was asked.
class ScriptedRescorer final : public WindowRescorer {
public:
    // The lists are mutable because apply is const in the interface, yet the test needs a record
    // of its calls.
    mutable std::vector<std::string> texts;
    mutable std::vector<std::size_t> audioSizes;
    mutable std::vector<double> firstStarts;
    std::optional<Output> apply(const std::string& text, const std::vector<TokenTiming>& timings,
                                std::span<const float> samples) const override {
        texts.push_back(text);
        audioSizes.push_back(samples.size());
        // -1 marks a call without timings, which no real start time can equal.
        firstStarts.push_back(timings.empty() ? -1 : timings.front().startTime);
        auto replaced = text;
        if (const auto at = replaced.find("w103"); at != std::string::npos) replaced.replace(at, 4, "Term");
        // displayText turns the raw text with its leading space into the form shown in the
        // transcript.
        return Output{displayText(replaced), {"Term"}, {}};
    }
};

TEST_F(UnifiedRecognizersTest, BoostingKeepsPiecesUnrescoredUntilFifteenSecondsOrFinish) {
    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(7, 7), UnifiedEncoderPrecision::int8);
    // The six tokens lie on frames 0 to 5, within the 7 frames that the first window decodes; the
    // later windows are blank.
    scripted.script = [](int call, int frame) { return call == 0 && frame < 6 ? 100 + frame : kUnifiedBlank; };
    manager.loadModels(scripted.models(vocabulary));
    const auto rescorer = std::make_shared<ScriptedRescorer>();
    manager.setVocabularyBoosting(rescorer);

    manager.appendSamples(std::vector<float>(160000, 0.0f));  // 10 s
    manager.processBufferedAudio();
    // 10 s is below the 15 s at which pieces are rescored, so the transcript still shows the plain
    // words.
    EXPECT_TRUE(rescorer->texts.empty());
    EXPECT_EQ(manager.currentTranscript(), "w100 w101 w102 w103 w104 w105");

    EXPECT_EQ(manager.finish(), "w100 w101 w102 Term w104 w105");
    ASSERT_EQ(rescorer->texts.size(), 1u);
    // The rescorer gets the raw text, leading space included, with all of the 10 s of audio and
    // timings that start at 0.
    EXPECT_EQ(rescorer->texts[0], " w100 w101 w102 w103 w104 w105");
    EXPECT_EQ(rescorer->audioSizes[0], 160000u);
    EXPECT_DOUBLE_EQ(rescorer->firstStarts[0], 0.0);
}

TEST_F(UnifiedRecognizersTest, BoostingCommitsAllButTheLastWordOnceFifteenSecondsAreKept) {
    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(7, 7), UnifiedEncoderPrecision::int8);
    // Tokens in the first window, and one in a window near 16 s.
    scripted.script = [](int call, int frame) {
        if (call == 0 && frame < 5) return 100 + frame;
        // Window 25 ends at sample 17920 + 25 * 8960 = 241920 and starts at 134400, frame 105. Its
        // frame 70 is stream frame 175, the first of the seven it newly decodes (175 to 181). A
        // smaller frame index would fall on frames decoded before and the token would never
        // appear.
        return call == 25 && frame == 70 ? 300 : kUnifiedBlank;
    };
    manager.loadModels(scripted.models(vocabulary));
    const auto rescorer = std::make_shared<ScriptedRescorer>();
    manager.setVocabularyBoosting(rescorer);
    manager.appendSamples(std::vector<float>(16000 * 17, 0.0f));
    manager.processBufferedAudio();
    ASSERT_EQ(rescorer->texts.size(), 1u);
    EXPECT_EQ(rescorer->texts[0], " w100 w101 w102 w103 w104") << "the last word waits";
    // The transcript joins the rescored words with w300, which has not been through the rescorer
    // yet.
    EXPECT_EQ(manager.currentTranscript(), "w100 w101 w102 Term w104 w300");
}

TEST_F(UnifiedRecognizersTest, TheOfflineRecognizerCutsOverlappingWindowsOnOneClock) {
    UnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(manager.displayName(), "Parakeet Unified 0.6B (offline 15s batch)");
    EXPECT_THROW(manager.transcribe(std::vector<float>(100, 0.0f)), ASRError);
    // One token per window, numbered by call, so the text tells which window each word came from.
    scripted.script = [](int call, int frame) { return frame == 10 ? 300 + call : kUnifiedBlank; };
    manager.loadModels(scripted.models(vocabulary));

    // A window is 187 encoder frames, 239360 samples, so this audio is one sample too long for a
    // single window. The second starts 25 frames (32000 samples) before the end of the first, at
    // sample 207360, and has 32001 samples left: 200 mel frames.
    const auto two = manager.transcribeWithTimings(std::vector<float>(239361, 0.0f));
    EXPECT_EQ(scripted.melLengths, (std::vector<int>{1496, 200}));
    EXPECT_EQ(two.text, "w300 w301");
    ASSERT_EQ(two.tokenTimings.size(), 2u);
    // The second window starts at frame 162, so its frame 10 is frame 172 of the recording: 172 *
    // 0.08 = 13.76 s.
    EXPECT_NEAR(two.tokenTimings[1].startTime, 13.76, 1e-9);

    // Restarts the call numbering along with the record.
    scripted.melLengths.clear();
    const auto tokens = manager.decodeWindows(std::vector<float>(500000, 0.0f));
    // Windows start at 0, 207360 and 414720. The last has 85280 samples left, 533 mel frames.
    EXPECT_EQ(scripted.melLengths, (std::vector<int>{1496, 1496, 533}));
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[1].timestamp, 172);
    // The third window starts at frame 2 * 162 = 324, plus 10.
    EXPECT_EQ(tokens[2].timestamp, 334);
}

TEST_F(UnifiedRecognizersTest, OfflineFinishKeepsTheAudioUntilItSucceeds) {
    UnifiedAsrManager manager(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
    // Without models finish throws even when there is no audio; once they are loaded, the same
    // empty finish returns an empty text.
    EXPECT_THROW(manager.finish(), ASRError);
    scripted.script = [](int, int frame) { return frame == 3 ? 42 : kUnifiedBlank; };
    manager.loadModels(scripted.models(vocabulary));
    EXPECT_EQ(manager.finish(), "");
    EXPECT_TRUE(scripted.melLengths.empty()) << "no audio, no encoder";

    std::vector<std::string> partials;
    manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    manager.appendSamples(std::vector<float>(16000, 0.0f));
    // Decodes nothing here: the audio stays buffered until finish, and the partial callback fires
    // once in the whole test.
    manager.processBufferedAudio();
    scripted.failingEncoderCalls = 1;
    EXPECT_THROW(manager.finish(), std::runtime_error);
    // The buffer is emptied after a successful decode, so the failed finish can simply be repeated
    // on the same 16000 samples.
    EXPECT_EQ(manager.bufferedSampleCount(), 16000u);
    EXPECT_EQ(manager.currentTranscript(), "");
    EXPECT_EQ(manager.finish(), "w42");
    EXPECT_EQ(manager.bufferedSampleCount(), 0u);
    // The transcript outlives the buffer it was made from.
    EXPECT_EQ(manager.currentTranscript(), "w42");
    EXPECT_EQ(partials, std::vector<std::string>{"w42"});
}

}  // namespace
}  // namespace velomir
