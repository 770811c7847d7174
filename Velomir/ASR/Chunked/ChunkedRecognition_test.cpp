#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/ComputePool.hpp"
#include "Velomir/ASR/Chunked/testdata/ChunkTestAudio.hpp"
#include "Velomir/ASR/Chunked/testdata/ScriptedRecognizer.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {

using testing::noise;
using testing::processorOver;

using testing::RecognizerScript;
using testing::ScriptedRecognizer;

constexpr int64_t secondsOfSamples(int seconds) { return int64_t(seconds) * 16000; }

// One word every 5 frames (0.4 s) over the whole input; every fourth is "the", so equal ids
// recur across seams as they do in speech.
std::vector<std::string> wordsFor(int64_t totalSamples) {
    std::vector<std::string> words;
    for (int k = 0; 2 + 5 * k < totalSamples / 1280; ++k)
        words.push_back(k % 4 == 0 ? "the" : "w" + std::to_string(k));
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// Each chunk worker holds one of the compute pool's places, so on a machine of fewer cores than
// the script's workers they would take turns and the tests that need them all decoding at once
// could never see it: the pool gets at least that many places while a run lasts.
class PoolPlaces {
public:
    explicit PoolPlaces(std::size_t atLeast) : before_(pool().concurrency()) {
        pool().setConcurrency(std::max(before_, atLeast));
    }
    ~PoolPlaces() { pool().setConcurrency(before_); }
    PoolPlaces(const PoolPlaces&) = delete;
    PoolPlaces& operator=(const PoolPlaces&) = delete;

private:
    static foundation::ComputePool& pool() { return foundation::ComputePool::shared(); }
    std::size_t before_;
};

ASRResult recognize(const ChunkProcessor& processor, const std::shared_ptr<RecognizerScript>& script,
                    const ChunkProcessor::ProgressHandler& progress = {}) {
    const PoolPlaces places(std::size_t(std::max(1, script->parallelChunkConcurrency)));
    ScriptedRecognizer recognizer(script);
    return processor.process(recognizer, std::chrono::system_clock::now(), progress, std::nullopt);
}

TEST(ChunkedRecognition, TwoMinutesComeBackWholeFromParallelWorkers) {
    const ChunkProcessor processor = processorOver(noise(size_t(secondsOfSamples(120)), 0.05f));
    auto script = std::make_shared<RecognizerScript>();
    const std::vector<std::string> words = wordsFor(processor.totalSamples);
    testing::scriptWords(*script, words, 2, 5);
    script->edgeLossFrames = 3;         // a cut loses what was said at a window's very end
    script->awaitConcurrentCalls = 2;   // the first decode waits until another one runs beside it
    script->beforeDecode = [](const ChunkDecodeRequest& request) {
        // The first chunk is the slowest, so results arrive out of order.
        if (request.globalFrameOffset == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    std::vector<double> progress;
    const ASRResult result =
        recognize(processor, script, [&](double fraction) { progress.push_back(fraction); });

    EXPECT_EQ(result.text, joined(words));
    ASSERT_TRUE(result.tokenTimings);
    EXPECT_EQ(result.tokenTimings->size(), words.size());
    EXPECT_NEAR(result.confidence, 0.9f, 1e-5f);
    EXPECT_DOUBLE_EQ(result.duration, 120.0);

    EXPECT_EQ(script->peersMade, 3);
    EXPECT_GE(script->maxInFlight, 2);
    EXPECT_LE(script->maxInFlight, 4);
    ASSERT_EQ(script->calls.size(), 10u);  // one call per chunk; no gap needed repair
    EXPECT_NE(script->completedOffsets.front(), 0);
    // Progress for every chunk but the last, rising, within [0, 1].
    ASSERT_EQ(progress.size(), 9u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.front(), 0.0);
    EXPECT_LT(progress.back(), 1.0);
}

TEST(ChunkedRecognition, TheChunkThatReachesTheEndOfTheSoundFlushesItsLastFrames) {
    // 35 s of sound then 5 s of digital silence: the chunk that ends at the sound's end is the
    // last one decoded, so it must be decoded as the last window, or the words said at its very
    // end are lost.
    auto samples = noise(size_t(secondsOfSamples(35)), 0.05f);
    samples.resize(size_t(secondsOfSamples(40)), 0.0f);
    const ChunkProcessor processor = processorOver(std::move(samples));
    auto script = std::make_shared<RecognizerScript>();
    std::vector<std::string> words = wordsFor(secondsOfSamples(35));
    words.push_back("end");  // in the sound's last frame
    testing::scriptWords(*script, words, 2, 5);
    script->tokens.back().frame = int(secondsOfSamples(35) / 1280) - 1;
    script->edgeLossFrames = 3;
    EXPECT_EQ(recognize(processor, script).text, joined(words));
}

TEST(ChunkedRecognition, PoolSizeFollowsConfigurationAndLoadedModels) {
    struct Case {
        const char* name;
        int concurrency;
        std::optional<AsrModelVersion> version;
        int peers;
    };
    const Case cases[] = {
        {"one worker", 1, AsrModelVersion::v3, 0},
        {"no models", 4, std::nullopt, 0},
        {"two workers", 2, AsrModelVersion::v3, 1},
    };
    const ChunkProcessor processor = processorOver(noise(size_t(secondsOfSamples(40)), 0.05f));
    const std::vector<std::string> words = wordsFor(processor.totalSamples);
    for (const Case& c : cases) {
        auto script = std::make_shared<RecognizerScript>();
        testing::scriptWords(*script, words, 2, 5);
        script->parallelChunkConcurrency = c.concurrency;
        script->version = c.version;
        EXPECT_EQ(recognize(processor, script).text, joined(words)) << c.name;
        EXPECT_EQ(script->peersMade, c.peers) << c.name;
        EXPECT_LE(script->maxInFlight, c.peers + 1) << c.name;
    }
}

// A call that takes chunks decoded ahead makes a peer only for each chunk left beyond the first:
// after a recording's stop, with one chunk left, none. The tokens taken are the chunks' own.
TEST(ChunkedRecognition, PoolSizeFollowsTheChunksLeftToDecode) {
    ChunkProcessor processor = processorOver(noise(size_t(secondsOfSamples(60)), 0.05f));
    processor.lastChunkAtOwnLength = true;
    const std::vector<std::string> words = wordsFor(processor.totalSamples);
    struct Case {
        const char* name;
        int left;  // chunks at the end of the plan not decoded ahead
        int peers;
    };
    const Case cases[] = {{"one left", 1, 0}, {"two left", 2, 1}, {"all left", 5, 3}};
    for (const Case& c : cases) {
        auto script = std::make_shared<RecognizerScript>();
        testing::scriptWords(*script, words, 2, 5);
        const auto plan = [&] {
            ScriptedRecognizer planner(script);
            return processor.plannedChunks(planner);
        }();
        ASSERT_EQ(plan.size(), 5u);
        ChunkProcessor::DecodedChunks ahead;
        for (size_t i = 0; i + size_t(c.left) < plan.size(); ++i) {
            ScriptedRecognizer decoder(script);
            auto task = processor.taskOf(plan[i], int(i), decoder.decoderLayerCount(), std::nullopt);
            auto tokens = ChunkProcessor::transcribeChunkTask(task, decoder).tokens;
            ahead.push_back({std::move(task), std::move(tokens)});
        }
        const int peersBefore = script->peersMade, callsBefore = int(script->calls.size());
        processor.decodedAhead = &ahead;
        EXPECT_EQ(recognize(processor, script).text, joined(words)) << c.name;
        processor.decodedAhead = nullptr;
        EXPECT_EQ(script->peersMade - peersBefore, c.peers) << c.name;
        EXPECT_EQ(int(script->calls.size()) - callsBefore, c.left) << c.name;
    }
}

// A recording's last chunk in pieces keeps its pieces' words; a piece that decodes empty is
// taken as empty, as a chunk is: neither it nor its chunk is decoded again, and pieces are never
// tried again under other lengths.
TEST(ChunkedRecognition, APieceThatDecodesEmptyIsTakenAsEmpty) {
    struct Case {
        const char* name;
        int wordsUpToFrame;  // the script's words end here; noise goes on to frame 312
    };
    const Case cases[] = {{"words to the end", 312}, {"the last piece without words", 280}};
    for (const Case& c : cases) {
        ChunkProcessor processor = processorOver(noise(400000, 0.05f));
        processor.lastChunkAtOwnLength = true;
        processor.tailPieceSamples = ChunkProcessor::recordingTailPieceSamples;
        auto script = std::make_shared<RecognizerScript>();
        const std::vector<std::string> words = wordsFor(int64_t(c.wordsUpToFrame) * 1280);
        testing::scriptWords(*script, words, 2, 5);
        EXPECT_EQ(recognize(processor, script).text, joined(words)) << c.name;
        std::vector<std::pair<int, int>> calls;
        for (const auto& call : script->calls) {
            calls.push_back({call.request.globalFrameOffset, call.request.unpaddedLength.value_or(-1)});
            EXPECT_EQ(call.request.retriesEmptyDecode, call.request.globalFrameOffset == 0) << c.name << " at " << call.request.globalFrameOffset;
        }
        std::sort(calls.begin(), calls.end());
        const std::vector<std::pair<int, int>> pieces{{0, 239360}, {162, 111360}, {224, 111360}, {286, 33920}};
        EXPECT_EQ(calls, pieces) << c.name;
    }
}

// A model that reads speech as blanks from a start inside a sentence until the next pause, and
// loses what is said in a window's last 3 frames; the last chunk starts at a pause (frame 162).
// A piece that started at its place in the sentence (frame 224) would leave the words of 246-259 to nobody, a gap the seam repair decodes a
// whole window for. Starting at the pause before its place (frame 214), the piece reads the
// sentence whole and the pieces join with no gap: the words once each, nothing decoded again.
TEST(ChunkedRecognition, APieceStartedAtAPauseLeavesNoGapAtItsSeam) {
    std::vector<float> samples = noise(400000, 0.05f);
    const auto pause = [&](int from, int to) {
        std::fill(samples.begin() + from * 1280, samples.begin() + to * 1280, 0.0f);
    };
    pause(161, 164);  // where the last chunk starts
    pause(210, 215);
    pause(260, 264);
    ChunkProcessor processor = processorOver(samples);
    processor.lastChunkAtOwnLength = true;
    processor.tailPieceSamples = ChunkProcessor::recordingTailPieceSamples;
    auto script = std::make_shared<RecognizerScript>();
    std::vector<std::string> words;
    std::vector<int> frames;
    for (int frame = 2; frame < 312; frame += 5) {
        if ((frame >= 160 && frame < 165) || (frame >= 209 && frame < 216) || (frame >= 259 && frame < 265))
            continue;  // nothing said in a pause
        words.push_back(frame % 20 == 2 ? "the" : "w" + std::to_string(frame));
        frames.push_back(frame);
    }
    testing::scriptWords(*script, words, 0, 1);
    for (size_t k = 0; k < frames.size(); ++k) script->tokens[k].frame = frames[k];
    const auto quietAt = [&](int frame) {
        if (size_t(frame + 1) * 1280 > samples.size()) return false;
        const auto from = samples.begin() + frame * 1280;
        return std::all_of(from, from + 1280, [](float v) { return v == 0.0f; });
    };
    script->answer = [&](const ChunkDecodeRequest& request) {
        const int first = request.globalFrameOffset + request.contextFrameAdjustment;
        const int frames = *request.actualAudioFrames;
        int heardFrom = first;
        if (first > 0 && !quietAt(first))
            while (heardFrom < first + frames && !quietAt(heardFrom)) ++heardFrom;
        const int end = first + frames - (request.isLastChunk ? 0 : 3);
        ChunkDecodeResult result;
        result.encoderFrameCount = frames;
        for (const auto& t : script->tokens)
            if (t.frame >= heardFrom && t.frame < end) {
                result.hypothesis.ySequence.push_back(t.token);
                result.hypothesis.timestamps.push_back(t.frame);
                result.hypothesis.tokenConfidences.push_back(t.confidence);
                result.hypothesis.tokenDurations.push_back(t.duration);
            }
        return result;
    };
    EXPECT_EQ(recognize(processor, script).text, joined(words));
    std::vector<std::pair<int, int>> calls;
    for (const auto& call : script->calls) calls.push_back({call.request.globalFrameOffset, call.request.unpaddedLength.value_or(-1)});
    std::sort(calls.begin(), calls.end());
    const std::vector<std::pair<int, int>> pieces{{0, 239360}, {162, 111360}, {214, 111360}, {263, 63360}};
    EXPECT_EQ(calls, pieces);
}

TEST(ChunkedRecognition, ChunkWindowsPerModelFamily) {
    struct Call {
        int globalFrameOffset;
        int unpaddedLength;
        int contextFrameAdjustment;
        bool isLastChunk;
        std::optional<int> emitFromFrame;
        bool operator==(const Call&) const = default;
    };
    struct Case {
        const char* name;
        std::optional<AsrModelVersion> version;
        bool usesMel;
        std::vector<float> samples;
        std::vector<Call> calls;
        bool lastChunkAtOwnLength = false;
        int64_t tailPieceSamples = 0;
    };
    std::vector<float> soundThenSilence = noise(100000, 0.05f);
    std::fill(soundThenSilence.begin() + 60000, soundThenSilence.end(), 0.0f);
    std::vector<float> silentTail = noise(600000, 0.05f);
    std::fill(silentTail.begin() + 250000, silentTail.end(), 0.0f);
    std::vector<float> soundThenHalfASecond = noise(300000, 0.05f);
    std::fill(soundThenHalfASecond.end() - 8000, soundThenHalfASecond.end(), 0.0f);
    const Case cases[] = {
        // The last chunk reaches back 97 frames to fill its window.
        {"tdtJa, 320000 samples", AsrModelVersion::tdtJa, true, noise(320000, 0.05f),
         {{0, 238080, 0, false, std::nullopt}, {64, 238080, 0, true, 161}}},
        // No trim: the last chunk gets one frame of mel context instead.
        {"v2, 400000 samples", AsrModelVersion::v2, true, noise(400000, 0.05f),
         {{0, 238080, 0, false, std::nullopt}, {161, 195200, 1, true, std::nullopt}}},
        {"v3, one chunk ending at the last sound", AsrModelVersion::v3, false, soundThenSilence,
         {{0, 60320, 0, true, std::nullopt}}},
        // A file's chunks run on to the end of the audio: after the one that reaches the sound's
        // end (decoded as a last window) the next starts at the first quiet frame of its search
        // (274, in the silence) and is decoded whole; the one after would reach the end of the
        // audio but starts after the sound's end, so nothing more is scheduled.
        {"v3, silent tail", AsrModelVersion::v3, false, silentTail,
         {{0, 239360, 0, false, std::nullopt}, {162, 239360, 0, true, std::nullopt},
          {274, 239360, 0, true, std::nullopt}}},
        {"no samples", AsrModelVersion::v3, false, {}, {}},
        // A recording's last chunk from its own start to the end of the audio, the half second
        // of silence after the sound included: 92640 samples, where a file's reaches back over
        // the first chunk to fill a whole window.
        {"v3 recording, 300000 samples", AsrModelVersion::v3, false, soundThenHalfASecond,
         {{0, 239360, 0, false, std::nullopt}, {162, 92640, 0, true, std::nullopt}},
         true},
        {"v3 file, the same samples", AsrModelVersion::v3, false, soundThenHalfASecond,
         {{0, 239360, 0, false, std::nullopt}, {42, 239360, 0, true, 162}}},
        // In pieces of 87 frames every 62 from the last chunk's start (162, fixed by the 213
        // frames heard; even noise has no pause to start a piece at), the last one from its own
        // start to the end of the audio; a chunk still whole where its start may move or it is no
        // longer than a piece.
        {"v3 recording in pieces, 400000 samples", AsrModelVersion::v3, false, noise(400000, 0.05f),
         {{0, 239360, 0, false, std::nullopt}, {162, 111360, 0, false, std::nullopt},
          {224, 111360, 0, false, std::nullopt},
          {286, 33920, 0, true, std::nullopt}},
         true, ChunkProcessor::recordingTailPieceSamples},
        {"v3 recording, its last start not fixed, 270000 samples", AsrModelVersion::v3, false, noise(270000, 0.05f),
         {{0, 239360, 0, false, std::nullopt}, {162, 62640, 0, true, std::nullopt}},
         true, ChunkProcessor::recordingTailPieceSamples},
        {"v3 recording, its last chunk no longer than a piece, 310000 samples", AsrModelVersion::v3, false, noise(310000, 0.05f),
         {{0, 239360, 0, false, std::nullopt}, {162, 102640, 0, true, std::nullopt}},
         true, ChunkProcessor::recordingTailPieceSamples},
        // A recording inside its first window is that window's last chunk: in the same pieces
        // from frame 0 (which no audio can move), the last to the end of the recording; where
        // they give no token (as the script's never do), the window whole after them.
        {"v3 recording inside one window, 200000 samples", AsrModelVersion::v3, false, noise(200000, 0.05f),
         {{0, 111360, 0, false, std::nullopt}, {0, 200000, 0, true, std::nullopt}, {62, 111360, 0, false, std::nullopt},
          {124, 41280, 0, true, std::nullopt}},
         true, ChunkProcessor::recordingTailPieceSamples},
        {"v3 recording no longer than a piece, 111360 samples", AsrModelVersion::v3, false, noise(111360, 0.05f),
         {{0, 111360, 0, true, std::nullopt}},
         true, ChunkProcessor::recordingTailPieceSamples},
    };
    for (const Case& c : cases) {
        ChunkProcessor processor = processorOver(c.samples);
        processor.lastChunkAtOwnLength = c.lastChunkAtOwnLength;
        processor.tailPieceSamples = c.tailPieceSamples;
        auto script = std::make_shared<RecognizerScript>();
        script->version = c.version;
        script->usesMelChunkContext = c.usesMel;
        const ASRResult result = recognize(processor, script);
        std::vector<Call> calls;
        for (const auto& call : script->calls) {
            EXPECT_EQ(call.sampleCount, 240000u) << c.name;
            calls.push_back({call.request.globalFrameOffset, call.request.unpaddedLength.value_or(-1),
                             call.request.contextFrameAdjustment, call.request.isLastChunk,
                             call.request.emitFromFrame});
        }
        std::sort(calls.begin(), calls.end(),
                  [](const Call& a, const Call& b) {
                      return std::pair(a.globalFrameOffset, a.unpaddedLength) < std::pair(b.globalFrameOffset, b.unpaddedLength);
                  });
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(result.text, "") << c.name;
        EXPECT_FLOAT_EQ(result.confidence, 0.1f) << c.name;
        EXPECT_EQ(result.tokenTimings, std::vector<TokenTiming>{}) << c.name;
    }
}

// Blocks a decode until the run cancels it (bounded, so a broken run fails instead of hanging).
void waitUntilCancelled(std::atomic<int>& cancelled) {
    for (int i = 0; i < 2000; ++i) {
        if (foundation::CancellationToken::current().isCancelled()) {
            ++cancelled;
            throw foundation::CancellationError();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ChunkedRecognition, AFailingChunkCancelsTheOthersAndReachesTheCaller) {
    const ChunkProcessor processor = processorOver(noise(size_t(secondsOfSamples(120)), 0.05f));
    auto script = std::make_shared<RecognizerScript>();
    testing::scriptWords(*script, wordsFor(processor.totalSamples), 2, 5);
    std::atomic<int> cancelled{0};
    script->awaitConcurrentCalls = 4;  // all four workers are decoding when chunk 2 fails
    script->beforeDecode = [&](const ChunkDecodeRequest& request) {
        if (request.globalFrameOffset == 2 * 162) throw ASRError::processingFailed("decoder broke");
        waitUntilCancelled(cancelled);
    };
    try {
        recognize(processor, script);
        FAIL() << "no error reached the caller";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "decoder broke");
    }
    EXPECT_EQ(cancelled.load(), 3);  // chunks 0, 1 and 3 were running and were stopped
    EXPECT_EQ(script->inFlight, 0);
}

TEST(ChunkedRecognition, CancellingTheCallerEndsTheRun) {
    const ChunkProcessor processor = processorOver(noise(size_t(secondsOfSamples(120)), 0.05f));
    auto script = std::make_shared<RecognizerScript>();
    testing::scriptWords(*script, wordsFor(processor.totalSamples), 2, 5);
    foundation::CancellationToken caller;
    foundation::CancellationScope scope(caller);
    EXPECT_THROW(recognize(processor, script, [&](double) { caller.cancel(); }),
                 foundation::CancellationError);
    EXPECT_LT(script->calls.size(), 10u);
    EXPECT_EQ(script->inFlight, 0);
}

}  // namespace
}  // namespace velomir
