/*
 * These tests run the diarizer end to end on small model bundles written to a temporary folder and
 * on synthetic recordings in which two voices take turns. The expected numbers follow from the
 * default preset: the first window needs 16680 samples, each later one 7680 more, and every window
 * confirms 6 frames of 0.08 s. Streaming, whole-recording and enrollment calls are checked through
 * the timeline's segments and speakers, while warnings and refusals are checked through captured
 * log messages. Model loading, metadata parsing and the choice of compute units are tested
 * directly on SortformerModels.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace velomir {
namespace {

using ::testing::HasSubstr;

class SortformerDiarizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name into this buffer, so it must be a writable array and not
        // a pointer to a literal. The path in folder_ copies it before the array goes out of
        // scope.
        char pattern[] = "/tmp/sortformer-test-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The name decides the folder, so a test that needs several layouts at once must give each its
    // own name, or a later bundle is written over an earlier one.
    std::filesystem::path bundle(const mlbundle::SortformerBundle& layout = {}, const std::string& name = "Sortformer") {
        const auto path = folder_ / (name + ".mlmodelc");
        mlbundle::writeSortformerBundle(path, layout);
        return path;
    }
    static std::vector<float> voices(const std::vector<mlbundle::VoiceTurn>& turns) {
        return mlbundle::twoVoiceRecording({}, turns);
    }
    // Flattens the finalized segments to (slot, (start, end)) in seconds, grouped by slot and not
    // sorted by time. Plain pairs let two timelines be compared with a single equality.
    static std::vector<std::pair<std::int64_t, std::pair<float, float>>> segments(const DiarizerTimeline& timeline) {
        std::vector<std::pair<std::int64_t, std::pair<float, float>>> all;
        for (const auto& [index, speaker] : timeline.speakers())
            for (const auto& segment : speaker->finalizedSegments())
                all.push_back({index, {segment.startTime(), segment.endTime()}});
        return all;
    }
    // The default bundle with one change.
    template <typename Change>
    std::filesystem::path changed(const std::string& name, Change change) {
        mlbundle::SortformerBundle layout;
        change(layout);
        return bundle(layout, name);
    }
    std::filesystem::path withMetadata(const std::string& name, std::map<std::string, std::string> metadata) {
        return changed(name, [&](auto& layout) { layout.metadata = std::move(metadata); });
    }
    std::filesystem::path folder_;
};

// Loads the same model with plain output names and with half-precision embeddings and expects
// equal results from both, then checks how the configuration is read from the bundle's metadata.
TEST_F(SortformerDiarizerTest, ModelOutputsUnderEitherNameAndEmbeddedConfiguration) {
    const auto config = SortformerConfig::defaultPreset();
    const auto plain = SortformerModels::load(config, changed("Plain", [](auto& layout) { layout.plainNames = true; }), coreml::MLComputeUnits::cpuOnly);
    const auto half = SortformerModels::load(config, changed("Half", [](auto& layout) { layout.float16Embeddings = true; }));
    // 1.2 s is 19200 samples at 16 kHz, enough for the first window, which needs 16680.
    const auto audio = voices({{0, 1.2}});
    SortformerFeatureStream stream(config);
    stream.appendAudio(audio);
    const auto window = stream.nextChunk();
    ASSERT_TRUE(window);
    // Empty spans with length 0 stand for the cache and FIFO of a session that has just begun.
    const auto a = plain.runMainModel(window->features, window->melFrames, {}, 0, {}, 0);
    const auto b = half.runMainModel(window->features, window->melFrames, {}, 0, {}, 0);
    // The buffer has room for 1 left, 6 chunk and 7 right frames, 14 in all, but a first window
    // has no left context and fills 13. The reported length, not the buffer size, tells how many
    // rows count.
    EXPECT_EQ(a.chunkLength, 13);
    ASSERT_EQ(a.chunkEmbeddings.size(), std::size_t(14 * 512));
    ASSERT_EQ(b.chunkEmbeddings.size(), a.chunkEmbeddings.size());
    for (std::size_t i = 0; i < a.chunkEmbeddings.size(); ++i)
        ASSERT_NEAR(b.chunkEmbeddings[i], a.chunkEmbeddings[i], std::abs(a.chunkEmbeddings[i]) * 1e-3f + 1e-3f) << i;
    // One row for each cache, FIFO and chunk position, 242 in total, with 4 slots each, even
    // though the cache and FIFO are empty here.
    ASSERT_EQ(a.predictions.size(), std::size_t((188 + 40 + 14) * 4));
    EXPECT_GT(a.predictions[0], 0.9f);  // voice A: slot 0
    EXPECT_LT(a.predictions[1], 0.1f);
    EXPECT_EQ(plain.embeddedConfig(), (SortformerModels::EmbeddedConfig{6, 1, 7, 40, 188}));
    // A mel frame count far beyond what the window holds must be refused with an error before it
    // is used as a size.
    EXPECT_THROW(plain.runMainModel(window->features, std::int64_t(1) << 40, {}, 0, {}, 0), SortformerError);

    // The plus sign is deliberate: a signed number is still a valid integer and must read as 6.
    const std::map<std::string, std::string> odd{{"chunk_len", "+6"}, {"chunk_left_context", "1"},
                                                 {"chunk_right_context", "7"}, {"fifo_len", "40"}, {"spkcache_len", "188"}};
    EXPECT_EQ(SortformerModels::load(config, withMetadata("Plus", odd)).embeddedConfig(),
              (SortformerModels::EmbeddedConfig{6, 1, 7, 40, 188}));
    auto broken = odd;
    // A single unreadable value voids the whole embedded configuration, and so does a missing key
    // below. No partly filled configuration is returned, so no mismatch can be reported from half
    // the values.
    broken["chunk_len"] = "12a";
    EXPECT_EQ(SortformerModels::load(config, withMetadata("Broken", broken)).embeddedConfig(), std::nullopt);
    broken.erase("chunk_len");
    EXPECT_EQ(SortformerModels::load(config, withMetadata("Missing", broken)).embeddedConfig(), std::nullopt);
    // Covers the empty text, a sign with no digits, two signs, a trailing space and a number too
    // large for 32 bits.
    for (const char* text : {"", "+", "-", "+-6", "6 ", "99999999999"}) EXPECT_EQ(parseMetadataInteger(text), std::nullopt) << text;
    EXPECT_EQ(parseMetadataInteger("-3"), -3);
}

TEST_F(SortformerDiarizerTest, ComputeUnitsKeepLargeHalfPrecisionModelsOffSmallMachines) {
    using ModelNames::Sortformer::ModelPrecision;
    using ModelNames::Sortformer::Variant;
    const std::uint64_t gib = 1ull << 30;
    testing::LogCapture log("SortformerModels");
    auto units = [](Variant variant, ModelPrecision precision, std::uint64_t memory) {
        auto config = SortformerConfig::preset(variant);
        config.precision = precision;
        return SortformerModels::defaultComputeUnits(config, memory);
    };
    // 799 / 100 puts the machine just under 8 GiB. The multiplication comes first because 799 /
    // 100 alone would be 7 in integer arithmetic.
    EXPECT_EQ(units(Variant::highContextV2_1, ModelPrecision::fp16, gib * 799 / 100), coreml::MLComputeUnits::cpuOnly);
    EXPECT_EQ(units(Variant::highContextV2, ModelPrecision::fp16, 4 * gib), coreml::MLComputeUnits::cpuOnly);
    // Exactly 8 GiB is already enough, so the limit is exclusive. The next cases show that a small
    // machine alone is not a reason either: the model must also be a high-context one in fp16.
    EXPECT_EQ(units(Variant::highContextV2_1, ModelPrecision::fp16, 8 * gib), coreml::MLComputeUnits::all);
    EXPECT_EQ(units(Variant::highContextV2_1, ModelPrecision::palettized, 4 * gib), coreml::MLComputeUnits::all);
    EXPECT_EQ(units(Variant::fastV2, ModelPrecision::fp16, 4 * gib), coreml::MLComputeUnits::all);
    EXPECT_EQ(SortformerModels::defaultComputeUnits(SortformerConfig{}, 4 * gib), coreml::MLComputeUnits::all);
    // Only the two cpuOnly choices log a message. The first one shows 7.99 rounded to one decimal,
    // hence 8.0GB.
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_THAT(log.messages()[0], HasSubstr("Loading large fp16 highContextV2_1 head on a 8.0GB device with .cpuOnly"));
    try {
        // A default-constructed configuration, unlike a preset, names no model that could be
        // downloaded, so the call must fail. The try block is there because the message text is
        // checked too.
        SortformerModels::downloadAndLoad(SortformerConfig{}, folder_);
        ADD_FAILURE();
    } catch (const SortformerError& error) {
        EXPECT_STREQ(error.what(), "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
}

// Streams a recording in uneven pieces, then diarizes it in one call and expects exactly the same
// segments.
TEST_F(SortformerDiarizerTest, StreamsTwoVoicesIntoTheirSlotsLikeTheWholeRecording) {
    const auto model = bundle();
    const auto audio = voices({{0, 4}, {1, 4}});
    SortformerDiarizer streaming;
    EXPECT_THROW(streaming.process(), SortformerError);
    EXPECT_DOUBLE_EQ(*streaming.modelFrameHz(), 1.0 / double(0.08f));
    streaming.initialize(model);
    // One sample short of the first window, so there is no update. The single sample pushed next
    // completes it and brings 6 confirmed and 7 look-ahead frames, of which numFramesProcessed
    // counts only the 6.
    EXPECT_FALSE(streaming.process(std::span<const float>(audio).first(16679), std::nullopt));
    const auto first = streaming.process(std::span<const float>(audio).subspan(16679, 1), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 6);
    EXPECT_EQ(first->chunkResult.tentativeFrameCount, 7);
    EXPECT_EQ(streaming.numFramesProcessed(), 6);
    for (std::size_t at = 16680; at < audio.size(); at += 1000)
        streaming.process(std::span<const float>(audio).subspan(at, std::min<std::size_t>(1000, audio.size() - at)), std::nullopt);
    streaming.finalizeSession();
    // The session has already ended, so a second finalize has nothing to return.
    EXPECT_FALSE(streaming.finalizeSession());
    const auto streamed = segments(*streaming.timeline());
    ASSERT_EQ(streamed.size(), 2u) << ::testing::PrintToString(streamed);
    EXPECT_EQ(streamed[0].first, 0);
    // 0.2 s allows a boundary to be off by two and a half frames of 0.08 s.
    EXPECT_NEAR(streamed[0].second.first, 0, 0.2);
    EXPECT_NEAR(streamed[0].second.second, 4, 0.2);
    EXPECT_EQ(streamed[1].first, 1);
    EXPECT_NEAR(streamed[1].second.first, 4, 0.2);
    EXPECT_GT(streamed[1].second.second, 7);
    // The speaker cache must stay within its configured length however many chunks have gone
    // through.
    EXPECT_LE(streaming.state().spkcacheLength, 188);

    {
        testing::LogCapture log("SortformerDiarizerPipeline");
        // Both entry points drop audio after the session has ended, yet the warning appears once
        // for the two calls together.
        streaming.addAudio(audio);
        streaming.process(audio, std::nullopt);
        const auto messages = log.messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(),
                             "Audio added after finalizeSession is ignored; call reset() to start a new session"),
                  1);
    }

    SortformerDiarizer whole;
    whole.initialize(model);
    std::int64_t lastProgress = 0;
    whole.processComplete(audio, std::nullopt, std::nullopt, true, [&](std::int64_t done, std::int64_t total, std::int64_t) {
        EXPECT_LE(done, total);
        lastProgress = done;
    });
    EXPECT_GT(lastProgress, 0);
    // Exact equality, floats included: the two routes cut windows with different classes, and a
    // shifted window or a wrongly rounded context would show up here.
    EXPECT_EQ(segments(*whole.timeline()), streamed);

    SortformerDiarizer second;
    second.initialize(model);
    // 16000 samples never fill the first window, and flushing them does not produce one, so
    // finalizing gives no update and no segments.
    EXPECT_FALSE(second.process(std::span<const float>(audio).first(16000), std::nullopt));
    EXPECT_FALSE(second.finalizeSession());
    EXPECT_TRUE(segments(*second.timeline()).empty());
}

// Each window is cut once the samples it needs have arrived, and its update says where that was:
// pushes of one sample, of 160, of an odd 7 or of a whole window's stride give the same cuts.
TEST_F(SortformerDiarizerTest, WindowsAreCutAtTheSamplesTheyNeedWhateverThePushSizes) {
    const auto model = bundle();
    const auto audio = voices({{0, 2}, {1, 2}});
    const auto config = SortformerConfig::defaultPreset();
    EXPECT_EQ(config.samplesThroughModelFrames(13), 16680);
    EXPECT_EQ(config.samplesThroughModelFrames(19), 24360);
    // Feeds the recording in pieces of the given size and records one entry for each update that
    // comes back.
    const auto cuts = [&](std::size_t piece) {
        SortformerDiarizer diarizer(config);
        diarizer.initialize(model);
        // (samples received when the update came, samples its last window needed, frames)
        std::vector<std::array<std::int64_t, 3>> found;
        for (std::size_t at = 0; at < audio.size(); at += piece) {
            const std::size_t count = std::min(piece, audio.size() - at);
            const auto update = diarizer.process(std::span<const float>(audio).subspan(at, count), std::nullopt);
            if (!update) continue;
            const auto& chunk = update->chunkResult;
            // Confirmed and look-ahead frames together reach the end of the window. The first
            // update gives 0 + 6 + 7 = 13 frames, or 16680 samples, and the second 6 + 6 + 7 = 19,
            // or 24360.
            const auto end = chunk.startFrame + chunk.finalizedFrameCount + chunk.tentativeFrameCount;
            found.push_back({std::int64_t(at + count), config.samplesThroughModelFrames(end), chunk.finalizedFrameCount});
        }
        return found;
    };
    const auto bySample = cuts(1);
    ASSERT_GE(bySample.size(), 3u);
    for (const auto& [received, needed, frames] : bySample) {
        // With pushes of one sample there is no overshoot, so each update must come at exactly the
        // sample its window needed.
        EXPECT_EQ(received, needed);
        EXPECT_EQ(frames, 6);
    }
    // 7680 samples is the stride of one window, so a push completes at most one. Larger pushes
    // could merge two windows into a single update, and the entries would no longer pair up.
    for (const std::size_t piece : {std::size_t(7), std::size_t(160), std::size_t(7680)}) {
        const auto byPiece = cuts(piece);
        ASSERT_EQ(byPiece.size(), bySample.size()) << piece;
        for (std::size_t index = 0; index < byPiece.size(); ++index) {
            EXPECT_EQ(byPiece[index][1], bySample[index][1]) << piece << " window " << index;
            EXPECT_EQ(byPiece[index][2], bySample[index][2]) << piece << " window " << index;
            // The excess is always less than one push. With 160 samples, the first window needs
            // 16680 and is complete after 105 pushes, at 16800, which is 120 too many.
            EXPECT_LT(byPiece[index][0] - byPiece[index][1], std::int64_t(piece)) << piece << " window " << index;
        }
    }
}

// Follows one voice through refusals, a first enrollment, a name conflict and a rename, and then
// through a whole recording.
TEST_F(SortformerDiarizerTest, EnrollmentNamesTheSlotOfTheClipsVoice) {
    SortformerDiarizer diarizer;
    testing::LogCapture log("SortformerDiarizerPipeline");
    EXPECT_EQ(diarizer.enrollSpeaker({}, std::nullopt, "Ann", false), nullptr);  // no models needed
    EXPECT_THAT(log.messages().back(), HasSubstr("Failed to enroll speaker named 'Ann' because no speech detected"));
    // A clip with sound in it does need the model, unlike the empty clip above, which is refused
    // with a null result before the model is asked for.
    EXPECT_THROW(diarizer.enrollSpeaker(voices({{0, 2}}), std::nullopt, "Ann", false), SortformerError);
    diarizer.initialize(bundle());

    // 1 s is 16000 samples, below the 1.04 s, or 13 frames of 0.08 s, that the message asks for.
    EXPECT_EQ(diarizer.enrollSpeaker(voices({{0, 1}}), std::nullopt, "Ann", false), nullptr);
    EXPECT_THAT(log.messages().back(), HasSubstr("Please provide at least 1.04 seconds of speech."));
    const auto ann = diarizer.enrollSpeaker(voices({{0, 2}}), std::nullopt, "Ann", false);
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->index(), 0);
    // Enrollment runs the clip through the model, but its frames must not count towards the
    // session that follows.
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    // The same voice under another name lands in the slot that already belongs to Ann. Without
    // permission to overwrite, the call returns null and her name stays.
    EXPECT_EQ(diarizer.enrollSpeaker(voices({{0, 2.5}}), std::nullopt, "Bob", false), nullptr);
    EXPECT_THAT(log.messages().back(),
                HasSubstr("Failed to enroll speaker named 'Bob': diarizer matched existing speaker 'Ann' at index 0 and "
                          "overwritingAssignedSpeakerName=false"));
    EXPECT_EQ(diarizer.timeline()->speakers().at(0)->name(), "Ann");
    const auto bob = diarizer.enrollSpeaker(voices({{0, 2.5}}), std::nullopt, "Bob", true);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->name(), "Bob");
    EXPECT_EQ(diarizer.timeline()->speakers().size(), 1u);  // the clips' other slots are not kept

    // A whole recording right after enrollment keeps the name.
    diarizer.processComplete(voices({{0, 3}, {1, 3}}), std::nullopt, std::nullopt, true, {});
    EXPECT_EQ(diarizer.timeline()->speakers().at(0)->name(), "Bob");
    // The name alone could survive in an empty slot; having segments shows that the recording's
    // first voice was matched to the enrolled one.
    EXPECT_TRUE(diarizer.timeline()->speakers().at(0)->hasSegments());
}

// Only the metadata differs here: it claims 25 frames per chunk while the model's shapes stay
// those of the default bundle, so the model still runs with the diarizer's own configuration.
TEST_F(SortformerDiarizerTest, AMismatchedModelIsReportedOnceAndStillDiarizes) {
    std::map<std::string, std::string> other{{"chunk_len", "25"}, {"chunk_left_context", "1"},
                                             {"chunk_right_context", "7"}, {"fifo_len", "40"}, {"spkcache_len", "188"}};
    const auto model = withMetadata("Other", other);
    testing::LogCapture log("SortformerDiarizerPipeline");
    SortformerDiarizer diarizer;
    diarizer.initialize(model);
    // Copied right after initialize, so the count covers loading alone and not the diarization
    // further down.
    const auto messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.starts_with("Sortformer config mismatch — "); }),
              1);
    EXPECT_THAT(messages, ::testing::Contains(HasSubstr("diarizer(chunkLen=6, leftCtx=1, rightCtx=7, fifoLen=40, "
                                                        "spkcacheLen=188) vs model(chunkLen=25, leftCtx=1")));
    diarizer.processComplete(voices({{0, 3}}), std::nullopt, std::nullopt, true, {});
    EXPECT_FALSE(segments(*diarizer.timeline()).empty());
}

}  // namespace
}  // namespace velomir
