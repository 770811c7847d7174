// The streaming session's step loop and stream on the generated pack's models, with a scripted
// end-of-speech logit where a case needs one the pack does not make.
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionFactory.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStepLoop.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"
#include "Velomir/TTS/Pocket/testdata/GeneratedPocketModels.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace velomir {
namespace {

namespace S = PocketTtsSynthesizer;
using testing::GeneratedPocketModels;

// Every test here shares this one generated pack, so a case that needs a model to behave
// differently wraps it, as scriptedStep does, and leaves the pack itself unchanged.
const GeneratedPocketModels& models() { return GeneratedPocketModels::shared(); }

// The pack's step model with its end-of-speech logit replaced by `logit(call)`.
std::shared_ptr<coreml::MLModel> scriptedStep(std::function<float(int)> logit) {
    // The lambda below holds the real model by shared pointer, so the wrapper can outlive this
    // call.
    auto inner = models().flowLMStep;
    // The counter sits behind a shared pointer because a std::function copies its callable; every
    // copy then advances the same count. It runs over the model's whole life and does not restart
    // for a new piece, so call equals the step number only while a session speaks a single chunk.
    auto calls = std::make_shared<std::atomic<int>>(0);
    return coreml::MLModel::make(coreml::makeFunctionBackend(
        inner->modelDescription(), [inner, calls, logit](const coreml::MLFeatureProvider& input, coreml::MLState*) {
            std::map<std::string, coreml::MLFeatureValue> outputs;
            const auto result = inner->prediction(input);
            // Everything the real step returned is passed on. Only eos_out is overwritten
            // afterwards, so the session still receives the pack's own values under all other
            // names.
            for (const auto& name : result->featureNames()) outputs[name] = *result->featureValue(name);
            auto eos = coreml::MLMultiArray::make({1, 1, 1}, coreml::MLMultiArrayDataType::float32);
            eos->setValue(0, logit((*calls)++));
            outputs["eos_out"] = coreml::MLFeatureValue(eos);
            return outputs;
        }));
}

// Builds a session on the cache path with an empty six-layer voice cache. voicePosition moves only
// the position counters, which lets a test begin close to the end of the cache without
// conditioning hundreds of rows first.
PocketTtsSession::Setup cacheSetup(std::shared_ptr<coreml::MLModel> step, std::int64_t voicePosition = 0) {
    const auto& pack = models();
    PocketTtsSession::Setup setup;
    PocketTtsSession::CachePath path;
    // One model fills both conditioning roles, which is why both key lists below are the pack's
    // condKeys.
    path.condModel = path.condPrefillModel = pack.condPrefill;
    path.useCondPrefill = true;
    path.stepModel = std::move(step);
    path.flowModel = pack.flowDecoder;
    path.condLayerKeys = pack.condKeys;
    path.condPrefillLayerKeys = pack.condKeys;
    path.flowlmLayerKeys = pack.flowKeys;
    path.voiceKVSnapshot = S::emptyKVCache(6, false);
    // Each layer carries its own counter, so all of them have to be moved to the same position.
    for (auto& counter : path.voiceKVSnapshot.positions) counter->setValue(0, static_cast<double>(voicePosition));
    setup.cachePath = std::move(path);
    setup.mimiModel = pack.mimiDecoder;
    setup.mimiKeys = pack.mimiKeys;
    setup.constants = PocketTtsConstantsLoader::loadConstants(pack.pack());
    setup.bosEmb = S::bosEmbeddingArray(setup.constants.bosEmbedding);
    setup.maxTokensPerChunk = 200;
    setup.mimiState.tensors = S::initialMimiState(pack.pack(), pack.mimiKeys.stateShapes);
    return setup;
}

struct Spoken {
    std::vector<S::AudioFrame> frames;
    std::string failure;  // "" when the stream ended normally
};

// Queues all the text and closes the input before reading, so the stream has a definite end and
// the loop below cannot wait for more text.
Spoken speak(PocketTtsSession& session, const std::vector<std::string>& pieces) {
    for (const auto& piece : pieces) session.send(piece);
    session.finishInput();
    Spoken spoken;
    // Only reading is inside the try. Frames delivered before a failure are kept, so a test can
    // check how far the session came as well as the message. An exception of another type is not
    // caught and fails the test.
    try {
        while (auto frame = session.frames().next()) spoken.frames.push_back(std::move(*frame));
    } catch (const PocketTTSError& error) {
        spoken.failure = error.what();
    }
    return spoken;
}

std::vector<int> frameIndices(const Spoken& spoken) {
    std::vector<int> indices;
    for (const auto& frame : spoken.frames) indices.push_back(frame.frameIndex);
    return indices;
}

TEST(PocketTtsSession, TheEndOfSpeechAtStepSevenYieldsItsFrameAndTheTailAfterIt) {
    // Six words: one frame after the end of speech, so steps 0 … 7 + 1 + 1.
    auto session = PocketTtsSession::start(cacheSetup(scriptedStep([](int call) { return call == 7 ? -3.0f : -9.0f; })));
    const auto spoken = speak(*session, {"one two three four five six"});
    EXPECT_EQ(spoken.failure, "");
    EXPECT_EQ(frameIndices(spoken), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (const auto& frame : spoken.frames) {
        EXPECT_EQ(frame.samples.size(), 1920u);
        EXPECT_EQ(frame.utteranceIndex, 0);
        EXPECT_EQ(frame.chunkCount, 1);
    }
}

// The threshold is strict: exactly -4 does not end the speech, although -3 does in the test above.
// NaN compares false with everything and so never ends it either. Both runs go on to the frame cap
// of 62 and finish without an error.
TEST(PocketTtsSession, ALogitOfMinusFourOrNaNIsNoEndAndThreeWordsStopQuietlyAtTheirFrameCap) {
    for (const float logit : {-4.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto session = PocketTtsSession::start(cacheSetup(scriptedStep([logit](int) { return logit; })));
        const auto spoken = speak(*session, {"alpha beta gamma"});
        EXPECT_EQ(spoken.failure, "") << logit;
        EXPECT_EQ(spoken.frames.size(), 62u) << logit;
    }
}

TEST(PocketTtsSession, ConditioningEndingAtFiveHundredWithoutAnEndExhaustsTheCacheAfterTwelveFrames) {
    const std::string text = "alpha beta gamma";
    const auto constants = PocketTtsConstantsLoader::loadConstants(models().pack());
    // Tokens are counted on the prepared text, because preparation may change the text and with it
    // the number of positions that conditioning takes.
    const auto tokens = static_cast<std::int64_t>(
        constants.tokenizer.encode(S::prepareText(text, false, PocketTtsLanguage::english).text).size());
    // Starting the voice at 500 - tokens makes conditioning end at 500 whatever the tokenizer
    // yields. That leaves 512 - 500 = 12 positions, one for each generated frame, and the logit of
    // -9 never ends the speech before they run out.
    auto session = PocketTtsSession::start(cacheSetup(scriptedStep([](int) { return -9.0f; }), 500 - tokens));
    const auto spoken = speak(*session, {text});
    // The twelve finished frames still reach the reader; the error comes after them.
    EXPECT_EQ(spoken.frames.size(), 12u);
    EXPECT_EQ(spoken.failure,
              "Processing failed: PocketTTS generation exhausted the KV cache before completing the text: conditioning "
              "ended at position 500, capacity 512");
}

// The blank first piece must not use up an utterance index, so the two spoken pieces are numbered
// 0 and 1.
TEST(PocketTtsSession, BlankPiecesCountForNothingAndEveryPieceStartsItsFramesAtZero) {
    testing::LogCapture log("PocketTtsSession");
    auto session = PocketTtsSession::start(cacheSetup(models().flowLMStep));
    const auto spoken = speak(*session, {"  \n", "Hello there.", "Again."});
    ASSERT_EQ(spoken.failure, "");
    std::vector<int> utterances, starts;
    for (std::size_t index = 0; index < spoken.frames.size(); ++index) {
        const auto& frame = spoken.frames[index];
        // One entry is added for every frame numbered 0, so a numbering that restarted inside a
        // piece would show up as a repeated utterance.
        if (frame.frameIndex == 0) starts.push_back(*frame.utteranceIndex);
        // Only neighbouring repeats are merged. Frames of two pieces that were mixed would give a
        // list such as 0, 1, 0 and fail the comparison.
        if (utterances.empty() || utterances.back() != *frame.utteranceIndex) utterances.push_back(*frame.utteranceIndex);
    }
    EXPECT_EQ(utterances, (std::vector<int>{0, 1}));
    EXPECT_EQ(starts, (std::vector<int>{0, 1}));
    // Each piece ends five steps after its end of speech (a short text: three frames after it).
    const auto lines = log.messages();
    // The log gives the length of the piece, 12 characters for "Hello there.", and the next check
    // makes sure that its words do not appear.
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith("Session enqueued <12 chars>, 1 chunk(s)")));
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr("Hello"))));
    // One entry is added for each end-of-speech line, in log order, so comparing the lists also
    // proves that exactly two were logged. The search string is 13 characters long, hence at + 13
    // is where the step number begins.
    std::vector<std::size_t> expected, made(2, 0);
    for (const auto& line : lines)
        if (const auto at = line.find(" EOS at step "); at != std::string::npos)
            expected.push_back(std::stoul(line.substr(at + 13)) + 5);
    for (const auto& frame : spoken.frames) ++made[static_cast<std::size_t>(*frame.utteranceIndex)];
    EXPECT_EQ(made, expected);
}

// Covers both ways to stop: the session's own cancel, and a cancelled token on the thread that
// reads. In both cases next() gives an empty result and does not throw.
TEST(PocketTtsSession, CancellingBeforeAnyTextOrFromTheWaitingReaderEndsTheFramesWithoutError) {
    auto early = PocketTtsSession::start(cacheSetup(models().flowLMStep));
    early->cancel();
    EXPECT_FALSE(early->frames().next());

    auto waiting = PocketTtsSession::start(cacheSetup(models().flowLMStep));
    foundation::CancellationToken reader;
    std::thread canceller([&] {
        // No text is ever sent before this point, so only the cancellation can release the reader.
        // The pause gives it time to be waiting inside next() first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.cancel();
    });
    {
        foundation::CancellationScope scope(reader);
        EXPECT_FALSE(waiting->frames().next());
    }
    canceller.join();
    // Cancelling the reader's token also cancels the stream's own token, and a later send is
    // accepted without throwing.
    EXPECT_TRUE(waiting->frames().token().isCancelled());
    waiting->send("Never spoken.");
    waiting->cancel();  // returns: the generation thread has ended
}

TEST(PocketTtsSession, TheStatefulPathConditionsAClonedVoiceOnceAndRefusesAShortPrompt) {
    testing::LogCapture log("PocketTtsSession");
    const auto bundle = models().pack() / "pocket_state.mlmodelc";
    coreml::MLModelConfiguration prefill, generate;
    // Both models come from the same bundle and differ only in the function selected.
    prefill.functionName = "prefill";
    generate.functionName = "generate";
    const PocketTtsStateModels stateModels{coreml::MLModel::load(bundle, prefill), coreml::MLModel::load(bundle, generate)};
    const auto stateSetup = [&](std::size_t promptValues) {
        auto setup = cacheSetup(models().flowLMStep);
        // The cache path is removed so that the session has only the state path to run on.
        setup.cachePath.reset();
        PocketTtsVoiceData voice{std::vector<float>(promptValues, 0.01f), 100, std::nullopt};
        setup.statePath = PocketTtsSession::StatePath{stateModels, voice, true};
        // One position more than the prompt's 100 rows, and the position that the snapshot's log
        // line reports.
        setup.voiceCachePosition = 101;
        return setup;
    };
    auto session = PocketTtsSession::start(stateSetup(100 * 1024));
    const auto spoken = speak(*session, {"Hello there.", "Again."});
    EXPECT_EQ(spoken.failure, "");
    EXPECT_FALSE(spoken.frames.empty());
    const auto lines = log.messages();
    // Two pieces are spoken but the line appears once: the voice is conditioned a single time and
    // its snapshot serves both.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Session state voice snapshot ready at position 101"), 1);

    // 99 rows of 1024 make 101376 values where 100 rows need 102400. The session still starts; the
    // error reaches the caller through the frames.
    auto shortPrompt = PocketTtsSession::start(stateSetup(99 * 1024));
    EXPECT_EQ(speak(*shortPrompt, {"Hello."}).failure,
              "Processing failed: PocketTTS voice prompt holds 101376 values, expected 102400");
}

TEST(PocketTtsSession, TheSameSeedDrawsTheSameLatentsAndAnotherSeedOthers) {
    const auto latents = [](std::uint64_t seed) {
        // Declared before the session and therefore destroyed after it, so the recorder is still
        // there for as long as the session can call its model.
        testing::RecordingModel decoder(models().mimiDecoder);
        auto setup = cacheSetup(models().flowLMStep);
        setup.mimiModel = decoder.model;
        setup.rng = SeededRNG(seed);
        auto session = PocketTtsSession::start(std::move(setup));
        EXPECT_EQ(speak(*session, {"Hello there."}).failure, "");
        std::vector<float> values;
        // The latents are read where they enter the audio decoder, flattened in call order. A
        // different number of frames would therefore also make two runs unequal.
        for (const auto& call : decoder.calls) {
            const auto& latent = *call.at("latent").multiArrayValue();
            for (std::size_t index = 0; index < latent.count(); ++index) values.push_back(static_cast<float>(latent.value(index)));
        }
        return values;
    };
    const auto first = latents(42);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(latents(42), first);
    EXPECT_NE(latents(S::randomSeed()), first);
}

// The generator must advance equally at every temperature. Comparing its state with one stepped 64
// times by hand shows that a temperature of zero scales the noise away but does not skip the
// draws.
TEST(PocketTtsNoise, SeededDrawsRepeatAndTemperatureZeroStillDrawsSixtyFourValues) {
    SeededRNG first(42), second(42), cold(42), reference(42);
    EXPECT_EQ(S::drawNoise(first, 0.7f), S::drawNoise(second, 0.7f));
    const auto zeros = S::drawNoise(cold, 0.0f);
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](float value) { return value == 0; }));
    for (int draw = 0; draw < 64; ++draw) reference.next();
    EXPECT_EQ(cold, reference);  // no draw of this generator is ever rejected in 64
}

}  // namespace
}  // namespace velomir
