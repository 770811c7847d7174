// The initial values the package's types start with: logger categories, fixed fields, fields that
// start absent and objects each owner gets a new one of.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"
#include "Velomir/ASR/TdtDecoderState.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "Velomir/Audio/AudioStream.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerConfig.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/Diarization/Offline/OfflineSegmentationProcessor.hpp"
#include "Velomir/Diarization/Offline/PLDATransform.hpp"
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Manager.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3ModelStore.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeManager.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeStream.hpp"
#include "Velomir/VAD/VadManager.hpp"
#include "Velomir/VAD/VadSegmentationConfig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>

namespace velomir {
namespace {

// Each owner is built with null, absent or default arguments, so its logger has to be usable
// before any model is loaded. The table then puts all of them through the same two checks.
TEST(StoredDefaultsTest, LoggersUseTheirCategoryAndThePackageSubsystem) {
    // The row refers to the logger instead of copying it, so the owners are named locals that
    // outlive the table.
    struct Row {
        const AppLogger& logger;
        const char* category;
    };
    AudioConverter converter;
    AudioSourceFactory factory;
    const VadManager vad(VadConfig{}, nullptr);
    const LocalVqeManager vqe(nullptr);
    // The braces matter. With OfflineDiarizerConfig() in parentheses this line would declare a
    // function taking a config, not an object, and the logger() call in the table would not
    // compile.
    const OfflineDiarizerManager diarizer(OfflineDiarizerConfig{});
    const PLDATransform plda(nullptr, {});
    const OfflineSegmentationProcessor segmentation;
    const AsrManager asr;
    const DiarizerManager streamingDiarizer;
    const EmbeddingExtractor embeddingExtractor(nullptr);
    const Supertonic3ModelStore supertonicStore(std::nullopt, coreml::MLComputeUnits::all, {});
    const Supertonic3Manager supertonic(std::nullopt, coreml::MLComputeUnits::all, {});
    const Row rows[] = {
        {asr.logger(), "ASR"},
        {converter.logger(), "AudioConverter"},
        {factory.logger(), "AudioSourceFactory"},
        {vad.logger(), "VadManager"},
        {vqe.logger(), "LocalVqeManager"},
        {diarizer.logger(), "OfflineDiarizer"},
        {plda.logger(), "OfflinePLDA"},
        // Kept apart from the streaming diarizer's "Segmentation" so the two stages' entries
        // can be told apart; its warnings about profiling lines use the same category.
        {segmentation.logger(), "OfflineSegmentation"},
        {streamingDiarizer.logger(), "Diarizer"},
        {streamingDiarizer.segmentationProcessor().logger(), "Segmentation"},
        {embeddingExtractor.logger(), "EmbeddingExtractor"},
        {supertonicStore.logger(), "Supertonic3ModelStore"},
        {supertonic.logger(), "Supertonic3Manager"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.logger.category(), row.category);
        // The subsystem is the same text for all rows, so the category is added to the failure
        // message to tell whose logger was wrong. The check above needs no label, as its failure
        // prints the category itself.
        EXPECT_EQ(row.logger.subsystem(), "com.tessolin") << row.category;
    }
}

// Compares a converter made alone with those inside three managers, so a manager that set up its
// own converter with another format or with debug output on would fail under its own name.
TEST(StoredDefaultsTest, EveryConverterTargets16kHzMonoFloatWithoutDebugOutput) {
    const AudioConverter converter;
    const VadManager vad(VadConfig{}, nullptr);
    const LocalVqeManager vqe(nullptr);
    const AsrManager asr;
    // Each pair refers to a converter without copying it, so the managers above must stay alive
    // until the loop is done.
    const std::pair<const char*, const AudioConverter&> rows[] = {
        {"AudioConverter()", converter}, {"VadManager", vad.audioConverter()}, {"LocalVqeManager", vqe.audioConverter()},
        {"AsrManager", asr.audioConverter()}};
    // Dereferencing into a plain auto gives target a format object of its own, which does not
    // depend on the temporary that make returned.
    const auto target =
        *avfoundation::AVAudioFormat::make(avfoundation::AVAudioCommonFormat::pcmFormatFloat32, 16000, 1, false);
    for (const auto& [owner, audioConverter] : rows) {
        EXPECT_EQ(audioConverter.targetFormat(), target) << owner;
        EXPECT_FALSE(audioConverter.debug()) << owner;
    }
}

TEST(StoredDefaultsTest, FixedValues) {
    const AudioMelSpectrogram mel;
    // The store is a temporary that is gone at the end of this statement. Plain auto keeps a copy
    // of its config; a reference into the store would not be valid in the rows below.
    const auto supertonic = Supertonic3ModelStore(std::nullopt, coreml::MLComputeUnits::all, {}).config();
    const auto& melConfig = mel.configuration();
    // Everything is widened to double so that integers, floats and flags fit one table, with true
    // as 1 and false as 0. Widening a float is exact, so the expected values must be float
    // literals where the field is a float: 0.97f widened differs from the double 0.97, and exact
    // equality would fail. The log floor is 2 to the power of -24, which both types hold exactly.
    const std::tuple<const char*, double, double> rows[] = {
        {"mel sampleRate", melConfig.sampleRate, 16000},
        {"mel nFFT", mel.nFFT(), 512},
        {"mel hopLength", mel.hopLength(), 160},
        {"mel winLength", mel.winLength(), 400},
        {"mel fMin", mel.fMin(), 0},
        {"mel fMax", mel.fMax(), 8000},
        {"mel preemph", melConfig.preemph, 0.97f},
        {"mel logFloor", melConfig.logFloor, std::ldexp(1.0f, -24)},
        {"mel logFloorMode additive", melConfig.logFloorMode == AudioMelSpectrogram::LogFloorMode::additive, 1},
        {"mel padValue", mel.padValue(), 0},
        {"mel nMels", melConfig.nMels, 128},
        {"mel padTo", melConfig.padTo, 1},
        {"mel windowPeriodic", melConfig.windowPeriodic, 0},
        {"PLDA embeddingDimension", PLDATransform::embeddingDimension, 256},
        {"PLDA rhoDimension", PLDATransform::rhoDimension, 128},
        {"PLDA maxBatchSize", PLDATransform::maxBatchSize, 32},
        // The stream's own tests show the delay dropped from a new stream's output.
        {"LocalVqeStream leadingSamplesToDrop", double(LocalVqeStream::modelDelaySamples), 256},
        {"Supertonic3ModelStore ae.sampleRate", supertonic.ae.sampleRate, 44100},
        {"Supertonic3ModelStore ae.baseChunkSize", supertonic.ae.baseChunkSize, 512},
        {"Supertonic3ModelStore ttl.chunkCompressFactor", supertonic.ttl.chunkCompressFactor, 6},
        {"Supertonic3ModelStore ttl.latentDim", supertonic.ttl.latentDim, 24},
    };
    for (const auto& [field, actual, expected] : rows) EXPECT_EQ(actual, expected) << field;
    // Built on every platform we run on: no frame is left without a transform.
    EXPECT_TRUE(mel.hasFFTSetup());
}

// Optionals, pointers and one initialized flag are each reduced to a bool that says whether
// something is present, so one loop can demand false for all of them. A new optional field needs
// only a row here.
TEST(StoredDefaultsTest, OptionalFieldsStartAbsent) {
    const OfflineDiarizerConfig config;
    const OfflineDiarizerManager diarizer(config);
    const AsrManager asr;
    const TdtDecoderState decoderState(2);
    const Supertonic3ModelStore supertonicStore(std::nullopt, coreml::MLComputeUnits::all, {});
    const Supertonic3Manager supertonic(std::nullopt, coreml::MLComputeUnits::all, {});
    const std::pair<const char*, bool> rows[] = {
        {"AsrManager.asrModels", asr.asrModels().has_value()},
        {"TdtDecoderState.lastToken", decoderState.lastToken.has_value()},
        {"TdtDecoderState.predictorOutput", decoderState.predictorOutput != nullptr},
        {"TdtDecoderState.timeJump", decoderState.timeJump.has_value()},
        {"AsrManager.loadedVersion", asr.loadedVersion().has_value()},
        {"VadSegmentationConfig.negativeThreshold", VadSegmentationConfig{}.negativeThreshold.has_value()},
        {"Clustering.minSpeakers", config.clustering.minSpeakers.has_value()},
        {"Clustering.maxSpeakers", config.clustering.maxSpeakers.has_value()},
        {"Clustering.numSpeakers", config.clustering.numSpeakers.has_value()},
        {"Export.embeddingsPath", config.exportSettings.embeddingsPath.has_value()},
        {"OfflineDiarizerManager.models", diarizer.models().has_value()},
        {"Supertonic3ModelStore.repoDirectory", supertonicStore.repoDirectory().has_value()},
        {"Supertonic3Manager.store", supertonic.store() != nullptr},
        {"Supertonic3Manager.synthesizer", supertonic.isInitialized()},
    };
    // An EXPECT does not stop the loop, so one run reports each field that is unexpectedly set.
    for (const auto& [field, present] : rows) EXPECT_FALSE(present) << field;
}

TEST(StoredDefaultsTest, ARecognitionManagerStartsEmptyWithTheDefaultPunctuationAndAnEmitterOfItsOwn) {
    // Two managers are needed to tell state held by each object from state shared between them.
    AsrManager first, second;
    EXPECT_FALSE(first.isAvailable());  // no preprocessor, encoder, decoder or joint model
    EXPECT_TRUE(first.vocabulary().empty());
    // The whole set is compared, so a missing or an additional id fails. The vocabulary was just
    // found empty, so these ids are there before any vocabulary is.
    EXPECT_EQ(first.punctuationTokenIds(), (std::set<std::int64_t>{7883, 7956, 8020}));
    // Each manager's emitter is new; creation opens its stream, which has sent 0.0 only.
    const auto stream = first.progressStream();
    EXPECT_NE(stream, second.progressStream());
    EXPECT_EQ(stream->next(), 0.0);
}

TEST(StoredDefaultsTest, EachMemoryOptimizerStartsWithAnEmptyPoolOfItsOwn) {
    using coreml::MLMultiArrayDataType;
    // Both optimizers are asked for the same name, shape and element type below. A pool shared
    // between them would therefore have a matching buffer to hand out again.
    ANEMemoryOptimizer first, second;
    const auto written = first.getPooledBuffer("state", {4}, MLMultiArrayDataType::float32);
    // The 7 marks the first buffer. If the second optimizer got the same memory, its element 0
    // would read 7 and not 0.
    written->setValue(0, 7);
    const auto other = second.getPooledBuffer("state", {4}, MLMultiArrayDataType::float32);
    // Checks identity and content apart: the buffer must be another object, and it must also start
    // at zero.
    EXPECT_NE(other, written);
    EXPECT_EQ(other->value(0), 0.0);
}

TEST(StoredDefaultsTest, AStreamStartsWithoutACallbackSoChunksWaitToBeRead) {
    AudioStream stream(0.2, 0, 10, std::nullopt, std::nullopt, AudioStreamChunkingStrategy::useFixedSkip,
                       AudioStreamStartupStrategy::waitForFullChunk);
    EXPECT_STREQ(AudioStream::queueLabel, "Velomir.AudioStream.queue");
    // Two samples fill a whole chunk of this stream, as 0.2 times 10 is 2, so this single write is
    // enough under waitForFullChunk.
    stream.write(std::vector<float>(2, 1.0f));
    // Asked before readChunk, while the chunk is still waiting. With no callback set, nothing else
    // has taken it.
    EXPECT_TRUE(stream.hasChunkReady());
    EXPECT_TRUE(stream.readChunk());
}

}  // namespace
}  // namespace velomir
