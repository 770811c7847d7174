#pragma once
// The one face of the diarizers, beside their own calls: a whole recording of 16 kHz mono samples
// in, who spoke when out (DiarizationResult: speaker turns with the ids the engine gives its
// speakers; the database, embeddings and timings where the engine gives them). Each engine's adapter (<Engine>SpeakerDiarizer, beside it) maps this onto the engine's
// own call and takes what only that engine has when it is made; the engine's errors pass through.
#include "Velomir/Diarization/DiarizationResult.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velomir {

class SpeakerDiarizer {
public:
    // The share of the recording done, from 0 to 1; called inside diarize.
    using ProgressHandler = std::function<void(double fraction)>;

    virtual ~SpeakerDiarizer() = default;
    virtual DiarizationResult diarize(std::span<const float> samples, const ProgressHandler& progress = {}) = 0;
};

// The id of a speaker an engine knows only by its output slot (from 0): "S1", "S2", ...
inline std::string slotSpeakerId(std::int64_t slot) {
    std::string id = "S";  // appended, not "S" + ...: GCC 12's Release build warns falsely on that
    id += std::to_string(slot + 1);
    return id;
}

}  // namespace velomir
