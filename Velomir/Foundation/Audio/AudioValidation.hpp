#pragma once
// Checks of input audio before speaker diarization: long and loud enough, and whether a chunk
// carries any energy. Pure functions of their input.
#include "Velomir/Foundation/Audio/AudioValidationResult.hpp"

#include <span>

namespace velomir::AudioValidation {

// Duration assumes 16 kHz samples. Issues, in order: too short, no data, too quiet.
AudioValidationResult issues(std::span<const float> samples);

// Root mean square (the squares summed in double precision); 0 for no samples.
float rms(std::span<const float> samples);

// True when the chunk's Euclidean norm (not divided by its length) exceeds 0.1 and no sample is
// infinite or not a number.
bool hasAudibleEnergy(std::span<const float> samples);

}  // namespace velomir::AudioValidation
