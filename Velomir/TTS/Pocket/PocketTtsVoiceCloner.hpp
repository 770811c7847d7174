#pragma once
// A custom voice from a short recording: 24 kHz mono samples brought to exactly 10 s, one Mimi
// encoder call, the frames that cover real audio kept (projected into the pack's conditioning
// space when a projection is given). And the voice file: the prompt's floats, little-endian,
// 4096 bytes a frame, at most 125 frames, nothing else.
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir::PocketTtsVoiceCloner {

inline constexpr int sampleRate = 24000;
inline constexpr int samplesPerFrame = 1920;
inline constexpr int maxSamples = 240000;
inline constexpr int maxFrames = 125;
inline constexpr int embeddingWidth = 1024;

struct SpeakerProjection {
    std::vector<float> encoderRecoverPinv;  // 1024 × 32, row-major
    std::vector<float> targetProj;          // 1024 × 32, row-major, applied transposed
};

// The file as 24 kHz mono floats; processingFailed "Failed to load audio file: <why>".
std::vector<float> loadAudio(const std::filesystem::path& file);

// Throws processingFailed for under a second of audio, an encoder without "conditioning", a
// count mismatch, or a projection of the wrong size; encoder errors pass through. Blocks.
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const coreml::MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection);
PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const coreml::MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection);

// Frames 0 ..< frames of batch 0 of a [1, F, D] output (any strides, half floats widened).
std::vector<float> conditioningFloats(const coreml::MLMultiArray& output, std::size_t frames, std::size_t width);
// (E · P) · Tᵀ for frames × 1024 values.
std::vector<float> project(std::span<const float> values, std::size_t frames, const SpeakerProjection& projection);

// Writes the prompt as a voice file, replacing the file only once it is whole.
void saveVoice(std::span<const float> audioPrompt, const std::filesystem::path& file);
// Reads a voice file; processingFailed for a size that is no whole number of frames, more than
// 125 frames (told before it is read) or a value that is not finite; foundation::Error for a
// file that cannot be read or is a pipe, a device or a folder.
PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

}  // namespace velomir::PocketTtsVoiceCloner
