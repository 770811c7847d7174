/*
 * Maps frequencies to mel bands and back, and adds enveloped tones to a caller's buffer. Bands sit
 * at even mel steps, with band 0 one step above zero. The 8000 Hz and 129 steps in melBandCentreHz
 * have to match nearestMelBand's defaults for the two to agree.
 */
#include "tools/mlbundle/MelBandTones.hpp"

#include <cmath>

namespace mlbundle {
namespace {

// The linear and logarithmic parts meet at 1000 Hz, which is 15 mels in both.
double hzToMel(double hz) { return hz < 1000 ? hz / (200.0 / 3.0) : 15 + std::log(hz / 1000) / (std::log(6.4) / 27); }
double melToHz(double mel) { return mel < 15 ? mel * 200.0 / 3.0 : 1000 * std::exp((mel - 15) * std::log(6.4) / 27); }

}  // namespace

// With the defaults a step is about 0.351 mel, so 250 Hz (3.75 mel) is 10.69 steps, rounds to 11
// and gives band 10.
std::int64_t nearestMelBand(double hz, double topHz, std::int64_t bands) {
    return std::llround(hzToMel(hz) / (hzToMel(topHz) / double(bands + 1))) - 1;
}

std::vector<float> carrierBandPick(double carrierAHz, double carrierBHz) {
    std::vector<float> pick(2 * 128, 0.0f);
    const std::int64_t bands[2] = {nearestMelBand(carrierAHz), nearestMelBand(carrierBHz)};
    // Nothing clamps the neighbours, so a carrier's band has to lie within 1 to 126.
    for (std::int64_t voice = 0; voice < 2; ++voice)
        for (std::int64_t band = bands[voice] - 1; band <= bands[voice] + 1; ++band)
            pick[std::size_t(voice * 128 + band)] = 1.0f / 3;
    return pick;
}

double melBandCentreHz(std::int64_t band) { return melToHz(double(band + 1) * hzToMel(8000) / 129.0); }

void addToneCell(std::vector<float>& samples, std::size_t start, double hz, double amplitude) {
    // The envelope is zero at 320 and would return to zero at 960, so the tone fades in and out
    // inside its cell.
    for (std::size_t n = 320; n < 960 && start + n < samples.size(); ++n) {
        const double envelope = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(n - 320) / 640.0);
        samples[start + n] += float(amplitude * envelope * std::cos(2.0 * M_PI * hz * double(n) / 16000.0));
    }
}

}  // namespace mlbundle
