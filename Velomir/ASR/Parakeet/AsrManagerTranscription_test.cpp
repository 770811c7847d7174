#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedSetTest.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Slot;

class TranscriptionTest : public testing::ScriptedSetTest<0> {
protected:
    // The set with a preprocessor that always fails, so a long road that decodes fails too.
    static AsrModels failingModels() {
        AsrModels models = modelsOf();
        const auto description = models.preprocessor->modelDescription();
        models.preprocessor = coreml::MLModel::make(coreml::makeFunctionBackend(
            description, [](const coreml::MLFeatureProvider&, coreml::MLState*) -> std::map<std::string, coreml::MLFeatureValue> {
                throw std::runtime_error("scripted preprocessor failure");
            }));
        return models;
    }
};

struct Word {
    std::string word;
    double start, end;
};

// The probability the scripted joint gives a token frame: logit 10 against 1 for the blank and
// 0 for every other slot.
const float kTokenConfidence = float(
    std::exp(10.0) / (std::exp(10.0) + std::exp(1.0) + double(testing::scriptedVocabulary().size() - 1)));

TEST_F(TranscriptionTest, AWindowGivesTheScriptedTextTimingsAndConfidence) {
    struct Row {
        const char* name;
        size_t sampleCount;
        std::vector<testing::ScriptedToken> tokens;
        std::string text;
        std::vector<Word> words;
    };
    const Row rows[] = {
        {"15 s", 240000,
         {{3, Slot::hel}, {4, Slot::lo}, {6, Slot::world}, {180, Slot::again}, {181, Slot::fullStop}},
         "Hello world again.",
         {{"Hello", 0.16, 0.32}, {"world", 0.40, 0.48}, {"again.", 14.32, 14.48}}},
        // 16,001 samples: 13 whole frames, filled to one window.
        {"under 2 s", 16001, {{2, Slot::hel}, {3, Slot::lo}, {5, Slot::world}}, "Hello world",
         {{"Hello", 0.08, 0.24}, {"world", 0.32, 0.40}}},
    };
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    for (const auto& row : rows) {
        TdtDecoderState state(manager.decoderLayerCount());
        const auto result = manager.transcribeSamples(testing::scriptedSamples(row.sampleCount, row.tokens), state);
        EXPECT_EQ(result.text, row.text) << row.name;
        EXPECT_NEAR(result.confidence, kTokenConfidence, 1e-5) << row.name;
        EXPECT_DOUBLE_EQ(result.duration, double(row.sampleCount) / 16000.0) << row.name;
        ASSERT_TRUE(result.tokenTimings) << row.name;
        for (const auto& timing : *result.tokenTimings) {
            // Every time lies on the 0.08 s frame grid.
            EXPECT_NEAR(std::remainder(timing.startTime, 0.08), 0.0, 1e-9) << timing.token;
            EXPECT_NEAR(timing.endTime - timing.startTime, 0.08, 1e-9) << timing.token;
        }
        const auto words = WordTiming::fromTokenTimings(*result.tokenTimings);
        ASSERT_EQ(words.size(), row.words.size()) << row.name;
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].word, row.words[i].word) << row.name;
            EXPECT_NEAR(words[i].startTime, row.words[i].start, 1e-9) << words[i].word;
            EXPECT_NEAR(words[i].endTime, row.words[i].end, 1e-9) << words[i].word;
        }
        EXPECT_FALSE(result.performanceMetrics);
        EXPECT_EQ(state.lastToken, row.tokens.back().slot == Slot::fullStop ? 103 : 102) << row.name;
    }
}

// A vocabulary file whose pieces hold control characters (an escape sequence that retitles a
// terminal, a bell, a C1 control, a carriage return): none of them reaches the transcript or its
// words.
TEST_F(TranscriptionTest, ControlCharactersOfTheVocabularyNeverReachTheTranscript) {
    audiofixtures::TemporaryFolder folder;
    const auto file = folder.path() / "parakeet_vocab.json";
    foundation::writeFileAtomically(
        file, std::string_view(R"({"100": "\u2581\u001b]0;owned\u0007Hel", "101": "lo\u009b\r", "102": "\u2581wor\u007fld"})"));
    AsrModels models = modelsOf();
    models.vocabulary = AsrModels::loadVocabulary(file);
    AsrManager manager(ASRConfig::defaultConfig(), models);
    TdtDecoderState state(manager.decoderLayerCount());
    const auto result = manager.transcribeSamples(
        testing::scriptedSamples(16001, {{2, Slot::hel}, {3, Slot::lo}, {5, Slot::world}}), state);
    EXPECT_EQ(result.text, "]0;ownedHello world");
    ASSERT_TRUE(result.tokenTimings);
    for (const auto& timing : *result.tokenTimings)
        for (const unsigned char c : timing.token) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << timing.token;
}

// The zeros that fill a window are not audio: a clip that ends inside a frame is told as its own
// length, on the one-window road and on the first window of a stream. (Told as the next whole
// frame, a real model's per-band statistics take the zeros in, and what it hears changes: a
// channel-test voice saying "Side left." was heard as "Side left, slightly.")
TEST_F(TranscriptionTest, AClipIsToldItsOwnLengthNotTheZerosThatFillItsWindow) {
    AsrModels models = modelsOf();
    auto told = std::make_shared<std::vector<int>>();
    const auto preprocessor = models.preprocessor;
    models.preprocessor = coreml::MLModel::make(coreml::makeFunctionBackend(
        preprocessor->modelDescription(), [preprocessor, told](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            told->push_back(int(input.featureValue("audio_length")->multiArrayValue()->value(0)));
            const auto output = preprocessor->prediction(input);
            std::map<std::string, coreml::MLFeatureValue> features;
            for (const auto& name : output->featureNames()) features.emplace(name, *output->featureValue(name));
            return features;
        }));
    AsrManager manager(ASRConfig::defaultConfig(), models);
    const auto clip = testing::scriptedSamples(16001, {{2, Slot::hel}, {3, Slot::lo}});
    TdtDecoderState state(manager.decoderLayerCount());
    EXPECT_EQ(manager.transcribeSamples(clip, state).text, "Hello");
    TdtDecoderState streamState(manager.decoderLayerCount());
    manager.transcribeStreamingChunk(clip, streamState, {}, std::nullopt, 0, true);
    EXPECT_THAT(*told, ElementsAre(16001, 16001));
}

TEST_F(TranscriptionTest, SilenceGivesEmptyTextAtTheLeastConfidence) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    TdtDecoderState state(2);
    const auto result = manager.transcribeSamples(std::vector<float>(48000, 0.0f), state);
    EXPECT_EQ(result.text, "");
    EXPECT_FLOAT_EQ(result.confidence, 0.1f);
    ASSERT_TRUE(result.tokenTimings);
    EXPECT_THAT(*result.tokenTimings, IsEmpty());
}

TEST_F(TranscriptionTest, TooLittleAudioIsRefusedAndTheShortestIsRecognized) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    TdtDecoderState state(2);
    try {
        manager.transcribeSamples(std::vector<float>(4799, 0.0f), state);
        FAIL() << "recognized 4799 samples";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::invalidAudioData);
        EXPECT_STREQ(error.what(), "Invalid audio data provided. Must be at least 300ms of 16kHz audio.");
    }
    EXPECT_EQ(manager.transcribeSamples(testing::scriptedSamples(4800, {{1, Slot::world}}), state).text, "world");
}

TEST_F(TranscriptionTest, OneWindowLeavesTheProgressStreamAlone) {
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    const auto stream = manager.progressStream();
    TdtDecoderState state(2);
    manager.transcribeSamples(std::vector<float>(ASRConstants::maxModelSamples, 0.0f), state);
    EXPECT_EQ(manager.progressStream(), stream);  // still the same, unfinished stream
}

// The stream's values until it ends, and the message it ended with (empty when it finished).
std::pair<std::vector<double>, std::string> drain(ProgressEmitter::Stream& stream) {
    std::vector<double> values;
    try {
        while (auto value = stream.next()) values.push_back(*value);
    } catch (const std::exception& error) {
        return {values, error.what()};
    }
    return {values, ""};
}

TEST_F(TranscriptionTest, LongAudioGoesToTheChunkProcessorWhoseFailureEndsTheProgress) {
    AsrManager manager(ASRConfig::defaultConfig(), failingModels());
    const auto stream = manager.progressStream();
    TdtDecoderState state(2);
    std::string failure;
    try {
        manager.transcribeSamples(std::vector<float>(ASRConstants::maxModelSamples + 1, 0.0f), state);
        FAIL() << "the long road succeeded on failing models";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    const auto [values, ending] = drain(*stream);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.0);
    EXPECT_LT(values.back(), 1.0);  // never reported as finished
    EXPECT_EQ(ending, failure);
    // Chunks decode with states of their own.
    EXPECT_FALSE(state.lastToken);
    EXPECT_FALSE(state.timeJump);
}

TEST_F(TranscriptionTest, LongAudioIsRecognizedInChunksWithEveryWordOnce) {
    // 40 s: words in the first window, in the overlaps of neighbouring chunks and in the last one.
    const std::vector<testing::ScriptedToken> tokens = {
        {10, Slot::hel},  {11, Slot::lo},    {100, Slot::world}, {170, Slot::again},
        {178, Slot::world}, {300, Slot::hel}, {301, Slot::lo},    {340, Slot::again},
        {341, Slot::fullStop}, {430, Slot::world}, {431, Slot::fullStop}};
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    const auto stream = manager.progressStream();
    TdtDecoderState state(manager.decoderLayerCount());
    const auto result = manager.transcribeSamples(testing::scriptedSamples(640000, tokens), state);
    EXPECT_EQ(result.text, "Hello world again world Hello again. world.");
    ASSERT_TRUE(result.tokenTimings);
    const auto words = WordTiming::fromTokenTimings(*result.tokenTimings);
    // A token's time is one frame before the frame that emits it.
    const std::vector<double> starts = {0.72, 7.92, 13.52, 14.16, 23.92, 27.12, 34.32};
    ASSERT_EQ(words.size(), starts.size());
    for (size_t i = 0; i < words.size(); ++i) EXPECT_NEAR(words[i].startTime, starts[i], 1e-9) << words[i].word;
    EXPECT_DOUBLE_EQ(result.duration, 40.0);
    const auto [values, ending] = drain(*stream);
    EXPECT_EQ(ending, "");
    EXPECT_EQ(values.back(), 1.0);
}

// One sentence of the script, spoken again every `frames` frames.
struct RepeatedSentence {
    const char* name;
    int frames;
    std::vector<testing::ScriptedToken> tokens;  // frames within one copy
    std::string text;
};

// `copies` copies of `sentence` back to back, then `silenceSamples` samples of silence.
std::vector<float> repeatedSentenceSamples(const RepeatedSentence& sentence, int copies, size_t silenceSamples) {
    std::vector<testing::ScriptedToken> tokens;
    for (int copy = 0; copy < copies; ++copy)
        for (const auto& token : sentence.tokens) tokens.push_back({copy * sentence.frames + token.frame, token.slot});
    const size_t spoken = size_t(copies) * size_t(sentence.frames) * size_t(ASRConstants::samplesPerEncoderFrame);
    return testing::scriptedSamples(spoken + silenceSamples, tokens);
}

TEST_F(TranscriptionTest, LongAudioOfRepeatedSentencesGivesEverySentenceOnce) {
    // The full stop two frames before each copy ends, so the last one is in the audio's last
    // frames; and the benchmark recording's sentence (25 copies a minute, its last word 0.32 s
    // before the end), 34 copies of it (82 s) spanning several windows as that ten-minute file's
    // 250 do. A last window's flush that reads its frames again fails every row.
    const RepeatedSentence endingLate{"full stop late", 36,
                                      {{4, Slot::hel}, {5, Slot::lo}, {12, Slot::world}, {27, Slot::again}, {34, Slot::fullStop}},
                                      "Hello world again."};
    const RepeatedSentence benchmark{"benchmark", 30,
                                     {{2, Slot::hel}, {8, Slot::lo}, {14, Slot::world}, {20, Slot::fullStop}, {26, Slot::again}},
                                     "Hello world. again"};
    struct Row {
        const RepeatedSentence& sentence;
        int copies;
        size_t silenceSamples;  // after the last copy; odd counts leave a part frame
    };
    const Row rows[] = {
        {endingLate, 1, 0},        {endingLate, 6, 0},     {endingLate, 6, 777},   {endingLate, 6, 24000},
        {endingLate, 7, 1},        {endingLate, 13, 0},    {endingLate, 13, 40001}, {endingLate, 29, 1279},
        {benchmark, 7, 0},         {benchmark, 13, 641},   {benchmark, 34, 0},     {benchmark, 34, 32000},
    };
    ASRConfig arbitrating = ASRConfig::defaultConfig();
    arbitrating.dualDecodeArbitration = true;
    for (const auto& [configName, config] : {std::pair{"chunks in parallel", ASRConfig::defaultConfig()},
                                             std::pair{"arbitrated chunk starts", arbitrating}}) {
        AsrManager manager(config, modelsOf(AsrModelVersion::ultra));
        for (const Row& row : rows) {
            std::string expected = row.sentence.text;
            for (int copy = 1; copy < row.copies; ++copy) expected += " " + row.sentence.text;
            TdtDecoderState state(manager.decoderLayerCount());
            const auto result =
                manager.transcribeSamples(repeatedSentenceSamples(row.sentence, row.copies, row.silenceSamples), state);
            EXPECT_EQ(result.text, expected) << configName << ", " << row.sentence.name << " x" << row.copies
                                             << " + " << row.silenceSamples << " samples";
        }
    }
}

// Recognition of files, with the temporary folder redirected into a private one.
class FileTranscriptionTest : public TranscriptionTest {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) previousTemporary_ = old;
        ::setenv("TMPDIR", temporary_.path().c_str(), 1);
    }
    void TearDown() override {
        if (previousTemporary_) ::setenv("TMPDIR", previousTemporary_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    audiofixtures::TemporaryFolder files_;
    audiofixtures::TemporaryFolder temporary_;
    std::optional<std::string> previousTemporary_;
};

TEST_F(FileTranscriptionTest, ALongFileTakesTheDiskBackedRoadAndLeavesNoSampleFile) {
    const auto file = files_.path() / "long.wav";
    audiofixtures::writeToneWAV(file, 16000, {440}, 31);
    AsrManager manager(ASRConfig::defaultConfig(), failingModels());
    const auto stream = manager.progressStream();
    TdtDecoderState state(2);
    std::string failure;
    try {
        manager.transcribeURL(file, state);
        FAIL() << "the disk-backed road succeeded on failing models";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_EQ(drain(*stream).second, failure);
    EXPECT_EQ(temporary_.entryCount(), 0u);
    EXPECT_FALSE(state.lastToken);
}

TEST_F(FileTranscriptionTest, TooShortAFileIsRefusedAfterItsSampleFileIsRemoved) {
    const auto file = files_.path() / "short.wav";
    audiofixtures::writeToneWAV(file, 16000, {440}, 0.2);
    AsrManager manager(ASRConfig::defaultConfig(), modelsOf());
    try {
        manager.transcribeDiskBacked(file);
        FAIL() << "recognized 0.2 s";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::invalidAudioData);
    }
    EXPECT_EQ(temporary_.entryCount(), 0u);
}

TEST_F(FileTranscriptionTest, FilesUpToTheThresholdOrWithoutStreamingAreRecognizedInMemory) {
    // Only the in-memory road decodes with the caller's state.
    const auto file = files_.path() / "word.wav";
    {
        avfoundation::WAVFileWriter writer(file, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
        writer.write(testing::scriptedSamples(32000, {{3, Slot::world}}));
        writer.close();
    }
    ASRConfig noStreaming = ASRConfig::defaultConfig();
    noStreaming.streamingEnabled = false;
    noStreaming.streamingThreshold = 16000;
    ASRConfig atThreshold = ASRConfig::defaultConfig();
    atThreshold.streamingThreshold = 32000;  // exactly the file's length
    for (const auto& config : {ASRConfig::defaultConfig(), noStreaming, atThreshold}) {
        AsrManager manager(config, modelsOf());
        TdtDecoderState state(2);
        EXPECT_EQ(manager.transcribeURL(file, state).text, "world");
        EXPECT_EQ(state.lastToken, 102);
    }
    EXPECT_EQ(temporary_.entryCount(), 0u);
}

// `check(variant, layout, folder)` for each variant in both text forms: the scripted layout in
// that form and a fresh folder.
template <typename Variant, std::size_t count, typename Check>
void forEachVariantInBothTextForms(const Variant (&variants)[count], Check check) {
    for (const std::string opset : {"ios17", "ios18"})
        for (const auto& variant : variants) {
            SCOPED_TRACE(opset + ", " + variant.label);
            audiofixtures::TemporaryFolder folder;
            auto layout = testing::scriptedLayout();
            layout.opset = opset;
            check(variant, layout, folder.path());
        }
}

// Shapes real sets declare, in both text forms: a joint whose three decision outputs are [1] or
// [1, 1] (the decoder's buffers are [1, 1, 1]) and an encoder of enumerated lengths of one, two
// and three windows give the words of the plain set; an encoder that does not take the window's
// length refuses it, naming "mel" and the lengths it takes.
TEST(DeclaredShapesTranscription, SetsOfOtherDeclaredShapesGiveTheSameWords) {
    const auto samples = testing::scriptedSamples(
        240000, {{3, Slot::hel}, {4, Slot::lo}, {6, Slot::world}, {180, Slot::again}, {181, Slot::fullStop}});
    const std::int64_t window = ASRConstants::maxModelSamples / ASRConstants::samplesPerEncoderFrame;  // 187 frames
    struct Variant {
        const char* label;
        coreml::MLShape jointDecisionShape;
        std::vector<std::int64_t> encoderLengths;
    };
    const Variant variants[] = {
        {"as generated", {1, 1, 1}, {}},
        {"joint of [1] outputs", {1}, {}},
        {"joint of [1, 1] outputs", {1, 1}, {}},
        {"encoder of 1, 2 and 3 windows", {1, 1, 1}, {window, 2 * window, 3 * window}},
    };
    forEachVariantInBothTextForms(variants, [&](const Variant& variant, mlbundle::RecognizerBundles layout,
                                                const std::filesystem::path& folder) {
        layout.jointDecisionShape = variant.jointDecisionShape;
        layout.encoderLengths = variant.encoderLengths;
        AsrManager manager(ASRConfig::defaultConfig(), testing::makeModelSet(folder, AsrModelVersion::v3, layout));
        TdtDecoderState state(manager.decoderLayerCount());
        EXPECT_EQ(manager.transcribeSamples(samples, state).text, "Hello world again.");
    });
    audiofixtures::TemporaryFolder folder;
    auto layout = testing::scriptedLayout();
    layout.encoderLengths = {2 * window, 3 * window};
    AsrManager manager(ASRConfig::defaultConfig(), testing::makeModelSet(folder.path(), AsrModelVersion::v3, layout));
    TdtDecoderState state(manager.decoderLayerCount());
    try {
        manager.transcribeSamples(samples, state);
        ADD_FAILURE() << "an encoder ran at a length it does not declare";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Input mel has shape [1, 1280, 187], which the model does not allow: "
                                                       "it takes [1, 1280, 374], [1, 1280, 561]."));
    }
}

// The set's encoder behind a recorder of the mel frames each of its predictions is given.
AsrModels recordingEncoderFrames(AsrModels models, std::shared_ptr<std::vector<std::int64_t>> frames) {
    auto encoder = models.encoder;
    models.encoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        encoder->modelDescription(),
        [encoder, frames](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            frames->push_back(input.featureValue("mel")->multiArrayValue()->shape().back());
            const auto output = encoder->prediction(input);
            std::map<std::string, coreml::MLFeatureValue> values;
            for (const auto& name : output->featureNames()) values.emplace(name, *output->featureValue(name));
            return values;
        }));
    return models;
}

// The set's encoder described as taking its declared window alone, so the manager runs every
// window padded to it.
AsrModels padding(AsrModels models) {
    auto encoder = models.encoder;
    coreml::MLModelDescription fixed = encoder->modelDescription();
    fixed.inputDescriptionsByName.at("mel").multiArrayConstraint->shapeConstraint = {};
    models.encoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        fixed, [encoder](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            const auto output = encoder->prediction(input);
            std::map<std::string, coreml::MLFeatureValue> values;
            for (const auto& name : output->featureNames()) values.emplace(name, *output->featureValue(name));
            return values;
        }));
    return models;
}

// An encoder whose description takes a range of lengths but whose program refuses a short one
// after all (a size that must divide, past its analysis): the pass runs the whole window instead.
TEST(DeclaredShapesTranscription, AShortLengthTheEncoderRefusesRunsTheWholeWindow) {
    audiofixtures::TemporaryFolder folder;
    auto layout = testing::scriptedLayout();
    const std::int64_t window = ASRConstants::maxModelSamples / ASRConstants::samplesPerEncoderFrame;
    layout.encoderFrameRange = std::pair<std::int64_t, std::int64_t>{1, window};
    AsrModels models = testing::makeModelSet(folder.path(), AsrModelVersion::v3, layout);
    auto encoder = models.encoder;
    const auto frames = std::make_shared<std::vector<std::int64_t>>();
    models.encoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        encoder->modelDescription(), [encoder, frames](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            frames->push_back(input.featureValue("mel")->multiArrayValue()->shape().back());
            if (frames->back() < window)
                throw coreml::MLModelError(coreml::MLModelError::Code::featureType, "The program input mel has shape ...");
            const auto output = encoder->prediction(input);
            std::map<std::string, coreml::MLFeatureValue> values;
            for (const auto& name : output->featureNames()) values.emplace(name, *output->featureValue(name));
            return values;
        }));
    AsrManager manager(ASRConfig::defaultConfig(), models);
    TdtDecoderState state(manager.decoderLayerCount());
    EXPECT_EQ(manager.transcribeSamples(testing::scriptedSamples(78000, {{2, Slot::world}, {58, Slot::fullStop}}), state).text,
              "world.");
    EXPECT_THAT(*frames, ElementsAre(61, window));
}

// An encoder of a recognizer's shape (the 8x subsampling front and Conformer blocks, drawn
// weights, in fp16 and with int8 product weights) declared at one window's 1500 feature frames,
// but reading every size off its input and masking the frames past mel_length: a clip shorter
// than the window runs at its own length (whole encoder frames), and its tokens, timings and
// confidences are those of the whole padded window. Small blocks, and the real recognizer's
// widths (feed-forward 4096, 256 front channels) with two layers of its 24.
TEST(DeclaredShapesTranscription, AConformerEncoderOfAnyLengthGivesAShortClipThePaddedWindowsTokens) {
    struct Variant {
        const char* label;
        mlbundle::RecognizerBundles layout;
    };
    auto small = testing::realSizeEncoderLayout(false);
    small.encoderLayers = 1;
    small.encoderFront.channels = 16;
    small.encoderBlock.heads = 4;
    small.encoderBlock.feedForward = 512;
    auto realWidths = testing::realSizeEncoderLayout(true);
    realWidths.encoderLayers = 2;
    const Variant variants[] = {{"small blocks in fp16", small}, {"real widths, int8 weights", realWidths}};
    // 3 s and 9.7 s of a rising tone: 38 and 122 encoder frames.
    std::vector<std::vector<float>> clips;
    for (const std::size_t samples : {48000u, 155200u}) {
        std::vector<float> clip(samples);
        for (std::size_t i = 0; i < samples; ++i) clip[i] = float(0.3 * std::sin(0.002 * double(i) * double(i) / 1600.0));
        clips.push_back(std::move(clip));
    }
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.label);
        audiofixtures::TemporaryFolder folder;
        const AsrModels models = testing::makeModelSet(folder.path(), AsrModelVersion::v3, variant.layout);
        const auto frames = std::make_shared<std::vector<std::int64_t>>();
        AsrManager ownLength(ASRConfig::defaultConfig(), recordingEncoderFrames(models, frames));
        AsrManager padded(ASRConfig::defaultConfig(), padding(recordingEncoderFrames(models, frames)));
        for (const auto& clip : clips) {
            TdtDecoderState state(ownLength.decoderLayerCount()), paddedState(padded.decoderLayerCount());
            const auto own = ownLength.transcribeSamples(clip, state);
            const auto whole = padded.transcribeSamples(clip, paddedState);
            ASSERT_TRUE(own.tokenTimings && whole.tokenTimings);
            EXPECT_GT(whole.tokenTimings->size(), 3u);
            EXPECT_EQ(*own.tokenTimings, *whole.tokenTimings);
            EXPECT_EQ(own.text, whole.text);
        }
        EXPECT_THAT(*frames, ElementsAre(304, 1500, 976, 1500));
    }
}

// A clip shorter than the window runs at its own length, in whole encoder frames, where the
// encoder declares an open length, a range or enumerated lengths (the shortest that holds it),
// or declares one fixed length but its program's operations mean the same at any length, in both
// text forms; an encoder of one fixed length spelt out in its program still gets the whole padded
// window. The tokens and their timings are the same at every length.
TEST(DeclaredShapesTranscription, AShortClipRunsAtItsOwnLengthWhereTheEncoderTakesIt) {
    const std::int64_t window = ASRConstants::maxModelSamples / ASRConstants::samplesPerEncoderFrame;  // 187 frames
    struct Variant {
        const char* label;
        std::vector<std::int64_t> encoderLengths;
        std::optional<std::pair<std::int64_t, std::int64_t>> encoderFrameRange;
        bool fixed;
        std::int64_t tenSecondFrames, shortFrames;  // the mel frames the encoder is given
        bool spellsOutFrames = false;
    };
    const Variant variants[] = {
        {"one fixed length spelt out", {}, std::nullopt, true, window, window, true},
        {"open length", {}, std::nullopt, false, 125, 61},
        {"a range of frames", {}, std::pair<std::int64_t, std::int64_t>{1, window}, false, 125, 61},
        {"enumerated lengths", {62, 125, window}, std::nullopt, false, 125, 62},
        {"one fixed length of length-free operations", {}, std::nullopt, true, 125, 61},
    };
    // The padded run's tokens and timings (the first variant's), for each clip.
    std::optional<std::vector<TokenTiming>> padded[2];
    // 10 s (125 frames) and 4.875 s (60.9 frames) of script.
    const auto tenSeconds =
        testing::scriptedSamples(160000, {{3, Slot::hel}, {4, Slot::lo}, {6, Slot::world}, {120, Slot::again}, {121, Slot::fullStop}});
    const auto shortClip = testing::scriptedSamples(78000, {{2, Slot::world}, {58, Slot::fullStop}});
    forEachVariantInBothTextForms(variants, [&](const Variant& variant, mlbundle::RecognizerBundles layout,
                                                const std::filesystem::path& folder) {
        layout.encoderLengths = variant.encoderLengths;
        layout.encoderFrameRange = variant.encoderFrameRange;
        layout.fixedEncoderLength = variant.fixed;
        layout.encoderSpellsOutFrames = variant.spellsOutFrames;
        const auto frames = std::make_shared<std::vector<std::int64_t>>();
        AsrManager manager(ASRConfig::defaultConfig(),
                           recordingEncoderFrames(testing::makeModelSet(folder, AsrModelVersion::v3, layout), frames));
        const std::pair<const std::vector<float>*, const char*> clips[] = {{&tenSeconds, "Hello world again."},
                                                                           {&shortClip, "world."}};
        for (int clip = 0; clip < 2; ++clip) {
            TdtDecoderState state(manager.decoderLayerCount());
            const auto result = manager.transcribeSamples(*clips[clip].first, state);
            EXPECT_EQ(result.text, clips[clip].second);
            ASSERT_TRUE(result.tokenTimings);
            if (!padded[clip]) padded[clip] = result.tokenTimings;
            EXPECT_EQ(*result.tokenTimings, *padded[clip]);
        }
        EXPECT_THAT(*frames, ElementsAre(variant.tenSecondFrames, variant.shortFrames));
    });
}

}  // namespace
}  // namespace velomir
