/*
 * Drives the recognizer end to end with scripted models in place of real ones. A script picks the
 * token for each chunk, frame and step, while the scripted models record the features, lengths and
 * cache lengths they were given. Tests push a continuous sine wave, so the features show which
 * samples a window held. They cover the chunk loop, finishing, token times, end-of-utterance
 * timing, recovery from failed chunks and cleanup.
 */
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"
#include "Velomir/ASR/Streaming/testdata/ScriptedEouModels.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include "Platform/AVFoundation/AVAudioFormat.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::makeScriptedEouModels;
using testing::ScriptedEouModels;
using testing::kBlank;
using testing::kEou;

std::unique_ptr<avfoundation::AVAudioPCMBuffer> buffer16k(const std::vector<float>& samples) {
    auto format = *avfoundation::AVAudioFormat::standard(16000, 1);
    // An empty vector still asks for a capacity of one frame; the frame length set next is the
    // real count, 0.
    auto buffer = avfoundation::AVAudioPCMBuffer::make(format, std::max<std::size_t>(samples.size(), 1));
    buffer->setFrameLength(std::uint32_t(samples.size()));
    buffer->storeChannelFromFloat(0, 0, std::uint32_t(samples.size()), samples.data());
    return buffer;
}

// `from` continues the same wave: ramp(2560, 1280) equals samples 1,280 to 3,839 of one long ramp.
// That lets a test rebuild the window it expects in the middle of a stream.
std::vector<float> ramp(std::size_t count, std::size_t from = 0) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = 0.3f * float(std::sin(0.05 * double(from + i)));
    return samples;
}

// Ids 5, 6 and 7 are the whole vocabulary, which leaves 99 free as an unknown id. The file can go
// once the tokenizer is constructed.
std::shared_ptr<const Tokenizer> scriptedTokenizer() {
    const fs::path file = fs::temp_directory_path() / ("eou-vocab-" + std::to_string(::getpid()) + ".json");
    foundation::writeFileAtomically(file, std::string(R"({"5": "\u2581Hel", "6": "lo", "7": "\u2581world"})"));
    auto tokenizer = std::make_shared<const Tokenizer>(file);
    fs::remove(file);
    return tokenizer;
}

// Holds the scripted models and the recognizer they are installed in. The models stay reachable
// through the shared pointer, so a test can change the script or switch on a failure after
// installation.
struct Scripted {
    std::shared_ptr<ScriptedEouModels> models = makeScriptedEouModels();
    std::unique_ptr<StreamingEouAsrManager> manager;

    explicit Scripted(StreamingChunkSize size, int debounce = 1280, bool withTokenizer = true, bool debug = false) {
        // The scripted encoder must deliver as many frames per chunk as the recognizer's chunk
        // size decodes.
        models->encoderFrames = geometry(size).encoderFrames;
        manager = std::make_unique<StreamingEouAsrManager>(coreml::MLModelConfiguration{}, size, debounce, debug);
        manager->install({models->encoder, models->decoder, models->joint, nullptr,
                          withTokenizer ? scriptedTokenizer() : nullptr});
    }
    // Pushes `count` samples of the ramp (continuing where the last push stopped).
    void push(std::size_t count) {
        manager->process(*buffer16k(ramp(count, pushed)));
        // Skipped when process throws, although the audio was already appended. After a failed
        // push the tests therefore retry with processBufferedAudio, not with another push.
        pushed += count;
    }
    std::size_t pushed = 0;
};

TEST(StreamingEouAsrManagerTest, CreationLogsItsChunkAndDebounceAndNamesTheModel) {
    struct Case {
        StreamingChunkSize size;
        int debounce;
        const char* line;
        const char* name;
    };
    // The ms320 case shows 630, the length of its window, in both the log line and the name.
    for (const auto& c : std::vector<Case>{
             {StreamingChunkSize::ms160, 1280, "Initialized with chunk size: 160ms, EOU debounce: 1280ms", "Parakeet EOU 120M (160ms)"},
             {StreamingChunkSize::ms320, 1280, "Initialized with chunk size: 630ms, EOU debounce: 1280ms", "Parakeet EOU 120M (630ms)"},
             {StreamingChunkSize::ms1280, 500, "Initialized with chunk size: 1280ms, EOU debounce: 500ms", "Parakeet EOU 120M (1280ms)"}}) {
        LogCapture log("StreamingEOU");
        StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, c.size, c.debounce);
        // Changed after creation to show that the log line keeps the creation value and that the
        // setter logs nothing.
        manager.setEouDebounceMs(700);
        EXPECT_EQ(log.messages(), (std::vector<std::string>{c.line}));
        EXPECT_EQ(manager.displayName(), c.name);
        EXPECT_EQ(manager.eouDebounceMs(), 700);
        EXPECT_EQ(manager.currentTranscript(), "");
        EXPECT_TRUE(manager.tokenTimestampsMs().empty() && manager.rawTokenStrings().empty() &&
                    manager.eouTimestampsMs().empty());
        EXPECT_FALSE(manager.eouDetected());
    }
}

TEST(StreamingEouAsrManagerTest, AudioIsKeptBeforeAnyModelAndChunksNeedModels) {
    StreamingEouAsrManager manager(coreml::MLModelConfiguration{}, StreamingChunkSize::ms160);
    // One sample short of the 2,560-sample window: the loop body never runs, so the absence of
    // models goes unnoticed.
    manager.appendAudio(*buffer16k(ramp(2559)));
    EXPECT_NO_THROW(manager.processBufferedAudio());
    // The 2,560th sample completes the window, and the chunk now has to report that no models are
    // loaded.
    manager.appendAudio(*buffer16k(ramp(1)));
    try {
        manager.processBufferedAudio();
        FAIL() << "a chunk ran without models";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
    }
    EXPECT_THROW(manager.appendSilence(-1), std::invalid_argument);
    // NaN is neither below 0 nor above the limit, so it needs its own rejection.
    EXPECT_THROW(manager.appendSilence(NAN), std::invalid_argument);
}

TEST(StreamingEouAsrManagerTest, TheChunkLoopRunsEveryWholeWindowAndShiftsByTheChunk) {
    Scripted big(StreamingChunkSize::ms1280);
    // Under ms1280 the shift equals the window, so two chunks consume 40,960 samples.
    big.push(50000);
    EXPECT_EQ(big.models->encoderCalls, 2);
    big.push(11439);  // 9,040 were left: one sample short of a window
    EXPECT_EQ(big.models->encoderCalls, 2);
    big.push(1);
    EXPECT_EQ(big.models->encoderCalls, 3);

    Scripted small(StreamingChunkSize::ms160);
    // The first push fills a window and leaves 1,280 samples after the shift, so each further
    // 1,280 completes another one.
    small.push(2560);
    small.push(1280);
    small.push(1280);
    EXPECT_EQ(small.models->encoderCalls, 3);
    // The second window starts 1,280 samples in: it holds the mel features of samples 1,280 to 3,840.
    AudioMelSpectrogram mel{AudioMelSpectrogram::Configuration{}};
    const auto window = ramp(2560, 1280);
    // Equality also requires the default mel configuration to give the same features as the one
    // the recognizer builds for itself.
    EXPECT_EQ(small.models->audioSignals[1], mel.compute(window, 0).values);
    EXPECT_EQ(small.models->audioLengths, (std::vector<int>{17, 17, 17}));
    // The caches travel from chunk to chunk.
    EXPECT_EQ(small.models->cacheLengths, (std::vector<int>{0, 1, 2}));
}

TEST(StreamingEouAsrManagerTest, FinishRunsWhatIsLeftPaddedWithZeros) {
    Scripted scripted(StreamingChunkSize::ms1280);
    // Far below a window, so nothing runs until finish pads it.
    scripted.push(100);
    EXPECT_EQ(scripted.models->encoderCalls, 0);
    scripted.manager->finish();
    ASSERT_EQ(scripted.models->encoderCalls, 1);
    auto padded = ramp(100);
    padded.resize(20480, 0.0f);  // 20,380 zeros
    AudioMelSpectrogram mel{AudioMelSpectrogram::Configuration{}};
    EXPECT_EQ(scripted.models->audioSignals[0], mel.compute(padded, 0).values);
    // The buffer is empty by now, so a second finish must not run a chunk of pure padding.
    scripted.manager->finish();
    EXPECT_EQ(scripted.models->encoderCalls, 1);

    // Audio appended but not yet processed goes out whole: every window, then the padded rest.
    scripted.manager->appendAudio(*buffer16k(ramp(20480 + 100)));
    // One full window goes out and, as ms1280 has no overlap, exactly 100 samples are left for the
    // padded chunk: two more calls on top of the first.
    scripted.manager->finish();
    EXPECT_EQ(scripted.models->encoderCalls, 3);
}

TEST(StreamingEouAsrManagerTest, TokensCarryPiecesAndTimesAndTheTranscriptGrows) {
    Scripted scripted(StreamingChunkSize::ms320);
    // Chunk 0 frame 1 "▁Hel", chunk 1 frame 0 "lo" and an id the vocabulary lacks, chunk 2 frame 3 "▁world".
    scripted.models->script = [](int chunk, int frame, int step) {
        if (chunk == 0 && frame == 1 && step == 0) return 5;
        // Two tokens from the same frame, at steps 0 and 1; they must share one time.
        if (chunk == 1 && frame == 0 && step < 2) return step == 0 ? 6 : 99;
        if (chunk == 2 && frame == 3 && step == 0) return 7;
        return kBlank;
    };
    std::vector<std::string> partials, answered;
    scripted.manager->setPartialCallback([&](const std::string& text) {
        partials.push_back(text);
        // Called once the call has let go of the lock: the manager answers from inside its own
        // callback, with the state the whole call left.
        answered.push_back(scripted.manager->currentTranscript());
    });
    // Exactly four windows: one of 10,080 samples and three more shifts of 5,120.
    scripted.push(10080 + 3 * 5120);
    EXPECT_EQ(scripted.models->encoderCalls, 4);
    // Three texts for four chunks, because chunk 3 yields no token and stays silent. The unknown
    // id 99 adds nothing to "Hello".
    EXPECT_EQ(partials, (std::vector<std::string>{"Hel", "Hello", "Hello world"}));
    // All three callbacks wait until the push has released the lock, so each query already finds
    // the final text.
    EXPECT_EQ(answered, std::vector<std::string>(3, "Hello world"));
    // With 4 frames of 80 ms per chunk, chunk 0 frame 1 is at 80, chunk 1 frame 0 at 4 × 80 = 320
    // for both of its tokens, and chunk 2 frame 3 at 11 × 80 = 880.
    EXPECT_EQ(scripted.manager->tokenTimestampsMs(), (std::vector<std::int64_t>{80, 320, 320, 880}));
    EXPECT_EQ(scripted.manager->rawTokenStrings(), (std::vector<std::string>{"\u2581Hel", "lo", "<id:99>", "\u2581world"}));
    // The 4,960 samples left over run as a fifth, padded chunk, for which the script gives blanks,
    // so the text does not change.
    EXPECT_EQ(scripted.manager->finish(), "Hello world");
    EXPECT_TRUE(scripted.manager->tokenTimestampsMs().empty() && scripted.manager->rawTokenStrings().empty());
    EXPECT_EQ(scripted.manager->currentTranscript(), "");
}

TEST(StreamingEouAsrManagerTest, WithoutATokenizerFinishGivesNothingAndKeepsTheLists) {
    Scripted scripted(StreamingChunkSize::ms160, 1280, false);
    scripted.models->script = [](int chunk, int frame, int step) { return chunk == 0 && frame == 0 && step == 0 ? 5 : kBlank; };
    scripted.push(2560);
    // The empty answer comes from the missing tokenizer, not from missing tokens: the next line
    // still finds the time of the decoded token.
    EXPECT_EQ(scripted.manager->finish(), "");
    EXPECT_EQ(scripted.manager->tokenTimestampsMs(), (std::vector<std::int64_t>{0}));
    // Pieces come from the vocabulary, so without one the token has a time but no piece.
    EXPECT_TRUE(scripted.manager->rawTokenStrings().empty());
}

// Under ms160 each chunk advances the stream by 1,280 samples, or 80 ms, so S after chunk n is (n
// + 1) × 80 ms. An end token in chunk 3 starts the timer at 320 ms, and 1,280 ms later, at 1,600
// ms, chunk 19 confirms it. With no debounce chunk 3 confirms it itself. A token in chunk 10
// cancels the pending end, and no later end token starts another.
TEST(StreamingEouAsrManagerTest, AnEndIsConfirmedAfterTheDebounceOfTokenFreeAudio) {
    struct Case {
        const char* name;
        int debounce;
        std::vector<int> eouChunks, tokenChunks;
        std::vector<std::int64_t> ends;  // S × 1000 / 16000 at confirmation
        const char* line;
    };
    const std::vector<Case> cases = {
        {"sixteen chunks of 80 ms later", 1280, {3}, {}, {1600}, "EOU confirmed at chunk 19 (1600ms)"},
        {"at once without a debounce", 0, {3}, {}, {320}, "EOU confirmed at chunk 3 (320ms)"},
        {"not when speech resumes", 1280, {3}, {10}, {}, nullptr},
        {"the timer runs on without end tokens", 1280, {3, 4, 5}, {}, {1600}, "EOU confirmed at chunk 19 (1600ms)"},
        {"once until a reset", 0, {3, 8}, {}, {320}, "EOU confirmed at chunk 3 (320ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("StreamingEOU");
        Scripted scripted(StreamingChunkSize::ms160, c.debounce);
        scripted.models->script = [&](int chunk, int frame, int step) {
            // One token per chunk at most: later steps and frames are blank.
            if (frame != 0 || step != 0) return kBlank;
            if (std::count(c.eouChunks.begin(), c.eouChunks.end(), chunk)) return kEou;
            return std::count(c.tokenChunks.begin(), c.tokenChunks.end(), chunk) ? 5 : kBlank;
        };
        std::vector<std::string> heard;
        scripted.manager->setEouCallback([&](const std::string& text) { heard.push_back(text); });
        // Gives 26 chunks, numbered 0 to 25, so the stream runs on past chunk 19 and a second
        // confirmation would show up.
        scripted.push(2560 + 25 * 1280);
        EXPECT_EQ(scripted.manager->eouTimestampsMs(), c.ends);
        EXPECT_EQ(scripted.manager->eouDetected(), !c.ends.empty());
        EXPECT_EQ(heard.size(), c.ends.size());
        int confirmations = 0;
        // Other messages, such as the one logged at creation, are passed over; only confirmations
        // are compared and counted.
        for (const auto& line : log.messages())
            if (line.starts_with("EOU confirmed")) {
                ++confirmations;
                EXPECT_EQ(line, c.line);
            }
        EXPECT_EQ(confirmations, c.line ? 1 : 0);
    }
}

TEST(StreamingEouAsrManagerTest, AFailedChunkChangesNothingAndIsDecodedAgain) {
    Scripted scripted(StreamingChunkSize::ms160);
    // Each chunk yields one token on its first frame, alternating between ids 5 and 6, so every
    // completed chunk adds one time.
    scripted.models->script = [](int chunk, int frame, int step) { return frame == 0 && step == 0 ? 5 + chunk % 2 : kBlank; };
    scripted.push(2560);
    scripted.models->failingEncoderCalls = 1;
    EXPECT_THROW(scripted.push(1280), std::runtime_error);
    // No new audio is needed: the failed window is still at the front of the buffer.
    scripted.manager->processBufferedAudio();
    // The window that failed ran again on the caches the failure left untouched.
    EXPECT_EQ(scripted.models->cacheLengths, (std::vector<int>{0, 1}));
    EXPECT_EQ(scripted.models->audioSignals[1], AudioMelSpectrogram(AudioMelSpectrogram::Configuration{}).compute(ramp(2560, 1280), 0).values);
    // The second token is at 1 × 2 × 40 = 80 ms. Had the failed attempt counted as a chunk, it
    // would be at 160.
    EXPECT_EQ(scripted.manager->tokenTimestampsMs(), (std::vector<std::int64_t>{0, 80}));

    // A decoder that fails after a token leaves no token, time or decoder step behind.
    scripted.models->omitTokenIdFromFrame = 1;
    EXPECT_THROW(scripted.push(1280), RnntDecoderError);
    // Moves the failing frame far beyond the two frames of a chunk, which switches the failure
    // off.
    scripted.models->omitTokenIdFromFrame = 1 << 30;
    scripted.manager->processBufferedAudio();
    // A single entry at 160 shows that the token from the broken attempt was dropped and not added
    // twice.
    EXPECT_EQ(scripted.manager->tokenTimestampsMs(), (std::vector<std::int64_t>{0, 80, 160}));
    EXPECT_EQ(scripted.models->cacheLengths.back(), 2);

    // Here the encoder call itself returns but its result lacks the encoded frames, so the failure
    // falls between encoder and decoder.
    scripted.models->omitEncodedOutput = true;
    try {
        scripted.push(1280);
        FAIL() << "a chunk without encoder output decoded";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Missing encoder output");
    }
    scripted.models->omitEncodedOutput = false;
    scripted.manager->processBufferedAudio();
    // Three chunks had completed before, so the repeated one starts from cache length 3.
    EXPECT_EQ(scripted.models->cacheLengths.back(), 3);
}

TEST(StreamingEouAsrManagerTest, CleanupReleasesTheModelsAndTheBuffer) {
    LogCapture log("StreamingEOU");
    Scripted scripted(StreamingChunkSize::ms160);
    scripted.models->script = [](int, int frame, int step) { return frame == 0 && step == 0 ? 5 : kBlank; };
    // Less than a window, so the samples are still waiting in the buffer when cleanup runs.
    scripted.push(2000);
    scripted.manager->cleanup();
    EXPECT_EQ(log.messages().back(), "StreamingEouAsrManager resources cleaned up");
    // Had the 2,000 samples survived, finish would have tried to run them as a padded chunk; with
    // the buffer emptied it returns at once and the encoder is never called.
    EXPECT_EQ(scripted.manager->finish(), "");
    EXPECT_EQ(scripted.models->encoderCalls, 0);
    // A full window now reaches the chunk step, which fails because the models are gone.
    EXPECT_THROW(scripted.push(2560), ASRError);
    EXPECT_EQ(scripted.manager->currentTranscript(), "");
}

TEST(StreamingEouAsrManagerTest, TokenTimesCountFramesFromTheStreamStart) {
    // Chunk 2 with 4 frames per chunk, frame 3: (8 + 3) × 80 = 880.
    EXPECT_EQ(StreamingEouAsrManager::frameTimestampsMs(2 * 4, {3}, 80), (std::vector<std::int64_t>{880}));
    // Without frames the offset plays no part and the list is empty.
    EXPECT_EQ(StreamingEouAsrManager::frameTimestampsMs(5, {}, 40), (std::vector<std::int64_t>{}));
    EXPECT_EQ(StreamingEouAsrManager::frameTimestampsMs(0, {0, 1}, 40), (std::vector<std::int64_t>{0, 40}));
}

}  // namespace
}  // namespace velomir
