// Whether a recording ended too quietly for its send phrase to be heard, and the notice.
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::DictationText {

// Cuts the range into windows and returns the loudest window's RMS in dB relative to a sample
// value of 1, or nothing for an empty range. The last window may be short and is averaged over its
// own length.
std::optional<double> peakWindowLevel(const std::vector<float>& samples, size_t from, size_t to, size_t window) {
    to = std::min(to, samples.size());
    if (from >= to) return std::nullopt;
    // A window of 0 would never advance the loop.
    window = std::max<size_t>(window, 1);
    double peak = -INFINITY;
    for (size_t start = from; start < to; start += window) {
        size_t end = std::min(start + window, to);
        double sum = 0;
        for (size_t i = start; i < end; ++i) sum += double(samples[i]) * samples[i];
        // The floor gives digital silence -140 dB instead of minus infinity.
        double rms = std::max(std::sqrt(sum / double(end - start)), 1e-7);
        peak = std::max(peak, 20.0 * std::log10(rms));
    }
    return peak;
}

bool endedQuietly(const std::vector<float>& samples, int sampleRate) {
    size_t rate = static_cast<size_t>(std::max(sampleRate, 1));
    size_t n = samples.size();
    // At 16000 Hz, 80000 samples put the tail at 48000, read in half-second windows of 8000.
    size_t tail = n > 2 * rate ? n - 2 * rate : 0;
    size_t window = std::max<size_t>(rate / 2, 1);
    auto p = peakWindowLevel(samples, tail, n, window);
    if (!p) return false;
    if (*p < -40) return true;
    auto q = peakWindowLevel(samples, 0, tail, window);
    // A recording of two seconds or less has nothing before its tail, so this comparison is false.
    return q && *q - *p >= 15;
}

std::string contradictedSendNotice(std::string_view sendPhrase, bool quiet) {
    if (quiet) return "Please speak a little louder";
    return "Didn't catch \"" + std::string(sendPhrase) + "\": not sent";
}

}  // namespace quendra::DictationText
