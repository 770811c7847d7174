// The per-second level text of a recording for the "  mic-levels: " log line.
#include "Sources/Quendra/Capture/Recorder.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

// Whole decibels of a stretch's RMS, never below -140.
long wholeDecibels(std::span<const float> samples) {
    double sum = 0;
    for (float sample : samples) sum += double(sample) * double(sample);
    // The length is the divisor, so the stretch must not be empty; levelReport returns early for
    // empty input and its loop passes at least one sample.
    double rms = std::sqrt(sum / double(samples.size()));
    return std::lround(20 * std::log10(std::max(rms, 0.0000001)));
}

}  // namespace

std::string Recorder::levelReport(std::span<const float> samples, int samplesPerSecond) {
    if (samples.empty()) return "no audio";
    if (samplesPerSecond <= 0) samplesPerSecond = sampleRate;
    const size_t zeros = static_cast<size_t>(std::count(samples.begin(), samples.end(), 0.0f));
    const size_t rate = static_cast<size_t>(samplesPerSecond);
    const size_t tailLength = std::min(samples.size(), 20 * rate);
    auto tail = samples.last(tailLength);
    std::string seconds;
    size_t count = 0;
    // Seconds are counted from the tail's start. 40,000 samples at 16,000 give stretches of
    // 16,000, 16,000 and 8,000, so count is 3; only recordings under 20 s can end in a partial
    // one.
    for (size_t start = 0; start < tail.size(); start += rate, ++count) {
        auto second = tail.subspan(start, std::min(rate, tail.size() - start));
        // Only exact zeros give "z"; one faint non-zero sample gives a number.
        bool silent = std::all_of(second.begin(), second.end(), [](float sample) { return sample == 0.0f; });
        seconds.append(count ? " " : "").append(silent ? std::string("z") : std::to_string(wholeDecibels(second)));
    }
    // Level and zeros cover the whole recording, not just the tail. Integer division rounds down:
    // 32,080 of 48,000 gives 66.
    return "overall=" + std::to_string(wholeDecibels(samples)) + "dB zeros=" + std::to_string(zeros * 100 / samples.size()) +
           "% last " + std::to_string(count) + "s=" + seconds;
}

}  // namespace quendra
