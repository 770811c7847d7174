#pragma once
// For tests of the wake listener: a voice detector that calls a chunk speech when its first
// sample is loud (a start on the first loud chunk, an end on the first quiet one after it),
// recordings made of quiet and loud chunks for it, and the application log's text so far.
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include <cmath>
#include <filesystem>

namespace quendra::testing {

inline Listener::DetectorLoader loudnessDetector() {
    return [](std::string& source) {
        source = "bundled";
        return Listener::Detector([speaking = false](std::span<const float> chunk) mutable {
            const bool loud = !chunk.empty() && std::fabs(chunk[0]) > 0.1f;
            Listener::DetectorStep step{loud && !speaking, !loud && speaking, loud ? 0.9f : 0.1f};
            speaking = loud;
            return step;
        });
    };
}

// `silent` quiet chunks, `speech` loud ones, then `after` quiet ones.
inline std::vector<float> loudnessRecording(int silent, int speech, int after) {
    constexpr size_t L = WakeSegmenter::kChunk;
    std::vector<float> samples(size_t(silent) * L, 0.0f);
    samples.resize(samples.size() + size_t(speech) * L, 0.3f);
    samples.resize(samples.size() + size_t(after) * L, 0.0f);
    return samples;
}

inline std::string appLogText() {
    std::error_code error;
    if (!std::filesystem::exists(appLogFile(), error)) return {};
    return foundation::readFileText(appLogFile());
}

}  // namespace quendra::testing
