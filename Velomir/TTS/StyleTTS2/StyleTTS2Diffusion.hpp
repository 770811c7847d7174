#pragma once
// The StyleTTS2 diffusion pieces: the Karras sigma schedule (for callers that drive a sampler
// themselves; the fused sampler bundle takes no sigmas) and the sampler's seeded noise, the shared
// synthesis noise source (seed 0 stands for 0xDEADBEEFCAFEBABE; two draws per normal value).
#include "Velomir/TTS/SynthesisNoiseSource.hpp"

#include <vector>

namespace velomir {

using StyleTTS2NoiseSource = SynthesisNoiseSource;

namespace StyleTTS2DiffusionSchedule {

// steps + 1 sigmas: (a + i / (steps - 1) (b - a))^rho for i < steps with a = sigmaMax^(1/rho),
// b = sigmaMin^(1/rho), then 0. `steps` is at least 2.
std::vector<double> karrasSigmas(int steps, double sigmaMin, double sigmaMax, double rho);

}  // namespace StyleTTS2DiffusionSchedule
}  // namespace velomir
