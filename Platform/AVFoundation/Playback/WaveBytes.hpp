#pragma once
// A whole RIFF/WAVE file held in memory, read into samples for a player: integer PCM of 16 bits,
// any rate and channel count, its chunks walked by their sizes (unknown chunks skipped).
#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace avfoundation {

// Nothing when the bytes are no such file (another format, a cut-off header, no data chunk).
std::optional<AudioBuffer> decodeWaveBytes(std::span<const uint8_t> bytes);

}  // namespace avfoundation
