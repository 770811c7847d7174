#pragma once
// One chunk of phoneme tokens through the seven stages of the legacy Kokoro set: albert,
// postAlbert (durations), alignment, prosody, noise, vocoder and tail, each handed fresh copies
// of the outputs before it in the element types the models take (16-bit everywhere but the
// noise model's and the tail's 32-bit inputs, and bert_dur in 32 bits where postAlbert declares
// it so). Returns 24 kHz samples, the frames per token and
// each stage's prediction time. Stateless; the caller's cancellation is checked between stages
// and surfaces unchanged. Nothing is logged.
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

// A stage's loaded model; throws KokoroAneError::modelNotLoaded with the stage's bundle name when
// there is none (KokoroAneModelStore::model).
using KokoroAneStageModels = std::function<std::shared_ptr<coreml::MLModel>(KokoroAneStage)>;

namespace KokoroAneSynthesizer {

// How a set's predicted durations become frame counts. The product's seven-stage sets round
// halves away from zero; the set made from the public ONNX export rounds them to even, as that
// graph's Round does, so that its frames stay those ONNX Runtime gives the export.
enum class DurationRounding { halvesAwayFromZero, halvesToEven };
DurationRounding durationRounding(KokoroAneVersion set);

// `set`: the kind of set the models come from (legacy or onnx), which rounds the durations.
// Throws KokoroAneError: invalidVoicePack (a style of other than 128 values, style_s first),
// modelNotLoaded, predictionFailed, unexpectedOutputShape, nonFiniteModelOutput (a duration not
// finite), acousticFramesExceedCap (more than 2000 frames); foundation::CancellationError.
KokoroAneSynthesisResult synthesize(std::span<const std::int32_t> inputIds, std::span<const float> styleS,
                                    std::span<const float> styleTimbre, const KokoroAneStageModels& models,
                                    float speed, KokoroAneVersion set);

// Each rounded as `rounding` says, at least 1 and at most 2000. Throws nonFiniteModelOutput
// ("postAlbert", "duration") when any value is NaN or infinite.
std::vector<std::int32_t> frameDurations(std::span<const float> durations, DurationRounding rounding);

}  // namespace KokoroAneSynthesizer
}  // namespace velomir
