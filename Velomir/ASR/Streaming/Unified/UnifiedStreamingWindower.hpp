#pragma once
// Cuts a growing stream of 16 kHz samples into the Unified streaming encoder's windows: each
// window ends one chunk after the previous one (the first also brings its look-ahead) and starts
// windowSamples before its end, at 0 at the earliest, on a whole encoder frame. Its last
// rightContextFrames frames are look-ahead that a later window decodes. On the final call the
// rest of the stream becomes one flushing window without look-ahead; after it nothing more is
// handed out until reset. decodedFrames (the global index of the next frame to decode) is kept
// here for the recognizer, which alone writes it.
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include <cstdint>
#include <optional>

namespace velomir {

struct UnifiedStreamingWindower {
    struct Window {
        std::int64_t startSample = 0;  // a multiple of frameSamples
        std::int64_t endSample = 0;    // one past the last sample
        std::int64_t startFrame = 0;   // startSample / frameSamples
        std::int64_t rightContextFrames = 0;  // look-ahead not decoded here; 0 for the final window
        bool operator==(const Window&) const = default;
    };

    UnifiedConfig config;
    std::int64_t consumedSamples = 0;
    std::int64_t decodedFrames = 0;
    bool finalFlushEmitted = false;

    explicit UnifiedStreamingWindower(UnifiedConfig config) : config(config) {}

    // `availableSamples` is the stream index one past the last sample received.
    std::optional<Window> nextWindow(std::int64_t availableSamples, bool isFinal);
    void reset();
};

}  // namespace velomir
