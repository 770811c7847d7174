#pragma once
// Seconds of speech in a recording: speech buffers add their length, and a pause shorter than
// 2 s between two stretches of speech counts as speaking too; silence before the first speech
// and after the last never counts.
#include <algorithm>
#include <cmath>
#include <span>

namespace quendra {

struct SpeakingClock {
    double seconds = 0;  // speech so far
    double gap = 0;      // non-speech since the last speech
    bool started = false;

    // A length that is not above 0 changes nothing.
    void advance(bool heard, double length);

    // Times finished samples as the recorder times live ones: blocks of a twentieth of the rate,
    // each block's level (dB of its RMS, floored at 1e-6), peak and length fed to a fresh `Meter`
    // (the microphone quality meter: update(levelDB, peak, seconds), heardSpeech()).
    template <class Meter>
    static double measure(std::span<const float> samples, int sampleRate);
};

template <class Meter>
double SpeakingClock::measure(std::span<const float> samples, int sampleRate) {
    Meter meter;
    SpeakingClock clock;
    const size_t block = std::max<size_t>(size_t(sampleRate / 20), 1);
    for (size_t start = 0; start < samples.size(); start += block) {
        const auto piece = samples.subspan(start, std::min(block, samples.size() - start));
        double sum = 0, peak = 0;
        for (float sample : piece) {
            sum += double(sample) * sample;
            peak = std::max(peak, double(std::fabs(sample)));
        }
        const double level = 20 * std::log10(std::max(std::sqrt(sum / double(piece.size())), 1e-6));
        const double length = double(piece.size()) / sampleRate;
        meter.update(float(level), float(peak), float(length));
        clock.advance(meter.heardSpeech(), length);
    }
    return clock.seconds;
}

}  // namespace quendra
