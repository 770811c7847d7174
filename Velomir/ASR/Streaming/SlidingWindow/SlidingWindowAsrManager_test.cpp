/*
 * Tests the manager end to end with a scripted recognizer in place of the models. feed() writes
 * each sample's index as its value, so the recorder can tell from a window's first sample where it
 * was cut. stream() runs one whole utterance and collects its windows, updates, transcripts and
 * log lines, which most tests compare with numbers worked out from the default 11 s chunk and 2 s
 * contexts. The recorders are filled on the loop's thread and read once finish() has joined it, so
 * they need no lock.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <numeric>
#include <stdexcept>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A window the recorder was asked to decode: its first sample (the feed numbers each sample by
// its index), its length, its first frame and whether it was the last.
struct Decoded {
    // The start frame is the first sample divided by 1280 (80 ms at 16 kHz), rounded down: sample
    // 112000 is 87.5 frames in, so frame 87.
    long long firstSample;
    size_t count;
    int startFrame;
    bool last;
    bool operator==(const Decoded&) const = default;
};

// Decodes by script: one reply per window (the last reply repeats), or a thrown error. Token id
// n renders as the word "wn".
class RecordingRecognizer final : public SlidingWindowRecognizer {
public:
    struct Reply {
        // With `fails` set the decode throws and the other fields are not used. `dropped` is the
        // number of earlier tokens the window claims to repeat.
        std::vector<int> tokens;
        float confidence = 0.9f;
        int dropped = 0;
        bool fails = false;
    };
    explicit RecordingRecognizer(std::vector<Reply> replies) : replies_(std::move(replies)) {}
    // Called in the first decode before it replies.
    std::function<void()> duringFirstDecode;

    // The decode ignores the decoder state, so this number has no effect on the replies.
    int decoderLayerCount() const override { return 2; }
    StreamingChunkResult transcribeWindow(const std::vector<float>& samples, TdtDecoderState&,
                                          const std::vector<int>& tokens, const std::vector<int>&,
                                          int windowStartFrame, bool isLastChunk, std::optional<Language>) override {
        // The window is recorded before the reply is chosen, so failed decodes are counted too and
        // use up their place in the script. An empty window would show as -1.
        decoded.push_back({samples.empty() ? -1 : static_cast<long long>(samples.front()), samples.size(),
                           windowStartFrame, isLastChunk});
        seenTokens.push_back(tokens);
        // The hook holds up the loop's thread in the middle of a decode, which is how a test gets
        // another call in at that moment.
        if (decoded.size() == 1 && duringFirstDecode) duringFirstDecode();
        // With two replies, the third window has index min(2, 1) = 1 and gets the second reply
        // again. The script must hold at least one reply, as size() - 1 would wrap around on an
        // empty one.
        const auto& reply = replies_[std::min(decoded.size() - 1, replies_.size() - 1)];
        if (reply.fails) throw ASRError::processingFailed("encoder broke");
        StreamingChunkResult result;
        result.tokens = reply.tokens;
        // Frames are 0, 10, 20 and so on from the window's own start; windowStartFrame is not
        // added, so absolute times in an update are the manager's work.
        for (size_t i = 0; i < reply.tokens.size(); ++i) result.timestamps.push_back(int(i) * 10);
        result.confidences.assign(reply.tokens.size(), reply.confidence);
        result.droppedPreviousCount = reply.dropped;
        return result;
    }
    std::string tokensToText(const std::vector<int>& tokenIds) const override {
        std::string text;
        for (const int id : tokenIds) text += (text.empty() ? "w" : " w") + std::to_string(id);
        return text;
    }
    std::vector<TokenTiming> createTokenTimings(const std::vector<int>& tokenIds, const std::vector<int>& frames,
                                                const std::vector<float>& confidences) const override {
        std::vector<TokenTiming> timings;
        // One frame lasts 0.08 s. The leading U+2581 is the mark SentencePiece puts at the start
        // of a word.
        for (size_t i = 0; i < tokenIds.size(); ++i)
            timings.push_back({"\u2581w" + std::to_string(tokenIds[i]), tokenIds[i], frames[i] * 0.08,
                               frames[i] * 0.08 + 0.08, confidences[i]});
        return timings;
    }
    float calculateConfidence(int tokenCount, bool isEmpty, const std::vector<float>& confidences) const override {
        // Returning early also avoids a division by zero when there are no confidences.
        if (tokenCount == 0 || isEmpty) return 0.1f;
        return std::accumulate(confidences.begin(), confidences.end(), 0.0f) / float(confidences.size());
    }
    void cleanup() override {}

    std::vector<Decoded> decoded;
    std::vector<std::vector<int>> seenTokens;

private:
    std::vector<Reply> replies_;
};

// Feeds `seconds` of 16 kHz mono audio in 100 ms buffers, each sample holding its index.
void feed(SlidingWindowAsrManager& manager, double seconds) {
    // This matches the manager's working rate, so sample indices are not shifted by resampling.
    const auto format = *avfoundation::AVAudioFormat::make(avfoundation::AVAudioCommonFormat::pcmFormatFloat32,
                                                           16000, 1, false);
    const long long total = static_cast<long long>(seconds * 16000);
    for (long long at = 0; at < total; at += 1600) {
        // The last buffer takes what is left and may be shorter than 1600 samples.
        const auto count = std::uint32_t(std::min<long long>(1600, total - at));
        auto buffer = avfoundation::AVAudioPCMBuffer::make(format, count);
        buffer->setFrameLength(count);
        // A float holds whole numbers exactly up to 16777216, far above the 480000 samples of the
        // longest stream here.
        for (std::uint32_t i = 0; i < count; ++i) buffer->floatChannelData()[0][i] = float(at + i);
        // The buffer dies at the end of each round, which relies on streamAudio() queuing a copy.
        manager.streamAudio(*buffer);
    }
}

struct Run {
    std::shared_ptr<RecordingRecognizer> recognizer;
    std::vector<SlidingWindowTranscriptionUpdate> updates;
    std::string transcript;
    std::string volatileText;
    std::vector<std::string> log;
};

// The order matters: the update stream is taken before start() so that no window's update is
// missed, and the results are read after finish() has joined the loop.
Run stream(double seconds, std::vector<RecordingRecognizer::Reply> replies,
           std::shared_ptr<const WindowRescorer> rescorer = nullptr) {
    // Declared before the manager, so the capture is already in place when the constructor logs.
    testing::LogCapture log("SlidingWindowASR");
    Run run;
    run.recognizer = std::make_shared<RecordingRecognizer>(std::move(replies));
    SlidingWindowAsrManager manager;
    manager.loadRecognizer(run.recognizer);
    manager.setVocabularyBoosting(rescorer);
    const auto updates = manager.transcriptionUpdates();
    manager.start(AudioSource::microphone);
    feed(manager, seconds);
    run.transcript = manager.finish();
    run.volatileText = manager.volatileTranscript();
    manager.cancel();  // ends the update stream
    while (auto update = updates->next()) run.updates.push_back(*update);
    run.log = log.messages();
    return run;
}

// Compares whole lines, so a changed number or extra text in a message makes the check fail.
bool logged(const Run& run, const std::string& line) {
    return std::find(run.log.begin(), run.log.end(), line) != run.log.end();
}

// Checks where windows are cut, both while audio arrives and at the end of input.
TEST(SlidingWindowAsrManagerTest, WindowsCoverTheStreamWithContext) {
    struct Row {
        double seconds;
        std::vector<Decoded> windows;
    };
    // A live window needs 208000 samples from its centre. In 20 s (320000 samples) the first is
    // [0, 208000) and the centre moves to 176000; the next would need 384000, so the rest is the
    // last piece, reaching back to 320000 - 208000 = 112000. In 12 s (192000) no live window
    // completes: the end cuts [0, 176000), then the last piece reaches back to 0. In 30 s the
    // second window is [176000 - 32000, 176000 + 208000), which is 240000 long.
    const Row rows[] = {
        {20, {{0, 208000, 0, false}, {112000, 208000, 87, true}}},
        {13, {{0, 208000, 0, false}, {0, 208000, 0, true}}},
        {12, {{0, 176000, 0, false}, {0, 192000, 0, true}}},
        {11, {{0, 176000, 0, true}}},
        {30, {{0, 208000, 0, false}, {144000, 240000, 112, false}, {272000, 208000, 212, true}}},
    };
    for (const auto& row : rows) {
        // One scripted reply is enough here, because it repeats for every window.
        const auto run = stream(row.seconds, {{{1}}});
        EXPECT_EQ(run.recognizer->decoded, row.windows) << row.seconds << " s";
        EXPECT_EQ(run.updates.size(), row.windows.size()) << row.seconds << " s";
    }
}

TEST(SlidingWindowAsrManagerTest, ConfidentWindowsConfirmOnceEnoughAudioArrived) {
    const auto confident = stream(30, {{{1}}, {{2}}, {{3}}});
    ASSERT_EQ(confident.updates.size(), 3u);
    for (const auto& update : confident.updates) EXPECT_TRUE(update.isConfirmed);
    // The first window is due once 208000 samples have come in, which is the 13.0 s in the line.
    // The volatile text promoted at that moment is still empty.
    EXPECT_TRUE(logged(confident, "CONFIRMED (0.9, 13.0s context): promoted to confirmed; new volatile 'w1'"));
    EXPECT_EQ(confident.transcript, "w1 w2 w3");
    EXPECT_THAT(confident.updates[1].tokens(), ElementsAre("\u2581w2"));
    // The recognizer reported frame 0 within the window; the update has the window's start frame
    // 112 added.
    EXPECT_DOUBLE_EQ(confident.updates[1].tokenTimings[0].startTime, 112 * 0.08);  // absolute frames
    // Without a rescorer the list is absent, which differs from the empty list of a rescorer that
    // found nothing.
    EXPECT_FALSE(confident.updates[0].ctcDetectedTerms);

    // 8 s complete no live window, so the single window comes from the end of input. Its 0.9
    // confidence would do, but too little audio has arrived to confirm it.
    const auto short_ = stream(8, {{{1}}});
    ASSERT_EQ(short_.updates.size(), 1u);
    EXPECT_FALSE(short_.updates[0].isConfirmed);
    EXPECT_TRUE(logged(short_, "VOLATILE (0.9): insufficient context (8.0s) - updated volatile 'w1'"));

    // A window without tokens still sends its update, so a consumer sees one per window, here with
    // empty text and the recognizer's floor of 0.1.
    const auto silent = stream(20, {{{}}});
    ASSERT_EQ(silent.updates.size(), 2u);
    EXPECT_EQ(silent.updates[0].text, "");
    EXPECT_FALSE(silent.updates[0].isConfirmed);
    EXPECT_FLOAT_EQ(silent.updates[0].confidence, 0.1f);
}

TEST(SlidingWindowAsrManagerTest, TokensTheSeamDiscardsLeaveTheTranscript) {
    // Low confidence keeps everything volatile; the second window takes back tokens of the first.
    struct Row {
        int dropped;
        std::vector<int> kept;
        std::string volatileText;
    };
    const Row rows[] = {
        {1, {1, 3}, "w1 w3"},     // "w2" rendered as the volatile text's last word goes with its space
        {2, {1, 2, 3}, "w1 w2 w3"},  // as many as were kept: nothing is removed
        {0, {1, 2, 3}, "w1 w2 w3"},
    };
    for (const auto& row : rows) {
        // 20 s make two windows, so the third reply is not reached. With `dropped` 1 the kept
        // tokens 1 and 2 lose the 2 before 3 is added, which gives "w1 w3".
        const auto run = stream(20, {{{1, 2}, 0.5f}, {{3}, 0.5f, row.dropped}, {{4}, 0.5f}});
        ASSERT_EQ(run.updates.size(), 2u);
        // The transcript is rendered from the tokens and the volatile text is edited as a string,
        // so checking both shows that the two removals agree.
        EXPECT_EQ(run.transcript, run.recognizer->tokensToText(row.kept)) << row.dropped;
        EXPECT_EQ(run.volatileText, row.volatileText) << row.dropped;
        // The second window is decoded with the first one's tokens still complete; the removal
        // follows from its result.
        EXPECT_THAT(run.recognizer->seenTokens[1], ElementsAre(1, 2));
    }
}

// Covers both outcomes: every window fails and finish() throws, or one succeeds and finish()
// returns what there is.
TEST(SlidingWindowAsrManagerTest, FailedWindowsAreCountedAndTheStreamGoesOn) {
    {
        testing::LogCapture log("SlidingWindowASR");
        SlidingWindowAsrManager manager;
        manager.loadRecognizer(std::make_shared<RecordingRecognizer>(
            std::vector<RecordingRecognizer::Reply>{{{1}, 0.9f, 0, true}}));
        manager.start();
        feed(manager, 20);
        try {
            manager.finish();
            ADD_FAILURE() << "finish returned";
        } catch (const SlidingWindowAsrError& error) {
            EXPECT_EQ(error.kind(), SlidingWindowAsrError::Case::modelProcessingFailed);
            // The text is nested: the manager's prefix, then that of the recognizer's error, then
            // the scripted message.
            EXPECT_STREQ(error.what(), "Model processing failed: ASR processing failed: encoder broke");
        }
        EXPECT_THAT(log.messages(), ::testing::Contains("All 2 window(s) failed to process; throwing last error "
                                                        "instead of returning an empty transcript"));
    }

    testing::LogCapture log("SlidingWindowASR");
    SlidingWindowAsrManager manager;
    // The first window fails and the second gives token 2, so one processed window is enough for
    // finish() to return a transcript.
    auto recognizer = std::make_shared<RecordingRecognizer>(
        std::vector<RecordingRecognizer::Reply>{{{1}, 0.9f, 0, true}, {{2}}});
    manager.loadRecognizer(recognizer);
    manager.start();
    feed(manager, 20);
    EXPECT_EQ(manager.finish(), "w2");
    const auto lines = log.messages();
    EXPECT_THAT(lines, ::testing::Contains("1 window(s) failed during streaming; transcript may be missing segments"));
    EXPECT_THAT(lines, ::testing::Contains(
                           "Model processing error (window failure #1): Model processing failed: ASR processing failed: encoder broke"));
    // The failed decode may have left the decoder state half changed, so the second window must
    // start from a new one.
    EXPECT_THAT(lines, ::testing::Contains("Successfully reset decoder state during error recovery"));
}

TEST(SlidingWindowAsrManagerTest, StartChecksTheWindowAndTheRecognizer) {
    SlidingWindowAsrConfig tooWide;
    // The default 2 s left and 11 s chunk plus 2.5 s make 15.5 s, or 248000 samples, which is 8000
    // over the limit.
    tooWide.rightContextSeconds = 2.5;
    SlidingWindowAsrManager wide(tooWide);
    wide.loadRecognizer(std::make_shared<RecordingRecognizer>(std::vector<RecordingRecognizer::Reply>{{}}));
    try {
        wide.start();
        FAIL() << "started";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_STREQ(error.what(),
                     "Invalid configuration: leftContextSeconds + chunkSeconds + rightContextSeconds = 15.5s (248000 "
                     "samples) exceeds the model's maximum input of 15.0s (240000 samples at 16 kHz)");
    }
    auto still = SlidingWindowAsrConfig::defaultConfig();
    // 0.00001 s at 16 kHz is 0.16 of a sample, which leaves a chunk of 0.
    still.chunkSeconds = 0.00001;  // no whole sample: no window would ever move on
    SlidingWindowAsrManager stuck(still);
    stuck.loadRecognizer(std::make_shared<RecordingRecognizer>(std::vector<RecordingRecognizer::Reply>{{}}));
    EXPECT_THROW(stuck.start(), SlidingWindowAsrError);
    // The default configuration is valid, so what is thrown here comes from the missing
    // recognizer.
    SlidingWindowAsrManager bare;
    EXPECT_THROW(bare.start(), ASRError);

    testing::LogCapture log("SlidingWindowASR");
    SlidingWindowAsrManager empty;
    empty.loadRecognizer(std::make_shared<RecordingRecognizer>(std::vector<RecordingRecognizer::Reply>{{}}));
    empty.start(AudioSource::system);
    EXPECT_EQ(empty.audioSource(), AudioSource::system);
    // No window was processed and none failed, so this is an empty transcript and not an error.
    EXPECT_EQ(empty.finish(), "");
    // 0.2 s are two buffers, so a count of one shows that the second was dropped without a
    // warning.
    feed(empty, 0.2);  // after the end: dropped with one warning
    const auto lines = log.messages();
    EXPECT_THAT(lines, ::testing::Contains("Final transcription: 0 characters"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Audio after the end of input is dropped"), 1);
}

// The first stream is replaced before start(), so both updates of the 20 s must arrive in the
// second.
TEST(SlidingWindowAsrManagerTest, OnlyTheLatestUpdateStreamIsFed) {
    SlidingWindowAsrManager manager;
    manager.loadRecognizer(std::make_shared<RecordingRecognizer>(std::vector<RecordingRecognizer::Reply>{{{1}}}));
    const auto first = manager.transcriptionUpdates();
    const auto second = manager.transcriptionUpdates();
    manager.start();
    feed(manager, 20);
    manager.finish();
    first->finish();  // the end of an older stream leaves the current one alone
    manager.cancel();
    // next() waits on an open stream; the finish() above lets it return empty, which proves that
    // nothing had been sent.
    EXPECT_FALSE(first->next());
    int received = 0;
    while (second->next()) ++received;
    EXPECT_EQ(received, 2);
}

TEST(SlidingWindowAsrManagerTest, AResetDuringADecodeStartsTheNextUtteranceAfresh) {
    SlidingWindowAsrManager manager;
    auto recognizer = std::make_shared<RecordingRecognizer>(
        std::vector<RecordingRecognizer::Reply>{{{1}}, {{2}}});
    // Two promises form a handshake: the first says that the decode has begun, the second lets it
    // go on after reset(). Each can be set once, which fits a hook that runs in the first decode
    // alone.
    std::promise<void> decoding, resetDone;
    recognizer->duringFirstDecode = [&] {
        decoding.set_value();
        resetDone.get_future().wait();
    };
    manager.loadRecognizer(recognizer);
    const auto updates = manager.transcriptionUpdates();
    manager.start();
    // 13 s are exactly the 208000 samples of the first window, so no old buffer is still queued
    // when reset() comes; it would otherwise count towards the next utterance.
    feed(manager, 13);  // the first window is due
    decoding.get_future().wait();
    // This returns while the decode is held up only because the loop has let go of the lock;
    // otherwise the test would hang here.
    manager.reset();
    resetDone.set_value();
    feed(manager, 8);
    EXPECT_EQ(manager.finish(), "w2");
    // The second feed numbers its samples from 0 again. Its 8 s are 128000 samples, and a window
    // starting at 0 with just that length shows that no old audio is left in front.
    EXPECT_EQ(recognizer->decoded.back(), (Decoded{0, 128000, 0, true}));
    // The token 1 of the overtaken window must not reach the next decode as context.
    EXPECT_THAT(recognizer->seenTokens.back(), ::testing::IsEmpty());
    updates->finish();
    int received = 0;
    while (updates->next()) ++received;
    EXPECT_EQ(received, 1);  // the overtaken window sends nothing
}

// Replaces "w1" by "Kube" and reports what it found; leaves other windows alone.
class KubeRescorer final : public WindowRescorer {
public:
    std::optional<Output> apply(const std::string& text, const std::vector<TokenTiming>& timings,
                                std::span<const float> samples) const override {
        // Records what the manager passes in, with -1 for a window without timings.
        seenStarts.push_back(timings.empty() ? -1 : timings.front().startTime);
        seenSamples.push_back(samples.size());
        if (text != "w1") return std::nullopt;
        // The second replacement is marked as not applied, so its term must stay out of the
        // applied list.
        return Output{"Kube", {"Kube"}, {{"w1", "Kube", true}, {"w9", "Other", false}}};
    }
    // Mutable because apply() is const in the interface.
    mutable std::vector<double> seenStarts;
    mutable std::vector<size_t> seenSamples;
};

TEST(SlidingWindowAsrManagerTest, BoostingRewritesWindowsAndTheTranscriptKeepsTheRewrite) {
    const auto rescorer = std::make_shared<KubeRescorer>();
    const auto run = stream(30, {{{1}}, {{2}}, {{3}}}, rescorer);
    ASSERT_EQ(run.updates.size(), 3u);
    EXPECT_EQ(run.updates[0].text, "Kube");
    EXPECT_EQ(run.updates[0].ctcDetectedTerms, std::vector<std::string>{"Kube"});
    EXPECT_EQ(run.updates[0].ctcAppliedTerms, std::vector<std::string>{"Kube"});
    // The rescorer declined this window: the detected list is present but empty, and the applied
    // list is absent.
    EXPECT_EQ(run.updates[1].ctcDetectedTerms, std::vector<std::string>{});
    EXPECT_FALSE(run.updates[1].ctcAppliedTerms);
    EXPECT_EQ(run.transcript, "Kube w2 w3");  // confirmed + " " + volatile, not the tokens again
    // The second window starts at frame 112 and its update carries absolute times, yet the
    // rescorer gets 0.0, because its samples also begin at the window's start.
    EXPECT_THAT(rescorer->seenStarts, ElementsAre(0.0, 0.0, 0.0));  // timings relative to the window
    // These are the full lengths of the 30 s windows, with their context on both sides.
    EXPECT_THAT(rescorer->seenSamples, ElementsAre(208000u, 240000u, 208000u));
}

// A failure outside the decode (here the rescorer's, which a session never throws but another
// rescorer may) ends the loop's thread quietly and fails finish() with it, not the process.
class BrokenRescorer final : public WindowRescorer {
public:
    std::optional<Output> apply(const std::string&, const std::vector<TokenTiming>&, std::span<const float>) const override {
        throw std::runtime_error("the rescorer broke");
    }
};

// The decode itself succeeds here, so the error takes the path through loopFailure_ and not the
// one that counts failed windows.
TEST(SlidingWindowAsrManagerTest, AFailureAnywhereInTheLoopFailsFinish) {
    testing::LogCapture log("SlidingWindowASR");
    SlidingWindowAsrManager manager;
    manager.loadRecognizer(std::make_shared<RecordingRecognizer>(std::vector<RecordingRecognizer::Reply>{{{1}}}));
    manager.setVocabularyBoosting(std::make_shared<BrokenRescorer>());
    manager.start(AudioSource::microphone);
    // The loop ends at the first window, and buffers sent after that are still accepted although
    // nothing reads them.
    feed(manager, 30);
    try {
        manager.finish();
        ADD_FAILURE() << "finish() gave a transcript";
    } catch (const SlidingWindowAsrError& error) {
        // The loop wraps whatever ended it as a model failure, so the kind is the same although
        // the decoder was not at fault.
        EXPECT_EQ(error.kind(), SlidingWindowAsrError::Case::modelProcessingFailed);
        EXPECT_THAT(error.what(), HasSubstr("the rescorer broke"));
    }
    EXPECT_THAT(log.messages(), ::testing::Contains(HasSubstr("Recognition task failed: Model processing failed:")));
    manager.cancel();
}

}  // namespace
}  // namespace velomir
