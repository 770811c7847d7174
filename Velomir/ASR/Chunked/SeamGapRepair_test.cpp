/*
 * Checks which gaps seamRepair decodes, where it places the windows and which of the returned
 * tokens it keeps, and how the speech level is derived. A scripted recognizer stands in for the
 * models: it returns a fixed list of tokens whatever the window, and its record of calls shows how
 * many windows were decoded. The audio is noise at a level of 0.05, whose root mean square of
 * about 0.029 lies well above the threshold of 0.008, so it counts as speech.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/ASR/Chunked/testdata/ScriptedRecognizer.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/ASR/Chunked/testdata/ChunkTestAudio.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::noise;
using testing::processorOver;

using testing::RecognizerScript;
using testing::ScriptedRecognizer;
using Tokens = std::vector<ChunkToken>;

// The mark U+2581 opens a word, so "s" and "," continue one. Ids 2 and 3 differ in letter case
// alone, for the repeats that ids cannot show.
const TokenVocabulary& seamVocabulary() {
    static const TokenVocabulary v{{1, "\u2581and"}, {2, "\u2581the"}, {3, "\u2581The"},
                                   {4, "\u2581cat"}, {5, "s"},         {6, ","},
                                   {10, "\u2581sat"}, {12, "\u2581a"}, {13, "\u2581mat"}};
    return v;
}

ChunkToken T(int id, int frame, int duration = 1) { return {id, frame, 0.9f, duration}; }

// A recognizer that answers every window with `decoded` (frames are global already).
std::shared_ptr<RecognizerScript> answering(Tokens decoded) {
    auto script = std::make_shared<RecognizerScript>();
    script->vocabulary = seamVocabulary();
    script->answer = [decoded](const ChunkDecodeRequest&) {
        ChunkDecodeResult result;
        // Must not be zero, or seamRepair would discard the answer; 187 is the frame count of a
        // full window.
        result.encoderFrameCount = 187;
        for (const ChunkToken& token : decoded) {
            result.hypothesis.ySequence.push_back(token.token);
            result.hypothesis.timestamps.push_back(token.timestamp);
            result.hypothesis.tokenConfidences.push_back(token.confidence);
            result.hypothesis.tokenDurations.push_back(token.duration);
        }
        return result;
    };
    return script;
}

// Uses the settings the numbers below rest on: a least gap of 1.5 s, which truncates to 18 frames,
// and a 240000-sample window. The recorded calls outlive the recognizer because they are kept in
// `script`.
Tokens repair(const ChunkProcessor& processor, const std::shared_ptr<RecognizerScript>& script,
              Tokens tokens) {
    ScriptedRecognizer recognizer(script);
    return processor.seamRepair(std::move(tokens), recognizer, 2, 240000,
                                ChunkProcessor::wordBoundaryTokenIds(script->vocabulary),
                                script->vocabulary, std::nullopt, 1.5, 0.008f);
}

// The gap runs from frame 21 (1.68 s) to frame 60 (4.80 s), and the scripted tokens at 20 and 60
// fall outside it. A second pass tries the 19 frames left between 41 and 60, finds nothing there
// and ends the repair.
TEST(SeamGapRepair, RecoversWordsAGapLostAndLogsThem) {
    auto memory = std::make_shared<foundation::MemorySystemLog>();
    const auto previous = foundation::SystemLog::setSink(memory);
    const ChunkProcessor processor = processorOver(noise(480000, 0.05f));
    auto script = answering({T(2, 20), T(4, 30), T(5, 31), T(10, 40), T(13, 60)});
    const Tokens repaired = repair(processor, script, {T(1, 10), T(2, 20), T(13, 60)});
    // The sink is set through a static call, so the replacement would stay in force after this
    // test if the former one were not put back.
    foundation::SystemLog::setSink(previous);

    EXPECT_EQ(repaired, (Tokens{T(1, 10), T(2, 20), T(4, 30), T(5, 31), T(10, 40), T(13, 60)}));
    bool logged = false;
    for (const auto& entry : memory->entries())
        logged |= entry.message == "Seam-gap repair: recovered 3 tokens in 1.68s\u20134.80s gap";
    EXPECT_TRUE(logged);
}

TEST(SeamGapRepair, RecoveredTokensAreTrimmedAtTheAnchors) {
    // The gap lies between "the" at frame 20 and "sat" at frame 60: frames 21 to 59.
    struct Case {
        const char* name;
        Tokens decoded, recovered;
    };
    // Only frames 22 to 58 are accepted, so tokens at 21 and 59 go. "the" at 26 is 6 frames from
    // its anchor and counts as a repeat, while at 27 it is 7 away and stays. On the right, "sat"
    // at 56 repeats the anchor at 60.
    const Case cases[] = {
        {"gap bounds", {T(12, 21), T(4, 30), T(13, 58), T(12, 59)}, {T(4, 30), T(13, 58)}},
        {"left repeat within 6 frames", {T(2, 26), T(4, 30)}, {T(4, 30)}},
        {"left repeat 7 frames away", {T(2, 27), T(4, 30)}, {T(2, 27), T(4, 30)}},
        {"left repeat in another case", {T(3, 24), T(4, 30)}, {T(4, 30)}},
        {"leading word continuation", {T(5, 25), T(6, 26), T(4, 30)}, {T(4, 30)}},
        {"right repeat", {T(4, 30), T(10, 56)}, {T(4, 30)}},
        {"nothing inside", {T(4, 10), T(4, 70)}, {}},
    };
    const ChunkProcessor processor = processorOver(noise(480000, 0.05f));
    // After "cat" at 30 is recovered, a second pass gets the same answer for the gap from 31; its
    // tokens are out of bounds or trimmed again, so nothing is added twice.
    for (const Case& c : cases) {
        auto script = answering(c.decoded);
        Tokens expected{T(2, 20)};
        expected.insert(expected.end(), c.recovered.begin(), c.recovered.end());
        expected.push_back(T(10, 60));
        EXPECT_EQ(repair(processor, script, {T(2, 20), T(10, 60)}), expected) << c.name;
    }
}

// Speech before the first token is a gap only when asked (a first window decoded in pieces): then
// the window from the start is decoded and what it places before the first token is taken, the
// first token's repeat dropped.
TEST(SeamGapRepair, SpeechBeforeTheFirstTokenIsAGapWhenAsked) {
    struct Case {
        const char* name;
        bool fromTheStart;
        Tokens tokens, decoded, repaired;
        size_t windowDecodes;
    };
    const Tokens heard{T(3, 4), T(4, 12), T(10, 24), T(2, 40), T(13, 44)};
    // The leading gap starts at -1, so a first token at 40 leaves 41 frames, and one at 16 leaves
    // 17, one short of the least gap. When asked, a single decode is enough: the widest gap left
    // afterwards, from 25 to 40, has 15 frames.
    const Case cases[] = {
        {"not asked", false, {T(2, 40), T(13, 44)}, heard, {T(2, 40), T(13, 44)}, 0},
        {"asked", true, {T(2, 40), T(13, 44)}, heard, heard, 1},
        {"a first token within the least gap", true, {T(2, 16), T(13, 30)}, heard, {T(2, 16), T(13, 30)}, 0},
        // Nothing but the first token again: both candidate windows are decoded, nothing taken.
        {"only a repeat of the first token", true, {T(2, 36), T(13, 44)}, {T(2, 33)}, {T(2, 36), T(13, 44)}, 2},
    };
    // Shorter than a window, so both candidate windows start at sample 0.
    const ChunkProcessor processor = processorOver(noise(200000, 0.05f));
    for (const Case& c : cases) {
        auto script = answering(c.decoded);
        ScriptedRecognizer recognizer(script);
        const Tokens repaired = processor.seamRepair(c.tokens, recognizer, 2, 240000,
                                                     ChunkProcessor::wordBoundaryTokenIds(script->vocabulary),
                                                     script->vocabulary, std::nullopt, 1.5, 0.008f, c.fromTheStart);
        EXPECT_EQ(repaired, c.repaired) << c.name;
        EXPECT_EQ(script->calls.size(), c.windowDecodes) << c.name;
    }
}

TEST(SeamGapRepair, OnlyLongGapsWithSpeechAreDecoded) {
    struct Case {
        const char* name;
        Tokens tokens;
        int speechFrames;  // audible frames at the start of the gap
        size_t windowDecodes;
    };
    // A token at 20 lasting 3 frames moves the gap start to 23, and 40 - 23 = 17 is too short. Six
    // loud frames make 0.48 s, below the required 0.5 s; seven make 0.56 s.
    const Case cases[] = {
        // Nothing is recovered, so both candidate windows are decoded for an attempted gap.
        {"17 frames", {T(4, 20), T(10, 38)}, 17, 0},
        {"18 frames", {T(4, 20), T(10, 39)}, 18, 2},
        {"duration moves the gap start", {T(4, 20, 3), T(10, 40)}, 17, 0},
        {"6 frames of speech", {T(4, 20), T(10, 60)}, 6, 0},
        {"7 frames of speech", {T(4, 20), T(10, 60)}, 7, 2},
    };
    for (const Case& c : cases) {
        std::vector<float> samples(480000, 0.0f);
        const std::vector<float> loud = noise(size_t(c.speechFrames) * 1280, 0.05f);
        // Frame 21 is the first one after a token at frame 20 that lasts one frame.
        std::copy(loud.begin(), loud.end(), samples.begin() + 21 * 1280);
        const ChunkProcessor processor = processorOver(samples);
        auto script = answering({});
        EXPECT_EQ(repair(processor, script, c.tokens), c.tokens) << c.name;
        EXPECT_EQ(script->calls.size(), c.windowDecodes) << c.name;
    }
}

// The 40 tokens leave 39 gaps of 19 frames, all long and loud enough, so the limit on attempts
// alone stops the decoding. Nothing is recovered, so no second pass follows.
TEST(SeamGapRepair, AttemptsStopAfterThirtyTwoGaps) {
    Tokens tokens;
    for (int k = 0; k < 40; ++k) tokens.push_back(T(4, 20 * k));
    const ChunkProcessor processor = processorOver(noise(20 * 40 * 1280, 0.05f));
    auto script = answering({});
    repair(processor, script, tokens);
    EXPECT_EQ(script->calls.size(), 64u);  // two windows for each of the 32 gaps
}

TEST(SeamGapRepair, WindowPlacement) {
    struct Case {
        const char* name;
        size_t totalSamples;
        Tokens tokens;
        int globalFrameOffset, unpaddedLength;
        bool isLastChunk;
    };
    // In the last case the gap starts at frame 301, too late for a full window. The start moves
    // back to 480640 - 239360 = 241280 and rounds down to frame 188; the window then ends at
    // 480000, before the end of the audio, and so is not the last chunk.
    const Case cases[] = {
        {"audio shorter than a window", 100000, {T(4, 20), T(10, 60)}, 0, 100000, true},
        {"window at the gap", 600000, {T(4, 20), T(10, 60)}, 21, 239360, false},
        // 239360 samples before the end, rounded down to a frame: it ends 640 samples early.
        {"gap near the end", 480640, {T(4, 300), T(10, 340)}, 188, 239360, false},
    };
    for (const Case& c : cases) {
        const ChunkProcessor processor = processorOver(noise(c.totalSamples, 0.05f));
        auto script = answering({});
        repair(processor, script, c.tokens);
        // Stops the test here on failure, because front() on an empty vector is undefined.
        ASSERT_FALSE(script->calls.empty()) << c.name;
        const ChunkDecodeRequest& first = script->calls.front().request;
        // The 239360 samples of a full window, or the 100000 of the short audio, are padded with
        // zeros to 240000; unpaddedLength keeps the real length.
        EXPECT_EQ(script->calls.front().sampleCount, 240000u) << c.name;
        EXPECT_EQ(first.globalFrameOffset, c.globalFrameOffset) << c.name;
        EXPECT_EQ(first.unpaddedLength, c.unpaddedLength) << c.name;
        EXPECT_EQ(first.isLastChunk, c.isLastChunk) << c.name;
        EXPECT_FALSE(first.emitFromFrame) << c.name;
    }
}

TEST(SeamGapRepair, SpeechLevelFromTheUpperQuartileOfFrameLoudness) {
    // If the silent frames counted, index 6 of 8 would pick 0.004 and the level would be 0.0012
    // instead of 0.006.
    std::vector<float> quietAndLoud(1280 * 8, 0.0f);
    // Four silent frames are left out; of 0.001, 0.002, 0.004, 0.02 the upper quartile is 0.02.
    const float levels[] = {0.004f, 0.001f, 0.02f, 0.002f};
    for (int f = 0; f < 4; ++f)
        std::fill(quietAndLoud.begin() + (4 + f) * 1280, quietAndLoud.begin() + (5 + f) * 1280,
                  levels[f]);
    struct Case {
        const char* name;
        std::vector<float> samples;
        float level;
    };
    const Case cases[] = {
        {"digital silence", std::vector<float>(48000, 0.0f), 0.008f},
        {"loud audio is capped", noise(48000, 0.5f), 0.008f},
        {"very quiet audio has a floor", std::vector<float>(48000, 0.0001f), 0.0005f},
        {"upper quartile", quietAndLoud, 0.006f},
        {"upper quartile below the cap", std::vector<float>(48000, 0.01f), 0.003f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(processorOver(c.samples).speechLevelThreshold(), c.level, 1e-6f) << c.name;
}

}  // namespace
}  // namespace velomir
