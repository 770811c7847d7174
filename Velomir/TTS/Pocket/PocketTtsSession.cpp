/*
 * Turns queued text into audio frames on one generation thread. The loop takes a piece from the
 * input channel, trims it, cuts it into chunks and generates them in order, either through the
 * separate models here or through the stateful engine. In the separate-model path each step feeds
 * its latent back as the next step's input, and the codec turns that latent into samples for the
 * sink. Pieces and chunks share the codec state and the noise generator in `setup_`, so they must
 * run one after another. Callers on other threads reach the loop through the channel and the frame
 * stream.
 */
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Channel.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStepLoop.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextChunking.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include <algorithm>

namespace velomir {

namespace S = PocketTtsSynthesizer;

namespace {
// Upper limit on the chunk size aimed at, below the hard budget: a budget of 200 tokens aims at
// 50, a budget of 30 aims at 30.
constexpr std::int64_t kChunkTokenTarget = 50;
}

const AppLogger& sessionLogger() {
    // A function-local static is initialised once even when several threads log first at the same
    // time.
    static const AppLogger shared("PocketTtsSession");
    return shared;
}

PocketTtsSession::PocketTtsSession(Setup setup)
    : setup_(std::move(setup)), textInput_(std::make_shared<foundation::Channel<std::string>>()) {}

std::shared_ptr<PocketTtsSession> PocketTtsSession::start(Setup setup) {
    // Plain `new`, because the constructor is private and `make_shared` could not call it.
    std::shared_ptr<PocketTtsSession> session(new PocketTtsSession(std::move(setup)));
    // The thread gets a raw pointer: a shared one would let the thread keep its own session alive.
    // The loop may run before `frames_` is assigned, so it must write through `sink` and leave
    // `frames_` alone. The second callback holds just the channel; finishing it releases a loop
    // waiting for text.
    auto* self = session.get();
    // The thread lives no longer than the session: its destructor stops and joins it.
    session->frames_ = S::FrameStream::start([self](S::FrameSink& sink) { self->generationLoop(sink); },
                                             [input = session->textInput_] { input->finish(); });
    return session;
}

// The explicit stop is needed: `stateEngine_` and `stateVoiceSnapshot_` are declared after
// `frames_`, so they would be destroyed before it while the thread could still be using them.
PocketTtsSession::~PocketTtsSession() { cancel(); }

void PocketTtsSession::send(std::string text) { textInput_->send(std::move(text)); }

void PocketTtsSession::finishInput() { textInput_->finish(); }

// Waits for the generation thread, so it must not be called from that thread.
void PocketTtsSession::cancel() { frames_.stopAndWait(); }

void PocketTtsSession::generationLoop(S::FrameSink& sink) {
    int utterance = 0;
    // `next()` gives nothing once the input is finished and drained; leaving the loop ends the
    // thread's work.
    while (auto piece = textInput_->next()) {
        // Checked again after the wait, since stopping also finishes the input and pieces queued
        // earlier may still come out.
        if (sink.isCancelled()) return;
        const std::string text = unicode::trimmedWhitespace(*piece);
        // A blank piece takes no utterance number: "Hi", " ", "Bye" are numbered 0 and 1.
        if (text.empty()) continue;
        const auto chunks = S::chunkText(text, setup_.constants.tokenizer, setup_.maxTokensPerChunk,
                                         std::min(setup_.maxTokensPerChunk, kChunkTokenTarget), false,
                                         setup_.voiceCachePosition, false, setup_.language);
        sessionLogger().info("Session enqueued " + S::quotedForLog(text) + ", " + std::to_string(chunks.size()) +
                             " chunk(s)");
        // Cancellation is looked at before each chunk, so the remaining chunks of a long piece are
        // dropped.
        for (std::size_t index = 0; index < chunks.size() && !sink.isCancelled(); ++index)
            generateChunk(sink, chunks[index].text, chunks[index].isMidSentence, static_cast<int>(index),
                          static_cast<int>(chunks.size()), utterance);
        ++utterance;
    }
}

void PocketTtsSession::yieldFrame(S::FrameSink& sink, std::span<const float> latent, int step, int chunkIndex,
                                  int chunkCount, int utteranceIndex) {
    // Decoding advances `mimiState`, so this must run once per frame and in playing order.
    auto samples = S::runMimiDecoder(latent, setup_.mimiState, *setup_.mimiModel, setup_.mimiKeys);
    sink.yield({std::move(samples), step, chunkIndex, chunkCount, utteranceIndex});
}

void PocketTtsSession::generateChunk(S::FrameSink& sink, const std::string& text, bool isMidSentence, int chunkIndex,
                                     int chunkCount, int utteranceIndex) {
    // The stateful path wins whenever it is set; the cache path is not looked at then.
    if (setup_.statePath) {
        if (!setup_.statePath->statefulModelsSupported)
            throw PocketTTSError::processingFailed("PocketTTS `.aneState` placement requires a model runtime with stateful models");
        generateChunkState(sink, text, isMidSentence, chunkIndex, chunkCount, utteranceIndex);
        return;
    }
    const auto& path = setup_.cachePath;
    if (!path || !path->condModel || !path->stepModel || !path->flowModel)
        throw PocketTTSError::processingFailed("PocketTTS session misconfigured: IO models missing");
    const auto prepared = S::prepareText(text, isMidSentence, setup_.language);
    sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + ": " + S::quotedForLog(prepared.text));
    // Text that preparation leaves empty skips the tokenizer and conditions with no tokens.
    const auto ids =
        prepared.text.empty() ? std::vector<std::int64_t>{} : setup_.constants.tokenizer.encode(prepared.text);
    const auto embeddings = S::embedTokens(ids, setup_.constants);

    // Conditioning and stepping change the cache, so they work on a copy; writing to the snapshot
    // would let one chunk's text leak into the next.
    auto cache = S::copyKVCache(path->voiceKVSnapshot);
    S::conditionText(cache, embeddings, *path->condModel, path->condLayerKeys, path->condPrefillModel.get(),
                     path->condPrefillLayerKeys, path->useCondPrefill);
    // Planned after conditioning, because the position must already count both voice and text.
    const auto plan = S::planSteps(S::currentPosition(cache.positions), text, prepared.framesAfterEos);

    // The first input depends on the step model: with `vCacheKeys` it is the BOS embedding itself,
    // otherwise the start array.
    auto sequence =
        path->flowlmLayerKeys.vCacheKeys ? S::latentArray(setup_.constants.bosEmbedding) : S::startLatentArray();
    // Shared by the callbacks: `step` fills it and `emit` reads its transformer output, so `emit`
    // depends on a preceding `step`.
    S::FlowLMStepResult stepped;
    S::runStepLoop(
        plan, sink,
        {.step =
             [&](int) {
                 stepped = S::runFlowLMStep(sequence, setup_.bosEmb, cache, *path->stepModel, path->flowlmLayerKeys);
                 return stepped.eosLogit;
             },
         .emit =
             [&](int step) {
                 // Noise is drawn here rather than in `step`, so the generator moves on with
                 // emitted frames.
                 const auto latent =
                     S::runFlowDecoder(*stepped.transformerOut, *path->flowModel, setup_.rng, setup_.temperature);
                 yieldFrame(sink, latent, step, chunkIndex, chunkCount, utteranceIndex);
                 // Feeds the latent back; without this every step would see the start input again.
                 sequence = S::latentArray(latent);
             },
         .endOfSpeech =
             [&](int step) {
                 sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + " EOS at step " +
                                      std::to_string(step));
             }});
}

}  // namespace velomir
