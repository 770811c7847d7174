// Frame scores to segments: a 20-frame window of speech flags with a rise and fall count,
// a look-back at the start, a silence run and back-off at the end, and a longest segment.
#include "Velomir/VAD/Fsmn/FsmnVadManager.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace velomir {
namespace {

constexpr float speechScore = 0.2f;      // a frame is speech when its first score is at most this
constexpr int decisionWindow = 20;       // frames
constexpr int windowSpeechFrames = 15;   // rise at >= this many, fall at <= this many
constexpr std::int64_t startLookBack = 35;
constexpr int endSilenceRun = 80;
constexpr std::int64_t endBackOff = 70;
constexpr std::int64_t longestSegment = 6000;  // frames (60 s)
constexpr std::int64_t frameMs = 10;

}  // namespace

std::vector<FsmnVadSegment> FsmnVadManager::segments(std::span<const float> scores) {
    std::array<int, decisionWindow> flags{};
    int sum = 0;
    bool windowIsSpeech = false;
    std::optional<std::int64_t> openStart;
    int silenceRun = 0;
    std::vector<FsmnVadSegment> found;
    const auto n = static_cast<std::int64_t>(scores.size());

    for (std::int64_t i = 0; i < n; ++i) {
        int& slot = flags[static_cast<std::size_t>(i % decisionWindow)];
        const int flag = scores[i] <= speechScore ? 1 : 0;
        sum += flag - slot;
        slot = flag;

        bool rise = false;
        if (!windowIsSpeech && sum >= windowSpeechFrames) {
            windowIsSpeech = true;
            rise = true;
        } else if (windowIsSpeech && sum <= windowSpeechFrames) {
            windowIsSpeech = false;
        }

        if (!openStart) {
            if (!rise) continue;
            openStart = std::max<std::int64_t>(i - startLookBack, 0);
            silenceRun = 0;
        } else if (windowIsSpeech) {
            silenceRun = 0;
        } else if (++silenceRun >= endSilenceRun) {
            found.push_back({*openStart * frameMs, (i - endBackOff) * frameMs});
            openStart.reset();
            continue;
        }
        if (i - *openStart >= longestSegment) {
            found.push_back({*openStart * frameMs, i * frameMs});
            openStart.reset();
            windowIsSpeech = false;
        }
    }
    if (openStart) found.push_back({*openStart * frameMs, n * frameMs});
    return found;
}

}  // namespace velomir
