#pragma once
// The Ostrel engine's fixed numbers and its two model sizes. A chunk of at most 512 tokens is
// encoded at one fixed length; its latent frames (256 audio samples each, 24 kHz) go to the
// smallest of eight synthesizer models whose frame length holds them, 2048 frames at most. The
// variant picks the hub repository's sub-folder and the latent width (192 channels for micro,
// 128 for nano); its raw value names it in every log line.
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"

#include <array>

namespace velomir {

enum class OstrelVariant { micro, nano };

constexpr RawValueTable<OstrelVariant, 2> rawValueTable(OstrelVariant) {
    return {{{{OstrelVariant::micro, "micro"}, {OstrelVariant::nano, "nano"}}}};
}

namespace OstrelConstants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 256;
inline constexpr int maxTokens = 512;
inline constexpr int maxFrames = 2048;
inline constexpr std::array<int, 8> frameBuckets = ModelNames::Ostrel::synthesizerBuckets;
inline constexpr int maxChunkCharacters = 240;
inline constexpr float defaultNoiseScale = 0.667f;
inline constexpr float defaultSpeed = 1.0f;

constexpr int latentChannels(OstrelVariant variant) { return variant == OstrelVariant::micro ? 192 : 128; }
constexpr Repo repository(OstrelVariant variant) {
    return variant == OstrelVariant::micro ? Repo::ostrelMicro : Repo::ostrelNano;
}

static_assert(frameBuckets.back() == maxFrames);

}  // namespace OstrelConstants

}  // namespace velomir
