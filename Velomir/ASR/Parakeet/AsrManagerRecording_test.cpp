// The chunks of a dictation decoded while it is recorded (RecordingChunks), with the recognizer
// over the scripted set.
#include "Velomir/ASR/Chunked/RecordingChunks.hpp"
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedSetTest.hpp"

#include "Platform/CoreML/MLModelBackend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace velomir {
namespace {

using testing::Slot;
using RecordingChunksTest = testing::ScriptedSetTest<0>;

// The encoder's predictions, counted with the frames each was given; with a gate closed, those
// from number `heldFrom` on wait until it opens.
struct EncoderCalls {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    std::vector<std::int64_t> frames;
    std::size_t reported = 0;  // of `frames`, those framesSinceLast gave already
    int heldFrom = -1;
    bool waiting = false;

    int made() {
        std::lock_guard lock(mutex);
        return count;
    }
    // The frames of the predictions made since the last call, in ascending order.
    std::vector<std::int64_t> framesSinceLast() {
        std::lock_guard lock(mutex);
        std::vector<std::int64_t> given(frames.begin() + std::ptrdiff_t(reported), frames.end());
        reported = frames.size();
        std::sort(given.begin(), given.end());
        return given;
    }
    void open() {
        std::lock_guard lock(mutex);
        heldFrom = -1;
        changed.notify_all();
    }
    // Whether a prediction reached the gate within a bound; when none did the gate opens, so a
    // stale frame count fails the test instead of leaving it waiting.
    [[nodiscard]] bool awaitHeld() {
        std::unique_lock lock(mutex);
        if (changed.wait_for(lock, std::chrono::seconds(20), [&] { return waiting; })) return true;
        heldFrom = -1;
        changed.notify_all();
        return false;
    }
};

AsrModels countingEncoder(AsrModels models, std::shared_ptr<EncoderCalls> calls) {
    auto encoder = models.encoder;
    models.encoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        encoder->modelDescription(), [encoder, calls](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            {
                std::unique_lock lock(calls->mutex);
                const int number = calls->count++;
                calls->frames.push_back(input.featureValue("mel")->multiArrayValue()->shape().back());
                if (calls->heldFrom >= 0 && number >= calls->heldFrom) {
                    calls->waiting = true;
                    calls->changed.notify_all();
                    calls->changed.wait(lock, [&] { return calls->heldFrom < 0; });
                    calls->waiting = false;
                }
            }
            const auto output = encoder->prediction(input);
            std::map<std::string, coreml::MLFeatureValue> values;
            for (const auto& name : output->featureNames()) values.emplace(name, *output->featureValue(name));
            return values;
        }));
    return models;
}

// 42 s of script, a word every 24 frames (1.9 s): four chunks, cut in the quiet between words,
// ending 239,360, 382,720, 590,080 and 651,520 samples in (the last one reaching the end of the
// sound); the first three are complete a frame after their end once a word follows them.
std::vector<float> dictation() {
    std::vector<testing::ScriptedToken> tokens;
    for (int frame = 4; frame < 520; frame += 24) tokens.push_back({frame, Slot(frame / 24 % 5)});
    return testing::scriptedSamples(672000, tokens);
}

// The recording's own plan decoded whole after the stop, nothing taken from while it was recorded.
ASRResult recordingRoad(AsrManager& manager, const std::vector<float>& samples) {
    const ChunkProcessor::DecodedChunks none;
    TdtDecoderState state(manager.decoderLayerCount());
    return manager.transcribeSamples(samples, state, std::nullopt, &none);
}

// Hands the recording over as a recorder fills it, every half second, as far as `upTo`, each time
// waiting for what that lets the chunks decode (as if they took less time than the audio), so what
// is decoded while recording does not depend on how the threads run.
void record(RecordingChunks& chunks, const std::vector<float>& samples, std::size_t upTo) {
    for (std::size_t heard = 8000; heard <= upTo; heard += 8000) {
        if (chunks.wants(heard)) chunks.heard({samples.begin(), samples.begin() + std::ptrdiff_t(heard)});
        while (chunks.working()) std::this_thread::yield();
    }
}

// The chunks complete before the stop are decoded while recording; the call after the stop takes
// them and decodes only the rest, with the transcript and timings of decoding everything after
// the stop. Audio put in front of the recording at its end (a wake phrase's) moves every chunk:
// none is taken, and the transcript is still the same.
TEST_F(RecordingChunksTest, ChunksDecodedWhileRecordingGiveTheTranscriptOfDecodingAfterTheStop) {
    const auto recording = dictation();
    struct Case {
        const char* label;
        std::size_t heardBeforeTheStop;
        std::size_t leadingAudio;  // samples put in front at the end
        std::size_t taken;         // chunks the call takes
    };
    const Case cases[] = {
        {"stopped after the three complete chunks", recording.size(), 0, 3},
        {"stopped after two", 420000, 0, 2},
        // 400,000 samples in, the last word heard ends inside the second chunk: with no sound
        // after it yet, that chunk would be the recording's last, so it waits.
        {"stopped in a pause inside the second", 400000, 0, 1},
        {"ten frames put in front at the end", recording.size(), 12800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<float> final(c.leadingAudio, 0.0f);
        final.insert(final.end(), recording.begin(), recording.end());
        const auto calls = std::make_shared<EncoderCalls>();
        AsrManager manager(ASRConfig::defaultConfig(), countingEncoder(modelsOf(), calls));
        TdtDecoderState plainState(manager.decoderLayerCount());
        const auto plain = manager.transcribeSamples(final, plainState);
        const int fileCalls = calls->made();
        recordingRoad(manager, final);
        const int plainCalls = calls->made() - fileCalls;

        RecordingChunks chunks(manager);
        chunks.begin();
        record(chunks, recording, c.heardBeforeTheStop);
        chunks.end(false);
        const auto decoded = chunks.decoded();
        const int whileRecording = calls->made() - fileCalls - plainCalls;
        TdtDecoderState state(manager.decoderLayerCount());
        const auto result = manager.transcribeSamples(final, state, std::nullopt, decoded.get());
        EXPECT_EQ(result.text, plain.text);
        EXPECT_EQ(result.tokenTimings, plain.tokenTimings);
        EXPECT_EQ(int(decoded->size()), whileRecording);
        // Nothing is decoded twice: the call decodes what the recording's plan holds, less what it
        // took.
        EXPECT_EQ(calls->made() - fileCalls - plainCalls - whileRecording, plainCalls - int(c.taken));
    }
}

// After the stop only what is new is encoded: the chunk at the end of the sound from its own start
// to the end of the recording, a chunk that was not complete at the stop once, or, once that chunk
// is longer than a piece (87 frames) and its start fixed, its last piece; a recording inside its
// first window is cut so from its start, one no longer than a piece decoded once. The transcript
// and its timings are those of the file road, which decodes a window whole and everything after
// the stop, its last chunk reaching back over the one before to fill a whole window. A word every 6 frames from frame 2, as
// a dictation speaks; the chunks start in the quiet 50 frames before their places on the grid
// (frames 112 and 274, each fixed once the audio reaches 50 frames past its place: 213 and 375) and
// the sound ends a few frames before the recording. The pieces of a chunk start about every 62
// frames (a 25-frame overlap, as the chunks'), at the quiet between words nearest that place;
// those decoded before the chunk is complete go unused.
TEST_F(RecordingChunksTest, AfterTheStopOnlyTheNewTailIsEncodedWithTheFileRoadsTranscript) {
    using Frames = std::vector<std::int64_t>;
    struct Case {
        double seconds;
        Frames fileRoad, whileRecording, afterTheStop;  // frames of each encoder prediction
    };
    const Case cases[] = {
        {6, {75}, {}, {75}},  // no longer than a piece: one window, decoded once
        // One window in pieces from frame 0, 62 and 124 (even quiet between words everywhere:
        // each at its place), those complete before the stop decoded while recording.
        {10, {125}, {87}, {64}},
        {15, {187}, {87, 87}, {63}},
        // Past the first window, that window's pieces decoded before it was complete go unused.
        {16, {187, 187}, {87, 87, 187}, {88}},
        // 212 frames: the second chunk's start may still move, so it is not cut in pieces.
        {17, {187, 187}, {87, 87, 187}, {101}},
        // Its start fixed: the first piece (112-199) is decoded while recording, the second left.
        {18, {187, 187}, {87, 87, 87, 187}, {51}},
        {20, {187, 187}, {87, 87, 87, 187}, {76}},
        // The second chunk reaches the end of the sound but not that of the recording: the file
        // road decodes a third, reaching back a whole window from the end; the recording's is cut
        // in three pieces, the last (235-299) left for the stop.
        {24, {187, 187, 187}, {87, 87, 87, 87, 187}, {64}},
        {27, {187, 187, 187}, {87, 87, 87, 87, 187, 187}, {64}},
        // 375 frames, the third chunk's start just fixed: its first piece is decoded at the end.
        {30, {187, 187, 187}, {87, 87, 87, 87, 87, 187, 187}, {39}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.seconds)) + " s");
        const auto sampleCount = std::size_t(c.seconds * 16000);
        std::vector<testing::ScriptedToken> script;
        for (int frame = 2; frame + 1 < int(sampleCount / 1280); frame += 6)
            script.push_back({frame, Slot(frame / 6 % 5)});
        const auto recording = testing::scriptedSamples(sampleCount, script);
        const auto calls = std::make_shared<EncoderCalls>();
        AsrManager manager(ASRConfig::defaultConfig(), countingEncoder(modelsOf(), calls));
        TdtDecoderState fileState(manager.decoderLayerCount());
        const auto fileRoad = manager.transcribeSamples(recording, fileState);
        EXPECT_EQ(calls->framesSinceLast(), c.fileRoad);

        RecordingChunks chunks(manager);
        chunks.begin();
        record(chunks, recording, recording.size());
        chunks.end(false);
        const auto decoded = chunks.decoded();
        EXPECT_EQ(calls->framesSinceLast(), c.whileRecording);
        TdtDecoderState state(manager.decoderLayerCount());
        const auto result = manager.transcribeSamples(recording, state, std::nullopt, decoded.get());
        EXPECT_EQ(calls->framesSinceLast(), c.afterTheStop);

        EXPECT_EQ(result.text, fileRoad.text);
        EXPECT_EQ(result.tokenTimings, fileRoad.tokenTimings);
        // Every word of the script once, in order.
        std::vector<std::int64_t> heard, said;
        for (const auto& timing : result.tokenTimings.value_or(std::vector<TokenTiming>{})) heard.push_back(timing.tokenId);
        for (const auto& token : script) said.push_back(testing::scriptedVocabulary()[std::size_t(token.slot)].first);
        EXPECT_EQ(heard, said);
    }
}

// A stop that comes while a piece of the last chunk is being decoded: the call waits for that
// piece and takes it, so after the stop only the piece after it is encoded, with the file road's
// transcript. 21.5 s of the script above: the second chunk's pieces start at frames 112, 174 and
// 235 (each at the quiet between two words nearest its place); the second ends at 261, a frame
// after which the audio is handed over once more.
TEST_F(RecordingChunksTest, AStopWhileAPieceIsDecodedTakesThatPiece) {
    const std::size_t heard = 344000;  // 268.75 frames
    std::vector<testing::ScriptedToken> script;
    for (int frame = 2; frame + 1 < int(heard / 1280); frame += 6) script.push_back({frame, Slot(frame / 6 % 5)});
    const auto recording = testing::scriptedSamples(heard, script);
    const auto calls = std::make_shared<EncoderCalls>();
    AsrManager manager(ASRConfig::defaultConfig(), countingEncoder(modelsOf(), calls));
    TdtDecoderState fileState(manager.decoderLayerCount());
    const auto fileRoad = manager.transcribeSamples(recording, fileState);
    calls->framesSinceLast();

    RecordingChunks chunks(manager);
    chunks.begin();
    // The first chunk (and two pieces of it, while it was the last) and the first piece of the second.
    record(chunks, recording, 328000);
    EXPECT_EQ(calls->framesSinceLast(), (std::vector<std::int64_t>{87, 87, 87, 187}));
    // The second piece is wanted once the audio reaches a frame past its end, not before.
    EXPECT_FALSE(chunks.wants(335359));
    EXPECT_TRUE(chunks.wants(335360));
    {
        std::lock_guard lock(calls->mutex);
        calls->heldFrom = calls->count;
    }
    chunks.heard(recording);
    ASSERT_TRUE(calls->awaitHeld()) << "no prediction reached the gate";
    chunks.end(false);  // the stop, with the second piece in flight
    std::thread gate([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        calls->open();
    });
    const auto decoded = chunks.decoded();
    gate.join();
    EXPECT_EQ(decoded->size(), 5u);
    EXPECT_EQ(calls->framesSinceLast(), (std::vector<std::int64_t>{87}));
    TdtDecoderState state(manager.decoderLayerCount());
    const auto result = manager.transcribeSamples(recording, state, std::nullopt, decoded.get());
    EXPECT_EQ(calls->framesSinceLast(), (std::vector<std::int64_t>{34}));
    EXPECT_EQ(result.text, fileRoad.text);
    EXPECT_EQ(result.tokenTimings, fileRoad.tokenTimings);
}

// A set that asks for silence before every recording plans the chunks decoded while recording
// as it plans the recognition after the stop: all of them are taken.
TEST_F(RecordingChunksTest, ASetAskingForSilenceTakesTheChunksDecodedWhileRecording) {
    audiofixtures::TemporaryFolder folder;
    mlbundle::writeRecognizerBundles(folder.path(), testing::scriptedLayout());
    testing::askForLeadingSilence(folder.path(), "0.08");
    const auto recording = dictation();
    const auto calls = std::make_shared<EncoderCalls>();
    AsrManager manager(ASRConfig::defaultConfig(),
                       countingEncoder(testing::loadModelSet(folder.path(), AsrModelVersion::v3), calls));
    ASSERT_EQ(manager.leadingSilenceSamples(), 1280);
    TdtDecoderState plainState(manager.decoderLayerCount());
    const auto plain = manager.transcribeSamples(recording, plainState);
    const int plainCalls = calls->made();
    RecordingChunks chunks(manager);
    chunks.begin();
    record(chunks, recording, recording.size());
    chunks.end(false);
    const auto decoded = chunks.decoded();
    EXPECT_GE(decoded->size(), 2u);
    const int whileRecording = calls->made() - plainCalls;
    TdtDecoderState state(manager.decoderLayerCount());
    const auto result = manager.transcribeSamples(recording, state, std::nullopt, decoded.get());
    EXPECT_EQ(result.text, plain.text);
    EXPECT_EQ(result.tokenTimings, plain.tokenTimings);
    // Only the chunk at the end of the sound is left.
    EXPECT_EQ(calls->made() - plainCalls - whileRecording, 1);
}

// A dictation cancelled while a chunk is being decoded: that chunk stops and is thrown away,
// nothing more is decoded (the recording heard after the cancel is ignored), and the kept
// recording's transcription takes the chunk decoded before, decoding only the rest.
TEST_F(RecordingChunksTest, ACancelledDictationLeavesNothingRunningAndItsDecodedChunksServeItsTranscript) {
    const auto recording = dictation();
    const auto calls = std::make_shared<EncoderCalls>();
    AsrManager manager(ASRConfig::defaultConfig(), countingEncoder(modelsOf(), calls));
    TdtDecoderState plainState(manager.decoderLayerCount());
    const auto plain = manager.transcribeSamples(recording, plainState);
    const int fileCalls = calls->made();
    recordingRoad(manager, recording);
    const int plainCalls = calls->made();  // the file road's and the recording's own plan's
    const int recordingCalls = plainCalls - fileCalls;

    RecordingChunks chunks(manager);
    chunks.begin();
    // The first chunk, and two pieces of it while it was the last; the second's start is not
    // fixed yet.
    record(chunks, recording, 270000);
    ASSERT_EQ(calls->made(), plainCalls + 3);
    {
        std::lock_guard lock(calls->mutex);
        calls->heldFrom = calls->count;
    }
    chunks.heard(recording);
    ASSERT_TRUE(calls->awaitHeld()) << "no prediction reached the gate";
    ASSERT_TRUE(chunks.working());
    chunks.end(true);
    calls->open();
    while (chunks.working()) std::this_thread::yield();
    chunks.heard(recording);
    EXPECT_FALSE(chunks.working());
    EXPECT_FALSE(chunks.wants(recording.size()));
    const auto decoded = chunks.decoded();
    EXPECT_EQ(decoded->size(), 3u);
    EXPECT_EQ(calls->made(), plainCalls + 4);

    TdtDecoderState state(manager.decoderLayerCount());
    const auto kept = manager.transcribeSamples(recording, state, std::nullopt, decoded.get());
    EXPECT_EQ(kept.tokenTimings, plain.tokenTimings);
    EXPECT_EQ(calls->made(), plainCalls + 4 + recordingCalls - 1);
}

}  // namespace
}  // namespace velomir
