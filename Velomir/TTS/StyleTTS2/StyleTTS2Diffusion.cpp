/*
 * Spaces the noise levels evenly between the rho-th roots of the two ends, then raises each back
 * to rho, so for rho above 1 the steps shrink towards sigmaMin.
 */
#include "Velomir/TTS/StyleTTS2/StyleTTS2Diffusion.hpp"

#include <cmath>

namespace velomir::StyleTTS2DiffusionSchedule {

std::vector<double> karrasSigmas(int steps, double sigmaMin, double sigmaMax, double rho) {
    const double a = std::pow(sigmaMax, 1.0 / rho), b = std::pow(sigmaMin, 1.0 / rho);
    std::vector<double> sigmas;
    sigmas.reserve(std::size_t(std::max(steps, 0)) + 1);
    for (int i = 0; i < steps; ++i) sigmas.push_back(std::pow(a + double(i) / double(steps - 1) * (b - a), rho));
    sigmas.push_back(0.0);
    return sigmas;
}

}  // namespace velomir::StyleTTS2DiffusionSchedule
