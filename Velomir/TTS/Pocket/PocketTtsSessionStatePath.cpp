// The session's chunks on the stateful placement: the engine and the voice's snapshot are made
// on the first chunk and kept; every chunk restores the snapshot, prefills its text and steps
// through "generate" with noise drawn before each step.
#include "Velomir/TTS/Pocket/PocketTtsSession.hpp"

#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSessionLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsStepLoop.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {

namespace S = PocketTtsSynthesizer;

namespace {

// Floats in one embedding row; the prompt's length in values is computed from it.
constexpr std::size_t kRowWidth = 1024;

// Lays the rows end to end for the engine: 3 rows of 1024 become 3072 floats. No rows give an
// empty vector. The width only sizes the reservation; the rows are copied at their real length.
std::vector<float> joined(const std::vector<std::vector<float>>& rows) {
    std::vector<float> flat;
    flat.reserve(rows.size() * kRowWidth);
    for (const auto& row : rows) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

}  // namespace

// Made on first use and then reused. Only `generateChunkState` calls it, on the generation thread,
// so it takes no lock.
PocketTtsStateEngine& PocketTtsSession::stateEngine() {
    if (stateEngine_) return *stateEngine_;
    if (!setup_.statePath)
        throw PocketTTSError::processingFailed("PocketTTS state session missing multifunction models");
    stateEngine_ = std::make_unique<PocketTtsStateEngine>(setup_.statePath->stateModels, layerCount(setup_.language));
    return *stateEngine_;
}

// Builds the voice's state once, from one of three sources: a ready cache, an empty prompt or an
// audio prompt. The prompt cases run on the shared engine and leave it changed, so the caller must
// restore the snapshot before using the engine.
const PocketTtsStateEngine::Fp16Snapshot& PocketTtsSession::stateVoiceSnapshot(PocketTtsStateEngine& engine) {
    if (stateVoiceSnapshot_) return *stateVoiceSnapshot_;
    if (!setup_.statePath) throw PocketTTSError::processingFailed("PocketTTS state session missing voice data");
    const auto& voice = setup_.statePath->voiceData;
    PocketTtsStateEngine::Fp16Snapshot snapshot;
    if (voice.cacheSnapshot) {
        // Converts the stored layers directly, without running the engine.
        snapshot = PocketTtsStateEngine::fp16Snapshot(voice.cacheSnapshot->layers, voice.cacheSnapshot->cacheSeqLen,
                                                      layerCount(setup_.language));
    } else if (voice.promptLength < 1) {
        // With no prompt the voice is simply the engine's state after a reset.
        engine.reset();
        snapshot = engine.snapshot();
    } else {
        const auto& bos = setup_.constants.bosBeforeVoice;
        if (!bos)
            throw PocketTTSError::processingFailed(
                "PocketTTS cloned-voice prefill requires bos_before_voice constant. Re-download the language pack "
                "(Velomir #592 fix).");
        // `promptLength` is at least 1 here, so the cast cannot wrap. A length of 125 asks for 125
        // * 1024 = 128000 values.
        const auto promptValues = static_cast<std::size_t>(voice.promptLength) * kRowWidth;
        // A prompt shorter than its stated length cannot condition the voice.
        if (voice.audioPrompt.size() < promptValues)
            throw PocketTTSError::processingFailed("PocketTTS voice prompt holds " +
                                                   std::to_string(voice.audioPrompt.size()) + " values, expected " +
                                                   std::to_string(promptValues));
        // The `bos_before_voice` values go ahead of the prompt, which is why the prefill counts
        // `promptLength + 1`: 126 rows for a prompt of 125.
        std::vector<float> rows(*bos);
        // Copies exactly the stated length; values beyond it are left out.
        rows.insert(rows.end(), voice.audioPrompt.begin(),
                    voice.audioPrompt.begin() + static_cast<std::ptrdiff_t>(promptValues));
        // Clears whatever the engine held, so the snapshot contains the voice alone.
        engine.reset();
        engine.prefill(rows, voice.promptLength + 1);
        snapshot = engine.snapshot();
    }
    // Stored only once it is complete: if a step above throws, the member stays empty and no
    // half-built voice is kept.
    stateVoiceSnapshot_ = std::move(snapshot);
    sessionLogger().info("Session state voice snapshot ready at position " +
                         std::to_string(static_cast<std::int64_t>(stateVoiceSnapshot_->position)));
    return *stateVoiceSnapshot_;
}

// Order matters throughout: snapshot, restore, prefill, plan, then the steps, all on one engine
// whose state carries over from call to call.
void PocketTtsSession::generateChunkState(S::FrameSink& sink, const std::string& text, bool isMidSentence,
                                          int chunkIndex, int chunkCount, int utteranceIndex) {
    auto& engine = stateEngine();
    // Refers to the member, which is set once and then kept, so it stays valid through the chunk.
    const auto& snapshot = stateVoiceSnapshot(engine);
    const auto prepared = S::prepareText(text, isMidSentence, setup_.language);
    sessionLogger().info("Session chunk " + std::to_string(chunkIndex) + " (state): " + S::quotedForLog(prepared.text));
    const auto ids =
        prepared.text.empty() ? std::vector<std::int64_t>{} : setup_.constants.tokenizer.encode(prepared.text);
    const auto rows = joined(S::embedTokens(ids, setup_.constants));

    // The engine still holds the previous chunk, or the conditioning run; restoring first puts the
    // text directly after the voice.
    engine.restore(snapshot);
    engine.prefill(rows, static_cast<std::int64_t>(ids.size()));
    // The engine reports its position as a float. Converting NaN or infinity to an integer is
    // undefined, so the check comes before the cast.
    const float reached = engine.position();
    if (!std::isfinite(reached))
        throw PocketTTSError::processingFailed("PocketTTS state position is not a finite number");
    const auto position = static_cast<std::int64_t>(reached);
    sessionLogger().info("State KV prefilled to position " + std::to_string(position));
    // Uses the position after voice and text, and the chunk's text as it was before preparation.
    const auto plan = S::planSteps(position, text, prepared.framesAfterEos);

    const auto& bos = setup_.constants.bosEmbedding;
    // Takes at most the first 32 values as the start input; a shorter embedding is taken whole, so
    // the range stays inside the vector.
    std::vector<float> sequence(bos.begin(),
                                bos.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bos.size(), 32)));
    // Holds the latest step's result for `emit`, which must run after `step` and before the next
    // one overwrites it.
    PocketTtsStateEngine::Step stepped;
    S::runStepLoop(plan, sink,
                   {.step =
                        [&](int) {
                            // `generate` takes the noise as an input, so it is drawn before every
                            // step, and the generator advances even when a step's frame is not
                            // emitted.
                            const auto noise = S::drawNoise(setup_.rng, setup_.temperature);
                            stepped = engine.generate(sequence, noise);
                            return stepped.eosLogit;
                        },
                    .emit =
                        [&](int step) {
                            // The engine has already produced the latent, so only the codec
                            // remains to be run for the frame.
                            yieldFrame(sink, stepped.latent, step, chunkIndex, chunkCount, utteranceIndex);
                            // The latent becomes the next step's input, in place of the BOS values
                            // used for the first.
                            sequence = stepped.latent;
                        },
                    .endOfSpeech =
                        [&](int step) {
                            sessionLogger().info("Session chunk " + std::to_string(chunkIndex) +
                                                 " (state) EOS at step " + std::to_string(step));
                        }});
}

}  // namespace velomir
