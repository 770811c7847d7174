/*
 * Runs Nemotron3Diarizer end to end on synthetic two-voice recordings, with model bundles
 * generated into a temporary folder on first use and removed when the test program ends. The
 * offline tests pin frame counts, slot assignment and chunk skipping, and the streaming test
 * replays the same audio in pieces and compares it with the offline result on the same engine
 * after a reset. The failure test replaces the bundles with an in-memory model whose output is too
 * short. The segment test needs no model, because segments() is static and works on a plain
 * probability table.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Diarizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/Nemotron3Bundles.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// The generated set's two bundles and weight files, written once for all tests.
const fs::path& generatedFolder() {
    // A function-local static runs this block once, on the first call, so a run that loads no
    // model writes nothing. The process id in the name keeps test programs running at the same
    // time out of each other's folder.
    static const fs::path folder = [] {
        const auto path = fs::temp_directory_path() / ("nemotron3-diarizer-" + std::to_string(::getpid()));
        fs::create_directories(path);
        mlbundle::writeNemotron3MonolithicBundle(path / Nemotron3Config::low().modelFileName);
        mlbundle::writeNemotron3SplitBundle(path / Nemotron3Config::fromVariant("fast32-split")->modelFileName);
        mlbundle::writeNemotron3WeightFiles(path);
        return path;
    }();
    return folder;
}

// Rebuilds the folder name instead of calling generatedFolder(), which would generate the bundles
// just to delete them if no test had asked for them. remove_all accepts a path that does not
// exist. The name must stay the same as the one in generatedFolder().
struct FolderCleanup : ::testing::Environment {
    void TearDown() override { fs::remove_all(fs::temp_directory_path() / ("nemotron3-diarizer-" + std::to_string(::getpid()))); }
};
// GoogleTest takes ownership of the environment, so it must not be deleted here. The variable
// exists only to make the registration run during static initialisation.
[[maybe_unused]] const auto* cleanup = ::testing::AddGlobalTestEnvironment(new FolderCleanup);

Nemotron3Diarizer diarizer(const Nemotron3Config& config) {
    return Nemotron3Diarizer(config, Nemotron3Models::load(generatedFolder(), config));
}

// Each turn is a voice number and a length in seconds: {{0, 3.0}, {1, 3.0}} gives six seconds with
// the change of voice at 3 s.
std::vector<float> voices(const std::vector<mlbundle::VoiceTurn>& turns) {
    return mlbundle::twoVoiceRecording(mlbundle::DiarizerBundles{}, turns);
}

// One second is 16,000 samples, and the centre-padded frame count is (16000 + 512 - 400) / 160 =
// 100, rounded down, plus 1 = 101. With 72 core frames per chunk, the cores are frames 0 to 71 and
// 72 to 100, hence two chunks.
TEST(Nemotron3Diarizer, OfflineRunsCoverEveryMelFrame) {
    auto engine = diarizer(Nemotron3Config::low());
    const auto empty = engine.process({});
    EXPECT_EQ(empty.frameCount, 0);
    EXPECT_TRUE(empty.probabilities.empty());
    EXPECT_EQ(engine.lastProfile().chunkCount, 0);

    const auto second = voices({{0, 1.0}});
    ASSERT_EQ(second.size(), 16000u);
    const auto result = engine.process(second);
    EXPECT_EQ(result.frameCount, 101);
    EXPECT_EQ(result.probabilities.size(), 101u * 8);
    EXPECT_EQ(engine.lastProfile().chunkCount, 2);
    EXPECT_EQ(engine.lastProfile().skippedChunks, 0);
    EXPECT_GT(engine.lastProfile().totalSeconds, 0.0);
}

// The first voice heard is expected in slot 0 and the second in slot 1, for the monolithic and the
// split bundle alike.
TEST(Nemotron3Diarizer, TwoVoicesLandInTwoSlots) {
    for (const char* variant : {"low", "fast32-split"}) {
        SCOPED_TRACE(variant);
        auto engine = diarizer(*Nemotron3Config::fromVariant(variant));
        const auto result = engine.process(voices({{0, 3.0}, {1, 3.0}}));
        EXPECT_EQ(result.frameCount, 601);
        // The minimum of 0.05 s drops runs shorter than five frames, so a brief flicker does not
        // add to the expected two segments.
        const auto segments = Nemotron3Diarizer::segments(result.probabilities, result.frameCount, 8, 0.5f, 0.01f, 0.05f);
        ASSERT_EQ(segments.size(), 2u);
        EXPECT_EQ(segments[0].speakerIndex, 0);
        EXPECT_NEAR(segments[0].startSeconds, 0.0f, 0.1f);
        // The bounds at the change of voice are looser than the one at the start of the recording.
        EXPECT_NEAR(segments[0].endSeconds, 3.0f, 0.15f);
        EXPECT_EQ(segments[1].speakerIndex, 1);
        EXPECT_NEAR(segments[1].startSeconds, 3.0f, 0.15f);
        EXPECT_NEAR(segments[1].endSeconds, 6.0f, 0.1f);
    }
}

TEST(Nemotron3Diarizer, ASilentMaskSkipsChunks) {
    auto engine = diarizer(Nemotron3Config::low());
    const auto audio = voices({{0, 1.0}});
    // With every entry false both chunks are skipped: their frames still appear in the result, as
    // zeros, and nothing enters the FIFO.
    const auto silent = engine.process(audio, std::vector<bool>(101, false));
    EXPECT_EQ(silent.frameCount, 101);
    EXPECT_TRUE(std::all_of(silent.probabilities.begin(), silent.probabilities.end(), [](float p) { return p == 0.0f; }));
    EXPECT_EQ(engine.lastProfile().chunkCount, 0);
    EXPECT_EQ(engine.lastProfile().skippedChunks, 2);
    EXPECT_EQ(engine.state().fifoLength, 0);

    // A mask ending inside the first core: the chunk from frame 72 on is silent.
    std::vector<bool> shortMask(50, false);
    // One true entry inside the first core is enough to run that whole chunk.
    shortMask[40] = true;
    const auto masked = engine.process(audio, shortMask);
    EXPECT_EQ(engine.lastProfile().chunkCount, 1);
    EXPECT_EQ(engine.lastProfile().skippedChunks, 1);
    const auto whole = engine.process(audio);
    // Exact equality over the 72 frames of the first core shows that the mask only decides whether
    // a chunk runs and does not alter its values. The unmasked run comes second, so state left
    // over from the masked one could also show up here.
    EXPECT_EQ(std::vector<float>(masked.probabilities.begin(), masked.probabilities.begin() + 72 * 8),
              std::vector<float>(whole.probabilities.begin(), whole.probabilities.begin() + 72 * 8));
}

TEST(Nemotron3Diarizer, AStreamGivesTheOfflineFrames) {
    auto engine = diarizer(Nemotron3Config::low());
    const auto audio = voices({{0, 0.5}, {1, 0.5}});
    const auto offline = engine.process(audio);
    engine.reset();
    // The audio length must be a multiple of 1,600, since subspan may not reach past the end. No
    // piece yields a chunk: without the final flush one second gives 99 mel frames, and the first
    // chunk needs 72 + 32 = 104.
    for (std::size_t at = 0; at < audio.size(); at += 1600) {
        engine.addAudio(std::span<const float>(audio).subspan(at, 1600));
        EXPECT_TRUE(engine.process().empty());
    }
    std::vector<float> streamed;
    for (const auto& chunk : engine.finish()) streamed.insert(streamed.end(), chunk.probabilities.begin(), chunk.probabilities.end());
    EXPECT_EQ(engine.streamedFrameCount(), 101);
    ASSERT_EQ(streamed.size(), offline.probabilities.size());
    for (std::size_t i = 0; i < streamed.size(); ++i) ASSERT_NEAR(streamed[i], offline.probabilities[i], 1e-4f) << i;
    EXPECT_TRUE(engine.finish().empty());

    // The stream is finished at this point, so both additions are ignored and only the first one
    // logs. After reset() the same engine accepts audio again and gives the two chunks.
    testing::LogCapture log("Nemotron3Diarizer");
    engine.addAudio(audio);
    engine.addAudio(audio);
    EXPECT_TRUE(engine.finish().empty());
    EXPECT_EQ(log.messages().size(), 1u);
    engine.reset();
    engine.addAudio(audio);
    EXPECT_EQ(engine.finish().size(), 2u);
}

// A monolithic model whose "speaker_preds" has one row too few for the update.
std::shared_ptr<coreml::MLModel> shortOutputModel(const Nemotron3Config& config) {
    using coreml::MLMultiArray;
    using coreml::MLMultiArrayDataType;
    // The inputs are declared at the sizes the config asks for, so that the short output is the
    // only mismatch.
    coreml::MLModelDescription description;
    const std::int64_t frames = config.chunkFrames();
    for (const auto& feature : {coreml::multiArrayFeature("chunk", {1, config.chunkMelFrames(), 128}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("chunk_lengths", {1}, MLMultiArrayDataType::int32),
                                coreml::multiArrayFeature("spkcache", {1, config.spkcacheLen, 512}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("spkcache_lengths", {1}, MLMultiArrayDataType::int32),
                                coreml::multiArrayFeature("fifo", {1, config.fifoLen, 512}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("fifo_lengths", {1}, MLMultiArrayDataType::int32)})
        description.inputDescriptionsByName[feature.name] = feature;
    for (const auto& feature : {coreml::multiArrayFeature("speaker_preds", {1, 8, 8}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("speaker_preds_10ms", {1, 64, 8}, MLMultiArrayDataType::float32),
                                coreml::multiArrayFeature("chunk_pre_encode_embs", {1, frames, 512}, MLMultiArrayDataType::float32)})
        description.outputDescriptionsByName[feature.name] = feature;
    // The backend ignores its inputs and returns newly made arrays of the declared shapes on each
    // call.
    auto backend = coreml::makeFunctionBackend(description, [frames](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, coreml::MLFeatureValue>{
            {"speaker_preds", coreml::MLFeatureValue(MLMultiArray::make({1, 8, 8}, MLMultiArrayDataType::float32))},
            {"speaker_preds_10ms", coreml::MLFeatureValue(MLMultiArray::make({1, 64, 8}, MLMultiArrayDataType::float32))},
            {"chunk_pre_encode_embs", coreml::MLFeatureValue(MLMultiArray::make({1, frames, 512}, MLMultiArrayDataType::float32))}};
    });
    return coreml::MLModel::make(backend);
}

TEST(Nemotron3Diarizer, OutputsTooShortForTheUpdateFailTheChunk) {
    const auto config = Nemotron3Config::low();
    Nemotron3Diarizer engine(config, Nemotron3Models(config, shortOutputModel(config), std::vector<float>(512, 0.0f),
                                                     std::nullopt, 0));
    const std::vector<float> features(std::size_t(config.chunkMelFrames()) * 128, 0.0f);
    try {
        // Of the 104 mel frames 32 are right context, which leaves a core of 72. The update needs
        // nine rows of eight speakers for it, 9 x 8 = 72 values, while the model returns 8 x 8 =
        // 64.
        engine.processChunk(features, 104, 0, 32);
        FAIL() << "a short output was read";
    } catch (const Nemotron3Error& error) {
        EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::inferenceFailed);
        EXPECT_STREQ(error.what(), "Nemotron 3 diarization inference failed: speaker_preds has 64 values, the chunk needs 72");
    }
    // The FIFO is still empty, so the length was checked before the chunk touched the streaming
    // state.
    EXPECT_EQ(engine.state().fifoLength, 0);
}

TEST(Nemotron3Diarizer, SegmentsAreRunsStrictlyAboveTheThreshold) {
    struct Run {
        // Both first and last belong to the run, so the expected end time is (last + 1) x 0.01 s:
        // frames 10 to 14 give 0.10 to 0.15.
        int speaker, first, last;
        float value;
    };
    struct Case {
        const char* what;
        int frames;
        std::vector<Run> runs;
        std::vector<Nemotron3Segment> expected;
    };
    // In the last case the runs are listed as slots 3, 1, 0. Slot 0 comes first because it starts
    // earliest, then slot 1 before slot 3, which share the start 0.05.
    const Case cases[] = {
        {"five frames", 40, {{0, 10, 14, 0.9f}}, {{0, 0.10f, 0.15f}}},
        {"four frames are too short", 40, {{0, 20, 23, 0.9f}}, {}},
        {"the threshold itself is off", 40, {{0, 10, 14, 0.5f}}, {}},
        {"a run to the end", 40, {{2, 30, 39, 0.7f}}, {{2, 0.30f, 0.40f}}},
        {"equal starts keep slot order", 40, {{3, 5, 12, 1.0f}, {1, 5, 20, 1.0f}, {0, 0, 9, 1.0f}},
         {{0, 0.0f, 0.10f}, {1, 0.05f, 0.21f}, {3, 0.05f, 0.13f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> probabilities(std::size_t(c.frames) * 8, 0.0f);
        for (const auto& run : c.runs)
            for (int t = run.first; t <= run.last; ++t) probabilities[std::size_t(t) * 8 + std::size_t(run.speaker)] = run.value;
        // Five frames last exactly the minimum of 0.05 s and must be kept despite float rounding;
        // four last 0.04 s and are dropped.
        const auto segments = Nemotron3Diarizer::segments(probabilities, c.frames, 8, 0.5f, 0.01f, 0.05f);
        ASSERT_EQ(segments.size(), c.expected.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].speakerIndex, c.expected[i].speakerIndex);
            EXPECT_FLOAT_EQ(segments[i].startSeconds, c.expected[i].startSeconds);
            EXPECT_FLOAT_EQ(segments[i].endSeconds, c.expected[i].endSeconds);
        }
    }
    // A frame count past the probabilities is cut to them.
    EXPECT_EQ(Nemotron3Diarizer::segments(std::vector<float>(16, 1.0f), 100, 8, 0.5f, 0.01f, 0.0f).size(), 8u);
}

}  // namespace
}  // namespace velomir
