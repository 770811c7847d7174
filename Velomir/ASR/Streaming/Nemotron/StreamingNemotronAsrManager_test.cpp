// The English Nemotron recognizer on the generated sets (tools/mlbundle's NemotronBundles), as
// compiled bundles read by the interpreter: the scripted words and their times under every
// chunk size, the chunk loop and finish, the decoding paths, and what a failure leaves behind.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using mlbundle::NemotronBundles;

// Drives a real StreamingNemotronAsrManager with generated model folders and audio whose words and
// encoder frames are fixed in advance, so text, times and counters can be compared exactly. setOf
// picks a layout and lets a test change it, writeNemotronSet puts it on disk, bufferOf and
// pushNemotronAudio bring the samples in, and expectTimes checks the tokens that come out. The
// expected numbers rest on 16 samples per millisecond and 80 ms per encoder frame: a 560 ms chunk
// is 8960 samples and 7 frames, a 2240 ms chunk 35840 samples and 28 frames.
const std::string kWords = "Hello world again.";

fs::path writeNemotronSet(const fs::path& folder, const NemotronBundles& layout) {
    mlbundle::writeNemotronBundles(folder, layout);
    return folder;
}

// `change` runs on the finished layout, so a test overrides single fields and keeps the rest of
// the geometry. The default is an empty std::function, which must be tested before the call
// because calling it would throw.
NemotronBundles setOf(std::int64_t chunkMs, const std::function<void(NemotronBundles&)>& change = {}) {
    auto layout = NemotronBundles::forChunkMs(chunkMs);
    if (change) change(layout);
    return layout;
}

// The buffer is already 16 kHz mono, so the sample counts a test passes in are the counts it later
// finds in bufferedSamples(). The capacity is at least 1 even for no samples; the frame length
// still says 0 then.
std::shared_ptr<avfoundation::AVAudioPCMBuffer> bufferOf(std::span<const float> samples) {
    auto format = *avfoundation::AVAudioFormat::standard(16000, 1);
    auto buffer = avfoundation::AVAudioPCMBuffer::make(format, std::uint32_t(std::max<std::size_t>(1, samples.size())));
    buffer->setFrameLength(std::uint32_t(samples.size()));
    if (!samples.empty()) buffer->storeChannelFromFloat(0, 0, std::uint32_t(samples.size()), samples.data());
    return buffer;
}

// Pushes the samples in 100 ms buffers, as a microphone does, decoding as they arrive.
void pushNemotronAudio(StreamingNemotronAsrManager& manager, const std::vector<float>& samples) {
    // Chunk ends do not fall on buffer ends: 8960 samples are 5.6 buffers, so the sixth push
    // completes a 560 ms chunk and leaves 640 samples for the next one. The last buffer may be
    // shorter than 1600.
    for (std::size_t at = 0; at < samples.size(); at += 1600) {
        const auto count = std::min<std::size_t>(1600, samples.size() - at);
        manager.processBuffer(*bufferOf(std::span(samples).subspan(at, count)));
    }
}

std::vector<double> startTimes(const std::vector<TokenTiming>& timings) {
    std::vector<double> times;
    for (const auto& timing : timings) times.push_back(timing.startTime);
    return times;
}

void expectTimes(const std::vector<TokenTiming>& timings, const std::vector<double>& starts) {
    // ASSERT_EQ leaves this helper when the sizes differ, so the loop below never indexes past the
    // shorter vector.
    ASSERT_EQ(timings.size(), starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_NEAR(timings[i].startTime, starts[i], 1e-9) << i;
        EXPECT_NEAR(timings[i].endTime, starts[i] + 0.08, 1e-9) << i;
        EXPECT_EQ(timings[i].confidence, 1.0f);
    }
}

class StreamingNemotronAsrManagerTest : public ::testing::Test {
protected:
    audiofixtures::TemporaryFolder scratch;
};

// The 32000 samples are handled differently by each geometry, yet must give the same result. At
// 560 ms three chunks are decoded while pushing and 5120 samples are left to finish; at 1120 ms it
// is one chunk and 14080 samples; at 2240 ms no chunk is complete and finish decodes everything.
TEST_F(StreamingNemotronAsrManagerTest, EveryChunkSizeHearsTheScriptedWordsOnTheEightyMillisecondGrid) {
    const auto recording = mlbundle::nemotronRecording(32000);
    for (const std::int64_t chunkMs : {2240, 1120, 560}) {
        for (const bool fused : {false, true}) {
            SCOPED_TRACE(std::to_string(chunkMs) + (fused ? " ms, fused" : " ms"));
            // The suffix gives the fused and the separate set of one chunk size their own folders,
            // so no combination loads bundles left by another.
            const auto folder = writeNemotronSet(scratch / (std::to_string(chunkMs) + (fused ? "f" : "")),
                                                 setOf(chunkMs, [&](NemotronBundles& layout) { layout.fused = fused; }));
            testing::LogCapture log("NemotronStreaming");
            StreamingNemotronAsrManager manager;
            std::vector<std::string> partials;
            manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });
            manager.loadModels(folder);
            pushNemotronAudio(manager, recording);
            const auto [text, timings] = manager.finishWithTokenTimings();

            EXPECT_EQ(text, kWords);
            // These are stream frames 2, 3, 5, 8 and 9. With 560 ms chunks the last two are frames
            // 1 and 2 of the second chunk, so the times hold only if the 7 frames before them are
            // added.
            expectTimes(timings, {0.16, 0.24, 0.40, 0.64, 0.72});
            EXPECT_EQ(timings[2].token, "\u2581world");
            EXPECT_EQ(timings[2].tokenId, 905);
            ASSERT_FALSE(partials.empty());
            // A partial carries the whole transcript so far, not just the new tokens, so the last
            // one equals the final text. At 2240 ms it can come only from the decoding inside
            // finish.
            EXPECT_EQ(partials.back(), kWords);
            EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (" + std::to_string(chunkMs) + "ms)");
            const auto messages = log.messages();
            const auto logged = [&](const std::string& line) {
                return std::find(messages.begin(), messages.end(), line) != messages.end();
            };
            EXPECT_TRUE(logged("Loading Nemotron CoreML models from " + folder.string() + "..."));
            // A mel frame covers 10 ms, which makes 56 frames for a 560 ms chunk and 224 for 2240
            // ms.
            EXPECT_TRUE(logged("Loaded config: " + std::to_string(chunkMs) + "ms chunks, " +
                               std::to_string(chunkMs / 10) + " mel frames"));
            // Compared with `fused` rather than expected true: the line must also be absent when
            // the set has no decoder_joint.
            EXPECT_EQ(logged("Loaded fused decoder_joint (B1) \u2014 merged inner-loop path enabled"), fused);
            EXPECT_TRUE(logged("Nemotron models loaded successfully (" + std::to_string(chunkMs) + "ms chunks)."));
        }
    }
}

TEST_F(StreamingNemotronAsrManagerTest, TheBuiltInGeometryDecodesWholeChunksAndFinishPadsTheRest) {
    // A folder without metadata.json keeps 2240 ms chunks, even for a recognizer made for 560 ms.
    const auto folder = writeNemotronSet(scratch / "built-in", NemotronBundles::builtInGeometry());
    StreamingNemotronAsrManager manager(std::nullopt, NemotronChunkSize::ms560);
    manager.loadModels(folder);
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (2240ms)");
    EXPECT_EQ(manager.config(), NemotronStreamingConfig());

    // One sample short of the 35840 that make a chunk, so nothing may be decoded yet; the single
    // sample pushed next completes it and empties the buffer.
    const std::vector<float> almost(35839, 0.0f);
    manager.processBuffer(*bufferOf(almost));
    EXPECT_EQ(manager.processedChunks(), 0);
    EXPECT_EQ(manager.bufferedSamples(), 35839u);
    const std::vector<float> one(1, 0.0f);
    manager.processBuffer(*bufferOf(one));
    EXPECT_EQ(manager.processedChunks(), 1);
    EXPECT_EQ(manager.bufferedSamples(), 0u);
    EXPECT_EQ(manager.absoluteFrameBase(), 28);

    // 100 samples pending: one chunk of them and 35,740 zeros.
    manager.appendAudio(*bufferOf(std::vector<float>(100, 0.0f)));
    EXPECT_EQ(manager.finish(), "");
    EXPECT_EQ(manager.processedChunks(), 2);
    EXPECT_EQ(manager.absoluteFrameBase(), 56);
    EXPECT_EQ(manager.bufferedSamples(), 0u);
}

// Covers audio that was only appended, where finish has to run the chunk loop itself, and the
// state that survives a finish.
TEST_F(StreamingNemotronAsrManagerTest, FinishDecodesEveryWholeChunkBeforePaddingAndASecondFinishIsEmpty) {
    const auto folder = writeNemotronSet(scratch / "560", setOf(560));
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    // Appended without processing: two whole chunks and a part, none of it dropped.
    manager.appendAudio(*bufferOf(mlbundle::nemotronRecording(2 * 8960 + 3000)));
    const auto [text, timings] = manager.finishWithTokenTimings();
    EXPECT_EQ(text, kWords);
    EXPECT_EQ(startTimes(timings).size(), 5u);
    // 20920 samples are two chunks of 8960 and a rest of 3000, which is padded to a third chunk.
    // The frame base counts the padded chunk in full: 3 × 7 = 21.
    EXPECT_EQ(manager.processedChunks(), 3);
    EXPECT_EQ(manager.absoluteFrameBase(), 21);

    // With nothing buffered, finish must not decode a chunk of pure padding. The time checked
    // further down depends on it: one more chunk would move the frame base from 21 to 28.
    const auto [second, none] = manager.finishWithTokenTimings();
    EXPECT_EQ(second, "");
    EXPECT_TRUE(none.empty());
    // The stream goes on: a word after the finish is timed from the stream's start.
    manager.appendAudio(*bufferOf(mlbundle::eouScriptedAudio({{4, 2}}, 8960)));
    const auto [later, laterTimings] = manager.finishWithTokenTimings();
    EXPECT_EQ(later, "world");
    // The word sits in frame 4 of a chunk that starts at frame 21, hence frame 25 and 2.0 s. The
    // text holds this word alone because the earlier finish already handed out its tokens.
    expectTimes(laterTimings, {25 * 0.08});
}

TEST_F(StreamingNemotronAsrManagerTest, WithoutModelsOnlyAppendingWorks) {
    StreamingNemotronAsrManager manager;
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (2240ms)");
    const auto samples = std::vector<float>(4000, 0.0f);
    // processBuffer checks for models before it stores anything, so the refused samples are not
    // buffered. appendAudio makes no such check and keeps them.
    EXPECT_THROW(manager.processBuffer(*bufferOf(samples)), ASRError);
    EXPECT_EQ(manager.bufferedSamples(), 0u);
    manager.appendAudio(*bufferOf(samples));
    EXPECT_EQ(manager.bufferedSamples(), 4000u);
    for (const auto& call : std::vector<std::function<void()>>{[&] { manager.processBufferedAudio(); },
                                                               [&] { manager.finish(); }}) {
        try {
            call();
            ADD_FAILURE() << "decoded without models";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
        }
    }
    // The refused calls must not consume the audio: what was appended before a load is still there
    // to be decoded after it.
    EXPECT_EQ(manager.bufferedSamples(), 4000u);
    EXPECT_EQ(manager.currentTranscript(), "");
}

// Exercises the cap on tokens per frame. With the blank's logit this low the search never meets a
// blank, and without the cap it would stay on frame 0 forever.
TEST_F(StreamingNemotronAsrManagerTest, ANeverBlankJointEmitsTenTokensOnEveryFrame) {
    const auto folder = writeNemotronSet(scratch / "never-blank",
                                         setOf(560, [](NemotronBundles& layout) { layout.blankLogit = -1e6; }));
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    manager.processBuffer(*bufferOf(std::vector<float>(8960, 0.0f)));
    const auto timings = manager.tokenTimings();
    // 7 frames × 10 tokens. The integer division i / 10 gives each token's frame: tokens 0 to 9
    // start at 0 s, token 69 belongs to frame 6 and starts at 0.48 s.
    ASSERT_EQ(timings.size(), 70u);
    for (std::size_t i = 0; i < timings.size(); ++i) EXPECT_NEAR(timings[i].startTime, double(i / 10) * 0.08, 1e-9) << i;
}

TEST_F(StreamingNemotronAsrManagerTest, TokenTimesCountTheFramesOfEarlierChunks) {
    // 2240 ms chunks of 28 frames: a word in the second chunk's frame 3 is stream frame 31.
    const auto folder = writeNemotronSet(scratch / "2240", setOf(2240));
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    // Two full chunks, so pushing alone decodes everything and no finish is needed. The first
    // chunk holds no word but still moves the base to 28; 28 + 3 = 31, and 31 × 0.08 = 2.48 s.
    pushNemotronAudio(manager, mlbundle::eouScriptedAudio({{31, 3}}, 2 * 35840));
    EXPECT_EQ(manager.absoluteFrameBase(), 56);
    const auto timings = manager.tokenTimings();
    expectTimes(timings, {2.48});
    EXPECT_EQ(timings[0].token, "\u2581again");
}

TEST_F(StreamingNemotronAsrManagerTest, TheNextChunkHearsTheLastFramesOfTheOneBeforeAndNoneAfterAReset) {
    // This encoder hears the carried frames and not its chunk's last ones: a word at the end of a
    // chunk (cell 6 of 7) reaches it only through the carry, on the next chunk's first frame. The
    // blank's floor sits above the zeros in front of a stream's first chunk.
    const auto folder = writeNemotronSet(scratch / "carry", setOf(560, [](NemotronBundles& layout) {
                                             layout.hearsCarriedFrames = true;
                                             layout.blankLogit = 0.5;
                                         }));
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    const auto lastCellWord = mlbundle::eouScriptedAudio({{6, 2}}, 8960);
    manager.processBuffer(*bufferOf(lastCellWord));
    // The word is in the audio of this chunk, but this encoder has not been given it yet; only the
    // mel carry kept for the next chunk holds it.
    EXPECT_TRUE(manager.tokenTimings().empty());
    manager.processBuffer(*bufferOf(std::vector<float>(8960, 0.0f)));
    // The token gets the time of the frame that emitted it, frame 0 of the second chunk (0.56 s),
    // and not that of cell 6 where the word was spoken.
    expectTimes(manager.tokenTimings(), {7 * 0.08});

    // After a reset the first chunk has zeros in front: the word before it is not heard.
    manager.processBuffer(*bufferOf(lastCellWord));
    // The chunk before has just left the word in the carry again. If reset kept the carry, the
    // silent chunk that follows would emit it as it did above.
    manager.reset();
    manager.processBuffer(*bufferOf(std::vector<float>(8960, 0.0f)));
    EXPECT_TRUE(manager.tokenTimings().empty());
}

// The frame base has to advance by 7 even without a token, or later words would be timed too
// early. The callback is queued only for a chunk that emitted something.
TEST_F(StreamingNemotronAsrManagerTest, AnAllBlankChunkStillCountsAndCallsNoOne) {
    const auto folder = writeNemotronSet(scratch / "560", setOf(560));
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    int calls = 0;
    manager.setPartialCallback([&](const std::string&) { ++calls; });
    manager.processBuffer(*bufferOf(std::vector<float>(8960, 0.0f)));
    EXPECT_EQ(manager.processedChunks(), 1);
    EXPECT_EQ(manager.absoluteFrameBase(), 7);
    EXPECT_TRUE(manager.tokenTimings().empty());
    EXPECT_EQ(calls, 0);
}

TEST_F(StreamingNemotronAsrManagerTest, TheFusedModelNeverAsksForTheDecodersOutput) {
    // The decoder of this set gives no "decoder_out": only the fused path can decode with it.
    const auto withoutOutput = [](bool fused) {
        return setOf(560, [&](NemotronBundles& layout) {
            layout.decoderOutput = false;
            layout.fused = fused;
        });
    };
    const auto recording = mlbundle::nemotronRecording(8960 * 2);
    StreamingNemotronAsrManager fused;
    fused.loadModels(writeNemotronSet(scratch / "fused", withoutOutput(true)));
    pushNemotronAudio(fused, recording);
    EXPECT_EQ(fused.currentTranscript(), "Hello world again.");

    StreamingNemotronAsrManager separate;
    // This set loads without an error although it cannot decode: the probe at load time runs the
    // encoder alone. The missing output shows at the first decoding step.
    separate.loadModels(writeNemotronSet(scratch / "separate", withoutOutput(false)));
    try {
        // Both chunks arrive in one buffer. The first one throws, which ends the chunk loop before
        // the second is tried, so all 17920 samples remain.
        separate.processBuffer(*bufferOf(recording));
        ADD_FAILURE() << "decoded without decoder_out";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Decoder failed");
    }
    // The failed chunk stays buffered, with the audio behind it, and nothing of it was kept.
    EXPECT_EQ(separate.bufferedSamples(), 17920u);
    EXPECT_EQ(separate.processedChunks(), 0);
    EXPECT_EQ(separate.absoluteFrameBase(), 0);
    EXPECT_TRUE(separate.tokenTimings().empty());
}

// The refused set has another geometry (560 ms) than the loaded one (1120 ms), so a configuration
// changed too early would show in displayName and in the chunk length used afterwards.
TEST_F(StreamingNemotronAsrManagerTest, AnEncoderAnsweringZerosIsRefusedAndTheLoadedSetStays) {
    const auto good = writeNemotronSet(scratch / "good", setOf(1120));
    const auto zero = writeNemotronSet(scratch / "zero", setOf(560, [](NemotronBundles& layout) { layout.zeroEncoder = true; }));
    StreamingNemotronAsrManager manager;
    manager.loadModels(good);
    try {
        manager.loadModels(zero);
        ADD_FAILURE() << "loaded an encoder answering zeros";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::encoderInstantiationFailed);
        EXPECT_STREQ(error.what(),
                     "Encoder program failed to instantiate: Nemotron int8 encoder returned all-zero output on a "
                     "load-time probe \u2014 the encoder program did not instantiate on this computer. This is a "
                     "known cold-start failure; re-download or update the encoder model.");
    }
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (1120ms)");
    // 17920 samples are exactly one 1120 ms chunk of 14 frames, enough for the last word piece at
    // frame 9. It is decoded by the models of the first load.
    pushNemotronAudio(manager, mlbundle::nemotronRecording(17920));
    EXPECT_EQ(manager.finish(), kWords);
}

TEST_F(StreamingNemotronAsrManagerTest, AGeometryOutOfBoundsIsRefusedBeforeAnythingIsLoaded) {
    const auto folder = writeNemotronSet(scratch / "560", setOf(560));
    // Replaces the metadata the generator wrote. The stream is a temporary, so the file is flushed
    // and closed at the end of this statement, before loadModels reads it.
    std::ofstream(folder / "metadata.json") << R"({"chunk_ms": 560, "cache_channel_shape": [1, 24, 70, 1000000000000]})";
    StreamingNemotronAsrManager manager;
    try {
        manager.loadModels(folder);
        ADD_FAILURE() << "loaded a cache of 10^12 elements a layer";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_NE(std::string(error.what()).find("cache_channel_shape"), std::string::npos) << error.what();
    }
    // Still the built-in geometry: the load threw before install could store the folder's
    // configuration.
    EXPECT_EQ(manager.config(), NemotronStreamingConfig());
}

TEST_F(StreamingNemotronAsrManagerTest, CleanupReleasesTheModelsAndResetStartsTheStreamAgain) {
    const auto folder = writeNemotronSet(scratch / "560", setOf(560));
    testing::LogCapture log("NemotronStreaming");
    StreamingNemotronAsrManager manager;
    manager.loadModels(folder);
    pushNemotronAudio(manager, mlbundle::nemotronRecording(8960 * 2));
    EXPECT_EQ(manager.currentTranscript(), "Hello world again.");

    manager.reset();
    EXPECT_EQ(manager.currentTranscript(), "");
    EXPECT_EQ(manager.processedChunks(), 0);
    EXPECT_EQ(manager.absoluteFrameBase(), 0);
    pushNemotronAudio(manager, mlbundle::nemotronRecording(8960));
    // The times start from zero again, since reset cleared the frame base. One chunk covers frames
    // 0 to 6, so just the tokens at frames 2, 3 and 5 appear; those at 8 and 9 would need the
    // second chunk.
    expectTimes(manager.tokenTimings(), {0.16, 0.24, 0.40});

    manager.cleanup();
    EXPECT_EQ(manager.currentTranscript(), "");
    EXPECT_EQ(log.messages().back(), "StreamingNemotronAsrManager resources cleaned up");
    // cleanup dropped the models, so finish fails as it does on a recognizer that never loaded
    // any.
    try {
        manager.finish();
        ADD_FAILURE() << "finished without models";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
    // The geometry stays until the next load.
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (560ms)");
}

}  // namespace
}  // namespace velomir
