/*
 * Keeps the newest samples in a ring and cuts out a stretch by start position and end time.
 */
#include "Sources/Quendra/Hotkey/WakeAudio.hpp"

#include <chrono>
#include <cmath>

namespace quendra::WakeAudio {

void Ring::append(std::span<const float> newest, foundation::Date at) {
    samples.insert(samples.end(), newest.begin(), newest.end());
    end += (long long)newest.size();
    endAt = at;
    // Cutting well below the limit spares an erase on each append: 112001 samples shrink to 96000.
    if (samples.size() > kMost) samples.erase(samples.begin(), samples.end() - long(kKept));
}

std::optional<std::vector<float>> heardAudio(const Ring& ring, long long from, foundation::Date until) {
    if (!ring.endAt || until > *ring.endAt) return std::nullopt;
    const double behind = std::chrono::duration<double>(*ring.endAt - until).count();
    // Half a second behind an end of 32000 gives 32000 - 8000 = 24000.
    const long long untilPosition = ring.end - std::llround(behind * 16000);
    const long long first = ring.firstPosition();
    if (from < first || from >= untilPosition) return std::nullopt;
    return std::vector<float>(ring.samples.begin() + (from - first), ring.samples.begin() + (untilPosition - first));
}

}  // namespace quendra::WakeAudio
