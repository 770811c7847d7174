#pragma once
// The Lorimel engine's fixed values and its two model variants. Lorimel speaks English at 24 kHz
// with a text model (per-token durations and features) and an acoustic model (600 samples a
// frame); a chunk holds at most 510 phonemes (512 ids with the pads) and 4000 frames (100 s).
// The variant picks the repository sub-folder ("int8" or "fp32") and is named by its raw value in
// the engine's log lines.
#include "Velomir/Foundation/RawValues.hpp"
#include "Velomir/ModelHub/Repo.hpp"

namespace velomir {

namespace LorimelConstants {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 600;
inline constexpr int maxFrames = 4000;
inline constexpr int maxPhonemeLength = 510;
inline constexpr int enChannels = 224;
inline constexpr int asrChannels = 512;
inline constexpr float defaultSpeed = 1.0f;

}  // namespace LorimelConstants

enum class LorimelVariant { int8, fp32 };
constexpr RawValueTable<LorimelVariant, 2> rawValueTable(LorimelVariant) {
    return {{{{LorimelVariant::int8, "int8"}, {LorimelVariant::fp32, "fp32"}}}};
}

constexpr Repo lorimelRepo(LorimelVariant variant) {
    return variant == LorimelVariant::int8 ? Repo::lorimelInt8 : Repo::lorimelFp32;
}

}  // namespace velomir
