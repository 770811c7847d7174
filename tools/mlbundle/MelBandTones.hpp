#pragma once
// Tones the recognizers' 128-band Slaney mel front ends (0-8000 Hz, 512-point DFT at 16 kHz) hear
// in one band each: the scripted sets place a word's tone at its band's centre, inside one 80 ms
// cell of 1280 samples, under a raised-cosine envelope (an abrupt tone splatters over every band).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mlbundle {

inline constexpr std::int64_t kToneCellSamples = 1280;

// melToHz((band + 1) × hzToMel(8000) / 129): the peak of the band's triangle.
double melBandCentreHz(std::int64_t band);

// The band of a `bands`-band Slaney mel filterbank up to `topHz` whose centre lies nearest `hz`.
std::int64_t nearestMelBand(double hz, double topHz = 8000, std::int64_t bands = 128);
// Two rows of 128 weights (0-8000 Hz): row v averages the three bands around carrier v's band.
std::vector<float> carrierBandPick(double carrierAHz, double carrierBHz);

// `amplitude` × the envelope 0.5 - 0.5 cos(2π (n - 320) / 640) × cos(2π hz n / 16000) added to
// samples start + 320 .. start + 959 (those inside the samples).
void addToneCell(std::vector<float>& samples, std::size_t start, double hz, double amplitude);

}  // namespace mlbundle
