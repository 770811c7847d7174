#pragma once
// Float samples as the bytes of a 16-bit PCM mono WAV file (a 44-byte header, then the samples).
#include <cstdint>
#include <span>
#include <vector>

namespace velomir::AudioWAV {

// Samples are limited to [-1, 1] and scaled by 32767, truncated toward zero; with `normalize`
// the loudest sample is scaled to full scale first (silence stays silent). Throws
// std::length_error when the rate or the size cannot be stated in the header's 32-bit fields.
std::vector<uint8_t> pcm16Data(std::span<const float> samples, double sampleRate, bool normalize);

}  // namespace velomir::AudioWAV
