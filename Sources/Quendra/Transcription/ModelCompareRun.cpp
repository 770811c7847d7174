/*
 * Runs the comparison model over a finished dictation's samples, times it and logs both results,
 * swallowing any failure of the recognition.
 */
#include "Sources/Quendra/Transcription/ModelCompare.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include <chrono>

namespace quendra::ModelCompare {

void compare(Transcriber* comparison, const std::vector<float>& samples, const Result& typed,
             const std::string& app, bool keepHistory, const std::filesystem::path& file) {
    if (!comparison || typed.text.empty() || !keepHistory) return;
    // The steady clock is immune to changes of the system time, which could otherwise make the
    // duration negative.
    const auto start = std::chrono::steady_clock::now();
    std::pair<std::string, std::optional<HeardScores>> heard;
    try {
        heard = comparison->transcribeScored(samples);
    } catch (...) {
        return;  // diagnostic only: a failed comparison writes nothing
    }
    const double seconds = foundation::secondsSince(start);
    // Milliseconds are cut, not rounded: 1.8739 s becomes 1873. Without scores the confidence
    // stays absent, so it cannot be mistaken for a real 0.
    Result compared{label(comparison->version()), heard.first, static_cast<int64_t>(seconds * 1000),
                    heard.second ? std::optional<double>(heard.second->overall) : std::nullopt};
    append({std::chrono::system_clock::now(), app, static_cast<double>(samples.size()) / 16000, typed,
            std::move(compared)},
           file);
}

}  // namespace quendra::ModelCompare
